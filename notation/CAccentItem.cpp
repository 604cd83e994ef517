/*
 * Turns the crescendo or decrescendo mark of an expression event into three points and strokes
 * them on the score canvas. SetEvent picks the glyph, which decides the side of the apex; Layout
 * then works out the points relative to the row origin; Draw and GetBounds add that origin, so
 * both need a layout first. Without a row that shows the staff, layout and drawing do nothing and
 * the bounds are empty.
 */
#include "CAccentItem.h"

#include <algorithm>

#include "CMidiEvent.h"
#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"
#include "EventUtils.h"
#include "NotationGlyphs.h"
#include "ScoreRect.h"

using namespace kiv::score;

namespace {

constexpr int kCrescendoMark = 3;
constexpr int kDecrescendoMark = 4;
constexpr int kDecrescendoGlyph = 0x29;
// Pixels between a hairpin's lower stroke and the place the row gives it.
constexpr int kHairpinLift = 2;

// Where the stroke from the apex through the end crosses the vertical at x; false for a
// vertical stroke, which crosses no vertical.
bool CutAt(POINT apex, POINT end, int x, POINT& cut)
{
    if (end.x == apex.x)
        return false;
    // Divided in floating point, as whole numbers would cut the fraction to 0 between the ends.
    // With the apex at (100, 50), the end at (200, 40) and x 150, t is 0.5 and the cut is (150,
    // 45).
    const double t = double(x - apex.x) / double(end.x - apex.x);
    cut = POINT{x, int(apex.y + t * (end.y - apex.y))};
    return true;
}

}  // namespace

std::unique_ptr<CAbstractScoreItem> CAccentItem::Clone() const
{
    auto copy = std::make_unique<CAccentItem>(*this);
    // The copied points belong to the original's layout; cleared, they keep the copy's bounds
    // collapsed at the row origin until it is laid out itself.
    std::fill(std::begin(copy->m_points), std::end(copy->m_points), POINT{0, 0});
    return copy;
}

void CAccentItem::SetEvent(CMidiEvent* event)
{
    CAbstractScoreItem::SetEvent(event);
    if (!event)
        return;
    for (const CAttribute& a : event->GetAttributes()) {
        if (a.GetType() == kCrescendoMark) {
            m_nGlyph = kCrescendoGlyph;
            break;
        }
        if (a.GetType() == kDecrescendoMark) {
            m_nGlyph = kDecrescendoGlyph;
            break;
        }
    }
}

void CAccentItem::Layout(CScoreCanvas& dc, int)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return;
    m_glyphSize = SIZE{dc.GetCharWidth(m_nGlyph), dc.GetFontHeight()};
    m_nGlyphAscent = dc.GetFontAscent();
    // GetX and GetY hold the staff corner only until SetPosition below overwrites them, so a
    // repeated Layout needs LayoutInRow to set the corner again.
    const int y0 = GetY();
    const int x = GetX() + row->TickToX(GetTick());
    SetPosition(x, y0 - m_nGlyphAscent);
    const SGlyphInk& hairpin = NotationGlyphs().hairpin;
    m_nOpeningHeight = UnitsToPixels(hairpin.top - hairpin.bottom, m_glyphSize.cy);
    // With y0 at 100 and an opening of 9, top is 89, mid 93 and bottom 98: the lower stroke's wide
    // end stays 2 pixels above the staff.
    const int top = y0 - m_nOpeningHeight - kHairpinLift;
    const int mid = top + m_nOpeningHeight / 2;
    const int bottom = top + m_nOpeningHeight;
    const auto [start, end] = GetAttributeSpan(GetEvent());
    const int length = row->TickToRowX(end) - row->TickToRowX(start);
    if (m_nGlyph == kCrescendoGlyph) {
        m_points[0] = POINT{x + length, top};
        m_points[1] = POINT{x, mid};
        m_points[2] = POINT{x + length, bottom};
    } else {
        m_points[0] = POINT{x, top};
        m_points[1] = POINT{x + length, mid};
        m_points[2] = POINT{x, bottom};
    }
}

void CAccentItem::Draw(CScoreCanvas& dc)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return;
    const POINT origin = row->GetRowOrigin();
    POINT p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = POINT{m_points[i].x + origin.x, m_points[i].y + origin.y};
    const int left = std::min(p[0].x, p[1].x);
    const int right = std::max(p[1].x, p[2].x);
    // The band the paint draws (a folded or printed system), else the one the row shows.
    const auto& part = dc.GetDrawnPart();
    const int visL = row->TickToRowX(part ? part->firstTick : row->GetRowStartTick());
    const int visR = dc.IsPrinting() ? row->TickToRowX(part ? part->to : row->GetRowEndTick()) : visL + row->GetVisibleWidth();
    const COLORREF colour = GetDrawColor(dc);
    if (visL <= left && left <= visR && visL <= right && right <= visR) {
        dc.DrawPolyline(p, 3, colour);
        return;
    }
    // A hairpin reaching past the shown band: each stroke is cut at the band's edges.
    const int cutL = std::max(visL, left), cutR = std::min(visR, right);
    POINT a0, a1, b0, b1;
    // Both strokes are cut on their lines from the apex, p[1], so the pieces keep the slope of the
    // whole hairpin; one of no width has no cut and draws nothing here.
    if (!CutAt(p[1], p[0], cutL, a0) || !CutAt(p[1], p[0], cutR, a1) || !CutAt(p[1], p[2], cutL, b0)
        || !CutAt(p[1], p[2], cutR, b1))
        return;
    dc.DrawLine(a0, a1, colour);
    dc.DrawLine(b0, b1, colour);
}

RECT CAccentItem::GetBounds(CScoreCanvas&)
{
    const CScoreRowLayout* row = GetRow();
    if (!row)
        return RECT{};
    const POINT origin = row->GetRowOrigin();
    auto at = [&](int i) { return POINT{m_points[i].x + origin.x, m_points[i].y + origin.y}; };
    // A crescendo's first end lies right of its apex, so the corners come in reverse order and
    // need normalizing before the union.
    const RECT first = Normalized(MakeRect(at(0).x, at(0).y, at(1).x, at(1).y));
    const RECT second = Normalized(MakeRect(at(1).x, at(1).y, at(2).x, at(2).y));
    return MakeRect(std::min(first.left, second.left), std::min(first.top, second.top),
                    std::max(first.right, second.right), std::max(first.bottom, second.bottom));
}

CString CAccentItem::Describe() const
{
    if (!GetEvent())
        return CAbstractScoreItem::Describe();
    return FormatString("Accent - [%s] ", m_nGlyph == kCrescendoGlyph ? "Crescendo" : "Decrescendo");
}
