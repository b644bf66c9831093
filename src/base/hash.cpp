/*
 * Hashes and checksums byte blocks, and lower-cases Shift-JIS text in place. The CRC-32 lookup
 * table is computed at compile time, so the checksum needs no setup call before its first use.
 */
#include <array>
#include <cstring>

#include "base/bytes.h"
#include "base/helpers.h"
#include "platform/os/os.h"

uint32_t Hash_Murmur2(const void* data, size_t len) {
  const uint32_t m = 0x5bd1e995;
  const int r = 24;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t h = uint32_t(len);  // seed 0 ^ len
  // Each 4-byte word is scrambled on its own before it is folded into the running hash.
  while (len >= 4) {
    uint32_t k = Bytes_GetU32(p);
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    p += 4;
    len -= 4;
  }
  // The one to three leftover bytes fall through into a single final multiply.
  switch (len) {
    case 3: h ^= uint32_t(p[2]) << 16; [[fallthrough]];
    case 2: h ^= uint32_t(p[1]) << 8; [[fallthrough]];
    case 1: h ^= uint32_t(p[0]); h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

namespace {
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
}  // namespace

uint32_t Crc32_Block(const void* data, size_t len) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < len; ++i) c = kCrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Str_ToLowerSjis(char* s) {
  for (auto* p = reinterpret_cast<unsigned char*>(s); *p; ++p) {
    if (Sjis_IsLead(*p)) {
      // A lead byte right before the terminator ends the scan; otherwise its trail byte is skipped
      // so it is never lower-cased.
      if (!p[1]) break;
      ++p;
    } else if (*p >= 'A' && *p <= 'Z') {
      *p = uint8_t(*p + 32);
    }
  }
}
