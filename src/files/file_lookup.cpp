// Name to FileRef over the four sources (memory cache, compiler store, loose
// files, packs), and the loaders of the sources other than packs.
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/file_host.h"
#include "files/files.h"
#include "files/files_internal.h"
#include "base/base.h"
#include "platform/os/os.h"

FileLookupSettings g_FileLookup;
MemCacheGroup g_MemCache[kMemCacheGroups];

namespace {
const char* const kImageExts[6] = {nullptr, ".png", ".bmp", ".jpg", ".gif", ".psb"};
const char* const kSoundExts[3] = {nullptr, ".ogg", ".wav"};

bool HasKindExtension(const char* name, size_t len, int kind) {
  if (kind == kResolveExact) return true;
  if (kind == kResolveImage) {
    for (const char* ext : {".bmp", ".png", ".jpg", ".gif", ".psb"})
      if (Str_EndsWithN(name, len, ext, 4)) return true;
    return false;
  }
  return Str_EndsWithN(name, len, ".wav", 4) || Str_EndsWithN(name, len, ".ogg", 4);
}

// Lower-cases ASCII letters and turns '/' into '\' in one pass, stepping
// over the second byte of a double-byte character as Str_ToLowerSjis and
// Str_ReplaceCharSjis do; returns the length.
size_t LowerBackslash(char* s) {
  auto* p = reinterpret_cast<unsigned char*>(s);
  for (; *p; ++p) {
    if (Sjis_IsLead(*p)) {
      if (!p[1]) {
        ++p;
        break;
      }
      ++p;
    } else if (*p >= 'A' && *p <= 'Z') {
      *p = uint8_t(*p + 32);
    } else if (*p == '/') {
      *p = '\\';
    }
  }
  return size_t(reinterpret_cast<char*>(p) - s);
}

// The lookup form of a script's name: separators unified, "." and ".."
// collapsed, lower-cased, '\' separators. False when it does not fit;
// else `*len` is its length.
// The common name ("bg\\sky", "se/chime.ogg") has no empty, "." or ".."
// component and does not start with ':' or a separator: resolving it then
// changes nothing, so it is lower-cased and given '\' separators in the one
// pass that also checks that. False (out unspecified) for any other name,
// which the general path below resolves. Pairs are stepped over as
// Str_ReplaceCharSjis and Obj_ResolvePath step them.
bool NormalizePlainName(const char* name, char* out, size_t* len) {
  const auto* s = reinterpret_cast<const unsigned char*>(name);
  if (s[0] == ':') return false;
  size_t i = 0, start = 0;
  for (;; ++i) {
    if (i >= kObjPathMax - 1) return false;  // too long: the general path decides
    unsigned char c = s[i];
    if (c == 0 || c == '\\' || c == '/') {
      size_t n = i - start;
      if (n == 0 || (s[start] == '.' && (n == 1 || (n == 2 && s[start + 1] == '.')))) return false;
      if (c == 0) break;
      out[i] = '\\';
      start = i + 1;
    } else if (Sjis_IsLead(c) && s[i + 1]) {
      if (i + 1 >= kObjPathMax - 1) return false;
      out[i] = char(c);
      out[i + 1] = char(s[i + 1]);
      ++i;
    } else {
      out[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
  }
  out[i] = 0;
  *len = i;
  return true;
}

bool NormalizeName(const char* name, char* out, size_t* len) {
  if (NormalizePlainName(name, out, len)) return true;
  size_t n = std::strlen(name);
  if (n >= kObjPathMax) return false;
  char work[kObjPathMax];
  std::memcpy(work, name, n + 1);
  Str_ReplaceCharSjis(work, '\\', '/');
  if (Obj_ResolvePath(out, work, "", true) < 0) return false;
  *len = LowerBackslash(out);
  return true;
}

// Copies `name` into `out` (kFilePathMax bytes) as it is: the output of a
// failed resolve still names what was asked for.
void CopyBounded(char* out, const char* name, size_t len) {
  if (len > kFilePathMax - 1) len = kFilePathMax - 1;
  std::memcpy(out, name, len);
  out[len] = 0;
}
void CopyBounded(char* out, const char* name) { CopyBounded(out, name, std::strlen(name)); }
}  // namespace

uint8_t File_TypeFromExt(const char* name) {
  static const struct {
    const char* ext;
    uint8_t type;
  } kTypes[] = {{".bmp", kFileTypeBmp}, {".png", kFileTypePng}, {".jpg", kFileTypeJpg},
                {".gif", kFileTypeGif}, {".psd", kFileTypePsd}, {".qcg", kFileTypeQcg},
                {".psb", kFileTypePsb}, {".wav", kFileTypeWav}, {".ogg", kFileTypeOgg}};
  size_t n = std::strlen(name);
  for (const auto& t : kTypes) {
    if (Str_EndsWithN(name, n, t.ext, 4)) return t.type;
  }
  return kFileTypeUnknown;
}

int File_FindInMemCache(FileRef& ref, const char* name) {
  for (uint32_t g = 0; g < uint32_t(kMemCacheGroups); ++g) {
    const MemCacheGroup& grp = g_MemCache[g];
    int32_t n = grp.count < 0 ? 0 : (grp.count > kMemCacheSlots ? kMemCacheSlots : grp.count);
    for (int32_t s = 0; s < n; ++s) {
      // Both names are lower-cased already: an exact comparison keeps
      // distinct Japanese names apart.
      if (grp.slots[s].name && std::strcmp(grp.slots[s].name, name) == 0) {
        ref.cacheGroup = g;
        ref.cacheSlot = uint32_t(s);
        ref.type = grp.slots[s].type;
        ref.source = kFileSrcMemCache;
        return kFileSrcMemCache;
      }
    }
  }
  return 0;
}

int File_FindInStore(FileRef& ref, const char* name) {
  const auto& entries = g_CompiledFiles.entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == name) {
      ref.storeIndex = uint32_t(i);
      ref.type = kFileTypeUnknown;
      ref.source = kFileSrcStore;
      return kFileSrcStore;
    }
  }
  return 0;
}

bool File_Exists(const char* name) { return Host_IsLooseFile(name); }

int File_Lookup(FileRef& ref, const char* name, bool setType) {
  ref.source = kFileSrcNone;
  ref.type = kFileTypeUnknown;
  if (File_FindInMemCache(ref, name)) return kFileSrcMemCache;
  if (File_FindInStore(ref, name)) return kFileSrcStore;
  auto loose = [&]() {
    if (!File_Exists(name)) return 0;
    ref.source = kFileSrcLoose;
    if (setType) ref.type = File_TypeFromExt(name);
    return int(kFileSrcLoose);
  };
  if (g_FileLookup.fileAppended.present) {
    int r = File_FindInIndex(ref, name);
    if (r != 0) return r;
    return loose();
  }
  if (int r = loose()) return r;
  return File_FindInIndex(ref, name);
}

int File_Resolve(FileRef& ref, char* out, const char* name, int kind) {
  if (kind != kResolveImage && kind != kResolveSound && kind != kResolveExact) return -1;
  ref.source = kFileSrcNone;
  ref.type = kFileTypeUnknown;
  char norm[kObjPathMax];
  size_t len = 0;
  if (!name || !NormalizeName(name, norm, &len)) {
    CopyBounded(out, name ? name : "");
    return 1;
  }
  if (HasKindExtension(norm, len, kind)) {
    CopyBounded(out, norm, len);
    int r = File_Lookup(ref, norm, true);
    if (r < 0) return -1;
    return ref.source >= kFileSrcLoose ? 0 : 1;
  }
  const uint8_t* order =
      kind == kResolveImage ? g_FileLookup.imageExtOrder : g_FileLookup.soundExtOrder;
  int places = kind == kResolveImage ? 5 : 2;
  CopyBounded(out, norm, len);
  for (int i = 0; i < places; ++i) {
    uint8_t code = order[i];
    const char* ext = kind == kResolveImage ? (code >= 1 && code <= 5 ? kImageExts[code] : nullptr)
                                            : (code >= 1 && code <= 2 ? kSoundExts[code] : nullptr);
    // Every extension is four bytes with its dot.
    if (!ext || len + 4 >= kFilePathMax) continue;
    std::memcpy(out, norm, len);
    std::memcpy(out + len, ext, 5);
    int r = File_Lookup(ref, out, true);
    if (r < 0) return -1;
    if (r > 0) return 0;
  }
  return 1;
}

// ---- Loaders -------------------------------------------------------------

namespace {
// A copy of `size` bytes into a new block (one byte at least, so that an
// empty file still has data); 0, or -3 after 104030.
int CopyInto(FileRef& ref, const uint8_t* src, uint32_t size, const char* name) {
  auto* p = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (!p) {
    Err_ShowF(104030, 1, name);
    return -3;
  }
  if (size) std::memcpy(p, src, size);
  ref.data = p;
  ref.size = size;
  return 0;
}
}  // namespace

int File_LoadFromMemCache(FileRef& ref, const char* name) {
  if (ref.cacheGroup >= uint32_t(kMemCacheGroups) || ref.cacheSlot >= uint32_t(kMemCacheSlots)) {
    Err_ShowF(104010, 1, name);
    return -2;
  }
  const MemCacheSlot& s = g_MemCache[ref.cacheGroup].slots[ref.cacheSlot];
  return CopyInto(ref, s.data, s.data ? s.size : 0, name);
}

int File_LoadFromStore(FileRef& ref, const char* name) {
  if (ref.storeIndex >= g_CompiledFiles.entries.size()) {
    Err_ShowF(104010, 1, name);
    return -2;
  }
  const CompiledFile& f = g_CompiledFiles.entries[ref.storeIndex];
  return CopyInto(ref, f.data, f.size, name);
}

int File_LoadLooseFile(FileRef& ref, const char* name) {
  std::string host;
  uint64_t size = 0;
  std::FILE* fp = nullptr;
  if (Host_MapName(name, &host) && Host_RegularFileSize(host, &size)) fp = std::fopen(host.c_str(), "rb");
  // A file of 4 GiB or more does not fit a FileImage: refused, not cut.
  if (!fp || size > kFileSizeMax) {
    if (fp) std::fclose(fp);
    Err_ShowF(104010, 1, name);
    return -3;
  }
  std::setvbuf(fp, nullptr, _IONBF, 0);
  auto* p = static_cast<uint8_t*>(std::malloc(size ? size_t(size) : 1));
  if (!p) {
    std::fclose(fp);
    Err_ShowF(104030, 1, name);
    return -3;
  }
  size_t got = size ? std::fread(p, 1, size_t(size), fp) : 0;
  std::fclose(fp);
  if (got != size) {  // the file shrank or could not be read
    std::free(p);
    Err_ShowF(104010, 1, name);
    return -3;
  }
  ref.data = p;
  ref.size = uint32_t(size);
  return 0;
}

int File_Load(FileRef& ref, const char* name) {
  switch (ref.source) {
    case kFileSrcLoose: return File_LoadLooseFile(ref, name);
    case kFileSrcPack: return File_LoadPackEntry(ref, name);
    case kFileSrcStore: return File_LoadFromStore(ref, name);
    case kFileSrcMemCache: return File_LoadFromMemCache(ref, name);
    default: return -2;
  }
}

int File_LoadNeeded(FileRef& ref, const char* name) {
  char low[kFilePathMax];
  if (!name || std::strlen(name) >= kFilePathMax) {
    Err_ShowF(104060, 1, name ? name : "");
    return -3;
  }
  std::strcpy(low, name);
  Str_ToLowerSjis(low);
  Str_ReplaceCharSjis(low, '/', '\\');
  int r = File_Lookup(ref, low, false);
  if (r == 0) {
    Err_ShowF(104060, 1, low);
    return -3;
  }
  if (r < 0) {
    Err_ShowF(r == -2 ? 901040 : 104010, 1, low);
    return -2;
  }
  return File_Load(ref, low);
}
