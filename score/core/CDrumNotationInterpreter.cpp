/*
 * Supplies the drum staff's variants of three interpretation steps. Stored rests yield to notes on
 * the same tick, chord heads are set by staff step without forcing a common stem, and beamed notes
 * keep the stem of their own event.
 */
#include "CDrumNotationInterpreter.h"

#include <algorithm>

#include "CEventList.h"
#include "CMidiEvent.h"
#include "CNotationInterpretee.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"

bool CDrumNotationInterpreter::ShowsStoredRest(const CMidiEvent& rest) const
{
    if (!m_pCurrentList)
        return true;
    // Only notes that start on the rest's own tick hide it; one that merely sounds across it does
    // not.
    auto [first, last] = m_pCurrentList->equal_range(rest.GetTick());
    for (auto it = first; it != last; ++it) {
        const CMusicEvent* event = it->second;
        if (event->GetType() != EET_MIDI)
            continue;
        const auto* midi = static_cast<const CMidiEvent*>(event);
        if (midi->GetKind() == MEK_NOTE && m_interpretee.AcceptsNote(midi))
            return false;
    }
    return true;
}

void CDrumNotationInterpreter::BuildChords(CScoreItemArray& array)
{
    const auto [from, to] = GetRange();
    std::vector<CSingleNoteItem*> members;
    // The inner loop moves the iterator past the whole tick, hence no increment here.
    for (auto it = array.lower_bound(from); it != array.end() && it->first <= to;) {
        const int tick = it->first;
        members.clear();
        for (; it != array.end() && it->first == tick; ++it) {
            CSingleNoteItem* note = AsNoteItem(it->second);
            if (note && note->GetEvent())
                members.push_back(note);
        }
        if (members.size() < 2)
            continue;
        // The first member in array order decides the direction for the whole chord; stem 0 sorts
        // the steps upwards.
        const bool up = members.front()->GetStem() == 0;
        std::stable_sort(members.begin(), members.end(), [this, up](CSingleNoteItem* a, CSingleNoteItem* b) {
            const int ka = m_interpretee.GetStepKey(a->GetDisplayNote(), false);
            const int kb = m_interpretee.GetStepKey(b->GetDisplayNote(), false);
            return up ? ka < kb : ka > kb;
        });
        PlaceChordHeads(members);
    }
}

void CDrumNotationInterpreter::MakeBeamGroup(const std::vector<CSingleNoteItem*>& group, int unit,
                                             CScoreItemArray& array)
{
    // Notes on a single tick are a chord and have nothing to beam.
    if (group.front()->GetTick() == group.back()->GetTick())
        return;
    ReplaceByBeamGroup(group, array, [](CSingleNoteItem& note) { note.SetStem(note.GetEventStem()); });
}
