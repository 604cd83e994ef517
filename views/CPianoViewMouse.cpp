// CPianoView's editing with the mouse: the pencil's ghost note and its insertion, the eraser, and
// the arrow tool's click, move and lengthening of notes, each one undo step. Drags draw XOR
// outlines on the window and hold a reference of every note they work on; CancelMouseDrag ends
// them before anything replaces the song's events.
#include "CPianoView.h"

#include "CBeatMap.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CDialogService.h"
#include "CDrumDrawer.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CPianoLeftView.h"
#include "CToneBodyView.h"
#include "CToolTipCtrl.h"
#include "CUpdateHint.h"
#include "CWinApp.h"
#include "Cursor.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"
#include "NoteValueTable.h"
#include "CStringTable.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Moves of more notes than this repaint the whole view instead of each note.
constexpr size_t kInvalidateEach = 32;
// The states in which this view refuses to start or finish an edit. Several handlers test
// BUSY_EDIT_REQUEST alone first, since some of their work still has to happen while the song
// plays.
constexpr int kEditBusy = CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST;

// A null event gives false, because dynamic_cast passes null through. A true result is what makes
// the static_cast to CMidiEvent in the callers valid.
bool IsNote(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_NOTE;
}

// Works on a copy, so the start rectangles kept in m_movedNotes stay unchanged for the whole drag.
CRect Shifted(CRect r, CPoint by)
{
    r.OffsetRect(by);
    return r;
}

// A drag outline: the rectangle's one-pixel frame inverted on the window. Drawn again it is gone,
// in any order with other outlines, and it costs four fills however many notes are dragged.
void InvertFrame(CDC& dc, const CRect* r)
{
    // Null stands for "no earlier outline", which lets the drag code pass its last outline without
    // testing it first.
    if (!r || r->IsRectEmpty())
        return;
    // With a width or height of 1 the two opposite edges are the same pixels: inverted twice, they
    // would vanish. At 2 the frame fills the rectangle anyway, so one fill does for both.
    if (r->Width() <= 2 || r->Height() <= 2) {
        dc.PatBlt(r->left, r->top, r->Width(), r->Height(), DSTINVERT);
        return;
    }
    dc.PatBlt(r->left, r->top, r->Width(), 1, DSTINVERT);
    dc.PatBlt(r->left, r->bottom - 1, r->Width(), 1, DSTINVERT);
    // The sides leave out the top and bottom rows, or the corners would be inverted twice and show
    // as gaps. A frame 6 high gets sides of 4.
    dc.PatBlt(r->left, r->top + 1, 1, r->Height() - 2, DSTINVERT);
    dc.PatBlt(r->right - 1, r->top + 1, 1, r->Height() - 2, DSTINVERT);
}

}  // namespace

// ---- Notes of the shown track ----

bool CPianoView::IsInShownTrack(const CMidiEvent* note) const
{
    if (!note || !m_pTrack)
        return false;
    // Compares addresses, not serials, so a copy with the same serial does not count as this note.
    // The lookup goes by the note's present tick, and equal_range is needed because several events
    // can share one tick.
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        const auto [first, last] = part->GetEvents().equal_range(note->GetTick());
        for (auto it = first; it != last; ++it)
            if (it->second == note)
                return true;
    }
    return false;
}

// Finds a note by serial, which still works after an undo or redo has put a copy in the place of
// the object. Null means that the shown track has no such note.
CMidiEvent* CPianoView::FindTrackNote(int serial) const
{
    if (serial < 0 || !m_pTrack)
        return nullptr;
    // The held note answers without a search, but only while it is still in the track. Otherwise
    // the parts are searched, so a stale object is not returned from here.
    if (!m_focusHold.empty()) {
        auto* held = static_cast<CMidiEvent*>(m_focusHold.begin()->second);
        if (held->GetSerial() == serial && IsInShownTrack(held))
            return held;
    }
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        auto it = events.FindBySerial(serial);
        if (it != events.end() && IsNote(it->second))
            return static_cast<CMidiEvent*>(it->second);
    }
    return nullptr;
}

CMidiEvent* CPianoView::GetDraggedNote() const
{
    // A drag works on the very note it was started on: once an undo or a redo replaced it
    // with a copy, the drag ends without an edit.
    if (m_focusHold.empty())
        return nullptr;
    auto* held = static_cast<CMidiEvent*>(m_focusHold.begin()->second);
    // The serial test catches a hold and a focus number that no longer agree, the track test a
    // note that was taken out or replaced. Callers must treat null as the end of the drag.
    return held->GetSerial() == m_nFocusedNote && IsInShownTrack(held) ? held : nullptr;
}

// Sets the focus number and the reference that keeps the note alive together. CancelMouseDrag
// empties only the reference, so the number can outlive it and lead FindTrackNote to the copy.
// Null stores -1, which FindTrackNote rejects.
void CPianoView::SetFocusedNote(CMidiEvent* note)
{
    m_focusHold.RemoveAll();
    m_nFocusedNote = note ? note->GetSerial() : -1;
    if (note)
        m_focusHold.Add(note);
}

// ---- The keyboard pane and the ghost note ----

void CPianoView::SoundKey(int key)
{
    // The keyboard pane may be absent or have no window; the key is then skipped without an error,
    // so callers need no test.
    if (!m_pKeyboard || !m_pKeyboard->m_hWnd)
        return;
    CClientDC dc(m_pKeyboard);
    // The last key is released before the next one is pressed. A negative key only releases, which
    // is how the mouse handlers silence the pane with SoundKey(-1).
    m_pKeyboard->ReleaseKey(&dc);
    if (key >= 0)
        m_pKeyboard->PressKey(&dc, key);
}

void CPianoView::DropGhost()
{
    if (!m_pGhost)
        return;
    m_pGhost->Hide();
    m_pGhost->ReleaseEvent();
}

// Builds a fresh input note, gives it the shown track's port and channel and hands it to the
// ghost. On false the ghost got no new note, so callers read GetEvent only after true.
bool CPianoView::MakeGhostNote(CPoint layout)
{
    if (!m_pGhost || !m_pTrack)
        return false;
    CMidiEvent* note = MakeNoteInputItem();
    if (!note)
        return false;
    note->SetPort(m_pTrack->GetPort());
    note->SetChannel(m_pTrack->GetChannel());
    note->SetSelected(true);
    note->SetB(100);
    note->SetTrack(m_pTrack, false);
    m_pGhost->SetEvent(note);
    m_pGhost->Show(layout);
    return true;
}

// Replaces a ghost that is on the screen with a newly built one at the same point and sounds its
// key. A hidden ghost stays hidden, so this may be called with any tool.
void CPianoView::RefreshPencilFeedback(CPoint point)
{
    if (!m_pGhost || !m_pGhost->IsShown())
        return;
    DropGhost();
    if (MakeGhostNote(point)) {
        UpdateWindow();
        SoundKey(m_pGhost->GetEvent()->GetA());
    }
}

// Turns the ghost's own note into a note of the track: the event that was shown is the one
// inserted, not a second one built from its values.
void CPianoView::InsertGhostNote(CPoint layout)
{
    CKivDoc* doc = GetKivDoc();
    CMidiEvent* note = m_pGhost ? m_pGhost->GetEvent() : nullptr;
    if (!doc || !note || !m_pTrack)
        return;
    // The list keeps the note alive once the ghost lets it go.
    CEventList list;
    list.Add(note);
    m_pGhost->Hide();
    m_pGhost->ReleaseEvent();
    DeselectAll();
    // The place is taken from the ghost's note, not from the mouse point, so the caret lands
    // exactly where the note was shown.
    const int tick = note->GetTick();
    const int key = note->GetA();
    SetCaretTick(tick);
    doc->LocateTo(tick);
    m_nCurrentKey = key;
    UpdateCaretKey();
    note->SetSelected(false);
    InvalidateNote(note, true);
    // When the document does not take the note, a new ghost appears at the release point; the old
    // one has already given its event away.
    if (!doc->AddNotes(list, *m_pTrack))
        MakeGhostNote(layout);
}

// ---- Erasing ----

void CPianoView::EraseNoteAt(CPoint layout)
{
    // The caller has checked m_pTrack, which is dereferenced below. Nothing happens on a point
    // without a note.
    CKivDoc* doc = GetKivDoc();
    CMidiEvent* found = NoteAt(layout.x, layout.y);
    if (!doc || !found)
        return;
    const CMidiEvent* note = found;
    // Tick and key are copied first because the caret is placed after EraseNote, when the note
    // itself must no longer be read.
    const int tick = note->GetTick();
    const int key = note->GetA();
    // Its tie partners lose their links and are drawn again.
    if (note->IsTied()) {
        // A serial of -1 means no tie on that side. A partner that is not in the shown track comes
        // back as null and needs no repaint here.
        if (const CMidiEvent* from = note->GetTieFrom() != -1 ? FindTrackNote(note->GetTieFrom()) : nullptr)
            InvalidateNote(from, true);
        if (const CMidiEvent* to = note->GetTieTo() != -1 ? FindTrackNote(note->GetTieTo()) : nullptr)
            InvalidateNote(to, true);
    }
    InvalidateNote(note, true);
    // Without this m_focusHold would keep an erased note alive and the focus number would point at
    // nothing.
    if (note->GetSerial() == m_nFocusedNote)
        SetFocusedNote(nullptr);
    if (!doc->EraseNote(*found, *m_pTrack, this))
        return;
    SetCaretTick(tick);
    doc->LocateTo(tick);
    m_nCurrentKey = key;
    UpdateCaretKey();
}

// ---- Drag outlines ----

void CPianoView::EraseDragOutlines()
{
    // An empty outline means that nothing is on the window, which makes a second call harmless.
    // Without a window there is nothing to draw on and the outline is only forgotten.
    if (m_dragOutline.IsRectEmpty() || !m_hWnd) {
        m_dragOutline.SetRectEmpty();
        return;
    }
    CClientDC dc(this);
    InvertFrame(dc, &m_dragOutline);
    if (m_nDragState == DRAG_MOVE) {
        CRect client;
        GetClientRect(&client);
        // The stored rectangles are start places, so the last drawn place is start plus delta. If
        // the grabbed note went from (100, 40) to (124, 30), delta is (24, -10), and a note that
        // began at (160, 40) was last drawn at (184, 30).
        const CPoint delta = m_dragOutline.TopLeft() - m_dragRect.TopLeft();
        for (const SNoteRect& moved : m_movedNotes) {
            CRect r = Shifted(moved.rect, delta);
            // The condition is the IntersectRect after the comma. Growing the note by one pixel
            // picks the same notes as TrackMove, which grows the client area by one instead. A
            // different choice would leave an outline behind or draw a new one.
            if (CRect meet, grown = r; grown.InflateRect(1, 1), meet.IntersectRect(grown, client))
                InvertFrame(dc, &r);
        }
    }
    m_dragOutline.SetRectEmpty();
}

void CPianoView::CancelMouseDrag()
{
    // A bar line drag has its own ending and uses none of the note lists, so it leaves before they
    // are touched.
    if (m_nDragState == DRAG_BAR_LINE) {
        EndBarDrag();
        if (m_hWnd && GetCapture() == this)
            ReleaseCapture();
        return;
    }
    // Comes before the lists are cleared and the state is reset, because EraseDragOutlines reads
    // both.
    if (m_nDragState == DRAG_MOVE || m_nDragState == DRAG_RESIZE)
        EraseDragOutlines();
    if (m_nDragState == DRAG_BAND) {
        // The band goes without selecting anything.
        InvertXor(m_band, CRect());
        // A selection that differs from the band did not come from this drag and is kept.
        if (m_selection == m_band)
            m_selection.SetRectEmpty();
        if (m_pToneLane)
            m_pToneLane->ShowMeasureSelection(CRect());
        if (m_pLinkedPianoView)
            m_pLinkedPianoView->ClearSelection();
        m_band.SetRectEmpty();
        m_bBandActive = false;
        m_bandAnchor = CPoint(-1, -1);
        if (m_pCaret) {
            m_pCaret->Show();
            m_pCaret->Invalidate();
        }
    }
    m_movedNotes.clear();
    m_dragNotes.RemoveAll();
    // The focused note is a copy once undo or redo replaced the track: it is found again by serial.
    m_focusHold.RemoveAll();
    // The states from DRAG_MOVE upward are the drags, so the order of the enumeration matters here
    // and in OnCaptureChanged.
    const bool dragging = m_nDragState >= DRAG_MOVE;
    // Reset before ReleaseCapture, which sends WM_CAPTURECHANGED at once: OnCaptureChanged would
    // otherwise see a running drag and call this method again.
    if (dragging)
        m_nDragState = DRAG_NONE;
    if (m_hWnd) {
        CKivDoc* doc = GetKivDoc();
        // The timer's id is the number of the edit tool.
        if (doc)
            KillTimer(UINT_PTR(doc->GetEditTool()));
        if (dragging && GetCapture() == this)
            ReleaseCapture();
    }
}

// ---- Lengthening ----

namespace {

// The strip at a note's right edge where a press lengthens it.
bool InEdgeStrip(const CRect& note, CPoint layout)
{
    // Four pixels to each side of the edge, with the right end and the bottom row excluded. For an
    // edge at 200 the strip covers x from 196 to 203.
    return layout.x >= note.right - 4 && layout.x < note.right + 4 && layout.y >= note.top && layout.y < note.bottom;
}

}  // namespace

CMidiEvent* CPianoView::EdgeNoteAt(CPoint layout) const
{
    // The focused note first, then any note of the shown track: a user lengthens the note whose
    // edge is under the mouse, not only the one clicked last.
    if (CMidiEvent* focused = GetFocusedNote(); focused && InEdgeStrip(GetEventRect(focused), layout))
        return focused;
    CKivSong* song = GetSong();
    if (!song || !m_pTrack)
        return nullptr;
    // The strip's width on both sides of the mouse, in ticks. Notes that start after its right end
    // cannot have their edge in it.
    const int from = std::max(XToTick(layout.x - 4), 0);
    const int to = XToTick(layout.x + 4);
    CMidiEvent* found = nullptr;
    int nearest = 0;
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        const auto last = events.upper_bound(to);
        // The list is ordered by start tick, but the right edge is what counts: a long note may
        // start far to the left of the mouse. The search therefore begins GetLookBack ticks
        // earlier, though not before tick 0.
        for (auto it = events.lower_bound(std::max(from - GetLookBack(part.get()), 0)); it != last; ++it) {
            auto* note = dynamic_cast<CMidiEvent*>(it->second);
            if (!note || note->GetKind() != MEK_NOTE)
                continue;
            const CRect r = GetEventRect(note);
            const int distance = std::abs(r.right - layout.x);
            // The closest edge wins, and on a tie the note found first stays. With edges at 200
            // and 203 and the mouse at 202 the distances are 2 and 1, so the second note is taken.
            if (InEdgeStrip(r, layout) && (!found || distance < nearest)) {
                found = note;
                nearest = distance;
            }
        }
    }
    return found;
}

// Focuses the note and draws its first outline, but sets neither the drag state nor the capture:
// the caller does both when this returns true.
bool CPianoView::BeginResize(CPoint client)
{
    CMidiEvent* note = EdgeNoteAt(ClientToLayout(client));
    if (!note)
        return false;
    const CRect r = GetEventRect(note);
    SetFocusedNote(note);
    m_pressPoint = client;
    m_dragRect = LayoutRectToClient(r);
    // A very short note can be zero pixels wide, and InvertFrame skips empty rectangles. One pixel
    // keeps the outline visible.
    m_dragRect.right = std::max(m_dragRect.right, m_dragRect.left + 1);
    CClientDC dc(this);
    InvertFrame(dc, &m_dragRect);
    // Records what is now on the window, so that the first TrackResize takes it off.
    m_dragOutline = m_dragRect;
    return true;
}

// Only the outline changes during the drag; the note keeps its length until CommitResize.
void CPianoView::TrackResize(CPoint client)
{
    CMidiEvent* note = GetDraggedNote();
    if (!note)
        return;
    const CRect noteRect = GetEventRect(note);
    // The edge moves by the mouse's travel since the press and does not jump to the mouse. With
    // the edge at 200, a press at 197 and the mouse now at 217, it goes to 220 before snapping.
    int right = noteRect.right + (client.x - m_pressPoint.x);
    // Holds the length at the document's limit before snapping, measured from the note's start.
    if (XToTick(right) - XToTick(noteRect.left) > CKivDoc::kMaxLengthenTicks)
        right = TickToX(note->GetTick() + CKivDoc::kMaxLengthenTicks);
    right = SnapX(right);
    CRect outline = LayoutRectToClient(CRect(noteRect.left, noteRect.top, right, noteRect.bottom));
    // An end at or before the note's start is not drawn, so the last valid outline stays and is
    // the one committed. An unchanged outline is skipped to avoid flicker.
    if (outline.left >= outline.right || outline == m_dragOutline)
        return;
    CClientDC dc(this);
    InvertFrame(dc, m_dragOutline.IsRectEmpty() ? nullptr : &m_dragOutline);
    InvertFrame(dc, &outline);
    m_dragOutline = outline;
}

// Runs on every release of a lengthening, even one without any mouse movement, unlike a move,
// where that counts as a click.
void CPianoView::CommitResize()
{
    CKivDoc* doc = GetKivDoc();
    CMidiEvent* note = GetDraggedNote();
    // Copied before EraseDragOutlines empties m_dragOutline. The outlines then come off even if
    // the note is gone and the edit is dropped.
    const CRect outline = m_dragOutline.IsRectEmpty() ? m_dragRect : m_dragOutline;
    EraseDragOutlines();
    if (!doc || !note)
        return;
    if (!note->GetTrack())
        note->SetTrack(m_pTrack, false);
    CRect dirty = outline;
    dirty.InflateRect(2, 2);
    InvalidateRect(&dirty, TRUE);
    const CRect layout = ClientRectToLayout(outline);
    const int a = XToSnappedTick(layout.left);
    const int b = XToSnappedTick(layout.right + 1);
    InvalidateNote(note, true);
    // The document gets a length, not an end: an outline from tick 480 to tick 960 passes 480.
    doc->LengthenNote(*note, *m_pTrack, b - a);
}

// ---- Moving ----

bool CPianoView::BeginMove(CPoint client)
{
    const CPoint layout = ClientToLayout(client);
    CMidiEvent* note = NoteAt(layout.x, layout.y);
    // A press beside the notes drops the focus and returns false, which lets OnLButtonDown pass
    // the press on to CKivView.
    if (!note) {
        SetFocusedNote(nullptr);
        return false;
    }
    SetFocusedNote(note);
    m_pressPoint = m_lastDragPoint = client;
    m_dragRect = LayoutRectToClient(GetEventRect(note));
    m_dragRect.right = std::max(m_dragRect.right, m_dragRect.left + 1);
    // Nothing is drawn yet, so a plain click shows no outline. The first TrackMove sees the empty
    // rectangle and has nothing to erase.
    m_dragOutline.SetRectEmpty();
    m_bFirstDragStep = true;
    // The distance from the note's corner to the mouse, kept through the drag so that the note
    // does not jump under the pointer.
    m_grabOffset = client - m_dragRect.TopLeft();
    SoundKey(note->GetA());
    CollectSelectedForMove(note);
    // No other notes go along, so the pressed note is selected by itself right away.
    if (m_movedNotes.empty())
        GetKivDoc()->SelectEvent(note, 1, nullptr, FALSE);
    return true;
}

// Fills the list of notes that travel with the grabbed one. It stays empty when fewer than two
// events are selected or the grabbed note is not among them; then that note moves alone.
void CPianoView::CollectSelectedForMove(CMidiEvent* focused)
{
    m_movedNotes.clear();
    m_dragNotes.RemoveAll();
    CKivSong* song = GetSong();
    CEventList selected(true);
    if (!song || !song->GetSelectedTrackEvents(selected, nullptr, false) || selected.size() < 2)
        return;
    bool withFocused = false;
    for (const auto& [tick, event] : selected) {
        // The grabbed note is left out because m_dragRect already stands for it. Listed here as
        // well, its outline would be inverted twice and disappear.
        if (event == focused) {
            withFocused = true;
            continue;
        }
        if (!IsNote(event))
            continue;
        auto* note = static_cast<CMidiEvent*>(event);
        // The start place in client pixels, taken once. Each later step adds one delta to it, so
        // rounding does not build up.
        CRect r = LayoutRectToClient(GetEventRect(note));
        r.right = std::max(r.right, r.left + 1);
        m_movedNotes.push_back({note, r});
        m_dragNotes.Add(note);
    }
    if (!withFocused) {
        m_movedNotes.clear();
        m_dragNotes.RemoveAll();
    }
}

void CPianoView::TrackMove(CPoint client)
{
    CRect outline(client - m_grabOffset, m_dragRect.Size());
    CRect layout = ClientRectToLayout(outline);
    // Shifts the whole rectangle by the snapping distance, which keeps its width. A left edge at
    // 103 that snaps to 96 moves everything 7 pixels left.
    layout.OffsetRect(SnapX(layout.left) - layout.left, 0);
    // The row comes from the mouse, not from the outline's top. Outside the rows the outline
    // follows the mouse freely and no key sounds.
    const int key = YToKey(ClientToLayout(client).y);
    if (key >= 0) {
        CRect row;
        m_pDrawer->GetRowRect(key, row);
        layout.top = row.top;
        layout.bottom = row.bottom;
        if (key != YToKey(ClientToLayout(m_lastDragPoint).y))
            SoundKey(key);
    }
    // Only a new place of the snapped outline is drawn.
    outline = LayoutRectToClient(layout);
    if (client == m_lastDragPoint || (outline == m_dragOutline && !m_bFirstDragStep))
        return;
    CClientDC dc(this);
    // Points into m_dragOutline, so that member may be overwritten only after the last use of this
    // pointer.
    const CRect* last = m_dragOutline.IsRectEmpty() ? nullptr : &m_dragOutline;
    InvertFrame(dc, last);
    InvertFrame(dc, &outline);
    if (!m_movedNotes.empty()) {
        // Only the outlines that show are drawn: a chord of thousands of notes drags as fast as
        // the few on screen.
        CRect visible;
        GetClientRect(&visible);
        visible.InflateRect(1, 1);
        const CPoint before = last ? last->TopLeft() - m_dragRect.TopLeft() : CPoint(0, 0);
        const CPoint after = outline.TopLeft() - m_dragRect.TopLeft();
        CRect meet;
        for (const SNoteRect& moved : m_movedNotes) {
            const CRect from = Shifted(moved.rect, before);
            const CRect to = Shifted(moved.rect, after);
            // On the first step the other notes have no old outlines. Erasing them anyway would
            // draw them at their start places and leave them there.
            const bool fromShows = last && meet.IntersectRect(from, visible);
            const bool toShows = meet.IntersectRect(to, visible);
            if (fromShows)
                InvertFrame(dc, &from);
            if (toShows)
                InvertFrame(dc, &to);
        }
    }
    // From here on EraseDragOutlines relies on this value to find every outline just drawn.
    m_dragOutline = outline;
    m_lastDragPoint = client;
    m_bFirstDragStep = false;
}

// The click case of the arrow tool: the button came up where it went down. The note is selected,
// and the caret, the document's position and the current key follow it.
void CPianoView::SelectClickedNote()
{
    CKivDoc* doc = GetKivDoc();
    CMidiEvent* note = GetDraggedNote();
    if (!doc || !note)
        return;
    if (!note->GetTrack())
        note->SetTrack(m_pTrack, false);
    doc->SelectEvent(note, 1, nullptr, FALSE);
    InvalidateNote(note, true);
    SetCaretTick(note->GetTick());
    doc->LocateTo(note->GetTick());
    m_nCurrentKey = note->GetA();
    UpdateCaretKey();
    doc->GetFrame().PaletteSelectionChanged(GetSong());
}

void CPianoView::CommitMove()
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    CMidiEvent* note = GetDraggedNote();
    // An empty outline means that no step was drawn; the start rectangle then gives a delta of
    // zero.
    const CRect outline = m_dragOutline.IsRectEmpty() ? m_dragRect : m_dragOutline;
    const CPoint delta = outline.TopLeft() - m_dragRect.TopLeft();
    EraseDragOutlines();
    if (!doc || !song || !note)
        return;
    CRect dirty = m_dragRect;
    dirty.InflateRect(2, 2);
    InvalidateRect(&dirty, TRUE);
    dirty = outline;
    dirty.InflateRect(2, 2);
    InvalidateRect(&dirty, TRUE);
    InvalidateNote(note, true);

    const CRect layout = ClientRectToLayout(outline);
    const int t = XToSnappedTick(layout.left);
    // TrackMove set the outline's top to the top of a row, so this finds the row that was shown. A
    // result of -1 lies outside the rows and leaves the keys as they are.
    const int k = YToKey(layout.top);
    const int keyDelta = k == -1 ? 0 : k - note->GetA();
    // Where every note goes: a move is refused whole when a note would start before tick 0 (the
    // document refuses one that would pass bar 999).
    std::vector<CKivDoc::SNotePlace> places;
    places.reserve(m_movedNotes.size() + 1);
    places.push_back({note, t, k == -1 ? note->GetA() : k});
    bool beforeZero = false;
    for (const SNoteRect& moved : m_movedNotes) {
        // A note an undo took out of the track while the mouse was down stays where it is.
        if (!IsInShownTrack(moved.note))
            continue;
        // Each note gets the same pixel delta but is snapped on its own, so a note that was off
        // the grid lands on it.
        const int x = ClientToLayout(Shifted(moved.rect, delta).TopLeft()).x;
        beforeZero = beforeZero || x < 0;
        // Keys stop at the ends of the range instead of refusing the move, which can squeeze a
        // chord: moved up by 5, key 125 becomes 127 and not 130.
        places.push_back({moved.note, XToSnappedTick(x), std::clamp(moved.note->GetA() + keyDelta, 0, 127)});
    }
    if (beforeZero) {
        // A note past bar 999 as well is still worth the message.
        for (const CKivDoc::SNotePlace& place : places)
            if (!CKivDoc::CheckBarLimit(place.tick, place.note->GetLength()))
                break;
        Invalidate(TRUE);
        return;
    }
    // The notes leave their rows: past a few dozen the update region is one box anyway, and the
    // view is repainted once.
    const bool repaintAll = places.size() > kInvalidateEach;
    // The old places are measured before MoveNotes, because afterwards GetEventRect would give the
    // new ones. The grabbed note is left out: its old rectangle is already invalidated above.
    std::vector<CRect> left;
    for (const CKivDoc::SNotePlace& place : places)
        if (place.note != note && !repaintAll && (place.tick != place.note->GetTick() || place.key != place.note->GetA())) {
            CRect old = LayoutRectToClient(GetEventRect(place.note));
            old.InflateRect(2, 2);
            left.push_back(old);
        }
    const CKivDoc::EEditOutcome outcome = doc->MoveNotes(*m_pTrack, places, this);
    // After a refusal the caret and the document's position stay where they were. An unchanged
    // move still goes on and sets both.
    if (outcome == CKivDoc::EEditOutcome::Refused) {
        Invalidate(TRUE);
        return;
    }
    if (outcome != CKivDoc::EEditOutcome::Unchanged) {
        if (repaintAll)
            Invalidate(TRUE);
        for (CRect& old : left)
            InvalidateRect(&old, TRUE);
    }
    doc->GetFrame().PaletteSelectionChanged(song);
    SetCaretTick(t);
    doc->LocateTo(t);
    if (k != -1)
        m_nCurrentKey = k;
    UpdateCaretKey();
}

// ---- Messages ----

void CPianoView::OnLButtonDown(UINT flags, CPoint p)
{
    CWnd* owner = nullptr;
    if (CToolTipCtrl* tip = GetToolTipCtrl(owner); tip && !m_strToolTip.IsEmpty()) {
        m_strToolTip.Empty();
        tip->UpdateTipText("", owner);
        tip->TrackActivate(FALSE, owner);
    }
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    // Done before the busy test, so a click makes this track the active one even during playback.
    if (song && m_pTrack)
        song->SetActiveTrack(m_pTrack);
    if (!doc || doc->IsBusy(kEditBusy) || !m_pTrack) {
        Default();
        return;
    }
    const CPoint layout = ClientToLayout(p);
    switch (doc->GetEditTool()) {
    case EDIT_TOOL_PENCIL:
        // The pencil inserts nothing on the press. It shows the ghost, sounds its key and takes
        // the capture; OnLButtonUp does the insertion.
        if (!m_pGhost->IsShown())
            MakeGhostNote(layout);
        if (CMidiEvent* ghost = m_pGhost->GetEvent())
            SoundKey(ghost->GetA());
        SetCapture();
        return;
    case EDIT_TOOL_ERASER: EraseNoteAt(layout); return;
    case EDIT_TOOL_TRACK_UNIT: SelectTrackAt(layout); return;
    default: break;
    }
    DropGhost();
    ClearSelection();
    // Tried before the move because the inner four pixels of the edge strip also belong to the
    // note's body. It is open to each tool that gets this far, while moving needs the arrow.
    if (BeginResize(p)) {
        m_nDragState = DRAG_RESIZE;
        SetCapture();
        return;
    }
    if (doc->GetEditTool() == EDIT_TOOL_ARROW && BeginMove(p)) {
        m_nDragState = DRAG_MOVE;
        SetCapture();
        return;
    }
    CKivView::OnLButtonDown(flags, p);
}

void CPianoView::OnMouseMove(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST))
        return;
    const int tool = doc->GetEditTool();
    if (tool == EDIT_TOOL_BAR_UNIT)
        UpdateWindow();
    if (doc->IsBusy(kEditBusy))
        return;
    const CPoint layout = ClientToLayout(p);
    if (tool == EDIT_TOOL_PENCIL) {
        if (m_pGhost->IsShown()) {
            CMidiEvent* ghost = m_pGhost->GetEvent();
            // Only a key that is not yet sounding is struck, or a held note would start again with
            // every mouse message.
            if ((flags & MK_LBUTTON) && m_pKeyboard && ghost && ghost->GetA() != m_pKeyboard->GetSoundingKey())
                SoundKey(ghost->GetA());
            m_pGhost->Track(layout);
            if (const CMidiEvent* under = NoteAt(layout.x, layout.y))
                InvalidateNote(under, false);
        } else {
            // The ghost was dropped, for example when the mouse left the window, and is built
            // again on its return.
            m_pGhost->ReleaseEvent();
            if (MakeGhostNote(layout) && (flags & MK_LBUTTON))
                SoundKey(m_pGhost->GetEvent()->GetA());
        }
        CKivView::OnMouseMove(flags, p);
        return;
    }
    // A drag follows the mouse only while this view has the capture; otherwise the message goes to
    // CKivView.
    if (tool != EDIT_TOOL_ERASER && GetCapture() == this) {
        switch (m_nDragState) {
        case DRAG_MOVE: TrackMove(p); return;
        case DRAG_RESIZE: TrackResize(p); return;
        case DRAG_BAND: TrackRangeSelect(p); return;
        default: break;
        }
    }
    CKivView::OnMouseMove(flags, p);
}

void CPianoView::OnLButtonUp(UINT flags, CPoint p)
{
    // Comes before every return, so a key sounded by the press does not hang.
    SoundKey(-1);
    CKivDoc* doc = GetKivDoc();
    if (!doc || doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST))
        return;
    // The base handler may destroy this view. The handle is saved first and only compared
    // afterwards, so no member is read when the view is gone.
    HWND self = m_hWnd;
    CKivView::OnLButtonUp(flags, p);
    if (FromHandle(self) != this)
        return;
    if (GetCapture() == this) {
        const int state = m_nDragState;
        switch (state) {
        case DRAG_MOVE:
            // Only the end point counts: a drag that comes back to its starting pixel is a click
            // as well.
            if (p == m_pressPoint) {
                EraseDragOutlines();
                SelectClickedNote();
            } else {
                CommitMove();
            }
            // Cleared only now, because CommitMove reads the list and needs the references that
            // keep its notes alive.
            m_movedNotes.clear();
            m_dragNotes.RemoveAll();
            break;
        case DRAG_RESIZE:
            DropGhost();
            CommitResize();
            break;
        case DRAG_BAND: EndRangeSelect(); break;
        default:
            // The busy test is repeated because playback may have started while the button was
            // down.
            if (doc->GetEditTool() == EDIT_TOOL_PENCIL && !doc->IsBusy(kEditBusy))
                InsertGhostNote(ClientToLayout(p));
            break;
        }
    }
    // Reset before the capture is released, so that OnCaptureChanged does not take this normal end
    // for a lost drag.
    m_nDragState = DRAG_NONE;
    if (GetCapture() == this)
        ReleaseCapture();
}

void CPianoView::OnLButtonDblClk(UINT flags, CPoint p)
{
    // The click ends any move; with the arrow on a note it opens the note's properties.
    m_movedNotes.clear();
    m_dragNotes.RemoveAll();
    CKivDoc* doc = GetKivDoc();
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    CMidiEvent* note = nullptr;
    // With another tool, while busy or without a dialog service the note stays null and CKivView
    // handles the double click.
    if (dialogs && m_pTrack && !doc->IsBusy(kEditBusy) && doc->GetEditTool() == EDIT_TOOL_ARROW) {
        const CPoint layout = ClientToLayout(p);
        note = NoteAt(layout.x, layout.y);
    }
    if (!note) {
        CKivView::OnLButtonDblClk(flags, p);
        return;
    }
    // A note that is already selected is left alone, so the rest of the selection survives.
    if (!note->IsSelected())
        doc->SelectEvent(note, 1, nullptr, FALSE);
    InvalidateNote(note, false);
    // Notes of the selection may have new keys and lengths while overlapped ones blink before
    // the edit's notice comes: the roll shows them at once.
    if (dialogs->EditNoteProperties(note, nullptr) == IDOK)
        Invalidate(FALSE);
}

void CPianoView::OnRButtonDown(UINT flags, CPoint p)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc || !doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST))
        Default();
}

void CPianoView::OnContextMenu(CWnd* wnd, CPoint screenPoint)
{
    // A drag is ended before the menu opens, since a command chosen there may change the very
    // notes being dragged.
    CancelMouseDrag();
    m_nDragState = DRAG_NONE;
    if (GetCapture() == this)
        ReleaseCapture();
    CKivDoc* doc = GetKivDoc();
    if (!doc)
        return;
    if (!doc->ShowEditContextMenu(this, screenPoint.x, screenPoint.y) && m_pGhost && m_pGhost->IsShown()) {
        DropGhost();
        SoundKey(-1);
    }
}

BOOL CPianoView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CKivDoc* doc = GetKivDoc();
    // During a drag the cursor stays as it is, even when the mouse leaves the note's edge.
    if (hitTest == HTCLIENT && doc && GetCapture() != this) {
        if (doc->IsBusy(CKivDoc::BUSY_PLAYING)) {
            SetCursor(LoadStandardCursor(StdCursor::Arrow));
            return TRUE;
        }
        const int tool = doc->GetEditTool();
        if (tool == EDIT_TOOL_ARROW || tool == EDIT_TOOL_BAR_UNIT) {
            CPoint p;
            GetCursorPos(&p);
            ScreenToClient(&p);
            // The same test that BeginResize uses, so the sizing cursor appears exactly where a
            // press would lengthen a note.
            if (EdgeNoteAt(ClientToLayout(p))) {
                SetCursor(LoadStandardCursor(StdCursor::SizeWE));
                return TRUE;
            }
        }
    }
    return CKivView::OnSetCursor(wnd, hitTest, message);
}

void CPianoView::OnMouseLeave()
{
    CKivView::OnMouseLeave();
    SoundKey(-1);
    if (m_pGhost && m_pGhost->IsShown())
        DropGhost();
}

void CPianoView::OnCaptureChanged(CWnd* newHolder)
{
    // A drag whose capture went elsewhere ends without an edit.
    if (newHolder != this && m_nDragState >= DRAG_MOVE)
        CancelMouseDrag();
    CKivView::OnCaptureChanged(newHolder);
}

bool CPianoView::GetToolTipText(UINT flags, int layoutX, int layoutY, CString& text)
{
    const CMidiEvent* note = NoteAt(layoutX, layoutY);
    if (!note)
        return false;
    // With this flag the caller learns only whether there is a note under the point; the text
    // stays untouched.
    if (flags & 2)
        return true;
    text.Format(" %3d(%s) %d(%s)", note->GetA(), GetNoteName(note->GetA(), true).c_str(), note->GetLength(),
                NoteValueTable::GetNoteName(note->GetLength()).c_str());
    return true;
}
