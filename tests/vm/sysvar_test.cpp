// System variables read by fixture scenes: the VM's own numbers, the
// engine-wide ones, the getters that higher subsystems install, and the text
// numbers.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <set>

#include "base/base.h"
#include "render/gpu.h"
#include "scene_testutil.h"
#include "shell/window.h"
#include "shell/startup.h"
#include "shell/sysinfo/sysinfo.h"
#include "vm/host.h"
#include "text/text_internal.h"
#include "vm/sysvar/sysvar_hooks.h"

namespace {

// Runs one scene that copies each (number, index) read into 2000 + row.
struct SysVarRun {
  // One read for the scene to make: the system variable's number and the element index placed in
  // its brackets.
  struct Read {
    int32_t number;
    int64_t index;
  };
  // Builds scene 0 from SYSTEM_START. Each distinct source number is declared once, integers with
  // 64 elements and texts with 0x10001. Integer read i is assigned to variable 2000 + i and text
  // read i to 3000 + i. Then extra may add to the game before the closing wait. The game is
  // loaded, and one frame runs only when LoadGame returned 0, so after a failed load the variables
  // stay as declared.
  SysVarRun(const std::vector<Read>& ints, const std::vector<Read>& texts,
            const std::function<void(fx::Game&)>& extra = {}) {
    // A quit request left by an earlier test would otherwise stop the scene before its assignments
    // run.
    g_RunFlags.quitRequested = 0;
    fx::Game g;
    fx::Scene& s = g.Scene(0);
    s.Label("SYSTEM_START");
    std::set<int32_t> declared;
    auto declare = [&](int32_t n, bool text) {
      // Numbers read more than once, such as 0 or 127 in the tests below, are declared only on
      // their first appearance.
      if (!declared.insert(n).second) return;
      // 0x10001 elements leave room for index 0x10000, the largest code CharacterByCode reads. The
      // 64 integer elements cover every index up to 16 used here.
      if (text) g.TextVar(uint16_t(n), {0x10001});
      else g.IntVar(uint16_t(n), {64});
    };
    for (size_t i = 0; i < ints.size(); ++i) {
      declare(ints[i].number, false);
      g.IntVar(uint16_t(2000 + i));
      s.Let(fx::Var(int32_t(2000 + i)), fx::Elem(ints[i].number, {fx::Int(ints[i].index)}));
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      declare(texts[i].number, true);
      g.TextVar(uint16_t(3000 + i));
      // Marking the element as text sends the read through the text getter rather than the integer
      // one.
      s.Let(fx::Var(int32_t(3000 + i)), fx::Elem(texts[i].number, {fx::Int(texts[i].index)}).As(fx::kTypeText));
    }
    // Runs before EndWithWait and LoadGame, so it can declare variables or install getters that
    // the load then sees.
    if (extra) extra(g);
    EndWithWait(s);
    loaded = LoadGame(g);
    if (loaded == 0) RunFrames(1);
  }
  // Resets the getter table so a getter installed by one test, such as FakeSound, does not answer
  // in the next.
  ~SysVarRun() {
    Script_FreeAll();
    g_SysVarHooks = SysVarHooks();
  }
  // LoadGame's result; 0 means the game loaded and its first frame ran.
  int loaded;
  // Being a member, it exists before the constructor body loads and runs the game, so it spans
  // both. Tests print its first entry when a check fails.
  ErrCapture log;
};

// Each row is a number, the element read and the value expected in variable 2000 + row. The three
// globals set first are engine inputs the rows may depend on. They are put back at the end so
// later tests start from zero.
TEST(SysVar, ConstantsAndEngineWideValues) {
  g_Process.dataDirNotWritable = 1;
  g_UserSettings.sysVarUserByte = 1;
  g_EngineOptions.soundMode = 2;
  struct Case {
    int32_t number;
    int64_t index, want;
  } cases[] = {
      {49, 0, 999}, {108, 5, 480}, {9, 0, 1}, {121, 0, 1}, {4, 0, 1},
      {3, 0, 0},    {8, 0, 0},     {143, 0, 0}, {0, 16, 0}, {1, 5, 0},
  };
  std::vector<SysVarRun::Read> reads;
  // Row order is kept, so row i is checked against variable 2000 + i.
  for (const Case& c : cases) reads.push_back({c.number, c.index});
  SysVarRun r(reads, {});
  ASSERT_EQ(r.loaded, 0) << r.log.First();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(IntVar(uint32_t(2000 + i)), cases[i].want) << cases[i].number << "[" << cases[i].index << "]";
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
  g_Process.dataDirNotWritable = 0;
  g_UserSettings.sysVarUserByte = 0;
  g_EngineOptions.soundMode = 0;
}

// Number 0, elements 0 to 6: the local date and time field by field, the
// weekday counted from Sunday. Read again when the day turned over during
// the run.
TEST(SysVar, LocalTimeFieldsByCase) {
  // Each row pairs an element of number 0 with the std::tm field it should equal, already shifted
  // to the getter's form: year plus 1900, month counted from 1.
  struct Case {
    int64_t index;
    int (*want)(const std::tm&);
  } cases[] = {
      {0, [](const std::tm& t) { return t.tm_year + 1900; }},
      {1, [](const std::tm& t) { return t.tm_mon + 1; }},
      {2, [](const std::tm& t) { return t.tm_mday; }},
      {3, [](const std::tm& t) { return t.tm_wday; }},
      {4, [](const std::tm& t) { return t.tm_hour; }},
  };
  std::vector<SysVarRun::Read> reads;
  for (const Case& c : cases) reads.push_back({0, c.index});
  // Up to three runs. A run that straddles an hour or day boundary is thrown away, so one unlucky
  // clock edge cannot fail the test.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto now = [] {
      std::time_t t = std::time(nullptr);
      // std::localtime returns a pointer to shared storage, so the struct is copied out at once.
      return *std::localtime(&t);
    };
    std::tm before = now();
    SysVarRun r(reads, {});
    std::tm after = now();
    ASSERT_EQ(r.loaded, 0) << r.log.First();
    // For example, before at 10:59 and after at 11:00 differ in tm_hour, so the values read during
    // the run could belong to either hour and the run is retried.
    if (before.tm_hour != after.tm_hour || before.tm_mday != after.tm_mday) continue;
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(IntVar(uint32_t(2000 + i)), cases[i].want(before)) << "0[" << cases[i].index << "]";
    return;
  }
  FAIL() << "the hour kept turning over";
}

// 50 read by the integer getter gives element 0 of the variable that its
// index names and records that variable and element as the last read, the
// place an assignment through 50 writes.
TEST(SysVar, FiftyRecordsTheElementItNames) {
  // Variable 1500 with 8 elements, declared through extra so it exists when the game loads.
  SysVarRun r({}, {}, [](fx::Game& g) { g.IntVar(1500, {8}, 0); });
  ASSERT_EQ(r.loaded, 0) << r.log.First();
  // Element 0 and element 3 get different values so the read below shows which one 50 returned.
  Var_SetIntElement(1500, 0, 42);
  Var_SetIntElement(1500, 3, 7);
  // Cleared so every field checked below must come from the next call.
  g_Expr.lastVar = 0;
  g_Expr.lastIndex = 0;
  g_Expr.lastNamed = 0;
  // The index packs the variable number in the high 32 bits and the element in the low ones: (1500
  // << 32) | 3. The result is 42 from element 0, not 7 from element 3, while lastIndex still
  // records 3.
  EXPECT_EQ(SysVar_Get(50, int64_t((uint64_t(1500) << 32) | 3)), 42);
  EXPECT_EQ(g_Expr.lastVar, 1500u);
  EXPECT_EQ(g_Expr.lastIndex, 3);
  EXPECT_EQ(g_Expr.lastNamed, 1);
  EXPECT_EQ(g_Expr.lastVia, 50);
  // Below 1000 it reads 0 and still names what it was given.
  EXPECT_EQ(SysVar_Get(50, int64_t((uint64_t(9) << 32) | 1)), 0);
  EXPECT_EQ(g_Expr.lastVar, 9u);
  EXPECT_EQ(g_Expr.lastIndex, 1);
  // Put back so this recorded read does not reach other tests.
  g_Expr.lastVia = 0;
  g_Expr.lastNamed = 0;
}

TEST(SysVar, MemoryFiguresAreConsistent) {
  // Numbers 5, 6 and 7 land in 2000, 2001 and 2002. The checks only relate them: the total is
  // positive and fits a signed 32-bit value, the available figure does not exceed it, and the load
  // lies from 0 to 100.
  SysVarRun r({{5, 0}, {6, 0}, {7, 0}}, {});
  ASSERT_EQ(r.loaded, 0);
  int64_t total = IntVar(2000), load = IntVar(2001), avail = IntVar(2002);
  EXPECT_GT(total, 0);
  EXPECT_LE(total, 0x7FFFFFFF);
  EXPECT_LE(avail, total);
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
}

// A getter installed by a higher subsystem answers before the VM; its
// absence reads as 0.
int64_t g_HookSeen = 0;
// Claims only numbers 4 and 113 by returning true. Any other number returns false and is left to
// the next source. It answers 7 for 4 and 1 for 113, values that differ from what 113 reads with
// no getter installed.
bool FakeSound(int32_t number, int64_t index, int64_t* out) {
  if (number != 4 && number != 113) return false;
  g_HookSeen = index;
  *out = number == 4 ? 7 : 1;
  return true;
}

TEST(SysVar, HooksAnswerFirstAndMissingOnesReadZero) {
  {
    SysVarRun r({{113, 0}, {115, 0}, {117, 0}}, {});
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(IntVar(2000), 0);
    EXPECT_EQ(IntVar(2001), 0);
    EXPECT_EQ(IntVar(2002), 0);
  }
  g_SysVarHooks.sound = FakeSound;
  // 4 is read at element 3, and the getter still answers 7 whatever the index.
  SysVarRun r({{4, 3}, {113, 0}}, {}, [](fx::Game&) {});
  // LoadGame installs the shell's getter only; the sound slot set above stays.
  ASSERT_EQ(r.loaded, 0);
  EXPECT_EQ(IntVar(2000), 7);
  EXPECT_EQ(IntVar(2001), 1);
}

TEST(SysVar, CharacterByCode) {
  struct Case {
    int64_t code;
    const char* want;
  } cases[] = {
      {0x41, "A"}, {0xB1, "\xB1"}, {0x82A0, "\x82\xA0"}, {0x955C, "\x95\x5C"},
      {0x81, ""},  {0x80, ""},     {0x8200, ""},         {0x827F, ""},
      {0x4141, ""}, {0, ""},       {0x10000, ""},
  };
  std::vector<SysVarRun::Read> reads;
  // Number 127 is read as text with the code as its index. By the table, the accepted codes below
  // 0x100 give one byte and the accepted larger ones give the high byte then the low one. Every
  // other code, including 0 and 0x10000, gives an empty string.
  for (const Case& c : cases) reads.push_back({127, c.code});
  SysVarRun r({}, reads);
  ASSERT_EQ(r.loaded, 0) << r.log.First();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(StrVar(uint32_t(3000 + i)), cases[i].want) << std::hex << cases[i].code;
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
}

TEST(SysVar, MessageTextAndOpsThroughTheTextGetter) {
  ASSERT_EQ(Msg_CreateRecord(), 0);
  // The record is filled by hand rather than by message commands. The counts set next bound how
  // many bytes the getters return.
  std::memcpy(g_MsgCurrent->text, "ab\x82\xa0", 4);
  g_MsgCurrent->textCount = 4;
  std::memcpy(g_MsgCurrent->ops, "112", 3);
  g_MsgCurrent->opCount = 3;
  // 122 and 123 return the text and ops written above; 12 and 14 read empty here.
  SysVarRun r({}, {{122, 0}, {123, 0}, {12, 0}, {14, 0}});
  ASSERT_EQ(r.loaded, 0) << r.log.First();
  EXPECT_EQ(StrVar(3000), "ab\x82\xa0");
  EXPECT_EQ(StrVar(3001), "112");
  EXPECT_EQ(StrVar(3002), "");
  EXPECT_EQ(StrVar(3003), "");
}

// The engine and window-event words read through the shell's getter, each
// from its own word; 113 from the renderer's drawing mode.
TEST(SysVar, EngineAndWindowEventWords) {
  // In each row, the set function writes an engine-side value and the read of that number must
  // return it. 132 carries 0x1234567890, which needs more than 32 bits, so the full 64-bit word
  // must come through.
  struct Case {
    int32_t number;
    std::function<void()> set;
    int64_t want;
  } cases[] = {
      {3, [] { g_DirectXVersion = 9; }, 9},
      {114, [] { g_DesktopMetrics.refreshRate = 75; }, 75},
      {117, [] { g_WinRequests.closeRequest = 1; }, 1},
      {118, [] { g_WinRequests.minimizeRequest = 2; }, 2},
      {119, [] { g_WinRequests.maximizeRequest = 3; }, 3},
      {120, [] { g_WinRequests.screenModeRequest = 4; }, 4},
      {132, [] { g_WinRequests.menuCommand = 0x1234567890ull; }, 0x1234567890ll},
      {145, [] { g_WinRequests.lastKeyDown = 13; }, 13},
      {146, [] { g_WinRequests.lastMouseButton = 4; }, 4},
      {113, [] { g_D3dMode.FullGpu = 1; }, 1},
  };
  std::vector<SysVarRun::Read> reads;
  // All setters run before SysVarRun, so the values are in place when the scene first reads them.
  for (const Case& c : cases) {
    c.set();
    reads.push_back({c.number, 0});
  }
  // Installs the shell's getter after the reads are built and before the load.
  SysVarRun r(reads, {}, [](fx::Game&) { Shell_InstallVmHooks(); });
  ASSERT_EQ(r.loaded, 0) << r.log.First();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(IntVar(uint32_t(2000 + i)), cases[i].want) << cases[i].number;
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
  // Every global touched above goes back to its starting value and the host hook table is reset,
  // so later tests do not read these words.
  g_DirectXVersion = 0;
  g_DesktopMetrics.refreshRate = -1;
  g_WinRequests.closeRequest = g_WinRequests.minimizeRequest = g_WinRequests.maximizeRequest = g_WinRequests.screenModeRequest = 0;
  g_WinRequests.menuCommand = 0;
  g_WinRequests.lastKeyDown = g_WinRequests.lastMouseButton = 0;
  g_D3dMode.FullGpu = 0;
  g_VmHostHooks = VmHostHooks();
}

// The engine and window-event words are read-only: a script that assigns
// to one is told so and the word keeps what the engine wrote.
TEST(SysVar, EngineAndWindowEventWordsAreReadOnly) {
  g_WinRequests.closeRequest = 1;
  g_WinRequests.menuCommand = 30001;
  g_WinRequests.lastKeyDown = 13;
  // Each number gets its own game, log and Script_FreeAll, so one scene's error cannot be counted
  // against the next.
  for (int32_t n : {3, 114, 117, 118, 119, 120, 132, 145, 146}) {
    g_RunFlags.quitRequested = 0;
    fx::Game g;
    g.IntVar(uint16_t(n));
    fx::Scene& s = g.Scene(0);
    s.Label("SYSTEM_START");
    s.Let(fx::Var(n), fx::Int(1));
    EndWithWait(s);
    ErrCapture log;
    ASSERT_EQ(LoadGame(g), 0);
    RunFrames(1);
    EXPECT_EQ(log.First(), 101150) << n;
    Script_FreeAll();
  }
  // After all nine assignments the engine's values are unchanged. The words are atomics, hence
  // load().
  EXPECT_EQ(g_WinRequests.closeRequest.load(), 1);
  EXPECT_EQ(g_WinRequests.menuCommand.load(), 30001u);
  EXPECT_EQ(g_WinRequests.lastKeyDown.load(), 13u);
  g_WinRequests.closeRequest = 0;
  g_WinRequests.lastKeyDown = 0;
  g_WinRequests.menuCommand = 0;
  g_SysVarHooks = SysVarHooks();
}

// The start-up's arguments and local time, the dropped files, the screen
// size, the sub windows' mouse positions and the top-level tasks.
TEST(SysVar, ArgumentsDropsScreenWindowsAndTasks) {
  g_Process.args.count = 3;
  g_DroppedFiles.count = 2;
  g_Screen.screenW = 800;
  g_Screen.screenH = 600;
  for (int i = 0; i < 8; ++i) g_Process.startLocalTime[i] = 100 + i;
  // Stack records, so the g_WindowRecs entries pointing at them must be cleared before the test
  // returns.
  WindowRec subs[3];
  for (int i = 0; i < 3; ++i) {
    // Window k (1 to 3) gets mouse x 11k and y 33 + 11k: 11/44, 22/55, 33/66.
    subs[i].mouseX = 11 * (i + 1);
    subs[i].mouseY = 44 + 11 * i;
    g_WindowRecs[i + 1] = &subs[i];
  }
  // 135 to 137 read the three windows' x and 140 to 142 their y. Elements 8 to 15 of number 0 read
  // the eight startLocalTime words, so 0[8] gives slot 0 (100) and 0[15] slot 7 (107).
  struct Case {
    int32_t number;
    int64_t index, want;
  } cases[] = {
      {13, 0, 3},   {15, 0, 2},   {115, 0, 800}, {116, 0, 600}, {135, 0, 11}, {136, 0, 22},
      {137, 0, 33}, {140, 0, 44}, {141, 0, 55},  {142, 0, 66},  {0, 8, 100},  {0, 15, 107},
  };
  std::vector<SysVarRun::Read> reads;
  for (const Case& c : cases) reads.push_back({c.number, c.index});
  // Appended after the table, this read lands in 2000 + 12, the slot checked against the task
  // root's child count.
  reads.push_back({126, 0});
  SysVarRun r(reads, {});
  ASSERT_EQ(r.loaded, 0) << r.log.First();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(IntVar(uint32_t(2000 + i)), cases[i].want) << cases[i].number << "[" << cases[i].index << "]";
  const ObjNode* tasks = g_TreeRoots[kTreeTask].root;
  ASSERT_NE(tasks, nullptr);
  EXPECT_GE(tasks->childCount, 1u);
  EXPECT_EQ(IntVar(uint32_t(2000 + std::size(cases))), int64_t(tasks->childCount));
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
  // Clears slots 1 to 3 before subs goes out of scope.
  for (int i = 1; i < 4; ++i) g_WindowRecs[i] = nullptr;
  g_Process.args.count = 0;
  g_DroppedFiles.count = 0;
  g_Screen = ScreenSizes();
  for (int i = 0; i < 8; ++i) g_Process.startLocalTime[i] = 0;
}

}  // namespace
