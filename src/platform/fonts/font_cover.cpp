// Does any installed face cover a set of characters: the check behind the
// start-up's warning that no Japanese font is installed.
#include <fontconfig/fontconfig.h>

#include <memory>

#include "platform/fonts/fonts.h"

namespace {

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct CharSetDeleter {
  void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// A configuration of our own, destroyed after the query: the face list's
// configuration lives until exit, and this check must not depend on
// whether it was made yet.
FcConfig* LoadConfig(const std::string& configFile) {
  if (configFile.empty()) return FcInitLoadConfigAndFonts();
  std::unique_ptr<FcConfig, ConfigDeleter> c(FcConfigCreate());
  if (!c || !FcConfigParseAndLoad(c.get(), reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue) ||
      !FcConfigBuildFonts(c.get()))
    return nullptr;
  return c.release();
}

}  // namespace

bool Fonts_AnyFaceCovers(const std::vector<char32_t>& codepoints, const std::string& configFile) {
  std::unique_ptr<FcConfig, ConfigDeleter> config(LoadConfig(configFile));
  if (!config) return false;
  std::unique_ptr<FcCharSet, CharSetDeleter> want(FcCharSetCreate());
  std::unique_ptr<FcPattern, PatternDeleter> pat(FcPatternCreate());
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> os(FcObjectSetBuild(FC_FILE, nullptr));
  if (!want || !pat || !os) return false;
  for (char32_t c : codepoints)
    if (!FcCharSetAddChar(want.get(), FcChar32(c))) return false;
  // A charset in a listing pattern matches the faces whose charset holds it.
  if (!FcPatternAddCharSet(pat.get(), FC_CHARSET, want.get())) return false;
  std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config.get(), pat.get(), os.get()));
  return set && set->nfont > 0;
}
