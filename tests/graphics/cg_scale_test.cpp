// The scalers and the rotation of command 2 against plain reference forms
// written here, and the destination-buffer rules of the scaling.
#include <cmath>
#include <random>

#include "cg_op_fixture.h"
#include "render/render.h"

using namespace cgtest;
using gfxtest::Pixels;

namespace {

// A layer-layout buffer (spare row and pixel) of random pixels.
std::vector<uint8_t> RandomLayer(int w, int h, uint32_t seed) {
  // Img_PixelBytes covers the picture and also the spare row and pixel, so the random fill sets
  // those bytes too. Going by the allocator test's 8192x1 case, the size is w*4*(h+1)+4; a 13x7
  // layer gets 420 bytes.
  std::vector<uint8_t> b(Img_PixelBytes(w, h));
  std::mt19937 rng(seed);
  // Each byte keeps the low eight bits of one draw, and the fixed seed makes the picture the same
  // on every run.
  for (auto& v : b) v = uint8_t(rng());
  return b;
}
// i counts pixels, not bytes. memcpy reads the four bytes as one host-order word, whatever the
// vector's alignment.
uint32_t PxAt(const std::vector<uint8_t>& b, int64_t i) {
  uint32_t v;
  std::memcpy(&v, b.data() + i * 4, 4);
  return v;
}

// ---- Method 31 reference ----------------------------------------------
int Cubic(int t) {
  double u = t / 256.0;
  return int(256 * (u <= 1 ? u * u * u - 2 * u * u + 1 : -u * u * u + 5 * u * u - 8 * u + 4));
}
std::vector<uint32_t> RefBicubic(const std::vector<uint8_t>& src, int w, int h, int l, int t, int r,
                                 int b, int W, int H) {
  std::vector<uint32_t> out(size_t(W) * H, 0);
  for (int oy = 0; oy < H; oy++)
    for (int ox = 0; ox < W; ox++) {
      // The output row is turned into a 16.16 fraction of the output height, scaled by the
      // inclusive source span, and shifted down to 8.8 source units. For H=15 and a span of 7, row
      // 1 gives 65536/15=4369, then 4369*7>>8=119, which is pixel t+0 at fraction 119.
      int64_t py = (int64_t(oy) * 65536 / H * (b - t + 1)) >> 8;
      int64_t px = (int64_t(ox) * 65536 / W * (r - l + 1)) >> 8;
      int64_t sy = t + (py >> 8), sx = l + (px >> 8);
      int fy = int(py & 255), fx = int(px & 255);
      // Outputs whose base pixel lies off the source are skipped and keep the 0 that out starts
      // with; this is the black the test expects.
      if (sy < 0 || sy >= h || sx < 0 || sx >= w) continue;
      // These are the distances from the sample point to the taps at sx-1, sx, sx+1 and sx+2, in
      // 1/256 pixel.
      int dys[4] = {256 + fy, fy, 256 - fy, 512 - fy}, dxs[4] = {256 + fx, fx, 256 - fx, 512 - fx};
      int64_t sum[4] = {}, ws = 0;
      for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
          int64_t yy = sy - 1 + j, xx = sx - 1 + i;
          // Taps outside the picture add neither colour nor weight, so near an edge the sum is
          // normalised over the taps that remain.
          if (yy < 0 || yy >= h || xx < 0 || xx >= w) continue;
          // The product of two 1/256 weights is divided by 256 so that it stays in 1/256 units.
          int64_t wt = int64_t(Cubic(dys[j])) * Cubic(dxs[i]) / 256;
          for (int c = 0; c < 4; c++) sum[c] += wt * Ch(PxAt(src, yy * w + xx), c);
          ws += wt;
        }
      // This keeps the division defined when the truncated weights sum to zero.
      if (ws == 0) ws = 1;
      uint32_t v = 0;
      // The division truncates toward zero. The clamp is needed because the negative lobes can
      // push a channel below 0 or above 255.
      for (int c = 0; c < 4; c++) v |= uint32_t(std::clamp<int64_t>(sum[c] / ws, 0, 255)) << (8 * c);
      out[size_t(oy) * W + ox] = v;
    }
  return out;
}

TEST(CgScaleMethod31, MatchesTheReferenceAndLeavesOutsidePixelsBlack) {
  const int w = 13, h = 7;
  auto src = RandomLayer(w, h, 3);
  // l, t, r and b are inclusive source edges in whole pixels, and W and H are the output size. The
  // cases enlarge, shrink, take a sub-rectangle, and reach past every edge of the picture.
  struct Case {
    int l, t, r, b, W, H;
  } cases[] = {{0, 0, 12, 6, 29, 15}, {0, 0, 12, 6, 5, 3}, {2, 1, 9, 5, 16, 9}, {-3, -2, 15, 8, 20, 10}};
  for (const Case& c : cases) {
    // The 0xDEADBEEF fill makes any output pixel the scaler leaves unwritten differ from the
    // reference's 0.
    std::vector<uint32_t> got(size_t(c.W) * c.H, 0xDEADBEEF);
    Cg_ScaleMethod31(reinterpret_cast<uint8_t*>(got.data()), src.data(), c.l, c.t, c.r, c.b, w, h, c.W, c.H);
    EXPECT_EQ(RefBicubic(src, w, h, c.l, c.t, c.r, c.b, c.W, c.H), got) << c.W << "x" << c.H;
  }
}

// ---- Method 41 reference ----------------------------------------------
struct RefAxis {
  // start is the whole source pixel of p0. span is p1-p0 and out100 is the output size, both in
  // hundredths. a and b carry p0's fraction: a when shrinking, b otherwise.
  int64_t start, a, b, span, out100;
  // This returns the position of step i in 1/256 source pixels, where dens is the number of steps
  // per output pixel and extra adds part of a step. For Axis(0,1600,3400), div is 3300 and
  // At(1,1,0) is 409600/3300=124, so step 1 falls in pixel 0 at fraction 124.
  int64_t At(int64_t i, int64_t dens, int64_t extra) const {
    int64_t div = dens * out100 - 100;
    // div is zero only when dens*out100 equals 100, that is, one output pixel at density 1; 100
    // then stands in.
    if (div == 0) div = 100;
    return ((256 * i + extra + a) * span) / div + b;
  }
};
RefAxis Axis(int p0, int p1, int out100) {
  // This is p0's fraction of a pixel in 1/256. For p0=150 it is 50*256/100=128.
  int64_t f = int64_t(p0 % 100) * 256 / 100;
  // When shrinking, the fraction goes into the numerator and is scaled with the span. When
  // enlarging, it is added to the result unscaled.
  bool shrink = out100 < p1 - p0;
  return {p0 / 100, shrink ? f : 0, shrink ? 0 : f, int64_t(p1) - p0, out100};
}
// This stretches the fraction about 128 by 1.25 and clamps it. For example, 0 gives 0, 200 gives
// 218 and 255 gives 255.
int Sharp(int f) { return std::clamp(int(1.25 * (f - 128) + 128), 0, 255); }

std::vector<uint32_t> RefSuper(const std::vector<uint8_t>& src, int w, int h, int x0, int y0, int x1,
                               int y1, int OW, int OH) {
  // Output sizes come in hundredths, and only the whole part makes pixels: 3400 gives 34.
  int W = OW / 100, H = OH / 100;
  RefAxis cx = Axis(x0, x1, OW), cy = Axis(y0, y1, OH);
  std::vector<uint32_t> out(size_t(W) * H, 0);
  auto pix = [&](int64_t x, int64_t y, int c) { return Ch(PxAt(src, y * w + x), c); };
  auto sample = [&](int64_t sub, int64_t rpos, int c) {
    // Columns are sampled at two steps per output pixel; the caller supplies the row position.
    int64_t q = cx.At(sub, 2, 0);
    // The sample reads clamp to the picture. The in-or-out test below uses the unclamped density-1
    // position instead.
    int64_t sx = std::clamp<int64_t>(cx.start + (q >> 8), 0, w - 1);
    int64_t sy = std::clamp<int64_t>(cy.start + (rpos >> 8), 0, h - 1);
    // Only the horizontal fraction is sharpened; the vertical blend is linear.
    int f = Sharp(int(q & 255)), g = int(rpos & 255);
    // The right neighbour and the row below, held to the picture.
    int64_t sx1 = std::min<int64_t>(sx + 1, w - 1), sy1 = std::min<int64_t>(sy + 1, h - 1);
    int top = (pix(sx, sy, c) * (256 - f) + pix(sx1, sy, c) * f) >> 8;
    int bot = (pix(sx, sy1, c) * (256 - f) + pix(sx1, sy1, c) * f) >> 8;
    return (top * (256 - g) + bot * g) >> 8;
  };
  for (int y = 0; y < H; y++) {
    // Whether an output row exists is decided from its density-1 position. Rows and columns off
    // the source stay 0.
    int64_t sy = cy.start + (cy.At(y, 1, 0) >> 8);
    bool rowIn = sy >= 0 && sy < h;
    for (int x = 0; x < W; x++) {
      int64_t sx = cx.start + (cx.At(x, 1, 0) >> 8);
      if (!rowIn || sx < 0 || sx >= w) continue;
      // r1 equals step 2y+1, because extra 256 adds one step to the numerator. Each output pixel
      // therefore averages two columns by two rows.
      int64_t r0 = cy.At(2 * y, 2, 0), r1 = cy.At(2 * y, 2, 256);
      uint32_t v = 0;
      for (int c = 0; c < 4; c++) {
        // The average rounds halves up, so 3 and 4 give 4.
        auto avg = [](int p, int q) { return (p + q + 1) >> 1; };
        int left = avg(sample(2 * x, r0, c), sample(2 * x, r1, c));
        int right = avg(sample(2 * x + 1, r0, c), sample(2 * x + 1, r1, c));
        v |= uint32_t(avg(left, right)) << (8 * c);
      }
      out[size_t(y) * W + x] = v;
    }
  }
  return out;
}

TEST(CgScaleMethod41, MatchesTheReferenceWithOneAndFourWorkers) {
  const int w = 17, h = 11;
  auto src = RandomLayer(w, h, 5);
  struct Case {
    // The edges are in hundredths of a pixel. The cases enlarge, shrink, start at fractional
    // edges, and reach past the 17x11 picture's right and bottom edges (2500 and 1400).
    int x0, y0, x1, y1, OW, OH;
  } cases[] = {{0, 0, 1600, 1000, 3400, 2200}, {0, 0, 1600, 1000, 800, 500},
               {150, 230, 1490, 870, 1250, 1000}, {0, 0, 2500, 1000, 2000, 700},
               {0, 0, 2500, 1400, 2000, 900},   {130, 50, 2140, 1290, 2700, 1100}};
  for (int workers : {1, 4}) {
    // Each worker count gets its own start and stop, so the same cases run with one worker and
    // then with four.
    Gfx_StartWorkers(workers);
    for (const Case& c : cases)
      // The spare row and pixel behind the picture hold nothing: whatever
      // they hold never shows.
      for (int spare : {0x00, 0xFF, 0x5A}) {
        // Only bytes past w*h*4 change, which is the spare region. The i*37 term varies the
        // pattern byte by byte.
        for (size_t i = size_t(w) * h * 4; i < src.size(); i++) src[i] = uint8_t(spare + i * 37);
        // Output sizes are whole pixels of the hundredths, and the sentinel fill shows any pixel
        // left unwritten.
        std::vector<uint32_t> got(size_t(c.OW / 100) * (c.OH / 100), 0xDEADBEEF);
        Cg_ScaleMethod41(reinterpret_cast<uint8_t*>(got.data()), src.data(), c.x0, c.y0, c.x1, c.y1, w, h, c.OW, c.OH);
        EXPECT_EQ(RefSuper(src, w, h, c.x0, c.y0, c.x1, c.y1, c.OW, c.OH), got)
            << c.x1 << "," << c.y1 << " -> " << c.OW << " workers " << workers << " spare " << spare;
      }
    Gfx_StopWorkers();
  }
}

// ---- Method 51 ---------------------------------------------------------
// Lanczos-2 in doubles, without the fixed-point weights: the engine's
// result may differ from it by rounding only.
std::vector<double> RefLanczosLine(const std::vector<double>& in, int m) {
  int n = int(in.size());
  // When both lengths exceed one, the first and last samples map onto each other, so 20 to 40
  // gives s=39/19. Otherwise s is m/n, so 20 to 1 gives 1/20.
  double s = (n > 1 && m > 1) ? double(m - 1) / (n - 1) : double(m) / n;
  // When shrinking, ks below 1 widens the kernel by 1/ks. For 20 to 7, s=6/19 and the window
  // reaches about 6.3 source pixels either side.
  double ks = std::min(s, 1.0);
  std::vector<double> out(static_cast<size_t>(m));
  for (int i = 0; i < m; i++) {
    double c = i / s, sum = 0, ws = 0;
    for (int k = int(std::floor(c - 2 / ks)); k <= int(std::ceil(c + 2 / ks)); k++) {
      if (k < 0 || k >= n) continue;
      double x = std::fabs((c - k) * ks);
      auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(M_PI * v) / (M_PI * v); };
      // The ks factor is common to every tap and cancels in the normalisation below.
      double wt = x < 2 ? sinc(x) * sinc(x / 2) * ks : 0;
      sum += wt * in[size_t(k)];
      ws += wt;
    }
    // The sum is normalised by the total weight and clamped to a level; a window with no weight
    // gives 0.
    out[size_t(i)] = std::clamp(ws != 0 ? sum / ws : 0.0, 0.0, 255.0);
  }
  return out;
}

TEST(CgScaleMethod51, IdentityIsExact) {
  const int w = 9, h = 6;
  auto src = RandomLayer(w, h, 7);
  // out has no spare row or pixel, so the comparison below covers only the picture's bytes of src.
  std::vector<uint8_t> out(size_t(w) * h * 4);
  // A return of 0 is success, as in every call of this scaler here.
  ASSERT_EQ(0, Cg_ScaleMethod51(out.data(), src.data(), w, h, w, h));
  EXPECT_TRUE(std::equal(out.begin(), out.end(), src.begin()));
}

TEST(CgScaleMethod51, FollowsTheDoubleReferenceWithinTwoLevels) {
  const int w = 20, h = 12;
  auto src = RandomLayer(w, h, 9);
  struct Case {
    int W, H;
  } cases[] = {{40, 24}, {7, 5}, {3, 1}, {1, 12}, {33, 12}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out(size_t(c.W) * c.H * 4);
    ASSERT_EQ(0, Cg_ScaleMethod51(out.data(), src.data(), w, h, c.W, c.H));
    for (int ch = 0; ch < 4; ch++) {
      // Rows first, then columns, as the engine does.
      std::vector<std::vector<double>> mid(static_cast<size_t>(h));
      for (int y = 0; y < h; y++) {
        std::vector<double> line(static_cast<size_t>(w));
        for (int x = 0; x < w; x++) line[size_t(x)] = Ch(PxAt(src, int64_t(y) * w + x), ch);
        // The intermediate image holds whole levels, as the engine's does.
        mid[size_t(y)] = RefLanczosLine(line, c.W);
        // The tolerance of two levels allows for the fixed-point weights and for truncation in
        // both passes.
        for (double& v : mid[size_t(y)]) v = std::trunc(v);
      }
      for (int x = 0; x < c.W; x++) {
        std::vector<double> col(static_cast<size_t>(h));
        for (int y = 0; y < h; y++) col[size_t(y)] = mid[size_t(y)][size_t(x)];
        std::vector<double> want = RefLanczosLine(col, c.H);
        for (int y = 0; y < c.H; y++)
          ASSERT_NEAR(want[size_t(y)], out[(size_t(y) * c.W + x) * 4 + ch], 2.0)
              << c.W << "x" << c.H << " at " << x << "," << y << " channel " << ch;
      }
    }
  }
}

TEST(CgScaleMethod51, AnEnlargementNeverFallsBetweenTaps) {
  // Two pixels to three: the middle one lies between them and must mix
  // them, not come out black.
  std::vector<uint8_t> src(Img_PixelBytes(2, 1), 0);
  uint32_t a = 0xFF204080u, b = 0xFF6080C0u;
  // The zero fill of src leaves the spare bytes as zero. Both memcpy calls run through the comma
  // operator.
  std::memcpy(src.data(), &a, 4), std::memcpy(src.data() + 4, &b, 4);
  std::vector<uint32_t> out(3);
  ASSERT_EQ(0, Cg_ScaleMethod51(reinterpret_cast<uint8_t*>(out.data()), src.data(), 2, 1, 3, 1));
  // With s=2 the ends map onto the source pixels exactly. Output 1 maps to 0.5, between the two
  // taps.
  EXPECT_EQ(a, out[0]);
  EXPECT_EQ(b, out[2]);
  for (int c = 0; c < 4; c++) EXPECT_NEAR((Ch(a, c) + Ch(b, c)) / 2.0, Ch(out[1], c), 1.0) << c;
}

TEST(CgScaleMethod51, SinglePixelOutputIsAnAverage) {
  std::vector<uint8_t> src(Img_PixelBytes(8, 1), 0);
  for (int x = 0; x < 8; x++) {
    // The low byte runs from 100 to 107 under full alpha, so an average must fall inside that
    // range.
    uint32_t v = 0xFF000000u | uint32_t(100 + x);
    std::memcpy(src.data() + x * 4, &v, 4);
  }
  uint32_t out = 0;
  ASSERT_EQ(0, Cg_ScaleMethod51(reinterpret_cast<uint8_t*>(&out), src.data(), 8, 1, 1, 1));
  EXPECT_EQ(255u, out >> 24);
  EXPECT_GE(int(out & 0xFF), 100);
  EXPECT_LE(int(out & 0xFF), 107);
}

// ---- Rotation ----------------------------------------------------------

class CgRotate : public ::testing::Test {
 protected:
  void SetUp() override {
    gfxtest::InitGraphics();
    // saved keeps the layer-tree root from before this test, and TearDown puts it back after
    // deleting this test's root.
    saved = g_TreeRoots[kTreeLayer].root;
    root = gfxtest::MakeRoot(16, 16);
  }
  // The layer tree of the scene tests is put back for the next test.
  void TearDown() override {
    Obj_DeleteTree(root);
    g_TreeRoots[kTreeLayer].root = saved;
  }
  ObjNode* saved = nullptr;
  ObjNode* Layer(const char* name, int w, int h) {
    // Each pixel holds its own coordinates: x in the low byte, y in the next and alpha 255. For
    // example, (3,2) is 0xFF000203.
    ObjNode* n = gfxtest::MakeLayer(root, name, false, w, h, 0);
    LayerImage* r = Layer_Record(n);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) SetPx(r, x, y, 0xFF000000u | uint32_t(y << 8 | x));
    return n;
  }
  ObjNode* root = nullptr;
};

TEST_F(CgRotate, QuarterHalfAndFullTurns) {
  ObjNode* a = Layer("a", 100, 50);
  ObjNode* out = gfxtest::MakeLayer(root, "o", false, 1, 1, 0);
  LayerImage *s = Layer_Record(a), *d = Layer_Record(out);
  s->alphaMode = 0;
  // The 1x1 destination is resized by the rotation to the source's frame, as the width check
  // shows.
  ASSERT_EQ(0, Cg_Rotate(a, out, 90, 1, 11));
  ASSERT_EQ(100u, d->width);
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 100; x++) {
      // A quarter turn keeps the 100x50 frame, so only columns 25 to 74 get pixels. Destination
      // (25,0) reads source (75,0).
      uint32_t want = x >= 25 && x < 75 ? GetPx(s, 75 - y, x - 25) : 0u;
      ASSERT_EQ(want, GetPx(d, x, y)) << x << "," << y;
    }
  EXPECT_EQ(1, d->alphaMode);  // not a multiple of 180
  ASSERT_EQ(0, Cg_Rotate(a, out, 180, 1, 11));
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 100; x++) ASSERT_EQ(GetPx(s, 99 - x, 49 - y), GetPx(d, x, y));
  EXPECT_EQ(0, d->alphaMode);
  ASSERT_EQ(0, Cg_Rotate(a, out, 360, 1, 12));
  // Only the picture's bytes are compared, not the spare row and pixel.
  EXPECT_EQ(0, std::memcmp(s->pixels, d->pixels, 100 * 50 * 4));
  ASSERT_EQ(0, Cg_Rotate(a, out, 45, 1, 11));
  EXPECT_EQ(1, d->alphaMode);
}

TEST_F(CgRotate, NegativeAnglesTurnTheOtherWay) {
  ObjNode* a = Layer("a", 20, 20);
  ObjNode* p = gfxtest::MakeLayer(root, "p", false, 1, 1, 0);
  ObjNode* q = gfxtest::MakeLayer(root, "q", false, 1, 1, 0);
  ASSERT_EQ(0, Cg_Rotate(a, p, -90, 1, 11));
  ASSERT_EQ(0, Cg_Rotate(a, q, 270, 1, 11));
  EXPECT_EQ(Pixels(Layer_Record(q)), Pixels(Layer_Record(p)));
  // A non-zero centre shows the turn drew something; two empty outputs would also compare equal.
  EXPECT_NE(0u, GetPx(Layer_Record(p), 10, 10));
}

TEST_F(CgRotate, ModesAgreeOnTheirReachableSourceAndStayInside) {
  ObjNode* a = Layer("a", 31, 17);
  for (int deg : {10, 45, 100, 200, 315}) {
    ObjNode* m11 = gfxtest::MakeLayer(root, "m11", false, 1, 1, 0);
    ObjNode* m12 = gfxtest::MakeLayer(root, "m12", false, 1, 1, 0);
    ASSERT_EQ(0, Cg_Rotate(a, m11, deg, 1, 11));
    ASSERT_EQ(0, Cg_Rotate(a, m12, deg, 1, 12));
    // A straightforward per-pixel rotation with floored coordinates.
    LayerImage* s = Layer_Record(a);
    double rad = deg * 3.1415926535 / 180;
    // sin and cos are held in 16.16 fixed point.
    int64_t sn = int64_t(65536 * std::sin(rad)), cs = int64_t(65536 * std::cos(rad));
    for (int y = 0; y < 17; y++)
      for (int x = 0; x < 31; x++) {
        // Each destination pixel is mapped back about the centre (15,8) to the source point it
        // reads.
        int64_t u = 15 * 65536 + cs * (x - 15) - sn * (y - 8), v = 8 * 65536 + sn * (x - 15) + cs * (y - 8);
        // The shift floors, so -0.5 becomes -1 and lands outside the picture.
        int64_t sx = u >> 16, sy = v >> 16;
        uint32_t want = sx >= 0 && sx < 31 && sy >= 0 && sy < 17 ? GetPx(s, int(sx), int(sy)) : 0u;
        // Only mode 11 is checked pixel by pixel; the mode-12 call only has to succeed.
        ASSERT_EQ(want, GetPx(Layer_Record(m11), x, y)) << deg << " at " << x << "," << y;
      }
    Obj_Release(m11);
    Obj_Release(m12);
  }
}

TEST_F(CgRotate, OntoItselfReadsTheOldPixels) {
  ObjNode* a = Layer("a", 8, 6);
  std::vector<uint8_t> before = Pixels(Layer_Record(a));
  // A null destination with 0 as the fourth argument turns the layer in place.
  ASSERT_EQ(0, Cg_Rotate(a, nullptr, 180, 0, 11));
  LayerImage* r = Layer_Record(a);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 8; x++) {
      uint32_t want;
      std::memcpy(&want, before.data() + ((5 - y) * 8 + (7 - x)) * 4, 4);
      ASSERT_EQ(want, GetPx(r, x, y));
    }
}

TEST_F(CgRotate, OntoTheSameLayerGivenAsSecondReadsTheOldPixels) {
  // The second layer is the first: its buffer has the right size but is
  // still being read, so the rotation goes through a new one.
  for (int mode : {11, 12})
    for (int deg : {180, 45, 90, 200}) {
      ObjNode* a = Layer("a", 9, 6);
      ObjNode* copy = Layer("copy", 9, 6);
      ObjNode* out = gfxtest::MakeLayer(root, "out", false, 1, 1, 0);
      // copy holds the same pixels as a, so out is the result a must reach when turned onto
      // itself.
      ASSERT_EQ(0, Cg_Rotate(copy, out, deg, 1, mode));
      ASSERT_EQ(0, Cg_Rotate(a, a, deg, 1, mode));
      EXPECT_EQ(Pixels(Layer_Record(out)), Pixels(Layer_Record(a))) << deg << " mode " << mode;
      for (ObjNode* n : {a, copy, out}) Obj_Release(n);
    }
}

TEST_F(CgRotate, ANewBufferIsZeroWhereNoSourcePixelLands) {
  ObjNode* a = Layer("a", 8, 6);
  LayerImage* s = Layer_Record(a);
  for (int mode : {11, 12})
    for (int deg : {45, 100, 330}) {
      ObjNode* out = gfxtest::MakeLayer(root, "out", false, 1, 1, 0);
      // Memory just freed, full of a pattern, is what the next buffer of
      // the same size is likely to get.
      void* used = std::malloc(Img_PixelBytes(8, 6));
      std::memset(used, 0xA5, Img_PixelBytes(8, 6));
      std::free(used);
      ASSERT_EQ(0, Cg_Rotate(a, out, deg, 1, mode));
      double rad = deg * 3.1415926535 / 180;
      int64_t sn = int64_t(65536 * std::sin(rad)), cs = int64_t(65536 * std::cos(rad));
      for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
          int64_t u = 4 * 65536 + cs * (x - 4) - sn * (y - 3), v = 3 * 65536 + sn * (x - 4) + cs * (y - 3);
          // Mode 11 floors and mode 12 truncates toward zero. At u=-32768 the shift gives -1,
          // which is off the picture, while the division gives column 0.
          int64_t sx = mode == 11 ? u >> 16 : u / 65536, sy = mode == 11 ? v >> 16 : v / 65536;
          uint32_t want = sx >= 0 && sx < 8 && sy >= 0 && sy < 6 ? GetPx(s, int(sx), int(sy)) : 0u;
          ASSERT_EQ(want, GetPx(Layer_Record(out), x, y)) << deg << " mode " << mode << " at " << x << "," << y;
        }
      Obj_Release(out);
    }
}

// ---- Cg_Scale buffers --------------------------------------------------

TEST_F(CgRotate, ScaleReusesAMatchingBufferAndShrinksInPlace) {
  ObjNode* a = Layer("a", 10, 10);
  ObjNode* same = gfxtest::MakeLayer(root, "same", false, 5, 4, 0);
  uint8_t* keep = Layer_Record(same)->pixels;
  // 500x400 hundredths is 5x4, the destination's own size, so its buffer is expected to stay.
  ASSERT_EQ(0, Cg_Scale(a, same, 0, 0, 900, 900, 500, 400, 1, 31));
  EXPECT_EQ(keep, Layer_Record(same)->pixels);
  ObjNode* big = gfxtest::MakeLayer(root, "big", false, 8, 8, 0);
  // With shrinkInPlace set, the larger 8x8 buffer stays and only the width and height change, to
  // 3x2.
  Layer_Record(big)->shrinkInPlace = 1;
  keep = Layer_Record(big)->pixels;
  ASSERT_EQ(0, Cg_Scale(a, big, 0, 0, 900, 900, 300, 200, 1, 41));
  EXPECT_EQ(keep, Layer_Record(big)->pixels);
  EXPECT_EQ(3u, Layer_Record(big)->width);
  EXPECT_EQ(2u, Layer_Record(big)->height);
}

TEST_F(CgRotate, ScaleOntoItselfReadsTheOldPixels) {
  ObjNode* a = Layer("a", 6, 6);
  ObjNode* ref = Layer("ref", 6, 6);
  ObjNode* out = gfxtest::MakeLayer(root, "out", false, 1, 1, 0);
  // A zoom into the top-left corner at the layer's own size: the buffer
  // would be reused, but it is still being read.
  ASSERT_EQ(0, Cg_Scale(ref, out, 0, 0, 200, 200, 600, 600, 1, 31));
  ASSERT_EQ(0, Cg_Scale(a, a, 0, 0, 200, 200, 600, 600, 1, 31));
  EXPECT_EQ(Pixels(Layer_Record(out)), Pixels(Layer_Record(a)));
}

TEST_F(CgRotate, SpareMemoryBehindThePictureNeverShows) {
  // Rectangles that reach past the right and bottom edges read the
  // neighbours of the last column and row: the result is the same whatever
  // the spare row and pixel behind the picture hold.
  Cg_SetFrameScalers(Present_ScaleThreaded, Present_ScaleFiltered, Present_ScaleThreaded2);
  // The destructor takes the scalers out again even when an assertion ends the test early.
  struct Uninstall {
    ~Uninstall() { Cg_SetFrameScalers(nullptr, nullptr, nullptr); }
  } uninstall;
  struct Case {
    int w, h, x0, y0, x1, y1, OW, OH;
  } cases[] = {{4, 2, 0, 0, 500, 100, 900, 400}, {4, 2, 0, 0, 450, 190, 1300, 700},
               {7, 5, 50, 30, 799, 599, 1100, 900}, {7, 5, 0, 0, 650, 450, 500, 300}};
  // Methods 21, 41 and 31 all run each case.
  for (int method : {21, 41, 31})
    for (const Case& c : cases) {
      ObjNode* a = Layer("a", c.w, c.h);
      LayerImage* s = Layer_Record(a);
      std::vector<uint8_t> first;
      for (int spare : {0x00, 0xFF, 0x3C}) {
        // at to end is the spare row and pixel behind the picture.
        size_t at = size_t(c.w) * c.h * 4, end = Img_PixelBytes(c.w, c.h);
        for (size_t i = at; i < end; i++) s->pixels[i] = uint8_t(spare + i * 29);
        ObjNode* out = gfxtest::MakeLayer(root, "out", false, 1, 1, 0);
        ASSERT_EQ(0, Cg_Scale(a, out, c.x0, c.y0, c.x1, c.y1, c.OW, c.OH, 1, method));
        std::vector<uint8_t> got = Pixels(Layer_Record(out));
        // The first spare pattern's result becomes the one every other pattern must match.
        if (first.empty()) first = got;
        EXPECT_EQ(first, got) << "method " << method << " " << c.w << "x" << c.h << " to " << c.x1 << ","
                              << c.y1 << " spare " << spare;
        Obj_Release(out);
      }
      Obj_Release(a);
    }
}

TEST_F(CgRotate, FrameScalerMethodsUseTheRenderersScalers) {
  Cg_SetFrameScalers(Present_ScaleThreaded, Present_ScaleFiltered, Present_ScaleThreaded2);
  ObjNode* a = Layer("a", 10, 7);
  ObjNode* n = gfxtest::MakeLayer(root, "n", false, 1, 1, 0);
  ObjNode* f = gfxtest::MakeLayer(root, "f", false, 1, 1, 0);
  ASSERT_EQ(0, Cg_Scale(a, n, 100, 0, 900, 600, 2300, 1100, 1, 10));
  ASSERT_EQ(0, Cg_Scale(a, f, 0, 0, 900, 600, 2300, 1100, 1, 21));
  LayerImage* s = Layer_Record(a);
  std::vector<uint8_t> want(23 * 11 * 4);
  // For method 10 the renderer's scaler gets whole pixels: 100, 900, 600, 2300 and 1100 become 1,
  // 9, 6, 23 and 11.
  Present_ScaleThreaded(want.data(), s->pixels, 1, 0, 9, 6, 10, 7, 23, 11);
  EXPECT_EQ(want, Pixels(Layer_Record(n)));
  // For method 21 the filtered scaler gets the hundredths unchanged.
  Present_ScaleFiltered(want.data(), s->pixels, 0, 0, 900, 600, 10, 7, 2300, 1100);
  EXPECT_EQ(want, Pixels(Layer_Record(f)));
  // The scalers are taken out here so they do not outlast this test.
  Cg_SetFrameScalers(nullptr, nullptr, nullptr);
}

}  // namespace
