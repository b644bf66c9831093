// Listings of the game's folders kept between lookups, so that finding a
// name in a folder already listed costs a hash probe and no system call.
//
// The listings start at the current folder, once Fs_SetCurrentDir made it
// the game's (DirCache_Arm); each folder is listed the first time a name is
// looked up in it and watched with inotify from then on. A thread reads the
// watch and marks a folder whose entries another program added, removed or
// renamed, so the next lookup there lists it again. The engine's own
// writes, copies, renames and deletions call DirCache_NoteChanged (through
// Fs_NoteChanged) and are seen by the very next lookup. Whatever the
// listings cannot answer (no watch, a folder that cannot be read, a name
// with "..", an absolute name) is answered by the file system directly.
//
// Internal to src/platform/os; the rest of the engine uses fs.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class FsKind : uint8_t {
  Missing,  // no such name (or a link that leads nowhere)
  File,     // a regular file, links followed
  Dir,      // a folder, links followed
  Other,    // a device, a pipe or a socket
};

constexpr int kDirCacheUnanswered = -1;

// Finds an engine name (CP932, '\' or '/', any case, relative to the
// current folder) in the listings: 1 when every component exists, 0 when
// one does not, kDirCacheUnanswered when the listings cannot tell. With
// `hostPath` it receives the host path exactly as Fs_Resolve forms it; with
// `kind` the kind of the last component (Missing unless the result is 1).
int DirCache_Find(std::string_view engineName, std::string* hostPath, FsKind* kind);

// The current folder changed: every listing is dropped and the next lookup
// starts from the new folder. Starts the watch the first time.
void DirCache_Arm();
// Drops every listing and answers nothing until the next DirCache_Arm.
void DirCache_Disarm();
bool DirCache_Armed();

// The engine changed the entry `hostPath` (created, wrote over, renamed to
// or from, deleted a file or a folder): the listing of its folder, and the
// listing of the entry itself when it is a folder, are made again before
// the next lookup in them.
void DirCache_NoteChanged(const std::string& hostPath);

// Tests: while held, the watch's events wait in the kernel unread, so that
// only DirCache_NoteChanged updates the listings.
void DirCache_HoldEvents(bool hold);
// Tests: the number of folder listings made since the process started.
uint64_t DirCache_ListingsMade();
