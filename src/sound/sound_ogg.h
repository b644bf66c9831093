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
