// Fuzz target: a save file read back by the save commands into a running
// game. The input gives "game.sd" in the save folder, as it is or built
// around raw records (see save_cmds_game.h); the system task of a
// small fixture game reads each of its first records with command 55 into
// live variables of every type and shape (whole, one element, a group) and
// into a layer's picture, and runs a few frames, so that a group record
// goes on in the next pass. The game loads once; every input starts from
// its variables' initial values, a 1 x 1 layer and the system task at its
// start label.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "files/files.h"
#include "files/save.h"
#include "graphics/graphics.h"
#include "graphics/layer/layer_image.h"
#include "harness.h"
#include "save_cmds_game.h"
#include "support/game_load.h"
#include "vm/vm_internal.h"

namespace {
const fx::Files& GameFiles() {
  static const fx::Files files = fuzzgame::SaveCmdsGame().Build();
  return files;
}

// The game loaded as the start-up loads it, with the layer "pic".
ObjNode* g_Pic = nullptr;
bool LoadGame() {
  if (fx::StartGame(GameFiles(), {.config = true, .sysVars = true}) != 0) return false;
  Gfx_InstallSaveHooks();
  g_Pic = Obj_NewNode("pic", 3, kObjKindLeaf, nullptr);
  if (!g_Pic) return false;
  Obj_LinkChild(g_TreeRoots[kTreeLayer].root, g_Pic, 1);
  return true;
}

// What a run may have changed, back as the load left it.
void Reset() {
  if (Var_InitScope(-1) != 0 || Img_SetSize(Obj_GetImageRecord(g_Pic), 1, 1, nullptr) != 0) std::abort();
  const LabelRec& start = g_LabelTable.labels[size_t(Label_Find("SYSTEM_START", 12))];
  auto* t = static_cast<TaskRec*>(Task_SystemNode()->record);
  if (!Task_EnterScene(t, start.scene) || !Task_SetPc(t, start.pc)) std::abort();
  t->ifDepth = int8_t(start.ifDepth);
  t->loopDepth = int8_t(start.loopDepth);
  t->callDepth = 0;
  t->frameWait = 0;
  t->deadlineMs = 0;
  Save_FreeBuffers(-1);
  g_RunFlags.quitRequested = 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool loaded = [] {
    fuzzfs::Fresh();
    return LoadGame();
  }();
  if (!loaded) std::abort();
  if (size == 0) return 0;
  const std::string& dir = fuzzfs::Scratch("save-cmds");
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string file = data[0] == fuzzgame::kModeRecords ? fuzzgame::RecordsFile(body) : std::string(body);
  std::ofstream(dir + "/game.sd", std::ios::binary | std::ios::trunc)
      .write(file.data(), std::streamsize(file.size()));
  Reset();
  g_UserSettings.savePath = dir + "/";
  fx::RunFrames(4);
  g_RunFlags.quitRequested = 0;
  return 0;
}
