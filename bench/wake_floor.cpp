// The floor of bench/idle.sh: a thread that does nothing but wake at the
// frame rate (60 a second, as the idle game's frames do) from a poll that
// times out. What it costs is what the machine charges for the wakes alone.
#include <poll.h>

#include <chrono>

int main() {
  using namespace std::chrono;
  auto next = steady_clock::now();
  for (;;) {
    next += microseconds(16667);
    auto left = duration_cast<milliseconds>(next - steady_clock::now()).count();
    poll(nullptr, 0, left > 0 ? int(left) : 0);
  }
}
