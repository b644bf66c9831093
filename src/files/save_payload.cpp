// Checking an unpacked variable payload before anything is restored from it:
// type, dimensions and every length against the bytes that are there.
#include "base/bytes.h"
#include "files/save_payload.h"


// Layout checked in order: type word (1 to 3), dimension count, that many dimension words, a byte
// count, then the data. Nothing is stored for the caller's use unless it returns 0.
int Save_ParseVarPayload(const uint8_t* p, size_t len, SaveVarPayload* out) {
  if (len < 8) return kSaveErrCorrupt;
  out->type = Bytes_GetU32(p);
  out->dimCount = Bytes_GetU32(p + 4);
  if (out->type < 1 || out->type > 3 || out->dimCount > kSaveMaxDims) return kSaveErrCorrupt;
  size_t pos = 8;
  // len is at least 8 here, so len - pos cannot wrap; the dimensions and the byte-count word must
  // all fit.
  if (len - pos < 4 * size_t(out->dimCount) + 4) return kSaveErrCorrupt;
  uint64_t elements = 1;
  out->dims.clear();
  // The product is checked after each dimension, so it stays bounded before the next one
  // multiplies it; dimensions 10 and 20 give 200 elements.
  for (uint32_t i = 0; i < out->dimCount; ++i, pos += 4) {
    out->dims.push_back(Bytes_GetU32(p + pos));
    elements *= out->dims.back();
    if (elements > kSaveMaxVarPayload) return kSaveErrTooLong;
  }
  uint32_t bytes = Bytes_GetU32(p + pos);
  pos += 4;
  if (bytes > kSaveMaxVarPayload) return kSaveErrTooLong;
  if (bytes > len - pos) return kSaveErrCorrupt;
  out->data = p + pos;
  out->dataLen = bytes;
  // Types 1 and 2 take 8 bytes per element; dimensions {3, 4} need exactly 96 bytes.
  if (out->type != 3) {
    // A whole variable holds its elements; one element holds exactly one.
    uint64_t want = out->dimCount ? elements * 8 : 8;
    return bytes == want ? 0 : kSaveErrCorrupt;
  }
  out->bareText = false;
  // With 10 bytes whose first word is 6, the element is length-prefixed and goes through the loop
  // below as one element; any other first word makes it bare text.
  if (out->dimCount == 0 && (bytes < 4 || Bytes_GetU32(out->data) != bytes - 4)) {
    // One element: its length and bytes, with no per-element length inside.
    out->bareText = true;
    return 0;
  }
  uint64_t want = out->dimCount ? elements : 1;
  size_t q = 0;
  // Each element is a length word and its bytes, and the last must end exactly at `bytes`.
  for (uint64_t e = 0; e < want; ++e) {
    if (bytes - q < 4) return kSaveErrCorrupt;
    uint32_t n = Bytes_GetU32(out->data + q);
    q += 4;
    if (n > bytes - q) return kSaveErrCorrupt;
    q += n;
  }
  return q == bytes ? 0 : kSaveErrCorrupt;
}

// The block-size word must equal kSaveLayerBlockBytes, and the pixels fill the rest exactly: 2 x 3
// needs a count of 24 and len of 8 + block + 24.
int Save_ParseLayerPayload(const uint8_t* p, size_t len, SaveLayerPayload* out) {
  if (len < 8) return kSaveErrCorrupt;
  if (Bytes_GetU32(p) != kSaveLayerBlockBytes) return kSaveErrLayerBlock;
  if (len < 8 + size_t(kSaveLayerBlockBytes)) return kSaveErrCorrupt;
  uint32_t count = Bytes_GetU32(p + 4);
  out->width = Bytes_GetU32(p + 8 + kSaveLayerWidthAt);
  out->height = Bytes_GetU32(p + 8 + kSaveLayerHeightAt);
  if (out->width > kSaveMaxLayerSide || out->height > kSaveMaxLayerSide) return kSaveErrNoMemory;
  uint64_t want = uint64_t(out->width) * 4 * out->height;
  if (count != want || len - 8 - kSaveLayerBlockBytes != want) return kSaveErrCorrupt;
  out->pixels = p + 8 + kSaveLayerBlockBytes;
  return 0;
}
