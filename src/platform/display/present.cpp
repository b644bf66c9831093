#include "platform/display/present.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/display/window_impl.h"
#include "platform/os/wake.h"

namespace {

std::mutex g_WindowsLock;

// Some window's commitPending was set since the main thread last looked
// (set under g_PlatPresentLock after the window's flag): a turn without a
// picture from the frame thread neither locks nor walks the windows.
std::atomic<bool> g_CommitWanted{false};

// Canvas follows the client size; a new size starts black.
void FitCanvas(PlatWindow* w) {
  int32_t cw = w->clientW.load(), ch = w->clientH.load();
  if (cw == w->canvasW && ch == w->canvasH) return;
  w->canvasW = std::max(0, cw);
  w->canvasH = std::max(0, ch);
  w->canvas.assign(static_cast<size_t>(w->canvasW) * static_cast<size_t>(w->canvasH), 0u);
}

}  // namespace

void PlatPresent_ConvertRows(int32_t w, int32_t h, const uint8_t* src, int32_t srcPitch,
                             uint32_t dstFormat, uint8_t* dst, int32_t dstPitch) {
  if (w <= 0 || h <= 0) return;
  // The usual X11 window surface (24-bit colour in 32-bit pixels): SDL's
  // own conversion goes pixel by pixel through its generic blitter and
  // writes the colour with a zero top byte; one masked pass per row writes
  // the same bytes several times faster.
  if (dstFormat == SDL_PIXELFORMAT_XRGB8888) {
    typedef uint32_t Four __attribute__((vector_size(16)));  // four pixels
    const Four mask = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* in = src + size_t(y) * size_t(srcPitch);
      uint8_t* out = dst + size_t(y) * size_t(dstPitch);
      int32_t x = 0;
      for (; x + 4 <= w; x += 4) {
        Four v;
        std::memcpy(&v, in + size_t(x) * 4, sizeof v);
        v &= mask;
        std::memcpy(out + size_t(x) * 4, &v, sizeof v);
      }
      for (; x < w; ++x) {
        uint32_t v;
        std::memcpy(&v, in + size_t(x) * 4, 4);
        v &= 0x00FFFFFFu;
        std::memcpy(out + size_t(x) * 4, &v, 4);
      }
    }
    return;
  }
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, src, srcPitch, dstFormat, dst, dstPitch);
}

std::unique_lock<std::mutex> PlatPresent_LockWindows() {
  return std::unique_lock<std::mutex>(g_WindowsLock);
}

void PlatPresent_CommitPending() {
  if (!g_CommitWanted.exchange(false)) return;
  std::lock_guard<std::mutex> lock(g_PlatPresentLock);
  for (PlatWindow* w : PlatWin_ListLocked())
    if (w->commitPending) PlatPresent_CommitLocked(w);
}

// Main thread, present lock held.
void PlatPresent_CommitLocked(PlatWindow* w) {
  w->commitPending = false;
  if (!w->sdl || w->gone) return;
  SDL_Surface* s = SDL_GetWindowSurface(w->sdl);
  int32_t bar = PlatWin_BarRows(w);
  if (!s || (w->canvas.empty() && !bar)) return;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  // The menu bar strip first, then the picture below it.
  int bw = std::min(s->w, w->barPixelsW), bh = std::min(s->h, bar);
  if (bw > 0 && bh > 0 && w->barPixels.size() >= size_t(bw) * size_t(bh))
    PlatPresent_ConvertRows(bw, bh, reinterpret_cast<const uint8_t*>(w->barPixels.data()),
                            w->barPixelsW * 4, s->format->format, static_cast<uint8_t*>(s->pixels),
                            s->pitch);
  int cw = std::min(s->w, w->canvasW), ch = std::min(s->h - bh, w->canvasH);
  if (cw > 0 && ch > 0 && !w->canvas.empty())
    PlatPresent_ConvertRows(cw, ch, reinterpret_cast<const uint8_t*>(w->canvas.data()),
                            w->canvasW * 4, s->format->format,
                            static_cast<uint8_t*>(s->pixels) + size_t(bh) * s->pitch, s->pitch);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  SDL_UpdateWindowSurface(w->sdl);
}

void PlatPresent_Blit(PlatWindow* w, const uint8_t* src, int32_t srcW, int32_t srcH,
                      int32_t pitch, int32_t dstX, int32_t dstY, int32_t dstW, int32_t dstH) {
  if (!w || !src || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
  std::lock_guard<std::mutex> lock(g_PlatPresentLock);
  if (!w->sdl) return;  // destroyed while the frame was on its way
  FitCanvas(w);
  int32_t x0 = std::max(0, dstX), y0 = std::max(0, dstY);
  int32_t x1 = std::min(w->canvasW, dstX + dstW), y1 = std::min(w->canvasH, dstY + dstH);
  if (x0 >= x1 || y0 >= y1) return;
  bool same = srcW == dstW && srcH == dstH;
  for (int32_t y = y0; y < y1; ++y) {
    int64_t sy = same ? y - dstY : static_cast<int64_t>(y - dstY) * srcH / dstH;
    const uint8_t* row = src + sy * pitch;
    uint32_t* out = w->canvas.data() + static_cast<size_t>(y) * static_cast<size_t>(w->canvasW);
    if (same) {
      std::memcpy(out + x0, row + static_cast<size_t>(x0 - dstX) * 4,
                  static_cast<size_t>(x1 - x0) * 4);
      continue;
    }
    for (int32_t x = x0; x < x1; ++x) {
      int64_t sx = static_cast<int64_t>(x - dstX) * srcW / dstW;
      std::memcpy(out + x, row + sx * 4, 4);
    }
  }
}

void PlatPresent_Commit(PlatWindow* w) {
  if (!w) return;
  {
    std::lock_guard<std::mutex> lock(g_PlatPresentLock);
    if (Plat_IsMainThread()) {
      PlatPresent_CommitLocked(w);
      return;
    }
    w->commitPending = true;
    g_CommitWanted = true;
  }
  Plat_WakeMain();  // the main thread shows it on its next turn
}

bool PlatPresent_ReadBack(PlatWindow* w, std::vector<uint32_t>* bgra, int32_t* width,
                          int32_t* height) {
  if (!w || !bgra) return false;
  std::lock_guard<std::mutex> lock(g_PlatPresentLock);
  SDL_Surface* s = w->sdl ? SDL_GetWindowSurface(w->sdl) : nullptr;
  if (!s) return false;
  // The client area only: a menu bar strip above it is the frame's.
  int32_t bar = std::min(s->h, PlatWin_BarRows(w)), h = s->h - bar;
  bgra->assign(static_cast<size_t>(s->w) * static_cast<size_t>(h), 0u);
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  if (h > 0)
    SDL_ConvertPixels(s->w, h, s->format->format,
                      static_cast<const uint8_t*>(s->pixels) + size_t(bar) * s->pitch, s->pitch,
                      SDL_PIXELFORMAT_ARGB8888, bgra->data(), s->w * 4);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (width) *width = s->w;
  if (height) *height = h;
  return true;
}

bool PlatPresent_ReadCanvas(PlatWindow* w, std::vector<uint32_t>* bgra, int32_t* width,
                            int32_t* height) {
  if (!w || !bgra) return false;
  std::lock_guard<std::mutex> lock(g_PlatPresentLock);
  *bgra = w->canvas;
  if (width) *width = w->canvasW;
  if (height) *height = w->canvasH;
  return true;
}
