#pragma once
// The rests of one measure that holds notes: every stretch that no note (and no rest that takes
// part in the input) covers is filled, following the metre. A rest that starts off the beat
// reaches at most the next beat; from a beat, a whole span that nothing touches takes one rest
// of the span (a beat, or a group of beats: 480 ticks in 9/8, 720 in 12/8), anything shorter a
// rest per beat; in 4/4 an empty second half after the last note is one half rest. Whether a
// measure's rests look so does not depend on what later measures hold.
//
// From the left, the stretch after a measure's last note stays open for the next entry.
//
// User-interface thread only.
#include "ScoreTime.h"

class CNotationInterpreter;
class CScoreItemArray;

class CRestFiller {
public:
    CRestFiller(CNotationInterpreter& interpreter, CScoreItemArray& array, const SMeasure& measure);

    void Fill();

private:
    // Rests over [from, to); trailing: nothing follows in the measure.
    void FillGap(int from, int to, bool trailing);
    void Place(int from, int to);

    CNotationInterpreter& m_interpreter;
    CScoreItemArray& m_array;
    SMeasure m_measure;
    // A beat, or the group of beats one rest may cover.
    int m_nSpan;
};
