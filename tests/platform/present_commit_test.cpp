// Pictures committed by another thread (the frame thread): the main thread
// is woken from its wait between turns and shows the picture in the turn
// that follows, and once it has shown it the turns after it do not go
// through the windows again (no presentation lock taken), on SDL's dummy
// video driver.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display/events.h"
#include "platform/display/present.h"
#include "platform/display/window.h"
#include "platform/display/window_impl.h"
#include "platform/os/wake.h"

namespace {

constexpr uint32_t kGreen = 0x30C040u;  // BGRA word of an opaque green, colour bytes only

bool WakeReadable() {
  pollfd p{PlatWake_Handle(), POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

class PresentCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(Plat_VideoInit());
    PlatWindowDesc d;
    d.clientW = 32;
    d.clientH = 24;
    win = PlatWin_Create(d);
    ASSERT_NE(win, nullptr);
    PlatWin_Show(win);
    // Whatever the window's making handed over is taken first.
    for (int i = 0; i < 3; ++i) Plat_PumpEvents();
    PlatWake_Take();
  }
  void TearDown() override {
    if (win) PlatWin_Destroy(win);
  }
  // Another thread draws a green picture and commits it.
  void CommitElsewhere() {
    std::thread([this] {
      std::vector<uint32_t> px(32 * 24, 0xFF000000u | kGreen);
      PlatPresent_Blit(win, reinterpret_cast<const uint8_t*>(px.data()), 32, 24, 32 * 4, 0, 0, 32, 24);
      PlatPresent_Commit(win);
    }).join();
  }
  bool ShowsGreen() {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    if (!PlatPresent_ReadBack(win, &px, &w, &h) || w < 32 || h < 24) return false;
    return (px[0] & 0xFFFFFFu) == kGreen && (px[size_t(23) * size_t(w) + 31] & 0xFFFFFFu) == kGreen;
  }

  PlatWindow* win = nullptr;
};

// The commit wakes the main thread's wait: its descriptor is readable at
// once, and the wait between turns returns for it; the next turn shows the
// picture.
TEST_F(PresentCommit, AnotherThreadsCommitWakesTheMainThreadAndShowsInTheNextTurn) {
  ASSERT_FALSE(WakeReadable());
  ASSERT_FALSE(ShowsGreen());
  CommitElsewhere();
  EXPECT_TRUE(WakeReadable()) << "the commit did not wake the main thread";
  EXPECT_FALSE(ShowsGreen()) << "shown before the main thread's turn";
  // The wait returns for it well before its own end (a minute): a wait that
  // was not woken would hold the picture back for as long as it sleeps. A
  // guard thread ends such a wait after 10 s, so the case fails instead of
  // hanging.
  std::mutex m;
  std::condition_variable cv;
  bool done = false, guardFired = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> hold(m);
    if (!cv.wait_for(hold, std::chrono::seconds(10), [&] { return done; })) {
      guardFired = true;
      Plat_WakeMain();
    }
  });
  Plat_WaitEvents(60000, {});
  Plat_PumpEvents();
  bool shown = ShowsGreen();
  {
    std::lock_guard<std::mutex> hold(m);
    done = true;
  }
  cv.notify_all();
  guard.join();
  EXPECT_FALSE(guardFired) << "the wait slept through the commit";
  EXPECT_TRUE(shown) << "not shown in the turn after the commit";
}

// Once a committed picture has been shown, a turn with nothing new takes no
// presentation lock: with the lock held elsewhere the turn still ends.
TEST_F(PresentCommit, ATurnAfterTheCommitWasShownTakesNoPresentationLock) {
  CommitElsewhere();
  Plat_PumpEvents();
  ASSERT_TRUE(ShowsGreen());
  std::mutex m;
  std::condition_variable cv;
  bool holding = false, pumped = false, pumpedWhileHeld = false;
  std::thread holder([&] {
    std::lock_guard<std::mutex> present(g_PlatPresentLock);
    std::unique_lock<std::mutex> hold(m);
    holding = true;
    cv.notify_all();
    // At most 10 s: a turn that waits for the lock gets it then, and fails.
    pumpedWhileHeld = cv.wait_for(hold, std::chrono::seconds(10), [&] { return pumped; });
  });
  {
    std::unique_lock<std::mutex> hold(m);
    cv.wait(hold, [&] { return holding; });
  }
  for (int i = 0; i < 3; ++i) Plat_PumpEvents();
  {
    std::lock_guard<std::mutex> hold(m);
    pumped = true;
  }
  cv.notify_all();
  holder.join();
  EXPECT_TRUE(pumpedWhileHeld) << "a turn with nothing to commit waited for the presentation lock";
  // A later commit is still shown by the next turn.
  std::vector<uint32_t> black(32 * 24, 0xFF000000u);
  std::thread([&] {
    PlatPresent_Blit(win, reinterpret_cast<const uint8_t*>(black.data()), 32, 24, 32 * 4, 0, 0, 32, 24);
    PlatPresent_Commit(win);
  }).join();
  Plat_PumpEvents();
  EXPECT_FALSE(ShowsGreen());
}

}  // namespace
