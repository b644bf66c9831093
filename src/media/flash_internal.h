// The Flash host inside src/media/: its back end, its state and the calls
// the commands make, shared by flash_host.cpp, flash_cmd.cpp and
// media_setup.cpp.
#pragma once
#include <cstdint>
#include <string>

struct PlatWindow;

// What hosts the movie: a child window over window 0 and the control in it.
// The product's back end has no control (no Flash player exists here); tests
// install a fake.
struct FlashBackend {
  // A child window of `parent` at the rectangle; null when it cannot be made.
  void* (*createWindow)(PlatWindow* parent, const int32_t rect[4]);
  void (*destroyWindow)(void* window);
  // Loads the hosting library once; false when it is missing.
  bool (*loadHost)();
  // The control in `window` playing the movie at the UTF-16 path; null on
  // failure. *frames gets its frame count.
  void* (*createControl)(void* window, const std::u16string& path, int32_t* frames);
  void (*releaseControl)(void* control);
  bool (*isPlaying)(void* control);
  int32_t (*currentFrame)(void* control);
  // The movie's root variable as text; false when the control has none.
  bool (*getVariable)(void* control, const std::u16string& name, std::u16string* value);
};
extern FlashBackend g_FlashBackend;
// The back end of this platform: windows exist, the control never does.
FlashBackend Flash_NullBackend();

extern uint8_t g_FlashOpen;
extern void* g_FlashWindow;
extern void* g_FlashControl;
extern int32_t g_FlashControlCount;
extern int32_t g_FlashTotalFrames;
extern int32_t g_FlashUserValue;
extern int32_t g_FlashX, g_FlashY, g_FlashWidth, g_FlashHeight;

int32_t Flash_CreateControl(void* window, const std::u16string& path);
void Flash_ReleaseControl();
int Flash_IsPlaying();
int32_t Flash_CurrentFrame();
// Closes the window and the control (command 24, shut-down).
void Flash_Close();
// Clears every Flash byte (tests).
void Flash_Reset();

// Commands 23, 24 and 25 (flash_cmd.cpp).
int32_t Cmd_FlashOpen();
int32_t Cmd_FlashClose();
int32_t Cmd_FlashQuery();
