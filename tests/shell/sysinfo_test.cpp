// The system-information report and the graphics-library probe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "base/base.h"
#include "platform/display/displays.h"
#include "platform/os/text.h"
#include "shell/sysinfo/sysinfo.h"
#include "support/test_env.h"

namespace {

TEST(Version, MakeAndCompare) {
  // Ver_Make packs the four fields 16 bits each, highest first: 4, 8, 1 and 881 become 0x0004,
  // 0x0008, 0x0001 and 0x0371.
  EXPECT_EQ(Ver_Make(4, 8, 1, 881), 0x0004000800010371ull);
  // A first field of 0xFFFF fills the top 16 bits and leaves the middle fields zero.
  EXPECT_EQ(Ver_Make(0xFFFF, 0, 0, 1), 0xFFFF000000000001ull);
  struct Case {
    uint64_t x, y;
    int32_t want;
  } cases[] = {
      {Ver_Make(4, 8, 1, 881), Ver_Make(4, 8, 1, 881), 0},
      {Ver_Make(4, 8, 1, 882), Ver_Make(4, 8, 1, 881), 1},
      {Ver_Make(4, 7, 9, 9999), Ver_Make(4, 8, 0, 0), -1},
      {Ver_Make(0x8000, 0, 0, 0), Ver_Make(1, 0, 0, 0), 1},  // unsigned
  };
  // Ver_Compare gives -1, 0 or 1. The 0x8000 row expects 1, so packed versions compare as
  // unsigned: as a signed 64-bit value that version would be negative.
  for (const Case& c : cases) EXPECT_EQ(Ver_Compare(c.x, c.y), c.want);
  uint64_t v = 0;
  // A null path or a null out pointer is kInvalidArg. A readable call that finds no version is
  // kVerFail instead.
  EXPECT_EQ(Ver_GetFileVersion(nullptr, &v), kVerInvalidArg);
  EXPECT_EQ(Ver_GetFileVersion("x", nullptr), kVerInvalidArg);
  EXPECT_EQ(Ver_GetFileVersion("/usr/lib/d3d9.dll", &v), kVerFail);
}

// A system folder described by file name and version.
std::map<std::string, uint64_t> g_FakeFiles;
// Stands in for the version reader: it looks up the text after the last backslash in g_FakeFiles.
// With no backslash, rfind gives npos, npos + 1 wraps to 0, and the whole path is the key. An
// unknown name is kVerFail and leaves *version unwritten.
int32_t FakeReader(const char* path, uint64_t* version) {
  std::string p = path;
  std::string name = p.substr(p.rfind('\\') + 1);
  auto it = g_FakeFiles.find(name);
  if (it == g_FakeFiles.end()) return kVerFail;
  *version = it->second;
  return kVerOk;
}

TEST(DirectXProbe, TableOverAFakeSystemFolder) {
  // One fake system folder and the major, minor and letter the probe must report for it. A blank
  // letter means no letter.
  struct Case {
    const char* what;
    std::map<std::string, uint64_t> files;
    uint32_t major, minor;
    char letter;
  } cases[] = {
      {"nothing", {}, 0, 0, ' '},
      {"below every row", {{"ddraw.dll", Ver_Make(4, 2, 0, 94)}}, 0, 0, ' '},
      {"ddraw 4.6.0.436", {{"ddraw.dll", Ver_Make(4, 6, 0, 436)}}, 6, 1, ' '},
      {"d3d8 4.8.1.881", {{"d3d8.dll", Ver_Make(4, 8, 1, 881)}}, 8, 1, ' '},
      {"d3d8 5.1.2600.901", {{"d3d8.dll", Ver_Make(5, 1, 2600, 901)}}, 8, 1, 'a'},
      // The second version of a row is chosen by the first field 5: 5.1.2600.880 is below.
      {"d3d8 5.1.2600.880", {{"d3d8.dll", Ver_Make(5, 1, 2600, 880)}}, 0, 0, ' '},
      // A first field other than 4 or 5 passes none of the two-version rows.
      {"d3d8 6.0.0.0", {{"d3d8.dll", Ver_Make(6, 0, 0, 0)}}, 0, 0, ' '},
      {"a later row wins", {{"ddraw.dll", Ver_Make(4, 7, 0, 700)}, {"dplayx.dll", Ver_Make(4, 6, 3, 518)}},
       7, 0, ' '},
      {"mpg2splt", {{"mpg2splt.ax", Ver_Make(6, 3, 1, 885)}}, 8, 1, 'b'},
      {"any d3d9", {{"d3d9.dll", Ver_Make(0, 0, 0, 1)}, {"dpnet.dll", Ver_Make(4, 9, 0, 134)}}, 9, 0, ' '},
  };
  for (const Case& c : cases) {
    // g_FakeFiles is global, so each case replaces it whole rather than adding to the files of the
    // case before.
    g_FakeFiles = c.files;
    // The sentinels 77 and 'z' show that the probe writes all three outputs even when no row
    // matches, as 0, 0 and a blank.
    uint32_t major = 77, minor = 77;
    char letter = 'z';
    EXPECT_EQ(Sys_GetDirectXVersionFrom("C:\\sys", FakeReader, &major, &minor, &letter), 0);
    EXPECT_EQ(major, c.major) << c.what;
    EXPECT_EQ(minor, c.minor) << c.what;
    EXPECT_EQ(letter, c.letter) << c.what;
  }
  // Null out pointers are skipped.
  EXPECT_EQ(Sys_GetDirectXVersionFrom("C:\\sys", FakeReader, nullptr, nullptr, nullptr), 0);
  // Emptied so that later tests reading through FakeReader find no files.
  g_FakeFiles.clear();
}

TEST(DirectXProbe, ThisHostHasNoRelease) {
  uint32_t major = 5, minor = 5;
  char letter = 'x';
  // The probe reports no release on this host and still returns 0.
  EXPECT_EQ(Sys_GetDirectXVersion(&major, &minor, &letter), 0);
  EXPECT_EQ(major, 0u);
  EXPECT_EQ(minor, 0u);
  EXPECT_EQ(letter, ' ');
  g_DirectXVersion = 3;
  // Sys_KeepDirectXVersion stores the probed major in g_DirectXVersion, so the stale 3 becomes 0.
  Sys_KeepDirectXVersion();
  EXPECT_EQ(g_DirectXVersion, 0);
}

TEST(SysInfo, SoundFormatNames) {
  struct Case {
    uint32_t flags;
    const char* want;
  } cases[] = {
      {0, "Disable"},
      {kWaveFormat1M08, "11.025kHz(8-bit)"},
      {kWaveFormat1S16 | kWaveFormat1M08, "11.025kHz(16-bit)"},
      {kWaveFormat2S08, "22.05kHz,(8-bit)"},
      {kWaveFormat2M16 | kWaveFormat1M08, "22.05kHz(16-bit)"},
      {kWaveFormat4M08 | kWaveFormat2S16, "44.1kHz(8-bit)"},
      {kWaveFormat4S16 | kWaveFormat1M08, "44.1kHz(16-bit)"},
      {0x1000, "Disable"},
  };
  // At the highest rate with any flag set, the name says 16-bit if that rate has a 16-bit flag. So
  // 4M08 with 2S16 is 44.1kHz(8-bit). A bit outside the wave-format flags, such as 0x1000, counts
  // as no flag at all.
  for (const Case& c : cases) EXPECT_STREQ(SysInfo_SoundFormatName(c.flags), c.want) << c.flags;
  // A 48000 Hz device yields the 44.1 kHz flags, and an 8000 Hz device yields none, which gives
  // "Disable".
  EXPECT_STREQ(SysInfo_SoundFormatName(SysInfo_FormatFlags(48000, 2, 16)), "44.1kHz(16-bit)");
  EXPECT_STREQ(SysInfo_SoundFormatName(SysInfo_FormatFlags(22050, 1, 8)), "22.05kHz,(8-bit)");
  EXPECT_STREQ(SysInfo_SoundFormatName(SysInfo_FormatFlags(8000, 2, 16)), "Disable");
  // A mono 16-bit device at 44100 Hz gets the mono flags of every rate up to its own at both 8 and
  // 16 bits, and no stereo flag.
  EXPECT_EQ(SysInfo_FormatFlags(44100, 1, 16), kWaveFormat1M08 | kWaveFormat1M16 | kWaveFormat2M08 |
                                                   kWaveFormat2M16 | kWaveFormat4M08 | kWaveFormat4M16);
}

// Every line the report sends through the trace hook, in order.
std::vector<std::string> g_Traced;
void Trace(const char* line) { g_Traced.emplace_back(line); }

TEST(SysInfo, ReportLinesInOrderThroughTheTraceHook) {
  PlatDisplay d;
  d.w = 1024;
  d.h = 768;
  d.desktop = {1024, 768, 32, 60};
  // The 4-bit mode sits between two usable modes, so the report must skip it without renumbering
  // the modes after it.
  d.modes = {{1024, 768, 32, 60}, {640, 480, 4, 60}, {800, 600, 16, 75}};
  PlatDisplay_SetFake({d});
  // The SCREEN line is built from g_DesktopMetrics, not from the fake display's desktop, so its -1
  // refresh shows up as "(-1Hz)".
  g_DesktopMetrics = {1024, 768, 32, -1};
  TempDir dir;
  auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The stale info.txt in the working folder is there to show that writing the report does not
  // leave that file behind.
  dir.Write("info.txt", "old report");
  g_Traced.clear();
  // The previous hook goes back in place right after the report, so later tests keep their own
  // tracing.
  TraceFn prev = g_ErrHooks.traceHook;
  g_ErrHooks.traceHook = Trace;
  SysInfo_Write();
  g_ErrHooks.traceHook = prev;
  EXPECT_FALSE(std::filesystem::exists("info.txt"));
  // The working folder is restored before TempDir goes out of scope and deletes the folder it
  // points into.
  std::filesystem::current_path(saved);
  PlatDisplay_ClearFake();

  const std::vector<std::string> prefixes = {
      "OS_VER = 255", "CPU_NAME = ", "CPU_MMX = ", "CPU_SSE = ", "CPU_SSE2 = ", "CPU_CORENUM = ",
      "CPU_COREUSE = ", "DirectX_VER = 0", "MEM_TOTAL = ", "MEM_AVAIL = ",
      "SCREEN = 1024 x 768 x 32 bit (-1Hz)", "ADMIN = ", "VIDEO"};
  // Asserted first so that indexing the first 13 lines below stays in range.
  ASSERT_GE(g_Traced.size(), prefixes.size());
  for (size_t i = 0; i < prefixes.size(); ++i)
    EXPECT_EQ(g_Traced[i].rfind(prefixes[i], 0), 0u) << i << ": " << g_Traced[i];
  EXPECT_NE(g_Traced[8].find(" MB"), std::string::npos);
  // The CPU name line is empty after the "=" exactly when no processor name was found.
  EXPECT_EQ(g_ProcessorName.empty(), g_Traced[1] == "CPU_NAME = ");
  // Returns the index of the first line equal to s, or -1.
  auto at = [&](const std::string& s) {
    for (size_t i = 0; i < g_Traced.size(); ++i)
      if (g_Traced[i] == s) return int(i);
    return -1;
  };
  int out = at("SOUND[OUTPUT]"), in = at("SOUND[INPUT]"), modes = at("DISPLAYMODE");
  // The sound sections come after the 13 fixed lines at indices 0 to 12.
  ASSERT_GT(out, 12);
  EXPECT_GT(in, out);
  ASSERT_GT(modes, in);
  // Modes below 8 bits per pixel are left out; the index is the mode's own.
  ASSERT_EQ(int(g_Traced.size()), modes + 3);
  // The index is padded to 3 places and the width to 4. The second line keeps index 2, its place
  // in the display's mode list.
  EXPECT_EQ(g_Traced[modes + 1], "[  0]1024x 768 32 bit (60 Hz)");
  EXPECT_EQ(g_Traced[modes + 2], "[  2] 800x 600 16 bit (75 Hz)");
  for (int i = out + 1; i < in; ++i)
    EXPECT_EQ(g_Traced[i].rfind(Text_Utf8ToSjis("▼ Name: "), 0), 0u) << g_Traced[i];
}

}  // namespace
