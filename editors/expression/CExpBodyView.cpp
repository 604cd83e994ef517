// CExpBodyView: its links, the time axis it takes from its owner, values and events, drawing,
// and how it follows the player and the document.
#include "CExpBodyView.h"

#include "CBarIterator.h"
#include "CBeatMap.h"
#include "CCaret.h"
#include "CEventList.h"
#include "CExpLeftView.h"
#include "CExpRightView.h"
#include "CExpViewMarginDrawer.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CKivViewGridDrawer.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPen.h"
#include "Cursor.h"
#include "DrawHelpers.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "MusicUtils.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CExpBodyView)

namespace {

constexpr COLORREF kLineColour = RGB(255, 0, 0);
constexpr COLORREF kBackground = RGB(255, 255, 255);

}  // namespace

CExpBodyView::CExpBodyView()
{
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CExpBodyView::OnBodyPlayerNotify);
    HandleCommandRange(ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, &CExpBodyView::OnZoom);
}

CExpBodyView::~CExpBodyView() = default;

std::unique_ptr<CCaret> CExpBodyView::CreateCaret() { return nullptr; }

// ---- Links ----

void CExpBodyView::SetOwner(CKivView* owner)
{
    // A null owner is allowed: the bar layout is then null too, and the axis methods below fall
    // back to CKivView. Only the horizontal zoom is taken over; the vertical one stays as it was.
    m_pOwner = owner;
    m_bOwnerIsScore = owner && owner->GetHeaderWidth() > 0;
    SetBarLayout(owner ? &owner->GetBarLayout() : nullptr);
    if (owner)
        m_zoom.cx = owner->GetZoom().cx;
}

void CExpBodyView::SetLeftPane(CExpLeftView* pane)
{
    m_pLeftPane = pane;
    m_nKind = pane ? pane->GetKindIndex() : -1;
}

void CExpBodyView::SetMarkRange(STickRange ticks, std::pair<int, int> xRange)
{
    m_systemTicks = ticks;
    m_systemX = xRange;
    if (m_hWnd) {
        // Any paint already pending is carried out first, then the whole window is queued once
        // more.
        UpdateWindow();
        Invalidate(TRUE);
    }
}

CMidiTrack* CExpBodyView::GetCurrentMidiTrack() const
{
    CKivSong* song = GetSong();
    CMidiTrack* track = song ? song->GetActiveTrack() : nullptr;
    // Null covers three cases: no song, no active track, and a track whose kind lies outside
    // TK_MIDI to TK_TAB_STRING. Callers take it to mean that there is nothing to show or edit.
    return track && track->GetKind() >= TK_MIDI && track->GetKind() <= TK_TAB_STRING ? track : nullptr;
}

bool CExpBodyView::CanWork() const { return m_hWnd && m_pLeftPane && GetKind() && GetCurrentMidiTrack(); }

void CExpBodyView::EnableView(bool enable)
{
    // Returns early when the window already has the wanted state, so the left pane's controls
    // change only together with the window. The comparison with FALSE turns the BOOL into a bool
    // first, as a nonzero BOOL need not equal true.
    if (!m_hWnd || (IsWindowEnabled() != FALSE) == enable)
        return;
    if (m_pLeftPane) {
        m_pLeftPane->EnableControls(enable);
        m_pLeftPane->Invalidate(TRUE);
        m_pLeftPane->UpdateWindow();
    }
    EnableWindow(enable);
}

void CExpBodyView::OnTrackChanged()
{
    // Raising the generation makes KindIndex build its table again at the next read, even if the
    // new track has the same address and event count as the one indexed before.
    ++m_nGeneration;
    CKivDoc* doc = GetKivDoc();
    if (m_pLeftPane && doc)
        EnableView(GetCurrentMidiTrack() && !doc->IsBusy(CKivDoc::BUSY_PLAYING));
    if (m_hWnd)
        Invalidate(FALSE);
}

// Null for an index outside the table, including the -1 that stands for a missing left pane, so a
// caller tests the result before reading the kind's range.
const SExpKind* CExpBodyView::GetKind() const
{
    return m_nKind >= 0 && m_nKind < kExpKindCount ? &g_expKinds[size_t(m_nKind)] : nullptr;
}

EExpMethod CExpBodyView::GetMethod() const
{
    const int method = m_pLeftPane ? m_pLeftPane->GetMethod() : 0;
    return method >= 0 && method < kExpMethodCount ? EExpMethod(method) : EExpMethod::Line;
}

void CExpBodyView::OnKindChanged()
{
    ClearShape();
    // The kind index needs no explicit reset here: m_nKind is one of the stamps KindIndexCurrent
    // compares, so the table of the former kind no longer counts as current.
    m_nKind = m_pLeftPane ? m_pLeftPane->GetKindIndex() : -1;
    const SExpKind* kind = GetKind();
    if (m_pRightPane) {
        m_pRightPane->SetMinLabel(kind ? kind->minimum : 0, kind ? kind->bottomPrefix : 0);
        m_pRightPane->SetMaxLabel(kind ? kind->maximum : 0, kind ? kind->topPrefix : 0);
    }
}

// ---- The time axis ----

int CExpBodyView::OwnerHeaderWidth() const { return m_pOwner ? m_pOwner->GetHeaderWidth() : 0; }

// Three sources in order of precedence: no margins at all while m_bMarginFree is set, then the
// owner's, then the base class's. XToTick and TickToOwnerX make the same choice, and the three
// must agree, or a tick and its x would no longer match.
void CExpBodyView::GetBarMargins(CDC* dc, int bar, int& left, int& right) const
{
    if (m_bMarginFree) {
        left = right = 0;
    } else if (m_pOwner) {
        m_pOwner->GetBarMargins(dc, bar, left, right);
    } else {
        CKivView::GetBarMargins(dc, bar, left, right);
    }
}

int CExpBodyView::XToTick(int x) const
{
    return m_pOwner && !m_bMarginFree ? m_pOwner->XToTick(x) : CKivView::XToTick(x);
}

int CExpBodyView::TickToOwnerX(int tick) const
{
    return m_pOwner && !m_bMarginFree ? m_pOwner->TickToX(tick) : TickToX(tick);
}

// The owner lays the window's bars out; the body reads them.
BOOL CExpBodyView::LayoutBars(CDC*, int) { return TRUE; }

BOOL CExpBodyView::Relayout(int bars)
{
    // The total size still holds what the last SetScrollSizes set, so comparing it with the fresh
    // layout size tells whether the scroll range must change. FALSE means that nothing changed and
    // the scroll sizes were left alone.
    const CSize before = GetTotalSize();
    LayoutBars(nullptr, bars);
    if (GetLayoutSize() == before)
        return FALSE;
    SetScrollSizes(MM_TEXT, GetLayoutSize());
    return TRUE;
}

CPoint CExpBodyView::GetOrigin() const
{
    if (!m_pOwner)
        return CKivView::GetOrigin();
    if (m_bMarginFree)
        return CPoint(0, 0);
    // The owner's axis starts to the right of its header, which this window lacks, so the header
    // width is taken off: an owner origin of 120 with a header of 100 gives 20 here. The vertical
    // origin is 0 whatever the owner's is.
    return CPoint(m_pOwner->GetOrigin().x - OwnerHeaderWidth(), 0);
}

int CExpBodyView::GetBarScrollX(int bar) const
{
    return m_pOwner ? m_pOwner->GetBarScrollX(bar) : CKivView::GetBarScrollX(bar);
}

// The height is 0 because values are scaled to the window's height by GetValueRows, which leaves
// nothing to scroll vertically.
CSize CExpBodyView::GetLayoutSize(CDC*) const { return CSize(GetBarX(kBars), 0); }

STickRange CExpBodyView::GetVisibleTickRange() const
{
    if (m_pSystemView)
        return m_systemTicks;
    CRect client;
    GetClientRect(&client);
    // Scroll position and origin are both taken out so that XToTick gets an x on the time axis.
    // Only the start is held at 0 or above; a window scrolled to the very left could otherwise
    // begin before the first tick.
    const int left = GetScrollPosition().x - GetOrigin().x;
    return {std::max(0, XToTick(left)), XToTick(left + client.Width())};
}

void CExpBodyView::GetBarEdges(int bar, int& lastTickX, int& nextBarX) const
{
    // Measures both sides of one bar line: if the next bar starts at tick 3840, the two positions
    // are those of ticks 3839 and 3840. Margins between the bars show up as a gap wider than one
    // tick.
    const int next = BarStartTick(bar + 1);
    lastTickX = GetOrigin().x + TickToOwnerX(next - 1);
    nextBarX = GetOrigin().x + TickToOwnerX(next);
}

// ---- Values and events ----

void CExpBodyView::GetValueRows(int& top, int& bottom) const
{
    CRect client;
    GetClientRect(&client);
    // A rectangle's bottom lies one past its last row, so a client height of 100 gives rows 0 to
    // 99 before scrolling. ValueToRow and PointToTickValue both count on an inclusive bottom.
    client.bottom -= 1;
    const CRect layout = ClientRectToLayout(client);
    top = layout.top;
    bottom = layout.bottom;
}

CPoint CExpBodyView::ValueToPoint(int tick, int value) const
{
    int top = 0, bottom = 0;
    GetValueRows(top, bottom);
    return CPoint(GetOrigin().x + TickToX(tick), ValueToRow(value, top, bottom));
}

// Scales a value to a row, larger values higher up. With a range of 0 to 127 and rows 0 to 99,
// value 64 gives 99 - 100 * 64 / 128 = 49. Values outside the kind's range are clamped first, and
// the product is taken in long long so that a wide range cannot overflow it.
int CExpBodyView::ValueToRow(int value, int top, int bottom) const
{
    const SExpKind* kind = GetKind();
    const int low = kind ? kind->minimum : 0, high = kind ? kind->maximum : 0;
    const int v = std::clamp(value, std::min(low, high), std::max(low, high));
    const long long span = (long long)high - low + 1;
    if (span <= 0)
        return 0;
    // Both ends are pinned because the division alone can miss them: with rows 0 to 299, value 127
    // of 0 to 127 would come out as 299 - 297 = 2 instead of 0. The pitch-bend offset of 1 would
    // likewise push the minimum below the last row.
    if (v == low)
        return bottom;
    if (v == high)
        return top;
    return int(bottom - (long long)(bottom - top + 1) * (v - low) / span) + (m_nKind == kExpKindPitchBend ? 1 : 0);
}

CExpBodyView::STickValue CExpBodyView::PointToTickValue(CPoint layout) const
{
    const SExpKind* kind = GetKind();
    const int low = kind ? kind->minimum : 0, high = kind ? kind->maximum : 0;
    int top = 0, bottom = 0;
    GetValueRows(top, bottom);
    const int tick = XToTick(layout.x - GetOrigin().x);
    // A point dragged above or below the window counts as the first or last row and so yields the
    // kind's maximum or minimum. The tick gets no such limit here.
    const int y = std::clamp(layout.y, top, bottom);
    int value = 0;
    if (bottom - top <= 0)
        value = 0;
    else if (y == top)
        value = high;
    else if (y == bottom)
        value = low;
    else
        value = int(high - ((long long)high - low + 1) * (y - top) / (bottom - top + 1)) + (m_nKind == kExpKindPitchBend ? 1 : 0);
    return {tick, value};
}

// A null event or one that is not a CMidiEvent fails the cast and matches no kind. The controller
// number counts for the Controller case alone.
bool CExpBodyView::IsKindEvent(const CMusicEvent* event, const SExpKind& kind)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    if (!midi)
        return false;
    switch (kind.events) {
    case EExpEvents::Controller: return midi->GetKind() == MEK_CONTROL_CHANGE && midi->GetA() == kind.controller;
    case EExpEvents::BendRange: return GetBendRange(midi, nullptr);
    case EExpEvents::PitchBend: return midi->GetKind() == MEK_PITCH_BEND;
    case EExpEvents::Velocity: return midi->GetKind() == MEK_NOTE;
    }
    return false;
}

// The number's place depends on the kind: A for pitch bend, B for controllers and note velocities,
// and a helper for the bend range. It does not check that the event belongs to the kind, so
// IsKindEvent has to be asked first.
int CExpBodyView::EventValue(const CMusicEvent* event, const SExpKind& kind)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    if (!midi)
        return 0;
    switch (kind.events) {
    case EExpEvents::BendRange: return GetBendRangeValue(midi);
    case EExpEvents::PitchBend: return midi->GetA();
    case EExpEvents::Controller:
    case EExpEvents::Velocity: return midi->GetB();
    }
    return 0;
}

// Replaces the list's contents with the kind's events whose ticks lie in the range, both ends
// included, and returns whether there were any. Event ticks are compared with the range directly,
// without adding the part's start.
bool CExpBodyView::CollectEvents(STickRange range, const SExpKind& kind, CEventList& list) const
{
    list.RemoveAll();
    const CMidiTrack* track = GetCurrentMidiTrack();
    if (!track)
        return false;
    for (const auto& [start, part] : track->GetParts()) {
        // Parts come in order of their start, so the first one past the range ends the search. A
        // part that starts before the range is still looked at, as its events may reach into it.
        if (start > range.to)
            break;
        const CEventList& events = part->GetEvents();
        for (auto it = events.lower_bound(range.from), stop = events.upper_bound(range.to); it != stop; ++it)
            if (IsKindEvent(it->second, kind))
                list.Insert(it->second, it->first);
    }
    return !list.empty();
}

namespace {

std::size_t EventsOfTrack(const CMidiTrack* track)
{
    std::size_t events = 0;
    if (track)
        for (const auto& [start, part] : track->GetParts())
            events += part->GetEvents().size();
    return events;
}

}  // namespace

// The table is current while track, kind, generation and the track's event count all match their
// stamps. The count notices events added or removed without a new generation; a value changed in
// place leaves it the same, so such a change needs a raised generation or a RefreshKindIndex over
// its ticks.
bool CExpBodyView::KindIndexCurrent() const
{
    const CMidiTrack* track = GetCurrentMidiTrack();
    return track == m_pIndexTrack && m_nKind == m_nIndexKind && m_nGeneration == m_nIndexGeneration &&
           EventsOfTrack(track) == m_nIndexEvents;
}

// Replaces only the entries in the changed ticks, sparing a pass over the whole track. The range
// must cover every change since the table was made, because the stamps written at the end declare
// all of it current.
void CExpBodyView::RefreshKindIndex(STickRange changed)
{
    const CMidiTrack* track = GetCurrentMidiTrack();
    const SExpKind* kind = GetKind();
    // With another track or kind indexed there is nothing to patch; the stamps stay untouched, so
    // the next KindIndex builds the whole table.
    if (!track || !kind || track != m_pIndexTrack || m_nKind != m_nIndexKind)
        return;
    std::vector<STickValue> fresh;
    for (const auto& [start, part] : track->GetParts()) {
        const CEventList& events = part->GetEvents();
        for (auto it = events.lower_bound(changed.from), stop = events.upper_bound(changed.to); it != stop; ++it)
            if (IsKindEvent(it->second, *kind))
                fresh.push_back({it->first, EventValue(it->second, *kind)});
    }
    // As the whole index is made: the parts in their order, then their events by tick.
    const auto byTick = [](const STickValue& a, const STickValue& b) { return a.tick < b.tick; };
    std::stable_sort(fresh.begin(), fresh.end(), byTick);
    // Both bounds are inclusive: for a change of 480 to 960, entries at exactly 480 and 960 go as
    // well, matching the events gathered above. The erase returns the gap's position, and the
    // fresh entries go in there, which keeps the table sorted.
    const auto first = std::lower_bound(m_kindIndex.begin(), m_kindIndex.end(), STickValue{changed.from, 0}, byTick);
    const auto last = std::upper_bound(first, m_kindIndex.end(), STickValue{changed.to, 0}, byTick);
    m_kindIndex.insert(m_kindIndex.erase(first, last), fresh.begin(), fresh.end());
    m_nIndexGeneration = m_nGeneration;
    m_nIndexEvents = EventsOfTrack(track);
}

// Hands out the kind's events as tick and value pairs sorted by tick, rebuilt on demand. The
// reference is to the member itself, so it shows the new contents after a later rebuild, and
// iterators taken from it do not outlive one.
const std::vector<CExpBodyView::STickValue>& CExpBodyView::KindIndex() const
{
    const CMidiTrack* track = GetCurrentMidiTrack();
    const SExpKind* kind = GetKind();
    if (KindIndexCurrent())
        return m_kindIndex;
    const std::size_t events = EventsOfTrack(track);
    m_kindIndex.clear();
    // The stamps are set before the test for a missing track or kind, so an empty table counts as
    // current too and is not rebuilt at each call.
    m_pIndexTrack = track;
    m_nIndexKind = m_nKind;
    m_nIndexGeneration = m_nGeneration;
    m_nIndexEvents = events;
    if (!track || !kind)
        return m_kindIndex;
    for (const auto& [start, part] : track->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (IsKindEvent(event, *kind))
                m_kindIndex.push_back({tick, EventValue(event, *kind)});
    // Parts may overlap: the events of the track in one order of ticks, filing order kept.
    const auto byTick = [](const STickValue& a, const STickValue& b) { return a.tick < b.tick; };
    if (!std::is_sorted(m_kindIndex.begin(), m_kindIndex.end(), byTick))
        std::stable_sort(m_kindIndex.begin(), m_kindIndex.end(), byTick);
    return m_kindIndex;
}

// ---- Life ----

void CExpBodyView::OnInitialUpdate()
{
    CKivView::OnInitialUpdate();
    m_surface.CreateContext(this);
    m_surface.Rebuild(this, true);
    CKivDoc* doc = GetKivDoc();
    if (m_pLeftPane && doc) {
        // Editing starts enabled only with a MIDI track and none of the three busy states. The
        // window and the pane's controls are set directly, as EnableView would skip the pane when
        // the window already has the wanted state.
        const bool enable = GetCurrentMidiTrack() && !doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST);
        m_pLeftPane->EnableControls(enable);
        EnableWindow(enable);
    }
}

void CExpBodyView::OnSize(UINT type, int cx, int cy)
{
    CKivView::OnSize(type, cx, cy);
    // A minimized or empty window keeps the surface it had, as there is no area to make one for.
    if (type != SIZE_MINIMIZED && cx > 0 && cy > 0)
        m_surface.Rebuild(this, true);
}

void CExpBodyView::OnUpdate(CView* sender, LPARAM hint, CObject*)
{
    // Updates this view sent itself end here, before the generation is raised, so a table already
    // patched by RefreshKindIndex is not thrown away.
    if (sender == this)
        return;
    // Whatever the document says may have changed the song: the kind's index is made again.
    ++m_nGeneration;
    switch (CHintParam(hint).code) {
    case KIVHINT_SELECTION:
    case KIVHINT_EDIT_TOOL:
    case KIVHINT_GRID: Invalidate(FALSE); return;
    case KIVHINT_BARS:
    case KIVHINT_KEY_SIGNATURE:
    case KIVHINT_BAR_WIDTHS:
        Relayout(kBars);
        Redraw(true);
        return;
    case KIVHINT_EVENTS:
    case KIVHINT_EVENTS_DELETED: Redraw(true); return;
    case KIVHINT_TRACK_SELECTED: OnTrackChanged(); return;
    default: return;
    }
}

void CExpBodyView::OnHScroll(UINT, UINT, CWnd*) { Redraw(true); }

// The command's id is ignored: only the owner's resulting horizontal zoom is copied, so the owner
// must have applied the command before this runs.
void CExpBodyView::OnZoom(UINT)
{
    Relayout(kBars);
    if (m_pOwner)
        m_zoom.cx = m_pOwner->GetZoom().cx;
    Redraw(true);
}

BOOL CExpBodyView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (hitTest != HTCLIENT)
        return CKivView::OnSetCursor(wnd, hitTest, message);
    SetCursor(LoadStandardCursor(StdCursor::Arrow));
    return TRUE;
}

LRESULT CExpBodyView::OnBodyPlayerNotify(WPARAM code, LPARAM)
{
    if (!m_pLeftPane)
        return 0;
    switch (code) {
    case PLAYER_NOTIFY_STARTED:
    case PLAYER_NOTIFY_RECORD_STARTED:
        ClearShape();
        if (IsWindowEnabled())
            EnableView(false);
        break;
    case PLAYER_NOTIFY_STOPPED:
    case PLAYER_NOTIFY_RECORD_ENDED:
    case PLAYER_NOTIFY_LOCATED_PLAY:
    case PLAYER_NOTIFY_LOCATED:
        // After a stop or the end of a recording the window is enabled again, then the next test
        // disables it if the active track is no MIDI track. The two locate codes run that second
        // test alone.
        if ((code == PLAYER_NOTIFY_STOPPED || code == PLAYER_NOTIFY_RECORD_ENDED) && !IsWindowEnabled())
            EnableView(true);
        if (IsWindowEnabled() && !GetCurrentMidiTrack())
            EnableView(false);
        break;
    default: break;
    }
    if (m_pOwner) {
        const int tick = m_pOwner->GetCaretTick();
        const bool moved = tick != m_nCaretTick;
        m_nCaretTick = tick;
        // Position messages arrive in a stream while playing, so they repaint only when the
        // owner's caret tick has moved; the other codes repaint in any case.
        if (code != PLAYER_NOTIFY_POSITION || moved)
            Invalidate(FALSE);
    }
    return 1;
}

// ---- Drawing ----

void CExpBodyView::OnDraw(CDC* dc)
{
    // The picture is composed in the memory surface and copied to the window in one step, which
    // avoids flicker. Layers go from back to front: background, grid, middle line, curve or
    // velocities, shape, bar margins.
    CDC* memory = m_surface.GetDC();
    CKivDoc* doc = GetKivDoc();
    CRect clip;
    if (!memory || !doc || dc->GetClipBox(&clip) == NULLREGION)
        return;
    const CRect visible = GetClientLayoutRect();
    CRect area;
    // Only the part of the clip box inside the window is filled and copied; an empty intersection
    // means there is nothing to paint.
    if (!area.IntersectRect(clip, visible))
        return;
    const CPoint scroll = GetScrollPosition();
    const STickRange range = GetVisibleTickRange();
    {
        // Drawing is in layout coordinates while the surface starts at the window's corner, so the
        // scroll position is taken off: scrolled by 300, layout x 340 lands on 40. Code below that
        // passes raw points to the surface adds GetDrawOffset itself.
        CDrawOffsetScope offset(memory, CPoint(-scroll.x, -scroll.y));
        CRect fill = area;
        fill.OffsetRect(memory->GetDrawOffset());
        memory->FillSolidRect(&fill, kBackground);
        if (doc->GetEditTool() != EDIT_TOOL_TRACK_UNIT)
            DrawGrid(memory, range);
        int top = 0, bottom = 0;
        GetValueRows(top, bottom);
        const CPoint o = memory->GetDrawOffset();
        DrawLineColor(memory, CPoint(visible.left + o.x, (top + bottom) / 2 + o.y), CPoint(visible.right + o.x, (top + bottom) / 2 + o.y),
                      kBeatColour);
        // DrawEvents and DrawVelocities dereference the kind, and the latter the track, without a
        // test of their own, so this condition has to hold before either is called.
        if (m_pLeftPane && GetCurrentMidiTrack() && GetKind()) {
            CPen pen(PS_SOLID, 0, kLineColour);
            CPen* previous = memory->SelectObject(&pen);
            if (m_nKind == kExpKindVelocity)
                DrawVelocities(memory, range, visible);
            else
                DrawEvents(memory, range, visible);
            DrawShape(memory);
            // The pen is taken out again before it is destroyed at the end of this block.
            memory->SelectObject(previous);
        }
        DrawBarMargins(memory, range);
    }
    // The source position subtracts the scroll by hand, as the offset scope has ended by now.
    dc->BitBlt(area.left, area.top, area.Width(), area.Height(), memory, area.left - scroll.x, area.top - scroll.y, SRCCOPY);
}

void CExpBodyView::DrawGrid(CDC* dc, const STickRange& range)
{
    CKivViewGridDrawer drawer(dc, 0);
    CKivDoc* doc = GetKivDoc();
    drawer.SetGridLines(doc && doc->GetGridShown() != 0);
    // In a system view the system's left edge is subtracted, so that its first bar starts at the
    // window's left side. The tick limits must be set before Run, which uses them to choose the
    // bars.
    CBarIterator bars(this, GetOrigin().x - (m_pSystemView ? m_systemX.first : 0));
    bars.m_nFromTick = range.from;
    bars.m_nToTick = range.to;
    bars.Run(drawer);
}

void CExpBodyView::DrawBarMargins(CDC* dc, const STickRange& range)
{
    CExpViewMarginDrawer drawer(dc, 0);
    CBarIterator bars(this, GetOrigin().x - (m_pSystemView ? m_systemX.first : 0));
    bars.m_nFromTick = range.from;
    bars.m_nToTick = range.to;
    bars.Run(drawer);
}

// Draws the values as one stepped line: each value holds to the next event's column, where the
// line turns vertical. Points are gathered in layout coordinates and put shifts them to the
// surface.
void CExpBodyView::DrawEvents(CDC* dc, const STickRange& range, const CRect& area)
{
    const SExpKind& kind = *GetKind();
    const std::vector<STickValue>& index = KindIndex();
    const int shift = m_pSystemView ? m_systemX.first : 0;
    const CPoint o = dc->GetDrawOffset();
    std::vector<POINT> line;
    const auto put = [&](CPoint p) { line.push_back(POINT{p.x - shift + o.x, p.y + o.y}); };
    auto it = std::lower_bound(index.begin(), index.end(), range.from, [](const STickValue& e, int tick) { return e.tick < tick; });
    int top = 0, bottom = 0;
    GetValueRows(top, bottom);
    const int originX = GetOrigin().x;
    const auto point = [&](int tick, int value) { return CPoint(originX + TickToX(tick), ValueToRow(value, top, bottom)); };
    // The value in force at the left edge: the last event before it, else the kind's default.
    CPoint at = it != index.begin() ? point(std::prev(it)->tick, std::prev(it)->value) : point(range.from, kind.defaultValue);
    put(at);
    // The events of one pixel column make one vertical run: from the row it is entered at through
    // its lowest and highest rows to the last event's row, so that the line has a few points a
    // column however dense the events.
    bool open = false;
    int columnX = 0, low = 0, high = 0;
    // Ends the open column's run. If the line enters column 10 at row 50 and its events lie at
    // rows 30, 70 and 40, the points are (10,50), (10,30), (10,70) and (10,40), the same four
    // however many events follow. Here low and high are rows, so low is the upper one on screen.
    const auto close = [&] {
        if (!open)
            return;
        put(CPoint(columnX, low));
        put(CPoint(columnX, high));
        put(at);
        open = false;
    };
    for (; it != index.end() && it->tick <= range.to; ++it) {
        const CPoint next = point(it->tick, it->value);
        if (open && next.x == columnX) {
            low = std::min(low, next.y);
            high = std::max(high, next.y);
            at = next;
            continue;
        }
        close();
        // Carries the former value across to the new column before the step; without this point
        // the line would slant from one event to the next.
        put(CPoint(next.x, at.y));
        open = true;
        columnX = next.x;
        low = std::min(at.y, next.y);
        high = std::max(at.y, next.y);
        at = next;
    }
    // The loop closes a column only when the next one begins, so the last is still open here.
    close();
    // The last value is held to the right edge. In a system view that is the system's end, or the
    // last event's x if it lies further right, so that the line never runs backwards.
    const int right = m_pSystemView ? std::max(m_systemX.second, at.x) : area.right + shift;
    put(CPoint(right, at.y));
    dc->Polyline(line.data(), int(line.size()));
}

void CExpBodyView::DrawVelocities(CDC* dc, const STickRange& range, const CRect& area)
{
    const CMidiTrack* track = GetCurrentMidiTrack();
    const SExpKind& kind = *GetKind();
    const int shift = m_pSystemView ? m_systemX.first : 0;
    const CPoint o = dc->GetDrawOffset();
    for (const auto& [start, part] : track->GetParts()) {
        // The same early end as in CollectEvents, resting on parts ordered by their start.
        if (start > range.to)
            break;
        const CEventList& events = part->GetEvents();
        for (auto it = events.lower_bound(range.from), stop = events.upper_bound(range.to); it != stop; ++it) {
            if (!IsKindEvent(it->second, kind))
                continue;
            const CPoint p = ValueToPoint(it->first, EventValue(it->second, kind));
            dc->MoveTo(p.x - shift + o.x, p.y + o.y);
            // One upright line for each note, from its velocity's row down to the window's bottom.
            // LineTo leaves out its end point, so the last pixel drawn is the row above
            // area.bottom. Notes on the same tick share a column, and the loudest sets the visible
            // height.
            dc->LineTo(p.x - shift + o.x, area.bottom + o.y);
        }
    }
}
