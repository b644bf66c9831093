// Host file system seen through the engine's Windows-style names.
//
// The engine names files in Shift-JIS with `\` separators and any letter
// case. Fs_ResolvePath turns such a name into a host path (UTF-8, `/`),
// matching every component case-insensitively against what is on disk, so
// "QVBIN\QVC.QBN" finds "qvbin/qvc.qbn". The host's own paths (the
// executable, the XDG folders) keep their original case and are UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Resolves an engine name (CP932, `\` or `/`, any case; a leading separator
// means the root, otherwise relative to the current folder) onto the host.
// Each component is converted to UTF-8 and looked up case-insensitively (an
// exact match wins over a case-folded one). Components that do not exist are
// kept as converted, so the result also names files about to be created.
// Empty components and "." are skipped; ".." steps up.
// Returns true when the whole path exists.
bool Fs_Resolve(std::string_view engineName, std::string* hostPath);
// The same, returning only the host path.
std::string Fs_ResolvePath(std::string_view engineName);
// Whether an engine name (relative to the current folder) is a regular
// file, links followed. Names under the game's folder are answered from
// its folder listings without a system call once their folder is listed.
bool Fs_IsRegularFile(std::string_view engineName);

// Every change the engine makes to the host's folders (a file written,
// copied, renamed or deleted, a folder made or removed) is told here with
// the host path it changed, so that the folder listings behind Fs_Resolve
// see it at the next lookup. Changes by other programs are seen through a
// watch on the listed folders.
void Fs_NoteChanged(const std::string& hostPath);
// Drops the folder listings; they start again at the next Fs_SetCurrentDir
// (tests that change the current folder by other means call it).
void Fs_ForgetListings();

// The running executable (from /proc/self/exe), original case; "" on failure.
std::string Fs_ExePath();
// The file a shell would run for a command `name` without a '/': the first
// executable regular file `name` in the folders of $PATH (an empty entry is
// the current folder; without $PATH the system's default list). "" when
// there is none.
std::string Fs_FindOnPath(const std::string& name);
// `hostPath` made absolute with its folder resolved (links, ".", "..") and
// its last component kept as given, so that a symbolic link stays the link.
// "" when the folder does not exist or the path ends in a separator.
std::string Fs_AbsoluteKeepLast(const std::string& hostPath);
// True when both paths, links followed, name the same file.
bool Fs_SameFile(const std::string& a, const std::string& b);
// Calls `match` with the name of every entry of the folder (not "." and
// "..") and whether it is a folder (links followed), until it returns true.
// True when it did; false when none matched or the folder cannot be read.
bool Fs_AnyEntry(const std::string& hostDir, bool (*match)(std::string_view name, bool isDir));
// Folder part of a host path, without the trailing '/' ("/" for the root).
std::string Fs_DirName(const std::string& hostPath);

// Per-user application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::string Fs_XdgDataDir();
// Documents folder: XDG_DOCUMENTS_DIR of ~/.config/user-dirs.dirs (or
// $XDG_CONFIG_HOME/user-dirs.dirs), else ~/Documents. Neither is created.
std::string Fs_DocumentsDir();

// Changes the current folder; the folder listings start again from it.
bool Fs_SetCurrentDir(const std::string& hostPath);
bool Fs_Exists(const std::string& hostPath);
// Size of a regular file, -1 when it cannot be examined.
int64_t Fs_FileSize(const std::string& hostPath);
// Reads up to `maxBytes` from `offset`; false when the file cannot be opened
// (a short read is not a failure: `out` holds what was there).
bool Fs_ReadBytes(const std::string& hostPath, uint64_t offset, size_t maxBytes,
                  std::vector<uint8_t>* out);
