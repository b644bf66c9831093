// Pads that SDL opens: whether one is open decides whether the main thread's
// quiet turns may skip SDL's pump (an open pad is read only by that pump).
// SDL's virtual pads stand in for a plugged-in device.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/joystick.h"

namespace {

class OpenPads : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) GTEST_SKIP() << SDL_GetError();
  }
  // A case that failed half-way leaves no pad open for the next one.
  void TearDown() override {
    while (!plugged_.empty()) Unplug(plugged_.back());
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  // Plugs a virtual pad in and hands it to the engine as the pump would.
  int32_t Plug() {
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    int32_t id = SDL_JoystickGetDeviceInstanceID(index);
    PlatJoy_OnAdded(index);
    plugged_.push_back(id);
    return id;
  }
  void Unplug(int32_t id) {
    PlatJoy_OnRemoved(id);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    std::erase(plugged_, id);
  }

 private:
  std::vector<int32_t> plugged_;
};

TEST_F(OpenPads, AreCountedFromPlugToUnplug) {
  ASSERT_FALSE(PlatJoy_AnyDeviceOpen());
  int32_t first = Plug();
  EXPECT_TRUE(PlatJoy_AnyDeviceOpen());
  // The same pad announced twice (start-up and its added event) is one pad.
  PlatJoy_Init();
  int32_t second = Plug();
  Unplug(first);
  EXPECT_TRUE(PlatJoy_AnyDeviceOpen()) << "the second pad is still open";
  Unplug(second);
  EXPECT_FALSE(PlatJoy_AnyDeviceOpen());
}

TEST_F(OpenPads, AFakePadIsNotOneOfThem) {
  PlatJoy_FakeAttach(0, PlatJoyState{});
  EXPECT_FALSE(PlatJoy_AnyDeviceOpen());
  PlatJoy_FakeDetach(0);
}

}  // namespace
