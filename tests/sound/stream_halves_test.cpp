// An Ogg sound's halves, one after another, against one linear decode of
// the stream: across many halves and several loops, after a seek of a
// start and after a move of the decoder position (a resume), every sample
// is the stream's own.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "ogg_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/base.h"
#include "sound/sound_internal.h"
#include "sound/sound_ogg.h"
#include "support/sound_writer.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr size_t kHalfFrames = kRate / 2;

// A stereo Ogg sound held the way the sound thread holds it, without a
// device: the halves are read from the record after each refill.
class OggHalves : public ::testing::Test {
 protected:
  void SetUp() override {
    g_EngineOptions.soundMode = 1;
    // Noise-like content: a shifted or repeated stretch cannot match.
    sndfix::Pcm a = sndfix::Sine(kRate, 2, 331, 9000, 1700);
    sndfix::Pcm b = sndfix::Sine(kRate, 2, 1013, 5000, 1700);
    for (size_t i = 0; i < a.samples.size(); ++i) a.samples[i] = int16_t(a.samples[i] + b.samples[(i * 7) % b.samples.size()]);
    Hold(a);
  }
  // Encodes `pcm` and holds it as the sound's file image.
  void Hold(const sndfix::Pcm& pcm) {
    Snd_ReleaseBuffer(&rec);
    channels = pcm.channels;
    ogg = sndfix::WriteOgg(pcm);
    ref = OggLinearDecode(ogg);
    rec.kind = kSndKindOgg;
    rec.image.reset(static_cast<uint8_t*>(std::malloc(ogg.size())));
    std::memcpy(rec.image.get(), ogg.data(), ogg.size());
    rec.imageSize = uint32_t(ogg.size());
  }
  void TearDown() override {
    Snd_ReleaseBuffer(&rec);
    g_EngineOptions.soundMode = 0;
  }
  // The next `n` halves, appended to `got`.
  void Halves(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(Snd_Refill(&rec), 0);
      const auto* s = reinterpret_cast<const int16_t*>(rec.half.get());
      got.insert(got.end(), s, s + kHalfFrames * channels);
    }
  }
  // The end position in whole frames, as the decoder cuts it.
  size_t EndFrames() const { return size_t(int64_t(rec.endPos) * rec.avgBytes / 1000 / (2 * channels)); }
  // Appends frames [from, to) of the linear decode to `want`.
  void Expect(size_t from, size_t to) {
    want.insert(want.end(), ref.begin() + ptrdiff_t(from * channels), ref.begin() + ptrdiff_t(to * channels));
  }
  // The frames of `got` from `at` on must be `want`'s, to the sample.
  void Compare(size_t at, const char* what) {
    ASSERT_GE(got.size(), at * channels + want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[at * channels + i], want[i]) << what << ": frame " << i / channels << ", channel " << i % channels;
    }
  }
  std::string ogg;
  std::vector<int16_t> ref, got, want;
  size_t channels = 2;
  SoundRec rec;
};

TEST_F(OggHalves, LoopsOfManyHalvesAreTheStreamItself) {
  ASSERT_EQ(Snd_OpenOgg(&rec), 0);
  size_t total = EndFrames();
  ASSERT_LE(total, ref.size() / 2);
  ASSERT_GT(total + 50, ref.size() / 2);
  rec.loopPos = 300;
  ASSERT_EQ(Snd_SeekStart(&rec, 0), 0);
  Halves(14);  // 7 s: the first pass and four loops and more
  size_t loop = size_t(rec.loopPos) * kRate / 1000;
  Expect(0, total);
  while (want.size() < got.size()) Expect(loop, total);
  want.resize(got.size());
  Compare(0, "looping");
}

TEST_F(OggHalves, ASeekAndAMovedPositionGoOnFromThere) {
  ASSERT_EQ(Snd_OpenOgg(&rec), 0);
  size_t total = EndFrames();
  ASSERT_EQ(Snd_SeekStart(&rec, 0), 0);
  Halves(2);
  // A start at 500 ms, as a start request makes it: the halves before it
  // are dropped with what they carried.
  got.clear();
  rec.carried = 0;
  ASSERT_EQ(Snd_SeekStart(&rec, 500), 0);
  Halves(2);
  size_t at = size_t(500) * kRate / 1000;
  Expect(at, at + 2 * kHalfFrames);
  Compare(0, "after the seek");
  // The decoder position moved from outside, as a resume leaves it.
  got.clear();
  want.clear();
  rec.carried = 0;
  rec.decoderPos = 12345;
  rec.decodedBytes = 12345 * 4;
  Halves(3);
  Expect(12345, total);
  Compare(0, "after the move");
}

// Mono, and content the encoder overshoots past full scale, by halves
// against the library's own 16-bit decode: the saturated samples and the
// one-channel packing are the library's too.
struct SquareCase {
  uint16_t channels;
  int level;  // of a square wave, whose edges the codec overshoots
};
void PrintTo(const SquareCase& c, std::ostream* os) { *os << c.channels << " channel(s), level " << c.level; }
class OggSquare : public OggHalves, public testing::WithParamInterface<SquareCase> {};

TEST_P(OggSquare, HalvesAreTheLibrarysSamples) {
  const SquareCase c = GetParam();
  sndfix::Pcm sq;
  sq.channels = c.channels;
  sq.rate = kRate;
  for (size_t i = 0; i < kRate * 3 / 2; ++i) {
    int16_t v = int16_t((i / 50) % 2 ? c.level : -c.level);
    for (int k = 0; k < c.channels; ++k) sq.samples.push_back(k ? int16_t(-v) : v);
  }
  Hold(sq);
  size_t clipped = size_t(std::count_if(ref.begin(), ref.end(), [](int16_t v) { return v == 32767 || v == -32768; }));
  if (c.level == 32767) {
    ASSERT_GT(clipped, 100u) << "the stream should overshoot full scale";
  }
  ASSERT_EQ(Snd_OpenOgg(&rec), 0);
  ASSERT_EQ(Snd_SeekStart(&rec, 0), 0);
  Halves(2);
  Expect(0, 2 * kHalfFrames);
  Compare(0, "first second");
}

INSTANTIATE_TEST_SUITE_P(ChannelsAndLevels, OggSquare,
                         testing::Values(SquareCase{1, 9000}, SquareCase{1, 32767}, SquareCase{2, 32767}),
                         [](const testing::TestParamInfo<SquareCase>& i) {
                           return (i.param.channels == 1 ? std::string("Mono") : std::string("Stereo")) +
                                  (i.param.level == 32767 ? "Clipped" : "Quiet");
                         });

// The packing of the decoder's floats against literal samples: ties round
// to even, full scale saturates, so do values far past it (which a plain
// vector conversion would turn to the negative end), NaN is the negative
// end; on one, two and three channels, in the vector body and the tail.
TEST(OggPcm, FloatsPackAsTheLibraryRoundsThem) {
  const float q = 1.f / 32768.f;
  struct Case {
    float x;
    int16_t want;
  };
  const Case cases[] = {
      {0.f, 0},           {-0.f, 0},          {0.5f * q, 0},      {1.5f * q, 2},       {2.5f * q, 2},
      {-0.5f * q, 0},     {-1.5f * q, -2},    {-2.5f * q, -2},    {0.49f * q, 0},      {0.51f * q, 1},
      {1000.4f * q, 1000}, {-1000.6f * q, -1001}, {1.f, 32767},   {32766.5f * q, 32766}, {32767.4f * q, 32767},
      {-1.f, -32768},     {-32768.6f * q, -32768}, {2.f, 32767},  {-2.f, -32768},      {1e10f, 32767},
      {-1e10f, -32768},   {INFINITY, 32767},  {-INFINITY, -32768}, {NAN, -32768},     {1e-40f, 0},
  };
  const size_t n = std::size(cases);
  constexpr long kFrames = 19;  // two vectors of eight and a tail of three
  for (int channels : {1, 2, 3}) {
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(kFrames));
    std::vector<const float*> pcm;
    for (auto& p : planes) pcm.push_back(p.data());
    for (size_t shift = 0; shift < n; ++shift) {
      // Every case lands on every channel and on positions in both parts.
      auto at = [&](long j, int k) { return cases[(shift + size_t(j) * 3 + size_t(k) * 7) % n]; };
      for (long j = 0; j < kFrames; ++j)
        for (int k = 0; k < channels; ++k) planes[size_t(k)][size_t(j)] = at(j, k).x;
      std::vector<int16_t> out(size_t(kFrames * channels) + 1, 0x5555);
      Snd_FloatToPcm16(pcm.data(), channels, kFrames, out.data());
      for (long j = 0; j < kFrames; ++j)
        for (int k = 0; k < channels; ++k)
          ASSERT_EQ(out[size_t(j * channels + k)], at(j, k).want)
              << channels << " channel(s), frame " << j << ", channel " << k << ": " << at(j, k).x;
      ASSERT_EQ(out.back(), 0x5555) << "written past the frames";
    }
  }
}

}  // namespace
