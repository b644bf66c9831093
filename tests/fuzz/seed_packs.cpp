// Seeds for fuzz_packs: games of several packs (update packs, a "pac"
// folder, duplicates, a pack that is not one) and packs appended to an
// executable, written into the folder argv[1].
#include <string>

#include "base/bytes.h"
#include "fuzz/packs_input.h"
#include "fuzz/seed_files.h"
#include "support/pack_writer.h"

namespace {
using fuzzpack::JoinPacks;
using fuzzpack::kModeAppended;
using fuzzpack::kModeFolder;

std::string U32(uint32_t v) {
  std::string s;
  Bytes_AppendU32(s, v);
  return s;
}

// The block appended to the executable: its 16-byte header ("QVER", the
// pack's offset from the block's start, the preview's size, a spare word),
// the preview, then the pack.
std::string Appended(const std::string& pack, const std::string& preview = {}) {
  return "QVER" + U32(16 + uint32_t(preview.size())) + U32(uint32_t(preview.size())) + U32(0) + preview + pack;
}
}  // namespace

int main(int argc, char** argv) {
  const char* folder = seed::FolderArg(argc, argv);
  if (!folder) return 2;
  std::string dir = folder;
  const std::string base = Pack_Build({{"a.txt", "base"}, {"e.bin", std::string(1500, 'e'), true}});
  const std::string more = Pack_Build({{"b.txt", "more"}, {"qvbin\\qvcfg.qbn", "cfg", true}});
  const std::string up1 = Pack_Build({{"a.txt", "update one", true}});
  const std::string up2 = Pack_Build({{"a.txt", "update two"}, {"e.bin", "new"}});
  seed::Put(dir, "two", JoinPacks(kModeFolder, {base, more}));
  seed::Put(dir, "updates", JoinPacks(kModeFolder, {base, more, up1, up2}));
  seed::Put(dir, "deep", JoinPacks(kModeFolder, {base, more, up1, up2, up1}));
  seed::Put(dir, "duplicate", JoinPacks(kModeFolder, {base, Pack_Build({{"a.txt", "again"}})}));
  seed::Put(dir, "not-a-pack", JoinPacks(kModeFolder, {"QPX" + base.substr(3), more}));
  seed::Put(dir, "appended", JoinPacks(kModeAppended, {Appended(base), more}));
  seed::Put(dir, "appended-preview", JoinPacks(kModeAppended, {Appended(more, std::string(70, 'B')), base}));
  seed::Put(dir, "appended-bad-offset", JoinPacks(kModeAppended, {"QVER" + U32(9999) + U32(0) + U32(0) + base}));
  return 0;
}
