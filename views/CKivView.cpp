// CKivView's geometry: bar layout, tick and x conversions, snapping, coordinates and fonts.
#include "CKivView.h"

#include "CBarIterator.h"
#include "CBeatMap.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CDCObjectGuard.h"
#include "CKeySigMap.h"
#include "CKeySigTrack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CKivViewGridDrawer.h"
#include "MidiMessages.h"
#include "NotationGlyphs.h"
#include "CScale.h"
#include "CViewMetrics.h"
#include "CWinApp.h"
#include "CWndNotifyTarget.h"
#include "KeyState.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>
#include <optional>

namespace {

// Positions are computed in 64 bits; a result outside the int range is held at its end instead of
// wrapping to the other sign.
int Saturate(long long value) { return int(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// The score font's character height by the vertical zoom's index.
constexpr int kScoreFontHeights[6] = {44, 66, 86, 108, 128, 148};
// How far PrepareScoreFont grows the font looking for a staff unit that is a multiple of 8: a
// font whose glyphs grow less than a pixel in twenty has no such size near, and keeps its own.
constexpr int kMaxFontGrowth = 64;

}  // namespace

// Kinds 1 to 4 halve from 480 to 60 ticks. Kinds 5 to 7 are two thirds of kinds 1 to 3, as in
// triplets: 480 * 2 / 3 = 320. Any other kind gives 0, no grid.
int CKivView::GridKindTicks(int kind)
{
    switch (kind) {
    case 1: return 480;
    case 2: return 240;
    case 3: return 120;
    case 4: return 60;
    case 5: return 320;
    case 6: return 160;
    case 7: return 80;
    default: return 0;
    }
}

// The view starts on its own layout, so m_pLayout is not null even before a shared layout is set.
CKivView::CKivView() : m_pLayout(&m_ownLayout)
{
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CKivView::OnPlayerNotify);
}

CKivView::~CKivView()
{
    // A shared layout outlives this view and would go on notifying a destroyed object if the view
    // stayed on its list.
    if (m_pLayout != &m_ownLayout)
        m_pLayout->RemoveListener(this);
}

// ---- The bar layout ----

void CKivView::SetBarLayout(CBarLayout* layout)
{
    // Null means going back to the view's own layout, which has no listener registered by this
    // view.
    if (!layout)
        layout = &m_ownLayout;
    // Returning here keeps the view from being registered twice with one layout. A real switch
    // does not lay out or repaint anything; that is left to the caller.
    if (layout == m_pLayout)
        return;
    if (m_pLayout != &m_ownLayout)
        m_pLayout->RemoveListener(this);
    m_pLayout = layout;
    if (m_pLayout != &m_ownLayout)
        m_pLayout->AddListener(this);
}

void CKivView::OnBarLayoutGone()
{
    // The window's layout goes first (its owner died before this pane): keep a copy of nothing,
    // this pane is on its way out too.
    m_pLayout = &m_ownLayout;
}

void CKivView::OnBarLayoutChanged(int)
{
    if (!m_hWnd)
        return;
    // The total size follows from the bar positions, so it is set again after a change. One
    // horizontal line step is as wide as the first bar.
    SetScrollSizes(MM_TEXT, GetLayoutSize(), CSize(0, 0), CSize(GetBarWidth(0), 0));
    Invalidate(TRUE);
}

CKivDoc* CKivView::GetKivDoc() const { return dynamic_cast<CKivDoc*>(GetDocument()); }

CKivSong* CKivView::GetSong() const
{
    CKivDoc* doc = GetKivDoc();
    return doc ? doc->GetSong() : nullptr;
}

CViewMetrics& CKivView::GetMetrics() const { return m_pMetrics ? *m_pMetrics : GetViewMetrics(); }

// ---- Beat map ----

int CKivView::BarOfTick(int tick)
{
    // Negative ticks count as tick 0 and thus belong to bar 0.
    int measure = 0, beat = 0, inBeat = 0;
    CBeatMap::GetGlobal()->TickToMBT(std::max(tick, 0), measure, beat, inBeat);
    return measure;
}

int CKivView::BarStartTick(int bar) { return CBeatMap::GetGlobal()->MeasureToTick(bar, 0, 0); }

int CKivView::BarLengthAt(int tick)
{
    int numerator = 4, denominator = 4;
    CBeatMap::GetGlobal()->GetBeatAt(std::max(tick, 0), numerator, denominator);
    // The length is used as a divisor in TickToX, so it is held at 1 or more.
    return std::max(1, numerator * CBeatMap::GetTicksPerBeat(denominator));
}

// ---- Time axis ----

int CKivView::UsableWidth(int bar, int& left) const
{
    // What remains between the margins is the space ticks are spread over. XToTick divides by it,
    // so margins that fill the whole bar still leave 1 pixel.
    int right = 0;
    GetBarMargins(nullptr, bar, left, right);
    return std::max(1, m_pLayout->Width(bar) - left - right);
}

// Places a tick in proportion within its bar, measured from the start of the bars; callers add
// GetOrigin().x for layout coordinates. For a bar at x 500 with a left margin of 20, a usable
// width of 400 and 1920 ticks, the tick 480 into it lies at 500 + 20 + 400 * 480 / 1920 = 620.
int CKivView::TickToX(int tick) const
{
    const int bar = BarOfTick(tick);
    const long long length = BarLengthAt(tick);
    if (bar >= kBars) {
        // Past the layout: bars as wide as bar 999, without margins, from its end on.
        const long long start = BarStartTick(kBars);
        return Saturate(GetBarX(kBars) + m_pLayout->Width(kLastBar) * ((long long)tick - start) / length);
    }
    int left = 0;
    const long long usable = UsableWidth(bar, left);
    return Saturate((long long)GetBarX(bar) + left + usable * ((long long)tick - BarStartTick(bar)) / length);
}

// The reverse of TickToX within the bars: x 620 in the same bar gives d = 100 and 1920 * 100 / 400
// = 480 ticks after its start. Division rounds down, so a round trip may lose a tick. At or beyond
// the end of the last bar the result stays at the end tick.
int CKivView::XToTick(int x) const
{
    if (x >= GetBarX(kBars))
        return BarStartTick(kBars);
    const int bar = XToBar(x);
    const long long start = BarStartTick(bar);
    const long long length = BarLengthAt(int(start));
    int left = 0;
    const long long usable = UsableWidth(bar, left);
    // A point in the left margin counts as the start of the bar, one in the right margin as its
    // end, which is the start of the next bar.
    const long long d = std::clamp<long long>((long long)x - GetBarX(bar) - left, 0, usable);
    return Saturate(start + length * d / usable);
}

int CKivView::XToSnappedTick(int x) const
{
    return CBeatMap::GetGlobal()->SnapNearest(XToTick(x), GetGridTicks(true));
}

int CKivView::TickToSnappedX(int tick) const
{
    return TickToX(CBeatMap::GetGlobal()->SnapNearest(tick, GetGridTicks(true)));
}

int CKivView::XToBar(int x) const
{
    if (x >= GetBarX(kBars))
        return kBars;
    // The starts grow with the bar: the last one at or before x.
    const auto& starts = m_pLayout->Starts();
    // upper_bound finds the first start beyond x, and the bar before it is the one wanted. With
    // starts 0, 100 and 250, x 100 finds index 2 and gives bar 1. An x left of the first start
    // would give -1 and is held at 0.
    auto it = std::upper_bound(starts.begin(), starts.end(), x);
    return std::max(0, int(it - starts.begin()) - 1);
}

int CKivView::GetBarX(int bar) const
{
    if (bar <= 0)
        return m_pLayout->Start(0);
    // kBars is accepted as the position just past the last bar, computed from that bar's start and
    // width because it has no start of its own to read here.
    if (bar >= kBars)
        return Saturate((long long)m_pLayout->Start(kLastBar) + m_pLayout->Width(kLastBar));
    return m_pLayout->Start(bar);
}

int CKivView::GetBarScreenX(int bar) const
{
    if (bar < 0 || bar > kBars)
        return -1;
    return GetBarX(bar) + GetOrigin().x;
}

int CKivView::GetBarScrollX(int bar) const
{
    bar = std::clamp(bar, 0, kLastBar);
    int left = 0, right = 0, firstLeft = 0;
    GetBarMargins(nullptr, bar, left, right);
    GetBarMargins(nullptr, 0, firstLeft, right);
    // Scrolling here puts the bar's first tick where bar 0 shows its own when unscrolled. With
    // start 1000, left margin 60 and a first margin of 20 the result is 1040, so the music at 1060
    // appears at 20.
    return m_pLayout->Start(bar) + left - firstLeft;
}

void CKivView::GetBarMargins(CDC*, int bar, int& left, int& right) const
{
    if (bar < 0 || bar >= kBars) {
        left = right = 0;
        return;
    }
    left = m_pLayout->LeftMargin(bar);
    right = m_pLayout->RightMargin(bar);
}

void CKivView::GetBarMarginsAtTick(CDC* dc, int tick, int& left, int& right) const
{
    GetBarMargins(dc, BarOfTick(tick), left, right);
}

int CKivView::GetBarLeftMarginAtTick(CDC* dc, int tick) const
{
    int left = 0, right = 0;
    GetBarMarginsAtTick(dc, tick, left, right);
    return left;
}

int CKivView::GetFirstBarLeftMargin() const
{
    int left = 0, right = 0;
    GetBarMargins(nullptr, 0, left, right);
    return left;
}

// Layout points include the origin's offset, which the tick conversion does not know, so it is
// taken off first.
int CKivView::PointToTick(CPoint layout) const { return XToTick(layout.x - GetOrigin().x); }

int CKivView::PointToSnappedTick(CPoint layout) const
{
    return CBeatMap::GetGlobal()->SnapNearest(PointToTick(layout), GetGridTicks(true));
}

int CKivView::SnapX(int layoutX) const
{
    const int origin = GetOrigin().x;
    return origin + TickToX(CBeatMap::GetGlobal()->SnapNearest(XToTick(layoutX - origin), GetGridTicks(true)));
}

int CKivView::GetGridTicks(bool forSnap) const
{
    CKivDoc* doc = GetKivDoc();
    // Without a document snapping falls back to kind 1, 480 ticks, while the shown grid falls back
    // to none.
    if (!doc)
        return GridKindTicks(forSnap ? 1 : 0);
    return GridKindTicks(forSnap ? doc->GetGridSnap() : doc->GetGridShown());
}

// ---- Layout ----

BOOL CKivView::LayoutBars(CDC* dc, int bars)
{
    CBeatMap* beatMap = CBeatMap::GetGlobal();
    // The font the view lays out with now (a print job's its own).
    CFont* scoreFont = GetScoreFont();
    // The font comes first because the glyph widths measured below depend on it. This call also
    // sets m_nRowHeight, and does so even when the layout is disabled and the function returns
    // early.
    PrepareScoreFont(dc, *scoreFont);
    CDCObjectGuard font(dc, dc->SelectObject(scoreFont));
    PrepareScoreDC(dc);
    // On screen a unit is a fixed 10 pixels; in print it is taken from a glyph's width, so the
    // bars scale with the printer's resolution.
    const int unit = dc->IsPrinting() ? GetMetrics().GetGlyphWidth(dc, 67) * 30 / 72 : 10;
    const int room = 2 * unit;
    const int zoom = m_zoom.cx * 70 / 100;
    // A disabled layout keeps its widths, margins and starts; CKivMultiTrView::OnZoom uses this
    // for vertical steps.
    if (!m_pLayout->IsEnabled())
        return TRUE;
    m_nBarLeadRoom = room;
    bars = std::clamp(bars, 0, kBars);
    for (int i = 0; i < bars; ++i) {
        int numerator = 4, denominator = 4;
        beatMap->GetBeatAt(BarStartTick(i), numerator, denominator);
        // At zoom 100 the scaled value is 70, so a 4/4 bar has 70 * 4 / 4 = 70 units of 10 pixels
        // plus a lead room of 20, 720 in all. For 3/4 the division gives 52, hence 540.
        m_pLayout->Width(i) = CalcBarWidth(zoom, numerator, denominator, unit, room);
        m_pLayout->LeftMargin(i) = room;
        m_pLayout->RightMargin(i) = 0;
    }
    m_pLayout->SetZoomX(m_zoom.cx);
    // This adds to the widths and margins, so it has to follow the loop that sets them afresh. The
    // starts come last, since they depend on the final widths.
    AddSignatureRoom(dc, true);
    m_pLayout->SettleWidths();
    RebuildBarPositions();
    return TRUE;
}

int CKivView::CalcBarWidth(int zoom, int numerator, int denominator, int unit, int base) const
{
    // The product is taken before the division to keep precision, and a denominator of 0 counts as
    // 1. Short bars are held at kMinBarWidth.
    const long long beats = (long long)zoom * numerator / std::max(denominator, 1);
    return Saturate(std::max<long long>(kMinBarWidth, base + unit * beats));
}

void CKivView::AddSignatureRoom(CDC* dc, bool withKeyRoom)
{
    CViewMetrics& metrics = GetMetrics();
    const int glyph = metrics.GetGlyphWidth(dc, 124);
    const int digits = GetDigitWidth(dc) * (dc && dc->IsPrinting() ? 6 : 2);
    const CBeatMap* beatMap = CBeatMap::GetGlobal();
    bool seen = false;
    int lastNumerator = 0, lastDenominator = 0;
    for (const auto& [end, event] : *beatMap) {
        const int measure = event->GetMeasureIndex();
        if (measure < 0)
            continue;
        // A signature equal to the one before it gets no extra room.
        if (seen && event->GetNumerator() == lastNumerator && event->GetDenominator() == lastDenominator)
            continue;
        // Bar 0 gets no room here, but its signature is still remembered below, so that a later
        // bar is compared with it.
        if (measure >= 1 && measure <= kLastBar) {
            m_pLayout->Width(measure) += digits;
            // The margin grows by three glyph widths more than the bar, which come out of the
            // space for the notes. With digits 16 and glyph 5 the bar gains 16 and the margin 31.
            m_pLayout->LeftMargin(measure) += digits + 3 * glyph;
        }
        seen = true;
        lastNumerator = event->GetNumerator();
        lastDenominator = event->GetDenominator();
    }
    CKivSong* song = GetSong();
    if (!song || !song->GetKeySigTrack() || beatMap->empty())
        return;
    CScale previous;
    bool havePrevious = false;
    for (const auto& [end, event] : GetKeySigMap()) {
        const int tick = event->GetTick();
        if (tick < 0)
            continue;
        const int bar = BarOfTick(tick);
        if (bar < 0 || bar > kLastBar)
            continue;
        CScale scale;
        CKeySigTrack::ToScale(event, scale);
        // A key without accidentals after one with them shows the naturals that cancel them.
        const CScale& shown = scale.GetAccidentals() == 0 && havePrevious && previous.GetAccidentals() != 0 ? previous : scale;
        const int room = metrics.GetKeySignatureWidth(dc, shown) + 6;
        // Without withKeyRoom the margin still grows but the bar does not, so the key signature
        // takes its room from the notes.
        if (withKeyRoom)
            m_pLayout->Width(bar) += room;
        if (m_pLayout->LeftMargin(bar) == 0)
            m_pLayout->LeftMargin(bar) = 3 * glyph;
        m_pLayout->LeftMargin(bar) += room;
        // The key itself is remembered, not the one shown. After a key with sharps, a first key
        // without accidentals gets room for the naturals and a second one in a row does not.
        previous = scale;
        havePrevious = true;
    }
}

int CKivView::RebuildBarPositions() { return m_pLayout->RebuildStarts(); }

void CKivView::PrepareScoreFont(CDC* dc, CFont& font)
{
    CViewMetrics& metrics = GetMetrics();
    // The vertical zoom picks the starting height: 100 / 20 - 2 = 3 gives 108. Zooms outside the
    // table use its first or last entry.
    const int first = kScoreFontHeights[std::clamp(m_zoom.cy / 20 - 2, 0, 5)];
    // Each call recreates the font at the given height, so the caller's font is left at whatever
    // height was tried last. The guard puts the old font back on return, since GDI must not delete
    // a font that is still selected when the next try replaces it.
    auto unitAt = [&](int height) {
        metrics.CreateScoreFont(font, height);
        CDCObjectGuard guard(dc, dc->SelectObject(&font));
        return UnitsToPixels(NotationGlyphs().staffHeight, metrics.MeasureGlyphHeight(dc, 64));
    };
    int height = first;
    int unit = unitAt(height);
    while (unit % 8 != 0 && height < first + kMaxFontGrowth)
        unit = unitAt(++height);
    // The search ended without a multiple of 8, so the font is made once more at its first height;
    // otherwise it would stay at the largest one tried.
    if (unit % 8 != 0)
        unit = unitAt(first);
    m_nRowHeight = unit;
}

// Zoom 100 gives a height of 44. PrepareScoreFont writes the same field from the measured font, so
// whichever runs last decides the row height.
void CKivView::CalcLaneHeight() { m_nRowHeight = m_zoom.cy * 44 / 100; }

BOOL CKivView::Relayout(int bars)
{
    {
        // Text can be measured without a window through a memory context compatible with the
        // screen. The inner block releases the context before the scroll sizes and the bars are
        // updated.
        std::optional<CClientDC> client;
        CDC memory;
        CDC* dc = &memory;
        if (m_hWnd) {
            client.emplace(this);
            dc = &*client;
        } else {
            memory.CreateCompatibleDC(nullptr);
        }
        LayoutBars(dc, bars);
    }
    SetScrollSizes(MM_TEXT, GetLayoutSize(), CSize(0, 0), CSize(GetBarWidth(0), 0));
    UpdateBars();
    // The other views on a shared layout learn of the change here. SetBarWidth passes a bar's
    // index in the second place; -1 names no single bar.
    m_pLayout->Announce(this, -1);
    return TRUE;
}

// The zoom is taken as given, so callers must keep it within the limits.
void CKivView::SetZoom(CSize zoom)
{
    m_zoom = zoom;
    Relayout(kBars);
}

CSize CKivView::ReadZoomSetting(const char* section, const char* entry, CSize low, CSize high, CSize defaults)
{
    // Holding Shift and Ctrl while the setting is read ignores the stored zoom; a negative
    // GetKeyState means the key is down.
    if (GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) < 0)
        return defaults;
    CWinApp* app = AfxGetApp();
    std::vector<BYTE> bytes;
    // The entry must be exactly two 32-bit numbers; a missing entry or one of another size gives
    // the defaults.
    if (!app || !app->GetProfileBinary(section, entry, bytes) || bytes.size() != 8)
        return defaults;
    auto value = [&](size_t at) {
        // The bytes are joined lowest first, whatever the machine's own order, and the cast brings
        // back a negative sign. WriteZoomSetting must keep the same order. The values are then
        // clamped, so an odd entry cannot set a zoom outside the limits.
        return std::int32_t(std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
                            std::uint32_t(bytes[at + 3]) << 24);
    };
    return CSize(std::clamp(int(value(0)), low.cx, high.cx), std::clamp(int(value(4)), low.cy, high.cy));
}

void CKivView::WriteZoomSetting(const char* section, const char* entry, CSize zoom)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    BYTE bytes[8];
    for (int i = 0; i < 4; ++i) {
        // The width fills bytes 0 to 3 and the height bytes 4 to 7, lowest first: 300 is stored as
        // 44, 1, 0, 0, since 256 + 44 = 300.
        bytes[i] = BYTE(std::uint32_t(zoom.cx) >> (8 * i));
        bytes[4 + i] = BYTE(std::uint32_t(zoom.cy) >> (8 * i));
    }
    app->WriteProfileBinary(section, entry, bytes, 8);
}

CSize CKivView::GetLayoutSize(CDC*) const
{
    // The bars end at GetBarX(kBars), counted without the header, so the header's width is added.
    return CSize(GetBarX(kBars) + GetHeaderWidth(), GetTrackCount() * m_nRowHeight);
}

int CKivView::GetTrackCount() const
{
    CKivDoc* doc = GetKivDoc();
    CTrackList* tracks = doc ? doc->GetTracks() : nullptr;
    return tracks ? int(tracks->size()) : 0;
}

void CKivView::OnBarWidthsChanged(int, int)
{
    SetScrollSizes(MM_TEXT, GetLayoutSize(), CSize(0, 0), CSize(GetBarWidth(0), 0));
    Invalidate(TRUE);
}

int CKivView::GetBarWidth(int bar) const { return m_pLayout->Width(std::clamp(bar, 0, kLastBar)); }

void CKivView::SetBarWidth(int bar, int width)
{
    if (bar < 0 || bar > kLastBar)
        return;
    int left = 0, right = 0;
    GetBarMargins(nullptr, bar, left, right);
    // The width may not fall below the margins plus 1 pixel, so the bar keeps some space for its
    // ticks.
    m_pLayout->SetNaturalWidth(bar, std::max(width, left + right + 1));
    // The starts are rebuilt before the announcement, because listeners compute their scroll size
    // from them.
    RebuildBarPositions();
    m_pLayout->Announce(this, bar);
}

// ---- Coordinates and visible ranges ----

CPoint CKivView::LayoutToClient(CPoint p) const { return p - GetDeviceScrollPosition(); }

CRect CKivView::LayoutRectToClient(CRect r) const
{
    CPoint scroll = GetScrollPosition();
    r.OffsetRect(-scroll.x, -scroll.y);
    return r;
}

CPoint CKivView::ClientToLayout(CPoint p) const { return p + GetDeviceScrollPosition(); }

CRect CKivView::ClientRectToLayout(CRect r) const
{
    r.OffsetRect(GetDeviceScrollPosition());
    return r;
}

CRect CKivView::GetClientLayoutRect() const
{
    CRect client;
    GetClientRect(&client);
    return ClientRectToLayout(client);
}

STickRange CKivView::RectToTickRange(const CRect& layout, bool clampToSongEnd) const
{
    const int origin = GetOrigin().x;
    STickRange range;
    // The rectangle may be given with left and right swapped, as after a drag to the left.
    range.from = std::max(0, XToTick(std::min(layout.left, layout.right) - origin));
    range.to = XToTick(std::max(layout.left, layout.right) - origin);
    if (clampToSongEnd) {
        CKivSong* song = GetSong();
        const int end = song ? song->GetSongEnd() : 0;
        // With a song end of 1920, a range from 1440 to 2400 becomes 1440 to 1920. Without a song
        // the end is 0 and the range is empty.
        range.from = std::min(range.from, end);
        if (range.from > range.to || range.to > end)
            range.to = end;
    }
    return range;
}

STickRange CKivView::GetVisibleTickRange() const { return RectToTickRange(GetClientLayoutRect(), false); }

void CKivView::GetVisibleBarRange(int& first, int& last) const
{
    CRect client;
    GetClientRect(&client);
    const int x = GetScrollPosition().x;
    first = XToBar(x);
    // The last bar is included in the range and can be kBars when the view reaches past the end,
    // so a caller must check it before using it as a bar index.
    last = XToBar(x + client.Width());
}

bool CKivView::IsTickVisible(int tick) const
{
    CRect visible = GetClientLayoutRect();
    // The y lies just inside the visible area, so the test depends on x; the right edge itself
    // counts as outside, as PtInRect defines it.
    return visible.PtInRect(CPoint(TickToX(tick) + GetOrigin().x, visible.top + 1));
}

// ---- Fonts and pens ----

void CKivView::CreateTextFont(CFont& font)
{
    // The old font is deleted first, so one CFont can be filled repeatedly. The size is in tenths
    // of a point, so 90 is 9 points.
    font.DeleteObject();
    font.CreatePointFont(90, "宋体");
}

int CKivView::GetDigitWidth(CDC* dc) const { return GetMetrics().GetGlyphWidth(dc, 48); }

int CKivView::GetNotationUnit(CDC*) const { return UnitsToPixels(NotationGlyphs().staffHeight, GetMetrics().GetCellHeight()); }

void CKivView::CreateGridPen(COLORREF colour, CPen& pen) const
{
    // An earlier pen is freed so that the same CPen can be filled again; it must not be selected
    // into a device context at that moment.
    pen.DeleteObject();
    pen.CreatePen(PS_ALTERNATE, 0, colour);
}
