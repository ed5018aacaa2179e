// Pictures of the shell and the dialogs: the clock glyphs, the loading screen, the preview and
// dialog bitmaps and the icon.
#include "media/Image.h"
#include "media/Media.h"
#include "media/Noise.h"
#include "media/Text.h"

#include <cmath>
#include <cstdio>

namespace {

// Composes each picture in memory from a background, a web and text, then writes it at once.
// MakeInterfacePictures looks up the fonts before anything else, then produces the glyphs, the
// loading pictures, the dialog bitmaps and the icon in turn. Titled builds the pictures that have
// a painted ground, and Resource picks the file format from the name and adds a preview when a
// preview folder is set. Results are gathered in one flag, so a failed item does not stop the
// later ones.
constexpr float kPi = 3.14159265f;

// A small orb web drawn over a picture: radii from the hub and a spiral, as thin bright lines.
void DrawWeb(Image &img, float cx, float cy, float r, float width, float strength) {
    const Rgba silk{0.95f, 0.95f, 0.9f, 1};
    const int radii = 18;
    for (int i = 0; i < radii; ++i) {
        // The spokes are 20 degrees apart, and the sine shifts each by up to 0.1 radian so the web
        // looks uneven but comes out the same on each run.
        const float a = float(i) / float(radii) * 2 * kPi + 0.1f * std::sin(float(i) * 3.1f);
        img.Line(cx, cy, cx + std::cos(a) * r, cy + std::sin(a) * r * 0.9f, width, silk, strength);
    }
    float pa = 0, pr = r * 0.12f;
    // Six turns of 72 short segments, growing from 0.12 r to just under 0.92 r, so neighbouring
    // turns lie about 0.13 r apart. The previous end point starts at the k = 0 position, which
    // joins the segments into one curve. Heights are scaled by 0.9 to match the spokes.
    for (int k = 1; k < 6 * 72; ++k) {
        const float a = float(k) / 72.0f * 2 * kPi, rr = r * (0.12f + 0.8f * float(k) / (6 * 72));
        img.Line(cx + std::cos(pa) * pr, cy + std::sin(pa) * pr * 0.9f, cx + std::cos(a) * rr, cy + std::sin(a) * rr * 0.9f, width * 0.8f, silk,
                 strength * 0.8f);
        pa = a, pr = rr;
    }
}

// The text size and position scale with the square: at 64 pixels the text is 57.6 high in font
// units and placed at y = 52.48, centred across by its measured width.
Image Glyph(const std::string &font, const std::string &text, int size) {
    Image img(size, size, Rgba{0, 0, 0, 1});
    const float px = float(size) * 0.9f;
    const float w = MeasureText(font, px, text);
    DrawText(img, font, px, (float(size) - w) / 2, float(size) * 0.82f, text, Rgba{1, 1, 1, 1});
    return img;
}

bool Resource(const MediaOutput &out, const std::string &name, const Image &img) {
    bool ok;
    // Name endings are compared with case, and a name with neither ending is written as BMP.
    // Folder and name are simply joined, so the folder string must already end in a separator.
    if (name.ends_with(".jpg")) ok = WriteJpeg(out.resources + name, img, 90);
    else if (name.ends_with(".tga")) ok = WriteTga(out.resources + name, img);
    else ok = WriteBmp24(out.resources + name, img);
    // A preview is made only for an item that was written, and its own failure does not change the
    // result.
    if (ok && !out.previews.empty()) WritePng(out.previews + name + ".png", img);
    return ok;
}

Image Titled(int k, int w, int h, const std::string &bold, const std::string &title, float px, float webScale) {
    // The ground is painted at 256 pixels square and then scaled, so a 152 by 112 picture shows
    // the whole ground squeezed rather than a cropped part.
    Image bg = PaintBackground(k, 256).Resized(w, h);
    // The web is sized by the shorter side so that it fits: 112 * 0.4 gives a radius of 44.8. Its
    // lines are at least one pixel wide, and about 1.7 at a width of 512.
    DrawWeb(bg, float(w) * 0.55f, float(h) * 0.45f, float(std::min(w, h)) * webScale, std::max(1.0f, float(w) / 300.0f), 0.7f);
    if (!title.empty()) {
        const float tw = MeasureText(bold, px, title);
        // The dark copy goes down first, one pixel right and below, so the light title lies on top
        // of its shadow.
        DrawText(bg, bold, px, (float(w) - tw) / 2 + 1, float(h) * 0.9f + 1, title, Rgba{0, 0, 0, 0.7f});
        DrawText(bg, bold, px, (float(w) - tw) / 2, float(h) * 0.9f, title, Rgba{1, 0.97f, 0.85f, 1});
    }
    return bg;
}

}  // namespace

bool MakeInterfacePictures(const MediaOutput &out) {
    const std::string sans = FindFont("DejaVuSans.ttf"), bold = FindFont("DejaVuSans-Bold.ttf");
    const std::string mono = FindFont("DejaVuSansMono-Bold.ttf");
    if (sans.empty() || bold.empty() || mono.empty()) {
        std::fprintf(stderr, "ormindale-media: the DejaVu fonts are missing\n");
        return false;
    }
    bool ok = true;
    // Clock glyphs: white on black, the coloured pass adds them and the shadow pass darkens under them.
    const char *names[15] = {"digit_0", "digit_1", "digit_2", "digit_3", "digit_4", "digit_5", "digit_6", "digit_7",
                             "digit_8", "digit_9", "digit_ddot", "digit_dot", "digit_A", "digit_M", "digit_P"};
    const char *texts[15] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ".", "A", "M", "P"};
    // Names and texts are parallel arrays, so an entry added to one needs its partner at the same
    // index and a new count. These files go to the digits folder directly, not through Resource.
    for (int i = 0; i < 15; ++i) {
        const Image g = Glyph(mono, texts[i], 64);
        ok &= WriteJpeg(out.digits + names[i] + ".JPG", g, 92);
        if (!out.previews.empty()) WritePng(out.previews + names[i] + ".png", g);
    }

    // Loading screen: the full picture, its caption with alpha, and three clear corner pixels.
    ok &= Resource(out, "loading_487.jpg", Titled(0, 512, 512, bold, "", 40, 0.42f));
    Image caption(256, 128, Rgba{1, 1, 1, 0});
    DrawText(caption, bold, 36, 24, 62, "Ormindale", Rgba{1, 0.97f, 0.88f, 1});
    DrawText(caption, sans, 22, 60, 100, "loading the forest", Rgba{0.9f, 0.95f, 0.85f, 0.9f});
    ok &= Resource(out, "caption_490.tga", caption);
    const Image clear(1, 1, Rgba{1, 1, 1, 0});
    for (const char *n : {"corner_491.tga", "corner_492.tga", "corner_493.tga"}) ok &= Resource(out, n, clear);

    // Preview bitmap, dialog picture and About picture.
    ok &= Resource(out, "preview_432.bmp", Titled(1, 152, 112, bold, "Ormindale", 16, 0.4f));
    ok &= Resource(out, "dialog_434.bmp", Titled(1, 190, 144, bold, "Ormindale 3D", 18, 0.4f));
    ok &= Resource(out, "about_437.bmp", Titled(4, 70, 70, bold, "", 10, 0.42f));

    // Icon: a spider web on a green disc, in two sizes.
    std::vector<Image> icons;
    // The larger size comes first because the preview below uses the first entry.
    for (int s : {32, 16}) {
        Image ic(s, s, Rgba{0, 0, 0, 0});
        // The disc gives the icon its shape: blending keeps the higher alpha, so the corners stay
        // clear, and WriteIcon masks out pixels below one half.
        ic.Dot(float(s) / 2, float(s) / 2, float(s) / 2 - 0.5f, Rgba{0.15f, 0.35f, 0.1f, 1});
        // The web radius stays inside the disc, 13.4 against 15.5 at size 32, so no thread sticks
        // out. The smaller icon gets thinner threads.
        DrawWeb(ic, float(s) / 2, float(s) / 2, float(s) * 0.42f, s > 16 ? 0.9f : 0.6f, 0.9f);
        ic.Dot(float(s) * 0.55f, float(s) * 0.45f, float(s) * 0.09f, Rgba{0.1f, 0.05f, 0.02f, 1});
        icons.push_back(ic);
    }
    ok &= WriteIcon(out.resources + "icon_224.ico", icons);
    if (!out.previews.empty()) WritePng(out.previews + "icon_224.png", icons[0]);
    return ok;
}
