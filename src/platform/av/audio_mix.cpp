// The mixer: every playing buffer and every stream, resampled to the device
// rate by linear interpolation, scaled by its volume and pan, summed and
// clipped to 16-bit stereo.
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/av/audio_impl.h"

namespace {


// One sample of channel `c` of frame `i` as signed 16-bit.
template <int Bits, int Ch>
inline int32_t SampleAt(const uint8_t* data, uint32_t i, int c) {
  if constexpr (Bits == 8) {
    return (int32_t(data[size_t(i) * Ch + size_t(c)]) - 128) * 256;
  } else {
    const uint8_t* p = data + (size_t(i) * Ch + size_t(c)) * 2;
    return int32_t(int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8));
  }
}

inline int32_t Lerp(int32_t a, int32_t b, uint32_t frac) {
  return a + int32_t((int64_t(b - a) * int64_t(frac)) >> 32);
}

// A run of `n` frames at the device's own rate from `src` on, which
// stays inside the buffer: no interpolation (every position is a whole
// frame) and no checks per frame, so the compiler can vectorise it. The
// products fit 32 bits: |sample| <= 32768 and gains <= 65536 (Q16 of 1).
template <int Bits, int Ch>
void MixRun(const uint8_t* __restrict src, size_t n, int32_t gl, int32_t gr, int32_t* __restrict acc) {
  for (size_t i = 0; i < n; ++i) {
    const int32_t l = SampleAt<Bits, Ch>(src, uint32_t(i), 0);
    const int32_t r = Ch == 2 ? SampleAt<Bits, Ch>(src, uint32_t(i), 1) : l;
    acc[2 * i] += (l * gl) >> 16;
    acc[2 * i + 1] += (r * gr) >> 16;
  }
}

// A buffer played at the device's rate from a whole frame: the position
// moves one frame a frame and the interpolation weight stays 0, so each
// output frame is the source frame times the gains, the same sums as the
// resampling path below gives for this step.
template <int Bits, int Ch>
void MixSameRate(PlatAudioBuffer& b, int32_t* acc, size_t frames) {
  uint32_t idx = uint32_t(b.pos >> 32);
  size_t i = 0;
  while (i < frames) {
    size_t n = std::min<size_t>(frames - i, b.frames - idx);
    MixRun<Bits, Ch>(b.data.data() + size_t(idx) * b.fmt.blockAlign, n, b.gainL, b.gainR, acc + 2 * i);
    i += n;
    idx += uint32_t(n);
    if (idx == b.frames) {
      b.wraps += 1;
      idx = 0;
      if (!b.looping) {
        b.playing = false;
        break;
      }
    }
  }
  b.pos = uint64_t(idx) << 32;
}

// One output frame resampled at `pos` by linear interpolation.
template <int Bits, int Ch>
inline void MixFrame(const uint8_t* data, uint32_t idx, uint32_t nxt, uint32_t frac, int32_t gl, int32_t gr,
                     int32_t* acc) {
  int32_t l = Lerp(SampleAt<Bits, Ch>(data, idx, 0), SampleAt<Bits, Ch>(data, nxt, 0), frac);
  int32_t r = Ch == 2 ? Lerp(SampleAt<Bits, Ch>(data, idx, Ch - 1), SampleAt<Bits, Ch>(data, nxt, Ch - 1), frac) : l;
  acc[0] += int32_t((int64_t(l) * gl) >> 16);
  acc[1] += int32_t((int64_t(r) * gr) >> 16);
}

template <int Bits, int Ch>
void MixVoice(PlatAudioBuffer& b, int32_t* acc, size_t frames, uint32_t devRate) {
  const uint64_t step = (uint64_t(b.freq) << 32) / devRate;
  if (step == uint64_t(1) << 32 && uint32_t(b.pos) == 0) {
    MixSameRate<Bits, Ch>(b, acc, frames);
    return;
  }
  const uint8_t* data = b.data.data();
  const uint64_t end = uint64_t(b.frames) << 32;
  // Below `inner` the next frame is always idx + 1: the frames there need
  // neither the wrap of the next sample nor a check of the end.
  const uint64_t inner = uint64_t(b.frames - 1) << 32;
  const int32_t gl = b.gainL, gr = b.gainR;
  uint64_t pos = b.pos;
  size_t i = 0;
  while (i < frames) {
    if (pos < inner) {
      size_t n = size_t(std::min<uint64_t>((inner - pos + step - 1) / step, frames - i));
      for (size_t k = 0; k < n; ++k, ++i) {
        uint32_t idx = uint32_t(pos >> 32);
        MixFrame<Bits, Ch>(data, idx, idx + 1, uint32_t(pos), gl, gr, acc + 2 * i);
        pos += step;
      }
    } else {
      uint32_t idx = uint32_t(pos >> 32);
      uint32_t nxt = idx + 1;
      if (nxt >= b.frames) nxt = b.looping ? 0 : idx;
      MixFrame<Bits, Ch>(data, idx, nxt, uint32_t(pos), gl, gr, acc + 2 * i);
      pos += step;
      ++i;
    }
    if (pos >= end) {
      if (!b.looping) {
        b.playing = false;
        b.wraps += 1;
        pos = 0;
        break;
      }
      // Counted here, where the cursor wraps, so that a reader that looks
      // only now and then still knows how far the buffer has played.
      b.wraps += pos / end;
      pos %= end;
    }
  }
  b.pos = pos;
}

void MixBuffer(PlatAudioBuffer& b, int32_t* acc, size_t frames, uint32_t devRate) {
  if (!b.playing || b.frames == 0 || b.freq == 0) return;
  bool stereo = b.fmt.channels == 2;
  if (b.fmt.bits == 8) {
    stereo ? MixVoice<8, 2>(b, acc, frames, devRate) : MixVoice<8, 1>(b, acc, frames, devRate);
  } else {
    stereo ? MixVoice<16, 2>(b, acc, frames, devRate) : MixVoice<16, 1>(b, acc, frames, devRate);
  }
}

// A stream advances only while it has data; an empty queue is silence and
// the position waits for the producer.
void MixStream(PlatAudioStream& s, int32_t* acc, size_t frames, uint32_t devRate) {
  if (s.paused || s.rate == 0) return;
  const uint64_t step = (uint64_t(s.rate) << 32) / devRate;
  const int ch = s.channels;
  for (size_t i = 0; i < frames && s.count > 0; ++i) {
    uint32_t a = s.head, b = s.count > 1 ? (s.head + 1) % s.capacity : s.head;
    int32_t l = Lerp(s.ring[size_t(a) * ch], s.ring[size_t(b) * ch], s.frac);
    int32_t r = ch == 2 ? Lerp(s.ring[size_t(a) * 2 + 1], s.ring[size_t(b) * 2 + 1], s.frac) : l;
    acc[2 * i] += int32_t((int64_t(l) * s.gain) >> 16);
    acc[2 * i + 1] += int32_t((int64_t(r) * s.gain) >> 16);
    uint64_t p = uint64_t(s.frac) + step;
    uint32_t adv = uint32_t(p >> 32);
    s.frac = uint32_t(p);
    adv = std::min(adv, s.count);
    s.head = (s.head + adv) % s.capacity;
    s.count -= adv;
    s.played += adv;
  }
}

// The sums clipped to 16 bits: the saturating pack does eight at once, the
// same values as a clamp to -32768..32767.
void ClipToOutput(const int32_t* __restrict acc, int16_t* __restrict out, size_t samples) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= samples; i += 8) {
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(lo, hi));
  }
#endif
  for (; i < samples; ++i) out[i] = int16_t(std::clamp(acc[i], -32768, 32767));
}

}  // namespace

int32_t Audio_GainQ16(int32_t mB) {
  if (mB <= kAudioVolumeMin) return 0;
  if (mB >= 0) return 65536;
  return int32_t(std::lround(65536.0 * std::pow(10.0, double(mB) / 2000.0)));
}

void Audio_MixLocked(PlatSoundDevice& dev, int16_t* out, size_t frames) {
  while (frames > 0) {
    size_t n = std::min(frames, kAudioMixChunk);
    int32_t* acc = dev.acc.data();
    std::memset(acc, 0, n * 2 * sizeof(int32_t));
    for (PlatAudioBuffer* b : dev.buffers) MixBuffer(*b, acc, n, dev.rate);
    for (PlatAudioStream* s : dev.streams) MixStream(*s, acc, n, dev.rate);
    ClipToOutput(acc, out, n * 2);
    out += n * 2;
    frames -= n;
    dev.mixed += n;
  }
}
