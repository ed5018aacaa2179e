// Text drawn into pictures with FreeType from the DejaVu fonts of the system.
#pragma once
#include "media/Image.h"

#include <string>

// Finds the font file (DejaVu Sans by default, or its bold/serif faces) under the system font folders.
std::string FindFont(const std::string &fileName);
// Draws UTF-8/ASCII text with its left end of the base line at (x, y), pixel size px.
// Returns the advance in pixels, or -1 when the font cannot be used.
float DrawText(Image &img, const std::string &fontFile, float px, float x, float y, const std::string &text, const Rgba &c);
float MeasureText(const std::string &fontFile, float px, const std::string &text);
