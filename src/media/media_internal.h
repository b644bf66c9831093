// What the players share inside src/media/ (media_common.cpp): window 0's
// geometry through the shell's hook, script file names in the engine's
// form, the file test and the rectangle arguments of their commands.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/media.h"

// Window 0's sizes from the shell's hook (all 0 while none is installed).
MediaWindowInfo Media_Window0();
// The size of window 0's rectangle (x, y, w, h) in logical units as shown:
// offset by the letter box, scaled by shown / logical (unchanged where the
// logical size is 0). Integer arithmetic.
void Media_ShownRect(const MediaWindowInfo& w, const int32_t logical[4], int32_t out[4]);
// Applies the given rectangle arguments (ids first .. first + 3: x, y,
// width, height) of the current command to the four fields, each with its
// argument's operator.
void Media_ApplyRectArgs(int first, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
// A script's file name as the engine keeps it: lower-cased, every '/' that
// is not the second byte of a Shift-JIS character turned into '\'. Cut to
// `cap` bytes on a character boundary.
void Media_NormalizeName(const char* name, char* out, size_t cap);
// True when the engine-form name opens for reading on the host (loose
// files, mapped from Windows-style names).
bool Media_FileReadable(const char* engineName);
