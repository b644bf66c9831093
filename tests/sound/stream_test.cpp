// Streaming Ogg Vorbis by halves, the WAV reader on damaged files, and the
// compressed WAV formats against sox's own decode.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "ogg_reference.h"

#include <cstring>
#include <future>

#include "platform/av/audio_wavdec.h"
#include "sound/sound_ogg.h"
#include "platform/os/text.h"
#include "sound_rig.h"

namespace {

using fx::Int;
using fx::Text;

using Stream = SoundRig;

TEST_F(Stream, OggByHalvesEqualsOneLinearDecodeUpToTheLoop) {
  sndfix::Pcm src = sndfix::Sine(kRate, 2, 330, 12000, 1800);
  std::string ogg = sndfix::WriteOgg(src);
  ASSERT_FALSE(ogg.empty());
  std::vector<int16_t> ref = OggLinearDecode(ogg);
  ASSERT_GT(ref.size(), size_t(kRate) * 2);
  files["bgm.ogg"] = ogg;
  Play("bgm.ogg", {{"fade", Int(1)}, {"loop", Int(400)}});
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  ASSERT_GT(s, 0u);
  Run(3000);
  size_t frames = ref.size() / 2;
  // Every sample of the first pass from the very first (a start without a
  // fade is at full volume at once), across three refills and reopens.
  for (size_t i = 0; i < frames; ++i) {
    ASSERT_EQ(out[(s + i) * 2], ref[i * 2]) << "frame " << i;
    ASSERT_EQ(out[(s + i) * 2 + 1], ref[i * 2 + 1]) << "frame " << i;
  }
  // After the end the stream goes on from the loop position.
  size_t loop = Ms(400);
  for (size_t i = 0; i < Ms(200); ++i) ASSERT_EQ(out[(s + frames + i) * 2], ref[(loop + i) * 2]) << i;
}

TEST_F(Stream, ChainedOggStopsTheThreadWithItsOwnText) {
  sndfix::Pcm a = sndfix::Sine(kRate, 1, 330, 8000, 300);
  files["bgm.ogg"] = sndfix::WriteOgg(a, 0.4f, 1) + sndfix::WriteOgg(a, 0.4f, 2);
  Play("bgm.ogg", {{"fade", Int(1)}});
  ASSERT_TRUE(Load());
  Frames(5);  // the command's wait ends with the thread
  EXPECT_EQ(passError, -1045);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Text_Utf8ToSjis("複数曲連結OGGには対応していません。"));
  EXPECT_TRUE(g_RunFlags.quitRequested);
  Err_Show(110200, 0);  // a later report with quit flag 0 cannot undo it
  EXPECT_TRUE(g_RunFlags.shutdownRequested);
}

TEST_F(Stream, ToneStaysWholeAcrossHalvesAndLoops) {
  // The same 441 Hz tone as WAV (left) and Ogg (right), looping from
  // 500 ms: a lost, doubled or shifted chunk at a half or a loop shows as a
  // jump between neighbouring samples, a late half as a drop in level.
  sndfix::Pcm tone = sndfix::Sine(kRate, 1, 441, 16000, 1000);
  files["a.wav"] = sndfix::WriteWav(tone);
  files["b.ogg"] = sndfix::WriteOgg(tone);
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("bgm")}, {"file", Text("a.wav")}, {"fade", Int(1)}, {"loop", Int(500)}, {"pan", Int(0)}});
  s.Cmd("snd", {{"path", Text("ogg")}, {"file", Text("b.ogg")}, {"fade", Int(1)}, {"loop", Int(500)}, {"pan", Int(512)}});
  Idle(s);
  ASSERT_TRUE(Load());
  size_t from = StartFrame() + Ms(100);  // both sounds up and at full volume
  Run(3500);
  // 16000 x 2 pi x 441 / 44100 = 1005 is the largest step of the tone.
  const int maxStep[2] = {1010, 1400};
  for (int ch = 0; ch < 2; ++ch) {
    int worst = 0;
    size_t at = 0;
    for (size_t i = from + 1; i < Mixed(); ++i) {
      int d = std::abs(out[i * 2 + size_t(ch)] - out[(i - 1) * 2 + size_t(ch)]);
      if (d > worst) worst = d, at = i;
    }
    EXPECT_LE(worst, maxStep[ch]) << "channel " << ch << " at " << (at - from + Ms(100)) * 1000 / kRate << " ms";
    for (size_t w = from; w + Ms(20) < Mixed(); w += Ms(20)) {
      ASSERT_GT(Peak(w, w + Ms(20), ch), 15500) << "channel " << ch << " at " << (w - from) * 1000 / kRate;
    }
  }
}

TEST_F(Stream, OggHalvesAreDecodedWithTheLockLeft) {
  files["bgm.ogg"] = sndfix::WriteOgg(sndfix::Sine(kRate, 2, 330, 12000, 1500));
  Play("bgm.ogg", {{"fade", Int(1)}, {"loop", Int(200)}});
  static int decodes, unlocked;
  decodes = unlocked = 0;
  g_SndHooks.sndDecodeHook = [] {
    ++decodes;
    // The script side, on its own thread, can take the lock meanwhile.
    unlocked += std::async(std::launch::async, [] {
                  if (!g_SoundLock.try_lock()) return 0;
                  g_SoundLock.unlock();
                  return 1;
                }).get();
  };
  ASSERT_TRUE(Load());
  StartFrame();
  Run(2000);
  g_SndHooks.sndDecodeHook = nullptr;
  EXPECT_GE(decodes, 8);  // this sound's and the keep-alive's halves
  EXPECT_EQ(unlocked, decodes);
  EXPECT_EQ(passError, 0);
}

TEST_F(Stream, ASoundDeletedWhileItsHalfDecodesIsFreedAfterTheDecode) {
  files["bgm.ogg"] = sndfix::WriteOgg(sndfix::Sine(kRate, 1, 330, 8000, 1500));
  Play("bgm.ogg", {{"fade", Int(1)}});
  ASSERT_TRUE(Load());
  StartFrame();
  static ObjNode* victim;
  victim = Node("s0/bgm");
  ASSERT_TRUE(victim);
  // With the ring full the deletion's stop is refused and the script side
  // frees the node at once, while the thread decodes into its buffers.
  g_SndHooks.sndDecodeHook = [] {
    g_SndHooks.sndDecodeHook = nullptr;
    std::async(std::launch::async, [] {
      while (Snd_Post(victim, kSndReqExists, 0) >= 0) {
      }
      Snd_PostStopAndWait(victim);
    }).get();
  };
  Run(1000);
  EXPECT_FALSE(g_SndHooks.sndDecodeHook);  // the deletion ran
  EXPECT_FALSE(Node("s0/bgm"));
  EXPECT_TRUE(errors.Has(110200));
  EXPECT_EQ(passError, 0);
  EXPECT_EQ(g_SoundRing.read, g_SoundRing.write);  // no request reached the freed node
}

// ---- Ogg decode and seek failures --------------------------------------------

// The Ogg pages of a file, each whole (header, segment table and body).
std::vector<std::string> OggPages(const std::string& ogg) {
  std::vector<std::string> pages;
  for (size_t at = 0; at + 27 <= ogg.size();) {
    size_t segs = uint8_t(ogg[at + 26]);
    size_t body = 0;
    for (size_t i = 0; i < segs && at + 27 + i < ogg.size(); ++i) body += uint8_t(ogg[at + 27 + i]);
    size_t len = 27 + segs + body;
    pages.push_back(ogg.substr(at, len));
    at += len;
  }
  return pages;
}

TEST(OggErrors, DecodeResultsKeepTheirNumbers) {
  struct { long result; int32_t err; } rows[] = {
      {OV_HOLE, -90001}, {OV_EBADLINK, -90002}, {OV_EREAD, OV_EREAD}, {OV_EFAULT, OV_EFAULT}, {-1, -1}};
  for (auto r : rows) EXPECT_EQ(Snd_OggDecodeError(r.result), r.err) << r.result;
}

TEST_F(Stream, ARefillWhoseOggSeekFailsIs3020) {
  std::string ogg = sndfix::WriteOgg(sndfix::Sine(kRate, 1, 330, 8000, 500));
  SoundRec rec;
  rec.kind = kSndKindOgg;
  rec.image.reset(static_cast<uint8_t*>(std::malloc(ogg.size())));
  std::memcpy(rec.image.get(), ogg.data(), ogg.size());
  rec.imageSize = uint32_t(ogg.size());
  ASSERT_EQ(Snd_OpenOgg(&rec), 0);
  rec.decoderPos = 10 * kRate;  // past the last sample
  EXPECT_EQ(Snd_Refill(&rec), -3020);
  Snd_ReleaseBuffer(&rec);
}

TEST_F(Stream, AHoleInTheOggDataStopsTheThreadWithItsNumber) {
  std::string ogg = sndfix::WriteOgg(sndfix::Sine(kRate, 2, 330, 8000, 12000));
  std::vector<std::string> pages = OggPages(ogg);
  ASSERT_GT(pages.size(), 6u);
  // A page of the first second's sound goes missing.
  std::string holed;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i != 3) holed += pages[i];
  }
  files["bgm.ogg"] = holed;
  Play("bgm.ogg", {{"fade", Int(1)}});
  ASSERT_TRUE(Load());
  Frames(300);
  EXPECT_EQ(passError, -90001);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(Text_Utf8ToSjis("oggデコードエラーです。")), std::string::npos);
  EXPECT_NE(boxes[0].find("90001"), std::string::npos);
}

// ---- The WAV reader ------------------------------------------------------

struct WavCase {
  const char* what;
  sndfix::WavOptions opt;
  int32_t result;       // of Snd_OpenWav
  uint32_t dataBytes;   // PCM bytes kept when it opens
};

TEST_F(Stream, WavReaderChecksEveryChunkAgainstTheFile) {
  sndfix::Pcm pcm = sndfix::Sine(8000, 1, 100, 1000, 100);  // 800 frames, 1600 bytes
  auto opt = [](auto f) {
    sndfix::WavOptions o;
    f(o);
    return o;
  };
  const WavCase cases[] = {
      {"plain", {}, 0, 1600},
      {"odd chunk before fmt", opt([](auto& o) { o.oddChunkFirst = true; }), 0, 1600},
      {"data past the end", opt([](auto& o) { o.dataSizeDelta = 100000; }), 0, 1600},
      {"file cut in the data", opt([](auto& o) { o.truncate = 601; }), 0, 998},
      {"no RIFF", opt([](auto& o) { o.noRiff = true; }), -10040, 0},
      {"no WAVE", opt([](auto& o) { o.noWave = true; }), -10050, 0},
      {"no fmt", opt([](auto& o) { o.noFmt = true; }), -10060, 0},
      {"no data", opt([](auto& o) { o.noData = true; }), -10080, 0},
      {"fmt of 12 bytes", opt([](auto& o) { o.fmtSize = 12; }), -10090, 0},
      {"fmt of 14 bytes", opt([](auto& o) { o.fmtSize = 14; }), -10090, 0},
      {"block align 0", opt([](auto& o) { o.blockAlign = 0; }), -10090, 0},
      {"rate 0", opt([](auto& o) { o.rate = 0; }), -10090, 0},
      {"three channels", opt([](auto& o) { o.channels = 3; o.blockAlign = 6; }), -10090, 0},
      {"24 bits", opt([](auto& o) { o.bits = 24; o.blockAlign = 3; }), -10090, 0},
      {"unknown tag", opt([](auto& o) { o.tag = 0x1234; }), -10200, 0},
  };
  for (const WavCase& c : cases) {
    SoundRec rec;
    rec.kind = kSndKindWav;
    std::string file = sndfix::WriteWav(pcm, c.opt);
    rec.image.reset(static_cast<uint8_t*>(std::malloc(file.size())));
    std::memcpy(rec.image.get(), file.data(), file.size());
    rec.imageSize = uint32_t(file.size());
    EXPECT_EQ(Snd_OpenWav(&rec), c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(rec.pcmSize, c.dataBytes) << c.what;
      EXPECT_EQ(rec.avgBytes, 16000) << c.what;
      EXPECT_EQ(rec.halfBytes, 8000u) << c.what;
    }
  }
}

TEST_F(Stream, EmptyDataEndsTheSoundInsteadOfSpinning) {
  sndfix::Pcm none;
  none.rate = kRate;
  files["bgm.wav"] = sndfix::WriteWav(none);
  Play("bgm.wav", {{"fade", Int(1)}});
  ASSERT_TRUE(Load());
  Frames(20);  // a wrap without progress would never return from a pass
  ASSERT_TRUE(Rec("s0/bgm"));
  EXPECT_EQ(Rec("s0/bgm")->state, kSndStopped);
  EXPECT_EQ(passError, 0);
}

TEST_F(Stream, ConvertedSoundResumesAfterAPause) {
  std::string wav;
  std::vector<int16_t> ref;
  ASSERT_TRUE(sndfix::SoxEncode(sndfix::WriteWav(sndfix::Steps(kRate, 1, 100, 20, 2000, 500)), "-e ima-adpcm", &wav, &ref));
  files["bgm.wav"] = wav;
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("bgm")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}});
  s.Cmd("wait", {{"frames", Int(30)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"pause", Int(1)}});
  s.Cmd("wait", {{"frames", Int(30)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"pause", Int(0)}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(100);
  EXPECT_EQ(passError, 0);
  EXPECT_TRUE(boxes.empty());
  SoundRec* rec = Rec("s0/bgm");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->encoding, kSndEncConverted);
  EXPECT_GE(rec->state, kSndRamping);
  EXPECT_GT(Peak(Mixed() - Ms(100), Mixed(), 0), 1000);
}

// ---- Compressed WAV against sox --------------------------------------------

struct CodecCase {
  const char* sox;
  uint16_t tag;
  int tolerance;  // per sample against sox's decode
  double meanTolerance;
};

TEST(WavDecode, CompressedFormatsMatchSox) {
  const CodecCase cases[] = {
      {"-e a-law", kWavTagALaw, 0, 0},
      {"-e u-law", kWavTagMuLaw, 0, 0},
      // sox's ADPCM decoders round their predictors their own way: the
      // decodes differ by a few steps, under 1 % of the amplitude at worst.
      {"-e ms-adpcm", kWavTagMsAdpcm, 80, 25.0},
      {"-e ima-adpcm", kWavTagImaAdpcm, 16, 5.0},
      {"-e gsm-full-rate", kWavTagGsm610, 2, 0.5},
  };
  for (uint16_t ch : {1, 2}) {
    std::string pcm = sndfix::WriteWav(sndfix::Sine(8000, ch, 300, 9000, 300));
    for (const CodecCase& c : cases) {
      if (c.tag == kWavTagGsm610 && ch == 2) continue;  // GSM is mono only
      std::string wav;
      std::vector<int16_t> ref;
      ASSERT_TRUE(sndfix::SoxEncode(pcm, c.sox, &wav, &ref)) << c.sox << ": sox is needed";
      auto* img = reinterpret_cast<const uint8_t*>(wav.data());
      WavChunks chunks;
      ASSERT_EQ(Snd_FindWavChunks(img, uint32_t(wav.size()), &chunks), 0) << c.sox;
      WavFmt f = Snd_ReadWavFmt(chunks.fmt, chunks.fmtSize);
      ASSERT_EQ(f.tag, c.tag) << c.sox;
      PlatWavSource src{f.tag, f.channels, f.rate, f.avgBytes, f.blockAlign, f.bits, {}};
      if (chunks.fmtSize > 18) src.extra = {chunks.fmt + 18, chunks.fmtSize - 18};
      std::vector<uint8_t> out;
      uint16_t outCh = 0;
      uint32_t outRate = 0;
      ASSERT_EQ(PlatWav_DecodeToPcm16(src, {chunks.data, chunks.dataSize}, &out, &outCh, &outRate),
                PlatWavResult::Ok) << c.sox;
      EXPECT_EQ(outCh, ch);
      EXPECT_EQ(outRate, 8000u);
      size_t n = std::min(out.size() / 2, ref.size());
      EXPECT_GE(n + 320 * ch, ref.size()) << c.sox;  // at most a block short
      int worst = 0;
      double sum = 0;
      for (size_t i = 0; i < n; ++i) {
        int16_t v = int16_t(uint16_t(out[2 * i]) | uint16_t(out[2 * i + 1]) << 8);
        worst = std::max(worst, std::abs(v - ref[i]));
        sum += std::abs(v - ref[i]);
      }
      EXPECT_LE(worst, c.tolerance) << c.sox << " channels " << ch;
      EXPECT_LE(sum / double(n), c.meanTolerance) << c.sox << " channels " << ch;
    }
  }
}

TEST(WavDecode, Mp3InWavDecodesToTheSameTone) {
  std::string wav;
  ASSERT_TRUE(sndfix::SoxMp3Wav(sndfix::Sine(44100, 1, 441, 12000, 1000), &wav)) << "sox with mp3 is needed";
  auto* img = reinterpret_cast<const uint8_t*>(wav.data());
  WavChunks chunks;
  ASSERT_EQ(Snd_FindWavChunks(img, uint32_t(wav.size()), &chunks), 0);
  WavFmt f = Snd_ReadWavFmt(chunks.fmt, chunks.fmtSize);
  PlatWavSource src{f.tag, f.channels, f.rate, f.avgBytes, f.blockAlign, f.bits, {}};
  std::vector<uint8_t> out;
  uint16_t ch = 0;
  uint32_t rate = 0;
  ASSERT_EQ(PlatWav_DecodeToPcm16(src, {chunks.data, chunks.dataSize}, &out, &ch, &rate), PlatWavResult::Ok);
  EXPECT_EQ(ch, 1);
  EXPECT_EQ(rate, 44100u);
  size_t n = out.size() / 2;
  EXPECT_NEAR(double(n), 44100.0, 3000.0);
  int crossings = 0, peak = 0;
  int16_t prev = 0;
  for (size_t i = 4410; i + 4410 < n; ++i) {
    auto v = int16_t(uint16_t(out[2 * i]) | uint16_t(out[2 * i + 1]) << 8);
    crossings += (prev < 0) != (v < 0);
    peak = std::max(peak, std::abs(int(v)));
    prev = v;
  }
  double secs = double(n - 8820) / 44100.0;
  EXPECT_NEAR(crossings / secs, 882.0, 10.0);
  EXPECT_NEAR(peak, 12000, 1500);
}

TEST(WavDecode, UnknownTagAndBadDataAreRefused) {
  const uint8_t junk[64] = {1, 2, 3};
  std::vector<uint8_t> out;
  uint16_t ch = 0;
  uint32_t rate = 0;
  PlatWavSource unknown{0x1234, 1, 8000, 8000, 1, 8, {}};
  EXPECT_EQ(PlatWav_DecodeToPcm16(unknown, junk, &out, &ch, &rate), PlatWavResult::UnknownFormat);
  PlatWavSource noAlign{kWavTagImaAdpcm, 1, 8000, 4000, 0, 4, {}};
  EXPECT_EQ(PlatWav_DecodeToPcm16(noAlign, junk, &out, &ch, &rate), PlatWavResult::UnknownFormat);
}

}  // namespace
