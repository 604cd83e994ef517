#pragma once
// The measures and beats of the program's beat map as the score reads them. The score counts
// every position from the start of its own measure, so that a measure of an odd length (7/8, a
// partial last measure of a section) does not shift the beats and beam groups that follow it.
//
// User-interface thread (the beat map's rules, CBeatMap.h).

struct SMeasure {
    int index = 0;        // 0-based
    int start = 0;        // first tick
    int length = 1920;    // ticks; a partial last measure of a section is shorter
    int numerator = 4;
    int denominator = 4;
    int beat = 480;       // ticks of one beat: 1920 / denominator

    // The first tick of the next measure, and the last tick of this one.
    int End() const { return start + length; }
    int Last() const { return start + length - 1; }
    // The first tick of the beat that holds the tick.
    int BeatStart(int tick) const { return start + (tick - start) / beat * beat; }
    bool IsOnBeat(int tick) const { return (tick - start) % beat == 0; }
    // 6/8, 9/8, 12/8, 6/16: three written beats make one dotted beat, the one a musician counts
    // and the one rests and beams follow. 3/8 and 6/4 are counted by their written beats.
    bool IsCompound() const { return numerator >= 6 && numerator % 3 == 0 && denominator >= 8; }
    // The counted beat: the dotted one in a compound metre, else the written one.
    int Pulse() const { return IsCompound() ? 3 * beat : beat; }
    int PulseStart(int tick) const { return start + (tick - start) / Pulse() * Pulse(); }
};

// The measure that holds the tick; a negative tick counts as 0.
SMeasure GetMeasureAt(int tick);
// The measure of a 0-based index (a negative index counts as 0).
SMeasure GetMeasure(int index);
