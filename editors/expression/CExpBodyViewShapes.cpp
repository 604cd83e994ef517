// CExpBodyView: the shape the mouse draws (a line, two curves, a freehand stroke), its points,
// its drawing and its reshaping from the left form's value fields.
#include "CExpBodyView.h"

#include "CBezierCurve.h"
#include "CExpLeftView.h"
#include "CKivDoc.h"
#include "DrawHelpers.h"
#include "ForEachLinePoint.h"

#include <algorithm>

namespace {

bool IsSet(CPoint p) { return p.x != CExpBodyView::kUnset && p.y != CExpBodyView::kUnset; }

bool IsCurve(EExpMethod method) { return method == EExpMethod::Curve1 || method == EExpMethod::Curve2; }

// The y of the straight line through a and b at x (a.x != b.x).
int LineY(CPoint a, CPoint b, int x) { return int(a.y + (long long)(b.y - a.y) * (x - a.x) / (b.x - a.x)); }

}  // namespace

// A click without a drag leaves P3 unset, and a drag back to its start puts P3 on P0; neither
// makes a shape. P0 itself is not tested.
bool CExpBodyView::IsShapeValid() const
{
    return IsSet(m_points[3]) && m_points[3] != m_points[0];
}

void CExpBodyView::ComputeControlPoints(EExpMethod method, CPoint p0, CPoint p3, CPoint& p1, CPoint& p2)
{
    // Both differences keep their sign, so a curve drawn to the left or upwards needs no case of
    // its own. For a line p1 and p2 are left as they were. From (0,100) to (240,20), Curve2 gets
    // (10,60) and (20,20), and Curve1 gets (220,100) and (230,60).
    const int u = p3.x - p0.x, v = p3.y - p0.y;
    if (method == EExpMethod::Curve2) {
        // Steep from the start, flattening towards the end.
        p1 = CPoint(p0.x + (u / 12) / 2, p0.y + v / 2);
        p2 = CPoint(p0.x + u / 12, p3.y);
    } else if (method == EExpMethod::Curve1) {
        // Near the start's height until late.
        const int d = (u / 12) / 2;
        p1 = CPoint(p3.x - 2 * d, p0.y);
        p2 = CPoint(p3.x - d, p0.y + v / 2);
    }
}

int CExpBodyView::MarginFreeX(CPoint p0, CPoint p3) const
{
    if (!m_pOwner)
        return p3.x;
    const int first = BarOfTick(PointToTickValue(p0).tick);
    const int last = BarOfTick(PointToTickValue(p3).tick);
    int x = p3.x;
    // P0's own bar is not counted, as its margin lies before the shape. With P0 in bar 4, P3 at x
    // 500 in bar 6, and left margins of 20 and 10 for bars 5 and 6, the result is 500 - 21 - 11 =
    // 468.
    for (int bar = first + 1; bar <= last && bar < kBars; ++bar) {
        int left = 0, right = 0;
        m_pOwner->GetBarMargins(nullptr, bar, left, right);
        x -= left + 1;
    }
    return x;
}

void CExpBodyView::RebuildCurve()
{
    const EExpMethod method = GetMethod();
    if (!IsCurve(method) || !IsSet(m_points[0]) || !IsSet(m_points[3]))
        return;
    // The real end is put back below, because the value fields, the bar tests and PrepareApply all
    // read P3 as the user placed it. Only the control points and m_shapePoints keep the
    // margin-free form, and they serve drawing.
    const CPoint end = m_points[3];
    // Over a score the curve is worked out as if its bars had no room for clefs and signatures;
    // drawing spreads it over the real bars again.
    if (m_bOwnerIsScore)
        m_points[3].x = MarginFreeX(m_points[0], end);
    ComputeControlPoints(method, m_points[0], m_points[3], m_points[1], m_points[2]);
    m_shapePoints.clear();
    m_bMarginFree = m_bOwnerIsScore;
    BuildShapePoints(m_shapePoints);
    m_bMarginFree = false;
    m_points[3] = end;
}

std::vector<CExpBodyView::SSegment> CExpBodyView::GetLineSegments() const
{
    const CPoint p0 = m_points[0], p3 = m_points[3];
    if (!IsSet(p0) || !IsSet(p3))
        return {};
    const CPoint left = p0.x <= p3.x ? p0 : p3, right = p0.x <= p3.x ? p3 : p0;
    const int leftBar = BarOfTick(PointToTickValue(left).tick);
    const int rightTick = PointToTickValue(right).tick;
    const int rightBar = BarOfTick(rightTick);
    // An end on the very first tick of a bar has not entered it, so no bend is needed. This single
    // piece keeps the direction drawn, while the bent pieces below run from left to right.
    if (leftBar == rightBar || rightTick == BarStartTick(rightBar))
        return {{p0, p3, false}};
    // Bent at each bar line: level across the room before the next bar, halfway between the
    // heights the straight line has on both sides of it.
    std::vector<SSegment> segments;
    CPoint at = left;
    for (int bar = leftBar; bar < rightBar; ++bar) {
        int xe = 0, xn = 0;
        GetBarEdges(bar, xe, xn);
        // For a line from (0,100) to (200,0) with edges at 98 and 102, ye is 51, yn is 49 and ym
        // is 50. The pieces are then (0,100) to (98,50), level to (102,50), and on to (200,0).
        // Different bars mean different x, so LineY does not divide by zero.
        const int ye = LineY(left, right, xe), yn = LineY(left, right, xn);
        const int ym = yn - (yn - ye) / 2;
        segments.push_back({at, CPoint(xe, ym), false});
        segments.push_back({CPoint(xe, ym), CPoint(xn, ym), true});
        at = CPoint(xn, ym);
    }
    segments.push_back({at, right, false});
    return segments;
}

// Appends without emptying the list, so a caller that wants only this shape clears it first. The
// answer compares sizes and is false when nothing was added. PrepareApply calls it for values and
// RebuildCurve for the drawn curve.
bool CExpBodyView::BuildShapePoints(std::vector<CPoint>& points)
{
    const std::size_t before = points.size();
    const int shift = m_pSystemView ? m_systemX.first : 0;
    const EExpMethod method = GetMethod();
    if (method == EExpMethod::Freehand) {
        for (const auto& [x, y] : m_freehand)
            points.emplace_back(x + shift, y);
    } else if (method == EExpMethod::Line) {
        for (const SSegment& segment : GetLineSegments()) {
            // The level pieces belong to the points only where they bridge a score's margins.
            if (segment.level && !m_bOwnerIsScore)
                continue;
            ForEachLinePoint(segment.from.x, segment.from.y, segment.to.x, segment.to.y,
                             [&](int x, int y) { points.emplace_back(x + shift, y); });
        }
    } else if (IsSet(m_points[0]) && IsSet(m_points[3])) {
        // The width is taken without its sign because P3 may lie left of P0. The buffer must hold
        // GetPointCount points before Interpolate fills it.
        const CBezierCurve curve(std::abs(m_points[3].x - m_points[0].x));
        std::vector<CPoint> sampled(size_t(curve.GetPointCount()));
        curve.Interpolate(m_points[0], m_points[1], m_points[2], m_points[3], sampled.data());
        for (const CPoint& p : sampled)
            points.emplace_back(p.x + shift, p.y);
    }
    return points.size() > before;
}

void CExpBodyView::DrawShape(CDC* dc)
{
    const CPoint o = dc->GetDrawOffset();
    const EExpMethod method = GetMethod();
    if (method == EExpMethod::Line) {
        const std::vector<SSegment> segments = GetLineSegments();
        // Over a score only the last bar's room is bridged on the screen.
        std::size_t lastLevel = segments.size();
        // If no piece is level, lastLevel stays at the size, which matches no index.
        for (std::size_t i = 0; i < segments.size(); ++i)
            if (segments[i].level)
                lastLevel = i;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const SSegment& s = segments[i];
            if (s.level && m_bOwnerIsScore && i != lastLevel)
                continue;
            dc->MoveTo(s.from.x + o.x, s.from.y + o.y);
            dc->LineTo(s.to.x + o.x, s.to.y + o.y);
        }
    } else if (method == EExpMethod::Freehand) {
        // Polyline needs at least two points.
        if (m_freehand.size() < 2)
            return;
        std::vector<POINT> line;
        line.reserve(m_freehand.size());
        for (const auto& [x, y] : m_freehand)
            line.push_back(POINT{x + o.x, y + o.y});
        dc->Polyline(line.data(), int(line.size()));
    } else if (IsSet(m_points[0]) && IsSet(m_points[1]) && IsSet(m_points[2]) && IsSet(m_points[3]) && !m_shapePoints.empty()) {
        // A score's curve was worked out without the bars' margins: each bar line it passes
        // moves the rest of it right by the room before the next bar.
        const bool spread = m_bOwnerIsScore;
        int bar = BarOfTick(PointToTickValue(m_points[0].x <= m_points[3].x ? m_points[0] : m_points[3]).tick);
        const int lastBar = BarOfTick(PointToTickValue(m_points[0].x <= m_points[3].x ? m_points[3] : m_points[0]).tick);
        int shift = 0;
        std::vector<POINT> line;
        line.reserve(m_shapePoints.size());
        // Each bar's edges are real layout positions, so the point is compared with the shift
        // already added. With edges 100 and 130, the point at 101 is still drawn at 101; the shift
        // then grows by 30, and the point at 102 lands on 132. Stopping at lastBar keeps bars
        // after the shape from moving it.
        for (const CPoint& p : m_shapePoints) {
            line.push_back(POINT{p.x + shift + o.x, p.y + o.y});
            if (!spread || bar >= lastBar)
                continue;
            int end = 0, next = 0;
            GetBarEdges(bar, end, next);
            if (p.x + shift > end) {
                shift += next - end;
                ++bar;
            }
        }
        dc->Polyline(line.data(), int(line.size()));
    }
}

// Works from the points as they are now. A change therefore needs a call before it, to wipe the
// old shape, and another after it, to show the new one.
void CExpBodyView::InvalidateShape()
{
    if (!m_hWnd)
        return;
    CRect r;
    const EExpMethod method = GetMethod();
    if (method == EExpMethod::Freehand) {
        for (const auto& [x, y] : m_freehand)
            r.UnionRect(r, CRect(x, y, x + 1, y + 1));
    } else if (IsSet(m_points[0])) {
        const CPoint end = IsSet(m_points[3]) ? m_points[3] : m_points[0];
        r = CRect(m_points[0], end);
        r.NormalizeRect();
        // A level or upright line, or a lone P0, has a rectangle with no area, and without this
        // room it would be taken for empty below and not repainted.
        r.InflateRect(30, 30);
        if (IsCurve(method))
            r.UnionRect(r, GetClientLayoutRect());
    }
    if (r.IsRectEmpty())
        return;
    r.InflateRect(1, 1);
    r = LayoutRectToClient(r);
    InvalidateRect(&r, TRUE);
}

void CExpBodyView::ClearShape()
{
    if (m_pLeftPane)
        m_pLeftPane->EnableValueControls(false);
    // Has to run before the points are reset, or the old shape's area is no longer known and it
    // stays on the screen.
    InvalidateShape();
    m_points.assign(4, CPoint(kUnset, kUnset));
    m_freehand.clear();
    m_shapePoints.clear();
}

// Moves one end, index 0 or 3, up or down to a value's row and keeps its x. Does nothing for a
// freehand stroke or until both ends are set.
void CExpBodyView::SetPointValue(int index, int value)
{
    const EExpMethod method = GetMethod();
    const SExpKind* kind = GetKind();
    if (method == EExpMethod::Freehand || !kind || !IsSet(m_points[0]) || !IsSet(m_points[3]))
        return;
    InvalidateShape();
    value = std::clamp(value, kind->minimum, kind->maximum);
    CPoint& point = m_points[size_t(index)];
    const STickValue current = PointToTickValue(point);
    // Where the area has more rows than the kind has values, several rows read as the same value.
    // Comparing values leaves the end on the row the user chose instead of shifting it to the
    // value's own row.
    if (current.value == value)
        return;
    point.y = ValueToPoint(current.tick, value).y;
    // Equal start and end values make the line exactly level.
    if (m_pLeftPane) {
        const auto [start, end] = m_pLeftPane->GetStartEndValues();
        // For the same reason two ends with equal values can sit on different rows, so the other
        // end takes over this row exactly.
        if (start == end)
            m_points[index == 0 ? 3 : 0].y = point.y;
    }
    RebuildCurve();
    InvalidateShape();
}

bool CExpBodyView::IsInBarLimit(CPoint layout) const { return BarOfTick(PointToTickValue(layout).tick) < kLastBar; }

void CExpBodyView::ReportBarLimit() { CKivDoc::ReportBarLimit(); }

// ---- The mouse ----

void CExpBodyView::OnLButtonDown(UINT, CPoint p)
{
    if (!CanWork())
        return;
    // A press in the left form's strip just left of the body starts at the body's edge.
    m_bStartedOutside = p.x < 0;
    p.x = std::max(p.x, 0);
    const CPoint layout = ClientToLayout(p);
    InvalidateShape();
    // Returning before SetCapture makes the moves and the release that follow do nothing, as both
    // handlers test the capture first.
    if (!IsInBarLimit(layout)) {
        ReportBarLimit();
        return;
    }
    m_points.assign(4, CPoint(kUnset, kUnset));
    m_points[0] = layout;
    m_freehand.clear();
    m_shapePoints.clear();
    m_pLeftPane->EnableValueControls(false);
    const EExpMethod method = GetMethod();
    if (method == EExpMethod::Freehand) {
        m_freehand[layout.x] = layout.y;
    } else if (IsCurve(method)) {
        // A press in the gap or the margin before a bar starts the curve at that bar.
        int end = 0, next = 0;
        GetBarEdges(BarOfTick(PointToTickValue(layout).tick), end, next);
        // With edges 200 and 220, a press from 199 to 219 starts the curve at 219.
        if (layout.x >= end - 1 && layout.x <= next - 1)
            m_points[0].x = next - 1;
    }
    // A press from outside shows no start value yet; the first move fills it in.
    if (method != EExpMethod::Freehand && !m_bStartedOutside)
        m_pLeftPane->SetStartValue(PointToTickValue(m_points[0]).value);
    SetCapture();
}

void CExpBodyView::OnMouseMove(UINT, CPoint p)
{
    if (GetCapture() != this || !CanWork())
        return;
    const EExpMethod method = GetMethod();
    p.x = std::max(p.x, 0);
    if (m_bStartedOutside) {
        if (method != EExpMethod::Freehand)
            m_pLeftPane->SetStartValue(PointToTickValue(m_points[0]).value);
        m_bStartedOutside = false;
    }
    CPoint layout = ClientToLayout(p);
    // A drag stops before bar 999.
    if (!IsInBarLimit(layout))
        layout.x = GetOrigin().x + TickToOwnerX(BarStartTick(kLastBar) - 1) - 1;
    switch (method) {
    case EExpMethod::Line:
        if (layout == m_points[3])
            return;
        // Marks the old line's area, and the second call marks the new one's.
        InvalidateShape();
        m_points[3] = layout;
        InvalidateShape();
        return;
    case EExpMethod::Curve1:
    case EExpMethod::Curve2: {
        if (layout == m_points[3])
            return;
        InvalidateShape();
        int end = 0, next = 0;
        GetBarEdges(BarOfTick(PointToTickValue(layout).tick), end, next);
        // With edges 200 and 220, an end from 200 to 220 goes to 220, so a curve being dragged
        // does not stop inside the room between bars.
        if (layout.x >= end && layout.x <= next)
            layout.x = next;
        m_points[3] = layout;
        RebuildCurve();
        InvalidateShape();
        return;
    }
    case EExpMethod::Freehand: {
        if (m_freehand.empty() || layout == m_points[0])
            return;
        // Going back over a stretch writes it again: only the columns it passes change.
        const CPoint from = m_points[0];
        ForEachLinePoint(from.x, from.y, layout.x, layout.y, [&](int x, int y) { m_freehand[x] = y; });
        m_points[0] = layout;
        // The strip covers the full height because the overwritten columns may have held any y.
        // The extra columns at the sides take in the joints with the neighbouring pieces.
        CRect columns(std::min(from.x, layout.x) - 1, 0, std::max(from.x, layout.x) + 2, 0);
        CRect client = GetClientLayoutRect();
        columns.top = client.top;
        columns.bottom = client.bottom;
        columns = LayoutRectToClient(columns);
        InvalidateRect(&columns, TRUE);
        return;
    }
    }
}

void CExpBodyView::OnLButtonUp(UINT, CPoint p)
{
    if (GetCapture() != this)
        return;
    // Released before CanWork is asked, so that the capture is not kept when the track or the left
    // form has gone.
    ReleaseCapture();
    m_bStartedOutside = false;
    if (!CanWork())
        return;
    p.x = std::max(p.x, 0);
    const CPoint layout = ClientToLayout(p);
    const EExpMethod method = GetMethod();
    if (!IsInBarLimit(layout)) {
        ReportBarLimit();
        m_pLeftPane->EnableValueControls(false);
        // The area must be marked while the points still exist.
        InvalidateShape();
        m_points.assign(4, CPoint(kUnset, kUnset));
        m_freehand.clear();
        m_shapePoints.clear();
        return;
    }
    // A freehand stroke does not enter here, as its P3 is still unset.
    if (IsShapeValid() && m_bOwnerIsScore) {
        // A release a few pixels into the room before a bar ends the shape in the bar before.
        const int bar = BarOfTick(PointToTickValue(layout).tick);
        // The position may read as the bar before the room or the one after it, so both are tried.
        // With edges 200 and 220, a release from 205 to 225 puts P3 at 200, even though the drag
        // had drawn a curve on to 220.
        for (int b : {bar - 1, bar}) {
            int end = 0, next = 0;
            if (b < 0)
                continue;
            GetBarEdges(b, end, next);
            if (layout.x >= end + 5 && layout.x <= next + 5) {
                m_points[3].x = end;
                break;
            }
        }
        RebuildCurve();
    }
    if (method == EExpMethod::Freehand) {
        if (!m_freehand.empty()) {
            // The map is ordered by x, so these are the leftmost and rightmost columns whichever
            // way the mouse went. PrepareApply takes its tick range from them.
            m_points[0] = CPoint(m_freehand.begin()->first, m_freehand.begin()->second);
            m_points[3] = CPoint(m_freehand.rbegin()->first, m_freehand.rbegin()->second);
            Apply();
        }
        return;
    }
    // Only a line can be turned round, as it looks the same from either end. A curve's form
    // depends on which end is P0, so it keeps its direction.
    if (method == EExpMethod::Line && IsShapeValid() && m_points[3].x < m_points[0].x) {
        std::swap(m_points[0], m_points[3]);
        m_pLeftPane->SetStartValue(PointToTickValue(m_points[0]).value);
    }
    if (IsShapeValid()) {
        InvalidateShape();
        m_pLeftPane->EnableValueControls(true);
    }
    // Comes after the swap, so the field shows the right-hand end of a line. It is also filled
    // when P3 lies on P0, though the controls are not enabled then.
    if (IsSet(m_points[3]))
        m_pLeftPane->SetEndValue(PointToTickValue(m_points[3]).value);
}
