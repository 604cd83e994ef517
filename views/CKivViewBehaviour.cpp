// CKivView's behaviour: its life as a window, the caret and play-position following, the edit
// tools' cursor, bar-line dragging, clicks on empty time and the tracking tool tip.
#include "CKivView.h"

#include "CBarIterator.h"
#include "CBeatMap.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CEdit.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CKivViewGridDrawer.h"
#include "CMidiEvent.h"
#include "CPortEntry.h"
#include "CRecordablePlayer.h"
#include "CSplitView.h"
#include "CToolTipCtrl.h"
#include "CTrack.h"
#include "CUpdateHint.h"
#include "CWndNotifyTarget.h"
#include "Cursor.h"
#include "DrawHelpers.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"

#include <algorithm>
#include <optional>

// ---- Window life ----

int CKivView::OnCreate(void* createStruct)
{
    int result = CTiledView::OnCreate(createStruct);
    // Built here and not in the constructor, so that a derived view's CreateCaret is the one
    // called.
    m_pCaret = CreateCaret();
    // A pane of an editor window follows the window's one bar layout.
    if (m_pLayout == &m_ownLayout)
        for (CWnd* parent = GetParent(); parent; parent = parent->GetParent())
            if (auto* host = dynamic_cast<CBarLayoutHost*>(parent)) {
                // The nearest host up the parent chain wins. A layout given through SetBarLayout
                // before creation is kept, because m_pLayout then no longer points at the view's
                // own.
                SetBarLayout(&host->GetSharedBarLayout());
                break;
            }
    return result;
}

// The order matters: the lane height and bar layout come first, since the scroll sizes and the
// caret's x are computed from them.
void CKivView::OnInitialUpdate()
{
    CalcLaneHeight();
    {
        CClientDC dc(this);
        LayoutBars(&dc, kBars);
    }
    SetScrollSizes(MM_TEXT, GetLayoutSize(), CSize(0, 0), CSize(GetBarWidth(0), 0));
    CreateTextFont(m_textFont);
    CKivDoc* doc = GetKivDoc();
    // A repeated initial update must not register a second listener with the player.
    if (doc && !m_pListener) {
        m_pListener = std::make_unique<CWndNotifyTarget>(m_hWnd);
        doc->GetPlayer()->AddListener(m_pListener.get());
    }
    if (CKivSong* song = GetSong())
        SetCaretTick(song->GetPosition(CSong::POS_CURRENT));
}

void CKivView::OnDestroy()
{
    // The player was handed a raw pointer to the target, so it is taken off the player's list
    // before it is freed.
    if (m_pListener) {
        if (CKivDoc* doc = GetKivDoc())
            doc->GetPlayer()->RemoveListener(m_pListener.get());
        m_pListener.reset();
    }
    CTiledView::OnDestroy();
}

std::unique_ptr<CCaret> CKivView::CreateCaret() { return std::make_unique<CCaret>(this); }

CDC* CKivView::PrepareDC(CDC* dc)
{
    OnPrepareDC(dc);
    return dc;
}

void CKivView::Redraw(bool updateNow)
{
    Invalidate(FALSE);
    // A change still under way paints once its layout is done, at the next turn.
    if (updateNow && !IsLayoutHeld())
        UpdateWindow();
}

void CKivView::RequestLayout()
{
    // The flag is set before the attempt, so a request made under a hold survives until
    // ReleaseLayoutHold runs it.
    m_bLayoutPending = true;
    LayOutPending();
}

void CKivView::LayOutPending()
{
    if (!m_bLayoutPending || IsLayoutHeld())
        return;
    // Held while it runs, without the hold's own pass at its end: the scrolls and widths the
    // pass sets are its own and ask for no other.
    ++m_nLayoutHold;
    m_bLayoutPending = false;
    const bool ran = RunLayoutPass();
    --m_nLayoutHold;
    // This overwrites any request the pass itself raised, which keeps a pass that scrolls the view
    // from causing another. Only a pass that declined stays pending, until the next request or the
    // end of a hold.
    m_bLayoutPending = !ran;
}

void CKivView::ReleaseLayoutHold()
{
    // With two nested holds the count goes 2, 1, 0 and only the last step runs the pass, once,
    // however many requests came in meanwhile.
    if (--m_nLayoutHold == 0)
        LayOutPending();
}

void CKivView::FormatTrackLabel(CString& text, const CTrack* track) const
{
    text = track ? FormatTrackCaption(track->GetId() + 1, track->GetKind(), track->GetName()) : CString("99:XXX");
}

// With no focus window the cast yields null and the answer is false. The cursor and tool tip code
// use this to leave the mouse alone while text is being typed.
bool CKivView::IsFocusInEdit() const { return dynamic_cast<CEdit*>(CWnd::GetFocus()) != nullptr; }

// ---- Drawing ----

void CKivView::OnDraw(CDC* dc)
{
    CRect area;
    if (dc->GetClipBox(&area) == NULLREGION)
        return;
    // The caret and the grid are invalidated without erasing: what they leave is painted over.
    dc->FillSolidRect(&area, RGB(255, 255, 255));
    // The clip box is taken as layout coordinates, so only the bars that need painting are walked.
    // The caret comes last and lies over the grid.
    DrawGrid(dc, RectToTickRange(area, true));
    if (m_pCaret)
        m_pCaret->Draw(dc);
}

int CKivView::WalkBars(CGridVisitor& visitor, const STickRange& range)
{
    CBarIterator bars(this, GetOrigin().x);
    bars.m_nFromTick = range.from;
    bars.m_nToTick = range.to;
    return bars.Run(visitor);
}

void CKivView::DrawGrid(CDC* dc, const STickRange& range)
{
    CKivViewGridDrawer drawer(dc, 0);
    CKivDoc* doc = GetKivDoc();
    drawer.SetGridLines(doc && doc->GetGridShown() != 0);
    WalkBars(drawer, range);
}

void CKivView::InvertClipRect(CDC* dc, CRect layout)
{
    // A rectangle dragged leftwards or upwards has its edges swapped, and IntersectRect would
    // treat it as empty.
    layout.NormalizeRect();
    CRect visible;
    if (visible.IntersectRect(layout, GetClientLayoutRect()))
        InvertRectAt(dc, &visible);
}

void CKivView::GetCaretSpan(CDC*, int& top, int& bottom) const
{
    top = 0;
    bottom = GetTotalSize().cy;
}

// ---- Scrolling by whole bars ----

BOOL CKivView::OnScroll(UINT code, UINT pos, BOOL doScroll)
{
    // The code packs two requests: the low byte is the horizontal one, the high byte the vertical
    // one, and 0xFF means none in that direction.
    const UINT horizontal = LOBYTE(code);
    const CPoint orig(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    CSize diff(0, 0);
    // The requested position only tells whether the view would move at all; the distance is worked
    // out below from whole bars.
    if (horizontal != 0xFF && ScrollRequest(SB_HORZ, horizontal, orig.x) != orig.x) {
        int bar = GetFirstVisibleBar();
        switch (horizontal) {
        case SB_LINELEFT: bar = std::max(0, bar - 1); break;
        case SB_LINERIGHT: bar = std::min(kLastBar, bar + 1); break;
        // Pages are four bars and stop at the ends: from bar 6 to bar 2, from bar 3 to bar 0.
        case SB_PAGELEFT: bar = bar < 5 ? 0 : bar - 4; break;
        case SB_PAGERIGHT: bar = bar > kLastBar - 4 ? kLastBar : bar + 4; break;
        // The thumb's position is turned into the bar it falls in, so dragging moves from bar to
        // bar and not by pixels.
        case SB_THUMBTRACK: bar = XToBar(int(ScrollRequest(SB_HORZ, SB_THUMBTRACK, orig.x))); break;
        case SB_LEFT: bar = 0; break;
        case SB_RIGHT: bar = kLastBar; break;
        default: break;
        }
        bar = std::min(bar, kLastBar - 1);
        SetFirstVisibleBar(bar);
        diff.cx = GetBarScrollX(bar) - orig.x;
    }
    // The vertical difference is limited in 64 bits before it is narrowed to int.
    if (HIBYTE(code) != 0xFF)
        diff.cy = int(std::clamp<long long>(ScrollRequest(SB_VERT, HIBYTE(code), orig.y) - orig.y, INT_MIN, INT_MAX));
    const BOOL scrolled = OnScrollBy(diff, doScroll);
    // Where the scroll limit held the position back, the first visible bar is the one shown.
    const int shown = GetScrollPos(SB_HORZ);
    while (GetFirstVisibleBar() > 0 && GetBarScrollX(GetFirstVisibleBar()) > shown)
        SetFirstVisibleBar(GetFirstVisibleBar() - 1);
    if (scrolled && doScroll)
        UpdateWindow();
    return scrolled;
}

void CKivView::ScrollToDevicePosition(POINT p)
{
    // The position is read before the base moves it; comparing afterwards keeps a scroll that went
    // nowhere from asking for a layout.
    const CPoint old(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    CTiledView::ScrollToDevicePosition(p);
    if (!m_hWnd || CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)) == old)
        return;
    // Also true when a layout pass scrolls the view: the request below then runs no nested pass,
    // and the painting is left for later.
    const bool held = IsLayoutHeld();
    RequestLayout();
    if (GetScrollPos(SB_HORZ) != old.x) {
        Invalidate(TRUE);
        if (!held)
            UpdateWindow();
    }
}

// ---- Caret and play-position following ----

int CKivView::SetCaretTick(int tick, CDC* dc, const CRect* clip)
{
    // The tick is stored even when there is no caret object, so GetCaretTick and the answered x
    // hold for such views too.
    m_nCaretTick = tick;
    const int x = TickToX(tick) + GetOrigin().x;
    int top = 0, bottom = 0;
    GetCaretSpan(dc, top, bottom);
    if (!m_pCaret)
        return x;
    const CPoint oldTop = m_pCaret->GetTop();
    m_pCaret->SetPosition(CPoint(x, top), bottom - top + 1, nullptr);
    // Neighbouring ticks often share a pixel, and then nothing needs repainting.
    if (m_pCaret->GetTop() != oldTop && m_hWnd) {
        const CRect area = clip ? *clip : GetClientLayoutRect();
        // Only two columns one pixel wide are invalidated, the one left and the one entered; the
        // clip rectangle supplies just their top and bottom.
        for (int column : {oldTop.x, x}) {
            CRect strip = LayoutRectToClient(CRect(column, area.top, column + 1, area.bottom));
            InvalidateRect(&strip, FALSE);
        }
    }
    return x;
}

bool CKivView::FollowTick(int tick)
{
    // Kept because SetCaretTick overwrites it, and the last test below needs to know where the
    // caret was.
    const int oldTick = m_nCaretTick;
    if (!m_hWnd) {
        SetCaretTick(tick);
        return false;
    }
    CClientDC dc(this);
    // The context gets the scroll position first, so that its clip box comes out in layout
    // coordinates, as SetCaretTick expects.
    PrepareDC(&dc);
    CRect clip;
    const int clipKind = dc.GetClipBox(&clip);
    int x = SetCaretTick(tick, &dc, &clip);
    if (clipKind == NULLREGION || clip.IsRectEmpty())
        return false;  // covered: nothing to follow
    const CPoint origin = GetOrigin();
    // A caret at the left edge of the time area counts as x 0, so a view scrolled by less than its
    // header still returns to the start. With a header of 40 and a scroll of 30, x 40 would pass
    // as visible, while 0 does not.
    if (x == origin.x)
        x = 0;
    const CRect visible = GetClientLayoutRect();
    int limit = visible.right;
    CKivSong* song = GetSong();
    if (song && song->IsPlaying()) {
        // While playing, the caret may not enter the last bar that shows only in part.
        const int timeRight = visible.right - GetHeaderWidth();
        // The cap at bar 998 keeps last + 1 a laid-out bar. Example without a header: the view
        // ends at x 900, bar 3 has scroll x 800 and bar 4 has 1100. Bar 3 shows only in part, so
        // the limit becomes 800 and a caret at 810 turns the page.
        const int last = std::min(XToBar(timeRight), kLastBar - 1);
        if (timeRight < GetBarScrollX(last + 1))
            limit = GetBarScrollX(last) + origin.x;
    }
    if (x < visible.left || x > limit) {
        const int total = GetTotalSize().cx;
        // Near the end x is pulled back so that a full view still fits: with a total of 5000 and a
        // width of 800, x 4700 becomes 4200, and the bar holding that x becomes the first visible
        // one.
        if (x + visible.Width() > total)
            x = total - visible.Width();
        SetFirstVisibleBar(std::clamp(XToBar(x - origin.x), 0, kLastBar));
        ScrollToPosition(CPoint(GetBarScrollX(GetFirstVisibleBar()), GetScrollPos(SB_VERT)));
        return true;
    }
    // The caret came into view from outside without a scroll, so the whole view is repainted and
    // not just the two columns.
    const int oldX = TickToX(oldTick) + origin.x;
    if (oldX < visible.left || oldX > limit) {
        Invalidate(FALSE);
        return true;
    }
    return false;
}

LRESULT CKivView::OnPlayerNotify(WPARAM code, LPARAM value)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    if (!song)
        return 0;
    int tick = int(value);
    const int rangeStart = song->GetPosition(CSong::POS_RANGE_START);
    const int rangeEnd = song->GetPosition(CSong::POS_RANGE_END);
    switch (code) {
    case PLAYER_NOTIFY_STOPPED:
        // Playback that ran to the end or past it is brought back to the song's end.
        if (song->GetPosition(CSong::POS_CURRENT) >= song->GetSongEnd())
            doc->GetPlayer()->Locate(song->GetSongEnd(), true);
        return 1;
    case PLAYER_NOTIFY_LOCATED_PLAY:
        // While a range plays, a position before its start is shown at the start.
        if (song->IsPlaying() && rangeEnd > rangeStart && tick < rangeStart)
            tick = rangeStart;
        return FollowTick(tick);
    case PLAYER_NOTIFY_LOCATED: return FollowTick(tick);
    case PLAYER_NOTIFY_POSITION:
        if (rangeEnd > rangeStart && tick < rangeStart)
            tick = rangeStart;
        // The caret moves in quarter notes, at a tick the view can show.
        tick = CBeatMap::GetGlobal()->SnapDown(XToTick(TickToX(tick)), 480);
        // Except while recording, which may run past the end, the caret stays on the song's last
        // tick: an end of 1920 gives 1919, and an empty song gives 0.
        if (!song->IsRecording() && tick >= song->GetSongEnd())
            tick = std::max(0, song->GetSongEnd() - 1);
        // Snapping gives many successive notices the same tick; they stop here, before the device
        // context and clip work of FollowTick.
        if (tick == m_nCaretTick)
            return 1;
        return FollowTick(tick);
    default: return 0;
    }
}

// ---- Mouse ----

BOOL CKivView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (hitTest != HTCLIENT || IsFocusInEdit())
        return CTiledView::OnSetCursor(wnd, hitTest, message);
    HCURSOR cursor = LoadStandardCursor(StdCursor::Arrow);
    CKivDoc* doc = GetKivDoc();
    if (doc && GetCapture() != this) {
        switch (doc->GetEditTool()) {
        case EDIT_TOOL_ARROW: {
            CPoint p;
            // The cursor message carries no mouse position, so it is read from the screen and
            // converted.
            GetCursorPos(&p);
            ScreenToClient(&p);
            cursor = GetArrowToolCursor(ClientToLayout(p));
            break;
        }
        case EDIT_TOOL_PENCIL: cursor = LoadCursorResource(IDC_PENCIL); break;
        case EDIT_TOOL_ERASER: cursor = LoadCursorResource(IDC_ERASER); break;
        default: break;
        }
    }
    SetCursor(cursor);
    // TRUE ends the handling, so default processing does not replace the cursor just set.
    return TRUE;
}

HCURSOR CKivView::GetArrowToolCursor(CPoint layout)
{
    return LoadStandardCursor(HitBarLine(layout) >= 0 ? StdCursor::SizeWE : StdCursor::Arrow);
}

BOOL CKivView::OnMouseWheel(UINT flags, short delta, CPoint screenPoint)
{
    // The container scrolls all its tiles together.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_MOUSEWHEEL, MAKELONG(WORD(flags), WORD(delta)), MAKELPARAM(screenPoint.x, screenPoint.y));
    return TRUE;
}

int CKivView::HitBarLine(CPoint layout) const
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return -1;
    const CRect visible = GetClientLayoutRect();
    const int origin = GetOrigin().x;
    for (int bar = std::max(GetFirstVisibleBar(), 0); bar <= kLastBar; ++bar) {
        int left = 0, right = 0;
        GetBarMargins(nullptr, bar, left, right);
        // A bar line stands at the next bar's start less this bar's right margin. With an origin
        // of 30, a next start of 400 and a margin of 10 it is at 420, and the points 418 to 421
        // hit it.
        const int x = origin + GetBarX(bar + 1) - right;
        if (x - 2 >= visible.right)
            break;  // the bar lines further on are off the view
        if (GetBarLineRect(x).PtInRect(layout))
            return bar;
    }
    return -1;
}

CRect CKivView::GetBarLineRect(int layoutX) const
{
    CRect r = GetClientLayoutRect();
    // The ruler strip is left out, so a click there never starts a bar-line drag.
    r.top += kRulerStrip;
    r.left = r.right = layoutX;
    r.InflateRect(2, 0);
    return r;
}

void CKivView::OnLButtonDown(UINT flags, CPoint p)
{
    HWND self = m_hWnd;
    Default();
    // Default handling can destroy the window and this object with it. The handle was copied
    // beforehand, and looking it up shows whether the object still exists before a member is
    // touched.
    if (FromHandle(self) != this)
        return;
    const int bar = HitBarLine(ClientToLayout(p));
    if (bar < 0) {
        OnClickTime(p.x, p.y);
        return;
    }
    if (m_pCaret) {
        // Changing widths moves the ticks under the caret, so it stays hidden until EndBarDrag
        // places it anew.
        m_pCaret->Hide();
        m_pCaret->Invalidate();
    }
    m_nDraggedBar = bar;
    // The bar's left edge stays put during the drag, as only later bars shift, so each new width
    // is measured from this x.
    m_nDraggedBarX = GetBarScreenX(bar);
    m_nDragState = 1;
    SetCapture();
}

void CKivView::OnMouseMove(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    // While the song plays, mouse moves neither drag a bar line nor update the tool tip.
    if (!doc || doc->IsBusy(CKivDoc::BUSY_PLAYING))
        return;
    HWND self = m_hWnd;
    Default();
    if (FromHandle(self) != this)
        return;
    const CPoint layout = ClientToLayout(p);
    if (GetCapture() == this && m_nDragState == 1) {
        // The bar line stops short of the right edge, where the next bar's first tick would hide.
        CRect client;
        GetClientRect(&client);
        const int right = client.right - GetFirstBarLeftMargin();
        const int x = p.x > right ? ClientToLayout(CPoint(right, 0)).x : layout.x;
        int left = 0, rightMargin = 0;
        GetBarMargins(nullptr, m_nDraggedBar, left, rightMargin);
        const int width = x - m_nDraggedBarX;
        // A bar is never dragged narrower than what its staves draw needs.
        const int floor = std::max({kMinBarWidth, left + rightMargin + 1, left + rightMargin + m_pLayout->Room(m_nDraggedBar)});
        if (width >= floor && width <= kMaxDragWidth && width != GetBarWidth(m_nDraggedBar)) {
            m_pLayout->SetNaturalWidth(m_nDraggedBar, width);
            // The starts are rebuilt before anyone is told, because this view's hook and the other
            // panes read positions from the layout.
            RebuildBarPositions();
            OnBarWidthsChanged(m_nDraggedBar, width);
            m_pLayout->Announce(this, m_nDraggedBar);
        }
    } else if (GetCapture() != this) {
        UpdateToolTip(flags, layout.x, layout.y);
    }
    if (m_bLeaveArmed) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        track.dwHoverTime = 2000;
        TrackMouseEvent(&track);
        m_bLeaveArmed = false;
    }
}

void CKivView::OnLButtonUp(UINT flags, CPoint p)
{
    HWND self = m_hWnd;
    Default();
    if (FromHandle(self) != this)
        return;
    if (GetCapture() == this && m_nDragState == 1) {
        // The drag ends before the capture is released: releasing it calls OnCaptureChanged, which
        // would otherwise find the state still at 1 and end the drag itself.
        EndBarDrag();
        ReleaseCapture();
    }
}

void CKivView::OnCaptureChanged(CWnd* newHolder)
{
    // A drag whose capture went elsewhere (another window took it, the program lost the focus)
    // ends where it is.
    if (m_nDragState == 1)
        EndBarDrag();
    CTiledView::OnCaptureChanged(newHolder);
}

void CKivView::EndBarDrag()
{
    m_nDragState = 0;
    m_nDraggedBar = -1;
    m_nDraggedBarX = -1;
    if (m_pCaret)
        m_pCaret->Show();
    // The tick is unchanged, but its x has moved with the bar widths and must be computed again.
    SetCaretTick(m_nCaretTick);
    if (m_pCaret)
        m_pCaret->Invalidate();
}

bool CKivView::OnClickTime(int clientX, int clientY)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    if (!song)
        return false;
    CEventList selected(true);
    // The selection is dropped before the tick is checked, so a click that is then answered with
    // false has still deselected.
    if (song->GetSelectedTrackEvents(selected, nullptr, true))
        DeselectEvents(selected);
    CPoint layout = ClientToLayout(CPoint(clientX, clientY));
    // A click left of the first visible bar's scroll x, over a header for example, counts as one
    // at that x and cannot reach a bar scrolled out of view.
    if (m_nLayoutMode == LAYOUT_LINEAR)
        layout.x = std::max(layout.x, GetOrigin().x + GetBarScrollX(GetFirstVisibleBar()));
    const int tick = PointToSnappedTick(layout);
    if (tick < 0)
        return false;
    const int tool = doc->GetEditTool();
    if ((tool == EDIT_TOOL_ARROW || tool == EDIT_TOOL_BAR_UNIT) && song->GetActiveTrack()) {
        if (song->HasSelection()) {
            // Playback starts at the selected range, which stays.
            const int start = song->GetPosition(CSong::POS_RANGE_START);
            const int end = song->GetPosition(CSong::POS_RANGE_END);
            doc->GetPlayer()->Locate(start, true);
            // Both ends were read before Locate and are written back after it, so the range holds
            // whatever Locate does to it.
            song->SetPosition(CSong::POS_RANGE_START, start);
            song->SetPosition(CSong::POS_RANGE_END, end);
        } else {
            doc->GetPlayer()->Locate(tick, true);
        }
    } else if (tool == EDIT_TOOL_TRACK_UNIT) {
        SelectTrackAt(layout);
    }
    return true;
}

void CKivView::DeselectEvents(CEventList& events)
{
    // The document is not checked here; callers must have one, as OnClickTime has made sure.
    GetKivDoc()->SelectEvents(events, 2, nullptr, TRUE);
}

void CKivView::PlayNoteOn(int key, int port, int channel)
{
    // A negative port or channel sends nothing, and neither does a port without an entry.
    if (port < 0 || channel < 0)
        return;
    if (CPortEntry* entry = GetPortEntry(port))
        entry->Send(CMidiEvent(port, channel, 0, MEK_NOTE, key, 100, 0, 0));
}

void CKivView::PlayNoteOff(int key, int port, int channel)
{
    if (port < 0 || channel < 0)
        return;
    if (CPortEntry* entry = GetPortEntry(port))
        entry->Send(CMidiEvent(port, channel, 0, MEK_NOTE_OFF, key, 0, 0, 0));
}

// ---- Tracking tool tip ----

CToolTipCtrl* CKivView::GetToolTipCtrl(CWnd*& owner) const
{
    // Cleared first, so a caller gets a null owner when no split view is found up the parent
    // chain.
    owner = nullptr;
    for (CWnd* w = GetParent(); w; w = w->GetParent()) {
        if (auto* split = dynamic_cast<CSplitView*>(w)) {
            owner = split;
            return split->GetToolTipCtrl();
        }
    }
    return nullptr;
}

void CKivView::UpdateToolTip(UINT flags, int layoutX, int layoutY)
{
    CKivDoc* doc = GetKivDoc();
    CWnd* owner = nullptr;
    CToolTipCtrl* tip = doc ? GetToolTipCtrl(owner) : nullptr;
    if (!tip)
        return;
    // Only the arrow tool shows tips; with another tool, or while text is edited, any tip left
    // over is blanked.
    if (doc->GetEditTool() != EDIT_TOOL_ARROW || IsFocusInEdit()) {
        m_strToolTip.Empty();
        tip->UpdateTipText("", owner);
        return;
    }
    const CString previous = m_strToolTip;
    CString text;
    const bool got = GetToolTipText(flags, layoutX, layoutY, text);
    if (got)
        m_strToolTip = text;
    // Three cases: new text is shown; no text with none stored only lets the empty tip follow the
    // mouse; no text with an old one stored goes to the branch below, which blanks it.
    if (got || m_strToolTip.IsEmpty()) {
        const bool changed = m_strToolTip != previous;
        CPoint cursor;
        GetCursorPos(&cursor);
        // Windows can also send mouse moves when the pointer has not moved; without this test the
        // tip would be hidden and shown again for each of them.
        const bool moved = cursor != m_toolTipPos;
        if (changed || moved) {
            tip->TrackActivate(FALSE, owner);
            if (changed)
                tip->UpdateTipText(m_strToolTip, owner);
            m_toolTipPos = cursor;
            // The offset keeps the tip clear of the pointer's hot spot.
            tip->TrackPosition(cursor.x + 16, cursor.y + 16);
            tip->TrackActivate(TRUE, owner);
        }
    } else if (!previous.IsEmpty()) {
        m_strToolTip.Empty();
        tip->UpdateTipText("", owner);
    }
}

void CKivView::OnMouseLeave()
{
    // A leave request is used up once its message arrives, so the next mouse move has to make a
    // new one.
    m_bLeaveArmed = true;
    // Forgetting the position makes the next entry count as a move, even at the same spot, so the
    // tip is activated again.
    m_toolTipPos = CPoint(-1, -1);
    m_strToolTip.Empty();
    CWnd* owner = nullptr;
    if (CToolTipCtrl* tip = GetToolTipCtrl(owner)) {
        tip->UpdateTipText("", owner);
        tip->TrackActivate(FALSE, owner);
    }
    CTiledView::OnMouseLeave();
}
