#pragma once
// How the score writes a length within one measure as note values tied together. A length on
// the grid of the shortest value the palette enters (the thirty-second) that no single, dotted or
// triplet value holds is cut where the metre counts: at the beats, at the dotted beats of a
// compound metre. Every bar then reads exactly its metre and each piece beams with its beat. In
// a compound metre a value that hides a dotted beat (a half from the bar line of 6/8, a quarter
// across the dotted beat) is cut there too; a simple metre keeps its syncopations. A length off
// that grid (played in by hand) is cut largest value first.
//
// Reads only the measure given: any thread.
#include <vector>

struct SMeasure;

class TiedValues {
public:
    // Ticks of a thirty-second.
    static constexpr int kGrid = 60;

    // True when the length at the tick is written as tied values although a value near it would
    // hold it: it lies on the grid from the measure's start and is no single value, or in a
    // compound metre a value that crosses a dotted beat it does not start on.
    static bool IsCutAlongBeats(const SMeasure& measure, int tick, int length);
    // Appends the lengths, in order, of [tick, tick + length), which lies within the measure: the
    // length itself when it is a value.
    static void Append(const SMeasure& measure, int tick, int length, std::vector<int>& out);
    // As Append, for a length whose sound goes on to tick + held within the measure (a note the
    // song stores as tied pieces, as it does every note longer than a whole): in a compound metre
    // its values are cut where the whole held length would be, and the last one that the stored
    // end cuts through is written on its own, so that every dotted beat of the held note shows.
    static void AppendHeld(const SMeasure& measure, int tick, int length, int held, std::vector<int>& out);
};
