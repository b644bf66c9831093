// The plain per-pixel forms of the scalers that have faster forms: each
// gives the very bytes of its fast twin and serves the tests as the
// reference it is compared with.
#pragma once
#include <cstdint>

// Method 31 (bicubic), as Cg_ScaleMethod31: 16 taps and a division per
// pixel.
void Cg_ScaleMethod31Reference(uint8_t* out, const uint8_t* src, int32_t left, int32_t top,
                               int32_t right, int32_t bottom, int32_t w, int32_t h, int32_t outW,
                               int32_t outH);
