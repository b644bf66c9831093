// The mixer against a straightforward reference mix: every voice resampled
// frame by frame at a 32.32 position with linear interpolation, scaled by
// its Q16 gains in 64 bits, summed and clipped. The device's mixer takes
// shorter paths (a voice at the device's own rate is not interpolated at
// all); its output, cursors and played counts must be the reference's to
// the sample, over formats, rates, pans, volumes, loop ends, one-shots,
// fades and rate changes in the middle of a play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/av/audio.h"

namespace {

// The reference advances every voice against this output rate, so a voice whose frequency equals
// it moves exactly one frame (1 << 32) per output frame and never lands between frames.
constexpr uint32_t kDev = kAudioDeviceRate;

// Turns hundredths of a decibel into a Q16 amplitude gain as 10^(mB/2000), clamped to silence at
// or below the minimum and to unity (65536) at or above 0. Example: -600 gives 65536 × 10^-0.3 ≈
// 32845.9, rounded to 32846.
int32_t RefGain(int32_t mB) {
  if (mB <= kAudioVolumeMin) return 0;
  if (mB >= 0) return 65536;
  return int32_t(std::lround(65536.0 * std::pow(10.0, double(mB) / 2000.0)));
}

// One voice of the reference: the bytes, the format and the cursor.
struct RefVoice {
  // Interleaved sample bytes exactly as copied into the device's buffer.
  std::vector<uint8_t> data;
  PlatAudioFormat fmt;
  uint32_t frames = 0, freq = 0;
  int32_t volume = 0, pan = 0;
  bool playing = false, looping = false;
  // pos is a 32.32 frame position: the high half is the frame index, the low half the fraction
  // toward the next frame. wraps counts passes over the end, including the single one that ends a
  // one-shot, so played frames are wraps × frames + the current frame.
  uint64_t pos = 0, wraps = 0;

  // 8-bit samples are unsigned around 128 and scaled by 256 into the 16-bit range (0x00 gives
  // -32768, 0xFF gives 32512); 16-bit samples are put together little-endian byte by byte, so the
  // host's byte order does not matter.
  int32_t Sample(uint32_t i, int c) const {
    if (fmt.bits == 8) return (int32_t(data[size_t(i) * fmt.channels + size_t(c)]) - 128) * 256;
    const uint8_t* p = data.data() + (size_t(i) * fmt.channels + size_t(c)) * 2;
    return int32_t(int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8));
  }
  // frac is a fraction of 2^32; the product is taken in 64 bits and shifted back, which rounds
  // toward minus infinity. Example: a = 0, b = 1000, frac = 2^31 gives 500.
  static int32_t Lerp(int32_t a, int32_t b, uint32_t frac) {
    return a + int32_t((int64_t(b - a) * int64_t(frac)) >> 32);
  }
  // Adds n stereo frames of this voice into acc without clipping. A positive pan lowers only the
  // left channel and a negative pan only the right; volume -300 with pan -2500 gives left -300 and
  // right -2800.
  void Mix(std::vector<int32_t>& acc, size_t n) {
    if (!playing) return;
    int32_t left = volume + (pan > 0 ? -pan : 0), right = volume + (pan < 0 ? pan : 0);
    int32_t gl = volume <= kAudioVolumeMin ? 0 : RefGain(left);
    int32_t gr = volume <= kAudioVolumeMin ? 0 : RefGain(right);
    // At freq = kDev / 2 the step is 2^31, half a frame per output frame.
    uint64_t step = (uint64_t(freq) << 32) / kDev, end = uint64_t(frames) << 32;
    // A mono voice reads channel 0 for both outputs.
    int last = fmt.channels - 1;
    for (size_t i = 0; i < n; ++i) {
      uint32_t idx = uint32_t(pos >> 32), frac = uint32_t(pos);
      // On the last frame a loop interpolates toward frame 0, while a one-shot holds the last
      // frame.
      uint32_t nxt = idx + 1 < frames ? idx + 1 : (looping ? 0 : idx);
      int32_t l = Lerp(Sample(idx, 0), Sample(nxt, 0), frac);
      int32_t r = Lerp(Sample(idx, last), Sample(nxt, last), frac);
      acc[2 * i] += int32_t((int64_t(l) * gl) >> 16);
      acc[2 * i + 1] += int32_t((int64_t(r) * gr) >> 16);
      pos += step;
      // A one-shot stops at its end: one wrap is counted, the cursor goes back to 0 and the rest
      // of this render gets nothing from it. A loop may pass the end several times in one output
      // frame when a step is longer than the whole buffer, so pos / end counts every pass.
      if (pos >= end) {
        if (!looping) {
          playing = false;
          wraps += 1;
          pos = 0;
          return;
        }
        wraps += pos / end;
        pos %= end;
      }
    }
  }
};

// A change to a voice between two renders.
struct Change {
  // A change is applied before the first render that starts at or after this frame. With renders
  // of 441, a change at 5000 lands at frame 5292.
  size_t at;        // after this many frames of the case
  int32_t volume;   // kKeep: unchanged
  int32_t pan;
  uint32_t freq;    // 0: unchanged
};
// The device refuses a volume of 1, so it cannot clash with a volume that a case really sets.
constexpr int32_t kKeep = 1;

struct MixCase {
  const char* what;
  uint16_t channels, bits;
  uint32_t rate;       // the format's rate
  uint32_t frames;     // in the buffer
  uint32_t startFrame;
  bool looping;
  int32_t volume, pan;
  uint32_t freq;       // 0: the format's rate
  // Each copy starts 37 frames further on, modulo the buffer length, and gets its own noise seed.
  int voices;          // copies of the voice, each a little further on
  std::vector<Change> changes;
  std::vector<size_t> renders;  // frames per render call
};

// Full-scale noise with the extremes in it, the same for every run.
std::vector<uint8_t> Noise(size_t bytes, uint32_t seed) {
  // A linear congruential generator whose top byte is kept, so each seed always gives the same
  // bytes.
  std::vector<uint8_t> d(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    d[i] = uint8_t(seed >> 24);
  }
  // In the 8-bit formats the same four bytes are the unsigned extremes 0 and 255 and the values
  // either side of the midpoint.
  if (bytes >= 4) d[0] = 0x00, d[1] = 0x80, d[2] = 0xFF, d[3] = 0x7F;  // -32768, 32767
  return d;
}

class MixerReference : public ::testing::Test {
 protected:
  void SetUp() override {
    int32_t r = -1;
    dev = PlatAudio_Open(PlatAudioBackend::Null, &r);
    ASSERT_TRUE(dev);
  }
  // The buffers belong to the test body and are released before this closes the device.
  void TearDown() override { PlatAudio_Close(dev); }
  PlatSoundDevice* dev = nullptr;
};

TEST_F(MixerReference, EveryPathGivesTheReferenceMixToTheSample) {
  // The sizes are uneven, down to 17 frames, so ends and wraps fall in the middle of a render and
  // the cursors are compared after calls of many lengths.
  const std::vector<size_t> steady = {441, 1024, 3000, 17, 2048};
  const std::vector<MixCase> cases = {
      {"same rate 16-bit stereo", 2, 16, kDev, 1000, 0, true, -600, 0, 0, 1, {}, steady},
      {"same rate, panned left", 2, 16, kDev, 1000, 100, true, -300, -2500, 0, 1, {}, steady},
      {"same rate, panned right, 8-bit mono", 1, 8, kDev, 777, 5, true, 0, 4000, 0, 1, {}, steady},
      {"same rate, 16-bit mono", 1, 16, kDev, 300, 299, true, -1, 0, 0, 1, {}, steady},
      {"same rate, 8-bit stereo", 2, 8, kDev, 513, 0, true, -9999, 9999, 0, 1, {}, steady},
      {"same rate, a one-frame loop", 2, 16, kDev, 1, 0, true, 0, 0, 0, 1, {}, steady},
      {"same rate, one-shot ends mid-render", 2, 16, kDev, 1500, 200, false, 0, 0, 0, 1, {}, steady},
      {"same rate, loud voices clip", 2, 16, kDev, 400, 0, true, 0, 0, 0, 6, {}, steady},
      {"silent at -10000", 2, 16, kDev, 400, 0, true, -10000, 0, 0, 1, {}, steady},
      {"half rate", 2, 16, kDev / 2, 1000, 0, true, -600, 1000, 0, 1, {}, steady},
      {"48 kHz, 8-bit mono", 1, 8, 48000, 999, 3, true, 0, -700, 0, 1, {}, steady},
      {"11025 Hz one-shot", 2, 16, 11025, 500, 0, false, 0, 0, 0, 1, {}, steady},
      {"frequency above the device, short loop", 1, 16, kDev, 7, 0, true, 0, 0, 150000, 1, {}, steady},
      {"frequency far above: many wraps a frame", 2, 16, 8000, 2, 1, true, 0, 0, 200000, 1, {}, steady},
      {"lowest frequency", 2, 16, kDev, 64, 0, true, 0, 0, kAudioFreqMin, 1, {}, steady},
      {"8 voices at the device rate", 2, 16, kDev, 2000, 0, true, -1200, 0, 0, 8, {}, steady},
      {"fade out then in, pan sweep",
       2, 16, kDev, 1000, 0, true, 0, 0, 0, 2,
       {{441, -200, -1000, 0}, {882, -600, 0, 0}, {1323, -2000, 3000, 0}, {5000, -10000, kKeep, 0},
        {6000, -300, -10000, 0}, {8000, 0, 10000, 0}},
       {441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441, 441}},
      {"rate changed away and back: the device rate off a whole frame",
       2, 16, kDev, 1000, 0, true, -100, 0, 0, 3,
       {{1000, kKeep, kKeep, 30011}, {3000, kKeep, kKeep, kDev}, {9000, kKeep, kKeep, 22050}, {11000, kKeep, kKeep, kDev}},
       {1000, 2000, 3000, 3000, 2000, 4000, 3000}},
      {"one-shot at the device rate after a rate change",
       1, 16, kDev, 2000, 0, false, 0, 0, 0, 1,
       {{500, kKeep, kKeep, 33333}, {700, kKeep, kKeep, kDev}},
       {500, 200, 2000, 1000}},
  };
  for (const MixCase& c : cases) {
    SCOPED_TRACE(c.what);
    // blockAlign is bytes per frame; 16-bit stereo gives 2 × 16 / 8 = 4.
    PlatAudioFormat f{c.channels, c.bits, c.rate, uint16_t(c.channels * c.bits / 8)};
    std::vector<PlatAudioBufPtr> bufs;
    std::vector<RefVoice> refs;
    for (int v = 0; v < c.voices; ++v) {
      RefVoice ref;
      ref.fmt = f;
      ref.frames = c.frames;
      ref.data = Noise(size_t(c.frames) * f.blockAlign, 7u + uint32_t(v));
      // The device is handed the 0 itself below, so it must then play at the format's rate to
      // match the reference.
      ref.freq = c.freq ? c.freq : c.rate;
      ref.volume = c.volume;
      ref.pan = c.pan;
      ref.looping = c.looping;
      ref.playing = true;
      // For example, the 8-voice case with 2000 frames starts voice 7 at 7 × 37 = 259, and the
      // one-frame loop always starts at 0.
      uint32_t start = (c.startFrame + uint32_t(v) * 37) % c.frames;
      ref.pos = uint64_t(start) << 32;
      PlatAudioBufPtr b(PlatAudioBuf_Create(dev, f, uint32_t(ref.data.size()), nullptr));
      ASSERT_TRUE(b);
      PlatAudioLock lock;
      ASSERT_EQ(PlatAudioBuf_Lock(b.get(), 0, uint32_t(ref.data.size()), &lock), kAudioOk);
      std::memcpy(lock.part1, ref.data.data(), ref.data.size());
      lock.Unlock();
      // The device's position is in bytes, one whole frame times blockAlign, so the reference's
      // fraction starts at 0 as well.
      ASSERT_EQ(PlatAudioBuf_SetPosition(b.get(), start * f.blockAlign), kAudioOk);
      ASSERT_EQ(PlatAudioBuf_SetVolume(b.get(), c.volume), kAudioOk);
      ASSERT_EQ(PlatAudioBuf_SetPan(b.get(), c.pan), kAudioOk);
      ASSERT_EQ(PlatAudioBuf_SetFrequency(b.get(), c.freq), kAudioOk);
      ASSERT_EQ(PlatAudioBuf_Play(b.get(), c.looping), kAudioOk);
      bufs.push_back(std::move(b));
      refs.push_back(std::move(ref));
    }
    size_t done = 0, next = 0;
    for (size_t n : c.renders) {
      // Changes are applied only at render boundaries and to the device and the reference
      // together, so both see each change from the same frame on.
      for (; next < c.changes.size() && c.changes[next].at <= done; ++next) {
        const Change& ch = c.changes[next];
        for (int v = 0; v < c.voices; ++v) {
          if (ch.volume != kKeep) PlatAudioBuf_SetVolume(bufs[v].get(), refs[v].volume = ch.volume);
          if (ch.pan != kKeep) PlatAudioBuf_SetPan(bufs[v].get(), refs[v].pan = ch.pan);
          if (ch.freq) PlatAudioBuf_SetFrequency(bufs[v].get(), refs[v].freq = ch.freq);
        }
      }
      std::vector<int16_t> out(n * 2);
      PlatAudio_Render(dev, out.data(), n);
      std::vector<int32_t> acc(n * 2, 0);
      // Each voice is summed in 32 bits and the sum is clipped only once at the end; six
      // full-scale voices can add up well past 32767.
      for (RefVoice& r : refs) r.Mix(acc, n);
      for (size_t i = 0; i < n * 2; ++i) {
        ASSERT_EQ(out[i], int16_t(std::clamp(acc[i], -32768, 32767)))
            << "frame " << done + i / 2 << (i % 2 ? " right" : " left");
      }
      done += n;
      for (int v = 0; v < c.voices; ++v) {
        uint32_t play = 0;
        uint64_t played = 0;
        PlatAudioBuf_GetPosition(bufs[v].get(), &play, nullptr);
        PlatAudioBuf_GetPlayed(bufs[v].get(), &played);
        // The device shows only the whole frame of the cursor, so the fraction is dropped before
        // the comparison.
        ASSERT_EQ(play, uint32_t(refs[v].pos >> 32) * f.blockAlign) << "voice " << v << " after " << done;
        // A finished one-shot reads wraps 1 and pos 0, so it reports exactly frames × blockAlign
        // played, a play cursor of 0 and not playing.
        ASSERT_EQ(played, (refs[v].wraps * c.frames + (refs[v].pos >> 32)) * f.blockAlign) << "voice " << v;
        ASSERT_EQ(PlatAudioBuf_IsPlaying(bufs[v].get()), refs[v].playing) << "voice " << v;
      }
    }
  }
}

}  // namespace
