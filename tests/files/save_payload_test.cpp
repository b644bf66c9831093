// Variable payloads: accepted as written, refused when any length lies.
#include <gtest/gtest.h>

#include "files/save_payload.h"
#include "support/save_writer.h"

namespace {

// Hands the string's bytes to the parser as they are; the result is 0 when the payload is
// accepted, otherwise the error number it reports.
int Parse(const std::string& s, SaveVarPayload* v) {
  return Save_ParseVarPayload(reinterpret_cast<const uint8_t*>(s.data()), s.size(), v);
}
// Writes `v` little-endian at byte `at`, low byte first, so 0x01020304 becomes 04 03 02 01; `at +
// 4` must lie inside the string because `operator[]` does no checking.
void SetU32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(SavePayload, WrittenPayloadsParse) {
  SaveVarPayload v;
  ASSERT_EQ(Parse(SaveWriter_IntVar({2, 3}, {1, 2, 3, 4, 5, 6}), &v), 0);
  EXPECT_EQ(v.type, 1u);
  EXPECT_EQ(v.dims, (std::vector<uint32_t>{2, 3}));
  // Six elements give 48 data bytes, eight per element, the same ratio as the 16 for two elements
  // in `base` below.
  EXPECT_EQ(v.dataLen, 48u);
  ASSERT_EQ(Parse(SaveWriter_StrVar({2}, {"ab", ""}), &v), 0);
  EXPECT_EQ(v.type, 3u);
  ASSERT_EQ(Parse(SaveWriter_IntVar({}, {7}), &v), 0);  // one element
}

TEST(SavePayload, LyingFieldsAreRefused) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int expect;
  };
  // The header fields sit at byte 0 (type), 4 (dimension count), 8 (first dimension) and 12 (data
  // length), with values from 16; the whole payload is 32 bytes.
  const std::string base = SaveWriter_IntVar({2}, {1, 2});  // type, 1, 2, 16, values
  // Some worked cases: 8 dimensions at byte 8 would end at 40, past 32; a length of 24 from byte
  // 16 also ends at 40; a dimension of 3 no longer matches two values. The two length limits are
  // checked apart from the end, so they give `kSaveErrTooLong` rather than `kSaveErrCorrupt`.
  const Case cases[] = {
      {"type 0", 0, 0, kSaveErrCorrupt},
      {"type 4", 0, 4, kSaveErrCorrupt},
      {"9 dimensions", 4, 9, kSaveErrCorrupt},
      {"dimensions past end", 4, 8, kSaveErrCorrupt},
      {"dimension size", 8, 3, kSaveErrCorrupt},
      {"huge dimension", 8, 0xFFFFFFFF, kSaveErrTooLong},
      {"length past end", 12, 24, kSaveErrCorrupt},
      {"length above limit", 12, 40000001, kSaveErrTooLong},
  };
  for (const Case& c : cases) {
    // Each case starts from an unchanged copy, so only one field lies at a time.
    std::string s = base;
    SetU32(&s, c.at, c.value);
    SaveVarPayload v;
    EXPECT_EQ(Parse(s, &v), c.expect) << c.what;
  }
  SaveVarPayload v;
  // Every proper prefix, the empty one included, must be refused.
  for (size_t cut = 0; cut < base.size(); ++cut)
    EXPECT_NE(Parse(base.substr(0, cut), &v), 0) << cut;
  std::string str = SaveWriter_StrVar({1}, {"abc"});
  SetU32(&str, 16, 4);  // the element's length runs past the end
  EXPECT_EQ(Parse(str, &v), kSaveErrCorrupt);
  // The first of three texts claims one byte past the payload, where the
  // caller's memory goes on with a huge length: the walk stops at the
  // first length, before it reads anything past the payload.
  std::string three = SaveWriter_StrVar({3}, {"ab", "c", ""});  // 15 bytes of texts
  // The texts take 4+2, 4+1 and 4+0 bytes, 15 in all, so a first length of 12 from byte 16 ends
  // one byte past the payload.
  SetU32(&three, 16, 12);
  // Only `three.size()` bytes are passed, so the bytes appended after it are outside the payload
  // the parser is given.
  std::string backing = three + '\0' + std::string("\xF0\xFF\xFF\xFF", 4) + std::string(8, '\0');
  EXPECT_EQ(Save_ParseVarPayload(reinterpret_cast<const uint8_t*>(backing.data()), three.size(), &v),
            kSaveErrCorrupt);
}

}  // namespace

namespace {

TEST(SavePayload, LayerPayloadsAreChecked) {
  // A 3 by 2 layer with 24 pixel bytes, four per pixel; the width sits at 8 + 120 and the height
  // at 8 + 124.
  const std::string good = SaveWriter_Layer(3, 2, std::string(24, '\x11'));
  SaveLayerPayload l;
  ASSERT_EQ(Save_ParseLayerPayload(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &l),
            0);
  EXPECT_EQ(l.width, 3u);
  EXPECT_EQ(l.height, 2u);
  EXPECT_EQ(l.pixels[0], 0x11);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int expect;
  };
  const Case cases[] = {
      {"block size", 0, 1599, kSaveErrLayerBlock},
      {"pixel count", 4, 20, kSaveErrCorrupt},
      {"width", 8 + 120, 4, kSaveErrCorrupt},
      {"width above 8192", 8 + 120, 8193, kSaveErrNoMemory},
      {"height above 8192", 8 + 124, 0xFFFFFFFF, kSaveErrNoMemory},
  };
  for (const Case& c : cases) {
    std::string s = good;
    SetU32(&s, c.at, c.value);
    EXPECT_EQ(Save_ParseLayerPayload(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &l),
              c.expect)
        << c.what;
  }
  // The cuts fall inside the first eight bytes, before the width at 128, and one byte short of the
  // whole.
  for (size_t cut : {size_t(0), size_t(7), size_t(100), good.size() - 1})
    EXPECT_NE(Save_ParseLayerPayload(reinterpret_cast<const uint8_t*>(good.data()), cut, &l), 0)
        << cut;
}

}  // namespace
