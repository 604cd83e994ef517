#pragma once
// How far a staff's notes reach past its outer lines: their heads with ledger lines, signs and
// stems. It is worked out from the keys the track uses, not from laid-out symbols, so that a row
// knows its height before any bar is interpreted or laid out; the screen, the printed page and
// its preview all take a row's height from here.
//
// A note stands where the symbols put it (the pitch map's step, the clef moving it by whole line
// spacings); it may be written a letter off its key (the key signature or the user's sharp or
// flat), so each key counts with its neighbours where the staff spells notes. Stems go the way
// the staff sends a lone note's stem. A chord or beam group that turns its stems the other way,
// several beams, slurs and triplet numbers may reach further: the shared margins and the caption
// band are there for them.
//
// Heights are pixels; the cell is the score font's (ascent and descent); the ink is the notation
// font's (NotationGlyphs). User-interface thread (the pitch map reads the program's maps).
#include <bitset>

class CMidiTrack;
class CStaffPitchMap;

// The keys of a track's notes, one bit a MIDI key.
using NoteKeySet = std::bitset<128>;

// Adds the keys of the track's notes (every part).
void AddNoteKeys(const CMidiTrack& track, NoteKeySet& keys);

struct SStaffGeometry {
    int cell = 0;          // the score font's cell
    int lineSpacing = 0;
    int stepHeight = 0;
    int staffHeight = 0;   // the first staff's, top line to bottom line
    int lowestBottom = 0;  // the lowest staff's bottom line below the first staff's (0: one staff)
};

struct SStaffReach {
    int above = 0;  // past the first staff's top line
    int below = 0;  // past the lowest staff's bottom line
};

// How far a note's head, or the sign written before it, reaches above the note's line, in
// pixels of the cell.
int NoteInkAbove(int cell);

// respelled: the staff writes notes in keys and takes the user's sharps and flats (not a drum
// staff, whose positions belong to drums). Without stems: the heads and signs alone.
SStaffReach MeasureStaffReach(const CStaffPitchMap& map, const NoteKeySet& keys, bool respelled,
                              const SStaffGeometry& geometry, bool withStems = true);
