// What the fuzz targets share: a scratch folder and a fresh engine state
// per input.
//
// The scratch folder lies in memory (/dev/shm) where the machine has one, so
// the save file's durable writes (a sync of the file and of its folder, a
// disk flush each on a real file system) return at once and a target runs
// thousands of inputs a second instead of one; elsewhere it falls back to
// the temporary folder.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/base.h"
#include "support/fresh_state.h"

namespace fuzzfs {

inline std::filesystem::path ScratchBase() {
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  if (std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

// The folder "tavren-fuzz-<tag>-<pid>", made by the first call and removed
// when the process ends (one tag a process). Error reports go nowhere but
// the trace hook from then on, so that no input waits on a box.
inline const std::string& Scratch(const char* tag) {
  static const std::string* dir = [tag] {
    std::string d =
        (ScratchBase() / ("tavren-fuzz-" + std::string(tag) + "-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
    });
    g_ErrDialogShown = 1;
    return new std::string(d);
  }();
  return *dir;
}

// Puts the engine back to a new process's state (what the last input built
// is freed, the current folder restored), reports still going nowhere.
inline void Fresh() {
  Fixture_FreshEngineState();
  g_ErrDialogShown = 1;
}

// For a target that changes the current folder: libFuzzer writes a crash's
// input into the current folder, so unless the command line names a place,
// it goes to the folder the run started in. Call from LLVMFuzzerInitialize.
inline void ArtifactsWhereTheRunStarted(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::string((*argv)[i]).rfind("-artifact_prefix=", 0) == 0) return;
  std::error_code ec;
  static std::string flag = "-artifact_prefix=" + std::filesystem::current_path(ec).string() + "/";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(flag.data());
  args.push_back(nullptr);
  *argc = int(args.size()) - 1;
  *argv = args.data();
}

}  // namespace fuzzfs
