// The GPU frame of a game at drawing level 0 with the character library's
// stand-in (full-GPU drawing) against the processor's frame of the same
// layers (level 3), for every blend mode that has GPU blend states: a layer
// with texels of every alpha, at opacity 256 and 160, over a dark and a
// bright background. Where the GPU's blend states compute a mode otherwise
// than the compositor's rows, the frames differ by a known amount, which
// each row states.
#include <cstdio>
#include <string>
#include <vector>

#include "gpu_fixture.h"
#include "media/emote_internal.h"
#include "media/media.h"
#include "render/gpu_internal.h"
#include "shell/startup.h"
#include "shell/window.h"

using namespace gputest;

namespace {

constexpr int kW = 40, kH = 24;        // the window
constexpr int kTopX = 7, kTopY = 5;    // the layer's place
constexpr int kTopW = 16, kTopH = 16;  // 256 texels: every alpha once

// The layer's texel at (x, y): alpha y * 16 + x, so each of 0..255 occurs
// once; the colours (at most 211, 191 and 205) move against the alpha.
uint32_t Texel(int x, int y) {
  const int a = y * 16 + x;
  return Px(uint8_t((255 - a) * 3 / 4 + 20), uint8_t((a * 7 & 255) * 3 / 4), uint8_t(40 + x * 11),
            uint8_t(a));
}

// Dark: no sum with a texel reaches 255 (blue 39, green 23, red 31 at the
// most). Bright: most sums saturate, and the texels lie below the
// background in some channels and above it in others.
uint32_t Background(bool bright, int x, int y) {
  if (!bright) return Px(uint8_t(x), uint8_t(y), uint8_t((x + y) / 2), 255);
  return Px(uint8_t(150 + x * 2), uint8_t(230 - y * 3), uint8_t(120 + x + y), 255);
}

enum class Known : uint8_t {
  None,         // the GPU agrees with the compositor everywhere
  Saturated,    // add: where the compositor's sum s + d passes 255
  Everywhere,   // subtract: d - s x a on the GPU, s - d mixed by alpha here
  PartlyClear,  // lighten, darken: max / min ignore the blend factors
};

struct CompareCase {
  std::string name;
  int mode;
  int opacity;
  bool bright;
  Known known;
  int bound;  // the largest difference where the GPU is known to differ
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

// Within this the GPU agrees: rounding of the 8-bit blend and of the
// opacity's weight (the compositor shifts, the GPU rounds).
constexpr int kAgree = 3;

class GpuAgainstCpu : public GpuTest, public ::testing::WithParamInterface<CompareCase> {
 protected:
  void TearDown() override {
    if (!IsSkipped()) {
      Emote_ReleaseAll();
      Emote_UnloadLibrary();
      Media_InstallHooks();
      delete g_WindowRecs[0];
      g_WindowRecs[0] = nullptr;
      g_RenderSettings = RenderSettings();
      g_UserSettings.resolutionChange = 1;
      g_WinConfig = WinConfig();
      g_Process.exeDirHost.clear();
    }
    GpuTest::TearDown();
  }

  static StartupStepFn Step(const char* name) {
    int n = 0;
    const StartupStep* steps = Startup_Steps(&n);
    for (int i = 0; i < n; ++i)
      if (std::strcmp(steps[i].name, name) == 0) return steps[i].fn;
    return nullptr;
  }

  // Window 0's layers, then the start-up's library and device steps at
  // drawing level 0 with the stand-in beside the engine: full-GPU drawing.
  // The walk uploads the layers' tiles on the first frame.
  void StartLevel0WithLibrary(const CompareCase& c) {
    root_ = MakeRoot(kW, kH);
    Window0() = root_;
    out_ = MakeLayer(root_, "out", false, kW, kH, 0, 1000);
    g_GfxRun.gpuDrawLayer = out_;
    LayerImage* bg = Layer_Record(MakeLayer(root_, "bg", false, kW, kH, 0, 1));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) SetPx(bg, x, y, Background(c.bright, x, y));
    LayerImage* top = Layer_Record(MakeLayer(root_, "top", false, kTopW, kTopH, 0, 2));
    for (int y = 0; y < kTopH; ++y)
      for (int x = 0; x < kTopW; ++x) SetPx(top, x, y, Texel(x, y));
    top->x = kTopX, top->y = kTopY, top->x100 = kTopX * 100, top->y100 = kTopY * 100;
    top->blendMode = uint8_t(c.mode);
    top->opacity = int16_t(c.opacity);
    for (LayerImage* r : {bg, top}) {
      r->alphaMode = 1;
      r->kind = 1;
    }
    g_RenderSettings = RenderSettings();
    Cfg_ApplyDrawLevel(0, false);
    delete g_WindowRecs[0];
    g_WindowRecs[0] = new WindowRec();
    g_WindowRecs[0]->logicalW = kW;
    g_WindowRecs[0]->logicalH = kH;
    g_WindowRecs[0]->layerSet = root_;
    g_Process.exeDirHost = FAKE_EMOTE_DIR;
    ASSERT_EQ(0, Step("emote")());
    ASSERT_EQ(0, Step("gpudevice")());
    ASSERT_TRUE(Emote_Available());
    ASSERT_EQ(1, g_D3dMode.FullGpu);
  }

  // Whether the frame pixel (x, y) lies where the mode is known to differ.
  static bool InKnownArea(const CompareCase& c, int x, int y) {
    const int tx = x - kTopX, ty = y - kTopY;
    if (tx < 0 || ty < 0 || tx >= kTopW || ty >= kTopH) return false;
    const uint32_t s = Texel(tx, ty), d = Background(c.bright, x, y);
    const int a = int(s >> 24);
    switch (c.known) {
      case Known::None: return false;
      case Known::Everywhere: return a > 0;
      case Known::PartlyClear: return a > 0 && (a < 255 || c.opacity < 256);
      case Known::Saturated:
        for (int ch = 0; ch < 3; ++ch)
          if (((s >> (8 * ch)) & 0xFF) + ((d >> (8 * ch)) & 0xFF) > 255 && a > 0) return true;
        return false;
    }
    return false;
  }

  void Compare(const char* api) {
    const CompareCase& c = GetParam();
    StartLevel0WithLibrary(c);
    if (HasFatalFailure()) return;
    std::vector<uint8_t> gpu = GpuFrame();
    Cfg_ApplyDrawLevel(3, false);
    std::vector<uint8_t> cpu = CpuFrame();
    ASSERT_EQ(gpu.size(), size_t(kW) * kH * 4);
    ASSERT_EQ(cpu.size(), gpu.size());
    int agreeMax = 0, knownMax = 0, knownPixels = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const size_t i = (size_t(y) * kW + x) * 4;
        int diff = 0;
        for (int ch = 0; ch < 3; ++ch)
          diff = std::max(diff, std::abs(int(gpu[i + ch]) - int(cpu[i + ch])));
        if (InKnownArea(c, x, y)) {
          knownMax = std::max(knownMax, diff);
          ++knownPixels;
        } else {
          agreeMax = std::max(agreeMax, diff);
        }
      }
    std::printf("measured %s %s: agree %d, known %d over %d pixels\n", api, c.name.c_str(),
                agreeMax, knownMax, knownPixels);
    EXPECT_LE(agreeMax, kAgree) << c.name;
    if (c.known == Known::None) {
      EXPECT_EQ(0, knownPixels);
    } else {
      EXPECT_GT(knownPixels, 0) << c.name;
      // The known difference, as measured (Mesa's llvmpipe): the bound
      // holds, and the difference is still there (were the GPU to agree,
      // the README's account of the modes would be stale).
      EXPECT_LE(knownMax, c.bound) << c.name;
      EXPECT_GT(knownMax, kAgree) << c.name;
    }
    DumpFrames(std::string("level0_") + api + "_" + c.name, cpu, gpu, kW, kH,
               agreeMax > kAgree || knownMax > c.bound);
  }
};

TEST_P(GpuAgainstCpu, Core) { Compare("core"); }

// The same on an ES 3.0 context, where red and blue are swapped on upload
// and read-back.
TEST_P(GpuAgainstCpu, Es) {
  PlatGl_InjectFault(GlFault::DesktopGl);
  Compare("es");
  EXPECT_EQ(GlApiKind::Es30, g_GpuDevice.info.api);
}

// Each mode at opacity 256 and 160 over the dark and the bright
// background; `bound` is the largest difference where the GPU is known to
// differ, as measured on Mesa's llvmpipe plus 2 for the rounding of another
// driver, in the order 256 dark, 256 bright, 160 dark, 160 bright.
struct ModeRow {
  const char* name;
  int mode;
  Known known;
  int bound[4];
};
constexpr ModeRow kModeRows[] = {
    {"normal", 0, Known::None, {}},
    {"multiply", 3, Known::None, {}},
    {"screen", 5, Known::None, {}},
    {"exclusion", 9, Known::None, {}},
    // The GPU adds s x a to the target and clips; the compositor clips
    // s + d first and mixes that with the target by alpha. Over the dark
    // background no sum saturates and the two agree.
    {"add", 1, Known::Saturated, {0, 51 + 2, 0, 51 + 2}},
    // The GPU takes s x a from the target (d - s x a); the compositor's
    // subtract is s - d (at least 0) mixed with the target by alpha.
    {"subtract", 2, Known::Everywhere, {184 + 2, 174 + 2, 122 + 2, 109 + 2}},
    // A max or min blend equation ignores the blend factors: the GPU takes
    // max(s x a, d), or min of the colour mixed toward white and d, where
    // the compositor mixes max(s, d) or min(s, d) with d by alpha.
    {"lighten", 6, Known::PartlyClear, {19 + 2, 35 + 2, 19 + 2, 26 + 2}},
    {"darken", 7, Known::PartlyClear, {13 + 2, 51 + 2, 9 + 2, 54 + 2}},
};

std::vector<CompareCase> AllCases() {
  std::vector<CompareCase> out;
  for (const ModeRow& m : kModeRows)
    for (int k = 0; k < 4; ++k) {
      const int opacity = k < 2 ? 256 : 160;
      const bool bright = k % 2 == 1;
      // Over the dark background nothing saturates an add.
      const Known known = m.known == Known::Saturated && !bright ? Known::None : m.known;
      out.push_back({std::string(m.name) + (opacity == 256 ? "" : "160") +
                         (bright ? "Bright" : "Dark"),
                     m.mode, opacity, bright, known, m.bound[k]});
    }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Modes, GpuAgainstCpu, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
