// Frame-file writer: many JPEG frames, each with an optional JPEG alpha
// image, in the layout and scramble the engine reads (graphics/cg_op.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/image_writer.h"

namespace framefix {

struct Frame {
  imgfix::Picture colour;
  imgfix::Picture alpha;  // its green channel is written as a grey JPEG
};
struct FrameFileOptions {
  bool withAlpha = false;
  int32_t values[3] = {0, 0, 0};
  int quality = 95;
  // Streams shared in the file: frame i uses frame sameStreamsAs[i]'s
  // streams (an earlier frame; -1 or no entry: its own); a nonzero
  // colourIsAlphaOfPrevious[i] makes frame i's colour stream the previous
  // frame's alpha stream (with alpha images only).
  std::vector<int> sameStreamsAs;
  std::vector<int> colourIsAlphaOfPrevious;
};
// The colour and alpha streams as the engine stores them (scrambled).
std::string WriteFrameFile(const std::vector<Frame>& frames, const FrameFileOptions& o = {});

}  // namespace framefix
