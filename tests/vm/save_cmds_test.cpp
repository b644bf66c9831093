// Save data commands from fixture scenes: variables of every type and
// dimension, elements, groups and layer pictures written by command 84 and
// read back by command 55 into a fresh engine; damaged files and failed
// writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "files/save.h"
#include "graphics/graphics.h"
#include "graphics/layer/layer_image.h"
#include "platform/os/file_write.h"
#include "platform/ui/msgbox.h"
#include "platform/os/text.h"
#include "scene_testutil.h"
#include "support/test_env.h"
#include "vm/save_cmds.h"

namespace {

// Variable numbers shared by the writing and the reading runs: kIA is int[2][3], so six elements;
// kDA holds four doubles; kTA holds three texts; kG is an int in group 2. Both runs declare the
// same shapes, so a record written by one run lands in a variable of the same type and size in the
// other.
constexpr uint32_t kI = 1000, kD = 1001, kT = 1002, kIA = 1003, kDA = 1004, kTA = 1005, kG = 1006;

// Every run uses the same variables; `setup` may give them values first.
struct SaveRun {
  // Each run builds a new game from `body`, loads it and, only if the load returned 0, runs
  // `before` and then two frames, so a failed load runs no script at all.
  SaveRun(const std::string& dir, const std::function<void(fx::Scene&)>& body,
          const std::function<void()>& before = {}) {
    g_RunFlags.quitRequested = 0;
    // The directory gets a trailing separator here, so the file names the commands use sit
    // directly inside the temporary directory.
    g_UserSettings.savePath = dir + "/";
    fx::Game g;
    g.IntVar(kI).DoubleVar(kD).TextVar(kT).IntVar(kIA, {2, 3}).DoubleVar(kDA, {4}).TextVar(kTA, {3});
    g.IntVar(kG, {}, 0, 1, 0, 2);  // group 2
    fx::Scene& s = g.Scene(0);
    s.Label("SYSTEM_START");
    body(s);
    EndWithWait(s);
    loaded = LoadGame(g);
    // The save hooks are installed after the load and before any frame, so the scene's save
    // commands already find them when they run.
    Gfx_InstallSaveHooks();
    if (loaded == 0) {
      // `before` runs after the load and before the first frame, so the values and layers it sets
      // are what the scene's save commands see.
      if (before) before();
      RunFrames(2);
    }
  }
  // Frees the scripts and the save buffers, so a buffer one run filled but never wrote does not
  // reach the next run.
  ~SaveRun() {
    Script_FreeAll();
    Save_FreeBuffers(-1);
  }
  int loaded;
  ErrCapture log;
};

// Without `file` the command only fills buffer `dno`; writing the same DNO twice without a file is
// the "buffer already filled" error case below.
void Save(fx::Scene& s, int dno, const fx::Expr& var, const char* file = nullptr) {
  std::vector<fx::Arg> a = {{"dno", fx::Int(dno)}, {"var", var}};
  if (file) a.push_back({"file", fx::Text(file)});
  s.Cmd("savedata", a);
}
// Reads default to the file "game", the name the writing tests use.
void Read(fx::Scene& s, int dno, const fx::Expr& var, const char* file = "game") {
  s.Cmd("saveread", {{"file", fx::Text(file)}, {"dno", fx::Int(dno)}, {"var", var}});
}

// Element i of kIA gets i * 11. In row-major order, element (1, 2) is 1 * 3 + 2 = 5 and holds 55.
// kTA[1] is left empty, so a read into it shows up.
void FillValues() {
  Var_SetIntElement(kI, 0, -42);
  Var_SetDoubleElement(kD, 0, 2.5);
  Var_SetStringElement(kT, 0, "表ソ");
  for (int i = 0; i < 6; ++i) Var_SetIntElement(kIA, i, i * 11);
  for (int i = 0; i < 4; ++i) Var_SetDoubleElement(kDA, i, i + 0.25);
  Var_SetStringElement(kTA, 0, "a");
  Var_SetStringElement(kTA, 2, "ccc");
  Var_SetIntElement(kG, 0, 77);
}

TEST(SaveCmds, EveryVariableKindRoundTripsIntoAFreshEngine) {
  TempDir dir;
  {
    SaveRun w(dir.path(), [](fx::Scene& s) {
      Save(s, 1, fx::Whole(kI));
      Save(s, 2, fx::Whole(kD));
      Save(s, 3, fx::Whole(kT));
      Save(s, 4, fx::Whole(kIA));
      Save(s, 5, fx::Whole(kDA));
      Save(s, 6, fx::Whole(kTA));
      // DNO 7 stores only element (1, 2), which is 55; DNO 8 stores only kTA[2], which is "ccc".
      Save(s, 7, fx::Elem(kIA, {fx::Int(1), fx::Int(2)}));
      Save(s, 8, fx::Elem(kTA, {fx::Int(2)}));
      // With a file but no buffered value of its own, this command writes DNO 9 to "game". The
      // reader below restores DNO 9 into kG, so it expects 77.
      s.Cmd("savedata", {{"dno", fx::Int(9)}, {"int2", fx::Int(1)}, {"file", fx::Text("game")}});
    }, FillValues);
    ASSERT_EQ(w.loaded, 0);
    EXPECT_TRUE(w.log.Empty()) << w.log.First();
    // Every buffer is empty after the run, because each buffered DNO was written by a later
    // command with a file.
    for (const SaveBuffer& b : g_SaveBuffers) EXPECT_EQ(b.size, 0u);  // a write frees them
  }
  SaveRun r(dir.path(), [](fx::Scene& s) {
    Read(s, 1, fx::Whole(kI));
    Read(s, 2, fx::Whole(kD));
    Read(s, 3, fx::Whole(kT));
    Read(s, 4, fx::Whole(kIA));
    Read(s, 5, fx::Whole(kDA));
    Read(s, 6, fx::Whole(kTA));
    Read(s, 7, fx::Elem(kIA, {fx::Int(0), fx::Int(0)}));  // one element, restored at the one given
    Read(s, 8, fx::Elem(kTA, {fx::Int(1)}));
    Read(s, 9, fx::Whole(kG));
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
  EXPECT_EQ(IntVar(kI), -42);
  EXPECT_DOUBLE_EQ(DblVar(kD), 2.5);
  EXPECT_EQ(StrVar(kT), "表ソ");
  EXPECT_EQ(IntVar(kIA, 0), 55);  // element (1, 2) = 5 * 11
  for (int i = 1; i < 6; ++i) EXPECT_EQ(IntVar(kIA, i), i * 11);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(DblVar(kDA, i), i + 0.25);
  EXPECT_EQ(StrVar(kTA, 0), "a");
  EXPECT_EQ(StrVar(kTA, 1), "ccc");
  EXPECT_EQ(StrVar(kTA, 2), "ccc");
  EXPECT_EQ(IntVar(kG), 77);
}

TEST(SaveCmds, OneElementTextHasNoInnerLength) {
  TempDir dir;
  SaveRun w(dir.path(), [](fx::Scene& s) { Save(s, 3, fx::Elem(kTA, {fx::Int(2)}), "elem"); }, FillValues);
  ASSERT_EQ(w.loaded, 0);
  SaveItem item;
  std::string host = dir.path() + "/elem.sd";
  ASSERT_EQ(Save_ReadItem(host, 3, &item), 0);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(Save_Uncompress(item.stored.data(), uint32_t(item.stored.size()), item.unpacked, &bytes), 0);
  // The uncompressed record is compared byte for byte. It is 15 bytes long and ends with the
  // text's three characters, with no length word inside the text data.
  const uint8_t want[] = {3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'c', 'c', 'c'};
  ASSERT_EQ(bytes.size(), sizeof want);
  EXPECT_EQ(std::memcmp(bytes.data(), want, sizeof want), 0);
  EXPECT_EQ(item.varNo, kTA);
}

TEST(SaveCmds, LayerPictureRoundTrips) {
  TempDir dir;
  // The returned lambda gets its own copy of `fill` and steps it by 0x01010101 for each of the six
  // pixels. Pixel 5 therefore holds 0x10203040 + 5 * 0x01010101.
  auto makeLayer = [](uint32_t fill) {
    return [fill]() mutable {
      ObjNode* root = g_TreeRoots[kTreeLayer].root;
      ObjNode* n = Obj_NewNode("pic", 3, kObjKindLeaf, nullptr);
      LayerImage* r = Obj_GetImageRecord(n);
      Img_SetSize(r, 3, 2, nullptr);
      for (int i = 0; i < 6; ++i) std::memcpy(r->pixels + 4 * i, &fill, 4), fill += 0x01010101;
      Obj_LinkChild(root, n, 1);
    };
  };
  {
    SaveRun w(dir.path(), [](fx::Scene& s) {
      s.Cmd("savedata", {{"dno", fx::Int(2)}, {"layer", fx::Text("pic")}, {"file", fx::Text("pics")}});
    }, makeLayer(0x10203040));
    ASSERT_EQ(w.loaded, 0);
    EXPECT_TRUE(w.log.Empty()) << w.log.First();
  }
  SaveRun r(dir.path(), [](fx::Scene& s) {
    s.Cmd("saveread", {{"file", fx::Text("pics")}, {"dno", fx::Int(2)}, {"layer", fx::Text("pic")}});
  }, [] {
    // The reading run makes a 1 x 1 layer of the same name, so the width and height checks show
    // that the read gave it the stored 3 x 2 size and pixels.
    ObjNode* root = g_TreeRoots[kTreeLayer].root;
    ObjNode* n = Obj_NewNode("pic", 3, kObjKindLeaf, nullptr);
    Img_SetSize(Obj_GetImageRecord(n), 1, 1, nullptr);
    Obj_LinkChild(root, n, 1);
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
  ObjNode* n = Obj_FindByPath(g_TreeRoots[kTreeLayer].root, "pic", kObjFindLeaf);
  ASSERT_NE(n, nullptr);
  LayerImage* rec = Layer_Record(n);
  ASSERT_EQ(rec->width, 3u);
  ASSERT_EQ(rec->height, 2u);
  uint32_t px;
  std::memcpy(&px, rec->pixels + 4 * 5, 4);
  EXPECT_EQ(px, 0x10203040u + 5 * 0x01010101u);
}

TEST(SaveCmds, ErrorsByCase) {
  struct Case {
    const char* what;
    std::function<void(fx::Scene&)> body;
    int err;
  } cases[] = {
      {"name of 33 characters", [](fx::Scene& s) { Save(s, 1, fx::Whole(kI), "abcdefghijklmnopqrstuvwxyz0123456"); }, 102160},
      {"name with a folder", [](fx::Scene& s) { Save(s, 1, fx::Whole(kI), "a/b"); }, 102150},
      {"buffer already filled", [](fx::Scene& s) { Save(s, 1, fx::Whole(kI)); Save(s, 1, fx::Whole(kI)); }, 102170},
      {"missing layer", [](fx::Scene& s) { s.Cmd("savedata", {{"dno", fx::Int(1)}, {"layer", fx::Text("none")}}); }, 101250},
      {"no such file", [](fx::Scene& s) { Read(s, 1, fx::Whole(kI), "nofile"); }, 102100},
  };
  // Each case gets its own directory and run, so no file or buffer from an earlier case can change
  // which error is reported first.
  for (const Case& c : cases) {
    TempDir dir;
    SaveRun r(dir.path(), c.body);
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(r.log.First(), c.err) << c.what;
  }
}

TEST(SaveCmds, TypeMismatchNamesTheDeclarationAndMissingRecordGoesOn) {
  TempDir dir;
  {
    SaveRun w(dir.path(), [](fx::Scene& s) { Save(s, 3, fx::Whole(kDA), "game"); });
    ASSERT_EQ(w.loaded, 0);
  }
  SaveRun r(dir.path(), [](fx::Scene& s) {
    // DNO 9 was never written. The Let that follows still sets kI to 5, which shows that the
    // script went on after the error.
    Read(s, 9, fx::Whole(kI));  // no record: reported, the script goes on
    s.Let(fx::Var(kI), fx::Int(5));
    // DNO 3 holds a double array, so reading it into the int array kIA is refused and reported as
    // the second error.
    Read(s, 3, fx::Whole(kIA));
  });
  ASSERT_EQ(r.loaded, 0);
  ASSERT_GE(r.log.Count(), 2u);
  EXPECT_EQ(r.log.Numbers()[0], 102110);
  EXPECT_EQ(IntVar(kI), 5);
  EXPECT_EQ(r.log.Numbers()[1], 102120);
}

void ReadWholeIA(fx::Scene& s) { Read(s, 1, fx::Whole(kIA)); }

TEST(SaveCmds, DamagedFilesGiveTheirNumbers) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    int err;
    // Cases read the whole of kIA unless they give their own read.
    void (*read)(fx::Scene&) = ReadWholeIA;
  } cases[] = {
      {"magic", [](std::string& f) { f[0] = 'X'; }, 108030},
      {"version", [](std::string& f) { f[4] = 1; }, 108040},
      {"truncated record", [](std::string& f) { f.resize(f.size() - 3); }, 900000},
      {"offset past the end", [](std::string& f) { f[16 + 4 * 0] = char(0xFF); f[16 + 4 * 0 + 1] = char(0xFF); }, 900000},
      // The six elements of the record land from element 4 on of a
      // six-element target: refused before any of them is copied.
      {"more elements than the target holds", [](std::string&) {}, 108090,
       [](fx::Scene& s) { Read(s, 1, fx::Elem(kIA, {fx::Int(1), fx::Int(1)})); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    {
      SaveRun w(dir.path(), [](fx::Scene& s) { Save(s, 1, fx::Whole(kIA), "game"); });
      ASSERT_EQ(w.loaded, 0);
    }
    std::string path = dir.path() + "/game.sd";
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    c.damage(bytes);
    // The damaged bytes replace the whole file (trunc), so a shorter, truncated copy does not keep
    // the old tail.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    SaveRun r(dir.path(), c.read);
    EXPECT_EQ(r.log.First(), c.err) << c.what;
  }
}

// A rewrite that meets a record carrying another DNO than its table place
// names that record's DNO in its box and leaves the file alone.
TEST(SaveCmds, MisplacedRecordBoxNamesItsDno) {
  TempDir dir;
  {
    SaveRun w(dir.path(), [](fx::Scene& s) {
      Save(s, 2, fx::Whole(kI));
      Save(s, 7, fx::Whole(kD), "game");
    });
    ASSERT_EQ(w.loaded, 0);
  }
  std::string path = dir.path() + "/game.sd";
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The table place of DNO 7 spans bytes 40 to 43, so the file must be longer than 44 bytes before
  // both places are swapped.
  ASSERT_GT(bytes.size(), 44u);
  // Swapping the two places makes place 2 point at the record that carries DNO 7, which is what
  // the rewrite of DNO 2 then meets.
  std::string place2 = bytes.substr(12 + 4 * 2, 4), place7 = bytes.substr(12 + 4 * 7, 4);
  bytes.replace(12 + 4 * 2, 4, place7);
  bytes.replace(12 + 4 * 7, 4, place2);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
  std::vector<std::string> boxes;
  // The recorder keeps each box's text and returns 1 in place of showing a box. The first box
  // recorded is the one naming the misplaced DNO.
  MsgBox_SetRecorder([&](const MsgBoxRequest& r) {
    boxes.push_back(r.text);
    return 1;
  });
  {
    SaveRun r(dir.path(), [](fx::Scene& s) { Save(s, 2, fx::Whole(kI), "game"); });
    EXPECT_EQ(r.log.First(), 900000);
  }
  MsgBox_SetRecorder(nullptr);
  ASSERT_GE(boxes.size(), 1u);  // then the error report's own box
  EXPECT_EQ(boxes[0], Text_Utf8ToSjis("( DNO = 7 ) 不正なDNO番号を検出しました。"));
  std::ifstream in(path, std::ios::binary);
  // The file is byte for byte the damaged copy, so the refused rewrite changed nothing.
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == bytes);
}

// Fails every write to a save file after the first `g_FailAfter` writes.
int g_Writes = 0, g_FailAfter = 0;
// Writes to paths without ".sd" always succeed. With g_FailAfter at 0, the first write to a save
// file already returns ENOSPC.
int FailWrites(const std::string& path, uint64_t, size_t) {
  if (path.find(".sd") == std::string::npos) return 0;
  return ++g_Writes > g_FailAfter ? ENOSPC : 0;
}

TEST(SaveCmds, FailedRewriteAndAppendLeaveTheOldRecordsReadable) {
  for (bool rewrite : {true, false}) {
    TempDir dir;
    {
      SaveRun w(dir.path(), [](fx::Scene& s) { Save(s, 1, fx::Whole(kI), "game"); },
                [] { Var_SetIntElement(kI, 0, 1234); });
      ASSERT_EQ(w.loaded, 0);
    }
    g_Writes = 0;
    g_FailAfter = 0;
    FileW_SetFaultHook(FailWrites);
    {
      SaveRun w(dir.path(), [&](fx::Scene& s) { Save(s, rewrite ? 1 : 2, fx::Whole(kI), "game"); },
                [] { Var_SetIntElement(kI, 0, 99); });
      EXPECT_TRUE(w.log.Has(102140)) << rewrite;
    }
    FileW_SetFaultHook(nullptr);
    // The failed write leaves no temporary file behind next to the save file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/game.sd.tmp"));
    SaveRun r(dir.path(), [](fx::Scene& s) {
      Read(s, 1, fx::Whole(kI));
      Read(s, 2, fx::Whole(kD));
    });
    // The first run's 1234 is still what is read back, whether the failed run tried to rewrite DNO
    // 1 or to append DNO 2.
    EXPECT_EQ(IntVar(kI), 1234) << (rewrite ? "rewrite" : "append");
    ASSERT_GE(r.log.Count(), 1u);
    EXPECT_EQ(r.log.First(), 102110) << "DNO 2 never reached the table";
  }
}

}  // namespace
