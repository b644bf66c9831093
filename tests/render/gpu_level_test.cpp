// The drawing level as the start-up settles it: the user settings give the
// level, and with the layered-window option level 0 is taken as level 1
// once the engine configuration has been read.
#include "e2e/engine_game.h"
#include "render/gpu.h"
#include "shell/window.h"

using namespace e2e;

namespace {

struct LevelCase {
  const char* name;
  uint8_t layered;
  uint32_t level;
  int8_t drawLevel;
  uint8_t presentMode;
};

class GpuLevel : public EngineGame, public ::testing::WithParamInterface<LevelCase> {};

// The user settings file: 32 little-endian fields, field 8 the level.
std::string Settings(uint32_t level) {
  std::string bytes(32 * 4, '\0');
  for (int i = 0; i < 4; ++i) bytes[8 * 4 + i] = char((level >> (8 * i)) & 0xFF);
  return bytes;
}

TEST_P(GpuLevel, LayeredWindowTakesLevelZeroAsOne) {
  const LevelCase& c = GetParam();
  Idle(Main());
  dir.Write("qvcfg.dat", Settings(c.level));
  g_WinConfig.layeredWindow = c.layered;
  // The start is stopped right after the engine configuration: the level
  // is settled there, and nothing later needs to run.
  Startup_ReplaceStep("screenbuffer", [] { return -1; });
  EXPECT_EQ(-1, Start());
  Startup_ReplaceStep("screenbuffer", nullptr);
  EXPECT_EQ(c.drawLevel, g_RenderSettings.drawLevel) << c.name;
  EXPECT_EQ(c.presentMode, g_RenderSettings.presentMode) << c.name;
  EXPECT_EQ(1, g_RenderSettings.gpuScaling) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, GpuLevel,
                         ::testing::Values(LevelCase{"plain0", 0, 0, 0, 3},
                                           LevelCase{"layered0", 1, 0, 1, 2},
                                           LevelCase{"layered1", 1, 1, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
