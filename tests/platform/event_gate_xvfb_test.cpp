// The main thread's idle wait and the pump behind it on a real X server
// (run under xvfb-run): once nothing has arrived for a while the pump skips
// SDL's own reads when the wait found the connection silent, and must still
// take at once what the server sent, and what SDL queued without the
// server. Skipped without a display.
#include <chrono>
#include <thread>
#include <vector>

#include "platform/event_gate_fixture.h"

using namespace gatefix;

namespace {

class EventGateXvfb : public EventGateFixture {};

// What the server sent before the wait ends the wait and is taken by the
// pump that follows it, however long the loop was idle.
TEST_F(EventGateXvfb, AnEventSentWhileIdleIsTakenByTheNextPump) {
  ASSERT_TRUE(Quiet());
  MovePointer(300, 260);
  auto t0 = std::chrono::steady_clock::now();
  Plat_WaitEvents(5000, {});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4)) << "the event ends the wait";
  Plat_PumpEvents();
  EXPECT_TRUE(SawMove());
  EXPECT_LT(Plat_MsSinceEvents(), 1000u);
}

// An event Xlib read into its own queue after a silent wait (here by a
// round trip, as a present's sync does) leaves nothing to read on the
// connection; the pump must still take it.
TEST_F(EventGateXvfb, AnEventXlibQueuedAfterASilentWaitIsTaken) {
  ASSERT_TRUE(Quiet());
  Plat_WaitEvents(10, {});  // the time passes: nothing from the server
  MovePointer(320, 280);
  Display* own = OwnDisplay();
  ASSERT_NE(own, nullptr);
  XSync(own, False);
  ASSERT_GT(XEventsQueued(own, QueuedAlready), 0);
  Plat_PumpEvents();
  EXPECT_TRUE(SawMove());
}

// A quiet wait speaks only for the pump right after it: when other work
// came between (a modal loop, another case's frames), the pump reads the
// connection again.
TEST_F(EventGateXvfb, AQuietWaitDoesNotSpeakForALaterPump) {
  ASSERT_TRUE(Quiet());
  Plat_PumpEvents();        // a full pump just now, without a wait before it
  Plat_WaitEvents(10, {});  // the time passes: nothing from the server
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  MovePointer(340, 290);
  Plat_PumpEvents();
  EXPECT_TRUE(SawMove());
}

// An idle loop keeps taking what arrives: a move every half second, each
// seen within the next few turns.
TEST_F(EventGateXvfb, EveryMoveOfAnIdleLoopIsSeen) {
  ASSERT_TRUE(Quiet());
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    MovePointer(260 + 20 * i, 250);
    g_Seen.clear();
    for (int turn = 0; turn < 3 && !SawMove(); ++turn) {
      Plat_WaitEvents(1000, {});
      Plat_PumpEvents();
    }
    EXPECT_TRUE(SawMove()) << i;
  }
}

// Events SDL queues by itself while the engine calls it (the window events
// a size change or a show sends, the kept events a modal loop puts back)
// never touch the X connection: after a quiet turn the wait must still end
// at once and the pump take them.
TEST_F(EventGateXvfb, AnEventSdlQueuedOnThisThreadEndsTheWait) {
  ASSERT_TRUE(Quiet());
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = win->sdlId;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  auto t0 = std::chrono::steady_clock::now();
  Plat_WaitEvents(5000, {});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4)) << "the queued event ends the wait";
  Plat_PumpEvents();
  EXPECT_TRUE(Saw(PlatMsg::KeyDown));
  Plat_ReleaseAllKeys();
}

// A key put into SDL's queue from another thread ends the main thread's
// quiet wait and is taken by the pump after it.
TEST_F(EventGateXvfb, AKeyInjectedFromAnotherThreadEndsTheWait) {
  ASSERT_TRUE(Quiet());
  std::thread injector([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Plat_InjectKey(SDL_SCANCODE_A, true, 0);
  });
  auto t0 = std::chrono::steady_clock::now();
  Plat_WaitEvents(5000, {});
  auto waited = std::chrono::steady_clock::now() - t0;
  injector.join();
  EXPECT_LT(waited, std::chrono::seconds(4)) << "the injected key ends the wait";
  Plat_PumpEvents();
  EXPECT_TRUE(Saw(PlatMsg::KeyDown));
  Plat_ReleaseAllKeys();
}

// An idle loop's wait sleeps its time: nothing left marked by the pump
// before it (SDL's own end-of-poll event included) ends it early.
TEST_F(EventGateXvfb, TheWaitAfterAPumpSleepsWhenNothingArrives) {
  ASSERT_TRUE(Quiet());
  Plat_PumpEvents();  // a full pump: no quiet wait just before it
  auto t0 = std::chrono::steady_clock::now();
  Plat_WaitEvents(300, {});
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
}

}  // namespace

#undef Bool
#undef Status
#undef None
