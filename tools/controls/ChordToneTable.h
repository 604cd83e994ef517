#pragma once
// The tones of the sixteen chord types, in semitones above the root (kNoTone: none), as the
// chord input page and its preview use them. Constant data; any thread.
#include <array>

constexpr int kNoTone = -32768;
constexpr int kChordTypeCount = 16;

using ChordTones = std::array<int, 4>;

// The row of the type; a type outside 0..15 gives the major triad (type 0).
const ChordTones& ChordToneTable(int type);
