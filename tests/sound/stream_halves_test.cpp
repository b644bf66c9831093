// An Ogg sound's halves, one after another, against one linear decode of
// the stream: across many halves and several loops, after a seek of a
// start and after a move of the decoder position (a resume), every sample
// is the stream's own.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "ogg_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "sound/sound_internal.h"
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
    ogg = sndfix::WriteOgg(a);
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
      got.insert(got.end(), s, s + kHalfFrames * 2);
    }
  }
  // The end position in whole frames, as the decoder cuts it.
  size_t EndFrames() const { return size_t(int64_t(rec.endPos) * rec.avgBytes / 1000 / 4); }
  // Appends frames [from, to) of the linear decode to `want`.
  void Expect(size_t from, size_t to) {
    want.insert(want.end(), ref.begin() + ptrdiff_t(from * 2), ref.begin() + ptrdiff_t(to * 2));
  }
  // The frames of `got` from `at` on must be `want`'s, to the sample.
  void Compare(size_t at, const char* what) {
    ASSERT_GE(got.size(), at * 2 + want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[at * 2 + i], want[i]) << what << ": frame " << i / 2 << (i % 2 ? " right" : " left");
    }
  }
  std::string ogg;
  std::vector<int16_t> ref, got, want;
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

}  // namespace
