/*
 * Starts other programs with posix_spawn from an argument vector, so no shell parses the
 * arguments. A program can be waited for to get its exit code, left to run while a detached thread
 * reaps it, or run with its standard output read through a pipe. StartProcess is the path all
 * three share: it builds the null-terminated pointer array and picks PATH search when argv[0]
 * holds no '/'. WaitExit turns a wait status into an exit code. Proc_SplitCommandLine only parses
 * text and starts nothing.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/os/threads.h"

// Passed to every spawn, so children inherit the engine's environment.
extern char** environ;

namespace {

// Destroys the file actions on every return path, the early failures included.
struct FileActions {
  posix_spawn_file_actions_t fa;
  FileActions() { posix_spawn_file_actions_init(&fa); }
  ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
};

// The pointers borrow the caller's strings, so argv must outlive the spawn; the trailing null ends
// the array for posix_spawn.
std::vector<char*> MakeArgv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

int StartProcess(const std::vector<std::string>& argv, FileActions& fa, pid_t* pid) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args = MakeArgv(argv);
  bool search = argv[0].find('/') == std::string::npos;
  int rc = search ? posix_spawnp(pid, args[0], &fa.fa, nullptr, args.data(), environ)
                  : posix_spawn(pid, args[0], &fa.fa, nullptr, args.data(), environ);
  return rc == 0 ? 0 : -1;
}

// Retries when a signal interrupts the wait; a program killed by a signal gives -1, the same as a
// failed wait.
int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int Proc_Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  FileActions fa;
  if (!options.workDir.empty() &&
      posix_spawn_file_actions_addchdir_np(&fa.fa, options.workDir.c_str()) != 0)
    return -1;
  pid_t pid = 0;
  if (StartProcess(argv, fa, &pid) != 0) return -1;
  if (options.wait) return WaitExit(pid);
  // Nobody waits for a detached program; a small thread does, so it never
  // lingers as a zombie. Without a thread to spare the program still runs;
  // only its exit entry then stays until the engine ends.
  Plat_StartDetachedThread([](void* arg) { WaitExit(pid_t(reinterpret_cast<intptr_t>(arg))); },
                           reinterpret_cast<void*>(intptr_t(pid)));
  return 0;
}

bool Proc_Capture(const std::vector<std::string>& argv, std::string* output) {
  output->clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  FileActions fa;
  // The child's stdout becomes the pipe's write end, and its stdin reads /dev/null so it cannot
  // stop waiting for input.
  posix_spawn_file_actions_adddup2(&fa.fa, fds[1], 1);
  posix_spawn_file_actions_addopen(&fa.fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int started = StartProcess(argv, fa, &pid);
  // The parent's write end must close before reading, or read never sees end-of-file after the
  // child exits.
  close(fds[1]);
  if (started != 0) {
    close(fds[0]);
    return false;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Reading goes on past the limit and drops the extra bytes, so a child writing more never
    // blocks on a full pipe.
    if (output->size() < 65536) output->append(buf, size_t(n));
  }
  close(fds[0]);
  return WaitExit(pid) == 0;
}

std::vector<std::string> Proc_SplitCommandLine(std::string_view line) {
  std::vector<std::string> out;
  std::string cur;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inArg) out.push_back(cur);
      cur.clear();
      inArg = false;
      ++i;
      continue;
    }
    inArg = true;
    if (c == '\\') {
      // Backslashes are counted as a run: for the input a\\\"b the run is 3, so one backslash and
      // a literal quote give a\"b. A run of 2 gives one backslash and leaves the quote to toggle.
      size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      if (i < line.size() && line[i] == '"') {
        cur.append(n / 2, '\\');
        if (n % 2) {
          cur += '"';
          ++i;
        }
      } else {
        cur.append(n, '\\');
      }
      continue;
    }
    if (c == '"') quoted = !quoted;
    else cur += c;
    ++i;
  }
  // inArg is set by a quote as well, so "" yields one empty argument.
  if (inArg) out.push_back(cur);
  return out;
}
