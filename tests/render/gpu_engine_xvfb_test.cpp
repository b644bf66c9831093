// The comparison scene through the whole engine: a packaged game whose
// script loads an opaque background, a layer added at opacity 140, one at
// opacity 205, a 600 x 300 layer with every alpha and a transfer layer from
// a transparent PNG, all uploaded as textures, with the character library
// beside the executable (the one way into full-GPU drawing). The frames run
// as the message loop runs them, on the X server when there is one; the
// picture of window 0 is then set against the processor's composition of
// the same layers.
#include <filesystem>

#include "e2e/engine_game.h"
#include "graphics/graphics.h"
#include "media/media.h"
#include "render/gpu_internal.h"
#include "support/image_writer.h"
#include "../graphics/layer_fixture.h"

using namespace e2e;

namespace {

constexpr int kW = 640, kH = 480;

imgfix::Picture Make(uint32_t w, uint32_t h, uint32_t (*fn)(uint32_t x, uint32_t y)) {
  imgfix::Picture p = Solid(w, h, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t v = fn(x, y);
      std::memcpy(p.At(x, y), &v, 4);
    }
  return p;
}

class GpuEngineXvfb : public EngineGame {
 protected:
  void SetUp() override {
    EngineGame::SetUp();
    // A real window where an X server runs (scripts/test runs under
    // xvfb-run); SDL's dummy driver elsewhere. The GL context is EGL's
    // either way.
    if (std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    game.Cfg().width = kW;
    game.Cfg().height = kH;
  }

  void Scene() {
    fx::Scene& s = Main();
    auto cg = [&s](const char* path, const char* file, int x, int y, int order,
                   std::vector<std::pair<const char*, int>> more) {
      std::vector<fx::Arg> a = {{"path", fx::Text(path)}, {"num", fx::Int(0)}, {"file", fx::Text(file)},
                    {"x", fx::Int(x)},        {"y", fx::Int(y)},   {"order", fx::Int(order)}};
      for (auto& [k, v] : more) a.push_back({k, fx::Int(v)});
      s.Cmd("cg", a);
    };
    cg("bg", "cg\\bg.png", 0, 0, 0, {{"tex", 1}});
    cg("add", "cg\\add.png", 40, 30, 1, {{"tex", 1}, {"alpha", 140}, {"blend", 1}});
    cg("ramp", "cg\\ramp.png", 20, 120, 2, {{"tex", 1}});
    cg("part", "cg\\part.png", 330, 260, 3, {{"tex", 1}, {"alpha", 205}});
    cg("out", "cg\\clear.png", 0, 0, 10, {{"gpulayer", 1}});
    Idle(s);
    extra["cg\\bg.png"] = imgfix::WritePng(Make(kW, kH, [](uint32_t x, uint32_t y) {
      return Px(uint8_t(x / 5), uint8_t(y / 4), uint8_t((x + y) / 10));
    }));
    extra["cg\\add.png"] = imgfix::WritePng(Make(300, 200, [](uint32_t x, uint32_t y) {
      return Px(uint8_t(x / 3), uint8_t(60 - y / 4), uint8_t(y / 3));
    }));
    extra["cg\\ramp.png"] = imgfix::WritePng(
        Make(600, 300, [](uint32_t x, uint32_t y) {
          return Px(uint8_t(x * 3), uint8_t(y * 5), uint8_t(x ^ y), uint8_t(x + y * 7));
        }));
    extra["cg\\part.png"] = imgfix::WritePng(Make(260, 180, [](uint32_t x, uint32_t y) {
      return Px(uint8_t(x * 3 + 40), uint8_t(y * 5 + 40), uint8_t((x ^ y) + 40), uint8_t(x + y * 7));
    }));
    extra["cg\\clear.png"] = imgfix::WritePng(Solid(kW, kH, 0x00000000u));
  }

  // The library's two files beside the executable.
  void PutLibraryBeside() {
    for (const char* name : {"libemotedriver.so", "libdodadez.so"})
      std::filesystem::copy_file(std::string(FAKE_EMOTE_DIR) + "/" + name, dir.path() + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
  }

  // The processor's picture of window 0's layers as they stand: textured
  // layers composed as images, the transfer layer left out.
  std::vector<uint8_t> CpuPicture() {
    ObjNode* root = g_WindowRecs[0]->layerSet;
    std::vector<std::pair<LayerImage*, uint32_t>> kinds;
    LayerImage* out = nullptr;
    for (ObjNode* c = root->first; c; c = c->next) {
      LayerImage* r = Layer_Record(c);
      if (std::strcmp(c->name, "out.0") == 0) out = r;
      kinds.push_back({r, r->kind});
      r->kind = 0;
    }
    EXPECT_NE(nullptr, out);
    if (!out) return {};
    out->visible = 0;
    LayerImage* rr = Layer_Record(root);
    for (uint32_t y = 0; y < rr->height; ++y)
      for (uint32_t x = 0; x < rr->width; ++x) gfxtest::SetPx(rr, x, y, Px(0, 0, 0));
    gfxtest::MarkWholeTree(root);
    EXPECT_EQ(0, gfxtest::ComposeRoot(root));
    for (auto& k : kinds) k.first->kind = k.second;
    return gfxtest::Pixels(rr);
  }
};

TEST_F(GpuEngineXvfb, GpuFrameOfAScriptMatchesTheProcessor) {
  Scene();
  Install();
  PutLibraryBeside();
  started = true;
  ASSERT_EQ(0, Sys_Startup());
  ASSERT_TRUE(Emote_Available());
  ASSERT_EQ(1, g_D3dMode.FullGpu);
  ASSERT_TRUE(Gpu_DeviceLive());
  ASSERT_EQ(Frames(4), 4);
  LayerImage* root = Root();
  ASSERT_NE(nullptr, root);
  ASSERT_EQ(uint32_t(kW), root->width);
  std::vector<uint8_t> gpu = gfxtest::Pixels(root);
  // Every layer of the scene went to the GPU; the transfer layer got an
  // opaque frame back.
  int textured = 0;
  for (ObjNode* c = g_WindowRecs[0]->layerSet->first; c; c = c->next) {
    LayerImage* r = Layer_Record(c);
    if (std::strcmp(c->name, "out.0") == 0) {
      int holes = 0;
      for (size_t i = 3; i < size_t(kW) * kH * 4; i += 4) holes += r->pixels[i] != 255;
      EXPECT_EQ(0, holes);
    } else {
      textured += r->kind == 1;
    }
  }
  EXPECT_EQ(4, textured);
  std::vector<uint8_t> cpu = CpuPicture();
  ASSERT_EQ(gpu.size(), cpu.size());
  int worst = 0;
  double sum = 0;
  for (size_t i = 0; i < gpu.size(); i += 4)
    for (int c = 0; c < 3; ++c) {
      int d = std::abs(int(gpu[i + c]) - int(cpu[i + c]));
      worst = std::max(worst, d);
      sum += d;
    }
  // Two translucent layers stack where the 205 layer lies over the ramp;
  // the processor truncates at each blend (see gpu_scene_test.cpp).
  EXPECT_LE(worst, 4);
  EXPECT_LT(sum / double(gpu.size() / 4 * 3), 0.5);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
