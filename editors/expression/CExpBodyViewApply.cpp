// CExpBodyView: applying the shape. Controller, pitch-bend and bend-range kinds replace the
// track's events of the kind over the shape's ticks with values every 30 ticks (ending at the
// last tick with the shape's end value); the velocity kind gives each note there the shape's
// value at its tick. The document makes either one undo step of the track.
#include "CExpBodyView.h"

#include "CBeatMap.h"
#include "CEventList.h"
#include "CExpEventProcessor.h"
#include "CKivDoc.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"

#include <algorithm>
#include <climits>

// Picks the writer by what the kind's events are, then clears the shape whatever came of it. The
// clearing has to come last, because both writers read the shape's points, and ClearShape still
// needs them to find the area to repaint.
void CExpBodyView::Apply()
{
    CMidiTrack* track = GetCurrentMidiTrack();
    const SExpKind* kind = GetKind();
    if (m_pLeftPane && track && kind && GetKivDoc()) {
        if (kind->events == EExpEvents::Velocity)
            ApplyVelocity(*track);
        else
            ApplyCreator(*track, *kind);
    }
    ClearShape();
}

bool CExpBodyView::PrepareApply(STickRange& range, std::vector<CPoint>& points)
{
    const EExpMethod method = GetMethod();
    // A curve's stored control points were worked out by RebuildCurve for a margin-free end over a
    // score. Values belong to real ticks, so the points are made again here from the real ends.
    m_bMarginFree = false;
    if (method == EExpMethod::Curve1 || method == EExpMethod::Curve2)
        ComputeControlPoints(method, m_points[0], m_points[3], m_points[1], m_points[2]);
    points.clear();
    if (m_points[0].x == kUnset || !BuildShapePoints(points))
        return false;
    // Only a curve drawn to the left gets here: OnLButtonUp swaps a line's ends, and a stroke
    // takes its ends from an ordered map.
    if (m_points[3].x != kUnset && m_points[3].x < m_points[0].x)
        std::reverse(points.begin(), points.end());
    // BuildShapePoints adds this same shift to the points, so range and points stay in one
    // coordinate system. The origin comes off because XToTick takes a view x, not a layout one.
    const int shift = m_pSystemView ? m_systemX.first : 0;
    const int end = m_points[3].x == kUnset ? m_points[0].x : m_points[3].x;
    range.from = XToTick(std::min(m_points[0].x, end) + shift - GetOrigin().x);
    range.to = XToTick(std::max(m_points[0].x, end) + shift - GetOrigin().x);
    if (range.from > range.to)
        std::swap(range.from, range.to);
    return true;
}

void CExpBodyView::ApplyCreator(CMidiTrack& track, const SExpKind& kind)
{
    STickRange range;
    std::vector<CPoint> points;
    if (!PrepareApply(range, points))
        return;
    const std::unique_ptr<CEventProcessor> processor = CEventProcessor::ForKind(*this, kind);
    processor->SetRange(range);
    processor->SetPortChannel(track.GetPort(), track.GetChannel());
    CEventList removed;
    CollectEvents(range, kind, removed);
    CEventList added;
    if (!m_bOwnerIsScore) {
        // The test stops short of range.to so that the end is not written twice: 100 to 190 gives
        // 100, 130, 160 and then 190. A range of one tick gives a single event.
        for (int tick = range.from; tick < range.to; tick += kValueStep)
            added.Add(processor->CreateEventAtTick(tick, points).release());
        // The ramp ends where the shape does, with its end value.
        added.Add(processor->CreateEventAtTick(range.to, points).release());
    } else {
        // Over a score the values sit on the 30-tick grid; a straight line writes a value only
        // where it changes.
        CBeatMap* beats = CBeatMap::GetGlobal();
        // The grid moves on even where a line's repeated value is left out, so later values keep
        // their places. INT_MIN equals no value, so the first one is written.
        const bool line = GetMethod() == EExpMethod::Line;
        int grid = beats->SnapNearest(range.from, kValueStep);
        int lastValue = INT_MIN;
        bool ended = false;
        for (std::size_t i = 0; i < points.size() && !ended; ++i) {
            std::unique_ptr<CMidiEvent> event = processor->CreateEventAtPoint(points[i]);
            const int value = EventValue(event.get(), kind);
            const int snapped = beats->SnapNearest(event->GetTick(), kValueStep);
            // Points short of the next grid tick are passed over, and so is everything once the
            // grid reaches the end. With grid 120 and range.to 200, values go to 120, 150 and 180;
            // the grid is then 210, and the last point is put at 200.
            if (snapped < grid || grid >= range.to) {
                if (i + 1 == points.size()) {
                    event->SetTick(range.to);
                    added.Add(event.release());
                    ended = true;
                }
                continue;
            }
            if (line && value == lastValue) {
                grid += kValueStep;
                continue;
            }
            event->SetTick(grid);
            added.Add(event.release());
            grid += kValueStep;
            lastValue = value;
        }
        // The loop can finish without an end event, when its last point was itself written on the
        // grid or skipped as a repeat. The end value is then added here at range.to.
        if (!ended && !points.empty() && (added.empty() || added.rbegin()->first < range.to)) {
            std::unique_ptr<CMidiEvent> event = processor->CreateEventAtPoint(points.back());
            event->SetTick(range.to);
            added.Add(event.release());
        }
    }
    // Must be asked before the count goes up, since the edit makes the index out of date. Only an
    // index that was current can be mended over the changed ticks alone.
    const bool indexed = KindIndexCurrent();
    ++m_nGeneration;
    STickRange changed;
    if (GetKivDoc()->ReplaceTrackEvents(track, removed, added, range, this, &changed)) {
        if (indexed)
            RefreshKindIndex(changed);
        Invalidate(FALSE);
    }
}

void CExpBodyView::ApplyVelocity(CMidiTrack& track)
{
    STickRange range;
    std::vector<CPoint> points;
    if (!PrepareApply(range, points))
        return;
    CEventList notes;
    // With no notes under the shape nothing is changed, and the document is not called.
    if (!CollectEvents(range, g_expKinds[kExpKindVelocity], notes))
        return;
    const std::unique_ptr<CEventProcessor> processor = CEventProcessor::ForKind(*this, g_expKinds[kExpKindVelocity]);
    processor->SetRange(range);
    std::vector<std::pair<CMidiEvent*, int>> velocities;
    for (const auto& [tick, event] : notes)
        velocities.emplace_back(static_cast<CMidiEvent*>(event), processor->GetTickValue(tick, points).value);
    // The index is not mended on this path; the new count marks it as out of date.
    ++m_nGeneration;
    GetKivDoc()->SetNoteVelocities(track, velocities);
}
