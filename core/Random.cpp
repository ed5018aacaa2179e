// The program's linear congruential generator and the closed-range helper on top of it.
#include "core/Random.h"

namespace {
uint32_t g_uRandomState = 1;  // unsigned, so the multiply wraps as the sequence requires
}

namespace Random {

void Seed(uint32_t seed) { g_uRandomState = seed; }

int Next() {
    g_uRandomState = g_uRandomState * 214013u + 2531011u;
    return static_cast<int>((g_uRandomState >> 16) & 0x7fffu);
}

}  // namespace Random

int RandomRange(int a, int b) {
    const int64_t span = static_cast<int64_t>(b) - a + 1;  // 64-bit: the full int range fits
    if (span <= 0) return a;                               // a > b: callers never pass it
    return static_cast<int>(a + Random::Next() % span);
}
