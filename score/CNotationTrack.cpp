// CNotationTrack's layout, note mapping, hit tests, tool tips and cursors.
#include "CNotationTrack.h"

#include "CBeatMap.h"
#include "CBeatTrack.h"
#include "CKeySigEvent.h"
#include "CKeySigMap.h"
#include "CKeySigTrack.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CScale.h"
#include "CStringTable.h"
#include "CToneTrack.h"
#include "Cursor.h"
#include "EEditTool.h"
#include "KivResourceIds.h"
#include "NotationFont.h"
#include "NotationGlyphs.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace {

// Integer division rounding toward minus infinity.
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

constexpr int kToneStep = 240;
// Wider than any tone label the text font writes, in pixels.
constexpr int kWidestToneLabel = 400;
// The header's room for a key signature without accidentals, and the sign whose width it keeps
// at least.
constexpr int kEmptyKeyRoom = 16;
constexpr int kSharpSign = 35;

}  // namespace

CNotationTrack::CNotationTrack(CKivMultiTrView* view, CTrack* track)
    : CAbstractScoreTrack(view, track), m_pMidiTrack(dynamic_cast<CMidiTrack*>(track)),
      m_pDocument(view ? view->GetKivDoc() : nullptr)
{
    m_nStyleFlags = 26;
    if (m_pMidiTrack)
        TakeSettings(*m_pMidiTrack);
}

CNotationTrack::~CNotationTrack() = default;

// ---- Layout ----

void CNotationTrack::Recalc(CScoreCanvas& dc)
{
    if (m_pMidiTrack)
        TakeSettings(*m_pMidiTrack);
    {
        CScoreFontScope text(dc, CScoreCanvas::EFont::Text);
        m_nLabelBandHeight = (m_bShowToneNames ? 2 : 1) * dc.GetFontHeight() + 2;
        const int shift = m_pMidiTrack ? m_pMidiTrack->GetStaffOption() : 0;
        m_octaveLabelSize = shift != 0 ? dc.GetTextExtent(shift < 0 ? "8va" : "8vb") : SIZE{0, 0};
    }
    int cell = 0;
    {
        CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
        m_nHeaderGap = dc.GetCharWidth(65) * 15 / 72;
        cell = dc.GetFontHeight();
        m_nStaffHeight = UnitsToPixels(NotationGlyphs().staffHeight, cell);
    }
    m_nLineSpacing = m_nStaffHeight / 4;
    m_nStepHeight = std::max(1, m_nLineSpacing / 2);
    m_pView->RaiseScoreMargins(m_nLineSpacing);
    // The shared margins are the least a staff gets: notes further out take the room they
    // reach into, so that nothing of the row is cut off or drawn over the next one.
    m_geometry.cell = cell;
    m_geometry.lineSpacing = m_nLineSpacing;
    m_geometry.stepHeight = m_nStepHeight;
    m_geometry.staffHeight = m_nStaffHeight;
    m_geometry.lowestBottom = HasSecondStaff() ? GetStaffGap() * m_nLineSpacing + GetStaffHeight() : 0;
    const SStaffReach reach = MeasureReach(m_geometry);
    m_nBottomMargin = std::max(m_pView->GetScoreBottomMargin(), reach.below);
    m_nTopMargin = std::max(m_pView->GetScoreTopMargin(), reach.above - m_nLabelBandHeight);
    PlaceStaves();
    // Where the tone labels stand the notes under them keep below them.
    if (const int needed = GetTopMarginNeeded(dc); needed != m_nTopMargin) {
        m_nTopMargin = needed;
        PlaceStaves();
    }
}

void CNotationTrack::PlaceStaves()
{
    m_nHeight = m_nLabelBandHeight + m_nTopMargin + m_nStaffHeight + m_nBottomMargin;
    if (HasSecondStaff())
        m_nHeight += GetStaffHeight() + GetStaffGap() * m_nLineSpacing;
    const CPoint origin = GetOrigin();
    m_staffOrigin[0] = CPoint(origin.x, origin.y + m_nLabelBandHeight + m_nTopMargin);
    m_staffOrigin[1] = CPoint(origin.x, m_staffOrigin[0].y + m_nStaffHeight + GetStaffGap() * m_nLineSpacing);
    m_nStaffTopY = m_staffOrigin[0].y;
    m_nStaffBottomY = HasSecondStaff() ? m_staffOrigin[1].y + GetStaffHeight() : m_staffOrigin[0].y + m_nStaffHeight;
}

void CNotationTrack::ForEachToneLabel(CScoreCanvas& dc, int fromTick, int toTick, const ToneLabelVisit& visit)
{
    // The labels DrawEvent draws.
    if (!m_pMidiTrack || !m_bShowToneNames || !(m_nStyleFlags & 8))
        return;
    if (m_toneTicksWatch.Changed(m_pMidiTrack)) {
        m_toneTicks.clear();
        for (const auto& [start, part] : m_pMidiTrack->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (const CMidiEvent* tone = AsMidiEvent(event); tone && tone->GetKind() == MEK_PROGRAM_CHANGE)
                    m_toneTicks.push_back(tick);
        std::sort(m_toneTicks.begin(), m_toneTicks.end());
        m_toneTicks.erase(std::unique(m_toneTicks.begin(), m_toneTicks.end()), m_toneTicks.end());
    }
    for (auto at = std::lower_bound(m_toneTicks.begin(), m_toneTicks.end(), fromTick);
         at != m_toneTicks.end() && *at <= toTick; ++at)
        for (const auto& [start, part] : m_pMidiTrack->GetParts()) {
            const auto [first, last] = part->GetEvents().equal_range(*at);
            for (auto it = first; it != last; ++it)
                if (const CMidiEvent* tone = AsMidiEvent(it->second); tone && tone->GetKind() == MEK_PROGRAM_CHANGE) {
                    const CString text = GetToneLabelText(tone);
                    visit(tone, text, GetToneLabelRect(dc, tone, text));
                }
        }
}

int CNotationTrack::GetTopMarginNeeded(CScoreCanvas& dc)
{
    const SStaffReach reach = MeasureReach(m_geometry);
    int needed = std::max(m_pView->GetScoreTopMargin(), reach.above - m_nLabelBandHeight);
    if (!m_pMidiTrack)
        return needed;
    // The notes whose heads or signs come within reach of a label's ends (a head stands right of
    // its tick, a sign left of it) keep them below it. Stems, beams and slurs keep to the shared
    // margin as they always have: a row grows for the labels only where a head would meet one.
    const int reachAcross = 2 * m_nLineSpacing;
    ForEachToneLabel(dc, 0, INT_MAX, [&](const CMidiEvent*, const CString&, const CRect& label) {
        // How far the label stands above the band's bottom (a label on the band's upper line
        // leaves the line below it to the notes).
        const int raise = m_staffOrigin[0].y - m_nTopMargin - label.bottom;
        const int from = m_pView->XToTick(std::max(0, int(label.left) - m_staffOrigin[0].x - reachAcross));
        const int to = m_pView->XToTick(std::max(0, int(label.right) - m_staffOrigin[0].x + reachAcross));
        NoteKeySet keys;
        for (const auto& [start, part] : m_pMidiTrack->GetParts())
            for (auto it = part->GetEvents().lower_bound(from), end = part->GetEvents().upper_bound(to); it != end; ++it)
                if (const CMidiEvent* note = AsMidiEvent(it->second); note && note->GetKind() == MEK_NOTE)
                    keys.set(size_t(std::clamp(note->GetA(), 0, 127)));
        if (keys.any())
            needed = std::max(needed, MeasureHeadsOf(keys, m_geometry).above - raise);
    });
    return needed;
}

CSize CNotationTrack::GetExtent() const { return CSize(m_pView->GetBarX(CKivView::kBars), m_nHeight); }

void CNotationTrack::SetOrigin(CPoint origin)
{
    // The staves move with the row, so that a row moved for a moment (its header drawn at x 0, a
    // hit test in another system) measures where it stands.
    const CPoint old = GetOrigin();
    CAbstractScoreTrack::SetOrigin(origin);
    if (old.x == kUnplaced || old.y == kUnplaced)
        return;
    const CSize shift(origin.x - old.x, origin.y - old.y);
    for (CPoint& staff : m_staffOrigin)
        staff.Offset(shift.cx, shift.cy);
    m_nStaffTopY += shift.cy;
    m_nStaffBottomY += shift.cy;
}

CPoint CNotationTrack::GetTopLeft(CScoreCanvas*) const { return GetStaffOrigin(0); }

int CNotationTrack::GetStaffHeight() const
{
    if (HasSecondStaff() && m_nSecondStaffLines > 5)
        return m_nStaffHeight + (m_nSecondStaffLines - 5) * m_nLineSpacing;
    return m_nStaffHeight;
}

int CNotationTrack::GetStaffAccidentals() const { return m_pMidiTrack ? m_pMidiTrack->GetScale(0).GetAccidentals() : 0; }

bool CNotationTrack::HasSecondStaff() const { return m_pMidiTrack && m_pMidiTrack->GetStaffMode() == 1; }

// ---- Notes and steps ----

int CNotationTrack::NoteToY(int, int note, bool* sharp) const { return StepToY(NoteToStep(note, sharp)); }

int CNotationTrack::YToNote(int, int y, bool withClef) const
{
    int step = FloorDiv(m_nStaffHeight + m_staffOrigin[0].y - y, m_nStepHeight);
    if (withClef)
        step += 2 * ClefOffset(GetFirstClef());
    return StepToNote(step);
}

int CNotationTrack::PointToNote(CPoint point) const
{
    return StaffPointToNote(m_staffOrigin[0].y + m_nStaffHeight, GetFirstClef(), point.y);
}

int CNotationTrack::StaffPointToNote(int bottomLine, int clef, int y) const
{
    // The line or space nearest the point, where the symbols draw that note: the steps count
    // from the bottom line, the clef moves them by whole line spacings.
    const int height = bottomLine - m_nLineSpacing * ClefOffset(clef) - y;
    return StepToNote(FloorDiv(height + m_nStepHeight / 2, m_nStepHeight));
}

int CNotationTrack::GetItemY(int x, int y) const
{
    const int itemY = m_staffOrigin[0].y + m_nStaffHeight - NoteToY(x, YToNote(x, y, false));
    const CRect rect = GetRect();
    return std::clamp(itemY, int(rect.top), int(std::max(rect.top, rect.bottom - 1)));
}

void CNotationTrack::RectToTickRange(CScoreCanvas& dc, CRect& rect, bool wholeMeasures)
{
    if (wholeMeasures) {
        rect.left = SnapXToMeasureEdge(&dc, rect.left);
        rect.right = SnapXToMeasureEdge(&dc, rect.right);
    } else {
        rect.left = SnapRowX(&dc, rect.left);
        const int snapped = RowXToTick2(&dc, rect.right);
        const int plain = RowXToTick(&dc, rect.right);
        const int snappedBar = CKivView::BarOfTick(snapped);
        const int plainBar = CKivView::BarOfTick(plain);
        const int lastBar = CKivView::kLastBar - 1;
        if (snappedBar > lastBar && plainBar > lastBar) {
            rect.right = TickToRowX(&dc, CKivView::BarStartTick(lastBar + 1) - 1);
        } else if (plainBar < snappedBar ||
                   (snapped == CKivView::BarStartTick(snappedBar) && rect.right >= TickToRowX(&dc, snapped - 1) &&
                    rect.right < TickToRowX(&dc, snapped))) {
            const int end = plain == CKivView::BarStartTick(plainBar) ? plain - 1 : CKivView::BarStartTick(plainBar + 1) - 1;
            rect.right = TickToRowX(&dc, end);
        } else {
            rect.right = TickToRowX(&dc, snapped);
        }
    }
    const CRect row = GetRect();
    rect.top = std::clamp(GetItemY(rect.left, rect.top), int(row.top), int(row.bottom));
    rect.bottom = std::clamp(GetItemY(rect.left, rect.bottom), int(row.top), int(row.bottom));
}

// ---- Header boxes ----

int CNotationTrack::HeaderX(CPoint point) const
{
    // The view hands header input over with the header's own x (low bits 2 of the layout word);
    // in the folded layout it is the only way in.
    if ((GetUserValue() & 0xFFFF) == 2)
        return point.x;
    if (m_pView->GetLayoutMode() == CKivView::LAYOUT_FOLDED)
        return -1;
    const int x = m_pView->LayoutToClient(point).x;
    return x <= m_pView->GetHeaderWidth() ? x : -1;
}

CRect CNotationTrack::GetClefBox(CScoreCanvas& dc)
{
    CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
    return CRect(0, 0, dc.GetCharWidth(39) * 70 / 72, dc.GetFontHeight());
}

CRect CNotationTrack::GetKeySignatureBox(CScoreCanvas& dc, const CScale* scale)
{
    CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
    const CScale& shown = scale ? *scale : m_pMidiTrack->GetScale(0);
    int width = shown.GetWidth(dc, GetFirstClef());
    if (width < 8)
        width += 16;
    return CRect(0, 0, width, dc.GetFontAscent());
}

CRect CNotationTrack::GetTimeSignatureBox(CScoreCanvas& dc)
{
    CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
    return CRect(0, 0, 2 * dc.GetCharWidth('0'), m_nStaffHeight);
}

CRect CNotationTrack::GetTrackNameRect(CScoreCanvas& dc)
{
    CString caption;
    m_pView->FormatTrackLabel(caption, m_pTrack);
    CScoreFontScope text(dc, CScoreCanvas::EFont::Text);
    const CSize size = dc.GetTextExtent(caption);
    return CRect(0, GetOrigin().y, size.cx, GetOrigin().y + size.cy);
}

CRect CNotationTrack::GetToneBandRect(CScoreCanvas& dc)
{
    CRect band = GetTrackNameRect(dc);
    band.OffsetRect(2, band.Height() + 2);
    // In the folded layout the points come converted to the linear one: the band runs to the end.
    band.right = m_pView->GetLayoutMode() == CKivView::LAYOUT_FOLDED
                     ? GetExtent().cx
                     : m_pView->ClientRectToLayout(m_pView->GetClientRectCached()).right;
    return band;
}

int CNotationTrack::HeaderKeyX(CScoreCanvas& dc, int which)
{
    CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
    // A printed page is the screen's layout scaled (the header strip as wide): the header fits
    // its strip the same way on paper.
    int x = GetStaffOrigin(which == 2 ? 1 : 0).x + m_pMidiTrack->GetClef(0).GetGlyphWidth(dc);
    if (m_pMidiTrack->GetScale(0).GetWidth(dc, GetFirstClef()) >= 24)
        x -= m_nHeaderGap;
    return x;
}

int CNotationTrack::HeaderKeyRoom(CScoreCanvas& dc, const CScale& key)
{
    if (!m_pSong || !m_pSong->GetKeySigTrack() || !ShowsKeySignature())
        return kEmptyKeyRoom;
    CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
    // A key without accidentals keeps a strip to double-click, at least one sign wide.
    const int width = key.GetWidth(dc, GetFirstClef());
    return width < 8 ? width + std::max(kEmptyKeyRoom, dc.GetCharWidth(kSharpSign)) : width;
}

int CNotationTrack::HeaderTimeX(CScoreCanvas& dc, int which)
{
    // The time signature follows the key signature drawn, a gap apart (a number of two digits
    // fills its box): the view's header strip is as wide as the widest header needs
    // (GetHeaderNeed).
    return HeaderKeyX(dc, which) + HeaderKeyRoom(dc, KeyAt(GetRowStartTick(&dc), true)) + m_nHeaderGap;
}

int CNotationTrack::GetHeaderNeed(CScoreCanvas& dc)
{
    if (!m_pMidiTrack)
        return 0;
    CHeaderScope header(*this);
    // Every key the header may show at a row's start, a cancellation's naturals too.
    int room = HeaderKeyRoom(dc, CScale());
    if (m_pSong && m_pSong->GetKeySigTrack()) {
        int start = 0;
        for (const auto& [end, event] : g_keySigMap) {
            room = std::max(room, HeaderKeyRoom(dc, KeyAt(start, true)));
            start = end;
        }
    }
    // The first symbols of the bar the row starts with reach back into the header's edge, as
    // far as the room every bar keeps before its first tick: the time signature keeps clear of it.
    return HeaderKeyX(dc, 1) - GetStaffOrigin(0).x + room + m_nHeaderGap + GetTimeSignatureBox(dc).Width() +
           std::max(m_nHeaderGap, GetBarLeadRoom());
}

int CNotationTrack::ClampToNoteRoom(CScoreCanvas& dc, int tick, int y)
{
    if (m_nStepHeight <= 0)
        return y;
    // The labels over the note's head and sign: they start at most a label's width before it.
    const int x = TickToX(tick);
    const int reachAcross = 2 * m_nLineSpacing;
    int floor = INT_MIN;
    ForEachToneLabel(dc, m_pView->XToTick(std::max(0, x - kWidestToneLabel)), m_pView->XToTick(x + reachAcross), [&](const CMidiEvent*, const CString&, const CRect& label) {
        const int left = x + m_staffOrigin[0].x - reachAcross, right = x + m_staffOrigin[0].x + reachAcross;
        if (label.left < right && left < label.right)
            floor = std::max(floor, int(label.bottom));
    });
    if (floor == INT_MIN)
        return y;
    // The line of the note nearest y, counted in steps from the first staff's bottom line under
    // its clef (as PointToNote takes it), stays low enough for the head and its sign to clear
    // them.
    const int bottom = m_staffOrigin[0].y + m_nStaffHeight - m_nLineSpacing * ClefOffset(GetFirstClef());
    const int highestLine = floor + NoteInkAbove(m_geometry.cell);
    return std::max(y, bottom - FloorDiv(bottom - highestLine, m_nStepHeight) * m_nStepHeight);
}

int CNotationTrack::GetRowStartTick(CScoreCanvas* dc)
{
    if (dc && dc->GetDrawnPart())
        return dc->GetDrawnPart()->firstTick;
    return m_pView->GetRowFirstTick(this);
}

int CNotationTrack::GetRowStartMeasure(CScoreCanvas* dc) { return CKivView::BarOfTick(GetRowStartTick(dc)); }

CScale CNotationTrack::KeyAt(int tick, bool cancelAtChange) const
{
    CScale scale;
    if (!m_pSong || !m_pSong->GetKeySigTrack())
        return scale;
    const CKeySigEvent* event = CKeySigTrack::GetEventAt(tick);
    CKeySigTrack::ToScale(event, scale);
    if (const int own = StaffKeyAt(tick); own != scale.GetAccidentals()) {
        scale = CScale();
        scale.SetAccidentals(own);
        scale.SetMinor(m_pMidiTrack->GetScale(0).IsMinor());
        return scale;
    }
    if (scale.GetAccidentals() == 0 && cancelAtChange && event && CKeySigTrack::FindEventAt(tick) == event &&
        event->GetTick() > 0) {
        // A key without accidentals shows the naturals of the key it cancels.
        const CScale previous = KeyAt(event->GetTick() - 1, false);
        if (previous.GetAccidentals() != 0) {
            scale = previous;
            scale.SetNaturals(true);
        }
    }
    return scale;
}

// ---- Hit tests ----

bool CNotationTrack::HitTestClef(CScoreCanvas& dc, CPoint point)
{
    if (!m_pMidiTrack)
        return false;
    CHeaderScope header(*this);
    CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
    const CRect box = GetClefBox(dc);
    for (int staff = 0; staff < (HasSecondStaff() ? 2 : 1); ++staff) {
        const CPoint at(m_staffOrigin[staff].x, m_staffOrigin[staff].y + m_nStaffHeight - dc.GetFontAscent());
        CRect placed = box;
        placed.OffsetRect(at);
        if (placed.PtInRect(point))
            return true;
    }
    return false;
}

bool CNotationTrack::HitTestName(CScoreCanvas& dc, CPoint point) { return GetTrackNameRect(dc).PtInRect(point); }

bool CNotationTrack::HitTestKeySignature(CScoreCanvas& dc, CPoint point, CMusicEvent** event, int* tick)
{
    if (!m_pMidiTrack || !m_pSong || !m_pSong->GetKeySigTrack())
        return false;
    const int startTick = CKivView::BarStartTick(GetRowStartMeasure(&dc));
    CHeaderScope header(*this);
    // Where the key signature is drawn (a key without accidentals: its strip).
    const int room = HeaderKeyRoom(dc, KeyAt(GetRowStartTick(&dc), true));
    const int ascent = [&] {
        CScoreFontScope score(dc, CScoreCanvas::EFont::Score);
        return dc.GetFontAscent();
    }();
    for (int staff = 0; staff < (HasSecondStaff() ? 2 : 1); ++staff) {
        const int left = HeaderKeyX(dc, staff + 1), bottom = m_staffOrigin[staff].y + m_nStaffHeight;
        if (CRect(left, bottom - ascent, left + room, bottom).PtInRect(point)) {
            if (tick)
                *tick = startTick;
            if (event)
                *event = CKeySigTrack::FindEventAt(startTick);
            return true;
        }
    }
    return false;
}

bool CNotationTrack::HitTestTimeSignature(CScoreCanvas& dc, CPoint point, CMusicEvent** event, int* tick)
{
    if (!m_pMidiTrack)
        return false;
    const int startTick = m_pView->GetLayoutMode() == CKivView::LAYOUT_FOLDED
                              ? CKivView::BarStartTick(GetRowStartMeasure(&dc))
                              : GetRowStartTick(&dc);
    CHeaderScope header(*this);
    CRect box = GetTimeSignatureBox(dc);
    box.OffsetRect(HeaderTimeX(dc, 1), m_staffOrigin[0].y);
    if (!box.PtInRect(point))
        return false;
    if (tick)
        *tick = startTick;
    if (event)
        *event = CBeatTrack::GetBeatEventAt(CKivView::BarStartTick(CKivView::BarOfTick(startTick)));
    return true;
}

bool CNotationTrack::HitTestLowerEdge(CScoreCanvas&, CPoint point)
{
    if (!m_pDocument || m_pDocument->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    const CRect rect = GetRect();
    if (point.x < rect.left || point.x >= rect.right)
        return false;
    const int bottom = HasSecondStaff() ? m_staffOrigin[1].y + GetStaffHeight() : m_staffOrigin[0].y + m_nStaffHeight;
    for (int y : {bottom, m_staffOrigin[0].y})
        if (point.y >= y - 1 && point.y <= y + 1)
            return true;
    return false;
}

int CNotationTrack::HitStaff(CPoint point, bool withMargins) const
{
    const int top = withMargins ? GetOrigin().y : GetOrigin().y + m_nTopMargin + m_nLabelBandHeight;
    const int height = withMargins ? m_nStaffHeight + m_nTopMargin + m_nLabelBandHeight : m_nStaffHeight;
    const int extra = withMargins ? m_nBottomMargin : 0;
    if (HasSecondStaff()) {
        if (point.y >= top && point.y <= top + height + height / 4)
            return 1;
        const int second = m_staffOrigin[1].y;
        if (point.y >= second - height / 4 && point.y <= second + GetStaffHeight() + extra)
            return 2;
        return 0;
    }
    return point.y >= top && point.y <= top + height + extra ? 1 : 0;
}

int CNotationTrack::HitMeasureSignatureArea(CScoreCanvas& dc, CPoint point, bool* keySide)
{
    const int tick = RowXToTick(&dc, point.x);
    const int measure = CKivView::BarOfTick(tick);
    if (tick != CKivView::BarStartTick(measure))
        return -1;
    if (measure == 0) {
        int end = TickToRowX(&dc, 0);
        if (!keySide)
            end -= m_nHeaderGap;
        if (point.x >= end)
            return -1;
        if (keySide)
            *keySide = point.x > end / 2;
        return 0;
    }
    const int x = TickToRowX(&dc, tick);
    int left = 0, right = 0;
    GetViewBarMargins(measure, &dc, left, right);
    const int from = x - left;
    const int to = x - (keySide ? 2 : 3) * m_nHeaderGap;
    if (point.x < from || point.x > to)
        return -1;
    if (keySide)
        *keySide = point.x < (from + to) / 2;
    return measure;
}

bool CNotationTrack::HitTestToneBand(CScoreCanvas& dc, CPoint point)
{
    return GetToneBandRect(dc).PtInRect(point) && m_pView->HitBarLine(point) < 0;
}

CMidiEvent* CNotationTrack::FindEventAt(CScoreCanvas& dc, CPoint point)
{
    if (!m_bShowToneNames || !m_pMidiTrack)
        return nullptr;
    // The labels that can reach the point: those of the ticks a label's width before it (a
    // label stands right of its tick, snapped to the nearest step either way).
    const int x = int(point.x) - m_staffOrigin[0].x;
    const int from = std::max(m_pView->XToTick(std::max(0, x - kWidestToneLabel)) - kToneStep, 0);
    const int to = m_pView->XToTick(std::max(0, x)) + kToneStep;
    const CMidiEvent* found = nullptr;
    ForEachToneLabel(dc, from, to, [&](const CMidiEvent* tone, const CString&, const CRect& label) {
        if (!found && label.PtInRect(point))
            found = tone;
    });
    return const_cast<CMidiEvent*>(found);
}

// ---- Tool tips and cursors ----

bool CNotationTrack::GetToolTipText(CScoreCanvas& dc, UINT, CPoint point, CString& text)
{
    m_nHoverCursor = 0;
    text.Empty();
    if (!m_pMidiTrack || !m_pSong)
        return false;
    const int headerX = HeaderX(point);
    if (headerX >= 0) {
        const CPoint header(headerX, point.y);
        if (HitTestClef(dc, header)) {
            text = kiv::LoadResString(IDS_CLEF_TIP);
            m_nHoverCursor = CURSOR_CLEF;
        } else if (HitTestTimeSignature(dc, header, nullptr, nullptr)) {
            text = kiv::LoadResString(IDS_TIME_SIGNATURE_TIP);
            m_nHoverCursor = CURSOR_TIME;
        } else if (HitTestKeySignature(dc, header, nullptr, nullptr)) {
            text = kiv::LoadResString(IDS_KEY_SIGNATURE_TIP);
            m_nHoverCursor = CURSOR_KEY;
        }
        return m_nHoverCursor != 0;
    }
    const CToneTrack* tone = m_pSong->GetToneTrack();
    if ((!tone || tone->IsSelected()) && m_bShowToneNames && HitTestToneBand(dc, point)) {
        const int tick = CBeatMap::GetGlobal()->SnapNearest(RowXToTick(&dc, point.x), kToneStep);
        if (CKivView::BarOfTick(tick) <= CSong::kMaxMeasures) {
            text.Format(kiv::LoadResString(IDS_SET_TONE_TIP).c_str(), CMBT(m_pSong, tick).Format().c_str());
            m_nHoverCursor = CURSOR_TONE;
            return true;
        }
        return false;
    }
    bool keySide = false;
    const int measure = HitMeasureSignatureArea(dc, point, &keySide);
    const int first = m_pView->GetLayoutMode() == CKivView::LAYOUT_FOLDED ? 0 : GetRowStartMeasure(&dc);
    if (measure >= 0 && point.y >= m_nStaffTopY && point.y <= m_nStaffBottomY && measure < CKivView::kLastBar &&
        measure > first) {
        text = kiv::LoadResString(keySide ? IDS_KEY_SIGNATURE_TIP : IDS_TIME_SIGNATURE_TIP);
        m_nHoverCursor = keySide ? CURSOR_KEY : CURSOR_TIME;
        return true;
    }
    return false;
}

bool CNotationTrack::OnSetCursor(CScoreCanvas& dc, CPoint point)
{
    if (!m_pDocument || m_pDocument->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    if (m_nHoverCursor != 0) {
        if (HCURSOR cursor = LoadCursorResource(m_nHoverCursor)) {
            SetCursor(cursor);
            return true;
        }
        return false;
    }
    if (HitTestLowerEdge(dc, point)) {
        SetCursor(LoadStandardCursor(StdCursor::SizeNS));
        return true;
    }
    return false;
}

// ---- What the symbols ask of their row ----

int CNotationTrack::GetRowStartTick() const { return m_pView->GetRowFirstTick(const_cast<CNotationTrack*>(this)); }

int CNotationTrack::GetVisibleWidth() const { return m_pView->GetClientRectCached().Width(); }

int CNotationTrack::GetBarLeftMargin(int tick) const { return m_pView->GetBarLeftMarginAtTick(nullptr, tick); }

int CNotationTrack::GetBarLeadRoom() const { return m_pView->GetBarLeadRoom(); }

int CNotationTrack::GetSongEndTick() const { return m_pSong ? m_pSong->GetSongEnd() : 0; }

const CRepeatTrack* CNotationTrack::GetRepeatTrack() const { return m_pSong ? m_pSong->GetRepeatTrack() : nullptr; }

void CNotationTrack::InvalidateLayoutRect(const RECT& rect, bool erase) { m_pView->InvalidateLayoutRect(CRect(rect), erase); }
