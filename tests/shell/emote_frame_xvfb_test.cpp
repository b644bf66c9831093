// A playing character in a whole engine process on the X server, at
// drawing level 0 with the stand-in of the player library beside the
// engine, answering "playing": the library draws the character once in
// every frame (as often as the engine asks whether it plays), and the time
// the players are handed is the time that passed on the clock. The
// stand-in writes each call with its clock stamp to a file, which the test
// reads while the engine runs. Skipped without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/engine_process.h"
#include "support/image_writer.h"

namespace {

constexpr char kTitle[] = "emote frame game";
constexpr int kW = 160, kH = 120;
// How long the character plays before the log is read; a bound on the
// window coming up (a sanitized engine on a loaded machine takes seconds).
constexpr int kPlayMs = 3000;
// Draws to wait for past kPlayMs: a loaded machine (a sanitizer build beside
// other builds) can spend most of kPlayMs loading the scene.
constexpr int kDrawsWanted = 24;
constexpr int kDrawsBoundMs = 30000;
constexpr int kShownBoundMs = 20000;
constexpr int kEndBoundMs = 20000;

struct Call {
  long long ms;
  std::string line;  // "121 driver=900 0", "254 h1 1.000", ...
};

std::vector<Call> ReadLog(const std::string& path) {
  std::vector<Call> calls;
  std::ifstream in(path);
  for (std::string text; std::getline(in, text);) {
    std::istringstream fields(text);
    Call c;
    if (!(fields >> c.ms)) continue;
    std::getline(fields >> std::ws, c.line);
    calls.push_back(c);
  }
  return calls;
}

bool Starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

int CountDraws(const std::vector<Call>& calls) {
  int n = 0;
  for (const Call& c : calls) n += Starts(c.line, "121 ");
  return n;
}

class EmoteFrameXvfb : public fx::EngineProcessTest {};

TEST_F(EmoteFrameXvfb, APlayingCharacterIsDrawnEveryFrameAndMovesWithTheClock) {
  game.Cfg().width = kW;
  game.Cfg().height = kH;
  game.Cfg().showFirstFrame = 1;
  game.Cfg().title = kTitle;
  fx::Scene& s = Main();
  s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")},
               {"tex", fx::Int(1)}});
  s.Cmd("cg", {{"path", fx::Text("chara")}, {"num", fx::Int(1)}, {"file", fx::Text("chara.psb")}});
  s.Cmd("cg", {{"path", fx::Text("screen")}, {"num", fx::Int(2)}, {"file", fx::Text("")},
               {"w", fx::Int(kW)}, {"h", fx::Int(kH)}, {"gpulayer", fx::Int(1)}});
  s.Cmd("cg", {{"path", fx::Text("screen")}, {"num", fx::Int(2)}, {"gpuframe", fx::Int(1)}});
  Idle(s);
  fx::Files files = game.Build();
  files["cg\\bg.png"] = imgfix::WritePng(imgfix::Solid(kW, kH, 0xFF3C8CC8));
  files["chara.psb"] = std::string("PSB\0\x01\x02", 6);
  dir_.Write("data.qpf", fx::PackImage(files));
  std::string settings(128, '\0');  // drawing level 0, SSE and workers on
  settings[2 * 4] = settings[3 * 4] = settings[4 * 4] = 1;
  dir_.Write("qvcfg.dat", settings);
  for (const char* lib : {"libdodadez.so", "libemotedriver.so"}) {
    std::error_code ec;
    std::filesystem::copy_file(std::string(FAKE_EMOTE_DIR) + "/" + lib, dir_.path() + "/" + lib, ec);
    ASSERT_FALSE(ec) << lib << ": " << ec.message();
  }
  const std::string log = dir_.path() + "/emote.log";
  Start("dummy", {"FAKE_EMOTE_LOG=" + log, "FAKE_EMOTE_ANSWERS=255=1"});
  const std::string why = WindowShownOrWhy(kTitle, kShownBoundMs);
  ASSERT_TRUE(why.empty()) << why;
  int code = -2;
  usleep(kPlayMs * 1000);
  // The check below looks at the frames after the tenth draw: let enough
  // of them run however slowly the scene loaded.
  fx::WaitFor([&] { return CountDraws(ReadLog(log)) >= kDrawsWanted; }, kDrawsBoundMs);
  ASSERT_TRUE(Terminate(kEndBoundMs, &code)) << "still running after SIGTERM";

  // From the tenth draw to the last: the frames the engine ran while the
  // character played, after the scene's own first draws (the load and the
  // command that names the transfer layer draw too).
  std::vector<Call> calls = ReadLog(log);
  size_t first = 0;
  for (int seen = 0; first < calls.size(); ++first)
    if (Starts(calls[first].line, "121 ") && ++seen == 10) break;
  ASSERT_LT(first, calls.size()) << "the character was drawn fewer than ten times";
  size_t last = calls.size();
  while (!Starts(calls[last - 1].line, "121 ")) --last;
  int draws = 0, asked = 0, advances = 0;
  double advancedMs = 0;
  long long firstAdvance = -1, lastAdvance = -1;
  double firstAdvanceMs = 0;
  for (size_t i = first; i < last; ++i) {
    const Call& c = calls[i];
    draws += Starts(c.line, "121 ");
    asked += Starts(c.line, "255 h1");
    float v = 0;
    if (std::sscanf(c.line.c_str(), "254 h%*d %f", &v) == 1) {
      ++advances;
      advancedMs += double(v) / 0.06;
      if (firstAdvance < 0) firstAdvance = c.ms, firstAdvanceMs = double(v) / 0.06;
      lastAdvance = c.ms;
    }
  }
  const long long span = calls[last - 1].ms - calls[first].ms;
  std::cout << "draws " << draws << ", asked " << asked << ", advances " << advances << " over " << span
            << " ms; player time " << advancedMs << " ms, clock between the first and last advance "
            << (lastAdvance - firstAdvance) << " ms\n";
  // Many frames ran, each asked the player once and drew it once (the last
  // frame's question comes after its draw).
  EXPECT_GE(draws, 10);
  EXPECT_NEAR(draws, asked, 1);
  // A draw right after a late frame may find no time passed (the frame
  // did not sleep): it moves the player by nothing, so it is not asked to.
  EXPECT_LE(advances, draws);
  EXPECT_GT(advances, 0);
  // The advances after the first carry the clock's time between the first
  // and the last of them; only how the frames' work varied stands between
  // the two, never a share of the frame.
  const double between = double(lastAdvance - firstAdvance);
  EXPECT_NEAR(advancedMs - firstAdvanceMs, between, 100.0 + between * 0.02);
  EXPECT_TRUE(fx::WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";
}

}  // namespace
