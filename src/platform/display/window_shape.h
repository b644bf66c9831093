// Window shapes, stacking order and attention flashing: what the window
// commands ask of a window beyond SDL's own calls. Shapes and restacking go
// through X11 (the Shape extension, the stacking requests); on other video
// drivers they are not available and the calls say so.
//
// Any thread: the calls hand their work to the main thread (shapes and
// restacking wait for it).
#pragma once
#include <cstdint>
#include <vector>

struct PlatWindow;

struct PlatShapeRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

// Gives the window the union of the rectangles (client coordinates) as its
// shape; false when the driver has no shapes.
bool PlatWin_SetShape(PlatWindow* w, const std::vector<PlatShapeRect>& rects);

enum class PlatStack : uint8_t { Top, Bottom, Below };
// Moves the window to the top or bottom of the stack, or just below `other`,
// without activating it; false when the driver cannot restack.
bool PlatWin_Restack(PlatWindow* w, PlatStack where, PlatWindow* other = nullptr);

// Asks for the user's attention: the window's urgency mark (the taskbar
// entry flashes or is marked) goes on and off `count` times, each state
// held `intervalMs` (0: kPlatFlashDefaultIntervalMs), and ends off; a count
// of 0 or less only takes the mark away. A new flash replaces the running
// one. Any thread; the changes are made on the main thread while it pumps.
// False when the driver cannot.
constexpr int64_t kPlatFlashDefaultIntervalMs = 530;  // the usual caret blink time
constexpr int64_t kPlatFlashMaxCount = 1 << 20;
bool PlatWin_Flash(PlatWindow* w, int64_t count, int64_t intervalMs);

// The window's X11 id (0 on other drivers), for tools and tests that ask the
// server about it over their own connection.
uint64_t PlatWin_X11Id(PlatWindow* w);
