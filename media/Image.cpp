// Float RGBA pictures, drawing helpers and the file writers of the authoring program.
#include "media/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace {

// Holds pixels as a row-major array of floats, paints into it, filters it, and turns it into bytes
// only when a file is written. Dot and Line work out a coverage per pixel and pass it to Blend,
// which does the bounds check and the mixing for both. Blur runs BoxPass over rows and then
// columns, and Resized either samples through SampleClamp or averages source pixels. The TGA, BMP
// and icon writers build the whole file in a string and hand it to WriteFile, while the JPEG and
// PNG writers feed rows to their library through a file from OpenOut.
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Clamps first so that values pushed outside 0 to 1 saturate instead of wrapping round in the
// byte, then rounds to nearest: 0.5 gives 127.5, which becomes 128.
uint8_t Byte(float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); }

// Averages 2r + 1 neighbours with a running sum, so the cost per pixel does not grow with r. With
// r = 1 and wrapping, the values 1, 0, 0, 0 become 1/3, 1/3, 0, 1/3: the last pixel sees the first
// one across the seam.
void BoxPass(std::vector<Rgba> &line, int r, bool wrap) {
    const int n = int(line.size());
    if (n == 0 || r <= 0) return;
    std::vector<Rgba> out(n);
    const float inv = 1.0f / float(2 * r + 1);
    auto get = [&](int i) -> const Rgba & {
        // The second modulo brings negative indices into range, since % keeps the sign in C++, and
        // it also copes with a radius larger than the line.
        if (wrap) return line[size_t(((i % n) + n) % n)];
        return line[size_t(std::clamp(i, 0, n - 1))];
    };
    Rgba sum;
    // Rgba starts with alpha 1, which would otherwise be counted into the total.
    sum.a = 0;
    for (int i = -r; i <= r; ++i) {
        const Rgba &p = get(i);
        sum.r += p.r, sum.g += p.g, sum.b += p.b, sum.a += p.a;
    }
    for (int i = 0; i < n; ++i) {
        out[size_t(i)] = {sum.r * inv, sum.g * inv, sum.b * inv, sum.a * inv};
        // Slides the window from i to i + 1. The values leaving it must be the unblurred ones,
        // which is why results go to a separate buffer until the loop ends.
        const Rgba &add = get(i + r + 1), &sub = get(i - r);
        sum.r += add.r - sub.r, sum.g += add.g - sub.g, sum.b += add.b - sub.b, sum.a += add.a - sub.a;
    }
    line.swap(out);
}

FILE *OpenOut(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::fprintf(stderr, "ormindale-media: cannot write %s\n", path.c_str());
    return f;
}

// Low byte first, as the TGA, BMP and icon formats need, whatever the byte order of the machine.
// Bits above the low 16 are dropped.
void Put16(std::string &s, uint32_t v) { s += char(v & 255), s += char((v >> 8) & 255); }
void Put32(std::string &s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

}  // namespace

Rgba Mix(const Rgba &a, const Rgba &b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The width is widened to size_t before multiplying so that the pixel count is not computed in
// int. Without a fill argument the picture starts opaque black.
Image::Image(int width, int height, Rgba fill) : m_iWidth(width), m_iHeight(height), m_Pixels(size_t(width) * height, fill) {}

Rgba Image::SampleWrap(float x, float y) const {
    // Floor rather than truncation keeps the fraction in 0 to 1 for negative coordinates: x =
    // -0.25 gives column -1 with tx = 0.75, so the last column weighs a quarter and column 0 three
    // quarters. The picture must not be empty, as the modulo divides by its size.
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto w = [](int v, int n) { return ((v % n) + n) % n; };
    const int x0 = w(int(fx), m_iWidth), x1 = w(int(fx) + 1, m_iWidth);
    const int y0 = w(int(fy), m_iHeight), y1 = w(int(fy) + 1, m_iHeight);
    return Mix(Mix(At(x0, y0), At(x1, y0), tx), Mix(At(x0, y1), At(x1, y1), tx), ty);
}

Rgba Image::SampleClamp(float x, float y) const {
    x = std::clamp(x, 0.0f, float(m_iWidth - 1));
    y = std::clamp(y, 0.0f, float(m_iHeight - 1));
    // After clamping the coordinates are not negative, so the cast equals floor. On the last
    // column x1 falls back to x0, which keeps the read inside the picture.
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, m_iWidth - 1), y1 = std::min(y0 + 1, m_iHeight - 1);
    const float tx = x - float(x0), ty = y - float(y0);
    return Mix(Mix(At(x0, y0), At(x1, y0), tx), Mix(At(x0, y1), At(x1, y1), tx), ty);
}

void Image::Blend(int x, int y, const Rgba &c, float w) {
    // Callers may pass rectangles that hang over the edges; pixels outside are dropped here.
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight || w <= 0) return;
    Rgba &p = At(x, y);
    const float a = std::min(1.0f, w);
    p.r += (c.r - p.r) * a, p.g += (c.g - p.g) * a, p.b += (c.b - p.b) * a;
    // The colour's own alpha does not weaken the colour mix above; it only limits the alpha left
    // behind. Painting with alpha 0.9 at weight 0.5 raises a clear pixel to 0.45 and leaves an
    // opaque one at 1.
    p.a = std::max(p.a, c.a * a);
}

void Image::Dot(float x, float y, float r, const Rgba &c, float strength) {
    // The box reaches one pixel beyond the radius so that the soft rim is not cut off.
    const int x0 = int(std::floor(x - r - 1)), x1 = int(std::ceil(x + r + 1));
    const int y0 = int(std::floor(y - r - 1)), y1 = int(std::ceil(y + r + 1));
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
            const float d = std::hypot(float(i) + 0.5f - x, float(j) + 0.5f - y);
            // Distances are taken from pixel centres, and coverage falls over one pixel around the
            // rim: for r = 3 it is 1 up to a distance of 2.5, one half at 3 and 0 from 3.5.
            const float cover = Clamp01(r + 0.5f - d);
            Blend(i, j, c, cover * strength);
        }
}

void Image::Line(float x0, float y0, float x1, float y1, float width, const Rgba &c, float strength) {
    const float len = std::hypot(x1 - x0, y1 - y0);
    const int minx = int(std::floor(std::min(x0, x1) - width - 1)), maxx = int(std::ceil(std::max(x0, x1) + width + 1));
    const int miny = int(std::floor(std::min(y0, y1) - width - 1)), maxy = int(std::ceil(std::max(y0, y1) + width + 1));
    for (int j = miny; j <= maxy; ++j)
        for (int i = minx; i <= maxx; ++i) {
            const float px = float(i) + 0.5f, py = float(j) + 0.5f;
            float t = 0;
            // Finds the nearest point of the segment as a fraction of its length. Clamping it
            // rounds the ends, and a zero-length line keeps t = 0, which avoids dividing by zero
            // and draws a dot.
            if (len > 0) t = Clamp01(((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (len * len));
            const float d = std::hypot(px - (x0 + (x1 - x0) * t), py - (y0 + (y1 - y0) * t));
            // Lines thinner than a pixel fade instead of breaking up: at the very centre a width
            // of 0.6 gives coverage 0.3 + 0.5 = 0.8.
            Blend(i, j, c, Clamp01(width * 0.5f + 0.5f - d) * strength);
        }
}

void Image::Blur(float radius, bool wrap) {
    // Converts the requested radius into a box half-width: 5 / 1.7 rounds to 3, a box 7 pixels
    // wide. The minimum of 1 means that even a radius of 0 softens the picture.
    const int r = std::max(1, int(std::lround(radius / 1.7f)));
    std::vector<Rgba> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < m_iHeight; ++y) {
            line.assign(m_Pixels.begin() + ptrdiff_t(y) * m_iWidth, m_Pixels.begin() + ptrdiff_t(y + 1) * m_iWidth);
            BoxPass(line, r, wrap);
            std::copy(line.begin(), line.end(), m_Pixels.begin() + ptrdiff_t(y) * m_iWidth);
        }
        // The buffer changes from row length to column length here; the assign above sets it back
        // on the next pass. Columns read pixels already blurred along the rows.
        line.resize(size_t(m_iHeight));
        for (int x = 0; x < m_iWidth; ++x) {
            for (int y = 0; y < m_iHeight; ++y) line[size_t(y)] = At(x, y);
            BoxPass(line, r, wrap);
            for (int y = 0; y < m_iHeight; ++y) At(x, y) = line[size_t(y)];
        }
    }
}

Image Image::Resized(int width, int height) const {
    Image out(width, height);
    // Source pixels per output pixel on each axis. Interpolation is used only if neither axis
    // shrinks; otherwise the whole picture takes the averaging path.
    const float sx = float(m_iWidth) / float(width), sy = float(m_iHeight) / float(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (sx <= 1 && sy <= 1) {
                // The half-pixel shifts line up pixel centres. Going from 2 to 4 columns, output
                // column 1 samples at 1.5 * 0.5 - 0.5 = 0.25.
                out.At(x, y) = SampleClamp((float(x) + 0.5f) * sx - 0.5f, (float(y) + 0.5f) * sy - 0.5f);
                continue;
            }
            // Averages whole source pixels, without fractional weights. From 256 to 152 columns
            // the step is about 1.68, so column 0 takes source column 0 and column 1 takes columns
            // 1 and 2. The maximum guarantees at least one column when this axis is being
            // enlarged.
            const int x0 = int(float(x) * sx), x1 = std::max(x0 + 1, int(float(x + 1) * sx));
            const int y0 = int(float(y) * sy), y1 = std::max(y0 + 1, int(float(y + 1) * sy));
            Rgba s;
            s.a = 0;
            int n = 0;
            for (int j = y0; j < y1 && j < m_iHeight; ++j)
                for (int i = x0; i < x1 && i < m_iWidth; ++i) {
                    const Rgba &p = At(i, j);
                    s.r += p.r, s.g += p.g, s.b += p.b, s.a += p.a;
                    ++n;
                }
            const float inv = n ? 1.0f / float(n) : 0.0f;
            out.At(x, y) = {s.r * inv, s.g * inv, s.b * inv, s.a * inv};
        }
    return out;
}

bool WriteFile(const std::string &path, const std::string &bytes) {
    FILE *f = OpenOut(path);
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the test so that the file is closed even after a short write. Its
    // result counts because buffered bytes may only reach the disk then.
    return std::fclose(f) == 0 && ok;
}

bool WriteJpeg(const std::string &path, const Image &img, int quality) {
    FILE *f = OpenOut(path);
    if (!f) return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before the compressor is created, and must live as long
    // as it. The standard one ends the process on a fatal library error.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(img.Width());
    c.image_height = JDIMENSION(img.Height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before this call, and the
    // quality and transform choices come after it or they would be overwritten.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.dct_method = JDCT_ISLOW;  // the integer transform gives the same bytes everywhere
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(img.Width()) * 3);
    // The library advances next_scanline with each row written, which is what ends this loop.
    // Alpha is not stored.
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < img.Width(); ++x) {
            const Rgba &p = img.At(x, y);
            row[size_t(x) * 3] = Byte(p.r), row[size_t(x) * 3 + 1] = Byte(p.g), row[size_t(x) * 3 + 2] = Byte(p.b);
        }
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&c, &rp, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

bool WriteTga(const std::string &path, const Image &img) {
    std::string s;
    s += char(0), s += char(0), s += char(2);  // no id, no colour map, true colour
    // The colour map fields stay zero. With the origin and size that follow and the two descriptor
    // bytes, the header comes to 18 bytes.
    s.append(5, char(0));
    Put16(s, 0), Put16(s, 0), Put16(s, uint32_t(img.Width())), Put16(s, uint32_t(img.Height()));
    s += char(32), s += char(0x28);  // 32 bits, 8 alpha bits, top-left origin
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const Rgba &p = img.At(x, y);
            s += char(Byte(p.b)), s += char(Byte(p.g)), s += char(Byte(p.r)), s += char(Byte(p.a));
        }
    return WriteFile(path, s);
}

bool WriteBmp24(const std::string &path, const Image &img) {
    // Rows are padded to a multiple of four bytes: 70 pixels take 210 bytes, stored as 212.
    const uint32_t stride = (uint32_t(img.Width()) * 3 + 3) & ~3u;
    const uint32_t dataSize = stride * uint32_t(img.Height());
    std::string s = "BM";
    // The pixels start at 54, after the 14-byte file header and the 40-byte info header.
    Put32(s, 54 + dataSize), Put32(s, 0), Put32(s, 54);
    Put32(s, 40), Put32(s, uint32_t(img.Width())), Put32(s, uint32_t(img.Height()));
    Put16(s, 1), Put16(s, 24), Put32(s, 0), Put32(s, dataSize), Put32(s, 2835), Put32(s, 2835), Put32(s, 0), Put32(s, 0);
    // A positive height in the header means the bottom row is stored first.
    for (int y = img.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < img.Width(); ++x) {
            const Rgba &p = img.At(x, y);
            s += char(Byte(p.b)), s += char(Byte(p.g)), s += char(Byte(p.r));
        }
        s.append(stride - uint32_t(img.Width()) * 3, char(0));
    }
    return WriteFile(path, s);
}

bool WriteIcon(const std::string &path, const std::vector<Image> &sizes) {
    std::string head, body;
    Put16(head, 0), Put16(head, 1), Put16(head, uint32_t(sizes.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per picture. For sizes 32
    // and 16 that is 38, and the second image follows at 38 + 4264 = 4302. Entries and data must
    // stay in the same order for these offsets to hold.
    uint32_t offset = 6 + 16 * uint32_t(sizes.size());
    for (const Image &img : sizes) {
        const uint32_t w = uint32_t(img.Width()), h = uint32_t(img.Height());
        const uint32_t maskStride = ((w + 31) / 32) * 4;
        std::string dib;
        // The height is doubled because the bitmap counts the colour rows and the one-bit mask
        // rows together.
        Put32(dib, 40), Put32(dib, w), Put32(dib, h * 2), Put16(dib, 1), Put16(dib, 32);
        Put32(dib, 0), Put32(dib, w * h * 4 + maskStride * h), Put32(dib, 0), Put32(dib, 0), Put32(dib, 0), Put32(dib, 0);
        for (int y = int(h) - 1; y >= 0; --y)
            for (uint32_t x = 0; x < w; ++x) {
                const Rgba &p = img.At(int(x), y);
                dib += char(Byte(p.b)), dib += char(Byte(p.g)), dib += char(Byte(p.r)), dib += char(Byte(p.a));
            }
        for (int y = int(h) - 1; y >= 0; --y) {
            std::string row(maskStride, char(0));
            for (uint32_t x = 0; x < w; ++x)
                if (img.At(int(x), y).a < 0.5f) row[x / 8] = char(uint8_t(row[x / 8]) | (0x80u >> (x % 8)));
            dib += row;
        }
        // The size fields are single bytes, in which 0 stands for 256.
        head += char(w >= 256 ? 0 : w), head += char(h >= 256 ? 0 : h), head += char(0), head += char(0);
        Put16(head, 1), Put16(head, 32), Put32(head, uint32_t(dib.size())), Put32(head, offset);
        offset += uint32_t(dib.size());
        body += dib;
    }
    return WriteFile(path, head + body);
}

bool WritePng(const std::string &path, const Image &img) {
    FILE *f = OpenOut(path);
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Libpng reports errors by jumping back to this point, so a failure in any later call also
    // ends in this cleanup. The null tests come first because the jump buffer lives inside the png
    // structure.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(img.Width()), png_uint_32(img.Height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(img.Width()) * 4);
    for (int y = 0; y < img.Height(); ++y) {
        for (int x = 0; x < img.Width(); ++x) {
            const Rgba &p = img.At(x, y);
            row[size_t(x) * 4] = Byte(p.r), row[size_t(x) * 4 + 1] = Byte(p.g);
            row[size_t(x) * 4 + 2] = Byte(p.b), row[size_t(x) * 4 + 3] = Byte(p.a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}
