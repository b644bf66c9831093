// Owning handles of fontconfig's objects, each destroyed by its own call.
#pragma once
#include <fontconfig/fontconfig.h>

#include <memory>

// One deleter serves every alias below: overload resolution on the pointer type picks the matching
// fontconfig destroy call, and unique_ptr calls it only for a non-null handle, so a failed create
// needs no special case.
struct FcHandleDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
  void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
  // Destroying a font set also destroys the patterns it holds, so pointers read from set->fonts
  // are valid only while their FcFontSetPtr lives.
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcHandleDeleter>;
using FcPatternPtr = std::unique_ptr<FcPattern, FcHandleDeleter>;
using FcCharSetPtr = std::unique_ptr<FcCharSet, FcHandleDeleter>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, FcHandleDeleter>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, FcHandleDeleter>;
