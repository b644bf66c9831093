// The pack index: every registered pack's directory read once, each entry
// checked against the pack's real size, duplicates resolved in favour of
// update packs, rows sorted by hash; and the lookup of a name in it.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "files/files.h"
#include "files/files_internal.h"
#include "files/formats.h"
#include "files/pack_internal.h"
#include "base/base.h"

namespace {
// Reads the file count and the whole directory of an open pack, checked
// against the pack's size and the rows left in the index.
bool ReadDirectory(PackFile& pf, uint32_t rowsLeft, uint32_t* count, std::vector<uint8_t>* dir) {
  uint32_t dirSize = 0;
  if (!File_SeekInSource(pf, 8) || !Pack_ReadU32(pf, count) || !Pack_ReadU32(pf, &dirSize)) {
    return false;
  }
  if (pf.size < kPackHeaderSize || dirSize > pf.size - kPackHeaderSize) return false;
  if (*count > rowsLeft || uint64_t(*count) * kPackDirEntryFixed > dirSize) return false;
  dir->resize(dirSize);
  return File_SeekInSource(pf, kPackHeaderSize) && Pack_Read(pf, dir->data(), dirSize);
}

// Decodes the entry at `o` of a directory into a new row of the index (its
// lower-cased name appended to the index's names) and its length in *size;
// false when it runs past the directory or its data run past the pack.
bool DecodeEntry(const std::vector<uint8_t>& dir, uint32_t o, uint64_t packSize, uint32_t packNo,
                 uint32_t* size) {
  uint32_t dirSize = uint32_t(dir.size());
  if (dirSize - o < kPackDirEntryFixed) return false;
  const uint8_t* p = dir.data() + o;
  uint32_t len = g_PackLenTable[255 - p[4]];
  if (kPackDirEntryFixed + len > dirSize - o) return false;
  uint32_t stored = Bytes_GetU32(p + 11 + len);
  uint64_t offset = Bytes_GetU64(p + 15 + len);
  if (offset > packSize || stored > packSize - offset) return false;
  PackIndex& ix = g_PackIndex;
  size_t at = ix.names.size();
  ix.names.resize(at + len);
  char* name = ix.names.data() + at;
  for (uint32_t k = 0; k < len; ++k) name[k] = char(~p[5 + k]);
  Str_ToLowerSjisN(name, len);
  if (std::string_view(name, len) == "qvbin\\qvcfg.qbn") g_FileLookup.dataPackaged = 1;
  ix.hash.push_back(Bytes_GetU32(p));
  ix.pack.push_back(packNo);
  ix.pos.push_back(kPackHeaderSize + o + 4);
  ix.nameAt.push_back(uint32_t(at));
  ix.nameLen.push_back(uint8_t(len));
  ix.type.push_back(p[5 + len]);
  *size = kPackDirEntryFixed + len;
  return true;
}

std::string_view RowName(uint32_t row) {
  const PackIndex& ix = g_PackIndex;
  return std::string_view(ix.names.data() + ix.nameAt[row], ix.nameLen[row]);
}

// Enters the directory of pack `packNo` as rows after those there are. A
// failure is reported by the caller (after the duplicates of the rows read
// so far, which come first): 0, 901040 or 104010.
int32_t IndexPack(uint32_t packNo, uint32_t rowsLeft) {
  PackFile pf;
  if (Pack_Open(pf, packNo) != 0) return 901040;
  uint32_t count = 0;
  std::vector<uint8_t> dir;
  if (!ReadDirectory(pf, rowsLeft, &count, &dir)) return 104010;
  uint32_t o = 0;  // offset of the entry within the directory
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t size = 0;
    if (!DecodeEntry(dir, o, pf.size, packNo, &size)) return 104010;
    o += size;
  }
  return 0;
}

// Row numbers ordered by hash, rows of one hash in the order they were read.
std::vector<uint64_t> SortedKeys() {
  const std::vector<uint32_t>& h = g_PackIndex.hash;
  std::vector<uint64_t> keys(h.size());
  for (size_t r = 0; r < h.size(); ++r) keys[r] = uint64_t(h[r]) << 32 | r;
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The duplicate rule over the rows in read order: a name entered again
// replaces the earlier row when it comes from an update pack, else the
// first such row is reported (104150). Names only repeat within a run of
// equal hashes, so each run is settled on its own, in row order. The rows
// replaced can no longer match their hash. 0, or -1 after the report.
int SettleDuplicates(const std::vector<uint64_t>& keys, bool* anyDead) {
  PackIndex& ix = g_PackIndex;
  std::vector<uint32_t> dead;
  uint32_t firstBad = UINT32_MAX;
  for (size_t a = 0, b; a < keys.size(); a = b) {
    for (b = a + 1; b < keys.size() && keys[b] >> 32 == keys[a] >> 32;) ++b;
    if (b - a < 2) continue;
    std::vector<uint32_t> live{uint32_t(keys[a])};
    for (size_t j = a + 1; j < b; ++j) {
      uint32_t row = uint32_t(keys[j]);
      auto same = std::find_if(live.begin(), live.end(), [&](uint32_t e) { return RowName(e) == RowName(row); });
      if (same != live.end()) {
        if (!Pack_UpdateNumber(g_PackList.names[ix.pack[row]])) {
          firstBad = std::min(firstBad, row);
          break;
        }
        dead.push_back(*same);
        live.erase(same);
      }
      live.push_back(row);
    }
  }
  if (firstBad != UINT32_MAX) {
    Err_ShowF(104150, 0, std::string(RowName(firstBad)).c_str());
    return -1;
  }
  for (uint32_t e : dead) ix.hash[e] = ix.hash[e] != 0 ? 0 : 1;
  *anyDead = !dead.empty();
  return 0;
}

// Puts every row of the index in the order of `keys`.
template <typename T>
void Permute(std::vector<T>& v, const std::vector<uint64_t>& keys) {
  std::vector<T> out(v.size());
  for (size_t k = 0; k < keys.size(); ++k) out[k] = v[uint32_t(keys[k])];
  v.swap(out);
}
}  // namespace

int Pack_BuildIndex() {
  Pack_Reset();
  if (g_FileLookup.fileAppended.present) {
    // The executable carries the one pack; it opens at the appended start.
    const char* exe = g_FileLookup.fileAppended.exePath.c_str();
    if (Pack_Register(exe, exe) != 0) return -1;
  } else if (Pack_FindArchives(1, ".") != 0) {
    return -1;
  }
  for (const UpdateSlot& s : g_PackUpdateSlots) {
    if (!s.name.empty() && Pack_Register(s.name.c_str(), s.hostPath.c_str()) != 0) return -1;
  }
  PackIndex& ix = g_PackIndex;
  ix.hash.reserve(g_PackEntryTotal);
  ix.pack.reserve(g_PackEntryTotal);
  ix.pos.reserve(g_PackEntryTotal);
  ix.nameAt.reserve(g_PackEntryTotal);
  ix.nameLen.reserve(g_PackEntryTotal);
  ix.type.reserve(g_PackEntryTotal);
  ix.names.reserve(size_t(g_PackEntryTotal) * 24);
  int32_t failed = 0;
  uint32_t p = 0;
  for (; p < g_PackList.count && !failed; ++p) failed = IndexPack(p, g_PackEntryTotal - uint32_t(ix.hash.size()));
  // The rows read before a failure are settled first: a duplicate among
  // them is what the walk meets first.
  std::vector<uint64_t> keys = SortedKeys();
  bool anyDead = false;
  if (SettleDuplicates(keys, &anyDead) != 0) return -1;
  if (failed) {
    Err_ShowF(failed, 1, g_PackList.names[p - 1].c_str());
    return -1;
  }
  if (anyDead) keys = SortedKeys();
  // A pack that shrank its count since registration leaves no empty rows.
  ix.count = uint32_t(ix.hash.size());
  Permute(ix.hash, keys);
  Permute(ix.pack, keys);
  Permute(ix.pos, keys);
  Permute(ix.nameAt, keys);
  Permute(ix.nameLen, keys);
  Permute(ix.type, keys);
  return 0;
}

int File_FindInIndex(FileRef& ref, const char* name) {
  size_t nameLen = std::strlen(name);
  if (nameLen > 255) return 0;  // no stored name is that long
  const PackIndex& ix = g_PackIndex;
  uint32_t h = Hash_Murmur2(name, nameLen);
  const std::vector<uint32_t>& hs = ix.hash;
  // The rows are sorted by hash: only the run of equal hashes is visited,
  // and each row's name is compared where the index keeps it.
  auto it = std::lower_bound(hs.begin(), hs.end(), h);
  for (; it != hs.end() && *it == h; ++it) {
    uint32_t row = uint32_t(it - hs.begin());
    if (row >= ix.nameLen.size() || ix.nameLen[row] != nameLen ||
        std::memcmp(ix.names.data() + ix.nameAt[row], name, nameLen) != 0) {
      continue;
    }
    ref.packNo = ix.pack[row];
    ref.type = ix.type[row];
    // Past the coded length byte, the name and the type byte.
    ref.entryPos = uint64_t(ix.pos[row]) + 2 + nameLen;
    ref.indexRow = row;
    ref.source = kFileSrcPack;
    return kFileSrcPack;
  }
  return 0;
}
