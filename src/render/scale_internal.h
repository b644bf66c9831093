// Inside the frame scalers (scale_filtered.cpp): the filter's weight table
// and its worker job code.
#pragma once
#include <cstdint>

// Worker job code of the filtered scaler.
constexpr int32_t kJobScaleFiltered = 21;
// Weight applied to every fraction byte of the filtered scaler.
uint8_t Present_FilterWeight(int fraction);
