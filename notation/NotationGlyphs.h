#pragma once
// The notation font's geometry as the score lays out, measures and draws its symbols: one table,
// the ink boxes of the font's glyphs as their outlines give them, read from the font when the
// score loads it. Until then it holds the shipped font's figures, so that symbols laid out
// without the font (tests on recording canvases) sit where the font puts them. Row heights, the
// ink a bar's spacing keeps apart, hit and repaint boxes and the drawing all take their
// proportions from here; the gaps and places the layout chooses itself are its own.
//
// Units: the score's, 244 to the cell (the font's ascent and descent); x from a glyph's origin, y
// upward from its baseline, which a note's glyph lays on the note's line. Pixels of a cell h are
// units x h / 244. User-interface thread.
#include <vector>

// The box of a glyph's ink.
struct SGlyphInk {
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
    bool operator==(const SGlyphInk&) const = default;
};

struct SNotationGlyphs {
    // A note glyph's advance, and a cell (ascent + descent).
    double noteAdvance = 72;
    double cell = 244;
    // The staff glyph's five lines, from its baseline up.
    double staffHeight = 96;
    // A filled head with its stem up (the bare head, code 0xAA), and a whole note's (0x41).
    SGlyphInk head{0, 30, -12, 12};
    SGlyphInk wholeHead{-5.3, 35.3, -12, 12};
    // The stem of a half or quarter note, stem up (0xA3): its length above the line.
    double stemLength = 96;
    // A stem with its flags, stem up (0xA4 to 0xA7) and down (0xB4 to 0xB7), by the flags' count
    // less one: an eighth's first.
    SGlyphInk flagsUp[4] = {{27.1, 52.5, 4, 96.9}, {27.1, 53.8, 4, 96.2}, {27.1, 52.1, 4, 110.3}, {27.1, 52.1, 4, 129.3}};
    SGlyphInk flagsDown[4] = {{29, 58.4, -97.3, -4}, {29, 56.9, -96.9, -4}, {29, 55.1, -107, -4}, {29, 55, -107, -4}};
    // The augmentation dot of a note with its stem up (0xA2).
    SGlyphInk dot{38, 46.4, 1.8, 10.2};
    // The signs (0x23, 0x22, 0x2A), as their glyphs stand: the layout lays each one's baseline
    // below the note's line (SignBaselineDrop).
    SGlyphInk sharp{26.1, 50, -11.4, 55.6};
    SGlyphInk flat{24.3, 46, 1.2, 60.1};
    SGlyphInk natural{25.9, 42, -12.2, 52.7};
    // The rests, whole to 64th ('I' to 'O').
    SGlyphInk rests[7] = {{2, 32, 60, 72}, {2, 32, 48, 60}, {3, 25, 13, 85}, {1, 21, 28, 65},
                          {1, 25, 0, 60},  {1, 30, 0, 84},  {1, 34, 0, 108}};
    // The dynamics marks, ppp to fff (0x59 to 0x60).
    SGlyphInk dynamics[8] = {{1, 68, 1.3, 25.2},   {1, 47.6, 1.3, 25.2}, {1, 27.1, 1.3, 25.2}, {1, 49.6, 1.3, 25.2},
                             {1, 49.2, 0, 34.3},   {1, 30, 0.7, 35},     {1, 43.8, 0.7, 35},   {1, 57.6, 0.7, 35}};
    // The crescendo's glyph (0x28): the score draws a hairpin with lines, opened as wide.
    SGlyphInk hairpin{0.8, 71.2, 2, 28};
    // The repeat and jump marks, by mark type from 1 (kRepeatMarkGlyphs).
    SGlyphInk repeatMarks[12] = {{0, 39.6, 0, 96},  {8, 45, 0, 96},     {2, 104.8, 0, 43.3}, {2, 54.4, 4, 79.5},
                                 {2, 104.8, 0, 43.3}, {2, 84.9, 2, 93.2}, {2, 236.6, 2, 78.5}, {0, 72, 2, 26},
                                 {0, 72, 2, 26},    {0, 72, 2, 26},     {0, 72, 2, 26},      {2, 116, 0, 42.4}};
    // A beam's thickness: drawn by the score, not a glyph of the font.
    double beamThickness = 10;
    bool operator==(const SNotationGlyphs&) const = default;
};

// The table in use: the shipped font's figures until the score reads the font it loaded.
const SNotationGlyphs& NotationGlyphs();
// Installs a table read from the notation font (SNotationGlyphs{} puts the shipped figures back).
void SetNotationGlyphs(const SNotationGlyphs& glyphs);

// The glyph codes whose geometry the table holds: each ink box with its code, and the glyphs
// whose measures it takes beyond their ink: the staff's height from the middle of its bottom line
// to that of its top line (its ink top and bottom together, as its lines are alike), the stem's
// length (its ink top) and a note glyph's advance (the whole note's).
struct SGlyphInkSlot {
    int code;
    SGlyphInk* ink;
};
std::vector<SGlyphInkSlot> GlyphInkSlots(SNotationGlyphs& table);
constexpr int kStaffGlyph = 0x40;
constexpr int kWholeNoteGlyph = 0x41;
constexpr int kHalfStemGlyph = 0xA3;

// The glyphs of the repeat marks, by mark type from 1.
constexpr int kRepeatMarkGlyphs[12] = {0x7B, 0x7D, 0x80, 0x85, 0x81, 0x84, 0x86, 0xA0, 0xB0, 0xC0, 0xD0, 0x8A};
constexpr int kFirstRestGlyph = 'I';
constexpr int kFirstDynamicsGlyph = 0x59;
constexpr int kCrescendoGlyph = 0x28;

// The glyph codes of the signs.
constexpr int kSharpGlyph = 35;
constexpr int kFlatGlyph = 34;
constexpr int kNaturalGlyph = 42;

// The ink of a sign's glyph (an empty box for another code).
SGlyphInk SignInk(int glyph);
// Where the layout stands a sign: its glyph's baseline this many pixels below the note's line,
// in a cell of the pixels given.
int SignBaselineDrop(int glyph, int cell);

// Pixels of a cell for a length in units: rounded down, and rounded up (for the far edge of ink).
int UnitsToPixels(double units, int cell);
int UnitsToPixelsUp(double units, int cell);
