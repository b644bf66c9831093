/*
 * Builds an ELF image in a string: Put copies the header, each program header and each section
 * header to its computed offset, growing the string as needed, and a final resize appends 16
 * filler bytes per section.
 */
#include "support/elf_writer.h"

#include <elf.h>

#include <cstring>

namespace elffix {
namespace {

template <typename T>
void Put(std::string* s, size_t at, const T& v) {
  // Grows the string so a struct written past its end fits; the bytes already written are kept.
  if (s->size() < at + sizeof v) s->resize(at + sizeof v);
  std::memcpy(s->data() + at, &v, sizeof v);
}

}  // namespace

std::string Image(uint16_t phnum, uint16_t shnum, bool lastIsNobits) {
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_EXEC;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof eh;
  eh.e_phoff = sizeof eh;
  eh.e_phentsize = sizeof(Elf64_Phdr);
  eh.e_phnum = phnum;
  // The section table follows the program headers; for example, two program headers put it at 64 +
  // 2 * 56 = 176.
  eh.e_shoff = eh.e_phoff + phnum * sizeof(Elf64_Phdr);
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = shnum;
  const size_t content = eh.e_shoff + shnum * sizeof(Elf64_Shdr);
  std::string s;
  Put(&s, 0, eh);
  for (uint16_t i = 0; i < phnum; ++i) {
    Elf64_Phdr ph{};
    ph.p_type = PT_LOAD;
    ph.p_filesz = content;
    Put(&s, eh.e_phoff + i * sizeof ph, ph);
  }
  for (uint16_t i = 0; i < shnum; ++i) {
    Elf64_Shdr sh{};
    sh.sh_type = lastIsNobits && i + 1 == shnum ? SHT_NOBITS : SHT_PROGBITS;
    sh.sh_offset = content + 16 * i;
    sh.sh_size = 16;
    Put(&s, eh.e_shoff + i * sizeof sh, sh);
  }
  s.resize(content + 16 * shnum, 'x');
  return s;
}

}  // namespace elffix
