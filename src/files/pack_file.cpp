// An open pack: a host file read from a base offset, every position relative
// to that base, every read exact.
#include <cstring>

#include "base/bytes.h"
#include "files/files.h"
#include "files/files_internal.h"

PackFile::~PackFile() { Pack_Close(*this); }

int Pack_OpenPath(PackFile& pf, const char* hostPath, uint64_t base) {
  // Closing first lets one PackFile be opened again; after any failure below it stays closed, with
  // no file and size 0.
  Pack_Close(pf);
  std::FILE* fp = std::fopen(hostPath, "rb");
  if (!fp) return -1;
  // The size bounds every later read, offset and count taken from the pack.
  if (std::fseek(fp, 0, SEEK_END) != 0) {
    std::fclose(fp);
    return -1;
  }
  long end = std::ftell(fp);
  // A base past the end of the file is refused, so the size worked out below cannot wrap.
  if (end < 0 || uint64_t(end) < base || std::fseek(fp, long(base), SEEK_SET) != 0) {
    std::fclose(fp);
    return -1;
  }
  pf.fp = fp;
  pf.open = 1;
  pf.base = base;
  // Bytes before the base are not counted: with a 1000-byte file and base 600, positions run from
  // 0 to 400.
  pf.size = uint64_t(end) - base;
  return 0;
}

int Pack_Open(PackFile& pf, uint32_t packNo) {
  if (packNo >= g_PackList.count) {
    Pack_Close(pf);
    return -1;
  }
  uint64_t base = g_FileLookup.fileAppended.present ? g_FileLookup.fileAppended.packStart : 0;
  return Pack_OpenPath(pf, g_PackList.hostPaths[packNo].c_str(), base);
}

bool Pack_Read(PackFile& pf, void* buf, size_t n) {
  if (!pf.open) return false;
  // A zero-length read succeeds without touching the file; a short read counts as failure.
  return n == 0 || std::fread(buf, 1, n, pf.fp) == n;
}

bool Pack_ReadU32(PackFile& pf, uint32_t* v) {
  uint8_t b[4];
  if (!Pack_Read(pf, b, 4)) return false;
  *v = Bytes_GetU32(b);
  return true;
}

bool File_ReadByte(PackFile& pf, uint8_t* v) { return Pack_Read(pf, v, 1); }

bool File_ReadU64(PackFile& pf, uint64_t* v) {
  uint8_t b[8];
  if (!Pack_Read(pf, b, 8)) return false;
  *v = Bytes_GetU64(b);
  return true;
}

bool File_SeekInSource(PackFile& pf, uint64_t pos) {
  // A position equal to the size is allowed, so the end itself can be sought.
  if (!pf.open || pos > pf.size) return false;
  return std::fseek(pf.fp, long(pf.base + pos), SEEK_SET) == 0;
}

uint64_t File_TellInSource(PackFile& pf) {
  if (!pf.open) return 0;
  long at = std::ftell(pf.fp);
  // A failed tell or a place before the base gives 0, which cannot be told apart from the start.
  return at < 0 || uint64_t(at) < pf.base ? 0 : uint64_t(at) - pf.base;
}

void Pack_Close(PackFile& pf) {
  if (pf.fp) std::fclose(pf.fp);
  pf.fp = nullptr;
  pf.open = 0;
  pf.base = 0;
  pf.size = 0;
}
