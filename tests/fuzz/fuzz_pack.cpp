// Fuzz target: a pack file as the engine meets it. The bytes become the one
// pack of a game (as the pack appended to an executable, which starts at
// byte 0 here, so that the current directory stays where libFuzzer writes
// its artifacts); the index is built over it (header, directory,
// duplicate rule, sort) and every indexed entry is looked up and extracted
// (stored and zlib data, verification and repair).
#include <cstdint>
#include <fstream>
#include <string>

#include "files/files.h"
#include "harness.h"
#include "pack_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = fuzzfs::Scratch("pack") + "/data.qpf";
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  g_FileLookup.fileAppended = {1, file, 0};
  g_FileLookup.dataPackaged = 0;
  Pack_InitNameTable();
  if (Pack_BuildIndex() == 0) fuzzpack::ExtractAll();
  Pack_Reset();
  return 0;
}
