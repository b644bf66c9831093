// Fuzz target: the end of the executable's ELF image, which the start-up
// takes as the place where appended data begin. Any bytes give either 0 or
// an end inside the file that covers the header, both header tables and
// every program segment's and section's contents (summed without wrapping).
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/os/exe_image.h"
#include "harness.h"

namespace {

template <typename T>
T At(const uint8_t* data, uint64_t at) {
  T v;
  std::memcpy(&v, data + at, sizeof v);
  return v;
}

// Every table and content the image names ends at or before `end`; the
// tables lie inside the `size` bytes (the caller has checked end <= size).
bool Covers(const uint8_t* data, uint64_t end) {
  using Wide = unsigned __int128;
  const auto eh = At<Elf64_Ehdr>(data, 0);
  if (eh.e_ehsize > end) return false;
  if (eh.e_phentsize == sizeof(Elf64_Phdr)) {
    if (Wide(eh.e_phoff) + Wide(eh.e_phnum) * sizeof(Elf64_Phdr) > end) return false;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
      const auto ph = At<Elf64_Phdr>(data, eh.e_phoff + i * sizeof(Elf64_Phdr));
      if (Wide(ph.p_offset) + ph.p_filesz > end) return false;
    }
  }
  if (eh.e_shentsize == sizeof(Elf64_Shdr)) {
    if (Wide(eh.e_shoff) + Wide(eh.e_shnum) * sizeof(Elf64_Shdr) > end) return false;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
      const auto sh = At<Elf64_Shdr>(data, eh.e_shoff + i * sizeof(Elf64_Shdr));
      if (sh.sh_type != SHT_NOBITS && Wide(sh.sh_offset) + sh.sh_size > end) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfs::Scratch("exe-image") + "/tavren";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  const uint32_t end = Exe_ElfImageEnd(path);
  if (end == 0) return 0;
  if (end > size || size < sizeof(Elf64_Ehdr) || !Covers(data, end)) __builtin_trap();
  return 0;
}
