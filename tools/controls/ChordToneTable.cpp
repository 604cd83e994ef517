/*
 * Maps a chord type to its row of semitone offsets, returned as a reference to constant data that
 * callers may keep.
 */
#include "ChordToneTable.h"

namespace {

// Fills the fourth place of three-tone rows; 0 could not, being the root.
constexpr int N = kNoTone;
constexpr ChordTones kTable[kChordTypeCount] = {
    {0, 4, 7, N},  {0, 4, 7, 10}, {0, 4, 7, 9},  {0, 2, 4, 7}, {0, 4, 7, 11}, {0, 3, 7, N},
    {0, 3, 7, 10}, {0, 3, 7, 9},  {0, 2, 3, 7},  {0, 3, 7, 11}, {0, 3, 6, 10}, {0, 5, 7, N},
    {0, 5, 7, 10}, {0, 4, 8, N},  {0, 4, 8, 10}, {0, 3, 6, 9},
};

}  // namespace

const ChordTones& ChordToneTable(int type)
{
    return kTable[type >= 0 && type < kChordTypeCount ? type : 0];
}
