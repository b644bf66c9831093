#include "platform/os/threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <exception>

namespace {

// std::thread reports a refused thread (or its state's allocation) by
// throwing; the engine's callers want a result.
bool StartThread(std::thread* out, std::function<void()> body) {
  try {
    *out = std::thread(std::move(body));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

PlatThreadStartFn g_PlatThreadStart = StartThread;

bool Plat_StartThread(std::thread* out, void (*fn)(void*), void* arg) {
  if (!out || !fn || out->joinable()) return false;
  try {
    return g_PlatThreadStart(out, [fn, arg] { fn(arg); });
  } catch (const std::exception&) {
    return false;  // a replaced starter that throws counts as a refusal
  }
}

bool Plat_StartDetachedThread(void (*fn)(void*), void* arg) {
  std::thread t;
  if (!Plat_StartThread(&t, fn, arg)) return false;
  t.detach();
  return true;
}

bool Plat_PinCurrentThread(int index) {
  if (index < 0) return false;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  int seen = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    if (seen++ != index) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
  }
  return false;
}

int Plat_AllowedProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  int n = CPU_COUNT(&allowed);
  return n > 0 ? n : 1;
}

void Plat_MakeBackgroundThread(const char* name) {
  if (name) pthread_setname_np(pthread_self(), name);
  // On Linux a nice value belongs to the thread: the thread's own id
  // lowers this thread alone.
  const id_t tid = id_t(gettid());
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && nice < 19) setpriority(PRIO_PROCESS, tid, std::min(nice + kPlatBackgroundNice, 19));
  Plat_PinCurrentThread(Plat_AllowedProcessors() - 1);
}
