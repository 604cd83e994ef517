/*
 * Holds the one glyph table that measuring and drawing share, and turns its units into pixels.
 * SetNotationGlyphs overwrites that table in place, so a reference from NotationGlyphs sees the
 * new figures afterwards.
 */
#include "NotationGlyphs.h"

#include <cmath>

namespace {

// The height of the box a sign is centred in, of the cell (the flat's stands two pixels higher).
int SignPlacementUnits(int glyph)
{
    switch (glyph) {
    case kSharpGlyph: return 44;
    case kFlatGlyph: return 40;
    default: return 36;
    }
}

// The table in use, which the score replaces with the one it reads from its font.
SNotationGlyphs& InstalledGlyphs()
{
    static SNotationGlyphs glyphs;
    return glyphs;
}

}  // namespace

const SNotationGlyphs& NotationGlyphs() { return InstalledGlyphs(); }

void SetNotationGlyphs(const SNotationGlyphs& glyphs) { InstalledGlyphs() = glyphs; }

std::vector<SGlyphInkSlot> GlyphInkSlots(SNotationGlyphs& table)
{
    // The slots point into the caller's table, which must outlive them; writing through ink fills
    // the table in.
    std::vector<SGlyphInkSlot> slots{{0xAA, &table.head},        {kWholeNoteGlyph, &table.wholeHead}, {0xA2, &table.dot},
                                     {kSharpGlyph, &table.sharp}, {kFlatGlyph, &table.flat},            {kNaturalGlyph, &table.natural},
                                     {kCrescendoGlyph, &table.hairpin}};
    for (int i = 0; i < 4; ++i) {
        slots.push_back({0xA4 + i, &table.flagsUp[i]});
        slots.push_back({0xB4 + i, &table.flagsDown[i]});
    }
    for (int i = 0; i < 7; ++i)
        slots.push_back({kFirstRestGlyph + i, &table.rests[i]});
    for (int i = 0; i < 8; ++i)
        slots.push_back({kFirstDynamicsGlyph + i, &table.dynamics[i]});
    for (int i = 0; i < 12; ++i)
        slots.push_back({kRepeatMarkGlyphs[i], &table.repeatMarks[i]});
    return slots;
}

SGlyphInk SignInk(int glyph)
{
    const SNotationGlyphs& table = NotationGlyphs();
    switch (glyph) {
    case kSharpGlyph: return table.sharp;
    case kFlatGlyph: return table.flat;
    case kNaturalGlyph: return table.natural;
    default: return SGlyphInk{};
    }
}

int SignBaselineDrop(int glyph, int cell)
{
    // In a cell of 122 pixels a sharp's box is 122 * 44 / 244 = 22 high, a drop of 11; a flat's is
    // 20, a drop of 10 - 2 = 8.
    const int height = cell * SignPlacementUnits(glyph) / 244;
    return height / 2 - (glyph == kFlatGlyph ? 2 : 0);
}

// Floor, unlike a bare cast, also rounds negative lengths down: -12 units in a cell of 100 are
// -4.9 pixels and give -5, where UnitsToPixelsUp gives -4.
int UnitsToPixels(double units, int cell) { return int(std::floor(units * cell / 244)); }

int UnitsToPixelsUp(double units, int cell) { return int(std::ceil(units * cell / 244)); }
