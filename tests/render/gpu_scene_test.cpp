// A whole scene drawn by the GPU and by the processor: an opaque
// background, a layer added at opacity 140, one at opacity 205, a 600 x 300
// layer with every alpha, and a transfer layer loaded from a transparent
// PNG. The GPU frame goes the way the engine shows it: read back into the
// transfer layer, which the compositor lays over window 0's black root.
#include <filesystem>
#include <fstream>

#include "gpu_fixture.h"
#include "render/gpu_internal.h"
#include "support/image_writer.h"

using namespace gputest;

namespace {

constexpr int kW = 640, kH = 480;

// Dark enough that the added layer never saturates (the processor clamps
// the sum before it weighs it by alpha, blending after it).
void Background(LayerImage* r) {
  for (uint32_t y = 0; y < r->height; ++y)
    for (uint32_t x = 0; x < r->width; ++x)
      SetPx(r, x, y, Px(uint8_t(x / 5), uint8_t(y / 4), uint8_t((x + y) / 10), 255));
}

// Colour and alpha changing over the layer, every alpha from 0 to 255.
void Varying(LayerImage* r, int salt) {
  for (uint32_t y = 0; y < r->height; ++y)
    for (uint32_t x = 0; x < r->width; ++x)
      SetPx(r, x, y,
            Px(uint8_t(x * 3 + salt), uint8_t(y * 5 + salt), uint8_t((x ^ y) + salt),
               uint8_t(x + y * 7)));
}

class GpuScene : public GpuTest {
 protected:
  void TearDown() override {
    GpuTest::TearDown();
    if (!oldDir_.empty()) std::filesystem::current_path(oldDir_);
  }

  ObjNode* Textured(const std::string& name, int w, int h, int x, int y, int64_t key) {
    ObjNode* n = MakeLayer(root_, name, false, w, h, 0, key);
    LayerImage* r = Layer_Record(n);
    r->x = x, r->y = y, r->x100 = x * 100, r->y100 = y * 100;
    r->alphaMode = 1;
    r->kind = 1;
    return n;
  }

  // The scene on a w x h window 0 in full-GPU mode; the transfer layer is
  // loaded from a transparent PNG, so it keeps an alpha channel.
  void BuildScene() {
    StartFullGpu(kW, kH);
    const std::string dir = ::testing::TempDir() + "/gpu-scene";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/clear.png", std::ios::binary)
        << imgfix::WritePng(imgfix::Solid(kW, kH, 0x00000000u));
    if (oldDir_.empty()) oldDir_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    LayerImage* out = Layer_Record(out_);
    ASSERT_EQ(0, Img_LoadFile(out, "clear.png"));
    ASSERT_EQ(1, out->alphaMode);

    Background(Layer_Record(Textured("bg", kW, kH, 0, 0, 1)));
    LayerImage* add = Layer_Record(Textured("add", 300, 200, 40, 30, 2));
    for (uint32_t y = 0; y < add->height; ++y)
      for (uint32_t x = 0; x < add->width; ++x)
        SetPx(add, x, y, Px(uint8_t(x / 3), uint8_t(60 - y / 4), uint8_t(y / 3), 255));
    add->blendMode = 1;
    add->opacity = 140;
    LayerImage* part = Layer_Record(Textured("part", 260, 180, 330, 260, 3));
    Varying(part, 40);
    part->opacity = 205;
    Varying(Layer_Record(Textured("ramp", 600, 300, 20, 120, 4)), 0);
    for (ObjNode* c = root_->first; c; c = c->next) {
      LayerImage* r = Layer_Record(c);
      if (r->kind == 1) {
        ASSERT_EQ(0, QV_PASTESPRITE(r, 0, 0, 0)) << c->name;
      }
    }
  }

  // The GPU frame shown as the engine shows it: the compositor hands window
  // 0's full redraw to the GPU and then lays the transfer layer over the
  // root's black.
  std::vector<uint8_t> ShownGpuFrame() {
    LayerImage* root = Layer_Record(root_);
    for (uint32_t y = 0; y < root->height; ++y)
      for (uint32_t x = 0; x < root->width; ++x) SetPx(root, x, y, Px(0, 0, 0, 255));
    MarkWholeTree(root_);
    g_GfxRun.fullRedraw = 1;
    EXPECT_EQ(0, ComposeRoot(root_, 0));
    return Pixels(root);
  }

  void CompareScene(const char* name) {
    BuildScene();
    if (HasFatalFailure()) return;
    std::vector<uint8_t> cpu = CpuFrame();
    std::vector<uint8_t> gpu = ShownGpuFrame();
    // The frame is opaque everywhere: the transfer layer hides the black.
    const std::vector<uint8_t> back = Pixels(Layer_Record(out_));
    int holes = 0;
    for (size_t i = 3; i < back.size(); i += 4) holes += back[i] != 255;
    EXPECT_EQ(0, holes) << name << ": pixels of the read-back frame that are not opaque";
    // Per region: the background alone is a normal draw (2), one
    // translucent layer over it a partial one (3). Where the 205 layer lies
    // over the ramp, two translucent blends stack on the processor, each
    // truncating, so its error may reach 4 there; the GPU rounds.
    int worst[3] = {};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool ramp = x >= 20 && x < 620 && y >= 120 && y < 420;
        const bool add = x >= 40 && x < 340 && y >= 30 && y < 230;
        const bool part = x >= 330 && x < 590 && y >= 260 && y < 440;
        const int region = part && ramp ? 2 : (ramp || add || part) ? 1 : 0;
        const size_t i = (size_t(y) * kW + size_t(x)) * 4;
        for (int c = 0; c < 3; ++c)
          worst[region] = std::max(worst[region], std::abs(int(gpu[i + c]) - int(cpu[i + c])));
      }
    EXPECT_LE(worst[0], 2) << name << ": background alone";
    EXPECT_LE(worst[1], 3) << name << ": one translucent layer";
    EXPECT_LE(worst[2], 4) << name << ": two translucent layers";
    FrameDiff d = CompareRgb(gpu, cpu);
    EXPECT_LT(d.meanDiff, 0.5) << name;
    DumpFrames(std::string("scene_") + name, cpu, gpu, kW, kH,
               worst[0] > 2 || worst[1] > 3 || worst[2] > 4 || d.meanDiff >= 0.5);
    // (280, 250) lies on the varying-alpha ramp over the background, outside
    // both translucent layers: where alpha blended like colour once showed
    // the transfer layer darkened by the black under it.
    const size_t at = (size_t(250) * kW + 280) * 4;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(cpu[at + c]), int(gpu[at + c]), 3) << name << " c" << c;
  }

  std::string oldDir_;
};

TEST_F(GpuScene, GpuFrameShownThroughTheTransferLayerMatchesTheProcessor) {
  CompareScene("core");
}

TEST_F(GpuScene, GpuFrameOnEsMatchesTheProcessor) {
  PlatGl_InjectFault(GlFault::DesktopGl);
  CompareScene("es");
  EXPECT_EQ(GlApiKind::Es30, g_GpuDevice.info.api);
}

}  // namespace
