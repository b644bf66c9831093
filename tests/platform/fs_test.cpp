// Engine names resolved onto the host file system, and the host folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/os/fs.h"
#include "platform/os/text.h"
#include "support/test_env.h"

namespace {

// Each row gives an engine name in Shift-JIS with either separator, whether it should be found,
// and the host path; mixed case, doubled separators, "." and ".." are all settled against what is
// on disk.
TEST(FsResolve, CaseInsensitiveComponentByComponent) {
  TempDir dir;
  dir.Write("QVBin/QVC.qbn", "c");
  dir.Write("Pac/Update1.QPF", "p");
  dir.Write("セーブ/データ.dat", "s");  // a Japanese name, UTF-8 on disk
  dir.Write("ソフト/表.txt", "t");      // second bytes 0x5C in Shift-JIS
  // Two entries that differ only in case, to check which one a case-blind match picks.
  dir.Write("exact/Name", "1");
  dir.Write("exact/name", "2");
  const std::string root = dir.path();
  struct Row {
    std::string name;  // engine form (Shift-JIS)
    // When false, the matched folders keep their disk case and the rest keeps the name's own, as
    // in Missing/Deeper/x.
    bool exists;
    std::string host;
  } rows[] = {
      {root + "\\qvbin\\qvc.qbn", true, root + "/QVBin/QVC.qbn"},
      {root + "/PAC/update1.qpf", true, root + "/Pac/Update1.QPF"},
      {root + "\\\\qvbin\\.\\QVC.QBN", true, root + "/QVBin/QVC.qbn"},
      {root + "\\pac\\..\\qvbin\\qvc.qbn", true, root + "/QVBin/QVC.qbn"},
      {Text_Utf8ToSjis(root + "\\セーブ\\データ.DAT"), true, root + "/セーブ/データ.dat"},
      {Text_Utf8ToSjis(root + "\\ソフト\\表.TXT"), true, root + "/ソフト/表.txt"},
      {root + "\\exact\\name", true, root + "/exact/name"},  // exact match wins
      {root + "\\exact\\NAME", true, root + "/exact/Name"},  // else the first in order
      {root + "\\qvbin\\new.qbn", false, root + "/QVBin/new.qbn"},
      {root + "\\Missing\\Deeper\\x", false, root + "/Missing/Deeper/x"},
      {root + "\\qvbin\\", true, root + "/QVBin/"},
  };
  for (const Row& r : rows) {
    std::string host;
    // The host path is checked even when the resolve fails, so a missing tail must still come back
    // joined onto the matched folders.
    EXPECT_EQ(Fs_Resolve(r.name, &host), r.exists) << r.host;
    EXPECT_EQ(host, r.host);
  }
}

TEST(FsResolve, RelativeNamesUseTheCurrentFolder) {
  TempDir dir;
  dir.Write("Save/Slot1.dat", "x");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_TRUE(Fs_SetCurrentDir(dir.path()));
  std::string host;
  // A relative name gives a relative host path, matched in the folder just set and not prefixed
  // with it.
  EXPECT_TRUE(Fs_Resolve("save\\slot1.dat", &host));
  EXPECT_EQ(host, "Save/Slot1.dat");
  EXPECT_TRUE(Fs_Resolve(".\\SAVE\\", &host));
  EXPECT_EQ(host, "Save/");
  // An empty name resolves to the current folder itself.
  EXPECT_TRUE(Fs_Resolve("", &host));
  EXPECT_EQ(host, ".");
  // Leading ".." climbs out of the current folder; a drive letter is a
  // plain folder name in it.
  Fs_Resolve("..\\..\\x", &host);
  EXPECT_EQ(host, "../../x");
  // The first ".." cancels "save", leaving one climb above the current folder.
  Fs_Resolve("save\\..\\..\\x", &host);
  EXPECT_EQ(host, "../x");
  Fs_Resolve("c:\\x", &host);
  EXPECT_EQ(host, "c:/x");
  // Restores the folder so that later cases resolve relative names from where they started.
  ASSERT_TRUE(Fs_SetCurrentDir(old));
}

TEST(FsFolders, ExePathAndXdgFolders) {
  std::string exe = Fs_ExePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe[0], '/');
  EXPECT_GT(Fs_FileSize(exe), 0);
  EXPECT_EQ(Fs_DirName("/a/b/c"), "/a/b");
  EXPECT_EQ(Fs_DirName("/c"), "/");

  TempDir dir;
  // HOME is replaced and the XDG variables cleared, so the folders come only from the temporary
  // home.
  setenv("HOME", dir.path().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Fs_XdgDataDir(), dir.path() + "/.local/share");
  EXPECT_EQ(Fs_DocumentsDir(), dir.path() + "/Documents");
  dir.Write(".config/user-dirs.dirs",
            "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/文書\"\n");
  // "$HOME" in the value is replaced by HOME; the comment line and the desktop entry do not count.
  EXPECT_EQ(Fs_DocumentsDir(), dir.path() + "/文書");
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(Fs_XdgDataDir(), "/srv/data");
  // A relative XDG_DATA_HOME is ignored, and the default under HOME is used again.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(Fs_XdgDataDir(), dir.path() + "/.local/share");
}

TEST(FsReadBytes, OffsetsAndShortReads) {
  TempDir dir;
  dir.Write("f", "0123456789");
  std::vector<uint8_t> b;
  ASSERT_TRUE(Fs_ReadBytes(dir.path() + "/f", 4, 3, &b));
  EXPECT_EQ(std::string(b.begin(), b.end()), "456");
  // A read past the end returns what is there: from offset 8 of ten bytes, only "89".
  ASSERT_TRUE(Fs_ReadBytes(dir.path() + "/f", 8, 10, &b));
  EXPECT_EQ(std::string(b.begin(), b.end()), "89");
  // An offset past the end still succeeds, with an empty result.
  ASSERT_TRUE(Fs_ReadBytes(dir.path() + "/f", 50, 10, &b));
  EXPECT_TRUE(b.empty());
  EXPECT_FALSE(Fs_ReadBytes(dir.path() + "/none", 0, 1, &b));
  EXPECT_EQ(Fs_FileSize(dir.path()), -1);  // a folder is not a file
}

}  // namespace
