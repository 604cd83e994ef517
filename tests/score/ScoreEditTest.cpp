// Editing in the score window with the arrow, the eraser and the keys, driven through injected
// mouse and key messages on the offscreen window over a real document: selecting by click,
// rubber band, bar and track, dragging notes to other pitches, erasing, and Up and Down. Every
// edit is one undo step, checked through the song's bytes.
#include "CAbstractScoreItem.h"
#include "CCaret.h"
#include "CDlgCrescend.h"
#include "CDlgNoteProperty.h"
#include "CMBT.h"
#include "CDlgRepeatNum.h"
#include "CClientDC.h"
#include "CEventList.h"
#include "CInPlaceEdit.h"
#include "CModalRunner.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CRestItem.h"
#include "CDynamicsItem.h"
#include "CRepeatItem.h"
#include "CSingleNoteItem.h"
#include "CAttribute.h"
#include "CNoteDragFeedback.h"
#include "CStaffInsertTracker.h"
#include "RecordingScoreCanvas.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "COneNoteItem.h"
#include "CPart.h"
#include "CStaveNotationTrack.h"
#include "CHintParam.h"
#include "EEditTool.h"
#include "UiSeams.h"
#include "EKivHint.h"
#include "ScoreWindowFixture.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace kiv::test {
namespace {

// Drives a score window over a real document by sending Qt mouse events and key messages straight
// to it, then reads the result back from the song's events and serialized bytes. The usual path of
// a test is to insert notes directly into the track, call Show() to rebuild and paint the staves,
// turn events into client points from that layout, inject the input, and compare bytes before and
// after. Points are valid just for the layout they were read from, so a new paint has to come
// before a new point. Event pointers go stale once undo or redo has reloaded a track. The derived
// fixtures add tone labels and pencil entry on the same helpers.
class ScoreEdit : public ScoreWindowFixture {
protected:
    // The tests address staves by row number and cast the rows to note staves, so the tempo track
    // is taken out of the selection after the base class has made its choice.
    void ChooseTracks() override
    {
        ScoreWindowFixture::ChooseTracks();
        Song().FindTrack(STI_TEMPO)->SetSelected(false);
    }
    // The base class has to run first, because choosing the tool goes through m_doc.
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        Tool(EDIT_TOOL_ARROW);
    }
    // Tools are chosen by command id: the tool's number is added to the first edit mode command,
    // as both the toolbar-style calls and the timer test count on the plain tool number.
    void Tool(int tool) { m_doc->SetEditTool(kEditModeFirstCommand + tool); }
    // Gives null when the row is another kind of row than a note staff. Most callers dereference
    // the result directly, so an index must name a real staff.
    CStaveNotationTrack* Staff(int index) { return dynamic_cast<CStaveNotationTrack*>(Row(index)); }
    CMidiTrack* TrackOf(int index) { return dynamic_cast<CMidiTrack*>(Row(index)->GetTrack()); }
    // A note put into the track behind the view's back; Show() then rebuilds the staves.
    CMidiEvent* Note(CMidiTrack* track, int tick, int key, int length = 480)
    {
        // The lock is held from the insertion to the new song end, and released on return. The
        // event goes in without a document command, so it leaves no undo step; that is why tests
        // take their "before" bytes after calling this. The returned pointer may be used until an
        // undo or redo reloads the track.
        CSongLock lock = Song().Lock();
        auto* note = new CMidiEvent(0, track->GetChannel(), tick, MEK_NOTE, key, 100, 0, length);
        EXPECT_TRUE(Song().InsertTrackEvent(track, note));
        Song().UpdateEnd(false);
        return note;
    }
    void Show()
    {
        // The hint names the bars of all tracks, since the insertion itself told the views
        // nothing. The repaint must follow, because symbols get their places when they are drawn
        // and the point helpers read those places.
        m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
        Repaint();
    }
    // The middle of the note's head in client coordinates (of the last paint).
    CPoint HeadOf(const CMidiEvent* note, int row = 0)
    {
        auto* item = dynamic_cast<COneNoteItem*>(Staff(row)->FindItemOfEvent(note));
        EXPECT_NE(item, nullptr);
        // EXPECT_NE records the failure but goes on, so this guard keeps a missing symbol from
        // being dereferenced. The caller then gets the point (0, 0) and its own checks fail after
        // it.
        if (!item)
            return CPoint(0, 0);
        // The head's rectangle is in layout coordinates; taking off the scroll position turns its
        // centre into the client point that the mouse helpers expect.
        const CRect head(item->GetHeadRect());
        return head.CenterPoint() - m_score->GetScrollPosition();
    }
    // A client point on the first staff's middle line at the tick.
    CPoint StaffPoint(int tick, int row = 0)
    {
        CStaveNotationTrack* staff = Staff(row);
        // Half the height between the outer staff lines below the staff's origin is the middle
        // line. With no note at the tick, a press there lands on empty staff space.
        const int y = staff->GetStaffOrigin(0).y + staff->GetStaffLineHeight() / 2;
        return CPoint(staff->TickToRowX(nullptr, tick), y) - m_score->GetScrollPosition();
    }
    void Mouse(QEvent::Type type, CPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Every event type except the release reports the left button as held, so a move sent
        // through here is a dragging move. A move with no button down has to go through Hover() in
        // the pencil's fixture.
        const bool down = type != QEvent::MouseButtonRelease;
        QWidget* client = m_score->GetClientWidget();
        const QPoint at(p.x, p.y);
        // A move names no button of its own but still carries the held ones, which is how Qt tells
        // a drag from a press. The event is sent, not posted, so the view has handled it when this
        // returns and the result can be asserted at once.
        QMouseEvent e(type, QPointF(at), QPointF(client->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), mods);
        QApplication::sendEvent(client, &e);
    }
    void ClickAt(CPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, p, mods);
        Mouse(QEvent::MouseButtonRelease, p, mods);
    }
    // The view lets the first move after a press pass, so a press and a single move would drag
    // nothing. The move to the halfway point is the one that may be passed over; the second one
    // carries the drag to its end.
    void Drag(CPoint from, CPoint to)
    {
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseMove, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        Mouse(QEvent::MouseMove, to);
        Mouse(QEvent::MouseButtonRelease, to);
    }
    // The message goes to the score view itself, so the test doesn't depend on which window has
    // the focus. No key-up follows.
    void Key(UINT vk) { m_score->SendMessage(WM_KEYDOWN, vk, 1); }
    // The notes of a track as (tick, key), in song order.
    std::vector<std::pair<int, int>> Notes(CMidiTrack* track)
    {
        // The tick is read from the event itself, not from the key it is filed under in its part.
        std::vector<std::pair<int, int>> notes;
        for (const auto& [start, part] : track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                    notes.emplace_back(note->GetTick(), note->GetA());
        return notes;
    }
    CMidiEvent* FirstNote(CMidiTrack* track)
    {
        // Used after an undo or redo to get a live pointer again. Gives null when the track holds
        // no note, which callers must check.
        for (const auto& [start, part] : track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                    return note;
        return nullptr;
    }
    // One undo step: undo gives the bytes before, redo the bytes after (the selection aside).
    void ExpectOneUndoStep(const std::vector<BYTE>& before, const char* what)
    {
        // Call this right after the edit, with bytes taken right before it. One undo must reach
        // those bytes: had the edit recorded two steps, a single undo would stop at a state
        // between them and the second check would fail. When it returns the edit is in force
        // again, but the events have been reloaded, so pointers taken earlier must not be used.
        const std::vector<BYTE> after = BytesWithoutSelection();
        EXPECT_NE(after, before) << what << ": nothing changed";
        m_doc->OnEditUndo();
        EXPECT_EQ(BytesWithoutSelection(), before) << what << ": undo";
        m_doc->OnEditRedo();
        EXPECT_EQ(BytesWithoutSelection(), after) << what << ": redo";
    }
    // Bars count from 0, so Bar(1) is the start of the second measure. The tests' measures are
    // 1920 ticks long, four quarters of 480.
    int Bar(int bar) const { return CKivView::BarStartTick(bar); }
};

// Follows the selection through three kinds of press: a plain click replaces it, a Ctrl click
// extends it, and a click on empty staff clears it. The caret is checked once, to show that it
// moves to the clicked note's tick.
TEST_F(ScoreEdit, AClickSelectsANoteAloneCtrlAddsOneAndTheCaretGoesToIt)
{
    CMidiEvent* a = Note(TrackOf(0), Bar(1), 64);
    CMidiEvent* b = Note(TrackOf(0), Bar(1) + 960, 67);
    Show();
    ClickAt(HeadOf(a));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(m_score->GetCaretTick(), a->GetTick());
    ClickAt(HeadOf(b));
    EXPECT_FALSE(a->IsSelected()) << "a click selects alone";
    EXPECT_TRUE(b->IsSelected());
    ClickAt(HeadOf(a), Qt::ControlModifier);
    EXPECT_TRUE(a->IsSelected()) << "Ctrl adds";
    EXPECT_TRUE(b->IsSelected());
    // A click on empty staff space clears the selection (the rubber band starts there).
    ClickAt(StaffPoint(Bar(3) + 240));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
}

TEST_F(ScoreEdit, APressOnTheLabelStripOrTheRulerDoesNothing)
{
    CMidiEvent* a = Note(TrackOf(0), Bar(1), 64);
    Show();
    ClickAt(HeadOf(a));
    ASSERT_TRUE(a->IsSelected());
    const int caret = m_score->GetCaretTick();
    // The two points sit on the limits themselves: one pixel left of the first clickable column at
    // the note's height, and on the ruler's boundary row to the right of the note. The note
    // selected before acts as the witness, since a press taken for a click on the staff would
    // clear it or move the caret.
    for (const CPoint p : {CPoint(CNotationView::kClickLeft - 1, HeadOf(a).y), CPoint(HeadOf(a).x + 40, CNotationView::kRulerHeight)}) {
        ClickAt(p);
        EXPECT_TRUE(a->IsSelected()) << p.x << "," << p.y;
        EXPECT_EQ(m_score->GetCaretTick(), caret) << p.x << "," << p.y;
    }
}

TEST_F(ScoreEdit, ARubberBandSelectsTheNotesItCoversOnItsStaff)
{
    CMidiEvent* in[2] = {Note(TrackOf(0), Bar(1), 64), Note(TrackOf(0), Bar(1) + 480, 65)};
    CMidiEvent* later = Note(TrackOf(0), Bar(3), 66);
    CMidiEvent* other = Note(TrackOf(1), Bar(1), 60);
    Show();
    const CStaveNotationTrack* staff = Staff(0);
    // The band starts 6 pixels left of the first note's tick and ends at tick 900 of the bar, so
    // it covers the notes at 0 and 480. Both ends stay a few pixels inside the row, which keeps
    // the press and the release on this staff.
    const CPoint from(StaffPoint(Bar(1)).x - 6, staff->GetRect().top + 2 - m_score->GetScrollPosition().y);
    const CPoint to(StaffPoint(Bar(1) + 900).x, staff->GetRect().bottom - 4 - m_score->GetScrollPosition().y);
    Drag(from, to);
    EXPECT_FALSE(m_score->IsRubberBandActive());
    EXPECT_TRUE(in[0]->IsSelected());
    EXPECT_TRUE(in[1]->IsSelected());
    EXPECT_FALSE(later->IsSelected());
    EXPECT_FALSE(other->IsSelected()) << "another staff's note";
    // The band began left of the bar's first tick, yet the song's range is expected to start on
    // that tick exactly.
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), Bar(1));
}

TEST_F(ScoreEdit, TheBarUnitSelectsThePressedBarOfEveryStaffAndTheTrackUnitTheTrack)
{
    CMidiEvent* first = Note(TrackOf(0), Bar(1) + 480, 64);
    CMidiEvent* second = Note(TrackOf(1), Bar(1) + 960, 60);
    CMidiEvent* elsewhere = Note(TrackOf(0), Bar(3), 66);
    Show();
    Tool(EDIT_TOOL_BAR_UNIT);
    // The press at tick 1200 lies on neither note of the bar (480 and 960), so what gets selected
    // comes from the bar under the pointer and not from a hit on a symbol.
    ClickAt(StaffPoint(Bar(1) + 1200));
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(elsewhere->IsSelected());
    // Up and Down with the bar unit transpose the selection.
    Key(VK_UP);
    EXPECT_EQ(first->GetA(), 65);
    EXPECT_EQ(second->GetA(), 61);

    // The bar's selection has to go first, or the second staff's note would still be selected and
    // the last check could not tell the track unit from the bar unit.
    m_doc->ClearSelection(TRUE);
    Tool(EDIT_TOOL_TRACK_UNIT);
    // The pressed bar 2 holds no note. The notes in bars 1 and 3 must both be selected, which
    // shows that the whole track was taken and not just the bar.
    ClickAt(StaffPoint(Bar(2) + 100));
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(elsewhere->IsSelected());
    EXPECT_FALSE(second->IsSelected());
}

TEST_F(ScoreEdit, UpAndDownMoveTheSelectedNotesASemitoneAsOneStepEach)
{
    CMidiEvent* a = Note(TrackOf(0), Bar(1), 64);
    Show();
    ClickAt(HeadOf(a));
    ASSERT_TRUE(a->IsSelected());
    // Taken after the click, so that the comparison covers the key press alone.
    const std::vector<BYTE> before = BytesWithoutSelection();
    Key(VK_UP);
    EXPECT_EQ(a->GetA(), 65);
    ExpectOneUndoStep(before, "up");
    // Undo and redo load the track again: the note is found anew.
    CMidiEvent* moved = FirstNote(TrackOf(0));
    ASSERT_NE(moved, nullptr);
    Repaint();  // the symbols are laid out when they are drawn
    ClickAt(HeadOf(moved));
    Key(VK_DOWN);
    EXPECT_EQ(Notes(TrackOf(0)), (std::vector<std::pair<int, int>>{{Bar(1), 64}}));
    // Without a selected note on the staff nothing is recorded.
    m_doc->ClearSelection(TRUE);
    // The note is still there but no longer selected, so the key has nothing to act on and the
    // bytes must stay the same.
    const std::vector<BYTE> now = BytesWithoutSelection();
    Key(VK_UP);
    EXPECT_EQ(BytesWithoutSelection(), now);
}

TEST_F(ScoreEdit, DraggingANoteTwoStaffStepsChangesItsKeyInOneStep)
{
    CMidiEvent* e4 = Note(TrackOf(0), Bar(1), 64);
    Show();
    const std::vector<BYTE> before = BytesWithoutSelection();
    const CPoint head = HeadOf(e4);
    // A staff step runs from a line to the next space. Two steps up from E4 pass F4 and reach G4,
    // which is 64 to 67: three semitones for two steps.
    Drag(head, head - CPoint(0, 2 * Staff(0)->GetStepHeight()));
    EXPECT_EQ(Notes(TrackOf(0)), (std::vector<std::pair<int, int>>{{Bar(1), 67}})) << "E4 up two steps is G4";
    EXPECT_FALSE(Staff(0)->IsDragging());
    ExpectOneUndoStep(before, "drag");
}

TEST_F(ScoreEdit, ANoteDraggedOntoANoteOfItsNewKeyTakesItsPlaceInTheSameStep)
{
    CMidiEvent* e4 = Note(TrackOf(0), Bar(1), 64);
    // The G4 starts at 240, inside the E4's span of 0 to 480, and has the key that the dragged
    // note is about to take. After the drop the two would overlap on the same key, so the older
    // one has to give way.
    CMidiEvent* g4 = Note(TrackOf(0), Bar(1) + 240, 67);
    Show();
    const std::vector<BYTE> before = BytesWithoutSelection();
    const CPoint head = HeadOf(e4);
    Drag(head, head - CPoint(0, 2 * Staff(0)->GetStepHeight()));
    // The drop doesn't finish the edit when it must first show what will be overwritten: the
    // request stays pending and the document is busy. The G4 is marked by state 1 meanwhile.
    ASSERT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST)) << "the G4 under it blinks first";
    EXPECT_EQ(g4->GetState(), 1);
    // Stands in for the frame's timer running out. Only then are the note moved and the G4
    // removed, both in one undo step.
    DocumentFixture::m_frame.RunCallbackTimer();
    EXPECT_EQ(Notes(TrackOf(0)), (std::vector<std::pair<int, int>>{{Bar(1), 67}}));
    ExpectOneUndoStep(before, "drag onto a note");
}

TEST_F(ScoreEdit, SelectedNotesOnTwoStavesShiftTogetherAndNeverInTime)
{
    CMidiEvent* notes[3] = {Note(TrackOf(0), Bar(1), 64), Note(TrackOf(0), Bar(1) + 480, 60), Note(TrackOf(1), Bar(1), 55)};
    Show();
    CEventList list(true);
    for (CMidiEvent* note : notes)
        list.Add(note);
    m_doc->SelectEvents(list, 1, nullptr, FALSE);
    const std::vector<BYTE> before = BytesWithoutSelection();
    const CPoint head = HeadOf(notes[0]);
    Drag(head, head - CPoint(0, 2 * Staff(0)->GetStepHeight()));
    // The pressed note's two staff steps become an interval of three semitones, and the others
    // move by that interval and not by steps of their own: 60 goes to 63, where two staff steps
    // from C4 would give E4, 64. The drag was straight up, and the ticks stay put.
    EXPECT_EQ(notes[0]->GetA(), 67);
    EXPECT_EQ(notes[1]->GetA(), 63);
    EXPECT_EQ(notes[2]->GetA(), 58);
    EXPECT_EQ(notes[1]->GetTick(), Bar(1) + 480);
    ExpectOneUndoStep(before, "group drag");
}

TEST_F(ScoreEdit, TheEraserRemovesANoteAndUntiesItsPartnerInOneStep)
{
    // The first note fills its whole bar, so it ends exactly where its partner begins, as a tie
    // across the bar line needs.
    CMidiEvent* first = Note(TrackOf(0), Bar(1), 64, 1920);
    CMidiEvent* second = Note(TrackOf(0), Bar(2), 64, 480);
    {
        // A tie is stored on both notes, each naming the other by serial number: the earlier one
        // points forward and the later one points back. Setting one side alone would leave a half
        // tie that the erasure could not be checked against.
        CSongLock lock = Song().Lock();
        first->SetTied(true);
        first->SetTieTo(second->GetSerial());
        second->SetTied(true);
        second->SetTieFrom(first->GetSerial());
    }
    Show();
    Tool(EDIT_TOOL_ERASER);
    const std::vector<BYTE> before = BytesWithoutSelection();
    const CPoint head = HeadOf(first);
    Mouse(QEvent::MouseMove, head);
    EXPECT_EQ(Staff(0)->GetHoverItem(), Staff(0)->FindItemOfEvent(first)) << "the eraser marks what it would take";
    ClickAt(head);
    EXPECT_EQ(Notes(TrackOf(0)), (std::vector<std::pair<int, int>>{{Bar(2), 64}}));
    // Both halves of the link must go from the note that stays: the tied mark and the serial of
    // the erased partner. -1 means that no note is tied into it.
    EXPECT_FALSE(second->IsTied());
    EXPECT_EQ(second->GetTieFrom(), -1);
    EXPECT_EQ(m_score->GetCaretTick(), Bar(1));
    ExpectOneUndoStep(before, "erase");
    // A computed rest cannot be erased: nothing is recorded.
    m_doc->OnEditUndo();
    const std::vector<BYTE> now = BytesWithoutSelection();
    // The middle of an empty bar, where the staff shows a rest that has no event in the song
    // behind it.
    ClickAt(StaffPoint(Bar(3) + 960));
    EXPECT_EQ(BytesWithoutSelection(), now);
}

TEST_F(ScoreEdit, DoubleClicksOpenANotesPropertiesAndARepeatEndsCount)
{
    CMidiEvent* note = Note(TrackOf(0), Bar(1), 64);
    auto* mark = new CRepeatEvent(2);
    // A mark of type 2 is a repeat end and stands on the last tick of its measure, one before the
    // next bar starts.
    mark->SetTick(Bar(2) - 1);
    mark->SetLength(1);
    {
        CSongLock lock = Song().Lock();
        Song().GetRepeatTrack()->AddEvent(mark);
    }
    Show();
    // The sequence a window system sends for a double click: the first press and release come as a
    // plain click, and the second press arrives as the double-click event. The plain click is also
    // what leaves the note selected.
    auto doubleClick = [&](CPoint p) {
        Mouse(QEvent::MouseButtonPress, p);
        Mouse(QEvent::MouseButtonRelease, p);
        Mouse(QEvent::MouseButtonDblClick, p);
        Mouse(QEvent::MouseButtonRelease, p);
    };
    std::string shown;
    // The answer must be queued before the clicks, because the dialog opens and is answered while
    // the double click is being handled. The callback notes the dialog's type and closes it with
    // Cancel.
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        shown = dynamic_cast<CDlgNoteProperty*>(&d) ? "note" : "other";
        return IDCANCEL;
    });
    doubleClick(HeadOf(note));
    EXPECT_EQ(shown, "note");
    EXPECT_TRUE(note->IsSelected());

    CAbstractScoreItem* item = Staff(0)->FindItemOfEvent(mark);
    ASSERT_NE(item, nullptr);
    // The canvas serves here to measure the symbol's bounds; nothing is painted to the window
    // through it.
    RecordingScoreCanvas canvas;
    const CPoint at = CRect(item->GetBounds(canvas)).CenterPoint() - m_score->GetScrollPosition();
    const std::vector<BYTE> before = BytesWithoutSelection();
    // The result and the count are copied into the queued callback, since it runs later, when this
    // lambda's parameters no longer exist. It records the count the dialog offered before putting
    // in its own.
    auto answer = [&](INT_PTR result, int count) {
        CModalRunner::Get().QueueDialog([&, result, count](CDialog& d) {
            auto& dialog = dynamic_cast<CDlgRepeatNum&>(d);
            shown = std::to_string(dialog.m_nCount);
            dialog.m_nCount = count;
            return result;
        });
    };
    answer(IDCANCEL, 3);
    doubleClick(at);
    EXPECT_EQ(shown, "1");
    // The callback had written 3 into the dialog before cancelling, so this shows that the
    // dialog's value is ignored unless it is closed with OK.
    EXPECT_EQ(BytesWithoutSelection(), before) << "Cancel changes nothing";
    answer(IDOK, 3);
    doubleClick(at);
    EXPECT_EQ(mark->GetNumber(), 3);
    ExpectOneUndoStep(before, "repeat count");
}

TEST_F(ScoreEdit, DoubleClickingAHairpinWritesItsRampAnewAsOneStep)
{
    Note(TrackOf(1), Bar(8), 60);  // the song reaches past the hairpin
    CMidiEvent* mark = nullptr;
    {
        CEventList ramp;
        ASSERT_TRUE(Song().CreateExpressionRamp(3, {Bar(1), Bar(2) - 1}, {50, 100}, ramp, TrackOf(0)));
        // The first event of the ramp carries the hairpin's mark, so it is the one whose symbol
        // can be found on the staff. The list is filled first and its events are then inserted
        // into the track one by one under the lock.
        mark = static_cast<CMidiEvent*>(ramp.begin()->second);
        CSongLock lock = Song().Lock();
        for (const auto& [tick, event] : ramp)
            ASSERT_TRUE(Song().InsertTrackEvent(TrackOf(0), static_cast<CMidiEvent*>(event)));
        Song().UpdateEnd(false);
    }
    Show();
    CAbstractScoreItem* item = Staff(0)->FindItemOfEvent(mark);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->GetKind(), SIK_ACCENT);
    RecordingScoreCanvas canvas;
    const CPoint at = CRect(item->GetBounds(canvas)).CenterPoint() - m_score->GetScrollPosition();
    // The expression events of the first staff's track after tick 0: (tick, value, mark type).
    auto ramp = [&] {
        std::vector<std::tuple<int, int, int>> events;
        for (const auto& [start, part] : TrackOf(0)->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* e = dynamic_cast<CMidiEvent*>(event); e && e->GetKind() == MEK_CONTROL_CHANGE && e->GetA() == 11 && tick > 0) {
                    // 0 stands for an event without a hairpin mark. Attribute types 3 and 4 are
                    // the ones counted as marks, so the plain steps of a ramp can be told from the
                    // event that leads it.
                    int type = 0;
                    for (const CAttribute& attribute : e->GetAttributes())
                        if (attribute.GetType() == 3 || attribute.GetType() == 4)
                            type = attribute.GetType();
                    events.emplace_back(tick, e->GetB(), type);
                }
        return events;
    };
    // The ticks and values that the test types into the dialog, and whether the song may change.
    // The one case that changes it stands last: the point to click was worked out once, from the
    // first layout, and the mark's pointer ends with the undo check.
    struct Case {
        const char* name;
        INT_PTR answer;
        int from, last, startValue, endValue;
        bool changes;
    } cases[] = {
        {"Cancel", IDCANCEL, 0, 0, 0, 0, false},
        {"a span under one ramp step", IDOK, Bar(1), Bar(1) + 20, 50, 100, false},
        {"a span ending before it starts", IDOK, Bar(1) + 480, Bar(1), 50, 100, false},
        {"two bars from 40 to 90", IDOK, Bar(1), Bar(3) - 1, 40, 90, true},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> before = BytesWithoutSelection();
        const auto ticksBefore = ramp();
        // The dialog holds its span as measure, beat and tick, so the case's ticks are converted
        // through the song before they are filled in. The case can be captured by reference
        // because the dialog is answered within the same turn of the loop.
        CModalRunner::Get().QueueDialog([&c, song = &Song()](CDialog& d) {
            auto& dialog = dynamic_cast<CDlgCrescend&>(d);
            const CMBT start(song, c.from), end(song, c.last);
            dialog.m_span = {short(start.m_nMeasure), short(start.m_nBeat), short(start.m_nTick), BYTE(c.startValue),
                             short(end.m_nMeasure),   short(end.m_nBeat),   short(end.m_nTick),   BYTE(c.endValue)};
            return c.answer;
        });
        Mouse(QEvent::MouseButtonPress, at);
        Mouse(QEvent::MouseButtonRelease, at);
        Mouse(QEvent::MouseButtonDblClick, at);
        Mouse(QEvent::MouseButtonRelease, at);
        if (!c.changes) {
            EXPECT_EQ(BytesWithoutSelection(), before) << c.name;
            continue;
        }
        const auto after = ramp();
        ASSERT_FALSE(after.empty());
        // The new ramp runs from 40 at the start of bar 1 to 90 on the last tick of bar 2. The
        // first event bears the mark and the last one, like those between, bears none.
        EXPECT_EQ(after.front(), std::make_tuple(Bar(1), 40, 3)) << "the new mark leads";
        EXPECT_EQ(after.back(), std::make_tuple(Bar(3) - 1, 90, 0));
        // A count of exactly one shows that the old ramp went. Had the new one been added beside
        // it, two events would carry a mark.
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const auto& e) { return std::get<2>(e) != 0; }), 1)
            << "one ramp, added once";
        ExpectOneUndoStep(before, c.name);
    }
}

TEST_F(ScoreEdit, AFoldedRubberBandStaysInTheSystemItStartedIn)
{
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    Show();
    ASSERT_GE(m_score->GetSystems().size(), 2u);
    // Copied by value, because the next Show() lays out the systems anew and the bar numbers are
    // needed to the end of the test.
    const SScoreSystem first = m_score->GetSystems()[0];
    // The two notes stand at the middle of neighbouring bars that the line break separates: the
    // last bar of the first system and the first bar of the second.
    CMidiEvent* inFirst = Note(TrackOf(0), Bar(first.lastBar) + 960, 64);
    CMidiEvent* inSecond = Note(TrackOf(0), Bar(first.lastBar + 1) + 960, 64);
    Show();
    // Folded points of the staff: a band from early in the first system down into the second.
    auto folded = [&](int tick, int dy) {
        CStaveNotationTrack* staff = Staff(0);
        // The staff knows just the linear layout, in which the systems form one long row. The
        // point is found there, then mapped to its system, and last to the client area.
        const CPoint linear(staff->TickToRowX(nullptr, tick), staff->GetStaffOrigin(0).y + staff->GetStaffLineHeight() / 2 + dy);
        return m_score->LayoutToClient(m_score->LinearToFolded(linear));
    };
    const CPoint from = folded(Bar(first.lastBar) + 100, -Staff(0)->GetStaffLineHeight());
    // Down into the next system and right past the first one's end.
    CRect client;
    m_score->GetClientRect(&client);
    // The pointer ends at the window's right edge and at the height of the second system, over
    // both limits at once. A band that followed it freely would reach the second note.
    const CPoint to(client.right - 3, folded(Bar(first.lastBar + 1) + 960, Staff(0)->GetStaffLineHeight()).y);
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, CPoint((from.x + to.x) / 2, to.y));
    Mouse(QEvent::MouseMove, to);
    EXPECT_LE(m_score->GetRubberBand().bottom, m_score->GetSystemHeight()) << "in the first system's rows";
    Mouse(QEvent::MouseButtonRelease, to);
    EXPECT_FALSE(inSecond->IsSelected()) << "the next system is out of the band";
    // The range in time is cut off as well as the picture: it may reach the last tick of the first
    // system's last bar but not the next bar.
    EXPECT_LE(Song().GetPosition(CSong::POS_RANGE_END), Bar(first.lastBar + 1) - 1);
    EXPECT_TRUE(inFirst->IsSelected());
}

TEST_F(ScoreEdit, TheAutoScrollTimerScrollsPastTheEdgeWhileTheButtonIsHeld)
{
    Show();
    const CPoint press = StaffPoint(Bar(1) + 240);
    Mouse(QEvent::MouseButtonPress, press);
    ASSERT_TRUE(m_score->IsRubberBandActive());
    // The timer's handler works from the current key state and pointer position and not from an
    // event, so both are supplied by hooks. The button reads as held and the pointer as 40 pixels
    // below the window's bottom edge.
    SetKeyStateHook([](int key) -> SHORT { return key == VK_LBUTTON || key == VK_CONTROL ? SHORT(0x8000) : SHORT(0); });
    CRect window;
    m_score->GetWindowRect(&window);
    SetCursorPosHook([window] { return POINT{window.left + 300, window.bottom + 40}; });
    const int before = m_score->GetScrollPosition().y;
    // The scroll timer is identified by the number of the tool that runs it, here the arrow.
    // Sending the message directly gives one tick without waiting.
    m_score->SendMessage(WM_TIMER, EDIT_TOOL_ARROW);
    QCoreApplication::processEvents();
    EXPECT_GT(m_score->GetScrollPosition().y, before) << "a line down";
    EXPECT_TRUE(m_score->IsRubberBandActive()) << "the band goes on at the edge";
    // The button up: the next tick ends the timer and scrolls no more.
    SetKeyStateHook(nullptr);
    Mouse(QEvent::MouseButtonRelease, press);
    const int after = m_score->GetScrollPosition().y;
    m_score->SendMessage(WM_TIMER, EDIT_TOOL_ARROW);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_score->GetScrollPosition().y, after);
    // The hooks outlive the test body if left in place, so both are taken out again: the key state
    // before the release, the pointer once the last tick has been checked.
    SetCursorPosHook(nullptr);
}

// ---- The rows' own editing: staff heights, tone labels, the header ----

TEST_F(ScoreEdit, DraggingTheBottomStaffLineGrowsBothMarginsOfEveryStaff)
{
    Show();
    CStaveNotationTrack* staff = Staff(0);
    // The margins are read after this call, so that the comparison starts from what it leaves and
    // not from an earlier value.
    m_score->RaiseScoreMargins(staff->GetLineSpacing());
    const int top = m_score->GetScoreTopMargin(), bottom = m_score->GetScoreBottomMargin();
    const int other = Staff(1)->GetExtent().cy;
    // The point is on the staff's bottom line in the middle of an empty bar, where no symbol can
    // take the press before the line does.
    const CPoint grip = CPoint(staff->TickToRowX(nullptr, Bar(2) + 960), staff->GetStaffOrigin(0).y + staff->GetStaffLineHeight()) -
                        m_score->GetScrollPosition();
    Mouse(QEvent::MouseButtonPress, grip);
    Mouse(QEvent::MouseMove, grip + CPoint(0, 1));  // the view lets the first move pass
    Mouse(QEvent::MouseMove, grip + CPoint(0, 2));  // the row takes its place
    Mouse(QEvent::MouseMove, grip + CPoint(0, 12));
    Mouse(QEvent::MouseButtonRelease, grip + CPoint(0, 12));
    // The row takes its starting point from the move to +2, so the drag to +12 counts as 10
    // pixels. The press and the passed move add nothing. Both margins take the full 10, which
    // makes each staff 20 higher.
    EXPECT_EQ(m_score->GetScoreTopMargin(), top + 10);
    EXPECT_EQ(m_score->GetScoreBottomMargin(), bottom + 10);
    EXPECT_EQ(Staff(1)->GetExtent().cy, other + 20) << "every staff grows";
    EXPECT_FALSE(staff->IsDragging());
}

// Works with tones, the program changes that the staff shows as labels, on the first staff alone.
// Positions come from the label's measured text, so a label point needs a current layout in the
// same way as a note's head does.
class ScoreTones : public ScoreEdit {
protected:
    CMidiEvent* Tone(int tick, int program)
    {
        CMidiTrack* track = TrackOf(0);
        CSongLock lock = Song().Lock();
        auto* tone = new CMidiEvent(0, track->GetChannel(), tick, MEK_PROGRAM_CHANGE, program, 0, 0, 0);
        EXPECT_TRUE(Song().InsertTrackEvent(track, tone));
        Song().UpdateEnd(false);
        return tone;
    }
    // The middle of the tone's label in client coordinates. (A new track's own tone at tick 0
    // is left out of ToneTicks.)
    CPoint LabelOf(CMidiEvent* tone)
    {
        // The label's size depends on its text in the window's font, so it is measured on a canvas
        // over a real device context. The context is declared first and so lives longer than the
        // canvas made from it.
        CClientDC dc(m_score);
        auto canvas = m_score->MakeCanvas(&dc);
        const CRect label = Staff(0)->GetToneLabelRect(*canvas, tone, Staff(0)->GetToneLabelText(tone));
        return label.CenterPoint() - m_score->GetScrollPosition();
    }
    std::vector<int> ToneTicks()
    {
        // Ticks are given from the start of bar 1, so 240 means an eighth into it and 1920 the
        // start of bar 2.
        std::vector<int> ticks;
        for (const auto& [start, part] : TrackOf(0)->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetKind() == MEK_PROGRAM_CHANGE && tick > 0)
                    ticks.push_back(tick - Bar(1));
        return ticks;
    }
};

TEST_F(ScoreTones, RightAndLeftMoveASelectedToneByHalfAQuarterAsOneStepEach)
{
    CMidiEvent* tone = Tone(Bar(1) + 100, 5);
    Show();
    ClickAt(LabelOf(tone));
    ASSERT_TRUE(tone->IsSelected());
    const std::vector<BYTE> before = BytesWithoutSelection();
    Key(VK_RIGHT);
    // 340 lies between 240 and 480, 100 from the one and 140 from the other, so it goes back to
    // 240. The second press starts on the grid and moves by the full 240, to 480.
    EXPECT_EQ(ToneTicks(), std::vector<int>{240}) << "100 + 240, to the nearest 240";
    ExpectOneUndoStep(before, "right");
    // Undo and redo load the track again: the tone is found and selected anew.
    CMidiEvent* again = nullptr;
    // Looks for the event by the tick it was just moved to, as the old pointer ended with the undo
    // and redo.
    for (const auto& [start, part] : TrackOf(0)->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (tick == Bar(1) + 240)
                again = dynamic_cast<CMidiEvent*>(event);
    ASSERT_NE(again, nullptr);
    Repaint();
    ClickAt(LabelOf(again));
    Key(VK_RIGHT);
    EXPECT_EQ(ToneTicks(), std::vector<int>{480});
}

TEST_F(ScoreTones, AToneDraggedOntoAnotherMakesItBlinkAndGoInTheSameStep)
{
    CMidiEvent* moved = Tone(Bar(1), 5);
    Tone(Bar(2), 9);
    Show();
    const std::vector<BYTE> before = BytesWithoutSelection();
    const CPoint from = LabelOf(moved);
    // The distance in pixels between the first ticks of the two bars. Moving the label by it puts
    // the tone exactly on the tick where the other tone stands.
    const int shift = Staff(0)->TickToRowX(nullptr, Bar(2)) - Staff(0)->TickToRowX(nullptr, Bar(1));
    Drag(from, from + CPoint(shift, 0));
    ASSERT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    DocumentFixture::m_frame.RunCallbackTimer();
    // A single entry is left, at the start of bar 2: the tone that stood there was replaced and
    // not joined.
    EXPECT_EQ(ToneTicks(), std::vector<int>{1920});
    ExpectOneUndoStep(before, "tone onto a tone");
}

// ---- Tone labels of several staves dragged together ----

class ScoreToneDrags : public ScoreEdit {
protected:
    CMidiEvent* Tone(int row, int tick, int program)
    {
        CMidiTrack* track = TrackOf(row);
        CSongLock lock = Song().Lock();
        auto* tone = new CMidiEvent(0, track->GetChannel(), tick, MEK_PROGRAM_CHANGE, program, 0, 0, 0);
        EXPECT_TRUE(Song().InsertTrackEvent(track, tone));
        Song().UpdateEnd(false);
        return tone;
    }
    CPoint LabelOf(int row, CMidiEvent* tone)
    {
        CClientDC dc(m_score);
        auto canvas = m_score->MakeCanvas(&dc);
        const CRect label = Staff(row)->GetToneLabelRect(*canvas, tone, Staff(row)->GetToneLabelText(tone));
        return label.CenterPoint() - m_score->GetScrollPosition();
    }
    // The track's program changes as (tick, program), its own tone at tick 0 too.
    std::vector<std::pair<int, int>> Tones(int row)
    {
        std::vector<std::pair<int, int>> tones;
        for (const auto& [start, part] : TrackOf(row)->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetKind() == MEK_PROGRAM_CHANGE)
                    tones.emplace_back(tick, midi->GetA());
        return tones;
    }
    // Measured in the current layout, so it has to be called after the last Show(); inserting
    // events can change the width of a bar.
    int BarWidth() { return Staff(0)->TickToRowX(nullptr, Bar(2)) - Staff(0)->TickToRowX(nullptr, Bar(1)); }
    int UndoCount() const { return m_doc->GetUndoStack()->GetCursor(); }
    // The pointer takes its row first (the view lets the first move pass), then goes where it
    // may leave every row: the drag follows it there.
    void ToneDrag(CPoint from, CPoint to)
    {
        // The last move goes to its goal in one jump. The two small moves before it matter:
        // without them the passed move or the one that gives the row its drag would be lost from
        // the path.
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseMove, from + CPoint(1, 0));
        Mouse(QEvent::MouseMove, from + CPoint(2, 0));
        Mouse(QEvent::MouseMove, to);
        Mouse(QEvent::MouseButtonRelease, to);
    }
};

// A tone to insert before the drag. Unselected ones stay where they are and serve as obstacles for
// the dragged ones.
struct SToneSpec {
    int row;
    int tick;
    int program;
    bool selected;
};

// One drag with its outcome. For a refused drag the list of outcomes is empty and must not be
// indexed. A drag that blinks is still pending after the drop and needs the frame's timer to
// finish.
struct SToneDragCase {
    const char* name;
    std::vector<SToneSpec> tones;  // the first is pressed
    int bars;                      // the pointer's move, in bar widths
    // The moved tones of rows 0 to 2 afterwards, besides each track's own tone at tick 0 (none
    // when the drag is refused).
    std::vector<std::vector<std::pair<int, int>>> after;
    bool blinks;
    bool refused;
};

TEST_F(ScoreToneDrags, SelectedLabelsOfSeveralStavesMoveTogetherAsOneStep)
{
    const int b1 = CKivView::BarStartTick(1), b2 = CKivView::BarStartTick(2), b3 = CKivView::BarStartTick(3);
    // Worked example, three bars to the left: the labels stand at 2880 and 2400 and would move by
    // -5760. The earliest can go back just 2400 before it reaches tick 0, so both move by -2400
    // and end at 480 and 0, with their distance of 480 kept.
    const std::vector<SToneDragCase> cases = {
        {"three staves one bar on",
         {{0, b1, 5, true}, {1, b1 + 480, 9, true}, {2, b2, 12, true}},
         1,
         {{{b2, 5}}, {{b2 + 480, 9}}, {{b3, 12}}},
         false,
         false},
        {"two labels of one staff keep their distance",
         {{0, b1, 5, true}, {0, b1 + 960, 6, true}},
         1,
         {{{b2, 5}, {b2 + 960, 6}}, {}, {}},
         false,
         false},
        {"a dragged label lands on another staff's unselected one, which goes",
         {{0, b1, 5, true}, {1, b1, 9, true}, {1, b2, 40, false}},
         1,
         {{{b2, 5}}, {{b2, 9}}, {}},
         true,
         false},
        {"dragged labels never overwrite one another",
         {{0, b1, 5, true}, {0, b2, 6, true}, {1, b1, 9, true}},
         1,
         {{{b2, 5}, {b3, 6}}, {{b2, 9}}, {}},
         false,
         false},
        {"left of tick 0 the earliest label stops there, the others by as much",
         {{0, b1 + 960, 5, true}, {1, b1 + 480, 9, true}},
         -3,
         {{{480, 5}}, {{0, 9}}, {}},  // row 1's tone takes its track's own tone's place
         true,
         false},
        {"a label that would reach bar 999 holds every label back",
         {{0, b1, 5, true}, {1, CKivView::BarStartTick(998), 9, true}},
         1,
         {},
         false,
         true},
    };
    for (const SToneDragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh document and window. The test framework has already set up for
        // the first case and tears down after the last, so the fixture is rebuilt by hand between
        // cases alone.
        if (&c != &cases.front()) {
            TearDown();
            SetUp();
        }
        ASSERT_NE(Staff(2), nullptr);
        // Each track's own tone at tick 0 stays unless a label takes its place.
        std::vector<std::vector<std::pair<int, int>>> expected;
        // Built before the case's tones are inserted, so Tones() still returns nothing but the
        // track's own tone. The refused case is left out by the loop's condition, since its list
        // of outcomes has no rows.
        for (int row = 0; row < 3 && !c.refused; ++row) {
            const auto& moved = c.after[size_t(row)];
            // The track's own tone is expected to stay in front of the moved ones, unless the
            // first of those lands on tick 0. In the leftward case row 1 is therefore expected to
            // hold (0, 9) alone, while row 0 keeps its own tone before (480, 5).
            expected.push_back(moved.empty() || moved.front().first != 0 ? Tones(row) : std::vector<std::pair<int, int>>{});
            expected.back().insert(expected.back().end(), moved.begin(), moved.end());
        }
        std::vector<CMidiEvent*> made;
        CEventList selected(true);
        for (const SToneSpec& t : c.tones) {
            made.push_back(Tone(t.row, t.tick, t.program));
            if (t.selected)
                selected.Add(made.back());
        }
        Show();
        m_doc->SelectEvents(selected, 1, nullptr, FALSE);
        const std::vector<BYTE> before = BytesWithoutSelection();
        const int steps = UndoCount();
        // Message boxes are counted over the runner's whole life, so the number shown so far is
        // noted and the refusal is checked as one more.
        const size_t boxes = CModalRunner::Get().MessageBoxesShown().size();
        const CPoint from = LabelOf(c.tones[0].row, made[0]);
        // The pointer moves in pixels, by whole bar widths of the first staff, and a negative
        // number of bars drags to the left. The pressed label is the first one made.
        ToneDrag(from, from + CPoint(c.bars * BarWidth(), 0));
        EXPECT_FALSE(Staff(0)->IsDragging());
        EXPECT_FALSE(Staff(1)->IsDragging());
        EXPECT_EQ(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST), c.blinks) << "the overwritten labels blink first";
        if (c.blinks)
            DocumentFixture::m_frame.RunCallbackTimer();
        if (c.refused) {
            EXPECT_EQ(BytesWithoutSelection(), before);
            EXPECT_EQ(UndoCount(), steps);
            // Two labels were selected on two staves, but the refusal belongs to the drag as a
            // whole and must be reported a single time.
            EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), boxes + 1) << "the bar limit is told once";
            continue;
        }
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(Tones(row), expected[size_t(row)]) << "row " << row;
        // Checked before the undo and redo below, and it counts one step however many staves took
        // part.
        EXPECT_EQ(UndoCount(), steps + 1);
        ExpectOneUndoStep(before, c.name);
    }
}

TEST_F(ScoreToneDrags, LabelsCtrlClickedOnTwoStavesShowSelectedAndAreDraggedTogether)
{
    CMidiEvent* first = Tone(0, Bar(1), 5);
    CMidiEvent* second = Tone(1, Bar(1) + 480, 9);
    CMidiEvent* third = Tone(1, Bar(2) + 960, 12);
    Show();
    ClickAt(LabelOf(0, first));
    ClickAt(LabelOf(1, second), Qt::ControlModifier);
    Repaint();
    ClickAt(LabelOf(1, third), Qt::ControlModifier);
    ASSERT_TRUE(first->IsSelected());
    ASSERT_TRUE(second->IsSelected());
    ASSERT_TRUE(third->IsSelected()) << "Ctrl adds";
    // Only what the selection invalidated is painted: the third label's right half (the caret
    // stands on its left edge) turns to the selected colour.
    m_score->UpdateWindow();
    // A copy is needed, because the view goes on painting into its own image. The image can have
    // more pixels than the window has points, so positions are multiplied by the ratio before a
    // pixel is read.
    const QImage image = m_score->GetClientImage()->copy();
    const qreal ratio = image.devicePixelRatio();
    CRect label;
    {
        CClientDC dc(m_score);
        auto canvas = m_score->MakeCanvas(&dc);
        label = Staff(1)->GetToneLabelRect(*canvas, third, Staff(1)->GetToneLabelText(third));
        label.OffsetRect(-m_score->GetScrollPosition().x, -m_score->GetScrollPosition().y);
    }
    const COLORREF colour = Staff(1)->GetEventColor(third);
    // A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the colour is put
    // together again from its parts. It also gets the full alpha that the image's pixels are
    // compared with.
    const QRgb selectedColour = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    int coloured = 0;
    for (int x = label.CenterPoint().x; x < label.right; ++x)
        for (int y = label.top; y < label.bottom; ++y)
            coloured += image.pixel(int(x * ratio), int(y * ratio)) == selectedColour;
    EXPECT_GT(coloured, 0);
    const std::vector<BYTE> before = BytesWithoutSelection();
    const CPoint from = LabelOf(0, first);
    ToneDrag(from, from + CPoint(BarWidth(), 0));
    // Each label keeps its own offset within its bar: 0, 480 and 960 are the same after the move,
    // though the third one started a bar later than the others.
    EXPECT_EQ(first->GetTick(), Bar(2));
    EXPECT_EQ(second->GetTick(), Bar(2) + 480);
    EXPECT_EQ(third->GetTick(), Bar(3) + 960);
    ExpectOneUndoStep(before, "two staves");
}

TEST_F(ScoreToneDrags, FoldedALabelDraggedIntoTheNextSystemTakesTheOtherStavesAlong)
{
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    Show();
    ASSERT_GE(m_score->GetSystems().size(), 2u);
    // Kept as a number, since the layout is built again when the tones have been inserted.
    const int last = m_score->GetSystems()[0].lastBar;
    CMidiEvent* first = Tone(0, Bar(last), 5);
    CMidiEvent* second = Tone(1, Bar(last) + 480, 9);
    Show();
    CEventList selected(true);
    selected.Add(first);
    selected.Add(second);
    m_doc->SelectEvents(selected, 1, nullptr, FALSE);
    const std::vector<BYTE> before = BytesWithoutSelection();
    // The label's middle as the folded layout shows it (as far from its tick as in the linear
    // one), and where it stands a bar on: at the start of the next system.
    CPoint middle;
    {
        CClientDC dc(m_score);
        auto canvas = m_score->MakeCanvas(&dc);
        middle = Staff(0)->GetToneLabelRect(*canvas, first, Staff(0)->GetToneLabelText(first)).CenterPoint();
    }
    auto folded = [&](int tick) {
        const CPoint anchor(Staff(0)->TickToRowX(nullptr, tick), middle.y);
        return m_score->LayoutToClient(m_score->LinearToFolded(anchor)) + (middle - anchor);
    };
    const CPoint from = folded(Bar(last)), to = folded(Bar(last + 1));
    ASSERT_GT(to.y, from.y) << "the next system lies below";
    ToneDrag(from, to);
    EXPECT_EQ(first->GetTick(), Bar(last + 1));
    EXPECT_EQ(second->GetTick(), Bar(last + 1) + 480);
    ExpectOneUndoStep(before, "folded");
}

TEST_F(ScoreToneDrags, FramesFollowOnEveryStaffAndEscapeLeavesTheSongAndTheImageAsTheyWere)
{
    CMidiEvent* first = Tone(0, Bar(1), 5);
    CMidiEvent* second = Tone(1, Bar(1) + 480, 9);
    Show();
    CEventList selected(true);
    selected.Add(first);
    selected.Add(second);
    m_doc->SelectEvents(selected, 1, nullptr, FALSE);
    Repaint();
    const std::vector<BYTE> before = BytesWithoutSelection();
    const int steps = UndoCount();
    const CPoint from = LabelOf(0, first);
    const CPoint secondFrom = LabelOf(1, second);
    Mouse(QEvent::MouseButtonPress, from);
    Repaint();
    // The reference picture is taken after the press, so whatever the press itself changed, such
    // as the caret, is part of it. A difference found later comes from the drag.
    const QImage pressed = m_score->GetClientImage()->copy();
    Mouse(QEvent::MouseMove, from + CPoint(1, 0));  // the view lets the first move pass
    Mouse(QEvent::MouseMove, from + CPoint(BarWidth(), 0));
    ASSERT_TRUE(Staff(0)->IsDragging());
    ASSERT_TRUE(Staff(1)->IsToneDragging());
    // The second staff never sees the pointer. It is handed the movement in ticks, one bar of
    // 1920, and not in pixels.
    EXPECT_EQ(Staff(1)->GetToneDragDelta(), 1920) << "the staff that follows takes the pressed one's ticks";
    // Each staff shows its own label's frame a bar on; the labels stay where they were.
    const QImage dragging = m_score->GetClientImage()->copy();
    const qreal ratio = dragging.devicePixelRatio();
    auto changedAround = [&](CPoint p) {
        // Looks for any changed pixel in a field of 81 by 25 points around the place where a frame
        // is expected. That is wide enough to meet the frame's outline without knowing the label's
        // exact size.
        for (int dx = -40; dx <= 40; ++dx)
            for (int dy = -12; dy <= 12; ++dy) {
                const QPoint at(int((p.x + dx) * ratio), int((p.y + dy) * ratio));
                // The field can reach past the image's edge, where reading a pixel is not allowed,
                // so the point is checked first.
                if (dragging.valid(at) && dragging.pixel(at) != pressed.pixel(at))
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(changedAround(from + CPoint(BarWidth(), 0)));
    EXPECT_TRUE(changedAround(secondFrom + CPoint(BarWidth(), 0)));
    EXPECT_EQ(BytesWithoutSelection(), before) << "nothing moves before the drop";
    Key(VK_ESCAPE);
    EXPECT_FALSE(Staff(0)->IsDragging());
    EXPECT_FALSE(Staff(1)->IsToneDragging());
    // No full repaint comes before this comparison. The picture has to be restored by taking the
    // frames away, pixel for pixel.
    EXPECT_TRUE(m_score->GetClientImage()->copy() == pressed) << "the frames are taken away";
    // The button is still down when Escape ends the drag, so its release arrives afterwards at the
    // old goal. It must not be taken for a drop.
    Mouse(QEvent::MouseButtonRelease, from + CPoint(BarWidth(), 0));
    EXPECT_EQ(BytesWithoutSelection(), before);
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
}

TEST_F(ScoreEdit, TheTrackIsRenamedInPlaceFromItsCaptionAndTheSameNameRecordsNothing)
{
    Show();
    CClientDC dc(m_score);
    auto canvas = m_score->MakeCanvas(&dc);
    const CRect caption = Staff(0)->GetTrackNameRect(*canvas);
    // Only the height is corrected for scrolling: the caption stands in the header at the left,
    // whose x position is used as it is.
    const CPoint at(caption.left + 4, caption.CenterPoint().y - m_score->GetScrollPosition().y);
    auto rename = [&](const char* text) {
        Mouse(QEvent::MouseButtonPress, at);
        Mouse(QEvent::MouseButtonRelease, at);
        Mouse(QEvent::MouseButtonDblClick, at);
        Mouse(QEvent::MouseButtonRelease, at);
        // Lets the in-place editor come up before it is looked for among the view's children.
        QCoreApplication::processEvents();
        auto* editor = dynamic_cast<CInPlaceEdit*>(m_score->GetDlgItem(CAbstractScoreTrack::kInPlaceEditId));
        // A failed assertion leaves this lambda alone and the test goes on after the call, so the
        // checks that follow it can fail as a consequence.
        ASSERT_NE(editor, nullptr);
        editor->SetWindowText(text);
        // Return closes the editor, and its widget may be deleted while the key press is still
        // being handled. The guarded pointer turns null in that case, and the key's release is
        // then not sent.
        QPointer<QWidget> widget = editor->GetWidget();
        SendKey(widget, QEvent::KeyPress, {Qt::Key_Return, Qt::NoModifier, "\r"});
        if (widget)
            SendKey(widget, QEvent::KeyRelease, {Qt::Key_Return, Qt::NoModifier, "\r"});
        QCoreApplication::processEvents();
    };
    const CString name = TrackOf(0)->GetName();
    const std::vector<BYTE> before = BytesWithoutSelection();
    const int undoBefore = m_doc->GetUndoStack()->GetCount();
    // Confirming the unchanged name must be recognised as no edit. An undo step that changes no
    // bytes would escape the byte comparison, so the stack's size is compared too.
    rename(name.c_str());
    EXPECT_EQ(BytesWithoutSelection(), before);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), undoBefore) << "no undo step";
    rename("Melody");
    EXPECT_EQ(TrackOf(0)->GetName(), CString("Melody"));
    ExpectOneUndoStep(before, "rename");
}

// ---- Note entry with the pencil ----

class ScoreEntry : public ScoreEdit {
protected:
    void SetUp() override
    {
        ScoreEdit::SetUp();
        Tool(EDIT_TOOL_PENCIL);
    }
    // The two sources are set through free functions and so are not bound to this fixture. They
    // are cleared here, or a later test would be given this test's symbols.
    void TearDown() override
    {
        SetNoteInputSource(nullptr);
        SetScoreItemSource(nullptr);
        ScoreEdit::TearDown();
    }
    // The palette's next symbol for a staff; the floating one goes.
    void NextSymbol(ScoreItemSource make)
    {
        // Replacing the source doesn't change a symbol that already floats. The leave message
        // drops it, and the next move over a staff asks the new source.
        SetScoreItemSource(std::move(make));
        m_score->SendMessage(WM_MOUSELEAVE);
    }
    static ScoreItemSource Symbol(bool rest, int length)
    {
        // The source is called with the staff that the pointer is over and builds a symbol for it.
        // The event starts at tick 0 with key 60, or 0 for a rest; the staff gives it its real
        // place as the pointer moves.
        return [rest, length](CStaveNotationTrack* row) -> std::unique_ptr<CAbstractScoreItem> {
            std::unique_ptr<CAbstractScoreItem> item;
            if (rest)
                item = std::make_unique<CRestItem>(row);
            else
                item = row->NewInputNoteItem();
            item->SetEvent(new CMidiEvent(0, 0, 0, rest ? MEK_REST : MEK_NOTE, rest ? 0 : 60, rest ? 0 : 100, 0, length));
            return item;
        };
    }
    static ScoreItemSource Dynamic(int value)
    {
        return [value](CStaveNotationTrack* row) -> std::unique_ptr<CAbstractScoreItem> {
            auto item = std::make_unique<CDynamicsItem>(row);
            // A dynamic mark is a change of controller 11, whose value is the loudness to show.
            item->SetEvent(new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 11, value, 0, 0));
            return item;
        };
    }
    static ScoreItemSource Repeat(int type)
    {
        return [type](CStaveNotationTrack* row) -> std::unique_ptr<CAbstractScoreItem> {
            auto* mark = new CRepeatEvent(type);
            mark->SetNumber(1);
            mark->SetLength(1);
            mark->SetOwnerId(STI_REPEAT);
            auto item = std::make_unique<CRepeatItem>(row);
            item->SetEvent(mark);
            return item;
        };
    }
    // A stored rest put into the track behind the view's back.
    CMidiEvent* StoredRest(int tick, int length)
    {
        // A rest that is an event in the song, unlike the rests a staff works out for the gaps
        // between its notes. It is inserted without an undo step, as Note() does.
        CSongLock lock = Song().Lock();
        auto* rest = new CMidiEvent(0, TrackOf(0)->GetChannel(), tick, MEK_REST, 0, 0, 0, length);
        EXPECT_TRUE(Song().InsertTrackEvent(TrackOf(0), rest));
        Song().UpdateEnd(false);
        return rest;
    }
    // The notes ('n') and stored rests ('r') of the first staff as (tick from bar 2's start,
    // kind, length).
    using Content = std::vector<std::tuple<int, char, int>>;
    Content Measure()
    {
        Content content;
        for (const auto& [start, part] : TrackOf(0)->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* e = dynamic_cast<CMidiEvent*>(event); e && (e->GetKind() == MEK_NOTE || e->GetKind() == MEK_REST))
                    content.emplace_back(e->GetTick() - Bar(1), e->GetKind() == MEK_REST ? 'r' : 'n', e->GetLength());
        // Sorted by tick, so the order of the parts doesn't matter for the comparison.
        std::sort(content.begin(), content.end());
        return content;
    }
    void ClearTrack()
    {
        CSongLock lock = Song().Lock();
        for (const auto& [start, part] : TrackOf(0)->GetParts()) {
            // The events are gathered first, because removing one changes the container that the
            // loop would be walking through. Everything in the track goes, its own tone at tick 0
            // included, and nothing is recorded for undo.
            std::vector<CMusicEvent*> events;
            for (const auto& [tick, event] : part->GetEvents())
                events.push_back(event);
            for (CMusicEvent* event : events)
                Song().RemoveEvent(event, part.get(), false, false, false);
        }
    }
    int UndoCount() const { return m_doc->GetUndoStack()->GetCursor(); }
    // The palette's next note: the length given, velocity 100.
    void NextNoteLength(int length)
    {
        // Affects the next note to be made. A note that floats already keeps its length until the
        // pointer leaves the view.
        SetNoteInputSource([length] { return new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, length); });
    }
    // The client point at the centre of the key's line or space (a white key on a treble staff)
    // at the tick.
    CPoint KeyPoint(int tick, int key)
    {
        CStaveNotationTrack* staff = Staff(0);
        const int height = staff->GetStepHeight();
        // Steps are counted upwards from the bottom line, with the clef's offset counted in pairs
        // of steps. On a treble staff E4 is step 0 on the bottom line, and G4 is step 2, two step
        // heights above it.
        const int step = staff->NoteToStep(key) + 2 * CStaffPitchMap::ClefOffset(staff->GetFirstClef());
        const int y = staff->GetStaffOrigin(0).y + staff->GetStaffLineHeight() - step * height;
        return CPoint(staff->TickToRowX(nullptr, tick), y) - m_score->GetScrollPosition();
    }
    void Hover(CPoint p)
    {
        // Unlike Mouse(), this sends a move with no button held, which is the kind that makes the
        // pencil's symbol float.
        QWidget* client = m_score->GetClientWidget();
        const QPoint at(p.x, p.y);
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(client->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    void Enter(CPoint p)
    {
        // The pencil enters the symbol that floats, so the pointer has to arrive before the press.
        // The repaint at the end lays out the new note, so the next point is read from the current
        // layout.
        Hover(p);
        ClickAt(p);
        Repaint();
    }
    // Whether the note's head shows the colour of a lit chord (as last painted).
    bool HeadIsBlue(const CMidiEvent* note)
    {
        auto* item = dynamic_cast<COneNoteItem*>(Staff(0)->FindItemOfEvent(note));
        EXPECT_NE(item, nullptr);
        if (!item)
            return false;
        CRect head(item->GetHeadRect());
        head.OffsetRect(-m_score->GetScrollPosition());
        // Reads what was painted, so a repaint must come first. One pixel of pure blue within the
        // head is enough, and the mask removes the alpha byte from the comparison.
        for (int y = head.top; y < head.bottom; ++y)
            for (int x = head.left; x < head.right; ++x)
                if ((ClientPixel(m_score, x, y) & 0xFFFFFF) == 0x0000FFu)
                    return true;
        return false;
    }
    bool Lit(const CMidiEvent* note)
    {
        // Asks the symbol's state and not the picture, so it needs no repaint. An event without a
        // symbol counts as not lit.
        const CAbstractScoreItem* item = Staff(0)->FindItemOfEvent(note);
        return item && item->GetFlag17();
    }
    using Notes3 = std::vector<std::tuple<int, int, int>>;
    // The notes of the first staff as (tick from bar 2's start, key, length).
    Notes3 Written()
    {
        Notes3 notes;
        for (const auto& [start, part] : TrackOf(0)->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                    notes.emplace_back(note->GetTick() - Bar(1), note->GetA(), note->GetLength());
        std::sort(notes.begin(), notes.end());
        return notes;
    }
};

TEST_F(ScoreEntry, FromTheLeftAMeasureIsFilledFromItsStart)
{
    struct Entry {
        int tick, key, length;
    };
    // How room is found: an eighth put before the second of two quarters needs 480 + 240 + 480 =
    // 1200 of 1920 ticks, so the second quarter moves from 480 to 720. With four quarters the bar
    // is already full at 1920, and the same eighth changes nothing.
    struct Case {
        const char* name;
        Notes3 before;
        std::vector<Entry> clicks;
        Notes3 after;
    } cases[] = {
        {"an empty measure: the first quarter at its start, the second at 480 wherever clicked", {},
         {{1200, 64, 480}, {300, 65, 480}}, {{0, 64, 480}, {480, 65, 480}}},
        {"a quarter onto the half rest after a half note", {{0, 60, 960}}, {{1300, 67, 480}}, {{0, 60, 960}, {960, 67, 480}}},
        {"an eighth before the second of four quarters: no room", {{0, 60, 480}, {480, 62, 480}, {960, 64, 480}, {1440, 65, 480}},
         {{240, 67, 240}}, {{0, 60, 480}, {480, 62, 480}, {960, 64, 480}, {1440, 65, 480}}},
        {"an eighth before the second of two quarters: what follows moves by 240", {{0, 60, 480}, {480, 62, 480}},
         {{240, 67, 240}}, {{0, 60, 480}, {480, 67, 240}, {720, 62, 480}}},
        {"a note of the chord's length joins it", {{0, 60, 480}, {0, 64, 480}, {0, 67, 480}}, {{0, 71, 480}},
         {{0, 60, 480}, {0, 64, 480}, {0, 67, 480}, {0, 71, 480}}},
        {"the chord's member of the same note is replaced, the others take the new length",
         {{0, 60, 960}, {0, 64, 960}, {0, 67, 960}}, {{0, 64, 480}}, {{0, 60, 480}, {0, 64, 480}, {0, 67, 480}}},
    };
    // Method 0 enters from the left, where the staff chooses the tick; method 1 enters where the
    // pointer is. The clicks' ticks thus say where the pointer is, not where the note will go.
    m_doc->SetScoreInputMethod(0);
    for (const Case& c : cases) {
        for (const auto& [tick, key, length] : c.before)
            Note(TrackOf(0), Bar(1) + tick, key, length);
        Show();
        const std::vector<BYTE> before = BytesWithoutSelection();
        for (const Entry& click : c.clicks) {
            // The palette's choice changes: the floating note goes, the next one has its length.
            NextNoteLength(click.length);
            m_score->SendMessage(WM_MOUSELEAVE);
            // Enter() moves to the same point again. The view may let the first move after a press
            // pass, and the second one makes sure that the symbol floats before the click.
            Hover(KeyPoint(Bar(1) + click.tick, click.key));
            Enter(KeyPoint(Bar(1) + click.tick, click.key));
        }
        EXPECT_EQ(Written(), c.after) << c.name;
        // The check fits one edit, so it is left out for the case with two clicks, which makes two
        // steps, and for the case where nothing changes.
        if (c.after != c.before && c.clicks.size() == 1)
            ExpectOneUndoStep(before, c.name);
        // The next case starts from an empty track.
        CSongLock lock = Song().Lock();
        for (const auto& [start, part] : TrackOf(0)->GetParts()) {
            // As in ClearTrack(), the events are copied out before the removal, so the loop never
            // walks a container that is being changed.
            std::vector<CMusicEvent*> events;
            for (const auto& [tick, event] : part->GetEvents())
                events.push_back(event);
            for (CMusicEvent* event : events)
                Song().RemoveEvent(event, part.get(), false, false, false);
        }
    }
}

// The pencil takes the line or space nearest the point: anywhere from half a step above its
// centre to half a step below it, over the staff and on ledger lines, at two sizes of the staff;
// the floating note shows that note and a click enters it.
TEST_F(ScoreEntry, ThePencilTakesTheLineOrSpaceNearestThePoint)
{
    m_doc->SetScoreInputMethod(1);
    Show();
    for (bool zoomed : {false, true}) {
        if (zoomed) {
            Zoom(ID_ZOOM_VERT_IN);
            Show();
            // The view lets the first move after the click pass.
            Hover(KeyPoint(Bar(2), 72));
        }
        // Read again for each size, because the zoom changes the height of a step and with it the
        // range of pixels that belongs to a key.
        const int height = Staff(0)->GetStepHeight();
        // With a height of 4 the offsets tried are -1, 0 and 1. A smaller step would leave the
        // centre alone to be tested, and the test would prove little.
        ASSERT_GE(height, 4);
        const CStaffInsertTracker& tracker = Staff(0)->GetTracker();
        for (int key : {81, 79, 76, 72, 69, 64, 60, 57}) {  // A5 G5 E5 C5 A4 E4 C4 A3
            for (int dy = -(height / 2 - 1); dy <= height / 2 - 1; ++dy) {
                Hover(KeyPoint(Bar(2), key) + CPoint(0, dy));
                ASSERT_TRUE(tracker.IsShown());
                EXPECT_EQ(tracker.GetSymbol()->GetEvent()->GetA(), key)
                    << "key " << key << ", " << dy << " pixels below" << (zoomed ? ", zoomed" : "");
            }
        }
        const std::vector<BYTE> before = BytesWithoutSelection();
        // The click is made at the lowest pixel tried for G5, close to where the next lower
        // position begins, so it also shows that the entered note is the one that floated.
        const CPoint below = KeyPoint(Bar(1), 79) + CPoint(0, height / 2 - 1);
        Hover(below);
        Enter(below);
        EXPECT_EQ(Written(), (Notes3{{0, 79, 480}})) << (zoomed ? "zoomed" : "");
        ExpectOneUndoStep(before, "G5");
        ClearTrack();
        Show();
    }
}

// While the pencil floats over the notes of a tick, they light up as the chord the new note
// joins; moved away from them, or out of the row, they do not.
TEST_F(ScoreEntry, TheNotesTheNewNoteWouldJoinLightUp)
{
    CMidiEvent* chord[3] = {Note(TrackOf(0), Bar(1), 60), Note(TrackOf(0), Bar(1), 64), Note(TrackOf(0), Bar(1), 67)};
    CMidiEvent* later = Note(TrackOf(0), Bar(1) + 480, 62);
    auto lit = [&](const CMidiEvent* note) { return Lit(note); };
    for (int method : {1, 0}) {
        m_doc->SetScoreInputMethod(method);
        Show();
        SCOPED_TRACE(method ? "where clicked" : "from the left");
        // The first of the two moves may be passed over by the view, so the pointer is moved
        // twice, two ticks apart.
        Hover(KeyPoint(Bar(1) + 4, 72));
        Hover(KeyPoint(Bar(1) + 6, 72));
        ASSERT_TRUE(Staff(0)->GetTracker().IsShown());
        for (const CMidiEvent* note : chord)
            EXPECT_TRUE(lit(note)) << note->GetA();
        EXPECT_FALSE(lit(later));
        // The chord's heads show the highlight's colour.
        Repaint();
        EXPECT_TRUE(HeadIsBlue(chord[1])) << "E4's head";
        // The pointer goes to another bar of the same staff, so the chord must go out through a
        // move alone, before the leave message is tried.
        Hover(KeyPoint(Bar(3) + 6, 72));
        for (const CMidiEvent* note : chord)
            EXPECT_FALSE(lit(note)) << note->GetA();
        Hover(KeyPoint(Bar(1) + 6, 72));
        EXPECT_TRUE(lit(chord[0]));
        m_score->SendMessage(WM_MOUSELEAVE);
        EXPECT_FALSE(lit(chord[0]));
    }
}

// A palette key that turns the floating note over a chord into a rest puts the chord out: a
// rest joins no chord, and nothing relights it when the pointer then leaves the view.
TEST_F(ScoreEntry, TheLitChordGoesOutWhenTheFloatingNoteBecomesARest)
{
    const CMidiEvent* chord[2] = {Note(TrackOf(0), Bar(1), 60), Note(TrackOf(0), Bar(1), 64)};
    for (int method : {1, 0}) {
        SCOPED_TRACE(method ? "where clicked" : "from the left");
        m_doc->SetScoreInputMethod(method);
        Show();
        NextSymbol(Symbol(false, 480));
        Hover(KeyPoint(Bar(1) + 4, 72));
        Hover(KeyPoint(Bar(1) + 6, 72));
        ASSERT_TRUE(Lit(chord[0]));
        // Only the source is replaced here and no leave message is sent: the note must still float
        // over the lit chord when the refresh turns it into a rest.
        SetScoreItemSource(Symbol(true, 480));
        m_score->RefreshPencilFeedback(CPoint(0, 0));
        ASSERT_EQ(Staff(0)->GetTracker().GetSymbol()->GetKind(), SIK_REST);
        for (const CMidiEvent* note : chord)
            EXPECT_FALSE(Lit(note)) << "with the rest floating: " << note->GetA();
        // Leaving the view clears the floating symbol, a second point at which the chord's light
        // could be changed. The heads' pixels are checked after it as well as the flags.
        m_score->SendMessage(WM_MOUSELEAVE);
        Repaint();
        for (const CMidiEvent* note : chord) {
            EXPECT_FALSE(Lit(note)) << "after the pointer left: " << note->GetA();
            EXPECT_FALSE(HeadIsBlue(note)) << note->GetA();
        }
    }
}

// The locator shows the tick where the floating symbol would go, following the symbol rather
// than the pointer, and the song's position again once the symbol is gone.
TEST_F(ScoreEntry, TheLocatorShowsTheFloatingSymbolsTick)
{
    m_doc->SetScoreInputMethod(0);
    Note(TrackOf(0), Bar(1), 60, 480);
    // Bar 3 is none of the ticks at which a symbol will float, so the last check can tell the
    // song's position from a value left over by the symbol.
    Song().SetPosition(CSong::POS_CURRENT, Bar(3));
    Show();
    // The frame records each tick it was asked to show, and the last entry is what the locator
    // reads.
    std::vector<int>& shown = DocumentFixture::m_frame.locatorTicks;
    const CStaffInsertTracker& tracker = Staff(0)->GetTracker();
    // Pointing at 1300 or 900 in bar 2 gives 480, where the quarter ends. Pointing 100 ticks into
    // the empty bar 3 gives its start, 1920. The pointer's own tick never appears among the
    // expected values.
    struct Step {
        const char* name;
        int pointed;  // from bar 2's start
        int placed;
    } steps[] = {
        {"from the left, behind the quarter in bar 2", 1300, 480},
        {"at the start of the empty bar 3", 1920 + 100, 1920},
        {"from the left, again behind the quarter", 900, 480},
    };
    for (const Step& step : steps) {
        Hover(KeyPoint(Bar(1) + step.pointed, 67));
        ASSERT_TRUE(tracker.IsShown()) << step.name;
        ASSERT_EQ(tracker.GetSymbol()->GetTick(), Bar(1) + step.placed) << step.name;
        ASSERT_FALSE(shown.empty()) << step.name;
        EXPECT_EQ(shown.back(), Bar(1) + step.placed) << step.name;
    }
    m_score->SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(tracker.IsShown());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), Bar(3)) << "the song's position";
}

TEST_F(ScoreEntry, WhereClickedANoteGoesOnTheGridAndMovesNothingElse)
{
    m_doc->SetScoreInputMethod(1);
    Note(TrackOf(0), Bar(1) + 960, 60, 480);
    Show();
    const std::vector<BYTE> before = BytesWithoutSelection();
    // 500 goes to 480 on the grid. The new quarter then lasts until 960, exactly where the
    // existing note starts, so nothing has to move.
    Enter(KeyPoint(Bar(1) + 500, 67));
    EXPECT_EQ(Written(), (Notes3{{480, 67, 480}, {960, 60, 480}}));
    EXPECT_EQ(m_score->GetCaretTick(), Bar(1) + 480);
    ExpectOneUndoStep(before, "where clicked");
}

TEST_F(ScoreEntry, TheFloatingNoteIsGreyOverAFullMeasureAndHidesTheCaret)
{
    m_doc->SetScoreInputMethod(0);
    // White keys: the stand-in for the notation font these windows draw with has signs wide
    // enough to widen the bar, which would push the empty bar below out of the window.
    const int keys[] = {60, 62, 64, 65};
    for (int i = 0; i < 4; ++i)
        Note(TrackOf(0), Bar(1) + 480 * i, keys[i], 480);
    Show();
    ASSERT_TRUE(m_score->GetCaret()->IsShown());
    Hover(KeyPoint(Bar(1) + 240, 67));
    const CStaffInsertTracker& tracker = Staff(0)->GetTracker();
    ASSERT_TRUE(tracker.IsShown());
    EXPECT_FALSE(tracker.IsEnabled()) << "no room in a full measure";
    EXPECT_FALSE(m_score->GetCaret()->IsShown());
    const std::vector<BYTE> before = BytesWithoutSelection();
    // The press comes while the symbol floats but is disabled, and it must enter nothing.
    ClickAt(KeyPoint(Bar(1) + 240, 67));
    EXPECT_EQ(BytesWithoutSelection(), before);

    // Over an empty measure it may go: red, with the red line at its tick. (The view lets the
    // first move after a press pass.)
    Hover(KeyPoint(Bar(2) + 690, 67));
    Hover(KeyPoint(Bar(2) + 700, 67));
    ASSERT_TRUE(tracker.IsShown());
    EXPECT_TRUE(tracker.IsEnabled());
    // The pointer is at 700, but from the left an empty measure is filled from its first tick.
    EXPECT_EQ(tracker.GetSymbol()->GetTick(), Bar(2));
    Repaint();
    // The sample is taken two pixels below the row's top edge, at the x of the symbol's tick,
    // where the red line runs apart from the staff and the note.
    const CPoint line = CPoint(Staff(0)->TickToRowX(nullptr, Bar(2)), Staff(0)->GetRect().top + 2) - m_score->GetScrollPosition();
    EXPECT_EQ(ClientPixel(m_score, line.x, line.y) & 0xFFFFFF, 0xFF0000u);
    // Leaving the row ends it and the caret shows again.
    Hover(CPoint(line.x, CNotationView::kRulerHeight + 1));
    m_score->SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(tracker.IsShown());
    EXPECT_TRUE(m_score->GetCaret()->IsShown());
}

TEST_F(ScoreEntry, NothingLandsInMeasure1000)
{
    m_doc->SetScoreInputMethod(1);
    Show();
    RecordingScoreCanvas canvas;
    std::unique_ptr<CAbstractScoreItem> item = Staff(0)->CreateInputItem(canvas, CKivView::BarStartTick(999));
    ASSERT_NE(item, nullptr);
    // Set again by hand, so that the refusal is tested at this tick whatever the creation may have
    // chosen. Bars count from 0, so 999 is the thousandth measure.
    item->SetTick(CKivView::BarStartTick(999));
    const std::vector<BYTE> before = BytesWithoutSelection();
    // Both the placing and the insertion have to refuse, since an item can reach the insertion
    // without having been placed by the pointer first.
    EXPECT_FALSE(Staff(0)->PlaceInputItem(canvas, item.get()));
    EXPECT_FALSE(Staff(0)->InsertNote(canvas, item.get()));
    EXPECT_EQ(BytesWithoutSelection(), before);
}

TEST_F(ScoreEntry, RestsEnteredFromTheLeftAreStoredAndTakeTheirPlaceInTheMeasure)
{
    struct Entry {
        bool rest;
        int tick, length;
    };
    // In the second case the pointer stays at 1500 for every click, and the symbols still go to 0,
    // 480 and 960: each starts where the one before it ends, and 480 + 480 + 960 fills the 1920
    // ticks. Rests count as content here in the same way as notes.
    struct Case {
        const char* name;
        Content before;
        std::vector<Entry> clicks;
        Content after;
    } cases[] = {
        {"a rest after a quarter goes at 480 and the next note after it", {},
         {{false, 0, 480}, {true, 700, 480}, {false, 1300, 480}}, {{0, 'n', 480}, {480, 'r', 480}, {960, 'n', 480}}},
        {"a quarter rest, a quarter and a half rest fill a measure", {},
         {{true, 1500, 480}, {false, 1500, 480}, {true, 1500, 960}}, {{0, 'r', 480}, {480, 'n', 480}, {960, 'r', 960}}},
        {"a note clicked onto a stored rest takes its place", {{0, 'n', 480}, {480, 'r', 480}}, {{false, 480, 240}},
         {{0, 'n', 480}, {480, 'n', 240}}},
        {"a rest clicked onto a note replaces it", {{0, 'n', 480}, {480, 'n', 480}}, {{true, 480, 480}},
         {{0, 'n', 480}, {480, 'r', 480}}},
        {"a rest before the second of four quarters: no room",
         {{0, 'n', 480}, {480, 'n', 480}, {960, 'n', 480}, {1440, 'n', 480}}, {{true, 240, 240}},
         {{0, 'n', 480}, {480, 'n', 480}, {960, 'n', 480}, {1440, 'n', 480}}},
    };
    m_doc->SetScoreInputMethod(0);
    for (const Case& c : cases) {
        for (const auto& [tick, kind, length] : c.before)
            kind == 'r' ? StoredRest(Bar(1) + tick, length) : Note(TrackOf(0), Bar(1) + tick, 60, length);
        Show();
        const std::vector<BYTE> before = BytesWithoutSelection();
        for (const Entry& click : c.clicks) {
            // Notes and rests are made by different sources, so a new one is set for every click,
            // even when the length stays the same.
            NextSymbol(Symbol(click.rest, click.length));
            // A pixel right of the tick: the pointer is on what starts there, not before it.
            const CPoint at = KeyPoint(Bar(1) + click.tick, 67) + CPoint(1, 0);
            Hover(at);
            Enter(at);
        }
        EXPECT_EQ(Measure(), c.after) << c.name;
        if (c.after != c.before && c.clicks.size() == 1)
            ExpectOneUndoStep(before, c.name);
        ClearTrack();
    }
}

TEST_F(ScoreEntry, WhereClickedARestIsGreyAndEntersNothing)
{
    m_doc->SetScoreInputMethod(1);
    Show();
    NextSymbol(Symbol(true, 480));
    Hover(KeyPoint(Bar(1) + 480, 67));
    Hover(KeyPoint(Bar(1) + 490, 67));
    const CStaffInsertTracker& tracker = Staff(0)->GetTracker();
    ASSERT_TRUE(tracker.IsShown());
    // The rest still floats so that the user sees it, but disabled. The click after it must leave
    // both the bytes and the undo stack alone.
    EXPECT_FALSE(tracker.IsEnabled());
    const std::vector<BYTE> before = BytesWithoutSelection();
    const int steps = UndoCount();
    ClickAt(KeyPoint(Bar(1) + 490, 67));
    EXPECT_EQ(BytesWithoutSelection(), before);
    EXPECT_EQ(UndoCount(), steps);
}

TEST_F(ScoreEntry, ADynamicMarkGoesWhereClickedAsOneStep)
{
    // From the left too: a mark is no part of the measure's rhythm.
    for (int method : {0, 1}) {
        m_doc->SetScoreInputMethod(method);
        Note(TrackOf(1), Bar(8), 60);  // the song reaches past the mark
        Show();
        NextSymbol(Dynamic(80));
        Hover(KeyPoint(Bar(1) + 960, 67));
        // Taken after the pointer has moved over the staff and before the click, so the step
        // measured is the entry itself.
        const std::vector<BYTE> before = BytesWithoutSelection();
        Enter(KeyPoint(Bar(1) + 960, 67));
        std::vector<const CMidiEvent*> marks;
        for (const auto& [start, part] : TrackOf(0)->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* e = dynamic_cast<CMidiEvent*>(event); e && e->GetKind() == MEK_CONTROL_CHANGE && e->GetTick() > 0)
                    marks.push_back(e);
        ASSERT_EQ(marks.size(), 1u) << method;
        EXPECT_EQ(marks[0]->GetTick(), Bar(1) + 960);
        EXPECT_EQ(marks[0]->GetA(), 11);
        EXPECT_EQ(marks[0]->GetB(), 80);
        // An attribute of type 2 is what tells a written mark from a plain controller change; the
        // hairpins in the test above carry type 3 or 4 instead.
        ASSERT_EQ(marks[0]->GetAttributes().GetCount(), 1);
        EXPECT_EQ(marks[0]->GetAttributes().begin()->GetType(), 2);
        ExpectOneUndoStep(before, "dynamic mark");
        // The mark has to go before the second method is tried, or that turn would find two.
        ClearTrack();
    }
}

// Each undo repaints the rows it changed and moves the position line, which runs across the
// current row: after a run of them the window shows what a paint of the whole view shows, and no
// line is left where one stood.
TEST_F(ScoreEntry, UndoingNotesOfAnotherStaffLeavesNoPositionLineBehind)
{
    Note(TrackOf(1), Bar(6), 60);
    Show();
    NextNoteLength(480);
    for (int bar : {1, 2})
        for (int i = 0; i < 4; ++i)
            Enter(KeyPoint(Bar(bar) + i * 480, bar == 1 ? 67 : 72));
    // The second staff becomes the current row.
    Tool(EDIT_TOOL_ARROW);
    ClickAt(StaffPoint(Bar(3) + 960, 1));
    Repaint();
    ASSERT_EQ(m_score->GetRowSet()->GetCurrentRow(), Row(1));
    // Six of the eight entered notes are taken back, each undo followed by a paint of just what it
    // invalidated. The steps cross from the second bar into the first, so the position line moves
    // between bars.
    for (int i = 0; i < 6; ++i) {
        m_doc->OnEditUndo();
        QCoreApplication::processEvents();
        m_score->UpdateWindow();
    }
    // Copied before the full repaint below replaces the view's image. A line left behind by a
    // partial paint would be in this copy and not in the other.
    const QImage shown = m_score->GetClientImage()->copy();
    Repaint();
    EXPECT_TRUE(shown == *m_score->GetClientImage()) << "what the window shows differs from its picture painted whole";
}

TEST_F(ScoreEntry, RepeatMarksGoToTheirMeasuresEdgeInTheRepeatLane)
{
    m_doc->SetScoreInputMethod(1);
    Note(TrackOf(1), Bar(24), 60);  // the song reaches past the marks
    Show();
    CRepeatTrack& marks = *Song().GetRepeatTrack();
    RecordingScoreCanvas canvas;
    // A start of repeat pointed at near its measure's start goes there.
    NextSymbol(Repeat(1));
    Hover(KeyPoint(Bar(2) + 100, 67));
    std::vector<BYTE> before = BytesWithoutSelection();
    Enter(KeyPoint(Bar(2) + 100, 67));
    ASSERT_NE(marks.FindAt(Bar(2)), nullptr);
    EXPECT_EQ(marks.FindAt(Bar(2))->GetMarkType(), 1);
    ExpectOneUndoStep(before, "start of repeat");
    // Dropped in the middle of a measure it lands on its start too.
    auto start = Repeat(1)(Staff(0));
    start->SetTick(Bar(6) + 960);
    EXPECT_TRUE(Staff(0)->InsertNote(canvas, start.get()));
    ASSERT_NE(marks.FindAt(Bar(6)), nullptr);

    // A repeat end asks its count first: Cancel changes nothing, OK puts it on the last tick.
    std::string shown;
    auto answer = [&](INT_PTR result, int count) {
        CModalRunner::Get().QueueDialog([&, result, count](CDialog& d) {
            auto& dialog = dynamic_cast<CDlgRepeatNum&>(d);
            shown = std::to_string(dialog.m_nCount);
            dialog.m_nCount = count;
            return result;
        });
    };
    auto end = Repeat(2)(Staff(0));
    // Given 100 ticks into bar 3, the repeat end must go to Bar(4) - 1, the last tick of that
    // measure, while a start of repeat goes to the first.
    end->SetTick(Bar(3) + 100);
    before = BytesWithoutSelection();
    answer(IDCANCEL, 3);
    // Cancelling the question counts as not inserted, so the call returns false and the song stays
    // as it was.
    EXPECT_FALSE(Staff(0)->InsertRepeat(canvas, end.get()));
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(BytesWithoutSelection(), before);
    answer(IDOK, 3);
    EXPECT_TRUE(Staff(0)->InsertRepeat(canvas, end.get()));
    const CRepeatEvent* placed = marks.FindAt(Bar(4) - 1);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetNumber(), 3);
    ExpectOneUndoStep(before, "repeat end");

    // A fifth dal segno is refused.
    for (int i = 0; i < 4; ++i) {
        auto segno = Repeat(3)(Staff(0));
        segno->SetTick(Bar(10 + i));
        // Asserted for each of the four, because the refusal below means something only if the
        // limit has really been reached.
        ASSERT_TRUE(Staff(0)->InsertRepeat(canvas, segno.get())) << i;
    }
    auto fifth = Repeat(3)(Staff(0));
    fifth->SetTick(Bar(20));
    before = BytesWithoutSelection();
    EXPECT_FALSE(Staff(0)->InsertRepeat(canvas, fifth.get()));
    EXPECT_EQ(BytesWithoutSelection(), before);
}

// Two dal segnos in one bar (numbers 1 and 2) stand one on the other: the eraser pressed on them
// takes the one of the higher number, as one undo step, and the other stays.
TEST_F(ScoreEntry, TheEraserOnAPairOfNumberedMarksTakesTheHigherNumber)
{
    m_doc->SetScoreInputMethod(1);
    Note(TrackOf(1), Bar(8), 60);
    Show();
    RecordingScoreCanvas canvas;
    for (int i = 0; i < 2; ++i) {
        auto mark = Repeat(RMT_DAL_SEGNO)(Staff(0));
        mark->SetTick(Bar(1));
        ASSERT_TRUE(Staff(0)->InsertRepeat(canvas, mark.get())) << i;
    }
    Show();
    CRepeatTrack& marks = *Song().GetRepeatTrack();
    // Gives the numbers of the marks in the order in which the search returns them, and an empty
    // list when it finds none.
    auto numbers = [&] {
        std::vector<int> found;
        CEventList same(true);
        if (marks.FindMark(same, RMT_DAL_SEGNO, 1))
            for (const auto& [tick, event] : same)
                found.push_back(static_cast<const CRepeatEvent*>(event)->GetNumber());
        return found;
    };
    // Both marks were made with number 1, so the 2 was given to the second one when it was
    // inserted.
    ASSERT_EQ(numbers(), (std::vector<int>{1, 2}));
    CEventList same(true);
    marks.FindMark(same, RMT_DAL_SEGNO, 1);
    const auto* first = static_cast<const CRepeatEvent*>(same.begin()->second);
    CAbstractScoreItem* pressed = Staff(0)->FindItemOfEvent(first);
    ASSERT_NE(pressed, nullptr);
    // The press lands on the glyph both marks draw, in the staff's row; the symbol under it is
    // number 1's.
    CRect box(pressed->GetBounds(canvas));
    // The bounds are cut down to the staff's row, so that the centre used for the press lies
    // inside this row.
    ASSERT_TRUE(box.IntersectRect(box, Staff(0)->GetRect()));
    const CPoint at = box.CenterPoint();
    // Makes sure that the symbol under the pointer is number 1's. Without this the test could pass
    // because the press had hit number 2 directly, and not because the higher number is preferred.
    ASSERT_EQ(Staff(0)->ItemAtPoint(canvas, at, nullptr), pressed);
    Tool(EDIT_TOOL_ERASER);
    const std::vector<BYTE> before = BytesWithoutSelection();
    Mouse(QEvent::MouseMove, at - m_score->GetScrollPosition());
    ClickAt(at - m_score->GetScrollPosition());
    EXPECT_EQ(numbers(), (std::vector<int>{1}));
    ExpectOneUndoStep(before, "the higher number");
}

// The first tick shown stands at the header's edge: what stands there shows as it does at any
// other bar's first tick, reaching left into the room the bar keeps before it.
TEST_F(ScoreEntry, WhatStandsAtTheFirstTickShowsWholeBesideTheHeader)
{
    Note(TrackOf(0), 0, 61);  // C sharp, stem up: its sign stands left of the head
    Note(TrackOf(0), Bar(2), 61);
    Note(TrackOf(0), Bar(4), 60);
    Show();
    const CStaveNotationTrack* staff = Staff(0);
    const int room = m_score->GetBarLeadRoom();
    const int staffTop = staff->GetStaffOrigin(0).y - m_score->GetScrollPosition().y;
    // The room before the tick, from the row's top to the staff's bottom (in the image's pixels,
    // two a point on a screen scaled by two).
    auto before = [&](int tick, int top) {
        const QImage& image = *m_score->GetClientImage();
        const qreal ratio = image.devicePixelRatio();
        // The field covers the lead room left of the tick and ends at the bottom staff line; the
        // caller chooses where it starts. It reads the view's image as last painted.
        const QRect area(StaffPoint(tick).x - room, top, room, staffTop + staff->GetStaffLineHeight() - top);
        return image.copy(QRect(int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio),
                                int(area.height() * ratio)));
    };
    EXPECT_TRUE(before(0, staffTop) == before(Bar(2), staffTop)) << "the note and its sign";

    RecordingScoreCanvas canvas;
    for (int tick : {0, Bar(2)}) {
        auto segno = Repeat(RMT_SEGNO)(Staff(0));
        segno->SetTick(tick);
        ASSERT_TRUE(Staff(0)->InsertRepeat(canvas, segno.get())) << tick;
    }
    Show();
    // Counts dark pixels, a measure of how much is drawn that allows for small shifts, unlike a
    // comparison of the images themselves.
    auto ink = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    const int top = staff->GetRect().top - m_score->GetScrollPosition().y;
    const int first = ink(before(0, top)), other = ink(before(Bar(2), top));
    // The field that reaches up to the row's top contains the staff's own field, so more ink in it
    // must come from above the staff.
    EXPECT_GT(first, ink(before(0, staffTop))) << "the segno above the staff";
    // Elsewhere it starts at the bar line, a pixel or two further left.
    EXPECT_NEAR(first, other, other / 10);
}

// A floating repeat mark stands on the nearer edge of the beat under the pointer, not on the grid.
TEST_F(ScoreEntry, AFloatingRepeatMarkStandsOnTheNearerBeatEdge)
{
    m_doc->SetScoreInputMethod(1);
    Note(TrackOf(1), Bar(24), 60);
    Show();
    NextSymbol(Repeat(RMT_SEGNO));  // a segno keeps its tick; the others lay out on a measure's edge
    const CStaffInsertTracker& tracker = Staff(0)->GetTracker();
    // Beats have edges at multiples of 480. 1300 lies in the beat from 960 to 1440 and is 140 from
    // its end but 340 from its start, so the mark goes to 1440. 900 and 1020 reach 960 from its
    // two sides.
    for (const auto& [pointed, placed] : {std::pair{900, 960}, {1020, 960}, {1300, 1440}, {1890, 1920}}) {
        Hover(KeyPoint(Bar(12) + pointed, 67));
        Hover(KeyPoint(Bar(12) + pointed, 67));
        ASSERT_TRUE(tracker.GetSymbol()) << pointed;
        EXPECT_EQ(tracker.GetSymbol()->GetTick(), Bar(12) + placed) << pointed;
    }
}

TEST_F(ScoreEntry, ANewChoiceFloatsAtOnceAndTheRightButtonTakesTheArrow)
{
    m_doc->SetScoreInputMethod(1);
    Note(TrackOf(1), Bar(8), 60);
    Show();
    NextSymbol(Symbol(false, 480));
    const CPoint at = KeyPoint(Bar(1) + 480, 67);
    Hover(at);
    Hover(at);
    const CStaffInsertTracker& tracker = Staff(0)->GetTracker();
    ASSERT_TRUE(tracker.IsShown());
    // Remembered as a number, because the refresh replaces the symbol it is read from.
    const int tick = tracker.GetSymbol()->GetTick();
    // A function key changes the palette's choice: the new symbol floats where the old one did.
    SetScoreItemSource(Symbol(true, 240));
    // No move follows the change of source, so the refresh has to put up the new symbol by itself,
    // at the tick of the old one.
    m_score->RefreshPencilFeedback(CPoint(0, 0));
    ASSERT_TRUE(tracker.IsShown());
    EXPECT_EQ(tracker.GetSymbol()->GetKind(), SIK_REST);
    EXPECT_EQ(tracker.GetSymbol()->GetTick(), tick);
    EXPECT_FALSE(tracker.IsEnabled()) << "no rest where clicked";

    const std::vector<BYTE> before = BytesWithoutSelection();
    DocumentFixture::m_frame.postedCommands.clear();
    // The right button ends the pencil's work: the symbol goes and the arrow's command is posted
    // to the frame. The list was cleared just before, so it must hold this one command.
    kiv::test::Click(m_score, QPoint(at.x, at.y), Qt::RightButton);
    EXPECT_FALSE(tracker.IsShown());
    EXPECT_EQ(DocumentFixture::m_frame.postedCommands, std::vector<UINT>{ID_EDIT_ARROW});
    EXPECT_EQ(BytesWithoutSelection(), before);
}

TEST_F(ScoreEntry, SwitchingToWhereClickedTakesTheStoredRestsOutAsOneStepAndShowingChangesNothing)
{
    m_doc->SetScoreInputMethod(0);
    Note(TrackOf(0), Bar(1), 60, 480);
    Show();
    // Without stored rests neither switch nor showing touches the song.
    m_doc->SetModifiedFlag(FALSE);
    std::vector<BYTE> before = BytesWithoutSelection();
    int steps = UndoCount();
    m_doc->SetScoreInputMethod(1);
    m_doc->SetScoreInputMethod(0);
    Repaint();
    EXPECT_EQ(BytesWithoutSelection(), before);
    EXPECT_EQ(UndoCount(), steps);
    EXPECT_FALSE(m_doc->IsModified());

    // The rests stand in two different measures, so one step has to take out both.
    StoredRest(Bar(1) + 480, 480);
    StoredRest(Bar(2), 960);
    Show();
    before = BytesWithoutSelection();
    steps = UndoCount();
    m_doc->SetScoreInputMethod(1);
    // The note must stay: switching the method removes stored rests and nothing else from the
    // staff's content.
    EXPECT_EQ(Measure(), (Content{{0, 'n', 480}}));
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_TRUE(m_doc->IsModified());
    // One undo has to bring back both rests, and the redo takes both out again.
    ExpectOneUndoStep(before, "input method");
}

}  // namespace
}  // namespace kiv::test
