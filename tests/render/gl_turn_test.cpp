// GL turns nest: GPU work that starts while another piece of GPU work on the
// same thread holds the context (an upload, a command 2 paste or a texture
// release made while the frame draws) leaves the context to the outer work,
// which goes on drawing and reading back with it. Skipped without EGL.
#include <functional>

#include "graphics/cg_op.h"
#include "graphics/cg/cg_setup.h"
#include "gpu_fixture.h"

namespace {

using namespace gputest;

// The work done inside the frame's turn: the window-0 root is asked for
// after the frame has made its target current and cleared it.
std::function<void()> g_Nested;
ObjNode* RootAfterNestedWork() {
  if (g_Nested) g_Nested();
  return Window0();
}

uint32_t Rgb(uint32_t v) { return v & 0xFFFFFFu; }

TEST_F(GpuTest, TheFrameDrawsWithItsContextAfterANestedTurn) {
  StartFullGpu(4, 1);
  const uint32_t colour = Px(0x30, 0x60, 0x90, 255);
  AddTextured("bg", 4, 1, colour, 0, 0, 1);
  ObjNode* spare = AddTextured("spare", 1, 1, Px(1, 2, 3, 255), 0, 0, 0);
  LayerImage* spareRec = Layer_Record(spare);
  spareRec->visible = 0;
  g_GpuShellHooks.window0Root = RootAfterNestedWork;
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"nothing nested", [] {}},
      {"a layer uploaded", [&] { EXPECT_EQ(0, g_GfxHooks.cgGpuHooks.pasteSprite(spareRec)); }},
      {"command 2 paste", [&] { EXPECT_EQ(0, g_GfxHooks.cgOpHooks.pasteSprite(nullptr, spareRec)); }},
      {"a layer's textures released", [&] { g_GfxHooks.layerHooks.releaseRecord(spareRec); }},
      {"two nested turns", [&] {
         EXPECT_EQ(0, g_GfxHooks.cgGpuHooks.pasteSprite(spareRec));
         EXPECT_EQ(0, g_GfxHooks.cgGpuHooks.pasteSprite(spareRec));
       }},
  };
  LayerImage* out = Layer_Record(out_);
  for (const auto& [what, work] : cases) {
    std::memset(out->pixels, 0, size_t(out->width) * out->height * 4);
    g_Nested = work;
    std::vector<uint8_t> frame = GpuFrame();
    g_Nested = nullptr;
    for (int x = 0; x < 4; ++x) {
      uint32_t v;
      std::memcpy(&v, frame.data() + size_t(x) * 4, 4);
      EXPECT_EQ(Rgb(colour), Rgb(v)) << what << " x " << x;
    }
  }
  g_GpuShellHooks.window0Root = [] { return Window0(); };
}

}  // namespace
