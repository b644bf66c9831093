/*
 * Maps engine names onto host paths and wraps small host file queries. Fs_Resolve and
 * Fs_IsRegularFile ask DirCache_Find first and walk the disk themselves only when it returns
 * kDirCacheUnanswered. The walk cuts the CP932 name with SplitEngineName, converts each part to
 * UTF-8 and matches it through FindEntry. Fs_SetCurrentDir, Fs_NoteChanged and Fs_ForgetListings
 * keep the listings in step with the current folder and the engine's own changes. The remaining
 * functions are XDG, PATH and stat helpers.
 */
#include "platform/os/fs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/os/dir_cache.h"
#include "platform/os/text.h"

namespace {

// Only ASCII letters are folded; bytes of 0x80 and above compare exactly, so non-ASCII letters
// match only in the same case.
bool AsciiCaseEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
    if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
    if (x != y) return false;
  }
  return true;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Finds `name` inside folder `dir`: exact first, then the first entry (in
// sorted order, so the choice is stable) that matches without case.
bool FindEntry(const std::string& dir, const std::string& name, std::string* found) {
  // lstat, not stat, so a link whose target is gone is still found under its exact name; an empty
  // `dir` means the current folder.
  std::string probe = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name;
  struct stat st;
  if (lstat(probe.c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "." : dir.c_str()));
  if (!d) return false;
  std::string best;
  bool any = false;
  while (dirent* e = readdir(d.get())) {
    std::string_view n = e->d_name;
    // Ties go to the smallest name in byte order: for "DATA", with both "Data" and "data" present,
    // "Data" wins because 'D' sorts before 'd'.
    if (AsciiCaseEqual(n, name) && (!any || n < best)) {
      best = std::string(n);
      any = true;
    }
  }
  if (any) *found = best;
  return any;
}

// Splits an engine name into CP932 components on both separators, keeping the
// second byte of a double-byte character (which may be 0x5C) inside it.
std::vector<std::string> SplitEngineName(std::string_view s) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    // A lead byte at the very end has no second byte and falls through to be treated as a single
    // byte.
    if (Sjis_IsLead(c) && i + 1 < s.size()) {
      cur += char(c);
      cur += s[++i];
      continue;
    }
    if (c == '\\' || c == '/') {
      parts.push_back(cur);
      cur.clear();
      continue;
    }
    cur += char(c);
  }
  // The last part is always pushed, so "a\" gives {"a", ""} and an empty name gives {""};
  // Fs_Resolve skips the empty parts.
  parts.push_back(cur);
  return parts;
}

std::string HomeDir() {
  const char* h = std::getenv("HOME");
  // An unset or empty HOME falls back to /tmp.
  return h && *h ? h : "/tmp";
}

}  // namespace

bool Fs_Resolve(std::string_view engineName, std::string* hostPath) {
  int listed = DirCache_Find(engineName, hostPath, nullptr);
  if (listed != kDirCacheUnanswered) return listed == 1;
  bool absolute = !engineName.empty() && (engineName[0] == '\\' || engineName[0] == '/');
  std::vector<std::string> comps;
  auto join = [&] {
    // An absolute name gets a leading '/', so "\" alone joins to "/" and a relative name with no
    // parts joins to "".
    std::string p = absolute ? "/" : "";
    for (size_t i = 0; i < comps.size(); ++i) p += (i ? "/" : "") + comps[i];
    return p;
  };
  bool exists = true;
  for (const std::string& part : SplitEngineName(engineName)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // ".." removes a real component. At the start of a relative name it is kept ("..\a" gives
      // "../a"), and at the root of an absolute name it is dropped ("\..\etc" gives "/etc").
      if (!comps.empty() && comps.back() != "..") {
        comps.pop_back();
      } else if (!absolute) {
        comps.push_back("..");
      }
      continue;
    }
    std::string utf8 = Text_SjisToUtf8(part);
    std::string found;
    // Once one component is missing, `exists` stays false and every later component is appended as
    // converted, without a lookup: "NEW\FILE.TXT" with no NEW folder gives "NEW/FILE.TXT" and
    // false.
    if (exists && FindEntry(join(), utf8, &found)) {
      comps.push_back(found);
    } else {
      exists = false;
      comps.push_back(utf8);
    }
  }
  std::string path = join();
  // A relative name that reduces to nothing, such as "." or "a\..", resolves to the current
  // folder.
  if (path.empty()) path = ".";
  // A trailing separator names a folder: keep it for callers that append.
  if (!engineName.empty() && (engineName.back() == '\\' || engineName.back() == '/') &&
      path.back() != '/')
    path += '/';
  *hostPath = path;
  return exists;
}

std::string Fs_ResolvePath(std::string_view engineName) {
  std::string out;
  Fs_Resolve(engineName, &out);
  return out;
}

bool Fs_IsRegularFile(std::string_view engineName) {
  FsKind kind = FsKind::Missing;
  int listed = DirCache_Find(engineName, nullptr, &kind);
  // The fallback uses Fs_FileSize, which follows links and returns -1 for a folder or device, so
  // only regular files pass.
  if (listed != kDirCacheUnanswered) return kind == FsKind::File;
  std::string host;
  return Fs_Resolve(engineName, &host) && Fs_FileSize(host) >= 0;
}

void Fs_NoteChanged(const std::string& hostPath) { DirCache_NoteChanged(hostPath); }

void Fs_ForgetListings() { DirCache_Disarm(); }

std::string Fs_ExePath() {
  std::string buf(4096, '\0');
  // readlink writes no terminator; the buffer is cut to the byte count it returned.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  buf.resize(size_t(n));
  return buf;
}

std::string Fs_FindOnPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return "";
  const char* env = std::getenv("PATH");
  // An unset PATH uses the default list, but a PATH set to "" is one empty entry, which becomes
  // the current folder ("./name").
  std::string list = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  for (;;) {
    size_t colon = list.find(':', from);
    std::string dir = list.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    std::string probe = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st;
    if (stat(probe.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(probe.c_str(), X_OK) == 0)
      return probe;
    if (colon == std::string::npos) return "";
    from = colon + 1;
  }
}

std::string Fs_AbsoluteKeepLast(const std::string& hostPath) {
  if (hostPath.empty() || hostPath.back() == '/') return "";
  size_t cut = hostPath.find_last_of('/');
  // "a" gives folder ".", "/a" gives "/", and "x/y/a" gives "x/y".
  std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : hostPath.substr(0, cut);
  std::string last = cut == std::string::npos ? hostPath : hostPath.substr(cut + 1);
  if (last == "." || last == "..") return "";
  std::unique_ptr<char, decltype(&std::free)> real(realpath(dir.c_str(), nullptr), std::free);
  if (!real) return "";
  std::string abs = real.get();
  // The root is special-cased so the result is "/name" and not "//name".
  return abs == "/" ? "/" + last : abs + "/" + last;
}

bool Fs_SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

bool Fs_AnyEntry(const std::string& hostDir, bool (*match)(std::string_view name, bool isDir)) {
  std::unique_ptr<DIR, DirCloser> d(opendir(hostDir.empty() ? "." : hostDir.c_str()));
  if (!d) return false;
  while (dirent* e = readdir(d.get())) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    bool isDir = e->d_type == DT_DIR;
    // When d_type says nothing or names a link, stat decides: a link to a folder counts as a
    // folder, and a broken link as not one.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      std::string full = hostDir + "/" + std::string(n);
      isDir = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (match(n, isDir)) return true;
  }
  return false;
}

std::string Fs_DirName(const std::string& hostPath) {
  size_t cut = hostPath.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return hostPath.substr(0, cut);
}

std::string Fs_XdgDataDir() {
  const char* x = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as are relative values in Fs_DocumentsDir.
  if (x && x[0] == '/') return x;
  return HomeDir() + "/.local/share";
}

std::string Fs_DocumentsDir() {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string file = (cfg && cfg[0] == '/' ? std::string(cfg) : HomeDir() + "/.config") +
                     "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    // Quotes are stripped and only a leading $HOME is expanded ("$HOME/Docs" becomes HOME +
    // "/Docs"); a value that is still not absolute is skipped, and the following lines are tried.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = HomeDir() + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  return HomeDir() + "/Documents";
}

bool Fs_SetCurrentDir(const std::string& hostPath) {
  // The listings are re-armed only after chdir succeeds; on failure they are left as they were.
  if (chdir(hostPath.c_str()) != 0) return false;
  DirCache_Arm();
  return true;
}

bool Fs_Exists(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0;
}

int64_t Fs_FileSize(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

bool Fs_ReadBytes(const std::string& hostPath, uint64_t offset, size_t maxBytes,
                  std::vector<uint8_t>* out) {
  out->clear();
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(hostPath.c_str(), "rb"), std::fclose);
  if (!f) return false;
  // A failed seek is not a failure: the result is true with `out` empty. A seek past the end
  // succeeds and the read then returns no bytes.
  if (fseeko(f.get(), off_t(offset), SEEK_SET) != 0) return true;
  out->resize(maxBytes);
  size_t got = std::fread(out->data(), 1, maxBytes, f.get());
  out->resize(got);
  return true;
}
