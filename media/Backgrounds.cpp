// The five background pictures (soft-focus depths of a forest at different times and weathers)
// and their thumbnails, plain and highlighted.
#include "media/Image.h"
#include "media/Media.h"
#include "media/Noise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Paints forest pictures from sets of colours and numbers and writes each at full size and as two
// 84 x 84 thumbnails. Paint works back to front: a sky gradient, five layers from far to near,
// each blurred before it is laid over the picture, then highlights, haze, vignette and a last
// blur. One generator, started from the mood's seed, serves trunks and highlights in turn, so an
// extra draw shifts those after it; the noise takes offsets of the same seed. MakeBackgrounds runs
// through the five moods, while PaintBackground paints a single one.
struct Mood {
    Rgba skyTop, skyLow;   // light through the canopy, top and horizon
    Rgba fog;              // colour the far layers fade into
    Rgba trunk;            // nearest trunks
    Rgba foliage;          // nearest leaves
    Rgba ground;
    Rgba glow;             // colour of the out-of-focus highlights
    float haze;            // 0 clear … 1 thick
    float bokeh;           // number of highlights, relative
    uint32_t seed;
};

Image Paint(const Mood &m, int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y) {
        const float v = float(y) / float(size);
        for (int x = 0; x < size; ++x) img.At(x, y) = Mix(m.skyTop, m.skyLow, Smooth(0.0f, 0.75f, v));
    }
    MediaRandom rnd(m.seed);
    const int layers = 5;
    for (int L = 0; L < layers; ++L) {
        const float depth = 1 - float(L) / float(layers - 1);  // 1 far … 0 near
        // The nearest layer has depth 0 and keeps its own colours. At depth 1, haze 0.5 gives
        // 0.775, while haze 0.95 gives 0.9775, which the clamp holds at 0.95 so a trace of the
        // layer's colour remains.
        const float fade = std::clamp(depth * (0.55f + m.haze * 0.45f), 0.0f, 0.95f);
        Image layer(size, size, Rgba{0, 0, 0, 0});
        // Canopy: a band of foliage at the top, thinner for the far layers.
        const Rgba leaf = Mix(m.foliage, m.fog, fade);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float u = float(x) / float(size), v = float(y) / float(size);
                // The noise coordinates span 4 units in the farthest layer and 16 in the nearest;
                // the seed step gives each layer its own pattern.
                const float n = Fbm(u * (4 + 3 * float(L)), v * (4 + 3 * float(L)), 5, m.seed + uint32_t(L) * 17);
                // Height is added to the noise, so leaves thicken upwards. At v = 0 the nearest
                // layer gains 0.35 * 1.2 = 0.42, the lower threshold itself, and the farthest only
                // 0.245. The bush line mirrors this towards the bottom.
                const float canopy = Smooth(0.42f, 0.5f, n + (0.35f - v) * (1.2f - depth * 0.5f));
                const float bush = Smooth(0.45f, 0.52f, n + (v - 0.8f - depth * 0.08f) * 1.5f);
                const float a = std::max(canopy, bush) * (0.9f - depth * 0.25f);
                if (a > 0) layer.At(x, y) = {leaf.r * (0.8f + 0.4f * n), leaf.g * (0.8f + 0.4f * n), leaf.b * (0.8f + 0.4f * n), a};
            }
        // Trunks, wider when near.
        const int trunks = 3 + L;
        const Rgba bark = Mix(m.trunk, m.fog, fade);
        for (int t = 0; t < trunks; ++t) {
            const float cx = rnd.Uniform() * float(size);
            // At size 512 this is about 10 pixels for the farthest layer and 41 for the nearest,
            // before the random factor.
            const float wdt = (0.02f + (1 - depth) * 0.06f) * float(size) * rnd.Range(0.6f, 1.4f);
            const float lean = rnd.Range(-0.08f, 0.08f);
            for (int y = 0; y < size; ++y) {
                const float v = float(y) / float(size);
                // The trunk leans about the middle row: 0.08 shifts it some 20 pixels at 256 rows
                // away. The noise then bends it.
                const float c = cx + lean * (float(y) - float(size) / 2) + (Fbm(v * 6, float(t), 3, m.seed + 5) - 0.5f) * wdt * 0.6f;
                const float half = wdt * (0.5f + v * 0.15f);
                for (int x = int(c - half - 2); x <= int(c + half + 2); ++x) {
                    if (x < 0 || x >= size) continue;
                    const float d = (float(x) - c) / half;
                    // (1 - |d|) * half is the distance to the trunk's edge in pixels, so cover
                    // rises from 0 to 1 over one pixel and smooths the outline.
                    const float cover = std::clamp((1 - std::fabs(d)) * half, 0.0f, 1.0f);
                    const float shade = 0.75f + 0.35f * (1 - d * d) + (Fbm(float(x) * 0.05f, v * 40, 2, m.seed + 9) - 0.5f) * 0.3f;
                    Rgba &p = layer.At(x, y);
                    p = Mix(p, Rgba{bark.r * shade, bark.g * shade, bark.b * shade, 1}, cover);
                    p.a = std::max(p.a, cover);
                }
            }
        }
        // Ground at the bottom.
        const Rgba soil = Mix(m.ground, m.fog, fade);
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size);
            // Before the noise, soil starts at 0.91 of the height in the farthest layer and 0.86
            // in the nearest, so nearer ground covers farther ground.
            const float top = float(size) * (0.86f + 0.05f * depth + (Fbm(u * 5, float(L), 3, m.seed + 13) - 0.5f) * 0.08f);
            for (int y = std::max(0, int(top)); y < size; ++y) {
                Rgba &p = layer.At(x, y);
                p = Mix(p, soil, 1.0f);
                p.a = 1;
            }
        }
        // The radius comes to 5 + 4 * depth: 9 for the farthest layer, 5 for the nearest.
        layer.Blur(2.0f + depth * 7.0f + (1 - depth) * 3.0f, false);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const Rgba &s = layer.At(x, y);
                Rgba &d = img.At(x, y);
                // The blur mixes in clear black pixels, which darkens colour as it lowers alpha.
                // Dividing restores it: 0.4 half covered becomes 0.2 at alpha 0.5, and 0.2 / 0.5 =
                // 0.4. The 0.001 avoids dividing by zero where the layer is empty.
                d = Mix(d, Rgba{s.r / std::max(s.a, 0.001f), s.g / std::max(s.a, 0.001f), s.b / std::max(s.a, 0.001f), 1}, std::min(1.0f, s.a));
            }
    }
    // Out-of-focus highlights where light comes through the leaves.
    const int spots = int(60 * m.bokeh);
    Image glow(size, size, Rgba{0, 0, 0, 0});
    for (int i = 0; i < spots; ++i) {
        const float x = rnd.Uniform() * float(size), y = rnd.Range(0.02f, 0.6f) * float(size);
        // Radii are given for a 512 picture and scale with size; at 256 they run from 2 to 8.
        const float r = rnd.Range(4, 16) * float(size) / 512.0f;
        glow.Dot(x, y, r, Rgba{m.glow.r, m.glow.g, m.glow.b, 1}, rnd.Range(0.15f, 0.45f));
    }
    glow.Blur(2, false);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgba &d = img.At(x, y);
            const Rgba &g = glow.At(x, y);
            const float a = g.a * 0.8f;
            d.r = std::min(1.0f, d.r + g.r * a), d.g = std::min(1.0f, d.g + g.g * a), d.b = std::min(1.0f, d.b + g.b * a);
        }
    // Haze over everything, then a slight vignette.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size) - 0.5f, v = float(y) / float(size) - 0.5f;
            Rgba &d = img.At(x, y);
            d = Mix(d, m.fog, m.haze * 0.35f * (1 - Smooth(0.2f, 0.6f, v + 0.5f) * 0.5f));
            // The factor is 1 in the centre and 1 - 0.5 * 0.6 = 0.7 in the corner.
            const float vig = 1 - (u * u + v * v) * 0.6f;
            d.r *= vig, d.g *= vig, d.b *= vig;
            d.a = 1;
        }
    img.Blur(1.5f, false);
    return img;
}

// The order fixes the file numbers: entry 0 becomes background_01.jpg.
const Mood kMoods[5] = {
    // 1 morning: warm low light, gentle haze
    {{0.98f, 0.9f, 0.7f, 1}, {0.7f, 0.72f, 0.5f, 1}, {0.82f, 0.78f, 0.6f, 1}, {0.22f, 0.17f, 0.1f, 1}, {0.3f, 0.4f, 0.14f, 1},
     {0.3f, 0.25f, 0.12f, 1}, {1.0f, 0.9f, 0.6f, 1}, 0.5f, 1.2f, 501},
    // 2 noon: bright greens, clear
    {{0.9f, 0.97f, 0.85f, 1}, {0.5f, 0.65f, 0.35f, 1}, {0.6f, 0.72f, 0.5f, 1}, {0.18f, 0.15f, 0.1f, 1}, {0.2f, 0.42f, 0.1f, 1},
     {0.28f, 0.3f, 0.12f, 1}, {1.0f, 1.0f, 0.85f, 1}, 0.2f, 1.5f, 502},
    // 3 dusk: orange light, dark trunks
    {{0.95f, 0.6f, 0.35f, 1}, {0.45f, 0.3f, 0.35f, 1}, {0.55f, 0.38f, 0.35f, 1}, {0.1f, 0.07f, 0.07f, 1}, {0.16f, 0.2f, 0.08f, 1},
     {0.15f, 0.1f, 0.08f, 1}, {1.0f, 0.7f, 0.4f, 1}, 0.35f, 0.9f, 503},
    // 4 mist: grey-blue fog, little contrast
    {{0.85f, 0.88f, 0.9f, 1}, {0.62f, 0.67f, 0.68f, 1}, {0.72f, 0.76f, 0.78f, 1}, {0.25f, 0.26f, 0.24f, 1}, {0.3f, 0.38f, 0.3f, 1},
     {0.32f, 0.33f, 0.3f, 1}, {0.95f, 0.97f, 1.0f, 1}, 0.95f, 0.4f, 504},
    // 5 after rain: deep saturated greens, many glints
    {{0.7f, 0.85f, 0.75f, 1}, {0.25f, 0.42f, 0.25f, 1}, {0.35f, 0.5f, 0.38f, 1}, {0.08f, 0.08f, 0.06f, 1}, {0.1f, 0.35f, 0.1f, 1},
     {0.12f, 0.14f, 0.07f, 1}, {0.85f, 1.0f, 0.9f, 1}, 0.3f, 2.2f, 505},
};

Image Thumbnail(const Image &bg, bool highlighted) {
    Image t = bg.Resized(84, 84);
    for (int y = 0; y < 84; ++y)
        for (int x = 0; x < 84; ++x) {
            Rgba &p = t.At(x, y);
            if (!highlighted) {
                const float grey = (p.r + p.g + p.b) / 3;
                p = Mix(p, Rgba{grey, grey, grey, 1}, 0.55f);
                p.r *= 0.6f, p.g *= 0.6f, p.b *= 0.6f;
            }
            // Distance to the nearest border, 0 on the outermost pixels. When highlighted, 0 is
            // the dark rim and 1..3 the yellow frame.
            const int edge = std::min(std::min(x, y), std::min(83 - x, 83 - y));
            if (highlighted && edge < 4) p = edge < 1 ? Rgba{0.1f, 0.2f, 0.05f, 1} : Rgba{1.0f, 0.85f, 0.25f, 1};
            if (!highlighted && edge < 1) p = Rgba{0.2f, 0.2f, 0.2f, 1};
        }
    return t;
}

}  // namespace

bool MakeBackgrounds(const MediaOutput &out) {
    // Highlighted and plain thumbnail resource ids for backgrounds 1 … 5.
    const int selected[5] = {470, 471, 472, 473, 469}, normal[5] = {475, 476, 477, 478, 474};
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        const Image bg = Paint(kMoods[i], 512);
        char name[64];
        std::snprintf(name, sizeof name, "background_%02d.jpg", i + 1);
        // &= does not short-circuit, so a failed write makes the result false while the remaining
        // files are still written.
        ok &= WriteJpeg(out.scene + name, bg, 85);
        if (!out.previews.empty()) WritePng(out.previews + name + ".png", bg);
        std::snprintf(name, sizeof name, "thumb_%d.jpg", selected[i]);
        ok &= WriteJpeg(out.resources + name, Thumbnail(bg, true), 90);
        std::snprintf(name, sizeof name, "thumb_%d.jpg", normal[i]);
        ok &= WriteJpeg(out.resources + name, Thumbnail(bg, false), 90);
    }
    return ok;
}

// k counts from 0; 7 is taken as 4 and -1 as 0.
Image PaintBackground(int k, int size) { return Paint(kMoods[std::clamp(k, 0, 4)], size); }
