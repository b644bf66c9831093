// The one stderr line written for every box and every numbered error.
#include <unistd.h>

#include <cerrno>

#include "platform/os/text.h"
#include "platform/ui/msgbox.h"

namespace {

// Appends `utf8` with every run of line breaks (and any other control
// character) as one space; breaks at either end are dropped.
void AppendOneLine(std::string& out, std::string_view utf8) {
  bool gap = false;
  bool any = false;
  for (char c : utf8) {
    if (uint8_t(c) < 0x20 || c == 0x7F) {
      gap = any;
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    any = true;
    out += c;
  }
}

}  // namespace

std::string MsgBox_ReportLine(int32_t number, std::string_view caption, std::string_view text) {
  std::string line = "tavren: ";
  if (number != 0) line += "error " + std::to_string(number) + ": ";
  if (!caption.empty()) {
    AppendOneLine(line, Text_SjisToUtf8(caption));
    line += ": ";
  }
  AppendOneLine(line, Text_SjisToUtf8(text));
  line += '\n';
  return line;
}

void MsgBox_WriteReport(int32_t number, std::string_view caption, std::string_view text) {
  std::string line = MsgBox_ReportLine(number, caption, text);
  MsgBox_WriteLine(line.data(), line.size());
}

void MsgBox_WriteLine(const char* p, size_t left) {
  // One write: a line below the pipe's atomic size never mixes with another
  // thread's. A short write (a full disk, a closed terminal) is finished
  // where it can be and otherwise given up: the report must never fail.
  while (left > 0) {
    ssize_t n = write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= size_t(n);
  }
}
