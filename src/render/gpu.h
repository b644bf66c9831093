// The GPU's face for the shell: the drawing mode, the hooks the shell
// installs, and the device's start and release. GPU drawing of the main
// window's layer tree (the device, layer textures in tiles, the layer draw
// with the built-in effect, the per-frame entry with device loss and reset)
// is inside, render/gpu_internal.h. Any failure of the GPU side switches the
// engine to CPU drawing for good. Everything runs on the thread that runs
// the frame unless it says otherwise.
#pragma once
#include <atomic>
#include <cstdint>

struct ObjNode;

// Texture filters of samplers 0 and 1: 0 nearest, 1 linear, 2 anisotropic;
// mip -1..2 (textures have one level, so only the minification matters).
struct GpuFilterSettings {
  int8_t mag = 1, min = 1, mip = 0;
};

// The drawing mode the engine runs with: the only holder of these bytes.
// Taken from the user's choice (base's g_RenderSettings) by the start-up's
// GPU step (the processor scaler's byte at the engine configuration step);
// cleared for good by the CPU fall-back. Read by the shell, the layer
// graphics (through their hooks) and the renderer; written on the frame
// thread after the start.
struct D3dMode {
  uint8_t FullGpu = 0;      // window 0's textured layers drawn by the GPU, read back
  uint8_t GpuScaled = 0;    // GPU level without the full-GPU host: no device, nothing drawn
  // 0..3 from the drawing level. It would choose the coordinates of a GPU
  // resampling pass; nothing resamples the frame on the GPU, so the
  // renderer does not read it.
  uint8_t GpuFilter = 0;
  uint8_t CpuFiltered = 1;  // CPU scaler: 1 filtered, 0 nearest
  uint8_t NoHwVertexProcessing = 0;
  uint8_t Textures16Bit = 0;      // engine textures in 4 bits per channel
  uint32_t TileMaxWidth = 512;    // largest texture tile
  uint32_t TileMaxHeight = 256;
  int32_t MaxTextureWidth = 256;  // from the device, once
  int32_t MaxTextureHeight = 256;
  // The samplers' filters: the renderer's defaults, which nothing changes
  // while the engine runs.
  GpuFilterSettings gpuFilterSettings;
};
extern D3dMode g_D3dMode;

// What the renderer reads and tells of the shell, installed at start-up
// (each may be null).
struct GpuShellHooks {
  // The reset-request byte that window and screen-mode changes set.
  std::atomic<uint8_t>* resetRequest = nullptr;
  // Window 0's shown root layer node and its logical size.
  ObjNode* (*window0Root)() = nullptr;
  void (*window0Size)(int32_t* w, int32_t* h) = nullptr;
};
extern GpuShellHooks g_GpuShellHooks;

// ---- Start and release (gpu_device.cpp, gpu_draw.cpp) ----------------------
// The start-up's GPU step: the device in full-GPU mode, else nothing (the
// GPU levels without the player library draw on the processor); a failure
// falls back to CPU drawing and the start goes on. 0.
int Gpu_StartupStep();
// Releases every GPU object and the context; always 0.
int Gpu_ReleaseAll();
// The library's place back to its neutral one, when the library is there:
// after device set-up and reset, and by the window code after every size
// change of the main window (any thread).
void Gpu_ResetEmoteTransform();
