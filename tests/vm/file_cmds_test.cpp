// File commands on a temporary game folder, the text table split by table
// of cases, and the preload cache's eviction order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "files/files.h"
#include "files/files_internal.h"
#include "platform/os/fs.h"
#include "scene_testutil.h"
#include "support/test_env.h"
#include "vm/host/file_cmds.h"
#include "vm/objtree.h"
#include "vm/save_cmds.h"

namespace {

// Variable numbers every FileRun declares: kI a plain integer, kT a text starting as "old", and kA
// an eight-element integer array whose elements start at -1, so a query that never writes its slot
// is told apart from a 0 result.
constexpr uint32_t kI = 1000, kT = 1001, kA = 1002;

// Makes a fresh temporary folder the process's working folder for one scope, so the script's
// relative file names resolve inside it; old is read in the initializer list before the
// constructor body changes folders.
struct InFolder {
  InFolder() : old(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }
  // The destructor body runs before the members are destroyed, so the previous folder is current
  // again before dir goes away.
  ~InFolder() { std::filesystem::current_path(old); }
  TempDir dir;
  std::filesystem::path old;
};

// Builds a one-scene game whose start label is followed by the body's commands and a closing wait,
// then loads it. Only when loading returns 0 does it run the before hook and then one frame, so
// every command has run by the time the constructor returns.
struct FileRun {
  explicit FileRun(const std::function<void(fx::Scene&)>& body, const std::function<void()>& before = {}) {
    // Clears a quit request that an earlier run may have left set.
    g_RunFlags.quitRequested = 0;
    fx::Game g;
    // Variable 1003 is declared with a single text element; the texttable split test writes three
    // elements into it.
    g.IntVar(kI, {}, -1).TextVar(kT, {}, "old").IntVar(kA, {8}, -1).TextVar(1003, {1});
    fx::Scene& s = g.Scene(0);
    s.Label("SYSTEM_START");
    body(s);
    EndWithWait(s);
    loaded = LoadGame(g);
    if (loaded == 0) {
      // The hook runs after loading and before the frame, so anything it creates exists when the
      // commands execute.
      if (before) before();
      RunFrames(1);
    }
  }
  // Frees the loaded script so the next FileRun, including the next loop case, loads into an empty
  // state.
  ~FileRun() { Script_FreeAll(); }
  int loaded;
  // As a member, log is constructed before the constructor body, so it captures errors from both
  // loading and the frame.
  ErrCapture log;
};

// Element i of kA, the result slot of the i-th query.
fx::Expr E(int i) { return fx::Elem(kA, {fx::Int(i)}); }

TEST(FileCmds, FoldersCopiesDeletesAndQueries) {
  InFolder f;
  f.dir.Write("Data/one.txt", "hello");
  FileRun r([](fx::Scene& s) {
    s.Cmd("file", {{"folder", fx::Text("made/deep/er")}, {"mkdir", fx::Int(1)}});
    // The source is spelled in another letter case than the file written as Data/one.txt, so the
    // copy relies on case-insensitive lookup.
    s.Cmd("file", {{"file", fx::Text("data/ONE.txt")}, {"file2", fx::Text("made/two.txt")}, {"copy", fx::Int(1)}});
    // Backslashes are accepted as folder separators, matching the folder made with slashes.
    s.Cmd("filequery", {{"folder", fx::Text("made\\deep\\er")}, {"exists", fx::Int(1)}, {"result", E(0)}});
    s.Cmd("filequery", {{"file", fx::Text("made/two.txt")}, {"exists", fx::Int(1)}, {"result", E(1)}});
    s.Cmd("filequery", {{"file", fx::Text("made/two.txt")}, {"size", fx::Int(1)}, {"result", E(2)}});
    // A folder queried as a file gives size 0.
    s.Cmd("filequery", {{"file", fx::Text("made")}, {"size", fx::Int(1)}, {"result", E(3)}});
    s.Cmd("file", {{"file", fx::Text("made/two.txt")}, {"delete", fx::Int(1)}});
    s.Cmd("filequery", {{"file", fx::Text("made/two.txt")}, {"exists", fx::Int(1)}, {"result", E(4)}});
    s.Cmd("file", {{"folder", fx::Text("made/deep/er")}, {"delete", fx::Int(1)}});
    s.Cmd("filequery", {{"folder", fx::Text("made/deep/er")}, {"exists", fx::Int(1)}, {"result", E(5)}});
    s.Cmd("filequery", {{"folder", fx::Text("made/deep")}, {"exists", fx::Int(1)}, {"result", E(6)}});
    s.Cmd("filequery", {{"file", fx::Text("x")}, {"exists", fx::Int(1)}, {"result", fx::Var(kT)}});
  });
  ASSERT_EQ(r.loaded, 0);
  // Slot by slot: folder exists 1, copy exists 1, its size 5 bytes of "hello", folder queried as
  // file 0, deleted copy 0, deleted folder 0, its parent still there 1.
  const int64_t want[] = {1, 1, 5, 0, 0, 0, 1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(IntVar(kA, i), want[i]) << i;
  EXPECT_TRUE(r.log.Has(101140));  // a text result variable
}

TEST(FileCmds, ImageExistsUsesTheResolversExtensions) {
  InFolder f;
  f.dir.Write("a.psb", "x");
  f.dir.Write("b.psd", "x");
  FileRun r([](fx::Scene& s) {
    // Only the name without extension is given; a.psb is found while b.psd is not, so .psd is not
    // among the image extensions tried.
    s.Cmd("filequery", {{"image", fx::Text("a")}, {"exists", fx::Int(1)}, {"result", E(0)}});
    s.Cmd("filequery", {{"image", fx::Text("b")}, {"exists", fx::Int(1)}, {"result", E(1)}});
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_EQ(IntVar(kA, 0), 1);
  EXPECT_EQ(IntVar(kA, 1), 0);
}

// The split walks the text with CR LF appended; the count walks it as it
// is, from 1.
TEST(TextTable, SplitAndCountByCase) {
  // want is the split's field list, count what the count returns for the same bytes.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> want;
    int64_t count;
  } cases[] = {
      {"two lines with CR LF", "a,b\r\nc\r\n", {"a", "b", ""}, 3},
      {"no final line end", "a,b\nc", {"a", "b"}, 3},
      {"one column gives nothing", "x\ny\n", {""}, 1},
      {"a line without a comma between", "x\na,b", {"a", "b"}, 2},
      {"one column with commas", "x,\ny,\n", {"x", "", "y", "", ""}, 5},
      {"empty line", "a,\n\nb,\n", {"a", "", "", "b", "", ""}, 6},
      {"leading comma", ",a\n", {"", "a", ""}, 3},
      {"blanks before a field", "  a,\tb c\n", {"a", "b c", ""}, 3},
      {"quoted comma", "\"a,b\",'c,d',e\n", {"\"a,b\"", "'c,d'", "e", ""}, 4},
      {"blanks after an opening quote stay", "\" a\", 'b ',c\n", {"\" a\"", "'b '", "c", ""}, 4},
      {"quotes alone leave the line empty", "\"\"\n", {"", ""}, 2},
      {"CR alone", "a,\rb,\r", {"a", "", "b", "", ""}, 5},
      {"double-byte trail comma", "\x83\x2c,z\n", {"\x83\x2c", "z", ""}, 3},
      {"empty data", "", {""}, 1},
  };
  for (const Case& c : cases) {
    const auto* p = reinterpret_cast<const uint8_t*>(c.text.data());
    // Split and count are checked on the same bytes but need not agree: for "a,b\nc" the split
    // yields two fields while the count is 3.
    EXPECT_EQ(File_SplitTextTable(p, c.text.size()), c.want) << c.what;
    EXPECT_EQ(File_CountTextTable(p, c.text.size()), c.count) << c.what;
  }
}

// What command 21 hands the image writer for a layer: the format, the
// level clamped to the writer's range (JPEG quality 1 to 100, PNG
// compression 0 to 9) and the extension completed.
struct SavedImage {
  std::string path;
  // Both start at -1 so a case where the writer is never called fails the format and level checks.
  int format = -1, level = -1;
};
SavedImage g_Saved;
// Installed as the save hook; it records the path, format and level it is handed and returns 0.
int RecordSave(ObjNode*, const char* hostPath, int format, int level) {
  g_Saved = {hostPath, format, level};
  return 0;
}

// Format codes by case: 0 bitmap, 1 PNG, 2 JPEG; a JPEG level of 150 becomes 100, 0 and -7 become
// 1, and a PNG level of 12 becomes 9.
TEST(FileCmds, LayerImageFormatAndLevelByCase) {
  struct Case {
    const char* what;
    std::vector<fx::Arg> args;
    int format, level;
    const char* tail;
  } cases[] = {
      {"quality 150 is 100", {{"jpeg", fx::Int(1)}, {"level", fx::Int(150)}}, 2, 100, "shot.jpg"},
      {"quality 0 is 1", {{"jpeg", fx::Int(1)}, {"level", fx::Int(0)}}, 2, 1, "shot.jpg"},
      {"quality -7 is 1", {{"jpeg", fx::Int(1)}, {"level", fx::Int(-7)}}, 2, 1, "shot.jpg"},
      {"quality in range", {{"jpeg", fx::Int(1)}, {"level", fx::Int(37)}}, 2, 37, "shot.jpg"},
      {"default quality", {{"jpeg", fx::Int(1)}}, 2, kJpegQualityDefault, "shot.jpg"},
      {"compression 12 is 9", {{"png", fx::Int(1)}, {"level", fx::Int(12)}}, 1, 9, "shot.png"},
      {"compression -1 is 0", {{"png", fx::Int(1)}, {"level", fx::Int(-1)}}, 1, 0, "shot.png"},
      {"no format is PNG", {}, 1, kPngLevelDefault, "shot.png"},
      {"bitmap", {{"bmp", fx::Int(1)}}, 0, kPngLevelDefault, "shot.bmp"},
  };
  InFolder f;
  for (const Case& c : cases) {
    // Reset per case so a value recorded by an earlier case cannot satisfy this one.
    g_Saved = {};
    // The hook is global; it is set just before the run and cleared right after it.
    g_SaveLayerHooks.saveImage = RecordSave;
    FileRun r(
        [&](fx::Scene& s) {
          // The file name has no extension; the case's format arguments are appended after the
          // layer and file.
          std::vector<fx::Arg> a = {{"layer", fx::Text("pic")}, {"file", fx::Text("shot")}};
          a.insert(a.end(), c.args.begin(), c.args.end());
          s.Cmd("file", a);
        },
        [] { Obj_LinkChild(g_TreeRoots[kTreeLayer].root, Obj_NewNode("pic", 3, kObjKindLeaf, nullptr), 1); });
    g_SaveLayerHooks.saveImage = nullptr;
    ASSERT_EQ(r.loaded, 0);
    EXPECT_TRUE(r.log.Empty()) << c.what << ": " << r.log.First();
    EXPECT_EQ(g_Saved.format, c.format) << c.what;
    EXPECT_EQ(g_Saved.level, c.level) << c.what;
    // Only the tail is compared since the recorded path lies inside the temporary folder; the
    // extension is the one completed for the format.
    EXPECT_TRUE(g_Saved.path.ends_with(c.tail)) << c.what << ": " << g_Saved.path;
  }
}

TEST(FileCmds, TextTableIntoAGrowingArrayAndItsCount) {
  InFolder f;
  f.dir.Write("t.csv", "a,b\r\nc\r\n");
  FileRun r([](fx::Scene& s) {
    // The file is named in upper case while written as t.csv, and the split starts at element 0 of
    // 1003.
    s.Cmd("texttable", {{"file", fx::Text("T.CSV")}, {"split", fx::Int(1)}, {"target", fx::Elem(1003, {fx::Int(0)})}});
    s.Cmd("texttable", {{"file", fx::Text("t.csv")}, {"count", fx::Int(1)}, {"target", fx::Var(kI)}});
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
  EXPECT_EQ(StrVar(1003, 0), "a");
  EXPECT_EQ(StrVar(1003, 1), "b");
  EXPECT_EQ(StrVar(1003, 2), "");  // "c" has no comma; the appended line end makes an empty line
  // Three, as the table test gives for the same text.
  EXPECT_EQ(IntVar(kI), 3);
  FileRun missing([](fx::Scene& s) {
    s.Cmd("texttable", {{"file", fx::Text("none.csv")}, {"count", fx::Int(1)}, {"target", fx::Var(kI)}});
  });
  // A missing file is reported with 104060.
  EXPECT_EQ(missing.log.First(), 104060);
}

TEST(MemCache, EvictionOrderByCase) {
  InFolder f;
  // Files p0 to p513 hold i % 7 + 1 bytes each, so sizes run from 1 to 7 and p1 is 2 bytes.
  for (int i = 0; i < 514; ++i) f.dir.Write("p" + std::to_string(i) + ".png", std::string(size_t(i % 7 + 1), 'x'));
  // Steps run in order on one cache: the second loads p0 again and expects slots p1, p2, p0 with
  // the count still 3, so a repeat moves the entry to the newest end instead of adding a second
  // one.
  struct Step {
    const char* what;
    std::vector<int> preload;  // file numbers, in order
    int wantFirst, wantLast, wantCount;
  } steps[] = {
      {"three in order", {0, 1, 2}, 0, 2, 3},
      {"again makes it newest", {0}, 1, 0, 3},
  };
  // Cleared first so entries left by other tests cannot shift the slot order.
  File_ClearMemCache();
  for (const Step& st : steps) {
    for (int n : st.preload) ASSERT_EQ(File_PreloadToMemCache(0, ("p" + std::to_string(n)).c_str(), kResolveImage), 0);
    const MemCacheGroup& g = g_MemCache[0];
    ASSERT_EQ(g.count, st.wantCount) << st.what;
    EXPECT_STREQ(g.slots[0].name, ("p" + std::to_string(st.wantFirst) + ".png").c_str()) << st.what;
    EXPECT_STREQ(g.slots[g.count - 1].name, ("p" + std::to_string(st.wantLast) + ".png").c_str()) << st.what;
  }
  File_ClearMemCache();
  uint64_t sum = 0;
  // 513 preloads into group 1 while the group holds 512: p0, the oldest, is evicted, so slot 0 is
  // p1 and the byte total covers p1 to p512 only, which is why sum skips i == 0.
  for (int i = 0; i < 513; ++i) {
    ASSERT_EQ(File_PreloadToMemCache(1, ("p" + std::to_string(i)).c_str(), kResolveImage), 0);
    if (i >= 1) sum += uint64_t(i % 7 + 1);
  }
  EXPECT_EQ(g_MemCache[1].count, 512);
  EXPECT_STREQ(g_MemCache[1].slots[0].name, "p1.png");
  EXPECT_EQ(g_MemCache[1].total, sum);
  // The cached copy is found after the loose file is gone.
  std::filesystem::remove(f.dir.path() + "/p5.png");
  FileRef ref;
  char out[kFilePathMax];
  EXPECT_EQ(File_Resolve(ref, out, "p5", kResolveImage), 0);
  EXPECT_EQ(ref.source, kFileSrcMemCache);
  // Cleared so later tests start with an empty cache.
  File_ClearMemCache();
}

}  // namespace

namespace {

// A shell script that appends its tag and arguments to log.txt in the
// folder it runs in (the game's).
void WriteProgram(const TempDir& dir, const std::string& rel, const std::string& tag) {
  // Logs the tag and a colon, then each argument followed by |, then a line end; run with "a b"
  // and c under tag here it writes "here:a b|c|".
  dir.Write(rel, "#!/bin/sh\nprintf '" + tag + ":' >> log.txt\n"
                 "for a in \"$@\"; do printf '%s|' \"$a\" >> log.txt; done\necho >> log.txt\n");
  // Adds owner permissions so the script can be executed directly.
  std::filesystem::permissions(dir.path() + "/" + rel, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
}

// Reads a whole file; a missing file gives an empty string, which the cases expecting no run rely
// on.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Programs started by command 21 are the files the script names in the
// game's folder; PATH is looked at only for a name without any folder that
// is not beside the game. Each run is a real child process, waited for.
TEST(FileCmds, RunStartsTheProgramBesideTheGame) {
  InFolder f;
  // A second folder put first on PATH, holding its own mk.sh and onlypath.sh, which the game
  // folder lacks.
  TempDir path;
  WriteProgram(f.dir, "mk.sh", "here");
  WriteProgram(f.dir, "sub/mk.sh", "sub");
  WriteProgram(path, "mk.sh", "path");
  WriteProgram(path, "onlypath.sh", "onlypath");
  // Kept so PATH can be restored after the cases.
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (path.path() + ":" + oldPath).c_str(), 1);
  // mk.sh exists in both folders yet logs here, so the game folder wins; params split on blanks
  // with quotes, so "" gives an empty argument and \" a quote; onlypath.sh without a folder is
  // found through PATH, but with any folder part nothing runs and no log is written.
  struct Case {
    const char* file;
    const char* params;
    const char* want;  // the line logged, "" when nothing may run
  } cases[] = {
      {"mk.sh", "\"a b\" c", "here:a b|c|\n"},
      {".\\mk.sh", "x  \"\" \"y\\\"z\"", "here:x||y\"z|\n"},
      {"./MK.SH", "", "here:\n"},
      {"sub\\mk.sh", "1", "sub:1|\n"},
      {"onlypath.sh", "p q", "onlypath:p|q|\n"},
      {".\\onlypath.sh", "", ""},
      {"sub\\onlypath.sh", "", ""},
  };
  for (const Case& c : cases) {
    // Removed per case so each reads only its own run's line.
    std::filesystem::remove(f.dir.path() + "/log.txt");
    FileRun r([&](fx::Scene& s) {
      s.Cmd("file", {{"file", fx::Text(c.file)}, {"params", fx::Text(c.params)}, {"runwait", fx::Int(1)}});
    });
    ASSERT_EQ(r.loaded, 0);
    // No error is expected even when nothing ran.
    EXPECT_TRUE(r.log.Empty()) << c.file;
    // The log is read from the game folder since the script runs there.
    EXPECT_EQ(ReadFile(f.dir.path() + "/log.txt"), c.want) << c.file;
  }
  setenv("PATH", oldPath.c_str(), 1);
}
