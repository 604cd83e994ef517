/*
 * Keeps a staff row's symbols in step with its track and answers questions about them. Relayout
 * makes the interpretee, and symbols are then built measure by measure, when LayOutRange or a
 * lookup asks for a tick range. Lookups call EnsureMeasuresAround before they search the array,
 * because a measure not yet interpreted holds no symbols. Reinterpret rebuilds after a change, or
 * leaves a hidden row marked for a later rebuild. Both paths record the bars they touched until
 * TakeRebuiltBars collects them. The audition record is shared by the whole process, so a note
 * started through one row can be stopped through another.
 */
#include "CStaveNotationTrack.h"

#include <algorithm>
#include <climits>

#include "CBeatMap.h"
#include "CEventList.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNoteKeyMove.h"
#include "CStaffInsertTracker.h"
#include "CPart.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "EEditTool.h"
#include "ScoreTime.h"
#include "StaffSpacing.h"

StaffAudition& GetStaffAudition()
{
    static StaffAudition audition;
    return audition;
}

// The staff's interpretee with the row as its pitch map; the row forgets the symbols a rebuild
// deletes.
class CStaveNotationTrack::CRowInterpretee : public CStaffInterpretee {
public:
    // The row is passed twice on purpose: the base gets it as the pitch map, and m_row keeps its
    // full type so that ForgetItem can be called.
    CRowInterpretee(CStaveNotationTrack& row, CSong& song, CMidiTrack& track)
        : CStaffInterpretee(song, track, row), m_row(row)
    {
    }

protected:
    // Without this the row's pressed and hover pointers would dangle after a rebuild.
    void OnItemRemoving(CAbstractScoreItem* item) override { m_row.ForgetItem(item); }

private:
    CStaveNotationTrack& m_row;
};

CStaffInterpretee* CStaveNotationTrack::GetInterpretee() const { return m_pInterpretee.get(); }

std::unique_ptr<CStaffInterpretee> CStaveNotationTrack::CreateInterpretee()
{
    auto interpretee = std::make_unique<CRowInterpretee>(*this, *m_pSong, *m_pMidiTrack);
    interpretee->SetOnDemand(true);
    return interpretee;
}

void CStaveNotationTrack::EnsureInterpreted(std::pair<int, int> range) const
{
    // Interpreting adds symbols even though this method is const, so the bars it filled are
    // recorded for measuring, just as after an edit.
    if (m_pInterpretee)
        MarkBarsRebuilt(m_pInterpretee->EnsureInterpreted(range));
}

void CStaveNotationTrack::MarkBarsRebuilt(std::pair<int, int> rebuilt) const
{
    // A range whose first lies after its second, such as {1, 0}, means that nothing was rebuilt.
    if (rebuilt.first > rebuilt.second)
        return;
    // The bar before compares its last ticks with the first ones rebuilt.
    m_nRebuiltFrom = std::min(m_nRebuiltFrom, std::max(GetMeasureAt(rebuilt.first).index - 1, 0));
    // The record is one span, not a set: with bars 8 to 9 waiting, a rebuild of bars 4 to 6 widens
    // it to 3 to 9, and bar 7 is measured too.
    m_nRebuiltTo = std::max(m_nRebuiltTo, std::min(GetMeasureAt(rebuilt.second).index, CKivView::kLastBar));
}

std::pair<int, int> CStaveNotationTrack::TakeRebuiltBars()
{
    const std::pair<int, int> bars{m_nRebuiltFrom, m_nRebuiltTo};
    // INT_MAX and -1 make the span empty and are also neutral for the min and max in
    // MarkBarsRebuilt, so the next rebuild sets both ends.
    m_nRebuiltFrom = INT_MAX;
    m_nRebuiltTo = -1;
    return bars;
}

void CStaveNotationTrack::EnsureMeasuresAround(int from, int to) const
{
    // One tick before a measure's start lies in the measure before, and End() lies in the one
    // after. With measures of 1920 ticks counted from 0, a tick of 2000 asks for 0 to 5759, three
    // whole measures.
    if (m_pInterpretee && m_pInterpretee->IsOnDemand())
        EnsureInterpreted({GetMeasureAt(GetMeasureAt(from).start - 1).start, GetMeasureAt(GetMeasureAt(to).End()).Last()});
}

void CStaveNotationTrack::ForgetItem(const CAbstractScoreItem* item)
{
    if (m_pPressedItem == item)
        m_pPressedItem = nullptr;
    if (m_pHoverItem == item)
        m_pHoverItem = nullptr;
}

CStaveNotationTrack::CStaveNotationTrack(CKivMultiTrView* view, CTrack* track)
    : CNotationTrack(view, track), m_pTracker(std::make_unique<CStaffInsertTracker>(*this))
{
}

// The symbols go before the pitch mapping (this row) they point at.
CStaveNotationTrack::~CStaveNotationTrack() { ReleaseSymbols(); }

void CStaveNotationTrack::ReleaseSymbols()
{
    // The drag goes first, while the tracker and the symbols still exist. Once this method has
    // run, GetTracker has no tracker to return.
    AbandonDrag();
    // The floating symbol points at this row as its staff.
    m_pTracker.reset();
    m_pInterpretee.reset();
}

int CStaveNotationTrack::StaffSettingsKey() const
{
    // The clef pair fills the low 16 bits and the staff option the next 8: pair 0x0102 with option
    // 1 gives 0x010102. The result never exceeds 0xFFFFFF, so it cannot equal the -1 that stands
    // for not interpreted.
    return m_pMidiTrack ? (GetClefPair() & 0xFFFF) | ((m_pMidiTrack->GetStaffOption() & 0xFF) << 16) : 0;
}

void CStaveNotationTrack::Recalc(CScoreCanvas& dc)
{
    // MeasureReach works from m_noteKeys, so the keys are read before the base recalculates the
    // row.
    if (!m_bNoteKeysKnown)
        RefreshNoteKeys();
    CNotationTrack::Recalc(dc);
    if (CScoreItemArray* items = GetItemArray())
        items->SetLayoutStale();
    if (CScoreItemArray* second = GetSecondItems())
        second->SetLayoutStale();
}

void CStaveNotationTrack::Relayout(CScoreCanvas& dc, CPoint origin, bool force)
{
    // Needs both track and song, since CreateInterpretee dereferences them. Until both are set the
    // row has no item array, and its callers check for null.
    if (!m_pInterpretee && m_pMidiTrack && m_pSong)
        m_pInterpretee = CreateInterpretee();
    CNotationTrack::Relayout(dc, origin, force);
    if (!m_pInterpretee)
        return;
    m_pInterpretee->GetItems().SetLayoutStale();
    if (!force)
        return;
    TakeSettings(*m_pMidiTrack);
    // Three cases call for new symbols: the clefs or staff option changed, a rebuild was put off
    // while the row was hidden, or nothing has been interpreted yet.
    if (StaffSettingsKey() != m_nInterpretedSettings || GetStateB() || m_nInterpretedSettings == -1) {
        if (m_pInterpretee->IsOnDemand()) {
            // What is drawn, printed or edited next is interpreted when it is; the bars that
            // held symbols hold none until then.
            m_pInterpretee->Forget();
            m_nRebuiltFrom = 0;
            m_nRebuiltTo = CKivView::kLastBar;
            SetStateB(false);
            m_nInterpretedSettings = StaffSettingsKey();
            return;
        }
        // The song's last tick is one before its end; an empty song gives the range {0, 0}.
        const std::pair<int, int> rebuilt = Reinterpret({0, std::max(m_pSong->GetSongEnd() - 1, 0)});
        // The key is stored only after a real rebuild. An empty answer leaves it different, so the
        // next forced relayout tries again.
        if (rebuilt.first <= rebuilt.second)
            m_nInterpretedSettings = StaffSettingsKey();
    }
}

std::pair<int, int> CStaveNotationTrack::Reinterpret(std::pair<int, int> range)
{
    if (!m_pInterpretee)
        return {1, 0};
    if (!GetStateA()) {
        // Hidden: rebuilt whole when it is shown again.
        SetStateB(true);
        // The -1 and the cleared key flag make the next forced relayout and the next Recalc start
        // afresh, whatever range was asked for here.
        m_nInterpretedSettings = -1;
        m_bNoteKeysKnown = false;
        return {1, 0};
    }
    if (m_pMidiTrack)
        TakeSettings(*m_pMidiTrack);
    const std::pair<int, int> rebuilt = m_pInterpretee->ReinterpretChange(range);
    SetStateB(false);
    MarkBarsRebuilt(rebuilt);
    // Taken before the refresh, which sets the flag. A first reading of the keys is not reported
    // as a change of reach.
    const bool known = m_bNoteKeysKnown;
    // RefreshNoteKeys stands on the left of the && because it must run in every case; the other
    // way round, unknown keys would stay unread.
    if (RefreshNoteKeys() && known)
        m_bReachChanged = true;
    return rebuilt;
}

bool CStaveNotationTrack::TakeReachChange()
{
    const bool changed = m_bReachChanged;
    m_bReachChanged = false;
    return changed;
}

bool CStaveNotationTrack::RefreshNoteKeys()
{
    NoteKeySet keys;
    CollectNoteKeys(keys);
    const bool changed = !m_bNoteKeysKnown || keys != m_noteKeys;
    m_noteKeys = keys;
    m_bNoteKeysKnown = true;
    return changed;
}

void CStaveNotationTrack::CollectNoteKeys(NoteKeySet& keys) const
{
    if (m_pMidiTrack)
        AddNoteKeys(*m_pMidiTrack, keys);
}

SStaffReach CStaveNotationTrack::MeasureReach(const SStaffGeometry& geometry) const
{
    return MeasureStaffReach(GetSymbolPitchMap(), m_noteKeys, RespellsNotes(), geometry);
}

SStaffReach CStaveNotationTrack::MeasureHeadsOf(const NoteKeySet& keys, const SStaffGeometry& geometry) const
{
    return MeasureStaffReach(GetSymbolPitchMap(), keys, RespellsNotes(), geometry, false);
}

// A quarter of the line spacing, but at least 2 pixels: a spacing of 12 gives 3, and a spacing of
// 6 gives 2 rather than 1.
int CStaveNotationTrack::GetInkGap() const { return std::max(2, GetLineSpacing() / 4); }

std::vector<int> CStaveNotationTrack::MeasureBarRooms(CScoreCanvas& dc, int first, int last, int leadRoom, int narrowest) const
{
    CScoreItemArray* items = GetItemArray();
    // Without symbols every bar gets 0, one entry for each bar from first to last. If first lies
    // after last the vector is empty, the max keeping the size from going negative.
    if (!items || first > last)
        return std::vector<int>(size_t(std::max(last - first + 1, 0)), 0);
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function. The second array may be null here.
    return ::MeasureBarRooms(dc, {items, GetSecondItems()}, first, last, SStaffSpacing{leadRoom, narrowest, GetInkGap()});
}

CScoreItemArray* CStaveNotationTrack::GetItemArray() const { return m_pInterpretee ? &m_pInterpretee->GetItems() : nullptr; }

bool CStaveNotationTrack::FindItemsOfEvent(const CMidiEvent* event, CScoreItemArray& out) const
{
    // The end of the event's measure is already a tick of the next one, so the pieces of a note
    // tied over the bar line are interpreted before the search.
    if (event)
        EnsureMeasuresAround(event->GetTick(), GetMeasureAt(event->GetTick()).End());
    const CScoreItemArray* items = GetItemArray();
    return items && items->CollectItemsOfEvent(event, out);
}

CAbstractScoreItem* CStaveNotationTrack::FindItemOfEvent(const CMidiEvent* event) const
{
    if (event)
        EnsureMeasuresAround(event->GetTick(), event->GetTick());
    const CScoreItemArray* items = GetItemArray();
    return items ? items->FindItemOfEvent(event) : nullptr;
}

CScoreItemArray* CStaveNotationTrack::FindArrayOfItem(const CAbstractScoreItem* item) const
{
    // A plain row answers with the same array for both staves; the loop matters to rows that
    // override GetStaffItems.
    for (int staff : {1, 2})
        if (CScoreItemArray* items = GetStaffItems(staff); items && items->FindPosition(item) != items->end())
            return items;
    return nullptr;
}

void CStaveNotationTrack::LayOutRange(CScoreCanvas& dc, const STickRange& range)
{
    CNotationTrack::LayOutRange(dc, range);
    // The symbols of the measure on either side are laid out with the range's: tied pieces
    // reach into their neighbours.
    EnsureMeasuresAround(range.from, range.to);
    if (CScoreItemArray* items = GetItemArray())
        items->LayoutRange(dc, 0, {range.from, range.to});
    if (CScoreItemArray* second = GetSecondItems())
        second->LayoutRange(dc, GetSecondItemsStaff(), {range.from, range.to});
}

void CStaveNotationTrack::DrawItems(CScoreCanvas& dc, CScoreItemArray& items)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    // Symbols of events an animated edit is about to insert appear when it ends.
    if (doc && doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST))
        items.SetFilter(4);
    // The symbols draw in the score font: selected once for all of them.
    CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
    const STickRange range = GetDrawnTicks(dc);
    items.Draw(dc, {range.from, range.to});
    // The filter belongs to the array and would outlast this call, so it is taken off again for
    // later users of the array.
    items.SetFilter(CScoreItemArray::kNoFilter);
}

void CStaveNotationTrack::DrawSelection(CScoreCanvas& dc)
{
    // Later calls paint over earlier ones: the second array lies lowest, then the row's own
    // symbols, the floating symbol except in print, and the base's selection on top.
    if (CScoreItemArray* second = GetSecondItems())
        DrawItems(dc, *second);
    if (CScoreItemArray* items = GetItemArray())
        DrawItems(dc, *items);
    if (!m_pView->IsPrinting())
        m_pTracker->Draw(dc);
    CNotationTrack::DrawSelection(dc);
}

CAbstractScoreItem* CStaveNotationTrack::ItemAtPoint(CScoreCanvas& dc, CPoint point, int* tickOut)
{
    const CScoreItemArray* items = GetItemArray();
    if (!items || GetUserValue() == 2 || point.x < 0)
        return nullptr;
    const CPoint at(point.x - GetOrigin().x, point.y - GetOrigin().y);
    const int raw = std::max(ViewXToTick(at.x), 0);
    const SMeasure measure = GetMeasureAt(raw);
    // Rounds to the nearest 30 ticks from the measure's start: with a start of 1920, tick 1984
    // becomes 1980 and 1995 becomes 2010. Near the measure's end this can give the first tick of
    // the next measure.
    const int tick = measure.start + (raw - measure.start + 15) / 30 * 30;
    // Has to come before the iterators are taken, as it may add symbols to the array.
    EnsureMeasuresAround(measure.start, measure.Last());
    if (tickOut)
        *tickOut = tick;
    auto first = items->lower_bound(tick);
    // A symbol that starts earlier may reach under the point: start at the first symbol of the
    // tick before.
    if (first != items->begin()) {
        // std::prev lands on the last symbol of the earlier tick; lower_bound then goes back to
        // the first, so that a whole chord is tested.
        const int earlier = std::prev(first)->first;
        first = items->lower_bound(earlier);
    }
    for (auto it = first, last = items->upper_bound(measure.Last()); it != last; ++it)
        if (it->second->HitTest(dc, at))
            return it->second;
    // Symbols in the span set are tried last, wherever they start, so a symbol found at the
    // point's own ticks wins over them.
    for (CAbstractScoreItem* item : items->GetSpanSet())
        if (item->HitTest(dc, at))
            return item;
    return nullptr;
}

void CStaveNotationTrack::RedrawItem(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    if (item)
        item->Invalidate(dc, true);
}

void CStaveNotationTrack::RubberBandSelect(CScoreCanvas& dc, CRect rect, const CScoreItemArray& array)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc || !m_pSong)
        return;
    rect.NormalizeRect();
    const CRect row = GetRect();
    if (rect.top <= row.top && rect.bottom >= row.bottom - 2) {
        // Over the staff's whole height: every pitch counts, however far above or below.
        rect.top = INT_MIN / 2;
        // Half the limits keep the height within an int: the bottom minus the top is exactly
        // INT_MAX.
        rect.bottom = INT_MAX / 2;
    }
    const int from = m_pSong->GetPosition(CSong::POS_RANGE_START);
    const int to = m_pSong->GetPosition(CSong::POS_RANGE_END);
    CEventList chosen(true);
    auto choose = [&](CMidiEvent* event) {
        if (!event)
            return;
        // One event can have several symbols, as a tied note does, so it is added only if the same
        // pointer is not yet in the list at its tick.
        const auto [first, last] = chosen.equal_range(event->GetTick());
        for (auto it = first; it != last; ++it)
            if (it->second == event)
                return;
        chosen.Add(event);
    };
    for (auto it = array.lower_bound(from), last = array.upper_bound(to); it != last; ++it) {
        CAbstractScoreItem* item = it->second;
        // Rests computed to fill a measure have no event, and so nothing to select.
        if (!item->GetEvent())
            continue;
        const CSingleNoteItem* note = AsNoteItem(item);
        const CRect box = note ? CRect(note->GetHeadRect()) : CRect(item->GetBounds(dc));
        CRect meet;
        if (!meet.IntersectRect(box, rect))
            continue;
        choose(item->GetEvent());
        if (!note)
            continue;
        // The other heads of the chord within the band's height.
        const auto [same, end] = array.equal_range(item->GetTick());
        for (auto c = same; c != end; ++c)
            if (const CSingleNoteItem* other = AsNoteItem(c->second); other && other != note && other->GetEvent()) {
                const RECT head = other->GetHeadRect();
                // This asks for the whole head within the rectangle's height, but ignores its
                // horizontal place, unlike the first hit, which only has to touch.
                if (head.top >= rect.top && head.bottom <= rect.bottom)
                    choose(other->GetEvent());
            }
    }
    if (m_pMidiTrack && IsShowingToneNames())
        for (const auto& [start, part] : m_pMidiTrack->GetParts()) {
            CEventList& events = part->GetEvents();
            for (auto it = events.lower_bound(from), last = events.upper_bound(to); it != last; ++it) {
                auto* event = dynamic_cast<CMidiEvent*>(it->second);
                if (!event || event->GetKind() != MEK_PROGRAM_CHANGE)
                    continue;
                CRect meet;
                if (meet.IntersectRect(GetToneLabelRect(dc, event, GetToneLabelText(event)), rect))
                    choose(event);
            }
        }
    // A rectangle that meets nothing leaves the document's selection as it was.
    if (!chosen.empty())
        doc->SelectEvents(chosen, 1, nullptr, TRUE);
}

void CStaveNotationTrack::SelectEventsInRange(CScoreCanvas& dc, const CRect& rect)
{
    const CScoreItemArray* items = GetItemArray();
    if (!items || !m_pSong)
        return;
    if (m_pSong->GetPosition(CSong::POS_RANGE_START) < m_pSong->GetPosition(CSong::POS_RANGE_END))
        RubberBandSelect(dc, rect, *items);
}

bool CStaveNotationTrack::IsWithinOneMeasure(const CAbstractScoreItem* item) const
{
    if (!item)
        return false;
    const auto [first, last] = item->GetTickSpan();
    // The max guards a span whose last tick comes before its start: a symbol of no length at 1920
    // could end at 1919 and would seem to reach into the bar before.
    return GetMeasureAt(first).index == GetMeasureAt(std::max(first, last)).index;
}

bool CStaveNotationTrack::IsClearOfStoredRest(const CAbstractScoreItem* item) const
{
    const CScoreItemArray* items = GetItemArray();
    if (!item || !items)
        return true;
    // A rest starting in the measure before may reach into the tick.
    const int tick = item->GetTick();
    EnsureMeasuresAround(tick, tick);
    for (auto it = items->lower_bound(GetMeasureAt(GetMeasureAt(tick).start - 1).start), last = items->upper_bound(tick);
         it != last; ++it) {
        const CAbstractScoreItem* rest = it->second;
        // The rest's end is exclusive: one at 1440 with length 960 blocks tick 1920 but not 2400.
        // Computed rests, which have no event, never block.
        if (rest != item && rest->GetKind() == SIK_REST && rest->GetEvent() && rest->GetTick() <= tick
            && tick < rest->GetTick() + rest->GetLength())
            return false;
    }
    return true;
}

bool CStaveNotationTrack::HasNoSamePitchAtTick(const CAbstractScoreItem* item) const
{
    const CScoreItemArray* items = GetItemArray();
    // Symbols that are not notes pass at once, as does a row without symbols, so true here means
    // only that no clash was found.
    if (!item || !items || !item->IsNoteKind())
        return true;
    EnsureMeasuresAround(item->GetTick(), item->GetTick());
    const auto [first, last] = items->equal_range(item->GetTick());
    for (auto it = first; it != last; ++it)
        if (it->second != item && it->second->IsNoteKind() && it->second->GetStep() == item->GetStep())
            return false;
    return true;
}

bool CStaveNotationTrack::GetToolTipText(CScoreCanvas& dc, UINT flags, CPoint point, CString& text)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (doc && doc->GetEditTool() == EDIT_TOOL_ARROW && ItemAtPoint(dc, point, nullptr)) {
        text.Empty();
        m_nHoverCursor = 0;
        return false;
    }
    return CNotationTrack::GetToolTipText(dc, flags, point, text);
}

bool CStaveNotationTrack::OnSetCursor(CScoreCanvas& dc, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    // On the lower edge a symbol takes precedence: false is returned without asking the base for
    // its cursor.
    if (doc && doc->GetEditTool() == EDIT_TOOL_ARROW && HitTestLowerEdge(dc, point) && ItemAtPoint(dc, point, nullptr))
        return false;
    return CNotationTrack::OnSetCursor(dc, point);
}

void CStaveNotationTrack::StartStaffAudition(int key)
{
    StaffAudition& audition = GetStaffAudition();
    // A second start is ignored until StopStaffAudition runs, so a sounding note's record is never
    // overwritten and its note-off never lost.
    if (key < 0 || key > 127 || audition.key != -1 || !m_pMidiTrack)
        return;
    // Port and channel are stored with the key, so the note-off goes where the note-on went even
    // if the track's settings change in between.
    audition = StaffAudition{key, m_pMidiTrack->GetPort(), m_pMidiTrack->GetChannel()};
    m_pView->PlayNoteOn(audition.key, audition.port, audition.channel);
}

void CStaveNotationTrack::StopStaffAudition()
{
    StaffAudition& audition = GetStaffAudition();
    if (audition.key == -1)
        return;
    // Sent before the record is cleared, because it reads the key, port and channel from it.
    m_pView->PlayNoteOff(audition.key, audition.port, audition.channel);
    audition = StaffAudition{};
}
