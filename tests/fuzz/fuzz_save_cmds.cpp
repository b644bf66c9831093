// Fuzz target: a save file read back by the save commands into a running
// game. The input is "game.sd" in the save folder; the system task of a
// small fixture game reads each of its first records with command 55 into
// live variables of every type and shape (whole, one element, a group) and
// into a layer's picture, and runs a few frames, so that a group record
// goes on in the next pass. The engine is fresh for every input.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/files.h"
#include "graphics/graphics.h"
#include "graphics/layer_image.h"
#include "harness.h"
#include "save_cmds_game.h"
#include "shell/frame.h"
#include "text/text.h"
#include "vm/vm.h"

namespace {
const fx::Files& GameFiles() {
  static const fx::Files files = fuzzgame::SaveCmdsGame().Build();
  return files;
}

// The game loaded as the start-up loads it, with the layer "pic" of 1 x 1.
bool LoadGame() {
  Pack_InitNameTable();
  if (!fx::UseStore(GameFiles()) || Obj_CreateSystemRoots() != 0 || Script_LoadConfig() != 0) return false;
  g_SysVarHooks.shell = SysVar_GetShell;
  Msg_InstallSysVars();
  if (Script_LoadAll() != 0) return false;
  Gfx_InstallSaveHooks();
  ObjNode* n = Obj_NewNode("pic", 3, kObjKindLeaf, nullptr);
  if (!n || Img_SetSize(Obj_GetImageRecord(n), 1, 1, nullptr) != 0) return false;
  Obj_LinkChild(g_TreeRoots[kTreeLayer].root, n, 1);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfs::Fresh();
  const std::string& dir = fuzzfs::Scratch("save-cmds");
  std::ofstream(dir + "/game.sd", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (!LoadGame()) std::abort();
  g_SavePath = dir + "/";
  for (int f = 0; f < 4 && !g_QuitRequested; ++f) Vm_RunFramePasses();
  g_QuitRequested = 0;
  return 0;
}
