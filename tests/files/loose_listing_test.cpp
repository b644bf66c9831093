// Loose files found through the game folder's listings: each folder listed
// once, then files the engine writes, copies, renames and deletes seen by
// the very next lookup (with the watch's events held back, so only the
// engine's own notes can make them visible), and files other programs add,
// remove and rename seen through the watch.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "files/save.h"
#include "graphics/image/image_codec.h"
#include "graphics/layer/layer_image.h"
#include "platform/os/dir_cache.h"
#include "platform/os/os.h"
#include "support/save_writer.h"
#include "support/test_env.h"

namespace {
namespace stdfs = std::filesystem;

// The temporary folder made the game's folder the way the engine makes it
// (Fs_SetCurrentDir), so lookups go through the listings.
class LooseListing : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = stdfs::current_path();
    ASSERT_TRUE(Fs_SetCurrentDir(dir_.path()));
    ASSERT_TRUE(DirCache_Armed()) << "no inotify watch on this system";
  }
  void TearDown() override {
    DirCache_HoldEvents(false);
    Fs_SetCurrentDir(old_.string());
    Fs_ForgetListings();
  }
  // A file written by another program (not through the engine's calls).
  void Outside(const std::string& rel, const std::string& bytes = "x") const {
    stdfs::create_directories((stdfs::path(dir_.path()) / rel).parent_path());
    std::ofstream(stdfs::path(dir_.path()) / rel, std::ios::binary) << bytes;
  }
  std::string Host(const std::string& rel) const { return dir_.path() + "/" + rel; }

  TempDir dir_;
  stdfs::path old_;
};

// The name resolved as the image loader resolves it; the final name, or ""
// when no source holds it.
std::string Image(const char* name) {
  FileRef ref;
  char out[kFilePathMax];
  if (File_Resolve(ref, out, name, kResolveImage) != 0) return "";
  return out;
}

// Waits (at most 5 s) until `pred` holds; the watch's thread reads the
// kernel's events a moment after the change.
template <typename Pred>
bool Eventually(Pred pred) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(LooseListing, EachFolderIsListedOnceForAnyNumberOfLookups) {
  for (int i = 0; i < 50; ++i) Outside("bg/f" + std::to_string(i) + ".png");
  Outside("top.bmp");
  uint64_t before = DirCache_ListingsMade();
  EXPECT_EQ(Image("bg/f1"), "bg\\f1.png");
  EXPECT_EQ(DirCache_ListingsMade() - before, 2u);  // the game folder and bg
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 60; ++i) {
      std::string n = "BG\\F" + std::to_string(i);
      EXPECT_EQ(Image(n.c_str()).empty(), i >= 50) << n;
    }
    EXPECT_EQ(Image("top"), "top.bmp");
    EXPECT_EQ(Image("nowhere/x"), "");
  }
  EXPECT_EQ(DirCache_ListingsMade() - before, 2u);
}

// Names keep their rules through the listings: the same answers as the file
// system gives without them, for every case of the table.
TEST_F(LooseListing, NamesResolveAsWithoutListings) {
  Outside("Bg/Title.PNG");
  Outside("bg2/a.png");
  Outside("exact/Name.png", "1");
  Outside("exact/name.png", "2");
  Outside("folder.png/inner.png");  // a folder named like a file
  Outside("\xe8\x83\x8c\xe6\x99\xaf/\xe7\xa9\xba.png");  // 背景/空.png, UTF-8 on disk
  Outside("\xe3\x82\xbd/\xe8\xa1\xa8.png");              // ソ/表.png: 0x5C second bytes
  Outside("real/target.png");
  stdfs::create_directory_symlink("real", Host("linked"));
  stdfs::create_symlink("real/target.png", Host("alias.png"));
  stdfs::create_symlink("real/gone.png", Host("dangling.png"));
  const char* names[] = {
      "bg\\title.png", "BG/TITLE.png", "bg\\title", "bg\\..\\bg\\title.png", "./bg//title.png",
      "exact\\name.png", "exact\\NAME.png", "folder.png", "folder", "folder.png\\inner.png",
      "linked\\target.png", "alias.png", "dangling.png", "bg2\\a.png\\x", "missing\\x.png",
      "\x94\x77\x8c\x69\\\x8b\xf3.png", "\x83\x5c\\\x95\x5c.png", "\x83\x5c\\\x95\x5c.PNG",
  };
  for (const char* n : names) {
    std::string listed = Image(n);
    std::string host;
    bool listedExists = Fs_Resolve(n, &host);
    bool listedFile = Fs_IsRegularFile(n);
    Fs_ForgetListings();
    EXPECT_FALSE(DirCache_Armed());
    EXPECT_EQ(Image(n), listed) << n;
    std::string direct;
    EXPECT_EQ(Fs_Resolve(n, &direct), listedExists) << n;
    EXPECT_EQ(direct, host) << n;
    EXPECT_EQ(Fs_IsRegularFile(n), listedFile) << n;
    ASSERT_TRUE(Fs_SetCurrentDir(dir_.path()));
  }
  EXPECT_EQ(Image("exact\\NAME"), "exact\\name.png");
  std::string host;
  ASSERT_TRUE(Fs_Resolve("EXACT\\NAME.png", &host));
  EXPECT_EQ(host, "exact/Name.png");  // the first in order without an exact match
  EXPECT_EQ(Image("dangling"), "");
  EXPECT_EQ(Image("alias"), "alias.png");
}

// A folder of a few thousand files, names in mixed case: every one is found
// through its listing by any case, with the name as it lies on disk, and
// names next to them are not (names that share an index slot or fold to
// a neighbour are many here).
TEST_F(LooseListing, EveryNameOfALargeFolderIsFoundByAnyCase) {
  const int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) Outside("many/Ev" + std::to_string(i) + (i % 2 ? ".PNG" : ".png"));
  for (int i = 0; i < kFiles; ++i) {
    std::string disk = "many/Ev" + std::to_string(i) + (i % 2 ? ".PNG" : ".png");
    std::string host;
    ASSERT_TRUE(Fs_Resolve("MANY\\ev" + std::to_string(i) + ".Png", &host)) << i;
    ASSERT_EQ(host, disk);
    ASSERT_TRUE(Fs_IsRegularFile("many/EV" + std::to_string(i) + ".png")) << i;
    ASSERT_FALSE(Fs_IsRegularFile("many/ev" + std::to_string(i + kFiles) + ".png")) << i;
    ASSERT_FALSE(Fs_IsRegularFile("many/ev" + std::to_string(i) + ".pn")) << i;
  }
  EXPECT_TRUE(DirCache_Armed());
}

// The engine's own changes, with the watch's events held back: only its
// notes can make them visible, and the next lookup sees them.
TEST_F(LooseListing, TheEnginesOwnChangesAreSeenByTheNextLookup) {
  Outside("a.png");
  Outside("sub/keep.png");
  ASSERT_EQ(Image("b"), "");
  ASSERT_EQ(Image("sub/new"), "");
  ASSERT_EQ(Image("made/deep/c"), "");
  DirCache_HoldEvents(true);

  ASSERT_TRUE(FileOps_Copy(Fs_ResolvePath("a.png"), Fs_ResolvePath("b.png")));  // the copy command
  EXPECT_EQ(Image("b"), "b.png");

  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(FileW_Replace(Fs_ResolvePath("SUB\\new.png"), bytes, 3), 0);  // a durable write
  EXPECT_EQ(Image("sub/new"), "sub\\new.png");

  ASSERT_TRUE(FileOps_MakeDirs(Fs_ResolvePath("made\\deep\\")));  // the folder command
  ASSERT_EQ(FileW_Replace(Fs_ResolvePath("made\\deep\\c.png"), bytes, 3), 0);
  EXPECT_EQ(Image("made/deep/c"), "made\\deep\\c.png");

  ASSERT_TRUE(FileOps_Delete(Fs_ResolvePath("a.png")));  // the delete command
  EXPECT_EQ(Image("a"), "");
  ASSERT_TRUE(FileOps_Delete(Fs_ResolvePath("made\\deep\\c.png")));
  ASSERT_TRUE(FileOps_RemoveDir(Fs_ResolvePath("made\\deep\\")));
  EXPECT_EQ(Image("made/deep/c"), "");
  EXPECT_FALSE(FileOps_IsDir(Fs_ResolvePath("made\\deep")));
  std::string host;
  EXPECT_FALSE(Fs_Resolve("made\\deep", &host));
  EXPECT_TRUE(Fs_Resolve("made", &host));
}

// A layer saved as a picture (a screenshot, the layer-save command): the
// renamed file is found by the next lookup.
TEST_F(LooseListing, APictureTheEngineSavesIsFoundAtOnce) {
  Outside("a.png");
  ASSERT_EQ(Image("shot"), "");
  DirCache_HoldEvents(true);
  std::vector<uint8_t> px(2 * 4 * 3 + 4, 0x80);
  LayerImage rec;
  rec.width = 2;
  rec.height = 2;
  rec.pixels = px.data();
  ASSERT_EQ(Img_SaveBmp(&rec, Fs_ResolvePath("shot.bmp").c_str()), 0);
  EXPECT_EQ(Image("shot"), "shot.bmp");
  rec.pixels = nullptr;
}

// A save file written into a save folder that did not exist yet, by an
// absolute path as the save folder is named: found at once.
TEST_F(LooseListing, SaveDataWrittenIsFoundAtOnce) {
  Outside("a.png");
  ASSERT_EQ(Image("a"), "a.png");
  FileRef ref;
  ASSERT_EQ(File_Lookup(ref, "save\\slot.sd", false), 0);
  DirCache_HoldEvents(true);
  std::string payload = SaveWriter_IntVar({}, {7});
  ASSERT_EQ(Save_AppendItem(0, kSaveItemVar, 1, reinterpret_cast<const uint8_t*>(payload.data()),
                            uint32_t(payload.size())),
            0);
  ASSERT_EQ(Save_WriteFile(Host("save/slot.sd")), 0);
  EXPECT_EQ(File_Lookup(ref, "save\\slot.sd", false), kFileSrcLoose);
}

// Other programs' changes reach the listings through the watch.
TEST_F(LooseListing, FilesAddedRemovedAndRenamedFromOutside) {
  Outside("gone.png");
  Outside("old.png");
  Outside("sub/x.png");
  ASSERT_EQ(Image("gone"), "gone.png");
  ASSERT_EQ(Image("old"), "old.png");
  ASSERT_EQ(Image("sub/x"), "sub\\x.png");
  ASSERT_EQ(Image("added"), "");
  ASSERT_EQ(Image("sub/y"), "");

  Outside("added.png");
  Outside("sub/y.png");
  stdfs::remove(Host("gone.png"));
  stdfs::rename(Host("old.png"), Host("New.png"));
  EXPECT_TRUE(Eventually([] { return Image("added") == "added.png"; }));
  EXPECT_TRUE(Eventually([] { return Image("sub/y") == "sub\\y.png"; }));
  EXPECT_TRUE(Eventually([] { return Image("gone").empty(); }));
  EXPECT_TRUE(Eventually([] { return Image("old").empty(); }));
  EXPECT_EQ(Image("new"), "new.png");
  std::string host;
  EXPECT_TRUE(Fs_Resolve("new.png", &host));
  EXPECT_EQ(host, "New.png");
}

// A folder removed and made again by another program: nothing listed under
// the old one is taken for the new one's.
TEST_F(LooseListing, AFolderMadeAgainFromOutsideIsListedAgain) {
  Outside("pics/a.png");
  ASSERT_EQ(Image("pics/a"), "pics\\a.png");
  stdfs::rename(Host("pics"), Host("pics.old"));
  Outside("pics/b.png");
  EXPECT_TRUE(Eventually([] { return Image("pics/b") == "pics\\b.png"; }));
  EXPECT_EQ(Image("pics/a"), "");
  Outside("pics.old/c.png");  // the old folder's changes are not the new one's
  Outside("pics/d.png");
  EXPECT_TRUE(Eventually([] { return Image("pics/d") == "pics\\d.png"; }));
  EXPECT_EQ(Image("pics/c"), "");
}

// Held events are still read once released: the watch is what makes other
// programs' files visible, not a check on each lookup.
TEST_F(LooseListing, OutsideChangesWaitForTheWatch) {
  Outside("a.png");
  ASSERT_EQ(Image("a"), "a.png");
  DirCache_HoldEvents(true);
  Outside("late.png");
  stdfs::remove(Host("a.png"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Image("late"), "");
  EXPECT_EQ(Image("a"), "a.png");
  DirCache_HoldEvents(false);
  EXPECT_TRUE(Eventually([] { return Image("late") == "late.png"; }));
  EXPECT_TRUE(Eventually([] { return Image("a").empty(); }));
}

}  // namespace
