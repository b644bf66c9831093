// Command 2's effects run from a fixture scene: each writes its result into
// a second layer, which is checked against a plain reference computed here
// from the first layer's decoded pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "cg_op_fixture.h"
#include "support/err_capture.h"

using namespace cgtest;

namespace {

constexpr int kW = 12, kH = 9;
struct Rect {
  int l, t, r, b;
};
// Bounds are inclusive, so kRect covers columns 2 to 9 and rows 1 to 7, and every rectangle
// reference is 8 by 7 pixels.
constexpr Rect kRect = {2, 1, 9, 7};

// Blue goes in the low byte, green in bits 8 to 15 and red in bits 16 to 23, and only the top byte
// of alphaFrom is kept. Channels are not masked, so callers must pass values in 0 to 255. For
// example, Pack(1, 2, 3, 0xAB000000) gives 0xAB030201.
uint32_t Pack(int b, int g, int r, uint32_t alphaFrom) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | (alphaFrom & 0xFF000000u);
}

// Per-pixel colour references over the rectangle.
Img PerPixel(const Img& in, Rect rc, const std::function<uint32_t(uint32_t)>& f) {
  // The output has the rectangle's size, with its origin at the rectangle's top-left corner. f
  // sees the whole source pixel, so f itself must keep or set the alpha.
  Img o = Blank(rc.r - rc.l + 1, rc.b - rc.t + 1);
  for (int y = rc.t; y <= rc.b; y++)
    for (int x = rc.l; x <= rc.r; x++) o.At(x - rc.l, y - rc.t) = f(in.At(x, y));
  return o;
}
// Each output pixel asks from for a source position in the full source image, not relative to the
// rectangle. It then copies that pixel whole, alpha included, so from must return coordinates
// inside in.
Img Remap(const Img& in, Rect rc, const std::function<void(int, int, int*, int*)>& from) {
  Img o = Blank(rc.r - rc.l + 1, rc.b - rc.t + 1);
  for (int y = 0; y < o.h; y++)
    for (int x = 0; x < o.w; x++) {
      int sx, sy;
      from(x, y, &sx, &sy);
      o.At(x, y) = in.At(sx, sy);
    }
  return o;
}

uint32_t Bright(uint32_t p, int v) {
  // V1 128 is the no-change point: every channel moves by v - 128 and is clamped only on the side
  // it moves toward. With v 100, a channel of 20 becomes max(0, -8) = 0; with v 256 the shift is
  // +128.
  auto f = [v](int c) { return v < 128 ? std::max(0, c + v - 128) : std::min(255, c + v - 128); };
  return Pack(f(Ch(p, 0)), f(Ch(p, 1)), f(Ch(p, 2)), p);
}
// v holds one control byte per channel, in the same byte order as a pixel. Above 128 a channel
// moves toward 255 by (k - 128)/128 of the gap; below 128 it moves toward 0. For 0x40A0FF and
// channels of 100, blue (k 255) gives 100 + (127*155 >> 7) = 253, and red (k 64) gives 100 -
// (64*100 >> 7) = 50.
uint32_t Balance(uint32_t p, int v) {
  int out[3];
  for (int c = 0; c < 3; c++) {
    int k = (v >> (8 * c)) & 0xFF, up = std::max(k - 128, 0), dn = std::max(128 - k, 0), x = Ch(p, c);
    out[c] = x + ((up * (255 - x)) >> 7) - ((dn * x) >> 7);
  }
  return Pack(out[0], out[1], out[2], p);
}
uint32_t Saturate(uint32_t p, int v) {
  int c[3] = {Ch(p, 0), Ch(p, 1), Ch(p, 2)};
  // g is the truncated mean of the three channels. Below 128, each channel is pulled toward g by
  // (128 - v)/128, so v 0 lands exactly on g. Above 128, each channel is pushed away from g by
  // s/128.
  int g = (c[0] + c[1] + c[2]) / 3;
  if (v < 128) {
    for (int& x : c) x += ((g - x) * (128 - v)) >> 7;
  } else {
    int s = v - 128;
    // This pass only ever lowers s, so all three channels then use one shared factor and keep
    // their spread proportional. For example, a channel at 0 below the mean drives s to 0, and
    // then nothing changes.
    for (int x : c) {
      if (x == g) continue;
      int next = x + (((x - g) * s) >> 7);
      // Here x > g, and the new s stops this channel at 255. The next line handles x < g, where
      // dividing by the negative x - g keeps the bound at zero or above.
      if (next > 255) s = std::min(s, ((255 - x) * 128) / (x - g));
      if (next < 0) s = std::min(s, (-x * 128) / (x - g));
    }
    for (int& x : c) x += ((x - g) * s) >> 7;
  }
  return Pack(c[0], c[1], c[2], p);
}
uint32_t Sepia(uint32_t p) {
  // The three weights sum to 1024, so after the extra factor of 1024, dividing by 1048576 brings Y
  // back to the channel scale. Blue and green are clamped only below zero, and red only above 255;
  // red uses floor, while the others use truncating division.
  int64_t Y = (117 * Ch(p, 0) + 601 * Ch(p, 1) + 306 * Ch(p, 2)) * 1024;
  int b = int((Y - 46347025) / 1048576), g = int((Y - 287585) / 1048576);
  int r = int(std::floor((Y + 18748416) / 1048576.0));
  return Pack(std::max(0, b), std::max(0, g), std::min(255, r), p);
}

// Window means with the window cut at the rectangle's edges, summed afresh.
Img Means(const Img& in, int r, bool rows, uint32_t mask) {
  Img o = in;
  for (int y = 0; y < in.h; y++)
    for (int x = 0; x < in.w; x++) {
      int lo = std::max((rows ? x : y) - r, 0), hi = std::min((rows ? x : y) + r, (rows ? in.w : in.h) - 1);
      uint32_t v = 0;
      for (int c = 0; c < 4; c++) {
        int sum = 0;
        for (int k = lo; k <= hi; k++) sum += Ch(rows ? in.At(k, y) : in.At(x, k), c);
        v |= uint32_t(sum / (hi - lo + 1)) << (8 * c);
      }
      o.At(x, y) = (v & mask) | (in.At(x, y) & ~mask);
    }
  return o;
}
Img Crop(const Img& in, Rect rc) {
  return PerPixel(in, rc, [](uint32_t p) { return p; });
}
// Cropping first keeps every window inside the rectangle. The column pass averages the already
// truncated row means. Bits outside mask come from the original crop, or are zero when zeroColour
// is set; that is how the alpha blurs zero the colour.
Img Blur(const Img& in, Rect rc, int r, bool rows, bool cols, uint32_t mask, bool zeroColour) {
  Img o = Crop(in, rc);
  Img keep = o;
  if (zeroColour)
    for (auto& p : keep.px) p = 0;
  Img work = o;
  if (rows) work = Means(work, r, true, 0xFFFFFFFFu);
  if (cols) work = Means(work, r, false, 0xFFFFFFFFu);
  for (size_t i = 0; i < o.px.size(); i++) o.px[i] = (work.px[i] & mask) | (keep.px[i] & ~mask);
  return o;
}

Img Swirl(const Img& in, Rect rc, int v1) {
  // For an 8 by 7 rectangle, the centre is (4, 3) and n = int(1 + 11.63 * 0.5) = 6, so distances
  // are capped at 5. V1 is in tenths of a degree. The angle falls from v1/10 at the centre to
  // v1/10 * (1 - d/n) at distance d. sin and cos are turned into 8.8 fixed point, and the rotated
  // position is clamped into the rectangle.
  int w = rc.r - rc.l + 1, h = rc.b - rc.t + 1, cx = w / 2, cy = h / 2;
  int n = int(1 + (std::hypot(w, h) + 1) * 0.5);
  return Remap(in, rc, [=](int x, int y, int* sx, int* sy) {
    int dx = x - cx, dy = y - cy;
    int d = std::min(int(std::lround(std::hypot(dx, dy))), n - 1);
    double deg = v1 / 10.0 - d * v1 / (10.0 * n);
    int cs = int(std::cos(deg * 0.017453292) * 256), sn = int(std::sin(deg * 0.017453292) * 256);
    *sx = rc.l + std::clamp(((dx * cs - dy * sn) >> 8) + cx, 0, w - 1);
    *sy = rc.t + std::clamp(((dx * sn + dy * cs) >> 8) + cy, 0, h - 1);
  });
}

Img Mosaic(const Img& in, Rect rc, int n) {
  // Cells are n wide, counted from the rectangle's middle, with floor on both sides of it. For the
  // 12 by 9 image with n 3, mx 6 puts columns 0-2, 3-5, 6-8 and 9-11 in separate cells. my 4 gives
  // rows 0 | 1-3 | 4-6 | 7-8, so the top and bottom cells are partial.
  int mx = (rc.l + rc.r + 1) / 2, my = (rc.t + rc.b + 1) / 2;
  auto cell = [n](int v, int mid) { return int(std::floor(double(v - mid) / n)); };
  // operator[] value-initialises a new std::array, so every cell's sums and count start at zero.
  std::map<std::pair<int, int>, std::array<int, 4>> sums;
  for (int y = rc.t; y <= rc.b; y++)
    for (int x = rc.l; x <= rc.r; x++) {
      auto& s = sums[{cell(x, mx), cell(y, my)}];
      for (int c = 0; c < 3; c++) s[size_t(c)] += Ch(in.At(x, y), c);
      s[3]++;
    }
  Img o = Crop(in, rc);
  for (int y = rc.t; y <= rc.b; y++)
    for (int x = rc.l; x <= rc.r; x++) {
      auto& s = sums[{cell(x, mx), cell(y, my)}];
      // Each pixel takes its cell's truncated mean colour but keeps its own alpha.
      o.At(x - rc.l, y - rc.t) = Pack(s[0] / s[3], s[1] / s[3], s[2] / s[3], in.At(x, y));
    }
  return o;
}

class Effects : public CgOpScene {
 protected:
  // Runs every case of `cases` from one scene: case i writes o.<i+1>.
  struct Case {
    std::string slot;
    int64_t slotValue;
    int v1, v2;
    bool rect;       // the rectangle kRect (else the whole image)
    const char* src; // "src" (alpha mode 1) or "opq" (alpha mode 0)
  };
  // Every command is issued before Load hands over the file contents. Frames(1) then runs them
  // all. src and opq are read back last, so the references use exactly the decoded pixels the
  // effects saw. Case i writes layer o.(i+1).
  void RunAll(const std::vector<Case>& cases) {
    fx::Scene& s = Main();
    LoadLayer(s, "src", 1, "cg\\src.png");
    LoadLayer(s, "opq", 1, "cg\\opq.bmp");
    for (size_t i = 0; i < cases.size(); i++) {
      const Case& c = cases[i];
      Args args = {T("path", c.src), A("num", 1), T("path2", "o"), A("num2", int(i + 1)),
                   A(c.slot, c.slotValue), A("v1", c.v1), A("v2", c.v2)};
      // Without these four bounds the effect covers the whole image.
      if (c.rect) {
        args.push_back(A("left", kRect.l)), args.push_back(A("top", kRect.t));
        args.push_back(A("right", kRect.r)), args.push_back(A("bottom", kRect.b));
      }
      s.Cmd("cgop", args);
    }
    Idle(s);
    imgfix::Picture pic = imgfix::Pattern(kW, kH, true);
    // The PNG pattern carries alpha; the BMP pattern is made without it.
    ASSERT_TRUE(Load({{"cg\\src.png", imgfix::WritePng(pic)},
                      {"cg\\opq.bmp", imgfix::WriteBmp(imgfix::Pattern(kW, kH, false))}}));
    Frames(1);
    // Checked before any layer is read, so a run that asked to quit stops the test here.
    ASSERT_EQ(0, g_RunFlags.quitRequested.load());
    src = ImgOf(Rec("src.1"));
    opq = ImgOf(Rec("opq.1"));
  }
  Img Out(int i) {
    std::string p = "o." + std::to_string(i);
    LayerImage* r = Rec(p.c_str());
    // A missing layer is recorded as a nonfatal failure and yields an empty Img, so Expect then
    // fails on the size.
    EXPECT_NE(nullptr, r);
    return r ? ImgOf(r) : Img{};
  }
  void Expect(int i, const Img& want, const char* what) {
    Img got = Out(i);
    // Sizes are asserted first so the pixel loop never reads past got. The first differing pixel
    // stops the test and reports its coordinates.
    ASSERT_EQ(want.w, got.w) << what;
    ASSERT_EQ(want.h, got.h) << what;
    for (int y = 0; y < want.h; y++)
      for (int x = 0; x < want.w; x++)
        ASSERT_EQ(want.At(x, y), got.At(x, y)) << what << " at " << x << "," << y;
  }
  Img src, opq;
};

TEST_F(Effects, ToneEffectsMatchTheirFormulas) {
  RunAll({{"bright", 1, 100, 0, true, "src"},   {"bright", 1, 200, 0, true, "src"},
          {"bright", 1, 128, 0, true, "src"},   {"balance", 1, 0x40A0FF, 0, true, "src"},
          {"balance", 1, 0x808080, 0, true, "src"}, {"mono", 1, 40, 0, true, "src"},
          {"mono", 1, 128, 0, true, "src"},     {"mono", 1, 250, 0, true, "src"},
          {"sepia", 1, 0, 0, true, "src"},      {"negative", 1, 1, 0, true, "src"},
          {"bright", 1, 0, 0, true, "src"},     {"bright", 1, 256, 0, true, "src"},
          {"bright", 1, 127, 0, true, "src"}});
  Rect rc = kRect;
  Expect(1, PerPixel(src, rc, [](uint32_t p) { return Bright(p, 100); }), "bright 100");
  Expect(2, PerPixel(src, rc, [](uint32_t p) { return Bright(p, 200); }), "bright 200");
  // V1 128 is Bright's no-change point, so the result is just the crop.
  Expect(3, Crop(src, rc), "bright 128 leaves the pixels");
  Expect(4, PerPixel(src, rc, [](uint32_t p) { return Balance(p, 0x40A0FF); }), "balance");
  Expect(5, Crop(src, rc), "balance 0x808080 leaves the pixels");
  Expect(6, PerPixel(src, rc, [](uint32_t p) { return Saturate(p, 40); }), "mono 40");
  Expect(7, Crop(src, rc), "mono 128 leaves the pixels");
  Expect(8, PerPixel(src, rc, [](uint32_t p) { return Saturate(p, 250); }), "mono 250");
  Expect(9, PerPixel(src, rc, Sepia), "sepia");
  // The negative flips the 24 colour bits and leaves the alpha byte alone.
  Expect(10, PerPixel(src, rc, [](uint32_t p) { return (p & 0xFF000000u) | (~p & 0xFFFFFFu); }),
         "negative");
  // The ends of V1 and the step just below no change.
  Expect(11, PerPixel(src, rc, [](uint32_t p) { return Bright(p, 0); }), "bright 0");
  Expect(12, PerPixel(src, rc, [](uint32_t p) { return Bright(p, 256); }), "bright 256");
  Expect(13, PerPixel(src, rc, [](uint32_t p) { return Bright(p, 127); }), "bright 127");
  // Every result takes the first layer's alpha mode.
  EXPECT_EQ(1, Rec("o.1")->alphaMode);
}

TEST_F(Effects, InPlaceEffectsKeepTheWholeImage) {
  // A threshold that one pixel of the rectangle meets exactly (B + G + R =
  // 3 V1): that pixel turns white.
  imgfix::Picture pic = imgfix::Pattern(kW, kH, true);
  // The search finds the first rectangle pixel whose channel sum divides by 3. Its mean, as V1,
  // puts the sum exactly on the comparison boundary, so it checks that equality counts as meeting
  // the threshold.
  int edge = -1;
  for (int y = kRect.t; y <= kRect.b && edge < 0; y++)
    for (int x = kRect.l; x <= kRect.r && edge < 0; x++) {
      const uint8_t* p = pic.At(uint32_t(x), uint32_t(y));
      if ((p[0] + p[1] + p[2]) % 3 == 0) edge = (p[0] + p[1] + p[2]) / 3;
    }
  ASSERT_GE(edge, 0);
  RunAll({{"threshold", 1, 100, 0, true, "src"}, {"fill", 1, 0x123456, 0, true, "src"},
          {"fillalpha", 1, 0x77, 0, true, "src"}, {"fillpixel", 1, int(0x11223344), 0, true, "src"},
          {"fillalpha", 1, 255, 0, false, "src"}, {"threshold", 1, edge, 0, true, "src"},
          {"fillalpha", 1, 255, 0, true, "opq"}, {"fillpixel", 1, int(0xFF102030), 0, true, "opq"},
          {"fillpixel", 1, int(0xFF102030), 0, false, "src"}});
  auto inRect = [](int x, int y) { return x >= kRect.l && x <= kRect.r && y >= kRect.t && y <= kRect.b; };
  // In-place effects return a full-size image: f changes only the pixels inside kRect, and the
  // rest stay as in src.
  auto whole = [&](const std::function<uint32_t(uint32_t)>& f) {
    Img o = src;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        if (inRect(x, y)) o.At(x, y) = f(src.At(x, y));
    return o;
  };
  Expect(1, whole([](uint32_t p) {
           int sum = Ch(p, 0) + Ch(p, 1) + Ch(p, 2);
           // With V1 100, a channel sum of 300 or more turns white; alpha is kept either way.
           return (p & 0xFF000000u) | (sum >= 300 ? 0xFFFFFFu : 0u);
         }), "threshold");
  Expect(2, whole([](uint32_t) { return 0xFF123456u; }), "fill colour");
  Expect(3, whole([](uint32_t p) { return (p & 0xFFFFFFu) | 0x77000000u; }), "fill alpha");
  // fillpixel takes V1 as a whole 32-bit pixel, alpha included.
  Expect(4, whole([](uint32_t) { return 0x11223344u; }), "fill pixel");
  EXPECT_EQ(1, Rec("o.3")->alphaMode);
  // Alpha 255 over the whole image: the layer no longer needs its alpha.
  EXPECT_EQ(0, Rec("o.5")->alphaMode);
  auto threshold = [edge](uint32_t p) {
    return (p & 0xFF000000u) | (Ch(p, 0) + Ch(p, 1) + Ch(p, 2) >= 3 * edge ? 0xFFFFFFu : 0u);
  };
  Expect(6, whole(threshold), "threshold met exactly");
  // Alpha 255 over part of the image: the rest keeps its own alpha, so
  // the layer still needs it (even from an opaque first layer).
  EXPECT_EQ(1, Rec("o.7")->alphaMode);
  EXPECT_EQ(1, Rec("o.8")->alphaMode);
  // Case 9 fills the whole image from src with a pixel of alpha 0xFF, so alpha mode drops to 0.
  EXPECT_EQ(0, Rec("o.9")->alphaMode);
}

// An opaque fill leaves the layer without alpha only when its rectangle is
// the whole image: one that stops a row or a column short of any edge
// keeps the alpha the rest of the image has. Each from the layer with
// alpha, in both fill modes.
TEST_F(Effects, OpaqueFillDropsTheAlphaOnlyOverTheWholeImage) {
  struct Area {
    Rect rc;
    int alphaMode;
    const char* what;
  };
  const Area areas[] = {
      {{0, 0, kW - 1, kH - 1}, 0, "the whole image"},
      {{0, 0, kW - 1, kH - 2}, 1, "to the right edge, a row above the bottom"},
      {{0, 0, kW - 2, kH - 1}, 1, "to the bottom, a column short of the right edge"},
      {{1, 0, kW - 1, kH - 1}, 1, "from the second column"},
      {{0, 1, kW - 1, kH - 1}, 1, "from the second row"},
  };
  fx::Scene& s = Main();
  LoadLayer(s, "src", 1, "cg\\src.png");
  int n = 0;
  for (const Area& a : areas)
    for (bool pixel : {false, true}) {
      // Converting through int32_t sign-extends 0xFF102030, so the value matches the int(0x...)
      // form that the other tests pass.
      const int64_t v1 = pixel ? int64_t(int32_t(0xFF102030u)) : 255;  // alpha 255 either way
      s.Cmd("cgop", {T("path", "src"), A("num", 1), T("path2", "o"), A("num2", ++n),
                     A(pixel ? "fillpixel" : "fillalpha", 1), A("v1", v1), A("v2", 0),
                     A("left", a.rc.l), A("top", a.rc.t), A("right", a.rc.r), A("bottom", a.rc.b)});
    }
  Idle(s);
  ASSERT_TRUE(Load({{"cg\\src.png", imgfix::WritePng(imgfix::Pattern(kW, kH, true))}}));
  Frames(1);
  ASSERT_EQ(0, g_RunFlags.quitRequested.load());
  // n is reset so the readback walks the areas and both modes in the same order as the commands.
  n = 0;
  for (const Area& a : areas)
    for (const char* mode : {"fillalpha", "fillpixel"}) {
      std::string p = "o." + std::to_string(++n);
      LayerImage* r = Rec(p.c_str());
      ASSERT_NE(nullptr, r) << p;
      EXPECT_EQ(a.alphaMode, r->alphaMode) << mode << " " << a.what;
    }
}

TEST_F(Effects, AveragingEffectsFollowTheAlphaMode) {
  RunAll({{"blur", 1, 2, 0, true, "src"},        {"blursum", 1, 2, 0, true, "src"},
          {"blur", 1, 3, 0, true, "opq"},        {"avgrows", 1, 1, 0, true, "src"},
          {"avgcols", 1, 2, 0, true, "opq"},     {"alphablur", 1, 2, 0, true, "opq"},
          {"alphablursum", 1, 2, 0, true, "src"}, {"alphablursum", 1, 2, 0, true, "opq"},
          {"blur", 1, 0, 0, true, "src"}});
  Rect rc = kRect;
  const uint32_t all = 0xFFFFFFFFu, colour = 0x00FFFFFFu, alpha = 0xFF000000u;
  Expect(1, Blur(src, rc, 2, true, true, all, false), "blur, alpha mode 1");
  // The running-sum blur must match the windowed-mean reference exactly.
  Expect(2, Blur(src, rc, 2, true, true, all, false), "running-sum blur");
  // From the opaque layer only the colour channels are averaged, and the alpha is kept.
  Expect(3, Blur(opq, rc, 3, true, true, colour, false), "blur, alpha mode 0");
  Expect(4, Blur(src, rc, 1, true, false, all, false), "row average");
  Expect(5, Blur(opq, rc, 2, false, true, colour, false), "column average");
  // The alpha blur keeps the averaged alpha and zeroes the colour.
  Expect(6, Blur(opq, rc, 2, true, true, alpha, true), "alpha blur");
  Expect(7, Blur(src, rc, 2, true, true, alpha, true), "alpha blur, alpha mode 1");
  // From the opaque layer, the alpha-blur sums variant gives the reference blur of the colour
  // channels.
  Expect(8, Blur(opq, rc, 2, true, true, colour, false), "alpha blur sums, alpha mode 0");
  // V1 0 gives the same result as radius 1.
  Expect(9, Blur(src, rc, 1, true, true, all, false), "radius 0 counts as 1");
}

TEST_F(Effects, GeometricEffects) {
  RunAll({{"mirror", 1, 1, 0, true, "src"},   {"flip", 1, 0, 0, true, "src"},
          {"mosaic", 1, 3, 0, false, "src"},  {"waverows", 1, 2, 30, true, "src"},
          {"wavecols", 1, 3, 10, true, "src"}, {"wave", 1, 2, 45, true, "src"},
          {"swirl", 1, 900, 0, true, "src"},  {"scatter", 1, 1, 0, false, "src"},
          {"copypixels", 1, 0, 0, true, "src"}});
  Rect rc = kRect;
  // Both coordinates come back in full-image terms: x is reflected inside the rectangle, and y is
  // only offset to it.
  Expect(1, Remap(src, rc, [&](int x, int y, int* sx, int* sy) { *sx = rc.r - x, *sy = rc.t + y; }), "mirror");
  Expect(2, Remap(src, rc, [&](int x, int y, int* sx, int* sy) { *sx = rc.l + x, *sy = rc.b - y; }), "flip");
  // The mosaic case has no rectangle, so its reference covers the whole image.
  Expect(3, Mosaic(src, {0, 0, kW - 1, kH - 1}, 3), "mosaic");
  auto wave = [&](bool rows, bool cols, int amp, int phase) {
    return Remap(src, rc, [=](int x, int y, int* sx, int* sy) {
      int ix = rc.l + x, iy = rc.t + y;
      // Offsets use full-image coordinates plus a phase in degrees and are truncated toward zero
      // by the int cast. The source position is clamped into the rectangle. rows shifts each row
      // sideways by an amount set by its y; cols shifts each column vertically by an amount set by
      // its x.
      int dx = rows ? int(std::sin((iy + phase) * 0.017453292) * amp) : 0;
      int dy = cols ? int(std::cos((ix + phase) * 0.017453292) * amp) : 0;
      *sx = std::clamp(ix + dx, rc.l, rc.r), *sy = std::clamp(iy + dy, rc.t, rc.b);
    });
  };
  Expect(4, wave(true, false, 2, 30), "wave rows");
  Expect(5, wave(false, true, 3, 10), "wave columns");
  Expect(6, wave(true, true, 2, 45), "wave both");
  Expect(7, Swirl(src, rc, 900), "swirl");
  // The scatter case has no rectangle, so with V1 1 the output is the full, unchanged image.
  Expect(8, src, "scatter with V1 1 only copies");
  Expect(9, Crop(src, rc), "copy pixels");
}

TEST_F(Effects, ScatterPermutesColoursWithinBlocks) {
  RunAll({{"scatter", 1, 8, 0, false, "src"}});
  Img o = Out(1);
  ASSERT_EQ(kW, o.w);
  bool moved = false;
  // Blocks are 2 by 2 at even coordinates. kW 12 is even, so every column falls in a block. Inside
  // a block, alpha stays at each position while the colours may be reordered, so the sorted colour
  // lists must match.
  for (int y = 0; y + 1 < kH; y += 2)
    for (int x = 0; x + 1 < kW; x += 2) {
      std::vector<uint32_t> a, b;
      for (int k = 0; k < 4; k++) {
        int px = x + (k & 1), py = y + (k >> 1);
        EXPECT_EQ(src.At(px, py) >> 24, o.At(px, py) >> 24);  // alpha stays
        a.push_back(src.At(px, py) & 0xFFFFFF), b.push_back(o.At(px, py) & 0xFFFFFF);
        moved |= src.At(px, py) != o.At(px, py);
      }
      std::sort(a.begin(), a.end()), std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b) << "block " << x << "," << y;
    }
  // At least one pixel must have moved, so a plain copy does not pass.
  EXPECT_TRUE(moved);
  // The odd last row is outside every block.
  for (int x = 0; x < kW; x++) EXPECT_EQ(src.At(x, kH - 1), o.At(x, kH - 1));
}

TEST_F(Effects, WithoutASecondLayerTheFirstIsCroppedToTheRectangle) {
  fx::Scene& s = Main();
  LoadLayer(s, "src", 1, "cg\\src.png");
  // keep and ref load the same file; ref is never changed and serves as the "before" picture.
  LoadLayer(s, "keep", 1, "cg\\src.png");
  LoadLayer(s, "ref", 1, "cg\\src.png");
  s.Cmd("cgop", {T("path", "src"), A("num", 1), A("negative", 1), A("left", 3), A("top", 2),
                 A("right", 6), A("bottom", 4)});
  // A rectangle far outside the image is limited to it.
  s.Cmd("cgop", {T("path", "keep"), A("num", 1), A("bright", 1), A("v1", 128), A("left", -5),
                 A("top", -5), A("right", 10000), A("bottom", 10000)});
  Idle(s);
  ASSERT_TRUE(Load({{"cg\\src.png", imgfix::WritePng(imgfix::Pattern(kW, kH, true))}}));
  Frames(1);
  Img before = ImgOf(Rec("ref.1"));
  ASSERT_EQ(0, g_RunFlags.quitRequested.load());
  LayerImage* r = Rec("src.1");
  // The rectangle 3..6 by 2..4 is inclusive, so the cropped layer is 4 by 3.
  ASSERT_EQ(4u, r->width);
  ASSERT_EQ(3u, r->height);
  EXPECT_EQ((before.At(3, 2) & 0xFF000000u) | (~before.At(3, 2) & 0xFFFFFFu), GetPx(r, 0, 0));
  Img after = ImgOf(Rec("keep.1"));
  EXPECT_EQ(kW, after.w);
  // The clamped rectangle is the whole image, and with V1 128 Bright changes nothing, so all 12 by
  // 9 pixels must match.
  EXPECT_EQ(before.px, after.px);
}

TEST_F(Effects, MoveTakesTheDisplayPropertiesAndLeavesTheFirstDrawable) {
  fx::Scene& s = Main();
  s.Cmd("cg", {{"path", fx::Text("src")}, {"num", fx::Int(1)}, {"file", fx::Text("cg\\src.png")},
               {"x", fx::Int(5)}, {"y", fx::Int(7)}, {"blend", fx::Int(3)}});
  s.Cmd("cgop", {T("path", "src"), A("num", 1), T("path2", "dst"), A("num2", 1), A("move", 1)});
  // The same layer twice does nothing (its player must not be released).
  s.Cmd("cgop", {T("path", "src"), A("num", 1), T("path2", "src"), A("num2", 1), A("move", 1),
                 A("left", 0), A("top", 0), A("right", 1), A("bottom", 1)});
  Idle(s);
  ASSERT_TRUE(Load({{"cg\\src.png", imgfix::WritePng(imgfix::Pattern(kW, kH, true))}}));
  Frames(1);
  ASSERT_EQ(0, g_RunFlags.quitRequested.load());
  LayerImage *a = Rec("src.1"), *b = Rec("dst.1");
  ASSERT_TRUE(a && b);
  // After the move, the second layer carries the position and blend mode that the cg command gave
  // the first layer.
  EXPECT_EQ(5, b->x);
  EXPECT_EQ(7, b->y);
  EXPECT_EQ(3, b->blendMode);
  EXPECT_EQ(uint32_t(kW), b->width);
  EXPECT_EQ(0u, a->kind);
  // The second command names the same layer twice, so the first layer's width is still the full
  // image width.
  EXPECT_EQ(uint32_t(kW), a->width);  // untouched by the second move
}

TEST_F(Effects, MoveCarriesAnEmotePlayerAndNotifiesTheHost) {
  static LayerImage *from = nullptr, *to = nullptr;
  // Statics let the captureless hook record which layers it was given.
  g_GfxHooks.cgOpHooks.moveEmote = [](LayerImage* f, LayerImage* t) { from = f, to = t; };
  fx::Scene& s = Main();
  LoadLayer(s, "src", 1, "cg\\src.png");
  // The wait puts the copy a frame later. kind and emotePlayer are set in that gap, so the copy
  // happens with the player already attached.
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Cmd("cgop", {T("path", "src"), A("num", 1), T("path2", "dst"), A("num2", 1), A("copypixels", 1)});
  Idle(s);
  ASSERT_TRUE(Load({{"cg\\src.png", imgfix::WritePng(imgfix::Pattern(4, 4, true))}}));
  Frames(1);
  int player = 0;
  LayerImage* a = Rec("src.1");
  ASSERT_NE(nullptr, a);
  a->kind = 2;
  a->emotePlayer = &player;
  Frames(3);
  LayerImage* b = Rec("dst.1");
  ASSERT_TRUE(b);
  EXPECT_EQ(2u, b->kind);
  EXPECT_EQ(&player, b->emotePlayer);
  EXPECT_EQ(0u, a->kind);  // a plain image the compositor still draws
  EXPECT_EQ(nullptr, a->emotePlayer);
  EXPECT_EQ(a, from);
  EXPECT_EQ(b, to);
  // The player is detached so that no layer keeps pointing at the local int after the test
  // returns.
  b->emotePlayer = nullptr;
  b->kind = 0;
}

}  // namespace

namespace {

// The swirl keeps its distances between calls: a run of swirls whose
// rectangle changes shape (the same pixel count turned on its side, a
// return to an earlier size, a larger one) draws each as if it were the
// first.
TEST(CgSwirl, DistancesFollowTheRectanglesSize) {
  // Both layers are made without a parent. The output layer starts at 1 by 1 and takes each run's
  // size from the effect.
  gfxtest::InitGraphics();
  ObjNode* a = gfxtest::MakeLayer(nullptr, "a", false, kW, kH, 0);
  ObjNode* o = gfxtest::MakeLayer(nullptr, "o", false, 1, 1, 0);
  LayerImage* r = Layer_Record(a);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) SetPx(r, x, y, 0xFF000000u | uint32_t(x * 20) | uint32_t(y * 25) << 8);
  const struct {
    Rect rc;
    int v1;
  } runs[] = {{{1, 1, 9, 5}, 900},  {{1, 0, 5, 8}, 900},   {{1, 1, 9, 5}, -450},
              {{0, 0, 11, 8}, 1800}, {{2, 3, 11, 8}, 300}, {{2, 3, 11, 8}, 3000}};
  for (const auto& run : runs) {
    const Rect& rc = run.rc;
    ASSERT_EQ(0, Cg_ApplyEffect(39, a, o, rc.l, rc.t, rc.r, rc.b, run.v1, 0, 1, 0));
    EXPECT_EQ(Swirl(ImgOf(r), rc, run.v1).px, ImgOf(Layer_Record(o)).px)
        << rc.r - rc.l + 1 << "x" << rc.b - rc.t + 1 << " by " << run.v1;
  }
  Obj_DeleteTree(a);
  Obj_DeleteTree(o);
}

// Reached directly (command 2 refuses a rectangle for the mosaic): the grid
// passes through the middle of the rectangle itself, not of (0, 0)-(r, b).
TEST(CgMosaic, GridThroughTheRectanglesMiddle) {
  gfxtest::InitGraphics();
  // The layer tree's root is saved here and put back after rt is deleted.
  ObjNode* saved = g_TreeRoots[kTreeLayer].root;
  ObjNode* rt = gfxtest::MakeRoot(4, 4);
  ObjNode* a = gfxtest::MakeLayer(rt, "a", false, kW, kH, 0);
  ObjNode* o = gfxtest::MakeLayer(rt, "o", false, 1, 1, 0);
  LayerImage* r = Layer_Record(a);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) SetPx(r, x, y, 0xFF000000u | uint32_t(x * 20) | uint32_t(y * 25) << 8);
  // This rectangle's middle is ((3+10+1)/2, (2+8+1)/2) = (7, 5), so the grid differs from one
  // centred on (0,0)-(10,8).
  Rect rc = {3, 2, 10, 8};
  ASSERT_EQ(0, Cg_ApplyEffect(20, a, o, rc.l, rc.t, rc.r, rc.b, 3, 0, 1, 0));
  Img want = Mosaic(ImgOf(r), rc, 3);
  EXPECT_EQ(want.px, ImgOf(Layer_Record(o)).px);
  Obj_DeleteTree(rt);
  g_TreeRoots[kTreeLayer].root = saved;
}

}  // namespace

// Command 2's rotation slot from a scene: the slot's value picks the mode
// (10 + value), V1 the angle in degrees, and the turned picture goes to
// the second layer, as the rotation itself makes it from the same source.
TEST_F(Effects, RotationSlotTurnsIntoTheSecondLayer) {
  RunAll({{"rotate", 1, 180, 0, false, "src"},
          {"rotate", 2, 90, 0, false, "src"},
          {"rotate", 1, -90, 0, false, "src"}});
  struct Want {
    int32_t degrees;
    int mode;
    const char* what;
  };
  // Each slot value maps to mode 10 + value, and -90 is expected to turn the same way as 270.
  const Want wants[] = {{180, 11, "half turn"}, {90, 12, "quarter turn, mode 12"},
                        {270, 11, "a negative quarter turn is three quarters the other way"}};
  // tmp receives each reference turn made by Cg_Rotate from the same source layer.
  ObjNode* tmp = gfxtest::MakeLayer(root, "t", false, 1, 1, 0, 99);
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(0, Cg_Rotate(Find("src.1"), tmp, wants[i].degrees, 1, wants[i].mode));
    Expect(i + 1, ImgOf(Layer_Record(tmp)), wants[i].what);
  }
  // The turn moved the pixels: the half turn is not the source.
  EXPECT_NE(src.px, Out(1).px);
  EXPECT_EQ(src.px, ImgOf(Rec("src.1")).px);  // the source stays
}

// Scratch memory that cannot be had: the effects 2-7, the swirl and the
// scalers 41 and 51 report 104030 and leave both layers as they were.
TEST(CgScratch, AFailedScratchIsReportedAndChangesNothing) {
  gfxtest::InitGraphics();
  struct Case {
    const char* what;
    int effect;  // 0: the scaler `method`
    int method;
  };
  const Case cases[] = {{"box blur", 2, 0},     {"row mean", 3, 0},   {"column mean", 4, 0},
                        {"blur 5", 5, 0},       {"alpha blur", 6, 0}, {"alpha sums", 7, 0},
                        {"swirl", 39, 0},       {"method 41", 0, 41}, {"method 51", 0, 51}};
  for (const Case& c : cases) {
    // The fresh layers give every case the same starting pixels.
    ObjNode* a = gfxtest::MakeLayer(nullptr, "a", false, 6, 4, Px(10, 20, 30, 255));
    ObjNode* b = gfxtest::MakeLayer(nullptr, "b", false, 3, 3, Px(1, 2, 3, 4));
    LayerImage* ra = Layer_Record(a);
    LayerImage* rb = Layer_Record(b);
    // One pixel differs, so the source is not uniform, and any pixel movement in a would show in
    // the comparison.
    SetPx(ra, 2, 1, Px(200, 0, 0, 255));
    const Img beforeA = ImgOf(ra), beforeB = ImgOf(rb);
    ErrCapture errs;
    void* (*saved)(size_t) = g_GfxHooks.cgScratchAlloc;
    // This allocator always fails. The original is restored straight after the call, before any
    // check.
    g_GfxHooks.cgScratchAlloc = [](size_t) -> void* { return nullptr; };
    int r = c.effect ? Cg_ApplyEffect(c.effect, a, b, 0, 0, 5, 3, 3, 0, 1, 0)
                     : Cg_Scale(a, b, 0, 0, 500, 300, 1200, 800, 1, c.method);
    g_GfxHooks.cgScratchAlloc = saved;
    EXPECT_EQ(-1, r) << c.what;
    EXPECT_TRUE(errs.Has(104030)) << c.what;
    EXPECT_EQ(beforeA.px, ImgOf(ra).px) << c.what;
    EXPECT_EQ(beforeB.px, ImgOf(rb).px) << c.what;
    // The second layer keeps its 3 by 3 size, so a failed call does not resize it either.
    EXPECT_EQ(3u, rb->width) << c.what;
    // The quit flag is cleared before the next case and before later tests.
    g_RunFlags.quitRequested = 0;
    Obj_DeleteTree(a);
    Obj_DeleteTree(b);
  }
}
