// Fuzz target: the two files of the settings program as the start-up meets
// them. The first byte says which of "qvcfg.dat" (bit 0) and "qvsfs.dat"
// (bit 1) lie beside the executable; the rest are their bytes. Both readers
// run, and every setting must come out as one of the values it can take.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/base.h"
#include "shell/shell_internal.h"
#include "harness.h"

namespace {
void Place(const std::string& path, bool present, const uint8_t* data, size_t size) {
  std::remove(path.c_str());
  if (present) std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

bool OneOf01(uint8_t v) { return v <= 1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzzfs::Fresh();
  const std::string& dir = fuzzfs::Scratch("settings");
  Place(dir + "/qvcfg.dat", data[0] & 1, data + 1, size - 1);
  Place(dir + "/qvsfs.dat", data[0] & 2, data + 1, size - 1);
  Boot_InitPathsFrom(dir + "/game");
  Cfg_ReadUserSettings();
  Cfg_ChooseSaveFolder();
  const RenderSettings& r = g_RenderSettings;
  if (!OneOf01(g_UserSettings.movieUseDirectShow) || !OneOf01(g_UserSettings.useSSE) || !OneOf01(g_UserSettings.useSSE2) ||
      (g_UserSettings.maxWorkers != 1 && g_UserSettings.maxWorkers != kCfgWorkerMax) || !OneOf01(g_UserSettings.resolutionChange) || g_UserSettings.fitMode > 3 ||
      !OneOf01(g_UserSettings.titleDoubleClickSwitch) || !OneOf01(g_UserSettings.sysVarUserByte) || !OneOf01(g_UserSettings.disableDwm) ||
      r.drawLevel < -1 || r.drawLevel > 3 || (r.textureBits != 16 && r.textureBits != 32) || g_UserSettings.savePlace > 3 ||
      g_UserSettings.savePath.empty() || g_UserSettings.savePath.back() != '\\')
    __builtin_trap();
  return 0;
}
