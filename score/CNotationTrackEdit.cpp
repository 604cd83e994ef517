// CNotationTrack's editing: the staff-height drag on the top and bottom staff lines, the tone
// labels (pressed, dragged along the bars, moved by the arrow keys, erased, edited, inserted),
// and the header's double clicks (staff settings, time signature, renaming the track in place).
// Every change of the song goes through the document's own edits, each one undo step.
#include "CNotationTrack.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "CBeatMap.h"
#include "CDialogService.h"
#include "CEditRequest.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CInPlaceEdit.h"
#include "CKeySigEvent.h"
#include "CKeySigMap.h"
#include "CKeySigTrack.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "DrawHelpers.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "GridItem.h"
#include "ScoreTime.h"
#include "WinUi.h"

namespace {

// A null event is no tone: dynamic_cast of a null pointer gives null, so OnKeyDown may hand over
// the result of a failed cast without a test of its own.
bool IsToneEvent(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_PROGRAM_CHANGE;
}

// The longest name a track takes.
constexpr int kTrackNameLimit = 63;
// The arrow keys move tones by half a quarter.
constexpr int kToneKeyStep = 240;
// A tone that overwrites another is not drawn while the other blinks.
constexpr WORD kToneInsertingState = 4;

}  // namespace

// Returns true when the press is taken. Only the eraser and the arrow act here. For the arrow a
// tone label is tried before the staff's lower edge, so where both lie under the pointer the label
// is dragged and no resize begins.
bool CNotationTrack::OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point)
{
    // Forgets the last pressed tone first, so that a press which finds no label leaves OnMouseMove
    // and OnLButtonUp with no drag to carry on.
    m_pPressedToneEvent = nullptr;
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc || !m_pSong || !m_pMidiTrack)
        return false;
    const int tool = doc->GetEditTool();
    if (tool == EDIT_TOOL_ERASER) {
        CMidiEvent* tone = m_bShowToneNames ? FindEventAt(dc, point) : nullptr;
        if (!tone)
            return false;
        // The tick is copied while the tone still stands in the track; the hint, the caret and the
        // song's position use it after the erase.
        const int tick = tone->GetTick();
        CEventList list;
        list.Add(tone);
        bool erased = false;
        {
            // The register lives only in this block, so it is gone before the views are told of
            // the change. An erase that is refused cancels it, which keeps an empty step out of
            // the undo list.
            const auto reg = MakeTrackRegister(*doc, *m_pMidiTrack);
            erased = doc->EraseEvents(list, m_pMidiTrack, FALSE, FALSE, TRUE, FALSE, FALSE) != FALSE;
            if (!erased)
                reg->Cancel();
        }
        if (erased) {
            doc->SetModifiedFlag(TRUE);
            CUpdateHintTickRange hint(m_pMidiTrack->GetId(), {tick, tick});
            doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, m_pMidiTrack->GetId()), &hint);
            m_pView->SetCaretTick(tick);
            doc->LocateTo(tick);
        }
        return true;
    }
    if (tool != EDIT_TOOL_ARROW)
        return false;
    if (CMidiEvent* tone = m_bShowToneNames ? FindEventAt(dc, point) : nullptr) {
        // A press on a label already selected keeps the selection, which the drag takes along.
        doc->SelectEvent(tone, 1, nullptr, FALSE);
        m_pView->SetCaretTick(tone->GetTick());
        doc->LocateTo(tone->GetTick());
        // Must be set before BeginLabelDrag, which reads the pressed tone's tick and label.
        m_pPressedToneEvent = tone;
        BeginLabelDrag(dc, point);
        return true;
    }
    if (HitTestLowerEdge(dc, point)) {
        m_bResizing = true;
        // INT_MIN stands for "no position yet" and makes ResizeStep take the first move as its
        // starting point. The limit is for margins and staff together: a staff 40 high may grow to
        // 240 in all.
        m_nResizeLastY = INT_MIN;
        m_nResizeLimit = 6 * m_nStaffHeight;
        return true;
    }
    return false;
}

bool CNotationTrack::OnMouseMove(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (m_bResizing) {
        ResizeStep(point);
        return true;
    }
    if (!m_pPressedToneEvent)
        return false;
    // The move still counts as taken when the button is no longer down or nothing is being
    // dragged, but the frames stay where they are.
    if (!(flags & MK_LBUTTON) || m_dragRects.empty())
        return true;
    // The pressed label's left edge follows the pointer to the nearest grid tick; the others keep
    // their distance from it in ticks.
    int delta = 0;
    // Without a sideways move the delta stays 0 and nothing is snapped. Otherwise a tone standing
    // off the grid would jump to a grid tick as soon as the pointer moved up or down.
    if (point.x != m_dragPoint.x) {
        const int tick = m_pPressedToneEvent->GetTick();
        const int x = TickToRowX(&dc, tick) + point.x - m_dragPoint.x;
        const int target = CBeatMap::GetGlobal()->SnapNearest(RowXToTick(&dc, x), m_pView->GetGridTicks(true));
        // The lower bound keeps the earliest dragged tone at tick 0 or later. With the earliest at
        // 480, the pressed one at 960 and a target of 240, the delta is -480 rather than -720: the
        // tones land on 0 and 480 and keep their distance.
        delta = std::max(target - tick, -m_nDragMinTick);
    }
    SetToneDragDelta(dc, delta);
    return true;
}

// Splits the selected tones in two: those of this track get a label rectangle in m_dragRects,
// those of other tracks go to m_pOtherToneEvents, from which the view starts the same drag on
// their rows. Needs m_pPressedToneEvent to be set.
void CNotationTrack::BeginLabelDrag(CScoreCanvas& dc, CPoint point)
{
    m_dragRects.clear();
    m_pOtherToneEvents = std::make_unique<CEventList>(true);
    m_bSpansRows = false;
    m_dragPoint = point;
    m_nToneDelta = 0;
    m_bFramesShown = false;
    m_nDragMinTick = m_pPressedToneEvent->GetTick();
    CEventList selected(true);
    m_pSong->GetSelectedTrackEvents(selected, nullptr, true);
    bool pressedIn = false;
    for (const auto& [tick, event] : selected) {
        auto* tone = static_cast<CMidiEvent*>(event);
        if (!IsToneEvent(tone))
            continue;
        // The minimum runs over the tones of all tracks, not only this one, because a single delta
        // moves them all and none may fall below tick 0.
        m_nDragMinTick = std::min(m_nDragMinTick, tone->GetTick());
        if (tone->GetOwnerId() == m_pMidiTrack->GetId()) {
            m_dragRects.push_back({GetToneLabelRect(dc, tone, GetToneLabelText(tone)), tone});
            pressedIn = pressedIn || tone == m_pPressedToneEvent;
        } else {
            m_pOtherToneEvents->Add(tone);
        }
    }
    // A track the selection leaves out still drags the label it was pressed on.
    if (!pressedIn)
        m_dragRects.push_back({GetToneLabelRect(dc, m_pPressedToneEvent, GetToneLabelText(m_pPressedToneEvent)), m_pPressedToneEvent});
    // Tones of other tracks make this a drag over several rows: DropTones then opens no register
    // of its own and leaves the undo step to the view.
    m_bSpansRows = !m_pOtherToneEvents->empty();
}

// Starts the drag on a row that follows the pressed one. The events come from the view, already
// sorted by track. Returns false when the row has no tone among them or the pressed event is no
// tone, and the view then leaves the row out of the drag.
bool CNotationTrack::BeginToneDrag(CScoreCanvas& dc, const CEventList& events, CMidiEvent* pressed)
{
    EndToneDrag(dc);
    for (const auto& [tick, event] : events) {
        auto* tone = static_cast<CMidiEvent*>(event);
        if (IsToneEvent(tone) && tone->GetOwnerId() == m_pMidiTrack->GetId())
            m_dragRects.push_back({GetToneLabelRect(dc, tone, GetToneLabelText(tone)), tone});
    }
    if (m_dragRects.empty() || !IsToneEvent(pressed))
        return false;
    // The tone really pressed belongs to another row, so the first of this row's own takes its
    // place: SetToneDragDelta and OnLButtonUp act only while m_pPressedToneEvent is set. The delta
    // itself is always given by the view.
    m_pPressedToneEvent = m_dragRects.front().event;
    m_bSpansRows = true;
    return true;
}

// Gives the client rectangle of a label as it would stand delta ticks further on. The label keeps
// its distance from its tick: with the label at x 212, its tick at 210 and the new tick at 330,
// the shift is 120 and the frame starts at 332.
CRect CNotationTrack::ToneFrameRect(CScoreCanvas& dc, const CRect& label, const CMidiEvent* tone, int delta)
{
    CRect rect = label;
    const int x = TickToRowX(&dc, tone->GetTick() + delta);
    rect.OffsetRect(x - TickToRowX(&dc, tone->GetTick()), 0);
    // Folded, the frame stands in the system of its tick, as far from the tick as the label.
    const CPoint anchor(x, rect.top);
    rect.OffsetRect(m_pView->LinearToFolded(anchor) - anchor);
    rect.OffsetRect(m_pView->LayoutToClient(CPoint(0, 0)));
    return rect;
}

void CNotationTrack::DrawToneFrames(CScoreCanvas& dc, int delta)
{
    CDC* cdc = dc.GetDC();
    if (!cdc)
        return;
    // ToneFrameRect already gives client coordinates, so the viewport origin is set to zero while
    // the frames are drawn and put back afterwards for whoever draws next on this device.
    const CPoint viewport = cdc->SetViewportOrg(0, 0);
    const CSize border(1, 1);
    for (const SToneDragRect& drag : m_dragRects) {
        const CRect frame = ToneFrameRect(dc, drag.rect, drag.event, delta);
        DrawDragRectAt(cdc, &frame, border, nullptr, border, nullptr, nullptr);
    }
    cdc->SetViewportOrg(viewport);
}

// Moves the frames by drawing them twice: a second drawing at the same delta takes away the first.
// The old delta must therefore be kept until the old frames are gone, and each drawing must match
// the state of m_bFramesShown, or stray frames stay on the screen.
void CNotationTrack::SetToneDragDelta(CScoreCanvas& dc, int delta)
{
    if (!m_pPressedToneEvent || m_dragRects.empty())
        return;
    // The test of m_bFramesShown lets the first move draw the frames even at delta 0, where they
    // lie on the labels themselves.
    if (m_bFramesShown && delta == m_nToneDelta)
        return;
    if (m_bFramesShown)
        DrawToneFrames(dc, m_nToneDelta);
    m_nToneDelta = delta;
    DrawToneFrames(dc, delta);
    m_bFramesShown = true;
}

// Tells whether every dragged tone, those of the other tracks included, would land in a bar before
// kLastBar. A single one too far refuses the whole drop. A delta of 0 moves nothing and passes at
// once.
bool CNotationTrack::CheckToneDrop()
{
    if (m_nToneDelta == 0)
        return true;
    auto lands = [this](const CMusicEvent* tone) { return CKivView::BarOfTick(tone->GetTick() + m_nToneDelta) < CKivView::kLastBar; };
    bool fits = std::all_of(m_dragRects.begin(), m_dragRects.end(), [&](const SToneDragRect& drag) { return lands(drag.event); });
    if (fits && m_pOtherToneEvents)
        fits = std::all_of(m_pOtherToneEvents->begin(), m_pOtherToneEvents->end(), [&](const auto& entry) { return lands(entry.second); });
    if (!fits) {
        // The message names the bar limit.
        int last = 0;
        for (const SToneDragRect& drag : m_dragRects)
            last = std::max(last, drag.event->GetTick() + m_nToneDelta);
        // The list is ordered by tick, so its last entry is the latest tone; m_dragRects follows
        // no such promise and is searched in full above.
        if (m_pOtherToneEvents && !m_pOtherToneEvents->empty())
            last = std::max(last, m_pOtherToneEvents->rbegin()->second->GetTick() + m_nToneDelta);
        CheckMeasureLimit(last);
    }
    return fits;
}

void CNotationTrack::ResizeStep(CPoint point)
{
    // The first move after the press only takes its place.
    if (m_nResizeLastY == INT_MIN) {
        m_nResizeLastY = point.y;
        return;
    }
    CRect client = m_pView->GetClientRectCached();
    const CPoint inClient = m_pView->LayoutToClient(point);
    // The pointer is held inside the window in client coordinates and only then turned back into
    // layout ones, so a pointer dragged far outside asks for no more height than one at the
    // window's edge.
    const int y = m_pView->ClientToLayout(CPoint(inClient.x, std::clamp(inClient.y, int(client.top), int(client.bottom) - 1))).y;
    if (y == m_nResizeLastY)
        return;
    m_pView->RaiseScoreMargins(m_nLineSpacing);
    // The margins are read after RaiseScoreMargins, so that the step is added to the values that
    // call leaves behind.
    const int top = m_pView->GetScoreTopMargin(), bottom = m_pView->GetScoreBottomMargin();
    int d = y - m_nResizeLastY;
    const int height = top + bottom + m_nStaffHeight;
    bool change = d != 0;
    // Cuts the step to the room left: at height 230 with a limit of 240, a move of 25 counts as
    // 10. Already above the limit, say at 260, a move down changes nothing, while a move up brings
    // the height back to 240 at once.
    if (height + d > m_nResizeLimit) {
        d = m_nResizeLimit - height;
        if (y > m_nResizeLastY && d < 0)
            change = false;
    } else if (height + d <= 0) {
        change = false;
    }
    // The position is kept even when the step is refused, so the next step is measured from the
    // pointer and not from the last height that was accepted.
    m_nResizeLastY = y;
    if (!change || d == 0)
        return;
    int newTop = top + d, newBottom = bottom + d;
    if (2 * d + top < 0) {
        newTop = 0;
        newBottom = bottom + 2 * d;
    }
    if (CKivDoc* doc = m_pView->GetKivDoc()) {
        CUpdateHintResizeScoreHeight hint(newTop, std::max(newBottom, 0));
        doc->UpdateViews(nullptr, MakeHint(KIVHINT_SCORE_HEIGHTS), &hint);
    }
}

bool CNotationTrack::OnLButtonUp(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (m_bResizing) {
        m_bResizing = false;
        m_nResizeLastY = INT_MIN;
        m_nResizeLimit = 0;
        return true;
    }
    if (!m_pPressedToneEvent)
        return false;
    // This drawing removes the frames before the rows are repainted. The flag must be cleared with
    // it, or EndToneDrag below would draw them once more and leave them visible.
    if (m_bFramesShown)
        DrawToneFrames(dc, m_nToneDelta);
    m_bFramesShown = false;
    // In a drag over several rows the check is skipped here: the view's DropToneDrags has already
    // asked the leader about the tones of all rows and has set the delta to 0 if one would not
    // fit.
    if (m_nToneDelta != 0 && (m_bSpansRows || CheckToneDrop()))
        DropTones(dc);
    EndToneDrag(dc);
    return true;
}

// Moves this row's tones by m_nToneDelta in the song at once, then finds which tones they landed
// on. With none overwritten the undo step is simply committed; otherwise an edit request receives
// both lists. Returns false, with nothing moved, when no register could be opened.
bool CNotationTrack::DropTones(CScoreCanvas& dc)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc || !m_pMidiTrack || m_dragRects.empty())
        return false;
    // Spanning rows, the view's register records every row's drop as one step.
    std::unique_ptr<CStUndoRegisterTrack> reg;
    if (!m_bSpansRows) {
        reg = MakeTrackRegister(*doc, *m_pMidiTrack);
        if (!reg->IsPending())
            return false;
    }
    const int oldEnd = m_pSong->GetSongEnd();
    // Each tone goes with its bank selects; the groups are read before anything moves, or the
    // tones landing on a tick would take the bank selects already there for their own.
    std::vector<std::vector<CMidiEvent*>> groups;
    // Holds the dragged tones with their bank selects. Further down it also takes in each
    // overwritten event, so one set answers both "may this be overwritten?" and "is this already
    // listed?".
    std::unordered_set<const CMusicEvent*> dragged;
    STickRange range{INT_MAX, INT_MIN};
    for (const SToneDragRect& drag : m_dragRects) {
        groups.push_back(CKivDoc::GetToneWithBank(*m_pMidiTrack, drag.event));
        dragged.insert(groups.back().begin(), groups.back().end());
        range.from = std::min(range.from, drag.event->GetTick());
        range.to = std::max(range.to, drag.event->GetTick() + m_nToneDelta);
    }
    // Widens the range to cover old and new places alike. Tones at 960 and 1440 moved by -480 give
    // 960 to 960 after the loop, and 480 to 1440 after these two lines.
    range.from = std::min(range.from, range.from + m_nToneDelta);
    range.to = std::max(range.to, range.to - m_nToneDelta);
    for (const auto& group : groups)
        for (CMidiEvent* event : group)
            m_pSong->RefileEvent(event, m_pMidiTrack, event->GetTick() + m_nToneDelta);
    // The tones of the track already standing where a dragged one landed are overwritten; the
    // dragged tones never overwrite one another.
    auto moved = std::make_unique<CEventList>();
    auto overwritten = std::make_unique<CEventList>();
    for (const SToneDragRect& drag : m_dragRects) {
        // The tones have been refiled by now, so this is the tick where the tone landed.
        const int tick = drag.event->GetTick();
        CEventList there(true);
        m_pSong->CollectTrackEvents(m_pMidiTrack, tick, there);
        bool landedOnOne = false;
        for (const auto& [at, event] : there) {
            auto* tone = static_cast<CMidiEvent*>(event);
            if (at != tick || dragged.count(tone) || !IsToneEvent(tone) || tone->GetOwnerId() != m_pMidiTrack->GetId())
                continue;
            landedOnOne = true;
            // An overwritten tone goes together with its bank selects. The insert into the set
            // succeeds once for each event, so two dragged tones landing on one tick don't list
            // the same event twice.
            for (CMidiEvent* doomed : CKivDoc::GetToneWithBank(*m_pMidiTrack, tone))
                if (!dragged.count(doomed) && dragged.insert(doomed).second)
                    overwritten->Insert(doomed, tick);
        }
        if (landedOnOne)
            moved->Add(drag.event);
    }
    // The rows show the tones where they are now (those that overwrite stay hidden while the
    // overwritten ones blink).
    m_pSong->UpdateEnd(false);
    const int newEnd = m_pSong->GetSongEnd();
    int hinted = m_pMidiTrack->GetId();
    STickRange shown = range;
    // A new song end concerns every track, so the hint then names all of them and reaches over
    // both ends. A range of 480 to 1920 with the end going from 7680 to 9600 becomes 480 to 9600.
    if (newEnd != oldEnd) {
        shown = {std::min({range.from, oldEnd, newEnd}), std::max({range.to, oldEnd, newEnd})};
        hinted = KIVHINT_ALL_TRACKS;
    }
    if (!overwritten->empty()) {
        for (const auto& [tick, event] : *moved)
            event->SetState(kToneInsertingState);
        m_overwriteRange = range;
        // Over several rows the lists are kept for the view, which gathers them from all rows into
        // one request. The local pointers are null after the move, and the register was never
        // opened, so SubmitToneDrop below has nothing to do for this row.
        if (m_bSpansRows) {
            m_pMovedToneEvents = std::move(moved);
            m_pOverwrittenToneEvents = std::move(overwritten);
        }
    }
    doc->SetModifiedFlag(TRUE);
    CUpdateHintTickRange hint(hinted, shown);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, hinted), &hint);
    SubmitToneDrop(*doc, std::move(moved), std::move(overwritten), range, std::move(reg));
    return true;
}

// Puts the drag back to its idle state and takes away frames still showing. It may be called with
// no drag under way, as BeginToneDrag does before it fills the rectangles.
void CNotationTrack::EndToneDrag(CScoreCanvas& dc)
{
    if (m_bFramesShown)
        DrawToneFrames(dc, m_nToneDelta);
    m_bFramesShown = false;
    m_pPressedToneEvent = nullptr;
    m_dragRects.clear();
    m_nToneDelta = 0;
    m_bSpansRows = false;
    m_pOtherToneEvents.reset();
}

// Returns whether a resize or a drag was really broken off. Both answers are read before the state
// is cleared, since EndToneDrag resets m_pPressedToneEvent.
bool CNotationTrack::OnCancelMode(CScoreCanvas& dc, CPoint point)
{
    const bool resizing = std::exchange(m_bResizing, false);
    m_nResizeLastY = INT_MIN;
    const bool dragging = m_pPressedToneEvent != nullptr;
    EndToneDrag(dc);
    return resizing || dragging;
}

bool CNotationTrack::OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if ((ch != VK_LEFT && ch != VK_RIGHT) || !doc || !m_pSong || !m_pMidiTrack || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    CEventList selected(true);
    if (!m_pSong->GetSelectedTrackEvents(selected, nullptr, true))
        return false;
    // The selection covers the whole song; only tones of this track, or tones that name no track,
    // are moved by this row.
    CEventList tones(true);
    for (const auto& [tick, event] : selected)
        if (const auto* tone = dynamic_cast<const CMidiEvent*>(event);
            IsToneEvent(tone) && (!tone->GetTrack() || tone->GetTrack() == m_pMidiTrack))
            tones.Add(event);
    // The list is ordered by tick, so its first entry is the earliest. With tones at 0 and 960,
    // the left arrow moves neither, which keeps their distance.
    if (tones.empty() || (ch == VK_LEFT && tones.begin()->first <= 0))
        return false;
    doc->MoveTonesBySteps(*m_pMidiTrack, tones, ch == VK_LEFT ? -1 : 1, kToneKeyStep);
    return true;
}

// The user value tells where the click fell: a low word of 1 leads to the staff's own actions, any
// other value to the header's. In the folded layout the high word carries the first bar of the
// system clicked, from which the header's tick is taken.
bool CNotationTrack::OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc || !m_pSong || !m_pMidiTrack || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    const int context = GetUserValue();
    if ((context & 0xFFFF) == 1) {
        if (!m_bShowToneNames)
            return false;
        if (CMidiEvent* tone = FindEventAt(dc, point)) {
            doc->EditToneEvent(tone, nullptr, nullptr);
            return true;
        }
        // The order decides what a click means: an existing label is edited first, then a
        // signature on the staff, and only a click on neither may insert a new tone.
        bool keySide = false;
        const int measure = HitMeasureSignatureArea(dc, point, &keySide);
        if (measure >= 0 && HitStaff(point, false) != 0)
            return EditMeasureSignature(measure, keySide);
        return InsertToneAt(dc, point);
    }
    const int measure = m_pView->GetLayoutMode() == CKivView::LAYOUT_FOLDED ? (context >> 16) & 0xFFFF : GetRowStartMeasure(&dc);
    const int tick = GetMeasure(measure).start;
    CMusicEvent* event = nullptr;
    int at = tick;
    // The caption first: the clef's box reaches up over it.
    if (HitTestName(dc, point)) {
        // The caption is hit in header coordinates; the editor opens where the view shows it.
        CRect rect = GetTrackNameRect(dc);
        rect.OffsetRect(2 + m_pView->GetScrollPosition().x, 2);
        if (m_pView->GetLayoutMode() == CKivView::LAYOUT_FOLDED) {
            const int x = TickToRowX(&dc, tick);
            // Only the height follows the folded layout. The header stands at the same x in every
            // system, so the x from the folding is not used.
            rect.OffsetRect(0, m_pView->LinearToFolded(CPoint(x, rect.top)).y - rect.top);
        }
        SetEditTarget(rect, m_pMidiTrack->GetName(), nullptr);
        BeginInPlaceEdit(dc, nullptr);
        if (CInPlaceEdit* editor = GetInPlaceEditor()) {
            editor->LimitText(kTrackNameLimit);
            m_pView->SetEditingLane(this);
        }
        return true;
    }
    if (HitTestClef(dc, point)) {
        m_pView->SetCaretTick(tick);
        doc->LocateTo(tick);
        m_pView->EditLaneStaff(point);
        return true;
    }
    // With an event found, the dialog starts from that event's own tick and key; without one, from
    // the bar's first tick and the key in force there. The caret goes to the bar's first tick in
    // both cases.
    if (HitTestKeySignature(dc, point, &event, &at)) {
        m_pView->SetCaretTick(tick);
        doc->LocateTo(tick);
        if (auto* keySig = dynamic_cast<CKeySigEvent*>(event))
            m_pView->InsertKeySignature(m_pMidiTrack, keySig->GetTick(), keySig->GetKey());
        else
            m_pView->InsertKeySignature(m_pMidiTrack, tick, GetKeySigMap().GetKeyAt(tick));
        return true;
    }
    if (HitTestTimeSignature(dc, point, &event, &at)) {
        m_pView->SetCaretTick(tick);
        doc->LocateTo(tick);
        int numerator = 4, denominator = 4;
        CBeatMap::GetGlobal()->GetBeatAt(event ? event->GetTick() : tick, numerator, denominator);
        m_pView->InsertTimeSignature(event ? event->GetTick() : tick, numerator, denominator);
        return true;
    }
    return false;
}

// Opens the dialog for the key or the time signature at the start of a bar, with the values in
// force there as its start. Bars of index 1000 and above are refused, and so is a key signature in
// a song without a key signature track.
bool CNotationTrack::EditMeasureSignature(int measure, bool keySide)
{
    const int tick = GetMeasure(measure).start;
    if (GetMeasureAt(tick).index >= 1000)
        return false;
    if (keySide) {
        if (!m_pSong->GetKeySigTrack())
            return false;
        m_pView->InsertKeySignature(m_pMidiTrack, tick, GetKeySigMap().GetKeyAt(tick));
        return true;
    }
    int numerator = 4, denominator = 4;
    CBeatMap::GetGlobal()->GetBeatAt(tick, numerator, denominator);
    m_pView->InsertTimeSignature(tick, numerator, denominator);
    return true;
}

bool CNotationTrack::InsertToneAt(CScoreCanvas& dc, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    const int height = dc.GetTextExtent("XXXX").cy;
    // New tones are accepted only in a band one text line high above the staff's top margin. With
    // the staff at y 100, a top margin of 20 and text 14 high, the band runs from 66 to 80.
    const int bottom = m_staffOrigin[0].y - m_nTopMargin;
    if (!doc || point.y < bottom - height || point.y > bottom)
        return false;
    const int tick = CBeatMap::GetGlobal()->SnapNearest(std::max(RowXToTick(&dc, point.x), 0), kToneKeyStep);
    doc->AddTone(*m_pMidiTrack, tick, nullptr);
    return true;
}

void CNotationTrack::EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice)
{
    CInPlaceEdit* editor = GetInPlaceEditor();
    if (!editor)
        return;
    // The text, the initial text and the key are copied before the base class ends the edit; the
    // editor is not touched after that. Without a notice the key is 0 and the name stays as it
    // was.
    const CString text = notice ? CString(notice->item.text) : editor->GetWindowText();
    const CString initial = editor->GetInitialText();
    const UINT key = notice ? UINT(notice->item.param) : 0;
    CAbstractScoreTrack::EndInPlaceEdit(dc, notice);
    CKivDoc* doc = m_pView->GetKivDoc();
    // The same name records nothing.
    if (!notice || key == VK_ESCAPE || text == initial || !doc || !m_pMidiTrack)
        return;
    {
        // The register must exist before SetName and end before the views are updated, so that the
        // old name is what the undo step holds.
        const auto reg = MakeTrackRegister(*doc, *m_pMidiTrack, KIVHINT_TRACK_NAME);
        m_pMidiTrack->SetName(text);
    }
    doc->SetModifiedFlag(TRUE);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_NAME, m_pMidiTrack->GetId()), nullptr);
    m_pView->InvalidateLane(this);
}

// Finishes a drop already made in the song. If tones were overwritten, both lists and the register
// pass to an edit request, which from then on owns them; otherwise the register is committed here.
// With neither, as for one row of a drag over several, it does nothing.
void CNotationTrack::SubmitToneDrop(CKivDoc& doc, std::unique_ptr<CEventList> moved,
                                    std::unique_ptr<CEventList> overwritten, const STickRange& range,
                                    std::unique_ptr<CStUndoRegister> reg)
{
    if (overwritten && !overwritten->empty()) {
        auto request = std::make_unique<CEditRequest>(&doc);
        request->SetInsert(std::move(moved), 0, FALSE);
        request->SetDelete(std::move(overwritten), &range, TRUE);
        request->SetRegister(std::move(reg));
        doc.SubmitEditRequest(std::move(request));
    } else if (reg) {
        reg->Commit();
    }
}
