// Deterministic noise and random numbers for the generated media.
#include "media/Noise.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float Lattice(int x, int y, uint32_t seed, int px, int py) {
    // The % operator keeps the sign of x, so the period is added before a second %: with px = 4,
    // cell -1 becomes 3 and matches the cell one period on.
    if (px > 0) x = ((x % px) + px) % px;
    if (py > 0) y = ((y % py) + py) % py;
    // 24 bits fit a float exactly, and dividing by the largest of them lets both 0 and 1 occur.
    return float(Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF);
}

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

uint64_t MediaRandom::Next() {
    uint64_t z = (m_State += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Keeps the top 24 bits, so the result is an exact multiple of 1/2^24 and stays below 1.
float MediaRandom::Uniform() { return float(Next() >> 40) / float(1 << 24); }
float MediaRandom::Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
// Needs hi >= lo: hi = lo - 1 would divide by zero. Int(2, 5) takes the remainder by 4 and shifts
// 0 … 3 up to 2 … 5.
int MediaRandom::Int(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }

float ValueNoise(float x, float y, uint32_t seed, int px, int py) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = Fade(x - fx), ty = Fade(y - fy);
    const float a = Lattice(ix, iy, seed, px, py), b = Lattice(ix + 1, iy, seed, px, py);
    const float c = Lattice(ix, iy + 1, seed, px, py), d = Lattice(ix + 1, iy + 1, seed, px, py);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(float x, float y, int octaves, uint32_t seed, int px, int py) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += ValueNoise(x, y, seed + uint32_t(o) * 101u, px, py) * weight;
        total += weight;
        // The period doubles with the coordinates, so each octave still tiles over the same area;
        // a period of 0 stays 0, meaning no repeat.
        x *= 2, y *= 2, px *= 2, py *= 2;
        weight *= 0.5f;
    }
    // Dividing by the summed weights (0.875 for three octaves) keeps the range; octaves must be at
    // least 1.
    return sum / total;
}

float Cells(float x, float y, uint32_t seed, int px, int py) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    float best = 10;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int cx = ix + i, cy = iy + j;
            // Only the hash uses the wrapped cell. The point is placed from the unwrapped cx and
            // cy, so distances stay right across the tile border.
            int hx = px > 0 ? ((cx % px) + px) % px : cx, hy = py > 0 ? ((cy % py) + py) % py : cy;
            const uint32_t h = Hash(hx, hy, seed);
            const float fx = float(cx) + float(h & 0xFFFF) / 65535.0f;
            const float fy = float(cy) + float(h >> 16) / 65535.0f;
            best = std::min(best, std::hypot(fx - x, fy - y));
        }
    return best;
}

float Smooth(float e0, float e1, float x) {
    // e0 may be above e1, which gives a falling step, but they must not be equal.
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
