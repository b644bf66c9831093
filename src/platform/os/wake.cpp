#include "platform/os/wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Made before main() runs, so that a signal handler may write it at any
// time; never closed.
const int g_WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

}  // namespace

void Plat_WakeMain() {
  if (g_WakeFd < 0) return;
  uint64_t one = 1;
  ssize_t n = write(g_WakeFd, &one, sizeof one);
  (void)n;  // a full counter already wakes the wait
}

int PlatWake_Handle() { return g_WakeFd; }

void PlatWake_Take() {
  uint64_t count = 0;
  ssize_t r = read(g_WakeFd, &count, sizeof count);
  (void)r;
}
