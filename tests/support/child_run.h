// Runs the body of a test in a forked child, for cases that must not touch
// the test process itself: an address-space limit, or a crash that would
// end the whole program.
#pragma once
#include <cstdint>
#include <functional>

namespace fx {

// True when the program was built with AddressSanitizer or ThreadSanitizer,
// whose shadow memory already exceeds any small address-space limit.
bool BuiltWithShadowMemory();

// Forks; the child sets RLIMIT_AS to `addressLimit` bytes (0: no limit;
// ignored under the sanitizers with shadow memory), runs `body` and exits with its result
// (0..255). The parent waits at most `timeoutMs` and kills the child after
// that. Returns the child's exit code, or -1 when it was killed by a
// signal, timed out or could not be started.
int RunInChild(const std::function<int()>& body, uint64_t addressLimit, int timeoutMs);

}  // namespace fx
