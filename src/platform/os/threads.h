// Engine threads: starting one without an exception, pinning a thread to
// one processor, and the processors and priority of background threads.
#pragma once
#include <functional>
#include <thread>

// Starts `body` on a new thread held in `*out`. False, with nothing
// started and `*out` untouched, when the system gives no thread; no
// exception leaves it. The start-up's threads (the pixel workers, the frame
// thread) start through it, so a test may replace it to refuse one.
using PlatThreadStartFn = bool (*)(std::thread* out, std::function<void()> body);
extern PlatThreadStartFn g_PlatThreadStart;

// Starts `fn(arg)` on a new thread through g_PlatThreadStart: every thread
// the engine starts comes through here or through it. The call itself
// allocates nothing (a function and a pointer fit the std::function's own
// room), so a process out of memory gets false, never an exception.
// `fn` must not let an exception out: it is the thread's entry.
bool Plat_StartThread(std::thread* out, void (*fn)(void*), void* arg);
// The same for a thread nobody joins: it is detached at once.
bool Plat_StartDetachedThread(void (*fn)(void*), void* arg);

// Pins the calling thread to the `index`-th processor this process may run
// on (processors counted in the order the system numbers them). False, and
// the thread left free, when there are not that many or the system refuses.
bool Plat_PinCurrentThread(int index);

// Processors this process may run on (at least 1).
int Plat_AllowedProcessors();

// Makes the calling thread a background thread: named `name` (at most 15
// bytes shown), below normal priority where the system allows it (its nice
// value raised by kPlatBackgroundNice; a refusal leaves it as it was) and
// pinned to the last processor this process may run on.
constexpr int kPlatBackgroundNice = 5;
void Plat_MakeBackgroundThread(const char* name);
