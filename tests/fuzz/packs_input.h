// The input of fuzz_packs and its seed writer: a mode byte, then pack files
// separated by kPackSep. In folder mode the parts become the packs of a
// loose-file game (kFolderPacks, in order; a sixth part and later ones join
// the last); in appended mode the first part is the block appended to a
// bare executable image and the others lie beside it as loose packs, which
// the engine must then ignore.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace fuzzpack {

constexpr char kModeFolder = 0, kModeAppended = 1;
constexpr std::string_view kPackSep = "\n--pack--\n";
constexpr const char* kFolderPacks[] = {"data.qpf", "pac/more.qpf", "update1.qpf", "pac/update2.qpf",
                                        "pac/pac/deep.qpf"};
constexpr size_t kFolderPackCount = sizeof kFolderPacks / sizeof kFolderPacks[0];

inline std::vector<std::string> SplitPacks(std::string_view body) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < kFolderPackCount) {
    size_t at = body.find(kPackSep);
    if (at == std::string_view::npos) break;
    parts.emplace_back(body.substr(0, at));
    body.remove_prefix(at + kPackSep.size());
  }
  parts.emplace_back(body);
  return parts;
}

inline std::string JoinPacks(char mode, const std::vector<std::string>& packs) {
  std::string s(1, mode);
  for (size_t i = 0; i < packs.size(); ++i) s += (i ? std::string(kPackSep) : "") + packs[i];
  return s;
}

}  // namespace fuzzpack
