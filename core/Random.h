// The program's own pseudo-random generator: the classic linear congruential sequence
// (state * 214013 + 2531011, result bits 16..30), so every machine draws the same numbers
// from the same seed. One generator for the whole program; tests seed it.
#pragma once
#include <cstdint>

namespace Random {

inline constexpr int kMax = 32767;  // largest value Next() returns

void Seed(uint32_t seed);  // restarts the sequence; the state is the seed itself
int Next();                // next value, 0 .. kMax

}  // namespace Random

// A random integer in [a, b]: a + Next() mod (b - a + 1). Callers pass a <= b.
int RandomRange(int a, int b);
