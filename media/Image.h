// Float RGBA pictures for the media authoring program, with the drawing helpers the generators
// share and writers for the file formats the saver reads (JPEG, Targa, BMP, icon).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;  // 0 … 1 each
};

Rgba Mix(const Rgba &a, const Rgba &b, float t);

class Image {
public:
    Image() = default;
    Image(int width, int height, Rgba fill = {});

    int Width() const { return m_iWidth; }
    int Height() const { return m_iHeight; }
    Rgba &At(int x, int y) { return m_Pixels[size_t(y) * m_iWidth + x]; }
    const Rgba &At(int x, int y) const { return m_Pixels[size_t(y) * m_iWidth + x]; }
    // Bilinear sample with wrapping coordinates in pixels.
    Rgba SampleWrap(float x, float y) const;
    // Bilinear sample clamped to the edges.
    Rgba SampleClamp(float x, float y) const;

    // Blends colour c over the pixel with coverage w (0 … 1), keeping the alpha channel's maximum.
    void Blend(int x, int y, const Rgba &c, float w);
    // Soft round dot of radius r (pixels) at (x, y).
    void Dot(float x, float y, float r, const Rgba &c, float strength = 1.0f);
    // Anti-aliased line of the given width.
    void Line(float x0, float y0, float x1, float y1, float width, const Rgba &c, float strength = 1.0f);
    // Separable box blur repeated three times (close to a Gaussian); wrap or clamp at the edges.
    void Blur(float radius, bool wrap);
    Image Resized(int width, int height) const;  // area-averaged down, bilinear up

private:
    int m_iWidth = 0, m_iHeight = 0;
    std::vector<Rgba> m_Pixels;
};

// Writers: each returns false (and says why on stderr) when the file cannot be written.
bool WriteJpeg(const std::string &path, const Image &img, int quality);
bool WriteTga(const std::string &path, const Image &img);       // 32-bit, alpha kept, top-left origin
bool WriteBmp24(const std::string &path, const Image &img);     // bottom-up 24-bit BMP file
bool WriteIcon(const std::string &path, const std::vector<Image> &sizes);  // 32-bit DIB icon images
bool WritePng(const std::string &path, const Image &img);       // RGBA preview pictures
bool WriteFile(const std::string &path, const std::string &bytes);
