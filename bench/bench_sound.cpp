// One second of 44.1 kHz stereo output with 32 streaming voices: the mixer
// on the null device plus the sound thread's tracking and refills by
// halves, in 10 ms steps. The counter rt_fraction is the time taken as a
// fraction of the second produced (target: under 0.01 for WAV voices),
// counted in the thread's own processor time so that a busy machine does
// not inflate it.
// The hot paths on their own: the mixer alone (at the device rate and
// resampling from 22.05 kHz), one second of Ogg decoded by halves, and one
// second of compressed WAV converted to PCM.
// Side by side with their peers, for the summary lines at the end: the
// mixer against a plain loop of the same gains over the same buffers (1, 8
// and 32 voices at the device rate), and one Ogg voice streamed by halves
// against ov_read of the same stream into memory; each figure is the
// fastest second of its benchmark, in the thread's processor time.
// The latency from a sound command (load, then start without a fade) to
// the mixer's first sample of the sound, with the real sound thread and a
// device that takes 10 ms of output every 10 ms (counter latency_ms, the
// mean; target: under 40 ms with the one-second buffers).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <mutex>
#include <memory>
#include <vector>

#include "base/base.h"
#include "bench_main.h"
#include "files/files.h"
#include "platform/av/audio.h"
#include "platform/av/audio_wavdec.h"
#include "sound/sound_internal.h"
#include "sound/sound_ogg.h"
#include "support/sound_writer.h"

namespace {

constexpr int kVoices = 32;

// Processor time of the calling thread in seconds.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
constexpr uint32_t kRate = 44100;

constexpr int kMixCounts[] = {1, 8, 32};
constexpr int kMixCountsN = int(sizeof kMixCounts / sizeof kMixCounts[0]);

// Fastest second of each side, 0 until measured.
struct PeerFigures {
  double mix[kMixCountsN] = {}, plain[kMixCountsN] = {};
  double ogg = 0, ovRead = 0;
  double oggVoices = 0;  // 32 Ogg voices, mixer and refills
  double ovReadTurns = 0;  // 32 open ov_read decoders, half a second each in turn
};
PeerFigures g_Peer;

void KeepFastest(double* best, double secs) {
  if (*best == 0 || secs < *best) *best = secs;
}


struct Voices {
  ObjNode* root = nullptr;
  std::vector<int16_t> out = std::vector<int16_t>(size_t(kRate / 100) * 2);

  explicit Voices(bool ogg) {
    g_EngineOptions.soundMode = 1;
    int32_t r = 0;
    g_DirectSound = PlatAudio_Open(PlatAudioBackend::Null, &r);
    sndfix::Pcm pcm = sndfix::Sine(kRate, 2, 440, 8000, 3000);  // the Ogg comparison's stream
    std::string file = ogg ? sndfix::WriteOgg(pcm) : sndfix::WriteWav(pcm);
    root = Obj_NewNode("", 0, kObjKindGroup, nullptr);
    for (int i = 0; i < kVoices; ++i) {
      ObjNode* n = Obj_NewNode("v", 1, kObjKindLeaf, nullptr);
      SoundRec* rec = Snd_NewRecord(n);
      rec->kind = ogg ? kSndKindOgg : kSndKindWav;
      rec->image.reset(static_cast<uint8_t*>(std::malloc(file.size())));
      std::memcpy(rec->image.get(), file.data(), file.size());
      rec->imageSize = uint32_t(file.size());
      Snd_OpenBuffer(rec);
      Snd_SeekStart(rec, 0);
      Snd_Refill(rec);
      PlatAudioBuf_SetVolume(rec->buffer.get(), -1200);
      PlatAudioBuf_Play(rec->buffer.get(), true);
      rec->state = kSndSteady;
      Obj_LinkChild(root, n, i);
    }
  }
  ~Voices() {
    Obj_FreeSubtree(kTreeSound, root);
    PlatAudio_Close(g_DirectSound);
    g_DirectSound = nullptr;
  }
  void Second() {
    for (int step = 0; step < 100; ++step) {
      PlatAudio_Render(g_DirectSound, out.data(), kRate / 100);
      std::lock_guard<std::mutex> lock(g_SoundLock);
      Snd_UpdateTree(root->first);
      Snd_RefillTree(root->first);
    }
  }
};

void MixVoices(benchmark::State& st, bool ogg) {
  Obj_SetReleaseHook(kTreeSound, Snd_FreeRecord);
  Voices v(ogg);
  double secs = 0, best = 0;
  for (auto _ : st) {
    double t0 = ThreadSeconds();
    v.Second();
    double t = ThreadSeconds() - t0;
    secs += t;
    KeepFastest(&best, t);
    benchmark::DoNotOptimize(v.out.data());
  }
  st.counters["rt_fraction"] = secs / double(st.iterations());
  if (ogg) g_Peer.oggVoices = best;
}

// The mixer alone: 32 looping one-second buffers of 16-bit stereo.
void MixOnly(benchmark::State& st, uint32_t rate) {
  int32_t r = 0;
  PlatSoundDevice* dev = PlatAudio_Open(PlatAudioBackend::Null, &r);
  PlatAudioFormat f{2, 16, rate, 4};
  sndfix::Pcm pcm = sndfix::Sine(rate, 2, 440, 3000, 1000);
  std::vector<PlatAudioBufPtr> bufs;
  for (int i = 0; i < kVoices; ++i) {
    PlatAudioBufPtr b(PlatAudioBuf_Create(dev, f, rate * 4, nullptr));
    PlatAudioLock lock;
    PlatAudioBuf_Lock(b.get(), 0, rate * 4, &lock);
    std::memcpy(lock.part1, pcm.samples.data(), std::min<size_t>(lock.bytes1, pcm.samples.size() * 2));
    lock.Unlock();
    PlatAudioBuf_SetVolume(b.get(), -1200);
    PlatAudioBuf_SetPan(b.get(), (i % 5 - 2) * 1000);
    PlatAudioBuf_Play(b.get(), true);
    bufs.push_back(std::move(b));
  }
  std::vector<int16_t> out(size_t(kRate) * 2);
  double secs = 0;
  for (auto _ : st) {
    double t0 = ThreadSeconds();
    PlatAudio_Render(dev, out.data(), kRate);
    secs += ThreadSeconds() - t0;
    benchmark::DoNotOptimize(out.data());
  }
  st.counters["rt_fraction"] = secs / double(st.iterations());
  bufs.clear();
  PlatAudio_Close(dev);
}

// One second of a sound decoded by halves, as the thread's refills do it
// (no device: the halves are not written anywhere).
void DecodeSecond(benchmark::State& st, const std::string& file, uint8_t kind) {
  g_EngineOptions.soundMode = 1;
  SoundRec rec;
  rec.kind = kind;
  rec.image.reset(static_cast<uint8_t*>(std::malloc(file.size())));
  std::memcpy(rec.image.get(), file.data(), file.size());
  rec.imageSize = uint32_t(file.size());
  if (Snd_OpenBuffer(&rec) != 0) {
    st.SkipWithError("the sound does not open");
    return;
  }
  double secs = 0;
  for (auto _ : st) {
    Snd_SeekStart(&rec, 0);
    rec.carried = 0;
    double t0 = ThreadSeconds();
    for (int half = 0; half < 2; ++half) Snd_Refill(&rec);
    secs += ThreadSeconds() - t0;
  }
  st.counters["rt_fraction"] = secs / double(st.iterations());
  Snd_ReleaseBuffer(&rec);
}

// ---- Against the peers -----------------------------------------------------------

// The voices of the mixer benchmarks: one second of 16-bit stereo tone at
// the device rate, volume -12 dB, pans across the field.
struct MixSet {
  sndfix::Pcm pcm = sndfix::Sine(kRate, 2, 440, 3000, 1000);
  int32_t volume = -1200;
  int32_t Pan(int i) const { return (i % 5 - 2) * 1000; }
};

// Q16 gain of an attenuation, as the device computes it.
int32_t GainQ16(int32_t mB) {
  if (mB <= kAudioVolumeMin) return 0;
  return mB >= 0 ? 65536 : int32_t(std::lround(65536.0 * std::pow(10.0, double(mB) / 2000.0)));
}

void MixAgainstPlain(benchmark::State& st, int slot, bool plain) {
  const int voices = kMixCounts[slot];
  MixSet set;
  const uint32_t frames = uint32_t(set.pcm.samples.size() / 2);
  std::vector<int16_t> out(size_t(kRate) * 2);
  double best = 0;
  if (plain) {
    // The plain loop: each voice's samples times its two gains, summed in
    // chunks as the device mixes, then clipped.
    std::vector<int32_t> gl(voices), gr(voices);
    std::vector<uint32_t> pos(voices, 0);
    for (int v = 0; v < voices; ++v) {
      int32_t p = set.Pan(v);
      gl[v] = GainQ16(set.volume + (p > 0 ? -p : 0));
      gr[v] = GainQ16(set.volume + (p < 0 ? p : 0));
    }
    std::vector<int32_t> acc(2048);
    const int16_t* src = set.pcm.samples.data();
    for (auto _ : st) {
      double t0 = ThreadSeconds();
      for (size_t at = 0; at < kRate;) {
        size_t n = std::min<size_t>(1024, kRate - at);
        std::fill(acc.begin(), acc.begin() + ptrdiff_t(n * 2), 0);
        for (int v = 0; v < voices; ++v) {
          for (size_t i = 0; i < n;) {
            size_t run = std::min<size_t>(n - i, frames - pos[v]);
            const int16_t* s = src + size_t(pos[v]) * 2;
            int32_t* a = acc.data() + i * 2;
            for (size_t k = 0; k < run; ++k) {
              a[2 * k] += (int32_t(s[2 * k]) * gl[v]) >> 16;
              a[2 * k + 1] += (int32_t(s[2 * k + 1]) * gr[v]) >> 16;
            }
            i += run;
            pos[v] = (pos[v] + uint32_t(run)) % frames;
          }
        }
        for (size_t i = 0; i < n * 2; ++i) out[at * 2 + i] = int16_t(std::clamp(acc[i], -32768, 32767));
        at += n;
      }
      KeepFastest(&best, ThreadSeconds() - t0);
      benchmark::DoNotOptimize(out.data());
    }
    g_Peer.plain[slot] = best;
    return;
  }
  int32_t r = 0;
  PlatSoundDevice* dev = PlatAudio_Open(PlatAudioBackend::Null, &r);
  PlatAudioFormat f{2, 16, kRate, 4};
  std::vector<PlatAudioBufPtr> bufs;
  for (int i = 0; i < voices; ++i) {
    PlatAudioBufPtr b(PlatAudioBuf_Create(dev, f, frames * 4, nullptr));
    PlatAudioLock lock;
    PlatAudioBuf_Lock(b.get(), 0, frames * 4, &lock);
    std::memcpy(lock.part1, set.pcm.samples.data(), lock.bytes1);
    lock.Unlock();
    PlatAudioBuf_SetVolume(b.get(), set.volume);
    PlatAudioBuf_SetPan(b.get(), set.Pan(i));
    PlatAudioBuf_Play(b.get(), true);
    bufs.push_back(std::move(b));
  }
  for (auto _ : st) {
    double t0 = ThreadSeconds();
    PlatAudio_Render(dev, out.data(), kRate);
    KeepFastest(&best, ThreadSeconds() - t0);
    benchmark::DoNotOptimize(out.data());
  }
  g_Peer.mix[slot] = best;
  bufs.clear();
  PlatAudio_Close(dev);
}

// The stream of the Ogg comparison: three seconds of 44.1 kHz stereo,
// played looping, so a second in three crosses the loop.
std::string OggPeerFile() { return sndfix::WriteOgg(sndfix::Sine(kRate, 2, 440, 8000, 3000)); }

// One voice's halves, as the sound thread refills a looping sound: each
// iteration is one second (two halves) that goes on from the last.
void OggStreamSecond(benchmark::State& st) {
  g_EngineOptions.soundMode = 1;
  std::string file = OggPeerFile();
  SoundRec rec;
  rec.kind = kSndKindOgg;
  rec.image.reset(static_cast<uint8_t*>(std::malloc(file.size())));
  std::memcpy(rec.image.get(), file.data(), file.size());
  rec.imageSize = uint32_t(file.size());
  if (Snd_OpenBuffer(&rec) != 0 || Snd_SeekStart(&rec, 0) != 0) {
    st.SkipWithError("the sound does not open");
    return;
  }
  double best = 0;
  for (auto _ : st) {
    double t0 = ThreadSeconds();
    for (int half = 0; half < 2; ++half) Snd_Refill(&rec);
    KeepFastest(&best, ThreadSeconds() - t0);
  }
  g_Peer.ogg = best;
  Snd_ReleaseBuffer(&rec);
}

// The peer: ov_read of the same stream over the same memory callbacks into
// a second of PCM, 4096 bytes a call, back to the start at its end.
void OvReadSecond(benchmark::State& st) {
  std::string file = OggPeerFile();
  SndOggSource src{reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 0};
  OggVorbis_File vf;
  if (ov_open_callbacks(&src, &vf, nullptr, 0, Snd_OggCallbacks()) != 0) {
    st.SkipWithError("the stream does not open");
    return;
  }
  const long second = long(ov_info(&vf, -1)->channels) * 2 * ov_info(&vf, -1)->rate;
  std::vector<char> pcm(size_t(second) + 4096);
  double best = 0;
  for (auto _ : st) {
    double t0 = ThreadSeconds();
    for (long have = 0; have < second;) {
      int section = 0;
      long n = ov_read(&vf, pcm.data() + have, 4096, 0, 2, 1, &section);
      if (n < 0) break;
      if (n == 0) ov_time_seek(&vf, 0.0);
      have += n;
    }
    KeepFastest(&best, ThreadSeconds() - t0);
    benchmark::DoNotOptimize(pcm.data());
  }
  g_Peer.ovRead = best;
  ov_clear(&vf);
}

// The peer of the 32 voices' decoding: 32 decoders open at once over the
// same stream, each reading half a second in its turn as the refills do, so
// that the library pays for 32 decoders' state in the caches as the voices
// do (ov_read of one stream times 32 does not).
void OvRead32InTurn(benchmark::State& st) {
  std::string file = OggPeerFile();
  struct Peer {
    SndOggSource src;
    OggVorbis_File vf;
  };
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < kVoices; ++i) {
    auto p = std::make_unique<Peer>();
    p->src = SndOggSource{reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 0};
    if (ov_open_callbacks(&p->src, &p->vf, nullptr, 0, Snd_OggCallbacks()) != 0) {
      st.SkipWithError("the stream does not open");
      for (auto& q : peers) ov_clear(&q->vf);
      return;
    }
    peers.push_back(std::move(p));
  }
  const long half = long(ov_info(&peers[0]->vf, -1)->channels) * ov_info(&peers[0]->vf, -1)->rate;
  std::vector<char> pcm(size_t(half) + 4096);
  double best = 0;
  for (auto _ : st) {
    double t0 = ThreadSeconds();
    for (int turn = 0; turn < 2; ++turn) {
      for (auto& p : peers) {
        for (long have = 0; have < half;) {
          int section = 0;
          long n = ov_read(&p->vf, pcm.data() + have, 4096, 0, 2, 1, &section);
          if (n < 0) break;
          if (n == 0) ov_time_seek(&p->vf, 0.0);
          have += n;
        }
      }
    }
    KeepFastest(&best, ThreadSeconds() - t0);
    benchmark::DoNotOptimize(pcm.data());
  }
  g_Peer.ovReadTurns = best;
  for (auto& p : peers) ov_clear(&p->vf);
}

void PrintSummary() {
  std::printf("\n");
  for (int k = 0; k < kMixCountsN; ++k) {
    if (g_Peer.mix[k] > 0 && g_Peer.plain[k] > 0)
      std::printf("mix %d voices / plain loop: %.2f  (%.3f ms against %.3f ms a second)\n", kMixCounts[k],
                  g_Peer.mix[k] / g_Peer.plain[k], g_Peer.mix[k] * 1e3, g_Peer.plain[k] * 1e3);
  }
  if (g_Peer.ogg > 0 && g_Peer.ovRead > 0)
    std::printf("ogg stream / ov_read: %.2f  (%.3f ms against %.3f ms a second)\n", g_Peer.ogg / g_Peer.ovRead,
                g_Peer.ogg * 1e3, g_Peer.ovRead * 1e3);
  if (g_Peer.oggVoices > 0) {
    std::printf("32 ogg voices: %.2f %% of a core (mixer and refills, fastest second)", g_Peer.oggVoices * 100);
    // What the library alone takes for the same 32 seconds of sound.
    if (g_Peer.ovRead > 0) std::printf("; 32 x ov_read: %.2f %%", g_Peer.ovRead * kVoices * 100);
    if (g_Peer.ovReadTurns > 0)
      std::printf("; 32 ov_read decoders in turn: %.2f %% (voices / decoders %.2f)", g_Peer.ovReadTurns * 100,
                  g_Peer.oggVoices / g_Peer.ovReadTurns);
    std::printf("\n");
  }
}

// One second of compressed WAV converted to 16-bit PCM (made by sox).
void ConvertSecond(benchmark::State& st, const char* encoding) {
  std::string wav;
  std::vector<int16_t> ref;
  if (!sndfix::SoxEncode(sndfix::WriteWav(sndfix::Sine(kRate, 2, 440, 8000, 1000)), encoding, &wav, &ref)) {
    st.SkipWithError("sox is needed");
    return;
  }
  auto* img = reinterpret_cast<const uint8_t*>(wav.data());
  WavChunks c;
  Snd_FindWavChunks(img, uint32_t(wav.size()), &c);
  WavFmt f = Snd_ReadWavFmt(c.fmt, c.fmtSize);
  PlatWavSource src{f.tag, f.channels, f.rate, f.avgBytes, f.blockAlign, f.bits, {}};
  if (c.fmtSize > 18) src.extra = {c.fmt + 18, c.fmtSize - 18};
  std::vector<uint8_t> pcm;
  uint16_t ch = 0;
  uint32_t rate = 0;
  double secs = 0;
  for (auto _ : st) {
    double t0 = ThreadSeconds();
    PlatWav_DecodeToPcm16(src, {c.data, c.dataSize}, &pcm, &ch, &rate);
    secs += ThreadSeconds() - t0;
    benchmark::DoNotOptimize(pcm.data());
  }
  st.counters["rt_fraction"] = secs / double(st.iterations());
}

// ---- Command to first sample ------------------------------------------------

using Clock = std::chrono::steady_clock;

// A device on its own thread: 10 ms of output every 10 ms of real time,
// noting when the first sample louder than `threshold` came out.
struct RealTimeDevice {
  std::atomic<bool> stop{false};
  std::atomic<int64_t> heardNs{0};  // 0 until heard
  std::thread thread;
  void Start() {
    thread = std::thread([this] {
      std::vector<int16_t> out(size_t(kRate / 100) * 2);
      auto next = Clock::now();
      while (!stop) {
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
        auto at = Clock::now();
        PlatAudio_Render(g_DirectSound, out.data(), kRate / 100);
        for (size_t i = 0; i < out.size() && heardNs == 0; i += 2) {
          if (std::abs(int(out[i])) > 1000) {
            auto ns = at.time_since_epoch() + std::chrono::nanoseconds(int64_t(i / 2) * 1000000000 / kRate);
            heardNs = std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count();
          }
        }
      }
    });
  }
  ~RealTimeDevice() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

// The file handed to the engine as the compiler's store does.
void StoreFile(const std::string& name, const std::string& bytes) {
  std::vector<uint8_t> area;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) area.push_back(uint8_t(v >> (8 * i)));
  };
  put32(uint32_t(name.size()));
  area.insert(area.end(), name.begin(), name.end());
  put32(uint32_t(bytes.size()));
  area.insert(area.end(), bytes.begin(), bytes.end());
  File_StoreSetArea(area.data(), area.size(), 1);
}

void CommandToFirstSample(benchmark::State& st, bool ogg) {
  sndfix::Pcm pcm = sndfix::Steps(kRate, 2, 1000, 3, 8000, 0);
  StoreFile(ogg ? "bgm.ogg" : "bgm.wav", ogg ? sndfix::WriteOgg(pcm) : sndfix::WriteWav(pcm));
  g_EngineOptions.soundMode = 1;
  g_RunFlags.quitRequested = 0;
  g_RunFlags.shutdownRequested = 0;
  Obj_SetReleaseHook(kTreeSound, Snd_FreeRecord);
  ObjTreeRoot& tree = g_TreeRoots[kTreeSound];
  tree.root = Obj_NewNode("", 0, kObjKindGroup, nullptr);
  Snd_MakeSystemRoot(tree);
  if (Snd_InitWith(PlatAudioBackend::Null) != 1 || Snd_Start() != 0) {
    st.SkipWithError("no sound");
    return;
  }
  ObjNode* s0 = tree.root->first;
  ObjNode* node = Obj_NewNode("bgm", 3, kObjKindLeaf, nullptr);
  SoundRec* rec = Snd_NewRecord(node);
  {
    std::lock_guard<std::mutex> lock(g_SoundLock);
    rec->kind = ogg ? kSndKindOgg : kSndKindWav;
    Obj_LinkChild(s0, node, 1);
  }
  RealTimeDevice dev;
  dev.Start();
  double total = 0;
  for (auto _ : st) {
    dev.heardNs = 0;
    auto t0 = Clock::now();
    // What command 87 posts for a file and a start without a fade.
    Snd_WaitDone(Snd_Post(node, kSndReqLoad, 0, ogg ? "bgm.ogg" : "bgm.wav"));
    Snd_WaitDone(Snd_Post(node, kSndReqStart, 0));
    while (dev.heardNs == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    total += double(dev.heardNs - std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count()) / 1e6;
    Snd_WaitDone(Snd_Post(node, kSndReqStop, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(37));  // a command comes at any time
  }
  st.counters["latency_ms"] = total / double(st.iterations());
  {
    std::lock_guard<std::mutex> lock(g_SoundLock);
    g_RunFlags.quitRequested = 1;
  }
  for (int i = 0; i < 1000 && g_ThreadStates.soundThreadState != kThreadEnded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Snd_ReleaseDevice(g_ThreadStates.soundThreadState == kThreadEnded);
  g_RunFlags.quitRequested = 0;
  g_RunFlags.shutdownRequested = 0;
  Obj_FreeSubtree(kTreeSound, tree.root);
  tree.root = nullptr;
  File_StoreClear();
}

void BM_CommandToFirstSampleOgg(benchmark::State& st) { CommandToFirstSample(st, true); }
void BM_CommandToFirstSampleWav(benchmark::State& st) { CommandToFirstSample(st, false); }
BENCHMARK(BM_CommandToFirstSampleOgg)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_CommandToFirstSampleWav)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_Mix32WavVoices(benchmark::State& st) { MixVoices(st, false); }
void BM_Mix32OggVoices(benchmark::State& st) { MixVoices(st, true); }
BENCHMARK(BM_Mix32WavVoices)->Unit(benchmark::kMillisecond);
// The Ogg figures of the summary run three seconds each: their fastest
// second out of a hundred or more is steady where one of ten moved by a
// third with what else the machine ran.
constexpr double kOggMinSeconds = 3;
BENCHMARK(BM_Mix32OggVoices)->Unit(benchmark::kMillisecond)->MinTime(kOggMinSeconds);

void BM_MixerOnly32Voices(benchmark::State& st) { MixOnly(st, kRate); }
void BM_MixerOnly32VoicesResampled(benchmark::State& st) { MixOnly(st, kRate / 2); }
BENCHMARK(BM_MixerOnly32Voices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerOnly32VoicesResampled)->Unit(benchmark::kMillisecond);

void BM_DecodeOggSecond(benchmark::State& st) {
  DecodeSecond(st, sndfix::WriteOgg(sndfix::Sine(kRate, 2, 440, 8000, 3000)), kSndKindOgg);
}
void BM_CopyWavSecond(benchmark::State& st) {
  DecodeSecond(st, sndfix::WriteWav(sndfix::Sine(kRate, 2, 440, 8000, 3000)), kSndKindWav);
}
void BM_ConvertImaAdpcmSecond(benchmark::State& st) { ConvertSecond(st, "-e ima-adpcm"); }
void BM_ConvertMsAdpcmSecond(benchmark::State& st) { ConvertSecond(st, "-e ms-adpcm"); }
BENCHMARK(BM_DecodeOggSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWavSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertImaAdpcmSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMsAdpcmSecond)->Unit(benchmark::kMillisecond);

void BM_Mix1Voice(benchmark::State& st) { MixAgainstPlain(st, 0, false); }
void BM_PlainMix1Voice(benchmark::State& st) { MixAgainstPlain(st, 0, true); }
void BM_Mix8Voices(benchmark::State& st) { MixAgainstPlain(st, 1, false); }
void BM_PlainMix8Voices(benchmark::State& st) { MixAgainstPlain(st, 1, true); }
void BM_Mix32Voices(benchmark::State& st) { MixAgainstPlain(st, 2, false); }
void BM_PlainMix32Voices(benchmark::State& st) { MixAgainstPlain(st, 2, true); }
BENCHMARK(BM_Mix1Voice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMix1Voice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix8Voices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMix8Voices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32Voices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMix32Voices)->Unit(benchmark::kMillisecond);
BENCHMARK(OggStreamSecond)->Name("BM_OggStreamSecond")->Unit(benchmark::kMillisecond)->MinTime(kOggMinSeconds);
BENCHMARK(OvReadSecond)->Name("BM_OvReadSecond")->Unit(benchmark::kMillisecond)->MinTime(kOggMinSeconds);
BENCHMARK(OvRead32InTurn)->Name("BM_OvRead32InTurn")->Unit(benchmark::kMillisecond)->MinTime(kOggMinSeconds);

}  // namespace

int main(int argc, char** argv) { return Bench_RunThenSummarise(argc, argv, PrintSummary); }
