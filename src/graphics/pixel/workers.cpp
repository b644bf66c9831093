// The pixel worker threads and the jobs they run.
#include "graphics/pixel/workers.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "graphics/graphics_limits.h"
#include "platform/os/os.h"

namespace {

struct Worker {
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;   // poster -> worker: a job or the stop flag
  std::condition_variable doneCv; // worker -> poster
  WorkerJob job;
  bool pending = false;  // posted, not yet finished
};

// Never destroyed: an exit() from anywhere (Xlib's default error handler, a
// library, a signal path) runs the static destructors while the workers still
// wait on these condition variables, and destroying a condition variable that
// a thread waits on blocks for ever (a joinable std::thread would abort).
Worker* const g_Workers = new Worker[kWorkerMax];
int g_Running = 0;
// The pool's own stop flag: set only by Gfx_StopWorkers, never by a quit
// request, so an error report cannot end the workers while the engine runs.
std::atomic<bool> g_Stop{false};

void WorkerMain(void* arg) {
  // Each worker keeps to its own processor, so the bands of one job run
  // side by side rather than queue on one core. The index comes from the
  // worker's place in the pool: the job record belongs to the poster until
  // a job is pending.
  auto* w = static_cast<Worker*>(arg);
  Plat_PinCurrentThread(int(w - g_Workers));
  for (;;) {
    std::unique_lock<std::mutex> hold(w->lock);
    w->wake.wait(hold, [w] { return w->pending || g_Stop; });
    if (!w->pending) return;  // stop requested and nothing left
    hold.unlock();
    try {
      Gfx_RunJob(w->job);
    } catch (const std::exception&) {
      // A job whose scratch memory ran out leaves its band as it was; the
      // poster still gets its done, and the thread serves the next job.
    }
    hold.lock();
    w->pending = false;
    w->doneCv.notify_all();
  }
}

}  // namespace

void Gfx_RunJob(WorkerJob& job) {
  if (job.fn) job.fn(job);
}

int Gfx_StartWorkers(int count) {
  if (g_Running) return 0;
  count = count < 1 ? 1 : count > kWorkerMax ? kWorkerMax : count;
  g_Stop = false;
  for (int i = 0; i < count; i++) {
    g_Workers[i].job.index = i;
    g_Workers[i].pending = false;
    Worker* w = &g_Workers[i];
    if (!Plat_StartThread(&w->thread, WorkerMain, w)) {
      // The workers already running serve the pool; the caller decides
      // whether a smaller pool may go on.
      g_Running = i;
      return -1;
    }
  }
  g_Running = count;
  return 0;
}

void Gfx_StopWorkers() {
  for (int i = 0; i < g_Running; i++) {
    std::lock_guard<std::mutex> hold(g_Workers[i].lock);
    g_Stop = true;
    g_Workers[i].wake.notify_all();
  }
  for (int i = 0; i < g_Running; i++)
    if (g_Workers[i].thread.joinable()) g_Workers[i].thread.join();
  g_Running = 0;
  g_Stop = false;
}

int Gfx_WorkerCount() { return g_Running ? g_Running : 1; }

void Gfx_PostJob(int i, const WorkerJob& job) {
  if (i < 0 || i >= kWorkerMax) return;
  Worker& w = g_Workers[i];
  if (i >= g_Running) {
    // No thread for this index: run it here, as the one worker would.
    w.job = job;
    w.job.index = i;
    Gfx_RunJob(w.job);
    return;
  }
  std::lock_guard<std::mutex> hold(w.lock);
  w.job = job;
  w.job.index = i;
  w.pending = true;
  w.wake.notify_all();
}

void Gfx_WaitWorkers(int n) {
  for (int i = 0; i < n && i < kWorkerMax; i++) {
    Worker& w = g_Workers[i];
    std::unique_lock<std::mutex> hold(w.lock);
    w.doneCv.wait(hold, [&w] { return !w.pending; });
  }
}

void Gfx_Band(int i, int n, int32_t rows, int32_t* first, int32_t* end) {
  *first = int32_t(int64_t(i) * rows / n);
  *end = int32_t((int64_t(i) * rows + rows) / n);
}

void Gfx_ShareRows(int32_t code, WorkerJobFn fn, void* user, int32_t rows) {
  if (rows <= 0) return;
  int n = Gfx_WorkerCount();
  n = n > rows ? rows : n < 1 ? 1 : n;
  for (int i = 0; i < n; i++) {
    WorkerJob job;
    job.code = code;
    job.fn = fn;
    job.user = user;
    Gfx_Band(i, n, rows, &job.firstRow, &job.endRow);
    Gfx_PostJob(i, job);
  }
  Gfx_WaitWorkers(n);
}
