// The hooks the subsystems above the layer graphics install at start-up
// (the text, the players, the renderer, the windows), in one struct:
// GfxHooks{} is what a new process starts with, every hook null but the
// scratch allocator. Read on the frame thread.
#pragma once
#include <cstddef>
#include <cstdint>

struct LayerImage;
struct ObjNode;

// Things other subsystems keep about layers, dropped when the layer goes.
// Each is optional (null: nothing to do). Set by the owning subsystem at
// start-up; called on the frame thread.
struct LayerHooks {
  void (*clearShownRoot)(ObjNode* node);         // window records showing node
  void (*clearMessageLayer)(ObjNode* node);      // current message's layer
  void (*releaseRecord)(LayerImage* rec);        // textures
  void (*releasePlayer)(LayerImage* rec);        // E-mote player and its stored data
};

// E-mote player creation for PSB layers; null while the E-mote host is not
// available (the layer then stays a 2x2 image). Set by the media subsystem.
using PsbLoaderFn = int (*)(LayerImage* rec, const uint8_t* data, size_t size, const char* name);

// What command 1 asks of the renderer; each null while there is none.
struct CgGpuHooks {
  bool (*fullGpu)();                  // full-GPU drawing mode is on
  int (*pasteSprite)(LayerImage* rec);  // upload as texture tiles; 0 ok
  void (*presentFrame)();             // draw and present the GPU frame now
};

// What command 2 asks of the subsystems above the layer graphics. Each entry
// is installed at start-up by its owner; null while there is none.
struct CgOpHooks {
  // Text (src/text): selects a font slot; draws one character (one byte, or
  // a lead byte and its trail byte) with the current slot's style and
  // outline distance d at (x, y) into the layer and returns the advance.
  void (*setFontSlot)(int slot);
  int (*drawChar)(const char* ch, int d, int x, int y, ObjNode* layer);
  // Frame scalers (src/render): nearest pixel over a rectangle in pixels,
  // and the filtered scaler with rectangle and size in 1/100 pixel, alone or
  // over the pixel workers.
  void (*scaleNearest)(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH);
  void (*scaleFiltered)(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1, int32_t srcW, int32_t srcH, int32_t dstW100, int32_t dstH100);
  void (*scaleFilteredShared)(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0,
                              int32_t x1, int32_t y1, int32_t srcW, int32_t srcH,
                              int32_t dstW100, int32_t dstH100);
  // Renderer: uploads the second layer as a sprite (0 done); draws the first
  // layer through the GPU and reads it back into the second (0 done).
  int (*pasteSprite)(LayerImage* first, LayerImage* second);
  int (*grabScreen)(ObjNode* first, ObjNode* second);
  // Media: an E-mote player moved from one record to another; the host's
  // player table must follow it.
  void (*moveEmote)(LayerImage* from, LayerImage* to);
};

// GPU hand-off for window 0; both null while there is no renderer.
struct CompHooks {
  bool (*gpuDrawingOn)();
  void (*gpuDrawFrame)(ObjNode* root);  // draw and present the GPU frame
};

// The scratch allocator's default: malloc.
void* Gfx_MallocScratch(size_t bytes);

struct GfxHooks {
  LayerHooks layerHooks{};
  PsbLoaderFn psbLoader = nullptr;
  CgGpuHooks cgGpuHooks{};
  CgOpHooks cgOpHooks{};
  // Scratch memory of the effects and scalers (malloc; a test may make it
  // fail). Null when there is none: the operation reports 104030 and leaves
  // its layers as they were.
  void* (*cgScratchAlloc)(size_t bytes) = Gfx_MallocScratch;
  CompHooks compHooks{};
};
extern GfxHooks g_GfxHooks;
