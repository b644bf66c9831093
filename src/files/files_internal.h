// The inside of src/files/, shared by its sources (and by tests and
// benchmarks that reach inside): the single finders and loaders behind
// File_Lookup and File_Load, the compiler store's and the preload cache's
// records, the pack list, the pack index and open packs. Other folders use
// files/files.h.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/files.h"

// ---- Finders and loaders (file_lookup.cpp, pack_extract.cpp) -------------
// The single finders; each gives its source kind on a hit (and records the
// place), else 0. File_FindInIndex answers from the index alone (it opens
// no pack: a pack gone since start-up is reported by the load).
int File_FindInMemCache(FileRef& ref, const char* name);
int File_FindInStore(FileRef& ref, const char* name);
int File_FindInIndex(FileRef& ref, const char* name);
// Whether a loose file (not a folder) of that Windows-style name exists.
bool File_Exists(const char* name);

// Loaders: 0 with size and data set, else -3 or -2 after the failure was
// reported (104010, 104030, and the pack loader's own numbers). `name`
// serves in messages.
int File_LoadFromMemCache(FileRef& ref, const char* name);
int File_LoadFromStore(FileRef& ref, const char* name);
int File_LoadPackEntry(FileRef& ref, const char* name);
int File_LoadLooseFile(FileRef& ref, const char* name);

// ---- Compiler store (file_store.cpp) -----------------------------------
// Files handed over by the external compiler, or by a test or tool that
// gives the engine a game without the disk. Names are kept lower-cased.
struct CompiledFile {
  std::string name;
  uint32_t size = 0;
  const uint8_t* data = nullptr;  // into the store's area
};
struct CompiledFiles {
  std::vector<uint8_t> area;  // one copy of the handed-over data area
  std::vector<CompiledFile> entries;
};
// Written once at start-up (compiler link, or a test); read by the lookup.
extern CompiledFiles g_CompiledFiles;

// ---- Preload memory cache (mem_cache.cpp) --------------------------------
struct MemCacheSlot {
  char* name = nullptr;  // resolved lower-case name with its extension
  uint32_t size = 0;
  uint8_t type = 0;
  uint8_t* data = nullptr;
};
struct MemCacheGroup {
  int32_t count = 0;
  uint64_t total = 0;
  MemCacheSlot slots[kMemCacheSlots + 1];
};
// Frame thread only.
extern MemCacheGroup g_MemCache[kMemCacheGroups];

// Frees a slot and moves the later ones down (the count is the caller's).
void File_FreeMemCacheSlot(int group, int slot);

// ---- Pack archives (pack_index.cpp, pack_file.cpp, pack_extract.cpp) ---
// The registered packs. `names` are the registered names (lower-cased,
// '\'-separated, as found by the folder walk: ".\pac\data.qpf"), used in
// messages and for the update-pack test; `hostPaths` are where they are
// opened. Written by Pack_BuildIndex at start-up only.
struct PackList {
  uint32_t count = 0;
  std::vector<std::string> names;
  std::vector<std::string> hostPaths;
};
extern PackList g_PackList;

// One row per directory entry of every registered pack, sorted by hash.
// Each row keeps its decoded, lower-cased name (in `names`, at nameAt, of
// nameLen bytes) and its type byte, so that a lookup never opens a pack.
struct PackIndex {
  uint32_t count = 0;
  std::vector<uint32_t> hash;
  std::vector<uint32_t> pack;
  std::vector<uint32_t> pos;  // the entry's coded length byte, pack-relative
  std::vector<uint32_t> nameAt;
  std::vector<uint8_t> nameLen;
  std::vector<uint8_t> type;
  std::string names;
};
extern PackIndex g_PackIndex;

// Name-length decoding table, built by Pack_InitNameTable.
extern uint8_t g_PackLenTable[256];

// The folder walk from `start` (host path); 0 or -1 after a report.
int Pack_FindArchives(uint32_t maxDepth, const char* start);
// Registers one pack by its registered name and host path: 0 registered or
// not a pack, -1 or -2 after a reported failure.
int Pack_Register(const char* name, const char* hostPath);
void Pack_SortIndex(int64_t first, int64_t last);
void Pack_SwapRows(uint32_t a, uint32_t b);
// An open pack. The base is where the pack starts inside the host file (0,
// or the appended pack's start inside the executable); positions are
// relative to it. Closes itself.
struct PackFile {
  std::FILE* fp = nullptr;
  uint8_t open = 0;
  uint64_t base = 0;
  uint64_t size = 0;  // bytes from the base to the end of the file
  PackFile() = default;
  PackFile(const PackFile&) = delete;
  PackFile& operator=(const PackFile&) = delete;
  ~PackFile();
};
// Opens pack number `packNo` of g_PackList read-only: 0, or -1 with the
// flag clear.
int Pack_Open(PackFile& pf, uint32_t packNo);
// Opens a host file as a pack starting at `base`.
int Pack_OpenPath(PackFile& pf, const char* hostPath, uint64_t base);
// Reads exactly n bytes at the current position; false on a short read.
bool Pack_Read(PackFile& pf, void* buf, size_t n);
bool Pack_ReadU32(PackFile& pf, uint32_t* v);
bool File_ReadByte(PackFile& pf, uint8_t* v);
bool File_ReadU64(PackFile& pf, uint64_t* v);
bool File_SeekInSource(PackFile& pf, uint64_t pos);
uint64_t File_TellInSource(PackFile& pf);
void Pack_Close(PackFile& pf);

// Checks `data` against the stored hash and, if it fails, rebuilds one
// damaged block from the repair record at the pack's current position.
// 0 matched, 1 repaired, -1 no usable record or still damaged.
int File_VerifyAndRepair(PackFile& pf, uint8_t* data, uint32_t len, uint32_t hash);

// Inflates the zlib stream `src` of `stored` bytes into `out`, which holds
// exactly `unpacked` bytes, and answers with zlib's status for the call:
// Z_OK only when the stream gave exactly `unpacked` bytes (then in `out`),
// Z_BUF_ERROR when it would give more, Z_DATA_ERROR when it is damaged or
// gives fewer, another status (Z_MEM_ERROR) otherwise.
int File_InflateZlib(uint8_t* out, uint32_t unpacked, const uint8_t* src, uint32_t stored);
