/*
 * Paints a strip of program-change labels and turns mouse and key input on them into document
 * edits. Geometry comes from the piano roll in m_pPianoView, which supplies margins, scroll
 * position, label rectangles and hit tests, while edits go through CKivDoc and its hints reach
 * OnUpdate. A drag runs over three handlers: the press stores m_pClicked and arms, the first move
 * fills m_drag, later moves shift the outlines, and the release commits them and clears the state.
 * Positions pass between client, layout and tick coordinates on the way, so check which one a
 * helper expects.
 */
#include "CToneBodyView.h"

#include "CBeatMap.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CDC.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CPianoView.h"
#include "CRecordablePlayer.h"
#include "CStringTable.h"
#include "CToneLeftView.h"
#include "CToneTrack.h"
#include "CUpdateHint.h"
#include "CWndNotifyTarget.h"
#include "Cursor.h"
#include "DrawHelpers.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "MusicUtils.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNCREATE(CToneBodyView)

namespace {

// A null event, an event of another class and a null track all give false, so callers may
// static_cast an accepted event to CMidiEvent.
bool IsProgramOf(const CMusicEvent* event, const CMidiTrack* track)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && track && midi->GetKind() == MEK_PROGRAM_CHANGE && midi->GetOwnerId() == track->GetId();
}

}  // namespace

CToneBodyView::CToneBodyView()
{
    // Both zoom commands share one handler, which ignores the command id and reads the resulting
    // zoom from the roll.
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CToneBodyView::OnToneNotify);
    HandleCommandRange(ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, &CToneBodyView::OnZoom);
}

CToneBodyView::~CToneBodyView() = default;

void CToneBodyView::SetHeaderView(CWnd* header)
{
    CKivView::SetHeaderView(header);
    // A header of another class leaves m_pHeader null, although the base still has it.
    m_pHeader = dynamic_cast<CToneLeftView*>(header);
}

CMidiTrack* CToneBodyView::GetShownTrack() const { return m_pPianoView ? m_pPianoView->GetTrack() : nullptr; }

bool CToneBodyView::IsToneTrackSelected() const
{
    CKivSong* song = GetSong();
    return song && song->GetToneTrack() && song->GetToneTrack()->IsSelected();
}

bool CToneBodyView::CanEdit() const
{
    CKivDoc* doc = GetKivDoc();
    // The mouse handlers use m_pPianoView and the document without a test of their own once this
    // has returned true.
    return m_pPianoView && doc && !doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST) &&
           IsToneTrackSelected();
}

// ---- Layout: the roll's ----

void CToneBodyView::GetBarMargins(CDC* dc, int bar, int& left, int& right) const
{
    // Until a roll is set, the base's margins serve; GetBarScrollX falls back in the same way.
    if (m_pPianoView)
        m_pPianoView->GetBarMargins(dc, bar, left, right);
    else
        CKivView::GetBarMargins(dc, bar, left, right);
}

// The roll lays the window's bars out; the lane reads them.
BOOL CToneBodyView::LayoutBars(CDC*, int) { return TRUE; }

BOOL CToneBodyView::Relayout(int) { return TRUE; }

void CToneBodyView::OnBarLayoutChanged(int) { Redraw(true); }

int CToneBodyView::GetBarScrollX(int bar) const
{
    return m_pPianoView ? m_pPianoView->GetBarScrollX(bar) : CKivView::GetBarScrollX(bar);
}

CScrollBar* CToneBodyView::GetScrollBarCtrl(int bar) const
{
    return bar == SB_HORZ ? CKivView::GetScrollBarCtrl(bar) : nullptr;
}

// Only the width follows the roll. The height is kOpenHeight whatever size.cy holds.
void CToneBodyView::SetScrollExtent(SIZE size) { SetScrollSizes(MM_TEXT, CSize(size.cx, kOpenHeight)); }

void CToneBodyView::ShowMeasureSelection(const CRect& rect)
{
    CKivDoc* doc = GetKivDoc();
    // An empty rectangle clears the selection under any tool; a new one is taken only with the
    // bar-unit tool.
    const bool clear = rect.IsRectEmpty();
    if (!clear && (!doc || doc->GetEditTool() != EDIT_TOOL_BAR_UNIT))
        return;
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    // The roll's top and bottom mean nothing here, so the band runs over the lane's full client
    // height.
    const CRect selection = clear ? CRect() : CRect(rect.left, 0, rect.right, client.Height());
    if (selection == m_measureSelection)
        return;
    if (m_hWnd) {
        CClientDC dc(this);
        // The call needs the old rectangle as well as the new one, so m_measureSelection may be
        // overwritten only afterwards. Without a window the value is still stored, and OnDraw
        // shows it later.
        InvertRectXor(&dc, GetScrollPosition(), &selection, &m_measureSelection);
    }
    m_measureSelection = selection;
}

// ---- Life and painting ----

void CToneBodyView::OnInitialUpdate()
{
    CKivView::OnInitialUpdate();
    // The lane follows the roll, not the player.
    if (m_pListener) {
        // The listener is taken off the player before reset() lets go of it, as RemoveListener
        // needs its pointer.
        if (CKivDoc* doc = GetKivDoc())
            doc->GetPlayer()->RemoveListener(m_pListener.get());
        m_pListener.reset();
    }
    m_surface.CreateContext(this);
    m_surface.Rebuild(this);
}

void CToneBodyView::OnSize(UINT type, int cx, int cy)
{
    CKivView::OnSize(type, cx, cy);
    // A minimized or empty window has no area to paint, so the surface is left as it was.
    if (type != SIZE_MINIMIZED && cx > 0 && cy > 0)
        m_surface.Rebuild(this);
}

void CToneBodyView::OnDraw(CDC* dc)
{
    CDC* memory = m_surface.GetDC();
    CKivDoc* doc = GetKivDoc();
    if (!memory || !doc)
        return;
    const CRect visible = GetClientLayoutRect();
    const STickRange range = RectToTickRange(visible, false);
    const CPoint scroll = GetScrollPosition();
    {
        // The bitmap holds just the visible stretch, so layout x is shifted back by the scroll:
        // with scroll.x 480, a label at 500 lands on bitmap x 20.
        CDrawOffsetScope offset(memory, CPoint(-scroll.x, 0));
        CRect area = visible;
        // The fill rectangle is shifted by hand here, which brings its left edge to the bitmap's
        // start.
        area.OffsetRect(memory->GetDrawOffset());
        memory->FillSolidRect(&area, CPianoView::kBackground);
        if (doc->GetEditTool() != EDIT_TOOL_TRACK_UNIT)
            DrawGrid(memory, range);
        if (m_pPianoView)
            m_pPianoView->DrawToneLabels(memory, range);
        // Inverting comes last, so that it covers the grid and the labels alike.
        if (doc->GetEditTool() == EDIT_TOOL_BAR_UNIT && !m_measureSelection.IsRectEmpty())
            InvertClipRect(memory, m_measureSelection);
    }
    // The source starts at the bitmap's 0,0 while the target is the visible rectangle in layout
    // coordinates. The bottom line is drawn on dc after the copy, which would otherwise paint over
    // it.
    dc->BitBlt(visible.left, visible.top, visible.Width(), visible.Height(), memory, 0, 0, SRCCOPY);
    DrawLineColor(dc, CPoint(visible.left, visible.bottom - 1), CPoint(visible.right, visible.bottom - 1), RGB(0, 0, 0));
}

void CToneBodyView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    if (sender == this)
        return;
    switch (CHintParam(hint).code) {
    case KIVHINT_SELECTION:
    case KIVHINT_BLINK: {
        auto* list = dynamic_cast<CUpdateHintEventList*>(hintObject);
        if (!m_pPianoView || !list || !list->events)
            return;
        // Only program changes have a label in the lane, so other events in the list cost no
        // repaint.
        for (const auto& [tick, event] : *list->events)
            if (const auto* midi = dynamic_cast<const CMidiEvent*>(event); midi && midi->GetKind() == MEK_PROGRAM_CHANGE) {
                CRect r = LabelClientRect(midi);
                InvalidateRect(&r, TRUE);
            }
        return;
    }
    case KIVHINT_EDIT_TOOL:
        // Left in place, the selection would show again on return to the bar-unit tool, because
        // OnDraw tests both the tool and the rectangle.
        m_measureSelection.SetRectEmpty();
        Invalidate(TRUE);
        return;
    case KIVHINT_GRID:
    case KIVHINT_EVENTS:
    case KIVHINT_EVENTS_DELETED:
    case KIVHINT_MIDI_PORTS: Invalidate(FALSE); return;
    case KIVHINT_BARS:
    case KIVHINT_KEY_SIGNATURE: Redraw(true); return;
    default: return;
    }
}

void CToneBodyView::OnZoom(UINT)
{
    // The caret is hidden while the zoom changes and then placed again from m_nCaretTick: its tick
    // stays the same, but its x does not.
    const bool shown = m_pCaret && m_pCaret->IsShown();
    if (shown)
        m_pCaret->Hide();
    Relayout(kBars);
    if (m_pPianoView)
        m_zoom.cx = m_pPianoView->GetZoom().cx;
    if (shown) {
        m_pCaret->Show();
        SetCaretTick(m_nCaretTick);
    }
    Invalidate(TRUE);
    UpdateWindow();
}

LRESULT CToneBodyView::OnToneNotify(WPARAM code, LPARAM value)
{
    // The roll hands its notices on; positions move only the roll's caret.
    if (code == PLAYER_NOTIFY_POSITION)
        return 0;
    // A result of 0 means there is nothing to repaint; any other repaints the client except for a
    // one-pixel edge.
    const LRESULT result = OnPlayerNotify(code, value);
    if (result == 0)
        return 0;
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(1, 1);
    InvalidateRect(&client, FALSE);
    return result;
}

// ---- Editing ----

CRect CToneBodyView::LabelClientRect(const CMidiEvent* event)
{
    // The roll must be set: OnUpdate tests it first, and CommitDrag gets here only with a shown
    // track, which comes from the roll.
    CClientDC dc(this);
    CRect r = LayoutRectToClient(m_pPianoView->GetToneLabelRect(&dc, event));
    r.InflateRect(2, 2);
    return r;
}

int CToneBodyView::SnapToToneStep(int layoutX) const
{
    // The origin is taken off first because XToTick counts from there. In a first measure starting
    // at tick 0, a point at tick 500 snaps to 480, the nearest multiple of 240.
    return CBeatMap::GetGlobal()->SnapNearest(XToTick(layoutX - GetOrigin().x), kToneStep);
}

void CToneBodyView::LocateTo(int tick)
{
    CKivDoc* doc = GetKivDoc();
    // During playback neither caret nor the song position is moved.
    if (!doc || doc->IsBusy(CKivDoc::BUSY_PLAYING))
        return;
    SetCaretTick(tick);
    if (m_pPianoView)
        m_pPianoView->SetCaretTick(tick);
    doc->GetPlayer()->Locate(tick, true);
}

void CToneBodyView::OnLButtonDown(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    const int tool = doc ? doc->GetEditTool() : EDIT_TOOL_ARROW;
    // CanEdit is tested first, so the code below can rely on the roll and the document. The bar
    // and track tools do not act on labels and leave the click to the default handling.
    if (!CanEdit() || tool == EDIT_TOOL_BAR_UNIT || tool == EDIT_TOOL_TRACK_UNIT) {
        Default();
        return;
    }
    const CPoint layout = ClientToLayout(p);
    CClientDC dc(this);
    CMidiEvent* tone = m_pPianoView->ToneLabelAt(&dc, layout);
    if (tool == EDIT_TOOL_ARROW) {
        if (!tone)
            return;
        m_pClicked = tone;
        // A tone that is already selected is left alone, so that pressing one of several keeps the
        // group together for the drag.
        if (!tone->IsSelected())
            doc->SelectEvent(tone, 1, nullptr, FALSE);
        m_drag.clear();
        // The point is stored unsnapped, and m_drag stays empty until the mouse moves; a plain
        // click therefore never collects the selection.
        m_lastPoint = layout;
        m_bDragArmed = true;
        m_bMoved = false;
        SetCapture();
    } else if (tool == EDIT_TOOL_ERASER && tone) {
        CEventList list;
        list.Add(tone);
        doc->EraseEvents(list, GetShownTrack(), TRUE, FALSE, FALSE, TRUE, FALSE);
    }
}

void CToneBodyView::OnMouseMove(UINT flags, CPoint p)
{
    const CPoint layout = ClientToLayout(p);
    // The first move after the press only gathers the labels and sets the starting point. Outlines
    // begin to travel with the next move.
    if (m_bDragArmed) {
        // Every selected tone of the shown track travels with the one pressed.
        CKivSong* song = GetSong();
        CEventList selected(true);
        CClientDC dc(this);
        if (song && song->GetSelectedTrackEvents(selected, nullptr, false))
            for (const auto& [tick, event] : selected)
                if (IsProgramOf(event, GetShownTrack())) {
                    auto* tone = static_cast<CMidiEvent*>(event);
                    m_drag.push_back({LayoutRectToClient(m_pPianoView->GetToneLabelRect(&dc, tone)), tone});
                }
        // Both ends of a step are snapped, so outlines jump by whole grid distances: if SnapX
        // makes 100 of 103 and later 120 of 128, dx is 20.
        m_lastPoint.x = SnapX(m_lastPoint.x);
        m_bDragArmed = false;
    } else if (!m_drag.empty() && layout != m_lastPoint) {
        const int x = SnapX(layout.x);
        const int dx = x - m_lastPoint.x;
        // A label may not leave the lane at its left edge: then nothing moves.
        const bool fits = std::all_of(m_drag.begin(), m_drag.end(), [&](const SDragEntry& e) { return e.rect.left + dx >= 1; });
        // One label that does not fit holds the whole group, which keeps its spacing: with left 15
        // and dx -20 it would reach -5. m_lastPoint then stays where it was, so the outlines pick
        // up the pointer again once it comes back.
        if (dx != 0 && fits) {
            CClientDC dc(this);
            const CSize border(1, 1);
            for (SDragEntry& entry : m_drag) {
                CRect moved = entry.rect;
                moved.OffsetRect(dx, 0);
                // The first outline has no predecessor to remove, hence the null while m_bMoved is
                // false. entry.rect is updated only after the drawing, which needs the old
                // position.
                DrawDragRectAt(&dc, &moved, border, m_bMoved ? &entry.rect : nullptr, border, nullptr, nullptr);
                entry.rect = moved;
            }
            m_bMoved = true;
            m_lastPoint = CPoint(x, layout.y);
        }
    }
    CKivView::OnMouseMove(flags, p);
}

bool CToneBodyView::CommitDrag()
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    CMidiTrack* track = GetShownTrack();
    if (!doc || !song || !track)
        return true;
    // Tones are moved one after another, and each repaints its outline, its old label place and,
    // once moved, its new one. The old label rectangle has to be read before MoveTone changes the
    // tick.
    for (const SDragEntry& entry : m_drag) {
        CMidiEvent* tone = entry.event;
        CRect outline = entry.rect;
        outline.InflateRect(2, 2);
        InvalidateRect(&outline, TRUE);
        CRect label = LabelClientRect(tone);
        InvalidateRect(&label, TRUE);
        // The outline's left edge decides the tick: client to layout, less the origin, then to
        // ticks and to the nearest step of the current grid, not of kToneStep.
        const int target = CBeatMap::GetGlobal()->SnapNearest(XToTick(ClientToLayout(entry.rect.TopLeft()).x - GetOrigin().x),
                                                              GetGridTicks(true));
        switch (doc->MoveTone(*track, *tone, target, nullptr)) {
        // A refusal skips the remaining tones but returns true, so the caller still locates to the
        // pressed tone. With an animated edit the caller must leave the caret alone.
        case CKivDoc::EEditOutcome::Refused: return true;
        case CKivDoc::EEditOutcome::Animated: return false;
        case CKivDoc::EEditOutcome::Done: {
            CRect now = LabelClientRect(tone);
            InvalidateRect(&now, TRUE);
            break;
        }
        case CKivDoc::EEditOutcome::Unchanged: break;
        }
    }
    return true;
}

void CToneBodyView::OnLButtonUp(UINT flags, CPoint p)
{
    CKivView::OnLButtonUp(flags, p);
    // Releases that do not end a press on a label in this lane stop here.
    if (!m_pClicked || !m_pPianoView || GetCapture() != this)
        return;
    ReleaseCapture();
    const bool goOn = !m_bMoved || CommitDrag();
    // The tick is read after the commit, so the caret goes to where the tone now stands. A click
    // without movement comes here directly and just locates.
    if (goOn)
        LocateTo(m_pClicked->GetTick());
    m_drag.clear();
    m_pClicked = nullptr;
    m_bDragArmed = false;
    m_bMoved = false;
}

void CToneBodyView::OnLButtonDblClk(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    // The document is dereferenced only after CanEdit has found it non-null, so the order of the
    // two tests matters.
    if (!CanEdit() || doc->GetEditTool() != EDIT_TOOL_ARROW) {
        Default();
        return;
    }
    const CPoint layout = ClientToLayout(p);
    CClientDC dc(this);
    if (CMidiEvent* tone = m_pPianoView->ToneLabelAt(&dc, layout)) {
        doc->EditToneEvent(tone, nullptr, nullptr);
        return;
    }
    // An empty spot gets a new tone at the nearest eighth, the same tick that the tooltip names.
    if (CMidiTrack* track = GetShownTrack())
        doc->AddTone(*track, SnapToToneStep(layout.x), m_pPianoView);
}

void CToneBodyView::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    CMidiTrack* track = GetShownTrack();
    if ((vk != VK_LEFT && vk != VK_RIGHT) || !m_pPianoView || !doc || !song || !track) {
        Default();
        return;
    }
    // Only the shown track's tones move: the undo step records that track alone.
    CEventList selected(true), tones(true);
    song->GetSelectedTrackEvents(selected, nullptr, false);
    for (const auto& [tick, event] : selected)
        if (IsProgramOf(event, track))
            tones.Insert(event, tick);
    // With no tone to move, the key goes on to the default handling.
    if (tones.empty()) {
        Default();
        return;
    }
    // When the earliest tone stands at tick 0 the whole group stays, since moving the others would
    // change their distances.
    if (vk == VK_LEFT && tones.GetTickRange().first < 1)
        return;
    doc->MoveTonesBySteps(*track, tones, vk == VK_LEFT ? -1 : 1, kToneStep);
}

bool CToneBodyView::GetToolTipText(UINT, int layoutX, int layoutY, CString& text)
{
    text.Empty();
    CKivDoc* doc = GetKivDoc();
    if (!doc || !IsToneTrackSelected() || !m_hWnd)
        return false;
    CRect client;
    GetClientRect(&client);
    // Only the lower half offers a new tone: in a client 32 high, layoutY from 16 to 30 passes.
    if (layoutY < client.Height() / 2 || layoutY > client.Height() - 2 || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    const int tick = SnapToToneStep(layoutX);
    if (BarOfTick(tick) > CSong::kMaxMeasures)
        return false;
    // Both temporaries live until the end of the statement, so their c_str() pointers hold during
    // Format. An empty result counts as no tip.
    text.Format(kiv::LoadResString(IDS_SET_TONE_TIP).c_str(), CMBT(GetSong(), tick).Format().c_str());
    return !text.IsEmpty();
}

BOOL CToneBodyView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc)
        return FALSE;
    // Playback is tested before the selection, so the arrow shows then even if the tone track is
    // not selected.
    if (doc->IsBusy(CKivDoc::BUSY_PLAYING)) {
        SetCursor(LoadStandardCursor(StdCursor::Arrow));
        return TRUE;
    }
    if (!IsToneTrackSelected())
        return FALSE;
    return CKivView::OnSetCursor(wnd, hitTest, message);
}

HCURSOR CToneBodyView::GetArrowToolCursor(CPoint layout)
{
    CString tip;
    // The cursor asks the tooltip's own test, so the sign appears exactly where a tip would; the
    // text itself is thrown away.
    return GetToolTipText(0, layout.x, layout.y, tip) ? LoadCursorResource(IDC_SET_TONE) : LoadStandardCursor(StdCursor::Arrow);
}
