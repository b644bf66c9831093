// The screen buffer's size requests against its explicit allocation: an
// allocation settles every request made before it, so the presenting
// thread never takes the buffer back to an older size; a request made after
// it still applies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/graphics.h"
#include "platform/display/present.h"
#include "platform/display/window.h"
#include "shell/window.h"
#include "support/pixel_root.h"

namespace {

void NoBox(const char*, const char*) {}
void NoError(int32_t, int) {}

struct Size {
  int32_t w, h;
};

// Requests and explicit allocations in order; what the presenting thread
// finds once it applies what is pending.
TEST(ScreenBufferRequest, AnAllocationSettlesTheRequestsBeforeIt) {
  g_WndUi.box = NoBox;
  g_WndUi.error = NoError;
  enum Step { kRequest, kAlloc };
  const struct {
    const char* what;
    std::vector<std::pair<Step, Size>> steps;
    Size want;
  } cases[] = {
      {"request, then allocation", {{kRequest, {100, 50}}, {kAlloc, {200, 100}}}, {200, 100}},
      {"two requests, then allocation",
       {{kRequest, {100, 50}}, {kRequest, {300, 150}}, {kAlloc, {200, 100}}},
       {200, 100}},
      {"allocation, then request", {{kAlloc, {200, 100}}, {kRequest, {120, 60}}}, {120, 60}},
      {"request, allocation, request",
       {{kRequest, {100, 50}}, {kAlloc, {200, 100}}, {kRequest, {64, 32}}},
       {64, 32}},
  };
  for (const auto& c : cases) {
    Screen_FreeBuffer();
    for (const auto& [step, size] : c.steps) {
      if (step == kRequest) Screen_RequestBuffer(size.w, size.h);
      else ASSERT_EQ(Screen_AllocBuffer(size.w, size.h), 0) << c.what;
    }
    Screen_ApplyPendingBuffer();
    ASSERT_NE(g_ScreenBuffer.pixels, nullptr) << c.what;
    EXPECT_EQ(g_ScreenBuffer.width, c.want.w) << c.what;
    EXPECT_EQ(g_ScreenBuffer.height, c.want.h) << c.what;
    // Nothing is left pending for a later presentation either.
    uint8_t* pixels = g_ScreenBuffer.pixels;
    Screen_ApplyPendingBuffer();
    EXPECT_EQ(g_ScreenBuffer.pixels, pixels) << c.what;
    EXPECT_EQ(g_ScreenBuffer.width, c.want.w) << c.what;
  }
  Screen_FreeBuffer();
}

// What a player sees: the main window shows a 32 x 32 picture scaled to a
// 64 x 64 client through the buffer. A size request of an earlier, smaller
// window is still pending when the start-up allocates the buffer at the
// shown size; the first frame must still show the whole picture.
TEST(ScreenBufferRequest, AStaleRequestDoesNotShrinkTheBufferUnderTheFirstFrame) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  unsetenv("DISPLAY");
  g_WndUi.box = NoBox;
  g_WndUi.error = NoError;
  ASSERT_TRUE(Plat_VideoInit());
  ASSERT_EQ(Win_CreateMain(), 0);
  WindowRec* rec = g_WindowRecs[0];
  rec->logicalW = 32;
  rec->logicalH = 32;
  Wnd_InitObject(rec, "t");
  ASSERT_TRUE(Win_Create(rec, 1, "t", "t"));
  rec->showAtFirstFrame = 1;
  PlatWin_SetClientRect(rec->handle, 0, 0, 64, 64);
  g_Screen.screenW = g_Screen.shownW = 64;
  g_Screen.screenH = g_Screen.shownH = 64;
  Screen_RequestBuffer(16, 16);
  ASSERT_EQ(Screen_AllocBuffer(64, 64), 0);
  // An opaque orange picture.
  PixelRoot root(32, 32, [](uint32_t, uint32_t, uint8_t* p) {
    p[0] = 0x20, p[1] = 0x80, p[2] = 0xF0, p[3] = 255;
  });
  rec->layerSet = &root.node;
  Present_Window(rec);
  EXPECT_EQ(g_ScreenBuffer.width, 64);
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PlatPresent_ReadBack(rec->handle, &px, &w, &h));
  ASSERT_EQ(w, 64);
  ASSERT_GE(h, 64);
  for (int y : {0, 31, 63})
    for (int x : {0, 40, 63}) EXPECT_EQ(px[size_t(y) * 64 + x] & 0xFFFFFFu, 0xF08020u) << x << "," << y;
  rec->layerSet = nullptr;
}

}  // namespace
