#pragma once
// The guitar of the TAB staff: six strings in standard tuning (E4 B3 G3 D3 A2 E2, string 1 the
// highest), 22 frets each. A note's default place is the lowest fret of the first string, from
// the top, whose usual range holds it; from note 85 up and below note 40 it has none.
//
// Pure functions over constant tables: any thread.

struct STabPosition {
    int fret = -1;  // -1: no position
    int string = 1;  // 1..6
};

namespace GuitarTuning {
constexpr int kStrings = 6;
constexpr int kFrets = 22;
}  // namespace GuitarTuning

// The string and fret the note goes to by default (the note clamped to 0..127); false, with
// fret -1, when none.
bool GetDefaultTabPosition(int note, STabPosition& position);
// The note of a fret on a string (1..6).
int TabPositionToNote(const STabPosition& position);
// The fret of the note on the position's string; false, with fret -1, when the string does not
// reach it.
bool GetFretOnString(int note, STabPosition& position);
// The open string's note, the string clamped to 1..6.
int GetOpenNote(int string);
