#include "StaffReach.h"

#include <algorithm>
#include <climits>

#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CStaffPitchMap.h"

void AddNoteKeys(const CMidiTrack& track, NoteKeySet& keys)
{
    for (const auto& [start, part] : track.GetParts())
        for (const auto& entry : part->GetEvents())
            if (const CMidiEvent* note = AsMidiEvent(entry.second); note && note->GetKind() == MEK_NOTE)
                keys.set(size_t(std::clamp(note->GetA(), 0, 127)));
}

namespace {

// The ink of one note around its line, in pixels: as its symbols are laid out (a head 24 of the
// cell's 244 high, 13 of them above the line; a sharp 44 high centred on the line, a flat 40
// centred 2 pixels above it, a natural 36).
struct SNoteInk {
    int above, below;
};

SNoteInk HeadAndSignInk(int cell)
{
    const int headTop = cell * 13 / 244;
    const int headBottom = cell * 24 / 244 - headTop;
    const int sharp = cell * 44 / 244, flat = cell * 40 / 244, natural = cell * 36 / 244;
    const int above = std::max({headTop, sharp / 2, flat / 2 + 2, natural / 2});
    const int below = std::max({headBottom, sharp - sharp / 2, flat - flat / 2 - 2, natural - natural / 2});
    return SNoteInk{above, below};
}

// A stem up ends where a beam line lies (half a head and a stem of 96 above the line) and its beam
// or flag takes 10 more; no glyph's stem reaches past that. A stem down with its flags stays in
// the cell's descent of 108.
int StemUpInk(int cell) { return cell * 24 / 244 / 2 + cell * 96 / 244 + cell * 10 / 244; }
int StemDownInk(int cell) { return cell * 108 / 244; }

}  // namespace

SStaffReach MeasureStaffReach(const CStaffPitchMap& map, const NoteKeySet& keys, bool respelled,
                              const SStaffGeometry& geometry)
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
            const bool down = map.IsStemDown(written);
            top = std::max(top, line + (down ? ink.above : std::max(ink.above, StemUpInk(geometry.cell))));
            bottom = std::min(bottom, line - (down ? std::max(ink.below, StemDownInk(geometry.cell)) : ink.below));
        }
    }
    if (top == INT_MIN)
        return SStaffReach{};
    return SStaffReach{std::max(0, top - geometry.staffHeight), std::max(0, -geometry.lowestBottom - bottom)};
}
