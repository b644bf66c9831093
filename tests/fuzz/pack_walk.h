// The pack fuzzers' walk over a built index: every indexed entry (at most
// 64) is extracted through its row, then a few names are looked up and
// extracted (stored and zlib data, verification and repair).
#pragma once
#include <cstdint>
#include <cstdlib>

#include "files/files.h"
#include "files/files_internal.h"

namespace fuzzpack {

// Position of the byte after the type byte of the entry whose coded length
// byte stands at `pos`, or 0 when the pack cannot say.
inline uint64_t EntryPos(uint32_t packNo, uint32_t pos) {
  PackFile pf;
  uint8_t coded = 0;
  if (Pack_Open(pf, packNo) != 0 || !File_SeekInSource(pf, pos) || !File_ReadByte(pf, &coded)) {
    return 0;
  }
  return uint64_t(pos) + 1 + g_PackLenTable[255 - coded] + 1;
}

inline void ExtractAll() {
  uint32_t rows = g_PackIndex.count < 64 ? g_PackIndex.count : 64;
  for (uint32_t r = 0; r < rows; ++r) {
    FileRef ref;
    ref.source = kFileSrcPack;
    ref.packNo = g_PackIndex.pack[r];
    ref.entryPos = EntryPos(ref.packNo, g_PackIndex.pos[r]);
    if (!ref.entryPos) continue;
    if (File_LoadPackEntry(ref, "fuzz") == 0) std::free(ref.data);
  }
  for (const char* name : {"a.txt", "qvbin\\qvcfg.qbn", "e.bin"}) {
    FileRef ref;
    if (File_FindInIndex(ref, name) == kFileSrcPack && File_LoadPackEntry(ref, name) == 0) {
      std::free(ref.data);
    }
  }
}

}  // namespace fuzzpack
