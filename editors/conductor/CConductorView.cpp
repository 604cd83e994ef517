/*
 * Runs the conductor lanes: BuildLanes makes the rows, FitBandToLanes sizes the band to them, and
 * OnDraw paints ruler, grid, lanes and caret into a bitmap. Horizontal geometry is asked of the
 * linked roll, so both views agree on where a tick lies. A range drag passes from OnClickTime
 * through BeginRangeSelection and TrackRangeSelection to FinishRangeDrag, and lives in
 * m_bDragging, m_anchor, m_selection and m_nStartTick. Rebuilding the lanes, an undo or redo and
 * the start of the player end such a drag first, while its rows still stand.
 */
#include "CConductorView.h"

#include "CAbstractScoreTrack.h"
#include "CBeatMap.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CConductorLeftView.h"
#include "CDCScoreCanvas.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CKivViewGridDrawer.h"
#include "CKivViewRulerDrawer.h"
#include "CMusicEvent.h"
#include "CPianoView.h"
#include "CRecordablePlayer.h"
#include "CScoreTrackSet.h"
#include "CTextConductorTrack.h"
#include "CTrack.h"
#include "CUpdateHint.h"
#include "CWndNotifyTarget.h"
#include "Cursor.h"
#include "DrawHelpers.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "ScoreRowFactory.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CConductorView)

namespace {

// Posted to itself when a lane's texts at one tick came to stack otherwise (OnRestackTexts).
constexpr UINT kRestackTextsMessage = WM_USER + 0x101;

// What the lanes of this view are: the song-wide tracks a musician follows above the notes.
// Lyrics belong to the score's staves; key signatures, repeats and tones have no lane here.
bool IsConductorLaneTrack(int kind)
{
    return kind == TK_MEMO || kind == TK_CODE_NAME || kind == TK_TEMPO || kind == TK_VOLUME || kind == TK_BEAT;
}

}  // namespace

CConductorView::CConductorView()
{
    // The horizontal part holds only until a roll is linked, whose own zoom then replaces it.
    m_zoom = CSize(40, 100);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CConductorView::OnConductorNotify);
    HandleMessage(kRestackTextsMessage, &CConductorView::OnRestackTexts);
}

CConductorView::~CConductorView() = default;

// ---- Links ----

void CConductorView::LinkPianoView(CKivView* piano)
{
    // Null unlinks: the geometry methods fall back to the base, and the last zoom is kept.
    m_pPianoView = piano;
    if (piano) {
        piano->SetLinkedPianoView(this);
        m_zoom.cx = piano->GetZoom().cx;
    }
}

void CConductorView::SetHeaderView(CWnd* header)
{
    CKivMultiTrView::SetHeaderView(header);
    // Null for a header of another class; the repaints of the label column are then skipped. The
    // test below stops the two setters from calling each other without end.
    m_pLeftView = dynamic_cast<CConductorLeftView*>(header);
    if (m_pLeftView && m_pLeftView->GetBodyView() != this)
        m_pLeftView->SetBodyView(this);
}

CScrollBar* CConductorView::GetScrollBarCtrl(int bar) const
{
    return bar == SB_HORZ ? CKivMultiTrView::GetScrollBarCtrl(bar) : nullptr;
}

std::unique_ptr<CAbstractScoreTrack> CConductorView::CreateRow(CTrack& track)
{
    // Null means that the track gets no lane here.
    if (!IsConductorLaneTrack(track.GetKind()))
        return nullptr;
    return CreateScoreRow(this, &track);
}

// ---- Layout: the roll's ----

void CConductorView::GetBarMargins(CDC* dc, int bar, int& left, int& right) const
{
    // This method, GetFirstBarLeftMargin, GetOrigin and GetBarScrollX must all switch to the roll
    // on the same condition; mixing the two layouts would put a tick at different places in the
    // lanes and the roll.
    if (m_pPianoView)
        m_pPianoView->GetBarMargins(dc, bar, left, right);
    else
        CKivMultiTrView::GetBarMargins(dc, bar, left, right);
}

int CConductorView::GetFirstBarLeftMargin() const
{
    return m_pPianoView ? m_pPianoView->GetFirstBarLeftMargin() : CKivMultiTrView::GetFirstBarLeftMargin();
}

CPoint CConductorView::GetOrigin() const
{
    return m_pPianoView ? m_pPianoView->GetOrigin() : CPoint(0, kRulerHeight);
}

int CConductorView::GetBarScrollX(int bar) const
{
    return m_pPianoView ? m_pPianoView->GetBarScrollX(bar) : CKivMultiTrView::GetBarScrollX(bar);
}

// The roll lays the window's one bar layout out; unlinked, the view keeps what it has.
BOOL CConductorView::LayoutBars(CDC*, int) { return TRUE; }

BOOL CConductorView::Relayout(int)
{
    if (!m_pPianoView)
        return TRUE;
    // Never the window's bar: the roll sets it.
    SetScrollSizes(MM_TEXT, GetLayoutSize(), CSize(0, 0), CSize(GetBarWidth(0), 0));
    // The caret is set again from its tick, since its pixel position depends on the layout.
    if (CKivSong* song = GetSong())
        SetCaretTick(song->GetPosition(CSong::POS_CURRENT));
    return TRUE;
}

CSize CConductorView::LayoutSizeOf(const std::vector<CSize>& extents, bool hasLaneSet)
{
    // Widths take the maximum and heights add up: lanes of 900 x 40 and 1200 x 30 give 1200 x 94
    // with the 24-pixel ruler. A lane set that shows no lane still gives (0, 24), unlike a missing
    // set.
    if (!hasLaneSet)
        return CSize(0, 0);
    int width = 0, height = 0;
    for (const CSize& extent : extents) {
        width = std::max(width, int(extent.cx));
        height += extent.cy;
    }
    return CSize(width, height + kRulerHeight);
}

CSize CConductorView::GetLayoutSize(CDC*) const
{
    std::vector<CSize> extents;
    if (m_pRowSet)
        for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows())
            extents.push_back(row->GetExtent());
    return LayoutSizeOf(extents, m_pRowSet != nullptr);
}

void CConductorView::OnBarWidthsChanged(int bar, int width)
{
    CKivMultiTrView::OnBarWidthsChanged(bar, width);
    // This view is the sender, so its own OnUpdate ignores the hint.
    if (CKivDoc* doc = GetKivDoc())
        doc->UpdateViews(this, MakeHint(KIVHINT_BAR_WIDTHS));
}

void CConductorView::OnBarLayoutChanged(int bar)
{
    CKivMultiTrView::OnBarLayoutChanged(bar);
    if (m_pRowSet && m_hWnd) {
        SClientCanvas client(this);
        m_pRowSet->RecalcRows(client.canvas);
    }
}

void CConductorView::BuildLanes()
{
    if (!m_hWnd)
        return;
    // No row may outlive the rebuild while a drag holds it.
    FinishRangeDrag();
    // True when the set existed before this call. Only a new set gets the provisional origin; the
    // final one is set after Relayout, with the roll's x.
    const bool created = m_pRowSet != nullptr;
    CScoreTrackSet& rows = EnsureRowSet();
    if (!created)
        rows.SetOrigin(CPoint(0, kRulerHeight));
    rows.EnableTimeSignatureLane(dynamic_cast<CPianoView*>(m_pPianoView) != nullptr);
    CancelHoverRow();
    EndLaneEdit();
    // The rebuild may destroy the pressed row, so the pointer is dropped beforehand, like the
    // hover and the lane edit above.
    m_pPressedRow = nullptr;
    Relayout(kBars);
    rows.SetOrigin(CPoint(GetOrigin().x, kRulerHeight));
    {
        SClientCanvas client(this);
        rows.Rebuild(client.canvas, CScoreTrackSet::BUILD_CONDUCTOR);
    }
    // Called after the canvas scope has closed, because it sends the parent a size message that
    // can move and resize this window.
    FitBandToLanes();
}

void CConductorView::FitBandToLanes()
{
    // Comes before the message to the parent: a container such as the tiling view reads this
    // view's total size while handling it. The parent gets its present client size, so the message
    // asks for a new layout without changing the parent itself.
    ResetScrollSizes();
    // A container that sizes itself to the lanes lays its bands out again.
    if (CWnd* parent = GetParent()) {
        CRect client;
        parent->GetClientRect(&client);
        parent->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
    UpdateCaretBars();
    Invalidate(TRUE);
    if (m_pLeftView && m_pLeftView->m_hWnd)
        m_pLeftView->Invalidate(TRUE);
}

// ---- Life ----

void CConductorView::OnInitialUpdate()
{
    CKivMultiTrView::OnInitialUpdate();
    // The roll forwards the player's notices; the lanes do not listen themselves.
    if (m_pListener) {
        // The player is given the raw pointer, so the listener is removed there before reset
        // destroys it.
        if (CKivDoc* doc = GetKivDoc())
            doc->GetPlayer()->RemoveListener(m_pListener.get());
        m_pListener.reset();
    }
}

// ---- Painting ----

void CConductorView::OnDraw(CDC* dc)
{
    CDC* memory = m_surface.GetDC();
    if (!memory)
        return;
    // Only the horizontal scroll counts. The area is the client shifted into layout coordinates:
    // scrolled by 300 with a client 800 wide, it spans x 300 to 1100, and the offset of -300 below
    // brings that back to 0 to 800 in the bitmap.
    const CPoint scroll(GetDeviceScrollPosition().x, 0);
    CRect area = m_clientRect;
    area.OffsetRect(scroll);
    {
        CDrawOffsetScope offset(memory, CPoint(-scroll.x, 0));
        CDCScoreCanvas canvas(memory, GetScoreFont(), GetTextFont());
        STickRange range;
        std::vector<CAbstractScoreTrack*> rows;
        // Collected first because the range steers the ruler, the grid and the lanes alike. The
        // white fill must precede them, and the caret comes last so that it lies on top.
        CollectLanesToPaint(canvas, area, range, rows);
        canvas.FillRect(area, RGB(255, 255, 255));
        DrawRuler(memory, range);
        DrawGridLines(memory, range);
        DrawLanes(canvas, range, rows);
        if (m_pCaret)
            m_pCaret->Draw(memory);
    }
    // The bitmap is the client as it shows: copied with the screen context's origin at (0, 0).
    const CPoint viewport = dc->SetViewportOrg(0, 0);
    dc->BitBlt(0, 0, m_clientRect.Width(), m_clientRect.Height(), memory, 0, 0, SRCCOPY);
    dc->SetViewportOrg(viewport.x, viewport.y);
}

void CConductorView::DrawRuler(CDC* dc, const STickRange& range)
{
    CKivViewRulerDrawer ruler(dc, kRulerHeight);
    ruler.SetRect(CRect(0, 0, 1, 1));
    WalkBars(ruler, range);
}

void CConductorView::DrawGridLines(CDC* dc, const STickRange& range)
{
    CKivDoc* doc = GetKivDoc();
    // The track-unit tool selects whole tracks, and the lanes are shown without grid lines while
    // it is chosen.
    if (!doc || doc->GetEditTool() == EDIT_TOOL_TRACK_UNIT)
        return;
    CKivViewGridDrawer grid(dc, kRulerHeight);
    grid.SetGridLines(doc->GetGrid(FALSE) != 0);
    WalkBars(grid, range);
}

void CConductorView::DrawLanes(CScoreCanvas& dc, const STickRange& range, const std::vector<CAbstractScoreTrack*>& rows)
{
    CKivMultiTrView::DrawLanes(dc, range, rows);
    // The draw offset is minus the scroll, so its negative is the layout x of the client's left
    // edge: an offset of -300 gives 300. The bottom needs no such shift, as the view does not
    // scroll vertically.
    const int left = -dc.GetDrawOffset().x;
    const int bottom = m_clientRect.bottom - 1;
    dc.DrawLine(CPoint(left, bottom), CPoint(left + m_clientRect.Width(), bottom), RGB(0, 0, 0));
}

void CConductorView::ClearSelection()
{
    if (!m_pRowSet || !m_hWnd)
        return;
    SClientCanvas client(this);
    m_pRowSet->ClearSelection(client.canvas);
}

// ---- Update hints ----

void CConductorView::InvalidateTracks(const std::vector<int>& trackIds)
{
    if (!m_hWnd)
        return;
    // One all-tracks entry anywhere in the list is enough, and then the view repaints even without
    // a lane set. Otherwise a listed track must have a row here.
    const bool all = std::find(trackIds.begin(), trackIds.end(), int(KIVHINT_ALL_TRACKS)) != trackIds.end();
    const bool shown = all || (m_pRowSet && std::any_of(trackIds.begin(), trackIds.end(), [this](int id) {
                                   return m_pRowSet->FindByTrackId(id) != nullptr;
                               }));
    if (shown)
        Invalidate(FALSE);
}

bool CConductorView::TextStacksChanged(const std::vector<int>& trackIds) const
{
    CKivSong* song = GetSong();
    if (!m_hWnd || !m_pRowSet || !song)
        return false;
    const bool all = std::find(trackIds.begin(), trackIds.end(), int(KIVHINT_ALL_TRACKS)) != trackIds.end();
    // StackLinesChanged stands to the left of the || below, so each matching lane is asked even
    // when an earlier one has already reported a change.
    bool changed = false;
    for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows()) {
        auto* lane = dynamic_cast<CTextConductorTrack*>(row);
        // A lane whose track the song no longer holds waits for its rebuild.
        if (lane && song->FindTrack(lane->GetTrackId()) == lane->GetTrack()
            && (all || std::find(trackIds.begin(), trackIds.end(), lane->GetTrackId()) != trackIds.end()))
            changed = lane->StackLinesChanged() || changed;
    }
    return changed;
}

LRESULT CConductorView::OnRestackTexts(WPARAM, LPARAM)
{
    // Cleared before the work, so that a change arriving from here on can post a new message.
    m_bRestackPosted = false;
    // Asked again because the lanes may have been rebuilt between posting and now; then nothing is
    // left to do.
    if (!TextStacksChanged({KIVHINT_ALL_TRACKS}))
        return 0;
    {
        SClientCanvas client(this);
        m_pRowSet->Layout(client.canvas);
    }
    FitBandToLanes();
    return 0;
}

void CConductorView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    if (sender == this)
        return;
    // A zero hint carries no details, so the whole view repaints, provided that there are lanes
    // and a song.
    if (hint == 0) {
        if (m_pRowSet && GetSong())
            Invalidate(FALSE);
        return;
    }
    const CHintParam param(hint);
    switch (param.code) {
    case KIVHINT_SELECTION:
    case KIVHINT_BLINK:
        // The events name the tracks to repaint through their owner ids, each id taken once and
        // null events skipped. A hint without a list, or with an empty one, repaints nothing.
        if (auto* list = dynamic_cast<CUpdateHintEventList*>(hintObject); list && list->events) {
            std::vector<int> ids;
            for (const auto& [tick, event] : *list->events)
                if (event && std::find(ids.begin(), ids.end(), event->GetOwnerId()) == ids.end())
                    ids.push_back(event->GetOwnerId());
            if (!ids.empty())
                InvalidateTracks(ids);
        }
        return;
    case KIVHINT_EDIT_TOOL:
        ClearSelection();
        Invalidate(TRUE);
        UpdateWindow();
        return;
    case KIVHINT_GRID: Invalidate(TRUE); return;
    case KIVHINT_EVENTS:
    case KIVHINT_EVENTS_DELETED: {
        // Starts as all tracks. A hint for particular tracks must bring a tick-range object that
        // lists them, and is ignored without it.
        std::vector<int> ids{KIVHINT_ALL_TRACKS};
        if (param.track != KIVHINT_ALL_TRACKS) {
            auto* range = dynamic_cast<CUpdateHintTickRange*>(hintObject);
            if (!range)
                return;
            ids = range->tracks;
        }
        // At most one restack message is pending: m_bRestackPosted takes the result of
        // PostMessage, so a failed post leaves it false and a later change tries again.
        InvalidateTracks(ids);
        // The band is sized again once the edit that sent the change has ended: the lane may
        // still be running, and this view's canvas open.
        if (!m_bRestackPosted && TextStacksChanged(ids))
            m_bRestackPosted = PostMessage(kRestackTextsMessage);
        return;
    }
    case KIVHINT_BARS:
    case KIVHINT_BAR_WIDTHS:
        // New bar positions or widths move the pixel at which the current tick lies, so the caret
        // is placed anew.
        if (CKivSong* song = GetSong())
            SetCaretTick(song->GetPosition(CSong::POS_CURRENT));
        return;
    case KIVHINT_TRACK_SELECTED: BuildLanes(); return;
    case KIVHINT_BEFORE_UNDO:
    case KIVHINT_BEFORE_REDO:
        // The undo replaces the tracks the drag's rows stand on.
        FinishRangeDrag();
        EndLaneDrag();
        return;
    case KIVHINT_BEFORE_EDIT_REQUEST:
        if (m_pRowSet)
            m_pRowSet->NotifyRows();
        return;
    default: return;
    }
}

// ---- Player notices (forwarded by the roll) ----

LRESULT CConductorView::OnConductorNotify(WPARAM code, LPARAM value)
{
    // Both kinds of drag end before the base handles the start, so that neither goes on selecting
    // or editing during playback.
    if (code == PLAYER_NOTIFY_STARTED) {
        FinishRangeDrag();
        EndLaneDrag();
    }
    // Position notices stop here with a repaint and do not go on to OnPlayerNotify; the other
    // codes do, and repaint only if it returns nonzero.
    if (code == PLAYER_NOTIFY_POSITION) {
        Invalidate(FALSE);
        return 1;
    }
    const LRESULT result = OnPlayerNotify(code, value);
    if (result)
        Invalidate(FALSE);
    return result;
}

// ---- Zoom ----

void CConductorView::OnZoom(UINT id)
{
    // Vertical zoom does not apply to the lanes, and without a roll there is no scale to follow.
    if (id != ID_ZOOM_HORZ_IN && id != ID_ZOOM_HORZ_OUT)
        return;
    if (!m_pPianoView)
        return;
    ClearSelection();
    const bool shown = m_pCaret && m_pCaret->IsShown();
    if (shown)
        m_pCaret->Hide();
    Relayout(kBars);
    // The scale is copied from the roll instead of being stepped here, which keeps the two equal.
    // It is set before the rows are measured again.
    m_zoom.cx = m_pPianoView->GetZoom().cx;
    if (m_pRowSet && m_hWnd) {
        SClientCanvas client(this);
        m_pRowSet->RecalcRows(client.canvas);
    }
    // Relayout may have moved the caret to the song's position, so it is shown and set from its
    // tick once the rows are measured at the new zoom.
    if (shown) {
        m_pCaret->Show();
        SetCaretTick(m_nCaretTick);
    }
    Invalidate(TRUE);
    UpdateWindow();
}

// ---- Mouse ----

void CConductorView::OnLButtonDown(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST))
        return;
    if (m_pPianoView)
        m_pPianoView->ClearSelection();
    // A lane made current names no MIDI track: the roll's track stays the song's current one.
    CKivSong* song = doc->GetSong();
    CMidiTrack* active = song ? song->GetActiveTrack() : nullptr;
    // The handle is kept in a local because the base handler may lead to this view being
    // destroyed. FromHandle then tells whether the object is still attached before a member is
    // touched. The former active track returns only if the click left the song without one.
    HWND self = m_hWnd;
    CKivMultiTrView::OnLButtonDown(flags, p);
    if (FromHandle(self) != this)
        return;
    if (song && active && !song->GetActiveTrack())
        song->SetActiveTrack(active);
}

bool CConductorView::OnClickTime(int clientX, int clientY)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    // False reports the click as not taken. Once there is a song and the x is in the client, the
    // result is true, even if no tick lies at the point.
    if (clientX < 0 || !song)
        return false;
    CEventList selected(true);
    if (song->GetSelectedTrackEvents(selected, nullptr, true))
        DeselectEvents(selected);
    CPoint layout = ClientToLayout(CPoint(clientX, clientY));
    // A point left of the first visible bar's start is moved onto it, so that the click cannot
    // pick a tick scrolled out of view.
    layout.x = std::max(int(layout.x), GetBarScrollX(GetFirstVisibleBar()) + GetOrigin().x);
    int tick = PointToSnappedTick(layout);
    if (tick < 0)
        return true;
    switch (doc->GetEditTool()) {
    case EDIT_TOOL_ARROW: BeginRangeSelection(layout, tick); break;
    case EDIT_TOOL_BAR_UNIT:
        // The drag starts at the beginning of the clicked bar. Tracking one pixel further right
        // away marks the bar on the press, without waiting for a mouse move. m_bDragging is tested
        // first because no drag begins where no lane is hit.
        tick = BarStartTick(BarOfTick(tick));
        BeginRangeSelection(layout, tick);
        if (m_bDragging)
            TrackRangeSelection(layout + CPoint(1, 1));
        break;
    case EDIT_TOOL_TRACK_UNIT: SelectTrackAt(layout); break;
    default: break;
    }
    return true;
}

void CConductorView::SelectTrackAt(CPoint layout)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!m_pRowSet || !song || !m_hWnd)
        return;
    SClientCanvas client(this);
    CAbstractScoreTrack* row = HitLane(client.canvas, layout);
    if (!row)
        return;
    // The lane's whole track: its events over the whole song, the range the song's length.
    m_pRowSet->ClearSelection(client.canvas);
    doc->ClearSelection(TRUE);
    CRect whole = row->GetRect();
    whole.bottom -= 2;
    m_pRowSet->BeginSelection(client.canvas, row, false);
    DrawLaneFocus(&client.dc, row, whole);
    // The range end is inclusive: a song end of 1920 gives 0 to 1919, and an empty song stays at
    // 0. EndSelection is passed the song end itself.
    song->SetPosition(CSong::POS_RANGE_START, 0);
    song->SetPosition(CSong::POS_RANGE_END, std::max(0, song->GetSongEnd() - 1));
    m_pRowSet->EndSelection(client.canvas, 0, song->GetSongEnd());
}

void CConductorView::BeginRangeSelection(CPoint layout, int tick)
{
    CKivDoc* doc = GetKivDoc();
    if (!m_pRowSet || !doc || !m_hWnd)
        return;
    SClientCanvas client(this);
    CAbstractScoreTrack* row = HitLane(client.canvas, layout);
    // No state has changed up to here, so a press outside the lanes leaves the view idle.
    if (!row)
        return;
    if (m_pCaret) {
        m_pCaret->Hide();
        m_pCaret->Invalidate();
    }
    // Pending paints, the hidden caret's among them, are carried out now; a later one would wipe
    // the focus that the drag draws directly on the window.
    UpdateWindow();
    m_anchor = layout;
    m_nStartTick = tick;
    m_bDragging = true;
    m_selection = CRect(layout, layout);
    // OnMouseMove and OnLButtonUp treat the drag as theirs only while this view holds the capture.
    SetCapture();
    m_pRowSet->BeginSelection(client.canvas, row, doc->GetEditTool() == EDIT_TOOL_BAR_UNIT);
}

void CConductorView::TrackRangeSelection(CPoint layout)
{
    if (!m_pRowSet || !m_hWnd)
        return;
    // Spanned from the anchor and normalized, so dragging left or up works like dragging right or
    // down.
    CRect rect(m_anchor, layout);
    rect.NormalizeRect();
    SClientCanvas client(this);
    m_pRowSet->UpdateSelection(client.canvas, rect);
    for (CAbstractScoreTrack* row : m_pRowSet->GetSelectedRows())
        DrawLaneFocus(&client.dc, row, rect);
    m_selection = rect;
    CKivDoc* doc = GetKivDoc();
    if (doc && doc->GetEditTool() == EDIT_TOOL_BAR_UNIT)
        if (auto* piano = dynamic_cast<CPianoView*>(m_pPianoView))
            piano->SetMeasureSelection(rect.left, rect.right);
}

void CConductorView::EndRangeSelection()
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = doc ? doc->GetSong() : nullptr;
    if (!song)
        return;
    const int originX = GetOrigin().x;
    const int grid = GetGridTicks(true);
    const CBeatMap* beats = CBeatMap::GetGlobal();
    // Both edges go from layout x to the nearest grid tick and are kept at 0 or above. Edges at
    // 480 and 960 store the inclusive range 480 to 959, while equal edges at 480 store 480 to 480.
    // EndSelection receives the unshortened end.
    const int start = std::max(0, beats->SnapNearest(XToTick(m_selection.left - originX), grid));
    const int end = std::max(0, beats->SnapNearest(XToTick(m_selection.right - originX), grid));
    song->SetPosition(CSong::POS_RANGE_START, start);
    song->SetPosition(CSong::POS_RANGE_END, start < end ? end - 1 : end);
    if (m_pRowSet && m_hWnd) {
        SClientCanvas client(this);
        m_pRowSet->EndSelection(client.canvas, start, end);
    }
    if (m_pCaret) {
        m_pCaret->Show();
        m_pCaret->Invalidate();
    }
    // With something selected the player goes to the start of the range; a drag or click that
    // selected nothing sends it to the tick where the button went down.
    if (song->HasSelection()) {
        // Locating empties the loop range: it is written back.
        const int from = song->GetPosition(CSong::POS_RANGE_START);
        const int to = song->GetPosition(CSong::POS_RANGE_END);
        doc->GetPlayer()->Locate(from, true);
        song->SetPosition(CSong::POS_RANGE_START, from);
        song->SetPosition(CSong::POS_RANGE_END, to);
    } else {
        doc->GetPlayer()->Locate(m_nStartTick, true);
    }
}

void CConductorView::ResetRangeDrag()
{
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once, and
    // OnCaptureChanged would otherwise finish the same drag a second time.
    m_bDragging = false;
    m_selection.SetRectEmpty();
    m_anchor = CPoint(-1, -1);
    m_nStartTick = -1;
    if (m_hWnd && GetCapture() == this)
        ReleaseCapture();
}

void CConductorView::FinishRangeDrag()
{
    if (!m_bDragging)
        return;
    // Must precede the reset, which wipes the rectangle and the start tick that it reads.
    EndRangeSelection();
    ResetRangeDrag();
}

void CConductorView::EndLaneDrag()
{
    // Taken out of the member first, so that a nested call during the cancel finds no pressed row.
    CAbstractScoreTrack* row = std::exchange(m_pPressedRow, nullptr);
    if (!row || !m_hWnd)
        return;
    // No mouse message brings a point here, so the cursor's present place is used, converted from
    // screen to client to layout coordinates.
    CPoint cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    {
        SClientCanvas client(this);
        LaneCancelMode(row, client.canvas, ClientToLayout(cursor));
    }
    if (GetCapture() == this)
        ReleaseCapture();
}

void CConductorView::OnMouseMove(UINT flags, CPoint p)
{
    if (m_bDragging && GetCapture() == this) {
        TrackRangeSelection(ClientToLayout(p));
        return;
    }
    CKivMultiTrView::OnMouseMove(flags, p);
}

void CConductorView::OnLButtonUp(UINT flags, CPoint p)
{
    if (m_bDragging && GetCapture() == this) {
        FinishRangeDrag();
        return;
    }
    CKivMultiTrView::OnLButtonUp(flags, p);
}

void CConductorView::OnCaptureChanged(CWnd* newHolder)
{
    // A drag that lost the mouse (another window took it, the player started) ends as a
    // release would.
    if (m_bDragging && newHolder != this)
        FinishRangeDrag();
    // The base hears of the change in every case, after the range drag has ended.
    CKivMultiTrView::OnCaptureChanged(newHolder);
}

void CConductorView::ShowMeasureSelection(int x1, int x2)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || doc->GetEditTool() != EDIT_TOOL_BAR_UNIT || !m_pRowSet || !m_hWnd)
        return;
    // Two zeros mark no range; the lanes then stay as they are.
    if (x1 == 0 && x2 == 0)
        return;
    CAbstractScoreTrack* first = m_pRowSet->GetFirstConductorRow();
    CKivSong* song = GetSong();
    if (!first || !song)
        return;
    if (m_pCaret) {
        m_pCaret->Hide();
        m_pCaret->Invalidate();
    }
    SClientCanvas client(this);
    // The height is that of the visible client. x2 is taken as exclusive: a bar range from 100 to
    // 260 marks 100 to 259.
    CRect rect = GetClientLayoutRect();
    rect.left = x1;
    rect.right = x2 - 1;
    rect.bottom -= 2;
    // Read before BeginSelection and written back after it, so that marking the lanes leaves the
    // song's range as it was.
    const int from = song->GetPosition(CSong::POS_RANGE_START);
    const int to = song->GetPosition(CSong::POS_RANGE_END);
    if (!m_pRowSet->GetCurrentRow()) {
        // Selecting needs a current lane; the roll's track stays the song's current one.
        CMidiTrack* active = song->GetActiveTrack();
        m_pRowSet->SetCurrentRow(first);
        song->SetActiveTrack(active);
    }
    // Begun anew on the first conductor row at each call; UpdateSelection then applies the
    // rectangle, and the focus is drawn on the rows selected by it.
    m_pRowSet->BeginSelection(client.canvas, first, true);
    song->SetPosition(CSong::POS_RANGE_START, from);
    song->SetPosition(CSong::POS_RANGE_END, to);
    m_pRowSet->UpdateSelection(client.canvas, rect);
    for (CAbstractScoreTrack* row : m_pRowSet->GetSelectedRows())
        DrawLaneFocus(&client.dc, row, rect);
}

// ---- Cursor, menu ----

BOOL CConductorView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CKivSong* song = GetSong();
    // While the song plays or records the arrow replaces the cursor that the base would choose,
    // and TRUE ends the handling of the message.
    if (song && (song->IsPlaying() || song->IsRecording())) {
        SetCursor(LoadStandardCursor(StdCursor::Arrow));
        return TRUE;
    }
    return CKivMultiTrView::OnSetCursor(wnd, hitTest, message);
}

void CConductorView::OnContextMenu(CWnd*, CPoint screenPoint)
{
    if (CKivDoc* doc = GetKivDoc())
        doc->ShowEditContextMenu(this, screenPoint.x, screenPoint.y);
}
