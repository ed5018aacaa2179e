// Deterministic noise and random numbers for the generated media: the same bytes on every machine.
#pragma once
#include <cstdint>

// A small 64-bit generator (SplitMix64) seeded per item, so items do not disturb each other.
class MediaRandom {
public:
    explicit MediaRandom(uint64_t seed) : m_State(seed) {}
    uint64_t Next();
    float Uniform();                     // 0 … 1
    float Range(float lo, float hi);     // lo … hi
    int Int(int lo, int hi);             // lo … hi, both included

private:
    uint64_t m_State;
};

// Value noise on an integer lattice, smooth (quintic) between lattice points, 0 … 1.
// periodX/periodY > 0 make the noise repeat after that many lattice cells.
float ValueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
// Sum of octaves, each twice the frequency and half the weight; result 0 … 1.
float Fbm(float x, float y, int octaves, uint32_t seed, int periodX = 0, int periodY = 0);
// Cellular noise: distance to the nearest feature point of a jittered grid (0 … ~1.2).
float Cells(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
float Smooth(float e0, float e1, float x);  // smoothstep
