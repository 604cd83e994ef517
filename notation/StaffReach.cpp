#include "StaffReach.h"

#include <algorithm>
#include <climits>

#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CStaffPitchMap.h"
#include "NotationGlyphs.h"

void AddNoteKeys(const CMidiTrack& track, NoteKeySet& keys)
{
    for (const auto& [start, part] : track.GetParts())
        for (const auto& entry : part->GetEvents())
            if (const CMidiEvent* note = AsMidiEvent(entry.second); note && note->GetKind() == MEK_NOTE)
                keys.set(size_t(std::clamp(note->GetA(), 0, 127)));
}

namespace {

// The ink of one note around its line, in pixels: its head, or the sign before it, which stands
// where the layout puts it; a note may be written with any sign.
struct SNoteInk {
    int above, below;
};

SNoteInk HeadAndSignInk(int cell)
{
    const SNotationGlyphs& glyphs = NotationGlyphs();
    SNoteInk ink{UnitsToPixelsUp(glyphs.head.top, cell), UnitsToPixelsUp(-glyphs.head.bottom, cell)};
    for (int glyph : {kSharpGlyph, kFlatGlyph, kNaturalGlyph}) {
        const SGlyphInk sign = SignInk(glyph);
        const int drop = SignBaselineDrop(glyph, cell);
        ink.above = std::max(ink.above, UnitsToPixelsUp(sign.top, cell) - drop);
        ink.below = std::max(ink.below, drop + UnitsToPixelsUp(-sign.bottom, cell));
    }
    return ink;
}

// A stem ends where the flags of the shortest values end, or a beam's thickness past the stem's
// length: up above the note's line, down below it.
int StemUpInk(int cell)
{
    const SNotationGlyphs& glyphs = NotationGlyphs();
    double top = glyphs.stemLength + glyphs.beamThickness;
    for (const SGlyphInk& flags : glyphs.flagsUp)
        top = std::max(top, flags.top);
    return UnitsToPixelsUp(top, cell);
}

int StemDownInk(int cell)
{
    const SNotationGlyphs& glyphs = NotationGlyphs();
    double bottom = glyphs.stemLength + glyphs.beamThickness;
    for (const SGlyphInk& flags : glyphs.flagsDown)
        bottom = std::max(bottom, -flags.bottom);
    return UnitsToPixelsUp(bottom, cell);
}

}  // namespace

int NoteInkAbove(int cell) { return HeadAndSignInk(cell).above; }

SStaffReach MeasureStaffReach(const CStaffPitchMap& map, const NoteKeySet& keys, bool respelled,
                              const SStaffGeometry& geometry, bool withStems)
{
    if (keys.none() || geometry.cell <= 0)
        return SStaffReach{};
    const SNoteInk ink = HeadAndSignInk(geometry.cell);
    const int clefShift = geometry.lineSpacing * CStaffPitchMap::ClefOffset(map.GetFirstClef());
    // Heights above the first staff's bottom line.
    int top = INT_MIN, bottom = INT_MAX;
    for (int key = 0; key < 128; ++key) {
        if (!keys.test(size_t(key)))
            continue;
        for (int written = respelled ? key - 1 : key; written <= (respelled ? key + 1 : key); ++written) {
            if (written < 0 || written > 127)
                continue;
            const int step = map.NoteToStep(written);
            if (step == CStaffPitchMap::kNoStep)
                continue;
            const int line = step * geometry.stepHeight + clefShift;
            const bool down = !withStems || map.IsStemDown(written);
            top = std::max(top, line + (down ? ink.above : std::max(ink.above, StemUpInk(geometry.cell))));
            bottom = std::min(bottom, line - (down && withStems ? std::max(ink.below, StemDownInk(geometry.cell)) : ink.below));
        }
    }
    if (top == INT_MIN)
        return SStaffReach{};
    return SStaffReach{std::max(0, top - geometry.staffHeight), std::max(0, -geometry.lowestBottom - bottom)};
}
