/*
 * Keeps repeat marks in a list keyed by tick and answers which marks stand where and which belong
 * together. The key is a copy of the mark's tick, so a mark whose tick changes has to leave the
 * list and be filed again, as ShiftMarks does. Each mark also caches its measure, which
 * UpdateMeasure and SnapToMeasure work out from the global beat map; adding a mark does not
 * refresh it. The queries that fill a caller's list empty it first, except CollectSelectedIn,
 * which adds to it.
 */
#include "CRepeatTrack.h"

#include <algorithm>
#include <vector>

#include "CBeatMap.h"
#include "CException.h"
#include "CRepeatEvent.h"

namespace {
CRepeatEvent* AsMark(const CEventList::value_type& entry)
{
    return dynamic_cast<CRepeatEvent*>(entry.second);
}

bool InRange(int tick, std::pair<int, int> range)
{
    return range.first <= tick && tick <= range.second;
}

// The first mark after the tick (greater tick) for which the test holds, or null.
template <typename Test>
CRepeatEvent* FirstAfter(const CEventList& marks, int tick, Test test)
{
    for (auto it = marks.upper_bound(tick); it != marks.end(); ++it) {
        CRepeatEvent* mark = AsMark(*it);
        if (mark && test(*mark))
            return mark;
    }
    return nullptr;
}
}  // namespace

CRepeatTrack::CRepeatTrack() : CTrack(TK_REPEAT)
{
    SetId(STI_REPEAT);
    SetName(GetSpecialTrackName(STI_REPEAT));
}

// The copy files the same mark objects, not clones, so a change to a mark shows in both tracks.
CRepeatTrack::CRepeatTrack(const CRepeatTrack& other) : CTrack(other)
{
    for (const auto& entry : other.m_marks)
        m_marks.Insert(entry.second, entry.first);
}

void CRepeatTrack::AddEvent(CRepeatEvent* mark)
{
    m_marks.Add(mark);
}

// Of several marks on the tick the one filed last goes; with none there, nothing happens.
void CRepeatTrack::RemoveEvent(int tick)
{
    auto [first, last] = m_marks.equal_range(tick);
    if (first != last)
        m_marks.EraseAt(std::prev(last));
}

// Takes out the first mark on the tick, where RemoveEvent takes the last. The new mark is added
// even when nothing stood there.
void CRepeatTrack::ReplaceAt(int tick, CRepeatEvent* mark)
{
    auto [first, last] = m_marks.equal_range(tick);
    if (first != last)
        m_marks.EraseAt(first);
    AddEvent(mark);
}

// Gives the first entry at or after the tick, not only one exactly on it: with marks at 1920 and
// 3840, asking for 2000 gives the one at 3840. Null when nothing follows.
CRepeatEvent* CRepeatTrack::FindAt(int tick) const
{
    auto it = m_marks.lower_bound(tick);
    return it == m_marks.end() ? nullptr : AsMark(*it);
}

CEventList::const_iterator CRepeatTrack::FindFrom(int tick, int type) const
{
    for (auto it = m_marks.lower_bound(tick); it != m_marks.end(); ++it) {
        const CRepeatEvent* mark = AsMark(*it);
        if (type == kAnyType || (mark && mark->IsType(type)))
            return it;
    }
    return m_marks.end();
}

bool CRepeatTrack::GetEvents(CEventList& out, int tick, int type) const
{
    out.RemoveAll();
    // FindFrom may stop at a later tick; the key test then ends the loop at once and the result
    // stays empty.
    for (auto it = FindFrom(tick, type); it != m_marks.end() && it->first == tick; ++it) {
        const CRepeatEvent* mark = AsMark(*it);
        if (type == kAnyType || (mark && mark->IsType(type)))
            out.Insert(it->second, it->first);
    }
    return !out.empty();
}

bool CRepeatTrack::GetMarksByNumber(CEventList& out, int type, int number) const
{
    out.RemoveAll();
    for (const auto& entry : m_marks) {
        const CRepeatEvent* mark = AsMark(entry);
        if (mark && mark->IsType(type) && mark->GetNumber() == number)
            out.Insert(entry.second, entry.first);
    }
    return !out.empty();
}

// Only the start tick of a mark is tested here, whereas CountType also counts a mark that reaches
// into the range by its length.
bool CRepeatTrack::GetMarksInRange(CEventList& out, int type, std::pair<int, int> range) const
{
    out.RemoveAll();
    for (const auto& entry : m_marks) {
        const CRepeatEvent* mark = AsMark(entry);
        if (mark && mark->IsType(type) && InRange(entry.first, range))
            out.Insert(entry.second, entry.first);
    }
    return !out.empty();
}

// Compares the cached measure, so a mark whose measure was never set has -1 and matches no real
// measure.
bool CRepeatTrack::FindMark(CEventList& out, int type, int measure) const
{
    out.RemoveAll();
    for (const auto& entry : m_marks) {
        const CRepeatEvent* mark = AsMark(entry);
        if (mark && mark->IsType(type) && mark->GetMeasure() == measure)
            out.Insert(entry.second, entry.first);
    }
    return !out.empty();
}

int CRepeatTrack::CountType(int type, std::optional<std::pair<int, int>> range) const
{
    int count = 0;
    for (const auto& entry : m_marks) {
        const CRepeatEvent* mark = AsMark(entry);
        // The type is compared exactly, so RMT_ANY_ENDING does not add up the four endings here.
        if (!mark || mark->GetMarkType() != type)
            continue;
        if (range) {
            auto [start, last] = mark->GetTickRange();
            // The third test catches a mark that encloses the range: one covering 0 to 1919 has
            // neither end in 480 to 960, but 480 lies inside it.
            bool overlaps = InRange(start, *range) || InRange(last, *range)
                || InRange(range->first, {start, last});
            if (!overlaps)
                continue;
        }
        ++count;
    }
    return count;
}

// Gives the lowest number that no mark of the type carries: with 1 and 3 taken, 2. When all are
// taken the answer is kMaxMarksOfType, which is then a duplicate, so ask IsTypeFull first.
int CRepeatTrack::GetFreeNumber(int type) const
{
    bool used[kMaxMarksOfType + 1] = {};
    for (const auto& entry : m_marks) {
        const CRepeatEvent* mark = AsMark(entry);
        if (mark && mark->GetMarkType() == type && mark->GetNumber() >= 1
            && mark->GetNumber() <= kMaxMarksOfType)
            used[mark->GetNumber()] = true;
    }
    for (int number = 1; number <= kMaxMarksOfType; ++number) {
        if (!used[number])
            return number;
    }
    return kMaxMarksOfType;
}

bool CRepeatTrack::IsTypeFull(int type) const
{
    return CountType(type) >= (type == RMT_FINE ? 1 : kMaxMarksOfType);
}

// Looks for this very object among the entries at its current tick. A mark whose tick changed
// since it was filed is not found, because its key is still the old one.
CEventList::const_iterator CRepeatTrack::Locate(const CRepeatEvent* mark) const
{
    auto [first, last] = m_marks.equal_range(mark->GetTick());
    auto it = std::find_if(first, last, [mark](const auto& entry) { return entry.second == mark; });
    return it == last ? m_marks.end() : it;
}

// Walks back from the mark's place in the list to the nearest mark of the wanted type; pairing
// numbers are not compared. A mark on the same tick counts if it was filed earlier. A type without
// a case below looks for its own kind, so a segno gives the segno before it.
CRepeatEvent* CRepeatTrack::FindOpening(const CRepeatEvent* mark) const
{
    if (!mark || mark->GetMarkType() == RMT_DA_CAPO)
        return nullptr;
    int wanted = mark->GetMarkType();
    switch (wanted) {
    case RMT_REPEAT_END: wanted = RMT_REPEAT_START; break;
    case RMT_DAL_SEGNO: wanted = RMT_SEGNO; break;
    case RMT_TO_CODA: wanted = RMT_CODA; break;
    default: break;
    }
    // A mark not in the list is looked for before the marks at its tick.
    auto pos = Locate(mark);
    if (pos == m_marks.end())
        pos = m_marks.lower_bound(mark->GetTick());
    while (pos != m_marks.begin()) {
        --pos;
        CRepeatEvent* candidate = AsMark(*pos);
        if (candidate && candidate->GetMarkType() == wanted)
            return candidate;
    }
    return nullptr;
}

// Searches strictly later ticks, so a partner on the same tick is not found. An ending is closed
// by the next ending of whatever number; types without a case give null.
CRepeatEvent* CRepeatTrack::FindClosing(const CRepeatEvent* mark) const
{
    if (!mark)
        return nullptr;
    int tick = mark->GetTick();
    if (mark->IsType(RMT_ANY_ENDING))
        return FirstAfter(m_marks, tick, [](const CRepeatEvent& m) { return m.IsType(RMT_ANY_ENDING); });
    int wanted = 0;
    switch (mark->GetMarkType()) {
    case RMT_REPEAT_START: wanted = RMT_REPEAT_END; break;
    case RMT_SEGNO: wanted = RMT_DAL_SEGNO; break;
    case RMT_TO_CODA: wanted = RMT_CODA; break;
    default: return nullptr;
    }
    return FirstAfter(m_marks, tick, [wanted](const CRepeatEvent& m) { return m.IsType(wanted); });
}

int CRepeatTrack::GetMarksEnd() const
{
    if (m_marks.empty())
        return 0;
    // The last mark in tick order decides, even if an earlier one with a greater length ends
    // later.
    const CMusicEvent* last = m_marks.rbegin()->second;
    return CBeatMap::GetGlobal()->SnapUp(last->GetTick() + last->GetLength(), 0);
}

void CRepeatTrack::UpdateMeasure(CRepeatEvent& mark)
{
    int measure = 0, beat = 0, tick = 0;
    CBeatMap::GetGlobal()->TickToMBT(std::max(mark.GetTick(), 0), measure, beat, tick);
    mark.SetMeasure(measure);
}

// Returns true when the tick changed. The list key is not touched here, so the caller must file a
// listed mark again.
bool CRepeatTrack::SnapToMeasure(CRepeatEvent& mark)
{
    const CBeatMap* map = CBeatMap::GetGlobal();
    int measure = 0, beat = 0, inBeat = 0;
    map->TickToMBT(std::max(mark.GetTick(), 0), measure, beat, inBeat);
    // With 4/4 throughout a measure has 1920 ticks, so from tick 2000 (measure 1) a repeat end
    // goes to 3839 and a segno to 1920.
    const int tick = mark.IsBarEndType() ? map->MeasureToTick(measure + 1, 0, 0) - 1
                                         : map->MeasureToTick(measure, 0, 0);
    // Set before the early return, so that a mark that stays put also gets its measure refreshed.
    mark.SetMeasure(measure);
    if (tick == mark.GetTick())
        return false;
    mark.SetTick(tick);
    return true;
}

// Moves the marks from one tick onward by to - from, then snaps every mark to the beat map as it
// stands at the call. Moving back from 3840 to 1920 first deletes the marks at 1920 to 3839; one
// at 4000 then goes to 2080 before snapping.
void CRepeatTrack::ShiftMarks(int from, int to)
{
    // Marks out of the track's list stay alive through this list's references.
    CEventList moved;
    if (!m_marks.empty()) {
        if (from > to)
            m_marks.Erase(m_marks.lower_bound(to), m_marks.lower_bound(from));
        int delta = to - from;
        for (auto it = m_marks.lower_bound(from); it != m_marks.end(); ++it) {
            it->second->SetTick(it->second->GetTick() + delta);
            moved.Add(it->second);
        }
        // The entries still have their old keys although their marks have new ticks, so this bound
        // finds exactly the ones just moved.
        m_marks.Erase(m_marks.lower_bound(from), m_marks.end());
        for (const auto& entry : moved)
            m_marks.Add(entry.second);
        // The list is used again below; marks left in it would be filed twice.
        moved.RemoveAll();
    }
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        CRepeatEvent* mark = AsMark(*it);
        if (!mark) {
            ++it;
            continue;
        }
        if (!SnapToMeasure(*mark)) {
            ++it;
            continue;
        }
        moved.Add(mark);
        it = m_marks.EraseAt(it);
    }
    // Filed only after the walk, so that the loop does not meet a mark again at its new place.
    for (const auto& entry : moved)
        m_marks.Add(entry.second);
}

bool CRepeatTrack::HasSelectedIn(std::pair<int, int> range) const
{
    // With a reversed range the walk could start behind its stop and never meet it.
    if (range.first > range.second)
        return false;
    for (auto it = m_marks.lower_bound(range.first), stop = m_marks.upper_bound(range.second);
         it != stop; ++it) {
        if (it->second->IsSelected())
            return true;
    }
    return false;
}

bool CRepeatTrack::CollectSelectedIn(CEventList& out, std::pair<int, int> range) const
{
    bool added = false;
    if (range.first > range.second || !CMusicEvent::AnySelected())
        return false;
    for (auto it = m_marks.lower_bound(range.first), stop = m_marks.upper_bound(range.second);
         it != stop; ++it) {
        if (it->second->IsSelected()) {
            out.Insert(it->second, it->first);
            added = true;
        }
    }
    return added;
}

void CRepeatTrack::Store(CArchive& ar) const
{
    m_marks.Store(ar);
}

void CRepeatTrack::Load(CArchive& ar)
{
    m_marks.Load(ar);
    // Only marks, and no more of a type than the editors allow: a damaged list neither reaches
    // the play order as another class nor makes its walk long. Refused, it leaves no marks.
    int counts[RMT_FINE + 1] = {};
    for (const auto& entry : m_marks) {
        const CRepeatEvent* mark = AsMark(entry);
        const int type = mark ? mark->GetMarkType() : 0;
        // The range test must come before the count, since type is the index into counts; an entry
        // that is not a mark has type 0 and fails there.
        if (entry.second->GetType() != EET_REPEAT || type < RMT_REPEAT_START || type > RMT_FINE
            || ++counts[type] > (type == RMT_FINE ? 1 : kMaxMarksOfType)) {
            m_marks.RemoveAll();
            ThrowFormatError();
        }
    }
    // The measure is not in the record, so it is worked out here; the check above guarantees that
    // each entry is a mark.
    for (const auto& entry : m_marks)
        UpdateMeasure(*AsMark(entry));
}
