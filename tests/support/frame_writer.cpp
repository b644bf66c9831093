// Frame files for the tests, the fuzz seeds and the fixtures.
#include "support/frame_writer.h"

#include "graphics/cg_op.h"
#include "support/script_writer.h"

namespace framefix {

namespace {

int At(const std::vector<int>& v, uint32_t i) { return i < v.size() ? v[i] : -1; }

}  // namespace

std::string WriteFrameFile(const std::vector<Frame>& frames, const FrameFileOptions& o) {
  uint32_t n = uint32_t(frames.size());
  std::vector<std::string> colour, alpha;
  for (const Frame& f : frames) {
    colour.push_back(imgfix::WriteJpeg(f.colour, o.quality));
    alpha.push_back(o.withAlpha ? imgfix::WriteJpeg(f.alpha, o.quality, true) : std::string());
  }
  for (std::vector<std::string>* list : {&colour, &alpha})
    for (std::string& stream : *list)
      Cg_ScrambleStream(reinterpret_cast<uint8_t*>(stream.data()), stream.size());
  // The streams behind the tables, and each frame's place among them.
  uint32_t tablesEnd = uint32_t(framefile::kOffTables + 12 * n);
  std::string body;
  std::vector<uint32_t> offset(n), colourSize(n), alphaSize(n);
  for (uint32_t i = 0; i < n; i++) {
    int same = At(o.sameStreamsAs, i);
    if (same >= 0 && uint32_t(same) < i) {
      offset[i] = offset[size_t(same)], colourSize[i] = colourSize[size_t(same)];
      alphaSize[i] = alphaSize[size_t(same)];
      continue;
    }
    bool fromAlpha = At(o.colourIsAlphaOfPrevious, i) > 0 && i > 0 && o.withAlpha;
    if (fromAlpha) {
      // The previous frame's alpha stream, the last one written, doubles as
      // this frame's colour stream; its own alpha stream follows it.
      colourSize[i] = alphaSize[i - 1];
      offset[i] = tablesEnd + uint32_t(body.size()) - colourSize[i];
    } else {
      offset[i] = tablesEnd + uint32_t(body.size());
      colourSize[i] = uint32_t(colour[i].size());
      body += colour[i];
    }
    alphaSize[i] = uint32_t(alpha[i].size());
    body += alpha[i];
  }
  std::string out(8, '\0');
  fx::PutU32(out, n);
  fx::PutU32(out, o.withAlpha ? 1 : 0);
  for (int32_t v : o.values) fx::PutU32(out, uint32_t(v));
  fx::PutU32(out, 0);
  for (uint32_t v : offset) fx::PutU32(out, v);
  for (uint32_t v : colourSize) fx::PutU32(out, v);
  for (uint32_t v : alphaSize) fx::PutU32(out, v);
  return out + body;
}

}  // namespace framefix
