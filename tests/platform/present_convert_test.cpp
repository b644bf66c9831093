// The window surface conversion: for every surface format, width and row
// padding, the rows it writes are byte for byte SDL_ConvertPixels's,
// padding left alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <random>
#include <vector>

#include "platform/display/present.h"

namespace {

struct ConvertCase {
  uint32_t format;
  int32_t w, h, srcPad, dstPad;  // padding in bytes after each row
};

const ConvertCase kCases[] = {
    {SDL_PIXELFORMAT_XRGB8888, 640, 3, 0, 0}, {SDL_PIXELFORMAT_XRGB8888, 7, 5, 12, 4},
    {SDL_PIXELFORMAT_XRGB8888, 1, 1, 0, 0},   {SDL_PIXELFORMAT_ARGB8888, 33, 4, 4, 8},
    {SDL_PIXELFORMAT_XBGR8888, 33, 4, 0, 4},  {SDL_PIXELFORMAT_RGB565, 17, 3, 8, 2},
    {SDL_PIXELFORMAT_ABGR8888, 9, 2, 4, 0},
};

TEST(PresentConvert, WritesWhatSdlWrites) {
  std::mt19937 rng(27);
  for (const ConvertCase& c : kCases) {
    int bpp = SDL_BYTESPERPIXEL(c.format);
    int32_t srcPitch = c.w * 4 + c.srcPad, dstPitch = c.w * bpp + c.dstPad;
    std::vector<uint8_t> src(size_t(srcPitch) * size_t(c.h));
    for (uint8_t& b : src) b = uint8_t(rng());
    std::vector<uint8_t> want(size_t(dstPitch) * size_t(c.h), 0x55), got = want;
    ASSERT_EQ(SDL_ConvertPixels(c.w, c.h, SDL_PIXELFORMAT_ARGB8888, src.data(), srcPitch, c.format,
                                want.data(), dstPitch),
              0);
    PlatPresent_ConvertRows(c.w, c.h, src.data(), srcPitch, c.format, got.data(), dstPitch);
    EXPECT_EQ(got, want) << SDL_GetPixelFormatName(c.format) << " " << c.w << "x" << c.h;
  }
}

}  // namespace
