#include "platform/os/exe_image.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/os/fs.h"

namespace {

// Reads `count` records of type T at `offset` in one read (the start-up used
// to open the file once per header: some sixty opens of the executable). A
// table that does not lie inside the file is refused before anything is read.
template <typename T>
bool ReadTable(const std::string& path, uint64_t fileSize, uint64_t offset, size_t count,
               std::vector<T>* out) {
  const uint64_t bytes = uint64_t(count) * sizeof(T);
  if (offset > fileSize || bytes > fileSize - offset) return false;
  std::vector<uint8_t> b;
  if (!Fs_ReadBytes(path, offset, size_t(bytes), &b) || b.size() != bytes) return false;
  out->resize(count);
  if (bytes != 0) std::memcpy(out->data(), b.data(), size_t(bytes));
  return true;
}

// The end of `len` bytes at `off`, or false when the sum does not fit in 64
// bits (a header that wraps would otherwise end before the file does).
bool EndOf(uint64_t off, uint64_t len, uint64_t* end) {
  if (len > UINT64_MAX - off) return false;
  *end = std::max(*end, off + len);
  return true;
}

}  // namespace

uint32_t Exe_ElfImageEnd(const std::string& hostPath) {
  int64_t fileSize = Fs_FileSize(hostPath);
  if (fileSize <= 0) return 0;
  const uint64_t size = uint64_t(fileSize);
  std::vector<Elf64_Ehdr> ehs;
  if (!ReadTable(hostPath, size, 0, 1, &ehs)) return 0;
  const Elf64_Ehdr& eh = ehs[0];
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB)
    return 0;
  uint64_t end = eh.e_ehsize;
  if (eh.e_phentsize == sizeof(Elf64_Phdr)) {
    std::vector<Elf64_Phdr> phs;
    if (!ReadTable(hostPath, size, eh.e_phoff, eh.e_phnum, &phs)) return 0;
    end = std::max<uint64_t>(end, eh.e_phoff + uint64_t(eh.e_phnum) * sizeof(Elf64_Phdr));
    for (const Elf64_Phdr& ph : phs)
      if (!EndOf(ph.p_offset, ph.p_filesz, &end)) return 0;
  }
  if (eh.e_shentsize == sizeof(Elf64_Shdr)) {
    std::vector<Elf64_Shdr> shs;
    if (!ReadTable(hostPath, size, eh.e_shoff, eh.e_shnum, &shs)) return 0;
    end = std::max<uint64_t>(end, eh.e_shoff + uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& sh : shs)
      if (sh.sh_type != SHT_NOBITS && !EndOf(sh.sh_offset, sh.sh_size, &end)) return 0;
  }
  // A header that points past the file is not an image we can trust.
  if (end > size || end > 0xFFFFFFFFull) return 0;
  return uint32_t(end);
}
