// CTextConductorTrack's editing: press, drag and drop of labels, arrow-key moves, the eraser, and
// the hand-over of colliding events to the document's animated edit.
#include "CTextConductorTrack.h"

#include "CBeatMap.h"
#include "CDC.h"
#include "CEditRequest.h"
#include "CEventList.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CMusicTrack.h"
#include "CStUndoRegister.h"
#include "DrawHelpers.h"
#include "EEditTool.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Turns presses, drags and arrow keys into moves of the selected labels, and eraser clicks into
// deletions. A press or the first key takes the selected events into m_pHeld and opens the undo
// register m_pPending with them; both last until the button or key goes up. All targets are
// checked before the first event moves. The release then updates the song's end, looks for
// collisions, and either commits the register or hands it to an edit request. ResetDrag closes
// these paths and cancels a register still pending, so a change must be committed or handed over
// before it.
bool IsArrowKey(UINT key) { return key >= VK_LEFT && key <= VK_DOWN; }

}  // namespace

// ---- Held events and the pending register ----

STickRange CTextConductorTrack::HeldSpan() const
{
    if (!m_pHeld || m_pHeld->empty())
        return {0, 0};
    // The list keeps the keys of the take; the events' ticks are where they are now.
    const CMusicEvent* first = nullptr;
    const CMusicEvent* last = nullptr;
    for (const auto& [key, event] : *m_pHeld) {
        if (!first || event->GetTick() < first->GetTick())
            first = event;
        if (!last || event->GetTick() >= last->GetTick())
            last = event;
    }
    // The length counts as at least 1, so the span is not empty for events without one: labels at
    // 480 and 960 with length 0 give {480, 961}. Among events at the last tick, the latest in the
    // list supplies the length.
    return {first->GetTick(), last->GetTick() + std::max(last->GetLength(), 1)};
}

bool CTextConductorTrack::CollectSelectedButStart(CMusicTrack* track)
{
    if (m_pHeld)
        return true;
    // The qualified name matters: a lane may override CollectSelectedEvents with a call to this
    // function, and a virtual call here would then come back without end.
    if (!CTextConductorTrack::CollectSelectedEvents(track))
        return false;
    RemoveStartEvent(*m_pHeld);
    // Only the start event was selected. The register that the take opened is cancelled too, or it
    // would stay pending with no events held.
    if (m_pHeld->empty()) {
        m_pHeld.reset();
        FinishPending(false);
        return false;
    }
    m_span = HeldSpan();
    return true;
}

bool CTextConductorTrack::CollectSelectedEvents(CMusicTrack* track)
{
    // A repeating key comes back here with its events already held. Keeping them, together with
    // their register and m_span, ties the whole run to its starting state.
    if (m_pHeld)
        return true;
    CKivDoc* doc = GetDoc();
    if (!doc || !track || !m_pSong)
        return false;
    auto held = std::make_unique<CEventList>();
    track->CollectSelectedIn(*held, {0, m_pSong->GetSongEnd()});
    if (held->empty())
        return false;
    m_pHeld = std::move(held);
    m_pPending = MakeTrackRegister(*doc, *track);
    m_span = HeldSpan();
    m_nEndAtTake = m_pSong->GetSongEnd();
    m_bKeyMoved = false;
    return true;
}

void CTextConductorTrack::FinishPending(bool changed)
{
    // Null when nothing was taken or when CommitEventChange has moved the register into a request.
    // The call then does nothing, which lets ResetDrag follow every outcome.
    if (m_pPending) {
        if (changed)
            m_pPending->Commit();
        else
            m_pPending->Cancel();
    }
    m_pPending.reset();
}

// Leaves m_pBlinking alone: OnLButtonUp and OnKeyUp come here right after submitting a request,
// and the events in that list still need their state cleared later.
void CTextConductorTrack::ResetDrag()
{
    m_pressRect = m_dragRect = CRect(0, 0, 0, 0);
    m_pressPoint = m_lastPoint = m_grabOffset = CPoint(0, 0);
    m_pPressed = nullptr;
    m_drag.clear();
    m_pHeld.reset();
    FinishPending(false);
    m_bKeyMoved = false;
}

void CTextConductorTrack::OnSettingsChanged()
{
    // The list keeps its events referenced, so their state is put back before the list is
    // released.
    if (m_pBlinking)
        for (const auto& [tick, event] : *m_pBlinking)
            event->SetState(0);
    m_pBlinking.reset();
}

// ---- Press, drag and drop ----

bool CTextConductorTrack::OnLButtonDown(CScoreCanvas& dc, UINT, CPoint point)
{
    CKivDoc* doc = GetDoc();
    if (!doc || !m_pSong || doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST))
        return false;
    const int tool = doc->GetEditTool();
    if (tool == EDIT_TOOL_ERASER) {
        CMusicEvent* event = EventAtPoint(dc, point);
        if (!event)
            return false;
        // Label and tick are read while the event still stands in its track, because its place can
        // no longer be relied on after the erase.
        const CRect label = GetLabelRect(dc, event);
        const int tick = event->GetTick();
        CEventList list;
        list.Add(event);
        if (doc->EraseEvents(list, m_pTrack, TRUE, FALSE, FALSE, TRUE, FALSE)) {
            InvalidateLinear(label, kLabelMargin);
            m_pView->SetCaretTick(tick);
            doc->LocateTo(tick);
        }
        return true;
    }
    if (tool != EDIT_TOOL_ARROW)
        return false;
    // Done before the search for a label, so a press on an empty stretch of the lane also makes
    // its track the active one.
    if (auto* midi = dynamic_cast<CMidiTrack*>(m_pTrack))
        m_pSong->SetActiveTrack(midi);
    CMusicEvent* event = EventAtPoint(dc, point);
    if (!event)
        return false;
    ResetDrag();
    m_pPressed = event;
    m_pressPoint = m_lastPoint = point;
    m_pressRect = m_dragRect = GetLabelRect(dc, event);
    // Where in the label the press fell: (357, 46) on a label at (352, 42) gives (5, 4).
    // OnMouseMove subtracts it, so the label does not jump to the pointer.
    m_grabOffset = point - m_pressRect.TopLeft();
    // Has to come before BeginLabelDrag, which takes what is selected at that moment.
    doc->SelectEvent(event, 1, nullptr, FALSE);
    if (!BeginLabelDrag(dc)) {
        m_pView->SetCaretTick(event->GetTick());
        doc->LocateTo(event->GetTick());
    }
    return true;
}

bool CTextConductorTrack::BeginLabelDrag(CScoreCanvas& dc)
{
    CMusicTrack* track = GetMusicTrack();
    if (!track || !CollectSelectedEvents(track))
        return false;
    m_drag.clear();
    m_bFirstOutline = false;
    bool pressedHeld = false;
    for (const auto& [tick, event] : *m_pHeld) {
        m_drag.push_back({GetLabelRect(dc, event), CRect(0, 0, 0, 0), event});
        // If the pressed label is not among the held events, the outlines are dropped below, and
        // OnLButtonUp, finding m_drag empty, moves nothing.
        pressedHeld = pressedHeld || event == m_pPressed;
    }
    if (pressedHeld)
        m_bFirstOutline = true;
    else
        m_drag.clear();
    return !m_drag.empty();
}

bool CTextConductorTrack::OnMouseMove(CScoreCanvas& dc, UINT, CPoint point)
{
    if (!m_pPressed)
        return false;
    if (point == m_lastPoint || !CanMoveEvent(dc, m_pPressed, point, -1))
        return true;
    CRect rect(point - m_grabOffset, m_dragRect.Size());
    GetLaneMetrics(dc, rect);
    // A lane's GetLaneMetrics may shift both edges, for instance onto steps, so the width is
    // restored from the left edge. Only the position of the outline may change.
    rect.right = rect.left + m_dragRect.Width();
    if (rect != m_dragRect) {
        DrawDragOutlines(dc, rect.TopLeft() - m_dragRect.TopLeft());
        m_dragRect = rect;
        m_lastPoint = point;
    }
    return true;
}

bool CTextConductorTrack::DrawDragOutlines(CScoreCanvas& dc, CPoint delta)
{
    CDC* cdc = dc.GetDC();
    // The outlines are drawn on the window in client coordinates.
    const CPoint viewport = cdc ? cdc->SetViewportOrg(0, 0) : CPoint(0, 0);
    const CSize border(kOutlineBorder, kOutlineBorder);
    const CRect* previous = nullptr;
    for (SDragEntry& entry : m_drag) {
        entry.rect.OffsetRect(delta);
        const CRect client = ToClient(entry.rect);
        // Two labels at one place share one outline: a second one would wipe out the first.
        const bool shared = previous && *previous == entry.rect;
        const CRect* old = entry.drawn.IsRectEmpty() ? nullptr : &entry.drawn;
        if (cdc && (!shared || old)) {
            // Drawing an outline a second time wipes it. A shared entry therefore only redraws its
            // own old outline, if it has one, and is then recorded as not drawn, so the next step
            // does not touch the window for it.
            if (shared)
                DrawDragRectAt(cdc, old, border, nullptr, border, nullptr, nullptr);
            else
                DrawDragRectAt(cdc, &client, border, old, border, nullptr, nullptr);
        }
        entry.drawn = shared ? CRect(0, 0, 0, 0) : client;
        previous = &entry.rect;
    }
    if (cdc)
        cdc->SetViewportOrg(viewport);
    m_bFirstOutline = false;
    return true;
}

int CTextConductorTrack::DropTick(CScoreCanvas& dc, int x)
{
    int tick = LabelXToTick(dc, x);
    CKivDoc* doc = GetDoc();
    if (doc && doc->GetGrid(FALSE) != 0)
        tick = CBeatMap::GetGlobal()->SnapNearest(tick, m_pView->GetGridTicks(true));
    return tick;
}

int CTextConductorTrack::EntryDropTick(CScoreCanvas& dc, const SDragEntry& entry)
{
    const int tick = entry.event->GetTick();
    // Where one pixel covers 4 ticks, a label at tick 482 could read back from its x as 480. The
    // comparison keeps such a label at 482 when it was not really moved.
    return entry.rect.left == TickToLabelX(dc, tick) ? tick : DropTick(dc, entry.rect.left);
}

bool CTextConductorTrack::MoveDraggedLabels(CScoreCanvas& dc)
{
    std::vector<std::pair<SDragEntry, int>> moves;
    for (const SDragEntry& entry : m_drag) {
        InvalidateLinear(entry.rect, kLabelMargin);
        // All targets are worked out before the first move, because EntryDropTick reads the
        // event's present tick.
        moves.emplace_back(entry, EntryDropTick(dc, entry));
    }
    m_drag.clear();
    // Later labels move first when the labels go right (earlier ones when they go left), so that
    // none lands where another of them still stands.
    const bool right = !moves.empty() && moves.front().second > moves.front().first.event->GetTick();
    // With labels at 480 and 960 both going right by 480, the one at 960 moves to 1440 first, and
    // 960 is free when the other arrives.
    std::stable_sort(moves.begin(), moves.end(), [right](const auto& a, const auto& b) {
        return right ? a.first.event->GetTick() > b.first.event->GetTick() : a.first.event->GetTick() < b.first.event->GetTick();
    });
    bool any = false;
    // The call stands left of the ||, so it runs for each entry even after one has moved. The same
    // holds for DropLabels in OnLButtonUp.
    for (const auto& [entry, tick] : moves)
        any = MoveEventInTrack(dc, entry.event, tick, entry.rect) || any;
    return any;
}

bool CTextConductorTrack::OnLButtonUp(CScoreCanvas& dc, UINT, CPoint point)
{
    CKivDoc* doc = GetDoc();
    CMusicTrack* track = GetMusicTrack();
    if (!m_pPressed || !track || !doc || !m_pSong)
        return false;
    InvalidateLinear(m_pressRect, 0);
    InvalidateLinear(m_dragRect, 0);
    for (const SDragEntry& entry : m_drag)
        InvalidateLinear(entry.rect, kLabelMargin);
    // Either direction is enough: 3 pixels still count as a click, 4 as a drag.
    const bool far = std::abs(point.x - m_pressPoint.x) > kDropThreshold || std::abs(point.y - m_pressPoint.y) > kDropThreshold;
    if (far && m_dragRect != m_pressRect && m_pHeld && !m_drag.empty() && CanMoveEvent(dc, m_pPressed, point, -1)) {
        // Every label must have somewhere to go before any moves.
        bool allowed = true;
        for (const SDragEntry& entry : m_drag) {
            const int tick = EntryDropTick(dc, entry);
            if (tick < 0 || !CanMoveEvent(dc, entry.event, CPoint(0, 0), tick)) {
                allowed = false;
                break;
            }
            if (CKivView::BarOfTick(tick) >= CKivView::kLastBar) {
                CheckMeasureLimit(tick);
                allowed = false;
                break;
            }
        }
        if (allowed) {
            const int oldEnd = m_pSong->GetSongEnd();
            const STickRange before = m_span;
            bool changed = MoveDraggedLabels(dc);
            changed = DropLabels(dc, *m_pHeld) || changed;
            const STickRange after = HeldSpan();
            // The old end was read before the moves and the new one is read after this update;
            // AnnounceMove needs both to tell whether measures were gained or lost.
            m_pSong->UpdateEnd(false);
            const int newEnd = m_pSong->GetSongEnd();
            auto moved = std::make_unique<CEventList>();
            auto colliding = std::make_unique<CEventList>();
            if (changed && CollectCollisions(track, *m_pHeld, *moved, *colliding)) {
                CommitEventChange(doc, std::move(moved), std::move(colliding), after);
            } else if (changed) {
                FinishPending(true);
                doc->SetModifiedFlag(TRUE);
                // Covers the places left and the places taken: {480, 961} before and {1440, 1921}
                // after give 480 to 1921.
                AnnounceMove(doc, {std::min(before.from, after.from), std::max(before.to, after.to)}, oldEnd, newEnd);
            }
            if (changed)
                doc->LocateTo(after.from);
        }
    }
    ResetDrag();
    return true;
}

void CTextConductorTrack::CommitEventChange(CKivDoc* doc, std::unique_ptr<CEventList> moved, std::unique_ptr<CEventList> colliding,
                                            STickRange span)
{
    for (const auto& [tick, event] : *moved)
        event->SetState(kStateInserting);
    m_pBlinking = std::move(moved);
    // Read now, because the list is moved into the request below.
    const auto [first, last] = colliding->GetTickRange();
    STickRange range{std::min(span.from, first), std::max(span.to, last)};
    auto request = std::make_unique<CEditRequest>(doc);
    // Nothing is inserted: the moved events already stand in the track, and the request only has
    // the colliding ones to delete.
    request->SetInsert(nullptr, 0, TRUE);
    request->SetDelete(std::move(colliding), &range, TRUE);
    request->SetRegister(std::move(m_pPending));
    doc->SubmitEditRequest(std::move(request));
}

// ---- Arrow keys ----

bool CTextConductorTrack::OnKeyDown(CScoreCanvas& dc, UINT key, UINT, UINT)
{
    CKivDoc* doc = GetDoc();
    CMusicTrack* track = GetMusicTrack();
    if (!IsArrowKey(key) || !doc || doc->GetEditTool() != EDIT_TOOL_ARROW || !track)
        return false;
    if (!CollectSelectedEvents(track))
        return false;
    m_nMoveKey = 0;
    const STickRange span = HeldSpan();
    // The first held label already stands at tick 0, so there is no bar to its left and the whole
    // selection stays.
    if (key == VK_LEFT && span.from < 1)
        return false;
    // Every target first: the whole selection moves or none of it.
    struct SMove {
        CMusicEvent* event;
        int tick;
        bool changed;
    };
    std::vector<SMove> moves;
    for (const auto& [held, event] : *m_pHeld) {
        bool changed = false;
        const int tick = MoveTargetTick(dc, key, event, changed);
        // One refused target stops this key press for all labels. The result still tells whether
        // earlier repeats of the run moved something.
        if (tick < 0 || CKivView::BarOfTick(tick) >= CKivView::kLastBar || !CanMoveEvent(dc, event, CPoint(0, 0), tick))
            return m_bKeyMoved;
        moves.push_back({event, tick, changed});
    }
    std::stable_sort(moves.begin(), moves.end(), [key](const SMove& a, const SMove& b) {
        return key == VK_RIGHT ? a.event->GetTick() > b.event->GetTick() : a.event->GetTick() < b.event->GetTick();
    });
    m_nMoveKey = key;
    for (const SMove& move : moves) {
        if (move.tick == move.event->GetTick() && !move.changed)
            continue;
        InvalidateLabel(dc, move.event);
        if (MoveEvent(track, move.event, move.tick))
            m_bKeyMoved = true;
        InvalidateLabel(dc, move.event);
    }
    m_nMoveKey = 0;
    return m_bKeyMoved;
}

bool CTextConductorTrack::OnKeyUp(CScoreCanvas&, UINT key, UINT, UINT)
{
    CKivDoc* doc = GetDoc();
    CMusicTrack* track = GetMusicTrack();
    if (!IsArrowKey(key) || !doc || doc->GetEditTool() != EDIT_TOOL_ARROW || !track || !m_pSong)
        return false;
    if (!m_bKeyMoved || !m_pHeld) {
        // The key moved nothing, but the take has opened a register, which has to be cancelled
        // along with the held events.
        ResetDrag();
        return false;
    }
    m_bKeyMoved = false;
    const STickRange before = m_span;
    const STickRange after = HeldSpan();
    // The end from before the whole run, not the present one, since the labels have already moved
    // by the time the key goes up.
    const int oldEnd = m_nEndAtTake;
    m_pSong->UpdateEnd(false);
    const int newEnd = m_pSong->GetSongEnd();
    auto moved = std::make_unique<CEventList>();
    auto colliding = std::make_unique<CEventList>();
    if (CollectCollisions(track, *m_pHeld, *moved, *colliding)) {
        m_pHeld.reset();
        CommitEventChange(doc, std::move(moved), std::move(colliding), after);
    } else {
        FinishPending(true);
        m_pHeld.reset();
        doc->SetModifiedFlag(TRUE);
        AnnounceMove(doc, {std::min(before.from, after.from), std::max(before.to, after.to)}, oldEnd, newEnd);
    }
    ResetDrag();
    doc->LocateTo(after.from);
    return true;
}
