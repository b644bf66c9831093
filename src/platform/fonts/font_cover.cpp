// Does any installed face cover a set of characters: the check behind the
// start-up's warning that no Japanese font is installed.
#include "platform/fonts/fc_handles.h"
#include "platform/fonts/fonts.h"

namespace {

// A configuration of our own, destroyed after the query: the face list's
// configuration lives until exit, and this check must not depend on
// whether it was made yet.
FcConfig* LoadConfig(const std::string& configFile) {
  if (configFile.empty()) return FcInitLoadConfigAndFonts();
  FcConfigPtr c(FcConfigCreate());
  if (!c || !FcConfigParseAndLoad(c.get(), reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue) ||
      !FcConfigBuildFonts(c.get()))
    return nullptr;
  return c.release();
}

}  // namespace

bool Fonts_AnyFaceCovers(const std::vector<char32_t>& codepoints, const std::string& configFile) {
  FcConfigPtr config(LoadConfig(configFile));
  if (!config) return false;
  FcCharSetPtr want(FcCharSetCreate());
  FcPatternPtr pat(FcPatternCreate());
  FcObjectSetPtr os(FcObjectSetBuild(FC_FILE, nullptr));
  if (!want || !pat || !os) return false;
  for (char32_t c : codepoints)
    if (!FcCharSetAddChar(want.get(), FcChar32(c))) return false;
  // A charset in a listing pattern matches the faces whose charset holds it.
  if (!FcPatternAddCharSet(pat.get(), FC_CHARSET, want.get())) return false;
  FcFontSetPtr set(FcFontList(config.get(), pat.get(), os.get()));
  return set && set->nfont > 0;
}
