// The engine's one MT19937 generator.
#include "vm/host/math.h"
#include "vm/vm_internal.h"

// A generator that was never seeded starts from its default seed the first time Rand_NextU32 is
// called.
RandGen g_Rand;

namespace {

constexpr int kShiftMid = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u, kLower = 0x7FFFFFFFu;
constexpr uint32_t kInitMul = 1812433253u;
constexpr uint32_t kDefaultSeed = 5489u;

uint32_t Twist(uint32_t a, uint32_t b, uint32_t mid) {
  uint32_t y = (a & kUpper) | (b & kLower);
  return mid ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}

void Regenerate() {
  constexpr int n = kRandStateWords;
  // Each word mixes itself, its successor and the word kShiftMid further on. The indexes wrap
  // modulo n, so the last words read words already renewed in this pass.
  for (int i = 0; i < n; ++i)
    g_Rand.randState[i] = Twist(g_Rand.randState[i], g_Rand.randState[(i + 1) % n], g_Rand.randState[(i + kShiftMid) % n]);
  g_Rand.randIndex = 0;
}

}  // namespace

void Rand_Seed(uint32_t seed) {
  g_Rand.randState[0] = seed;
  for (uint32_t i = 1; i < uint32_t(kRandStateWords); ++i) {
    uint32_t prev = g_Rand.randState[i - 1];
    g_Rand.randState[i] = kInitMul * (prev ^ (prev >> 30)) + i;
  }
  g_Rand.randIndex = kRandStateWords;
}

uint32_t Rand_NextU32() {
  // An index above 624 means the generator was never seeded.
  if (g_Rand.randIndex > uint32_t(kRandStateWords)) Rand_Seed(kDefaultSeed);
  // An index of 624 means every word has been used, and Rand_Seed leaves it there, so the whole
  // state is twisted again before the draw.
  if (g_Rand.randIndex >= uint32_t(kRandStateWords)) Regenerate();
  uint32_t y = g_Rand.randState[g_Rand.randIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}
