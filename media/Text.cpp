// Text drawn into pictures with FreeType.
#include "media/Text.h"

#include <cstdio>
#include <ft2build.h>
#include FT_FREETYPE_H

// Finds a font file and renders text with it through FreeType. Drawing and measuring share one
// routine, Render, and differ only in whether a picture is passed, so a measured width equals the
// drawn one. Each call opens the library and the face afresh and closes them before it returns, so
// no state is kept between calls.
std::string FindFont(const std::string &fileName) {
    const char *dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/"};
    for (const char *d : dirs) {
        const std::string p = std::string(d) + fileName;
        if (FILE *f = std::fopen(p.c_str(), "rb")) {
            std::fclose(f);
            return p;
        }
    }
    return {};
}

namespace {

float Render(Image *img, const std::string &fontFile, float px, float x, float y, const std::string &text, const Rgba &c) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) return -1;
    FT_Face face = nullptr;
    // An empty path, as FindFont gives when no folder has the file, ends here without trying to
    // open a face.
    if (fontFile.empty() || FT_New_Face(lib, fontFile.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        std::fprintf(stderr, "ormindale-media: font not found: %s\n", fontFile.c_str());
        return -1;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px + 0.5f));
    float pen = x;
    FT_UInt prev = 0;
    for (unsigned char ch : text) {
        const FT_UInt glyph = FT_Get_Char_Index(face, ch);
        // Kerning needs two real glyphs: index 0 stands for a character the font lacks.
        if (prev && glyph && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, glyph, FT_KERNING_DEFAULT, &k);
            // FreeType distances are in 1/64 pixel, so a kerning of -32 moves the pen back by half
            // a pixel.
            pen += float(k.x) / 64.0f;
        }
        // A glyph that fails to load adds no width, and prev keeps the glyph before it.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        if (img) {
            // bitmap_top counts upwards from the base line while picture rows run downwards, hence
            // the subtraction.
            const int ox = int(pen + 0.5f) + g->bitmap_left, oy = int(y + 0.5f) - g->bitmap_top;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const float cover = float(g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col]) / 255.0f;
                    img->Blend(ox + int(col), oy + int(row), c, cover * c.a);
                }
        }
        pen += float(g->advance.x) / 64.0f;
        prev = glyph;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return pen - x;
}

}  // namespace

float DrawText(Image &img, const std::string &fontFile, float px, float x, float y, const std::string &text, const Rgba &c) {
    return Render(&img, fontFile, px, x, y, text, c);
}

float MeasureText(const std::string &fontFile, float px, const std::string &text) {
    return Render(nullptr, fontFile, px, 0, 0, text, {});
}
