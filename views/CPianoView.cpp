// CPianoView: its life, the shown track, geometry and hit tests, layout, zoom, the document's
// hints and the player's notices. Drawing is in CPianoViewDrawing.cpp.
#include "CPianoView.h"

#include "CBeatMap.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CDialogService.h"
#include "CDrumDrawer.h"
#include "CEventList.h"
#include "CFrameWnd.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNoteKeyMove.h"
#include "CPart.h"
#include "CPianoDrawer.h"
#include "CPianoLeftView.h"
#include "CPortEntry.h"
#include "CRecordablePlayer.h"
#include "CSandwichCaret.h"
#include "CScrlForm.h"
#include "CToneBodyView.h"
#include "CUpdateHint.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "MusicUtils.h"

#include <algorithm>
#include <utility>

IMPLEMENT_DYNCREATE(CPianoView)

namespace {

// Set while a size message lays the view out: a new height then keeps its scroll position
// instead of centring key 60 again.
bool g_bResizing = false;

}  // namespace

// The zoom is set before MakeDrawer, which hands its height to the drawer. From here on a drawer
// always exists, so the geometry methods use it without a test, also before a track is set.
CPianoView::CPianoView()
{
    m_zoom = CSize(kDefaultZoomX, kDefaultZoomY);
    MakeDrawer(false);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CPianoView::OnPianoPlayerNotify);
    HandleCommand(ID_NOTE_BAR_COLOR, &CPianoView::OnNoteBarColor);
    HandleCommand(ID_ZOOM_HORZ_IN, &CPianoView::OnZoomHorzIn);
    HandleCommand(ID_ZOOM_HORZ_OUT, &CPianoView::OnZoomHorzOut);
    HandleCommand(ID_ZOOM_VERT_IN, &CPianoView::OnZoomVertIn);
    HandleCommand(ID_ZOOM_VERT_OUT, &CPianoView::OnZoomVertOut);
}

CPianoView::~CPianoView()
{
    // A view that never had a window still records (or drops) its arrow-key run.
    EndKeyMove(false);
}

// Replaces the drawer outright. The new one knows nothing of the current zoom, so the row height
// is set again; drum names are left to the caller to load.
void CPianoView::MakeDrawer(bool drum)
{
    if (drum) {
        m_pDrawer = std::make_unique<CDrumDrawer>();
        m_pDrawer->SetPatternTable(CDrumDrawer::kPictureIds, 2);
    } else {
        m_pDrawer = std::make_unique<CPianoDrawer>();
        m_pDrawer->SetPatternTable(CPianoDrawer::kPictureIds, 24);
    }
    m_pDrawer->SetZoom(m_zoom.cy);
}

// ---- Life ----

void CPianoView::OnInitialUpdate()
{
    CKivView::OnInitialUpdate();
    // The saved zoom must be in place before the drawer gets its row height and the bars are laid
    // out, since both depend on it.
    LoadSettings();
    m_pDrawer->SetZoom(m_zoom.cy);
    Relayout(kBars);
    // Called for its effect on the zoom buttons; the returned limit is not needed here.
    CheckZoomLimit(true, kZoomStep);
    CheckZoomLimit(false, kZoomStep);
    SetCaretTick(m_nCaretTick);
    m_surface.CreateContext(this);
    m_surface.Rebuild(this);
    if (!m_pGhost)
        m_pGhost = std::make_unique<CNoteDragFeedback>(this);
    // The window is laid out by now: it opens with key 60 in the middle.
    ScrollToCenterKey();
}

void CPianoView::LoadSettings()
{
    m_zoom = ReadZoomSetting(kSettingsSection, kSettingsEntry, CSize(kMinZoomX, kMinZoomY), CSize(kMaxZoomX, kMaxZoomY),
                             m_zoom);
}

void CPianoView::OnDestroy()
{
    // The arrow-key run and the drag are ended while the window still exists, before the base
    // class handles its destruction.
    EndKeyMove(false);
    CancelMouseDrag();
    if (m_pGhost)
        m_pGhost->ReleaseEvent();
    WriteZoomSetting(kSettingsSection, kSettingsEntry, m_zoom);
    CKivView::OnDestroy();
}

void CPianoView::OnSize(UINT type, int cx, int cy)
{
    CKivView::OnSize(type, cx, cy);
    if (type != SIZE_MINIMIZED && cx > 0 && cy > 0)
        m_surface.Rebuild(this);
    g_bResizing = true;
    // The width is rounded to whole client widths in GetLayoutSize, so each new window size needs
    // new scroll sizes.
    SetScrollSizes(MM_TEXT, GetLayoutSize());
    g_bResizing = false;
    // Until the user scrolls, key 60 stays in the middle: windows take their size in steps.
    if (cy > 0 && GetScrollPos(SB_VERT) == m_nCentredY)
        ScrollToCenterKey();
}

void CPianoView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    CKivView::OnActivateView(activate, activated, deactivated);
    // The track list and the palette follow the track of the roll the user works in.
    if (!activate || activated != this || !m_pTrack)
        return;
    // Posted, not sent, so the main window acts on it after this activation has finished.
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        main->PostMessage(WM_KIV_CURRENT_TRACK, WPARAM(m_pTrack->GetId()), LPARAM(m_pTrack));
}

// ---- The shown track ----

bool CPianoView::IsDrumTrack() const { return m_pTrack && m_pTrack->GetId() == CSong::kDrumTrackId; }

void CPianoView::SetTrack(CMidiTrack* track)
{
    if (track == m_pTrack)
        return;
    // The run's register snapshots the track it began on.
    EndKeyMove(false);
    // The drag, the focused note and the ghost refer to notes of the old track, so they are let go
    // before m_pTrack changes.
    CancelMouseDrag();
    SetFocusedNote(nullptr);
    if (m_pGhost)
        m_pGhost->ReleaseEvent();
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    // A first bar without width means the bars are not laid out yet, and then there is no
    // selection to undo.
    if (GetBarWidth(0) > 0 && song) {
        ClearSelection();
        CEventList selected(true);
        if (song->GetSelectedTrackEvents(selected, nullptr, false))
            DeselectEvents(selected);
    }
    m_pTrack = track;
    // The cache is keyed by part address. A new part at an old address with the same count of
    // events would otherwise get the old part's length.
    m_lookBack.clear();
    if (track) {
        // Without a track the previous drawer stays, so the geometry methods keep working.
        MakeDrawer(IsDrumTrack());
        if (IsDrumTrack()) {
            // Program 0 and bank 0 serve until UpdateDrumSetAt or a notice from the player brings
            // the kit in force.
            m_pDrawer->LoadDrumNames(track->GetPort(), 0, 0);
            if (m_pKeyboard)
                m_pKeyboard->Invalidate(TRUE);
        }
    }
    m_pDrawer->SetZoom(m_zoom.cy);
    if (m_pKeyboard)
        m_pKeyboard->SetPianoView(this);
    // Drum and key rows can differ in total height. If they do, SetScrollSizes tells the keyboard
    // and centres key 60 again.
    SetScrollSizes(MM_TEXT, GetLayoutSize());
    if (song && track)
        song->SetActiveTrack(track);
    const int tool = doc ? doc->GetEditTool() : EDIT_TOOL_ARROW;
    // With these two tools a selection spans the full height, so it is stretched to the new total,
    // which is known only after SetScrollSizes.
    if ((tool == EDIT_TOOL_BAR_UNIT || tool == EDIT_TOOL_TRACK_UNIT) && !m_selection.IsRectEmpty()) {
        m_selection.top = 0;
        m_selection.bottom = GetTotalSize().cy;
    }
    if (m_hWnd)
        Redraw(true);
}

void CPianoView::GetTrackPortChannel(int& port, int& channel) const
{
    // Both values are -1 when no track is shown.
    port = m_pTrack ? m_pTrack->GetPort() : -1;
    channel = m_pTrack ? m_pTrack->GetChannel() : -1;
}

CString CPianoView::GetTrackToneLabel() const
{
    CString text;
    FormatTrackLabel(text, m_pTrack);
    return text;
}

// ---- Geometry ----

CRect CPianoView::GetNoteRect(int tick, int length, int key) const
{
    CRect row;
    m_pDrawer->GetRowRect(key, row);
    // The right edge is that of the last sounding tick: a note at 480 with length 120 ends at tick
    // 599, so it does not claim the column of a note starting at 600 unless both ticks share it.
    return CRect(TickToX(tick), row.top, TickToX(tick + length - 1), row.bottom);
}

CRect CPianoView::GetEventRect(const CMusicEvent* event) const
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    // Only notes have a place in the roll; any other event gives an empty rectangle.
    if (!midi || midi->GetKind() != MEK_NOTE)
        return CRect();
    return GetNoteRect(midi->GetTick(), midi->GetLength(), midi->GetA());
}

int CPianoView::YToKey(int y) const { return m_pDrawer->KeyFromPoint(CPoint(0, y), nullptr); }

int CPianoView::NearestRowEdge(int y) const
{
    const int key = m_pDrawer->KeyFromY(CPoint(0, y), nullptr);
    CRect row;
    if (key < 0 || m_pDrawer->GetRowRect(key, row) == CDrumDrawer::KEY_INVALID)
        return y;
    // In a row from 100 to 110, y 105 is equally far from both edges and goes to the top, 100,
    // while 106 goes to 110. Where there is no row, y comes back unchanged.
    return y - row.top <= row.bottom - y ? row.top : row.bottom;
}

// Gives the length of the part's longest note, but at least kLookBack. NoteAt starts its search
// this far back, because events are ordered by their start and a long note may have begun well
// before the tick asked for.
int CPianoView::GetLookBack(const CPart* part) const
{
    // Kept until the document announces a change, or the part's count of events changes.
    const size_t count = part->GetEvents().size();
    auto it = m_lookBack.find(part);
    if (it != m_lookBack.end() && it->second.first == count)
        return it->second.second;
    int longest = kLookBack;
    for (const auto& [tick, event] : part->GetEvents())
        if (const auto* note = dynamic_cast<const CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
            longest = std::max(longest, note->GetLength());
    // The count is stored with the length so that an added or removed event is noticed. A changed
    // length leaves the count as it was and relies on OnUpdate clearing the cache.
    m_lookBack[part] = {count, longest};
    return longest;
}

CMidiEvent* CPianoView::NoteAt(int x, int y) const
{
    CKivSong* song = GetSong();
    if (!song || !m_pTrack)
        return nullptr;
    // The ticks the pixel column stands for: a note of a few ticks is found where it is drawn.
    const int from = XToTick(x);
    // If column x begins at tick 480 and the next at 484, the range is 480 to 483. Zoomed in so
    // far that both columns give 480, the subtraction yields 479 and the maximum restores 480.
    const int to = std::max(from, XToTick(x + 1) - 1);
    if (from < 0 || from > song->GetSongEnd())
        return nullptr;
    // Every note sounding there counts, also where other notes start.
    CMidiEvent* found = nullptr;
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        const auto last = events.upper_bound(to);
        // With a tick of 1000 and a longest note of 960 the search starts at tick 40. A note of
        // that length at 41 still sounds at 1000, while one at 40 ends at 999 and is passed over
        // below.
        for (auto it = events.lower_bound(std::max(from - GetLookBack(part.get()), 0)); it != last; ++it) {
            auto* note = dynamic_cast<CMidiEvent*>(it->second);
            // Of several notes under the point the one that starts first wins; between equal
            // starts the first one found stays.
            if (!note || note->GetKind() != MEK_NOTE || (found && found->GetTick() <= note->GetTick()))
                continue;
            // A note without length counts as sounding for its one starting tick.
            if (note->GetTick() + std::max(note->GetLength() - 1, 0) < from)
                continue;
            CRect row;
            if (m_pDrawer->GetRowRect(note->GetA(), row) != CDrumDrawer::KEY_INVALID && y >= row.top && y <= row.bottom)
                found = note;
        }
    }
    return found;
}

CRect CPianoView::InvalidateNote(const CMidiEvent* event, bool erase)
{
    if (!event)
        return CRect();
    CRect r = LayoutRectToClient(GetEventRect(event));
    // The margin of 2 pixels takes in what is drawn just outside the note's rectangle.
    r.InflateRect(2, 2);
    InvalidateRect(&r, erase ? TRUE : FALSE);
    return r;
}

COLORREF CPianoView::GetTrackNoteColour() const
{
    CKivSong* song = GetSong();
    if (!song)
        return CKivSong::kDefaultNoteColor;
    return IsDrumTrack() ? song->GetDrumNoteColor() : song->GetNoteColor();
}

// ---- Caret key, centring and the drum set ----

void CPianoView::UpdateCaretKey()
{
    auto* caret = dynamic_cast<CSandwichCaret*>(m_pCaret.get());
    if (!caret)
        return;
    // Invalidated twice: here for the rows the caret leaves, and after SetBars for the rows it
    // moves to.
    caret->Invalidate();
    CRect row;
    m_pDrawer->GetRowRect(m_nCurrentKey, row);
    caret->SetBars(row.top, row.bottom);
    caret->Invalidate();
}

void CPianoView::ScrollToCenterKey()
{
    if (!m_hWnd)
        return;
    // The bars must have their range for the present size first, or the scrolling below would be
    // limited by the old one.
    UpdateBars();
    CRect client;
    GetClientRect(&client);
    const int page = client.Height();
    CRect key;
    // With the key's top at 700 and a page of 400 the position is 500, which puts the key 200
    // below the upper edge. If the drawer has no rectangle for key 60, the middle of the whole
    // height is used.
    const int y = m_pDrawer->GetKeyRect(60, key) ? key.top - page / 2 : GetTotalSize().cy / 2 - page / 2;
    const int before = GetScrollPos(SB_VERT);
    ScrollToPosition(CPoint(GetScrollPos(SB_HORZ), y));
    // The position is read back because scrolling may stop at the end of the range. OnSize
    // compares the bar with this value to tell whether the user has scrolled since.
    m_nCentredY = GetScrollPos(SB_VERT);
    m_nCurrentKey = 60;
    UpdateCaretKey();
    if (GetScrollPos(SB_VERT) != before) {
        Redraw(true);
        if (m_pKeyboard)
            m_pKeyboard->Invalidate(FALSE);
    }
}

void CPianoView::SetDrumSet(int program, int bank)
{
    m_nDrumProgram = program;
    // The bank holds the high part in its upper byte and the low part in its lower one: 1 and 2
    // make 0x0102, or 258. Program and bank are kept even when the shown track is not the drum
    // track.
    m_nDrumBank = bank & 0xFFFF;
    if (!IsDrumTrack())
        return;
    CKivDoc* doc = GetKivDoc();
    const int port = m_pTrack->GetPort(), channel = m_pTrack->GetChannel();
    if (CPortEntry* entry = GetPortEntry(port)) {
        if (doc && doc->IsBusy(CKivDoc::BUSY_PLAYING)) {
            // The player sets the kit while it plays: the column shows what it set.
            const SChannelState wanted = entry->GetWantedState(channel);
            // A negative program means none is set, and the requested one stays.
            if (wanted.program >= 0)
                m_nDrumProgram = wanted.program;
            // Controllers 0 and 32 are the two halves of the MIDI bank select.
            m_nDrumBank = wanted.controllers[0] << 8 | wanted.controllers[32];
        } else {
            // While nothing plays, the kit is also set on the port, so what the column names and
            // what sounds agree.
            entry->SetBankProgram(channel, m_nDrumBank >> 8, m_nDrumBank & 0xFF, m_nDrumProgram);
        }
    }
    // The fields are used and not the arguments, as the playing branch may have replaced them.
    m_pDrawer->LoadDrumNames(port, m_nDrumProgram, m_nDrumBank);
    if (m_pKeyboard)
        m_pKeyboard->Invalidate(FALSE);
}

// Finds the kit in force at a tick: the latest program change at or before it in the parts of the
// drum track. While the player runs it does nothing, since the player then decides the kit.
void CPianoView::UpdateDrumSetAt(int tick)
{
    CKivDoc* doc = GetKivDoc();
    if (!IsDrumTrack() || !doc || doc->IsBusy(CKivDoc::BUSY_PLAYING))
        return;
    const CMidiEvent* last = nullptr;
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        // Walks backwards from the tick. The upper bound makes a change exactly on the tick count
        // as well.
        for (auto it = events.upper_bound(tick); it != events.begin();) {
            --it;
            // Events from here back are older than the change already found in another part, so
            // this part cannot improve on it.
            if (last && it->first < last->GetTick())
                break;
            const auto* event = dynamic_cast<const CMidiEvent*>(it->second);
            if (event && event->GetKind() == MEK_PROGRAM_CHANGE) {
                // At equal ticks the part visited later wins.
                if (!last || event->GetTick() >= last->GetTick())
                    last = event;
                break;
            }
        }
    }
    // Before the first program change the kit is program 0 of bank 0.
    if (!last) {
        SetDrumSet(0, 0);
        return;
    }
    int msb = 0, lsb = 0;
    FindBankSelect(m_pTrack, last, msb, lsb, nullptr, nullptr);
    // The same packing as in SetDrumSet, with the high half in the upper byte.
    SetDrumSet(last->GetA(), msb * 256 + lsb);
}

// ---- Layout ----

void CPianoView::GetBarMargins(CDC*, int, int& left, int& right) const { left = right = 0; }

// Bar numbers outside the song's range are drawn in to the first or last bar, so a caller may pass
// one beyond the end.
int CPianoView::GetBarScrollX(int bar) const { return GetBarX(std::clamp(bar, 0, kLastBar)); }

CSize CPianoView::GetLayoutSize(CDC*) const
{
    // Wide arithmetic, because rounding up to client widths could pass the range of an int; the
    // result is capped on return.
    long long width = GetBarX(kBars);
    if (m_hWnd) {
        CRect client;
        GetClientRect(&client);
        // Take a client of 800, a total width of 10000 and a last bar at 9990. The width becomes
        // 13 * 800 + 390 = 10790, and the furthest scroll position, 10790 - 800, is exactly 9990.
        const long long w = client.Width();
        // Whole client widths, and the start of bar 999 within one: its first tick can be
        // scrolled to the left edge.
        if (w > 0)
            width = w * ((width + w - 1) / w) + GetBarX(kLastBar) % w;
    }
    return CSize(int(std::min<long long>(width, INT_MAX)), m_pDrawer->GetSize().cy);
}

int CPianoView::GetRulerHeight() const
{
    // A font height may be negative in a LOGFONT, hence the absolute value. A font of -12 with a
    // margin of 2 gives (12 + 2) * 2 + 1 = 29: two lines of text and one pixel.
    const int fontHeight = std::abs(int(m_textFont.LogFont().lfHeight));
    return (fontHeight + GetRulerMargin()) * 2 + 1;
}

void CPianoView::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line)
{
    // The old height is read before the base class stores the new one. The comparisons below
    // decide by it whether the keyboard must follow and key 60 be centred again.
    const int oldHeight = m_totalDev.cy;
    CKivView::SetScrollSizes(mapMode, total, page, line);
    if (m_pToneLane) {
        m_pToneLane->SetScrollExtent(total);
        m_pToneLane->Invalidate(FALSE);
    }
    if (m_pKeyboard && m_totalDev.cy != oldHeight) {
        m_pKeyboard->SetTotalHeight(m_totalDev.cy);
        m_pKeyboard->Invalidate(FALSE);
    }
    if (m_totalDev.cy != oldHeight && !g_bResizing)
        ScrollToCenterKey();
    // The caret spans the new height.
    CKivView::SetCaretTick(m_nCaretTick);
}

void CPianoView::ScrollToPosition(POINT p)
{
    // The roll moves first and the panes that show the same bars are redrawn after it. The closing
    // UpdateWindow paints the roll at once instead of waiting for the next paint message.
    CKivView::ScrollToPosition(p);
    if (m_pLinkedPianoView)
        m_pLinkedPianoView->Redraw(true);
    if (m_pToneLane)
        m_pToneLane->Redraw(true);
    // The expression editor attached to the roll shows the same bars.
    if (CWnd* strip = GetHeaderView())
        strip->Invalidate(FALSE);
    if (m_hWnd)
        UpdateWindow();
}

void CPianoView::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    CKivView::OnHScroll(code, pos, scrollBar);
    // The other panes are only marked here and painted with their next paint message, unlike in
    // ScrollToPosition.
    if (m_pLinkedPianoView)
        m_pLinkedPianoView->Invalidate(FALSE);
    if (m_pToneLane)
        m_pToneLane->Invalidate(FALSE);
}

BOOL CPianoView::Relayout(int bars)
{
    // Remembered as a bar and not as a pixel position: once the widths change, the same pixel
    // would show another bar.
    const int firstBar = GetFirstVisibleBar();
    const int oldExtent = GetTotalSize().cx;
    CKivView::Relayout(bars);
    if (m_pKeyboard)
        m_pKeyboard->SetTotalHeight(GetTotalSize().cy);
    // With an unchanged width the scroll position still fits and is left alone. Without a window
    // there is nothing to scroll.
    if (GetTotalSize().cx != oldExtent && m_hWnd) {
        SetFirstVisibleBar(firstBar);
        ScrollToPosition(CPoint(GetBarScrollX(firstBar), GetScrollPos(SB_VERT)));
        UpdateBars();
    }
    return TRUE;
}

void CPianoView::OnBarWidthsChanged(int bar, int width)
{
    CKivView::OnBarWidthsChanged(bar, width);
    // The window's other panes follow the shared layout; the hint is for the other windows.
    if (CKivDoc* doc = GetKivDoc())
        doc->UpdateViews(this, MakeHint(KIVHINT_BAR_WIDTHS));
}

// UpdateCaretKey looks for this very type to mark the row of the current key; with another caret
// it does nothing.
std::unique_ptr<CCaret> CPianoView::CreateCaret() { return std::make_unique<CSandwichCaret>(this, 0, false); }

int CPianoView::SetCaretTick(int tick, CDC* dc, const CRect* clip)
{
    const int x = CKivView::SetCaretTick(tick, dc, clip);
    CKivSong* song = GetSong();
    // The kit is looked up 30 ticks past the caret, so with the caret at 480 a program change at
    // 510 already counts. During playback the player's own notices keep the kit up to date.
    if (song && !song->IsPlaying())
        UpdateDrumSetAt(tick + 30);
    return x;
}

// Leaves the selection alone while the document is playing. Otherwise it clears the roll, the tone
// lane's measure selection and the linked view together, so that they do not show different
// selections.
void CPianoView::ClearSelection()
{
    CKivDoc* doc = GetKivDoc();
    if (doc && doc->IsBusy(CKivDoc::BUSY_PLAYING))
        return;
    if (!m_selection.IsRectEmpty()) {
        m_selection.SetRectEmpty();
        Invalidate(FALSE);
    }
    if (m_pToneLane)
        m_pToneLane->ShowMeasureSelection(CRect());
    if (m_pLinkedPianoView)
        m_pLinkedPianoView->ClearSelection();
}

// ---- Zoom ----

int CPianoView::CheckZoomLimit(bool horizontal, int step)
{
    COwnerDrawnButton* in = nullptr;
    COwnerDrawnButton* out = nullptr;
    // Climbs from the parent to the nearest form for this axis that has a zoom-in button. Without
    // one both pointers stay null and only the return value counts.
    for (CWnd* w = GetParent(); w && !in; w = w->GetParent()) {
        CScrlForm* form = horizontal ? static_cast<CScrlForm*>(dynamic_cast<CHScrlForm*>(w))
                                     : static_cast<CScrlForm*>(dynamic_cast<CVScrlForm*>(w));
        if (form) {
            in = form->GetZoomInButton();
            out = form->GetZoomOutButton();
        }
    }
    auto enable = [&](bool zoomIn, bool zoomOut) {
        if (in && in->m_hWnd)
            in->EnableWindow(zoomIn);
        if (out && out->m_hWnd)
            out->EnableWindow(zoomOut);
    };
    CKivDoc* doc = GetKivDoc();
    // During playback both buttons are greyed, whatever the zoom is.
    if (doc && doc->IsBusy(CKivDoc::BUSY_PLAYING)) {
        enable(false, false);
        return 0;
    }
    const int value = horizontal ? m_zoom.cx : m_zoom.cy;
    const int low = horizontal ? kMinZoomX : kMinZoomY;
    const int high = horizontal ? kMaxZoomX : kMaxZoomY;
    // The test is whether one more step would pass the limit, not whether it is reached: with a
    // minimum of 20 and a step of 10, a zoom of 25 gives -1, as 15 would be too low. The result is
    // 1 at the upper end and 0 in between.
    if (value - step < low) {
        enable(true, false);
        return -1;
    }
    if (value + step > high) {
        enable(false, true);
        return 1;
    }
    enable(true, true);
    return 0;
}

void CPianoView::ZoomHorizontal(int direction)
{
    const int limit = CheckZoomLimit(true, kZoomStep);
    if ((direction > 0 && limit == 1) || (direction < 0 && limit == -1))
        return;
    ClearSelection();
    // The caret is hidden while the bars move under it. It is shown again and set to its tick
    // below, since the same tick now has another x.
    if (m_pCaret)
        m_pCaret->Hide();
    m_zoom.cx += direction * kZoomStep;
    {
        // The relayout scrolls to the first bar and would paint the whole roll there, only for
        // the invalidation after it to have it painted all over again.
        const bool outer = std::exchange(m_bRelayingOut, true);
        Relayout(kBars);
        // The earlier value is put back instead of false, so a zoom inside another relayout does
        // not end the outer one's hold on painting.
        m_bRelayingOut = outer;
    }
    Invalidate(TRUE);
    if (m_pToneLane)
        m_pToneLane->Invalidate(TRUE);
    if (m_pCaret)
        m_pCaret->Show();
    SetCaretTick(m_nCaretTick);
    UpdateBars();
    // Checked again with the new zoom, as this step may have reached a limit or left one.
    CheckZoomLimit(true, kZoomStep);
}

void CPianoView::ZoomVertical(int direction)
{
    const int limit = CheckZoomLimit(false, kZoomStep);
    if ((direction > 0 && limit == 1) || (direction < 0 && limit == -1))
        return;
    ClearSelection();
    m_zoom.cy += direction * kZoomStep;
    // The drawer must know the new row height before GetLayoutSize, which takes the total height
    // from it. The bar widths do not change, so no relayout is needed.
    m_pDrawer->SetZoom(m_zoom.cy);
    SetScrollSizes(MM_TEXT, GetLayoutSize());
    UpdateBars();
    SetCaretTick(m_nCaretTick);
    Redraw(true);
    if (m_pKeyboard) {
        m_pKeyboard->Invalidate(FALSE);
        m_pKeyboard->UpdateWindow();
    }
    CheckZoomLimit(false, kZoomStep);
}

void CPianoView::SetZoom(CSize zoom)
{
    m_zoom = zoom;
    // The row height goes to the drawer before the relayout, because the layout's total height
    // comes from the drawer.
    m_pDrawer->SetZoom(zoom.cy);
    Relayout(kBars);
}

// ---- Note colours ----

void CPianoView::OnNoteBarColor()
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    if (!song || !dialogs)
        return;
    // Both colours start as the song's current ones and are changed in place by the dialog.
    // Cancelling it, or choosing the same colours, leaves the song untouched.
    COLORREF note = song->GetNoteColor(), drum = song->GetDrumNoteColor();
    if (!dialogs->ChooseNoteColors(this, note, drum) || (note == song->GetNoteColor() && drum == song->GetDrumNoteColor()))
        return;
    song->SetNoteColor(note);
    song->SetDrumNoteColor(drum);
    Invalidate(TRUE);
}

// ---- Hints and notices ----

void CPianoView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    const CHintParam param(hint);
    // The view's own edits change notes too.
    if (param.code != KIVHINT_SELECTION && param.code != KIVHINT_BLINK)
        m_lookBack.clear();
    // The view has already shown its own change. This test stands after the clearing of the cache,
    // which its own edits need too.
    if (sender == this)
        return;
    // A hint of 0 is the general update without details, so the whole roll is repainted.
    if (hint == 0) {
        if (m_pTrack && GetSong())
            Invalidate(FALSE);
        return;
    }
    switch (param.code) {
    case KIVHINT_SELECTION:
    case KIVHINT_BLINK: {
        auto* list = dynamic_cast<CUpdateHintEventList*>(hintObject);
        if (!list || !list->events || !m_pTrack)
            return;
        const STickRange visible = GetVisibleTickRange();
        // The list may hold events of other tracks and from the whole song; only those of the
        // shown track that touch the visible ticks are invalidated.
        for (const auto& [tick, event] : *list->events) {
            const auto* midi = dynamic_cast<const CMidiEvent*>(event);
            if (midi && midi->GetOwnerId() == m_pTrack->GetId() && tick + std::max(midi->GetLength(), 1) - 1 >= visible.from &&
                tick <= visible.to) {
                CRect r = LayoutRectToClient(GetEventRect(midi));
                // A short note can have equal left and right edges at a small zoom. An empty
                // rectangle would invalidate nothing, so it is made at least one pixel wide.
                r.right = std::max(r.right, r.left + 1);
                InvalidateRect(&r, FALSE);
            }
        }
        return;
    }
    case KIVHINT_EDIT_TOOL:
        m_selection.SetRectEmpty();
        Invalidate(TRUE);
        UpdateWindow();
        return;
    case KIVHINT_GRID: Invalidate(TRUE); return;
    case KIVHINT_EVENTS_DELETED:
        // The focused note is known by its serial number, not by a pointer, so it can be checked
        // after a deletion. It keeps the focus only if it is still among the selected events.
        if (m_nFocusedNote >= 0 && m_pTrack) {
            CEventList selected(true);
            bool still = false;
            if (CKivSong* song = GetSong(); song && song->GetSelectedTrackEvents(selected, nullptr, false))
                for (const auto& [tick, event] : selected)
                    still = still || event->GetSerial() == m_nFocusedNote;
            if (!still)
                m_nFocusedNote = -1;
        }
        [[fallthrough]];
    case KIVHINT_EVENTS:
        // Without a tick range in the hint nothing is repainted. With one, the kit is looked up
        // again at its start, since a program change may have been among the edited events.
        if (auto* range = dynamic_cast<CUpdateHintTickRange*>(hintObject)) {
            Invalidate(FALSE);
            UpdateDrumSetAt(range->range.from);
        }
        return;
    case KIVHINT_BARS:
        // A drag holds positions from the old bars, so it is ended before they are laid out anew.
        CancelMouseDrag();
        if (m_pCaret)
            m_pCaret->Hide();
        Relayout(kBars);
        Invalidate(FALSE);
        UpdateWindow();
        if (m_pCaret)
            m_pCaret->Show();
        SetCaretTick(m_nCaretTick);
        return;
    case KIVHINT_BAR_WIDTHS:
        // A bar-line drag in another window: this window keeps its own bar layout.
        return;
    case KIVHINT_BEFORE_UNDO:
    case KIVHINT_BEFORE_REDO:
        CancelMouseDrag();
        // An arrow-key run still open is recorded first, so the undo takes back that run.
        EndKeyMove(false);
        ClearSelection();
        return;
    case KIVHINT_TRACK_SELECTED: CancelMouseDrag(); return;
    case KIVHINT_MIDI_PORTS:
        // Drum names are loaded by port, so a change of the ports can change them; other tracks
        // show none.
        if (IsDrumTrack()) {
            m_pDrawer->LoadDrumNames(m_pTrack->GetPort(), m_nDrumProgram, m_nDrumBank);
            if (m_pKeyboard)
                m_pKeyboard->Invalidate(FALSE);
        }
        return;
    default: return;
    }
}

// Passes a player notice to the linked view and the tone lane. With now set, each handles it and
// paints before this returns, which keeps the panes in step; otherwise it is posted and the roll
// does not wait for them.
void CPianoView::ForwardNotice(WPARAM code, LPARAM value, bool now)
{
    for (CKivView* target : {m_pLinkedPianoView, static_cast<CKivView*>(m_pToneLane)}) {
        if (!target || !target->m_hWnd)
            continue;
        if (now) {
            target->SendMessage(WM_KIV_PLAYER_NOTIFY, code, value);
            target->UpdateWindow();
        } else {
            target->PostMessage(WM_KIV_PLAYER_NOTIFY, code, value);
            if (target == m_pToneLane)
                target->Invalidate(TRUE);
        }
    }
}

LRESULT CPianoView::OnPianoPlayerNotify(WPARAM code, LPARAM value)
{
    switch (code) {
    case PLAYER_NOTIFY_STARTED:
    case PLAYER_NOTIFY_STOPPED: {
        // Nothing is edited while the player plays.
        if (code == PLAYER_NOTIFY_STARTED)
            EndKeyMove(false);
        // The base class handles the notice for the roll first; its result is returned after the
        // other panes have had the notice.
        const LRESULT result = CKivView::OnPlayerNotify(code, value);
        // The zoom buttons of both axes are set for the new state: CheckZoomLimit greys them while
        // the document is playing.
        CheckZoomLimit(true, 0);
        CheckZoomLimit(false, 0);
        Invalidate(TRUE);
        ForwardNotice(code, value, true);
        return result;
    }
    case PLAYER_NOTIFY_LOCATED_PLAY:
    case PLAYER_NOTIFY_LOCATED: {
        const LRESULT result = CKivView::OnPlayerNotify(code, value);
        // The base class's result decides whether the roll needs a repaint; the other panes are
        // told either way.
        if (result)
            Invalidate(FALSE);
        ForwardNotice(code, value, true);
        return result;
    }
    case PLAYER_NOTIFY_POSITION: {
        const LRESULT result = CKivView::OnPlayerNotify(code, value);
        // Position notices are posted, so following the player in the roll is not held up by the
        // other panes.
        ForwardNotice(code, value, false);
        return result;
    }
    case PLAYER_NOTIFY_PROGRAM_SENT:
        // The value carries the track id in its top byte and the program in its lowest: 0x0A000019
        // means track 10 and program 25. Notices for other tracks change nothing here.
        if (m_pTrack && ((DWORD(value) >> 24) & 0xFF) == DWORD(m_pTrack->GetId() & 0xFF)) {
            m_nDrumProgram = int(value & 0xFF);
            m_pDrawer->LoadDrumNames(m_pTrack->GetPort(), m_nDrumProgram, m_nDrumBank);
            if (m_pKeyboard)
                m_pKeyboard->Invalidate(FALSE);
        }
        return 1;
    case PLAYER_NOTIFY_CONTROL_SENT:
        // Here the lowest byte is the controller and the next one its value. For track 10,
        // 0x0A000320 sets controller 32 to 3 and turns bank 0x0100 into 0x0103. The names are not
        // reloaded yet; the next program notice loads them with this bank.
        if (m_pTrack && ((DWORD(value) >> 24) & 0xFF) == DWORD(m_pTrack->GetId() & 0xFF) && (value & 0xFF) == 32)
            m_nDrumBank = (m_nDrumBank & 0xFF00) | int((value >> 8) & 0xFF);
        return 1;
    // Notices the roll has no use for are still posted to the other panes.
    default: ForwardNotice(code, value, false); return 1;
    }
}
