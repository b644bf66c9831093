// The display goes away under a running game whose sound thread sleeps
// until told (nothing sounds): the loss's hook wakes it, so the thread has
// ended by the time the hook returns instead of the hook's grace running
// out over a thread that never looked at the quit flags. After the hook the
// platform ends the process, so a thread still asleep there would be cut
// off in the middle of whatever it woke up to.
#include <chrono>
#include <thread>

#include "e2e/engine_game.h"

using namespace e2e;

namespace {

class LostDisplaySound : public EngineGame, public ::testing::WithParamInterface<uint8_t> {
 protected:
  // The hook's grace is counted on the engine's clock: a manual one would
  // let it pass in no time at all.
  void SetUp() override {
    EngineGame::SetUp();
    Clock_SetManual(false);
  }
};

TEST_P(LostDisplaySound, TheHookEndsAQuietSoundThread) {
  game.Cfg().frameThread = GetParam();
  Idle(Main());
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(g_ThreadStates.soundThreadState.load(), kThreadRunning);
  // The keep-alive's requests taken, then nothing sounds: the thread sleeps
  // without a time limit.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < until) {
    Plat_PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(g_ThreadStates.soundThreadState.load(), kThreadRunning);
  App_OnDisplayLost();
  EXPECT_EQ(g_ThreadStates.soundThreadState.load(), kThreadEnded) << "the hook's grace ran out over a sleeping sound thread";
  if (GetParam()) {
    EXPECT_EQ(g_ThreadStates.frameThreadState.load(), kThreadEnded);
  }
  Boot_Shutdown();
  started = false;
  EXPECT_EQ(g_StartupOutcome.shutdownStuckThreads, 0);
}

std::string ModeName(const ::testing::TestParamInfo<uint8_t>& info) {
  return info.param ? "FrameThread" : "MainThread";
}
INSTANTIATE_TEST_SUITE_P(Modes, LostDisplaySound, ::testing::Values(uint8_t(0), uint8_t(1)), ModeName);

}  // namespace
