// libjpeg glue shared by the JPEG reader, the frame files and the JPEG
// writer: an error manager whose error_exit jumps back into the caller with
// messages dropped, and a source that reads one whole file from memory.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorMgr {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer is ours
  std::jmp_buf jump;
};
void Jpeg_ErrorExit(j_common_ptr cinfo);
void Jpeg_SilentMessage(j_common_ptr cinfo);

// What the memory source does when libjpeg asks for bytes past the end.
enum class JpegShortEnd : uint8_t {
  kFail,     // a damaged file: the decode fails through error_exit
  kEndMark,  // a fake end marker lets libjpeg finish what it has
};

// Points cinfo at `size` bytes at `data`, through `src` (which must outlive
// the decode). No read or skip goes past the end of the bytes.
void Jpeg_MemorySource(j_decompress_ptr cinfo, jpeg_source_mgr* src, const uint8_t* data, size_t size,
                       JpegShortEnd end);
