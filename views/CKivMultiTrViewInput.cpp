// CKivMultiTrView's input: which row takes the mouse and the keys, the zoom commands and their
// limits, track selection, tool tips over rows, time-signature insertion and the lane operations
// that pass events on to rows.
#include "CKivMultiTrView.h"

#include "CAbstractScoreTrack.h"
#include "CBeatEvent.h"
#include "CBeatTrack.h"
#include "CPart.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CDCScoreCanvas.h"
#include "CDialogService.h"
#include "CEventList.h"
#include "CFrameWnd.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CModalRunner.h"
#include "COwnerDrawnButton.h"
#include "CScoreTrackSet.h"
#include "CScrlForm.h"
#include "CSplitView.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CToolTipCtrl.h"
#include "CWaitCursor.h"
#include "DrawHelpers.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "GridItem.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

namespace {

// Conductor lanes: memo, chord names, tempo, lyrics, time signature, master volume.
bool IsConductorLaneKind(int kind)
{
    // The range test relies on the kinds numbered from TK_MEMO to TK_BEAT being conductor lanes,
    // so a kind inserted between them joins the group. TK_VOLUME is tested by itself.
    return (kind >= TK_MEMO && kind <= TK_BEAT) || kind == TK_VOLUME;
}

// The zoom button getters return null when the view does not sit inside the window they expect, so
// a null button, or one whose window does not exist, is skipped here and callers need no test.
void EnableButton(COwnerDrawnButton* button, bool enable)
{
    if (button && button->m_hWnd)
        button->EnableWindow(enable ? TRUE : FALSE);
}

}  // namespace

// ---- Zoom ----

COwnerDrawnButton* CKivMultiTrView::GetVertZoomInButton()
{
    // The vertical zoom buttons belong to the CScrlForm two parents up. A cast of a null or of
    // another window type gives null, so a view hosted elsewhere gets no button.
    CWnd* tiling = GetParent();
    auto* form = dynamic_cast<CScrlForm*>(tiling ? tiling->GetParent() : nullptr);
    return form ? form->GetZoomInButton() : nullptr;
}

COwnerDrawnButton* CKivMultiTrView::GetVertZoomOutButton()
{
    CWnd* tiling = GetParent();
    auto* form = dynamic_cast<CScrlForm*>(tiling ? tiling->GetParent() : nullptr);
    return form ? form->GetZoomOutButton() : nullptr;
}

namespace {

// Climbs three parents, one more than the vertical buttons need, and stops early where the chain
// ends. The result is null unless the window reached is a CSplitView.
CSplitView* SplitViewAbove(CWnd* view)
{
    CWnd* w = view;
    for (int i = 0; i < 3 && w; ++i)
        w = w->GetParent();
    return dynamic_cast<CSplitView*>(w);
}

}  // namespace

COwnerDrawnButton* CKivMultiTrView::GetHorzZoomInButton()
{
    CSplitView* split = SplitViewAbove(this);
    return split ? split->GetZoomInButton() : nullptr;
}

COwnerDrawnButton* CKivMultiTrView::GetHorzZoomOutButton()
{
    CSplitView* split = SplitViewAbove(this);
    return split ? split->GetZoomOutButton() : nullptr;
}

namespace {

// Returns -1 if one more step out would pass the low limit, 1 if one more step in would pass the
// high limit, and 0 otherwise, setting both buttons to match. With limits 40 and 140 and a step of
// 20, zoom 50 gives 50 - 20 = 30, below 40, so -1; zoom 130 gives 150, above 140, so 1. A zoom
// exactly one step from a limit still gives 0, since that step lands on the limit.
int CheckZoomLimits(CKivDoc* doc, int zoom, int step, int low, int high, COwnerDrawnButton* in, COwnerDrawnButton* out)
{
    if (doc && doc->IsBusy(CKivDoc::BUSY_PLAYING)) {
        EnableButton(in, false);
        EnableButton(out, false);
        return 0;
    }
    if (zoom - step < low) {
        EnableButton(out, false);
        EnableButton(in, true);
        return -1;
    }
    if (zoom + step > high) {
        EnableButton(out, true);
        EnableButton(in, false);
        return 1;
    }
    EnableButton(out, true);
    EnableButton(in, true);
    return 0;
}

}  // namespace

int CKivMultiTrView::CheckVertZoomLimits(int step)
{
    return CheckZoomLimits(GetKivDoc(), m_zoom.cy, step, kZoomYMin, kZoomYMax, GetVertZoomInButton(), GetVertZoomOutButton());
}

int CKivMultiTrView::CheckHorzZoomLimits(int step)
{
    return CheckZoomLimits(GetKivDoc(), m_zoom.cx, step, kZoomXMin, kZoomXMax, GetHorzZoomInButton(), GetHorzZoomOutButton());
}

void CKivMultiTrView::OnZoom(UINT id)
{
    const bool vertical = id == ID_ZOOM_VERT_IN || id == ID_ZOOM_VERT_OUT;
    const bool in = id == ID_ZOOM_HORZ_IN || id == ID_ZOOM_VERT_IN;
    if (vertical) {
        if (in)
            EnableButton(GetVertZoomInButton(), false);
        const int limit = CheckVertZoomLimits(kZoomYStep);
        // A limit of -1 forbids stepping out but not in, and 1 forbids stepping in but not out, so
        // the two directions test opposite ends.
        if (in ? limit < 1 : limit >= 0) {
            // An open editor is closed while the rows still have the geometry it was opened with,
            // before anything below rebuilds them.
            EndLaneEdit();
            if (m_pCaret)
                m_pCaret->Hide();
            m_zoom.cy += in ? kZoomYStep : -kZoomYStep;
            // A vertical step leaves the bar widths alone: while the layout is disabled,
            // CKivView::LayoutBars returns before it computes them. It has to be enabled again
            // below, or later horizontal layouts would change nothing.
            m_pLayout->Enable(false);
            // This must follow the change of m_zoom.cy, from which the base class derives the row
            // height, and precede BuildLanes, so that the lanes are built with the new height.
            CalcLaneHeight();
            BuildLanes();
            Redraw(true);
            m_pLayout->Enable(true);
            if (m_pCaret)
                m_pCaret->Show();
            SetCaretTick(GetCaretTick());
        }
        // The second check looks at the zoom after the step, so a button goes grey as soon as its
        // limit is reached and not at the next click.
        CheckVertZoomLimits(kZoomYStep);
        return;
    }
    const int limit = CheckHorzZoomLimits(kZoomXStep);
    if (in ? limit <= 0 : limit >= 0) {
        EndLaneEdit();
        if (m_pCaret)
            m_pCaret->Hide();
        {
            // One pass once the bars and the rows have their new widths.
            CLayoutHold hold(*this);
            // Relayout reads m_zoom.cx for the bar widths, so the zoom changes first; the rows
            // come after the bars because their contents are placed by bar positions.
            m_zoom.cx += in ? kZoomXStep : -kZoomXStep;
            Relayout(kBars);
            // Laying out the rows needs a canvas on this window, so without a window the bars
            // alone are laid out.
            if (m_hWnd) {
                SClientCanvas client(this);
                RelayoutLanes(client.canvas);
            }
            RequestLayout();
        }
        Redraw(true);
        if (m_pCaret)
            m_pCaret->Show();
        // The caret keeps its tick, but that tick now lies at another x, so setting the same tick
        // again moves the caret to it.
        SetCaretTick(GetCaretTick());
    }
    CheckHorzZoomLimits(kZoomXStep);
}

// ---- Lane operations ----

void CKivMultiTrView::EndLaneEdit()
{
    CAbstractScoreTrack* row = m_pEditingRow;
    // Without a window no canvas can be made, so the pointer is just dropped and the row is not
    // told.
    if (!row || !m_hWnd) {
        m_pEditingRow = nullptr;
        return;
    }
    // The row stays the editing row meanwhile: the editor's notice, which it sends first, finds
    // it there (OnEndInPlaceEdit).
    SClientCanvas client(this);
    // The null tells the row that no editor data comes with this call; OnEndInPlaceEdit passes the
    // notice's data in the same place.
    row->EndInPlaceEdit(client.canvas, nullptr);
    // The notice sent during the call may already have cleared the pointer, or another row may
    // have become the editing row. The pointer is cleared here when it still names the row that
    // was ended.
    if (m_pEditingRow == row)
        m_pEditingRow = nullptr;
}

void CKivMultiTrView::OnEndInPlaceEdit(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // The pointer is emptied before the row is called, so an EndLaneEdit or a second notice
    // arriving during that call finds no row and does not end the same edit twice.
    CAbstractScoreTrack* row = std::exchange(m_pEditingRow, nullptr);
    if (!row || !m_hWnd)
        return;
    SClientCanvas client(this);
    // The cast is valid if the sender's NMHDR is the start of an SGridDispInfo, so this handler
    // must be bound to notices of that kind and no others.
    row->EndInPlaceEdit(client.canvas, reinterpret_cast<const SGridDispInfo*>(header));
}

CAbstractScoreTrack* CKivMultiTrView::HitLane(CScoreCanvas& dc, CPoint point)
{
    return m_pRowSet ? m_pRowSet->HitTest(dc, point) : nullptr;
}

// Moves the inverted focus rectangle of a row. Inverting twice restores the pixels, so the
// previous rectangle is handed over along with the new one. With a null dc nothing is drawn and
// the rectangle is just remembered.
void CKivMultiTrView::DrawLaneFocus(CDC* dc, CAbstractScoreTrack* row, const CRect& rect)
{
    if (!row)
        return;
    const CRect clipped = row->ClipRect(nullptr, rect);
    if (dc) {
        CRect now = clipped, before = row->GetSelectionRect();
        // Both rectangles leave out their first pixel column, but the stored one keeps it. A
        // rectangle with left 100 is drawn from 101 and stored as 100, and the next call shifts it
        // to 101 again and so erases exactly what was drawn. Storing the shifted one would leave a
        // column behind.
        now.left += 1;
        before.left += 1;
        InvertRectXor(dc, GetDeviceScrollPosition(), &now, &before);
    }
    row->SetSelectionRect(clipped);
}

// This and the following Lane functions return false for a null row, just as for a row that does
// not want the event, so callers can pass a hit test's result straight on and fall back to their
// default handling.
bool CKivMultiTrView::LaneLButtonDown(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point)
{
    return row && row->OnLButtonDown(dc, flags, point);
}

bool CKivMultiTrView::LaneMouseMove(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point)
{
    return row && row->OnMouseMove(dc, flags, point);
}

bool CKivMultiTrView::LaneLButtonUp(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point)
{
    return row && row->OnLButtonUp(dc, flags, point);
}

bool CKivMultiTrView::LaneLButtonDblClk(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point)
{
    return row && row->OnLButtonDblClk(dc, flags, point);
}

bool CKivMultiTrView::LaneCancelMode(CAbstractScoreTrack* row, CScoreCanvas& dc, CPoint point)
{
    return row && row->OnCancelMode(dc, point);
}

bool CKivMultiTrView::LaneSetCursor(CAbstractScoreTrack* row, CScoreCanvas& dc, CPoint point)
{
    return row && row->OnSetCursor(dc, point);
}

bool CKivMultiTrView::LaneToolTipText(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point, CString& text)
{
    return row && row->GetToolTipText(dc, flags, point, text);
}

void CKivMultiTrView::SendCommandToActiveFrame(UINT id)
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->SendMessage(WM_COMMAND, id);
}

void CKivMultiTrView::InsertTimeSignature(int tick, int numerator, int denominator)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    if (!song)
        return;
    // The limit is tested before the dialog opens, so the user is not asked for a signature that
    // cannot be placed.
    if (BarOfTick(tick) >= kLastBar) {
        AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONHAND);
        return;
    }
    CDialogService* dialogs = doc->GetDialogService();
    // Cancelling leaves here, before the undo register exists and before the song is touched.
    if (!dialogs || !dialogs->ChooseTimeSignature(this, numerator, denominator))
        return;
    CWaitCursor wait;
    CTrack* beats = song->FindTrack(STI_BEAT);
    if (!beats)
        return;
    // The register is made before the track changes, so that it can cover the change, and is
    // cancelled below if the song refuses it.
    const auto reg = MakeTrackRegister(*doc, *beats);
    const CBeatEvent beat(numerator, denominator, tick);
    // A signature already at this tick is changed in place; adding would put a second one at the
    // same tick.
    const bool done = CBeatTrack::GetBeatEventAt(tick) ? song->ChangeTimeSignature(tick, beat) : song->AddTimeSignature(tick, beat);
    if (!done) {
        reg->Cancel();
        AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONHAND);
        return;
    }
    song->SnapRepeatMarks();
    song->UpdateEnd(false);
    // The hint carries the signature in two bytes, denominator above numerator: 6/8 becomes 8 *
    // 256 + 6 = 2054. Each value is cut to its low 8 bits so that one cannot spill into the other.
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, (denominator & 0xFF) << 8 | (numerator & 0xFF)));
}

// ---- Track selection and tool tips ----

void CKivMultiTrView::SelectTrackAt(CPoint layout)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!m_pRowSet || !song || !m_hWnd)
        return;
    SClientCanvas client(this);
    CAbstractScoreTrack* row = m_pRowSet->HitTestNotation(client.canvas, layout);
    if (!row)
        return;
    if (m_pCaret)
        m_pCaret->Hide();
    // A click on a TK_TAB row clears the selection and selects nothing. For other rows the old
    // selection is cleared first, then the row is selected and the range is set over the song.
    if (row->GetTrack() && row->GetTrack()->GetKind() == TK_TAB) {
        m_pRowSet->ClearSelection(client.canvas);
        doc->ClearSelection(TRUE);
    } else {
        doc->ClearSelection(TRUE);
        m_pRowSet->SelectRowAt(client.canvas, layout, false);
        song->SetPosition(CSong::POS_RANGE_START, 0);
        // The range end is the last tick inside the song: an end of 1920 gives 0 to 1919. For an
        // empty song the maximum keeps it at 0 instead of -1.
        song->SetPosition(CSong::POS_RANGE_END, std::max(0, song->GetSongEnd() - 1));
    }
    if (m_pCaret) {
        m_pCaret->Show();
        SetCaretTick(0);
        m_pCaret->Invalidate();
    }
}

bool CKivMultiTrView::GetToolTipText(UINT flags, int layoutX, int layoutY, CString& text)
{
    const CPoint layout(layoutX, layoutY);
    // The ruler stays put while the rows scroll, so the test is made in client coordinates.
    // Returning true with an empty text counts as an answer, unlike the false returned when no row
    // has a tip.
    if (LayoutToClient(layout).y < kLaneTop) {
        // The ruler strip shows nothing.
        text.Empty();
        return true;
    }
    if (!m_hWnd) {
        text.Empty();
        return false;
    }
    SClientCanvas client(this);
    CAbstractScoreTrack* row = HitLane(client.canvas, layout);
    const bool lane = row && row->GetTrack() && IsConductorLaneKind(row->GetTrack()->GetKind());
    // Conductor lanes give tips from the x of tick 0 onward, so the part left of the music is
    // silent. Other rows are asked at any x and decide for themselves.
    if (row && (!lane || layoutX >= GetOrigin().x + TickToX(0)) && LaneToolTipText(row, client.canvas, flags, layout, text))
        return true;
    // A row may have written to the text before it refused, so the text is emptied again.
    text.Empty();
    return false;
}

// ---- Mouse ----

void CKivMultiTrView::OnLButtonDown(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || doc->IsBusy(CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST))
        return;
    CWnd* owner = nullptr;
    if (CToolTipCtrl* tip = GetToolTipCtrl(owner)) {
        m_strToolTip.Empty();
        tip->UpdateTipText("", owner);
        tip->TrackActivate(FALSE, owner);
    }
    const bool playing = doc->IsBusy(CKivDoc::BUSY_PLAYING);
    const CPoint layout = ClientToLayout(p);
    // The handle is copied because a handler called below may destroy this view. Asking the handle
    // map with the copy tells whether the object still belongs to the window without reading its
    // members.
    HWND self = m_hWnd;
    bool taken = false;
    bool currentChanged = false;
    const int tool = doc->GetEditTool();
    // The caret follows a click except with the pencil and bar-unit tools.
    const bool follow = tool != EDIT_TOOL_PENCIL && tool != EDIT_TOOL_BAR_UNIT;
    {
        SClientCanvas client(this);
        if (m_pRowSet && !playing) {
            const CPoint scroll = GetDeviceScrollPosition();
            // Erasing the selection must not paint over the header or the ruler. These bounds are
            // client positions, so the scroll offset is added: a left bound of 80 with a scroll of
            // 200 clips at 280. Half of INT_MAX leaves the right and bottom practically open. The
            // clip stays on the canvas for the row's own drawing below.
            client.dc.IntersectClipRect(std::max(int(kLaneLeft), GetHeaderWidth()) + scroll.x, kLaneTop + scroll.y, INT_MAX / 2, INT_MAX / 2);
            m_pRowSet->ClearSelection(client.canvas);
        }
        CAbstractScoreTrack* row = HitLane(client.canvas, layout);
        // This is stored even when null: OnLButtonUp then knows that the press hit no row and
        // leaves the release to the base class.
        m_pPressedRow = row;
        // The current row may change during playback too; the caret, the keyboard tool and the
        // repaint are left alone then.
        if (row && m_pRowSet && row != m_pRowSet->GetCurrentRow()) {
            m_pRowSet->SetCurrentRow(row);
            currentChanged = true;
            if (!playing) {
                if (m_pCaret && follow)
                    m_pCaret->Show();
                doc->GetFrame().NotifyKeyboardTool(this, 0, nullptr);
                Invalidate(FALSE);
            }
        }
        // The busy state is asked afresh, because the calls above reach the rows and the frame and
        // may have changed it.
        if (row && !doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST)) {
            taken = LaneLButtonDown(row, client.canvas, flags, layout);
            if (FromHandle(self) != this)
                return;
            // With the capture the row still receives moves and the release outside the window.
            // OnLButtonUp gives it back.
            if (taken && !playing)
                SetCapture();
        }
    }
    // While the document is busy the base class does not see the click; the caret bars are updated
    // if the current row has changed.
    if (doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST)) {
        if (currentChanged && follow)
            UpdateCaretBars();
        return;
    }
    if (!taken) {
        CKivView::OnLButtonDown(flags, p);
        if (FromHandle(self) != this)
            return;
    }
    if (follow)
        UpdateCaretBars();
    // OnMouseMove drops the next move. Windows can send a move although the mouse stood still, and
    // a row could take that for the start of a drag.
    m_bSkipNextMove = true;
}

void CKivMultiTrView::OnMouseMove(UINT flags, CPoint p)
{
    if (m_bSkipNextMove) {
        m_bSkipNextMove = false;
        return;
    }
    const CPoint layout = ClientToLayout(p);
    if (m_pRowSet && m_hWnd) {
        SClientCanvas client(this);
        CAbstractScoreTrack* row = HitLane(client.canvas, layout);
        if (row) {
            // A row in the middle of a drag keeps the moves even when the pointer is over another
            // row, so the drag is not cancelled by crossing a border.
            if (m_pHoverRow && m_pHoverRow->IsDragging()) {
                LaneMouseMove(m_pHoverRow, client.canvas, flags, layout);
                return;
            }
            // The row being left is cancelled before the new one gets its first move, so two rows
            // do not show hover state together.
            if (m_pHoverRow && m_pHoverRow != row)
                LaneCancelMode(m_pHoverRow, client.canvas, layout);
            m_pHoverRow = row;
            LaneMouseMove(row, client.canvas, flags, layout);
        } else if (GetCapture() == this && m_pHoverRow) {
            // Outside the rows, a captured mouse still belongs to the last row hovered, which lets
            // a drag run past the edge.
            LaneMouseMove(m_pHoverRow, client.canvas, flags, layout);
            return;
        } else if (m_pHoverRow) {
            CAbstractScoreTrack* hover = m_pHoverRow;
            // The pointer is cleared before the call, so a nested mouse message does not cancel
            // the same row again.
            m_pHoverRow = nullptr;
            LaneCancelMode(hover, client.canvas, layout);
        }
    }
    CKivView::OnMouseMove(flags, p);
}

void CKivMultiTrView::OnLButtonUp(UINT flags, CPoint p)
{
    if (!m_pPressedRow || GetDragState() == 1) {
        CKivView::OnLButtonUp(flags, p);
        return;
    }
    CAbstractScoreTrack* row = m_pPressedRow;
    // The press is over before the row runs its handler, so a release arriving during that handler
    // goes to the base class.
    m_pPressedRow = nullptr;
    {
        SClientCanvas client(this);
        LaneLButtonUp(row, client.canvas, flags, ClientToLayout(p));
    }
    // The row may have released the capture or passed it on, so it is released here if this window
    // still holds it.
    if (GetCapture() == this)
        ReleaseCapture();
}

void CKivMultiTrView::OnLButtonDblClk(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST))
        return;
    // Every lane's double click: an open editor stores its text first, before the lane is found
    // (the text may change the rows) and looks for what to open on.
    CAbstractScoreTrack::EndOpenEditor();
    const CPoint layout = ClientToLayout(p);
    bool taken = false;
    {
        SClientCanvas client(this);
        CAbstractScoreTrack* row = HitLane(client.canvas, layout);
        bool refused = false;
        if (row && row->GetTrack() && IsConductorLaneKind(row->GetTrack()->GetKind())) {
            const CRect rect = LayoutRectToClient(row->GetRect());
            // A conductor lane scrolled even partly under the ruler strip refuses the double
            // click, which then goes to the default handling like one on a bar line.
            refused = rect.top < kLaneTop || rect.bottom < kLaneTop;
        }
        if (row && !refused && HitBarLine(layout) < 0) {
            m_pPressedRow = row;
            row->SetUserValue(1);
            HWND self = m_hWnd;
            taken = LaneLButtonDblClk(row, client.canvas, flags, layout);
            if (FromHandle(self) != this)
                return;
            // The double click may have rebuilt the rows, so the set is asked whether it still
            // owns this one before the pointer is used.
            if (m_pRowSet && m_pRowSet->IsOwned(row))
                row->SetUserValue(0);
        }
    }
    if (!taken)
        Default();
}

void CKivMultiTrView::OnMouseLeave()
{
    CKivView::OnMouseLeave();
    CancelHoverRow();
}

// ---- Keys ----

bool CKivMultiTrView::PassKeyToCurrentRow(bool down, UINT ch, UINT repeat, UINT flags)
{
    CAbstractScoreTrack* row = m_pRowSet ? m_pRowSet->GetCurrentRow() : nullptr;
    if (!row || !m_hWnd)
        return false;
    SClientCanvas client(this);
    return down ? row->OnKeyDown(client.canvas, ch, repeat, flags) : row->OnKeyUp(client.canvas, ch, repeat, flags);
}

// This gate also proves that a song exists, so OnKeyDown can use GetSong() without a null test.
bool CKivMultiTrView::TakesKeys() const
{
    CKivDoc* doc = GetKivDoc();
    return doc && doc->GetSong() && !doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST);
}

void CKivMultiTrView::OnKeyDown(UINT ch, UINT repeat, UINT flags)
{
    if (!TakesKeys())
        return;
    CKivSong* song = GetSong();
    CEventList selected(true);
    song->GetSelectedTrackEvents(selected, nullptr, true);
    std::vector<int> ids;
    selected.GetTrackIds(ids, false);
    // The set counts distinct tracks, so several selected events in one track count once.
    const std::set<int> tracks(ids.begin(), ids.end());
    const bool manyRows = m_pRowSet && m_pRowSet->GetSelectedRows().size() >= 2;
    // With two or more rows or tracks selected, Up and Down move the whole selection by one step
    // instead of reaching the current row. Other keys, and a selection within one row, go to that
    // row.
    if ((manyRows || tracks.size() > 1) && (ch == VK_UP || ch == VK_DOWN)) {
        GetKivDoc()->TransposeSelection(ch == VK_UP ? 1 : -1);
        return;
    }
    if (!PassKeyToCurrentRow(true, ch, repeat, flags))
        Default();
}

void CKivMultiTrView::OnKeyUp(UINT ch, UINT repeat, UINT flags)
{
    if (TakesKeys() && !PassKeyToCurrentRow(false, ch, repeat, flags))
        Default();
}
