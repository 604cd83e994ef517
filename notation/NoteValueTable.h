#pragma once
// The note values the score writes: fifteen rows from the whole note (1920 ticks) down to the
// sixty-fourth, with the dotted values and the triplets. A length belongs to the row whose closed
// range [minimum, maximum] holds it; the ranges are disjoint and cover 0 to 1920. The nominal
// length is what a symbol of the row stands for. The event list, the palette and the dialogs read
// the same rows.
//
// Process-wide constant data; any thread.
#include "CString.h"

struct SNoteValueRow {
    const char* name;  // UTF-8
    int minimum;
    int maximum;
    int nominal;
};

class NoteValueTable {
public:
    static constexpr int kRowCount = 15;
    static constexpr int kWholeRow = 0;
    static constexpr int kSixtyFourthRow = 14;
    static constexpr int kWholeTicks = 1920;
    static const SNoteValueRow kRows[kRowCount];

    // The row that holds the length, -1 for a negative length or one above 1920.
    static int FindRow(int length);
    // Beams (flags) of a row's symbol: 1 for rows 5, 7, 9; 2 for 8, 10, 12; 3 for 11, 13; 0 for
    // every other value. The sixty-fourth and the quarter triplet carry none, so neither joins a
    // beam group.
    static int GetBeamCount(int row);
    static bool IsDottedRow(int row) { return row == 1 || row == 3 || row == 5 || row == 8 || row == 11; }
    static bool IsTripletRow(int row) { return row == 6 || row == 9 || row == 12; }
    // The plain value a triplet row's symbol is drawn as (480, 240, 120); the nominal elsewhere;
    // 0 outside the table.
    static int GetPlainUnit(int row);
    // True when the length is exactly the nominal length of some row.
    static bool IsNominal(int length);

    // The first piece when a length is written as tied note values, largest first: the length
    // itself when it is a nominal value (triplets included), else the longest plain or dotted
    // value that fits; a length below the shortest value (30) is its own piece. Triplet values
    // are taken only when they fit exactly, so that a remainder never turns into a stray
    // triplet. Never more than 1920, never 0 for a positive length.
    static int FirstTiedPiece(int length);

    // "4分音符": the row name of the length with the note or the rest word; empty when no row
    // holds the length.
    static CString GetNoteName(int length);
    static CString GetRestName(int length);
};

// The words appended to a row name.
extern const char* const NoteSuffix;  // "音符"
extern const char* const RestSuffix;  // "休止符"
