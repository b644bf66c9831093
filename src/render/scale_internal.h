// Inside the frame scalers (scale_nearest.cpp, scale_filtered.cpp): their
// worker job codes and the filter's weight table.
#pragma once
#include <cstdint>

// Worker job code of the nearest-pixel scaler.
constexpr int32_t kJobScaleNearest = 11;
// Worker job code of the filtered scaler.
constexpr int32_t kJobScaleFiltered = 21;
// Weight applied to every fraction byte of the filtered scaler.
uint8_t Present_FilterWeight(int fraction);
