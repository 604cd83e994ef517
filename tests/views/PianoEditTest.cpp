// Editing notes in the piano roll with the mouse, driven through injected mouse messages on the
// piano window over a real document: the pencil and its ghost note, the eraser, clicks, moves and
// lengthening with the arrow tool. Every edit is one undo step, checked through the song's bytes.
#include "CEditRequest.h"
#include "CKivCmdStack.h"
#include "CStringTable.h"
#include "EKivHint.h"
#include "CMainFrameLink.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "Cursor.h"
#include "UiSeams.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "PianoWindowFixture.h"
#include "RecordingView.h"
#include "WindowTestSupport.h"

#include <QImage>

namespace kiv::test {
namespace {

// Sends mouse events straight to the roll's client widget and judges each edit by the track's
// notes and the song's serialised bytes. A typical test adds notes, repaints, stores Bytes(),
// makes a gesture at points computed by RollPoint, and then hands the stored bytes to
// ExpectOneUndoStep. That helper leaves the edit redone, so a test that goes on from the old state
// has to undo once more. Undo and redo put copies in place of the track's events, so a note
// pointer taken earlier must be looked up again. Edits that delete an overlapped note stay pending
// until the frame's callback timer is run by hand.
class PianoEdit : public PianoWindowFixture {
protected:
    void SetUp() override
    {
        PianoWindowFixture::SetUp();
        SetGrid(1, 0);  // snap to quarters, no grid lines
        Tool(EDIT_TOOL_ARROW);
        m_track = Track(0);
        // The gestures edit the track the roll shows, while Notes() and FirstNote() read m_track,
        // so the two must be the same track for a result to mean anything.
        ASSERT_EQ(m_roll->GetTrack(), m_track);
        Repaint(m_roll);
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so a note source installed by one test is taken off
        // before the base fixture closes down.
        SetNoteInputSource(nullptr);
        PianoWindowFixture::TearDown();
    }
    void Hover(CPoint p)
    {
        QWidget* client = m_roll->GetClientWidget();
        const QPoint at(p.x, p.y);
        // A move with no button down, which is what brings up the pencil's ghost or an edge
        // cursor. sendEvent delivers it synchronously, so the caller can check the result on its
        // next line.
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(client->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    void Drag(CPoint from, CPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, from, mods);
        // The halfway move makes the drag pass through an intermediate outline before the final
        // one: from x 100 to x 300 the roll sees 100, 200, 300 and then the release at 300.
        Mouse(QEvent::MouseMove, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2), mods);
        Mouse(QEvent::MouseMove, to, mods);
        Mouse(QEvent::MouseButtonRelease, to, mods);
    }
    // No move comes between press and release, so the gesture stays a click and does not become a
    // drag.
    void ClickAt(CPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, p, mods);
        Mouse(QEvent::MouseButtonRelease, p, mods);
    }
    // The notes of the shown track as (tick, key, length), in song order.
    std::vector<std::tuple<int, int, int>> Notes()
    {
        std::vector<std::tuple<int, int, int>> notes;
        // Song order here means part by part, then event by event inside the part. Rests and
        // events of other classes are skipped, so they have to be looked for separately.
        for (const auto& [start, part] : m_track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                    notes.emplace_back(note->GetTick(), note->GetA(), note->GetLength());
        return notes;
    }
    // Gives the note now standing first in the track, for use after an undo has replaced the
    // events; null when the track holds no note.
    CMidiEvent* FirstNote()
    {
        for (const auto& [start, part] : m_track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                    return note;
        return nullptr;
    }
    // The song's bytes with no event selected: undo and redo leave the selection alone.
    std::vector<BYTE> Bytes()
    {
        CEventList selected(true);
        Song().GetSelectedTrackEvents(selected, nullptr, true);
        // The selection is taken off before the bytes are made and put back after, so calling
        // Bytes() between two gestures does not change what the second one works on.
        CKivDoc::SetListSelected(selected, 2);
        std::vector<BYTE> bytes = SongBytes();
        CKivDoc::SetListSelected(selected, 1);
        return bytes;
    }
    // One undo step: undo gives the bytes before, redo the bytes after.
    void ExpectOneUndoStep(const std::vector<BYTE>& before, const char* what)
    {
        const std::vector<BYTE> after = Bytes();
        // Without this check an edit that did nothing could pass, because the bytes would also
        // agree after an undo and redo that changed nothing.
        EXPECT_NE(after, before) << what << ": nothing changed";
        m_doc->OnEditUndo();
        EXPECT_EQ(Bytes(), before) << what << ": undo";
        m_doc->OnEditRedo();
        EXPECT_EQ(Bytes(), after) << what << ": redo";
    }
    // Brings the highest keys into view and keeps the horizontal position; rows near key 127 need
    // this before the mouse can reach them.
    void ScrollToTop()
    {
        m_roll->ScrollToPosition(CPoint(m_roll->GetScrollPosition().x, 0));
        Repaint(m_roll);
    }
    // A deep copy, so that later painting into the client image cannot change the picture a test
    // has kept for comparison.
    QImage Image() { return m_roll->GetClientImage()->copy(); }
    CMidiTrack* m_track = nullptr;
};

TEST_F(PianoEdit, ThePencilWritesTheGhostNoteOnTheRowUnderTheMouse)
{
    Tool(EDIT_TOOL_PENCIL);
    // The add primitive counts keys from the roll's caret key when the frame names one; the note
    // lands on its row either way.
    struct Case {
        const char* name;
        int editorKind, caretKey;
    } cases[] = {{"no aim", 0, -1}, {"aimed at another key", EDITOR_PIANO_ROLL, 50}};
    int tick = 1920;
    for (const Case& c : cases) {
        // The qualified name reaches the document fixture's frame object; the window fixture has
        // an m_frame of its own, a pointer to the window, which hides this one.
        DocumentFixture::m_frame.editorKind = c.editorKind;
        DocumentFixture::m_frame.pianoCaretKey = c.caretKey;
        const std::vector<BYTE> before = Bytes();
        // 300 ticks into a 480-tick quarter tells snapping down from snapping to the nearest line:
        // 2220 goes down to 1920, while the nearest line would be 2400.
        const CPoint at = RollPoint(tick + 300, 64);
        Hover(at);
        ASSERT_TRUE(m_roll->GetGhost()->IsShown()) << c.name;
        EXPECT_EQ(m_roll->GetGhost()->GetEvent()->GetTick(), tick) << c.name << ": snapped down";
        ClickAt(at);
        const auto notes = Notes();
        ASSERT_EQ(notes.size(), 1u) << c.name;
        EXPECT_EQ(notes[0], std::make_tuple(tick, 64, 480)) << c.name;
        EXPECT_EQ(m_roll->GetCurrentKey(), 64) << c.name;
        EXPECT_EQ(m_roll->GetCaretTick(), tick) << c.name;
        ExpectOneUndoStep(before, c.name);
        // The helper above left the note redone. Taking it out again lets the next case, one bar
        // later, expect exactly one note.
        m_doc->OnEditUndo();
        tick += 1920;
    }
}

TEST_F(PianoEdit, APencilNoteOverANoteOfItsKeyMakesItBlinkAndGoInTheSameStep)
{
    // Covers ticks 360 to 840 on key 64, so the pencil note from 480 to 960 overlaps its second
    // half without sharing its start.
    CMidiEvent* old = AddNoteTo(m_track, 360, 480, 64);
    // A stored rest of the score under the new note goes too, and comes back with undo.
    {
        // The inner block gives the song's lock back before the repaint and the mouse events that
        // follow.
        CSongLock lock = Song().Lock();
        Song().InsertTrackEvent(m_track, new CMidiEvent(0, m_track->GetChannel(), 1920, MEK_REST, 0, 0, 0, 480));
    }
    Repaint(m_roll);
    Tool(EDIT_TOOL_PENCIL);
    const std::vector<BYTE> before = Bytes();
    Hover(RollPoint(480 + 100, 64));
    ClickAt(RollPoint(480 + 100, 64));
    // The click only starts the edit: the overlapped note is marked and blinks while the request
    // is pending, and the document counts as busy until the timer callback has run.
    ASSERT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    EXPECT_EQ(old->GetState(), 1);
    // Stands in for the elapsed blink time and completes the request; the old note goes here, so
    // its pointer is not used below this line.
    DocumentFixture::m_frame.RunCallbackTimer();
    EXPECT_EQ(Notes(), (std::vector<std::tuple<int, int, int>>{{480, 64, 480}}));
    ExpectOneUndoStep(before, "pencil over a note");
    // Back to the stored bytes, which then serve as the starting point for the second half as
    // well.
    m_doc->OnEditUndo();

    // Key 50 has no other note to overlap, so nothing blinks and the edit is complete when the
    // click returns, without running the timer.
    Hover(RollPoint(1920 + 100, 50));
    ClickAt(RollPoint(1920 + 100, 50));
    bool rest = false;
    for (const auto& [start, part] : m_track->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* midi = dynamic_cast<CMidiEvent*>(event))
                rest = rest || midi->GetKind() == MEK_REST;
    EXPECT_FALSE(rest) << "the rest under the note went";
    ExpectOneUndoStep(before, "pencil over a rest");
}

TEST_F(PianoEdit, TheGhostSnapsFromTheBarStartAndStopsAtTheEndOfBar999)
{
    // Bar 1 starts at 1920, then bars of 1440 ticks.
    InsertSignature(1920, 3, 4);
    SetGrid(5, 0);       // 320 ticks: not a divisor of the bar starts
    m_roll->Relayout(CKivView::kBars);
    Tool(EDIT_TOOL_PENCIL);
    // The offset of 330 snaps to 320 counted from the bar start at 3360, giving 3680. Counted from
    // tick 0 the same mouse position, 3690, would snap to 3520, so the two ways of counting cannot
    // be confused.
    Hover(RollPoint(1920 + 1440 + 330, 60));
    EXPECT_EQ(m_roll->GetGhost()->GetEvent()->GetTick(), 1920 + 1440 + 320);

    // A half note near the end ends exactly where bar 999 starts.
    SetNoteInputSource([] { return new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 960); });
    const int end = CKivView::BarStartTick(CKivView::kLastBar);
    m_roll->ScrollToPosition(CPoint(m_roll->GetBarScrollX(CKivView::kLastBar - 1), m_roll->GetScrollPosition().y));
    m_roll->SetFirstVisibleBar(CKivView::kLastBar - 1);
    Hover(RollPoint(end - 100, 60));
    // The feedback call works in layout coordinates, whereas RollPoint gives client ones, hence
    // the conversion.
    m_roll->RefreshPencilFeedback(m_roll->ClientToLayout(RollPoint(end - 100, 60)));
    ASSERT_NE(m_roll->GetGhost()->GetEvent(), nullptr);
    // The mouse is 100 ticks before the limit, but the ghost is pulled back by its whole length so
    // that its end, not its start, meets the limit.
    EXPECT_EQ(m_roll->GetGhost()->GetEvent()->GetTick(), end - 960);
}

TEST_F(PianoEdit, BelowTheLowestRowTheGhostKeepsItsKey)
{
    Tool(EDIT_TOOL_PENCIL);
    m_roll->ScrollToPosition(CPoint(0, m_roll->GetTotalSize().cy));
    Repaint(m_roll);
    Hover(RollPoint(480, 0));
    ASSERT_TRUE(m_roll->GetGhost()->IsShown());
    EXPECT_EQ(m_roll->GetGhost()->GetEvent()->GetA(), 0);
    CRect client;
    m_roll->GetClientRect(&client);
    CRect lowest;
    m_roll->GetDrawer()->GetRowRect(0, lowest);
    const int below = m_roll->LayoutToClient(CPoint(0, lowest.bottom + 2)).y;
    // The part below row 0 can be tested only if the client area reaches further down than that
    // row; in a smaller window this half is skipped.
    if (below < client.bottom) {
        Hover(CPoint(RollPoint(960, 0).x, below));
        EXPECT_EQ(m_roll->GetGhost()->GetEvent()->GetA(), 0);
        // The tick still follows the mouse below the rows, while the key is held at 0.
        EXPECT_EQ(m_roll->GetGhost()->GetEvent()->GetTick(), 960);
    }
}

TEST_F(PianoEdit, TheRightButtonTakesThePencilsGhostAwayAndAsksForTheArrow)
{
    Tool(EDIT_TOOL_PENCIL);
    const CPoint at = RollPoint(960, 60);
    Hover(at);
    ASSERT_TRUE(m_roll->GetGhost()->IsShown());
    Click(m_roll, QPoint(at.x, at.y), Qt::RightButton);
    EXPECT_FALSE(m_roll->GetGhost()->IsShown());
    EXPECT_EQ(m_roll->GetGhost()->GetEvent(), nullptr);
    // The tool is not switched directly: the roll posts a command to the frame. Comparing the
    // whole vector also proves that it was posted once and nothing else with it.
    EXPECT_EQ(DocumentFixture::m_frame.postedCommands, std::vector<UINT>{ID_EDIT_ARROW});
    EXPECT_TRUE(Notes().empty());
}

TEST_F(PianoEdit, ErasingTheMiddleOfThreeTiedNotesRepaintsItsNeighbours)
{
    CMidiEvent* first = AddNoteTo(m_track, 0, 480, 60);
    CMidiEvent* middle = AddNoteTo(m_track, 480, 480, 60);
    CMidiEvent* last = AddNoteTo(m_track, 960, 480, 60);
    ASSERT_TRUE(TieNotes(first, middle) && TieNotes(middle, last));
    Repaint(m_roll);
    CRect lastRect = m_roll->LayoutRectToClient(m_roll->GetEventRect(last));
    // One pixel left of the last note and at half its height, so the point lies on the tie mark
    // and outside the note's own rectangle.
    const CPoint mark(lastRect.left - 1, (lastRect.top + lastRect.bottom) / 2);
    ASSERT_EQ(RollPixel(mark), 0u) << "the tie mark of the last note";
    RecordingView recorder;
    // Registered before the edit so that it records the hint the erasing sends. It is a local
    // object and must be removed from the document before the test returns.
    m_doc->AddView(&recorder);
    const std::vector<BYTE> before = Bytes();

    Tool(EDIT_TOOL_ERASER);
    ClickAt(RollPoint(480 + 200, 60));
    ASSERT_EQ(Notes().size(), 2u);
    EXPECT_FALSE(last->IsTied());
    ASSERT_FALSE(recorder.updates.empty());
    EXPECT_EQ(recorder.updates.back().code, KIVHINT_EVENTS);
    EXPECT_EQ(recorder.updates.back().range.from, 0);
    // The erased note spans 480 to 959, but the range runs over both neighbours, 0 to 1439
    // inclusive, because their tie marks change too.
    EXPECT_EQ(recorder.updates.back().range.to, 1439);
    // Carries out the pending painting now; the pixel below would otherwise still show the old
    // picture.
    m_roll->UpdateWindow();
    EXPECT_NE(RollPixel(mark), 0u) << "the untied neighbour was repainted";
    ExpectOneUndoStep(before, "erase");

    // Nothing under the eraser: no step.
    m_doc->OnEditUndo();
    // The cursor is compared and not the count of steps, since the undone erase still sits in the
    // stack ahead of the cursor.
    const int steps = m_doc->GetUndoStack()->GetCursor();
    ClickAt(RollPoint(3000, 70));
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), steps);
    m_doc->RemoveView(&recorder);
}

TEST_F(PianoEdit, AClickSelectsTheNoteAloneUnlessControlIsHeld)
{
    CMidiEvent* a = AddNoteTo(m_track, 480, 480, 60);
    CMidiEvent* b = AddNoteTo(m_track, 1920, 480, 62);
    CMidiEvent* c = AddNoteTo(m_track, 2880, 480, 64);
    // Selected beforehand so that the plain click has something to deselect; the Control click
    // further down must leave the first note selected.
    c->SetSelected(true);
    ClickAt(RollPoint(480 + 100, 60));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(c->IsSelected());
    EXPECT_EQ(m_roll->GetCaretTick(), 480);
    EXPECT_EQ(m_roll->GetCurrentKey(), 60);
    ClickAt(RollPoint(1920 + 100, 62), Qt::ControlModifier);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(m_roll->GetCurrentKey(), 62);
}

TEST_F(PianoEdit, ADoubleClickWithTheArrowSetsTheNotesPropertiesAsOneStep)
{
    CMidiEvent* clicked = AddNoteTo(m_track, 480, 480, 60, 90);
    CMidiEvent* other = AddNoteTo(m_track, 1920, 480, 62);
    other->SetSelected(true);
    Repaint(m_roll);
    const std::vector<BYTE> before = Bytes();
    m_dialogs.noteValuesChosen = {240, 65, 70};
    // The double click comes without an earlier press, so selecting the note under the mouse has
    // to be done by the double click itself.
    Mouse(QEvent::MouseButtonDblClick, RollPoint(480 + 100, 60));
    EXPECT_EQ(m_dialogs.opened, 1);
    EXPECT_EQ(m_dialogs.noteValuesShown.gateTime, 480);
    EXPECT_EQ(m_dialogs.noteValuesShown.key, 60);
    EXPECT_EQ(m_dialogs.noteValuesShown.velocity, 90);
    // Recorded while the dialog was open: the document is locked for that time, and the busy check
    // below shows the lock given back afterwards.
    EXPECT_TRUE(m_dialogs.editLocked);
    EXPECT_TRUE(clicked->IsSelected()) << "the note under the mouse is selected first, alone";
    EXPECT_FALSE(other->IsSelected());
    EXPECT_EQ(Notes(), (std::vector<std::tuple<int, int, int>>{{480, 65, 240}, {1920, 62, 480}}));
    EXPECT_EQ(clicked->GetB(), 70);
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_LOCK));
    ExpectOneUndoStep(before, "note properties");
}

TEST_F(PianoEdit, ADoubleClickOpensNoPropertiesWithAnotherToolWhileBusyOrBesideTheNotes)
{
    AddNoteTo(m_track, 480, 480, 60);
    Repaint(m_roll);
    struct Case {
        const char* name;
        int tool;
        int lock;
        CPoint at;
    } cases[] = {
        {"the pencil", EDIT_TOOL_PENCIL, 0, RollPoint(480 + 100, 60)},
        {"the bar unit", EDIT_TOOL_BAR_UNIT, 0, RollPoint(480 + 100, 60)},
        {"the edit lock", EDIT_TOOL_ARROW, 1, RollPoint(480 + 100, 60)},
        {"beside the note", EDIT_TOOL_ARROW, 0, RollPoint(1920 + 100, 60)},
    };
    for (const Case& c : cases) {
        Tool(c.tool);
        m_doc->SetEditLock(c.lock, FALSE);
        Mouse(QEvent::MouseButtonDblClick, c.at);
        // Ends whatever gesture the double click may have begun, so the next case does not start
        // with a button still down.
        Mouse(QEvent::MouseButtonRelease, c.at);
        EXPECT_EQ(m_dialogs.opened, 0) << c.name;
        m_doc->SetEditLock(0, FALSE);
    }
}

TEST_F(PianoEdit, DraggingAChordUpFiveKeysStopsAt127)
{
    ScrollToTop();
    CMidiEvent* low = AddNoteTo(m_track, 480, 480, 118);
    CMidiEvent* high = AddNoteTo(m_track, 480, 480, 125);
    low->SetSelected(true);
    high->SetSelected(true);
    Repaint(m_roll);
    const std::vector<BYTE> before = Bytes();
    // Both ends have the same x, so only keys change. Each note is limited on its own: 118 goes up
    // to 123, while 125 would reach 130 and stops at 127, and the interval shrinks from 7 to 4.
    Drag(RollPoint(480 + 100, 118), RollPoint(480 + 100, 123));
    EXPECT_EQ(low->GetA(), 123);
    EXPECT_EQ(high->GetA(), 127);
    EXPECT_EQ(low->GetTick(), 480);
    ExpectOneUndoStep(before, "chord up");
}

TEST_F(PianoEdit, AMoveOntoANoteOfTheSameKeyDeletesItAfterItBlinks)
{
    AddNoteTo(m_track, 0, 480, 60);
    CMidiEvent* target = AddNoteTo(m_track, 1920, 480, 60);
    Repaint(m_roll);
    const std::vector<BYTE> before = Bytes();
    // The grip 100 ticks into the note is the same at both ends of the drag, so the note moves by
    // exactly 1920 and lands on the start of the other.
    Drag(RollPoint(100, 60), RollPoint(1920 + 100, 60));
    ASSERT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST)) << "the other note blinks first";
    EXPECT_EQ(Notes().size(), 2u);
    EXPECT_EQ(target->GetState(), 1);
    DocumentFixture::m_frame.RunCallbackTimer();
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    // Read only after the timer, when the blinking note is gone; the move and the deletion then
    // share the step checked below.
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], std::make_tuple(1920, 60, 480));
    ExpectOneUndoStep(before, "move onto a note");
}

TEST_F(PianoEdit, AMoveThatWouldLeaveTheBarsOrTickZeroIsRefusedWhole)
{
    const int bar998 = CKivView::BarStartTick(CKivView::kLastBar - 1);
    struct Case {
        const char* name;
        int focusTick, otherTick;
        int dragTicks;
        bool message;
    } cases[] = {
        {"another note would pass bar 999", bar998 - 1920, bar998 + 1440, 960, true},
        {"another note would start before 0", 1920, 0, -960, false},
    };
    for (const Case& c : cases) {
        CMusicEvent::s_nNextSerial = 1000;
        CMidiEvent* focus = AddNoteTo(m_track, c.focusTick, 480, 60);
        CMidiEvent* other = AddNoteTo(m_track, c.otherTick, 480, 64);
        focus->SetSelected(true);
        other->SetSelected(true);
        // Scrolls to the bar before the dragged note, so both ends of the drag lie in view. The
        // maximum keeps the tick from going below 0.
        m_roll->ScrollToPosition(CPoint(m_roll->GetBarScrollX(CKivView::BarOfTick(std::max(c.focusTick - 1920, 0))),
                                        m_roll->GetScrollPosition().y));
        m_roll->SetFirstVisibleBar(CKivView::BarOfTick(std::max(c.focusTick - 1920, 0)));
        Repaint(m_roll);
        const std::vector<BYTE> before = Bytes();
        // Forgets the boxes of the previous case, so the count below belongs to this drag.
        CModalRunner::Get().Reset();
        // The drag also goes up one key. Unchanged bytes therefore show that the key change is
        // dropped together with the time move.
        Drag(RollPoint(c.focusTick + 100, 60), RollPoint(c.focusTick + c.dragTicks + 100, 61));
        // Proves that the press hit the note; unchanged bytes alone could also mean that the mouse
        // missed it.
        EXPECT_EQ(m_roll->GetFocusedNote(), focus) << c.name << ": the press took the note";
        EXPECT_EQ(Bytes(), before) << c.name;
        EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), c.message ? 1u : 0u) << c.name;
        if (c.message && !BoxTexts().empty()) {
            EXPECT_EQ(BoxTexts()[0], kiv::LoadResString(IDS_BAR_LIMIT)) << c.name;
        }
        CEventList both;
        both.Add(focus);
        both.Add(other);
        // Clears both notes away so that the next case's drag meets nothing but its own pair.
        m_doc->EraseEvents(both, m_track, FALSE, FALSE, TRUE, FALSE, FALSE);
    }
}

TEST_F(PianoEdit, LengtheningStopsAt1920TicksAndIgnoresLessThanATick)
{
    CMidiEvent* note = AddNoteTo(m_track, 0, 480, 60);
    Repaint(m_roll);
    struct Case {
        const char* name;
        int endTick;  // where the mouse takes the note's right edge
        int length;
    } cases[] = {
        {"one bar", 1920, 1920},
        {"beyond a bar: the outline stops there", 3360, 1920},
        {"half a note", 960, 960},
        {"before the start: unchanged", -480, 480},
    };
    for (const Case& c : cases) {
        ClickAt(RollPoint(100, 60));  // focuses the note
        const std::vector<BYTE> before = Bytes();
        // Worked out anew for each case, after the previous one was undone and its note replaced.
        const CRect r = m_roll->LayoutRectToClient(m_roll->GetEventRect(note));
        const CPoint edge(r.right + 1, (r.top + r.bottom) / 2);
        // A negative tick has no place in the layout, so that case uses a client x well left of
        // the window's edge.
        const int target = c.endTick < 0 ? -200 : m_roll->LayoutToClient(CPoint(m_roll->TickToX(c.endTick), 0)).x;
        // The press is one pixel right of the edge and the end keeps that offset: with the edge at
        // 100 and the target at 400, the mouse goes from 101 to 401.
        Drag(edge, CPoint(edge.x + target - r.right, edge.y));
        EXPECT_EQ(note->GetLength(), c.length) << c.name;
        EXPECT_EQ(note->GetTick(), 0) << c.name;
        if (c.length != 480) {
            ExpectOneUndoStep(before, c.name);
            m_doc->OnEditUndo();
            // The undo put a copy in the track, so the pointer held until now no longer belongs to
            // it.
            note = FirstNote();
            ASSERT_NE(note, nullptr);
        } else {
            EXPECT_EQ(Bytes(), before) << c.name;
        }
    }
}

// The right edge of any note lengthens that note, whichever was clicked last; the cursor says so
// before the press.
TEST_F(PianoEdit, TheEdgeOfAnyNoteLengthensItNotOnlyTheLastClicked)
{
    AddNoteTo(m_track, 0, 480, 60);
    AddNoteTo(m_track, 960, 480, 64);
    Repaint(m_roll);
    ClickAt(RollPoint(100, 60));  // the first note is the one clicked last
    CMidiEvent* other = nullptr;
    for (const auto& [start, part] : m_track->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE && note->GetA() == 64)
                other = note;
    ASSERT_NE(other, nullptr);
    const CRect r = m_roll->LayoutRectToClient(m_roll->GetEventRect(other));
    const CPoint edge(r.right + 1, (r.top + r.bottom) / 2);
    CPoint screen = edge;
    m_roll->ClientToScreen(&screen);
    // The hook makes cursor queries answer with this point in screen coordinates, as if the real
    // mouse stood on the edge, and is taken off before the drag.
    kiv::SetCursorPosHook([screen] { return POINT(screen); });
    Hover(edge);
    kiv::SetCursorPosHook(nullptr);
    EXPECT_EQ(GetCursor(), LoadStandardCursor(StdCursor::SizeWE));
    const std::vector<BYTE> before = Bytes();
    const int target = m_roll->LayoutToClient(CPoint(m_roll->TickToX(1920), 0)).x;
    Drag(edge, CPoint(edge.x + target - r.right, edge.y));
    // The note clicked last keeps its 480 ticks, while the one whose edge was gripped now ends at
    // 1920 and has 960.
    EXPECT_EQ(Notes(), (std::vector<std::tuple<int, int, int>>{{0, 60, 480}, {960, 64, 960}}));
    ExpectOneUndoStep(before, "lengthened");
}

TEST_F(PianoEdit, ADragOutlineTakenOffLeavesTheImageAsItWas)
{
    AddNoteTo(m_track, 480, 480, 60);
    Repaint(m_roll);
    const std::vector<BYTE> song = Bytes();
    struct Case {
        const char* name;
        bool resize;
    } cases[] = {{"move", false}, {"lengthen", true}};
    for (const Case& c : cases) {
        ClickAt(RollPoint(480 + 100, 60));
        Repaint(m_roll);
        // Taken after the click and a repaint, so that the selection the click made is already in
        // the picture and does not count as a difference.
        const QImage before = Image();
        const CRect r = m_roll->LayoutRectToClient(m_roll->GetEventRect(m_roll->GetFocusedNote()));
        // The place of the press chooses the gesture: one pixel past the right edge lengthens the
        // note, a point inside moves it.
        const CPoint press = c.resize ? CPoint(r.right + 1, (r.top + r.bottom) / 2) : RollPoint(480 + 100, 60);
        Mouse(QEvent::MouseButtonPress, press);
        Mouse(QEvent::MouseMove, press + CPoint(m_roll->TickToX(960), 20));
        EXPECT_NE(Image(), before) << c.name << ": the outline shows";
        m_roll->CancelMouseDrag();
        // Compared without a repaint in between, so taking off the outline has to restore the
        // pixels by itself.
        EXPECT_EQ(Image(), before) << c.name << ": bit for bit";
        EXPECT_EQ(CWnd::GetCapture(), nullptr) << c.name;
        // The button comes up after the drag was cancelled; this late release must not carry out
        // the edit.
        Mouse(QEvent::MouseButtonRelease, press + CPoint(m_roll->TickToX(960), 20));
        EXPECT_EQ(Bytes(), song) << c.name << ": nothing edited";
    }

    // A rubber band dragged out and back to where it started inverts nothing any more.
    const CPoint press = RollPoint(2400, 64);
    Mouse(QEvent::MouseButtonPress, press);
    m_roll->UpdateWindow();
    // The press may itself change what is shown, so the picture to return to is taken after it and
    // before the band is pulled out.
    const QImage before = Image();
    Mouse(QEvent::MouseMove, RollPoint(4800, 58));
    EXPECT_NE(Image(), before) << "the band shows";
    Mouse(QEvent::MouseMove, press);
    EXPECT_EQ(Image(), before) << "band: bit for bit";
    m_roll->CancelMouseDrag();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    Mouse(QEvent::MouseButtonRelease, press);

    // A bar line being dragged lets go too.
    const CPoint barLine(m_roll->LayoutToClient(CPoint(m_roll->GetBarX(1), 0)).x, RollPoint(0, 60).y);
    Mouse(QEvent::MouseButtonPress, barLine);
    // Stops here if the press missed the line, since the checks after the cancel would then pass
    // without testing a drag.
    ASSERT_EQ(m_roll->GetDragState(), CPianoView::DRAG_BAR_LINE);
    m_roll->CancelMouseDrag();
    EXPECT_EQ(m_roll->GetDragState(), CPianoView::DRAG_NONE);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(PianoEdit, ADragWhoseNotesAnUndoReplacedEditsNothing)
{
    CMidiEvent* a = AddNoteTo(m_track, 480, 480, 60);
    CMidiEvent* b = AddNoteTo(m_track, 1920, 480, 64);
    a->SetSelected(true);
    b->SetSelected(true);
    // Gives the document a step to undo in the middle of the drag and puts the notes on keys 61
    // and 65, which is why the press aims at 61.
    ASSERT_TRUE(m_doc->TransposeSelection(1));
    Repaint(m_roll);
    Mouse(QEvent::MouseButtonPress, RollPoint(480 + 100, 61));
    Mouse(QEvent::MouseMove, RollPoint(960 + 100, 62));
    // From here the drag holds notes that are no longer in the track. The further move and the
    // release must therefore leave the song as the undo made it.
    m_doc->OnEditUndo();  // the track's notes are now copies
    const std::vector<BYTE> undone = Bytes();
    Mouse(QEvent::MouseMove, RollPoint(1440 + 100, 62));
    Mouse(QEvent::MouseButtonRelease, RollPoint(1440 + 100, 62));
    EXPECT_EQ(Bytes(), undone);
}

}  // namespace
}  // namespace kiv::test
