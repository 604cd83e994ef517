/*
 * Gives score items their shared behaviour: binding to a MIDI event, placement in a row, hit
 * testing, repainting and colour. An item owns one reference to its event and keeps its own copies
 * of the tick and length, taken when the event is bound or the item copied. The row is reached
 * through the staff, and the methods that need it do nothing or return false without one.
 * GetBounds is empty here, yet hit testing, invalidation and the inside test all rest on it.
 */
#include "CAbstractScoreItem.h"

#include "CBeatMap.h"
#include "CMidiEvent.h"
#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"
#include "CStaffPitchMap.h"
#include "NoteValueTable.h"
#include "ScoreRect.h"

using namespace kiv::score;

namespace {

// "%03d.%02d.%03d", 1-based measure and beat.
CString FormatMbt(int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    // Negative ticks are shown as tick 0. Measure and beat come back counted from 0, so 0, 0, 0
    // prints as "001.01.000".
    CBeatMap::GetGlobal()->TickToMBT(tick < 0 ? 0 : tick, measure, beat, inBeat);
    return FormatString("%03d.%02d.%03d", measure + 1, beat + 1, inBeat);
}

}  // namespace

const char* GetScoreItemKindName(int kind)
{
    // Indexed by kind, so the order must follow the kind numbers up to SIK_DYNAMICS. Names are
    // padded to eight characters, the width of the "********" fallback.
    static const char* const kNames[] = {"Abstract", "One     ", "Single  ", "Multi   ", "Beam    ", "Tab     ",
                                         "Drum    ", "Rest    ", "Accent  ", "Repeat  ", "Dynamics"};
    return kind >= 0 && kind <= SIK_DYNAMICS ? kNames[kind] : "********";
}

CAbstractScoreItem::CAbstractScoreItem(const CStaffPitchMap* staff) : m_pStaff(staff) {}

CAbstractScoreItem::CAbstractScoreItem(const CAbstractScoreItem& other)
    : m_pStaff(other.m_pStaff),
      m_pEvent(other.m_pEvent),
      m_nTick(other.m_nTick),
      m_nLength(other.m_nLength),
      m_nStem(other.m_nStem),
      m_nValue(other.m_nValue),
      m_nX(other.m_nX),
      m_nY(other.m_nY),
      m_bVisible(other.m_bVisible),
      m_bMarked(other.m_bMarked),
      m_bHighlighted(other.m_bHighlighted)
{
    // Each item releases its event on destruction, so the copy needs a reference of its own. Tick
    // and length are read again because the event may have changed since the other item was bound.
    if (m_pEvent) {
        m_pEvent->AddRef();
        m_nTick = m_pEvent->GetTick();
        m_nLength = m_pEvent->GetLength();
    }
}

CAbstractScoreItem::~CAbstractScoreItem()
{
    if (m_pEvent)
        m_pEvent->Release();
}

bool CAbstractScoreItem::IsEventSelected() const
{
    return m_pEvent && m_pEvent->IsSelected();
}

void CAbstractScoreItem::SetEventSelected(bool selected)
{
    if (m_pEvent)
        m_pEvent->SetSelected(selected);
}

void CAbstractScoreItem::SetEvent(CMidiEvent* event)
{
    // Unlike BindEvent alone, this also takes over the event's stem. A null event leaves the stem,
    // tick and length as they were.
    BindEvent(event);
    if (event)
        m_nStem = event->GetStem();
}

void CAbstractScoreItem::BindEvent(CMidiEvent* event)
{
    // The new reference is taken before the old one is dropped: rebinding the same event could
    // otherwise free it in between.
    if (event)
        event->AddRef();
    if (m_pEvent)
        m_pEvent->Release();
    m_pEvent = event;
    if (event) {
        SetTick(event->GetTick());
        SetLength(event->GetLength());
    }
}

int CAbstractScoreItem::GetEventStem() const
{
    return m_pEvent ? m_pEvent->GetStem() : 0;
}

CScoreRowLayout* CAbstractScoreItem::GetRow() const { return m_pStaff ? m_pStaff->GetRowLayout() : nullptr; }

RECT CAbstractScoreItem::GetBounds(CScoreCanvas&) { return RECT{}; }

bool CAbstractScoreItem::HitTest(CScoreCanvas& dc, POINT point)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return false;
    const POINT origin = row->GetRowOrigin();
    // The point is relative to the row's origin, so the bounds are shifted to match: with the
    // origin at x 100, a left edge of 120 is tested as 20.
    return Contains(Offset(GetBounds(dc), -origin.x, -origin.y), point);
}

void CAbstractScoreItem::Invalidate(CScoreCanvas& dc, bool erase)
{
    CScoreRowLayout* row = GetRow();
    if (!row)
        return;
    CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
    // Measured while the score font is in force, then enlarged in proportion: a 40 by 20 item is
    // inflated by 10 and 10.
    const RECT bounds = GetBounds(dc);
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    row->InvalidateLayoutRect(Inflate(bounds, width / 4, height / 2), erase);
}

bool CAbstractScoreItem::IsInside(CScoreCanvas& dc)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return false;
    const RECT bounds = GetBounds(dc);
    const RECT band = row->GetRowRect();
    // Edges count as inside, and both opposite corners must pass, so an item that only overlaps
    // the row is not inside.
    auto inside = [&](int x, int y) { return x >= band.left && x <= band.right && y >= band.top && y <= band.bottom; };
    return inside(bounds.left, bounds.top) && inside(bounds.right, bounds.bottom);
}

void CAbstractScoreItem::LayoutInRow(CScoreCanvas& dc, int arg)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return;
    const POINT origin = row->GetRowOrigin();
    const POINT staff = row->GetStaffTopLeft(0);
    // The position must be set before Layout runs, and is kept relative to the row's origin.
    SetPosition(staff.x - origin.x, staff.y - origin.y);
    CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
    Layout(dc, arg);
}

void CAbstractScoreItem::DrawNoteGlyph(CScoreCanvas& dc, POINT point, int length, int kind)
{
    const int row = NoteValueTable::FindRow(length);
    // The whole-note glyph ignores kind; for other lengths each kind lies 16 codes further on, so
    // kind 1 draws 0xB2.
    dc.DrawNoteGlyph(point.x, point.y, row == NoteValueTable::kWholeRow ? 0x41 : 0xA2 + 16 * kind);
}

COLORREF CAbstractScoreItem::GetColor() const
{
    constexpr COLORREF kGrey = RGB(128, 128, 128);
    // The order of the tests is the priority: event state beats highlighting, highlighting beats
    // invisibility, and selection comes last, so a highlighted selected item is blue and an
    // invisible selected one grey.
    if (!m_pEvent)
        return kGrey;
    if (m_pEvent->GetState() == 1)
        return RGB(0, 255, 255);
    if (m_pEvent->GetState() == 2)
        return kGrey;
    if (m_bHighlighted)
        return RGB(0, 0, 255);
    if (!IsVisible())
        return kGrey;
    if (m_pEvent->IsSelected())
        return RGB(255, 0, 0);
    return 0;
}

COLORREF CAbstractScoreItem::GetDrawColor(const CScoreCanvas& dc) const { return dc.IsPrinting() ? RGB(0, 0, 0) : GetColor(); }

CString CAbstractScoreItem::Describe() const
{
    // The end shown is the last tick covered: tick 480 with length 240 ends at 719. GT pairs the
    // item's length with the event's current one, so a stale copy shows up; -1 means no event.
    return FormatString("%s\r\nTick:%d[%s] %d[%s]\r\n GT:%d(%d) Stem:%s Ball:%s e:%d", GetScoreItemKindName(GetKind()),
                        m_nTick, FormatMbt(m_nTick).c_str(), m_nTick + m_nLength - 1,
                        FormatMbt(m_nTick + m_nLength - 1).c_str(), m_nLength, m_pEvent ? m_pEvent->GetLength() : -1,
                        m_nStem == 0 ? "↑" : "↓", m_nValue != 0 ? "→" : "←", m_pEvent ? m_pEvent->GetSerial() : -1);
}
