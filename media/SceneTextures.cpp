// The scene's textures: bark, twigs, leaves and undergrowth with alpha, the forest floor, the
// creatures' skins, the web's strand textures, the drops' environment map and the light rays.
#include "media/Image.h"
#include "media/Media.h"
#include "media/Noise.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

bool Save(const MediaOutput &out, const std::string &name, const Image &img, int quality = 88) {
    // The length test comes first because size() - 4 would wrap around on a shorter name and make
    // substr throw.
    const bool tga = name.size() > 4 && name.substr(name.size() - 4) == ".tga";
    // Folder and name are simply joined, so any separator must already be at the end of out.scene;
    // the same goes for out.previews.
    const bool ok = tga ? WriteTga(out.scene + name, img) : WriteJpeg(out.scene + name, img, quality);
    // The preview keeps the full name, as in bark.jpg.png, and its own result is ignored: only the
    // scene file decides what Save returns.
    if (ok && !out.previews.empty()) WritePng(out.previews + name + ".png", img);
    return ok;
}

// Takes plain red, green and blue values and adds alpha 1; no hue conversion takes place.
Rgba Hsv(float r, float g, float b) { return {r, g, b, 1}; }

// Bark: vertical ridges broken into plates, u around the branch (tiles), v along it (tiles).
Image Bark(int w, int h, uint32_t seed, Rgba dark, Rgba light, float moss) {
    Image img(w, h);
    const int cu = 6, cv = 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / float(w), v = float(y) / float(h);
            // The periods 4 and 2 equal the factors on u and v, so the noise meets itself at the
            // picture's borders. Every noise call in Bark keeps this pairing; changing one number
            // without the other leaves a visible seam.
            const float warp = Fbm(u * 4, v * 2, 3, seed + 7, 4, 2) - 0.5f;
            // The absolute sine repeats once per unit, so a whole cu gives that many ridges and
            // still tiles. The warp is within ±0.5 and moves a ridge sideways by up to 0.7 of its
            // width.
            const float ridge = std::fabs(std::sin((u * cu + warp * 1.4f) * kPi));
            // The grid has 6 * 1.5 = 9 cells across and 4 * 3 = 12 along. cu must stay even,
            // because the integer cu * 3 / 2 would otherwise no longer match the factor on u.
            const float plates = Cells(u * cu * 1.5f + warp, v * cv * 3.0f, seed, cu * 3 / 2, cv * 3);
            const float fine = Fbm(u * 32, v * 16, 4, seed + 3, 32, 16);
            // The weighted parts can reach from -0.1 to 1.1, which is why t is clamped before it
            // mixes the two colours.
            float t = std::pow(ridge, 0.6f) * 0.55f + Smooth(0.05f, 0.5f, plates) * 0.3f + fine * 0.35f - 0.1f;
            t = std::clamp(t, 0.0f, 1.0f);
            Rgba c = Mix(dark, light, t);
            const float lichen = Smooth(0.62f, 0.75f, Fbm(u * 6, v * 6, 4, seed + 11, 6, 6));
            c = Mix(c, Rgba{0.52f, 0.58f, 0.46f, 1}, lichen * 0.55f);
            if (moss > 0) {
                // A larger moss value lowers both thresholds, so more of the noise passes: 0.45
                // starts the moss at about 0.44 and makes it full at 0.61.
                const float m = Smooth(0.55f - moss * 0.25f, 0.7f - moss * 0.2f, Fbm(u * 3, v * 3, 5, seed + 19, 3, 3));
                const float tuft = Fbm(u * 48, v * 48, 2, seed + 23, 48, 48);
                c = Mix(c, Mix(Rgba{0.16f, 0.26f, 0.06f, 1}, Rgba{0.42f, 0.55f, 0.14f, 1}, tuft), m);
            }
            img.At(x, y) = c;
        }
    return img;
}

// Leaf: an ovate blade with a serrated edge, a midrib and side veins; alpha cuts the outline.
// The stem sits at the bottom centre of the picture (v = 1), the tip at the top (v = 0).
Image Leaf(int size, uint32_t seed, Rgba base, Rgba edge, Rgba vein) {
    Image img(size, size, Rgba{base.r, base.g, base.b, 0});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size) * 2 - 1;  // -1 … 1 across
            const float t = 1 - (float(y) + 0.5f) / float(size);    // 0 at stem, 1 at tip
            // The blade occupies t from 0.04 to 0.98, leaving a margin at the tip and room for the
            // stem below.
            const float along = (t - 0.04f) / 0.94f;
            // The range test also keeps pow from getting a negative base, which would give NaN.
            // The inner power moves the widest place toward the stem: along^0.8 is 0.5 at along =
            // 0.42, where the half width is 0.78.
            float halfWidth = along <= 0 || along >= 1 ? 0 : std::pow(std::sin(kPi * std::pow(along, 0.8f)), 0.9f) * 0.78f;
            halfWidth *= 1 + 0.035f * std::sin(along * 60);  // serration
            const float d = std::fabs(u);
            // u spans 2 over size pixels, so size * 0.5 turns the distance from the outline into
            // pixels and the edge fades over one pixel.
            float a = std::clamp((halfWidth - d) * float(size) * 0.5f, 0.0f, 1.0f);
            // The stem reaches t = 0.06, a little past the start of the blade at 0.04, so the two
            // join without a gap.
            const float stem = (t < 0.06f && d < 0.025f) ? 1.0f : 0.0f;
            a = std::max(a, stem);
            // Periods of 0 turn wrapping off, since one leaf fills the picture and has nothing to
            // tile with.
            const float nd = Fbm(u * 8 + 10, t * 8, 4, seed, 0, 0);
            // The lower bound of 0.01 avoids a division by zero where there is no blade.
            Rgba c = Mix(base, edge, std::clamp(d / std::max(halfWidth, 0.01f), 0.0f, 1.0f) * 0.6f + (nd - 0.5f) * 0.5f);
            // Veins: the midrib and side veins leaving it at an angle toward the tip.
            float v = std::max(0.0f, 1 - d / 0.02f);
            // A vein runs where the fraction is 0.5. Along it t grows by 5.5 / 9 = 0.61 for each
            // unit of d, so it climbs toward the tip. Adding 10 keeps the argument of fmod
            // positive, as d * 5.5 stays below 5.5.
            const float side = std::fabs(std::fmod(t * 9 - d * 5.5f + 10, 1.0f) - 0.5f);
            // Side veins fade in between d = 0.03 and 0.12, so they do not thicken the midrib.
            v = std::max(v, std::max(0.0f, 1 - side / 0.06f) * Smooth(0.03f, 0.12f, d) * 0.7f);
            c = Mix(c, vein, v * 0.6f);
            const float spot = Smooth(0.72f, 0.8f, Fbm(u * 5, t * 5, 3, seed + 5, 0, 0));
            c = Mix(c, Rgba{0.45f, 0.32f, 0.12f, 1}, spot * 0.6f);
            // Pixels outside the outline get a leaf colour too and differ only in alpha, so
            // texture filtering at the edge does not pull in a foreign colour.
            c.a = a;
            img.At(x, y) = c;
        }
    return img;
}

// Fern frond seen from the front: a curving rachis with tapering pinnae, each made of small
// rounded leaflets; alpha cut.
Image Fern(int w, int h, uint32_t seed) {
    Image img(w, h, Rgba{0.2f, 0.35f, 0.1f, 0});
    MediaRandom rnd(seed);
    const Rgba dark{0.1f, 0.22f, 0.04f, 1}, light{0.32f, 0.5f, 0.12f, 1};
    const float cx = float(w) / 2;
    // Both the pinnae and the stem drawn last take their x from here, which keeps them attached
    // when the curve is changed.
    auto rachisX = [&](float t) { return cx + std::sin(t * 2.2f) * float(w) * 0.06f; };
    const int pinnae = 22;
    for (int i = 0; i < pinnae; ++i) {
        const float t = 0.08f + 0.9f * float(i) / float(pinnae);  // 0 bottom, 1 tip
        const float y = float(h) * (1 - t * 0.96f);
        // The length peaks where t^0.7 is 0.5, at t = 0.37, and shrinks toward both ends. For w =
        // 256 the longest pinna is about 106 pixels.
        const float len = float(w) * 0.46f * std::sin(kPi * std::pow(t, 0.7f)) * (1.05f - t * 0.4f);
        for (int side = -1; side <= 1; side += 2) {
            const float ang = 0.35f + 0.25f * t;  // pinnae rise toward the tip
            const float dx = std::cos(ang) * float(side), dy = -std::sin(ang);
            const float x0 = rachisX(t);
            // One leaflet for about every 5 pixels, so 106 pixels give 21; the minimum of 3 keeps
            // the short pinnae near the tip from going bare.
            const int leaflets = std::max(3, int(len / 5));
            for (int k = 0; k < leaflets; ++k) {
                const float s = (float(k) + 0.5f) / float(leaflets);
                // The s * s * 6 term bends the pinna down by up to 6 pixels at its end, the same 6
                // that is added to the end of its rib below.
                const float px = x0 + dx * len * s, py = y + dy * len * s + s * s * 6;
                // Leaflets shrink to about a quarter along the pinna. Capping t * 1.2 at 1 stops
                // the sine from turning negative near the top, where the size factor settles at
                // 0.5.
                const float size = float(w) * 0.022f * (1 - s * 0.75f) * (0.5f + 0.5f * std::sin(kPi * std::min(1.0f, t * 1.2f)));
                // One random number is drawn per leaflet pair, so changing the number of leaflets
                // also changes the shades of those that follow.
                const Rgba c = Mix(dark, light, 0.3f + 0.5f * s + rnd.Range(-0.1f, 0.1f));
                for (int lr = -1; lr <= 1; lr += 2) {
                    // (-dy, dx) is at right angles to the pinna, and lr puts one leaflet on either
                    // side of it.
                    const float ox = -dy * float(lr) * size * 0.9f, oy = dx * float(lr) * size * 0.9f;
                    img.Line(px, py, px + ox + dx * size * 0.6f, py + oy + dy * size * 0.6f, size * 1.6f, c);
                }
            }
            img.Line(x0, y, x0 + dx * len, y + dy * len + 6, 1.2f, Rgba{0.25f, 0.32f, 0.1f, 1});
        }
    }
    // The stem comes after the pinnae so that it covers their roots; 40 short pieces follow the
    // curve while the width falls from 2.5 to about 1.
    for (int k = 0; k < 40; ++k) {
        const float t0 = float(k) / 40, t1 = float(k + 1) / 40;
        img.Line(rachisX(t0), float(h) * (1 - t0 * 0.96f), rachisX(t1), float(h) * (1 - t1 * 0.96f), 2.5f * (1 - t0 * 0.6f),
                 Rgba{0.28f, 0.3f, 0.1f, 1});
    }
    return img;
}

// Grass and small plants: blades leaning both ways, alpha cut.
Image Grass(int w, int h, uint32_t seed) {
    Image img(w, h, Rgba{0.2f, 0.35f, 0.1f, 0});
    MediaRandom rnd(seed);
    for (int i = 0; i < 90; ++i) {
        // The two values are drawn in the order written. Reordering or adding draws changes every
        // later blade for the same seed.
        const float x = rnd.Range(0.02f, 0.98f) * float(w), len = rnd.Range(0.35f, 0.95f) * float(h);
        const float lean = rnd.Range(-0.35f, 0.35f);
        const Rgba c = Mix(Rgba{0.18f, 0.3f, 0.06f, 1}, Rgba{0.55f, 0.62f, 0.25f, 1}, rnd.Uniform());
        float px = x, py = float(h);
        for (int k = 0; k < 12; ++k) {
            const float s = float(k + 1) / 12.0f;
            // The sideways shift grows with s squared, so a blade leaves the ground upright and
            // bends at the top: with len 100 and lean 0.35 it is 8.75 pixels at half height and 35
            // at the tip.
            const float nx = x + lean * len * s * s, ny = float(h) - len * s;
            // The width tapers but is held at 1 pixel, because the last piece has s = 1 and would
            // get width 0.
            img.Line(px, py, nx, ny, std::max(1.0f, 4.0f * (1 - s)), c);
            px = nx, py = ny;
        }
    }
    return img;
}

// Forest floor: old leaves, twigs and moss.
Image Ground(int size, uint32_t seed) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            const float n = Fbm(u * 8, v * 8, 5, seed, 8, 8);
            img.At(x, y) = Mix(Rgba{0.13f, 0.09f, 0.05f, 1}, Rgba{0.38f, 0.28f, 0.15f, 1}, n);
        }
    // The leaves use their own generator and are laid over the finished soil; the moss pass must
    // come after them, since it grows over soil and leaves alike.
    MediaRandom rnd(seed + 1);
    for (int i = 0; i < 160; ++i) {
        const float x = rnd.Uniform() * float(size), y = rnd.Uniform() * float(size);
        const float a = rnd.Range(0, 2 * kPi), len = rnd.Range(8, 26);
        const Rgba c = Mix(Rgba{0.42f, 0.26f, 0.1f, 1}, Rgba{0.62f, 0.45f, 0.2f, 1}, rnd.Uniform());
        for (int k = 0; k < 10; ++k) {
            const float s = float(k) / 9.0f - 0.5f;
            // The cosine is 0 at s = ±0.5 and 1 in the middle, so the ten dots form a shape
            // pointed at both ends.
            const float wdt = len * 0.35f * std::cos(s * kPi);
            // Dot centres that leave one side come back on the opposite one. A dot lies at most 13
            // pixels from the leaf's middle, so adding size once is enough to keep fmod's argument
            // positive.
            img.Dot(std::fmod(x + std::cos(a) * len * s + float(size), float(size)), std::fmod(y + std::sin(a) * len * s + float(size), float(size)),
                    wdt * 0.5f, c, 0.8f);
        }
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            const float m = Smooth(0.56f, 0.66f, Fbm(u * 4, v * 4, 4, seed + 9, 4, 4));
            Rgba &p = img.At(x, y);
            p = Mix(p, Mix(Rgba{0.15f, 0.24f, 0.05f, 1}, Rgba{0.35f, 0.48f, 0.12f, 1}, Fbm(u * 64, v * 64, 2, seed + 4, 64, 64)), m);
        }
    return img;
}

// A creature's skin: base colour with fine mottling and an optional spot pattern.
Image Skin(int size, uint32_t seed, Rgba a, Rgba b, float spots, Rgba spotColour) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            Rgba c = Mix(a, b, Fbm(u * 12, v * 12, 4, seed, 12, 12));
            // With spots at 0 the pattern is skipped and spotColour is not read.
            if (spots > 0) {
                // A grid of 5 by 5 cells with one point each gives up to 25 spots, and the period
                // of 5 lets them cross the border.
                const float s = Cells(u * 5, v * 5, seed + 3, 5, 5);
                // The edges are given in falling order: with spots = 0.22 the spot colour is full
                // up to a distance of 0.22 cells and gone at 0.27.
                c = Mix(c, spotColour, Smooth(spots + 0.05f, spots, s));
            }
            img.At(x, y) = c;
        }
    return img;
}

// Strand across u: a bright core with a soft glow, black at both edges, the same along v.
Image Strand(float core, float glow, Rgba tint) {
    Image img(64, 16);
    for (int x = 0; x < 64; ++x) {
        const float u = (float(x) + 0.5f) / 64.0f * 2 - 1;
        // Both bells peak at u = 0 with a sum of 1.35, so the clamp below leaves a flat, fully
        // bright middle.
        const float k = std::exp(-(u * u) / (core * core)) + 0.35f * std::exp(-(u * u) / (glow * glow));
        // The bells never quite reach 0, so this falling step brings them down over the outer
        // tenth of the picture on each side.
        const float edge = Smooth(1.0f, 0.8f, std::fabs(u));
        const float i = std::clamp(k * edge, 0.0f, 1.0f);
        for (int y = 0; y < 16; ++y) img.At(x, y) = {tint.r * i, tint.g * i, tint.b * i, 1};
    }
    return img;
}

// Sphere map of the forest light: bright canopy gaps above, green foliage around, dark ground below.
Image Environment(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float nx = (float(x) + 0.5f) / float(size) * 2 - 1, ny = 1 - (float(y) + 0.5f) / float(size) * 2;
            const float r2 = nx * nx + ny * ny;
            // The corners lie outside the sphere's disc. They get a flat dark colour and are left
            // early, because the square root below would get a negative number.
            if (r2 > 1) {
                img.At(x, y) = {0.05f, 0.07f, 0.04f, 1};
                continue;
            }
            const float nz = std::sqrt(1 - r2);
            // Reflected direction of the view ray for this normal (view along -z of the map).
            const float rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;
            // At the centre the reflection points straight back at the viewer. It points straight
            // up at ny = nz = 0.707, inside the disc, and at the rim it points directly away.
            const float up = ry;  // the map's up is the scene's up
            const float az = std::atan2(rx, rz);
            const float leaves = Fbm(az * 3 + 10, up * 4 + 10, 4, 77);
            Rgba sky = Mix(Rgba{0.75f, 0.85f, 0.7f, 1}, Rgba{1.0f, 0.98f, 0.88f, 1}, Smooth(0.3f, 0.9f, up));
            Rgba foliage = Mix(Rgba{0.08f, 0.16f, 0.05f, 1}, Rgba{0.3f, 0.45f, 0.15f, 1}, leaves);
            // Height helps the sky win over the foliage: looking straight up, leaves above 0.35
            // already give pure sky, while at the horizon 0.7 is needed.
            Rgba c = Mix(foliage, sky, Smooth(0.45f, 0.7f, leaves + up * 0.35f));
            // Mixed in after sky and foliage so that the ground hides both: complete below -0.6,
            // absent above -0.1.
            c = Mix(Rgba{0.1f, 0.08f, 0.05f, 1}, c, Smooth(-0.6f, -0.1f, up));
            // A round glow around rx = 0.3, ry = 0.8, which falls to about a third at a distance
            // of 0.22.
            const float sun = std::exp(-((rx - 0.3f) * (rx - 0.3f) + (ry - 0.8f) * (ry - 0.8f)) * 20);
            c = Mix(c, Rgba{1, 1, 0.95f, 1}, std::min(1.0f, sun));
            img.At(x, y) = c;
        }
    return img;
}

// Soft light shafts fanning down from the top edge, on black.
Image Rays(int size) {
    Image img(size, size, Rgba{0, 0, 0, 1});
    MediaRandom rnd(4103);
    for (int y = 0; y < size; ++y) {
        const float v = float(y) / float(size);
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size);
            float s = 0;
            // Each layer's second coordinate is fixed, so the noise varies only across the shafts.
            // The divisor grows from 0.35 at the top to 1.25 at the bottom, which widens the
            // streaks about 3.6 times and spreads them from u = 0.5.
            for (int k = 0; k < 3; ++k)
                s += Fbm((u - 0.5f) / (0.35f + v * 0.9f) * (6 + 4 * float(k)) + 50, float(k) * 3.1f, 3, 900 + uint32_t(k), 0, 0);
            s = Smooth(0.38f, 0.72f, s / 3.0f);
            // Light starts at 35 percent at the top edge, is full by v = 0.15 and fades out from v
            // = 0.25 to the bottom.
            const float fall = Smooth(1.0f, 0.25f, v) * (0.35f + 0.65f * Smooth(0.0f, 0.15f, v));
            // Fades to black at the left and right so the picture's border does not show as a
            // cut-off edge.
            const float side = Smooth(0.0f, 0.18f, u) * Smooth(1.0f, 0.82f, u);
            const float i = std::min(1.0f, s * fall * side * 1.15f);
            img.At(x, y) = {i * 1.0f, i * 0.95f, i * 0.78f, 1};
        }
    }
    img.Blur(3, false);
    return img;
}

}  // namespace

bool MakeSceneTextures(const MediaOutput &out) {
    // &= does not short-circuit, so a failed file does not stop the later ones, and the result is
    // false if any of them failed.
    bool ok = true;
    ok &= Save(out, "bark.jpg", Bark(256, 512, 11, Hsv(0.13f, 0.1f, 0.08f), Hsv(0.5f, 0.44f, 0.37f), 0.0f));
    ok &= Save(out, "bark_moss.jpg", Bark(256, 512, 12, Hsv(0.11f, 0.09f, 0.06f), Hsv(0.45f, 0.4f, 0.33f), 0.45f));
    ok &= Save(out, "twig.jpg", Bark(128, 256, 13, Hsv(0.22f, 0.16f, 0.11f), Hsv(0.55f, 0.46f, 0.36f), 0.0f));
    ok &= Save(out, "ground.jpg", Ground(256, 21));
    // Pictures whose alpha matters use the .tga suffix, which makes Save choose that writer; JPEG
    // has no alpha channel.
    ok &= Save(out, "leaf.tga", Leaf(256, 31, Hsv(0.2f, 0.42f, 0.08f), Hsv(0.38f, 0.55f, 0.12f), Hsv(0.55f, 0.68f, 0.3f)));
    ok &= Save(out, "leaf_old.tga", Leaf(256, 32, Hsv(0.42f, 0.36f, 0.1f), Hsv(0.52f, 0.4f, 0.14f), Hsv(0.6f, 0.52f, 0.28f)));
    ok &= Save(out, "fern.tga", Fern(256, 256, 41));
    ok &= Save(out, "grass.tga", Grass(256, 128, 42));
    // Alpha is 0 throughout, so a surface drawn with alpha from this texture disappears.
    Image nothing(8, 8, Rgba{1, 1, 1, 0});
    ok &= Save(out, "nothing.tga", nothing);
    ok &= Save(out, "spider.jpg", Skin(128, 51, Hsv(0.28f, 0.18f, 0.08f), Hsv(0.55f, 0.4f, 0.2f), 0.22f, Hsv(0.85f, 0.78f, 0.6f)));
    ok &= Save(out, "ant.jpg", Skin(64, 52, Hsv(0.12f, 0.04f, 0.02f), Hsv(0.35f, 0.1f, 0.05f), 0, {}));
    ok &= Save(out, "bug.jpg", Skin(128, 53, Hsv(0.3f, 0.32f, 0.1f), Hsv(0.5f, 0.45f, 0.18f), 0.12f, Hsv(0.15f, 0.12f, 0.05f)));
    ok &= Save(out, "ladybird.jpg", Skin(128, 54, Hsv(0.8f, 0.08f, 0.04f), Hsv(0.95f, 0.18f, 0.08f), 0.25f, Hsv(0.03f, 0.02f, 0.02f)));
    ok &= Save(out, "radii.jpg", Strand(0.22f, 0.55f, {0.95f, 0.95f, 0.92f, 1}));
    ok &= Save(out, "spirals.jpg", Strand(0.3f, 0.65f, {0.9f, 0.92f, 0.95f, 1}));
    ok &= Save(out, "env.jpg", Environment(256));
    ok &= Save(out, "rays.jpg", Rays(256), 92);
    return ok;
}
