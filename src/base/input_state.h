// Input state that the subsystems read: the key counters by key number
// (Windows virtual-key numbers, mouse buttons, then the joysticks' keys) and
// the input options. The shell's input code writes them once per frame on
// the thread that runs the frame; scripts and the message typing read them
// there.
#pragma once
#include <array>
#include <cstdint>

constexpr int kKeyCount = 1024;
constexpr int kJoystickMax = 16;
constexpr int kJoyKeyBase = 384;
constexpr int kJoyKeyStride = 36;
constexpr int kJoyButtons = 32;
constexpr uint32_t kCursorHideDelayMs = 2500;

// Per key number: the hold counter (1 on the first frame down, rising while
// held, zero or negative while up), the edge (0 up, 2 down) and the count of
// presses. Three arrays rather than a record per key: the frame's pass over
// the keyboard reads every key's edge and counter, and the edges and
// counters side by side are a third of the cache lines the records were.
struct KeyCounters {
  std::array<int64_t, kKeyCount> counter{};
  std::array<uint8_t, kKeyCount> edge{};
  std::array<uint64_t, kKeyCount> presses{};
};

struct InputOptions {
  uint8_t keyboard = 1, mouseKeys = 1, joysticks = 0, autoHide = 1;
  uint32_t hideDelayMs = kCursorHideDelayMs;
  int32_t joyCount = 0;
  uint8_t joysticksPresent = 0;
};

constexpr int kButtonMapSize = 128;

// The frame's input: the counters, the pressed bytes, the options the
// start-up and the scripts set, and the button map the system variables set.
struct InputState {
  // Frame thread: updated once per frame by the shell's Input_UpdateFrame.
  KeyCounters keyCounters;
  // Pressed bytes (bit 7 down) of the frame being updated.
  std::array<uint8_t, kKeyCount> keyPressed{};
  InputOptions inputOptions;
  // Button map of the numbers 147-275, 281-408 and 415-542: the key number
  // of each of the 128 buttons (a byte each).
  uint8_t buttonMap[kButtonMapSize] = {};
};
extern InputState g_Input;
