// The glyph cache: slot bitmaps of characters already drawn, so that typing
// the same characters again copies a bitmap instead of asking the font
// library to draw it.
//
// A bitmap depends on the face, the font height (4x the size when smoothed),
// the weight, the bitmap side and the character, and on nothing else: the
// key holds exactly those. Only the rows from the first to the last ink row
// are kept; the rows around them are white. When the kept bytes would pass
// kGlyphCacheBytesMax the cache starts over empty.
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "text/text_internal.h"

namespace {

struct Entry {
  int32_t firstRow = 0;  // first kept row; rows before it are white
  int32_t rows = 0;      // kept rows; rows after them are white
  InkExtent extent;
  std::vector<uint8_t> bits;
};

struct Cache {
  std::unordered_map<uint64_t, Entry> entries;
  size_t bytes = 0;
  GlyphCacheStats stats;
};

Cache& TheCache() {
  static Cache* c = new Cache;  // lives until exit, beside the font library
  return *c;
}

// face 16 bits, font height 11, side 11, weight 1, character 16.
uint64_t KeyOf(const GlyphKey& k) {
  return uint64_t(uint16_t(k.face)) << 48 | uint64_t(k.fontHeight & 0x7FF) << 37 |
         uint64_t(k.side & 0x7FF) << 26 | uint64_t(k.bold ? 1 : 0) << 25 | uint64_t(k.code);
}

bool Cacheable(const GlyphKey& k) {
  return k.face >= 0 && k.face <= 0xFFFF && k.fontHeight > 0 && k.fontHeight <= 0x7FF &&
         k.side > 0 && k.side <= 0x7FF;
}

}  // namespace

bool Font_GlyphCacheGet(const GlyphKey& key, uint8_t* bits, size_t bytes, InkExtent* extent) {
  Cache& c = TheCache();
  if (!Cacheable(key)) return false;
  auto it = c.entries.find(KeyOf(key));
  if (it == c.entries.end()) {
    c.stats.misses += 1;
    return false;
  }
  const Entry& e = it->second;
  size_t stride = size_t(key.side) / 8;
  size_t head = size_t(e.firstRow) * stride, body = size_t(e.rows) * stride;
  if (head + body > bytes) return false;
  std::memset(bits, 0xFF, head);
  if (body) std::memcpy(bits + head, e.bits.data(), body);
  std::memset(bits + head + body, 0xFF, bytes - head - body);
  *extent = e.extent;
  c.stats.hits += 1;
  return true;
}

void Font_GlyphCachePut(const GlyphKey& key, const uint8_t* bits, size_t bytes,
                        const InkExtent& extent) {
  Cache& c = TheCache();
  if (!Cacheable(key)) return;
  size_t stride = size_t(key.side) / 8;
  size_t rows = bytes / stride;
  // Kept rows: the first to the last row with any ink.
  size_t first = 0, last = rows;
  auto white = [&](size_t r) {
    const uint8_t* p = bits + r * stride;
    for (size_t i = 0; i < stride; ++i)
      if (p[i] != 0xFF) return false;
    return true;
  };
  while (first < rows && white(first)) ++first;
  while (last > first && white(last - 1)) --last;
  size_t keep = (last - first) * stride;
  if (keep > kGlyphCacheBytesMax) return;
  if (c.bytes + keep > kGlyphCacheBytesMax) Font_GlyphCacheClear();
  Entry e;
  e.firstRow = int32_t(first);
  e.rows = int32_t(last - first);
  e.extent = extent;
  try {
    e.bits.assign(bits + first * stride, bits + last * stride);
    auto [it, added] = c.entries.insert_or_assign(KeyOf(key), std::move(e));
    (void)it;
    if (added) c.bytes += keep;
  } catch (const std::bad_alloc&) {
    Font_GlyphCacheClear();  // the cache only saves time: drop it, draw uncached
  }
}

void Font_GlyphCacheClear() {
  Cache& c = TheCache();
  c.entries.clear();
  c.bytes = 0;
}

GlyphCacheStats Font_GlyphCacheStatsNow() {
  Cache& c = TheCache();
  GlyphCacheStats s = c.stats;
  s.glyphs = c.entries.size();
  s.bytes = c.bytes;
  return s;
}
