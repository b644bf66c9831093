// Ogg Vorbis through vorbisfile's callbacks over a file image in memory
// (sound_load.cpp, sound_stream.cpp).
#pragma once
// The library's own static callbacks are not used.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdint>

// An Ogg file image read through vorbisfile's callbacks: the data and the
// read position (each open starts at 0).
struct SndOggSource {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t pos = 0;
};
const ov_callbacks& Snd_OggCallbacks();
// The error number of a failed ov_read: a hole in the data -90001, a
// damaged link -90002, any other result unchanged.
int32_t Snd_OggDecodeError(long result);
// Reads up to `bytes` of 16-bit signed little-endian PCM, channels
// interleaved, at the decoder's position: what ov_read(vf, dst, bytes, 0,
// 2, 1, ...) gives, sample for sample (a sample past full scale saturates;
// one past 2^31 / 32768 saturates too, where ov_read wraps it to the
// negative end). The bytes read, 0 at the end, or the decoder's error.
long Snd_OggReadPcm16(OggVorbis_File* vf, uint8_t* dst, uint32_t bytes);
// Packs `frames` frames of the decoder's planar float output (one array per
// channel, full scale 1.0) into interleaved 16-bit PCM.
void Snd_FloatToPcm16(const float* const* pcm, int channels, long frames, int16_t* out);
