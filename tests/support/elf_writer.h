// ELF image writer: small 64-bit little-endian executables for the start-up's
// image-end reader (the appended data begin where the image ends), its tests
// and its fuzz seeds. Images are described, never hand-written bytes.
#pragma once
#include <cstdint>
#include <string>

namespace elffix {

// An image of `phnum` program headers and `shnum` section headers right after
// the ELF header, then 16 bytes of content per section; every program header
// covers the file from its start to the tables' end. With
// `lastIsNobits` the last section takes no file space (SHT_NOBITS), though
// its 16 bytes are still written, so the image ends 16 bytes before the file
// does. With no headers at all it is the 64-byte ELF header alone.
std::string Image(uint16_t phnum, uint16_t shnum, bool lastIsNobits = false);

}  // namespace elffix
