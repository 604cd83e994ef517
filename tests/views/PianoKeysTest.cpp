// The piano roll's arrow keys over a real document: the selected notes of the shown track move a
// grid step or a key per stroke, a held key's run is one undo step, whatever ends the run records
// it; the hints that end a drag; the zoom pair in the profile.
#include "CEditRequest.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "PianoWindowFixture.h"
#include "WindowTestSupport.h"

#include <algorithm>
#include <functional>

namespace kiv::test {
namespace {

// Sends arrow keys to the roll's widget and compares the track's notes, the number of undo steps
// and the song's bytes with what the strokes should give. A first press opens a run and moves the
// notes at once; the release, or another event that ends the run, records it. Where moved notes
// collide, the edit waits for the frame's callback timer before it is complete. Hold sends a
// finished run, while tests of an open one send presses alone and end it themselves. The constant
// is the message expected when a step to the right is refused at the bar limit.
constexpr const char* kBarLimitText = "小节数超过了 999。无法进行此项操作。";

// Expected positions are written in terms of m_step, the roll's own grid step, and undo counts
// start from a stack that SetUp has emptied.
class PianoKeys : public PianoWindowFixture {
protected:
    void SetUp() override
    {
        PianoWindowFixture::SetUp();
        // The document takes the tool as a command number, hence the first mode command plus the
        // tool's index.
        m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        m_track = Track(0);
        ASSERT_EQ(m_roll->GetTrack(), m_track);
        m_frame->SetActiveView(m_roll);
        m_step = m_roll->GetGridTicks(true);
        // The bar limit cases subtract one or two steps from a bar's end, which makes sense only
        // with a real step.
        ASSERT_GT(m_step, 1);
        // Drops whatever the setting up recorded, so that a test can compare UndoCount with plain
        // numbers.
        m_doc->GetUndoStack()->Clear();
    }
    // The pointer returned serves until the next undo or redo; after that FirstNote has to find
    // the note again.
    CMidiEvent* Selected(int tick, int length, int key)
    {
        CMidiEvent* note = AddNoteTo(m_track, tick, length, key);
        note->SetSelected(true);
        return note;
    }
    // The repeat flag sets auto-repeated presses apart from the first one, as Qt does for a key
    // held down.
    void Key(QEvent::Type type, int key, bool repeat = false)
    {
        SendKey(m_roll->GetWidget(), type, KeyStroke{key, Qt::NoModifier, {}, 0, repeat});
    }
    // A key held through auto-repeat: one press, more repeated presses, one release.
    void Hold(int key, int strokes)
    {
        for (int i = 0; i < strokes; ++i)
            Key(QEvent::KeyPress, key, i > 0);
        Key(QEvent::KeyRelease, key);
    }
    // Counts recorded steps, undone ones included: after one step and its undo this is still 1,
    // while the stack's cursor is 0.
    int UndoCount() { return m_doc->GetUndoStack()->GetCount(); }
    // The notes of the shown track as (tick, key), in the track's order.
    std::vector<std::pair<int, int>> Notes()
    {
        std::vector<std::pair<int, int>> notes;
        for (const auto& [start, part] : m_track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetKind() == MEK_NOTE)
                    notes.emplace_back(midi->GetTick(), midi->GetA());
        return notes;
    }
    // The track's first note (undo and redo put new events in place of the old ones).
    static CMidiEvent* FirstNote(CMidiTrack* track)
    {
        for (const auto& [start, part] : track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetKind() == MEK_NOTE)
                    return midi;
        return nullptr;
    }
    int CountOfKind(int kind)
    {
        int count = 0;
        for (const auto& [start, part] : m_track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetKind() == kind)
                    ++count;
        return count;
    }
    // Stored rests are events of the track like notes, so they go in through the song under its
    // lock. The expectation makes a failed insertion show up here and not later as a wrong count.
    CMidiEvent* AddRest(int tick, int length)
    {
        CSongLock lock = Song().Lock();
        auto* rest = new CMidiEvent(0, m_track->GetChannel(), tick, MEK_REST, 0, 0, 0, length);
        EXPECT_TRUE(Song().InsertTrackEvent(m_track, rest));
        return rest;
    }
    // The song's bytes without the selection, which undo and redo clear.
    std::vector<BYTE> Bytes()
    {
        std::vector<CMusicEvent*> selected;
        std::vector<int> ids;
        // Walks every track and not just the shown one, because a test may have selected notes
        // elsewhere, and one selected event would make the bytes differ after an undo.
        Song().GetTrackIds(ids, false);
        for (int id : ids)
            if (auto* track = dynamic_cast<CMusicTrack*>(Song().FindTrack(id)))
                for (const auto& [start, part] : track->GetParts())
                    for (const auto& [tick, event] : part->GetEvents())
                        if (event->IsSelected()) {
                            // Remembers exactly the events it deselects, so that the same ones are
                            // selected again once the bytes are made.
                            selected.push_back(event);
                            event->SetSelected(false);
                        }
        std::vector<BYTE> bytes = SongBytes();
        for (CMusicEvent* event : selected)
            event->SetSelected(true);
        return bytes;
    }
    // Undo gives the bytes before, redo the bytes after, each as one step.
    void ExpectUndoRedo(const std::vector<BYTE>& before, const char* what)
    {
        const std::vector<BYTE> after = Bytes();
        m_doc->OnEditUndo();
        EXPECT_EQ(Bytes(), before) << what;
        m_doc->OnEditRedo();
        EXPECT_EQ(Bytes(), after) << what;
    }

    CMidiTrack* m_track = nullptr;
    // Ticks that one Left or Right stroke moves, read from the roll once in SetUp.
    int m_step = 0;
};

TEST_F(PianoKeys, HoldingRightMovesStepByStepAndLeavesOneUndoStep)
{
    Selected(0, 240, 60);
    Selected(480, 240, 64);
    AddNoteTo(m_track, 1920, 240, 50);  // not selected: stays
    const std::vector<BYTE> before = Bytes();
    Key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{m_step, 60}, {480 + m_step, 64}, {1920, 50}}))
        << "the first stroke moves at once";
    Key(QEvent::KeyPress, Qt::Key_Right, true);
    Key(QEvent::KeyPress, Qt::Key_Right, true);
    // Three strokes have moved the notes by now, yet the stack is empty: the run becomes a step
    // only when it ends.
    EXPECT_EQ(UndoCount(), 0) << "nothing is recorded while the key is held";
    EXPECT_TRUE(m_roll->IsKeyMoveOpen());
    Key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_FALSE(m_roll->IsKeyMoveOpen());
    EXPECT_EQ(UndoCount(), 1);
    std::vector<std::pair<int, int>> moved{{3 * m_step, 60}, {480 + 3 * m_step, 64}, {1920, 50}};
    // With a step of 480 the second note arrives at 480 + 1440 = 1920, the tick of the unselected
    // note. The order of two notes on one tick is not the point here, so both lists are sorted.
    std::sort(moved.begin(), moved.end());
    std::vector<std::pair<int, int>> now = Notes();
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, moved);
    ExpectUndoRedo(before, "three strokes");
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(PianoKeys, KeysMoveWhatCanMoveAndRecordNothingWhenNothingMoved)
{
    struct Case {
        const char* name;
        int key;
        std::vector<std::pair<int, int>> selected;  // tick, key
        std::vector<std::pair<int, int>> expected;
        int undoSteps;
    };
    const int s = 480;  // the snap step the cases assume
    // Time and key follow different rules. A step left is refused for the whole selection if one
    // note would pass 0: 100 - 480 is negative, so the note at 960 stays as well. Up and down
    // leave out just the notes already at 127 or 0.
    const Case cases[] = {
        {"left with the earliest note at 0", Qt::Key_Left, {{0, 60}, {960, 62}}, {{0, 60}, {960, 62}}, 0},
        {"left that would pass tick 0", Qt::Key_Left, {{100, 60}, {960, 62}}, {{100, 60}, {960, 62}}, 0},
        {"left", Qt::Key_Left, {{s, 60}, {960, 62}}, {{0, 60}, {960 - s, 62}}, 1},
        {"up at 127 stays, the others move", Qt::Key_Up, {{0, 127}, {0, 100}}, {{0, 127}, {0, 101}}, 1},
        {"down at 0 on every note", Qt::Key_Down, {{0, 0}, {s, 0}}, {{0, 0}, {s, 0}}, 0},
        {"down", Qt::Key_Down, {{0, 64}, {s, 0}}, {{0, 63}, {s, 0}}, 1},
    };
    // The expected ticks in the table hold for this step only, so another grid stops the test
    // before it gives misleading failures.
    ASSERT_EQ(m_step, s);
    for (const Case& c : cases) {
        {
            // Empties the four bars the cases use; the block ends the lock before the keys are
            // sent.
            CSongLock lock = Song().Lock();
            Song().ClearNotesInRange(m_track, 0, 1920 * 4);
        }
        for (const auto& [tick, key] : c.selected)
            Selected(tick, 120, key);
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = Bytes();
        Hold(c.key, 1);
        EXPECT_EQ(Notes(), c.expected) << c.name;
        EXPECT_EQ(UndoCount(), c.undoSteps) << c.name;
        // Also holds for a run in which nothing moved: the release closes it without recording a
        // step.
        EXPECT_FALSE(m_roll->IsKeyMoveOpen()) << c.name;
        if (c.undoSteps)
            ExpectUndoRedo(before, c.name);
        else
            EXPECT_EQ(Bytes(), before) << c.name;
    }
    // Being stopped at tick 0 or at the ends of the keyboard is silent; no case here may open a
    // message box.
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PianoKeys, AStepIntoBar999IsRefusedWholeWithMessage408)
{
    const int bar998 = CKivView::BarStartTick(998);
    struct Case {
        const char* name;
        int tick;
        int length;
    };
    const Case cases[] = {
        {"its start would reach bar 999", bar998 + 1920 - m_step, 120},
        {"its end would reach bar 999", bar998 + 1920 - 2 * m_step, m_step + 1},
    };
    for (const Case& c : cases) {
        CModalRunner::Get().Reset();
        {
            CSongLock lock = Song().Lock();
            Song().ClearNotesInRange(m_track, 0, INT_MAX);
        }
        Selected(0, 120, 60);
        CMidiEvent* late = Selected(c.tick, c.length, 62);
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = Bytes();
        Hold(Qt::Key_Right, 2);
        // Two strokes give two messages: the refusal is made stroke by stroke and not once for the
        // held key.
        EXPECT_EQ(BoxTexts(), (std::vector<CString>{kBarLimitText, kBarLimitText})) << c.name;
        EXPECT_EQ(late->GetTick(), c.tick) << c.name;
        EXPECT_EQ(Notes().front(), (std::pair<int, int>{0, 60})) << c.name << ": no note of the stroke moves";
        EXPECT_EQ(UndoCount(), 0) << c.name;
        EXPECT_EQ(Bytes(), before) << c.name;
    }
    // One step less still fits.
    CModalRunner::Get().Reset();
    {
        CSongLock lock = Song().Lock();
        Song().ClearNotesInRange(m_track, 0, INT_MAX);
    }
    // After the stroke the note ends exactly where bar 999 starts, which is allowed; one tick more
    // was refused above.
    CMidiEvent* last = Selected(bar998 + 1920 - 2 * m_step, m_step, 62);
    Hold(Qt::Key_Right, 1);
    EXPECT_EQ(last->GetTick(), bar998 + 1920 - m_step);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PianoKeys, ANoteMovedOntoAnotherOfItsKeyBlinksItAwayInTheSameStep)
{
    Selected(0, 240, 60);
    // Sits one step ahead on the same key, so a single stroke brings the selected note onto its
    // start.
    CMidiEvent* other = AddNoteTo(m_track, m_step, 240, 60);
    AddNoteTo(m_track, m_step, 240, 61);  // another key: stays
    const std::vector<BYTE> before = Bytes();
    Hold(Qt::Key_Right, 1);
    CEditRequest* request = m_doc->GetEditRequest();
    ASSERT_NE(request, nullptr);
    ASSERT_NE(request->GetDeleteList(), nullptr);
    // The note on key 61 starts at the same tick but is not listed: an overlap counts only within
    // one key.
    ASSERT_EQ(request->GetDeleteList()->GetCount(), 1);
    EXPECT_EQ(request->GetDeleteList()->begin()->second, other);
    EXPECT_FALSE(request->DoesInsert()) << "the moved note is in already";

    // Sent while the request is pending. The final positions below show that this stroke moved
    // nothing back.
    Hold(Qt::Key_Left, 1);
    EXPECT_FALSE(m_roll->IsKeyMoveOpen()) << "no key works while the notes blink";
    DocumentFixture::m_frame.RunCallbackTimer();
    EXPECT_EQ(m_doc->GetEditRequest(), nullptr);
    // The moved note now stands behind the one on key 61, so the expected list is in track order
    // and not sorted by key.
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{m_step, 61}, {m_step, 60}}));
    EXPECT_EQ(UndoCount(), 1);
    ExpectUndoRedo(before, "move and overlap removal");
}

TEST_F(PianoKeys, MovedNotesThatMeetLoseOneOfThemAndNothingElse)
{
    // Up takes 126 onto the long 127 that cannot move: one of the two goes, never both, and the
    // one that goes takes nothing with it (the later 127 only it overlapped stays).
    Selected(0, 240, 126);
    // Its 960 ticks cover the later note at 480, which must nevertheless survive when this one is
    // removed.
    Selected(0, 960, 127);
    AddNoteTo(m_track, 480, 240, 127);
    const std::vector<BYTE> before = Bytes();
    Hold(Qt::Key_Up, 1);
    ASSERT_NE(m_doc->GetEditRequest(), nullptr);
    DocumentFixture::m_frame.RunCallbackTimer();
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{0, 127}, {480, 127}}));
    // Tells which of the two at tick 0 is left: 240 is the length of the note that moved up from
    // 126, not of the long one.
    EXPECT_EQ(FirstNote(m_track)->GetLength(), 240);
    ExpectUndoRedo(before, "meeting notes");
}

TEST_F(PianoKeys, StoredRestsOfTheTouchedBarsGoInsideTheStep)
{
    // Both ways of completing a step are tried: directly at the key release, and after the
    // blinking when an overlapped note has to go.
    for (bool collide : {false, true}) {
        {
            CSongLock lock = Song().Lock();
            Song().ClearNotesInRange(m_track, 0, INT_MAX);
        }
        Selected(0, 240, 60);
        if (collide)
            AddNoteTo(m_track, m_step, 240, 60);
        // Lies in the bar from 0 to 1919 that the moved note touches, so this is the one rest of
        // the three that goes.
        AddRest(960, 480);
        AddRest(1920, 480);  // the next bar's: stays
        AddRest(1920 * 3, 480);
        ASSERT_EQ(CountOfKind(MEK_REST), 3);
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = Bytes();
        Hold(Qt::Key_Right, 1);
        // With an overlap the step is complete only after this call, so the counts are read behind
        // it.
        DocumentFixture::m_frame.RunCallbackTimer();
        EXPECT_EQ(CountOfKind(MEK_REST), 2) << collide;
        EXPECT_EQ(UndoCount(), 1) << collide;
        ExpectUndoRedo(before, collide ? "with an overlap" : "without an overlap");
    }
}

TEST_F(PianoKeys, ARunStillOpenIsRecordedByWhateverEndsIt)
{
    struct Case {
        const char* name;
        std::function<void()> end;
        bool undone;  // the end was an undo: the run is taken back at once
    };
    // The actions are stored and run later, while the key is still down. Undo first closes the run
    // and then takes it back, so its step remains in the stack; redo finds nothing to repeat, and
    // the run simply stays recorded.
    const Case cases[] = {
        {"focus loss", [&] { m_roll->SendMessage(WM_KILLFOCUS, WPARAM(m_lane->m_hWnd), 0); }, false},
        {"undo", [&] { m_doc->OnEditUndo(); }, true},
        {"redo", [&] { m_doc->OnEditRedo(); }, false},
        {"new track", [&] { m_roll->SetTrack(Track(1)); }, false},
        {"player started", [&] { m_roll->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0); }, false},
    };
    Selected(0, 240, 60);
    for (const Case& c : cases) {
        // The new track case leaves the roll showing another track, so the shown one is set again
        // for each case.
        m_roll->SetTrack(m_track);
        // Looked up again because the undo and redo of the previous case replaced the events and
        // cleared the selection.
        CMidiEvent* note = FirstNote(m_track);
        ASSERT_NE(note, nullptr);
        note->SetSelected(true);
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = Bytes();
        // The cases build on each other: those not undone leave the note one step further right,
        // so the start is read and not assumed to be 0.
        const int tick = note->GetTick();
        // No release follows, so the run is still open when the case's own action ends it.
        Key(QEvent::KeyPress, Qt::Key_Right);
        ASSERT_EQ(note->GetTick(), tick + m_step) << c.name;
        c.end();
        EXPECT_FALSE(m_roll->IsKeyMoveOpen()) << c.name;
        if (c.undone) {
            EXPECT_EQ(Bytes(), before) << c.name;
            EXPECT_EQ(FirstNote(m_track)->GetTick(), tick) << c.name;
            EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 0) << c.name;
        } else {
            EXPECT_EQ(UndoCount(), 1) << c.name;
            ExpectUndoRedo(before, c.name);
        }
        // The key comes up after the run was already closed, and this must not add a second step.
        Key(QEvent::KeyRelease, Qt::Key_Right);
        EXPECT_EQ(UndoCount(), 1) << c.name << ": the late key-up records nothing more";
    }
    // A run in which nothing moved leaves nothing, also when the focus ends it.
    m_doc->GetUndoStack()->Clear();
    {
        CSongLock lock = Song().Lock();
        Song().ClearNotesInRange(m_track, 0, INT_MAX);
    }
    Selected(0, 240, 60);
    // At tick 0 the press opens a run but can move nothing, so there is nothing to record when the
    // focus goes.
    Key(QEvent::KeyPress, Qt::Key_Left);
    EXPECT_TRUE(m_roll->IsKeyMoveOpen());
    m_roll->SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(m_roll->IsKeyMoveOpen());
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(PianoKeys, ARunOpenWhenTheWindowCloses)
{
    CMidiEvent* note = Selected(0, 240, 60);
    Key(QEvent::KeyPress, Qt::Key_Right);
    m_frame->DestroyWindow();
    // The window is gone, so the fixture's pointer to it is cleared. The document lives on, and
    // the checks below work on it without a view.
    m_frame = nullptr;
    EXPECT_EQ(note->GetTick(), m_step);
    EXPECT_EQ(UndoCount(), 1);
    m_doc->OnEditUndo();
    EXPECT_EQ(FirstNote(m_track)->GetTick(), 0);
}

TEST_F(PianoKeys, WithTheBarUnitToolUpAndDownTransposeTheWholeSelection)
{
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_BAR_UNIT);
    CMidiEvent* here = Selected(0, 240, 60);
    CMidiEvent* there = AddNoteTo(Track(1), 0, 240, 70);
    there->SetSelected(true);
    // The second note belongs to a track the roll does not show, which separates an edit of the
    // whole song's selection from one of the shown track.
    Track(1)->SetSelected(true);
    const std::vector<BYTE> before = Bytes();
    Hold(Qt::Key_Up, 1);
    EXPECT_EQ(here->GetA(), 61);
    EXPECT_EQ(there->GetA(), 71) << "every selected note of the song";
    EXPECT_EQ(UndoCount(), 1);
    ExpectUndoRedo(before, "transposition");
    // The undo and redo inside the check replaced both notes and cleared their selection, so both
    // are fetched and selected again before the next key.
    here = FirstNote(m_track);
    there = FirstNote(Track(1));
    here->SetSelected(true);
    there->SetSelected(true);
    Hold(Qt::Key_Right, 1);
    EXPECT_EQ(here->GetTick(), m_step);
    EXPECT_EQ(there->GetTick(), 0) << "time steps move the shown track's notes";
    EXPECT_EQ(UndoCount(), 2);
}

TEST_F(PianoKeys, UndoRedoAndNewLayoutsEndABarLineDrag)
{
    // The hints are sent to the views directly, with no real undo or change of bars, so what ends
    // the drag is the roll's answer to the hint.
    for (int code : {KIVHINT_BEFORE_UNDO, KIVHINT_BEFORE_REDO, KIVHINT_BARS, KIVHINT_TRACK_SELECTED}) {
        const CPoint line = RollPoint(1920, 60);
        SendMouse(m_roll, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(line.x, line.y));
        // Makes sure the press caught the bar line; without an open drag the checks after the hint
        // would prove nothing.
        ASSERT_EQ(m_roll->GetDragState(), 1) << code;
        m_doc->UpdateViews(nullptr, MakeHint(code), nullptr);
        EXPECT_EQ(m_roll->GetDragState(), 0) << code;
        EXPECT_EQ(CWnd::GetCapture(), nullptr) << code;
        // Lets the button up before the next hint's press; the drag itself has already ended.
        SendMouse(m_roll, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(line.x, line.y));
    }
}

TEST_F(PianoKeys, TheZoomPairIsKeptInTheProfile)
{
    auto close = [&] {
        // The test sometimes closes the window before calling reopen, which closes again; the
        // check makes the second call do nothing.
        if (m_frame)
            m_frame->DestroyWindow();
        m_frame = nullptr;
    };
    // The window closed (it writes its pair), the record replaced, the window opened again.
    auto reopen = [&](std::vector<BYTE> stored) {
        // Closing has to come before the write: the closing window stores its own pair and would
        // overwrite the record prepared for the next one.
        close();
        // An empty vector means that the record written by the closing window is left in place.
        if (!stored.empty())
            m_app->WriteProfileBinary(CPianoView::kSettingsSection, CPianoView::kSettingsEntry, stored.data(), UINT(stored.size()));
        OpenWindow();
    };
    const CSize defaults(CPianoView::kDefaultZoomX, CPianoView::kDefaultZoomY);
    reopen({});
    EXPECT_EQ(m_roll->GetZoom(), defaults);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(m_app->GetProfileBinary(CPianoView::kSettingsSection, CPianoView::kSettingsEntry, bytes));
    // Two 32-bit numbers with the low byte first, horizontal zoom before vertical: 50 and 90.
    EXPECT_EQ(bytes, (std::vector<BYTE>{50, 0, 0, 0, 90, 0, 0, 0})) << "written when the window closes";

    reopen({70, 0, 0, 0, 60, 0, 0, 0});
    EXPECT_EQ(m_roll->GetZoom(), CSize(70, 60));
    close();
    ASSERT_TRUE(m_app->GetProfileBinary(CPianoView::kSettingsSection, CPianoView::kSettingsEntry, bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE>{70, 0, 0, 0, 60, 0, 0, 0}));

    // One byte short of the two numbers. The record is dropped as a whole, so even the complete
    // first number, 70, is not used.
    reopen({70, 0, 0, 0, 60, 0, 0});
    EXPECT_EQ(m_roll->GetZoom(), defaults) << "7 bytes are ignored";

    // The high bit of the returned value means that a key is down, so the window sees Shift and
    // Control held while it opens.
    SetKeyStateHook([](int key) { return SHORT(key == VK_SHIFT || key == VK_CONTROL ? 0x8000 : 0); });
    // The same valid record gave 70 and 60 above, so the defaults found now are due to the held
    // keys alone.
    reopen({70, 0, 0, 0, 60, 0, 0, 0});
    SetKeyStateHook(nullptr);
    EXPECT_EQ(m_roll->GetZoom(), defaults) << "Shift and Control held while the window opens";
}

}  // namespace
}  // namespace kiv::test
