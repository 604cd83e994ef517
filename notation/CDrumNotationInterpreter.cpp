/*
 * Fits chords, beams and stored rests to a staff whose stems are fixed by voice. Chords are
 * reordered in a scratch list before their heads are placed, leaving the symbol array's order
 * alone. Beaming passes on the stems the notes already have.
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
    // Only notes starting exactly at the rest's tick hide it; one still sounding from an earlier
    // tick does not.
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
    std::vector<std::pair<int, CSingleNoteItem*>> keys;
    // The inner loop moves the iterator past the whole tick, so the outer one has no increment.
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
        // The first member's stem sets the sort direction for the whole chord.
        const bool up = members.front()->GetStem() == 0;
        keys.clear();
        for (CSingleNoteItem* member : members)
            keys.emplace_back(m_interpretee.GetStepKey(member->GetDisplayNote(), false), member);
        // Step keys 6, 2, 4 become 2, 4, 6 with stems up and 6, 4, 2 with stems down; equal keys
        // keep their array order.
        std::stable_sort(keys.begin(), keys.end(), [up](const auto& a, const auto& b) {
            return up ? a.first < b.first : a.first > b.first;
        });
        for (size_t i = 0; i < members.size(); ++i)
            members[i] = keys[i].second;
        PlaceChordHeads(members);
    }
}

void CDrumNotationInterpreter::MakeBeamGroup(const std::vector<CSingleNoteItem*>& group, int unit,
                                             CScoreItemArray& array)
{
    // A group that starts and ends on one tick is a single chord, with nothing to beam across. The
    // group must not be empty.
    if (group.front()->GetTick() == group.back()->GetTick())
        return;
    ReplaceByBeamGroup(group, array, kOwnStems);
}
