// CNotationView's layout: rows, the two layout modes, the folded systems and their conversions,
// scrolling, the caret, update hints, player notices and settings.
#include "CNotationView.h"

#include "CChordCheckView.h"
#include "CChordPane.h"
#include "CDrumAssign.h"
#include "CDrumNotationTrack.h"
#include "CEditRequest.h"
#include "CEventList.h"

#include "CAbstractScoreTrack.h"
#include "CBeatMap.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CGlyphBitmapCache.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CSandwichCaret.h"
#include "CScoreTrackSet.h"
#include "CAbstractScoreItem.h"
#include "CMidiEvent.h"
#include "CScoreItemArray.h"
#include "CScrollBar.h"
#include "CDialogService.h"
#include "CKeySigEvent.h"
#include "CKeySigMap.h"
#include "CKeySigTrack.h"
#include "CKivViewRulerDrawer.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CStaveNotationTrack.h"
#include "CTextConductorTrack.h"
#include "CUpdateHint.h"
#include "CWaitCursor.h"
#include "DrawHelpers.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"
#include "ScoreRowFactory.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>

// Lets the framework create the view by its class at run time, for which the class needs a
// constructor without arguments.
IMPLEMENT_DYNCREATE(CNotationView)

namespace {

// Conductor lanes: memo, chord names, tempo, lyrics, time signature, master volume.
bool IsConductorLaneKind(int kind) { return (kind >= TK_MEMO && kind <= TK_BEAT) || kind == TK_VOLUME; }

}  // namespace

CNotationView::CNotationView()
{
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CNotationView::OnScorePlayerNotify);
    // 文件 → 打印 shows the print preview, whose Print button prints; Ctrl+P prints.
    HandleCommand(ID_FILE_PRINT, &CView::OnFilePrintPreview);
    HandleCommand(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint);
}

CNotationView::~CNotationView() = default;

std::unique_ptr<CAbstractScoreTrack> CNotationView::CreateRow(CTrack& track) { return CreateScoreRow(this, &track); }

// ---- Settings ----

void CNotationView::LoadSettings()
{
    m_zoom = ReadZoomSetting(kSettingsSection, kSettingsEntry, CSize(kZoomXMin, kZoomYMin), CSize(kZoomXMax, kZoomYMax),
                             CSize(30, 80));
}

void CNotationView::SaveSettings() const { WriteZoomSetting(kSettingsSection, kSettingsEntry, m_zoom); }

// ---- The folded systems ----

void CNotationView::LayoutSystems()
{
    // The list is emptied first and stays empty in the linear layout; many methods below take an
    // empty list as the sign to fall back on the linear conversions.
    m_systems.clear();
    m_nWidestSystem = 0;
    m_nSystemHeight = 0;
    if (!IsFolded())
        return;
    std::vector<int> widths(kBars);
    for (int bar = 0; bar < kBars; ++bar)
        widths[size_t(bar)] = GetBarWidth(bar);
    // The bars share the room to the right of the header, since each system repeats the header at
    // its left.
    m_systems = FoldBarsIntoSystems(widths, m_clientRect.Width() - GetHeaderWidth());
    for (const SScoreSystem& system : m_systems)
        m_nWidestSystem = std::max(m_nWidestSystem, system.width);
    // Each system has its own ruler above a full set of rows, so system s begins at y = s *
    // m_nSystemHeight. All the conversions below rely on this.
    m_nSystemHeight = (m_pRowSet ? m_pRowSet->GetTotalHeight() : 0) + kRulerHeight;
}

// Finds the first system whose last bar is not before the given one; the systems are ordered by
// bar. With systems of bars 0 to 3 and 4 to 7, bar 5 gives 1. A bar in no system gives -1, also
// when there are no systems at all.
int CNotationView::SystemOfBar(int bar) const
{
    auto it = std::lower_bound(m_systems.begin(), m_systems.end(), bar,
                               [](const SScoreSystem& s, int b) { return s.lastBar < b; });
    return it != m_systems.end() && it->firstBar <= bar ? int(it - m_systems.begin()) : -1;
}

// Divides by the system height: at a height of 300, y 650 lies in system 2. A point below the last
// system counts in the last, so the result is a valid index whenever there are systems.
int CNotationView::SystemAtY(int y) const
{
    if (m_nSystemHeight <= 0 || m_systems.empty())
        return 0;
    // A point above the first system (a drag upward) counts in the first.
    return std::clamp(y / m_nSystemHeight, 0, int(m_systems.size()) - 1);
}

// Both ends are included: in 4/4 at 480 ticks a quarter, bars 4 to 7 give 7680 to 15359. The end
// never goes past the tick before kLastBar. The index must be valid, as it is not checked here.
STickRange CNotationView::GetSystemTicks(int system) const
{
    const SScoreSystem& s = m_systems[size_t(system)];
    return {BarStartTick(s.firstBar), BarStartTick(std::min(s.lastBar + 1, kLastBar)) - 1};
}

// Turns a point of the folded picture into the one the rows work with, as if all bars stood in one
// line: x is moved by the start of the system's first bar, y is brought back to the first system.
// In the linear layout the point comes back unchanged.
CPoint CNotationView::FoldedToLinear(CPoint folded) const
{
    if (m_systems.empty())
        return folded;
    const int s = SystemAtY(folded.y);
    const STickRange ticks = GetSystemTicks(s);
    const int originX = GetOrigin().x;
    int x = folded.x + TickToX(ticks.from) - GetFirstBarLeftMargin();
    // Holds x within the system's own ticks, so a point over the header or to the right of the
    // last bar doesn't reach into a neighbouring system. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    x = std::clamp(x, originX + TickToX(ticks.from), std::max(originX + TickToX(ticks.from), originX + TickToX(ticks.to)));
    return CPoint(x, folded.y - s * m_nSystemHeight);
}

// Picks the system from the tick under the point's x. A point whose bar lies in no system, and so
// every point in the linear layout, is returned as it is.
CPoint CNotationView::LinearToFolded(CPoint linear) const
{
    const int tick = XToTick(linear.x - GetOrigin().x);
    const int s = SystemOfBar(BarOfTick(tick));
    if (s < 0)
        return linear;
    return LinearToFolded(linear, s);
}

// For callers that already know the system. A tick outside it is taken as the system's last tick,
// so the result stays within that system. At a height of 300, y 120 in system 2 becomes 720.
CPoint CNotationView::LinearToFolded(CPoint linear, int system) const
{
    if (system < 0 || system >= int(m_systems.size()))
        return linear;
    int tick = XToTick(linear.x - GetOrigin().x);
    const STickRange ticks = GetSystemTicks(system);
    if (SystemOfBar(BarOfTick(tick)) != system)
        tick = ticks.to;
    // The inverse of FoldedToLinear, on the snapped tick.
    const int x = GetHeaderWidth() + TickToSnappedX(tick) - TickToX(ticks.from);
    return CPoint(x, linear.y + system * m_nSystemHeight);
}

// Gives the x of a tick and the top of its system, ruler included; callers add the place of the
// row or caret themselves. A tick in no system gives the point (0, 0).
CPoint CNotationView::TickToFoldedPoint(int tick) const
{
    const int s = SystemOfBar(BarOfTick(tick));
    if (s < 0)
        return CPoint(0, 0);
    return CPoint(GetHeaderWidth() + TickToX(tick) - TickToX(GetSystemTicks(s).from), s * m_nSystemHeight);
}

int CNotationView::FoldedPointToTick(CPoint folded, bool snapped) const
{
    if (m_systems.empty())
        return snapped ? CKivMultiTrView::PointToSnappedTick(folded) : CKivMultiTrView::PointToTick(folded);
    const int s = SystemAtY(folded.y);
    const STickRange ticks = GetSystemTicks(s);
    const int x = folded.x + TickToX(ticks.from) - GetFirstBarLeftMargin();
    int tick = XToTick(x - GetOrigin().x);
    // Snapping comes before the test of the bar, because it may round up into the next system. In
    // a system ending at 15359, tick 15300 on a grid of 240 snaps to 15360, which the test then
    // brings back to 15359.
    if (snapped)
        tick = CBeatMap::GetGlobal()->SnapNearest(tick, GetGridTicks(true));
    if (BarOfTick(tick) > m_systems[size_t(s)].lastBar)
        tick = ticks.to;
    return tick;
}

// Both numbers are indexes and both are included. Without systems they are -1, which callers have
// to test before using them as an index. The last is never before the first.
void CNotationView::GetVisibleSystems(int& first, int& last) const
{
    first = last = -1;
    if (m_systems.empty() || m_nSystemHeight <= 0)
        return;
    const CRect visible = GetClientLayoutRect();
    first = std::clamp(int(visible.top) / m_nSystemHeight, 0, int(m_systems.size()) - 1);
    last = std::clamp(int(visible.bottom) / m_nSystemHeight, first, int(m_systems.size()) - 1);
}

// ---- Geometry ----

CSize CNotationView::GetLayoutSize(CDC* dc) const
{
    if (!m_pRowSet)
        return CSize(0, 0);
    // As wide as the widest system with its header, and as high as all systems stacked.
    if (IsFolded() && !m_systems.empty())
        return CSize(m_nWidestSystem + GetHeaderWidth(), int(m_systems.size()) * m_nSystemHeight);
    return CKivMultiTrView::GetLayoutSize(dc);
}

void CNotationView::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line)
{
    // In the folded layout a page of vertical scrolling is one system and a line is the height of
    // the first row shown.
    if (IsFolded()) {
        page.cy = m_nSystemHeight;
        const auto& rows = m_pRowSet ? m_pRowSet->GetDisplayedRows() : std::vector<CAbstractScoreTrack*>();
        line.cy = rows.empty() ? 0 : rows.front()->GetExtent().cy;
    }
    CKivMultiTrView::SetScrollSizes(mapMode, total, page, line);
}

// Whatever the caller passes for the unnamed argument, the base class is asked with false.
STickRange CNotationView::RectToTickRange(const CRect& layout, bool) const
{
    return CKivMultiTrView::RectToTickRange(layout, false);
}

// In the folded layout a tick counts as visible when its system holds it, wherever the window is
// scrolled. Whether the system really lies in the window is not looked at here; FollowTick does
// that on its own.
bool CNotationView::IsTickVisible(int tick) const
{
    if (!IsFolded())
        return CKivMultiTrView::IsTickVisible(tick);
    const int s = SystemOfBar(BarOfTick(tick));
    if (s < 0)
        return false;
    const STickRange ticks = GetSystemTicks(s);
    return tick >= ticks.from && tick <= ticks.to;
}

int CNotationView::PointToTick(CPoint layout) const
{
    return IsFolded() ? FoldedPointToTick(layout, false) : CKivMultiTrView::PointToTick(layout);
}

int CNotationView::PointToSnappedTick(CPoint layout) const
{
    return IsFolded() ? FoldedPointToTick(layout, true) : CKivMultiTrView::PointToSnappedTick(layout);
}

// In the folded layout the position is counted from the start of the bar's own system, so the
// first bar of every system gives the same x. A bar in no system gives -1.
int CNotationView::GetBarScreenX(int bar) const
{
    if (!IsFolded())
        return CKivMultiTrView::GetBarScreenX(bar);
    const int s = SystemOfBar(bar);
    if (s < 0)
        return -1;
    return GetHeaderWidth() + TickToX(BarStartTick(bar)) - TickToX(GetSystemTicks(s).from) - GetFirstBarLeftMargin();
}

// Finds the bar whose right line lies within 2 pixels of the point: for a line at x 400, the
// points 398 to 402 hit. Only the arrow and the pencil can hit a line in the folded layout, and
// the ruler of the system is left out.
int CNotationView::HitBarLine(CPoint layout) const
{
    if (!IsFolded())
        return CKivMultiTrView::HitBarLine(layout);
    CKivDoc* doc = GetKivDoc();
    if (!doc || (doc->GetEditTool() != EDIT_TOOL_ARROW && doc->GetEditTool() != EDIT_TOOL_PENCIL) || m_systems.empty())
        return -1;
    const int s = SystemAtY(layout.y);
    const int top = s * m_nSystemHeight + kRulerHeight;
    if (layout.y <= top || layout.y >= top + m_nSystemHeight)
        return -1;
    const int t0 = GetSystemTicks(s).from;
    for (int bar = m_systems[size_t(s)].firstBar; bar <= m_systems[size_t(s)].lastBar; ++bar) {
        const int x = GetHeaderWidth() + TickToX(BarStartTick(bar + 1) - 1) - TickToX(t0);
        if (layout.x >= x - 2 && layout.x <= x + 2)
            return bar;
    }
    return -1;
}

// In the folded layout the row itself carries its first tick in user value 2. The layout pass sets
// it, and GetToolTipText changes it for a moment to ask about another system.
int CNotationView::GetRowFirstTick(CAbstractScoreTrack* row)
{
    if (IsFolded())
        return row ? row->GetUserValue2() : 0;
    return BarStartTick(GetFirstVisibleBar());
}

CAbstractScoreTrack* CNotationView::HitLane(CScoreCanvas& dc, CPoint point)
{
    if (!IsFolded() || !m_pRowSet)
        return CKivMultiTrView::HitLane(dc, point);
    // The rows exist once, at their places in the first system. For the test each is moved down to
    // the system under the point and put back at once, before the result is used, so no way out
    // leaves a row displaced.
    const int shift = SystemAtY(point.y) * m_nSystemHeight;
    for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows()) {
        const CPoint origin = row->GetOrigin();
        row->SetOrigin(CPoint(origin.x, origin.y + shift));
        const bool hit = row->HitTest(&dc, point);
        row->SetOrigin(origin);
        if (hit)
            return row;
    }
    return nullptr;
}

// ---- Rows and layout ----

void CNotationView::ResetScrollBars()
{
    SetScrollSizes(MM_TEXT, GetLayoutSize(), CSize(0, 0), CSize(GetBarWidth(0), 0));
    UpdateBars();
    if (IsFolded())
        DisableHorzBar();
}

void CNotationView::DisableHorzBar()
{
    if (CScrollBar* bar = GetScrollBarCtrl(SB_HORZ))
        bar->EnableWindow(FALSE);
}

// Lays the bars out anew, then returns the window to the start of the first visible bar, whose
// place may have changed with the widths. The glyph cache is checked here too, because a new zoom
// may bring another font height.
BOOL CNotationView::Relayout(int bars)
{
    // The rows follow the bars only once their caller has recalculated them.
    CLayoutHold hold(*this);
    const BOOL result = CKivMultiTrView::Relayout(bars);
    if (!IsFolded() && m_hWnd)
        ScrollToPosition(CPoint(GetBarScrollX(GetFirstVisibleBar()), GetScrollPosition().y));
    if (m_hWnd) {
        CClientDC dc(this);
        RebuildGlyphCache(&dc);
    }
    return result;
}

void CNotationView::RebuildGlyphCache(CDC* dc)
{
    LOGFONT lf{};
    // The cache is tied to the height of the score font alone: with the height unchanged it is
    // kept, which makes the call cheap enough for every relayout.
    if (!m_scoreFont.GetLogFont(&lf) || int(lf.lfHeight) == m_nGlyphCacheHeight)
        return;
    m_nGlyphCacheHeight = int(lf.lfHeight);
    g_noteGlyphCache.Build(dc, &m_scoreFont, true);
    SetNoteGlyphCache(&g_noteGlyphCache);
}

void CNotationView::BuildLanes()
{
    if (!m_hWnd)
        return;
    CWaitCursor wait;
    // An optional, so that the hold on the layout pass can be given up before the end of the
    // method. The caret and the repaint below then work with rows already laid out; an early
    // return for printing gives it up as well.
    std::optional<CLayoutHold> hold(std::in_place, *this);
    CScoreTrackSet& rows = EnsureRowSet();
    Relayout(kBars);
    rows.SetOrigin(CPoint(GetOrigin().x, kRulerHeight));
    // The hover, the tone drags and the open edit all refer to rows, so they must end before
    // Rebuild replaces the rows.
    CancelHoverRow();
    // A tone drag does not outlive the rows it was shown on.
    {
        SClientCanvas client(this);
        EndToneDrags(client.canvas);
    }
    EndLaneEdit();
    {
        SClientCanvas client(this);
        rows.Rebuild(client.canvas, CScoreTrackSet::BUILD_CONDUCTOR | CScoreTrackSet::BUILD_NOTATION);
        FitHeaderWidth(client.canvas);
    }
    if (IsPrinting())
        return;
    ResetScrollBars();
    if (CWnd* parent = GetParent()) {
        CRect client;
        parent->GetClientRect(&client);
        // The parent gets its present size once more, which makes it arrange its children again
        // although its size has not changed.
        parent->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
    RequestLayout();
    hold.reset();
    UpdateCaretBars();
    Invalidate(TRUE);
}

std::vector<CStaveNotationTrack*> CNotationView::GetMeasuredStaves() const
{
    std::vector<CStaveNotationTrack*> staves;
    if (m_pRowSet)
        for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows())
            if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row))
                staves.push_back(staff);
    return staves;
}

// Collects all that the measured rooms depend on: fonts, device, glyph widths, lead room, and the
// staves with their line spacing. MeasureChangedRooms compares it with the one of the last
// measuring; anything new that affects a room must be added here, or old rooms are kept in use.
CNotationView::SRoomBasis CNotationView::GetRoomBasis(CScoreCanvas& dc)
{
    SRoomBasis basis;
    for (CFont* font : {GetScoreFont(), GetTextFont()}) {
        LOGFONT lf{};
        if (!font || !font->GetLogFont(&lf))
            continue;
        // The length is bounded by the array, so a face name that fills it without a closing zero
        // is still read correctly.
        basis.faces.emplace_back(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
        basis.metrics.insert(basis.metrics.end(), {int(lf.lfHeight), int(lf.lfWidth), int(lf.lfWeight), int(lf.lfItalic)});
    }
    // The same font measures otherwise on another device (a printer's resolution).
    if (const CDC* device = dc.GetDC())
        basis.metrics.push_back(device->GetDeviceCaps(LOGPIXELSY));
    {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
        basis.metrics.insert(basis.metrics.end(), {dc.GetFontHeight(), dc.GetFontAscent()});
        for (int sign : {kSharpGlyph, kFlatGlyph, kNaturalGlyph})
            basis.metrics.push_back(dc.GetCharWidth(sign));
    }
    {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Text);
        basis.metrics.push_back(dc.GetFontHeight());
    }
    basis.glyphs = NotationGlyphs();
    basis.leadRoom = GetBarLeadRoom();
    // The staves enter in display order with their addresses, so a staff added, removed or moved
    // makes the basis differ and every bar is measured again.
    for (const CStaveNotationTrack* staff : GetMeasuredStaves())
        basis.staves.emplace_back(staff, staff->GetLineSpacing());
    return basis;
}

// Measures the marked bars only and leaves the rooms of the others as given. Neighbouring bars are
// measured in one run: with 3, 4, 5 and 9 marked, each staff is asked for 3 to 5 and then for 9. A
// bar's room is the largest any staff needs.
void CNotationView::MeasureRooms(CScoreCanvas& dc, const std::vector<bool>& marked, std::array<int, kBars>& rooms) const
{
    // A bar is never laid narrower than kMinBarWidth, of which its margins keep less than half:
    // the rooms hold at every horizontal zoom.
    const int lead = GetBarLeadRoom();
    const int narrowest = kMinBarWidth / 2;
    const std::vector<CStaveNotationTrack*> staves = GetMeasuredStaves();
    for (int first = 0; first < kBars;) {
        if (!marked[size_t(first)]) {
            ++first;
            continue;
        }
        int last = first;
        while (last < kLastBar && marked[size_t(last) + 1])
            ++last;
        // The run starts from 0, so a bar can also become narrower; with the old value left in,
        // the maximum below could only grow.
        std::fill(rooms.begin() + first, rooms.begin() + last + 1, 0);
        for (const CStaveNotationTrack* staff : staves) {
            const std::vector<int> measured = staff->MeasureBarRooms(dc, first, last, lead, narrowest);
            for (size_t i = 0; i < measured.size(); ++i)
                rooms[size_t(first) + i] = std::max(rooms[size_t(first) + i], measured[i]);
        }
        first = last + 1;
    }
}

// Measures what has to be measured and returns what SetRooms answers, on which TakeBarRooms
// decides whether to lay the bars out again. With the same layout and basis, only bars rebuilt
// since the last call are measured, and with none of those it ends early.
bool CNotationView::MeasureChangedRooms(CScoreCanvas& dc)
{
    std::vector<bool> marked(kBars, false);
    bool changed = false;
    for (CStaveNotationTrack* staff : GetMeasuredStaves()) {
        // Every staff is asked, even when the basis turns out to be new and all bars are measured
        // anyway. A staff with nothing rebuilt gives a range whose start is after its end, which
        // the loop and the test both pass over.
        const auto [from, to] = staff->TakeRebuiltBars();
        for (int bar = std::max(from, 0); bar <= std::min(to, int(kLastBar)); ++bar)
            marked[size_t(bar)] = true;
        changed = changed || from <= to;
    }
    SRoomBasis basis = GetRoomBasis(dc);
    std::array<int, kBars> rooms{};
    if (m_pMeasuredLayout == m_pLayout && m_roomBasis == basis) {
        if (!changed)
            return false;
        // Rooms of bars that were not rebuilt are still good and are carried over; MeasureRooms
        // then overwrites the marked ones only.
        for (int bar = 0; bar < kBars; ++bar)
            rooms[size_t(bar)] = m_pLayout->Room(bar);
    } else {
        // Rooms measured otherwise (another font, other staves) are no rooms of these: every bar
        // is measured, the bars no staff has interpreted to none.
        marked.assign(kBars, true);
        m_roomBasis = std::move(basis);
        m_pMeasuredLayout = m_pLayout;
    }
    MeasureRooms(dc, marked, rooms);
    return m_pLayout->SetRooms(rooms);
}

// Makes the staves read the bars around the given ticks and returns whether any staff holds
// rebuilt bars not yet measured. Bars rebuilt earlier, by an edit for instance, count as well. An
// empty range asks nothing and returns false.
bool CNotationView::EnsureStavesInterpreted(const STickRange& ticks) const
{
    bool pending = false;
    if (m_pRowSet && ticks.from <= ticks.to)
        for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows())
            if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row)) {
                staff->EnsureMeasuresAround(ticks.from, ticks.to);
                pending = pending || staff->HasRebuiltBars();
            }
    return pending;
}

// The ticks the window shows now. In the folded layout they run from the first visible system to
// the last, both whole; with no system there is no range, and the layout pass ends without laying
// out symbols.
std::optional<STickRange> CNotationView::GetShownTicks() const
{
    if (!IsFolded())
        return GetVisibleTickRange();
    int first = 0, last = 0;
    GetVisibleSystems(first, last);
    if (first < 0)
        return std::nullopt;
    return STickRange{GetSystemTicks(first).from, GetSystemTicks(last).to};
}

// Brings the layout up to date in a fixed order: fonts, places of the rows, interpretation and
// widths of the shown bars, and last the symbols. Returns false only while printing; without a
// window or rows there is nothing to do and it returns true.
bool CNotationView::RunLayoutPass()
{
    if (IsPrinting())
        return false;
    if (!m_hWnd || !m_pRowSet)
        return true;
    // The flag is taken and cleared in one step, so the paint that waited for the layout is asked
    // for once.
    if (std::exchange(m_bPaintAwaitsLayout, false))
        Invalidate(FALSE);
    SClientCanvas client(this);
    // The fonts are measured again only when the basis differs from the last one; the ruler's
    // number height below is measured once, as long as it is negative.
    if (m_fontMeasures.basis != CDCScoreCanvas::FontBasis(&client.dc, GetScoreFont(), GetTextFont()))
        m_fontMeasures = CDCScoreCanvas::MeasureFonts(&client.dc, GetScoreFont(), GetTextFont());
    if (m_nRulerNumberHeight < 0)
        m_nRulerNumberHeight = CKivViewRulerDrawer::MeasureNumberHeight(&client.dc);
    // The systems of the folded layout tell which bars the window shows.
    PlaceRows(client.canvas);
    // The rooms are taken whatever changed (the staves' rooms of a bar that left the window). A
    // widened bar pushes others out of the window, never new ones in; a narrowed one lets bars
    // in, which are interpreted and measured in turn, until every bar shown has been: each turn
    // measures bars no turn measured before, so the turns end.
    for (int turn = 0; turn <= kBars; ++turn) {
        const std::optional<STickRange> shown = GetShownTicks();
        const bool pending = shown && EnsureStavesInterpreted(*shown);
        // The first turn takes the rooms even with nothing pending. Later turns go on only while
        // newly shown bars wait to be measured, and any turn that changes no width ends the loop,
        // since the shown bars are then the same as before.
        if ((turn > 0 && !pending) || !TakeBarRooms(client.canvas))
            break;
    }
    const std::optional<STickRange> shown = GetShownTicks();
    if (!shown)
        return true;
    // The rows show the ticks the window shows, from its first: what their symbols' layout
    // reads of them (a hairpin's visible part) is the pass's, never a paint's.
    const int firstTick = GetSystems().empty() || !IsFolded() ? BarStartTick(GetFirstVisibleBar()) : shown->from;
    for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows()) {
        // A row must know its tick range and first tick before LayOutRange, which places the
        // symbols by them. In the linear layout the first tick is the start of the first visible
        // bar, even if the window begins in the middle of it.
        row->SetTickRange(*shown);
        row->SetUserValue2(firstTick);
        row->LayOutRange(client.canvas, *shown);
    }
    // The chord strip's boxes stand under the bars as they now are.
    if (m_pChordStrip)
        m_pChordStrip->LayOutBoxes();
    return true;
}

// Stacks the rows, folds the systems anew and repaints from the first change downwards. The old
// systems are copied first, because LayoutSystems overwrites them, and without any difference in
// rows or systems nothing is repainted.
void CNotationView::PlaceRows(CScoreCanvas& dc)
{
    m_pRowSet->Restack(dc);
    std::vector<std::pair<const CAbstractScoreTrack*, CRect>> places;
    for (const CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows())
        places.emplace_back(row, row->GetRect());
    const std::vector<SScoreSystem> systems = m_systems;
    const int systemHeight = m_nSystemHeight;
    LayoutSystems();
    // The scroll range is set again only when the size of the layout has really changed.
    if (m_hWnd && GetLayoutSize() != GetTotalSize())
        ResetScrollBars();
    const bool refolded = m_systems != systems || m_nSystemHeight != systemHeight;
    if (places == m_rowPlaces && !refolded)
        return;
    // Everything from the first row whose place differs down to the window's bottom: the rows
    // below it, the gaps between them and the background under the last.
    int top = kRulerHeight + m_pRowSet->GetTotalHeight();
    for (size_t i = 0; i < std::max(places.size(), m_rowPlaces.size()); ++i) {
        if (i < places.size() && i < m_rowPlaces.size() && places[i] == m_rowPlaces[i])
            continue;
        // Takes the higher of the old and the new top: a row that moved from 220 to 240 is
        // repainted from 220 on, so its old place is covered too. The default above, the end of
        // all rows, stands when only the folding changed.
        if (i < places.size())
            top = std::min(top, int(places[i].second.top));
        if (i < m_rowPlaces.size())
            top = std::min(top, int(m_rowPlaces[i].second.top));
        break;
    }
    m_rowPlaces = std::move(places);
    if (!m_hWnd)
        return;
    UpdateCaretBars();
    if (IsFolded()) {
        Invalidate(FALSE);
        return;
    }
    // Rows are in layout coordinates, so the scroll position is taken off, and the result is kept
    // from rising above the window's top.
    CRect below(m_clientRect.left, std::max(top - GetScrollPosition().y, int(m_clientRect.top)), m_clientRect.right, m_clientRect.bottom);
    if (!below.IsRectEmpty())
        InvalidateRect(&below, FALSE);
}

// Widens or narrows the bars to their measured rooms without moving what the user looks at.
// Returns whether anything changed, which tells RunLayoutPass to look for newly shown bars.
bool CNotationView::TakeBarRooms(CScoreCanvas& dc)
{
    // The bar at the window's left edge and how far into it the window stands, from the scroll
    // position: a scroll from elsewhere need not have moved the first visible bar.
    const int scrollX = GetScrollPosition().x;
    int anchor = 0;
    while (anchor < kLastBar && GetBarScrollX(anchor + 1) <= scrollX)
        ++anchor;
    // Together with the anchor this remembers the view across new widths. If the anchor bar starts
    // at 420 and the window at 450, this is 30; should the bar start at 480 afterwards, the window
    // scrolls to 510.
    const int into = scrollX - GetBarScrollX(anchor);
    // Where the bars up to the last one shown stand: a bar that widens beyond the window (the
    // one a scroll to the right interprets ahead) leaves the picture as it is.
    int shownFirst = 0, shownLast = kLastBar;
    if (m_hWnd && !IsFolded())
        GetVisibleBarRange(shownFirst, shownLast);
    shownLast = std::clamp(shownLast, 0, kLastBar);
    auto shownStarts = [&] {
        // One entry more than there are shown bars, so the right edge of the last one is compared
        // too and not only the starts.
        std::vector<int> starts(size_t(shownLast) + 2);
        for (int bar = 0; bar <= shownLast + 1; ++bar)
            starts[size_t(bar)] = GetBarScrollX(bar);
        return starts;
    };
    const std::vector<int> before = shownStarts();
    // The old starts must be taken before this call, as it already changes the rooms from which
    // the positions are made.
    if (!m_pRowSet || !MeasureChangedRooms(dc))
        return false;
    // The order matters: positions come from the new rooms, the rows are calculated from the
    // positions, and PlaceRows stacks them and folds the systems from both.
    RebuildBarPositions();
    m_pRowSet->RecalcRows(dc);
    PlaceRows(dc);
    if (m_hWnd) {
        ResetScrollBars();
        if (!IsFolded()) {
            SetFirstVisibleBar(anchor);
            // If the anchor bar has become narrower than the old distance into it, the window
            // stops at its last pixel instead of sliding into the next bar.
            ScrollToPosition(CPoint(GetBarScrollX(anchor) + std::min(into, std::max(GetBarWidth(anchor) - 1, 0)), GetScrollPosition().y));
        }
    }
    AnnounceBarLayout(-1);
    // The folded systems may break at other bars, so they are repainted each time; the linear
    // layout is repainted only if a shown bar has moved.
    if ((IsFolded() || shownStarts() != before) && m_hWnd)
        Invalidate(FALSE);
    return true;
}

void CNotationView::OnBarWidthsChanged(int bar, int width)
{
    // The pass folds the systems anew.
    CLayoutHold hold(*this);
    CKivMultiTrView::OnBarWidthsChanged(bar, width);
}

// Makes the header as wide as the neediest staff shown, but never below kHeaderWidth, and returns
// whether the width changed. With the same width it stops early, so the panes above are not laid
// out again for nothing.
bool CNotationView::FitHeaderWidth(CScoreCanvas& dc)
{
    if (!m_pRowSet)
        return false;
    int width = kHeaderWidth;
    for (CAbstractScoreTrack* row : m_pRowSet->GetNotationRows())
        if (auto* staff = dynamic_cast<CNotationTrack*>(row); staff && staff->GetStateA())
            width = std::max(width, staff->GetHeaderNeed(dc));
    if (width == m_nHeaderWidth)
        return false;
    m_nHeaderWidth = width;
    m_pRowSet->SetOrigin(CPoint(GetOrigin().x, kRulerHeight));
    m_pRowSet->Layout(dc);
    // The panes above the score keep their ticks under its bars (a print job's header is the
    // page's alone).
    if (IsPrinting())
        return true;
    if (m_pChordStrip)
        if (auto* pane = dynamic_cast<CChordPane*>(m_pChordStrip->GetParent()))
            pane->SetStripLeft(m_nHeaderWidth);
    if (CWnd* body = GetHeaderView())
        if (CWnd* strip = body->GetParent(); strip && strip->m_hWnd) {
            CRect client;
            strip->GetClientRect(&client);
            // The strip is told its present size again so that it arranges its children by the new
            // header width.
            strip->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
        }
    return true;
}

void CNotationView::RelayoutLanes(CScoreCanvas& dc)
{
    {
        CLayoutHold hold(*this);
        CKivMultiTrView::RelayoutLanes(dc);
        // The bars' widths may be new (a zoom): the scroll range reaches the last of them. The
        // pass stacks the rows at their new heights and folds the systems.
        ResetScrollBars();
        RequestLayout();
    }
}

// The rectangle moves as a whole by the place of its top left corner, so in the folded layout it
// lands in the system that holds its left edge.
void CNotationView::InvalidateLayoutRect(CRect layout, bool erase)
{
    if (IsFolded()) {
        const CPoint at = LinearToFolded(layout.TopLeft());
        layout.OffsetRect(at.x - layout.left, at.y - layout.top);
    }
    CKivMultiTrView::InvalidateLayoutRect(layout, erase);
}

void CNotationView::InvalidateLane(CAbstractScoreTrack* row)
{
    if (!row || !m_hWnd)
        return;
    if (!IsFolded()) {
        CKivMultiTrView::InvalidateLane(row);
        return;
    }
    int first = 0, last = 0;
    GetVisibleSystems(first, last);
    // A row appears once in every system, so its rectangle is invalidated in each visible one.
    // With no systems the first index is -1 and the loop doesn't run.
    for (int s = first; s >= 0 && s <= last; ++s) {
        CRect rect = row->GetRect();
        rect.OffsetRect(0, s * m_nSystemHeight);
        rect = LayoutRectToClient(rect);
        InvalidateRect(&rect, TRUE);
    }
}

// Nothing is cleared while the player runs, or before there are rows and a window to draw them in.
void CNotationView::ClearSelection()
{
    CKivDoc* doc = GetKivDoc();
    if (!m_pRowSet || !m_hWnd || (doc && doc->IsBusy(CKivDoc::BUSY_PLAYING)))
        return;
    SClientCanvas client(this);
    m_pRowSet->ClearSelection(client.canvas);
}

void CNotationView::DrawLaneFocus(CDC*, CAbstractScoreTrack* row, const CRect& rect)
{
    // The mark is drawn with the row in the next paint (the view paints off-screen).
    if (!row)
        return;
    row->SetSelectionRect(row->ClipRect(nullptr, rect));
    if (m_hWnd)
        Invalidate(FALSE);
}

void CNotationView::SetLayoutMode(int mode)
{
    if (mode == m_nLayoutMode || (mode != LAYOUT_LINEAR && mode != LAYOUT_FOLDED))
        return;
    // The change starts from the song's beginning: the positions and the first visible bar go to 0
    // before the rows are built, so nothing refers to a place in the old layout. The caret is
    // hidden meanwhile.
    FollowTick(0);
    if (CKivSong* song = GetSong())
        for (int position : {CSong::POS_CURRENT, CSong::POS_RANGE_START, CSong::POS_RANGE_END})
            song->SetPosition(position, 0);
    if (m_pCaret)
        m_pCaret->Hide();
    // Set before BuildLanes, which lays the systems and the scroll bars out according to the mode.
    m_nLayoutMode = mode;
    SetFirstVisibleBar(0);
    ScrollToPosition(CPoint(0, 0));
    BuildLanes();
    if (m_pCaret)
        m_pCaret->Show();
    FollowTick(0);
    Redraw(false);
    if (IsFolded())
        DisableHorzBar();
    UpdateLinkedMarks();
}

void CNotationView::AttachChordStrip(CChordCheckView* strip)
{
    m_pChordStrip = strip;
    UpdateLinkedMarks();
}

// A previous header loses its linked marks before it is replaced, while the view can still reach
// it; afterwards the marks are worked out for the new one.
void CNotationView::SetHeaderView(CWnd* header)
{
    auto* old = dynamic_cast<CKivView*>(GetHeaderView());
    if (old && old != header)
        old->SetLinkedMarkRange(nullptr, {}, {});  // it may go on to mirror a linear view
    CKivMultiTrView::SetHeaderView(header);
    UpdateLinkedMarks();
}

// Marks, in the pane above the score, the system that holds the song's current position. In the
// linear layout the source stays null and the ranges empty, and the pane is handed just that.
void CNotationView::UpdateLinkedMarks()
{
    auto* body = dynamic_cast<CKivView*>(GetHeaderView());
    if ((!body && !m_pChordStrip) || !GetKivDoc())
        return;
    CNotationView* source = nullptr;
    STickRange ticks{};
    std::pair<int, int> xRange{};
    CKivSong* song = GetSong();
    if (IsFolded() && !m_systems.empty() && song) {
        const int bar = BarOfTick(std::max(song->GetPosition(CSong::POS_CURRENT), 0));
        auto system =
            std::find_if(m_systems.begin(), m_systems.end(), [bar](const SScoreSystem& s) { return bar <= s.lastBar; });
        // A position after the last system counts in the last one. Stepping back from the end is
        // allowed because the list was tested not to be empty.
        if (system == m_systems.end())
            --system;
        source = this;
        ticks = {BarStartTick(system->firstBar), BarStartTick(system->lastBar + 1) - 1};
        const int left = GetOrigin().x - GetHeaderWidth();
        xRange = {left + TickToX(ticks.from), left + TickToX(ticks.to)};
    }
    // The expression body takes the marks when it is shown; the chord strip only without it.
    if (body)
        body->SetLinkedMarkRange(source, ticks, xRange);
    else
        m_pChordStrip->SetMarkRange(source, ticks, xRange);
}

void CNotationView::OnTickRangeHint(const CHintParam& param, const CUpdateHintTickRange& hint)
{
    CKivSong* song = GetSong();
    // A row whose track left the song (an undone track insertion) must not be read again.
    for (CAbstractScoreTrack* row = m_pRowSet->GetFirstOwned(); row; row = m_pRowSet->GetNextOwned())
        if (song->FindTrack(row->GetTrackId()) != row->GetTrack()) {
            RebuildAll();
            // RebuildAll makes the rows anew, so the walk over the old ones must not go on.
            return;
        }
    std::vector<CAbstractScoreTrack*> rows;
    // Lets each row in once and passes over null, so the searches below may find nothing or find a
    // row already listed, and no row is rebuilt twice.
    auto add = [&rows](CAbstractScoreTrack* row) {
        if (row && std::find(rows.begin(), rows.end(), row) == rows.end())
            rows.push_back(row);
    };
    const bool everyRow = param.track == KIVHINT_ALL_TRACKS && hint.tracks.size() == 1 && hint.tracks[0] == KIVHINT_ALL_TRACKS;
    if (everyRow)
        for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows())
            add(row);
    for (int id : hint.tracks)
        add(m_pRowSet->FindByTrackId(id));
    // Staves kept without being shown rebuild when they are shown again.
    for (CAbstractScoreTrack* row = m_pRowSet->GetFirstOwned(); row; row = m_pRowSet->GetNextOwned())
        if (!row->GetStateA() && row->GetRowClass() != CAbstractScoreTrack::ERowClass::Lane)
            add(row);
    add(m_pRowSet->FindTabRow());
    RefreshRows(hint.range, rows);
    // The song's end moves the final bar line of every row.
    if (param.track == KIVHINT_ALL_TRACKS)
        Invalidate(FALSE);
}

// Reads the given rows anew over the range, and afterwards stacks the rows once if any height
// changed. A range whose end lies before its start is taken as the single tick of its start.
void CNotationView::RefreshRows(const STickRange& range, const std::vector<CAbstractScoreTrack*>& rows)
{
    bool heights = false;
    for (CAbstractScoreTrack* row : rows) {
        if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row)) {
            staff->Reinterpret({range.from, std::max(range.from, range.to)});
            // The call stands before the || on purpose: the other way round, once one staff had
            // changed, the following ones would no longer be asked and would keep their change for
            // a later, unrelated refresh.
            heights = staff->TakeReachChange() || heights;
            // A note moved under a tone label, or a label over a note, moves the staff down.
            if (!heights && m_hWnd && staff->GetStateA()) {
                SClientCanvas client(this);
                // Measuring the labels needs a canvas, so it is left out once a change of height
                // is known, and for staves that are not shown.
                heights = staff->GetTopMarginNeeded(client.canvas) != staff->GetTopMargin();
            }
        } else if (auto* lane = dynamic_cast<CTextConductorTrack*>(row)) {
            // Texts that now share a tick, or no longer do, make the lane a line taller or lower.
            heights = lane->StackLinesChanged() || heights;
        }
        InvalidateLane(row);
    }
    if (heights)
        RestackRows();
    RequestLayout();
}

void CNotationView::RestackRows()
{
    if (!m_pRowSet || !m_hWnd || IsPrinting())
        return;
    // The rows' heights follow their notes; the pass stacks them and paints what moved.
    {
        SClientCanvas client(this);
        m_pRowSet->RecalcRows(client.canvas);
    }
    RequestLayout();
}

// Stores where the tablature stands, 1 meaning below and any other value above. The position is
// kept even for a song without a TAB group; such a song is left at that, with no rows rebuilt.
void CNotationView::OnTabModeHint(int below)
{
    CKivSong* song = GetSong();
    const int position = below == 1 ? CKivSong::kTabBelow : CKivSong::kTabAbove;
    // The song file keeps the choice: a change is saved with the song.
    if (CKivDoc* doc = GetKivDoc(); doc && song->GetTabPosition() != position)
        doc->SetModifiedFlag(TRUE);
    {
        // The lock covers only the change of the song and is released with the block, before
        // BuildLanes reads the song and sends messages to other windows.
        CSongLock lock = song->Lock();
        song->SetTabPosition(position);
        // The TAB track moves above or below its strings in the display order. The group
        // stays as it is: grouping it anew would make the ordinary tracks after a group of
        // fewer than six strings into strings too.
        if (!song->GetTabFirstTrack())
            return;
        song->SetTabEnabled(true);
    }
    BuildLanes();
    Invalidate(FALSE);
}

void CNotationView::OnDrumAssignHint(const CUpdateHintDrumAssign* hint)
{
    CKivSong* song = GetSong();
    auto* songAssign = dynamic_cast<CDrumAssign*>(song->GetDrumAssign());
    const auto* confirmed = hint ? dynamic_cast<const CDrumAssign*>(hint->assign) : nullptr;
    // Copied only when the hint carries an assignment other than the song's own object. The copy
    // goes into the existing object, so whoever holds a pointer to it sees the new values.
    if (songAssign && confirmed && songAssign != confirmed) {
        // The players read the assignment too.
        CSongLock lock = song->Lock();
        *songAssign = *confirmed;
    }
    // All drum tracks share the song's assignment: every drum staff shows it anew, whichever
    // track the hint names.
    std::vector<CAbstractScoreTrack*> drums;
    for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows())
        if (dynamic_cast<CDrumNotationTrack*>(row))
            drums.push_back(row);
    if (drums.empty())
        return;
    for (CAbstractScoreTrack* row : drums)
        if (auto* staff = static_cast<CDrumNotationTrack*>(row); staff->GetItemArray()) {
            // Marks the symbols of both voices for a new layout, since a new assignment can move
            // every note although no event has changed.
            staff->GetItemArray()->SetLayoutStale();
            if (CScoreItemArray* lower = staff->GetStaffItems(CDrumNotationTrack::kLowerVoice))
                lower->SetLayoutStale();
        }
    RefreshRows({0, std::max(song->GetSongEnd() - 1, 0)}, drums);
    Invalidate(TRUE);
}

// Repaints only the symbols of the listed events, for instance after a change of selection,
// without reading any staff anew. Events outside the visible ticks are skipped by searching the
// list, which is ordered by tick.
void CNotationView::RefreshEvents(const CEventList& events)
{
    if (!m_hWnd || events.empty())
        return;
    STickRange visible = GetVisibleTickRange();
    if (IsFolded()) {
        int firstSystem = 0, lastSystem = 0;
        GetVisibleSystems(firstSystem, lastSystem);
        visible = {GetSystemTicks(firstSystem).from, GetSystemTicks(lastSystem).to};
    }
    auto first = events.lower_bound(visible.from), last = events.upper_bound(visible.to);
    if (first == last) {
        // Nothing listed in view: a hairpin of the list may still reach into it.
        first = last = events.end();
        // The range runs from the first to the last spanned expression of the list, so other
        // events between them are looked at too; that costs a little time but changes nothing in
        // the result.
        for (auto it = events.begin(); it != events.end(); ++it)
            if (IsSpannedExpression(it->second)) {
                if (first == events.end())
                    first = it;
                last = std::next(it);
            }
    }
    SClientCanvas client(this);
    CScoreItemArray found(false);
    for (auto it = first; it != last; ++it) {
        auto* event = dynamic_cast<CMidiEvent*>(it->second);
        if (!event)
            continue;
        // A repeat is looked for on every staff, whichever track owns it; any other event only on
        // the staff of its own track.
        const bool repeat = event->GetType() == EET_REPEAT;
        for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows()) {
            auto* staff = dynamic_cast<CStaveNotationTrack*>(row);
            if (!staff || (!repeat && staff->GetTrackId() != event->GetOwnerId()))
                continue;
            // The array is used again for each staff and has to be emptied, or symbols of the
            // staff before would be invalidated a second time.
            found.RemoveAll();
            if (!staff->FindItemsOfEvent(event, found)) {
                // A tone has no symbol, only its label, which shows whether it is selected.
                if (!repeat && event->GetKind() == MEK_PROGRAM_CHANGE && staff->IsShowingToneNames()) {
                    CRect label = staff->GetToneLabelRect(client.canvas, event, staff->GetToneLabelText(event));
                    label.InflateRect(1, 1);
                    InvalidateLayoutRect(label, true);
                }
                continue;
            }
            for (const auto& [tick, item] : found)
                item->Invalidate(client.canvas, false);
        }
    }
}

// Makes all rows again and reads the whole song anew. The caret is hidden for that time and is set
// to the song's position only after the hold has ended, when the new places of the bars are known.
void CNotationView::RebuildAll()
{
    if (m_pCaret)
        m_pCaret->Hide();
    {
        // One pass once the rows are made again and their symbols rebuilt.
        CLayoutHold hold(*this);
        BuildLanes();
        if (m_pRowSet && GetSong()) {
            const STickRange all{0, std::max(GetSong()->GetSongEnd() - 1, 0)};
            RefreshRows(all, m_pRowSet->GetDisplayedRows());
        }
    }
    if (m_pCaret)
        m_pCaret->Show();
    if (CKivSong* song = GetSong())
        SetCaretTick(song->GetPosition(CSong::POS_CURRENT));
    Redraw(true);
}

// ---- Window life ----

void CNotationView::OnInitialUpdate()
{
    // The zoom is loaded before the base class sets the view up, so the first layout is already
    // made with it.
    LoadSettings();
    CKivMultiTrView::OnInitialUpdate();
    CKivSong* song = GetSong();
    // Without a current row the one of the song's active track is chosen.
    if (m_pRowSet && !m_pRowSet->GetCurrentRow() && song)
        m_pRowSet->SetCurrentRowOfTrack(song->GetActiveTrack());
    SetCaretTick(0);
    UpdateCaretBars();
    CheckVertZoomLimits(kZoomYStep);
    CheckHorzZoomLimits(kZoomXStep);
}

void CNotationView::OnDestroy()
{
    // Saved before the base class takes the window's things down.
    SaveSettings();
    CKivMultiTrView::OnDestroy();
}

void CNotationView::OnSize(UINT type, int cx, int cy)
{
    {
        // The pass folds the systems to the new width.
        CLayoutHold hold(*this);
        CKivMultiTrView::OnSize(type, cx, cy);
        if (IsFolded())
            DisableHorzBar();
    }
}

// ---- Scrolling ----

BOOL CNotationView::OnScroll(UINT code, UINT pos, BOOL doScroll)
{
    if (!IsFolded())
        return CKivMultiTrView::OnScroll(code, pos, doScroll);
    // Handles both directions of one scroll in the folded layout: the low byte of the code is the
    // horizontal request, the high byte the vertical one, and 0xFF means none in that direction.
    // Sideways a line is one bar and a page four, held between bar 0 and kLastBar.
    const CPoint orig(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    CSize diff(0, 0);
    const UINT horizontal = LOBYTE(code);
    if (horizontal != 0xFF) {
        int bar = GetFirstVisibleBar();
        switch (horizontal) {
        case SB_LINELEFT: bar = std::max(0, bar - 1); break;
        case SB_LINERIGHT: bar = std::min(kLastBar, bar + 1); break;
        case SB_PAGELEFT: bar = std::max(0, bar - 4); break;
        case SB_PAGERIGHT: bar = std::min(kLastBar, bar + 4); break;
        case SB_THUMBTRACK: bar = XToBar(int(ScrollRequest(SB_HORZ, SB_THUMBTRACK, orig.x))); break;
        case SB_LEFT: bar = 0; break;
        case SB_RIGHT: bar = kLastBar; break;
        default: break;
        }
        SetFirstVisibleBar(bar);
        diff.cx = GetBarX(bar) - orig.x;
    }
    const UINT vertical = HIBYTE(code);
    if (vertical != 0xFF) {
        long long y = ScrollRequest(SB_VERT, vertical, orig.y);
        // A page is a system: paging lands on a system's top.
        if ((vertical == SB_PAGEUP || vertical == SB_PAGEDOWN) && m_nSystemHeight > 0)
            y = y / m_nSystemHeight * m_nSystemHeight;
        // The distance is worked out in 64 bits and then limited, so an extreme request can't
        // overflow the int.
        diff.cy = int(std::clamp<long long>(y - orig.y, INT_MIN, INT_MAX));
    }
    const BOOL scrolled = OnScrollBy(diff, doScroll);
    if (scrolled && doScroll)
        UpdateWindow();
    DisableHorzBar();
    return scrolled;
}

// After a scroll the pass is requested, because bars that have come into view may not be
// interpreted yet. With doScroll false no pass is asked for.
BOOL CNotationView::OnScrollBy(CSize diff, BOOL doScroll)
{
    const BOOL scrolled = CKivMultiTrView::OnScrollBy(diff, doScroll);
    if (scrolled && m_hWnd && (IsFolded() || diff.cx != 0))
        Invalidate(FALSE);
    if (scrolled && doScroll)
        RequestLayout();
    return scrolled;
}

void CNotationView::ScrollContents(int dx, int dy)
{
    // Only a vertical move in the linear layout can shift the pixels already on the screen. Folded
    // systems each carry a ruler and move with it, and a sideways move changes the bars under the
    // header, so both are painted whole.
    if (dx != 0 || IsFolded()) {
        Invalidate(FALSE);
        return;
    }
    if (dy == 0)
        return;
    // The ruler stays where it is; the rows move under it.
    CRect client;
    GetClientRect(&client);
    client.top = kRulerHeight;
    ScrollWindow(0, dy, &client, &client);
}

// ---- The caret ----

int CNotationView::SetCaretTick(int tick, CDC* dc, const CRect* clip)
{
    if (!IsFolded() || m_systems.empty())
        return CKivMultiTrView::SetCaretTick(tick, dc, clip);
    // A tick in kLastBar or after it lies behind the last tick the systems show, so the caret
    // stops one tick before that bar.
    if (BarOfTick(tick) >= kLastBar)
        tick = BarStartTick(kLastBar) - 1;
    m_nCaretTick = tick;
    int top = 0, bottom = 0;
    GetCaretSpan(dc, top, bottom);
    CPoint at = TickToFoldedPoint(tick);
    at.y += top;
    // Touches the screen only if the caret's place or height differs. The height counts both end
    // rows: a span from 20 to 100 is 81 pixels. The caret is invalidated before and after the
    // move, once to clear the old place and once to draw the new one.
    if (m_pCaret && (m_pCaret->GetTop() != at || m_pCaret->GetBottom().y - m_pCaret->GetTop().y != bottom - top + 1)) {
        if (m_hWnd)
            m_pCaret->Invalidate();
        m_pCaret->SetPosition(at, bottom - top + 1);
        if (m_hWnd)
            m_pCaret->Invalidate();
    }
    UpdateLinkedMarks();
    return at.x;
}

// Sets the caret and scrolls to its system if the current row there is out of view; returns
// whether it scrolled. The caret is set even when the window is hidden, so it stands right when
// the window appears.
bool CNotationView::FollowTick(int tick)
{
    if (!IsFolded() || m_systems.empty())
        return CKivMultiTrView::FollowTick(tick);
    SetCaretTick(tick);
    if (!m_hWnd || !IsWindowVisible())
        return false;
    CPoint target = TickToFoldedPoint(tick);
    if (CAbstractScoreTrack* row = m_pRowSet ? m_pRowSet->GetCurrentRow() : nullptr)
        target.y += row->GetRect().top;
    const CPoint scroll = GetScrollPosition();
    if (target.y == scroll.y)
        return false;
    const CRect visible = GetClientLayoutRect();
    bool scrolled = false;
    if (target.y < visible.top || target.y >= visible.bottom) {
        // The current row of the tick's system comes to the top of the window. The folded layout
        // stays at x 0.
        ScrollToPosition(CPoint(0, target.y));
        Invalidate(FALSE);
        scrolled = true;
    }
    return scrolled;
}

CPoint CNotationView::GetCaretColumnTop(int spanTop) const
{
    CKivSong* song = GetSong();
    if (!IsFolded() || m_systems.empty() || !song)
        return CKivMultiTrView::GetCaretColumnTop(spanTop);
    // In the system of the song's position.
    const int s = std::max(0, SystemOfBar(BarOfTick(song->GetPosition(CSong::POS_CURRENT))));
    return CPoint(m_pCaret ? m_pCaret->GetTop().x : 0, s * m_nSystemHeight + spanTop);
}

// ---- Lanes: rows see linear points ----

bool CNotationView::LaneLButtonDown(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point)
{
    // A drag left over from an earlier press ends before the new one begins, or its frames would
    // stay and its rows would follow the wrong leader.
    EndToneDrags(dc);
    const CPoint rowPoint = ToRowPoint(point);
    if (!CKivMultiTrView::LaneLButtonDown(row, dc, flags, rowPoint))
        return false;
    auto* leader = dynamic_cast<CNotationTrack*>(row);
    const CEventList* others = leader && leader->IsToneDragging() ? leader->GetOtherToneEvents() : nullptr;
    if (!others || others->empty() || !m_pRowSet)
        return true;
    // The pressed row drops its own tones under the song's register the view opens at the drop.
    m_pToneLeader = leader;
    // The tones of the other tracks are sorted by owner, since every follower row may be given
    // only its own. A track without a notation row in the set is passed over, and its tones have
    // no row to move them.
    std::map<int, std::unique_ptr<CEventList>> byTrack;
    for (const auto& [tick, event] : *others) {
        auto& list = byTrack[event->GetOwnerId()];
        if (!list)
            list = std::make_unique<CEventList>(true);
        list->Add(event);
    }
    for (const auto& [id, list] : byTrack) {
        auto* follower = dynamic_cast<CNotationTrack*>(m_pRowSet->FindByTrackId(id));
        if (!follower || follower == leader)
            continue;
        follower->SetDragPoint(rowPoint);
        // Only rows that accepted the drag join the list, so each of them has a tone set as
        // pressed and reacts to the deltas and to the release.
        if (follower->BeginToneDrag(dc, *list, leader->GetPressedToneEvent()))
            m_coDraggedRows.push_back(follower);
    }
    return true;
}

bool CNotationView::LaneMouseMove(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point)
{
    // The rows that follow a tone drag are never driven themselves: the pointer is the leader's.
    if (m_pToneLeader && IsCoDragged(row))
        row = m_pToneLeader;
    auto* tones = dynamic_cast<CNotationTrack*>(row);
    const bool toneDrag = tones && tones->IsToneDragging();
    // A tone label follows the pointer's tick, in whichever system of the folded layout.
    const bool dragging = row && row->IsDragging() && !toneDrag;
    // A tone drag and plain moves get the point converted to the row's linear coordinates; any
    // other drag gets the point of the folded picture as it is.
    const bool taken = CKivMultiTrView::LaneMouseMove(row, dc, flags, dragging ? point : ToRowPoint(point));
    // The leader has been moved by the call above. Its delta is already snapped and limited for
    // the tones of all rows, so the followers take it over instead of working out their own.
    if (toneDrag && tones == m_pToneLeader)
        for (CNotationTrack* follower : m_coDraggedRows)
            follower->SetToneDragDelta(dc, m_pToneLeader->GetToneDragDelta());
    return taken;
}

bool CNotationView::LaneLButtonUp(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point)
{
    // A release on the leader drops the tones of all rows together. Any other release first ends
    // what tone drags are left and then goes to the row alone.
    if (row && row == m_pToneLeader)
        return DropToneDrags(dc, flags, point);
    EndToneDrags(dc);
    return CKivMultiTrView::LaneLButtonUp(row, dc, flags, ToRowPoint(point));
}

// Drops the tones of all dragged rows as one undo step. The rows move their own tones; the view
// opens the register beforehand, then gathers what was overwritten and submits it once.
bool CNotationView::DropToneDrags(CScoreCanvas& dc, UINT flags, CPoint point)
{
    // Leader and followers are taken out of the members first: the drops below send hints that may
    // rebuild the rows, and EndToneDrags must then find no drag to cancel.
    CNotationTrack* leader = std::exchange(m_pToneLeader, nullptr);
    std::vector<CNotationTrack*> rows{leader};
    rows.insert(rows.end(), m_coDraggedRows.begin(), m_coDraggedRows.end());
    m_coDraggedRows.clear();
    CKivDoc* doc = GetKivDoc();
    // Every tone lands before bar 999 or none moves; the song's register is opened before the
    // first one does.
    int delta = leader->GetToneDragDelta();
    std::unique_ptr<CStUndoRegisterSong> reg;
    if (delta != 0 && doc && leader->CheckToneDrop()) {
        reg = MakeSongRegister(*doc);
        if (!reg->IsPending())
            reg.reset();
    }
    // No change, a tone that doesn't fit and a register that can't be opened all end here: with a
    // delta of 0, each row's OnLButtonUp removes its frames and moves nothing.
    if (!reg)
        delta = 0;
    for (CNotationTrack* tones : rows)
        tones->SetToneDragDelta(dc, delta);
    const CPoint rowPoint = ToRowPoint(point);
    const bool result = CKivMultiTrView::LaneLButtonUp(leader, dc, flags, rowPoint);
    auto moved = std::make_unique<CEventList>();
    auto overwritten = std::make_unique<CEventList>();
    STickRange range{INT_MAX, INT_MIN};
    for (CNotationTrack* tones : rows) {
        // An earlier row's drop may have rebuilt the rows through its hint. The pointer is
        // therefore checked against the set before it is used, for the leader as well.
        if (!m_pRowSet || !m_pRowSet->IsOwned(tones))
            continue;
        if (tones != leader)
            tones->OnLButtonUp(dc, flags, rowPoint);
        if (CEventList* doomed = tones->GetOverwrittenToneEvents(); doomed && !doomed->empty()) {
            for (const auto& [tick, event] : *doomed)
                overwritten->Insert(event, tick);
            if (CEventList* landed = tones->GetMovedToneEvents())
                for (const auto& [tick, event] : *landed)
                    moved->Insert(event, tick);
            const STickRange span = tones->GetOverwriteRange();
            // The smallest range that covers the overwrites of all rows: 480 to 960 and 240 to 720
            // give 240 to 960. It keeps its start values, INT_MAX to INT_MIN, when nothing was
            // overwritten, and SubmitToneDrop then doesn't use it.
            range = {std::min(range.from, span.from), std::max(range.to, span.to)};
        }
        // The lists were only kept for this collection and must go now, or the next drop would
        // take their events in again.
        tones->ForgetMovedToneEvents();
        tones->ForgetOverwrittenToneEvents();
    }
    if (reg)
        CNotationTrack::SubmitToneDrop(*doc, std::move(moved), std::move(overwritten), range, std::move(reg));
    return result;
}

bool CNotationView::IsCoDragged(const CAbstractScoreTrack* row) const
{
    return row && std::find(m_coDraggedRows.begin(), m_coDraggedRows.end(), row) != m_coDraggedRows.end();
}

// Breaks off a drag on the leader and all followers without moving a tone. The members are emptied
// before any row is called, and rows the set no longer owns are left alone. Without a drag it does
// nothing.
void CNotationView::EndToneDrags(CScoreCanvas& dc)
{
    CNotationTrack* leader = std::exchange(m_pToneLeader, nullptr);
    std::vector<CNotationTrack*> rows = std::move(m_coDraggedRows);
    m_coDraggedRows.clear();
    if (leader)
        rows.push_back(leader);
    for (CNotationTrack* tones : rows)
        if (m_pRowSet && m_pRowSet->IsOwned(tones))
            tones->OnCancelMode(dc, CPoint(0, 0));
}

void CNotationView::CancelRowDrag()
{
    // The pressed row is forgotten before it is told, and it is told only if the set still owns
    // it. Releasing the capture comes last, and only when this window holds it.
    CAbstractScoreTrack* row = std::exchange(m_pPressedRow, nullptr);
    if (m_hWnd) {
        SClientCanvas client(this);
        if (row && m_pRowSet && m_pRowSet->IsOwned(row))
            LaneCancelMode(row, client.canvas, CPoint(0, 0));
        EndToneDrags(client.canvas);
    }
    if (GetCapture() == this)
        ReleaseCapture();
}

bool CNotationView::LaneLButtonDblClk(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point)
{
    return CKivMultiTrView::LaneLButtonDblClk(row, dc, flags, ToRowPoint(point));
}

bool CNotationView::LaneCancelMode(CAbstractScoreTrack* row, CScoreCanvas& dc, CPoint point)
{
    // A tone drag over several staves ends on all of them at once.
    if (row && (row == m_pToneLeader || IsCoDragged(row))) {
        EndToneDrags(dc);
        return true;
    }
    return CKivMultiTrView::LaneCancelMode(row, dc, ToRowPoint(point));
}

bool CNotationView::LaneSetCursor(CAbstractScoreTrack* row, CScoreCanvas& dc, CPoint point)
{
    return CKivMultiTrView::LaneSetCursor(row, dc, ToRowPoint(point));
}

bool CNotationView::LaneToolTipText(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point, CString& text)
{
    // The point is passed on unconverted, because GetToolTipText has already turned it into the
    // row's coordinates; converting it twice would shift it by a system.
    return CKivMultiTrView::LaneToolTipText(row, dc, flags, point, text);
}

// In the folded layout the row under the point is asked as if it stood in the first system, with
// its user values set for the system really pointed at. Over the header of a conductor lane there
// is no text.
bool CNotationView::GetToolTipText(UINT flags, int layoutX, int layoutY, CString& text)
{
    if (!IsFolded())
        return CKivMultiTrView::GetToolTipText(flags, layoutX, layoutY, text);
    text.Empty();
    if (m_systems.empty() || !m_hWnd)
        return false;
    const CPoint point(layoutX, layoutY);
    SClientCanvas client(this);
    CAbstractScoreTrack* row = HitLane(client.canvas, point);
    if (!row)
        return false;
    const int s = SystemAtY(layoutY);
    CPoint asked;
    if (LayoutToClient(point).x < GetHeaderWidth()) {
        if (row->GetTrack() && IsConductorLaneKind(row->GetTrack()->GetKind()))
            return false;
        // The header of a system: the row's header at its place in the first system.
        row->SetUserValue((m_systems[size_t(s)].firstBar << 16) | 2);
        asked = CPoint(LayoutToClient(point).x, layoutY - s * m_nSystemHeight);
    } else {
        asked = FoldedToLinear(point);
    }
    // User value 2 belongs to the layout pass, so it is changed only for this question and put
    // back afterwards.
    const int saved = row->GetUserValue2();
    row->SetUserValue2(GetSystemTicks(s).from);
    const bool got = LaneToolTipText(row, client.canvas, flags, asked, text);
    row->SetUserValue2(saved);
    if (m_pRowSet->IsOwned(row))
        row->SetUserValue(0);
    if (!got)
        text.Empty();
    return got;
}

BOOL CNotationView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CKivDoc* doc = GetKivDoc();
    // While the player runs the rows are not asked, so no cursor promises an edit that can't be
    // made then.
    if (doc && doc->IsBusy(CKivDoc::BUSY_PLAYING)) {
        SetCursor(LoadStandardCursor(StdCursor::Arrow));
        return TRUE;
    }
    // During a capture the rows are not asked either, and the cursor of the drag is not replaced
    // on the way over other rows.
    if (hitTest == HTCLIENT && m_pRowSet && GetCapture() != this) {
        CPoint cursor;
        GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        const CPoint layout = ClientToLayout(cursor);
        SClientCanvas client(this);
        if (CAbstractScoreTrack* row = HitLane(client.canvas, layout); row && LaneSetCursor(row, client.canvas, layout))
            return TRUE;
    }
    return CKivMultiTrView::OnSetCursor(wnd, hitTest, message);
}

// ---- Player notices and update hints ----

LRESULT CNotationView::OnScorePlayerNotify(WPARAM code, LPARAM value)
{
    if (!GetKivDoc())
        return 0;
    // The base class handles the notice first; the zoom limits, caret and scroll bar below are set
    // after it, so what is set here is what stays.
    const LRESULT result = OnPlayerNotify(code, value);
    if (code == PLAYER_NOTIFY_STARTED) {
        EndLaneEdit();
        // Both zoom pairs are off while the player runs.
        CheckVertZoomLimits(0);
        CheckHorzZoomLimits(0);
        if (CAbstractScoreTrack* hover = m_pHoverRow) {
            // The hover is cleared before the row is called, so nothing that runs inside the call
            // takes the row as hovered.
            m_pHoverRow = nullptr;
            SClientCanvas client(this);
            LaneCancelMode(hover, client.canvas, CPoint(0, 0));
        }
        if (m_pCaret)
            m_pCaret->Show();
    } else if (code == PLAYER_NOTIFY_STOPPED) {
        // Within the limits again: the steps show which button stands at a limit.
        CheckVertZoomLimits(kZoomYStep);
        CheckHorzZoomLimits(kZoomXStep);
    }
    if (IsFolded())
        DisableHorzBar();
    return result;
}

void CNotationView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    // Hints this view sent itself are ignored: the sender has to refresh on its own before it
    // tells the others, as InsertKeySignature does.
    if (sender == this || !m_pRowSet || !GetSong())
        return;
    const CHintParam param(hint);
    switch (param.code) {
    case KIVHINT_GENERAL:
        Invalidate(TRUE);
        return;
    case KIVHINT_STAFF_LAYOUT:
    case KIVHINT_DISPLAY_ORDER:
        BuildLanes();
        Invalidate(FALSE);
        return;
    case KIVHINT_LYRIC_LINES:
        BuildLanes();
        Redraw(true);
        return;
    case KIVHINT_EDIT_TOOL:
        // A floating symbol or a drag of the tool before ends with it.
        if (m_hWnd) {
            SClientCanvas client(this);
            for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows())
                if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row))
                    staff->OnCancelMode(client.canvas, CPoint(0, 0));
        }
        ClearSelection();
        Invalidate(TRUE);
        // The pencil's symbol floats under the mouse at once, not at its next move.
        if (param.track == EDIT_TOOL_PENCIL && m_hWnd && GetFocus() == this)
            ShowPencilUnderCursor();
        return;
    case KIVHINT_INPUT_METHOD:
        SetInputMethod(param.track);
        return;
    case KIVHINT_GRID:
    case KIVHINT_MIDI_PORTS:
        Invalidate(TRUE);
        return;
    case KIVHINT_EVENTS:
    case KIVHINT_EVENTS_DELETED:
        // A hint without a tick range object is dropped, as there would be nothing to say which
        // ticks to read anew.
        if (auto* range = dynamic_cast<CUpdateHintTickRange*>(hintObject))
            OnTickRangeHint(param, *range);
        return;
    case KIVHINT_SELECTION:
        if (auto* list = dynamic_cast<CUpdateHintEventList*>(hintObject); list && list->events)
            RefreshEvents(*list->events);
        return;
    case KIVHINT_BLINK:
        ClearSelection();
        Invalidate(TRUE);
        if (auto* list = dynamic_cast<CUpdateHintEventList*>(hintObject); list && list->events)
            RefreshEvents(*list->events);
        return;
    case KIVHINT_BARS:
    case KIVHINT_KEY_SIGNATURE:
        RebuildAll();
        return;
    case KIVHINT_BAR_WIDTHS: return;  // the score keeps its own bar layout
    case KIVHINT_DRUM_ASSIGN:
        OnDrumAssignHint(dynamic_cast<CUpdateHintDrumAssign*>(hintObject));
        return;
    case KIVHINT_TAB_POSITION:
        OnTabModeHint(param.track);
        return;
    default: break;
    }
    // One pass once the folded systems follow the rows' new heights too.
    CLayoutHold hold(*this);
    CKivMultiTrView::OnUpdate(sender, hint, hintObject);
    if (param.code == KIVHINT_SCORE_HEIGHTS && dynamic_cast<CUpdateHintResizeScoreHeight*>(hintObject))
        RequestLayout();
}

// ---- The pencil and the input method ----

namespace {

// Whether a MIDI track of the song holds a stored rest (a rest event of the score).
bool SongHasStoredRests(CKivSong& song)
{
    // Goes through the parts of every MIDI track and stops at the first rest, so the whole song is
    // read only when there is none.
    std::vector<int> ids;
    song.GetTrackIds(ids, false);
    for (int id : ids)
        if (auto* track = dynamic_cast<CMidiTrack*>(song.FindTrack(id)))
            for (const auto& [start, part] : track->GetParts())
                for (const auto& entry : part->GetEvents())
                    if (auto* event = dynamic_cast<const CMidiEvent*>(entry.second); event && event->GetKind() == MEK_REST)
                        return true;
    return false;
}

}  // namespace

// Returns the staff under the mouse, or null over anything else. The point comes back in the row's
// own linear coordinates; it is left untouched when there is no window or no rows.
CStaveNotationTrack* CNotationView::StaffUnderCursor(CPoint& layout)
{
    if (!m_hWnd || !m_pRowSet)
        return nullptr;
    CPoint point;
    GetCursorPos(&point);
    ScreenToClient(&point);
    layout = ClientToLayout(point);
    SClientCanvas client(this);
    auto* staff = dynamic_cast<CStaveNotationTrack*>(HitLane(client.canvas, layout));
    // Converted only after the hit test, which needs the point of the folded picture to find the
    // system.
    layout = ToRowPoint(layout);
    return staff;
}

void CNotationView::ShowPencilUnderCursor()
{
    CPoint layout;
    if (CStaveNotationTrack* staff = StaffUnderCursor(layout)) {
        SClientCanvas client(this);
        staff->TrackerButton(client.canvas, true, layout);
    }
}

// The point passed in is not used: the row that the mouse last hovered over knows where its symbol
// floats.
void CNotationView::RefreshPencilFeedback(CPoint)
{
    // The staff under the mouse renews its symbol where the old one floated.
    if (auto* staff = dynamic_cast<CStaveNotationTrack*>(m_pHoverRow); staff && m_hWnd) {
        SClientCanvas client(this);
        staff->RenewInputSymbol(client.canvas);
    }
}

void CNotationView::SetInputMethod(int method)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!doc || !song || !m_pRowSet || !m_hWnd)
        return;
    CWaitCursor wait;
    {
        SClientCanvas client(this);
        // Only taking stored rests out changes the song: one step of the whole song then.
        std::unique_ptr<CStUndoRegister> reg;
        // The register has to be open before the rows take the new method, because that is when
        // the rests go. Without stored rests, or for method 0, the song is neither recorded nor
        // marked as modified.
        if (method != 0 && SongHasStoredRests(*song))
            reg = MakeSongRegister(*doc);
        m_pRowSet->SetInputMethod(client.canvas, method);
        if (reg) {
            // Ends the undo step here, before the song is marked as modified and the rows are read
            // again.
            reg.reset();
            doc->SetModifiedFlag(TRUE);
        }
    }
    std::vector<int> ids{KIVHINT_ALL_TRACKS};
    CUpdateHintTickRange hint(ids, STickRange{0, song->GetSongEnd()});
    // Calls this view's own handler directly, so all rows are read anew here without a hint going
    // round to the other views.
    OnTickRangeHint(CHintParam(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), hint);
}

void CNotationView::OnContextMenu(CWnd* wnd, CPoint screenPoint)
{
    CKivDoc* doc = GetKivDoc();
    if (!doc)
        return;
    if (!doc->ShowEditContextMenu(this, screenPoint.x, screenPoint.y) && m_pHoverRow) {
        // The arrow comes: the floating symbol goes now, not when the mouse next moves.
        CAbstractScoreTrack* hover = m_pHoverRow;
        m_pHoverRow = nullptr;
        SClientCanvas client(this);
        LaneCancelMode(hover, client.canvas, CPoint(0, 0));
    }
}

// Asks for a key and sets it at the tick as one step of the whole song. Nothing happens when the
// dialog is cancelled or gives back the same key, nor for a track that is no MIDI track or a song
// without a key signature track.
void CNotationView::InsertKeySignature(CTrack* track, int tick, int key)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!doc || !song || !song->GetKeySigTrack() || !dynamic_cast<CMidiTrack*>(track))
        return;
    CDialogService* dialogs = doc->GetDialogService();
    const CKeySigEvent* current = CKeySigTrack::GetEventAt(tick);
    // A minor key stays minor: the dialog chooses the accidentals only.
    const bool minor = current && current->IsMinor();
    int chosen = key;
    if (!dialogs || !dialogs->ChooseKeySignature(this, chosen, minor) || chosen == key)
        return;
    {
        // The register ends with this block, so the key and the new song end lie in the same step,
        // and the views are updated only after it is closed.
        const auto reg = MakeSongRegister(*doc, KIVHINT_KEY_SIGNATURE);
        GetKeySigMap().SetKeySig(tick, chosen, minor);
        song->UpdateEnd(false);
    }
    doc->SetModifiedFlag(TRUE);
    // This view rebuilds itself here because OnUpdate ignores hints it has sent; the call below
    // reaches the other views.
    RebuildAll();
    doc->UpdateViews(this, MakeHint(KIVHINT_KEY_SIGNATURE, KIVHINT_ALL_TRACKS));
}
