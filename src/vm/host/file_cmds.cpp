// Commands 21, 22 and 8 over the four file sources and the host's files.
#include "vm/cmd.h"
#include "vm/host/file_cmds.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "base/base.h"
#include "files/files.h"
#include "platform/os/os.h"
#include "vm/cmd_schema.h"
#include "vm/save_cmds.h"
#include "vm/vm_internal.h"

using namespace filearg;

namespace {

// A script's name: lower-cased, '/' as '\' (double-byte characters whole).
std::string ScriptName(int id) {
  std::string n = Arg_Str(id, "");
  // The replacements work in place on the string's bytes, so the length never changes and a trail
  // byte that happens to equal '/' is left alone.
  Str_ReplaceCharSjis(n.data(), '/', '\\');
  Str_ToLowerSjis(n.data());
  return n;
}

// Whether a script's name (after ScriptName) names a folder: a '\\' that is
// not the second byte of a double-byte character.
bool HasFolder(const std::string& n) {
  for (size_t i = 0; i < n.size(); ++i) {
    // A lead byte consumes its trail byte too, so a trail byte with the value of '\\' is never
    // taken for a separator; a lone lead byte at the end falls through to the plain check.
    if (Sjis_IsLead(uint8_t(n[i])) && i + 1 < n.size()) ++i;
    else if (n[i] == '\\') return true;
  }
  return false;
}

std::string Host(const std::string& engineName) { return Fs_ResolvePath(engineName); }

// ScriptName has already lower-cased the name, so the lower-case extensions given here match, e.g.
// "shot.PNG" arrives as "shot.png".
bool EndsWithCi(const std::string& s, const char* tail) { return Str_EndsWith(s.c_str(), tail); }

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Returns -1 to stop the command and 0 otherwise; an empty file name saves nothing and still lets
// the command go on.
int SaveLayer() {
  std::string path;
  bool bad = false;
  ObjNode* node = Cmd_FindLayerArg(kLayer, kNumber, &path, &bad);
  if (bad) return -1;
  if (!node) {
    Err_ScriptF(101250, 1, Cmd_Name(21), path.c_str());
    return -1;
  }
  // JPEG wins over PNG, and PNG over BMP; with none of the three given the image is PNG. For
  // example, png and bmp both given gives format 1.
  int format = Arg_Given(kJpeg) ? 2 : Arg_Given(kPng) ? 1 : Arg_Given(kBmp) ? 0 : 1;
  const char* ext = format == 0 ? ".bmp" : format == 1 ? ".png" : ".jpg";
  std::string name = ScriptName(kFile);
  if (name.empty()) return 0;
  // The extension is added only when missing: "shot" becomes "shot.png", while "shot.png" stays as
  // it is.
  if (!EndsWithCi(name, ext)) name += ext;
  // JPEG takes a quality of 1..100 (default 90); the other formats take a level of 0..9 (default
  // 5), so a level of 150 for PNG becomes 9.
  int level = format == 2 ? int(Clamp(Arg_Int(kLevel, kJpegQualityDefault), 1, 100))
                          : int(Clamp(Arg_Int(kLevel, kPngLevelDefault), 0, 9));
  if (!g_SaveLayerHooks.saveImage) return -1;
  // A true result from the hook is turned into -1 here, and so is a missing hook just above;
  // neither path reports a script error.
  return g_SaveLayerHooks.saveImage(node, Host(name).c_str(), format, level) ? -1 : 0;
}

// The group number is 1-based for the script and 0-based for the cache. For example, 1 selects
// group 0, while 0 or a value above kMemCacheGroups is ignored without error.
int Preload(int id, int kind) {
  int64_t n = Arg_Int(id, 0);
  if (n < 1 || n > kMemCacheGroups) return 0;
  std::string name = ScriptName(kFile);
  if (name.empty()) return 0;
  return File_PreloadToMemCache(int(n - 1), name.c_str(), kind) < 0 ? -1 : 0;
}

}  // namespace

int32_t Cmd_File() {
  // The steps run in a fixed order: both preloads, then the layer save, then the folder and file
  // actions. A -1 from any earlier step skips every later one.
  if (Cmd_FetchArgs(21)) return -1;
  if (Arg_Given(kPreImage) && Preload(kPreImage, kResolveImage)) return -1;
  if (Arg_Given(kPreSound) && Preload(kPreSound, kResolveSound)) return -1;
  if (Arg_Given(kLayer) && SaveLayer()) return -1;
  std::string file = ScriptName(kFile), file2 = ScriptName(kFile2), folder = ScriptName(kFolder);
  // Folder names always end in a separator, e.g. "save" becomes "save\\", so that HasFolder and
  // the host mapping see a folder.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  // Platform failures below are not the script's errors: it goes on.
  if (Arg_Given(kMkdir) && !folder.empty()) FileOps_MakeDirs(Host(folder));
  if (Arg_Given(kCopy) && !file.empty() && !file2.empty()) FileOps_Copy(Host(file), Host(file2));
  if (Arg_Given(kDelete)) {
    // The file and the folder are deleted only when their own argument was given, even though both
    // share the delete flag.
    if (Arg_Given(kFile) && !file.empty()) FileOps_Delete(Host(file));
    if (Arg_Given(kFolder) && !folder.empty()) FileOps_RemoveDir(Host(folder));
  }
  if (!file.empty() && (Arg_Given(kRun) || Arg_Given(kRunWait))) {
    // Quoted parameters stay one argument each; the program is the file
    // named in the game's folder, looked up by the system only when the
    // script gave no folder (".\\x" gives one).
    std::vector<std::string> args = Proc_SplitCommandLine(Text_SjisToUtf8(Arg_Str(kParams, "")));
    // When run and runwait are both given, run wins and the frame does not wait.
    bool wait = !Arg_Given(kRun);  // the frame waits for the program
    if (!FileOps_Run(Host(file), args, wait, !HasFolder(file)))
      Sys_Trace("file: %s could not be started", file.c_str());
  }
  return 0;
}

namespace {

enum class QueryMode { Folder, File, Image, Sound };

bool ExistsIn(const std::string& name, QueryMode mode) {
  if (name.empty()) return false;
  if (mode == QueryMode::Folder) return FileOps_IsDir(Host(name));
  FileRef ref;
  if (mode == QueryMode::File) return File_Lookup(ref, name.c_str(), false) > 0;
  // The resolver's own extension lists, so that "exists" answers what a
  // load would find.
  char out[kFilePathMax];
  return File_Resolve(ref, out, name.c_str(), mode == QueryMode::Image ? kResolveImage : kResolveSound) == 0;
}

// The size of a file in any source: a loose file by its directory entry,
// a packed or cached one by its data.
int64_t SizeOf(const std::string& name) {
  if (name.empty()) return 0;
  FileRef ref;
  int src = File_Lookup(ref, name.c_str(), false);
  if (src <= 0) return 0;
  if (src == kFileSrcLoose) {
    std::string host = Host(name);
    return FileOps_IsFile(host) ? Fs_FileSize(host) : 0;
  }
  if (File_Load(ref, name.c_str()) != 0) return 0;
  int64_t n = ref.size;
  std::free(ref.data);
  return n;
}

int StoreNumber(int64_t v) {
  uint32_t var = 0;
  int64_t index = 0;
  if (!Arg_Target(kQResult, &var, &index) || var >= g_VarTable.count) return 0;
  uint8_t type = g_VarTable.vars[var].type;
  if (type != 1 && type != 2) {
    Err_Script(101140, 1);
    return -1;
  }
  Var_SetIntElement(var, index, v);
  return 0;
}

}  // namespace

int32_t Cmd_FileQuery() {
  if (Cmd_FetchArgs(22)) return -1;
  if (!Arg_Given(kQResult)) return 0;
  QueryMode mode = QueryMode::File;
  int nameId = kQFile;
  // The last one given decides, in slot order.
  int best = 0;
  // This table is indexed by argument id, so it holds only while kQFolder..kQSound are 0..3 in
  // this order.
  const QueryMode modes[] = {QueryMode::Folder, QueryMode::File, QueryMode::Image, QueryMode::Sound};
  for (int id = kQFolder; id <= kQSound; ++id)
    if (Arg_Position(id) > best) {
      best = Arg_Position(id);
      mode = modes[id];
      nameId = id;
    }
  std::string name = ScriptName(nameId);
  // Only one query is answered, with exists taking priority over size and size over program.
  if (Arg_Given(kQExists)) return StoreNumber(ExistsIn(name, mode) ? 1 : 0);
  // Only file mode has a size; folder, image and sound queries store 0.
  if (Arg_Given(kQSize)) return StoreNumber(mode == QueryMode::File ? SizeOf(name) : 0);
  if (Arg_Given(kQProgram)) {
    uint32_t var = 0;
    int64_t index = 0;
    if (!Arg_Target(kQResult, &var, &index) || var >= g_VarTable.count) return 0;
    // A target that is not a string gets 0 through StoreNumber, which reports 101140 unless the
    // element holds a number.
    if (g_VarTable.vars[var].type != 3) return StoreNumber(0);
    std::string prog = mode == QueryMode::Folder ? "" : FileOps_AssociatedProgram(Host(name));
    Var_SetStringElementN(var, index, prog.data(), prog.size());
  }
  return 0;
}

int32_t Cmd_LoadTextTable() {
  if (Cmd_FetchArgs(8)) return -1;
  uint32_t var = 0;
  int64_t index = 0;
  // Without a target, the file is not even loaded.
  if (!Arg_Target(kTTarget, &var, &index)) return 0;
  std::string name = ScriptName(kTFile);
  FileRef ref;
  if (File_LoadNeeded(ref, name.c_str()) != 0) return -1;
  if (Arg_Given(kTCount)) {
    int64_t count = File_CountTextTable(ref.data, ref.size);
    std::free(ref.data);
    // Only this path checks the result of Var_SetIntElement; StoreNumber ignores it.
    return Var_SetIntElement(var, index, count) == 0 ? 0 : -1;
  }
  // A line without any comma gives no element (see File_SplitTextTable).
  std::vector<std::string> fields = File_SplitTextTable(ref.data, ref.size);
  std::free(ref.data);
  if (!Arg_Given(kTSplit)) return 0;
  // The target's type is checked only after the file has been read and split, and the data is
  // already freed by then.
  if (var >= g_VarTable.count || g_VarTable.vars[var].type != 3) {
    Err_Script(101140, 1);
    return -1;
  }
  // The array grows to hold every element.
  if (int64_t(fields.size()) > g_VarTable.vars[var].count && Var_Resize(var, int64_t(fields.size())) != 0)
    return -1;
  for (size_t i = 0; i < fields.size(); ++i)
    if (Var_SetStringElementN(var, int64_t(i), fields[i].data(), fields[i].size()) != 0) return -1;
  return 0;
}

namespace {
// Each row gives an argument id, its script name and its kind; the ids come from filearg.
constexpr CmdArgSchema kFileArgs[] = {
    {kFile, "file", kArgText, 0, 0},       {kFile2, "file2", kArgText, 0, 0},
    {kFolder, "folder", kArgText, 0, 0},   {kMkdir, "mkdir", kArgInt, 0, 0},
    {kCopy, "copy", kArgInt, 0, 0},        {kDelete, "delete", kArgInt, 0, 0},
    {kRun, "run", kArgInt, 0, 0},          {kRunWait, "runwait", kArgInt, 0, 0},
    {kParams, "params", kArgText, 0, 0},   {kLevel, "level", kArgInt, 0, 0},
    {kLayer, "layer", kArgText, 0, 0},     {kNumber, "number", kArgInt, 0, 0},
    {kBmp, "bmp", kArgInt, 0, 0},          {kPng, "png", kArgInt, 0, 0},
    {kJpeg, "jpeg", kArgInt, 0, 0},        {kPreImage, "preimage", kArgInt, 0, 0},
    {kPreSound, "presound", kArgInt, 0, 0},
};
constexpr CmdArgSchema kQueryArgs[] = {
    {kQFolder, "folder", kArgText, 0, 0}, {kQFile, "file", kArgText, 0, 0},
    {kQImage, "image", kArgText, 0, 0},   {kQSound, "sound", kArgText, 0, 0},
    {kQExists, "exists", kArgInt, 0, 0},  {kQSize, "size", kArgInt, 0, 0},
    {kQProgram, "program", kArgInt, 0, 0}, {kQResult, "result", kArgInt, 0, 0},
};
constexpr CmdArgSchema kTableArgs[] = {
    {kTFile, "file", kArgText, 0, 0},  {kTCount, "count", kArgInt, 0, 0},
    {kTSplit, "split", kArgInt, 0, 0}, {kTTarget, "target", kArgInt, 0, 0},
};
// Each row gives the command number, its name, its handler, its argument count and its argument
// table.
constexpr CmdSchemaEntry kFileCmds[] = {
    CmdRow(8, "texttable", Cmd_LoadTextTable, kTArgs, kTableArgs),
    CmdRow(21, "file", Cmd_File, kCount, kFileArgs),
    CmdRow(22, "filequery", Cmd_FileQuery, kQCount, kQueryArgs),
};
}  // namespace

void CmdSchema_RegisterFiles() { CmdSchema_Add(kFileCmds); }
