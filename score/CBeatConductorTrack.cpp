/*
 * Shows and edits the time signatures held in m_pBeats, which drawing, hit testing and moving all
 * go through. MoveTargetTick picks a tick, MoveEvent writes it to the map at once and hands a
 * signature it pushed out to HoldDisplaced, and CommitEventChange submits the pushed-out ones for
 * deletion together with the pending undo register. Until then DrawEvents paints them from
 * m_displaced, as the map no longer holds them. OnSettingsChanged and the destructor clear what is
 * still held.
 */
#include "CBeatConductorTrack.h"

#include "CBeatEvent.h"
#include "CBeatMap.h"
#include "CBeatTrack.h"
#include "CEditRequest.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "KivResourceIds.h"

#include <algorithm>

// The cast leaves m_pBeatTrack null for a track of another class; the map comes from a static call
// and does not depend on it.
CBeatConductorTrack::CBeatConductorTrack(CKivMultiTrView* view, CTrack* track)
    : CDisplacingConductorTrack(view, track), m_pBeatTrack(dynamic_cast<CBeatTrack*>(track)), m_pBeats(CBeatTrack::GetBeatMap())
{
}

CBeatConductorTrack::~CBeatConductorTrack()
{
    // Done here and not left to a base destructor: while this body runs, virtual calls still reach
    // this lane's overrides.
    ResetDrag();
    ClearDisplaced();
}

CString CBeatConductorTrack::FormatEventText(CMusicEvent* event)
{
    const auto* beat = dynamic_cast<CBeatEvent*>(event);
    CString text;
    text.Format("%d/%d", beat ? beat->GetNumerator() : 4, beat ? beat->GetDenominator() : 4);
    return text;
}

void CBeatConductorTrack::DrawEvents(CScoreCanvas& dc)
{
    const STickRange range = GetDrawnTicks(dc);
    // The map's key is a signature's end, not its start, so the first one found may begin before
    // the range; the test on GetTick below skips it.
    for (auto it = m_pBeats->upper_bound(range.from); it != m_pBeats->end(); ++it) {
        CBeatEvent* beat = it->second;
        if (beat->GetTick() > range.to)
            break;
        if (beat->GetTick() >= range.from)
            DrawLabelOf(dc, beat);
    }
    for (const auto& [moved, displaced] : m_displaced)
        if (displaced->GetTick() >= range.from && displaced->GetTick() <= range.to)
            DrawLabelOf(dc, displaced);
}

CMusicEvent* CBeatConductorTrack::EventAtPoint(CScoreCanvas& dc, CPoint point)
{
    const int to = RowXToTick(&dc, point.x);
    for (const auto& [end, beat] : *m_pBeats) {
        // Signatures come in time order and a label is looked for only from its own tick on, so
        // the first one starting right of the mouse ends the search.
        if (beat->GetTick() > to)
            break;
        if (GetLabelRect(dc, beat).PtInRect(point))
            return beat;
    }
    return nullptr;
}

bool CBeatConductorTrack::OnLButtonDblClk(CScoreCanvas& dc, UINT, CPoint point)
{
    CKivDoc* doc = GetDoc();
    if (!doc || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    int tick = 0, numerator = 4, denominator = 4;
    if (auto* beat = dynamic_cast<CBeatEvent*>(EventAtPoint(dc, point))) {
        tick = beat->GetTick();
        numerator = beat->GetNumerator();
        denominator = beat->GetDenominator();
    } else {
        // A point left of tick 0 counts as the first bar.
        tick = CKivView::BarStartTick(CKivView::BarOfTick(std::max(RowXToTick(&dc, point.x), 0)));
    }
    // A bar beyond the limit opens no dialog, yet the click still counts as handled.
    if (CheckMeasureLimit(tick))
        m_pView->InsertTimeSignature(tick, numerator, denominator);
    return true;
}

void CBeatConductorTrack::SelectEventsInRange(CScoreCanvas&, const CRect&)
{
    CKivDoc* doc = GetDoc();
    if (!doc || !m_pSong || !m_pBeatTrack)
        return;
    CEventList events(true);
    // The rectangle is not read: the selection follows the song's own range positions.
    const int start = m_pSong->GetPosition(CSong::POS_RANGE_START);
    const int end = m_pSong->GetPosition(CSong::POS_RANGE_END);
    if (m_pBeatTrack->CollectEventsIn(events, {start, end}))
        doc->SelectEvents(events, 1, nullptr, FALSE);
}

bool CBeatConductorTrack::GetToolTipText(CScoreCanvas& dc, UINT, CPoint point, CString& text)
{
    text.Empty();
    const int tick = RowXToTick(&dc, point.x);
    if (CKivView::BarOfTick(std::max(tick, 0)) >= CKivView::kLastBar || !IsOffBarLine(dc, point, tick))
        return false;
    text = kiv::LoadResString(IDS_TIME_SIGNATURE_TIP);
    return true;
}

void CBeatConductorTrack::GetLaneMetrics(CScoreCanvas& dc, CRect& rect)
{
    CDisplacingConductorTrack::GetLaneMetrics(dc, rect);
    const int bar = CKivView::BarOfTick(std::max(LabelXToTick(dc, rect.left), 0));
    // Shifts the whole rectangle, width unchanged, so that its left side meets the start of the
    // bar it lies in.
    rect.OffsetRect(TickToLabelX(dc, CKivView::BarStartTick(bar)) - rect.left, 0);
}

int CBeatConductorTrack::MoveTargetTick(CScoreCanvas& dc, UINT key, CMusicEvent* event, bool& changed)
{
    const int tick = CDisplacingConductorTrack::MoveTargetTick(dc, key, event, changed);
    // Answering the event's own tick in place of 0 makes MoveEvent's equality test turn the move
    // down.
    return tick == 0 ? event->GetTick() : tick;
}

bool CBeatConductorTrack::MoveEvent(CMusicTrack*, CMusicEvent* event, int tick)
{
    auto* beat = dynamic_cast<CBeatEvent*>(event);
    if (!beat || tick == beat->GetTick())
        return false;
    CBeatEvent* displaced = nullptr;
    if (!m_pBeats->MoveBeat(*beat, tick, &displaced))
        return false;
    if (displaced)
        HoldDisplaced(beat, displaced);
    return true;
}

void CBeatConductorTrack::NotifyChange(CKivDoc* doc, int trackId, STickRange range)
{
    CUpdateHintTickRange hint(trackId, range);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, trackId), &hint);
}

void CBeatConductorTrack::CommitEventChange(CKivDoc* doc, std::unique_ptr<CEventList> moved,
                                            std::unique_ptr<CEventList> colliding, STickRange span)
{
    // The displaced signatures are already out of the map: they only blink.
    moved.reset();
    // Read before the list is moved into the request. The range must cover both the move and the
    // signatures it pushed out: a span of 1920 to 3840 with one at 5760 gives 1920 to 5760.
    const auto [first, last] = colliding->GetTickRange();
    STickRange range{std::min(span.from, first), std::max(span.to, last)};
    auto request = std::make_unique<CEditRequest>(doc);
    request->SetInsert(nullptr, 0, TRUE);
    request->SetDelete(std::move(colliding), &range, FALSE);
    request->SetRegister(std::move(m_pPending));
    doc->SubmitEditRequest(std::move(request));
}

void CBeatConductorTrack::OnSettingsChanged()
{
    CDisplacingConductorTrack::OnSettingsChanged();
    for (const auto& [end, beat] : *m_pBeats)
        beat->SetState(0);
    ClearDisplaced();
}

