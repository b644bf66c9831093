// Layout of the engine's menus: item rectangles of a popup and of a bar,
// hit tests and keyboard stepping over the selectable items.
#include <algorithm>

#include "platform/ui/menu.h"
#include "platform/ui/ui_window.h"

// Lays out popups and bars from text widths measured through the replaceable hook, then answers
// hit tests and keyboard stepping against those layouts. Popup items stack downward inside the
// border, all as wide as the widest text plus padding; bar items run left to right until the
// strip's width runs out. Layout boxes match menu items by index, so a layout is only meaningful
// with the menu it was built from.
PlatMenuHooks g_PlatMenuHooks;

int32_t PlatMenu_UiFaceWidth(const std::string& sjis) { return UiText_Width(sjis, kMenuTextPixels); }

int32_t PlatMenu_TextWidth(const std::string& sjis) {
  PlatMenuMeasureFn measure = g_PlatMenuHooks.platMenuMeasure;
  // A null hook measures every text as zero, and a negative measure is clamped to zero, so a box
  // is never narrower than its padding.
  return measure ? std::max(0, measure(sjis)) : 0;
}

PlatMenuLayout PlatMenu_LayoutPopup(const PlatMenu& menu) {
  PlatMenuLayout out;
  int32_t widest = 0;
  for (const PlatMenuItem& it : menu.items)
    if (!it.separator) widest = std::max(widest, PlatMenu_TextWidth(it.text));
  // Example: a widest text of 30 pixels gives 22 + 30 + 22 = 74, which is raised to the minimum of
  // 80.
  int32_t inner = std::max(kMenuMinWidth, kMenuPadLeft + widest + kMenuPadRight);
  int32_t y = kMenuBorder;
  out.items.reserve(menu.items.size());
  for (const PlatMenuItem& it : menu.items) {
    int32_t h = it.separator ? kMenuSeparatorHeight : kMenuItemHeight;
    out.items.push_back({kMenuBorder, y, inner, h});
    y += h;
  }
  out.width = inner + 2 * kMenuBorder;
  // An empty menu still shows as a small frame that can be dismissed.
  out.height = std::max(y, kMenuBorder + kMenuSeparatorHeight) + kMenuBorder;
  return out;
}

PlatMenuLayout PlatMenu_LayoutBar(const PlatMenu& menu, int32_t width) {
  PlatMenuLayout out;
  out.width = std::max(0, width);
  out.height = kMenuBarHeight;
  int32_t x = 0;
  for (const PlatMenuItem& it : menu.items) {
    int32_t w = it.separator ? kMenuBarItemPad : PlatMenu_TextWidth(it.text) + 2 * kMenuBarItemPad;
    // Once one item overflows, x jumps to the full width, so every later item also gets an empty
    // box, even one narrow enough to have fit.
    if (x + w > out.width) {
      out.items.push_back({x, 0, 0, 0});
      x = out.width;
      continue;
    }
    out.items.push_back({x, 0, w, kMenuBarHeight});
    x += w;
  }
  return out;
}

int32_t PlatMenu_HitTest(const PlatMenuLayout& layout, int32_t x, int32_t y) {
  for (size_t i = 0; i < layout.items.size(); ++i) {
    const PlatMenuBox& b = layout.items[i];
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return int32_t(i);
  }
  return -1;
}

bool PlatMenu_Selectable(const PlatMenuItem& item) { return !item.separator && !item.grayed; }

int32_t PlatMenu_NextSelectable(const PlatMenu& menu, int32_t from, int32_t step) {
  int32_t n = int32_t(menu.items.size());
  if (n == 0 || (step != 1 && step != -1)) return -1;
  int32_t i = from;
  // An out-of-range start begins just before the first item (or just after the last), so the first
  // step lands on index 0 (or n-1).
  if (i < 0 || i >= n) i = step > 0 ? -1 : n;
  for (int32_t k = 0; k < n; ++k) {
    // The double modulo keeps the index within 0..n-1 when stepping back: from 0 with step -1,
    // ((0-1)%n + n)%n gives n-1.
    i = ((i + step) % n + n) % n;
    if (PlatMenu_Selectable(menu.items[size_t(i)])) return i;
  }
  return -1;
}
