/*
 * Converts between notes and guitar positions by adding or subtracting a string's open note, and
 * picks a default string from a table of note ranges.
 */
#include "GuitarTuning.h"

#include <algorithm>

namespace {

constexpr int kOpenNotes[GuitarTuning::kStrings] = {64, 59, 55, 50, 45, 40};

// The default placement, scanned in order: the first range that holds the note wins.
struct STabRange {
    int low;
    int high;
    int string;
    bool fretted;
};
// Each fretted range starts at its string's open note, so note - low is the fret: 62 falls in 59
// to 63 and gives string 2, fret 3. Order matters at 85, which two rows hold: the first leaves it
// without a fret.
constexpr STabRange kDefaultRanges[] = {
    {85, 127, 1, false}, {64, 85, 1, true}, {59, 63, 2, true}, {55, 58, 3, true},
    {50, 54, 4, true},   {45, 49, 5, true}, {40, 44, 6, true}, {0, 39, 6, false},
};

}  // namespace

int GetOpenNote(int string) { return kOpenNotes[std::clamp(string, 1, GuitarTuning::kStrings) - 1]; }

bool GetDefaultTabPosition(int note, STabPosition& position)
{
    note = std::clamp(note, 0, 127);
    for (const STabRange& range : kDefaultRanges) {
        if (note < range.low || note > range.high)
            continue;
        position.string = range.string;
        position.fret = range.fretted ? note - range.low : -1;
        return range.fretted;
    }
    position.fret = -1;
    return false;
}

// Needs a real fret: -1 would give the note below the open string.
int TabPositionToNote(const STabPosition& position) { return GetOpenNote(position.string) + position.fret; }

bool GetFretOnString(int note, STabPosition& position)
{
    const int open = GetOpenNote(position.string);
    if (note >= open && note <= open + GuitarTuning::kFrets) {
        position.fret = note - open;
        return true;
    }
    position.fret = -1;
    return false;
}
