// Pixel worker pool: heavy pixel jobs cut into row bands and run in parallel.
// The frame thread is the only poster; it waits for every worker it used
// before it reads the result.
#pragma once
#include <cstddef>
#include <cstdint>

struct WorkerJob;

// What a job does: one worker's share of it. The poster owns the job's
// parameters and hands them over through `user`.
using WorkerJobFn = void (*)(WorkerJob& job);

// One worker's job. The pool runs fn(job) and knows nothing of the work:
// the compositor's blends (codes 101..104), the frame scalers (11, 21), the
// CG scaling (41) and the image unpack (1001) each keep their own body and
// parameter block beside the code that posts them.
struct WorkerJob {
  int32_t index = 0;   // worker number, set by the pool
  int32_t code = 0;    // the poster's job code, for traces and tests
  // Rows of this worker's band, [firstRow, endRow).
  int32_t firstRow = 0, endRow = 0;
  WorkerJobFn fn = nullptr;  // null does nothing
  void* user = nullptr;      // the poster's parameter block
};

// Starts `count` workers (clamped to 1..4); the start-up passes
// g_Caps.workerCount. A second call does nothing. 0, or -1 when a thread could
// not be started (the ones started before it keep running). Each worker is
// pinned to the processor of its index where the machine has that many.
int Gfx_StartWorkers(int count);
// Sets the pool's own stop flag, wakes and joins every worker. Only the
// shut-down calls this; a quit request alone never stops the pool.
void Gfx_StopWorkers();
// Workers running; 1 before the pool starts (jobs then run on the caller).
int Gfx_WorkerCount();

// Hands `job` to worker i (its index is kept). Without a running pool the job
// runs at once on the calling thread.
void Gfx_PostJob(int i, const WorkerJob& job);
// Waits until workers 0..n-1 are done.
void Gfx_WaitWorkers(int n);
// Runs one job on the calling thread (the worker body).
void Gfx_RunJob(WorkerJob& job);
// Band i of n over `rows` rows: [i*rows/n, (i*rows+rows)/n).
void Gfx_Band(int i, int n, int32_t rows, int32_t* first, int32_t* end);
// Runs fn over `rows` rows cut into one band per worker (never more bands
// than rows; a band's rows are job.firstRow..job.endRow, counted from 0)
// and waits for all of them. Without a running pool the bands run on the
// calling thread, one after the other.
void Gfx_ShareRows(int32_t code, WorkerJobFn fn, void* user, int32_t rows);
