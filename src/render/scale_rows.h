// Row sharing of the frame scalers over the pixel workers: the pool's own
// band loop under the name the filtered scaler calls.
#pragma once
#include <cstdint>

#include "graphics/graphics.h"

inline void Scale_ShareRows(int32_t code, WorkerJobFn fn, void* user, int32_t rows) {
  Gfx_ShareRows(code, fn, user, rows);
}
