#include "CNotationInterpreter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <queue>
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
#include "TiedValues.h"
#include "TripletGrid.h"

namespace {

constexpr int kAttributeDynamics = 2;
constexpr int kAttributeCrescendo = 3;
constexpr int kAttributeDecrescendo = 4;
constexpr int kAttributeSlur = 5;
constexpr int kExpressionController = 11;
// Measures the grouping passes take at a time.
constexpr int kPassMeasures = 4;
// How far ahead of the event at hand the walk over a list asks for events.
constexpr int kEventLookAhead = 8;

CMidiEvent* AsMidi(CMusicEvent* event)
{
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
    return note->GetEvent()->GetA();
}

// The note symbols (with events) of the tick group that starts at the entry, in array order;
// returns the first entry after the group.
CScoreItemArray::const_iterator NotesAt(const CScoreItemArray& array, CScoreItemArray::const_iterator it,
                                        std::vector<CSingleNoteItem*>& members)
{
    members.clear();
    for (const int tick = it->first; it != array.end() && it->first == tick; ++it) {
        if (CSingleNoteItem* note = BoundNote(it->second))
            members.push_back(note);
    }
    return it;
}

// The weight of a staff position for the stem of a chord or group: positive below the middle
// line, negative above it.
int StemWeight(int stepKey)
{
    if (stepKey < 1)
        return std::abs(stepKey) + 3;
    if (stepKey <= 2)
        return 3 - stepKey;
    return 2 - stepKey;
}

// Chords are small: an insertion sort keeps equal members in order and needs no buffer. A file
// may pile thousands of notes on one tick, where only a merge sort keeps to its share of time.
template <class Less>
void SortMembers(std::vector<CSingleNoteItem*>& members, Less less)
{
    constexpr size_t kInsertionSortMembers = 32;
    if (members.size() > kInsertionSortMembers) {
        std::stable_sort(members.begin(), members.end(), less);
        return;
    }
    for (size_t i = 1; i < members.size(); ++i) {
        for (size_t j = i; j > 0 && less(members[j], members[j - 1]); --j)
            std::swap(members[j], members[j - 1]);
    }
}

int RowOf(int length)
{
    return NoteValueTable::FindRow(length);
}

bool IsBeamable(const CAbstractScoreItem* item)
{
    return NoteValueTable::GetBeamCount(RowOf(item->GetLength())) > 0;
}

}  // namespace

CNotationInterpreter::CNotationInterpreter(CNotationInterpretee& interpretee)
    : m_interpretee(interpretee), m_pSong(interpretee.GetSong())
{
}

CNotationInterpreter::~CNotationInterpreter() = default;

const SMeasure& CNotationInterpreter::MeasureAt(int tick) const
{
    for (int i = 0; i < m_nKnownMeasures; ++i) {
        if (tick >= m_measures[i].start && tick < m_measures[i].End())
            return m_measures[i];
    }
    m_measures[1] = m_measures[0];
    m_measures[0] = GetMeasureAt(tick);
    m_nKnownMeasures = std::min(m_nKnownMeasures + 1, 2);
    return m_measures[0];
}

void CNotationInterpreter::SetRange(int from, int to)
{
    // The time signatures may have changed since the last run.
    m_nKnownMeasures = 0;
    m_continuations.clear();
    m_nFrom = from;
    m_nTo = std::max(m_pSong ? std::min(to, m_pSong->GetSongEnd()) : to, from);
    // Slurs left open by an earlier run point at symbols that may be gone.
    m_openSlurs.clear();
    m_nBeamTaken = m_nBeamLeft = 0;
    m_bBeamClass = m_interpretee.NewBeamedNoteItem() != nullptr;
}

int CNotationInterpreter::Run(CScoreItemArray& array)
{
    m_openSlurs.clear();
    std::vector<const CEventList*> lists;
    if (const CMidiTrack* track = m_interpretee.GetTrack()) {
        for (const auto& entry : track->GetParts()) {
            const CPart* part = entry.second.get();
            if (GetPartClassCode(part) == 2 && !part->GetEvents().empty())
                lists.push_back(&part->GetEvents());
        }
    }
    // With one part (the usual case) a measure's rests are final once its passes are done:
    // InterpretList makes them while the measure's symbols are at hand.
    m_bFillRestsInPasses = lists.size() == 1;
    int result = 0;
    for (const CEventList* list : lists)
        result |= RunPart(*list, array);
    if (!m_bFillRestsInPasses)
        FillRests({m_nFrom, m_nTo}, array);
    m_bFillRestsInPasses = false;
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
    m_pCurrentList = &list;
    m_endedTriplets.clear();
    InterpretList(array);
    m_pCurrentList = nullptr;
    return 1;
}

int CNotationInterpreter::RunOnlyPart(const CEventList& list, CScoreItemArray& array)
{
    // As in Run with one part: each measure's rests are made while its symbols are at hand.
    m_bFillRestsInPasses = true;
    const int result = RunPart(list, array);
    m_bFillRestsInPasses = false;
    if (!result)
        FillRests({m_nFrom, m_nTo}, array);
    return result;
}

bool CNotationInterpreter::IsTripletEvent(const CMidiEvent* event) const
{
    if (!IsNote(event))
        return false;
    const int length = event->GetLength();
    const bool triplet = (m_bMarkTriplets && NoteValueTable::IsTripletRow(RowOf(length))
                          && TripletGrid::IsOnTripletGrid(event->GetTick(), length, MeasureAt(event->GetTick())))
        || HasNoteAttribute7(event);
    // Asked of every piece made: the set of ended triplets (which grows over a run) only for a
    // triplet.
    return triplet && (m_endedTriplets.empty() || !m_endedTriplets.count(event));
}

bool CNotationInterpreter::InterpretList(CScoreItemArray& array)
{
    // The list is taken a few measures at a time, in order: the symbols of the events, then the
    // grouping passes over them, so that the symbols and events they read stay in the cache
    // from pass to pass. Nothing a pass joins reaches past the first tick after its measures (a
    // tie to a note on the next bar line): the events there get their symbols first.
    const CEventList& list = *m_pCurrentList;
    auto event = list.lower_bound(m_nFrom);
    const auto last = list.upper_bound(m_nTo);
    // The events of a staff merged from several tracks lie far apart in memory: the walk asks
    // for the ones a few places ahead while it reads the current one.
    auto ahead = event;
    for (int i = 0; i < kEventLookAhead && ahead != last; ++i)
        ++ahead;
    const std::pair<int, int> range{m_nFrom, m_nTo};
    for (int from = range.first; from <= range.second;) {
        const int to = std::min(GetMeasure(MeasureAt(from).index + kPassMeasures - 1).Last(), range.second);
        // Every symbol made or cut from here on lies within its event, at or after from: an
        // ended triplet that ends before is asked for no more, and the set stays small.
        std::erase_if(m_endedTriplets,
                      [from](const CMidiEvent* event) { return event->GetTick() + event->GetLength() <= from; });
        for (; event != last && event->first <= to + 1; ++event) {
            if (ahead != last) {
                __builtin_prefetch(ahead->second);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead->second) + 64);
                ++ahead;
            }
            InterpretEvent(event->second, array);
        }
        m_nFrom = from;
        m_nTo = to;
        m_pEntriesArray = nullptr;
        TieEqualPitches(array);
        EqualizeChords(array, nullptr);
        // Cuts under later notes make new chords to even out, only where they cut; without a
        // cut there are none.
        if (SplitUnderLaterNotes(array))
            EqualizeChords(array, &m_cutTicks);
        // Once every chord is even: its members are cut alike, and where no other note starts.
        CutAlongBeats(array);
        BuildChords(array);
        BeamGroups(array);
        MarkAccidentalsAndSlurs(array);
        m_pEntriesArray = nullptr;
        if (!m_crowded.ticks.empty())
            m_crowded = SCrowdedTicks();
        if (m_bFillRestsInPasses)
            FillRests({from, to}, array);
        from = to + 1;
    }
    m_nFrom = range.first;
    m_nTo = range.second;
    return true;
}

void CNotationInterpreter::InterpretEvent(CMusicEvent* item, CScoreItemArray& array)
{
    CMidiEvent* event = AsMidi(item);
    if (!event)
        return;
    switch (event->GetKind()) {
    case MEK_NOTE:
        if (m_interpretee.AcceptsNote(event))
            InterpretNote(event, array);
        break;
    case MEK_CONTROL_CHANGE:
        if (event->GetA() != kExpressionController)
            break;
        for (const CAttribute& attribute : event->GetAttributes()) {
            if (attribute.GetType() == kAttributeDynamics)
                m_interpretee.AddDynamicsItem(event, array);
            else if (attribute.GetType() == kAttributeCrescendo || attribute.GetType() == kAttributeDecrescendo)
                m_interpretee.AddAccentItem(event, array);
        }
        break;
    case MEK_REST:
        if (!m_bSkipStoredRests && ShowsStoredRest(*event) && !array.FindItemOfEvent(event))
            m_interpretee.AddStoredRestItem(event, array);
        break;
    default:
        break;
    }
}

void CNotationInterpreter::InterpretNote(CMidiEvent* note, CScoreItemArray& array)
{
    // A note that an earlier note's bar-line cut took as its continuation is shown already. Each
    // event comes here once a run: its entry is done with, and the set stays small.
    if (!m_continuations.empty() && m_continuations.erase(note))
        return;
    if (SplitAtBarLine(note, array))
        return;
    MakeNoteSymbol(note, array);
}

void CNotationInterpreter::MakeNoteSymbol(CMidiEvent* note, CScoreItemArray& array)
{
    // Up to the tick limit, as SplitAtBarLine shows a note.
    const int length = std::min(note->GetLength(), g_nOpenEndTick - note->GetTick());
    if (length < 1)
        return;
    const SMeasure& measure = MeasureAt(note->GetTick());
    if (NoteValueTable::FindRow(length) < 0) {
        // Longer than a whole note within one measure (5/4, 7/4): no single value holds it. A
        // length on the grid that is no value (1.25 beats) is one symbol until CutAlongBeats.
        std::vector<SPiece> pieces;
        AppendTiedValues(pieces, note, note->GetTick(), length);
        MakeTiedChain(pieces, array);
        return;
    }
    // A note that a beam may take (a short value within one beat) is made of the beam group's
    // class at once while beams take most such notes: the beam pass then links it where it
    // stands, and gives a plain note to one it leaves alone. Where beams leave most of them
    // (short notes among chords of other lengths), it is made plain and stands in for one of
    // that class, as the pieces cut from it do: the beam pass then copies only those it takes.
    const bool beamable = NoteValueTable::GetBeamCount(RowOf(length)) > 0
        && measure.PulseStart(note->GetTick()) == measure.PulseStart(note->GetTick() + length - 1);
    const bool standIn = beamable && m_bBeamClass && m_nBeamLeft > m_nBeamTaken;
    CSingleNoteItem* item = beamable && !standIn ? m_interpretee.AddBeamableNoteItem(note->GetTick(), length, note, array)
                                                 : m_interpretee.AddNoteItem(note->GetTick(), length, note, array);
    if (!item)
        return;
    item->SetBeamStandIn(standIn);
    item->SetTripletMark(IsTripletEvent(note));
    item->SetStem(item->GetEventStem());
}

CMidiEvent* CNotationInterpreter::FindNoteAt(int tick, int key) const
{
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
    // Nothing shows past the tick limit, where no measure starts any more: a note that runs on
    // past it (a song file may hold one) shows up to it.
    const int start = note->GetTick();
    const int last = std::min(start + std::max(note->GetLength() - 1, 0), g_nOpenEndTick - 1);
    const SMeasure first = MeasureAt(start);
    if (last <= first.Last())
        return false;
    const int barLine = first.End();
    // A note of the same key at the bar line continues this one: the rest of the sound is
    // that note's, and this note shows only up to the bar line.
    CMidiEvent* rest = note;
    int remaining = last - barLine + 1;
    if (CMidiEvent* continuation = FindNoteAt(barLine, note->GetA())) {
        rest = continuation;
        remaining = std::min(continuation->GetLength(), g_nOpenEndTick - barLine);
        m_continuations.insert(continuation);
    }
    std::vector<SPiece> pieces;
    AppendTiedValues(pieces, note, start, barLine - start);
    for (int tick = barLine; remaining > 0;) {
        const SMeasure& measure = MeasureAt(tick);
        const int length = std::min(remaining, measure.End() - tick);
        AppendTiedValues(pieces, rest, tick, length);
        tick += length;
        remaining -= length;
    }
    MakeTiedChain(pieces, array);
    return true;
}

void CNotationInterpreter::AppendTiedValues(std::vector<SPiece>& pieces, CMidiEvent* event, int tick, int length)
{
    for (int piece : TiedLengths(tick, length)) {
        pieces.push_back({event, tick, piece});
        tick += piece;
    }
}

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

void CNotationInterpreter::CheckTripletLength(CSingleNoteItem* piece)
{
    const CMidiEvent* event = piece->GetEvent();
    if (!piece->IsTripletNote() || !IsTripletEvent(event) || NoteValueTable::IsTripletRow(RowOf(piece->GetLength())))
        return;
    m_endedTriplets.insert(event);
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

CSingleNoteItem* CNotationInterpreter::PieceOf(const CSingleNoteItem& note, int tick, int length, CScoreItemArray& array,
                                              CScoreItemArray::const_iterator& near)
{
    CScoreItemArray::const_iterator after;
    CScoreItemArray::const_iterator found;
    if (m_crowded.ticks.empty()) {
        size_t walked = 0;
        found = array.FindByEvent(note.GetEvent(), tick, length, after, near, walked);
        if (walked > kCrowdedTick)
            IndexCrowdedTick(array, tick);
    } else {
        found = FindPiece(note.GetEvent(), tick, length, array, after, near);
    }
    if (found != array.end())
        near = found;
    if (CSingleNoteItem* piece = found != array.end() ? AsNoteItem(found->second) : nullptr)
        return piece;
    // A piece of a note of the beam group's class is of that class too. Few such pieces end in a
    // beam group, and the beam pass would have to make every other one plain again: within the
    // passes' measures a piece is made plain at once and stands in for one of that class until
    // then (MakeBeamGroup, MakeUnbeamedNotesPlain).
    const bool beamClass = IsUnlinkedBeamNote(note) || note.IsBeamStandIn();
    const bool standIn = beamClass && tick >= m_nFrom && tick <= m_nTo;
    CSingleNoteItem* piece = note.CopyAsClass(beamClass && !standIn).release();
    piece->SetBeamStandIn(standIn);
    piece->SetTick(tick);
    piece->SetLength(length);
    const bool known = !m_crowded.ticks.empty() && m_crowded.array == &array && m_crowded.edits == array.GetEditCount();
    near = array.Insert(tick, piece, after);
    if (known) {
        // Filed after the tick's other entries, as the index lists them.
        if (auto crowded = m_crowded.ticks.find(tick); crowded != m_crowded.ticks.end())
            crowded->second[piece->GetEvent()].push_back(near);
        m_crowded.edits = array.GetEditCount();
    }
    return piece;
}

CScoreItemArray::const_iterator CNotationInterpreter::FindPiece(const CMidiEvent* event, int tick, int length,
                                                                const CScoreItemArray& array,
                                                                CScoreItemArray::const_iterator& after,
                                                                CScoreItemArray::const_iterator near)
{
    if (!m_crowded.ticks.empty()) {
        if (m_crowded.array != &array || m_crowded.edits != array.GetEditCount())
            m_crowded = SCrowdedTicks();
        else if (const auto crowded = m_crowded.ticks.find(tick); crowded != m_crowded.ticks.end()) {
            if (const auto entries = crowded->second.find(event); entries != crowded->second.end()) {
                for (CScoreItemArray::const_iterator entry : entries->second) {
                    if (entry->second->GetEvent() == event && entry->second->GetLength() == length)
                        return entry;
                }
            }
            after = array.upper_bound(tick);
            return array.end();
        }
    }
    size_t walked = 0;
    const auto found = array.FindByEvent(event, tick, length, after, near, walked);
    if (walked > kCrowdedTick)
        IndexCrowdedTick(array, tick);
    return found;
}

void CNotationInterpreter::IndexCrowdedTick(const CScoreItemArray& array, int tick)
{
    if (m_crowded.ticks.empty()) {
        m_crowded.array = &array;
        m_crowded.edits = array.GetEditCount();
    }
    auto& byEvent = m_crowded.ticks[tick];
    for (auto [it, last] = array.equal_range(tick); it != last; ++it)
        byEvent[it->second->GetEvent()].push_back(it);
}

void CNotationInterpreter::TrimAndTie(CSingleNoteItem* first, int length1, CSingleNoteItem* second, int length2)
{
    // Both are filed already and keep their ticks: only lengths, stems and the tie change.
    for (auto [item, length] : {std::pair{first, length1}, std::pair{second, length2}}) {
        item->SetLength(length);
        CheckTripletLength(item);
        item->SetStem(item->GetEventStem());
    }
    first->LinkNext(second);
}

const std::vector<int>& CNotationInterpreter::TiedLengths(int tick, int length)
{
    std::vector<int>& lengths = m_lengthScratch;
    lengths.clear();
    const SMeasure& measure = MeasureAt(tick);
    // A piece that one symbol may show keeps its length until CutAlongBeats cuts it where no
    // other note starts: a cut made now would start a note that the passes cut others under.
    if (NoteValueTable::FindRow(length) >= 0 && TiedValues::IsCutAlongBeats(measure, tick, length))
        lengths.push_back(length);
    else
        TiedValues::Append(measure, tick, length, lengths);
    return lengths;
}

void CNotationInterpreter::CutAlongBeats(CScoreItemArray& array)
{
    struct SCut {
        CSingleNoteItem* note;
        int held;
        bool takesFollowers;
    };
    std::vector<SCut> notes;
    std::vector<CSingleNoteItem*>& followers = m_followerScratch;
    std::vector<CSingleNoteItem*>& taken = m_takenScratch;
    taken.clear();
    for (CScoreItemArray::const_iterator entry : PassEntries(array)) {
        // The grid first: a length off it needs no measure.
        CSingleNoteItem* note = BoundNote(entry->second);
        if (!note || note->GetLength() % TiedValues::kGrid != 0)
            continue;
        // A symbol that an earlier held note's values take the place of.
        if (!taken.empty() && std::find(taken.begin(), taken.end(), note) != taken.end())
            continue;
        const SMeasure& measure = MeasureAt(note->GetTick());
        const int held = HeldLength(*note, measure);
        if (TiedValues::IsCutAlongBeats(measure, note->GetTick(), note->GetLength())
            || (held > note->GetLength() && TiedValues::IsCutAlongBeats(measure, note->GetTick(), held))) {
            const bool takesFollowers = held > note->GetLength() && HeldFollowers(*note, held, followers);
            if (takesFollowers)
                taken.insert(taken.end(), followers.begin(), followers.end());
            notes.push_back({note, held, takesFollowers});
        }
    }
    std::vector<int> lengths;
    std::vector<std::pair<CSingleNoteItem*, CSingleNoteItem*>> ties;
    std::vector<std::pair<int, CMidiEvent*>> owners;
    for (auto [note, held, takesFollowers] : notes) {
        const int tick = note->GetTick();
        const int length = note->GetLength();
        lengths.clear();
        owners.clear();
        CSingleNoteItem* oldNext = note->GetNext();
        int end = tick + length;
        if (takesFollowers && HeldFollowers(*note, held, followers)) {
            // The held sound's values stand for the pieces the song tied on within it: each
            // value after the first is a symbol of the piece it ends in, and the followers'
            // symbols go.
            TiedValues::Append(MeasureAt(tick), tick, held, lengths);
            for (CSingleNoteItem* follower : followers)
                owners.emplace_back(follower->GetTick(), follower->GetEvent());
            oldNext = followers.back()->GetNext();
            for (CSingleNoteItem* follower : followers)
                array.Remove(follower);
            end = tick + held;
        } else {
            TiedValues::AppendHeld(MeasureAt(tick), tick, length, held, lengths);
        }
        if (lengths.size() < 2)
            continue;
        CSingleNoteItem* previous = note;
        CScoreItemArray::const_iterator near = array.end();
        ties.clear();
        int position = tick + lengths.front();
        for (size_t k = 1; k < lengths.size(); ++k) {
            CSingleNoteItem* piece = PieceOf(*previous, position, lengths[k], array, near);
            CMidiEvent* owner = note->GetEvent();
            for (auto [start, event] : owners)
                if (start < position + lengths[k])
                    owner = event;
            if (piece->GetEvent() != owner) {
                // Binding moves a symbol to its event's tick and length: the piece keeps its own.
                // The crowded ticks' index knows the piece by its old event.
                m_crowded.array = nullptr;
                piece->SetEvent(owner);
                piece->SetTick(position);
                piece->SetLength(lengths[k]);
            }
            ties.emplace_back(previous, piece);
            previous = piece;
            position += lengths[k];
        }
        if (oldNext && oldNext->GetTick() == end)
            ties.emplace_back(previous, oldNext);
        for (auto [earlier, later] : ties)
            TrimAndTie(earlier, later->GetTick() - earlier->GetTick(), later, later->GetLength());
    }
    if (!taken.empty())
        m_pEntriesArray = nullptr;
}

bool CNotationInterpreter::HeldFollowers(const CSingleNoteItem& note, int held, std::vector<CSingleNoteItem*>& out)
{
    out.clear();
    const int tick = note.GetTick();
    const int end = tick + note.GetLength();
    std::vector<int>& lengths = m_lengthScratch;
    lengths.clear();
    TiedValues::Append(MeasureAt(tick), tick, held, lengths);
    bool crosses = false;
    for (int position = tick; int piece : lengths) {
        crosses = crosses || (position < end && position + piece > end);
        position += piece;
    }
    if (!crosses)
        return false;
    // Each piece the song tied on shows as one symbol from its own tick, one after the other;
    // where a later note has cut one, its symbols keep to their own values.
    for (CSingleNoteItem* follower = note.GetNext(); follower && follower->GetTick() < tick + held; follower = follower->GetNext()) {
        const CMidiEvent* event = follower->GetEvent();
        const int expected = out.empty() ? end : out.back()->GetTick() + out.back()->GetLength();
        if (!event || event == note.GetEvent() || follower->GetTick() != event->GetTick() || follower->GetTick() != expected
            || follower->GetTick() + follower->GetLength() > tick + held) {
            out.clear();
            return false;
        }
        out.push_back(follower);
    }
    if (out.empty() || out.back()->GetTick() + out.back()->GetLength() != tick + held) {
        out.clear();
        return false;
    }
    // Every piece keeps a symbol: a value after the first is a symbol of the piece its last
    // tick lies in, and each follower must be that of one.
    size_t shown = 0;
    int position = tick + lengths.front();
    for (size_t k = 1; k < lengths.size(); ++k) {
        position += lengths[k];
        size_t owner = 0;
        while (owner < out.size() && out[owner]->GetTick() < position)
            ++owner;
        if (owner == shown + 1)
            shown = owner;
    }
    if (shown != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

int CNotationInterpreter::HeldLength(const CSingleNoteItem& note, const SMeasure& measure) const
{
    // Only a compound metre writes a note by where its sound ends; only the last symbol of an
    // event goes on into the piece the song ties it to.
    const CMidiEvent* event = note.GetEvent();
    int end = note.GetTick() + note.GetLength();
    if (!measure.IsCompound() || !m_pCurrentList || !event || end != event->GetTick() + event->GetLength())
        return note.GetLength();
    const int key = event->GetA();
    // The pieces the song made of one held note follow each other, each tied to the next; a
    // chain that loops back is followed no further than the measure.
    while (end < measure.End() && event->IsTied() && event->GetTieTo() != -1) {
        auto pos = m_pCurrentList->FindBySerial(event->GetTieTo());
        const CMidiEvent* next = pos != m_pCurrentList->end() ? AsMidi(pos->second) : nullptr;
        if (!IsNote(next) || next->GetA() != key || next->GetTick() != end || next->GetLength() < 1)
            break;
        event = next;
        end += next->GetLength();
    }
    return std::min(end, measure.End()) - note.GetTick();
}

void CNotationInterpreter::TieEqualPitches(CScoreItemArray& array)
{
    if (array.size() < 2)
        return;
    // The notes of the measures and those after them up to the last end among them, in array
    // order: each note looks ahead over its own length, which in a dense chord-filled texture
    // walks the tree over the same symbols again and again; a list is quicker to walk.
    std::vector<STieNote>& notes = m_tieScratch;
    notes.clear();
    int reach = m_nTo;
    size_t own = 0;
    for (auto it = array.lower_bound(m_nFrom); it != array.end() && it->first <= reach; ++it) {
        CSingleNoteItem* note = BoundNote(it->second);
        if (!note)
            continue;
        if (it->first <= m_nTo) {
            reach = std::max(reach, note->GetTick() + note->GetLength());
            own = notes.size() + 1;
        }
        notes.push_back({note, it->first, Pitch(note)});
    }
    // A note walks the notes after it that start while it sounds. Where that walk grows long (a
    // file may pile thousands of notes of one key on one tick, and each would walk all the
    // others), it looks only at the later notes of its pitch instead, stepping over those at its
    // own tick at once: links made once for the pass. Pitches share a slot by their low seven
    // bits, as MIDI keys never do; a candidate's own pitch decides.
    constexpr size_t kNone = SIZE_MAX;
    std::vector<size_t>& nextSame = m_tieNextSame;
    std::vector<size_t>& nextLater = m_tieNextLater;
    nextSame.clear();
    const auto link = [&]() {
        nextSame.assign(notes.size(), kNone);
        nextLater.assign(notes.size(), kNone);
        std::array<size_t, 128> following;
        following.fill(kNone);
        for (size_t i = notes.size(); i-- > 0;) {
            const size_t slot = size_t(notes[i].pitch) & 0x7F;
            const size_t j = following[slot];
            nextSame[i] = j;
            nextLater[i] = j == kNone || notes[j].tick > notes[i].tick ? j : nextLater[j];
            following[slot] = i;
        }
    };
    std::vector<std::pair<CSingleNoteItem*, CSingleNoteItem*>> pairs;
    for (size_t i = 0; i < own; ++i) {
        CSingleNoteItem* p = notes[i].note;
        const CMidiEvent* event = p->GetEvent();
        const int pitch = notes[i].pitch;
        // A tie in the song to a note of another pitch is no tie on the staff; the song keeps it.
        bool tiedForward = event->IsTied() && event->GetTieTo() != -1;
        if (tiedForward && m_pCurrentList) {
            auto pos = m_pCurrentList->FindBySerial(event->GetTieTo());
            const CMidiEvent* partner = pos != m_pCurrentList->end() ? AsMidi(pos->second) : nullptr;
            if (IsNote(partner) && partner->GetA() != pitch)
                tiedForward = false;
        }
        const int end = p->GetTick() + p->GetLength();
        // The candidate taken: found, kNone for none, or not yet known when the walk grew long.
        size_t taken = kNone;
        bool walked = true;
        size_t j = i + 1;
        for (; j < notes.size() && notes[j].tick <= end; ++j) {
            if (j - i > kLongWalk) {
                walked = false;
                break;
            }
            const STieNote& candidate = notes[j];
            // The note's own pieces are chained already.
            if (candidate.tick <= p->GetTick() || candidate.pitch != pitch || candidate.note->GetEvent() == event)
                continue;
            if (tiedForward || candidate.note->GetTick() < end) {
                taken = j;
                break;
            }
        }
        if (!walked) {
            if (nextSame.empty())
                link();
            j = nextLater[i];
            while (j != kNone && notes[j].tick <= p->GetTick())
                j = nextLater[j];
            for (; j != kNone && notes[j].tick <= end; j = nextSame[j]) {
                const STieNote& candidate = notes[j];
                if (candidate.pitch != pitch || candidate.note->GetEvent() == event)
                    continue;
                // Without a tie in the song only a note that starts while this one sounds takes
                // it; the candidates after this one start no earlier.
                if (tiedForward || candidate.note->GetTick() < end)
                    taken = j;
                break;
            }
        }
        if (taken != kNone)
            pairs.emplace_back(p, notes[taken].note);
    }
    for (auto [p, q] : pairs)
        TrimAndTie(p, q->GetTick() - p->GetTick(), q, q->GetLength());
}

void CNotationInterpreter::EqualizeChords(CScoreItemArray& array, const std::vector<int>* ticks)
{
    if (array.size() < 2)
        return;
    std::vector<CSingleNoteItem*> members;
    std::vector<std::pair<CSingleNoteItem*, CSingleNoteItem*>> ties;
    // With ticks given, only the chords at them and at the remainders cut from those: every
    // other chord of the measures is even already, and would be passed over here.
    std::priority_queue<int, std::vector<int>, std::greater<int>> pending;
    if (ticks) {
        for (int tick : *ticks)
            pending.push(tick);
    }
    int done = m_nFrom - 1;
    for (auto it = array.lower_bound(m_nFrom); it != array.end() && it->first <= m_nTo;) {
        if (ticks) {
            while (!pending.empty() && pending.top() <= done)
                pending.pop();
            if (pending.empty())
                break;
            it = array.lower_bound(pending.top());
            if (it == array.end() || it->first > m_nTo)
                break;
        }
        const int tick = it->first;
        done = tick;
        // Every entry before the chord's first lies before its tick: the pieces' searches start
        // there and then at the piece cut last.
        CScoreItemArray::const_iterator near = it;
        it = NotesAt(array, it, members);
        if (!IsGridTick(tick) || members.size() < 2)
            continue;
        const int pitch = Pitch(members.front());
        if (std::all_of(members.begin(), members.end(), [pitch](CSingleNoteItem* n) { return Pitch(n) == pitch; }))
            continue;
        SortMembers(members, [](CSingleNoteItem* a, CSingleNoteItem* b) { return a->GetLength() < b->GetLength(); });
        const int shortest = members.front()->GetLength();
        if (shortest < 1)
            continue;
        ties.clear();
        for (CSingleNoteItem* member : members) {
            int excess = member->GetLength() - shortest;
            if (excess <= 0)
                continue;
            CSingleNoteItem* oldNext = member->GetNext();
            member->SetLength(shortest);
            int position = tick + shortest;
            CSingleNoteItem* previous = member;
            // The remainder as tied note values, none of it dropped.
            for (int length : TiedLengths(position, excess)) {
                CSingleNoteItem* piece = PieceOf(*member, position, length, array, near);
                if (ticks)
                    pending.push(position);
                ties.emplace_back(previous, piece);
                previous = piece;
                position += length;
            }
            if (oldNext && oldNext->GetTick() == position)
                ties.emplace_back(previous, oldNext);
        }
        if (ties.empty())
            continue;
        for (auto [earlier, later] : ties)
            TrimAndTie(earlier, earlier->GetLength(), later, later->GetLength());
        // The remainders may form chords of their own before the next tick that was there.
        it = array.upper_bound(tick);
    }
}

bool CNotationInterpreter::SplitUnderLaterNotes(CScoreItemArray& array)
{
    if (array.size() < 2)
        return false;
    bool split = false;
    // The notes as they stand before the pass, in order; the cuts are where they start.
    struct SNote {
        CSingleNoteItem* note;
        int tick;
        int pitch;
        // The pass only adds entries: this one stays where it is.
        CScoreItemArray::const_iterator entry;
    };
    std::vector<SNote> notes;
    for (auto it = array.lower_bound(m_nFrom), last = array.upper_bound(m_nTo); it != last; ++it) {
        if (CSingleNoteItem* note = BoundNote(it->second))
            notes.push_back({note, it->first, Pitch(note), it});
    }
    // A note walks the notes after it that start while it sounds. Where that walk grows long (a
    // file may pile thousands of notes on one tick, and each would walk all the others), it walks
    // the later ticks instead, the notes of each tick taken as one, made once for the pass: the
    // notes of a tick follow each other.
    std::vector<STickPitches>& ticks = m_tickScratch;
    ticks.clear();
    const auto groupTicks = [&]() {
        for (const SNote& n : notes) {
            if (ticks.empty() || ticks.back().tick != n.tick)
                ticks.push_back({n.tick, n.pitch, false});
            else if (n.pitch != ticks.back().pitch)
                ticks.back().mixed = true;
        }
    };
    std::vector<int> cuts;
    std::vector<std::pair<CSingleNoteItem*, CSingleNoteItem*>> ties;
    m_cutTicks.clear();
    for (size_t i = 0; i < notes.size(); ++i) {
        CSingleNoteItem* p = notes[i].note;
        const int end = p->GetTick() + p->GetLength();
        cuts.clear();
        // Later notes of another pitch that start while p still sounds.
        bool walked = true;
        for (size_t j = i + 1; j < notes.size() && notes[j].tick < end; ++j) {
            if (j - i > kLongWalk) {
                walked = false;
                break;
            }
            const int tick = notes[j].tick;
            if (tick > notes[i].tick && IsGridTick(tick) && notes[j].pitch != notes[i].pitch
                && (cuts.empty() || cuts.back() != tick))
                cuts.push_back(tick);
        }
        if (!walked) {
            if (ticks.empty())
                groupTicks();
            cuts.clear();
            const auto later = std::upper_bound(ticks.begin(), ticks.end(), notes[i].tick,
                                                [](int tick, const STickPitches& t) { return tick < t.tick; });
            for (auto t = later; t != ticks.end() && t->tick < end; ++t) {
                if (IsGridTick(t->tick) && (t->mixed || t->pitch != notes[i].pitch))
                    cuts.push_back(t->tick);
            }
        }
        if (cuts.empty())
            continue;
        // The chords that may now be uneven: p's, shorter now, and those the pieces join.
        m_cutTicks.push_back(notes[i].tick);
        m_cutTicks.insert(m_cutTicks.end(), cuts.begin(), cuts.end());
        CSingleNoteItem* oldNext = p->GetNext();
        CSingleNoteItem* previous = p;
        CScoreItemArray::const_iterator near = notes[i].entry;
        ties.clear();
        // The pieces divide p's time at the cuts: each ends where the next begins, the last at
        // p's end.
        for (size_t k = 0; k < cuts.size(); ++k) {
            const int tick = cuts[k];
            const int length = (k + 1 < cuts.size() ? cuts[k + 1] : end) - tick;
            CSingleNoteItem* piece = PieceOf(*previous, tick, length, array, near);
            ties.emplace_back(previous, piece);
            previous = piece;
        }
        if (oldNext && oldNext->GetTick() == end)
            ties.emplace_back(previous, oldNext);
        for (auto [earlier, later] : ties)
            TrimAndTie(earlier, later->GetTick() - earlier->GetTick(), later, later->GetLength());
        split = true;
    }
    return split;
}

int CNotationInterpreter::GetGroupStem(const std::vector<CSingleNoteItem*>& notes) const
{
    int sum = 0;
    for (const CSingleNoteItem* note : notes) {
        const int key = m_interpretee.GetStepKey(note->GetDisplayNote(), true);
        if (key != CStaffPitchMap::kNoStep)
            sum += StemWeight(key);
    }
    return sum < 0 ? 1 : 0;
}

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
        if (std::abs(keys[i] - keys[i - 1]) == 1) {
            sorted[i]->SetValue32(1);
            if (i + 1 < sorted.size())
                sorted[i + 1]->SetValue32(0);
            i += 2;
            continue;
        }
        if (keys[i] != keys[i - 1])
            sorted[i]->SetValue32(0);
        ++i;
    }
}

const std::vector<CScoreItemArray::const_iterator>& CNotationInterpreter::PassEntries(const CScoreItemArray& array)
{
    // Kept while the passes' measures, the array and its size stay: the passes that use it
    // put symbols in the place of others, which keeps every entry.
    if (m_pEntriesArray != &array || m_nEntriesSize != array.size() || m_nEntriesFrom != m_nFrom
        || m_nEntriesTo != m_nTo) {
        m_entries.clear();
        for (auto it = array.lower_bound(m_nFrom), last = array.upper_bound(m_nTo); it != last; ++it)
            m_entries.push_back(it);
        m_pEntriesArray = &array;
        m_nEntriesSize = array.size();
        m_nEntriesFrom = m_nFrom;
        m_nEntriesTo = m_nTo;
    }
    return m_entries;
}

void CNotationInterpreter::BuildChords(CScoreItemArray& array)
{
    std::vector<CSingleNoteItem*> members;
    const std::vector<CScoreItemArray::const_iterator>& entries = PassEntries(array);
    for (size_t i = 0; i < entries.size();) {
        members.clear();
        for (const int tick = entries[i]->first; i < entries.size() && entries[i]->first == tick; ++i) {
            if (CSingleNoteItem* note = BoundNote(entries[i]->second))
                members.push_back(note);
        }
        if (members.size() < 2)
            continue;
        const int stem = GetGroupStem(members);
        SortMembers(members, [stem](CSingleNoteItem* a, CSingleNoteItem* b) {
            return stem ? a->GetDisplayNote() > b->GetDisplayNote() : a->GetDisplayNote() < b->GetDisplayNote();
        });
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
    // The runs are collected first, one after another in one list: beaming replaces the
    // symbols it groups.
    std::vector<CSingleNoteItem*> notes;
    std::vector<size_t> runEnds;
    int runMeasure = -1;
    const auto endRun = [&]() {
        if (notes.size() > (runEnds.empty() ? 0 : runEnds.back()))
            runEnds.push_back(notes.size());
    };
    for (CScoreItemArray::const_iterator entry : PassEntries(array)) {
        CAbstractScoreItem* item = entry->second;
        if (item->GetKind() == SIK_REST) {
            endRun();
            continue;
        }
        CSingleNoteItem* note = BoundNote(item);
        if (!note)
            continue;
        const SMeasure& measure = MeasureAt(note->GetTick());
        const int lastTick = note->GetTick() + note->GetLength() - 1;
        if (measure.index != runMeasure)
            endRun();
        runMeasure = measure.index;
        // Only notes that start and end within one counted beat are beamed.
        if (note->GetLength() < 1 || measure.PulseStart(note->GetTick()) != measure.PulseStart(lastTick)) {
            endRun();
            continue;
        }
        notes.push_back(note);
    }
    endRun();
    std::vector<CSingleNoteItem*> run;
    size_t begin = 0;
    for (size_t end : runEnds) {
        if (end - begin >= 2) {
            run.assign(notes.begin() + long(begin), notes.begin() + long(end));
            BeamRun(run, array);
        }
        begin = end;
    }
    MakeUnbeamedNotesPlain(array);
}

void CNotationInterpreter::BeamRun(const std::vector<CSingleNoteItem*>& run, CScoreItemArray& array)
{
    const SMeasure measure = MeasureAt(run.front()->GetTick());
    // Half a 4/4 measure per group when the rest of the run holds only eighths and longer
    // values; a dotted beat in a compound metre, where groups of three eighths show the beat;
    // a quarter otherwise. The rest of the run from pos holds only those once pos has passed the
    // last other value.
    size_t otherEnd = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        const int row = RowOf(run[i]->GetLength());
        if (row != 7 && !(row >= 0 && row < 5))
            otherEnd = i + 1;
    }
    const bool fourFour = measure.numerator == 4 && measure.denominator == 4;
    std::vector<CSingleNoteItem*>& group = m_groupScratch;
    for (size_t pos = 0; pos < run.size();) {
        const int unit = measure.IsCompound() ? measure.Pulse() : fourFour && pos >= otherEnd ? 960 : 480;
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
            const bool follows = next->GetTick() == previous->GetTick() + previous->GetLength()
                || next->GetTick() == previous->GetTick();
            if (!follows || !IsBeamable(next) || unitIndex(next) != index)
                break;
            group.push_back(run[pos]);
        }
        if (group.size() >= 2 && group.front()->GetTick() != group.back()->GetTick())
            SplitBeamGroup(group, unit, array);
    }
}

void CNotationInterpreter::SplitBeamGroup(const std::vector<CSingleNoteItem*>& group, int unit, CScoreItemArray& array)
{
    std::vector<CSingleNoteItem*>& plain = m_plainScratch;
    std::vector<CSingleNoteItem*>& triplets = m_tripletScratch;
    plain.clear();
    triplets.clear();
    for (size_t i = 0; i < group.size(); ++i) {
        CSingleNoteItem* note = group[i];
        const bool triplet = note->IsTripletNote() && (i == 0 || NoteValueTable::IsTripletRow(RowOf(note->GetLength())));
        (triplet ? triplets : plain).push_back(note);
    }
    if (plain.size() >= 2)
        MakeBeamGroup(plain, unit, array);
    if (triplets.size() < 2)
        return;
    // Three notes of one value from a multiple of three such values make one triplet.
    const int measureStart = MeasureAt(triplets.front()->GetTick()).start;
    const auto tripletIndex = [measureStart](const CSingleNoteItem* n) {
        return (n->GetTick() - measureStart) / (3 * std::max(n->GetLength(), 1));
    };
    std::vector<CSingleNoteItem*>& unitNotes = m_unitScratch;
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
    if (group.front()->GetTick() == group.back()->GetTick())
        return;
    const int stem = GetGroupStem(group);
    ReplaceByBeamGroup(group, array, stem);
}

void CNotationInterpreter::ReplaceByBeamGroup(const std::vector<CSingleNoteItem*>& group, CScoreItemArray& array,
                                              int groupStem)
{
    // A note made of the beam group's class and in no group yet serves as it is; any other
    // member is replaced by a new one.
    std::vector<CSingleNoteItem*>& fresh = m_freshScratch;
    fresh.clear();
    CSingleNoteItem* previous = nullptr;
    for (CSingleNoteItem* member : group) {
        CSingleNoteItem* note = member;
        if (member->IsBeamStandIn() || IsUnlinkedBeamNote(*member))
            ++m_nBeamTaken;
        if (member->IsBeamStandIn()) {
            // The note it stands for would serve as it is: a copy of that class takes its place.
            note = member->CopyAsClass(true).release();
            note->SetTick(member->GetTick());
            note->SetLength(member->GetLength());
            note->TakeBeamState(member->IsBeamed(), member->GetStemAnchorNote(), member->GetTupletNumberNote());
            note->SetBeamState(false, -1, -1);
        } else if (!IsUnlinkedBeamNote(*member)) {
            std::unique_ptr<CSingleNoteItem> made = m_interpretee.NewBeamedNoteItem();
            if (!made) {
                for (size_t i = 0; i < fresh.size(); ++i) {
                    if (fresh[i] != group[i])
                        delete fresh[i];
                }
                return;
            }
            note = made.release();
            m_interpretee.CopyItemData(member, note);
            note->SetTripletMark(member->HasTripletMark());
        } else {
            // As a new member would be: outside any chord.
            note->SetBeamState(false, -1, -1);
        }
        if (groupStem == kOwnStems) {
            note->SetStem(note->GetEventStem());
        } else {
            note->SetBeamState(true, note->GetDisplayNote(), note->GetDisplayNote());
            note->SetStem(groupStem);
        }
        if (previous)
            m_interpretee.LinkBeamed(previous, note);
        previous = note;
        fresh.push_back(note);
    }
    TakeOverTies(group, fresh);
    // The members lie in the array in group order: one search finds the first replaced one,
    // the others follow it.
    auto position = array.end();
    for (size_t i = 0; i < group.size(); ++i) {
        CSingleNoteItem* old = group[i];
        if (fresh[i] == old)
            continue;
        position = position == array.end() ? array.FindPosition(old) : array.FindPosition(old, position);
        if (position != array.end())
            position = array.Replace(position, fresh[i]);
        else
            m_interpretee.AddItem(fresh[i]->GetTick(), fresh[i], array);
    }
}

bool CNotationInterpreter::IsUnlinkedBeamNote(const CSingleNoteItem& note)
{
    return note.GetKind() == SIK_BEAM_NOTE && !note.GetGroupPrevious() && !note.GetGroupNext();
}

void CNotationInterpreter::TakeOverTies(const std::vector<CSingleNoteItem*>& olds,
                                        const std::vector<CSingleNoteItem*>& replacements)
{
    // Groups are a few notes: a linear search finds a member's replacement. A group of the
    // thousands of notes a file may pile on one tick looks them up instead.
    constexpr size_t kSearchedMembers = 32;
    if (olds.size() > kSearchedMembers) {
        std::unordered_map<const CSingleNoteItem*, size_t> indexOf;
        indexOf.reserve(olds.size());
        for (size_t i = 0; i < olds.size(); ++i)
            indexOf.emplace(olds[i], i);
        TakeOverTiesOf(olds, replacements, [&](const CSingleNoteItem* item) {
            const auto it = indexOf.find(item);
            return it != indexOf.end() ? it->second : olds.size();
        });
        return;
    }
    TakeOverTiesOf(olds, replacements, [&](const CSingleNoteItem* item) {
        return size_t(std::find(olds.begin(), olds.end(), item) - olds.begin());
    });
}

template <class Find>
void CNotationInterpreter::TakeOverTiesOf(const std::vector<CSingleNoteItem*>& olds,
                                          const std::vector<CSingleNoteItem*>& replacements, Find find)
{
    const auto mapped = [&](CSingleNoteItem* item) {
        const size_t i = find(item);
        return i < olds.size() ? replacements[i] : item;
    };
    const auto among = [&](CSingleNoteItem* item) { return find(item) < olds.size(); };
    for (size_t i = 0; i < olds.size(); ++i) {
        CSingleNoteItem* old = olds[i];
        CSingleNoteItem* note = replacements[i];
        CSingleNoteItem* tiePrevious = old->GetPrevious();
        CSingleNoteItem* tieNext = old->GetNext();
        if (tiePrevious) {
            note->SetPreviousRaw(mapped(tiePrevious));
            if (!among(tiePrevious) && tiePrevious->GetNext() == old)
                tiePrevious->SetNextRaw(note);
        }
        if (tieNext) {
            note->SetNextRaw(mapped(tieNext));
            if (!among(tieNext) && tieNext->GetPrevious() == old)
                tieNext->SetPreviousRaw(note);
        }
    }
    // The links now belong to the replacements: an old note must not join its neighbours on
    // the way out.
    for (size_t i = 0; i < olds.size(); ++i) {
        if (olds[i] != replacements[i]) {
            olds[i]->SetPreviousRaw(nullptr);
            olds[i]->SetNextRaw(nullptr);
        }
    }
}

void CNotationInterpreter::MakeUnbeamedNotesPlain(CScoreItemArray& array)
{
    std::vector<CSingleNoteItem*> one(1), plain(1);
    for (CScoreItemArray::const_iterator it : PassEntries(array)) {
        CSingleNoteItem* note = BoundNote(it->second);
        if (note && note->IsBeamStandIn()) {
            // A stand-in is the copy made below already, but for what the copy does not take
            // over: the chord state of a note outside a chord's beam, and the staff's own data.
            ++m_nBeamLeft;
            note->SetBeamStandIn(false);
            if (!note->IsBeamed())
                note->TakeBeamState(false, -1, -1);
            m_interpretee.CopyItemDataInPlace(note);
            continue;
        }
        if (!note || !IsUnlinkedBeamNote(*note))
            continue;
        ++m_nBeamLeft;
        std::unique_ptr<CSingleNoteItem> made = m_interpretee.NewNoteItem();
        if (!made)
            continue;
        m_interpretee.CopyItemData(note, made.get());
        made->SetTripletMark(note->HasTripletMark());
        made->SetBeamState(note->IsBeamed(), note->GetStemAnchorNote(), note->GetTupletNumberNote());
        made->SetStem(note->GetStem());
        one[0] = note;
        plain[0] = made.get();
        TakeOverTies(one, plain);
        array.Replace(it, made.release());
    }
}

void CNotationInterpreter::MarkAccidentalsAndSlurs(CScoreItemArray& array)
{
    struct SNote {
        CSingleNoteItem* note;
        int step;
        bool handled;
    };
    std::vector<SNote> measureNotes;
    const std::vector<CScoreItemArray::const_iterator>& entries = PassEntries(array);
    for (size_t e = 0; e < entries.size();) {
        // One measure at a time: a sign holds to the bar line.
        const int measureLast = MeasureAt(entries[e]->first).Last();
        measureNotes.clear();
        bool signs = false;
        for (; e < entries.size() && entries[e]->first <= measureLast; ++e) {
            if (CSingleNoteItem* note = BoundNote(entries[e]->second)) {
                measureNotes.push_back({note, 0, false});
                signs = signs || note->HasSharpOrFlat() || note->HasNaturalSign();
            }
        }
        // Staff positions matter only in a measure with a sign.
        if (signs) {
            for (SNote& n : measureNotes)
                n.step = m_interpretee.GetStepKey(n.note->GetDisplayNote(), false);
        }
        for (size_t i = 0; i < measureNotes.size(); ++i) {
            CSingleNoteItem* p = measureNotes[i].note;
            const int serial = p->GetEvent()->GetSerial();
            for (const CAttribute& attribute : p->GetEvent()->GetAttributes()) {
                if (attribute.GetType() != kAttributeSlur)
                    continue;
                const int start = attribute.GetX();
                const int end = attribute.GetY();
                const bool open = std::any_of(m_openSlurs.begin(), m_openSlurs.end(), [&](const SOpenSlur& slur) {
                    return slur.startSerial == start && slur.endSerial == end;
                });
                if (!open) {
                    if (start == serial)
                        m_openSlurs.push_back({start, end, p});
                    continue;
                }
                for (auto slur = m_openSlurs.begin(); slur != m_openSlurs.end();) {
                    if (slur->endSerial == serial) {
                        p->SetSlurFrom(slur->note);
                        slur = m_openSlurs.erase(slur);
                    } else {
                        ++slur;
                    }
                }
            }
            if (!signs || (!p->HasSharpOrFlat() && !p->HasNaturalSign()) || measureNotes[i].handled)
                continue;
            measureNotes[i].handled = true;
            // The sign in force on this staff position until the bar line, from p's tick on
            // (chord notes at p's tick included).
            int inForce = p->GetAccidental();
            bool sharpOrFlat = p->HasSharpOrFlat();
            size_t first = i;
            while (first > 0 && measureNotes[first - 1].note->GetTick() == p->GetTick())
                --first;
            for (size_t j = first; j < measureNotes.size(); ++j) {
                SNote& other = measureNotes[j];
                if (j == i || other.step != measureNotes[i].step)
                    continue;
                if (other.note->GetAccidental() == inForce) {
                    other.note->SetSpelledByKey(true);
                } else {
                    other.note->SetSpelledByKey(false);
                    if (other.note->GetAccidental() == COneNoteItem::kNoAccidental && sharpOrFlat)
                        other.note->SetNaturalSign();
                }
                other.handled = true;
                inForce = other.note->GetAccidental();
                sharpOrFlat = other.note->HasSharpOrFlat();
            }
        }
    }
}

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
            if (item->GetKind() == SIK_REST && !item->GetEvent())
                automatic.push_back(item);
        }
        // The rests made last time go; stored rests stay.
        for (CAbstractScoreItem* rest : automatic)
            array.Remove(rest);
        if (content)
            CRestFiller(*this, array, measure).Fill();
        else if (!m_interpretee.IsFromLeftInput())
            AddMeasureRests(measure, array);
    }
}

int CNotationInterpreter::PlaceRests(int first, int last, int maximum, CScoreItemArray& array, bool make)
{
    int remaining = last - first + 1;
    int length = maximum > 0 ? std::min(maximum, remaining) : remaining;
    int position = first;
    int placed = 0;
    while (remaining > 0) {
        const SMeasure& measure = MeasureAt(position);
        if (!measure.IsOnBeat(position))
            length = std::min(length, measure.BeatStart(position) + measure.beat - position);
        length = NoteValueTable::FirstTiedPiece(std::max(length, 1));
        if (make) {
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
        if (it->second->GetKind() == SIK_REST)
            return;
    }
    int position = measure.start;
    for (int remaining = measure.length; remaining > 0;) {
        int length;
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
            length = std::min(length, remaining);
        }
        if (CRestItem* rest = m_interpretee.AddRestItem(position, length, array))
            rest->SetCollision(m_interpretee.IsFromLeftInput());
        position += length;
        remaining -= length;
    }
}

bool CNotationInterpreter::AddRepeatMarks(CScoreItemArray& array)
{
    const CRepeatTrack* marks = m_pSong ? m_pSong->GetRepeatTrack() : nullptr;
    if (!marks)
        return false;
    bool any = false;
    const CEventList& list = marks->GetMarks();
    for (auto it = list.lower_bound(m_nFrom), last = list.upper_bound(m_nTo); it != last; ++it) {
        if (it->second->GetType() != EET_REPEAT)
            continue;
        m_interpretee.AddRepeatItem(static_cast<CRepeatEvent*>(it->second), array);
        any = true;
    }
    return any;
}
