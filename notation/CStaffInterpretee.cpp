#include "CStaffInterpretee.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "CAccentItem.h"
#include "CBeamNoteItem.h"
#include "CDynamicsItem.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationInterpreter.h"
#include "CRepeatItem.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CSong.h"
#include "CStaffPitchMap.h"
#include "ScoreTime.h"

CStaffInterpretee::CStaffInterpretee(CSong& song, CMidiTrack& track)
    : m_song(song),
      m_track(track),
      m_pOwnStaff(std::make_unique<CStaffPitchMap>(track)),
      m_staff(*m_pOwnStaff),
      m_pItems(std::make_unique<CScoreItemArray>())
{
}

CStaffInterpretee::CStaffInterpretee(CSong& song, CMidiTrack& track, const CStaffPitchMap& staff)
    : m_song(song), m_track(track), m_staff(staff), m_pItems(std::make_unique<CScoreItemArray>())
{
}

// The symbols go before the interpreter and the pitch mapping they point at.
CStaffInterpretee::~CStaffInterpretee()
{
    m_pItems.reset();
}

bool CStaffInterpretee::IsStemDown(int note) const
{
    return m_staff.IsStemDown(note);
}

bool CStaffInterpretee::AcceptsNote(const CMidiEvent* event) const
{
    return event && m_staff.NoteToStep(event->GetA()) != CStaffPitchMap::kNoStep;
}

int CStaffInterpretee::GetStepKey(int note, bool fold) const
{
    return m_staff.GetStepKey(note, fold);
}

std::unique_ptr<CSingleNoteItem> CStaffInterpretee::NewNoteItem()
{
    return std::make_unique<CSingleNoteItem>(&m_staff);
}

std::unique_ptr<CRestItem> CStaffInterpretee::NewRestItem()
{
    return std::make_unique<CRestItem>(&m_staff);
}

std::unique_ptr<CSingleNoteItem> CStaffInterpretee::NewBeamedNoteItem()
{
    return std::make_unique<CBeamNoteItem<CSingleNoteItem>>(&m_staff);
}

std::unique_ptr<CAbstractScoreItem> CStaffInterpretee::NewRepeatItem()
{
    return std::make_unique<CRepeatItem>(&m_staff);
}

std::unique_ptr<CAbstractScoreItem> CStaffInterpretee::NewDynamicsItem()
{
    return std::make_unique<CDynamicsItem>(&m_staff);
}

std::unique_ptr<CAbstractScoreItem> CStaffInterpretee::NewAccentItem()
{
    return std::make_unique<CAccentItem>(&m_staff);
}

void CStaffInterpretee::LinkBeamed(CSingleNoteItem* a, CSingleNoteItem* b)
{
    if (!a || !b)
        return;
    a->SetGroupNext(b);
    b->SetGroupPrevious(a);
}

std::unique_ptr<CNotationInterpreter> CStaffInterpretee::CreateInterpreter()
{
    return std::make_unique<CNotationInterpreter>(*this);
}

CNotationInterpreter& CStaffInterpretee::GetInterpreter()
{
    if (!m_pInterpreter)
        m_pInterpreter = CreateInterpreter();
    return *m_pInterpreter;
}

std::pair<int, int> CStaffInterpretee::Reinterpret(std::pair<int, int> range)
{
    CNotationInterpreter& interpreter = GetInterpreter();
    const std::pair<int, int> widened = ClearForReinterpret(*m_pItems, range);
    interpreter.SetRange(widened.first, widened.second);
    interpreter.Run(*m_pItems);
    return widened;
}

std::pair<int, int> CStaffInterpretee::InterpretAll()
{
    return Reinterpret({0, std::max(m_song.GetSongEnd() - 1, 0)});
}

void CStaffInterpretee::Forget()
{
    m_pItems->RemoveAll([this](CAbstractScoreItem* item) { OnItemRemoving(item); });
    m_interpreted.Clear();
}

std::pair<int, int> CStaffInterpretee::EnsureInterpreted(std::pair<int, int> range)
{
    std::pair<int, int> span{1, 0};
    if (!m_bOnDemand)
        return span;
    range.first = std::max(range.first, 0);
    range.second = std::min(range.second, m_song.GetSongEnd() - 1);
    if (range.first > range.second || m_interpreted.Covers(range.first, range.second))
        return span;
    for (const std::pair<int, int>& gap : m_interpreted.Gaps(range.first, range.second)) {
        // A gap another one's seams took in is interpreted already.
        if (m_interpreted.Covers(gap.first, gap.second))
            continue;
        const std::pair<int, int> seams = m_interpreted.WidenToSeams(m_track, m_song.GetSongEnd(), gap);
        const std::pair<int, int> rebuilt = Reinterpret(seams);
        m_interpreted.Add(std::min(seams.first, rebuilt.first), std::max(seams.second, rebuilt.second));
        if (rebuilt.first <= rebuilt.second)
            span = span.first > span.second ? rebuilt : std::pair{std::min(span.first, rebuilt.first), std::max(span.second, rebuilt.second)};
    }
    return span;
}

std::pair<int, int> CStaffInterpretee::ReinterpretChange(std::pair<int, int> range)
{
    if (!m_bOnDemand)
        return Reinterpret(range);
    m_interpreted.SetSeamsStale();
    const int songEnd = m_song.GetSongEnd();
    // Symbols left past an end that moved back go with the change, wherever it lies.
    if (m_pItems->lower_bound(songEnd) != m_pItems->end())
        range.second = std::max(range.second, std::prev(m_pItems->end())->first);
    if (range.first <= 0 && range.second >= songEnd - 1) {
        Forget();
        return {1, 0};
    }
    const std::pair<int, int> measures{GetMeasureAt(range.first).start, GetMeasureAt(std::max(range.first, range.second)).Last()};
    if (m_interpreted.Covers(measures.first, measures.second)) {
        const std::pair<int, int> rebuilt = Reinterpret(range);
        m_interpreted.Add(rebuilt.first, rebuilt.second);
        return rebuilt;
    }
    // Nothing of it was asked for yet: it is interpreted, as it now stands, when it is.
    if (!m_interpreted.Meets(measures.first, measures.second))
        return {1, 0};
    // Partly interpreted: what lies between the seams around it is rebuilt whole, so that no
    // interpreted measure keeps a symbol of the events as they were.
    const std::pair<int, int> seams = m_interpreted.WidenToSeams(m_track, songEnd, measures);
    const std::pair<int, int> rebuilt = Reinterpret(seams);
    m_interpreted.Add(std::min(seams.first, rebuilt.first), std::max(seams.second, rebuilt.second));
    return rebuilt;
}

std::pair<int, int> CStaffInterpretee::ClearForReinterpret(CScoreItemArray& array, std::pair<int, int> range,
                                                           CScoreItemArray* graveyard)
{
    if (array.empty())
        return range;
    // [from, end): from the start of the first measure to the start of the measure after the
    // last; a symbol on that bar line belongs to the next measure and stays.
    int from = range.first;
    int end = range.second + 1;
    std::vector<CAbstractScoreItem*> work;
    std::unordered_set<CAbstractScoreItem*> doomed;
    std::vector<CAbstractScoreItem*> order;
    // What a widening takes in may be linked further: the widened measures are cleared too,
    // until they hold nothing.
    for (bool first = true;; first = false) {
        from = GetMeasureAt(from).start;
        const SMeasure after = GetMeasureAt(end);
        if (after.start != end)
            end = after.End();
        if (!first && (array.empty() || array.lower_bound(from) == array.lower_bound(end)))
            break;
        if (array.lower_bound(from) == array.begin() && array.lower_bound(end) == array.end()) {
            // Everything goes (a whole song rebuilt): no links to follow and no entries to seek
            // one by one, which in a chord-dense array costs far more than the rebuild.
            const auto removing = [&](CAbstractScoreItem* item) {
                const auto [start, last] = item->GetTickSpan();
                from = std::min(from, start);
                end = std::max(end, last + 1);
                OnItemRemoving(item);
            };
            if (graveyard)
                array.RemoveAllInto(*graveyard, removing);
            else
                array.RemoveAll(removing);
            continue;
        }
        // Symbols past the song's end go whatever the range.
        for (auto it = array.lower_bound(m_song.GetSongEnd()); it != array.end(); ++it)
            work.push_back(it->second);
        for (auto it = array.lower_bound(from), last = array.lower_bound(end); it != last; ++it)
            work.push_back(it->second);
        // Everything tied, slurred or beamed to a doomed note goes with it, however far the
        // links reach.
        doomed.clear();
        order.clear();
        while (!work.empty()) {
            CAbstractScoreItem* item = work.back();
            work.pop_back();
            if (!item || !doomed.insert(item).second)
                continue;
            order.push_back(item);
            if (CSingleNoteItem* note = AsNoteItem(item)) {
                for (CAbstractScoreItem* linked : {static_cast<CAbstractScoreItem*>(note->GetPrevious()),
                                                   static_cast<CAbstractScoreItem*>(note->GetNext()),
                                                   static_cast<CAbstractScoreItem*>(note->GetSlurFrom()),
                                                   static_cast<CAbstractScoreItem*>(note->GetSlurTo()),
                                                   static_cast<CAbstractScoreItem*>(note->GetGroupPrevious()),
                                                   static_cast<CAbstractScoreItem*>(note->GetGroupNext())})
                    work.push_back(linked);
            }
        }
        // Whole chains go: no piece joins its neighbours on the way out.
        for (CAbstractScoreItem* item : order) {
            if (CSingleNoteItem* note = AsNoteItem(item))
                note->DetachTies();
        }
        for (CAbstractScoreItem* item : order) {
            const auto [first, last] = item->GetTickSpan();
            from = std::min(from, first);
            end = std::max(end, last + 1);
            OnItemRemoving(item);
            array.RemoveAnywhere(item);
        }
    }
    return {from, end - 1};
}
