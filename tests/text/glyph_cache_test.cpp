// The glyph cache: a glyph drawn from the cache is byte for byte the glyph
// the font library draws, for every part of its key (face, size, weight,
// smoothing, character), also when glyphs of neighbouring keys are cached
// before it; the face list starting over empties it; it stays in its bound.
#include <gtest/gtest.h>

#include "platform/fonts/fonts.h"
#include "text_testutil.h"

namespace {

struct Case {
  const char* face;  // UTF-8
  int size, lineHeight, bold, smooth;
  const char* ch;  // UTF-8, one character
};

// Neighbours differ in one part of the key each: the face (fixed and
// proportional stand-ins of one family), the size (24 and 25 share a bitmap
// side), the weight, the smoothing (same side, font height 4x) and the
// character (1 and 2 bytes).
const Case kCases[] = {
    {"ＭＳ ゴシック", 24, 32, 0, 1, "字"},    {"ＭＳ Ｐゴシック", 24, 32, 0, 1, "字"},
    {"ＭＳ ゴシック", 25, 32, 0, 1, "字"},    {"ＭＳ ゴシック", 24, 32, 1, 1, "字"},
    {"ＭＳ ゴシック", 24, 32, 0, 0, "字"},    {"ＭＳ ゴシック", 24, 32, 0, 1, "A"},
    {"ＭＳ Ｐゴシック", 24, 32, 0, 1, "i"},   {"ＭＳ Ｐゴシック", 24, 20, 0, 1, "i"},
    {"ＭＳ 明朝", 24, 32, 0, 1, "字"},        {"ＭＳ Ｐゴシック", 20, 20, 1, 0, "W"},
    {"ＭＳ ゴシック", 24, 32, 0, 1, "。"},    {"ＭＳ ゴシック", 24, 32, 0, 1, " "},
    {"ＭＳ ゴシック", 24, 32, 0, 1, "i"},
};

struct Drawn {
  std::vector<uint8_t> bits;
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // the glyph blitted into a small canvas
};

Drawn Draw(const Case& c) {
  Drawn d;
  Font_SetSlot(0);
  EXPECT_EQ(Font_SelectByName(Sj(c.face).c_str()), 1) << c.face;
  std::string sj = Sj(c.ch);
  Font_RenderGlyph(sj.c_str(), c.size, c.lineHeight, c.bold, c.smooth, &d.w, &d.h);
  const FontSlot& slot = Font_CurrentSlot();
  if (slot.bits) d.bits.assign(slot.bits.get(), slot.bits.get() + slot.bitsBytes);
  GlyphStyle st;
  st.size = c.size;
  st.lineHeight = c.lineHeight;
  st.bold = c.bold;
  st.smooth = uint8_t(c.smooth);
  d.px.assign(64 * 64, 0x01020304u);
  Msg_DrawGlyphTo(sj.c_str(), st, 0, 3, 2, GlyphTarget{d.px.data(), 64, 64});
  return d;
}

std::string Name(const Case& c) {
  return std::string(c.face) + " " + std::to_string(c.size) + "/" + std::to_string(c.lineHeight) +
         " bold " + std::to_string(c.bold) + " smooth " + std::to_string(c.smooth) + " " + c.ch;
}

class GlyphCache : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Fonts_StandInVersion().empty()) GTEST_SKIP() << "IPA fonts are not installed";
    Font_EnumFaces();
  }
  void TearDown() override {
    Font_GlyphCacheClear();
    Font_EnumFaces();
  }
};

TEST_F(GlyphCache, CachedGlyphsAreTheUncachedOnesForEveryKey) {
  // Each glyph drawn alone with nothing cached.
  std::vector<Drawn> want;
  for (const Case& c : kCases) {
    Font_GlyphCacheClear();
    want.push_back(Draw(c));
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(want.back().bits.empty()) << Name(c);
  }
  // The neighbours draw different bitmaps (the two Gothic faces share
  // their kanji, not their Latin letters).
  EXPECT_NE(want[12].bits, want[6].bits);
  EXPECT_NE(want[0].bits, want[2].bits);
  EXPECT_NE(want[0].bits, want[3].bits);
  EXPECT_NE(want[0].bits, want[4].bits);
  EXPECT_NE(want[0].bits, want[5].bits);
  EXPECT_NE(want[0].bits, want[8].bits);
  // Now all of them into one cache, twice over, forwards then backwards:
  // the second round comes from the cache.
  Font_GlyphCacheClear();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    Drawn got = Draw(kCases[i]);
    EXPECT_EQ(got.bits, want[i].bits) << "first round: " << Name(kCases[i]);
  }
  GlyphCacheStats before = Font_GlyphCacheStatsNow();
  for (size_t k = std::size(kCases); k-- > 0;) {
    Drawn got = Draw(kCases[k]);
    EXPECT_EQ(got.bits, want[k].bits) << Name(kCases[k]);
    EXPECT_EQ(got.w, want[k].w) << Name(kCases[k]);
    EXPECT_EQ(got.h, want[k].h) << Name(kCases[k]);
    EXPECT_EQ(got.px, want[k].px) << Name(kCases[k]);
  }
  GlyphCacheStats after = Font_GlyphCacheStatsNow();
  // Every glyph of the second round (two renders each: the bitmap check and
  // the blit) came from the cache.
  EXPECT_EQ(after.misses, before.misses);
  EXPECT_EQ(after.hits - before.hits, 2 * std::size(kCases));
}

TEST_F(GlyphCache, ListingTheFacesAgainEmptiesIt) {
  Draw(kCases[0]);
  EXPECT_GT(Font_GlyphCacheStatsNow().glyphs, 0u);
  Font_EnumFaces();
  EXPECT_EQ(Font_GlyphCacheStatsNow().glyphs, 0u);
  EXPECT_EQ(Font_GlyphCacheStatsNow().bytes, 0u);
}

TEST_F(GlyphCache, StaysInItsBoundAndStillDrawsRight) {
  // Large glyphs (a 1088-pixel side at size 256) pass the bound after a few
  // dozen characters; the cache starts over and keeps drawing right.
  const Case big = {"ＭＳ ゴシック", 256, 256, 0, 1, "字"};
  Font_GlyphCacheClear();
  Drawn want = Draw(big);
  const char* chars[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ",
                         "さ", "し", "す", "せ", "そ", "た", "ち", "つ", "て", "と",
                         "な", "に", "ぬ", "ね", "の", "は", "ひ", "ふ", "へ", "ほ",
                         "ま", "み", "む", "め", "も", "や", "ゆ", "よ", "ら", "り",
                         "る", "れ", "ろ", "わ", "を", "ア", "イ", "ウ", "エ", "オ"};
  size_t most = 0, prev = 0;
  bool startedOver = false;
  for (const char* ch : chars) {
    Case c = big;
    c.ch = ch;
    Draw(c);
    GlyphCacheStats s = Font_GlyphCacheStatsNow();
    most = std::max(most, s.bytes);
    startedOver |= s.glyphs < prev;
    prev = s.glyphs;
  }
  EXPECT_LE(most, kGlyphCacheBytesMax);
  EXPECT_TRUE(startedOver) << "the characters never filled the cache";
  Drawn got = Draw(big);
  EXPECT_EQ(got.bits, want.bits);
  EXPECT_EQ(got.w, want.w);
  EXPECT_EQ(got.h, want.h);
}

}  // namespace
