// Frame files from fixture scenes: commands 107 to 109, the frames decoded
// against libjpeg's own decode of the same streams, and damaged files.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "cg_op_fixture.h"
#include "support/frame_writer.h"

using namespace cgtest;

namespace {

// libjpeg's decode of one stream: BGRA, or the grey channel.
struct JpegErr {
  // The error manager must stay the first member: the error_exit handler casts the libjpeg error
  // pointer, which points at pub, straight back to the whole JpegErr to reach jump.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
// Returns rows top to bottom with a pitch of width×4 bytes for BGRA or width bytes for grey. On
// any libjpeg error it returns an empty vector, and w and h are then left unset if the error came
// before start_decompress.
std::vector<uint8_t> Decode(const std::string& jpeg, bool grey, int* w, int* h) {
  jpeg_decompress_struct c;
  JpegErr err;
  c.err = jpeg_std_error(&err.pub);
  // The lambda captures nothing, so it converts to the plain function pointer libjpeg wants. It
  // jumps back to the setjmp below with value 1 instead of letting libjpeg's default handler exit
  // the process.
  err.pub.error_exit = [](j_common_ptr p) { std::longjmp(reinterpret_cast<JpegErr*>(p->err)->jump, 1); };
  std::vector<uint8_t> out;
  // setjmp returns 0 on the first pass and nonzero only after error_exit jumps here. The
  // decompressor is destroyed before the empty result goes back.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&c);
    return {};
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&c, TRUE);
  // The output colour space can only be chosen between read_header and start_decompress. The BGRA
  // form gives four bytes per pixel, in the same byte order as the layer's pixels.
  c.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
  jpeg_start_decompress(&c);
  *w = int(c.output_width), *h = int(c.output_height);
  size_t pitch = size_t(*w) * (grey ? 1 : 4);
  out.resize(pitch * size_t(*h));
  // Reads one scanline per call into the row at pitch × output_scanline, until libjpeg's scanline
  // counter reaches the height.
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = out.data() + pitch * c.output_scanline;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return out;
}

// Three frames of height 8 and widths 16, 24 and 32. Each frame's byte 2 of every BGRA pixel is
// set to 40×i (0, 40, 80), so the colour frames differ from one another. Each alpha picture has
// its frame's own size.
std::vector<framefix::Frame> Frames3() {
  std::vector<framefix::Frame> f;
  for (int i = 0; i < 3; i++) {
    imgfix::Picture c = imgfix::Pattern(16 + 8 * i, 8, false);
    for (size_t k = 0; k < c.bgra.size(); k += 4) c.bgra[k + 2] = uint8_t(40 * i);
    f.push_back({c, imgfix::Pattern(16 + 8 * i, 8, true)});
  }
  return f;
}

// A record outside the layer tree holding a frame file, with a node to
// show its frames through; both go at the end of the scope.
struct FrameLayer {
  LayerImage rec;
  ObjNode* node = nullptr;
  // attached keeps Cg_AttachFrameFile's result for the tests to check (0 on success). The node is
  // added to rec.sharers so the frame code can reach rec through it.
  explicit FrameLayer(const std::string& file) {
    attached = Cg_AttachFrameFile(&rec, reinterpret_cast<const uint8_t*>(file.data()), file.size(), "t");
    node = Obj_NewNode("t", 1, kObjKindLeaf, &rec);
    rec.sharers.push_back(node);
  }
  FrameLayer(const FrameLayer&) = delete;
  FrameLayer& operator=(const FrameLayer&) = delete;
  // The node's record pointer is cleared before the node is freed, because rec is a member of this
  // struct and not a separate allocation. The extra data and the pixels are released afterwards.
  ~FrameLayer() {
    node->record = nullptr;
    Obj_FreeNode(node);
    Obj_FreeExtraData(&rec);
    std::free(rec.pixels);
    rec.pixels = nullptr;
  }
  int attached = -1;
};

class CgFrame : public CgOpScene {
 protected:
  // Before the game loads, the scene loads layer f.1 from a 1×1 PNG, runs body's commands and
  // idles. The frame file is supplied as anim\clip.frm. Errors are captured only from the frame
  // that runs after Load.
  void Run(const std::function<void(fx::Scene&)>& body, const std::string& file) {
    fx::Scene& s = Main();
    LoadLayer(s, "f", 1, "cg\\dot.png");
    body(s);
    Idle(s);
    ASSERT_TRUE(Load({{"cg\\dot.png", imgfix::WritePng(imgfix::Solid(1, 1, 0xFF000000u), imgfix::PngKind::Rgb)},
                      {"anim\\clip.frm", file}}));
    errs = std::make_unique<ErrCapture>();
    Frames(1);
  }
  static fx::Arg Ix(int64_t v) { return {"frame", fx::Int(v)}; }
  std::unique_ptr<ErrCapture> errs;
};

TEST_F(CgFrame, FramesRoundTripThroughLibjpeg) {
  auto frames = Frames3();
  framefix::FrameFileOptions o;
  o.withAlpha = true;
  Run([](fx::Scene& s) {
    // The file is named with different case and a forward slash, yet it must be found: the test
    // asserts that no quit was requested.
    s.Cmd("frameload", {T("path", "f"), A("num", 1), T("file", "ANIM/Clip.frm"), A("frame", 1)});
  }, framefix::WriteFrameFile(frames, o));
  ASSERT_EQ(0, g_RunFlags.quitRequested.load());
  LayerImage* r = Rec("f.1");
  int w, h, aw, ah;
  // The reference frame is frame 1 (24×8), re-encoded at quality 95 and decoded by libjpeg. The
  // layer must match this decode bit for bit.
  std::vector<uint8_t> colour = Decode(imgfix::WriteJpeg(frames[1].colour, 95), false, &w, &h);
  std::vector<uint8_t> alpha = Decode(imgfix::WriteJpeg(frames[1].alpha, 95, true), true, &aw, &ah);
  ASSERT_EQ(24u, r->width);
  ASSERT_EQ(uint32_t(h), r->height);
  EXPECT_EQ(1, r->alphaMode);
  for (int i = 0; i < w * h; i++) {
    uint32_t want;
    std::memcpy(&want, colour.data() + size_t(i) * 4, 4);
    // memcpy reads the bytes B,G,R,A as the little-endian word 0xAARRGGBB. The mask keeps BGR and
    // puts the grey alpha sample into the top byte.
    want = (want & 0xFFFFFFu) | uint32_t(alpha[size_t(i)]) << 24;
    ASSERT_EQ(want, GetPx(r, i % w, i / w)) << i;
  }
  // And close to the picture written: a mean error of a few levels (the
  // colour planes are subsampled).
  double err = 0;
  // Sums 24×8×3 = 576 absolute channel differences against the source picture, and requires their
  // mean to stay under 4 levels.
  for (int i = 0; i < w * h; i++)
    for (int c = 0; c < 3; c++) err += std::abs(frames[1].colour.bgra[size_t(i) * 4 + c] - r->pixels[size_t(i) * 4 + c]);
  EXPECT_LT(err / (w * h * 3), 4.0);
}

TEST_F(CgFrame, IndexIsLimitedAndQueriesReportTheHeader) {
  framefix::FrameFileOptions o;
  // Three header values, one negative, to be read back through frameinfo's value1..value3.
  o.values[0] = 7, o.values[1] = -2, o.values[2] = 99;
  // Variable 1003 is a double, so value1 is written as a float. The other targets are integers.
  game.IntVar(1000).IntVar(1001).IntVar(1002).DoubleVar(1003).IntVar(1004);
  Run([](fx::Scene& s) {
    // Frame −5 is clamped to frame 0, which is why the layer ends up 16 wide.
    s.Cmd("frameload", {T("path", "f"), A("num", 1), T("file", "anim\\clip.frm"), A("frame", -5)});
    // Both frames and value2 are set here, and the variable receives the frame count 3.
    s.Cmd("frameinfo", {T("path", "f"), A("num", 1), {"target", fx::Var(1000)}, A("frames", 1), A("value2", 1)});
    s.Cmd("frameinfo", {T("path", "f"), A("num", 1), {"target", fx::Var(1001)}, A("value2", 1)});
    s.Cmd("frameinfo", {T("path", "f"), A("num", 1), {"target", fx::Var(1002)}, A("value3", 1)});
    s.Cmd("frameinfo", {T("path", "f"), A("num", 1), {"target", fx::Var(1003, '#')}, A("value1", 1)});
    s.Cmd("framefree", {T("path", "f"), A("num", 1)});
    // Freeing a second time is accepted without a report. The frameinfo call that follows gets 0
    // frames.
    s.Cmd("framefree", {T("path", "f"), A("num", 1)});
    s.Cmd("frameinfo", {T("path", "f"), A("num", 1), {"target", fx::Var(1004)}, A("frames", 1)});
  }, framefix::WriteFrameFile(Frames3(), o));
  ASSERT_EQ(0, g_RunFlags.quitRequested.load());
  EXPECT_EQ(16u, Rec("f.1")->width);  // frame 0
  // The file was written without alpha, so the layer gets alpha mode 0 and opaque alpha bytes.
  EXPECT_EQ(0, Rec("f.1")->alphaMode);
  EXPECT_EQ(0xFFu, GetPx(Rec("f.1"), 3, 3) >> 24);
  EXPECT_EQ(3, Var_GetIntElement(1000, 0));
  EXPECT_EQ(-2, Var_GetIntElement(1001, 0));
  EXPECT_EQ(99, Var_GetIntElement(1002, 0));
  EXPECT_EQ(7.0, Var_ReadFloatElement(1003, 0));
  EXPECT_EQ(0, Var_GetIntElement(1004, 0));
  EXPECT_EQ(nullptr, Cg_GetFrameSet(Rec("f.1")));
}

TEST_F(CgFrame, ShowFrameClampsToTheLastFrame) {
  FrameLayer f(framefix::WriteFrameFile(Frames3()));
  ASSERT_EQ(0, f.attached);
  // Index 1000 is past the last frame and is clamped to frame 2, which is 16+8×2 = 32 wide. The
  // call still returns 0.
  EXPECT_EQ(0, Cg_ShowFrame(f.node, 1000));
  EXPECT_EQ(32u, f.rec.width);
}

// Frames that share bytes of the file: frame 2 shows frame 0's streams
// again, and frame 1's colour stream is frame 0's alpha stream. Each
// stream is read from the file as written, however often it is shared.
TEST(CgFrameFile, StreamsSharedBetweenFramesDecodeForEachFrame) {
  gfxtest::InitGraphics();
  auto frames = Frames3();
  // Frame 1's colour stream is frame 0's 16×8 alpha stream, so frame 1's alpha must be 16×8 too
  // for the sizes to agree.
  frames[1].alpha = imgfix::Pattern(16, 8, true);  // the size of frame 0's alpha image
  framefix::FrameFileOptions o;
  o.withAlpha = true;
  // One entry per frame: −1 means the frame has its own streams, and 0 means it reuses frame 0's.
  o.sameStreamsAs = {-1, -1, 0};
  o.colourIsAlphaOfPrevious = {0, 1, 0};
  FrameLayer f(framefix::WriteFrameFile(frames, o));
  ASSERT_EQ(0, f.attached);
  int w, h, aw, ah;
  std::string alpha0 = imgfix::WriteJpeg(frames[0].alpha, 95, true);
  struct Want {
    int frame;
    std::string colour, alpha;
  } wants[] = {{0, imgfix::WriteJpeg(frames[0].colour, 95), alpha0},
               {1, alpha0, imgfix::WriteJpeg(frames[1].alpha, 95, true)},
               {2, imgfix::WriteJpeg(frames[0].colour, 95), alpha0},
               {0, imgfix::WriteJpeg(frames[0].colour, 95), alpha0}};
  for (const Want& want : wants) {
    ASSERT_EQ(0, Cg_ShowFrame(f.node, want.frame));
    // A grey stream decoded as BGRA comes out with equal B, G and R, which is the expected colour
    // for frame 1.
    std::vector<uint8_t> colour = Decode(want.colour, false, &w, &h);
    std::vector<uint8_t> alpha = Decode(want.alpha, true, &aw, &ah);
    ASSERT_FALSE(colour.empty());
    ASSERT_EQ(uint32_t(w), f.rec.width) << "frame " << want.frame;
    ASSERT_EQ(uint32_t(h), f.rec.height);
    for (int i = 0; i < w * h; i++) {
      uint32_t px;
      std::memcpy(&px, colour.data() + size_t(i) * 4, 4);
      px = (px & 0xFFFFFFu) | uint32_t(alpha[size_t(i)]) << 24;
      ASSERT_EQ(px, GetPx(&f.rec, i % w, i / w)) << "frame " << want.frame << " pixel " << i;
    }
  }
}

TEST_F(CgFrame, MissingLayerAndMissingFileAreReported) {
  Run([](fx::Scene& s) {
    s.Cmd("frameload", {T("path", "nolayer"), A("num", 1), T("file", "anim\\clip.frm")});
  }, framefix::WriteFrameFile(Frames3()));
  EXPECT_EQ(101250, errs->First());
}

TEST_F(CgFrame, FileFoundNowhere) {
  Run([](fx::Scene& s) {
    s.Cmd("frameload", {T("path", "f"), A("num", 1), T("file", "anim\\none.frm")});
  }, framefix::WriteFrameFile(Frames3()));
  EXPECT_TRUE(errs->Has(104060));
  EXPECT_EQ(104010, errs->Last());
}

TEST_F(CgFrame, StringTargetIsRefused) {
  game.TextVar(1000);
  Run([](fx::Scene& s) {
    s.Cmd("frameinfo", {T("path", "f"), A("num", 1), {"target", fx::Var(1000, '`')}, A("frames", 1)});
  }, framefix::WriteFrameFile(Frames3()));
  EXPECT_EQ(101140, errs->First());
}

// A frame that cannot be shown leaves the layer as it was: its pixels and
// its alpha mode, which the layer may have been given since the last frame
// (a fill can make it opaque, for one).
TEST(CgFrameFile, WithoutScratchForTheStreamTheLayerStays) {
  gfxtest::InitGraphics();
  for (bool withAlpha : {false, true}) {
    framefix::FrameFileOptions o;
    o.withAlpha = withAlpha;
    FrameLayer f(framefix::WriteFrameFile(Frames3(), o));
    ASSERT_EQ(0, f.attached);
    ASSERT_EQ(0, Cg_ShowFrame(f.node, 1));
    ASSERT_EQ(withAlpha ? 1 : 0, f.rec.alphaMode);
    // The alpha mode is flipped here to stand for a change made after frame 1 was shown, and a
    // failed show must not undo it.
    f.rec.alphaMode = withAlpha ? 0 : 1;
    // A snapshot of frame 1's 24×8×4 = 768 bytes.
    std::vector<uint8_t> before(f.rec.pixels, f.rec.pixels + f.rec.width * f.rec.height * 4);
    ErrCapture errs;
    void* (*saved)(size_t) = g_GfxHooks.cgScratchAlloc;
    // Every scratch request now fails. The hook is put back straight after the call, before any
    // assertion can return early.
    g_GfxHooks.cgScratchAlloc = [](size_t) -> void* { return nullptr; };
    int r = Cg_ShowFrame(f.node, 0);
    g_GfxHooks.cgScratchAlloc = saved;
    EXPECT_EQ(-1, r);
    EXPECT_TRUE(errs.Has(104030));
    ASSERT_EQ(24u, f.rec.width);
    EXPECT_EQ(before, std::vector<uint8_t>(f.rec.pixels, f.rec.pixels + before.size()));
    EXPECT_EQ(withAlpha ? 0 : 1, f.rec.alphaMode) << "alpha file " << withAlpha;
    // The reported error sets quitRequested, so it is cleared before the next pass and the next
    // test.
    g_RunFlags.quitRequested = 0;
  }
}

// Damaged headers are refused before any stream is touched.
TEST(CgFrameFile, HeaderChecks) {
  std::string good = framefix::WriteFrameFile(Frames3());
  auto check = [](std::string f) { return Cg_CheckFrameFile(reinterpret_cast<const uint8_t*>(f.data()), f.size()); };
  EXPECT_EQ(0, check(good));
  // One byte short of the 32 bytes that lead up to the tables.
  EXPECT_EQ(-1, check(good.substr(0, 31)));
  EXPECT_EQ(-1, check(good.substr(0, good.size() - 1)));  // last stream cut
  std::string zero = good, many = good, far = good, longer = good, over = good;
  // Tables offset 0 places a stream on top of the header.
  fx::PatchU32(over, framefile::kOffTables, 0);  // a stream over the tables
  fx::PatchU32(zero, framefile::kOffCount, 0);
  // A frame count far larger than the file could hold tables for.
  fx::PatchU32(many, framefile::kOffCount, 0x40000000);
  // An entry that reaches almost to the top of the 32-bit range, far beyond the file's end.
  fx::PatchU32(far, framefile::kOffTables + 4, 0xFFFFFFF0u);
  fx::PatchU32(longer, framefile::kOffTables + 12 + 8, 0xFFFFFFFFu);  // colour size 2
  for (auto* f : {&zero, &many, &far, &longer, &over}) EXPECT_EQ(-1, check(*f));
}

TEST(CgFrameFile, AnAlphaImageOfAnotherSizeIsLeftOut) {
  gfxtest::InitGraphics();
  auto frames = Frames3();
  // A 5×5 alpha against a 16×8 colour frame is ignored, so every alpha byte must stay 0xFF,
  // checked over all 128 pixels.
  frames[0].alpha = imgfix::Pattern(5, 5, true);
  framefix::FrameFileOptions o;
  o.withAlpha = true;
  FrameLayer f(framefix::WriteFrameFile(frames, o));
  ASSERT_EQ(0, f.attached);
  EXPECT_EQ(0, Cg_ShowFrame(f.node, 0));
  for (uint32_t i = 0; i < f.rec.width * f.rec.height; i++) EXPECT_EQ(0xFF, f.rec.pixels[i * 4 + 3]);
}

TEST(CgFrameFile, GreyColourFramesComeOutGrey) {
  gfxtest::InitGraphics();
  imgfix::Picture p = imgfix::Pattern(8, 8, false);
  // The pattern is written as a single-channel grey stream, in the same way as the alpha streams.
  std::string jpeg = imgfix::WriteJpeg(p, 95, true);
  // One frame written by hand around a grey stream.
  std::string f(8, '\0');
  // Eight zero bytes, a frame count of 1 and five zero words make 32 bytes. One table entry
  // follows, whose stream starts at 32+12 = 44, with a last word of 0.
  fx::PutU32(f, 1), fx::PutU32(f, 0), fx::PutU32(f, 0), fx::PutU32(f, 0), fx::PutU32(f, 0), fx::PutU32(f, 0);
  fx::PutU32(f, 44), fx::PutU32(f, uint32_t(jpeg.size())), fx::PutU32(f, 0);
  // The stream is scrambled in place before being appended, because the frame file holds its
  // streams in that form.
  Cg_ScrambleStream(reinterpret_cast<uint8_t*>(jpeg.data()), jpeg.size());
  f += jpeg;
  FrameLayer layer(f);
  ASSERT_EQ(0, layer.attached);
  EXPECT_EQ(0, Cg_ShowFrame(layer.node, 0));
  LayerImage& rec = layer.rec;
  ASSERT_EQ(8u, rec.width);
  for (uint32_t i = 0; i < 64; i++) {
    // A grey frame gives equal B and G bytes. G must stay within 10 levels of the source pattern's
    // green.
    EXPECT_EQ(rec.pixels[i * 4], rec.pixels[i * 4 + 1]);
    EXPECT_NEAR(p.bgra[i * 4 + 1], rec.pixels[i * 4 + 1], 10);
  }
}

}  // namespace
