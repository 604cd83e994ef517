/*
 * Shows and edits the changes of the song-wide tempo map as labels in a lane. Drawing and hit
 * testing walk that map, which is keyed by each section's end tick, and filter on the start tick.
 * A double click opens an editor that carries a tick, and EndInPlaceEdit turns its text into a
 * stored, replaced or removed change within an undo register. Drags and keys go through MoveEvent,
 * which changes the map at once and holds what it displaced. CommitEventChange then submits the
 * result as an edit request, and OnSettingsChanged clears the marks and the held events.
 */
#include "CTempoConductorTrack.h"

#include "CBeatMap.h"
#include "CEditRequest.h"
#include "CEventList.h"
#include "CInPlaceEdit.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CTempoEvent.h"
#include "CTempoMap.h"
#include "CTempoTrack.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Labels are a few digits: a point further than this right of a tick's x is on no label of it.
constexpr int kWidestLabel = 200;
constexpr int kMicrosecondsPerMinute = 60000000;

}  // namespace

// The cast leaves m_pTempoTrack null for a track of another type, which EndInPlaceEdit checks. The
// map is the song's own and is not deleted here.
CTempoConductorTrack::CTempoConductorTrack(CKivMultiTrView* view, CTrack* track)
    : CDisplacingConductorTrack(view, track), m_pTempoTrack(dynamic_cast<CTempoTrack*>(track)), m_pTempos(&GetSongTempoMap())
{
}

CTempoConductorTrack::~CTempoConductorTrack()
{
    ResetDrag();
    ClearDisplaced();
}

CString CTempoConductorTrack::FormatTempo(int microseconds)
{
    // Zero or a negative tempo shows the minimum and never reaches the division. Otherwise the
    // quotient is clamped, then cut to a whole number: 500000 gives 120, 10000000 gives 6 and so
    // shows 20.
    int bpm = kMinBpm;
    if (microseconds > 0)
        bpm = int(std::clamp(double(kMicrosecondsPerMinute) / microseconds, double(kMinBpm), double(kMaxBpm)));
    CString text;
    text.Format("%d", bpm);
    return text;
}

CString CTempoConductorTrack::FormatEventText(CMusicEvent* event)
{
    const auto* tempo = dynamic_cast<CTempoEvent*>(event);
    return tempo ? FormatTempo(tempo->GetTempo()) : CString("120");
}

// ---- Drawing ----

void CTempoConductorTrack::DrawEvents(CScoreCanvas& dc)
{
    const STickRange range = GetDrawnTicks(dc);
    // A section is filed under its end: the first one ending after `from` is the first that
    // may start at or after it.
    for (auto it = m_pTempos->upper_bound(range.from); it != m_pTempos->end(); ++it) {
        CTempoEvent* tempo = it->second;
        if (tempo->GetTick() > range.to)
            break;
        // The first section found may have begun before the range: one from 0 to 960 is found for
        // a range starting at 480, and skipped.
        if (tempo->GetTick() >= range.from)
            DrawLabelOf(dc, tempo);
    }
    // Displaced changes have left the map, so the loop above cannot reach them.
    for (const auto& [moved, displaced] : m_displaced)
        if (displaced->GetTick() >= range.from && displaced->GetTick() <= range.to)
            DrawLabelOf(dc, displaced);
}

CMusicEvent* CTempoConductorTrack::EventAtPoint(CScoreCanvas& dc, CPoint point)
{
    // A label lies to the right of its tick's x, so the search runs leftwards: a point at x 500
    // can hit labels of ticks placed from x 300 to 500.
    const int from = RowXToTick(&dc, point.x - kWidestLabel);
    const int to = RowXToTick(&dc, point.x);
    for (auto it = m_pTempos->upper_bound(std::max(from, 0) - 1); it != m_pTempos->end(); ++it) {
        CTempoEvent* tempo = it->second;
        if (tempo->GetTick() > to)
            break;
        if (tempo->GetTick() >= from && GetLabelRect(dc, tempo).PtInRect(point))
            return tempo;
    }
    return nullptr;
}

// ---- Editing in place ----

bool CTempoConductorTrack::OnLButtonDblClk(CScoreCanvas& dc, UINT, CPoint point)
{
    if (!CanEditAt(dc, point, -1))
        return false;
    int tick = std::max(0, CBeatMap::GetGlobal()->SnapNearest(RowXToTick(&dc, point.x), kStep));
    CString text;
    CRect rect;
    // The change under the mouse, else the one that stands where a new one would go.
    CMusicEvent* tempo = EventAtPoint(dc, point);
    if (!tempo)
        tempo = FindSongTempoEvent(tick);
    if (tempo) {
        // An existing change may lie off the step grid. Its own tick replaces the snapped one,
        // because EndInPlaceEdit finds the change again by this tick.
        tick = tempo->GetTick();
        text = FormatEventText(tempo);
        rect = GetLabelRect(dc, tempo);
    } else {
        text = "120";
        rect = MeasureLabel(dc, text);
        rect.OffsetRect(GetLabelPos(dc, tick));
    }
    if (!CheckMeasureLimit(tick))
        return true;
    if (CInPlaceEdit* editor = OpenEditor(dc, MapEditRect(rect), text, {nullptr, tick})) {
        editor->SetNumeric(kMinBpm, kMaxBpm);
        editor->SetSpin(TRUE);
    }
    return true;
}

void CTempoConductorTrack::EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice)
{
    SEditEnd end;
    // TakeEditorEnd stands first so that it runs even when the text is then dropped, as on Escape
    // or without a notice.
    if (!TakeEditorEnd(dc, notice, end) || !end.target || !notice || end.key == VK_ESCAPE)
        return;
    CKivDoc* doc = GetDoc();
    if (!doc || !m_pSong || !m_pTempoTrack)
        return;
    const int tick = end.target->tick;
    CTempoEvent* existing = FindSongTempoEvent(tick);
    const bool changed = end.text != end.initial;
    // An unchanged text stores only a new change that an exit key confirms.
    if (!changed && (end.key == 0 || existing))
        return;
    // Text that is no number reads as 0 and becomes 20; 500 becomes 300. Empty text also gives 20
    // here, but is tested before the value is used.
    const int bpm = std::clamp(std::atoi(end.text), kMinBpm, kMaxBpm);
    // The division cuts downwards, so FormatTempo gets back the same BPM: 130 is stored as 461538,
    // which shows as 130 again.
    const int tempo = kMicrosecondsPerMinute / bpm;
    // Nothing to do: no undo step.
    if (end.text.IsEmpty() ? !existing || tick == 0 : existing && existing->GetTempo() == tempo)
        return;
    const auto reg = MakeTrackRegister(*doc, *m_pTempoTrack);
    // Read before the map changes, since AnnounceMove needs the song's end from both before and
    // after the edit.
    const int oldEnd = m_pSong->GetSongEnd();
    bool done = true;
    if (end.text.IsEmpty())
        done = RemoveSongTempo(tick);
    else if (existing)
        SetSongTempo(tick, tempo);
    else
        ReplaceSongTempo(tick, tempo);
    if (!done) {
        reg->Cancel();
        return;
    }
    m_pSong->UpdateEnd(false);
    AnnounceMove(doc, {tick, tick}, oldEnd, m_pSong->GetSongEnd());
    reg->Commit();
}

bool CTempoConductorTrack::GetToolTipText(CScoreCanvas& dc, UINT, CPoint point, CString& text)
{
    return GetStepPlaceTip(dc, point, kStep, IDS_SET_TEMPO_TIP, text);
}

// ---- Moves ----

void CTempoConductorTrack::GetLaneMetrics(CScoreCanvas& dc, CRect& rect)
{
    CDisplacingConductorTrack::GetLaneMetrics(dc, rect);
    SnapLaneEdgesToSteps(dc, rect, kStep);
}

int CTempoConductorTrack::MoveTargetTick(CScoreCanvas&, UINT key, CMusicEvent* event, bool& changed)
{
    changed = false;
    // Snapping first brings a change that is off the grid onto it: with steps at multiples of 240,
    // tick 250 goes left to 0 and right to 480.
    const int snapped = CBeatMap::GetGlobal()->SnapNearest(event->GetTick(), kStep);
    if (key == VK_LEFT)
        return std::max(0, snapped - kStep);
    if (key == VK_RIGHT)
        return snapped + kStep;
    return event->GetTick();
}

bool CTempoConductorTrack::MoveEvent(CMusicTrack*, CMusicEvent* event, int tick)
{
    auto* tempo = dynamic_cast<CTempoEvent*>(event);
    if (!tempo || tick == tempo->GetTick())
        return false;
    CTempoEvent* displaced = nullptr;
    if (!m_pTempos->MoveTempo(*tempo, tick, &displaced))
        return false;
    if (displaced)
        HoldDisplaced(tempo, displaced);
    return true;
}

bool CTempoConductorTrack::MoveEventInTrack(CScoreCanvas&, CMusicEvent* event, int tick, const CRect&)
{
    return event && MoveEvent(m_pTempoTrack, event, tick);
}

void CTempoConductorTrack::CommitEventChange(CKivDoc* doc, std::unique_ptr<CEventList> moved,
                                             std::unique_ptr<CEventList> colliding, STickRange span)
{
    for (const auto& [tick, event] : *moved)
        event->SetState(kStateInserting);
    const auto [first, last] = colliding->GetTickRange();
    // Widens the span to cover the displaced changes: 480 to 960 with one at 1200 becomes 480 to
    // 1200.
    STickRange range{std::min(span.from, first), std::max(span.to, last)};
    // Must be read before the list is moved into the request; -1 stands for an empty list.
    const int insertTick = moved->empty() ? -1 : moved->begin()->second->GetTick();
    auto request = std::make_unique<CEditRequest>(doc);
    request->SetInsert(std::move(moved), insertTick, TRUE);
    request->SetDelete(std::move(colliding), &range, TRUE);
    request->SetRegister(std::move(m_pPending));
    doc->SubmitEditRequest(std::move(request));
}

void CTempoConductorTrack::OnSettingsChanged()
{
    CDisplacingConductorTrack::OnSettingsChanged();
    // Takes back the inserting state that CommitEventChange set.
    for (const auto& [end, tempo] : *m_pTempos)
        tempo->SetState(0);
    ClearDisplaced();
}

