/*
 * Turns the events of a track's parts within a tick range into staff symbols. SetRange comes
 * first. Run then takes the parts one by one, files symbols for their events and reshapes these in
 * ordered passes that cut, tie, stack and beam them; rests and repeat marks follow once the parts
 * are done. The current list and the triplet marks belong to the part at hand, while open slurs
 * last for the whole run. Passes that refile symbols work from collected pointers, since cutting
 * and beaming take symbols out of the array.
 */
#include "CNotationInterpreter.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "CAttributeList.h"
#include "CBeamNoteItem.h"
#include "CEventList.h"
#include "CMidiPart.h"
#include "CMidiTrack.h"
#include "CNotationInterpretee.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CRestFiller.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CSong.h"
#include "CStaffPitchMap.h"
#include "EventUtils.h"
#include "NoteValueTable.h"
#include "ScoreTime.h"
#include "TripletGrid.h"

namespace {

constexpr int kAttributeDynamics = 2;
constexpr int kAttributeCrescendo = 3;
constexpr int kAttributeDecrescendo = 4;
constexpr int kAttributeSlur = 5;
constexpr int kExpressionController = 11;

CMidiEvent* AsMidi(CMusicEvent* event)
{
    // The type code is checked before the static cast; null passes through as null.
    return event && event->GetType() == EET_MIDI ? static_cast<CMidiEvent*>(event) : nullptr;
}

bool IsNote(const CMidiEvent* event)
{
    return event && event->GetKind() == MEK_NOTE;
}

bool IsGridTick(int tick)
{
    return tick % CNotationInterpreter::kChordGrid == 0;
}

// A note symbol with an event, else null.
CSingleNoteItem* BoundNote(CAbstractScoreItem* item)
{
    CSingleNoteItem* note = AsNoteItem(item);
    return note && note->GetEvent() ? note : nullptr;
}

int Pitch(const CSingleNoteItem* note)
{
    // Needs a symbol with an event, which is what BoundNote and NotesAt deliver.
    return note->GetEvent()->GetA();
}

// The note symbols (with events) starting exactly at the tick, in array order.
void NotesAt(const CScoreItemArray& array, int tick, std::vector<CSingleNoteItem*>& out)
{
    out.clear();
    auto [first, last] = array.equal_range(tick);
    for (auto it = first; it != last; ++it) {
        if (CSingleNoteItem* note = BoundNote(it->second))
            out.push_back(note);
    }
}

// The weight of a staff position for the stem of a chord or group: positive below the middle
// line, negative above it.
int StemWeight(int stepKey)
{
    // Keys -2, 1, 2, 3 and 6 weigh 5, 2, 1, -1 and -4. No key weighs 0, so a sum of 0 means that
    // the notes balance.
    if (stepKey < 1)
        return std::abs(stepKey) + 3;
    if (stepKey <= 2)
        return 3 - stepKey;
    return 2 - stepKey;
}

int RowOf(int length)
{
    // Negative when no row holds the length; MakeNoteSymbol then splits the note.
    return NoteValueTable::FindRow(length);
}

bool IsBeamable(const CAbstractScoreItem* item)
{
    return NoteValueTable::GetBeamCount(RowOf(item->GetLength())) > 0;
}

}  // namespace

// The song may be null: SetRange, FillRests and AddRepeatMarks test for it.
CNotationInterpreter::CNotationInterpreter(CNotationInterpretee& interpretee)
    : m_interpretee(interpretee), m_pSong(interpretee.GetSong())
{
}

CNotationInterpreter::~CNotationInterpreter() = default;

void CNotationInterpreter::SetRange(int from, int to)
{
    m_nFrom = from;
    // The end is held to the song's end but not below the start. With a song end of 7680, the
    // range 5760 to 9600 becomes 5760 to 7680, and 9600 to 11520 shrinks to the single tick 9600.
    m_nTo = std::max(m_pSong ? std::min(to, m_pSong->GetSongEnd()) : to, from);
    // Slurs left open by an earlier run point at symbols that may be gone.
    m_openSlurs.clear();
}

// Returns 1 when a part was interpreted or a repeat mark added, else 0, and marks the array as
// changed in the first case. Rests alone do not count.
int CNotationInterpreter::Run(CScoreItemArray& array)
{
    m_openSlurs.clear();
    int result = 0;
    if (const CMidiTrack* track = m_interpretee.GetTrack()) {
        for (const auto& entry : track->GetParts()) {
            const CPart* part = entry.second.get();
            if (GetPartClassCode(part) != 2 || part->GetEvents().empty())
                continue;
            result |= RunPart(part->GetEvents(), array);
        }
    }
    // Rests wait until the parts are done: a measure that is empty in one part may hold notes of
    // another.
    FillRests({m_nFrom, m_nTo}, array);
    if (AddRepeatMarks(array))
        result = 1;
    if (result)
        array.SetChanged(true);
    return result;
}

int CNotationInterpreter::RunPart(const CEventList& list, CScoreItemArray& array)
{
    if (list.empty())
        return 0;
    // Set for the length of this call: FindNoteAt and the tie lookup search it, and both test for
    // null outside a part.
    m_pCurrentList = &list;
    m_tripletEvents.clear();
    if (m_bMarkTriplets)
        MarkTriplets(list);
    InterpretList(array);
    m_pCurrentList = nullptr;
    return 1;
}

void CNotationInterpreter::MarkTriplets(const CEventList& list)
{
    // Only the range is interpreted, so only its notes need a mark.
    for (auto it = list.lower_bound(m_nFrom), last = list.upper_bound(m_nTo); it != last; ++it) {
        const CMidiEvent* note = AsMidi(it->second);
        if (!IsNote(note) || !m_interpretee.AcceptsNote(note))
            continue;
        const int length = note->GetLength();
        // Either the event's own attribute marks it, or its tick and its length must both fit a
        // triplet. The mark is kept in the set, so the song's event stays as it is.
        if (HasNoteAttribute7(note)
            || (TripletGrid::IsOnTripletGrid(note->GetTick(), length) && NoteValueTable::IsTripletRow(RowOf(length))))
            m_tripletEvents.insert(note);
    }
}

bool CNotationInterpreter::IsTripletEvent(const CMidiEvent* event) const
{
    return m_tripletEvents.count(event) != 0;
}

bool CNotationInterpreter::InterpretList(CScoreItemArray& array)
{
    const CEventList& list = *m_pCurrentList;
    for (auto it = list.lower_bound(m_nFrom), last = list.upper_bound(m_nTo); it != last; ++it) {
        CMidiEvent* event = AsMidi(it->second);
        if (!event)
            continue;
        switch (event->GetKind()) {
        case MEK_NOTE:
            if (m_interpretee.AcceptsNote(event))
                InterpretNote(event, array);
            break;
        case MEK_CONTROL_CHANGE:
            // Dynamics and crescendo signs are read from the attributes of this controller alone;
            // other controllers show nothing.
            if (event->GetA() != kExpressionController)
                break;
            // An event with several such attributes gets a symbol for each of them.
            for (const CAttribute& attribute : event->GetAttributes()) {
                if (attribute.GetType() == kAttributeDynamics)
                    m_interpretee.AddDynamicsItem(event, array);
                else if (attribute.GetType() == kAttributeCrescendo || attribute.GetType() == kAttributeDecrescendo)
                    m_interpretee.AddAccentItem(event, array);
            }
            break;
        case MEK_REST:
            // The lookup by event keeps a rest that already has a symbol from getting a second
            // one.
            if (!m_bSkipStoredRests && ShowsStoredRest(*event) && !array.FindItemOfEvent(event))
                m_interpretee.AddStoredRestItem(event, array);
            break;
        default:
            break;
        }
    }
    // The order of these passes matters. Overlaps of one pitch are cut first, then chords are
    // brought to one length, and then long notes are cut where others enter.
    TieEqualPitches(array);
    EqualizeChords(array);
    SplitUnderLaterNotes(array);
    // The cuts just made can put pieces of unequal length on one tick, so lengths are evened out
    // again before BuildChords stacks the notes.
    EqualizeChords(array);
    BuildChords(array);
    BeamGroups(array);
    // Comes after the beaming because open slurs keep pointers to note symbols, and beaming
    // replaces the symbols it groups.
    MarkAccidentalsAndSlurs(array);
    return true;
}

void CNotationInterpreter::InterpretNote(CMidiEvent* note, CScoreItemArray& array)
{
    // A note that an earlier note's bar-line cut took as its continuation is shown already.
    if (array.FindItemOfEvent(note))
        return;
    // True means that the note crossed a bar line and its tied pieces are filed; otherwise it is
    // still to be drawn whole.
    if (SplitAtBarLine(note, array))
        return;
    MakeNoteSymbol(note, array);
}

void CNotationInterpreter::MakeNoteSymbol(CMidiEvent* note, CScoreItemArray& array)
{
    const int length = note->GetLength();
    // A note without length gets no symbol.
    if (length < 1)
        return;
    if (NoteValueTable::FindRow(length) < 0) {
        // Longer than a whole note within one measure (5/4, 7/4): no single value holds it.
        std::vector<SPiece> pieces;
        AppendTiedValues(pieces, note, note->GetTick(), length);
        MakeTiedChain(pieces, array);
        return;
    }
    CSingleNoteItem* item = m_interpretee.AddNoteItem(note->GetTick(), length, note, array);
    if (!item)
        return;
    item->SetTripletMark(IsTripletEvent(note));
    // A first choice from the note alone; BuildChords and MakeBeamGroup replace it with a common
    // stem.
    item->SetStem(item->GetEventStem());
}

CMidiEvent* CNotationInterpreter::FindNoteAt(int tick, int key) const
{
    // Without a current part nothing is found. Otherwise the first accepted note in list order
    // that starts exactly on the tick wins.
    if (!m_pCurrentList)
        return nullptr;
    auto [first, last] = m_pCurrentList->equal_range(tick);
    for (auto it = first; it != last; ++it) {
        CMidiEvent* event = AsMidi(it->second);
        if (IsNote(event) && event->GetA() == key && m_interpretee.AcceptsNote(event))
            return event;
    }
    return nullptr;
}

bool CNotationInterpreter::SplitAtBarLine(CMidiEvent* note, CScoreItemArray& array)
{
    const int start = note->GetTick();
    // The last tick that sounds, not the end. In a measure of ticks 0 to 1919, a note at 1440 of
    // length 480 ends on 1919 and stays whole; one of length 960 ends on 2399 and is cut.
    const int last = start + std::max(note->GetLength() - 1, 0);
    const SMeasure first = GetMeasureAt(start);
    if (last <= first.Last())
        return false;
    const int barLine = first.End();
    // A note of the same key at the bar line continues this one: the rest of the sound is
    // that note's, and this note shows only up to the bar line.
    CMidiEvent* rest = note;
    // In that example 2399 - 1920 + 1 leaves 480 ticks after the bar line.
    int remaining = last - barLine + 1;
    // The continuation brings its own length, whatever was left of this note: one of 240 ticks
    // replaces the 480. Its pieces carry its event, which is how InterpretNote later sees that it
    // is shown.
    if (CMidiEvent* continuation = FindNoteAt(barLine, note->GetA())) {
        rest = continuation;
        remaining = continuation->GetLength();
    }
    std::vector<SPiece> pieces;
    AppendTiedValues(pieces, note, start, barLine - start);
    for (int tick = barLine; remaining > 0;) {
        // Measures are taken one at a time, so a long note is cut at each further bar line too,
        // even where the metre changes.
        const SMeasure measure = GetMeasureAt(tick);
        const int length = std::min(remaining, measure.End() - tick);
        AppendTiedValues(pieces, rest, tick, length);
        tick += length;
        remaining -= length;
    }
    MakeTiedChain(pieces, array);
    return true;
}

// Cuts a length into single note values laid end to end. The loop needs FirstTiedPiece to return
// at least 1 and no more than the length, or the pieces would not end where the note does.
void CNotationInterpreter::AppendTiedValues(std::vector<SPiece>& pieces, CMidiEvent* event, int tick, int length)
{
    while (length > 0) {
        const int piece = NoteValueTable::FirstTiedPiece(length);
        pieces.push_back({event, tick, piece});
        tick += piece;
        length -= piece;
    }
}

// The symbol comes back unfiled and unlinked, as a bare pointer: the caller has to file it with
// AddItem.
CSingleNoteItem* CNotationInterpreter::NewPiece(CMidiEvent* event, int tick, int length)
{
    std::unique_ptr<CSingleNoteItem> item = m_interpretee.NewNoteItem();
    if (!item)
        return nullptr;
    item->SetEvent(event);
    item->SetTick(tick);
    item->SetLength(length);
    item->SetTripletMark(IsTripletEvent(event));
    return item.release();
}

// Drops the triplet mark of an event once one of its pieces has a length that no triplet value
// holds. It follows the tie links, so pieces must be linked before the call to be reached.
void CNotationInterpreter::CheckTripletLength(CSingleNoteItem* piece)
{
    const CMidiEvent* event = piece->GetEvent();
    if (!piece->IsTripletNote() || !IsTripletEvent(event) || NoteValueTable::IsTripletRow(RowOf(piece->GetLength())))
        return;
    // Taken out of the set as well, so that pieces made later from this event start without the
    // mark.
    m_tripletEvents.erase(event);
    // Every piece of the event loses the mark, as the event would in the song.
    CSingleNoteItem* first = piece;
    while (first->GetPrevious() && first->GetPrevious()->GetEvent() == event)
        first = first->GetPrevious();
    for (CSingleNoteItem* p = first; p && p->GetEvent() == event; p = p->GetNext())
        p->SetTripletMark(false);
}

void CNotationInterpreter::MakeTiedChain(const std::vector<SPiece>& pieces, CScoreItemArray& array)
{
    CSingleNoteItem* previous = nullptr;
    for (const SPiece& piece : pieces) {
        CSingleNoteItem* item = NewPiece(piece.event, piece.tick, piece.length);
        if (!item)
            return;
        // Linked before CheckTripletLength, which walks back over these links to unmark the
        // earlier pieces of the event.
        if (previous) {
            previous->LinkNext(item);
            m_interpretee.OnNoteSplit(previous, item);
        }
        CheckTripletLength(item);
        item->SetStem(item->GetEventStem());
        m_interpretee.AddItem(item->GetTick(), item, array);
        previous = item;
    }
}

void CNotationInterpreter::TrimAndTie(CSingleNoteItem* first, int length1, CSingleNoteItem* second, int length2,
                                      CScoreItemArray& array)
{
    // Both symbols are taken out and filed anew, so a filed symbol and a fresh piece are treated
    // alike. In a chain the same piece may be the second of one call and the first of the next.
    for (auto [item, length] : {std::pair{first, length1}, std::pair{second, length2}}) {
        item->SetLength(length);
        // A piece made by a pass is not filed yet; Take then finds nothing.
        array.Take(item);
        CheckTripletLength(item);
        item->SetStem(item->GetEventStem());
        m_interpretee.AddItem(item->GetTick(), item, array);
    }
    // The tie is made once both have their final lengths and places.
    first->LinkNext(second);
}

void CNotationInterpreter::TieEqualPitches(CScoreItemArray& array)
{
    if (array.size() < 2)
        return;
    // Pairs are gathered first and cut afterwards, because TrimAndTie takes symbols out of the
    // array that this loop walks.
    std::vector<std::pair<CSingleNoteItem*, CSingleNoteItem*>> pairs;
    for (auto it = array.lower_bound(m_nFrom), last = array.upper_bound(m_nTo); it != last; ++it) {
        CSingleNoteItem* p = BoundNote(it->second);
        if (!p)
            continue;
        const CMidiEvent* event = p->GetEvent();
        const int pitch = event->GetA();
        // A tie in the song to a note of another pitch is no tie on the staff; the song keeps it.
        bool tiedForward = event->IsTied() && event->GetTieTo() != -1;
        // A partner that isn't in the current list leaves the tie standing; only a note found
        // there with another pitch cancels it.
        if (tiedForward && m_pCurrentList) {
            auto pos = m_pCurrentList->FindBySerial(event->GetTieTo());
            const CMidiEvent* partner = pos != m_pCurrentList->end() ? AsMidi(pos->second) : nullptr;
            if (IsNote(partner) && partner->GetA() != pitch)
                tiedForward = false;
        }
        // The search includes the end tick itself, where a tied partner would start.
        const int end = p->GetTick() + p->GetLength();
        for (auto q = array.upper_bound(p->GetTick()), stop = array.upper_bound(end); q != stop; ++q) {
            CSingleNoteItem* candidate = BoundNote(q->second);
            // The note's own pieces are chained already.
            if (!candidate || candidate->GetEvent() == event || Pitch(candidate) != pitch)
                continue;
            // For a note at 0 of length 480, an equal pitch at 240 is an overlap and is tied in
            // any case, while one at 480 needs the song's tie. The first match ends the search.
            if (tiedForward || candidate->GetTick() < end) {
                pairs.emplace_back(p, candidate);
                break;
            }
        }
    }
    // The earlier note is cut to end where the later one starts: 0 and 240 give it 240 ticks.
    for (auto [p, q] : pairs)
        TrimAndTie(p, q->GetTick() - p->GetTick(), q, q->GetLength(), array);
}

// Gives the notes that start together one length, that of the shortest, and carries on the longer
// ones as tied pieces. A chord can then be drawn with a single stem and value.
void CNotationInterpreter::EqualizeChords(CScoreItemArray& array)
{
    if (array.size() < 2)
        return;
    std::vector<CSingleNoteItem*> members;
    std::vector<std::pair<CSingleNoteItem*, CSingleNoteItem*>> ties;
    for (auto it = array.lower_bound(m_nFrom); it != array.end() && it->first <= m_nTo; it = array.upper_bound(it->first)) {
        const int tick = it->first;
        if (!IsGridTick(tick))
            continue;
        NotesAt(array, tick, members);
        if (members.size() < 2)
            continue;
        const int pitch = Pitch(members.front());
        // Notes of one pitch alone are no chord and keep their lengths.
        if (std::all_of(members.begin(), members.end(), [pitch](CSingleNoteItem* n) { return Pitch(n) == pitch; }))
            continue;
        std::stable_sort(members.begin(), members.end(),
                         [](CSingleNoteItem* a, CSingleNoteItem* b) { return a->GetLength() < b->GetLength(); });
        // With lengths 480 and 1200 at tick 0, the longer note is cut to 480 and its other 720
        // ticks follow as tied pieces from tick 480.
        const int shortest = members.front()->GetLength();
        if (shortest < 1)
            continue;
        ties.clear();
        for (CSingleNoteItem* member : members) {
            int excess = member->GetLength() - shortest;
            if (excess <= 0)
                continue;
            // Kept before the new ties are made, so that a note already tied onwards can be joined
            // to its old partner again.
            CSingleNoteItem* oldNext = member->GetNext();
            member->SetLength(shortest);
            int position = tick + shortest;
            CSingleNoteItem* previous = member;
            // The remainder as tied note values, none of it dropped.
            while (excess > 0) {
                const int length = NoteValueTable::FirstTiedPiece(excess);
                // A piece of this event with the same place and length may be filed already; it is
                // reused rather than doubled.
                auto found = array.FindByEvent(member->GetEvent(), position, length);
                CSingleNoteItem* piece = found != array.end() ? AsNoteItem(found->second) : nullptr;
                if (!piece) {
                    // A clone carries over the member's event and other data; just tick and length
                    // are set anew.
                    piece = static_cast<CSingleNoteItem*>(member->Clone().release());
                    piece->SetTick(position);
                    piece->SetLength(length);
                }
                ties.emplace_back(previous, piece);
                previous = piece;
                position += length;
                excess -= length;
            }
            // The old tie is renewed only if the partner starts exactly where the pieces stop.
            if (oldNext && oldNext->GetTick() == position)
                ties.emplace_back(previous, oldNext);
        }
        // The lengths are set by now. What TrimAndTie adds is the filing, the triplet check, the
        // stem and the link.
        for (auto [earlier, later] : ties)
            TrimAndTie(earlier, earlier->GetLength(), later, later->GetLength(), array);
    }
}

void CNotationInterpreter::SplitUnderLaterNotes(CScoreItemArray& array)
{
    if (array.size() < 2)
        return;
    // A copy of the pointers, since the cuts below refile symbols while the notes are being worked
    // through.
    std::vector<CSingleNoteItem*> notes;
    for (auto it = array.lower_bound(m_nFrom), last = array.upper_bound(m_nTo); it != last; ++it) {
        if (CSingleNoteItem* note = BoundNote(it->second))
            notes.push_back(note);
    }
    std::vector<int> cuts;
    std::vector<std::pair<CSingleNoteItem*, CSingleNoteItem*>> ties;
    for (CSingleNoteItem* p : notes) {
        const int end = p->GetTick() + p->GetLength();
        const int pitch = Pitch(p);
        cuts.clear();
        // Later notes that start while p still sounds.
        for (auto q = array.upper_bound(p->GetTick()), stop = array.lower_bound(end); q != stop; ++q) {
            const CSingleNoteItem* other = BoundNote(q->second);
            // Equal pitches are left to TieEqualPitches. The array runs in tick order, so
            // comparing with the last cut is enough to drop a second note on the same tick.
            if (other && IsGridTick(q->first) && Pitch(other) != pitch && (cuts.empty() || cuts.back() != q->first))
                cuts.push_back(q->first);
        }
        if (cuts.empty())
            continue;
        CSingleNoteItem* oldNext = p->GetNext();
        CSingleNoteItem* previous = p;
        ties.clear();
        // The pieces divide p's time at the cuts: each ends where the next begins, the last at
        // p's end.
        for (size_t i = 0; i < cuts.size(); ++i) {
            const int tick = cuts[i];
            // A note from 0 to 960 with others entering at 240 and 480 gets pieces of 240 ticks at
            // 240 and of 480 ticks at 480. The note itself is still uncut here; the first
            // TrimAndTie shortens it to 240.
            const int length = (i + 1 < cuts.size() ? cuts[i + 1] : end) - tick;
            auto found = array.FindByEvent(p->GetEvent(), tick, length);
            CSingleNoteItem* piece = found != array.end() ? AsNoteItem(found->second) : nullptr;
            if (!piece) {
                piece = static_cast<CSingleNoteItem*>(previous->Clone().release());
                piece->SetTick(tick);
                piece->SetLength(length);
            }
            ties.emplace_back(previous, piece);
            previous = piece;
        }
        // Joins the last piece to the note's former partner, if that one starts at the old end.
        if (oldNext && oldNext->GetTick() == end)
            ties.emplace_back(previous, oldNext);
        for (auto [earlier, later] : ties)
            TrimAndTie(earlier, later->GetTick() - earlier->GetTick(), later, later->GetLength(), array);
    }
}

int CNotationInterpreter::GetGroupStem(const std::vector<CSingleNoteItem*>& notes) const
{
    int sum = 0;
    for (const CSingleNoteItem* note : notes) {
        const int key = m_interpretee.GetStepKey(note->GetDisplayNote(), true);
        // A note without a staff step has no say in the direction.
        if (key != CStaffPitchMap::kNoStep)
            sum += StemWeight(key);
    }
    // 1 is stem down, 0 stem up, and a balance goes up. Keys -2 and 6 give 5 - 4 = 1, so up; keys
    // 1 and 6 give 2 - 4 = -2, so down.
    return sum < 0 ? 1 : 0;
}

// Puts heads one step apart on opposite sides of the stem, since they would overlap on one side.
// The notes must come sorted by staff position, because just neighbours are compared.
void CNotationInterpreter::PlaceChordHeads(const std::vector<CSingleNoteItem*>& sorted) const
{
    if (sorted.empty())
        return;
    std::vector<int> keys;
    keys.reserve(sorted.size());
    for (const CSingleNoteItem* note : sorted)
        keys.push_back(m_interpretee.GetStepKey(note->GetDisplayNote(), false));
    sorted.front()->SetValue32(0);
    for (size_t i = 1; i < sorted.size();) {
        // Keys 0, 1, 2, 3 give the values 0, 1, 0, 1: the head after a moved one goes back to the
        // normal side at once, and the loop skips it.
        if (std::abs(keys[i] - keys[i - 1]) == 1) {
            sorted[i]->SetValue32(1);
            if (i + 1 < sorted.size())
                sorted[i + 1]->SetValue32(0);
            i += 2;
            continue;
        }
        // Two heads on the same step are no clash of neighbours; the second keeps the value it
        // had.
        if (keys[i] != keys[i - 1])
            sorted[i]->SetValue32(0);
        ++i;
    }
}

void CNotationInterpreter::BuildChords(CScoreItemArray& array)
{
    std::vector<CSingleNoteItem*> members;
    for (auto it = array.lower_bound(m_nFrom); it != array.end() && it->first <= m_nTo; it = array.upper_bound(it->first)) {
        NotesAt(array, it->first, members);
        if (members.size() < 2)
            continue;
        const int stem = GetGroupStem(members);
        // Sorted so that the last member is the one farthest along the stem: the highest note with
        // the stem up, the lowest with it down.
        std::stable_sort(members.begin(), members.end(), [stem](CSingleNoteItem* a, CSingleNoteItem* b) {
            return stem ? a->GetDisplayNote() > b->GetDisplayNote() : a->GetDisplayNote() < b->GetDisplayNote();
        });
        // Notes 60, 64 and 67 with the stem up give anchor 67 and highest 67; with the stem down
        // the anchor is 60 and the highest still 67.
        const int anchor = members.back()->GetDisplayNote();
        const int highest = stem ? members.front()->GetDisplayNote() : members.back()->GetDisplayNote();
        for (CSingleNoteItem* member : members) {
            member->SetStem(stem);
            member->SetBeamState(true, anchor, highest);
        }
        // The last member carries the stem and draws its full glyph.
        members.back()->SetBeamState(false, anchor, highest);
        PlaceChordHeads(members);
    }
}

void CNotationInterpreter::BeamGroups(CScoreItemArray& array)
{
    // The runs are collected first: beaming replaces the symbols it groups.
    std::vector<CAbstractScoreItem*> items;
    for (auto it = array.lower_bound(m_nFrom), last = array.upper_bound(m_nTo); it != last; ++it)
        items.push_back(it->second);
    // Begins with one empty run, so that back() is valid from the start; endRun opens another only
    // when the last one has notes.
    std::vector<std::vector<CSingleNoteItem*>> runs(1);
    int runMeasure = -1;
    const auto endRun = [&runs]() {
        if (!runs.back().empty())
            runs.emplace_back();
    };
    for (CAbstractScoreItem* item : items) {
        // A rest breaks the run, whereas other symbols that are no notes, such as dynamics, are
        // passed over without breaking it.
        if (item->GetKind() == SIK_REST) {
            endRun();
            continue;
        }
        CSingleNoteItem* note = BoundNote(item);
        if (!note)
            continue;
        const SMeasure measure = GetMeasureAt(note->GetTick());
        // The last sounding tick is compared, not the end. With beats of 480, a note at 240 of
        // length 240 ends on 479, within its beat; its end, 480, would already count as the next
        // beat.
        const int lastTick = note->GetTick() + note->GetLength() - 1;
        if (measure.index != runMeasure)
            endRun();
        runMeasure = measure.index;
        // Only notes that start and end within one beat are beamed.
        if (note->GetLength() < 1 || measure.BeatStart(note->GetTick()) != measure.BeatStart(lastTick)) {
            endRun();
            continue;
        }
        runs.back().push_back(note);
    }
    for (const auto& run : runs) {
        if (run.size() >= 2)
            BeamRun(run, array);
    }
}

// Cuts a run into groups of adjoining beamable notes within one unit of time. The unit is chosen
// anew for each group from the notes still left, so a measure may mix both sizes.
void CNotationInterpreter::BeamRun(const std::vector<CSingleNoteItem*>& run, CScoreItemArray& array)
{
    const SMeasure measure = GetMeasureAt(run.front()->GetTick());
    std::vector<CSingleNoteItem*> group;
    for (size_t pos = 0; pos < run.size();) {
        // Half a 4/4 measure per group when the rest of the run holds only eighths and longer
        // values; a beat otherwise, in every metre.
        const bool eighthsOnly = std::all_of(run.begin() + long(pos), run.end(), [](const CSingleNoteItem* n) {
            const int row = RowOf(n->GetLength());
            return row == 7 || (row >= 0 && row < 5);
        });
        // Four eighths from the start of a 4/4 measure, at 0, 240, 480 and 720, share unit 0 of
        // 960 ticks and make one group. In 3/4 the unit is 480 and they make two pairs.
        const int unit = measure.numerator == 4 && measure.denominator == 4 && eighthsOnly ? 960 : 480;
        // A run may hold values without beams, such as a quarter that fills its beat. They are
        // stepped over here, and one that follows a group ends it.
        while (pos < run.size() && !IsBeamable(run[pos]))
            ++pos;
        if (pos == run.size())
            break;
        // Units count from the measure's start, so that a measure after an odd one groups alike.
        const auto unitIndex = [&](const CSingleNoteItem* n) { return (n->GetTick() - measure.start) / unit; };
        group.assign(1, run[pos]);
        const int index = unitIndex(run[pos]);
        for (++pos; pos < run.size(); ++pos) {
            const CSingleNoteItem* next = run[pos];
            const CSingleNoteItem* previous = group.back();
            // The next note must start where the last one ends, or on the same tick as a member of
            // the same chord; a gap ends the group.
            const bool follows = next->GetTick() == previous->GetTick() + previous->GetLength()
                || next->GetTick() == previous->GetTick();
            if (!follows || !IsBeamable(next) || unitIndex(next) != index)
                break;
            group.push_back(run[pos]);
        }
        // Several notes on one tick are just a chord; a beam needs two different ticks.
        if (group.size() >= 2 && group.front()->GetTick() != group.back()->GetTick())
            SplitBeamGroup(group, unit, array);
    }
}

void CNotationInterpreter::SplitBeamGroup(const std::vector<CSingleNoteItem*>& group, int unit, CScoreItemArray& array)
{
    std::vector<CSingleNoteItem*> plain, triplets;
    for (size_t i = 0; i < group.size(); ++i) {
        CSingleNoteItem* note = group[i];
        // The mark is enough for the group's first note; later ones must have a triplet length
        // too, or they count as plain.
        const bool triplet = note->IsTripletNote() && (i == 0 || NoteValueTable::IsTripletRow(RowOf(note->GetLength())));
        (triplet ? triplets : plain).push_back(note);
    }
    // A part with a single note is left unbeamed and keeps its own symbol.
    if (plain.size() >= 2)
        MakeBeamGroup(plain, unit, array);
    if (triplets.size() < 2)
        return;
    // Three notes of one value from a multiple of three such values make one triplet.
    const int measureStart = GetMeasureAt(triplets.front()->GetTick()).start;
    const auto tripletIndex = [measureStart](const CSingleNoteItem* n) {
        // Notes of 160 ticks make units of 480: those at 0, 160 and 320 have index 0, the one at
        // 480 has index 1. The lower bound of 1 keeps a zero length from dividing by zero.
        return (n->GetTick() - measureStart) / (3 * std::max(n->GetLength(), 1));
    };
    std::vector<CSingleNoteItem*> unitNotes;
    for (size_t i = 0; i < triplets.size();) {
        unitNotes.assign(1, triplets[i]);
        for (++i; i < triplets.size() && triplets[i]->GetLength() == unitNotes.front()->GetLength()
                  && tripletIndex(triplets[i]) == tripletIndex(unitNotes.front());
             ++i)
            unitNotes.push_back(triplets[i]);
        if (unitNotes.size() >= 2)
            MakeBeamGroup(unitNotes, unit, array);
    }
}

void CNotationInterpreter::MakeBeamGroup(const std::vector<CSingleNoteItem*>& group, int unit, CScoreItemArray& array)
{
    // Tested again because SplitBeamGroup may have left notes of a single tick in this share of a
    // wider group.
    if (group.front()->GetTick() == group.back()->GetTick())
        return;
    // One direction for the whole group, weighed over its notes, replaces the stems that
    // BuildChords chose per tick.
    const int stem = GetGroupStem(group);
    ReplaceByBeamGroup(group, array, [stem](CSingleNoteItem& note) {
        note.SetBeamState(true, note.GetDisplayNote(), note.GetDisplayNote());
        note.SetStem(stem);
    });
}

// Swaps the notes of a group for linked beamed ones. The replacements are built completely before
// the array or any tie is touched, so a failure halfway leaves the group as it was, unbeamed.
void CNotationInterpreter::ReplaceByBeamGroup(const std::vector<CSingleNoteItem*>& group, CScoreItemArray& array,
                                              const std::function<void(CSingleNoteItem&)>& prepare)
{
    std::unordered_map<CSingleNoteItem*, CSingleNoteItem*> replacement;
    std::vector<CSingleNoteItem*> fresh;
    CSingleNoteItem* previous = nullptr;
    for (CSingleNoteItem* member : group) {
        std::unique_ptr<CSingleNoteItem> made = m_interpretee.NewBeamedNoteItem();
        if (!made) {
            // These were not filed yet, so they are deleted here.
            for (CSingleNoteItem* item : fresh)
                delete item;
            return;
        }
        CSingleNoteItem* note = made.release();
        m_interpretee.CopyItemData(member, note);
        note->SetTripletMark(member->HasTripletMark());
        // Runs after the copy, which could otherwise overwrite the stem and beam state set here.
        prepare(*note);
        if (previous)
            m_interpretee.LinkBeamed(previous, note);
        previous = note;
        replacement[member] = note;
        fresh.push_back(note);
    }
    // A tie partner inside the group leads to its replacement; one outside, or null, stays as it
    // is.
    const auto mapped = [&replacement](CSingleNoteItem* item) {
        auto it = replacement.find(item);
        return it != replacement.end() ? it->second : item;
    };
    for (size_t i = 0; i < group.size(); ++i) {
        CSingleNoteItem* old = group[i];
        CSingleNoteItem* note = fresh[i];
        CSingleNoteItem* tiePrevious = old->GetPrevious();
        CSingleNoteItem* tieNext = old->GetNext();
        // Set raw so that one end of a tie changes at a time: the partner may be an old symbol
        // that is about to go.
        note->SetPreviousRaw(mapped(tiePrevious));
        note->SetNextRaw(mapped(tieNext));
        // A neighbour outside the group is turned to the new note, provided that it still points
        // at the old one.
        if (tiePrevious && !replacement.count(tiePrevious) && tiePrevious->GetNext() == old)
            tiePrevious->SetNextRaw(note);
        if (tieNext && !replacement.count(tieNext) && tieNext->GetPrevious() == old)
            tieNext->SetPreviousRaw(note);
    }
    for (CSingleNoteItem* old : group) {
        // Its links now belong to its replacement: it must not join its neighbours on the way out.
        old->SetPreviousRaw(nullptr);
        old->SetNextRaw(nullptr);
        array.Remove(old);
    }
    // Filed after the old symbols have gone, so that both never stand in the array together.
    for (CSingleNoteItem* note : fresh)
        m_interpretee.AddItem(note->GetTick(), note, array);
}

void CNotationInterpreter::MarkAccidentalsAndSlurs(CScoreItemArray& array)
{
    // Symbols whose accidental has been settled, so that the outer loop does not start a second
    // scan from them.
    std::unordered_set<const CSingleNoteItem*> handled;
    for (auto it = array.lower_bound(m_nFrom), last = array.upper_bound(m_nTo); it != last; ++it) {
        CSingleNoteItem* p = BoundNote(it->second);
        if (!p)
            continue;
        const int serial = p->GetEvent()->GetSerial();
        for (const CAttribute& attribute : p->GetEvent()->GetAttributes()) {
            if (attribute.GetType() != kAttributeSlur)
                continue;
            // A slur is known by the serials of its first and last notes, and both notes must
            // carry the attribute: the first one opens it, the last one finds it open and closes
            // it.
            const int start = attribute.GetX();
            const int end = attribute.GetY();
            const bool open = std::any_of(m_openSlurs.begin(), m_openSlurs.end(), [&](const SOpenSlur& slur) {
                return slur.startSerial == start && slur.endSerial == end;
            });
            if (!open) {
                // Seen for the first time on a note that isn't its start, the slur is ignored; its
                // beginning may lie before the range.
                if (start == serial)
                    m_openSlurs.push_back({start, end, p});
                continue;
            }
            // Closes each open slur that ends on this note, not just the one of the attribute at
            // hand.
            for (auto slur = m_openSlurs.begin(); slur != m_openSlurs.end();) {
                if (slur->endSerial == serial) {
                    p->SetSlurFrom(slur->note);
                    slur = m_openSlurs.erase(slur);
                } else {
                    ++slur;
                }
            }
        }
        // The scan starts from a symbol that shows a sign; notes without one need attention only
        // after such a sign.
        if ((!p->HasSharpOrFlat() && !p->HasNaturalSign()) || handled.count(p))
            continue;
        handled.insert(p);
        // The sign in force on this staff position until the bar line.
        int inForce = p->GetAccidental();
        bool sharpOrFlat = p->HasSharpOrFlat();
        // Compared by staff step rather than by pitch, because a sign holds for its line or space.
        const int step = m_interpretee.GetStepKey(p->GetDisplayNote(), false);
        const int measureLast = GetMeasureAt(p->GetTick()).Last();
        // Starts on the note's own tick, so other members of the same chord are covered too.
        for (auto q = array.lower_bound(p->GetTick()), stop = array.upper_bound(measureLast); q != stop; ++q) {
            CSingleNoteItem* other = BoundNote(q->second);
            if (!other || other == p || m_interpretee.GetStepKey(other->GetDisplayNote(), false) != step)
                continue;
            if (other->GetAccidental() == inForce) {
                other->SetSpelledByKey(true);
            } else {
                other->SetSpelledByKey(false);
                // After a sharp on a step, a note there without an accidental gets a natural sign,
                // which cancels the sharp.
                if (other->GetAccidental() == COneNoteItem::kNoAccidental && sharpOrFlat)
                    other->SetNaturalSign();
            }
            handled.insert(other);
            // The note just handled sets the state against which the next one on this step is
            // compared.
            inForce = other->GetAccidental();
            sharpOrFlat = other->HasSharpOrFlat();
        }
    }
}

// Renews the rests of the measures that the range touches, whole measures even where it covers a
// part of them. Without a song the end counts as 0 and nothing is filled.
void CNotationInterpreter::FillRests(std::pair<int, int> range, CScoreItemArray& array)
{
    const int songEnd = m_pSong ? m_pSong->GetSongEnd() : 0;
    const int lastIndex = GetMeasureAt(range.second).index;
    std::vector<CAbstractScoreItem*> automatic;
    for (SMeasure measure = GetMeasureAt(range.first); measure.index <= lastIndex; measure = GetMeasure(measure.index + 1)) {
        if (measure.start >= songEnd || measure.length < 1)
            break;
        bool content = false;
        automatic.clear();
        for (auto it = array.lower_bound(measure.start), last = array.upper_bound(measure.Last()); it != last; ++it) {
            CAbstractScoreItem* item = it->second;
            content = content || item->CallIsNoteKind();
            // A rest without an event is an automatic one. They are gathered here and removed
            // after the loop, which walks the same array.
            if (item->GetKind() == SIK_REST && !item->GetEvent())
                automatic.push_back(item);
        }
        // The rests made last time go; stored rests stay.
        for (CAbstractScoreItem* rest : automatic)
            array.Remove(rest);
        // Measures with notes have their gaps filled. Empty ones get measure rests, except when
        // the notes come from left input.
        if (content)
            CRestFiller(*this, array, measure).Fill();
        else if (!m_interpretee.IsFromLeftInput())
            AddMeasureRests(measure, array);
    }
}

// Lays rests end to end over the ticks first to last, both included, and returns the length of the
// last one, or 0 for an empty stretch. With make false it adds nothing and just works out that
// length.
int CNotationInterpreter::PlaceRests(int first, int last, int maximum, CScoreItemArray& array, bool make)
{
    int remaining = last - first + 1;
    // The maximum limits the first rest alone; later ones may take all that is left.
    int length = maximum > 0 ? std::min(maximum, remaining) : remaining;
    int position = first;
    int placed = 0;
    while (remaining > 0) {
        const SMeasure measure = GetMeasureAt(position);
        // A rest that starts off the beat may not pass the next beat: with beats of 480, one at
        // 120 is held to 360 ticks.
        if (!measure.IsOnBeat(position))
            length = std::min(length, measure.BeatStart(position) + measure.beat - position);
        length = NoteValueTable::FirstTiedPiece(std::max(length, 1));
        if (make) {
            // Without a symbol the flag is skipped, but the position still moves on.
            if (CRestItem* rest = m_interpretee.AddRestItem(position, length, array))
                rest->SetCollision(m_interpretee.IsFromLeftInput());
        }
        placed = length;
        position += length;
        remaining -= length;
        length = remaining;
    }
    return placed;
}

void CNotationInterpreter::AddMeasureRests(const SMeasure& measure, CScoreItemArray& array)
{
    for (auto it = array.lower_bound(measure.start), last = array.upper_bound(measure.Last()); it != last; ++it) {
        // FillRests has removed the automatic rests by now, so a rest found here is a stored one,
        // and the measure is left to it.
        if (it->second->GetKind() == SIK_REST)
            return;
    }
    int position = measure.start;
    for (int remaining = measure.length; remaining > 0;) {
        int length;
        // A 5/4 measure of 2400 ticks takes a whole rest of 1920 and then one of 480 for what is
        // left.
        if (remaining > NoteValueTable::kWholeTicks) {
            length = NoteValueTable::kWholeTicks;
        } else if (NoteValueTable::IsNominal(remaining)) {
            length = remaining;
        } else {
            const int row = NoteValueTable::FindRow(remaining);
            // After a plain value the next value down is its dotted half: take the plain one
            // below instead.
            const bool plain = row == 0 || row == 2 || row == 4 || row == 7 || row == 10;
            const int next = row + (plain ? 2 : 1);
            length = next < NoteValueTable::kRowCount ? NoteValueTable::kRows[next].nominal : remaining;
            // Keeps the rests from running past the measure's end, whichever row was chosen.
            length = std::min(length, remaining);
        }
        if (CRestItem* rest = m_interpretee.AddRestItem(position, length, array))
            rest->SetCollision(m_interpretee.IsFromLeftInput());
        position += length;
        remaining -= length;
    }
}

// Adds a symbol for the song's repeat marks within the range. True makes Run report a change even
// if the track has no notes to show.
bool CNotationInterpreter::AddRepeatMarks(CScoreItemArray& array)
{
    const CRepeatTrack* marks = m_pSong ? m_pSong->GetRepeatTrack() : nullptr;
    if (!marks)
        return false;
    bool any = false;
    const CEventList& list = marks->GetMarks();
    for (auto it = list.lower_bound(m_nFrom), last = list.upper_bound(m_nTo); it != last; ++it) {
        // The type test is what makes the static cast below valid.
        if (it->second->GetType() != EET_REPEAT)
            continue;
        m_interpretee.AddRepeatItem(static_cast<CRepeatEvent*>(it->second), array);
        any = true;
    }
    return any;
}
