// Starting programs with an argument vector, a working folder, waited or
// detached; the editor lookup.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os/editor.h"
#include "platform/os/fs.h"
#include "platform/os/process.h"
#include "support/test_env.h"

namespace {

// A file that cannot be opened reads as an empty string, which the polling loop in the detached
// case takes as not written yet.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The options give the working folder, with empty meaning the current one, and whether to wait. A
// waited start returns the exit code, and a failed start or an empty vector returns -1.
TEST(ProcSpawn, WaitedExitCodesAndArguments) {
  EXPECT_EQ(Proc_Spawn({"sh", "-c", "exit 7"}, {"", true}), 7);
  EXPECT_EQ(Proc_Spawn({"true"}, {"", true}), 0);
  EXPECT_EQ(Proc_Spawn({"/no/such/program"}, {"", true}), -1);
  EXPECT_EQ(Proc_Spawn({}, {"", true}), -1);
  TempDir dir;
  // Spaces, quotes and shell characters reach the program untouched.
  EXPECT_EQ(Proc_Spawn({"sh", "-c", "printf '%s|' \"$@\" > out.txt", "x", "a b", "\"q\"", "$(no)"},
                       {dir.path(), true}),
            0);
  // "x" fills $0 of sh -c, so only the three arguments after it reach "$@", each printed with a
  // trailing bar.
  EXPECT_EQ(ReadAll(dir.path() + "/out.txt"), "a b|\"q\"|$(no)|");
  // A working folder that does not exist fails the start the same way a missing program does.
  EXPECT_EQ(Proc_Spawn({"true"}, {dir.path() + "/missing", true}), -1);
}

TEST(ProcSpawn, DetachedProgramRunsOnItsOwn) {
  TempDir dir;
  // Without the wait flag the call returns 0 once the program has started. Writing mark.tmp and
  // then renaming it makes mark appear whole, so the poll never reads a half-written line.
  ASSERT_EQ(Proc_Spawn({"sh", "-c", "echo done > mark.tmp && mv mark.tmp mark"}, {dir.path()}), 0);
  std::string got;
  // Polls up to 500 times at 10 ms each, about 5 s.
  for (int i = 0; i < 500 && got.empty(); ++i) {
    got = ReadAll(dir.path() + "/mark");
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(got, "done\n");
}

// Whitespace separates words, and quotes group text and join onto neighbouring characters. An
// unclosed quote runs to the end, and backslashes matter only when a quote follows them.
TEST(ProcSplit, CommandLinesByCase) {
  using V = std::vector<std::string>;
  struct Case {
    const char* line;
    V want;
  } cases[] = {
      {"", V{}},
      {"  \t ", V{}},
      {"a b\tc", V{"a", "b", "c"}},
      {"\"a b\" c", V{"a b", "c"}},
      {"x\"a b\"y z", V{"xa by", "z"}},
      {"\"\" a", V{"", "a"}},
      {"\"open ended", V{"open ended"}},
      {"\\\\\"a b\"", V{"\\a b"}},       // 2 backslashes + quote: one, quote opens
      {"\\\"a b", V{"\"a", "b"}},          // 1 backslash + quote: a literal quote
      {"c:\\dir\\ x\\\\", V{"c:\\dir\\", "x\\\\"}},  // no quote after: kept
  };
  for (const Case& c : cases) EXPECT_EQ(Proc_SplitCommandLine(c.line), c.want) << c.line;
}

// Capture fails both on a nonzero exit, even when output was written, and on a program that cannot
// start.
TEST(ProcCapture, OutputAndFailure) {
  std::string out;
  EXPECT_TRUE(Proc_Capture({"echo", "hello"}, &out));
  EXPECT_EQ(out, "hello\n");
  EXPECT_FALSE(Proc_Capture({"sh", "-c", "echo x; exit 3"}, &out));
  EXPECT_FALSE(Proc_Capture({"/no/such/program"}, &out));
}

TEST(TextEditor, EnvironmentAndDesktopEntry) {
  setenv("VISUAL", "myedit --wait", 1);
  EXPECT_EQ(Sys_FindTextEditor(), (std::vector<std::string>{"myedit", "--wait"}));
  unsetenv("VISUAL");
  setenv("EDITOR", "nano", 1);
  EXPECT_EQ(Sys_FindTextEditor(), std::vector<std::string>{"nano"});
  unsetenv("EDITOR");

  // Only the Exec line of the [Desktop Entry] group counts, not one under an action group. The
  // quoted path stays one word and the %F field code is dropped.
  const char* desktop =
      "[Desktop Entry]\nName=Text\nExec=\"/opt/My Editor/edit\" --new-window %F\n"
      "[Desktop Action x]\nExec=other\n";
  EXPECT_EQ(Sys_ParseDesktopExec(desktop),
            (std::vector<std::string>{"/opt/My Editor/edit", "--new-window"}));
  EXPECT_TRUE(Sys_ParseDesktopExec("[Desktop Action x]\nExec=other\n").empty());

  // The desktop's default for text, found through xdg-mime when present.
  TempDir dir;
  // The fake xdg-mime, put first on PATH, names the desktop file. XDG_DATA_DIRS points at a folder
  // that does not exist, so only the test's own applications folder can supply it.
  dir.Write("bin/xdg-mime", "#!/bin/sh\necho test-editor.desktop\n");
  dir.Write("data/applications/test-editor.desktop", "[Desktop Entry]\nExec=gedit %U\n");
  ASSERT_EQ(std::system(("chmod +x '" + dir.path() + "/bin/xdg-mime'").c_str()), 0);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path() + "/bin:" + oldPath).c_str(), 1);
  setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir.path() + "/none").c_str(), 1);
  EXPECT_EQ(Sys_FindTextEditor(), std::vector<std::string>{"gedit"});
  // Only PATH is restored, and the XDG variables stay set to the temporary folder.
  setenv("PATH", oldPath.c_str(), 1);
}

// Editors are recognised by the path's last component, so a different program such as gvim is not
// counted.
TEST(TextEditor, TerminalEditorsAreKnown) {
  EXPECT_TRUE(Sys_IsTerminalEditor("vim"));
  EXPECT_TRUE(Sys_IsTerminalEditor("/usr/bin/nano"));
  EXPECT_FALSE(Sys_IsTerminalEditor("gedit"));
  EXPECT_FALSE(Sys_IsTerminalEditor("/opt/vim-gtk/gvim"));
}

}  // namespace
