/*
 * Looks each note or step up in the assignment at every call, so stems and ledger lines, both
 * derived from NoteToStep, follow an edit at once.
 */
#include "CDrumPitchMap.h"

#include "CDrumAssign.h"

namespace {
constexpr int kBottomLinePosition = 3;
}

int CDrumPitchMap::NoteToStep(int note, bool* sharp) const
{
    const int position = m_assign.FindPosition(note);
    if (position == CDrumAssign::kNoPosition)
        return kNoStep;
    if (sharp)
        *sharp = false;
    return position - kBottomLinePosition;
}

int CDrumPitchMap::StepToNote(int step) const
{
    // Step 4 reads position 7; a step outside the staff's positions comes back as kNoPosition.
    const int value = m_assign.GetNote(step + kBottomLinePosition);
    if (value == CDrumAssign::kNoPosition)
        return kNoStep;
    // A stored -38 gives note 38.
    const int note = CDrumAssign::ValueToNote(value);
    return note < 0 ? kNoStep : note;
}

bool CDrumPitchMap::IsStemDown(int note) const
{
    // The no-step marker is below every step: unassigned notes go to the lower voice.
    return NoteToStep(note) < 3;
}

bool CDrumPitchMap::NeedsLedgerLines(int note) const
{
    if (note < 0 || note > 127)
        return false;
    const int step = NoteToStep(note);
    // Steps -1 to 9 (positions 2 to 12) need no ledger line; position 13, step 10, does.
    return step != kNoStep && (step > 9 || step < -1);
}

int CDrumPitchMap::ApplyKeySignature(int note, int, bool* changed) const
{
    if (changed)
        *changed = false;
    return note;
}

int CDrumPitchMap::SpellNoteInKey(int note, int, bool* natural, bool* changed) const
{
    if (natural)
        *natural = false;
    if (changed)
        *changed = false;
    return note;
}
