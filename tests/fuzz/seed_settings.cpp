// Seeds for fuzz_settings: settings and save-folder files, full, short,
// empty and out of range, each after the byte that says which files lie
// beside the executable (bit 0 "qvcfg.dat", bit 1 "qvsfs.dat").
#include <cstdint>
#include <map>
#include <string>

#include "base/base.h"
#include "fuzz/seed_files.h"

namespace {
// A settings file of 32 u32 fields from a field map; `bytes` cuts it short.
std::string Fields(const std::map<int, uint32_t>& fields, size_t bytes = kUserSettingsFields * 4) {
  std::string out(kUserSettingsFields * 4, '\0');
  for (auto [i, v] : fields)
    for (int k = 0; k < 4; ++k) out[size_t(i) * 4 + k] = char(v >> (8 * k));
  return out.substr(0, bytes);
}
}  // namespace

int main(int argc, char** argv) {
  const char* folder = seed::FolderArg(argc, argv);
  if (!folder) return 2;
  std::string dir = folder;
  const std::map<int, uint32_t> all = {{0, 1},  {2, 0},  {3, 1}, {4, 0},  {6, 1},  {7, 3},
                                       {8, 2},  {9, 1},  {10, 1}, {12, 1}, {13, 1}, {14, 1},
                                       {21, 2}, {22, 1}};
  seed::PutSelected(dir, "none", 0, "");
  seed::PutSelected(dir, "both-full", 3, Fields(all));
  seed::PutSelected(dir, "cfg-levels", 1, Fields({{7, 0}, {8, 0}, {13, 0}}));
  seed::PutSelected(dir, "cfg-out-of-range", 1, Fields({{0, 2}, {4, 9}, {6, 7}, {7, 7}, {8, 4}, {13, 5}}));
  seed::PutSelected(dir, "cfg-short", 1, Fields(all, 29));
  seed::PutSelected(dir, "cfg-empty", 1, "");
  seed::PutSelected(dir, "cfg-long", 1, Fields(all) + std::string(64, '\x01'));
  for (uint32_t place : {1u, 3u, 4u, 0xFFFFFFFFu})
    seed::PutSelected(dir, "sfs-place-" + std::to_string(place), 2, Fields({{kSavePlaceField, place}}));
  seed::PutSelected(dir, "sfs-short", 2, Fields({{kSavePlaceField, 3}}, 86));
  return 0;
}
