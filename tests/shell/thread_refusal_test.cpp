// A system that gives no more threads (or no memory for one): every thread
// the engine starts comes through one starter, a refusal is a result and
// never an exception, and each starter's caller reports it or goes on
// without the thread as its step says.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "e2e/engine_game.h"
#include "media/movie_maker.h"
#include "platform/av/video.h"
#include "platform/os/threads.h"
#include "shell/startup.h"
#include "sound/sound.h"
#include "support/err_capture.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Refuse(std::thread*, std::function<void()>) { return false; }
bool ThrowSystemError(std::thread*, std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}
bool ThrowBadAlloc(std::thread*, std::function<void()>) { throw std::bad_alloc(); }

// Puts the system's starter back whatever the case did.
struct StarterGuard {
  PlatThreadStartFn saved = g_PlatThreadStart;
  ~StarterGuard() { g_PlatThreadStart = saved; }
};

std::atomic<int> g_Ran{0};
void CountRun(void*) { ++g_Ran; }
void CountRunPlain() { ++g_Ran; }

TEST(ThreadStart, ARefusalIsAResultWhateverTheStarterDoes) {
  StarterGuard guard;
  const struct {
    const char* what;
    PlatThreadStartFn starter;
  } cases[] = {{"refused", Refuse}, {"system_error", ThrowSystemError}, {"bad_alloc", ThrowBadAlloc}};
  for (const auto& c : cases) {
    g_PlatThreadStart = c.starter;
    g_Ran = 0;
    std::thread t;
    EXPECT_FALSE(Plat_StartThread(&t, CountRun, nullptr)) << c.what;
    EXPECT_FALSE(t.joinable()) << c.what;
    EXPECT_FALSE(Plat_StartDetachedThread(CountRun, nullptr)) << c.what;
    // The bounded shut-down call cannot bound what it cannot start: it
    // reports the call as not done and never runs it unbounded.
    EXPECT_FALSE(Shutdown_RunBounded(CountRunPlain, 1000)) << c.what;
    EXPECT_EQ(g_Ran.load(), 0) << c.what;
  }
  g_PlatThreadStart = guard.saved;
  std::thread t;
  ASSERT_TRUE(Plat_StartThread(&t, CountRun, nullptr));
  t.join();
  EXPECT_EQ(g_Ran.load(), 1);
  // A thread already held is never overwritten (that would end the process).
  std::thread held;
  ASSERT_TRUE(Plat_StartThread(&held, CountRun, nullptr));
  EXPECT_FALSE(Plat_StartThread(&held, CountRun, nullptr));
  held.join();
}

// The movie's decoding thread refused: the open fails as out of memory,
// with nothing left open.
TEST(ThreadStart, MovieWithoutItsDecoderThreadIsOutOfMemory) {
  if (!moviefix::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string made = moviefix::RedMpeg1(std::string(TEST_BINARY_DIR) + "/tests/movie_fixtures");
  ASSERT_FALSE(made.empty());
  StarterGuard guard;
  g_PlatThreadStart = Refuse;
  PlatVideoOptions opt;
  PlatVideoError e = PlatVideoError::None;
  EXPECT_FALSE(PlatVideo_OpenFile(made, opt, &e));
  EXPECT_EQ(e, PlatVideoError::OutOfMemory);
  // Without the thread the same movie opens: only the thread was missing.
  opt.threaded = false;
  EXPECT_TRUE(PlatVideo_OpenFile(made, opt, &e));
}

// Threads started during the start-up step named here are refused.
const char* g_RefuseAt = nullptr;
std::string g_LastStep;
bool RefuseDuringStep(std::thread* out, std::function<void()> body) {
  if (g_RefuseAt && g_LastStep == g_RefuseAt) return false;
  *out = std::thread(std::move(body));
  return true;
}

class ThreadRefusalGame : public e2e::EngineGame {
 protected:
  void SetUp() override {
    EngineGame::SetUp();
    g_StartupTraceHook = [](const char* step) { g_LastStep = step; };
  }
  void TearDown() override {
    // The shut-down starts its own helper thread: the system's starter is
    // back before it.
    g_PlatThreadStart = saved_;
    EngineGame::TearDown();
    g_StartupTraceHook = nullptr;
    g_RefuseAt = nullptr;
  }
  PlatThreadStartFn saved_ = g_PlatThreadStart;
};

// No sound thread: error 100010 with the quit flag, the start stops at its
// step, and the shut-down does not wait for a thread that never ran.
TEST_F(ThreadRefusalGame, NoSoundThreadStopsTheStartWithOutOfMemory) {
  game.Cfg().soundMode = 1;
  Idle(Main());
  g_RefuseAt = "soundthread";
  g_PlatThreadStart = RefuseDuringStep;
  ErrCapture errs;
  EXPECT_EQ(Start(), -1);
  EXPECT_EQ(g_LastStep, "soundthread");
  EXPECT_TRUE(errs.Has(100010));
  EXPECT_EQ(g_ThreadStates.soundThreadState.load(), kThreadNeverStarted);
  EXPECT_EQ(App_ExitCode(), int(ExitStatus::Error));
}

// The movie's decoder thread refused during a game: 100010, the movie does
// not count as playing, and the game's frames go on to the quit.
TEST_F(ThreadRefusalGame, MovieWithoutItsThreadIsReportedAndNotPlaying) {
  if (!moviefix::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string made = moviefix::RedMpeg1(std::string(TEST_BINARY_DIR) + "/tests/movie_fixtures");
  ASSERT_FALSE(made.empty());
  game.IntVar(1000, {2});
  fx::Scene& s = Main();
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Cmd("movie", {{"file", fx::Text("red.mpg")}, {"play", fx::Int(1)}});
  s.Cmd("movievalue", {{"playing", fx::Int(1)}, {"target", fx::Elem(1000, {fx::Int(0)})}});
  Idle(s);
  extra["red.mpg"] = ReadAll(made);
  ASSERT_EQ(Start(), 0);
  g_PlatThreadStart = Refuse;
  ErrCapture errs;
  for (int i = 0; i < 10 && Turn(); ++i) {
  }
  EXPECT_TRUE(errs.Has(100010));
  EXPECT_EQ(Var_GetIntElement(1000, 0), 0);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

}  // namespace
