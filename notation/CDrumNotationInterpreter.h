#pragma once
// The interpreter of a drum staff: notes stand on their assigned positions, the stems come from
// the voices (the staff runs the interpreter once per voice), chords keep those stems, and a
// stored rest at a tick where the voice has a note is not shown: the note takes its place. The
// song keeps the rest.
//
// User-interface thread only.
#include "CNotationInterpreter.h"

class CDrumNotationInterpreter : public CNotationInterpreter {
public:
    explicit CDrumNotationInterpreter(CNotationInterpretee& interpretee) : CNotationInterpreter(interpretee) {}

protected:
    // Heads ordered by staff position (upward for stems up), no stem or beam state.
    void BuildChords(CScoreItemArray& array) override;
    // Each note keeps its voice's stem.
    void MakeBeamGroup(const std::vector<CSingleNoteItem*>& group, int unit, CScoreItemArray& array) override;
    bool ShowsStoredRest(const CMidiEvent& rest) const override;
};
