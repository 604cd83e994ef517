#pragma once
// The staff positions of a drum staff: a drum note stands on the position the drum-staff
// assignment gives it (step = position - 3) and nowhere when it has none. There is no clef, no
// octave sign and no key signature. Notes from the space below the middle line up (steps 3 to
// 11) form the upper voice with stems up, the others and unassigned ones the lower voice.
//
// User-interface thread only.
#include "CStaffPitchMap.h"

class CDrumAssign;

class CDrumPitchMap : public CStaffPitchMap {
public:
    // The assignment is the song's; it must outlive the map.
    // One staff, treble position: no clef offset, no second staff.
    explicit CDrumPitchMap(const CDrumAssign& assign) : m_assign(assign)
    {
        // The steps follow the assignment, which may change under the map.
        SetStepTablesUsed(false);
        SetClefs(0, 0xFF);
    }

    const CDrumAssign& GetAssign() const { return m_assign; }

    int NoteToStep(int note, bool* sharp = nullptr) const override;
    // The note of the step's position; kNoStep for a position without a note or outside the
    // fifteen.
    int StepToNote(int step) const override;
    bool IsStemDown(int note) const override;
    bool NeedsLedgerLines(int note) const override;
    int GetKeyAt(int tick) const override { return 0; }
    int ApplyKeySignature(int note, int tick, bool* changed) const override;
    int SpellNoteInKey(int note, int tick, bool* natural, bool* changed) const override;

private:
    const CDrumAssign& m_assign;
};
