// The compiled-data readers' face: the bounded byte reader and the formats
// (files/script_data.h), and how a reader gets its file and reports a bad
// one. Used by the files' own readers and by the VM's table loaders
// (vm/script_*.cpp).
#pragma once
#include "files/files.h"
#include "files/script_data.h"

namespace script {
// Finds and loads a needed file (misses reported as 104060 / 104010 / 901040).
bool ReadFile(const char* name, FileImage* out);
// Reports a malformed file (104010 with its name, quit 1); returns 1.
int BadFile(const char* name);
}  // namespace script
