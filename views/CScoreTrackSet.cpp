/*
 * Makes, orders and stacks the rows of a multi-track score view, and keeps track of the current
 * and the selected ones. The m_owned list holds the rows themselves; the other lists, the id index
 * and m_pCurrent are plain pointers to them, so rows have to leave through DeleteRows, which
 * clears those pointers first. Rebuild is the main path: it drops outdated rows, lists rows for
 * the song's selected tracks, orders and joins the lists and lays out the stack. A band selection
 * runs through BeginSelection, UpdateSelection and EndSelection in that order. The GetFirst and
 * GetNext pairs share one cursor, so two walks cannot be nested.
 */
#include "CScoreTrackSet.h"

#include "CAbstractScoreTrack.h"
#include "CBeatMap.h"
#include "CEventList.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CDynamicsTrack.h"
#include "CRepeatTrack.h"
#include "CToneTrack.h"
#include "CVolumeTrack.h"
#include "EEditTool.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

bool Contains(const std::vector<CAbstractScoreTrack*>& rows, const CAbstractScoreTrack* row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// A row without a track gives -1, so callers can compare kinds without a null test.
int KindOf(const CAbstractScoreTrack* row) { return row->GetTrack() ? row->GetTrack()->GetKind() : -1; }

}  // namespace

CScoreTrackSet::CScoreTrackSet(CKivMultiTrView* view) : m_pView(view) {}

CScoreTrackSet::~CScoreTrackSet() = default;

// The beat track counts as a conductor row only while m_bBeatLane is set.
bool CScoreTrackSet::IsConductorKind(int kind) const
{
    return kind == TK_MEMO || kind == TK_CODE_NAME || kind == TK_TEMPO || kind == TK_VOLUME ||
           (kind == TK_BEAT && m_bBeatLane);
}

bool CScoreTrackSet::IsStaffKind(int kind) { return kind == TK_MIDI || kind == TK_DRUM || kind == TK_TAB_STRING; }

// Wider than IsStaffKind: lyrics and TAB rows are stacked with the staves but are not staves.
bool CScoreTrackSet::IsNotationKind(int kind)
{
    return kind == TK_MIDI || kind == TK_DRUM || kind == TK_TAB_STRING || kind == TK_LYRICS || kind == TK_TAB;
}

// Tells whether the row's class still suits its track. A Staff row whose track has become TK_DRUM
// no longer fits and has to be replaced, and a Tab row stops fitting as soon as the song's TAB is
// disabled.
bool CScoreTrackSet::FitsTrack(const CAbstractScoreTrack* row) const
{
    CKivSong* song = m_pView->GetSong();
    const int kind = KindOf(row);
    switch (row->GetRowClass()) {
    case CAbstractScoreTrack::ERowClass::Tab: return kind == TK_TAB && song && song->IsTabEnabled();
    case CAbstractScoreTrack::ERowClass::DrumStaff: return kind == TK_DRUM;
    case CAbstractScoreTrack::ERowClass::Staff: return kind == TK_MIDI || kind == TK_TAB_STRING;
    case CAbstractScoreTrack::ERowClass::Lane: return true;
    }
    return true;
}

// Compares addresses only and does not read the row.
bool CScoreTrackSet::IsOwned(const CAbstractScoreTrack* row) const
{
    return std::any_of(m_owned.begin(), m_owned.end(), [row](const auto& owned) { return owned.get() == row; });
}

void CScoreTrackSet::DeleteRow(CAbstractScoreTrack* row) { DeleteRows({row}); }

void CScoreTrackSet::DeleteRows(const std::vector<CAbstractScoreTrack*>& rows)
{
    if (rows.empty())
        return;
    // One pass over each list whatever the number of rows: a song of many tracks replaced by
    // another takes all its rows at once.
    const std::unordered_set<const CAbstractScoreTrack*> going(rows.begin(), rows.end());
    const auto isGoing = [&going](const CAbstractScoreTrack* row) { return going.count(row) != 0; };
    // The rows must still be alive here, since their ids are read to clear the index. The view
    // lets go of them first, and m_owned, whose erasure destroys them, comes last.
    for (CAbstractScoreTrack* row : rows) {
        m_pView->ForgetRow(row);
        m_ownedById.erase(row->GetTrackId());
    }
    for (auto* list : {&m_conductor, &m_notation, &m_displayed, &m_selected})
        std::erase_if(*list, isGoing);
    if (isGoing(m_pCurrent))
        m_pCurrent = nullptr;
    std::erase_if(m_owned, [&isGoing](const auto& owned) { return isGoing(owned.get()); });
}

// Returns the kept row of the track, or makes one. A kept row under the same id that belongs to
// another track object, or no longer fits, is deleted first, so the index holds one row per id.
// The result is null when the view creates no row for this track.
CAbstractScoreTrack* CScoreTrackSet::RowOfTrack(CTrack* track)
{
    if (CAbstractScoreTrack* kept = FindOwnedByTrackId(track->GetId())) {
        if (kept->GetTrack() == track && FitsTrack(kept))
            return kept;
        DeleteRow(kept);
    }
    std::unique_ptr<CAbstractScoreTrack> made = m_pView->CreateRow(*track);
    if (!made)
        return nullptr;
    m_owned.push_back(std::move(made));
    m_ownedById[track->GetId()] = m_owned.back().get();
    return m_owned.back().get();
}

// The flags choose which lists may gain rows. A list whose flag is missing still loses rows that
// are gone, unfit or unselected.
void CScoreTrackSet::Rebuild(CScoreCanvas& dc, int flags)
{
    CKivSong* song = m_pView->GetSong();
    if (!song)
        return;
    // The current row is remembered by its track, because the row object itself may be replaced
    // below.
    CTrack* currentTrack = m_pCurrent ? m_pCurrent->GetTrack() : nullptr;
    m_pCurrent = nullptr;
    // Only clears the selection here. It has to come before any deletion, since ClearSelection
    // goes through the selected rows to redraw their marks.
    SelectRowAt(dc, CPoint(0, 0), true);

    // Rows whose tracks left the song go first: nothing may read their tracks again. The song's
    // tracks by id, as the song finds them (the first of an id in its full list, then the tracks
    // outside it), looked up once a row.
    std::unordered_map<int, const CTrack*> songTracks;
    for (const CTrack* track : song->GetTrackList())
        songTracks.try_emplace(track->GetId(), track);
    for (const CTrack* track : {static_cast<const CTrack*>(song->GetRepeatTrack()),
                                static_cast<const CTrack*>(song->GetDynamicsTrack()),
                                static_cast<const CTrack*>(song->GetVolumeTrack()),
                                static_cast<const CTrack*>(song->GetTabTrack()),
                                static_cast<const CTrack*>(song->GetToneTrack())})
        if (track)
            songTracks.try_emplace(track->GetId(), track);
    std::vector<CAbstractScoreTrack*> gone;
    for (const auto& owned : m_owned) {
        // A row is outdated when its id is missing from the song or now belongs to a different
        // track object.
        const auto found = songTracks.find(owned->GetTrackId());
        if (found == songTracks.end() || found->second != owned->GetTrack()) {
            // A track that has left the song must not be looked for again at the end.
            if (owned->GetTrack() == currentTrack)
                currentTrack = nullptr;
            gone.push_back(owned.get());
        }
    }
    DeleteRows(gone);

    std::vector<CAbstractScoreTrack*> unfit;
    // Unfit rows are collected and deleted after the loop, because DeleteRows erases from the very
    // lists being walked.
    for (auto* list : {&m_conductor, &m_notation}) {
        std::erase_if(*list, [this, &unfit](CAbstractScoreTrack* row) {
            row->SetStateA(false);
            if (!FitsTrack(row)) {
                unfit.push_back(row);
                return false;  // DeleteRows takes it out of every list
            }
            // The row of a track no longer selected leaves the list but stays owned, so RowOfTrack
            // can bring back the same row later.
            return !row->GetTrack()->IsSelected();
        });
    }
    DeleteRows(unfit);

    // The tracks whose rows each list holds, so that a track is listed once.
    std::unordered_set<const CTrack*> listed[2];
    for (int which : {0, 1})
        for (const CAbstractScoreTrack* row : which == 0 ? m_conductor : m_notation)
            listed[which].insert(row->GetTrack());
    bool stringShown = false;
    for (CTrack* track : song->GetTrackList()) {
        if (!track || !track->IsSelected())
            continue;
        const int kind = track->GetKind();
        int which = -1;
        // The conductor test comes first, so a track goes into one list at most. Kinds the flags
        // do not ask for are skipped.
        if ((flags & BUILD_CONDUCTOR) && IsConductorKind(kind))
            which = 0;
        else if ((flags & BUILD_NOTATION) && IsNotationKind(kind))
            which = 1;
        if (which < 0)
            continue;
        // A track already listed keeps its row, and one for which no row can be made is not marked
        // as listed.
        if (!listed[which].count(track))
            if (CAbstractScoreTrack* row = RowOfTrack(track)) {
                (which == 0 ? m_conductor : m_notation).push_back(row);
                listed[which].insert(track);
            }
        if (kind == TK_TAB_STRING)
            stringShown = true;
        if (kind == TK_TAB) {
            // The string tracks' rows are the TAB row's to draw: made and kept, never listed.
            CTrackList strings;
            if (song->GetTabTracks(strings))
                for (CTrack* string : strings)
                    if (string)
                        RowOfTrack(string);
        }
    }
    if ((flags & BUILD_NOTATION) && stringShown) {
        // The current track's staff stands just before the first string row; a lane made current
        // (a click on its name in the track list) shows where its tick puts it, or nowhere.
        if (CMidiTrack* active = song->GetActiveTrack(); active && IsStaffKind(active->GetKind())) {
            CAbstractScoreTrack* row = RowOfTrack(active);
            if (row && !Contains(m_notation, row)) {
                auto first = std::find_if(m_notation.begin(), m_notation.end(), IsStringRow);
                m_notation.insert(first, row);
            }
        }
    }
    OrderRows(flags);
    // The displayed list is the conductor rows followed by the notation rows, the same sequence
    // WalkStack goes through.
    m_displayed = m_conductor;
    m_displayed.insert(m_displayed.end(), m_notation.begin(), m_notation.end());
    Relayout(dc);
    // If the former current track is no longer displayed, m_pCurrent stays null.
    if (currentTrack)
        for (CAbstractScoreTrack* row : m_displayed)
            if (row->GetTrack() == currentTrack)
                m_pCurrent = row;
}

void CScoreTrackSet::OrderRows(int)
{
    CKivSong* song = m_pView->GetSong();
    song->InitDisplayOrder();
    // Rows go where their track's id first stands in the display order, rows of one id in the
    // order they had; a row whose track the display order lacks keeps its place after the
    // ordered ones.
    const std::vector<int>& order = song->GetDisplayOrder();
    std::unordered_map<int, size_t> place;
    // The first place of an id wins: an order of 5, 3, 5 puts id 5 at place 0 and id 3 at place 1.
    for (size_t at = 0; at < order.size(); ++at)
        place.try_emplace(order[at], at);
    const auto placeOf = [&place](const CAbstractScoreTrack* row) {
        const auto found = place.find(row->GetTrackId());
        // The largest value sorts rows missing from the order to the end, and the stable sort
        // keeps their sequence.
        return found == place.end() ? std::numeric_limits<size_t>::max() : found->second;
    };
    for (auto* list : {&m_conductor, &m_notation})
        std::stable_sort(list->begin(), list->end(),
                         [&placeOf](const CAbstractScoreTrack* a, const CAbstractScoreTrack* b) { return placeOf(a) < placeOf(b); });
}

// Calls place for each row with its y and adds the height it returns. Stack and Restack both go
// through here, so their gaps agree. With the origin at 0 and conductor rows of 20 and 30, the
// first staff stands at 50 plus kGapBeforeStaves. The result is the total height, gaps included.
int CScoreTrackSet::WalkStack(const std::function<int(CAbstractScoreTrack*, int)>& place)
{
    int y = m_origin.y;
    for (CAbstractScoreTrack* row : m_conductor)
        y += place(row, y);
    bool staffSeen = false;
    for (CAbstractScoreTrack* row : m_notation) {
        // The gap is added once, before the first row that is not a lane. Lanes ahead of it follow
        // the conductor rows directly.
        if (!staffSeen && row->GetRowClass() != CAbstractScoreTrack::ERowClass::Lane) {
            y += kGapBeforeStaves;
            staffSeen = true;
        }
        y += place(row, y);
        if (KindOf(row) == TK_LYRICS)
            y += kGapAfterLyrics;
    }
    return y - m_origin.y;
}

// With check set the rows go through CheckLayout and get their state and tone-name setting;
// without it they are only moved. Either way Recalc runs before the height is read, because the
// next row's y depends on that height.
void CScoreTrackSet::Stack(CScoreCanvas& dc, bool check)
{
    CKivSong* song = m_pView->GetSong();
    const CToneTrack* tone = song ? song->GetToneTrack() : nullptr;
    // Names are hidden only when there is a tone track and it is not selected.
    const bool toneNames = !tone || tone->IsSelected();
    auto place = [&](CAbstractScoreTrack* row, int y, bool shown) {
        const CPoint at(m_origin.x, y);
        if (check) {
            row->SetStateA(shown);
            row->CheckLayout(dc, at);
        } else {
            row->SetOrigin(at);
        }
        row->Recalc(dc);
        return int(row->GetExtent().cy);
    };
    bool stringListed = false;
    m_nTotalHeight = WalkStack([&](CAbstractScoreTrack* row, int y) {
        // The conductor's few rows, not the staves' thousands, are looked through.
        if (check && !Contains(m_conductor, row))
            row->SetShowToneNames(toneNames);
        stringListed = stringListed || IsStringRow(row);
        return place(row, y, true);
    });
    // The current track's staff, kept unshown, is laid out below the stack without adding to its
    // height: no band of the window belongs to a row it does not show.
    if (check && stringListed && song && song->GetActiveTrack() && IsStaffKind(song->GetActiveTrack()->GetKind()))
        if (CAbstractScoreTrack* row = FindOwnedByTrackId(song->GetActiveTrack()->GetId()); row && !Contains(m_notation, row))
            place(row, m_origin.y + m_nTotalHeight, false);
}

// Closes up the stack after row heights have changed. If one row grows by 12, the rows above it
// keep their origin and are left alone, while those below move down by 12 and are laid out again.
void CScoreTrackSet::Restack(CScoreCanvas& dc)
{
    m_nTotalHeight = WalkStack([&](CAbstractScoreTrack* row, int y) {
        const CPoint at(m_origin.x, y);
        // What the row laid out where it stood is laid out again where it stands.
        if (row->GetOrigin() != at)
            row->Relayout(dc, at, false);
        return int(row->GetExtent().cy);
    });
}

void CScoreTrackSet::Relayout(CScoreCanvas& dc) { Stack(dc, true); }

void CScoreTrackSet::Layout(CScoreCanvas& dc) { Stack(dc, false); }

// Origins and total height stay as they are; nothing is restacked here.
void CScoreTrackSet::RecalcRows(CScoreCanvas& dc)
{
    for (CAbstractScoreTrack* row : m_displayed)
        row->Recalc(dc);
}

CAbstractScoreTrack* CScoreTrackSet::GetFirst()
{
    m_nCursor = 0;
    return GetNext();
}

// The cursor is an index checked against the size, so a list that shrinks during a walk may make
// it skip a row but not read past the end.
CAbstractScoreTrack* CScoreTrackSet::GetNext() { return m_nCursor < m_displayed.size() ? m_displayed[m_nCursor++] : nullptr; }

CAbstractScoreTrack* CScoreTrackSet::GetFirstOwned()
{
    m_nCursor = 0;
    return GetNextOwned();
}

CAbstractScoreTrack* CScoreTrackSet::GetNextOwned() { return m_nCursor < m_owned.size() ? m_owned[m_nCursor++].get() : nullptr; }

CAbstractScoreTrack* CScoreTrackSet::GetFirstConductorRow()
{
    m_nCursor = 0;
    return GetNextConductorRow();
}

CAbstractScoreTrack* CScoreTrackSet::GetNextConductorRow()
{
    return m_nCursor < m_conductor.size() ? m_conductor[m_nCursor++] : nullptr;
}

CAbstractScoreTrack* CScoreTrackSet::GetFirstNotationRow()
{
    m_nCursor = 0;
    return GetNextNotationRow();
}

CAbstractScoreTrack* CScoreTrackSet::GetNextNotationRow()
{
    return m_nCursor < m_notation.size() ? m_notation[m_nCursor++] : nullptr;
}

// Looks only at displayed rows, whereas FindOwnedByTrackId also finds rows that are kept but not
// shown.
CAbstractScoreTrack* CScoreTrackSet::FindByTrackId(int id) const
{
    for (CAbstractScoreTrack* row : m_displayed)
        if (row->GetTrackId() == id)
            return row;
    return nullptr;
}

CAbstractScoreTrack* CScoreTrackSet::FindOwnedByTrackId(int id) const
{
    const auto found = m_ownedById.find(id);
    return found == m_ownedById.end() ? nullptr : found->second;
}

// The first row in stacking order that reports a hit wins; null means that no row was hit.
CAbstractScoreTrack* CScoreTrackSet::HitTest(CScoreCanvas& dc, CPoint point) const
{
    for (CAbstractScoreTrack* row : m_displayed)
        if (row->HitTest(&dc, point))
            return row;
    return nullptr;
}

// Conductor rows are passed over, so a point on one of them gives null.
CAbstractScoreTrack* CScoreTrackSet::HitTestNotation(CScoreCanvas& dc, CPoint point) const
{
    for (CAbstractScoreTrack* row : m_notation)
        if (row->HitTest(&dc, point))
            return row;
    return nullptr;
}

// The song's active track follows the row. A null row, or one whose track is not a CMidiTrack,
// leaves the song without an active track.
void CScoreTrackSet::SetCurrentRow(CAbstractScoreTrack* row)
{
    m_pCurrent = row;
    if (CKivSong* song = m_pView->GetSong())
        song->SetActiveTrack(row ? dynamic_cast<CMidiTrack*>(row->GetTrack()) : nullptr);
}

// The opposite direction to SetCurrentRow: the song is not touched. A null track, or one that is
// not displayed, clears the current row.
void CScoreTrackSet::SetCurrentRowOfTrack(CTrack* track)
{
    CAbstractScoreTrack* found = nullptr;
    for (CAbstractScoreTrack* row : m_displayed)
        if (track && row->GetTrack() == track)
            found = row;
    m_pCurrent = found;
}

CAbstractScoreTrack* CScoreTrackSet::FindTabRow() const
{
    for (CAbstractScoreTrack* row : m_notation)
        if (row->GetRowClass() == CAbstractScoreTrack::ERowClass::Tab)
            return row;
    return nullptr;
}

bool CScoreTrackSet::IsStringRow(const CAbstractScoreTrack* row) { return KindOf(row) == TK_TAB_STRING; }

void CScoreTrackSet::NotifyRows()
{
    for (CAbstractScoreTrack* row : m_displayed)
        row->OnSettingsChanged();
}

void CScoreTrackSet::SetInputMethod(CScoreCanvas& dc, int method)
{
    // Only the low 16 bits of the method are passed on: 0x20001 arrives as 1.
    for (CAbstractScoreTrack* row : m_notation)
        row->SetInputMethod(dc, method & 0xFFFF);
}

// ---- Selection ----

bool CScoreTrackSet::MayJoinSelection(const CAbstractScoreTrack* row) const
{
    return m_selected.empty() || (m_pCurrent && row->GetTrackId() >= 0 && m_pCurrent->GetTrackId() >= 0);
}

void CScoreTrackSet::ClearSelection(CScoreCanvas& dc)
{
    // The marks are redrawn with an empty rectangle while the list still names the rows.
    for (CAbstractScoreTrack* row : m_selected)
        m_pView->DrawLaneFocus(dc.GetDC(), row, CRect(0, 0, 0, 0));
    m_selected.clear();
}

void CScoreTrackSet::DrawSelectionMarks(CScoreCanvas& dc, const CRect& rect)
{
    for (CAbstractScoreTrack* row : m_selected)
        m_pView->DrawLaneFocus(dc.GetDC(), row, rect);
}

// Selects the notation row under the point together with the events of its track. TAB rows and
// tracks that are not MIDI are refused, but the old selection has been cleared by then.
void CScoreTrackSet::SelectRowAt(CScoreCanvas& dc, CPoint point, bool clearOnly)
{
    ClearSelection(dc);
    if (clearOnly)
        return;
    CAbstractScoreTrack* row = HitTestNotation(dc, point);
    if (!row || row->GetRowClass() == CAbstractScoreTrack::ERowClass::Tab)
        return;
    auto* track = dynamic_cast<CMidiTrack*>(row->GetTrack());
    if (!track || !IsMidiKind(track->GetKind()))
        return;
    if (CKivDoc* doc = m_pView->GetKivDoc()) {
        // The events of all parts are gathered so that the document gets a single call. An empty
        // track makes no call, yet its row is still selected.
        CEventList events(true);
        for (const auto& [start, part] : track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                events.Add(event);
        if (!events.empty())
            doc->SelectEvents(events, 1, nullptr, TRUE);
    }
    if (m_pView->m_hWnd) {
        m_pView->Invalidate(FALSE);
        m_pView->UpdateWindow();
    }
    if (MayJoinSelection(row) && !Contains(m_selected, row))
        m_selected.push_back(row);
    row->SelectWholeRow(dc, false);
    SetCurrentRow(row);
}

// Starts a band with the song's range reset to 0. With allRows the current row is left unchanged,
// and since UpdateSelection and EndSelection do nothing without one, it has to be set already.
void CScoreTrackSet::BeginSelection(CScoreCanvas& dc, CAbstractScoreTrack* row, bool allRows)
{
    ClearSelection(dc);
    if (CKivSong* song = m_pView->GetSong()) {
        song->SetPosition(CSong::POS_RANGE_START, 0);
        song->SetPosition(CSong::POS_RANGE_END, 0);
    }
    m_bAllRows = allRows;
    if (allRows) {
        m_selected = m_displayed;
    } else if (row) {
        SetCurrentRow(row);
        m_selected.assign(1, row);
    }
}

// Works out the selected rows for the band and writes the adjusted band back into rect, which the
// caller gets in normalized form.
void CScoreTrackSet::UpdateSelection(CScoreCanvas& dc, CRect& rect)
{
    if (!m_pCurrent)
        return;
    rect.NormalizeRect();
    if (!m_bAllRows) {
        for (CAbstractScoreTrack* row : m_selected) {
            CRect inside;
            // Rows selected by the previous call that the band no longer covers completely drop
            // their own selection before the list is rebuilt.
            if (row != m_pCurrent && (!inside.IntersectRect(rect, row->GetRect()) || inside != row->GetRect()))
                row->ClearRowSelection(dc, true);
        }
        m_selected.assign(1, m_pCurrent);
        const CRect current = m_pCurrent->GetRect();
        // Other rows are looked at only once the band leaves the current one. PtInRect excludes
        // the right and bottom edges, hence the minus 1: with a row from 100 to 180, a band ending
        // at 180 is tested at 179 and still counts as inside.
        if (!current.PtInRect(rect.TopLeft()) || !current.PtInRect(CPoint(rect.right - 1, rect.bottom - 1)))
            for (CAbstractScoreTrack* row : m_displayed) {
                CRect inside;
                // A row joins only if the band covers its whole rectangle, in width as well as
                // height.
                if (row != m_pCurrent && inside.IntersectRect(rect, row->GetRect()) && inside == row->GetRect() &&
                    MayJoinSelection(row))
                    m_selected.push_back(row);
            }
    }
    // Sorting by y makes front and back the topmost and lowest rows, which the band's new top and
    // bottom are taken from.
    std::sort(m_selected.begin(), m_selected.end(),
              [](const CAbstractScoreTrack* a, const CAbstractScoreTrack* b) { return a->GetOrigin().y < b->GetOrigin().y; });
    if (m_selected.size() >= 2) {
        rect.top = m_selected.front()->GetRect().top;
        rect.bottom = m_selected.back()->GetRect().bottom - 2;
        if (m_bAllRows) {
            const CPoint origin = m_pView->GetOrigin();
            // Row rectangles include the view's origin, so it is subtracted before converting to
            // ticks and added again afterwards. The band then covers whole bars: from bar 2 to bar
            // 4 it runs from the first tick of bar 2 to one tick before bar 5.
            const int firstBar = std::min(CKivView::BarOfTick(m_pView->XToTick(rect.left - origin.x)), CKivView::kLastBar - 1);
            const int lastBar = std::min(CKivView::BarOfTick(m_pView->XToTick(rect.right - origin.x)), CKivView::kLastBar - 1);
            rect.left = origin.x + m_pView->TickToX(CKivView::BarStartTick(firstBar));
            rect.right = origin.x + m_pView->TickToX(CKivView::BarStartTick(lastBar + 1) - 1);
        } else {
            // The current row converts a copy, because only left and right are wanted and the top
            // and bottom just set must stay.
            CRect converted = rect;
            m_pCurrent->RectToTickRange(dc, converted, false);
            rect.left = converted.left;
            rect.right = converted.right;
        }
    } else {
        m_pCurrent->RectToTickRange(dc, rect, m_bAllRows);
        if (m_selected.size() == 1 && m_selected.front() == m_pCurrent) {
            rect.top = m_pCurrent->GetRect().top;
            rect.bottom = m_pCurrent->GetRect().bottom - 2;
        }
    }
}

// The ticks matter only with the bar-unit tool, where events are taken from the song by time. With
// other tools each selected row picks its events by its own selection rectangle.
void CScoreTrackSet::EndSelection(CScoreCanvas& dc, int fromTick, int toTick)
{
    if (!m_pCurrent)
        return;
    CKivDoc* doc = m_pView->GetKivDoc();
    // A missing document also takes this branch, so the code below can use doc without a test.
    if (!doc || doc->GetEditTool() != EDIT_TOOL_BAR_UNIT) {
        // Each row with the part of the band it holds: staves select by place as well.
        for (CAbstractScoreTrack* row : m_selected)
            row->SelectEventsInRange(dc, row->GetSelectionRect());
        m_bAllRows = false;
        return;
    }
    CKivSong* song = m_pView->GetSong();
    CEventList events(true);
    if (song && song->GetEventsInRange(events, fromTick, toTick, false) && !events.empty())
        doc->SelectEvents(events, 1, nullptr, FALSE);
}
