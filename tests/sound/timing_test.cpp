// When sounds start, stop, pause and change volume: a start while paused,
// fades of 0 ms, ramps across pauses and restarts, group volumes, and the
// start, loop and end positions at the edges of a file.
#include <cstring>

#include "sound_rig.h"

namespace {

using fx::Int;
using fx::Text;

// Fixture helpers that measure sound output in frames; the static hooks cast `s_rig` to `Timing`,
// so they work only while a `Timing` test is running.
class Timing : public SoundRig {
 public:
  // For wait hooks: a step of the running test, and its output so far.
  static void StepNow() { static_cast<Timing*>(s_rig)->Step(); }
  static size_t MixedNow() { return static_cast<Timing*>(s_rig)->Mixed(); }

 protected:
  // Frames until `done` holds (at most `max`): the output frame at the end
  // of the step (inside a command's wait or not) after which it first held.
  template <typename P>
  size_t FramesUntil(P done, int max = 400) {
    // A condition that already holds needs no stepping, so the result is the current output frame.
    if (done()) return Mixed();
    size_t when = 0;
    // The hook runs after each step. A `when` of 0 means the condition has not held yet, and the
    // `!when` check keeps the first frame on which it held.
    afterStep = [&] {
      if (!when && done()) when = Mixed();
    };
    // Each `Frames(1)` is one step. The loop stops once `when` is set, or after `max` frames.
    for (int i = 0; i < max && !when; ++i) Frames(1);
    // The hook captures `when` and `done` by reference, so it must be cleared before they go out
    // of scope.
    afterStep = nullptr;
    // A 0 here means the condition never held within `max` frames. The test fails, but the caller
    // still gets 0.
    EXPECT_NE(when, 0u);
    return when;
  }
  // `out` is interleaved stereo, so the sample of channel `ch` at frame f is at index f*2+ch. This
  // reads the sample `Ms(ms)` frames after `from`.
  int16_t At(size_t from, uint32_t ms, int ch = 0) const { return out[(from + Ms(ms)) * 2 + size_t(ch)]; }
};

// Ten 100 ms steps: levels 1000, 2000, ... 10000.
std::string TenSteps() { return sndfix::WriteWav(sndfix::Steps(44100, 1, 100, 10, 1000, 1000)); }

TEST_F(Timing, ASoundPausedBeforeItStartsStartsFromItsStartOnResume) {
  // Three 100 ms steps at levels 5000, 6000 and 7000, so each play lasts 300 ms.
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Steps(kRate, 1, 100, 3, 5000, 1000));
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("bgm")}, {"file", Text("bgm.wav")}, {"pause", Int(1)}});
  // The start with a count of 2 comes while the sound is still paused from the previous command.
  s.Cmd("snd", {{"path", Text("bgm")}, {"fade", Int(1)}, {"count", Int(2)}});
  s.Cmd("wait", {{"frames", Int(30)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"pause", Int(0)}});
  Idle(s);
  ASSERT_TRUE(Load());
  size_t from = FramesUntil([] { return Rec("s0/bgm") && Rec("s0/bgm")->state >= kSndRamping; });
  SoundRec* rec = Rec("s0/bgm");
  EXPECT_TRUE(rec->pausedTick);  // waiting paused: nothing plays
  EXPECT_FALSE(rec->buffer);
  size_t resumed = FramesUntil([rec] { return rec->pausedTick == 0; });
  // Output stays silent from the start until the resume.
  EXPECT_EQ(Peak(from, resumed, 0), 0);
  Run(900);
  // Both plays whole, from the start position.
  EXPECT_EQ(At(resumed, 50), 5000);
  EXPECT_EQ(At(resumed, 150), 6000);
  // With a count of 2, the second play covers 300 to 600 ms after the resume. 350 ms is 50 ms into
  // its first step (5000), and 550 ms falls in its third step (7000).
  EXPECT_EQ(At(resumed, 350), 5000);
  EXPECT_EQ(At(resumed, 550), 7000);
  EXPECT_EQ(Peak(resumed + Ms(610), Mixed(), 0), 0);
  EXPECT_EQ(rec->state, kSndStopped);
  EXPECT_EQ(passError, 0);
}

TEST_F(Timing, ASoundStartedUnderAPausedGroupWaitsForTheGroup) {
  files["bgm.wav"] = TenSteps();
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("g/")}});
  s.Cmd("snd", {{"path", Text("g/")}, {"pause", Int(1)}});
  s.Cmd("snd", {{"path", Text("g/a")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}, {"time", Int(1000)}});
  s.Cmd("wait", {{"frames", Int(30)}});
  s.Cmd("snd", {{"path", Text("g/")}, {"pause", Int(0)}});
  Idle(s);
  ASSERT_TRUE(Load());
  size_t from = FramesUntil([] { return Rec("s0/g/a") && Rec("s0/g/a")->state >= kSndRamping; });
  SoundRec* rec = Rec("s0/g/a");
  EXPECT_TRUE(rec->pausedTick);
  EXPECT_FALSE(rec->buffer);
  size_t resumed = FramesUntil([rec] { return rec->pausedTick == 0; });
  EXPECT_EQ(Peak(from, resumed, 0), 0);
  EXPECT_LT(rec->volume, 20);  // the fade waited with the group
  Run(500);
  // A 1000 ms fade to 256 is about halfway after 500 ms, so the volume is near 128.
  EXPECT_NEAR(rec->volume, 128, 20);
  EXPECT_EQ(passError, 0);
}

TEST_F(Timing, PausingAGroupHoldsItsSoundsAndResumingGoesOnWhereTheyWere) {
  files["bgm.wav"] = TenSteps();
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("g/")}});
  s.Cmd("snd", {{"path", Text("g/a")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}});
  s.Cmd("wait", {{"frames", Int(24)}});
  s.Cmd("snd", {{"path", Text("g/")}, {"pause", Int(1)}});
  s.Cmd("wait", {{"frames", Int(50)}});
  s.Cmd("snd", {{"path", Text("g/")}, {"pause", Int(0)}});
  Idle(s);
  watch = "s0/g/a";
  ASSERT_TRUE(Load());
  StartFrame();
  SoundRec* rec = Rec("s0/g/a");
  ASSERT_TRUE(rec);
  size_t paused = FramesUntil([rec] { return rec->pausedTick != 0; });
  // Playback position in ms, since `avgBytes` is bytes per second.
  int64_t at = rec->playedBytes * 1000 / rec->avgBytes;
  size_t resumed = FramesUntil([rec] { return rec->pausedTick == 0; });
  EXPECT_EQ(passError, 0);  // a held sound has no buffer to track
  EXPECT_EQ(Peak(paused, resumed, 0), 0);
  Run(100);
  // The level at the paused position plus 30 ms. For example, `at` = 312 gives 342/100 = 3, so the
  // expected level is 4000.
  EXPECT_EQ(At(resumed, 30), int(1000 + 1000 * ((at + 30) / 100))) << at;
}

TEST_F(Timing, AFadeOfZeroIsAtFullVolumeFromTheFirstSample) {
  files["bgm.wav"] = TenSteps();
  // A start at 990 ms with one play leaves only the last 10 ms of the 10000 step.
  Play("bgm.wav", {{"fade", Int(1)}, {"start", Int(990)}, {"count", Int(1)}});
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  Run(300);
  // The last 10 ms of the file: every sample heard at its level.
  for (size_t i = 0; i < Ms(10); ++i) ASSERT_EQ(out[(s + i) * 2], 10000) << i;
  // Nothing is heard after the file's end.
  EXPECT_EQ(Peak(s + Ms(11), Mixed(), 0), 0);
  EXPECT_EQ(Rec("s0/bgm")->state, kSndStopped);
}

// ---- Start, loop and end positions at the edges ----------------------------

struct Probe {
  // Milliseconds after the start at which one sample is read.
  uint32_t ms;
  // The sample level expected at that time.
  int level;
};
struct PosCase {
  const char* what;
  int32_t start, loop, end, count;  // -1: not given
  std::vector<Probe> probes;
  uint32_t stoppedBy;  // ms after the start by which it has stopped (0: plays on)
  int32_t endPos;      // the record's end position
};

// gtest calls this to print the parameter, which shows only the case name.
void PrintTo(const PosCase& c, std::ostream* os) { *os << c.what; }

class Positions : public Timing, public ::testing::WithParamInterface<PosCase> {};

TEST_P(Positions, PlayFromWhereTheyLand) {
  const PosCase& c = GetParam();
  files["bgm.wav"] = TenSteps();
  std::vector<fx::Arg> args = {{"fade", Int(1)}};
  if (c.start >= 0) args.push_back({"start", Int(c.start)});
  if (c.loop >= 0) args.push_back({"loop", Int(c.loop)});
  if (c.end >= 0) args.push_back({"end", Int(c.end)});
  if (c.count >= 0) args.push_back({"count", Int(c.count)});
  Play("bgm.wav", args);
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  SoundRec* rec = Rec("s0/bgm");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->endPos, c.endPos);
  // A start at or past the 1000 ms length is expected to be recorded as 0.
  EXPECT_EQ(rec->startPos, c.start >= 1000 ? 0 : std::max(c.start, 0));
  if (c.loop >= 1000) { EXPECT_EQ(rec->loopPos, 0); }  // at or past the length
  // Run at least until `stoppedBy` (2000 ms when the sound plays on), and at least 50 ms past the
  // latest probe.
  uint32_t until = c.stoppedBy ? c.stoppedBy : 2000;
  for (const Probe& p : c.probes) until = std::max(until, p.ms + 50);
  Run(int(until));
  for (const Probe& p : c.probes) EXPECT_EQ(At(s, p.ms), p.level) << p.ms << " ms";
  if (c.stoppedBy) EXPECT_EQ(rec->state, kSndStopped);
  else EXPECT_GE(rec->state, kSndRamping);
}

// Cases are named by `what`. In EndPastTheLengthIsTheLength, the first pass runs 0 to 1000 ms,
// then loops from 500. At 1050 ms the position is 550, so the level is 6000; at 1450 ms it is 950,
// so 10000. The second pass ends at 1500, before the 1700 limit. In EndInsideTheFileEndsThePass,
// 450 ms is 50 ms past the loop point 200, which gives 3000.
INSTANTIATE_TEST_SUITE_P(
    Edges, Positions,
    ::testing::Values(
        PosCase{"LoopPastTheEndWrapsToTheStartOfTheFile", -1, 800, 600, -1,
                {{550, 6000}, {650, 1000}, {750, 2000}, {1250, 1000}}, 0, 600},
        PosCase{"LoopAtTheLengthFallsBackTo0", -1, 1000, -1, -1, {{950, 10000}, {1050, 1000}}, 0, 1000},
        PosCase{"StartAtTheLengthFallsBackTo0", 1000, -1, -1, -1, {{50, 1000}, {950, 10000}}, 0, 1000},
        PosCase{"EndPastTheLengthIsTheLength", -1, 500, 5000, 2,
                {{950, 10000}, {1050, 6000}, {1450, 10000}}, 1700, 1000},
        PosCase{"EndInsideTheFileEndsThePass", -1, 200, 400, 2,
                {{350, 4000}, {450, 3000}, {550, 4000}}, 800, 400},
        PosCase{"LoopAtTheEndWrapsToTheStartOfTheFile", -1, 600, 600, -1, {{550, 6000}, {650, 1000}}, 0, 600},
        PosCase{"StartAtOrPastTheEndPlaysFrom0", 700, -1, 600, 1, {{50, 1000}, {550, 6000}}, 700, 600}),
    [](const ::testing::TestParamInfo<PosCase>& i) { return std::string(i.param.what); });

// Seeks at or past the length land 10 ms before the end; below it, where
// they say.
TEST_F(Timing, SeeksAtOrPastTheLengthLandTenMillisecondsBeforeTheEnd) {
  const std::string wav = TenSteps();
  SoundRec rec;
  rec.kind = kSndKindWav;
  // The record gets its own copy of the WAV bytes to decode.
  rec.image.reset(static_cast<uint8_t*>(std::malloc(wav.size())));
  std::memcpy(rec.image.get(), wav.data(), wav.size());
  rec.imageSize = uint32_t(wav.size());
  ASSERT_EQ(Snd_OpenWav(&rec), 0);
  ASSERT_EQ(rec.lengthMs, 1000);
  struct { int32_t ms, lands; } rows[] = {{0, 0}, {500, 500}, {989, 989}, {1000, 990}, {1500, 990}, {100000, 990}};
  for (auto r : rows) {
    ASSERT_EQ(Snd_SeekStart(&rec, r.ms), 0);
    // 88200 bytes per second is 44100 frames of 2 bytes each. `decoderPos` rounds down to an even
    // byte so it stays on a sample boundary: 989 ms gives 87229, which rounds to 87228.
    EXPECT_EQ(rec.decodedBytes, int64_t(r.lands) * 88200 / 1000) << r.ms;
    EXPECT_EQ(rec.decoderPos, uint32_t(int64_t(r.lands) * 88200 / 1000 / 2 * 2)) << r.ms;
  }
  Snd_ReleaseBuffer(&rec);
}

// ---- Ramps -----------------------------------------------------------------

TEST_F(Timing, ANewTargetDuringAFadeRampsFromThePreviousTarget) {
  files["bgm.wav"] = TenSteps();
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("bgm")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}, {"time", Int(1000)}});
  s.Cmd("wait", {{"frames", Int(50)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"vol", Int(64)}, {"fade", Int(1)}, {"time", Int(1000)}});
  Idle(s);
  ASSERT_TRUE(Load());
  StartFrame();
  SoundRec* rec = Rec("s0/bgm");
  FramesUntil([rec] { return rec->target == 64; });
  EXPECT_EQ(rec->state, kSndRamping);
  // (64 - 256) x 1024 / 1000: down from where it is at the pace of the
  // whole way from the old target.
  EXPECT_EQ(rec->rampStep, -196);
  int from = rec->volume;
  EXPECT_NEAR(from, 131, 10);
  Run(200);
  // 200 ms at 196/1024 per ms lowers the volume by about 38.
  EXPECT_NEAR(rec->volume, from - 200 * 196 / 1024, 4);
  // From about 131, reaching 64 takes about 350 ms, so 500 ms in all is enough.
  Run(300);
  EXPECT_EQ(rec->volume, 64);
  EXPECT_EQ(rec->state, kSndSteady);
}

TEST_F(Timing, APausedFadeGoesOnFromWhereItWasPaused) {
  files["bgm.wav"] = TenSteps();
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("bgm")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}, {"time", Int(1000)}});
  s.Cmd("wait", {{"frames", Int(30)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"pause", Int(1)}});
  s.Cmd("wait", {{"frames", Int(200)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"pause", Int(0)}});
  Idle(s);
  ASSERT_TRUE(Load());
  StartFrame();
  SoundRec* rec = Rec("s0/bgm");
  FramesUntil([rec] { return rec->pausedTick != 0; });
  int pausedAt = rec->volume;
  EXPECT_NEAR(pausedAt, 80, 12);
  // The pause lasts 200 frames, so 300 frames leaves enough room to see the resume.
  FramesUntil([rec] { return rec->pausedTick == 0; }, 300);
  Run(100);
  // Two seconds paused count for nothing: 100 ms more of the fade.
  EXPECT_EQ(rec->state, kSndRamping);
  // 262 is about 256 x 1024 / 1000, the step of a 0 to 256 ramp over 1000 ms.
  EXPECT_NEAR(rec->volume, pausedAt + 105 * 262 / 1024, 8);
  Run(800);
  EXPECT_EQ(rec->volume, 256);
}

TEST_F(Timing, AStartDuringAFadeOutRestartsFromTheStartAtTheVolumeBeforeIt) {
  files["bgm.wav"] = TenSteps();
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("bgm")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}, {"loop", Int(0)}});
  s.Cmd("wait", {{"frames", Int(35)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"fade", Int(0)}, {"time", Int(1000)}});
  s.Cmd("wait", {{"frames", Int(30)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"fade", Int(1)}});
  Idle(s);
  ASSERT_TRUE(Load());
  StartFrame();
  // `sndWaitHook` takes a lambda with no captures, so the state it reads lives in statics. They
  // are reset on the next lines because statics persist from one run to the next.
  static SoundRec* rec;
  static bool stopped;
  static size_t again;
  rec = Rec("s0/bgm");
  stopped = false;
  again = 0;
  // The stop and the new start come in two passes while the command waits.
  g_SndHooks.sndWaitHook = [] {
    StepNow();
    // The first state that is not stopped, seen after a stop, marks the new start.
    if (rec->state == kSndStopped) stopped = true;
    else if (stopped && !again) again = MixedNow();
  };
  FramesUntil([] { return again != 0; });
  Run(300);
  EXPECT_EQ(rec->volume, 256);
  EXPECT_EQ(rec->state, kSndSteady);
  // 50 ms into the restart falls in the first step (1000), and 250 ms falls in the third (3000).
  EXPECT_EQ(At(again, 50), 1000);  // from the start position, at full volume
  EXPECT_EQ(At(again, 250), 3000);
}

// ---- Groups and the focus --------------------------------------------------

TEST_F(Timing, GroupVolumeAndEnableReachTheirSounds) {
  // One second of a 441 Hz sine with a peak of 16000.
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Sine(kRate, 1, 441, 16000, 1000));
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("g/")}, {"vol", Int(128)}});
  s.Cmd("snd", {{"path", Text("h/")}, {"enable", Int(0)}});
  // The probes read g/a on channel 0 and h/b on channel 1, with pans of 0 and 512.
  s.Cmd("snd", {{"path", Text("g/a")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}, {"pan", Int(0)}, {"loop", Int(0)}});
  s.Cmd("snd", {{"path", Text("h/b")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}, {"pan", Int(512)}, {"loop", Int(0)}});
  s.Cmd("wait", {{"frames", Int(30)}});
  s.Cmd("snd", {{"path", Text("g/")}, {"enable", Int(0)}});
  s.Cmd("snd", {{"path", Text("h/")}, {"enable", Int(1)}});
  s.Cmd("wait", {{"frames", Int(30)}});
  s.Cmd("snd", {{"path", Text("g/")}, {"enable", Int(1)}, {"vol", Int(256)}});
  Idle(s);
  watch = "s0/h/b";
  ASSERT_TRUE(Load());
  size_t t0 = StartFrame();
  Frames(25);
  EXPECT_NEAR(Peak(Mixed() - Ms(100), Mixed(), 0), 4000, 3);  // half the volume: a quarter
  EXPECT_EQ(Peak(t0, Mixed(), 1), 0);                          // a disabled group is silent
  Frames(30);
  EXPECT_EQ(Peak(Mixed() - Ms(100), Mixed(), 0), 0);
  EXPECT_NEAR(Peak(Mixed() - Ms(100), Mixed(), 1), 16000, 2);
  Frames(30);
  EXPECT_NEAR(Peak(Mixed() - Ms(100), Mixed(), 0), 16000, 2);
}

TEST_F(Timing, AScriptResumeDuringTheFocusPauseWaitsForTheFocus) {
  // Static so the capture-less focus hook can read it. It is set again because the static's
  // initializer runs only once.
  static bool active = true;
  active = true;
  g_SndHooks.sndFocusHook = [] {
    SndFocusInputs in;
    // With running while inactive turned off, losing main focus pauses all sound.
    in.runWhenInactive = false;
    in.mainActive = active;
    return in;
  };
  files["bgm.wav"] = TenSteps();
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("bgm")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}});
  s.Cmd("wait", {{"frames", Int(30)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"pause", Int(1)}});
  s.Cmd("wait", {{"frames", Int(5)}});
  s.Cmd("snd", {{"path", Text("bgm")}, {"pause", Int(0)}});
  Idle(s);
  ASSERT_TRUE(Load());
  StartFrame();
  SoundRec* rec = Rec("s0/bgm");
  Frames(15);
  active = false;
  Frames(1);
  ASSERT_EQ(g_SoundFocusPaused, 1);
  size_t lost = Mixed();
  Frames(40);  // the script pauses and resumes meanwhile
  // The script's own pause and resume both happen during the focus pause, and output stays silent
  // and without a buffer.
  EXPECT_EQ(rec->paused, 0);
  EXPECT_FALSE(rec->buffer);
  EXPECT_EQ(Peak(lost, Mixed(), 0), 0);
  active = true;
  Frames(1);
  size_t back = Mixed();
  Frames(5);
  // Sound is heard again within 5 frames of the focus returning.
  EXPECT_GT(Peak(back, Mixed(), 0), 1000);
  EXPECT_EQ(passError, 0);
}

}  // namespace
