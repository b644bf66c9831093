// Fixture writer: putting a game's files into a folder or a pack.
#include <algorithm>
#include <fstream>

#include "pack_writer.h"
#include "script_writer.h"
#include "test_env.h"

namespace fx {

// Engine file names use backslashes (such as "qvbin\\qvc.qbn"); each is turned into a
// slash-separated path below the folder.
void WriteLoose(const Files& files, const TempDir& dir) {
  for (const auto& [name, bytes] : files) {
    std::string rel = name;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    dir.Write(rel, bytes);
  }
}

// Every entry gets the same compress flag, so a pack is either wholly compressed or wholly stored.
std::string PackImage(const Files& files, bool compress) {
  std::vector<PackEntryDesc> entries;
  for (const auto& [name, bytes] : files) entries.push_back({name, bytes, compress, -1});
  return Pack_Build(entries);
}

bool WritePackedGame(const std::string& folder, const Files& files) {
  const std::string pack = PackImage(files, true);
  // The result is the stream state after the write, so it is false when the file could not be
  // opened or written.
  std::ofstream out(folder + "/data.qpf", std::ios::binary);
  out.write(pack.data(), std::streamsize(pack.size()));
  return bool(out);
}

}  // namespace fx
