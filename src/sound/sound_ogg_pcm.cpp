// Ogg Vorbis to 16-bit PCM: the decoder's float output packed into the
// half buffer. ov_read packs it one sample at a time through a double
// conversion, which costs about a tenth of a stream's decoding; the same
// rounding done four samples at a time gives the same samples for less.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sound/sound_ogg.h"

namespace {

// One sample: scaled by 32768, rounded to nearest (ties to even, as the
// library rounds) and saturated. NaN gives -32768, as the library gives.
inline int16_t ToPcm16(float x) {
  float v = x * 32768.f;
  if (!(v >= -32768.f)) return -32768;  // also NaN
  if (v >= 32767.f) return 32767;
  return int16_t(std::nearbyint(v));
}

#if defined(__SSE2__)
// Four samples of one channel as four int32 before packing. The clamp comes
// before the conversion: a sample beyond 2^31 would otherwise convert to the
// integer "indefinite" value, the most negative one, and come out as -32768.
// max(v, lo) gives lo for NaN, so NaN is -32768 like the scalar path.
inline __m128i Four(const float* p, __m128 scale, __m128 lo, __m128 hi) {
  __m128 v = _mm_mul_ps(_mm_loadu_ps(p), scale);
  return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, lo), hi));
}
#endif

}  // namespace

void Snd_FloatToPcm16(const float* const* pcm, int channels, long frames, int16_t* out) {
  long j = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(32768.f), lo = _mm_set1_ps(-32768.f), hi = _mm_set1_ps(32767.f);
  if (channels == 1) {
    for (; j + 8 <= frames; j += 8) {
      __m128i s = _mm_packs_epi32(Four(pcm[0] + j, scale, lo, hi), Four(pcm[0] + j + 4, scale, lo, hi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), s);
    }
  } else if (channels == 2) {
    for (; j + 8 <= frames; j += 8) {
      __m128i l = _mm_packs_epi32(Four(pcm[0] + j, scale, lo, hi), Four(pcm[0] + j + 4, scale, lo, hi));
      __m128i r = _mm_packs_epi32(Four(pcm[1] + j, scale, lo, hi), Four(pcm[1] + j + 4, scale, lo, hi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * 2), _mm_unpacklo_epi16(l, r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * 2 + 8), _mm_unpackhi_epi16(l, r));
    }
  }
#endif
  for (; j < frames; ++j)
    for (int c = 0; c < channels; ++c) out[j * channels + c] = ToPcm16(pcm[c][j]);
}

long Snd_OggReadPcm16(OggVorbis_File* vf, uint8_t* dst, uint32_t bytes) {
  const vorbis_info* info = ov_info(vf, -1);
  if (!info || info->channels < 1 || info->channels > 255) return OV_EINVAL;
  const int channels = info->channels;
  const int frames = int(bytes / (2u * uint32_t(channels)));
  if (frames <= 0) return OV_EINVAL;
  float** pcm = nullptr;
  int section = 0;
  long got = ov_read_float(vf, &pcm, frames, &section);
  if (got <= 0) return got;
  Snd_FloatToPcm16(pcm, channels, got, reinterpret_cast<int16_t*>(dst));
  return got * 2 * channels;
}
