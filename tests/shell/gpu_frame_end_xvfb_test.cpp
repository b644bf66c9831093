// A whole engine process on the X server drawing on the GPU: with the
// character library's stand-in beside the executable the engine draws its
// textured layers on the GPU and reads every frame back into a transfer
// layer, which the window shows. The game runs for a while and ends by
// itself: exit code 0, no X error on stderr, nothing left running, the
// window showed the GPU's picture (the textured layers are never composed
// on the processor, so only the read-back can put them on the screen), and
// the window's surface never went through GLX.
// With frames on the main thread and on the frame thread. Skipped without
// a display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "shell/engine_process.h"
#include "support/image_writer.h"

namespace {

constexpr char kTitle[] = "gpu engine game";
constexpr int kW = 160, kH = 120;
// Colours as BGRA words (0xAARRGGBB): the background and a character over
// the lower right quarter.
constexpr uint32_t kBg = 0xFFC83214;
constexpr uint32_t kChara = 0xFF1EB43C;
// The character comes to its place in steps, one a frame.
constexpr int kMoves = 5, kStep = 6;
// How long the game shows its picture before it ends itself; the window is
// read during that time.
constexpr int kShowMs = 6000;
// Tell a hang from a slow start or end on a loaded machine (a sanitized
// engine takes seconds there); no speed target.
constexpr int kShownBoundMs = 15000;
constexpr int kEndBoundMs = 30000;

// The whole output of `cmd`.
std::string Output(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

// The number after `key` in `text`; false when the key is not there.
bool NumberAfter(const std::string& text, const std::string& key, int* v) {
  size_t at = text.find(key);
  return at != std::string::npos && std::sscanf(text.c_str() + at + key.size(), "%d", v) == 1;
}

// The picture of the window named `title` as RGB rows (its size in *w, *h),
// read from the X server; empty when it could not be read. The window is
// found by xwininfo first: import given a name it cannot find falls back to
// asking for a click, holding the server for good.
std::vector<uint8_t> GrabWindow(const std::string& title, const std::string& dir, int* w, int* h) {
  const std::string info = Output("xwininfo -name '" + title + "' 2>/dev/null");
  int x = -1, y = -1;
  if (!NumberAfter(info, "Absolute upper-left X:", &x) || !NumberAfter(info, "Absolute upper-left Y:", &y) ||
      !NumberAfter(info, "Width:", w) || !NumberAfter(info, "Height:", h) || *w <= 0 || *h <= 0)
    return {};
  std::string file = dir + "/grab.rgb";
  std::remove(file.c_str());
  std::string cmd = "import -window root -crop " + std::to_string(*w) + "x" + std::to_string(*h) + "+" +
                    std::to_string(x) + "+" + std::to_string(y) + " -depth 8 rgb:'" + file + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), {});
  if (rgb.size() != size_t(*w) * size_t(*h) * 3) return {};
  return rgb;
}

bool Near(const uint8_t* rgb, uint32_t bgra) {
  const int want[3] = {int(bgra >> 16 & 0xFF), int(bgra >> 8 & 0xFF), int(bgra & 0xFF)};
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(rgb[i]) - want[i]) > 2) return false;
  return true;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first library mapped into process `pid` whose file name starts with
// `prefix`, or "".
std::string MappedLibrary(pid_t pid, const std::string& prefix) {
  std::istringstream maps(ReadAll("/proc/" + std::to_string(pid) + "/maps"));
  for (std::string line; std::getline(maps, line);) {
    size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0)
      return line.substr(slash + 1);
  }
  return {};
}

class GpuFrameEndXvfb : public fx::EngineProcessTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    fx::EngineProcessTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!xsrv::HaveTool("import")) GTEST_SKIP() << "no ImageMagick import";
    for (const char* lib : {"libdodadez.so", "libemotedriver.so"}) {
      std::error_code ec;
      std::filesystem::copy_file(std::string(FAKE_EMOTE_DIR) + "/" + lib, dir_.path() + "/" + lib, ec);
      ASSERT_FALSE(ec) << lib << ": " << ec.message();
    }
  }

  // Two pictures uploaded as GPU layers, a transfer layer of the window's
  // size that receives every GPU frame, a first GPU frame drawn at once,
  // a few frames moving a GPU layer; then the picture stays up for a while
  // and the game ends.
  void InstallScene(bool frameThread) {
    game.Cfg().width = kW;
    game.Cfg().height = kH;
    game.Cfg().showFirstFrame = 1;
    game.Cfg().title = kTitle;
    game.Cfg().frameThread = frameThread ? 1 : 0;
    fx::Scene& s = Main();
    s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")},
                 {"tex", fx::Int(1)}});
    s.Cmd("cg", {{"path", fx::Text("chara")}, {"num", fx::Int(1)}, {"file", fx::Text("cg\\chara.png")},
                 {"x", fx::Int(kW / 2 - kMoves * kStep)}, {"y", fx::Int(kH / 2)}, {"tex", fx::Int(1)}});
    s.Cmd("cg", {{"path", fx::Text("screen")}, {"num", fx::Int(2)}, {"file", fx::Text("")},
                 {"w", fx::Int(kW)}, {"h", fx::Int(kH)}, {"gpulayer", fx::Int(1)}});
    s.Cmd("cg", {{"path", fx::Text("screen")}, {"num", fx::Int(2)}, {"gpuframe", fx::Int(1)}});
    // The character moves on in each of the next frames: the window shows
    // it at its last place only when the later GPU frames ran too.
    s.Loop(fx::Int(kMoves));
    s.Cmd("wait", {{"frames", fx::Int(1)}});
    s.Cmd("cg", {{"path", fx::Text("chara")}, {"num", fx::Int(1)}, {"x", fx::Int(kStep), fx::kOpAdd}});
    s.EndLoop();
    s.Cmd("wait", {{"ms", fx::Int(kShowMs)}});
    s.Cmd("end");
    Idle(s);
    fx::Files files = game.Build();
    files["cg\\bg.png"] = imgfix::WritePng(imgfix::Solid(kW, kH, kBg));
    files["cg\\chara.png"] = imgfix::WritePng(imgfix::Solid(kW / 2, kH / 2, kChara));
    dir_.Write("data.qpf", fx::PackImage(files));
  }

  // Starts the engine with its stderr in a file of the game's folder.
  void StartLogged() {
    err_ = dir_.path() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Start("dummy", {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Whether the window shows the GPU's last picture: the background at
  // the upper left and where the character started, the character at the
  // lower right.
  bool ShowsTheGpuPicture() {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb = GrabWindow(kTitle, dir_.path(), &w, &h);
    if (w != kW || h != kH || rgb.empty()) return false;
    auto at = [&](int x, int y) { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; };
    return Near(at(10, 10), kBg) && Near(at(kW / 2 - 3, kH - 10), kBg) && Near(at(kW - 10, kH - 10), kChara) &&
           Near(at(kW / 2 + 2, kH / 2 + 2), kChara);
  }

  std::string err_;
};

TEST_P(GpuFrameEndXvfb, DrawsGpuLayersIntoTheTransferLayerAndEndsByItself) {
  InstallScene(GetParam());
  StartLogged();
  int code = -2;
  bool endedEarly = false;
  bool shown = fx::WaitFor(
      [&] {
        if (Ended(0, &code)) {
          endedEarly = true;
          return true;
        }
        return ShowsTheGpuPicture();
      },
      kShownBoundMs);
  EXPECT_TRUE(shown && !endedEarly) << "the window never showed the GPU's picture"
                                    << (endedEarly ? " (the engine ended first, code " + std::to_string(code) + ")"
                                                   : std::string());
  if (!endedEarly) {
    // The GPU's work is done on its own context without a window; the
    // window's surface is plain memory put on the server, so no GLX
    // vendor library is ever loaded into the engine.
    std::string glx = MappedLibrary(pid_, "libGLX_");
    EXPECT_EQ(glx, "") << "the window surface goes through GLX";

    ASSERT_TRUE(Ended(kEndBoundMs, &code)) << "still running " << kEndBoundMs / 1000
                                           << " s after its picture came up: " << ReadAll(err_);
  }
  EXPECT_EQ(code, 0) << ReadAll(err_);
  // Neither Xlib's own report ("X Error of failed request") nor the
  // engine's ("X error ...; the engine goes on").
  std::string err = ReadAll(err_);
  for (char& c : err) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(err.find("x error"), std::string::npos) << ReadAll(err_);
  EXPECT_TRUE(fx::WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";
}

INSTANTIATE_TEST_SUITE_P(Frames, GpuFrameEndXvfb, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FrameThread" : "MainThread"; });

}  // namespace
