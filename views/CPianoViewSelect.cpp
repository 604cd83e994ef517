// CPianoView's selection with the mouse where a press misses every note: the rubber band of the
// arrow tool, whole bars with the bar-unit tool, the whole shown track with the track-unit tool,
// and the auto-scroll that keeps a band growing past the window's edges. The band and the marked
// area are layout rectangles; on screen only the difference between the old and the new one is
// inverted while the mouse drags.
#include "CPianoView.h"

#include "CBeatMap.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CDrumDrawer.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CScrollBar.h"
#include "CToneBodyView.h"
#include "CUpdateHint.h"
#include "DrawHelpers.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "KeyState.h"

#include <algorithm>

namespace {

// One tick of this timer posts at most one scroll step per axis, so the value sets how fast a held
// band grows past an edge.
constexpr UINT kAutoScrollMs = 300;
// The band scrolls right before the mouse reaches the roll's right edge.
constexpr int kRightScrollMargin = 20;

}  // namespace

// Ticks in bar kLastBar or beyond all give the x one tick before that bar starts, so a band cannot
// reach past the usable range however far the mouse goes.
int CPianoView::ClampedTickX(int tick) const
{
    if (BarOfTick(tick) >= kLastBar)
        return TickToX(BarStartTick(kLastBar) - 1);
    return TickToX(tick);
}

// The first rectangle has to be the one now inverted on screen. Inverting a pixel twice restores
// it, so passing an outdated rectangle would leave inverted strips behind.
void CPianoView::InvertXor(const CRect& before, const CRect& after)
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    InvertRectXor(&dc, GetScrollPosition(), &before, &after);
}

void CPianoView::DeselectAll()
{
    CKivSong* song = GetSong();
    CEventList selected(true);
    if (song && song->GetSelectedTrackEvents(selected, nullptr, true))
        DeselectEvents(selected);
}

// Returns false only for a press left of the client area or without a document or song. A press
// that selects nothing still returns true.
bool CPianoView::OnClickTime(int clientX, int clientY)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (clientX < 0 || !doc || !song)
        return false;
    // With Ctrl held, the notes already selected stay as they are.
    if (!(GetKeyState(VK_CONTROL) & 0x8000))
        DeselectAll();
    CPoint layout = ClientToLayout(CPoint(clientX, clientY));
    // In the linear layout a press left of the first visible bar counts as a press on that bar's
    // start.
    if (m_nLayoutMode == LAYOUT_LINEAR)
        layout.x = std::max(layout.x, GetOrigin().x + GetBarScrollX(GetFirstVisibleBar()));
    const int tool = doc->GetEditTool();
    const int tick = PointToSnappedTick(layout);
    if (tick >= 0 && BarOfTick(tick) >= kLastBar) {
        // Beyond the last bar nothing is selected: everything goes back to the range start.
        const int start = song->GetPosition(CSong::POS_RANGE_START);
        SetCaretTick(start);
        song->SetPosition(CSong::POS_CURRENT, start);
        song->SetPosition(CSong::POS_RANGE_END, start);
    } else if (tick >= 0) {
        const CPoint client(clientX, clientY);
        switch (tool) {
        case EDIT_TOOL_ARROW: BeginRangeSelect(client, tick); break;
        case EDIT_TOOL_BAR_UNIT:
            // The caret goes to the start of the bar, while the band's anchor stays at the press
            // point. Tracking to one pixel further at once marks the whole bar before the mouse
            // moves: a press inside bar 5 gives a band from the start of bar 5 to the start of bar
            // 6.
            BeginRangeSelect(client, BarStartTick(BarOfTick(tick)));
            TrackRangeSelect(client + CPoint(1, 1));
            break;
        case EDIT_TOOL_TRACK_UNIT: SelectTrackAt(layout); break;
        default: break;
        }
    }
    // The tool number serves as the timer id. OnTimer and EndRangeSelect compute the id from the
    // document's tool again, so all three have to use the same value.
    SetTimer(UINT_PTR(tool), kAutoScrollMs);
    return true;
}

// The caller must have checked that there is a document, because it is used here without a test.
void CPianoView::BeginRangeSelect(CPoint client, int tick)
{
    CKivDoc* doc = GetKivDoc();
    const CPoint layout = ClientToLayout(client);
    // A negative key means the point lies on no row, and the current key is then kept.
    if (const int key = YToKey(layout.y); key >= 0)
        m_nCurrentKey = key;
    SetCaretTick(tick);
    doc->LocateTo(tick);
    UpdateCaretKey();
    // The band is drawn by inverting what is already on screen. The caret is therefore hidden and
    // pending painting finished first, or a later paint would wipe out part of the inversion.
    // EndRangeSelect shows the caret again.
    if (m_pCaret) {
        m_pCaret->Hide();
        m_pCaret->Invalidate();
    }
    UpdateWindow();
    m_bandAnchor = layout;
    m_bBandActive = true;
    // The band starts empty at the anchor, so the first InvertXor of the drag inverts the whole
    // first rectangle.
    m_band = CRect(layout, layout);
    m_nDragState = DRAG_BAND;
    // The capture keeps mouse moves coming from outside the window, and OnTimer scrolls only while
    // this view holds it.
    SetCapture();
}

// The rectangle is built anew from the fixed anchor on each move, and normalizing it lets the drag
// cross the anchor in either direction.
void CPianoView::TrackRangeSelect(CPoint client)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || !m_bBandActive)
        return;
    CRect r(m_bandAnchor, ClientToLayout(client));
    r.NormalizeRect();
    const bool barUnit = doc->GetEditTool() == EDIT_TOOL_BAR_UNIT;
    if (barUnit) {
        r.top = 0;
        r.bottom = GetTotalSize().cy;
        r.left = GetBarX(std::min(XToBar(r.left), kLastBar));
        const int bar = XToBar(r.right);
        // A right edge exactly on a bar line does not take in the bar that begins there: at the
        // first tick of bar 4 the band ends at bar 4, one tick later it ends at bar 5.
        const int after = XToTick(r.right) == BarStartTick(bar) ? bar : bar + 1;
        r.right = after >= kLastBar ? ClampedTickX(BarStartTick(kLastBar)) : GetBarX(after);
    } else {
        // The arrow tool's band snaps to row edges vertically and to the grid horizontally.
        r.top = NearestRowEdge(r.top);
        r.bottom = NearestRowEdge(r.bottom);
        r.left = SnapX(r.left);
        const int tick = CBeatMap::GetGlobal()->SnapNearest(XToTick(r.right), GetGridTicks(true));
        r.right = ClampedTickX(tick);
    }
    // Moves that snap to the same rectangle end here, without drawing or telling the other views.
    if (r == m_band)
        return;
    InvertXor(m_band, r);
    m_band = r;
    m_selection = r;
    // The tone lane and the linked piano view are told of the same bars. The linked view gets only
    // the x range, not this view's height.
    if (barUnit && m_pToneLane)
        m_pToneLane->ShowMeasureSelection(r);
    if (barUnit && m_pLinkedPianoView)
        m_pLinkedPianoView->ShowMeasureSelection(r.left, r.right);
}

void CPianoView::EndRangeSelect()
{
    CKivDoc* doc = GetKivDoc();
    // The final band is copied before it is emptied, because SelectNotesInRange works from
    // m_selection.
    m_selection = m_band;
    m_band.SetRectEmpty();
    m_bandAnchor = CPoint(-1, -1);
    m_bBandActive = false;
    if (doc)
        KillTimer(UINT_PTR(doc->GetEditTool()));
    CRect dirty = LayoutRectToClient(m_selection);
    InvalidateRect(&dirty, TRUE);
    SelectNotesInRange();
    if (doc)
        doc->GetFrame().PaletteSelectionChanged(GetSong());
    Invalidate(FALSE);
    if (m_pCaret) {
        m_pCaret->Show();
        m_pCaret->Invalidate();
    }
}

// Turns m_selection into ticks and keys. The song's range is set even when no note turns out to
// lie in it.
void CPianoView::SelectNotesInRange()
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!doc || !song || !m_pTrack)
        return;
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    const int grid = GetGridTicks(true);
    const int from = beats.SnapNearest(XToTick(m_selection.left), grid);
    // The end tick is inclusive: edges that snap to 480 and 960 give 480 to 959, so a note
    // starting on the right edge stays out. A band without width keeps both ends equal.
    int to = beats.SnapNearest(XToTick(m_selection.right), grid);
    if (from < to)
        to -= 1;
    song->SetPosition(CSong::POS_RANGE_START, from);
    song->SetPosition(CSong::POS_RANGE_END, to);
    const int tool = doc->GetEditTool();
    if (tool == EDIT_TOOL_TRACK_UNIT)
        return;
    CEventList list;
    // Whole bars take their events from the song, not from the rows under the rectangle.
    if (tool == EDIT_TOOL_BAR_UNIT) {
        if (song->GetEventsInRange(list, -1, -1, true))
            doc->SelectEvents(list, 1, nullptr, FALSE);
        return;
    }
    // A band that reaches above the top row takes the keys from 127 down.
    CRect top;
    m_pDrawer->GetRowRect(CDrumDrawer::kKeys - 1, top);
    const int high = m_selection.top < top.top ? CDrumDrawer::kKeys - 1 : YToKey(m_selection.top);
    // The key at the bottom edge is itself excluded: high 64 and low 59 select keys 60 to 64.
    const int low = YToKey(m_selection.bottom);
    // The max and min keep the pair in order when the band has no height: with high and low both
    // 60 the range becomes 61 and 60.
    song->SetNoteRange(std::max(high, low + 1), std::min(high, low + 1));
    if (song->CollectTrackRange(m_pTrack, from, to, list) && CollectNotesInRect(list, from, to, high, low))
        doc->SelectEvents(list, 1, nullptr, FALSE);
}

// Filters the list in place and reports whether anything is left. The top key and both ticks are
// inclusive, the bottom key is exclusive. Events are judged by the tick they are listed under, so
// a note that starts before the band and sounds into it is dropped.
bool CPianoView::CollectNotesInRect(CEventList& list, int from, int to, int top, int bottom)
{
    for (auto it = list.begin(); it != list.end();) {
        const auto* midi = dynamic_cast<const CMidiEvent*>(it->second);
        const bool keep = midi && (midi->GetKind() == MEK_NOTE || midi->GetKind() == MEK_NOTE_OFF) && midi->GetA() > bottom &&
                          midi->GetA() <= top && it->first >= from && it->first <= to;
        it = keep ? std::next(it) : list.EraseAt(it);
    }
    return !list.empty();
}

// The point plays no part, since the view shows one track. Nothing happens during playback.
void CPianoView::SelectTrackAt(CPoint)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!doc || !song || !m_pTrack || song->IsPlaying())
        return;
    song->SetActiveTrack(m_pTrack);
    if (m_pCaret) {
        m_pCaret->Hide();
        m_pCaret->Invalidate();
    }
    UpdateWindow();
    const CRect whole(0, 0, GetBarX(kLastBar), GetTotalSize().cy);
    // When the whole track is already marked, only the caret hidden above has to come back.
    if (m_selection == whole) {
        if (m_pCaret) {
            m_pCaret->Show();
            m_pCaret->Invalidate();
        }
        return;
    }
    const CRect before = m_selection;
    m_selection = whole;
    song->SetPosition(CSong::POS_RANGE_START, 0);
    song->SetPosition(CSong::POS_RANGE_END, song->GetSongEnd());
    // Each part's events are flagged first and then announced in one hint per part, so the views
    // redraw with the new state.
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        for (const auto& [tick, event] : part->GetEvents())
            event->SetSelected(true);
        CUpdateHintEventList hint(const_cast<CEventList*>(&part->GetEvents()));
        doc->UpdateViews(nullptr, MakeHint(KIVHINT_SELECTION), &hint);
    }
    InvertXor(before, whole);
    SetCaretTick(0);
    if (m_pCaret) {
        m_pCaret->Show();
        m_pCaret->Invalidate();
    }
    doc->GetFrame().PaletteSelectionChanged(song);
}

// Marks bars between two x values given by the caller. The rectangle takes its height from the
// visible area, and other tools ignore the call.
void CPianoView::SetMeasureSelection(int left, int right)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || doc->GetEditTool() != EDIT_TOOL_BAR_UNIT)
        return;
    CRect r = GetClientLayoutRect();
    r.left = left;
    r.right = right;
    if (r == m_selection) {
        Invalidate(FALSE);
    } else {
        InvertXor(m_selection, r);
        m_selection = r;
    }
    if (m_pToneLane)
        m_pToneLane->ShowMeasureSelection(r);
}

void CPianoView::OnTimer(UINT_PTR id)
{
    CKivDoc* doc = GetKivDoc();
    if (doc && id == UINT_PTR(doc->GetEditTool())) {
        if (GetCapture() == this && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
            CPoint cursor;
            GetCursorPos(&cursor);
            CRect window;
            GetWindowRect(&window);
            window.right -= kRightScrollMargin;
            bool posted = false;
            // Horizontal scrolling goes to the window three levels up, vertical scrolling to the
            // direct parent.
            CWnd* container = GetParent() && GetParent()->GetParent() ? GetParent()->GetParent()->GetParent() : nullptr;
            if (container && (cursor.x < window.left || cursor.x >= window.right)) {
                CScrollBar* bar = GetScrollBarCtrl(SB_HORZ);
                container->PostMessage(WM_HSCROLL, cursor.x < window.left ? SB_LINELEFT : SB_LINERIGHT,
                                       LPARAM(bar ? bar->m_hWnd : nullptr));
                posted = true;
            }
            if (GetParent() && (cursor.y < window.top || cursor.y >= window.bottom)) {
                CScrollBar* bar = GetScrollBarCtrl(SB_VERT);
                GetParent()->PostMessage(WM_VSCROLL, cursor.y < window.top ? SB_LINEUP : SB_LINEDOWN,
                                         LPARAM(bar ? bar->m_hWnd : nullptr));
                posted = true;
            }
            // A mouse held still sends no moves, so one is posted after the scroll messages to
            // stretch the band over the newly shown area. The point is clamped to the last pixel
            // inside.
            if (posted) {
                // The drag goes on at the edge, over what the scroll brings in.
                CPoint p(std::clamp(cursor.x, window.left, window.right - 1), std::clamp(cursor.y, window.top, window.bottom - 1));
                ScreenToClient(&p);
                UINT flags = MK_LBUTTON;
                if (GetKeyState(VK_SHIFT) & 0x8000)
                    flags |= MK_SHIFT;
                PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y));
            }
        } else {
            // With the button up or the capture gone the drag is over, and the timer ends itself.
            KillTimer(id);
        }
    }
    CKivView::OnTimer(id);
}
