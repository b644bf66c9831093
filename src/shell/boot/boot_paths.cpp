// Paths of the executable and the instance name derived from them.
#include "shell/boot/boot_paths.h"

#include "base/base.h"
#include "files/files.h"
#include "platform/os/os.h"
#include "shell/shell_internal.h"


namespace {

// The program's own file and the folder it was started from; set with the
// paths at entry.
std::string g_ProgramFileHost;
std::string g_StartFolderHost;

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

bool IsGameEntry(std::string_view name, bool isDir) {
  if (isDir)
    return (name.size() == 5 && EndsWithNoCase(name, "qvbin")) ||
           (name.size() == 3 && EndsWithNoCase(name, "pac"));
  return name.size() > 4 && EndsWithNoCase(name, ".qpf");
}

// Replaces every single-byte `from` by `to`, stepping over double-byte
// characters whole (their second byte may be 0x5C, the '\').
std::string ReplaceSingle(std::string s, char from, char to) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (Sjis_IsLead(uint8_t(s[i])) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == from) s[i] = to;
  }
  return s;
}

// True when the last character of `s` is a single-byte `c` (not the second
// byte of a double-byte character).
bool EndsWithSingle(const std::string& s, char c) {
  size_t i = 0, last = std::string::npos;
  while (i < s.size()) {
    last = i;
    i += (Sjis_IsLead(uint8_t(s[i])) && i + 1 < s.size()) ? 2 : 1;
  }
  return last != std::string::npos && last + 1 == s.size() && s[last] == c;
}

}  // namespace

const std::string& Boot_ProgramFile() { return g_ProgramFileHost; }
const std::string& Boot_StartFolder() { return g_StartFolderHost; }

bool Boot_FolderHoldsGame(const std::string& hostDir) { return Fs_AnyEntry(hostDir, IsGameEntry); }

std::string Boot_ChooseStartPath(const char* argv0, const std::string& programFile) {
  g_StartFolderHost.clear();
  if (!argv0 || !*argv0) return programFile;
  std::string given = argv0;
  if (given.find('/') == std::string::npos) given = Fs_FindOnPath(given);
  std::string started = Fs_AbsoluteKeepLast(given);
  // A start path that is not this program (a caller may pass any name as
  // argv[0]) says nothing about where the game is.
  if (started.empty() || !Fs_SameFile(started, programFile)) return programFile;
  g_StartFolderHost = Fs_DirName(started);
  return Boot_FolderHoldsGame(g_StartFolderHost) ? started : programFile;
}

void Boot_InitPathsFor(const std::string& startedPath, const std::string& programFile) {
  Boot_InitPathsFrom(startedPath);
  g_ProgramFileHost = programFile;
}

void Boot_InitPathsFrom(const std::string& hostExePath) {
  g_ProgramFileHost = hostExePath;
  g_Process.modulePathHost = hostExePath;
  g_Process.exeDirHost = Fs_DirName(hostExePath);
  // The engine form: Shift-JIS, '/' as '\', lower-cased (A-Z only).
  std::string p = ReplaceSingle(Text_Utf8ToSjis(hostExePath), '/', '\\');
  Str_ToLowerSjis(p.data());
  g_Process.modulePath = p;
  size_t cut = std::string::npos;
  for (size_t i = 0; i < p.size(); ++i) {
    if (Sjis_IsLead(uint8_t(p[i])) && i + 1 < p.size()) {
      ++i;
      continue;
    }
    if (p[i] == '\\') cut = i;
  }
  g_Process.exeDir = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
  if (!EndsWithSingle(g_Process.exeDir, '\\')) g_Process.exeDir += '\\';
  g_Process.instanceName = ReplaceSingle(g_Process.modulePath, '\\', ':');
}

// The folder the engine was started in beside a game decides where the game
// is: a link to the engine placed beside a game runs that game, not the one
// (or none) beside the program's file.
void Boot_InitPaths() {
  std::string own = Fs_ExePath();
  if (own.empty()) {
    Boot_InitPathsFrom(own);
    return;
  }
  const char* argv0 = g_Process.processArgc > 0 && g_Process.processArgv ? g_Process.processArgv[0] : nullptr;
  Boot_InitPathsFor(Boot_ChooseStartPath(argv0, own), own);
}
