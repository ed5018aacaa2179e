// The glyph layout of the clock and the frames-per-second counter: which glyph texture goes into
// which slot for a given time text or count. DrawOverlay draws exactly these slots.
#pragma once

constexpr int GLYPH_COLON = 10;
constexpr int GLYPH_DOT = 11;
constexpr int GLYPH_A = 12;
constexpr int GLYPH_M = 13;
constexpr int GLYPH_P = 14;
constexpr int DIGIT_GLYPHS = 15;
constexpr int CLOCK_SLOTS = 10;  // the 12-hour style's "hh:mm:ss AM" without the blank
constexpr int FPS_SLOTS = 12;    // enough for any int

// The picture name of each glyph inside the "Digits\" folder of the glyph archive.
extern const char *const g_DigitPictureNames[DIGIT_GLYPHS];

// Fills glyphs[0..CLOCK_SLOTS) from the eight characters "hh:mm:ss" (24-hour); -1 leaves a slot
// empty. Returns the number of slots used (8 in 24-hour style, 10 in 12-hour style).
int ClockGlyphs(const char *hhmmss, bool style24h, int glyphs[CLOCK_SLOTS]);

// Fills glyphs with the decimal text of fps, one glyph per character (a character below '0',
// the minus sign, takes the dot glyph). Returns the number of slots used.
int FpsGlyphs(int fps, int glyphs[FPS_SLOTS]);
