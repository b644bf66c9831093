// What the players share: window 0's geometry through the shell's hook,
// script file names in the engine's form and the file test.
#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "media/media_internal.h"
#include "platform/os/os.h"
#include "vm/cmd.h"

// Starts with no window hook installed, so until the shell sets one every Media_Window0 call
// returns sizes of 0 with fitMode 1.
MediaHooks g_MediaHooks;

// The info is default-initialised before the hook runs, so fields a hook leaves alone keep 0
// (fitMode 1).
MediaWindowInfo Media_Window0() {
  MediaWindowInfo w;
  if (g_MediaHooks.mediaWindowHook) g_MediaHooks.mediaWindowHook(&w);
  return w;
}

void Media_ShownRect(const MediaWindowInfo& w, const int32_t logical[4], int32_t out[4]) {
  out[0] = w.boxX + logical[0];
  out[1] = w.boxY + logical[1];
  // Example: logical width 640, logicalW 800, shownW 1200 gives 640 * 1200 / 800 = 960; the 64-bit
  // product keeps the multiplication from overflowing, and the division truncates.
  out[2] = w.logicalW ? int32_t(int64_t(logical[2]) * w.shownW / w.logicalW) : logical[2];
  out[3] = w.logicalH ? int32_t(int64_t(logical[3]) * w.shownH / w.logicalH) : logical[3];
}

void Media_NormalizeName(const char* name, char* out, size_t cap) {
  // A null name is copied as an empty one.
  Str_CopySjis(out, cap, name ? name : "");
  Str_ToLowerSjis(out);
  Str_ReplaceCharSjis(out, '/', '\\');
}

bool Media_FileReadable(const char* engineName) {
  std::string host;
  if (!Fs_Resolve(engineName, &host)) return false;
  // Opened only to test readability, then closed at once; nothing is read.
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void Media_ApplyRectArgs(int first, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  int32_t* fields[4] = {x, y, w, h};
  for (int k = 0; k < 4; ++k) {
    const int id = first + k;
    // A field changes only when its argument was given, combined with its current value by that
    // argument's operator.
    if (Arg_Given(id)) *fields[k] = int32_t(Cmd_ApplyOp(Arg_Op(id), *fields[k], Arg_Int(id, 0)));
  }
}
