#pragma once
// Whether a note sits on the triplet grid: its length is a triplet value (with some play for
// imprecise input) and it starts at a triplet position within its beat. The interpreter marks
// such notes as triplets, and a rest of a triplet value on the grid shows its "3".
//
// Reads the program's beat map: user-interface thread.

struct SMeasure;

struct STripletGridRow {
    int low;
    int high;
    int value;       // -1: none
    bool byRange;    // lengths match [low, high]; otherwise exactly the value
};

class TripletGrid {
public:
    static constexpr int kRowCount = 6;
    static const STripletGridRow kRows[kRowCount];

    // Lengths 0-20, 78-82, 140-180, exactly 240, 300-340 or exactly 400, starting at a distance
    // from the start of its beat that lies in one of the rows' [low, high] ranges. A negative
    // tick counts as 0.
    static bool IsOnTripletGrid(int tick, int length);
    // The same with the measure that holds the tick already known.
    static bool IsOnTripletGrid(int tick, int length, const SMeasure& measure);
};
