// A character's player in the running engine, against the recording
// stand-in of the player library placed beside the game: every frame asks
// the players whether they play, a playing one has its layer drawn again
// (the library's draw entry once a frame) though no script changes
// anything, a still one is not drawn again; and the players are handed the
// time that passed, whatever part of each frame the work took.
#include <filesystem>
#include <numeric>

#include "e2e/engine_game.h"
#include "media/emote_internal.h"
#include "media/media.h"
#include "platform/os/dynlib.h"
#include "render/gpu_internal.h"

using namespace e2e;

namespace {

constexpr int kW = 160, kH = 120;  // the smallest window is 128 wide

// The stand-in the engine loaded: the same file, so the same library.
struct Stand {
  DynLib lib;
  const char* (*log)() = nullptr;
  void (*reset)() = nullptr;
  void (*answer)(int, int) = nullptr;

  bool Open(const std::string& path) {
    lib = DynLib_Open(path);
    log = reinterpret_cast<const char* (*)()>(DynLib_Symbol(lib, "fake_emote_log"));
    reset = reinterpret_cast<void (*)()>(DynLib_Symbol(lib, "fake_emote_reset"));
    answer = reinterpret_cast<void (*)(int, int)>(DynLib_Symbol(lib, "fake_emote_answer"));
    return log && reset && answer;
  }
  // Log lines since the last reset that start with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    std::string all = log(), line;
    for (char c : all) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
      line.clear();
    }
    return out;
  }
  // Milliseconds handed to the players (entry 254 takes 1/60 s).
  double AdvancedMs() const {
    double sum = 0;
    for (const std::string& l : Lines("254 ")) {
      float v = 0;
      if (std::sscanf(l.c_str(), "254 h%*d %f", &v) == 1) sum += double(v) / 0.06;
    }
    return sum;
  }
};

class EmoteFrame : public EngineGame {
 protected:
  void SetUp() override {
    EngineGame::SetUp();
    for (const char* lib : {"libdodadez.so", "libemotedriver.so"}) {
      std::error_code ec;
      std::filesystem::copy_file(std::string(FAKE_EMOTE_DIR) + "/" + lib, dir.path() + "/" + lib, ec);
      ASSERT_FALSE(ec) << lib << ": " << ec.message();
    }
    ASSERT_TRUE(stand.Open(dir.path() + "/libdodadez.so"));
    stand.reset();
  }
  void TearDown() override {
    EngineGame::TearDown();
    started = false;
    Emote_UnloadLibrary();
    if (stand.reset) stand.reset();
  }

  // A textured background, a character and the transfer layer that every
  // GPU frame is read back into; then the script only waits.
  void StartScene() {
    game.Cfg().width = kW;
    game.Cfg().height = kH;
    fx::Scene& s = Main();
    s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")},
                 {"tex", fx::Int(1)}});
    s.Cmd("cg", {{"path", fx::Text("chara")}, {"num", fx::Int(1)}, {"file", fx::Text("chara.psb")}});
    s.Cmd("cg", {{"path", fx::Text("screen")}, {"num", fx::Int(2)}, {"file", fx::Text("")},
                 {"w", fx::Int(kW)}, {"h", fx::Int(kH)}, {"gpulayer", fx::Int(1)}});
    s.Cmd("cg", {{"path", fx::Text("screen")}, {"num", fx::Int(2)}, {"gpuframe", fx::Int(1)}});
    Idle(s);
    extra["cg\\bg.png"] = imgfix::WritePng(Solid(kW, kH, Px(20, 50, 200)));
    extra["chara.psb"] = std::string("PSB\0\x01\x02", 6);
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(Emote_Available());
    if (!Gpu_DeviceLive()) GTEST_SKIP() << "no GL context on this machine";
    ASSERT_EQ(1, g_D3dMode.FullGpu);
    ASSERT_EQ(Frames(3), 3);  // loaded, drawn once, settled
    ASSERT_FALSE(stand.Lines("119 ").empty()) << "the character's player was never made";
  }

  // Draw calls (entry 121) in each of `n` frames.
  std::vector<int> DrawsPerFrame(int n) {
    std::vector<int> draws;
    for (int i = 0; i < n; ++i) {
      size_t before = stand.Lines("121 ").size();
      if (!Turn()) break;
      draws.push_back(int(stand.Lines("121 ").size() - before));
    }
    return draws;
  }

  Stand stand;
};

// The answers of the two queries, alone and together: a player that plays
// by either is drawn once a frame, one that plays by neither is not drawn
// again; and each frame asked both, or stopped at the first "yes".
TEST_F(EmoteFrame, APlayingCharacterIsDrawnEveryFrameAStillOneNever) {
  StartScene();
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    int a255, a252, draws;
  };
  const Case cases[] = {{1, 0, 1}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "255 = " << c.a255 << ", 252 = " << c.a252);
    stand.answer(255, c.a255);
    stand.answer(252, c.a252);
    Frames(2);  // the answer of the frame before decides the next frame's draw
    stand.reset();
    stand.answer(255, c.a255);
    stand.answer(252, c.a252);
    const int n = 10;
    std::vector<int> draws = DrawsPerFrame(n);
    ASSERT_EQ(int(draws.size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(c.draws, draws[i]) << "frame " << i;
    // Every frame asks the player: 255 always, 252 when 255 said no.
    EXPECT_EQ(n, int(stand.Lines("255 h1").size()));
    EXPECT_EQ(c.a255 ? 0 : n, int(stand.Lines("252 h1").size()));
  }
}

// 120 paced frames, each with a few milliseconds of work, hand the players
// the two seconds that passed (within one frame), whether the walk moves
// the drawn player or the pacing moves the still one.
TEST_F(EmoteFrame, PlayersAreHandedTheTimeThatPassed) {
  StartScene();
  if (IsSkipped() || HasFatalFailure()) return;
  for (int playing : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "playing " << playing);
    stand.answer(255, playing);
    Frames(2);
    stand.reset();
    stand.answer(255, playing);
    const uint64_t start = Clock_Ms64();
    int frames = 0;
    for (; frames < 120; ++frames) {
      Clock_Advance(3);  // the frame's own work
      if (!Turn()) break;
    }
    ASSERT_EQ(frames, 120);
    const double passed = double(Clock_Ms64() - start);
    EXPECT_NEAR(passed, 2000.0, 17.0);  // the pacing kept to 60 a second
    EXPECT_NEAR(stand.AdvancedMs(), passed, 17.0);
    // Drawn every frame, the player moves only in the walk.
    EXPECT_EQ(playing ? 120 : 0, int(stand.Lines("121 ").size()));
  }
}

}  // namespace
