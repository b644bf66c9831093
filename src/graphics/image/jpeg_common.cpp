// libjpeg glue shared by the JPEG reader, the frame files and the writer.
#include "graphics/image/jpeg_common.h"

#include <csetjmp>

#include <jerror.h>

namespace {

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The whole file is handed over at once, so a request for more means the
// file ended early.
boolean FailAtEnd(j_decompress_ptr cinfo) {
  cinfo->err->msg_code = JERR_INPUT_EOF;
  cinfo->err->error_exit(j_common_ptr(cinfo));
  return FALSE;  // not reached: error_exit jumps back into the decoder
}

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};
boolean EndMarkAtEnd(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = kFakeEoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

// A skip past the end asks for more input, which ends the stream as the
// source's fill says.
void SkipInput(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (size_t(n) > src->bytes_in_buffer) {
    src->fill_input_buffer(cinfo);
    return;
  }
  src->next_input_byte += n;
  src->bytes_in_buffer -= size_t(n);
}

}  // namespace

void Jpeg_ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorMgr*>(cinfo->err);
  std::longjmp(err->jump, 1);
}
void Jpeg_SilentMessage(j_common_ptr) {}

void Jpeg_MemorySource(j_decompress_ptr cinfo, jpeg_source_mgr* src, const uint8_t* data, size_t size,
                       JpegShortEnd end) {
  src->next_input_byte = data;
  src->bytes_in_buffer = size;
  src->init_source = InitSource;
  src->fill_input_buffer = end == JpegShortEnd::kFail ? FailAtEnd : EndMarkAtEnd;
  src->skip_input_data = SkipInput;
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = TermSource;
  cinfo->src = src;
}
