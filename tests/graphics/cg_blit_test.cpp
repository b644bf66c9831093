// Command 2's blits and canvas changes: the clip, each blit from a fixture
// scene against the pixel rows it must use, the cross-fade's weights, and
// crop and extend.
#include "cg_op_fixture.h"

using namespace cgtest;

namespace {

// Tests the blit and canvas operations of command 2 at two levels. The clip and blend-table
// helpers are called directly and checked against worked numbers. The CgBlit fixture writes a
// script that loads each picture twice, as the layer the commands change and as a "ref" copy that
// keeps the old pixels, then supplies the image files, runs one frame and rebuilds the wanted
// pixels from the copies with the same `g_PixelOps` row functions. CgSelfBlit calls the operations
// directly with the written layer also passed as a read one, and compares the result with the one
// from separate layers.
TEST(CgClip, EdgeCases) {
  // The six wanted values are the `g_BlitRect` fields in order: source x, source y, canvas x,
  // canvas y, width and height of the clipped rectangle. For the first case, dx -10 gives source x
  // 10, canvas x 0 and width 90, and dy 90 leaves 100 - 90 = 10 rows.
  struct Case {
    int cw, ch, sw, sh, dx, dy;
    int32_t want[6];
  } cases[] = {
      {100, 100, 100, 100, -10, 90, {10, 0, 0, 90, 90, 10}},  // bits 4 and 2
      {100, 100, 20, 20, 5, 7, {0, 0, 5, 7, 20, 20}},         // inside
      {50, 40, 100, 100, -10, -20, {10, 20, 0, 0, 50, 40}},   // all four sides
      {50, 40, 10, 10, 45, 35, {0, 0, 45, 35, 5, 5}},         // right and bottom
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Cg_ClipBlitRect(c.cw, c.ch, c.sw, c.sh, c.dx, c.dy));
    for (int i = 0; i < 6; i++) EXPECT_EQ(c.want[i], g_BlitRect[i]) << c.dx << "," << c.dy << " field " << i;
  }
  // An offset equal to the canvas width puts the source wholly to the right, so nothing overlaps
  // and the clip refuses.
  EXPECT_FALSE(Cg_ClipBlitRect(50, 40, 10, 10, 50, 0));
  // The 10-wide source at -10 ends exactly at column 0, so no column lands on the canvas.
  EXPECT_FALSE(Cg_ClipBlitRect(50, 40, 10, 10, -10, 0));
}

TEST(CgBlendTable, WeightsStayInsideTheRowsRange) {
  int32_t w[256];
  // Levels and gradients go past 0..256 on purpose, so that clamping is exercised as well as the
  // plain range.
  for (int level : {1, 2, 100, 256})
    for (int grad : {-300, 0, 3, 100, 255, 256, 1000}) {
      Cg_BuildBlendTable(level, grad, w);
      for (int i = 0; i < 256; i++) ASSERT_TRUE(w[i] >= 0 && w[i] <= 256) << level << " " << grad << " " << i;
    }
  // Gradient 256 gives a hard step: with level 100 the weight is 0 up to index 155 and the full
  // 256 from 156 on.
  Cg_BuildBlendTable(100, 256, w);
  EXPECT_EQ(0, w[155]);
  EXPECT_EQ(256, w[156]);
  Cg_BuildBlendTable(100, 0, w);
  EXPECT_EQ(101, w[0]);  // gradient 0: level + 1 everywhere
  EXPECT_EQ(101, w[255]);
}

class CgBlit : public CgOpScene {
 protected:
  // Loads a (6 x 5, alpha varied), b (8 x 7, opaque), m (6 x 5 mask) and
  // the canvas c (8 x 7, opaque), runs the instructions, returns the
  // layers' pixels from before (loaded again as copies) for checking.
  void Run(const std::vector<Args>& cmds) {
    fx::Scene& s = Main();
    // Each image is loaded as `n.1` and again as `refn.1`; the commands write only the `n` layers,
    // so the ref layers keep the pixels from before.
    for (const char* n : {"a", "b", "m", "c"}) {
      LoadLayer(s, n, 1, std::string("cg\\") + n + ".png");
      LoadLayer(s, std::string("ref") + n, 1, std::string("cg\\") + n + ".png");
    }
    // Commands run in the order given, so a later one reads what an earlier one wrote, as the crop
    // and fill tests rely on.
    for (const Args& a : cmds) s.Cmd("cgop", a);
    Idle(s);
    imgfix::Picture mask = imgfix::Pattern(6, 5, false);
    // The script is written before the files are supplied, and both must exist before `Frames`
    // runs it.
    ASSERT_TRUE(Load({{"cg\\a.png", imgfix::WritePng(imgfix::Pattern(6, 5, true))},
                      {"cg\\b.png", imgfix::WritePng(imgfix::Solid(8, 7, 0xFF336699u), imgfix::PngKind::Rgb)},
                      {"cg\\m.png", imgfix::WritePng(mask, imgfix::PngKind::Rgb)},
                      {"cg\\c.png", imgfix::WritePng(imgfix::Solid(8, 7, 0xFF102030u), imgfix::PngKind::Rgb)}}));
    Frames(1);
    // A nonzero quit flag here means a command stopped the game, so the pixel checks would be
    // meaningless.
    ASSERT_EQ(0, g_RunFlags.quitRequested.load());
  }
  // The canvas row that a blit of `image` at (dx, dy) must produce with
  // `row` over every clipped row.
  Img Expected(const char* canvas, const char* image, int dx, int dy,
               const std::function<void(uint8_t*, const uint8_t*, size_t)>& row) {
    LayerImage *c = Rec(canvas), *s = Rec(image);
    Img want = ImgOf(c);
    // When nothing overlaps the wanted canvas is the old one, unchanged.
    if (!Cg_ClipBlitRect(int(c->width), int(c->height), int(s->width), int(s->height), dx, dy)) return want;
    std::vector<int32_t> r(g_BlitRect, g_BlitRect + 6);
    // Worked case: `a` (6 x 5) at (3, -2) on the 8 x 7 canvas gives source (0, 2), canvas (3, 0),
    // width 5 and 3 rows; each row is 5 pixels of 4 bytes, taken from source row 2 + y.
    for (int y = 0; y < r[5]; y++)
      row(reinterpret_cast<uint8_t*>(&want.At(r[2], r[3] + y)),
          s->pixels + (size_t(r[1] + y) * s->width + size_t(r[0])) * 4, size_t(r[4]) * 4);
    return want;
  }
};

// The copy goes into `c` by `over`; the blit into `b` uses `overScaled` at the full weight 256. At
// (-1, 4), `b` gets source column 1 onward in 5 columns and the first 3 rows.
TEST_F(CgBlit, CopyAndSourceAlphaBlits) {
  Run({{T("path", "a"), A("num", 1), T("path2", "c"), A("num2", 1), A("copy", 1), A("left", 3), A("top", -2)},
       {T("path", "a"), A("num", 1), T("path2", "b"), A("num2", 1), A("blit", 1), A("left", -1), A("top", 4)}});
  Img wantC = Expected("refc.1", "refa.1", 3, -2, [](uint8_t* d, const uint8_t* s, size_t n) { g_PixelOps.over(d, s, n); });
  EXPECT_EQ(wantC.px, ImgOf(Rec("c.1")).px);
  Img wantB = Expected("refb.1", "refa.1", -1, 4,
                       [](uint8_t* d, const uint8_t* s, size_t n) { g_PixelOps.overScaled(d, s, 256, n); });
  EXPECT_EQ(wantB.px, ImgOf(Rec("b.1")).px);
  // After the copy of the alpha-varied picture, the canvas is marked as having alpha.
  EXPECT_EQ(1, Rec("c.1")->alphaMode);
}

TEST_F(CgBlit, OpacityBlitMixesIntoTheThirdLayer) {
  // `v1` 99 turns into the cross-fade weight 100 below, one more than the value given.
  Run({{T("path", "a"), A("num", 1), T("path2", "b"), A("num2", 1), T("path3", "c"), A("num3", 1),
        A("blitalpha", 1), A("v1", 99), A("left", 2), A("top", 1)}});
  LayerImage *b = Rec("refb.1"), *a = Rec("refa.1");
  Img want = ImgOf(Rec("refc.1"));
  ASSERT_TRUE(Cg_ClipBlitRect(8, 7, 6, 5, 2, 1));
  // The background `b` is read at the offset (2, 1), while the image `a` is read from its own
  // top-left; the 6 x 5 picture fits entirely, so every row has 6 pixels.
  for (int y = 0; y < g_BlitRect[5]; y++)
    g_PixelOps.crossFade(reinterpret_cast<uint8_t*>(&want.At(2, 1 + y)),
                         b->pixels + (size_t(1 + y) * 8 + 2) * 4, a->pixels + size_t(y) * 6 * 4, 100,
                         size_t(g_BlitRect[4]) * 4);
  EXPECT_EQ(want.px, ImgOf(Rec("c.1")).px);
}

TEST_F(CgBlit, CrossFadeEndsCopyAndTheMiddleFollowsTheMask) {
  auto fade = [](int v1, int v2, int canvas) {
    return Args{T("path", "a"), A("num", 1), T("path2", "b"), A("num2", 1), T("path3", "m"), A("num3", 1),
                T("path4", "c"), A("num4", canvas), A("crossfade", 1), A("v1", v1), A("v2", v2),
                A("left", 1), A("top", 1)};
  };
  fx::Scene& s = Main();
  // Three canvases, `c.1` to `c.3`, take the three fades so that each result can be checked on its
  // own.
  for (int i = 1; i <= 3; i++) LoadLayer(s, "c", i, "cg\\c.png");
  (void)s;
  // `v1` 0 and 255 with gradient 0 are the two ends that copy one picture; `v1` 100 with gradient
  // 64 blends each pixel by the mask.
  Run({fade(0, 0, 1), fade(255, 0, 2), fade(100, 64, 3)});
  LayerImage *a = Rec("refa.1"), *b = Rec("refb.1"), *m = Rec("refm.1");
  Img c0 = ImgOf(Rec("refc.1"));
  Img first = c0, second = c0, mid = c0;
  int32_t w[256];
  // Level 101 is the `v1` of 100 plus one, matching the table the command builds for the middle
  // fade.
  Cg_BuildBlendTable(101, 64, w);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 6; x++) {
      uint32_t pa = GetPx(a, x, y), pb = GetPx(b, x, y);
      // The first picture, 6 x 5, placed at (1, 1), lies wholly inside the 8 x 7 canvas.
      first.At(x + 1, y + 1) = pa;
      // The weight is looked up by the mask pixel's low byte, which `Pattern` varies.
      int wt = w[GetPx(m, x, y) & 0xFF];
      uint32_t v = 0;
      // Each channel moves from `a` toward `b` by weight/256: a = 200, b = 100, w = 64 give 200 -
      // ((100 * 64) >> 8) = 175; w 0 keeps `a`.
      for (int c = 0; c < 4; c++) v |= uint32_t(Ch(pa, c) - (((Ch(pa, c) - Ch(pb, c)) * wt) >> 8)) << (8 * c);
      mid.At(x + 1, y + 1) = v;
    }
  // The second image is copied whole, as far as the canvas reaches.
  for (int y = 1; y < 7; y++)
    for (int x = 1; x < 8; x++) second.At(x, y) = GetPx(b, x - 1, y - 1);
  EXPECT_EQ(first.px, ImgOf(Rec("c.1")).px);
  EXPECT_EQ(second.px, ImgOf(Rec("c.2")).px);
  EXPECT_EQ(mid.px, ImgOf(Rec("c.3")).px);
}

TEST_F(CgBlit, BlitsReadOnlyWhereEveryImageHasPixels) {
  // The mask (1 x 1 after the crop) is far smaller than the images: the
  // fade stays inside it instead of reading past its end.
  Run({{T("path", "m"), A("num", 1), A("negative", 1), A("left", 0), A("top", 0), A("right", 0), A("bottom", 0)},
       {T("path", "b"), A("num", 1), T("path2", "a"), A("num2", 1), T("path3", "m"), A("num3", 1),
        T("path4", "c"), A("num4", 1), A("crossfade", 1), A("v1", 100)}});
  Img c = ImgOf(Rec("c.1")), before = ImgOf(Rec("refc.1"));
  // Only pixel (0, 0) lies inside the 1 x 1 mask, so only it may change; every other pixel must
  // match the copy from before.
  EXPECT_NE(before.At(0, 0), c.At(0, 0));
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 8; x++)
      if (x || y) {
        EXPECT_EQ(before.At(x, y), c.At(x, y)) << x << "," << y;
      }
}

TEST_F(CgBlit, KeepDifferentAndKeepEqual) {
  // `path2` names the written layer: `b` against its own copy, `a` against its own copy, and `c`
  // against `b`.
  Run({{T("path", "refb"), A("num", 1), T("path2", "b"), A("num2", 1), A("keepdiff", 1), A("left", 0), A("top", 0)},
       {T("path", "refa"), A("num", 1), T("path2", "a"), A("num2", 1), A("keepequal", 1), A("left", 0), A("top", 0)},
       {T("path", "refb"), A("num", 1), T("path2", "c"), A("num2", 1), A("keepequal", 1), A("left", 0), A("top", 0)}});
  for (uint32_t p : ImgOf(Rec("b.1")).px) EXPECT_EQ(0u, p);            // all equal: cleared
  EXPECT_EQ(ImgOf(Rec("refa.1")).px, ImgOf(Rec("a.1")).px);              // all equal: kept
  for (uint32_t p : ImgOf(Rec("c.1")).px) EXPECT_EQ(0u, p);            // all differ: cleared
}

TEST_F(CgBlit, CropTrimsTheChosenSidesToTheOpaqueBox) {
  // The first fill makes the canvas fully transparent; the second makes the box from (2, 1) to (4,
  // 5) opaque again, 3 x 5 pixels.
  Run({{T("path", "c"), A("num", 1), A("fillalpha", 1), A("v1", 0)},
       {T("path", "c"), A("num", 1), A("fillalpha", 1), A("v1", 255), A("left", 2), A("top", 1), A("right", 4), A("bottom", 5)},
       {T("path", "c"), A("num", 1), T("path2", "all"), A("num2", 1), A("crop", 1), A("v1", 15)},
       {T("path", "c"), A("num", 1), T("path2", "none"), A("num2", 1), A("crop", 1), A("v1", 0)},
       {T("path", "c"), A("num", 1), T("path2", "left"), A("num2", 1), A("crop", 1), A("v1", 2)},
       {T("path", "b"), A("num", 1), A("fillalpha", 1), A("v1", 0)},
       {T("path", "b"), A("num", 1), T("path2", "empty"), A("num2", 1), A("crop", 1), A("v1", 15)}});
  EXPECT_EQ(3u, Rec("all.1")->width);
  EXPECT_EQ(5u, Rec("all.1")->height);
  EXPECT_EQ(GetPx(Rec("c.1"), 2, 1), GetPx(Rec("all.1"), 0, 0));
  EXPECT_EQ(8u, Rec("none.1")->width);
  EXPECT_EQ(7u, Rec("none.1")->height);
  EXPECT_EQ(6u, Rec("left.1")->width);
  EXPECT_EQ(7u, Rec("left.1")->height);
  // Nothing opaque: a single pixel, taken inside the image.
  EXPECT_EQ(1u, Rec("empty.1")->width);
  EXPECT_EQ(1u, Rec("empty.1")->height);
}

TEST_F(CgBlit, ExtendAddsKeyColouredMarginsAndCuts) {
  // Margins of 10 on both sides give 8 + 10 + 10 = 28 columns; negative values cut instead, 8 - 2
  // = 6 and 7 - 3 = 4.
  Run({{T("path", "b"), A("num", 1), T("path2", "wide"), A("num2", 1), A("extend", 1), A("left", 10), A("right", 10)},
       {T("path", "b"), A("num", 1), T("path2", "cut"), A("num2", 1), A("extend", 1), A("left", -2), A("bottom", -3)}});
  LayerImage* w = Rec("wide.1");
  EXPECT_EQ(28u, w->width);
  EXPECT_EQ(7u, w->height);
  // The key-coloured margins make the widened layer one with alpha, while the cut layer keeps
  // `b`'s opaque mode.
  EXPECT_EQ(1, w->alphaMode);
  EXPECT_EQ(kCgKeyColour, GetPx(w, 0, 3));
  EXPECT_EQ(kCgKeyColour, GetPx(w, 27, 6));
  EXPECT_EQ(0xFF336699u, GetPx(w, 10, 0));
  LayerImage* c = Rec("cut.1");
  EXPECT_EQ(6u, c->width);
  EXPECT_EQ(4u, c->height);
  EXPECT_EQ(0, c->alphaMode);
}

TEST_F(CgBlit, ExtendToNothingIsRefused) {
  fx::Scene& s = Main();
  LoadLayer(s, "b", 1, "cg\\b.png");
  // A bottom of -7 on a 7-row image would leave no rows.
  s.Cmd("cgop", {T("path", "b"), A("num", 1), A("extend", 1), A("bottom", -7)});
  Idle(s);
  ASSERT_TRUE(Load({{"cg\\b.png", imgfix::WritePng(imgfix::Solid(8, 7, 0xFF336699u), imgfix::PngKind::Rgb)}}));
  Frames(1);
  EXPECT_EQ(7u, Rec("b.1")->height);  // unchanged
}

TEST_F(CgBlit, ExtendTooTallIsRefused) {
  fx::Scene& s = Main();
  LoadLayer(s, "b", 1, "cg\\b.png");
  // 7 + 8190 = 8197 rows passes the size limit that also gives 100010 for an 8193-wide group.
  s.Cmd("cgop", {T("path", "b"), A("num", 1), A("extend", 1), A("bottom", 8190)});
  Idle(s);
  ASSERT_TRUE(Load({{"cg\\b.png", imgfix::WritePng(imgfix::Solid(8, 7, 0xFF336699u), imgfix::PngKind::Rgb)}}));
  ErrCapture errs;
  Frames(1);
  EXPECT_TRUE(errs.Has(100010));
  EXPECT_EQ(7u, Rec("b.1")->height);
}

}  // namespace

// ---- A layer drawn onto itself ----------------------------------------

// Every operation that writes one of the layers it reads, run with the
// written layer also given as a read one, must give what it gives when the
// read layer is a separate copy: the old pixels, whatever the offset.
class CgSelfBlit : public ::testing::Test {
 protected:
  void SetUp() override {
    gfxtest::InitGraphics();
    // The layer tree's root is saved before a 16 x 16 one replaces it; `TearDown` deletes the test
    // tree and puts the saved root back, in that order.
    saved_ = g_TreeRoots[kTreeLayer].root;
    root_ = gfxtest::MakeRoot(16, 16);
  }
  void TearDown() override {
    Obj_DeleteTree(root_);
    g_TreeRoots[kTreeLayer].root = saved_;
  }
  // Picture k: every pixel distinct, alpha and blue varied (the blits by
  // source alpha and the mask read them); picture 3 repeats each row once,
  // so that a comparison one row down finds equal pixels.
  ObjNode* Picture(int k, int16_t opacity) {
    // The serial makes each layer name new, so pictures made in the same test never collide.
    ObjNode* n = gfxtest::MakeLayer(root_, "p" + std::to_string(serial_++), false, kW, kH, 0);
    LayerImage* r = Layer_Record(n);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        // For picture 3, rows 2n and 2n + 1 get the same value, so a shift of one row compares
        // equal pixels.
        int v = k == 3 ? y / 2 : y;
        SetPx(r, x, y, gfxtest::Px(uint8_t(x * 40 + v * 9 + k * 70), uint8_t(v * 30 + k), uint8_t(x + 16 * v),
                                   uint8_t(x * 37 + v * 11 + k * 50)));
      }
    r->opacity = opacity;
    return n;
  }
  static constexpr int kW = 6, kH = 5;
  ObjNode* root_ = nullptr;
  ObjNode* saved_ = nullptr;
  int serial_ = 0;
};

struct SelfCase {
  const char* name;
  int roles[4];  // the picture each argument shows; equal roles share a layer
  // How many entries of `roles` and of the layer array the case uses.
  int args;
  int canvas;    // the argument that is written
  // Given to every picture of the case, so blits that scale by the source opacity are covered too.
  int16_t opacity;
  // Returns 0 when the operation succeeded; the test asserts this for both runs.
  int (*run)(ObjNode* const* l, int32_t dx, int32_t dy);
};
const SelfCase kSelfCases[] = {
    {"copy", {0, 0}, 2, 1, 256, [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_CopyRect(l[0], l[1], dx, dy); }},
    {"copy at opacity", {0, 0}, 2, 1, 160,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_CopyRect(l[0], l[1], dx, dy); }},
    {"blit", {0, 0}, 2, 1, 256, [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_BlitCopy(l[0], l[1], dx, dy); }},
    {"blit at opacity", {0, 0}, 2, 1, 90,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_BlitCopy(l[0], l[1], dx, dy); }},
    {"opacity blit into the image", {0, 1, 0}, 3, 2, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_BlitOpacity(l[0], l[1], l[2], dx, dy, 77); }},
    {"opacity blit into the background", {0, 1, 1}, 3, 2, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_BlitOpacity(l[0], l[1], l[2], dx, dy, 77); }},
    {"cross-fade copying the first", {0, 1, 2, 0}, 4, 3, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_BlitCrossFade(l[0], l[1], l[2], l[3], dx, dy, 0, 0); }},
    {"cross-fade copying the second", {0, 1, 2, 1}, 4, 3, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_BlitCrossFade(l[0], l[1], l[2], l[3], dx, dy, 255, 0); }},
    {"cross-fade into the first", {0, 1, 2, 0}, 4, 3, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_BlitCrossFade(l[0], l[1], l[2], l[3], dx, dy, 100, 64); }},
    {"cross-fade into the mask", {0, 1, 2, 2}, 4, 3, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_BlitCrossFade(l[0], l[1], l[2], l[3], dx, dy, 100, 64); }},
    {"keep different", {0, 0}, 2, 1, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_KeepDifferent(l[0], l[1], dx, dy, 0); }},
    {"keep different, rows repeated", {3, 3}, 2, 1, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_KeepDifferent(l[0], l[1], dx, dy, 0); }},
    {"keep equal, rows repeated", {3, 3}, 2, 1, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_KeepEqual(l[0], l[1], dx, dy, 0); }},
    {"cross-fade into the second", {0, 1, 2, 1}, 4, 3, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_BlitCrossFade(l[0], l[1], l[2], l[3], dx, dy, 100, 64); }},
    // The operations without an offset take the offset as a rectangle's
    // corner or a canvas margin; the second layer receives the result.
    {"mirror effect into the second", {0, 0}, 2, 1, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_ApplyEffect(11, l[0], l[1], dx & 3, dy & 3, 5, 4, 0, 0, 1, 0); }},
    {"mosaic effect into the second", {0, 0}, 2, 1, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_ApplyEffect(20, l[0], l[1], 0, dy & 3, 5 - (dx & 3), 4, 2, 0, 1, 0); }},
    {"threshold effect into the second", {0, 0}, 2, 1, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_ApplyEffect(19, l[0], l[1], dx & 3, dy & 3, 5, 4, 128, 0, 1, 0); }},
    {"extend into the second", {0, 0}, 2, 1, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) { return Cg_ExtendCanvas(l[0], l[1], 1, dx, 1, dy, 2); }},
    {"crop into the second", {0, 0}, 2, 1, 256,
     [](ObjNode* const* l, int32_t dx, int32_t dy) {
       // A transparent frame of the offset's width around the first image
       // gives the crop something to trim.
       LayerImage* r = Layer_Record(l[0]);
       // The frame is 0, 1 or 2 pixels wide, one for each odd offset coordinate.
       int w = int(r->width), h = int(r->height), m = (dx & 1) + (dy & 1);
       for (int y = 0; y < h; y++)
         for (int x = 0; x < w; x++)
           if (x < m || y < m || x >= w - m || y >= h - m) SetPx(r, x, y, GetPx(r, x, y) & 0xFFFFFFu);
       return Cg_CropCanvas(l[0], l[1], 1, 15);
     }},
};

std::vector<uint32_t> Words(const LayerImage* r) {
  // Rows are read as tightly packed, 4 bytes per pixel, matching how the rest of this file indexes
  // pixels.
  std::vector<uint32_t> w(size_t(r->width) * r->height);
  std::memcpy(w.data(), r->pixels, w.size() * 4);
  return w;
}

TEST_F(CgSelfBlit, ReadsThePixelsFromBeforeTheBlit) {
  // The offsets shift by rows, by columns, diagonally, backwards and not at all, so both overlap
  // directions are covered.
  const int32_t offsets[][2] = {{0, 2}, {0, 1}, {2, 0}, {1, 1}, {-1, -1}, {-2, 1}, {0, 0}};
  for (const SelfCase& c : kSelfCases)
    for (const auto& o : offsets) {
      // Once with the layers shared as the roles say, once with a fresh
      // layer for every argument.
      ObjNode* shared[4] = {Picture(0, c.opacity), Picture(1, c.opacity), Picture(2, c.opacity),
                            Picture(3, c.opacity)};
      ObjNode* self[4] = {};
      ObjNode* apart[4] = {};
      // With roles {0, 0}, `self` passes the same layer twice, so the operation writes the layer
      // it reads; `apart` gets a separate copy of picture 0 for each argument.
      for (int i = 0; i < c.args; i++) {
        self[i] = shared[c.roles[i]];
        apart[i] = Picture(c.roles[i], c.opacity);
      }
      ASSERT_EQ(0, c.run(apart, o[0], o[1]));
      ASSERT_EQ(0, c.run(self, o[0], o[1]));
      // Only the written argument is compared; with separate layers its result uses the old pixels
      // by construction.
      EXPECT_EQ(Words(Layer_Record(apart[c.canvas])), Words(Layer_Record(self[c.canvas])))
          << c.name << " at " << o[0] << "," << o[1];
    }
}

TEST_F(CgSelfBlit, WithoutScratchForTheCopyNothingIsDrawn) {
  ObjNode* a = Picture(0, 256);
  std::vector<uint32_t> before = Words(Layer_Record(a));
  ErrCapture errs;
  void* (*saved)(size_t) = g_GfxHooks.cgScratchAlloc;
  // The hook is made to fail, so the copy of a layer onto itself has no scratch buffer to hold the
  // old pixels.
  g_GfxHooks.cgScratchAlloc = [](size_t) -> void* { return nullptr; };
  int r = Cg_CopyRect(a, a, 0, 2);
  // The real allocator is put back right after the call, before the checks, so later tests get it.
  g_GfxHooks.cgScratchAlloc = saved;
  EXPECT_EQ(-1, r);
  EXPECT_TRUE(errs.Has(104030));
  EXPECT_EQ(before, Words(Layer_Record(a)));
  // Clears the quit flag the reported error may have set, so later tests start with a running
  // game.
  g_RunFlags.quitRequested = 0;
}
