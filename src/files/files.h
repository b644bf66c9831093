// Resource files (layer 3 of 10: above platform and base, below everything
// else): lookup over the four sources, packs and their extraction, the
// compiled-data formats and the engine configuration reader, save data. The
// public face of src/files/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/base.h"
#include "files/files_limits.h"

// ---- File references ---------------------------------------------------
// Source kinds of a FileRef, also the hit results of File_Lookup.
constexpr uint8_t kFileSrcNone = 0;
constexpr uint8_t kFileSrcLoose = 1;
constexpr uint8_t kFileSrcPack = 2;
constexpr uint8_t kFileSrcStore = 3;     // files handed over by the compiler
constexpr uint8_t kFileSrcMemCache = 4;  // preload memory cache

// File type codes, from the name's ending or from the pack directory.
constexpr uint8_t kFileTypeUnknown = 0;
constexpr uint8_t kFileTypeBmp = 1;
constexpr uint8_t kFileTypePng = 2;
constexpr uint8_t kFileTypeJpg = 3;
constexpr uint8_t kFileTypeGif = 4;
constexpr uint8_t kFileTypeWav = 5;
constexpr uint8_t kFileTypeOgg = 6;
constexpr uint8_t kFileTypePsd = 7;
constexpr uint8_t kFileTypeQcg = 8;
constexpr uint8_t kFileTypePsb = 9;

// Kinds of File_Resolve.
constexpr int kResolveImage = 0;
constexpr int kResolveSound = 1;
constexpr int kResolveExact = 9;

// One lookup and its load. The finders fill the place; a loader fills size
// and data (a std::malloc block that the caller frees with std::free).
struct FileRef {
  uint32_t size = 0;
  uint8_t* data = nullptr;
  uint8_t source = kFileSrcNone;
  uint8_t type = kFileTypeUnknown;
  uint32_t indexRow = 0;    // pack index row (pack)
  uint32_t packNo = 0;      // place in the pack list (pack)
  uint64_t entryPos = 0;    // byte after the entry's type byte, pack-relative
  uint32_t storeIndex = 0;  // entry of g_CompiledFiles (store)
  uint32_t cacheGroup = 0;  // memory cache group and slot (cache)
  uint32_t cacheSlot = 0;
};

// A whole file in memory: the first two fields of a FileRef.
struct FileImage {
  uint32_t size = 0;
  uint8_t* data = nullptr;
};
// Hands the loaded data of `ref` over to a FileImage and clears them in ref.
inline FileImage File_TakeImage(FileRef& ref) {
  FileImage img{ref.size, ref.data};
  ref.size = 0;
  ref.data = nullptr;
  return img;
}

// ---- Lookup (file_lookup.cpp) ------------------------------------------
// How names are tried (g_FileLookup below).

// Type code of a name by its ending (.bmp 1, .png 2, .jpg 3, .gif 4, .psd 7,
// .qcg 8, .psb 9, .wav 5, .ogg 6, else 0), without regard to case.
uint8_t File_TypeFromExt(const char* name);

// A script's resource name to a FileRef: '\' and '/' unified, "." and ".."
// collapsed, lower-cased, then tried as it is (when it carries an extension
// of its kind) or with each extension of the kind's order. `out` (at least
// kFilePathMax bytes) receives the name that was tried last. Kind 0 image,
// 1 sound, 9 exact name. 0 found, 1 found nowhere (also for a name too long
// for the buffers), -1 when a pack failed or the kind is unknown; nothing is
// reported.
int File_Resolve(FileRef& ref, char* out, const char* name, int kind);
// One exact, lower-cased name over the four sources in their order. 0 not
// found, else the source kind; negative when the pack source failed. With
// setType a loose file's type comes from its name.
int File_Lookup(FileRef& ref, const char* name, bool setType);
// Loads the file a finder placed in `ref`: 0 with size and data set, else
// -3 or -2 after the failure was reported (104010, 104030 and the pack
// loader's own numbers; an unknown source counts as -2). `name` serves in
// messages.
int File_Load(FileRef& ref, const char* name);
// Finds and loads a file that the caller needs, reporting a miss as 104060,
// a failed pack as 104010 (and the loaders' own failures): 0 or negative.
int File_LoadNeeded(FileRef& ref, const char* name);

// ---- Where the files are (file_host.cpp) -------------------------------
// Data appended to the executable. Filled by the start-up from the
// executable's appended block before the pack index is built; while
// `present` is set the appended pack comes before loose files and is the
// only pack.
struct FileAppended {
  uint8_t present = 0;    // g_AppendedBlock.hasAppendedData
  std::string exePath;    // host path of the executable
  uint64_t packStart = 0; // built size + the block's pack offset
};

// Where the data are and how names are tried. Written by the start-up (and
// the pack index build) before the frame thread starts, read after.
struct FileLookupSettings {
  FileAppended fileAppended;
  // Set when data are appended to the executable or a pack holds
  // "qvbin\qvcfg.qbn": the start-up then skips the compiler link.
  uint8_t dataPackaged = 0;
  // Extension codes tried by File_Resolve for a name without one, in order;
  // set from the engine configuration file. Image: 1 ".png", 2 ".bmp",
  // 3 ".jpg", 4 ".gif", 5 ".psb"; sound: 1 ".ogg", 2 ".wav"; other values
  // try nothing at that place.
  uint8_t imageExtOrder[5] = {1, 2, 3, 4, 5};
  uint8_t soundExtOrder[2] = {1, 2};
};
extern FileLookupSettings g_FileLookup;

// ---- Compiler store (file_store.cpp) -----------------------------------
// Files handed over by the external compiler, or by a test or tool that
// gives the engine a game without the disk.
// Takes a copy of a data area in the compiler's layout: `count` records of
// {u32 name length, name, u32 data length, data}. 0, or -1 after 104010 when
// a record runs past the area (the store is then left empty).
int File_StoreSetArea(const uint8_t* area, size_t size, uint32_t count);
void File_StoreClear();

// ---- Preload memory cache (data; filled by the preload command) --------
// Resolves `name` (kind 0 image, 1 sound) and keeps the file in group 0..3:
// a file already in that group becomes its newest; a full group drops its
// oldest. 0 done or found nowhere, -1 after a reported failure (mem_cache.cpp).
int File_PreloadToMemCache(int group, const char* name, int kind);
// Empties every group (tests, shut-down).
void File_ClearMemCache();

// ---- Text tables (text_table.cpp) ----------------------------------------
// The elements of a comma-separated text (CR LF appended to it first): a
// field ends at a comma outside double or single quotes (the quotes stay in
// the text); the last field of a line is stored only when the line holds a
// comma, an empty line gives one empty element, a line without any comma
// none. Blanks and tabs before a field are skipped. A line end is CR LF, CR
// or LF.
std::vector<std::string> File_SplitTextTable(const uint8_t* data, size_t len);
// The count of the same walk over the text as it is (nothing appended),
// starting from 1: the split's element count for a text that ends with a
// line end.
int64_t File_CountTextTable(const uint8_t* data, size_t len);

// ---- Pack archives (pack_index.cpp, pack_file.cpp, pack_extract.cpp) ---
// The scene key, built by Pack_InitNameTable.
extern uint8_t g_SceneKey[4];

// Fills g_PackLenTable and g_SceneKey; 0.
int Pack_InitNameTable();
// Finds and registers the packs (the executable's folder, its sub-folder
// "pac", update1..9.qpf last) and builds g_PackIndex. 0, or -1 after a
// reported failure; the start-up then stops. The walk starts at the current
// directory.
int Pack_BuildIndex();
// Releases the pack list and the index (tests, shut-down).
void Pack_Reset();

// Compiled script data files of qvbin.
#include "files/script_data.h"
