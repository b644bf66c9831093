// The coverage check behind the missing-Japanese-font warning, against
// fontconfig configurations that list no folder, only Latin fonts, only the
// Japanese stand-ins, and the machine's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fonts/fonts.h"
#include "support/test_env.h"

namespace {

constexpr char kLatinDir[] = "/usr/share/fonts/truetype/dejavu";
constexpr char kGothicDir[] = "/usr/share/fonts/opentype/ipafont-gothic";

// A configuration that lists exactly `dirs` (none when empty), with a cache
// of its own so that the machine's cache is neither read nor written.
std::string Config(const TempDir& dir, const std::string& name, const std::vector<std::string>& dirs) {
  std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>";
  for (const std::string& d : dirs) xml += "<dir>" + d + "</dir>";
  xml += "<cachedir>" + dir.path() + "/cache</cachedir></fontconfig>\n";
  dir.Write(name, xml);
  return dir.path() + "/" + name;
}

const std::vector<char32_t> kJapanese = {U'あ', U'ア', U'漢', U'字'};

TEST(FontCover, ByWhatTheConfigurationLists) {
  TempDir dir;
  EXPECT_FALSE(Fonts_AnyFaceCovers(kJapanese, Config(dir, "none.conf", {})));
  EXPECT_FALSE(Fonts_AnyFaceCovers({U'A'}, Config(dir, "none.conf", {})));
  if (std::filesystem::is_directory(kLatinDir)) {
    const std::string latin = Config(dir, "latin.conf", {kLatinDir});
    EXPECT_TRUE(Fonts_AnyFaceCovers({U'A', U'é'}, latin));
    EXPECT_FALSE(Fonts_AnyFaceCovers(kJapanese, latin));
    // Every character must be covered by one face, not each by some face.
    EXPECT_FALSE(Fonts_AnyFaceCovers({U'A', U'あ'}, latin));
  }
  if (std::filesystem::is_directory(kGothicDir)) {
    EXPECT_TRUE(Fonts_AnyFaceCovers(kJapanese, Config(dir, "gothic.conf", {kGothicDir})));
  }
}

// The machine the engine is built on has the Japanese fonts (scripts/setup
// installs them); the default configuration finds them.
TEST(FontCover, TheMachinesFontsCoverJapanese) {
  EXPECT_TRUE(Fonts_AnyFaceCovers(kJapanese));
}

TEST(FontCover, AConfigurationThatCannotBeReadCoversNothing) {
  EXPECT_FALSE(Fonts_AnyFaceCovers(kJapanese, "/nonexistent/fonts.conf"));
}

}  // namespace
