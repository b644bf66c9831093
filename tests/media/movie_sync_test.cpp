// A movie's sound against its pictures, sample by sample: a flash and a
// beep every second (the beep the first 100 ms of it), played by the movie
// player into the null sound device, which the test drains 2.5 % slower
// than its clock runs. What is heard must be the file's sound at the file's
// stamps: no silence inside a beep, and sound after a gap in its stamps
// heard at its own stamps, not straight after the sound before the gap.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "media/movie_maker.h"
#include "platform/av/audio.h"
#include "platform/av/video.h"

namespace {

std::string MovieDir() { return std::string(TEST_BINARY_DIR) + "/tests/movie_fixtures"; }

constexpr int kLoud = 1500;  // a sample of the beep (the tone's peak is about 4096)

// What one playing gave: the times (ms after the start) of every flash and
// of every beep's first loud sample, and the longest quiet run between two
// loud samples of one beep with where it ended.
struct Heard {
  std::vector<double> flashes, beeps;
  int longestHole = 0;  // in samples
  double holeAtMs = -1;
  std::string Report() const {
    std::ostringstream r;
    for (double f : flashes) r << " F" << int(f);
    for (double b : beeps) r << " B" << int(b);
    return r.str();
  }
};

// Plays `file` to its end, decoding in step with the test's 10 ms turns.
// Quiet longer than 50 ms ends a beep; a shorter quiet run inside one is
// a hole (the tone itself is quiet for a few samples at each crossing).
Heard Play(const std::string& file, PlatSoundDevice* dev) {
  Heard h;
  const uint32_t rate = PlatAudio_Rate(dev);
  const size_t perStep = size_t(rate) * 10 / 1000 * 975 / 1000;  // 10 ms, 2.5 % slow
  PlatVideoOptions opt;
  opt.width = 8;
  opt.height = 6;
  opt.sound = dev;
  opt.threaded = false;
  PlatVideoError e = PlatVideoError::None;
  PlatVideoPtr v = PlatVideo_OpenFile(file, opt, &e);
  EXPECT_TRUE(v) << file << " " << int(e);
  if (!v) return h;
  std::vector<uint32_t> px;
  std::vector<int16_t> out(perStep * 2);
  bool bright = false;
  int quiet = int(rate);
  uint64_t now = 1000;
  PlatVideo_Play(v.get(), now);
  for (int step = 0; step < 1100 && PlatVideo_StateAt(v.get(), now) == PlatVideoState::Playing; ++step) {
    PlatVideo_Pump(v.get());
    int32_t w = 0, hgt = 0;
    if (PlatVideo_TakeFrame(v.get(), now, &px, &w, &hgt) && !px.empty()) {
      const bool white = (px[px.size() / 2] & 0xFF) > 128;
      if (white && !bright) h.flashes.push_back(double(now - 1000));
      bright = white;
    }
    PlatAudio_Render(dev, out.data(), perStep);
    for (size_t i = 0; i < perStep; ++i) {
      const double at = double(now - 1000) + 10.0 * double(i) / double(perStep);
      if (std::abs(int(out[i * 2])) <= kLoud) {
        ++quiet;
        continue;
      }
      if (quiet > int(rate / 20)) {
        h.beeps.push_back(at);
      } else if (quiet > h.longestHole) {
        h.longestHole = quiet;
        h.holeAtMs = at;
      }
      quiet = 0;
    }
    now += 10;
  }
  return h;
}

// The signed distance from `t` to the nearest of `to`.
double Nearest(double t, const std::vector<double>& to) {
  double best = 1e9;
  for (double x : to) best = std::abs(t - x) < std::abs(best) ? t - x : best;
  return best;
}

struct Row {
  const char* name;
  const char* sound;  // filters on the beep track (empty: none)
  const char* args;
};

std::string Make(const Row& r) {
  if (!*r.sound) return moviefix::FlashBeep(MovieDir(), r.name, r.args);
  return moviefix::FlashBeep(MovieDir(), r.name, std::string("-af \"") + r.sound + "\" " + r.args);
}

// Every container's beeps are whole: decoders that trim the start of their
// first frame (Opus's pre-skip) must not leave the trimmed time as a hole
// between the first frame and the second.
TEST(MovieSync, NoSilenceInsideABeep) {
  if (!moviefix::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const Row rows[] = {
      {"sync.webm", "", "-c:v libvpx-vp9 -deadline realtime -c:a libopus -f webm"},
      {"sync.mpg", "", "-c:v mpeg1video -c:a mp2 -f mpeg"},
      {"sync.avi", "", "-c:v mpeg4 -c:a pcm_s16le -f avi"},
      {"sync.mp4", "", "-c:v libx264 -preset ultrafast -c:a aac -f mp4"},
      {"opus.mkv", "", "-c:v mpeg4 -c:a libopus -f matroska"},
  };
  int32_t result = 0;
  PlatSoundDevice* dev = PlatAudio_Open(PlatAudioBackend::Null, &result);
  ASSERT_TRUE(dev);
  // A hole of a millisecond is far longer than the tone's quiet at a
  // crossing, far shorter than the quiet between beeps.
  const int holeMax = int(PlatAudio_Rate(dev) / 1000);
  int tried = 0;
  for (const Row& r : rows) {
    const std::string made = Make(r);
    if (made.empty()) continue;  // this ffmpeg lacks the encoder
    ++tried;
    const Heard h = Play(made, dev);
    EXPECT_GE(h.beeps.size(), 9u) << r.name << h.Report();
    EXPECT_LE(h.longestHole, holeMax) << r.name << ": " << h.longestHole << " quiet samples inside the beep heard at "
                                      << h.holeAtMs << " ms";
  }
  PlatAudio_Close(dev);
  EXPECT_GE(tried, 3);
}

// Sound with a gap in its stamps (the sound stops and starts again 2.3 s
// later, and begins 0.3 s after the pictures): what follows the gap is
// heard at its stamps, each beep within 40 ms of its flash, never early by
// the gap's length. No beep is missing after the gap, and the pictures do
// not wait for the sound through the silence.
TEST(MovieSync, SoundAfterAGapInItsStampsIsHeardAtItsStamps) {
  if (!moviefix::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const char* gap = "atrim=start=0.3,aselect='not(between(t,3.5,5.8))'";
  const Row rows[] = {
      {"gap.mkv", gap, "-c:v libx264 -preset ultrafast -c:a aac -f matroska"},
      {"gap.mpg", gap, "-c:v mpeg1video -c:a mp2 -f mpeg"},
      {"gap.webm", gap, "-c:v libvpx-vp9 -deadline realtime -c:a libopus -f webm"},
  };
  int32_t result = 0;
  PlatSoundDevice* dev = PlatAudio_Open(PlatAudioBackend::Null, &result);
  ASSERT_TRUE(dev);
  int tried = 0;
  for (const Row& r : rows) {
    const std::string made = Make(r);
    if (made.empty()) continue;
    ++tried;
    const Heard h = Play(made, dev);
    std::printf("%s:%s\n", r.name, h.Report().c_str());
    // The pictures go on through the gap: every second's flash is seen.
    EXPECT_GE(h.flashes.size(), 10u) << r.name << h.Report();
    // Beeps at 1, 2 and 3 s, then at 6, 7, 8 and 9 s (some encoders end the
    // sound a second early).
    EXPECT_GE(h.beeps.size(), 6u) << r.name << h.Report();
    int after = 0;
    for (double b : h.beeps) {
      EXPECT_LE(std::abs(Nearest(b, h.flashes)), 40.0) << r.name << " beep at " << b << " ms" << h.Report();
      after += b > 5800;
    }
    EXPECT_GE(after, 3) << r.name << h.Report();
  }
  PlatAudio_Close(dev);
  EXPECT_GE(tried, 2);
}

}  // namespace
