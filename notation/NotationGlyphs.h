#pragma once
// The notation font's geometry as the score lays out, measures and draws its symbols: one table,
// the ink boxes of the shipped font's glyphs as their outlines give them, so that symbols laid
// out without the font (tests on recording canvases) sit where the font puts them. Row heights,
// the ink a bar's spacing keeps apart, hit and repaint boxes and the drawing all take their
// proportions from here.
//
// Units: the score's, 244 to the cell (the font's ascent and descent); x from a glyph's origin, y
// upward from its baseline, which a note's glyph lays on the note's line. Pixels of a cell h are
// units x h / 244. User-interface thread.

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
    SGlyphInk flagsDown[4] = {{29, 58.4, -97.3, -4}, {29, 58.8, -96.6, -4}, {29, 55.1, -107, -4}, {29, 55, -107, -4}};
    // The augmentation dot of a note with its stem up (0xA2).
    SGlyphInk dot{38, 46.4, 1.8, 10.2};
    // The signs (0x23, 0x22, 0x2A), as their glyphs stand: the layout lays each one's baseline
    // below the note's line (SignBaselineDrop).
    SGlyphInk sharp{26.1, 50, -11.4, 55.6};
    SGlyphInk flat{24.3, 46, 1.2, 60.1};
    SGlyphInk natural{25.9, 42, -12.2, 52.7};
    // A beam's thickness: drawn by the score, not a glyph of the font.
    double beamThickness = 10;
    bool operator==(const SNotationGlyphs&) const = default;
};

const SNotationGlyphs& NotationGlyphs();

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
