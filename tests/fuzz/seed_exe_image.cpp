// Seeds for fuzz_exe_image: small 64-bit ELF images (a header, program
// headers, section headers and their contents, one with bytes appended),
// written into the folder argv[1].
#include <filesystem>
#include <fstream>
#include <string>

#include "support/elf_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::filesystem::create_directories(argv[1]);
  const std::string seeds[] = {elffix::Image(0, 0), elffix::Image(1, 2), elffix::Image(2, 4, true),
                               elffix::Image(3, 1) + "appended"};
  int i = 0;
  for (const std::string& s : seeds)
    std::ofstream(std::filesystem::path(argv[1]) / ("seed" + std::to_string(i++) + ".elf"),
                  std::ios::binary)
        << s;
  return 0;
}
