// The reference the Ogg streaming tests compare against: the whole stream
// decoded in one go by libvorbis itself (s16 interleaved), through a
// memory file and none of the engine's callbacks.
#pragma once
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline std::vector<int16_t> OggLinearDecode(const std::string& ogg) {
  std::vector<int16_t> pcm;
  // ov_open needs a seekable source: a memory file.
  FILE* f = fmemopen(const_cast<char*>(ogg.data()), ogg.size(), "rb");
  if (!f) return pcm;
  OggVorbis_File vf;
  if (ov_open(f, &vf, nullptr, 0) != 0) {
    std::fclose(f);  // not taken over by the decoder on a failure
    return pcm;
  }
  char buf[4096];
  int section = 0;
  long n;
  while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0) {
    size_t at = pcm.size();
    pcm.resize(at + size_t(n) / 2);
    std::memcpy(pcm.data() + at, buf, size_t(n));
  }
  ov_clear(&vf);
  return pcm;
}
