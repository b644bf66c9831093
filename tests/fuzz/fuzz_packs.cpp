// Fuzz target: several packs at once, and a pack appended to the
// executable (see packs_input.h for the input's form). The game's folder is
// made fresh in the scratch folder for every input, the start-up's steps
// run over it (the appended-block check in appended mode, then the folder
// walk with its update packs and the duplicate rule, or the appended pack
// alone), and every indexed entry is extracted.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/files.h"
#include "files/files_internal.h"
#include "shell/shell_internal.h"
#include "support/elf_writer.h"
#include "harness.h"
#include "pack_walk.h"
#include "packs_input.h"

namespace {
namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzfs::ArtifactsWhereTheRunStarted(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzzfs::Fresh();
  const fs::path game = fs::path(fuzzfs::Scratch("packs")) / "game";
  std::error_code ec;
  fs::remove_all(game, ec);
  fs::create_directories(game);
  const bool appended = data[0] == fuzzpack::kModeAppended;
  std::vector<std::string> parts =
      fuzzpack::SplitPacks(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  size_t next = 0;
  if (appended) Put(game / "tavren", elffix::Image(0, 0) + parts[next++]);
  for (size_t i = 0; next < parts.size(); ++i, ++next) Put(game / fuzzpack::kFolderPacks[i], parts[next]);

  Boot_InitPathsFrom((game / "tavren").string());
  const fs::path home = fs::current_path(ec);
  fs::current_path(game, ec);  // the folder walk starts at the current folder
  if (!appended || Boot_CheckAppendedData() == 1) {
    Pack_InitNameTable();
    if (Pack_BuildIndex() == 0) {
      // An appended pack is the only pack, whatever lies beside the program.
      if (appended && g_PackList.count > 1) __builtin_trap();
      fuzzpack::ExtractAll();
    }
  }
  fs::current_path(home, ec);
  return 0;
}
