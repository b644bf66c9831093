// The renderer's GPU inside, shared by its GPU files (and the tests): the
// device, textures, draws and frame entry no other folder calls, and the
// device state.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gl/gl.h"
#include "render/gpu.h"

struct LayerImage;

// ---- Device (gpu_device.cpp) ------------------------------------------------
// 0 success, 1 failure after a message, -1 failure of a render target.
int D3d_Init();
int D3d_CreateDevice();
int D3d_CheckCaps();
int D3d_SetDefaultStates();
int Gpu_CreateVertexDecl();
int D3d_InitShader();
// CPU drawing from now on: the mode bytes, the message, textured layers
// back to processor images, the GPU frame's target forgotten.
void Gpu_FallBackToCpu();
// Installs the layer graphics' hooks into the renderer (idempotent).
void Gpu_InstallHooks();
// True while the device exists.
bool Gpu_DeviceLive();
// Generation of the device: raised by every creation, so that textures made
// on an earlier device are known to be gone.
uint32_t Gpu_Generation();

// ---- Textures (gpu_texture.cpp) ---------------------------------------------
constexpr int kTileGridMax = 31;  // columns or rows of one layer
// The tile grid of a layer: column widths and row heights.
struct TileGrid {
  int32_t cols = 0, rows = 0;
  int32_t colW[kTileGridMax] = {}, rowH[kTileGridMax] = {};
};
// Plans the grid for width x height with the caps (0: none). 0, or -1
// after the overflow message.
int Tex_PlanGrid(int32_t width, int32_t height, int32_t colCap, int32_t rowCap, TileGrid* g);
// Uploads the layer's pixels as texture tiles, keeping the arguments for a
// re-upload. 0, or -1 (the tiles made are released).
int QV_PASTESPRITE(LayerImage* rec, uint8_t mode, int32_t colCap, int32_t rowCap);
int D3d_UploadTexture(LayerImage* rec, bool keep);
int Tex_ReleaseTiles(LayerImage* rec);
// True when the layer has tiles made on the current device.
bool Tex_HasTiles(const LayerImage* rec);

// ---- Drawing (gpu_draw.cpp) -------------------------------------------------
int Gpu_DrawLayerTree(ObjNode* node);
int Gpu_DrawLayer(LayerImage* rec, LayerImage* mask, LayerImage* second, int opacityOn,
                  int blendMode);
// The place the player library draws an E-mote layer at: a target of
// width x height with the layer at (x, y) from its centre.
void Gpu_BuildLayerTransform(int32_t width, int32_t height, float x, float y);

// ---- Frame and reset (gpu_frame.cpp) -----------------------------------------
int D3d_PresentFrame();
int D3d_ResetDevice();
int D3d_ReloadLayerTree(ObjNode* node, int mode);
int Gpu_Clear();
// Copies the back buffer into the layer's pixels. 0 or -1.
int Gpu_ReadBackSurface(LayerImage* rec);

// Deepest nesting of groups the GPU walks follow.
constexpr int kGpuTreeDepthMax = 256;

// One vertex: position x, y, z, rhw at 0, diffuse ARGB at 16, the tile's
// texture coordinates at 20. Every draw samples its tiles at that one
// pair: the frame is never resampled on the GPU (the presentation scales
// it on the processor), so the vertices carry no neighbour coordinates for
// a resampling pass, whatever the drawing level's GpuFilter byte says.
struct GpuVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float tex[2];
};
static_assert(sizeof(GpuVertex) == 28, "engine vertex is 28 bytes");

// Programs of the built-in effect "RI_RoriveZeve1": the stage replacement
// for plain draws, then pass 0 (cross-fade) and pass 1 (rule transition).
// The layer draws are the only users of the effect, and they begin no
// other pass, so no resampling pass is built.
enum GpuProgram : int { kProgStage, kProgPass0, kProgPass1, kProgCount };

// Uniform locations of one program, by the effect's parameter names.
struct GpuUniforms {
  int32_t screenSize = -1, texture1 = -1, texture2 = -1;
  int32_t alphaVal = -1, fadeVal = -1, fadeVal2 = -1;
  int32_t colourRule = -1, useAlpha = -1;
};

struct GpuDevice {
  // Set once the whole device is made; read by the hooks on the frame thread.
  std::atomic<bool> live{false};
  GlContextInfo info;
  int32_t width = 0, height = 0;    // back-buffer size: window 0's logical size
  GlTarget backBuffer;              // what the frame is drawn into
  GlTarget render, getSS;           // "Render" and "GetSS"
  uint32_t programs[kProgCount] = {};
  GpuUniforms uniforms[kProgCount];
  bool vertexStream = false;
  uint32_t generation = 0;          // raised by every device creation
  int32_t targetErrors = 0;         // E-mote tiles that could not be drawn into
  // What the player library draws with: the layer's place in the back
  // buffer as a 4x4 row-major matrix from player units to clip space.
  float emoteTransform[16] = {};
  std::mutex emoteTransformLock;
};
extern GpuDevice g_GpuDevice;

// What happens once per run, however often the device is made again after
// a reset: the trace of the display modes, the capability check with its
// box, and the box of a read-back target of the wrong size. Frame thread.
struct GpuOnce {
  bool capsChecked = false;
  bool modesListed = false;
  bool sizeMismatchShown = false;
};
extern GpuOnce g_GpuOnce;

// Layer textures: the tile grid and the GL textures of one layer, kept in
// the record's first tile slot, with the device generation they belong to.
struct GpuLayerTextures {
  TileGrid grid;
  std::vector<uint32_t> tiles;  // cols * rows, columns first
  uint32_t generation = 0;
  uint8_t mode = 0;             // stored upload arguments for a re-upload
  int32_t colCap = 0, rowCap = 0;
  // An E-mote layer's one tile: a back-buffer-sized target the player
  // library draws into (tiles[0] is its texture).
  GlTarget emote;
};
GpuLayerTextures* Tex_Of(const LayerImage* rec);
// The E-mote layer's tile on the current device, made on first use; null
// when it cannot be made (traced).
GpuLayerTextures* Tex_EmoteTile(LayerImage* rec);
// True for a layer the player library draws (the library is there).
bool Gpu_IsEmoteLayer(const LayerImage* rec);

// The window 0 root the frame draws, from the hooks (null: none).
ObjNode* Gpu_Window0Root();
// Messages of the system texts, converted once.
void Gpu_Message(const char* captionUtf8, const char* textUtf8);
