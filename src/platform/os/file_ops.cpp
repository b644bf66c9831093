// File operations on std::filesystem, each told to the folder listings;
// programs through the process layer (documents through xdg-open, the
// associated program from xdg-mime).
#include "platform/os/file_ops.h"

#include <unistd.h>

#include <filesystem>

#include "platform/os/fs.h"
#include "platform/os/process.h"

namespace fs = std::filesystem;

bool FileOps_MakeDirs(const std::string& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  Fs_NoteChanged(p);
  return !ec && fs::is_directory(p, ec);
}

bool FileOps_Copy(const std::string& from, const std::string& to) {
  std::error_code ec;
  bool copied = fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
  Fs_NoteChanged(to);
  return copied;
}

bool FileOps_Delete(const std::string& p) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) return false;
  bool removed = fs::remove(p, ec) && !ec;
  Fs_NoteChanged(p);
  return removed;
}

bool FileOps_RemoveDir(const std::string& p) {
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return false;
  bool removed = fs::remove(p, ec) && !ec;  // refuses a folder that is not empty
  Fs_NoteChanged(p);
  return removed;
}

bool FileOps_IsDir(const std::string& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool FileOps_IsFile(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::string FileOps_AssociatedProgram(const std::string& p) {
  std::string type, app;
  if (!FileOps_IsFile(p)) return "";
  if (!Proc_Capture({"xdg-mime", "query", "filetype", p}, &type)) return "";
  while (!type.empty() && (type.back() == '\n' || type.back() == '\r')) type.pop_back();
  if (type.empty() || !Proc_Capture({"xdg-mime", "query", "default", type}, &app)) return "";
  while (!app.empty() && (app.back() == '\n' || app.back() == '\r')) app.pop_back();
  return app;
}

bool FileOps_Run(const std::string& p, const std::vector<std::string>& args, bool wait,
                 bool bare) {
  std::vector<std::string> argv;
  if (FileOps_IsFile(p)) {
    // A name without a '/' would make the start look the program up on
    // PATH: the file beside the game is the one meant.
    std::string local = p.find('/') == std::string::npos ? "./" + p : p;
    if (access(local.c_str(), X_OK) == 0) {
      argv.push_back(local);
      argv.insert(argv.end(), args.begin(), args.end());
    } else {
      argv = {"xdg-open", local};
    }
  } else if (bare && !p.empty() && p.find('/') == std::string::npos) {
    // Named without any folder and not beside the game: a program of the
    // system, as the desktop would find it by name.
    argv.push_back(p);
    argv.insert(argv.end(), args.begin(), args.end());
  } else {
    return false;
  }
  SpawnOptions o;
  o.wait = wait;
  return Proc_Spawn(argv, o) != -1;
}
