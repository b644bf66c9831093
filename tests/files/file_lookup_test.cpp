// Lookup over the four sources, extension tries, type codes, loose files.
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files_test_util.h"

namespace {

// Only the last extension decides the code, in either case: "bmp.png" and "a.qcg.png" give 2,
// while "a.jpeg", a name with no dot and the empty name give 0.
TEST(FileTypeFromExt, CodesByEnding) {
  const struct {
    const char* name;
    uint8_t type;
  } cases[] = {
      {"a.bmp", 1}, {"a.png", 2}, {"a.jpg", 3}, {"a.gif", 4}, {"a.wav", 5}, {"a.ogg", 6},
      {"a.psd", 7}, {"a.qcg", 8}, {"a.psb", 9}, {"A.PNG", 2}, {"x.Ogg", 6}, {"a.jpeg", 0},
      {"png", 0},   {"", 0},      {"a.txt", 0}, {"bmp.png", 2}, {"a.qcg.png", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(File_TypeFromExt(c.name), c.type) << c.name;
}

// Puts "same.txt" into all four sources, each with its own contents.
void FillAllSources(GameDir& g) {
  g.Write("same.txt", "loose");
  g.Write("data.qpf", Pack_Build({{"same.txt", "pack"}}));
  ASSERT_EQ(BuildIndex(), 0);
  ASSERT_TRUE(Fixture_UseStore({{"same.txt", "store"}}));
  // Static because the cache slot keeps these pointers after the function returns.
  static char name[] = "same.txt";
  static uint8_t bytes[] = {'c', 'a', 'c', 'h', 'e'};
  // Slot 0 counts only once the group's count covers it, and later tests hide the cache hit by
  // setting the count back to 0.
  g_MemCache[2].count = 1;
  g_MemCache[2].slots[0] = {name, 5, 0, bytes};
}

TEST(FileLookup, SourcesInOrderCacheStoreLoosePack) {
  GameDir g;
  FillAllSources(g);
  // Each step takes away the source that just answered, so the next lookup shows the source below
  // it: cache, then store, then loose file, then pack.
  EXPECT_EQ(LoadAll("same.txt"), "cache");
  g_MemCache[2].count = 0;
  EXPECT_EQ(LoadAll("same.txt"), "store");
  File_StoreClear();
  EXPECT_EQ(LoadAll("same.txt"), "loose");
  std::filesystem::remove(g.path() + "/same.txt");
  EXPECT_EQ(LoadAll("same.txt"), "pack");
}

TEST(FileLookup, FoundSourceAndPlaceRecorded) {
  GameDir g;
  FillAllSources(g);
  FileRef ref;
  EXPECT_EQ(File_Lookup(ref, "same.txt", true), kFileSrcMemCache);
  // A cache hit records its group and slot, here group 2 and slot 0 as FillAllSources set them.
  EXPECT_EQ(ref.cacheGroup, 2u);
  EXPECT_EQ(ref.cacheSlot, 0u);
  g_MemCache[2].count = 0;
  EXPECT_EQ(File_Lookup(ref, "same.txt", true), kFileSrcStore);
  EXPECT_EQ(ref.type, 0);  // a store hit has no type
  // A miss returns 0 and leaves the reference's source at kFileSrcNone, even after an earlier hit.
  EXPECT_EQ(File_Lookup(ref, "missing.txt", true), 0);
  EXPECT_EQ(ref.source, kFileSrcNone);
}

TEST(FileLookup, AppendedDataPutPacksBeforeLooseFiles) {
  GameDir g;
  // 4096 bytes stand before the pack in the file, and packStart points just past them so the
  // reader finds the pack at that offset.
  std::string exe = std::string(4096, 'x');
  g.Write("game.bin", exe + Pack_Build({{"same.txt", "appended"}}));
  g.Write("same.txt", "loose");
  g_FileLookup.fileAppended.present = 1;
  g_FileLookup.fileAppended.exePath = g.path() + "/game.bin";
  g_FileLookup.fileAppended.packStart = exe.size();
  ASSERT_EQ(BuildIndex(), 0);
  // The appended pack answers before the loose file with the same name; no data.qpf is written, so
  // it is the only pack listed.
  EXPECT_EQ(LoadAll("same.txt"), "appended");
  EXPECT_EQ(g_PackList.count, 1u);
}

TEST(FileLookup, LooseFilesCaseInsensitiveAndNotFolders) {
  GameDir g;
  g.Write("BG/Title.PNG", "png");
  g.Write("Folder.png/inner", "x");
  EXPECT_EQ(LoadAll("bg\\title.png"), "png");
  EXPECT_TRUE(File_Exists("bg\\title.png"));
  EXPECT_FALSE(File_Exists("folder.png"));
  FileRef ref;
  char out[kFilePathMax];
  // Returns 1, not found: the only candidate named like an image is a folder.
  EXPECT_EQ(File_Resolve(ref, out, "folder", kResolveImage), 1);
  EXPECT_FALSE(File_Exists("\\etc\\passwd"));
}

TEST(FileLookup, JapaneseLooseNameMatchesByItsShiftJisBytes) {
  GameDir g;
  // "画像" in UTF-8 on disk; the engine asks in Shift-JIS.
  g.Write("画像/A.txt", "jp");
  // The engine's Shift-JIS bytes for the folder match the UTF-8 name on disk, and "A.txt" matches
  // when asked for in lower case.
  EXPECT_EQ(LoadAll("\x89\xe6\x91\x9c\\a.txt"), "jp");
}

TEST(FileLookup, StoreComparesExactlySoTrailBytesStayApart) {
  GameDir g;
  // 0x83 0x41 and 0x83 0x61 are two different katakana; folding the trail
  // byte would take one for the other.
  ASSERT_TRUE(Fixture_UseStore({{"\x83\x41.txt", "first"}, {"\x83\x61.txt", "second"}}));
  EXPECT_EQ(LoadAll("\x83\x41.txt"), "first");
  EXPECT_EQ(LoadAll("\x83\x61.txt"), "second");
}

// result is what File_Resolve returns: 0 found, 1 not found but out filled, -1 for a kind it
// refuses. out is the expected lookup name, or nullptr when out is not checked.
struct ResolveCase {
  const char* name;
  int kind;
  int result;
  const char* out;
};

TEST(FileResolve, ExtensionTriesAndNames) {
  GameDir g;
  g.Write("bg/title.bmp", "bmp");
  g.Write("bg/title.png", "png");
  g.Write("x.qcg.png", "qcgpng");
  g.Write("x.qcg", "qcg");
  g.Write("se/hit.wav", "wav");
  g.Write("only.psb", "psb");
  // Cases: with both title.bmp and title.png present, the default order picks png. "x.qcg" as an
  // image still gets ".png" appended, but as exact it stays as given. Names that are not found
  // still come back lower-cased with '\' separators.
  const ResolveCase cases[] = {
      {"BG/Title", kResolveImage, 0, "bg\\title.png"},
      {"bg\\title", kResolveImage, 0, "bg\\title.png"},
      {"./bg/../bg/title", kResolveImage, 0, "bg\\title.png"},
      {"bg/title.bmp", kResolveImage, 0, "bg\\title.bmp"},
      {"chara/face.PNG", kResolveImage, 1, "chara\\face.png"},
      {"x.qcg", kResolveImage, 0, "x.qcg.png"},
      {"x.qcg", kResolveExact, 0, "x.qcg"},
      {"only", kResolveImage, 0, "only.psb"},
      {"only.psb", kResolveImage, 0, "only.psb"},  // already has its extension
      {"ONLY.PSB", kResolveImage, 0, "only.psb"},
      {"se/hit", kResolveSound, 0, "se\\hit.wav"},
      {"se/hit.ogg", kResolveSound, 1, "se\\hit.ogg"},
      {"bg/title", 5, -1, nullptr},
      {"bg/title", 2, -1, nullptr},
  };
  for (const auto& c : cases) {
    FileRef ref;
    char out[kFilePathMax] = {};
    EXPECT_EQ(File_Resolve(ref, out, c.name, c.kind), c.result) << c.name;
    if (c.out) {
      EXPECT_STREQ(out, c.out) << c.name;
    }
  }
}

TEST(FileResolve, SetsTheTypeOfTheFileFound) {
  GameDir g;
  g.Write("a.jpg", "j");
  FileRef ref;
  char out[kFilePathMax];
  // No extension is given, so the type comes from the file the tries found, here the jpg.
  ASSERT_EQ(File_Resolve(ref, out, "a", kResolveImage), 0);
  EXPECT_EQ(ref.type, kFileTypeJpg);
  EXPECT_EQ(ref.source, kFileSrcLoose);
}

TEST(FileResolve, OrderFromConfigurationAndUnknownCodesSkipped) {
  GameDir g;
  g.Write("a.png", "p");
  g.Write("a.gif", "g");
  g.Write("s.ogg", "o");
  g.Write("s.wav", "w");
  FileRef ref;
  char out[kFilePathMax];
  // The order holds five type codes as File_TypeFromExt numbers them. Code 0 is skipped, so here
  // gif is tried before png and a.gif wins.
  const uint8_t gifFirst[5] = {0, 9, 4, 1, 2};
  std::memcpy(g_FileLookup.imageExtOrder, gifFirst, 5);
  ASSERT_EQ(File_Resolve(ref, out, "a", kResolveImage), 0);
  EXPECT_STREQ(out, "a.gif");
  // None of these codes names a.png or a.gif, so nothing is found and the result is 1.
  const uint8_t none[5] = {0, 0, 6, 7, 255};
  std::memcpy(g_FileLookup.imageExtOrder, none, 5);
  EXPECT_EQ(File_Resolve(ref, out, "a", kResolveImage), 1);
  // With this sound order, s.wav is chosen over s.ogg.
  g_FileLookup.soundExtOrder[0] = 2;
  g_FileLookup.soundExtOrder[1] = 1;
  ASSERT_EQ(File_Resolve(ref, out, "s", kResolveSound), 0);
  EXPECT_STREQ(out, "s.wav");
}

TEST(FileResolve, NamesTooLongForTheBuffersAreFoundNowhere) {
  GameDir g;
  std::string longName(300, 'a');
  // Adding ".png" makes exactly kFilePathMax characters, which leaves no room for the NUL.
  std::string edge(kFilePathMax - 4, 'b');  // no room left for ".png" and the NUL
  FileRef ref;
  char out[kFilePathMax];
  EXPECT_EQ(File_Resolve(ref, out, longName.c_str(), kResolveImage), 1);
  EXPECT_EQ(File_Resolve(ref, out, edge.c_str(), kResolveImage), 1);
  EXPECT_EQ(File_Resolve(ref, out, longName.c_str(), kResolveExact), 1);
  // Even a refused name leaves out terminated within its buffer.
  EXPECT_LT(std::strlen(out), kFilePathMax);
}

// The lookup form of a name is the object-path resolution of the name with
// '\' read as '/', then lower-cased with '\' separators: checked against
// exactly that composition of the base helpers over names made of the
// pieces that matter (separators of both kinds, ".", "..", empty
// components, a leading ':', spaces, capitals, double-byte characters whose
// second byte is '\', a capital or '/', a lone lead byte at the end).
TEST(FileResolve, LookupFormIsThePathResolvedThenLowerCased) {
  GameDir g;
  const char* const pieces[] = {"a", "B", "Cd", ".", "..", "/", "\\", ":", " ", ".png", "x.y",
                                "\x83\x5C", "\x82" "A", "\x81/", "\x93\xFA", "..."};
  auto expected = [](const std::string& name) {
    std::string want = name.substr(0, kFilePathMax - 1);
    // A name that cannot fit with its NUL in the work buffer skips resolution and is expected back
    // only truncated, as it is when Obj_ResolvePath fails.
    if (name.size() >= kObjPathMax) return want;
    char work[kObjPathMax], out[kObjPathMax];
    std::memcpy(work, name.c_str(), name.size() + 1);
    Str_ReplaceCharSjis(work, '\\', '/');
    if (Obj_ResolvePath(out, work, "", true) < 0) return want;
    Str_ToLowerSjis(out);
    Str_ReplaceCharSjis(out, '/', '\\');
    return std::string(out).substr(0, kFilePathMax - 1);
  };
  // A fixed seed, so every run checks the same 4000 names.
  std::mt19937 rng(40);
  // Edge names: empty, a lone lead byte, a lead byte at the end, lengths at the work buffer's
  // limit, and a double-byte character whose second byte is '\' ending there.
  std::vector<std::string> names = {"", "\x81", "a\x81", std::string(kObjPathMax - 2, 'Q'),
                                    std::string(kObjPathMax - 1, 'Q'), std::string(kObjPathMax - 3, 'q') + "\x83\x5C"};
  for (int i = 0; i < 4000; ++i) {
    std::string name;
    // rng() % 9 gives k from 0 to 8, so each name joins 1 to 9 pieces.
    for (int k = int(rng() % 9); k >= 0; --k) name += pieces[rng() % std::size(pieces)];
    if (rng() % 8 == 0) name += '\x81';
    names.push_back(name);
  }
  for (const std::string& name : names) {
    FileRef ref;
    char out[kFilePathMax] = {};
    // The result is ignored: out holds the lookup form whether or not the file exists.
    File_Resolve(ref, out, name.c_str(), kResolveExact);
    ASSERT_EQ(std::string(out), expected(name)) << "name: \"" << name << "\"";
  }
}

TEST(FileResolve, CacheAndStoreWinOverLooseAndPack) {
  GameDir g;
  g.Write("img.png", "loose");
  ASSERT_TRUE(Fixture_UseStore({{"img.png", "store"}}));
  FileRef ref;
  char out[kFilePathMax];
  // An upper-case name without an extension finds the store's "img.png" before the loose file of
  // the same name.
  ASSERT_EQ(File_Resolve(ref, out, "IMG", kResolveImage), 0);
  EXPECT_EQ(ref.source, kFileSrcStore);
}

TEST(FileLoad, EmptyLooseFileLoadsWithData) {
  GameDir g;
  g.Write("empty.txt", "");
  FileRef ref;
  ASSERT_EQ(File_Lookup(ref, "empty.txt", false), kFileSrcLoose);
  ASSERT_EQ(File_Load(ref, "empty.txt"), 0);
  EXPECT_EQ(ref.size, 0u);
  // A zero-byte file still gets a block, which the caller frees with std::free.
  EXPECT_NE(ref.data, nullptr);
  std::free(ref.data);
}

TEST(FileLoad, LooseFileOf4GiBIsRefusedNotTruncated) {
  GameDir g;
  g.Write("huge.bin", "");
  std::error_code ec;
  // 2^32 bytes is one more than a 32-bit size can hold; a sparse file takes no real disk space.
  std::filesystem::resize_file(g.path() + "/huge.bin", (uint64_t(1) << 32), ec);  // sparse
  if (ec) GTEST_SKIP() << "no sparse files here";
  FileRef ref;
  ASSERT_EQ(File_Lookup(ref, "huge.bin", false), kFileSrcLoose);
  ErrCapture w;
  // The load returns -3 with error 104010 rather than loading a cut-down size, and data stays
  // null.
  EXPECT_EQ(File_Load(ref, "huge.bin"), -3);
  EXPECT_EQ(w.Numbers(), std::vector<int32_t>{104010});
  EXPECT_EQ(ref.data, nullptr);
}

TEST(FileLoad, LooseFileGoneBeforeLoadIsReported) {
  GameDir g;
  g.Write("gone.txt", "x");
  FileRef ref;
  ASSERT_EQ(File_Lookup(ref, "gone.txt", false), kFileSrcLoose);
  // The file goes between lookup and load, so the load itself fails, reports 104010 and also asks
  // the game to quit.
  std::filesystem::remove(g.path() + "/gone.txt");
  ErrCapture w;
  EXPECT_EQ(File_Load(ref, "gone.txt"), -3);
  EXPECT_EQ(w.Numbers(), std::vector<int32_t>{104010});
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

TEST(FileLoad, NeededFileMissingIs104060AndUnknownSourceMinus2) {
  GameDir g;
  FileRef ref;
  {
    ErrCapture w;
    EXPECT_LT(File_LoadNeeded(ref, "qvbin/none.qbn"), 0);
    EXPECT_EQ(w.Numbers(), std::vector<int32_t>{104060});
  }
  FileRef odd;
  // 7 names no source, so the load returns -2.
  odd.source = 7;
  EXPECT_EQ(File_Load(odd, "x"), -2);
}

TEST(FileLoad, NeededFileFromStoreWithMixedCaseName) {
  GameDir g;
  ASSERT_TRUE(Fixture_UseStore({{"QVBIN\\QVT.QBN", "vars"}}));
  FileRef ref;
  // The store entry is in upper case with '\', yet the request in mixed case with '/' finds it.
  ASSERT_EQ(File_LoadNeeded(ref, "qvbin/QVT.qbn"), 0);
  EXPECT_EQ(Bytes(ref), "vars");
  std::free(ref.data);
}

}  // namespace
