// Window shapes made from a layer's pixels, stacking and flashing for the
// window commands.
#include "graphics/graphics.h"
#include "platform/display/display.h"
#include "shell/window.h"
#include "shell/window/wincmd.h"

// Each row is cut into runs of non-black pixels. For a row of black, colour, colour, black,
// colour, the rectangles are x 1 to 3 and x 4 to 5.
std::vector<RgnRect> Rgn_FromNonBlack(const uint8_t* bgra, int32_t width, int32_t height) {
  std::vector<RgnRect> out;
  if (!bgra || width <= 0 || height <= 0) return out;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bgra + size_t(y) * size_t(width) * 4;
    int32_t x = 0;
    while (x < width) {
      auto black = [&](int32_t i) {
        const uint8_t* p = row + size_t(i) * 4;
        // Black means zero blue, green and red with alpha 255. Black with a lower alpha counts as
        // part of the shape.
        return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0xFF;
      };
      while (x < width && black(x)) ++x;
      if (x >= width) break;
      int32_t start = x;
      while (x < width && !black(x)) ++x;
      out.push_back(RgnRect{start, y, x, y + 1});
    }
  }
  return out;
}

// The shape is taken from the layer's colours with full alpha, as the
// window system sees an opaque copy of the picture: only black stays out.
int Win_SetShapeFromLayer(WindowRec* rec, const LayerImage* layer) {
  // A layer without pixels or with a zero side gives -1.
  if (!layer || !layer->pixels || layer->width == 0 || layer->height == 0) return -1;
  // The copy reads the layer as 4 bytes a pixel in tight rows. Alpha is set to 255 in the copy, so
  // only the colour decides what is cut out.
  std::vector<uint8_t> opaque(size_t(layer->width) * layer->height * 4);
  for (size_t i = 0; i < opaque.size(); i += 4) {
    opaque[i] = layer->pixels[i];
    opaque[i + 1] = layer->pixels[i + 1];
    opaque[i + 2] = layer->pixels[i + 2];
    opaque[i + 3] = 0xFF;
  }
  std::vector<RgnRect> runs = Rgn_FromNonBlack(opaque.data(), int32_t(layer->width),
                                               int32_t(layer->height));
  std::vector<PlatShapeRect> rects;
  rects.reserve(runs.size());
  for (const RgnRect& r : runs) rects.push_back(PlatShapeRect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
  // The rectangles are built before the handle is checked. A missing handle or a platform refusal
  // gives 1.
  if (!rec || !rec->handle || !PlatWin_SetShape(rec->handle, rects)) return 1;
  return 0;
}

void Win_SetZOrder(WindowRec* rec, int32_t order) {
  if (!rec || !rec->handle) return;
  // Order 1 only sets topmost. Every other order clears topmost first, so an unknown order just
  // clears it.
  if (order == 1) {
    PlatWin_SetAlwaysOnTop(rec->handle, true);
    return;
  }
  PlatWin_SetAlwaysOnTop(rec->handle, false);
  WindowRec* main = g_WindowRecs[0];
  switch (order) {
    case 0: PlatWin_Restack(rec->handle, PlatStack::Top); break;
    case 2: PlatWin_Restack(rec->handle, PlatStack::Bottom); break;
    // Order 3 does nothing for window 0 itself or when window 0 has no handle.
    case 3:
      if (main && main->handle && main != rec)
        PlatWin_Restack(rec->handle, PlatStack::Below, main->handle);
      break;
    default: break;
  }
}

// Gives -1 when there is no handle or the platform cannot flash the window.
int Win_Flash(WindowRec* rec, int64_t count, int64_t intervalMs) {
  if (!rec || !rec->handle) return -1;
  return PlatWin_Flash(rec->handle, count, intervalMs) ? 0 : -1;
}
