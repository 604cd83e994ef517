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

}  // namespace

const SNotationGlyphs& NotationGlyphs()
{
    static const SNotationGlyphs glyphs;
    return glyphs;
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
    const int height = cell * SignPlacementUnits(glyph) / 244;
    return height / 2 - (glyph == kFlatGlyph ? 2 : 0);
}

int UnitsToPixels(double units, int cell) { return int(std::floor(units * cell / 244)); }

int UnitsToPixelsUp(double units, int cell) { return int(std::ceil(units * cell / 244)); }
