// Sounds played from fixture scenes through commands 87-89, the ring, the
// thread's passes and the mixer, checked against the PCM they must give.
#include "sound_rig.h"

namespace {

using fx::Int;
using fx::Text;

using Playback = SoundRig;

// A volume of 128 is expected to give 16000 / 4 = 4000 on both channels. The peak is taken from
// 100 ms on, so the first samples after the start are not counted.
TEST_F(Playback, VolumeHalfGivesAQuarterOfTheAmplitude) {
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Sine(kRate, 2, 441, 16000, 1000));
  Play("bgm.wav", {{"fade", Int(1)}, {"vol", Int(128)}});
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  Run(300);
  EXPECT_NEAR(Peak(s + Ms(100), s + Ms(300), 0), 4000, 3);
  EXPECT_NEAR(Peak(s + Ms(100), s + Ms(300), 1), 4000, 3);
  EXPECT_EQ(Rec("s0/bgm")->state, kSndSteady);
  EXPECT_TRUE(errors.Empty());
}

// The left channel keeps the full 16000, and the right must be exactly 0, not merely quiet.
TEST_F(Playback, PanZeroSilencesTheRightChannel) {
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Sine(kRate, 1, 441, 16000, 1000));
  Play("bgm.wav", {{"fade", Int(1)}, {"pan", Int(0)}});
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  Run(300);
  EXPECT_NEAR(Peak(s + Ms(100), s + Ms(300), 0), 16000, 2);
  EXPECT_EQ(Peak(s + Ms(100), s + Ms(300), 1), 0);
}

TEST_F(Playback, Frequency512GivesOneAndAHalfTimesTheCrossings) {
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Sine(kRate, 1, 441, 16000, 1000));
  Play("bgm.wav", {{"fade", Int(1)}, {"freq", Int(512)}});
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  Run(600);
  // 441 Hz crosses zero 882 times a second; 1.5 times faster over 500 ms.
  EXPECT_NEAR(Crossings(s + Ms(50), s + Ms(550), 0), 662, 3);
}

TEST_F(Playback, LoopPointsRepeatFromTheLoop) {
  // Ten 100 ms steps of levels 1000, 2000, ... 10000.
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Steps(kRate, 1, 100, 10, 1000, 1000));
  Play("bgm.wav", {{"fade", Int(1)}, {"loop", Int(500)}});
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  Run(2200);
  auto at = [&](uint32_t ms) { return out[(s + Ms(ms)) * 2]; };
  EXPECT_EQ(at(50), 1000);
  EXPECT_EQ(at(950), 10000);
  // Step k holds 1000 × (k + 1), and the 500 ms loop point is step 5, so 6000. From then on each
  // 500 ms repeats 500 to 1000 ms, which is why 1450 reads like 950 and 1550 like 550.
  EXPECT_EQ(at(1050), 6000);  // after the end, from 500 ms on
  EXPECT_EQ(at(1450), 10000);
  EXPECT_EQ(at(1550), 6000);
  EXPECT_EQ(Rec("s0/bgm")->state, kSndSteady);
}

TEST_F(Playback, PlayCountTwoPlaysTwiceAndStops) {
  // Three 100 ms steps of 5000, 6000 and 7000, so each play lasts 300 ms and two plays end at 600
  // ms.
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Steps(kRate, 1, 100, 3, 5000, 1000));
  Play("bgm.wav", {{"fade", Int(1)}, {"count", Int(2)}});
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  Run(1500);
  auto at = [&](uint32_t ms) { return out[(s + Ms(ms)) * 2]; };
  EXPECT_EQ(at(50), 5000);
  EXPECT_EQ(at(350), 5000);  // the second play
  EXPECT_EQ(at(550), 7000);
  EXPECT_EQ(at(650), 0);     // silence after it
  EXPECT_EQ(Peak(s + Ms(700), Mixed(), 0), 0);
  EXPECT_EQ(Rec("s0/bgm")->state, kSndStopped);
}

TEST_F(Playback, NegativeStartPlaysSilenceFirst) {
  // 8-bit: its silence is 0x80, so the padding must be too.
  sndfix::WavOptions o;
  o.bits = 8;
  // A single 1000 ms step at 8192, which is a whole multiple of 256 and so survives the 8-bit
  // format exactly.
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Steps(kRate, 1, 1000, 1, 8192, 0), o);
  Play("bgm.wav", {{"fade", Int(1)}, {"start", Int(-500)}});
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  Run(900);
  // The 500 ms of padding must be silent in the output right up to the first real sample.
  EXPECT_EQ(Peak(s, s + Ms(495), 0), 0);
  EXPECT_EQ(Peak(s, s + Ms(500), 0), 0);
  EXPECT_EQ(out[(s + Ms(500)) * 2], 8192);
}

TEST_F(Playback, FadeInReachesItsTargetAtItsTime) {
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Steps(kRate, 1, 1000, 3, 16384, 0));
  Play("bgm.wav", {{"fade", Int(1)}, {"time", Int(1000)}});
  ASSERT_TRUE(Load());
  SoundRec* rec = nullptr;
  // The record appears only after the scene has run for a few frames, so it is polled for up to 50
  // frames.
  for (int i = 0; i < 50 && !(rec = Rec("s0/bgm")); ++i) Frames(1);
  ASSERT_TRUE(rec);
  StartFrame();
  EXPECT_EQ(rec->rampStep, 262);  // 256 x 1024 / 1000
  Run(500);
  // Halfway through the 1000 ms fade the volume is about half of 256, and the ramp is still going.
  EXPECT_NEAR(rec->volume, 128, 4);
  EXPECT_EQ(rec->state, kSndRamping);
  Run(500);
  EXPECT_EQ(rec->volume, 256);
  EXPECT_EQ(rec->state, kSndSteady);
}

TEST_F(Playback, PositionHoldsAcrossLongGapsBetweenPasses) {
  // A stalled thread reads the play position seconds apart; the position
  // must still count every second played.
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Sine(kRate, 2, 441, 8000, 9000));
  Play("bgm.wav", {{"fade", Int(1)}});
  ASSERT_TRUE(Load());
  size_t start = StartFrame();
  SoundRec* rec = Rec("s0/bgm");
  ASSERT_TRUE(rec);
  for (uint32_t gapMs : {1000u, 1700u, 3100u}) {
    Run(50);
    std::vector<int16_t> gap(Ms(gapMs) * 2);
    // The gap is rendered straight from the device without a pass of the thread, then appended to
    // out so that Mixed() counts it as well.
    PlatAudio_Render(g_DirectSound, gap.data(), Ms(gapMs));
    out.insert(out.end(), gap.begin(), gap.end());
    Step();
    double expectMs = double(Mixed() - start) * 1000.0 / kRate;
    // playedBytes / avgBytes × 1000 is the time played in ms; it must be within 2 ms of the frames
    // actually mixed since the start.
    EXPECT_NEAR(double(rec->playedBytes) * 1000.0 / double(rec->avgBytes), expectMs, 2.0) << gapMs;
  }
  EXPECT_EQ(rec->state, kSndSteady);
}

TEST_F(Playback, QueryAnswersFromTheRecord) {
  game.IntVar(1000, {8});
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Sine(22050, 2, 441, 16000, 2000));
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("bgm")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}, {"loop", Int(700)}});
  s.Cmd("sndget", {{"path", Text("bgm")}, {"playing", Int(0)}, {"out", fx::Elem(1000, {Int(0)})}});
  s.Cmd("sndget", {{"path", Text("bgm")}, {"length", Int(0)}, {"out", fx::Elem(1000, {Int(1)})}});
  s.Cmd("sndget", {{"path", Text("bgm")}, {"rate", Int(0)}, {"loop", Int(0)}, {"out", fx::Elem(1000, {Int(2)})}});
  s.Cmd("sndget", {{"path", Text("nothing")}, {"vol", Int(0)}, {"out", fx::Elem(1000, {Int(3)})}});
  s.Cmd("sndget", {{"path", Text("bgm")}, {"channels", Int(0)}, {"out", fx::Elem(1000, {Int(4)})}});
  s.Cmd("sndget", {{"path", Text("bgm")}, {"enable", Int(0)}, {"channels", Int(0)}, {"out", fx::Elem(1000, {Int(5)})}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(3);
  EXPECT_EQ(I(1000, 0), 1);
  // The length is the 2000 ms of the file.
  EXPECT_EQ(I(1000, 1), 2000);
  EXPECT_EQ(I(1000, 2), 22050);  // the last given wins: rate after loop
  // A path that finds no sound answers 0.
  EXPECT_EQ(I(1000, 3), 0);
  EXPECT_EQ(I(1000, 4), 2);
  EXPECT_EQ(I(1000, 5), 1);      // a first-seven id answers alone
}

// Into a text variable a missing sound answers an empty text (a present
// one its number as text), whatever the id asked.
TEST_F(Playback, QueryIntoATextVariable) {
  game.TextVar(1001, {3});
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Sine(22050, 2, 441, 16000, 500));
  fx::Scene& s = Main();
  s.Cmd("snd", {{"path", Text("bgm")}, {"file", Text("bgm.wav")}});
  s.Cmd("sndget", {{"path", Text("nothing")}, {"vol", Int(0)}, {"out", fx::Elem(1001, {Int(0)})}});
  s.Cmd("sndget", {{"path", Text("bgm")}, {"channels", Int(0)}, {"out", fx::Elem(1001, {Int(1)})}});
  s.Cmd("sndget", {{"path", Text("nothing")}, {"file", Int(0)}, {"out", fx::Elem(1001, {Int(2)})}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(3);
  // The variable is asked for three elements, so all three exist, and each must be a text, even
  // the empty ones.
  const char* missing = Var_GetStringElement(1001, 0);
  ASSERT_TRUE(missing);
  EXPECT_STREQ(missing, "");
  ASSERT_TRUE(Var_GetStringElement(1001, 1));
  EXPECT_STREQ(Var_GetStringElement(1001, 1), "2");
  ASSERT_TRUE(Var_GetStringElement(1001, 2));
  EXPECT_STREQ(Var_GetStringElement(1001, 2), "");
}

TEST_F(Playback, DeleteStopsAndFreesTheNode) {
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Sine(kRate, 1, 441, 16000, 1000));
  fx::Scene& s = Main();
  // The trailing slash makes a group, and the wait keeps it alive until its child has started.
  s.Cmd("snd", {{"path", Text("g/")}});
  s.Cmd("snd", {{"path", Text("g/a")}, {"file", Text("bgm.wav")}, {"fade", Int(1)}});
  s.Cmd("wait", {{"frames", Int(5)}});
  s.Cmd("snddel", {{"path", Text("g/")}});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(3);
  // After 3 frames the child is still there; 10 frames later the group itself is gone and the next
  // 100 ms of output are silent.
  ASSERT_TRUE(Rec("s0/g/a"));
  Frames(10);
  EXPECT_FALSE(Obj_FindByPath(g_TreeRoots[kTreeSound].root, "s0/g", kObjFindGroup | kObjFindQuiet));
  size_t at = Mixed();
  Run(100);
  EXPECT_EQ(Peak(at, Mixed(), 0), 0);
  EXPECT_TRUE(errors.Empty());
}

TEST_F(Playback, ElevenKilohertzMonoSixteenBitPlaysCleanAcrossHalves) {
  // One second of 11025 Hz mono 16-bit is an odd number of bytes per half.
  files["bgm.wav"] = sndfix::WriteWav(sndfix::Steps(11025, 1, 250, 8, 1000, 1000));
  Play("bgm.wav", {{"fade", Int(1)}, {"count", Int(1)}});
  ASSERT_TRUE(Load());
  size_t s = StartFrame();
  Run(2100);
  // Eight 250 ms steps of 1000 to 8000, each read in the middle of its step (250k + 125 ms), so
  // every step must come out at its level.
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(out[(s + Ms(250 * k + 125)) * 2], int(1000 + 1000 * k)) << k;
}

}  // namespace
