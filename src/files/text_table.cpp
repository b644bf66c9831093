// The text table walk of command 8: fields by commas, lines by CR LF, CR or
// LF, Shift-JIS characters taken whole.
//
// A line's last field is stored only when the line holds a comma, so a line
// without any comma gives no element, and an empty line gives one empty
// element. Scripts index their tables by these element numbers, and the
// count the same command gives must match the split; a one-column table is
// written with a comma after each value.
#include "base/base.h"
#include "files/files.h"
#include "platform/os/os.h"

namespace {

// Walks `len` bytes, giving each element (its start and length) to `put`.
template <typename Put>
void WalkTable(const uint8_t* data, size_t len, Put put) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0, i = 0;
  bool afterComma = false, lineEmpty = true, started = false, dq = false, sq = false;
  bool quoted = false;  // a quote since the field start: blanks after it are text
  while (i < len) {
    uint8_t b = data[i];
    if (b == ',' && !dq && !sq) {
      put(text + start, i - start);
      afterComma = true;
      lineEmpty = started = quoted = false;
      start = ++i;
    } else if (b == '\r' || b == '\n') {
      if (afterComma) put(text + start, i - start);
      if (lineEmpty) put(text + i, 0);
      afterComma = started = quoted = dq = sq = false;
      lineEmpty = true;
      i += (b == '\r' && i + 1 < len && data[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else if (b == '"' || b == '\'') {
      // Quotes stay in the text; they neither start a field nor make the
      // line non-empty.
      (b == '"' ? dq : sq) = !(b == '"' ? dq : sq);
      quoted = true;
      ++i;
    } else if ((b == ' ' || b == '\t') && !started && !quoted) {
      start = ++i;
    } else {
      started = true;
      lineEmpty = false;
      bool pair = Sjis_IsLead(b) && i + 1 < len && data[i + 1] != '\r' && data[i + 1] != '\n';
      i += pair ? 2 : 1;
    }
  }
}

}  // namespace

std::vector<std::string> File_SplitTextTable(const uint8_t* data, size_t len) {
  std::vector<std::string> out;
  std::string all(reinterpret_cast<const char*>(data), len);
  all += "\r\n";
  WalkTable(reinterpret_cast<const uint8_t*>(all.data()), all.size(),
            [&](const char* p, size_t n) { out.emplace_back(p, n); });
  return out;
}

int64_t File_CountTextTable(const uint8_t* data, size_t len) {
  int64_t count = 1;
  WalkTable(data, len, [&](const char*, size_t) { ++count; });
  return count;
}
