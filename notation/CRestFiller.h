#pragma once
// The rests of one measure that holds notes: every stretch that no note (and no rest that takes
// part in the input) covers is filled, following the metre. A rest that starts off the beat
// reaches at most the next beat; from a beat, a whole span that nothing touches takes one rest
// of the span, anything shorter a rest per beat; in 4/4 an empty second half after the last
// note is one half rest. In a compound metre (6/8, 9/8, 12/8, 6/16) the beat is the dotted one: a
// free beat is one dotted rest and no rest crosses a beat. Whether a measure's rests look so does
// not depend on what later measures hold.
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
    // The beat the rests follow (a dotted quarter in a compound metre), and the group of beats
    // one rest may cover.
    int m_nBeat;
    int m_nSpan;
};
