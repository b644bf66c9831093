// A damaged sound file in a real engine process on the X server: the sound
// thread's error box ("DEBUG Message") comes up while the script waits for
// that thread's answer, and a quit signal then ends the engine. The waiting
// thread is the main thread (frames on the main thread) or the frame thread.
// A hang fails the guard instead of hanging the suite.
#include <gtest/gtest.h>

#include <string>

#include "shell/engine_process.h"
#include "support/sound_writer.h"
#include "support/x_keys.h"

namespace {

constexpr char kBoxCaption[] = "DEBUG Message";
// Tells a hang from a slow start or end on a loaded machine (a sanitized
// engine takes seconds there); no speed target.
constexpr int kShowBoundMs = 15000;
constexpr int kEndBoundMs = 20000;
constexpr int kRepressMs = 2000;

struct DamagedSound {
  const char* name;
  const char* file;
  std::string bytes;
};

std::vector<DamagedSound> DamagedSounds() {
  sndfix::WavOptions noChannels;
  noChannels.channels = 0;
  return {
      {"ZeroWav", "bgm.wav", std::string(16, '\0')},
      {"ZeroOgg", "bgm.ogg", std::string(16, '\0')},
      {"WavWithNoChannels", "bgm.wav", sndfix::WriteWav(sndfix::Sine(22050, 1, 440, 8000, 200), noChannels)},
  };
}

class SoundErrorXvfb : public fx::EngineProcessTest,
                       public ::testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  // The game plays the damaged sound (on the frame thread when asked), then
  // idles; the engine then runs with SDL's disk audio.
  void StartGame(const DamagedSound& d, bool frameThread) {
    game.Cfg().width = 160;
    game.Cfg().height = 120;
    game.Cfg().showFirstFrame = 1;
    game.Cfg().title = "sound error game";
    game.Cfg().frameThread = frameThread ? 1 : 0;
    game.Cfg().soundMode = 1;
    fx::Scene& s = Main();
    s.Cmd("wait", {{"frames", fx::Int(2)}});
    s.Cmd("snd", {{"path", fx::Text("bgm")}, {"file", fx::Text(d.file)}, {"fade", fx::Int(1)}});
    Idle(s);
    Install();
    dir_.Write(d.file, d.bytes);
    Start("disk");
  }

  // The game of this case's parameters runs until the sound thread's box
  // is up.
  void StartUntilTheBoxIsUp() {
    auto [which, frameThread] = GetParam();
    DamagedSound d = DamagedSounds()[size_t(which)];
    SCOPED_TRACE(d.name);
    StartGame(d, frameThread);
    ASSERT_TRUE(fx::WaitFor([] { return xsrv::WindowShown(kBoxCaption); }, kShowBoundMs))
        << "the sound thread's box never came up";
  }
};

TEST_P(SoundErrorXvfb, BoxComesUpAndASignalEndsTheEngine) {
  ASSERT_NO_FATAL_FAILURE(StartUntilTheBoxIsUp());
  int code = 0;
  ASSERT_TRUE(Terminate(kEndBoundMs, &code)) << "still running " << kEndBoundMs / 1000
                                             << " s after SIGTERM with the box up";
  EXPECT_NE(code, -1) << "the engine died of a signal instead of ending";
  EXPECT_TRUE(fx::WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";
}

// The player answers the box: the engine then ends by itself, as a quit
// does, with nothing left running.
TEST_P(SoundErrorXvfb, AnsweringTheBoxEndsTheEngine) {
  ASSERT_NO_FATAL_FAILURE(StartUntilTheBoxIsUp());
  // A key that reaches the box before it takes input is lost, as a
  // player's would be: while the box stays up it is pressed again.
  ASSERT_TRUE(xsrv::PressKeyOn(kBoxCaption, XK_Return));
  int code = 0;
  bool ended = Ended(kRepressMs, &code);
  for (int waited = kRepressMs; !ended && waited < kEndBoundMs; waited += kRepressMs) {
    if (xsrv::WindowShown(kBoxCaption)) xsrv::PressKeyOn(kBoxCaption, XK_Return);
    ended = Ended(kRepressMs, &code);
  }
  ASSERT_TRUE(ended) << "still running " << kEndBoundMs / 1000 << " s after the box was answered";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fx::WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";
}

INSTANTIATE_TEST_SUITE_P(Files, SoundErrorXvfb,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(DamagedSounds()[size_t(std::get<0>(info.param))].name) +
                                  (std::get<1>(info.param) ? "FrameThread" : "MainThread");
                         });

}  // namespace
