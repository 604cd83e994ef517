// CNotationView's input that spans rows: where a press counts, the press on the time area that
// no row took (a rubber band, a bar, a track), the band itself, the Up and Down keys of the bar
// unit, and the auto-scroll timer that carries a drag on past the view's edges.
#include "CNotationView.h"

#include <algorithm>

#include "CAbstractScoreTrack.h"
#include "CBeatMap.h"
#include "CCaret.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CTrack.h"
#include "CMainFrameLink.h"
#include "CScoreTrackSet.h"
#include "CScrollBar.h"
#include "CRecordablePlayer.h"
#include "EEditTool.h"
#include "KeyState.h"
#include "KivResourceIds.h"

namespace {

// One mask for the press, move, release and double-click handlers, so that they turn input away in
// the same document states.
constexpr int kBusy = CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST;

bool IsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

void CNotationView::OnLButtonDown(UINT flags, CPoint p)
{
    // The label strip and, in the linear layout, the ruler take no press.
    if (p.x < GetHeaderWidth() - kClickInset || (!IsFolded() && p.y <= kRulerHeight))
        return;
    CKivMultiTrView::OnLButtonDown(flags, p);
}

// Returns true when the press was used up here, false when it has no time position or the document
// can't take it. The track unit leaves early with a whole track; the other tools need a tick, and
// a press in or past kLastBar only collapses the range onto its start.
bool CNotationView::OnClickTime(int clientX, int clientY)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (clientX < GetHeaderWidth() - kClickInset || !doc || !song || doc->IsBusy(kBusy))
        return false;
    const int tool = doc->GetEditTool();
    // The timer's id is the tool number, which is how OnTimer recognises it. It may start before
    // it is known whether a drag follows: OnTimer kills it at the first tick that finds no capture
    // or no left button.
    SetTimer(UINT_PTR(tool), kAutoScrollMs);
    CPoint layout = ClientToLayout(CPoint(clientX, clientY));
    if (tool == EDIT_TOOL_TRACK_UNIT) {
        SelectTrackAt(ToRowPoint(layout));
        Invalidate(FALSE);
        UpdateWindow();
        return true;
    }
    if (!IsDown(VK_CONTROL))
        doc->ClearSelection(TRUE);
    // A press may land slightly left of the first bar shown, because of the click inset. It is
    // pulled to that bar's scroll position, so it can't resolve to a bar scrolled out of view.
    if (!IsFolded())
        layout.x = std::max(layout.x, GetOrigin().x + GetBarScrollX(GetFirstVisibleBar()));
    const int tick = PointToSnappedTick(layout);
    if (tick < 0)
        return false;
    if (BarOfTick(tick) >= kLastBar) {
        // Nothing is selected past the last bar: the caret goes back to the range start.
        const int start = song->GetPosition(CSong::POS_RANGE_START);
        SetCaretTick(start);
        song->SetPosition(CSong::POS_CURRENT, start);
        song->SetPosition(CSong::POS_RANGE_END, start);
    } else if (tool == EDIT_TOOL_ARROW) {
        RubberBandStart(layout, tick);
    } else if (tool == EDIT_TOOL_BAR_UNIT) {
        // The pressed bar is selected at once.
        if (RubberBandStart(layout, BarStartTick(BarOfTick(tick))))
            RubberBandTrack(layout + CPoint(1, 1));
    }
    UpdateWindow();
    return true;
}

// Anchors a band at the press, takes the capture and opens the selection in the row set. Without a
// lane under the point it returns false before anything has changed, and no tracking may follow.
// RubberBandTrack and RubberBandEnd then work from the members set here.
bool CNotationView::RubberBandStart(CPoint layout, int tick)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!doc || !song || !doc->GetPlayer() || !m_pRowSet || !m_hWnd)
        return false;
    SClientCanvas client(this);
    CAbstractScoreTrack* row = HitLane(client.canvas, layout);
    if (!row)
        return false;
    m_pRowSet->ClearSelection(client.canvas);
    // In the folded layout the caller's tick is replaced by one worked out from the folded point.
    // The song position gets the snapped value, the player the unsnapped one, and the system is
    // remembered so that ClampBandToSystem can hold the band inside it.
    if (IsFolded()) {
        Invalidate(TRUE);
        tick = FoldedPointToTick(layout, false);
        song->SetPosition(CSong::POS_CURRENT, CBeatMap::GetGlobal()->SnapNearest(tick, GetGridTicks(true)));
        m_nBandSystem = SystemOfBar(BarOfTick(tick));
    }
    m_bandPress = layout;
    m_nBandTick = tick;
    m_band = CRect(layout, layout);
    m_bBandActive = true;
    doc->GetPlayer()->Locate(tick, true);
    if (m_pCaret)
        m_pCaret->Hide();
    UpdateWindow();
    SetCapture();
    m_pRowSet->BeginSelection(client.canvas, row, doc->GetEditTool() == EDIT_TOOL_BAR_UNIT);
    return true;
}

// Keeps a folded band within the system it was pressed in, and returns true if nothing had to
// move. With a system height of 200, a band from system 1 whose bottom is dragged to y 430 ends at
// 2 * 200 - 1 = 399; a top dragged out stops just under the system's ruler.
bool CNotationView::ClampBandToSystem(CRect& rect) const
{
    // A negative system means no folded band is under way. The size test covers a system list that
    // has become shorter since the press.
    if (m_nBandSystem < 0 || m_nSystemHeight <= 0 || size_t(m_nBandSystem) >= m_systems.size())
        return true;
    bool unchanged = true;
    const int top = m_nBandSystem * m_nSystemHeight + kRulerHeight;
    if (SystemAtY(rect.top) != m_nBandSystem) {
        rect.top = top;
        unchanged = false;
    }
    if (SystemAtY(rect.bottom) != m_nBandSystem) {
        rect.bottom = (m_nBandSystem + 1) * m_nSystemHeight - 1;
        unchanged = false;
    }
    // The limit is exclusive. A system width of 800, a header of 100 and a left margin of 20 give
    // 880, so the band's right edge stops at 879.
    const int right = m_systems[size_t(m_nBandSystem)].width + GetHeaderWidth() - GetFirstBarLeftMargin();
    if (rect.right >= right) {
        rect.right = right - 1;
        unchanged = false;
    }
    return unchanged;
}

// Rebuilds the band from the fixed press point on each move, so it can grow in any direction. The
// press of the bar unit calls this too, one pixel off its own point: a press at (100, 50) gives a
// band of 1 by 1 instead of an empty one.
void CNotationView::RubberBandTrack(CPoint layout)
{
    CKivDoc* doc = GetKivDoc();
    if (!m_bBandActive || !doc || !m_pRowSet || !m_hWnd)
        return;
    // Pending paint goes out first, because the lane focus below is drawn straight onto the
    // window.
    UpdateWindow();
    CRect band(m_bandPress, layout);
    band.NormalizeRect();
    if (IsFolded()) {
        // Clamping comes before the conversion, since the system limits are folded coordinates
        // while the rows lie in linear ones. The bar unit then spans the full system height,
        // whatever the vertical movement.
        ClampBandToSystem(band);
        band = CRect(FoldedToLinear(band.TopLeft()), FoldedToLinear(band.BottomRight()));
        if (doc->GetEditTool() == EDIT_TOOL_BAR_UNIT) {
            band.top = 0;
            band.bottom = m_nSystemHeight - 1;
        }
    }
    SClientCanvas client(this);
    m_pRowSet->UpdateSelection(client.canvas, band);
    // Kept in linear coordinates in both layouts; RubberBandEnd turns its edges into ticks with
    // XToTick.
    m_band = band;
    for (CAbstractScoreTrack* row : m_pRowSet->GetSelectedRows())
        DrawLaneFocus(&client.dc, row, band);
    Invalidate(FALSE);
}

// Turns the last band into the song's range and closes the selection. It leaves m_bBandActive and
// the capture alone: the callers clear those.
void CNotationView::RubberBandEnd()
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!doc || !song || !m_pRowSet || !m_hWnd)
        return;
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    const int grid = GetGridTicks(true);
    const int originX = GetOrigin().x;
    const int from = beats.SnapNearest(XToTick(m_band.left - originX), grid);
    int to = beats.SnapNearest(XToTick(m_band.right - originX), grid);
    // The range end is inclusive. Edges snapped to 480 and 960 give 480 to 959, so the note
    // position at 960 stays out; edges that snap to the same tick stay equal.
    if (from < to)
        to -= 1;
    song->SetPosition(CSong::POS_RANGE_START, from);
    song->SetPosition(CSong::POS_RANGE_END, to);
    {
        SClientCanvas client(this);
        m_pRowSet->EndSelection(client.canvas, from, to);
    }
    // Lifts the limit to one system until the next folded press sets it again.
    m_nBandSystem = -1;
    if (doc->GetEditTool() != EDIT_TOOL_BAR_UNIT && m_pCaret) {
        m_pCaret->Show();
        m_pCaret->Invalidate();
    }
    UpdateWindow();
    doc->GetFrame().PaletteSelectionChanged(song);
}

void CNotationView::OnMouseMove(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    if (doc && doc->IsBusy(kBusy))
        return;
    if (m_bBandActive && GetCapture() == this) {
        // The band took the move the press would have let pass.
        m_bSkipNextMove = false;
        RubberBandTrack(ClientToLayout(p));
        return;
    }
    CKivMultiTrView::OnMouseMove(flags, p);
}

void CNotationView::OnLButtonUp(UINT flags, CPoint p)
{
    // Tested before the busy state, so a band that was under way when the document became busy
    // still ends and gives the capture back.
    if (m_bBandActive && GetCapture() == this) {
        m_pPressedRow = nullptr;
        RubberBandEnd();
        // Cleared before ReleaseCapture, which calls OnCaptureChanged: with the flag still set,
        // the band would be ended a second time there.
        m_bBandActive = false;
        ReleaseCapture();
        Invalidate(FALSE);
        UpdateWindow();
        return;
    }
    CKivDoc* doc = GetKivDoc();
    if (doc && doc->IsBusy(kBusy))
        return;
    CKivMultiTrView::OnLButtonUp(flags, p);
}

// Passes double clicks in the lanes to the base class and handles those on a lane's header here,
// where the row needs to know which system was hit.
void CNotationView::OnLButtonDblClk(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || doc->IsBusy(kBusy) || doc->GetEditTool() == EDIT_TOOL_ERASER || (!IsFolded() && p.y < kRulerHeight))
        return;
    if (p.x >= GetHeaderWidth() || !m_pRowSet || !m_hWnd) {
        CKivMultiTrView::OnLButtonDblClk(flags, p);
        return;
    }
    // As in the lanes (CKivMultiTrView::OnLButtonDblClk): an open editor stores its text first.
    CAbstractScoreTrack::EndOpenEditor();
    CPoint layout = ClientToLayout(p);
    // Handed to the row as its user value during the call. The low part is 2, the high word the
    // first bar of the folded system: bar 12 gives 0x000C0002. The linear layout leaves the high
    // word 0.
    int context = 2;
    SClientCanvas client(this);
    CAbstractScoreTrack* row = HitLane(client.canvas, layout);
    if (!row) {
        CKivMultiTrView::OnLButtonDblClk(flags, p);
        return;
    }
    // The conductor lanes have no header of their own.
    if (!row->GetTrack() || (row->GetTrack()->GetKind() >= TK_MEMO && row->GetTrack()->GetKind() <= TK_BEAT) ||
        row->GetTrack()->GetKind() == TK_VOLUME)
        return;
    // Rows are placed as in a single system, so y is made relative to the one hit: with a height
    // of 200, y 450 is system 2, y 50.
    if (IsFolded() && m_nSystemHeight > 0) {
        const int system = SystemAtY(layout.y);
        layout.y -= system * m_nSystemHeight;
        if (size_t(system) < m_systems.size())
            context |= m_systems[size_t(system)].firstBar << 16;
    }
    // The header is hit with its own x.
    layout.x = p.x;
    m_pRowSet->SetCurrentRow(row);
    row->SetUserValue(context);
    // The row's handler may destroy this window or drop the row. The handle is saved outside the
    // object so the check after the call needs no member, and the row is touched again only if the
    // row set still owns it.
    HWND self = m_hWnd;
    row->OnLButtonDblClk(client.canvas, flags, layout);
    if (FromHandle(self) != this)
        return;
    if (m_pRowSet->IsOwned(row))
        row->SetUserValue(0);
}

void CNotationView::EditLaneStaff(CPoint) { SendCommandToActiveFrame(ID_STAFF_SETUP); }

void CNotationView::OnCaptureChanged(CWnd* newHolder)
{
    // A band whose capture went elsewhere ends where it is; a row's drag ends without a change.
    if (m_bBandActive && newHolder != this) {
        // Cleared first, because RubberBandEnd repaints and calls the frame: a capture change
        // arriving meanwhile finds no band left to end.
        m_bBandActive = false;
        m_pPressedRow = nullptr;
        RubberBandEnd();
    } else if (newHolder != this && m_pPressedRow && m_pPressedRow->IsDragging()) {
        CancelRowDrag();
    }
    CKivMultiTrView::OnCaptureChanged(newHolder);
}

void CNotationView::OnKeyDown(UINT ch, UINT repeat, UINT flags)
{
    CKivDoc* doc = GetKivDoc();
    // Escape lets go of a drag under way: what was dragged stays where it was.
    if (ch == VK_ESCAPE && m_pPressedRow && m_pPressedRow->IsDragging()) {
        CancelRowDrag();
        return;
    }
    // Escape is handled above this test, so a drag can be cancelled even when the view takes no
    // other keys.
    if (!TakesKeys())
        return;
    if (doc->GetEditTool() == EDIT_TOOL_BAR_UNIT && (ch == VK_UP || ch == VK_DOWN)) {
        doc->TransposeSelection(ch == VK_UP ? 1 : -1);
        return;
    }
    CKivMultiTrView::OnKeyDown(ch, repeat, flags);
}

// Auto-scroll for ids up to EDIT_TOOL_TRACK_UNIT, the tool numbers OnClickTime starts timers with.
// Each tick with the cursor outside the active area posts a scroll and a mouse move, so the drag
// goes on while the mouse stands still. Other ids go straight to the base class.
void CNotationView::OnTimer(UINT_PTR id)
{
    if (id <= UINT_PTR(EDIT_TOOL_TRACK_UNIT)) {
        // A timer message carries no mouse flags, so they are rebuilt from the key state for the
        // posted move.
        UINT flags = 0;
        if (IsDown(VK_CONTROL))
            flags |= MK_CONTROL;
        if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
            flags |= MK_LBUTTON;
        if (GetAsyncKeyState(VK_MBUTTON) & 0x8000)
            flags |= MK_MBUTTON;
        if (GetAsyncKeyState(VK_RBUTTON) & 0x8000)
            flags |= MK_RBUTTON;
        if (IsDown(VK_SHIFT))
            flags |= MK_SHIFT;
        if (GetCapture() != this || !(flags & MK_LBUTTON)) {
            KillTimer(id);
        } else {
            CPoint cursor;
            GetCursorPos(&cursor);
            CRect active;
            GetWindowRect(&active);
            active.left += kAutoScrollLeft;
            active.right -= kAutoScrollRight;
            // Cursor and rectangle are both in screen coordinates. PtInRect leaves out the right
            // and bottom edges, which is why the tests below use >= there and the clamping
            // subtracts 1: an active area from 100 to 900 turns x 950 into 899.
            if (!active.PtInRect(cursor)) {
                // The horizontal bar belongs to the split view three windows up, the vertical one
                // to the parent.
                CWnd* container = GetParent() && GetParent()->GetParent() ? GetParent()->GetParent()->GetParent() : nullptr;
                CPoint clamped = cursor;
                bool posted = false;
                if (CScrollBar* bar = GetScrollBarCtrl(SB_HORZ); bar && container &&
                                                                (cursor.x < active.left || cursor.x >= active.right)) {
                    container->PostMessage(WM_HSCROLL, cursor.x < active.left ? SB_LINELEFT : SB_LINERIGHT, LPARAM(bar->m_hWnd));
                    clamped.x = std::clamp(cursor.x, int(active.left), int(active.right) - 1);
                    posted = true;
                }
                if (CScrollBar* bar = GetScrollBarCtrl(SB_VERT); bar && GetParent() &&
                                                                (cursor.y < active.top || cursor.y >= active.bottom)) {
                    GetParent()->PostMessage(WM_VSCROLL, cursor.y < active.top ? SB_LINEUP : SB_LINEDOWN, LPARAM(bar->m_hWnd));
                    clamped.y = std::clamp(cursor.y, int(active.top), int(active.bottom) - 1);
                    posted = true;
                }
                if (posted) {
                    // The drag goes on at the edge, over what the scroll brings in.
                    ScreenToClient(&clamped);
                    // Posted after the scroll messages, so it queues behind them and the band is
                    // measured once the view has been told to scroll.
                    PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(clamped.x, clamped.y));
                }
            }
        }
    }
    CKivMultiTrView::OnTimer(id);
}
