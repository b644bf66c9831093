// Pads across a restart of SDL's video: the handles the slots held die with
// SDL's joysticks, so a later start numbers its pads from the first slot
// again and never reads a freed handle.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/display/joystick.h"
#include "platform/display/window.h"

namespace {

// Attaches a virtual pad and lets the slots open it as the pump would.
bool PlugPad() {
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
  if (index < 0) return false;
  PlatJoy_OnAdded(index);
  return true;
}

TEST(JoystickRestart, APadOpenedBeforeTheVideoEndedLeavesNoSlotTaken) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_TRUE(Plat_VideoInit());
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) || !PlugPad()) {
    Plat_VideoQuit();
    GTEST_SKIP() << "no virtual pads in this SDL";
  }
  ASSERT_EQ(PlatJoy_Count(), 1);
  ASSERT_TRUE(PlatJoy_AnyDeviceOpen());
  Plat_VideoQuit();
  EXPECT_FALSE(PlatJoy_AnyDeviceOpen());
  EXPECT_EQ(PlatJoy_Count(), 0);

  ASSERT_TRUE(Plat_VideoInit());
  ASSERT_TRUE(PlugPad());
  // The new pad is slot 0's, read through a live handle.
  EXPECT_EQ(PlatJoy_Count(), 1);
  PlatJoyState st;
  EXPECT_TRUE(PlatJoy_Read(0, &st));
  EXPECT_FALSE(PlatJoy_Read(1, &st));
  Plat_VideoQuit();
}

}  // namespace
