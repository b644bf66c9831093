// The little-endian readers and writers every file format goes through.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace {

// Each read is placed at the very end of a heap block of exactly its width,
// one byte off alignment, so a reader that touched a byte more would be seen
// by AddressSanitizer, and a wrong byte order by the value.
TEST(Bytes, ReadsLowByteFirstAtAnyAlignment) {
  const uint8_t pattern[9] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF8};
  for (size_t width : {2u, 4u, 8u}) {
    auto block = std::make_unique<uint8_t[]>(width + 1);
    std::memcpy(block.get(), pattern, width + 1);
    const uint8_t* p = block.get() + 1;  // odd address, last byte is the block's last
    SCOPED_TRACE(width);
    if (width == 2) { EXPECT_EQ(Bytes_GetU16(p), 0x0201u); }
    if (width == 4) { EXPECT_EQ(Bytes_GetU32(p), 0x04030201u); }
    if (width == 8) { EXPECT_EQ(Bytes_GetU64(p), 0xF807060504030201ull); }
  }
}

TEST(Bytes, HighBitsSurviveTheRoundTrip) {
  const uint64_t values[] = {0, 1, 0x80, 0xFF00, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                             0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x0123456789ABCDEFull};
  for (uint64_t v : values) {
    uint8_t b[9] = {};
    Bytes_PutU16(b + 1, uint16_t(v));
    EXPECT_EQ(Bytes_GetU16(b + 1), uint16_t(v));
    Bytes_PutU32(b + 1, uint32_t(v));
    EXPECT_EQ(Bytes_GetU32(b + 1), uint32_t(v));
    Bytes_PutU64(b + 1, v);
    EXPECT_EQ(Bytes_GetU64(b + 1), v);
    EXPECT_EQ(b[0], 0) << "a writer touched the byte before its field";
  }
}

TEST(Bytes, WritersStoreExactlyTheirWidthLowByteFirst) {
  uint8_t b[10];
  std::memset(b, 0xEE, sizeof b);
  Bytes_PutU32(b + 1, 0x11223344u);
  const uint8_t want32[10] = {0xEE, 0x44, 0x33, 0x22, 0x11, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(0, std::memcmp(b, want32, sizeof b));
  Bytes_PutU16(b + 5, 0xA1B2);
  EXPECT_EQ(b[5], 0xB2);
  EXPECT_EQ(b[6], 0xA1);
  EXPECT_EQ(b[7], 0xEE);
}

TEST(Bytes, AppendersGrowStringsAndByteVectorsAlike) {
  std::string s = "Q";
  std::vector<uint8_t> v = {'Q'};
  Bytes_AppendU16(s, 0x0201), Bytes_AppendU32(s, 0x06050403u), Bytes_AppendU64(s, 0x0E0D0C0B0A090807ull);
  Bytes_AppendU16(v, 0x0201), Bytes_AppendU32(v, 0x06050403u), Bytes_AppendU64(v, 0x0E0D0C0B0A090807ull);
  ASSERT_EQ(s.size(), 15u);
  ASSERT_EQ(v.size(), 15u);
  for (size_t i = 1; i < 15; ++i) {
    EXPECT_EQ(uint8_t(s[i]), i) << i;
    EXPECT_EQ(v[i], i) << i;
  }
}

}  // namespace
