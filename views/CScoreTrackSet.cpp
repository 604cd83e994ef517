#include "CScoreTrackSet.h"

#include "CAbstractScoreTrack.h"
#include "CBeatMap.h"
#include "CEventList.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CToneTrack.h"
#include "EEditTool.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<CAbstractScoreTrack*>& rows, const CAbstractScoreTrack* row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

void Remove(std::vector<CAbstractScoreTrack*>& rows, const CAbstractScoreTrack* row)
{
    rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
}

int KindOf(const CAbstractScoreTrack* row) { return row->GetTrack() ? row->GetTrack()->GetKind() : -1; }

}  // namespace

CScoreTrackSet::CScoreTrackSet(CKivMultiTrView* view) : m_pView(view) {}

CScoreTrackSet::~CScoreTrackSet() = default;

bool CScoreTrackSet::IsConductorKind(int kind) const
{
    return kind == TK_MEMO || kind == TK_CODE_NAME || kind == TK_TEMPO || kind == TK_VOLUME ||
           (kind == TK_BEAT && m_bBeatLane);
}

bool CScoreTrackSet::IsNotationKind(int kind)
{
    return kind == TK_MIDI || kind == TK_DRUM || kind == TK_TAB_STRING || kind == TK_LYRICS || kind == TK_TAB;
}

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

bool CScoreTrackSet::IsOwned(const CAbstractScoreTrack* row) const
{
    return std::any_of(m_owned.begin(), m_owned.end(), [row](const auto& owned) { return owned.get() == row; });
}

void CScoreTrackSet::DeleteRow(CAbstractScoreTrack* row)
{
    m_pView->ForgetRow(row);
    Remove(m_conductor, row);
    Remove(m_notation, row);
    Remove(m_displayed, row);
    Remove(m_selected, row);
    if (m_pCurrent == row)
        m_pCurrent = nullptr;
    m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(), [row](const auto& owned) { return owned.get() == row; }),
                  m_owned.end());
}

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
    return m_owned.back().get();
}

void CScoreTrackSet::Rebuild(CScoreCanvas& dc, int flags)
{
    CKivSong* song = m_pView->GetSong();
    if (!song)
        return;
    CTrack* currentTrack = m_pCurrent ? m_pCurrent->GetTrack() : nullptr;
    m_pCurrent = nullptr;
    SelectRowAt(dc, CPoint(0, 0), true);

    // Rows whose tracks left the song go first: nothing may read their tracks again.
    std::vector<CAbstractScoreTrack*> gone;
    for (const auto& owned : m_owned)
        if (song->FindTrack(owned->GetTrackId()) != owned->GetTrack())
            gone.push_back(owned.get());
    for (CAbstractScoreTrack* row : gone) {
        if (row->GetTrack() == currentTrack)
            currentTrack = nullptr;
        DeleteRow(row);
    }

    for (auto* list : {&m_conductor, &m_notation}) {
        const std::vector<CAbstractScoreTrack*> rows = *list;
        for (CAbstractScoreTrack* row : rows) {
            row->SetStateA(false);
            if (!FitsTrack(row))
                DeleteRow(row);
            else if (!row->GetTrack()->IsSelected())
                Remove(*list, row);
        }
    }

    bool stringShown = false;
    for (CTrack* track : song->GetTrackList()) {
        if (!track || !track->IsSelected())
            continue;
        const int kind = track->GetKind();
        std::vector<CAbstractScoreTrack*>* list = nullptr;
        if ((flags & BUILD_CONDUCTOR) && IsConductorKind(kind))
            list = &m_conductor;
        else if ((flags & BUILD_NOTATION) && IsNotationKind(kind))
            list = &m_notation;
        if (!list)
            continue;
        if (!std::any_of(list->begin(), list->end(), [track](const CAbstractScoreTrack* r) { return r->GetTrack() == track; }))
            if (CAbstractScoreTrack* row = RowOfTrack(track))
                list->push_back(row);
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
        // The current track's row stands just before the first string row.
        if (CMidiTrack* active = song->GetActiveTrack()) {
            CAbstractScoreTrack* row = RowOfTrack(active);
            if (row && !Contains(m_notation, row)) {
                auto first = std::find_if(m_notation.begin(), m_notation.end(), IsStringRow);
                m_notation.insert(first, row);
            }
        }
    }
    OrderRows(flags);
    m_displayed = m_conductor;
    m_displayed.insert(m_displayed.end(), m_notation.begin(), m_notation.end());
    Relayout(dc);
    if (currentTrack)
        for (CAbstractScoreTrack* row : m_displayed)
            if (row->GetTrack() == currentTrack)
                m_pCurrent = row;
}

void CScoreTrackSet::OrderRows(int)
{
    CKivSong* song = m_pView->GetSong();
    song->InitDisplayOrder();
    for (auto* list : {&m_conductor, &m_notation}) {
        std::vector<CAbstractScoreTrack*> ordered;
        ordered.reserve(list->size());
        for (int id : song->GetDisplayOrder())
            for (CAbstractScoreTrack* row : *list)
                if (row->GetTrackId() == id && !Contains(ordered, row))
                    ordered.push_back(row);
        // A row whose track the display order lacks keeps its place after the ordered ones.
        for (CAbstractScoreTrack* row : *list)
            if (!Contains(ordered, row))
                ordered.push_back(row);
        *list = std::move(ordered);
    }
}

void CScoreTrackSet::Stack(CScoreCanvas& dc, bool check)
{
    CKivSong* song = m_pView->GetSong();
    int y = m_origin.y;
    auto place = [&](CAbstractScoreTrack* row, bool shown) {
        const CPoint at(m_origin.x, y);
        if (check) {
            row->SetStateA(shown);
            row->CheckLayout(dc, at);
        } else {
            row->SetOrigin(at);
        }
        row->Recalc(dc);
        y += row->GetExtent().cy;
    };
    for (CAbstractScoreTrack* row : m_conductor)
        place(row, true);
    const CToneTrack* tone = song ? song->GetToneTrack() : nullptr;
    const bool toneNames = !tone || tone->IsSelected();
    bool staffSeen = false;
    bool stringListed = false;
    for (CAbstractScoreTrack* row : m_notation) {
        if (!staffSeen && row->GetRowClass() != CAbstractScoreTrack::ERowClass::Lane) {
            y += kGapBeforeStaves;
            staffSeen = true;
        }
        if (check)
            row->SetShowToneNames(toneNames);
        place(row, true);
        if (KindOf(row) == TK_LYRICS)
            y += kGapAfterLyrics;
        stringListed = stringListed || IsStringRow(row);
    }
    if (check && stringListed && song && song->GetActiveTrack())
        if (CAbstractScoreTrack* row = FindOwnedByTrackId(song->GetActiveTrack()->GetId()); row && !Contains(m_notation, row))
            place(row, false);
    m_nTotalHeight = y - m_origin.y;
}

void CScoreTrackSet::Relayout(CScoreCanvas& dc) { Stack(dc, true); }

void CScoreTrackSet::Layout(CScoreCanvas& dc) { Stack(dc, false); }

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

CAbstractScoreTrack* CScoreTrackSet::FindByTrackId(int id) const
{
    for (CAbstractScoreTrack* row : m_displayed)
        if (row->GetTrackId() == id)
            return row;
    return nullptr;
}

CAbstractScoreTrack* CScoreTrackSet::FindOwnedByTrackId(int id) const
{
    for (const auto& row : m_owned)
        if (row->GetTrackId() == id)
            return row.get();
    return nullptr;
}

CAbstractScoreTrack* CScoreTrackSet::HitTest(CScoreCanvas& dc, CPoint point) const
{
    for (CAbstractScoreTrack* row : m_displayed)
        if (row->HitTest(&dc, point))
            return row;
    return nullptr;
}

CAbstractScoreTrack* CScoreTrackSet::HitTestNotation(CScoreCanvas& dc, CPoint point) const
{
    for (CAbstractScoreTrack* row : m_notation)
        if (row->HitTest(&dc, point))
            return row;
    return nullptr;
}

void CScoreTrackSet::SetCurrentRow(CAbstractScoreTrack* row)
{
    m_pCurrent = row;
    if (CKivSong* song = m_pView->GetSong())
        song->SetActiveTrack(row ? dynamic_cast<CMidiTrack*>(row->GetTrack()) : nullptr);
}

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
    for (CAbstractScoreTrack* row : m_selected)
        m_pView->DrawLaneFocus(dc.GetDC(), row, CRect(0, 0, 0, 0));
    m_selected.clear();
}

void CScoreTrackSet::DrawSelectionMarks(CScoreCanvas& dc, const CRect& rect)
{
    for (CAbstractScoreTrack* row : m_selected)
        m_pView->DrawLaneFocus(dc.GetDC(), row, rect);
}

void CScoreTrackSet::SelectRowAt(CScoreCanvas& dc, CPoint point, bool clearOnly)
{
    ClearSelection(dc);
    if (clearOnly)
        return;
    CAbstractScoreTrack* row = HitTestNotation(dc, point);
    if (!row || row->GetRowClass() == CAbstractScoreTrack::ERowClass::Tab)
        return;
    row->SetRepaintPending(true);
    auto* track = dynamic_cast<CMidiTrack*>(row->GetTrack());
    if (!track || !IsMidiKind(track->GetKind()))
        return;
    if (CKivDoc* doc = m_pView->GetKivDoc()) {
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

void CScoreTrackSet::UpdateSelection(CScoreCanvas& dc, CRect& rect)
{
    if (!m_pCurrent)
        return;
    rect.NormalizeRect();
    if (!m_bAllRows) {
        for (CAbstractScoreTrack* row : m_selected) {
            CRect inside;
            if (row != m_pCurrent && (!inside.IntersectRect(rect, row->GetRect()) || inside != row->GetRect())) {
                row->ClearRowSelection(dc, true);
                row->SetRepaintPending(true);
            }
        }
        m_selected.assign(1, m_pCurrent);
        const CRect current = m_pCurrent->GetRect();
        if (!current.PtInRect(rect.TopLeft()) || !current.PtInRect(CPoint(rect.right - 1, rect.bottom - 1)))
            for (CAbstractScoreTrack* row : m_displayed) {
                CRect inside;
                if (row != m_pCurrent && inside.IntersectRect(rect, row->GetRect()) && inside == row->GetRect() &&
                    MayJoinSelection(row)) {
                    m_selected.push_back(row);
                    row->SetRepaintPending(true);
                }
            }
    }
    std::sort(m_selected.begin(), m_selected.end(),
              [](const CAbstractScoreTrack* a, const CAbstractScoreTrack* b) { return a->GetOrigin().y < b->GetOrigin().y; });
    if (m_selected.size() >= 2) {
        rect.top = m_selected.front()->GetRect().top;
        rect.bottom = m_selected.back()->GetRect().bottom - 2;
        if (m_bAllRows) {
            const CPoint origin = m_pView->GetOrigin();
            const int firstBar = std::min(CKivView::BarOfTick(m_pView->XToTick(rect.left - origin.x)), CKivView::kLastBar - 1);
            const int lastBar = std::min(CKivView::BarOfTick(m_pView->XToTick(rect.right - origin.x)), CKivView::kLastBar - 1);
            rect.left = origin.x + m_pView->TickToX(CKivView::BarStartTick(firstBar));
            rect.right = origin.x + m_pView->TickToX(CKivView::BarStartTick(lastBar + 1) - 1);
        } else {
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

void CScoreTrackSet::EndSelection(CScoreCanvas& dc, int fromTick, int toTick)
{
    if (!m_pCurrent)
        return;
    CKivDoc* doc = m_pView->GetKivDoc();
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
