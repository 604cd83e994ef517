/*
 * Turns the points of a drawn shape into values and MIDI events for one kind of expression data. A
 * tick becomes an x position, a shape point is looked up there, and the body view converts that
 * point back into a tick and value. The kinds that create events share one path and differ in the
 * MakeEvent they override. The range must be set before their values are asked for, and port and
 * channel before events are made.
 */
#include "CExpEventProcessor.h"

#include "CMidiEvent.h"
#include "MusicUtils.h"

#include <algorithm>

// A kind whose events match none of the four cases gives null.
std::unique_ptr<CExpBodyView::CEventProcessor> CExpBodyView::CEventProcessor::ForKind(const CExpBodyView& body, const SExpKind& kind)
{
    switch (kind.events) {
    case EExpEvents::Controller: return std::make_unique<CControlCreator>(body, kind.controller);
    case EExpEvents::BendRange: return std::make_unique<CPitchBendRangeCreator>(body);
    case EExpEvents::PitchBend: return std::make_unique<CPitchBendCreator>(body);
    case EExpEvents::Velocity: return std::make_unique<CVelocityModifier>(body);
    }
    return nullptr;
}

CPoint CExpBodyView::CEventProcessor::PointAt(int tick, const std::vector<CPoint>& points) const
{
    const int x = m_body.GetOrigin().x + m_body.TickToX(tick);
    // The points run from left to right (a stroke's x never goes back).
    auto it = std::lower_bound(points.begin(), points.end(), x, [](const CPoint& p, int at) { return p.x < at; });
    // With points at x 10, 14 and 20, a tick at x 12 takes the point at 14 and one at x 25 takes
    // the last. An empty list has no back(), so points must hold at least one.
    return it != points.end() ? *it : points.back();
}

CPoint CExpBodyView::CEventProcessor::RangePointAt(int tick, const std::vector<CPoint>& points) const
{
    // Compared by tick, not x, so an end gets its exact point even where several points share a
    // pixel column. If both ends are the same tick, the first point wins.
    if (tick == m_range.from)
        return points.front();
    if (tick == m_range.to)
        return points.back();
    return PointAt(tick, points);
}

CExpBodyView::STickValue CVelocityModifier::GetTickValue(int tick, const std::vector<CPoint>& points) const
{
    return m_body.PointToTickValue(PointAt(tick, points));
}

CExpBodyView::STickValue CControlCreator::GetTickValue(int tick, const std::vector<CPoint>& points) const
{
    // Keeps the tick asked for, since the point found may lie further right and convert to a later
    // tick.
    return {tick, m_body.PointToTickValue(RangePointAt(tick, points)).value};
}

std::unique_ptr<CMidiEvent> CControlCreator::CreateEventAtTick(int tick, const std::vector<CPoint>& points) const
{
    return MakeEvent(tick, GetTickValue(tick, points).value);
}

std::unique_ptr<CMidiEvent> CControlCreator::CreateEventAtPoint(CPoint point) const
{
    const CExpBodyView::STickValue at = m_body.PointToTickValue(point);
    return MakeEvent(at.tick, at.value);
}

std::unique_ptr<CMidiEvent> CControlCreator::MakeEvent(int tick, int value) const
{
    return std::make_unique<CMidiEvent>(m_nPort, m_nChannel, tick, MEK_CONTROL_CHANGE, m_nController, value, 0, 0);
}

CExpBodyView::STickValue CPitchBendCreator::GetTickValue(int tick, const std::vector<CPoint>& points) const
{
    return m_body.PointToTickValue(RangePointAt(tick, points));
}

std::unique_ptr<CMidiEvent> CPitchBendCreator::MakeEvent(int tick, int value) const
{
    return std::make_unique<CMidiEvent>(m_nPort, m_nChannel, tick, MEK_PITCH_BEND, value, 0, 0, 0);
}

CExpBodyView::STickValue CPitchBendRangeCreator::GetTickValue(int tick, const std::vector<CPoint>& points) const
{
    return m_body.PointToTickValue(RangePointAt(tick, points));
}

std::unique_ptr<CMidiEvent> CPitchBendRangeCreator::MakeEvent(int tick, int value) const
{
    return std::unique_ptr<CMidiEvent>(NewBendRangeEvent(tick, value));
}
