// The idle turn's gate on a real X server (run under xvfb-run), at the
// seams between the wait and the pump: what Xlib already took off the
// connection, and what another thread put into SDL's queue just after a
// silent wait, must not wait for the gate's half-second full pump. Skipped
// without a display.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/display/joystick.h"
#include "platform/event_gate_fixture.h"

using namespace gatefix;

namespace {

// SDL's poll ends what it read from its sources with an event of its own:
// counted, it tells a pump that read SDL's sources from one that only took
// its queue.
std::atomic<int> g_FullPumps{0};
int CountFullPumps(void*, SDL_Event* e) {
  if (e->type == SDL_POLLSENTINEL) ++g_FullPumps;
  return 0;
}

class EventGateTurnXvfb : public EventGateFixture {};

// A key Xlib read off the connection (by a round trip such as the input
// sample's pointer query) leaves nothing for the wait to see on the
// descriptor: the wait must end at once on Xlib's own queue, or the key
// waits out the loop's quiet pause (a quarter of a second with the frames
// on their own thread).
TEST_F(EventGateTurnXvfb, AnEventXlibQueuedBeforeTheWaitEndsIt) {
  ASSERT_TRUE(Quiet());
  MovePointer(310, 270);
  Display* own = OwnDisplay();
  ASSERT_NE(own, nullptr);
  XSync(own, False);
  ASSERT_GT(XEventsQueued(own, QueuedAlready), 0);
  auto t0 = std::chrono::steady_clock::now();
  Plat_WaitEvents(5000, {});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4)) << "the queued event ends the wait";
  Plat_PumpEvents();
  EXPECT_TRUE(SawMove());
}

// A key that another thread pushes into SDL's queue right after a silent
// wait (its wake comes too late for that wait): the pump behind the wait
// skips SDL's reads but takes SDL's marked queue, and what it takes counts
// as activity, so that the loop leaves its quiet pace (the input sample
// every quarter of a second with the frames on the main thread).
TEST_F(EventGateTurnXvfb, AKeyPushedAfterASilentWaitIsTakenAndCountsAsActivity) {
  ASSERT_TRUE(Quiet());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    g_Seen.clear();
    Plat_WaitEvents(10, {});  // the time passes: nothing from anywhere
    std::thread([] { Plat_InjectKey(SDL_SCANCODE_A, true, 0); }).join();
    Plat_PumpEvents();
    EXPECT_TRUE(Saw(PlatMsg::KeyDown)) << "the pushed key waits in SDL's queue";
    EXPECT_LT(Plat_MsSinceEvents(), 1000u) << "the taken key left the loop quiet";
    Plat_ReleaseAllKeys();
    std::thread([] { Plat_InjectKey(SDL_SCANCODE_A, false, 0); }).join();
    ASSERT_TRUE(Quiet());
  }
}

// Right after input SDL still finishes what it began (focus changes and
// the like come in later pumps, without a new X event): for a second after
// anything arrived, the pump behind a silent wait reads SDL's sources.
TEST_F(EventGateTurnXvfb, ThePumpAfterASilentWaitReadsSdlRightAfterInput) {
  ASSERT_TRUE(Quiet());
  SDL_AddEventWatch(CountFullPumps, nullptr);
  std::thread([] { Plat_InjectKey(SDL_SCANCODE_A, true, 0); }).join();
  Plat_WaitEvents(1000, {});  // the key's wake
  Plat_PumpEvents();
  ASSERT_TRUE(Saw(PlatMsg::KeyDown));
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    int before = g_FullPumps;
    Plat_WaitEvents(10, {});  // the time passes: nothing from anywhere
    ASSERT_LT(Plat_MsSinceEvents(), 1000u);
    Plat_PumpEvents();
    EXPECT_GT(g_FullPumps.load(), before) << "a pump right after input skipped SDL's sources";
  }
  SDL_DelEventWatch(CountFullPumps, nullptr);
  std::thread([] { Plat_InjectKey(SDL_SCANCODE_A, false, 0); }).join();
  Plat_ReleaseAllKeys();
}

// A pad's state is read only by SDL's pump, and a pad makes no X event:
// with one open, a button pressed during a silent wait of a quiet loop is
// read by the pump behind that wait, not by the gate's half-second one.
TEST_F(EventGateTurnXvfb, APadPressedDuringAQuietWaitIsReadByThePumpBehindIt) {
  ASSERT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  PlatJoy_OnAdded(index);
  SDL_Joystick* pad = SDL_JoystickFromInstanceID(id);
  ASSERT_NE(pad, nullptr);
  for (int press = 0; press < 3 && !HasFailure(); ++press) {
    SCOPED_TRACE(press);
    ASSERT_TRUE(Quiet());
    Plat_WaitEvents(10, {});  // the time passes: nothing from anywhere
    SDL_JoystickSetVirtualButton(pad, 0, 1);
    Plat_PumpEvents();
    PlatJoyState st;
    ASSERT_TRUE(PlatJoy_Read(0, &st));
    EXPECT_EQ(st.buttons & 1u, 1u) << "the press waits for a later pump";
    SDL_JoystickSetVirtualButton(pad, 0, 0);
  }
  PlatJoy_OnRemoved(id);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

}  // namespace

#undef Bool
#undef Status
#undef None
