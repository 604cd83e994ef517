// CStaveNotationTrack's editing with the arrow and the eraser: selecting by a press on a symbol,
// dragging notes to other pitches, erasing symbols, and the Up and Down keys. Every change goes
// through the document's own edits, each one undo step.
#include "CStaveNotationTrack.h"

#include <algorithm>
#include <climits>
#include <set>

#include "CAttribute.h"
#include "CDialogService.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNoteKeyMove.h"
#include "CPart.h"
#include "CRepeatEvent.h"
#include "CRepeatItem.h"
#include "CRepeatTrack.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CStaffInsertTracker.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "WinUi.h"

namespace {

// The null check lets callers hand in an item's event directly, as the code here treats that event
// as something that may be absent.
bool IsNoteEvent(const CMidiEvent* event) { return event && event->GetKind() == MEK_NOTE; }

// Rounds a distance in pixels to whole staff steps (half a step either way rounds towards 0).
int PixelsToSteps(int pixels, int stepHeight)
{
    // A step height of zero would make the division below fail, so without a usable height the
    // distance counts as no steps.
    if (stepHeight <= 0)
        return 0;
    // Half a step is added before the integer division, and negative distances are mirrored. With
    // a step height of 4, 1 pixel gives 0, 2 pixels give (2 + 2) / 4 = 1, and -2 pixels give -1.
    return pixels >= 0 ? (pixels + stepHeight / 2) / stepHeight : -((-pixels + stepHeight / 2) / stepHeight);
}

}  // namespace

bool CStaveNotationTrack::IsDragging() const { return m_bDragging || CNotationTrack::IsDragging(); }

// The edit tool picks the handler. The pencil's answer is final, while an arrow press that hits no
// symbol and an eraser press, whether or not it erased something, still go on to the base class.
bool CStaveNotationTrack::OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc || !m_pSong)
        return false;
    switch (doc->GetEditTool()) {
    case EDIT_TOOL_ARROW:
        if (OnToolDown(dc, flags, point))
            return true;
        break;
    case EDIT_TOOL_PENCIL: return OnPencilDown(dc, flags, point);
    case EDIT_TOOL_ERASER:
        if (CAbstractScoreItem* item = ItemAtPoint(dc, point, nullptr)) {
            if (item->GetKind() == SIK_REPEAT)
                item = PickRepeatToErase(item, FindArrayOfItem(item));
            // The tick is copied first because a successful EraseItem deletes the symbol, and the
            // caret has to move to the place where it stood.
            const int tick = item->GetTick();
            if (EraseItem(dc, item)) {
                m_pView->SetCaretTick(tick);
                doc->LocateTo(tick);
            }
        }
        break;
    default: break;
    }
    return CNotationTrack::OnLButtonDown(dc, flags, point);
}

// Remembers what was pressed so that OnArrowDrag and OnToolUp can go on from it. A note is kept in
// m_pPressedNote, which is what makes a drag possible; the marks set m_pPressedItem alone and so
// can't be dragged here. Returns false on empty space, leaving the press to the base class.
bool CStaveNotationTrack::OnToolDown(CScoreCanvas& dc, UINT flags, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    EndDrag(false);
    CAbstractScoreItem* item = ItemAtPoint(dc, point, nullptr);
    if (!item)
        return false;
    const int kind = item->GetKind();
    // Pressing an item of this kind leaves the caret and the song position where they are.
    if (kind != SIK_ACCENT) {
        m_pView->SetCaretTick(item->GetTick());
        doc->LocateTo(item->GetTick());
    }
    CMidiEvent* event = item->GetEvent();
    m_pressPoint = point;
    m_pPressedItem = nullptr;
    m_pPressedNote.reset();
    const bool noteLike = item->IsNoteKind() || (kind == SIK_REST && item->CanSelect());
    if (noteLike) {
        // Ctrl adds to the selection: the document reads it.
        if (event && !event->IsSelected())
            doc->SelectEvent(event, 1, nullptr, FALSE);
        if (IsNoteEvent(event)) {
            StopStaffAudition();
            StartStaffAudition(event->GetA());
            m_pPressedItem = item;
            m_pPressedNote = std::make_unique<CEventList>();
            m_pPressedNote->Add(event);
        } else {
            // A selectable rest is selected by the press and nothing more: with neither a pressed
            // item nor a pressed note set, OnLButtonUp passes its release to the base class.
            m_pressPoint = CPoint(0, 0);
        }
    } else if (kind == SIK_REPEAT || kind == SIK_ACCENT || kind == SIK_DYNAMICS) {
        m_pPressedItem = item;
    }
    RedrawItem(dc, item);
    return true;
}

bool CStaveNotationTrack::OnMouseMove(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (CNotationTrack::OnMouseMove(dc, flags, point))
        return true;
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc)
        return false;
    switch (doc->GetEditTool()) {
    case EDIT_TOOL_ARROW: return OnArrowDrag(dc, flags, point);
    case EDIT_TOOL_PENCIL: return OnPencilMove(dc, flags, point);
    case EDIT_TOOL_ERASER: {
        CAbstractScoreItem* item = ItemAtPoint(dc, point, nullptr);
        // A symbol that can't be selected is treated as empty space, matching EraseItem, which
        // refuses it. The pointer then doesn't mark something a click would leave alone.
        if (item && !item->CanSelect())
            item = nullptr;
        // Marks change only when the pointer reaches another symbol, so moving about on one symbol
        // causes no redraw. Either side may be null, which MarkItem accepts.
        if (item != m_pHoverItem) {
            MarkItem(dc, m_pHoverItem, false);
            m_pHoverItem = item;
            MarkItem(dc, item, true);
        }
        return false;
    }
    default: return false;
    }
}

// Fills m_dragNotes with each note to move and the key it has now, the pressed note in front. It
// needs a non-empty m_pPressedNote, whose first entry is read without a check, and must run before
// a key changes, since the stored keys are the base for the whole drag.
void CStaveNotationTrack::CollectDragNotes()
{
    m_dragNotes.clear();
    CMidiEvent* pressed = static_cast<CMidiEvent*>(m_pPressedNote->begin()->second);
    CEventList selected(true);
    if (pressed->IsSelected() && m_pSong->GetSelectedTrackEvents(selected, nullptr, true)) {
        // The set drops a note that turns up twice in the selection, so that it gets one entry and
        // one starting key.
        std::set<const CMidiEvent*> seen;
        for (const auto& [tick, event] : selected) {
            auto* note = dynamic_cast<CMidiEvent*>(event);
            if (IsNoteEvent(note) && seen.insert(note).second)
                m_dragNotes.emplace_back(note, note->GetA());
        }
    }
    if (m_dragNotes.empty())
        m_dragNotes.emplace_back(pressed, pressed->GetA());
    // The pressed note leads: its key decides the offset.
    const auto it = std::find_if(m_dragNotes.begin(), m_dragNotes.end(), [&](const auto& p) { return p.first == pressed; });
    // The selection may not contain the pressed note, so it is put in front here; if it is already
    // in the list it only swaps places with the first entry. OnArrowDrag relies on front() being
    // the pressed note.
    if (it == m_dragNotes.end())
        m_dragNotes.insert(m_dragNotes.begin(), {pressed, pressed->GetA()});
    else
        std::iter_swap(m_dragNotes.begin(), it);
}

// Turns the pointer's height into one key offset for the dragged notes. The first move that
// reaches another key collects the notes and starts the drag; later moves work out the offset
// afresh from the starting keys, so rounding doesn't add up from move to move.
bool CStaveNotationTrack::OnArrowDrag(CScoreCanvas& dc, UINT flags, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!m_pPressedNote || m_pPressedNote->empty() || CWnd::GetCapture() != m_pView || point == m_pressPoint)
        return false;
    CMidiEvent* pressed = static_cast<CMidiEvent*>(m_pPressedNote->begin()->second);
    // During a live drag the note's own key has already moved, so the starting key is read from
    // m_dragNotes. If a note pressed at 60 now stands at 64, the next offset is still counted from
    // 60.
    const int pressKey = m_bDragging ? m_dragNotes.front().second : pressed->GetA();
    // The pointer's distance in staff steps from the press moves the pressed note's written
    // note; the key signature in force decides which key that step means.
    const int steps = PixelsToSteps(m_pressPoint.y - point.y, GetStepHeight());
    int target = pressKey;
    // With no whole step moved the key stays exactly as it was. Sending it through the key
    // signature could change a note that carries an accidental.
    if (steps != 0) {
        // Screen y grows downwards, so a pointer above the press point gives positive steps and a
        // higher note.
        const int step = NoteToStep(pressKey) + steps;
        target = ApplyKeySignature(StepToNote(step), pressed->GetTick(), nullptr);
    }
    int delta = target - pressKey;
    if (!m_bDragging) {
        // Until the key would differ there is no drag, so a slightly shaky click doesn't start an
        // edit. The move still counts as handled.
        if (delta == 0)
            return true;
        CollectDragNotes();
        m_bDragging = true;
        // One track's notes move live as one run of the document's; notes of several tracks
        // move together when the button goes up.
        bool oneTrack = true;
        for (const auto& [note, key] : m_dragNotes)
            oneTrack = oneTrack && (note->GetTrack() == nullptr || note->GetTrack() == m_pMidiTrack);
        // Without a single track m_pKeyMove stays null. The drag then records just the offset and
        // sounds the new key, and EndDrag transposes the selection once at the end.
        if (oneTrack && m_pMidiTrack) {
            auto notes = std::make_unique<CEventList>();
            for (const auto& [note, key] : m_dragNotes)
                notes->Add(note);
            m_pKeyMove = doc->BeginNoteKeyMove(*m_pMidiTrack, std::move(notes));
        }
    }
    // The notes move together or not at all: the offset stops where one would leave 0..127.
    for (const auto& [note, key] : m_dragNotes)
        delta = std::clamp(delta, -key, 127 - key);
    // Each clamp range contains 0, so a clamp can only bring the offset nearer to 0 and the order
    // of the notes doesn't matter. Keys 60 and 120 with an offset of 10 end at 7, because 120 + 7
    // = 127. An unchanged offset needs no new sound or redraw.
    if (delta == m_nDragDelta)
        return true;
    m_nDragDelta = delta;
    StopStaffAudition();
    StartStaffAudition(pressKey + delta);
    if (!m_pKeyMove)
        return true;
    // The range starts inverted so that the first note sets both ends, whatever its tick.
    STickRange range{INT_MAX, INT_MIN};
    {
        // The song is locked just for the key changes. The lock ends with this block, before the
        // views are told to redraw.
        CSongLock lock = m_pSong->Lock();
        for (const auto& [note, key] : m_dragNotes) {
            m_pKeyMove->SetNoteKey(*note, key + delta);
            range.from = std::min(range.from, note->GetTick());
            // The range's end is inclusive: a note at 480 with length 120 reaches 599. A length of
            // 0 counts as one tick, so the end can't fall before the start.
            range.to = std::max(range.to, note->GetTick() + std::max(note->GetLength(), 1) - 1);
        }
    }
    CUpdateHintTickRange hint(m_pMidiTrack->GetId(), range);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, m_pMidiTrack->GetId()), &hint);
    return true;
}

// The sound stops first, whichever tool is active. A release that follows no press on a note or
// mark goes to the base class; otherwise OnToolUp finishes it and the palette is told about the
// selection afterwards.
bool CStaveNotationTrack::OnLButtonUp(CScoreCanvas& dc, UINT flags, CPoint point)
{
    StopStaffAudition();
    CKivDoc* doc = m_pView->GetKivDoc();
    if (doc && doc->GetEditTool() == EDIT_TOOL_PENCIL)
        return OnPencilUp(dc, flags, point);
    if (!doc || (!m_pPressedItem && !m_pPressedNote && !m_bDragging))
        return CNotationTrack::OnLButtonUp(dc, flags, point);
    const bool handled = OnToolUp(dc, flags, point);
    doc->GetFrame().PaletteSelectionChanged(m_pSong);
    return handled;
}

// Finishes a press in one of two ways: a drag is committed, or a release on the very pixel of the
// press selects the event. A pointer that moved without reaching another key does neither. The
// pressed item and note are forgotten in each case.
bool CStaveNotationTrack::OnToolUp(CScoreCanvas& dc, UINT flags, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (m_bDragging) {
        EndDrag(true);
    } else if (point == m_pressPoint) {
        CMidiEvent* event = m_pPressedNote && !m_pPressedNote->empty() ? static_cast<CMidiEvent*>(m_pPressedNote->begin()->second)
                                                                       : (m_pPressedItem ? m_pPressedItem->GetEvent() : nullptr);
        if (event)
            doc->SelectEvent(event, 1, nullptr, FALSE);
    }
    m_pPressedItem = nullptr;
    m_pPressedNote.reset();
    return true;
}

void CStaveNotationTrack::EndDrag(bool commit)
{
    // The drag state is taken out and reset before the document is called, so code that the commit
    // runs finds no drag under way.
    std::unique_ptr<CNoteKeyMove> run = std::move(m_pKeyMove);
    const int delta = std::exchange(m_nDragDelta, 0);
    const bool dragging = std::exchange(m_bDragging, false);
    m_dragNotes.clear();
    if (!dragging)
        return;
    CKivDoc* doc = m_pView->GetKivDoc();
    // A live run has already moved its notes and is only ended or cancelled. Without a run nothing
    // has moved yet, so a commit applies the whole offset in one call and a cancel has nothing to
    // undo.
    if (run) {
        if (commit)
            run->End(true, nullptr);
        else
            run->Cancel();
    } else if (commit && delta != 0 && doc) {
        doc->TransposeSelection(delta);
    }
}

void CStaveNotationTrack::AbandonDrag()
{
    // What moved live would stay where the run left it, unrecorded: it goes back first.
    if (m_pKeyMove) {
        CSongLock lock = m_pSong->Lock();
        for (const auto& [note, key] : m_dragNotes)
            m_pKeyMove->SetNoteKey(*note, key);
    }
    // This has to come last, because EndDrag clears m_dragNotes and with it the starting keys
    // written back above.
    EndDrag(false);
}

bool CStaveNotationTrack::OnCancelMode(CScoreCanvas& dc, CPoint point)
{
    // Collects whether something was really ended here, so that the caller learns the cancel was
    // used.
    bool pending = false;
    StopStaffAudition();
    if (m_pTracker->IsShown()) {
        EndInputItem(dc);
        pending = true;
    }
    if (m_pHoverItem) {
        MarkItem(dc, m_pHoverItem, false);
        m_pHoverItem = nullptr;
        pending = true;
    }
    if (m_bDragging) {
        AbandonDrag();
        if (CKivDoc* doc = m_pView->GetKivDoc(); doc && m_pMidiTrack) {
            // AbandonDrag has emptied the note list, so the span of the moved notes is no longer
            // at hand. The redraw covers the track from tick 0 to the song's end instead.
            CUpdateHintTickRange hint(m_pMidiTrack->GetId(), {0, std::max(m_pSong->GetSongEnd(), 0)});
            doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, m_pMidiTrack->GetId()), &hint);
        }
        pending = true;
    }
    // The base class is called first in the expression; with pending in front, the short-circuit
    // would skip it whenever something had ended here.
    return CNotationTrack::OnCancelMode(dc, point) || pending;
}

// The first press of the double click may have left a drag or a pressed note behind, so that is
// dropped before a dialog can open. A note opens its properties with the arrow tool, a hairpin its
// own dialog, and a repeat end the question of how often.
bool CStaveNotationTrack::OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point)
{
    AbandonDrag();
    m_pPressedItem = nullptr;
    m_pPressedNote.reset();
    CKivDoc* doc = m_pView->GetKivDoc();
    CAbstractScoreItem* item = doc ? ItemAtPoint(dc, point, nullptr) : nullptr;
    if (!item)
        return CNotationTrack::OnLButtonDblClk(dc, flags, point);
    CMidiEvent* event = item->GetEvent();
    CDialogService* dialogs = doc->GetDialogService();
    if (item->IsNoteKind() && IsNoteEvent(event)) {
        if (!event->IsSelected())
            doc->SelectEvent(event, 1, nullptr, FALSE);
        if (dialogs && doc->GetEditTool() == EDIT_TOOL_ARROW)
            dialogs->EditNoteProperties(event, nullptr);
        return true;
    }
    if (item->GetKind() == SIK_ACCENT)
        return EditHairpin(dc, item);
    auto* repeat = item->GetKind() == SIK_REPEAT ? static_cast<CRepeatItem*>(item)->GetRepeatEvent() : nullptr;
    if (!repeat)
        return false;
    repeat->SetSelected(false);
    CRepeatTrack* marks = m_pSong->GetRepeatTrack();
    int count = repeat->GetNumber();
    // The order of these tests matters: the dialog appears only when its answer can be used, and
    // count is compared last because the dialog writes it. Cancelling, or confirming the old
    // number, leaves the song unmodified and adds no undo step.
    if (repeat->GetMarkType() != 2 || !marks || !dialogs || !dialogs->AskRepeatCount(m_pView, count) || count == repeat->GetNumber())
        return true;
    {
        // The register lives for this block alone, so the number changes inside it and it is
        // closed before the views are updated.
        const auto reg = MakeTrackRegister(*doc, *marks);
        repeat->SetNumber(count);
    }
    doc->SetModifiedFlag(TRUE);
    const int last = repeat->GetTick() + std::max(repeat->GetLength(), 1) - 1;
    CUpdateHintTickRange hint(KIVHINT_ALL_TRACKS, {repeat->GetTick(), last});
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    return true;
}

// Moves the selection by one semitone per key message; the repeat argument is not used for this.
// When no selected note shows here the key is reported as unhandled.
bool CStaveNotationTrack::OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if ((ch != VK_UP && ch != VK_DOWN) || !doc || !m_pSong)
        return CNotationTrack::OnKeyDown(dc, ch, repeat, flags);
    // Only when a selected note shows on this staff: the keys then move every selected note.
    CEventList selected(true);
    bool here = false;
    if (m_pSong->GetSelectedTrackEvents(selected, nullptr, true))
        for (const auto& [tick, event] : selected)
            if (auto* note = dynamic_cast<CMidiEvent*>(event); IsNoteEvent(note) && FindItemOfEvent(note)) {
                here = true;
                break;
            }
    return here && doc->TransposeSelection(ch == VK_UP ? 1 : -1);
}

// Marks a symbol as the eraser's target through its selected state, without a call to the
// document. Whoever marks one must unmark it too, as OnMouseMove and OnCancelMode do through
// m_pHoverItem.
void CStaveNotationTrack::MarkItem(CScoreCanvas& dc, CAbstractScoreItem* item, bool on)
{
    if (!item || !item->GetEvent())
        return;
    item->SetEventSelected(on);
    RedrawItem(dc, item);
}

// Several marks of one type can stand in the same measure. If one of them has a greater number
// than the mark hit, its symbol is returned instead, so with 1 and 2 present a click on 1 erases
// 2. A mark without a symbol in the array leaves the choice at the item hit.
CAbstractScoreItem* CStaveNotationTrack::PickRepeatToErase(CAbstractScoreItem* item, const CScoreItemArray* array) const
{
    const auto* mark = dynamic_cast<const CRepeatEvent*>(item ? item->GetEvent() : nullptr);
    const CRepeatTrack* marks = m_pSong ? m_pSong->GetRepeatTrack() : nullptr;
    CEventList same(true);
    if (!mark || !marks || !array || !marks->FindMark(same, mark->GetMarkType(), mark->GetMeasure()) || same.size() < 2)
        return item;
    const CRepeatEvent* higher = nullptr;
    for (const auto& [tick, event] : same)
        if (const auto* other = dynamic_cast<const CRepeatEvent*>(event); other && other->GetNumber() > mark->GetNumber())
            higher = other;
    CAbstractScoreItem* symbol = higher ? array->FindItemOfEvent(higher) : nullptr;
    return symbol ? symbol : item;
}

bool CStaveNotationTrack::EraseItem(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    // The symbol is about to go, and a hover pointer left on it would be used by the next mouse
    // move.
    if (m_pHoverItem == item)
        m_pHoverItem = nullptr;
    // What the symbol is is read before anything goes: erasing deletes it.
    CMidiEvent* event = item ? item->GetEvent() : nullptr;
    // A null item also gives a null event, so the test stops before item->CanSelect() is reached.
    if (!doc || !m_pSong || !m_pMidiTrack || !event || !item->CanSelect())
        return false;
    const int kind = item->GetKind();
    // Copied now, because the redraw after the erase needs the span and the item can't be asked
    // any more.
    const auto span = item->GetTickSpan();
    event->SetSelected(false);
    // Notes go through the document's EraseNote. The other kinds use EraseEvents below, under a
    // register made here.
    if (item->IsNoteKind() && IsNoteEvent(event)) {
        if (!doc->EraseNote(*event, *m_pMidiTrack, nullptr))
            return false;
        doc->SetModifiedFlag(TRUE);
        return true;
    }
    CTrack* track = m_pMidiTrack;
    int hinted = m_pMidiTrack->GetId();
    if (kind == SIK_REPEAT) {
        // Repeat marks belong to the song's own repeat track rather than to this staff's, and a
        // change to them is announced for all tracks.
        track = m_pSong->GetRepeatTrack();
        hinted = KIVHINT_ALL_TRACKS;
    }
    if (!track)
        return false;
    // Taken before the erase so that AnnounceEdit can tell whether the song's end moved.
    const int songEnd = m_pSong->GetSongEnd();
    CEventList list;
    list.Add(event);
    {
        const auto reg = MakeTrackRegister(*doc, *track);
        if (!doc->EraseEvents(list, track, FALSE, FALSE, TRUE, FALSE, FALSE)) {
            reg->Cancel();
            return false;
        }
    }
    doc->SetModifiedFlag(TRUE);
    // The second value is raised to at least the first, so a span that ends before it starts still
    // gives a range of one tick.
    AnnounceEdit(*doc, hinted, {span.first, std::max(span.first, span.second)}, songEnd);
    if (kind == SIK_REPEAT)
        doc->GetFrame().PaletteSelectionChanged(m_pSong);
    return true;
}

namespace {

constexpr int kExpressionControl = 11;
constexpr int kCrescendoMark = 3;
constexpr int kDecrescendoMark = 4;
// The fewest ticks a ramp spans: one step of its events.
constexpr int kShortestRamp = 30;

bool IsExpressionEvent(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_CONTROL_CHANGE && midi->GetA() == kExpressionControl;
}

}  // namespace

// Replaces the expression events behind a hairpin with a new ramp, using the values from the
// dialog. False means the item has no event; an edit that is cancelled or refused returns true, as
// the double click has still been dealt with.
bool CStaveNotationTrack::EditHairpin(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    CMidiEvent* mark = item ? item->GetEvent() : nullptr;
    if (!mark)
        return false;
    CDialogService* dialogs = doc ? doc->GetDialogService() : nullptr;
    if (!dialogs || !m_pSong || !m_pMidiTrack)
        return true;
    int type = 0, oldFrom = 0, oldLast = 0;
    for (const CAttribute& attribute : mark->GetAttributes())
        if (attribute.GetType() == kCrescendoMark || attribute.GetType() == kDecrescendoMark) {
            type = attribute.GetType();
            oldFrom = attribute.GetX();
            // X holds the first tick and Y the length, so the last tick is inclusive: X = 960 and
            // Y = 480 give 960 to 1439.
            oldLast = attribute.GetX() + attribute.GetY() - 1;
            break;
        }
    if (type == 0)
        return true;
    // The old ramp: the expression events of the track over its span, the mark's among them.
    CEventList old(true);
    // The mark's own value is the fallback. Each expression event found in the span overwrites it,
    // so the dialog opens with the value of the last one visited.
    int endValue = mark->GetB();
    for (const auto& [start, part] : m_pMidiTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        for (auto it = events.lower_bound(oldFrom), last = events.upper_bound(oldLast); it != last; ++it)
            if (IsExpressionEvent(it->second)) {
                old.Add(it->second);
                endValue = static_cast<const CMidiEvent*>(it->second)->GetB();
            }
    }
    int from = oldFrom, last = oldLast, startValue = mark->GetB();
    if (!dialogs->EditHairpin(m_pView, m_pMidiTrack, from, last, startValue, endValue))
        return true;
    // Everything is checked before anything goes.
    CEventList ramp;
    // With from at 960, a last tick of 988 spans 29 ticks and is refused, while 989 spans 30 and
    // passes. The new ramp is built here too, while the old events are still in place, so a
    // failure leaves them untouched.
    if (from < 0 || last - from + 1 < kShortestRamp ||
        !m_pSong->CreateExpressionRamp(type, {from, last}, {startValue, endValue}, ramp, m_pMidiTrack))
        return true;
    const int songEnd = m_pSong->GetSongEnd();
    {
        const auto reg = MakeTrackRegister(*doc, *m_pMidiTrack);
        m_pSong->RemoveEvents(old);
        for (const auto& [tick, event] : ramp)
            m_pSong->InsertTrackEvent(m_pMidiTrack, static_cast<CMidiEvent*>(event));
        m_pSong->UpdateEnd(false);
    }
    doc->SetModifiedFlag(TRUE);
    // The redraw covers both the old and the new span: moving a hairpin from 0..959 to 480..1439
    // redraws 0..1439.
    AnnounceEdit(*doc, m_pMidiTrack->GetId(), {std::min(oldFrom, from), std::max(oldLast, last)}, songEnd);
    return true;
}
