// The note property dialog on a new song's first track: which boxes open ticked, what OK writes
// into the selection (one undo step: do, undo and redo checked against the song's bytes), the
// overlapped notes of the new key or length blinking and going within the step, the triplet
// mark, the hint, the 999-bar limit for every lengthened note, the length picker, and Cancel.
#include "CBeatMap.h"
#include "CDlgNoteProperty.h"
#include "CDlgNoteRest.h"
#include "CKivCmdStack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CSliderCtrl.h"
#include "DialogFixture.h"
#include "DocumentFixture.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "RecordingView.h"
#include "WindowTestSupport.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace {

using namespace kiv::test;
using N = CDlgNoteProperty;

// The values of a note that these tests compare. Selection and blinking state are left out and
// checked on the events themselves.
struct SNote {
    int tick, key, velocity, length;
};

// Gives each test a new song with its first track active and a recording view attached. A test
// adds notes, edits them through Run, and then compares Values or calls ExpectOneStep, which
// relies on the bytes Run has stored.
class NotePropertyDialog : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        Song().SetActiveTrack(Track());
        m_doc->AddView(&m_view);
    }
    void TearDown() override
    {
        // A modal window that no test had prepared for counts as unexpected and fails the test
        // here, even if its own checks passed. The view is then detached before the base class
        // tears the document down.
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        m_doc->RemoveView(&m_view);
        DocumentFixture::TearDown();
    }

    CMidiTrack* Track(int id = 0) { return static_cast<CMidiTrack*>(m_doc->GetTrack(id)); }
    // Puts the note straight into the first track without an undo step, so Steps still reads 0
    // when the dialog opens. The returned pointer lets a test follow the same event through the
    // edit.
    CMidiEvent* Add(const SNote& n, bool selected = true)
    {
        auto* note = new CMidiEvent(0, 0, n.tick, MEK_NOTE, n.key, n.velocity, 0, n.length);
        EXPECT_TRUE(Song().InsertTrackEvent(Track(), note));
        note->SetSelected(selected);
        return note;
    }
    // The notes of the first track, in tick order.
    std::vector<CMidiEvent*> Notes()
    {
        // Walks the track part by part and keeps just the notes; the cast and the kind check skip
        // other events, such as a control change.
        std::vector<CMidiEvent*> notes;
        for (const auto& part : Track()->GetParts())
            for (const auto& entry : part.second->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(entry.second); note && note->GetKind() == MEK_NOTE)
                    notes.push_back(note);
        return notes;
    }
    // For a note event, A is the key and B the velocity. Copying them out gives plain values that
    // stay comparable after an event has been removed.
    std::vector<SNote> Values()
    {
        std::vector<SNote> values;
        for (CMidiEvent* n : Notes())
            values.push_back({n->GetTick(), n->GetA(), n->GetB(), n->GetLength()});
        return values;
    }
    int Run(CMidiEvent* note, std::function<void(CDialog&)> script)
    {
        // The bytes are taken when the dialog is already open but before the script changes
        // anything, so m_opened is the state that undo must restore. The script is queued first
        // because EditNoteProperties does not return until the dialog has closed.
        QueueDialogScript([this, script = std::move(script)](CDialog& d) {
            m_opened = Bytes();
            script(d);
        });
        return EditNoteProperties(m_doc.get(), note, nullptr);
    }
    // The box ticked or not, as a click leaves it.
    static void SetBox(CDialog& d, UINT box, bool on)
    {
        // A click toggles the box, so it is made only when the state differs; clicking a box that
        // is already right would reverse it.
        if ((d.IsDlgButtonChecked(int(box)) != 0) != on) {
            CWnd* button = d.GetDlgItem(int(box));
            Click(button, QPoint(8, button->GetWidget()->height() / 2));  // on the tick's square
        }
    }
    // Sets the whole text at once instead of sending keys, so the dialog never sees a partly typed
    // number such as 4 or 48 on the way to 480.
    static void Type(CDialog& d, UINT edit, int value) { d.SetDlgItemText(int(edit), CString(std::to_string(value))); }
    // SendMessage returns after the command has been handled, so a script can look at the dialog
    // right afterwards, for example to see that OK was refused.
    static void Ok(CDialog& d) { d.SendMessage(WM_COMMAND, IDOK); }
    // Selection is left out of the bytes because an edit may deselect notes, which would otherwise
    // show up as a difference after undo.
    std::vector<BYTE> Bytes() { return BytesWithoutSelection(); }
    int Steps() const { return m_doc->GetUndoStack()->GetCount(); }
    // One undo step: undo gives the song as the dialog opened on, redo what the edit made.
    void ExpectOneStep(const std::vector<BYTE>& after, const char* name)
    {
        // Expects exactly one step on the stack, so a loop over cases must start each one with
        // NewSong. The caller's Bytes() argument is evaluated before the undo below and therefore
        // holds the edited song. The song is left in its redone state.
        EXPECT_EQ(Steps(), 1) << name;
        m_doc->OnEditUndo();
        EXPECT_TRUE(Bytes() == m_opened) << name << ": undo";
        m_doc->OnEditRedo();
        EXPECT_TRUE(Bytes() == after) << name << ": redo";
    }

    // Records the updates the document sends. A test clears the list after adding its notes if it
    // wants to see those of the edit alone.
    RecordingView m_view;
    // Written by Run on each dialog and read by ExpectOneStep, so Run has to come first.
    std::vector<BYTE> m_opened;
};

// Lets EXPECT_EQ compare vectors of SNote. It stands in the same namespace as the struct, where
// argument-dependent lookup finds it.
bool operator==(const SNote& a, const SNote& b)
{
    return a.tick == b.tick && a.key == b.key && a.velocity == b.velocity && a.length == b.length;
}
// GoogleTest calls this when a comparison fails, so a note reads as 0:60/100/480 (tick, key,
// velocity, length) and not as raw bytes.
void PrintTo(const SNote& n, std::ostream* os) { *os << n.tick << ":" << n.key << "/" << n.velocity << "/" << n.length; }

TEST_F(NotePropertyDialog, ABoxOpensTickedOnlyWhenEverySelectedNoteHasTheClickedNotesValue)
{
    // In the second case the lengths 480, 240 and 120 differ while key 60 and velocity 90 are
    // shared, so the gate box alone opens empty. In the third the length 240 is shared and the
    // other two boxes open empty. A lone note agrees with itself, so all three are ticked.
    struct Case {
        const char* name;
        std::vector<SNote> selected;  // the first is clicked
        bool clickedSelected;
        bool gate, key, velocity;
    } cases[] = {
        {"one note, none selected", {{0, 60, 100, 480}}, false, true, true, true},
        {"three notes of one velocity, different lengths", {{0, 60, 90, 480}, {480, 60, 90, 240}, {960, 60, 90, 120}}, true,
         false, true, true},
        {"different keys and velocities", {{0, 62, 90, 240}, {480, 64, 91, 240}}, true, true, false, false},
    };
    for (const Case& c : cases) {
        NewSong();
        Song().SetActiveTrack(Track());
        std::vector<CMidiEvent*> notes;
        // Every note after the first is selected; only the clicked one may start unselected.
        for (std::size_t i = 0; i < c.selected.size(); ++i)
            notes.push_back(Add(c.selected[i], i > 0 || c.clickedSelected));
        const SNote& clicked = c.selected.front();
        EXPECT_EQ(Run(notes.front(), [&](CDialog& d) {
            EXPECT_EQ(d.IsDlgButtonChecked(N::IDC_GATE_CHECK) != 0, c.gate) << c.name;
            EXPECT_EQ(d.IsDlgButtonChecked(N::IDC_KEY_CHECK) != 0, c.key) << c.name;
            EXPECT_EQ(d.IsDlgButtonChecked(N::IDC_VELOCITY_CHECK) != 0, c.velocity) << c.name;
            // The controls of a group are enabled exactly when its box is ticked. The numbers
            // checked below are the clicked note's even in a disabled group.
            EXPECT_EQ(d.GetDlgItem(N::IDC_GATE_EDIT)->IsWindowEnabled() != 0, c.gate) << c.name;
            EXPECT_EQ(d.GetDlgItem(N::IDC_CHOOSE_LENGTH)->IsWindowEnabled() != 0, c.gate) << c.name;
            EXPECT_EQ(d.GetDlgItem(N::IDC_KEY_SLIDER)->IsWindowEnabled() != 0, c.key) << c.name;
            EXPECT_EQ(d.GetDlgItem(N::IDC_VELOCITY_SPIN)->IsWindowEnabled() != 0, c.velocity) << c.name;
            EXPECT_EQ(d.GetDlgItemText(N::IDC_GATE_EDIT), CString(std::to_string(clicked.length))) << c.name;
            EXPECT_EQ(d.GetDlgItemText(N::IDC_KEY_EDIT), CString(std::to_string(clicked.key))) << c.name;
            EXPECT_EQ(d.GetDlgItemText(N::IDC_VELOCITY_EDIT), CString(std::to_string(clicked.velocity))) << c.name;
            EXPECT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_LOCK)) << "tools keep off the song meanwhile";
        }), IDCANCEL) << c.name;
        // In the first case the note was not selected before, so this also shows that opening the
        // dialog on a note selects it, and that Cancel does not take that back.
        EXPECT_TRUE(notes.front()->IsSelected()) << c.name << ": the clicked note stays selected";
        EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_LOCK)) << c.name;
        EXPECT_EQ(Steps(), 0) << c.name << ": Cancel writes nothing";
    }
}

TEST_F(NotePropertyDialog, OkWritesTheTickedValuesIntoEverySelectedNoteAsOneStep)
{
    // With nothing selected, the edit applies to the clicked note alone: the note at 960 keeps its
    // key, velocity and length. In the other cases a group given as -1 must keep each note's own
    // value, as the lengths 480, 240 and 120 do when only the velocity is set.
    struct Case {
        const char* name;
        std::vector<SNote> notes;  // the first is clicked
        bool selected;             // all of them, else none
        int gate, key, velocity;   // typed; -1: the box unticked
        std::vector<SNote> after;
    } cases[] = {
        {"one note clicked, none selected", {{0, 60, 100, 480}, {960, 64, 100, 480}}, false, 240, 62, 90,
         {{0, 62, 90, 240}, {960, 64, 100, 480}}},
        {"three notes of one velocity: the velocity alone", {{0, 60, 90, 480}, {480, 62, 90, 240}, {960, 64, 90, 120}}, true,
         -1, -1, 80, {{0, 60, 80, 480}, {480, 62, 80, 240}, {960, 64, 80, 120}}},
        {"a gate time for all", {{0, 60, 90, 480}, {480, 62, 90, 240}}, true, 120, -1, -1,
         {{0, 60, 90, 120}, {480, 62, 90, 120}}},
    };
    for (const Case& c : cases) {
        NewSong();
        Song().SetActiveTrack(Track());
        std::vector<CMidiEvent*> notes;
        for (std::size_t i = 0; i < c.notes.size(); ++i)
            notes.push_back(Add(c.notes[i], c.selected));
        // Emptied before the edit, so that a timer found afterwards can only come from it.
        m_frame.callbackTimers.clear();
        EXPECT_EQ(Run(notes.front(), [&](CDialog& d) {
            const int values[] = {c.gate, c.key, c.velocity};
            const UINT boxes[] = {N::IDC_GATE_CHECK, N::IDC_KEY_CHECK, N::IDC_VELOCITY_CHECK};
            const UINT edits[] = {N::IDC_GATE_EDIT, N::IDC_KEY_EDIT, N::IDC_VELOCITY_EDIT};
            for (int g = 0; g < 3; ++g) {
                // The box is set before the number is typed, since the edit of an unticked group
                // is disabled. In the third case the gate box opens empty because 480 and 240
                // differ, and is ticked here; the velocity box opens ticked and is cleared.
                SetBox(d, boxes[g], values[g] >= 0);
                if (values[g] >= 0)
                    Type(d, edits[g], values[g]);
            }
            Ok(d);
        }), IDOK) << c.name;
        EXPECT_EQ(Values(), c.after) << c.name;
        EXPECT_TRUE(m_frame.callbackTimers.empty()) << c.name << ": no note overlaps, none blinks";
        ExpectOneStep(Bytes(), c.name);
    }
}

TEST_F(NotePropertyDialog, NotesOfTheNewKeyThatOverlapAreThinnedAndTheLoserBlinksAndGoesInTheSameStep)
{
    // Once both notes have key 60 they overlap: in the first case the clicked note covers 0 to 960
    // and the other starts inside it at 240. With equal starts the length decides, 960 over 480,
    // and with equal lengths the velocity, 100 over 99.
    struct Case {
        const char* name;
        SNote clicked, other;
    } cases[] = {
        {"the later one goes", {0, 60, 100, 960}, {240, 62, 100, 480}},
        {"at one start the shorter", {0, 60, 100, 960}, {0, 62, 100, 480}},
        {"at one start and length the quieter", {0, 60, 100, 480}, {0, 62, 99, 480}},
    };
    for (const Case& c : cases) {
        NewSong();
        Song().SetActiveTrack(Track());
        CMidiEvent* clicked = Add(c.clicked);
        CMidiEvent* other = Add(c.other);
        CMidiEvent* kept = Add({1920, 62, 100, 480}, false);  // another key's note stays
        Run(clicked, [&](CDialog& d) {
            // Clearing the gate and velocity boxes leaves each note its own length and velocity,
            // which the choice of the loser depends on.
            SetBox(d, N::IDC_GATE_CHECK, false);
            SetBox(d, N::IDC_VELOCITY_CHECK, false);
            SetBox(d, N::IDC_KEY_CHECK, true);
            Type(d, N::IDC_KEY_EDIT, 60);
            Ok(d);
        });
        // At this point the dialog has closed but the edit is not finished: the losing note
        // already has its new key and is still in the song, deselected and blinking.
        EXPECT_EQ(other->GetA(), 60) << c.name;
        EXPECT_FALSE(other->IsSelected()) << c.name;
        EXPECT_TRUE(clicked->IsSelected()) << c.name;
        EXPECT_EQ(other->GetState(), 1) << c.name << ": it blinks";
        EXPECT_EQ(clicked->GetState(), 0) << c.name;
        // An ASSERT, because running the callback timer below makes sense only while the edit is
        // still pending.
        ASSERT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST)) << c.name;
        EXPECT_EQ(Steps(), 0) << c.name << ": the step waits for the blinking";
        // Ends the blinking: the loser leaves the song and the step is recorded. After this the
        // test no longer reads the other event, which has been taken out of the track.
        m_frame.RunCallbackTimer();
        EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST)) << c.name;
        EXPECT_EQ(Values(), (std::vector<SNote>{c.clicked, {1920, 62, 100, 480}})) << c.name;
        EXPECT_EQ(kept->GetA(), 62) << c.name;
        // Undo has to bring back both the old key and the removed note, since the bytes are
        // compared with the song as the dialog opened on it.
        ExpectOneStep(Bytes(), c.name);
    }
}

TEST_F(NotePropertyDialog, InTheScoreTheSelectionOfSeveralTracksChangesAsOneStep)
{
    m_frame.editorKind = 1;  // the score: the selected tracks' selected notes
    // Selects tracks 0 and 1 and deselects the rest, so the note on track 1 takes part although
    // track 0 is the active one.
    for (CTrack* track : Song().GetTrackList())
        track->SetSelected(track->GetId() <= 1);
    CMidiEvent* clicked = Add({0, 60, 100, 480});
    // The second argument is the track id and has to match the track the event is inserted into.
    // Length and key differ from the clicked note's, so only the velocity box opens ticked and
    // only the velocity is written.
    auto* other = new CMidiEvent(0, 1, 480, MEK_NOTE, 62, 100, 0, 240);
    ASSERT_TRUE(Song().InsertTrackEvent(Track(1), other));
    other->SetSelected(true);
    Run(clicked, [&](CDialog& d) {
        SetBox(d, N::IDC_VELOCITY_CHECK, true);
        Type(d, N::IDC_VELOCITY_EDIT, 64);
        Ok(d);
    });
    EXPECT_EQ(clicked->GetB(), 64);
    EXPECT_EQ(other->GetB(), 64);
    ExpectOneStep(Bytes(), "two tracks");
    m_frame.editorKind = 0;
}

TEST_F(NotePropertyDialog, AllBoxesEmptyStillThinsTheSelectionAsOneStep)
{
    // The second note starts at 480, inside the first one's span of 0 to 960 on the same key. With
    // no box ticked it is merely deselected: nothing blinks and nothing is removed, yet a step is
    // still recorded.
    CMidiEvent* clicked = Add({0, 60, 100, 960});
    CMidiEvent* other = Add({480, 60, 100, 480});
    Run(clicked, [&](CDialog& d) {
        for (UINT box : {N::IDC_GATE_CHECK, N::IDC_KEY_CHECK, N::IDC_VELOCITY_CHECK})
            SetBox(d, box, false);
        Ok(d);
    });
    EXPECT_EQ(Values(), (std::vector<SNote>{{0, 60, 100, 960}, {480, 60, 100, 480}})) << "neither length nor key changed";
    EXPECT_FALSE(other->IsSelected());
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    ExpectOneStep(Bytes(), "no boxes");
}

TEST_F(NotePropertyDialog, ATripletLengthKeepsTheTripletMark)
{
    // 320 and 160 are two thirds of 480 and 240, so they keep the mark; the plain 480 and 240 lose
    // it. The note starts at 160, so that case also covers a length typed again unchanged.
    for (int gate : {320, 160, 480, 240}) {
        NewSong();
        Song().SetActiveTrack(Track());
        CMidiEvent* note = Add({0, 60, 100, 160});
        AddNoteAttribute7(note);
        Run(note, [&](CDialog& d) {
            Type(d, N::IDC_GATE_EDIT, gate);
            Ok(d);
        });
        EXPECT_EQ(HasNoteAttribute7(note), gate == 320 || gate == 160) << gate;
    }
}

TEST_F(NotePropertyDialog, TheViewsHearTheTracksAndTicksThatChanged)
{
    // Read once from the fixture's song and used in the table; the ASSERT in the loop checks that
    // each new song ends at the same tick, even with its note added.
    const int end = Song().GetSongEnd();  // a new song's, a bar line
    // The first note spans 500 to 600, and a velocity change reports just that. A key change at
    // 1000 widens the range to its bar, 0 to 1920. In the third case the note ends at end - 1000 +
    // 1900 = end + 900, so the song grows by a bar to end + 1920.
    struct Case {
        const char* name;
        SNote note;
        int gate, key;
        std::vector<int> tracks;
        STickRange range;
    } cases[] = {
        {"a velocity: the notes' own span", {500, 60, 100, 100}, 100, 60, {0}, {500, 600}},
        {"a key: whole bars", {1000, 60, 100, 100}, 100, 64, {0}, {0, 1920}},
        {"the song end moves: every track up to the later end", {end - 1000, 60, 100, 100}, 1900, 60,
         {KIVHINT_ALL_TRACKS}, {end - 1000, end + 1920}},
    };
    for (const Case& c : cases) {
        NewSong();
        Song().SetActiveTrack(Track());
        CMidiEvent* note = Add(c.note);
        ASSERT_EQ(Song().GetSongEnd(), end) << c.name;
        // Dropped after the note is added, so the single update expected below is the edit's own.
        m_view.updates.clear();
        Run(note, [&](CDialog& d) {
            Type(d, N::IDC_GATE_EDIT, c.gate);
            Type(d, N::IDC_KEY_EDIT, c.key);
            Type(d, N::IDC_VELOCITY_EDIT, 80);
            Ok(d);
        });
        // An ASSERT, since front() on an empty vector is undefined.
        ASSERT_EQ(m_view.updates.size(), 1u) << c.name;
        const RecordingView::Update& u = m_view.updates.front();
        EXPECT_EQ(u.code, KIVHINT_EVENTS) << c.name;
        EXPECT_EQ(u.track, KIVHINT_ALL_TRACKS) << c.name;
        EXPECT_EQ(u.tracks, c.tracks) << c.name;
        EXPECT_EQ(u.range.from, c.range.from) << c.name;
        EXPECT_EQ(u.range.to, c.range.to) << c.name;
    }
}

TEST_F(NotePropertyDialog, AGateTimeThatCarriesAnyLengthenedNotePastBar999IsRefused)
{
    // Bars count from 0 here, so 998 is the start of bar 999. The late note begins 1440 ticks into
    // it, which leaves 480 of the bar's 1920: a length of 480 ends exactly on the bar line and is
    // accepted, 481 is not.
    const int lastBar = CBeatMap::GetGlobal()->MeasureToTick(998, 0, 0);
    CMidiEvent* clicked = Add({0, 60, 100, 240});
    CMidiEvent* late = Add({lastBar + 1440, 62, 100, 240});
    // The answer must be waiting before the refused OK, whose message box would otherwise come up
    // with nothing to close it.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(Run(clicked, [&](CDialog& d) {
        Type(d, N::IDC_GATE_EDIT, 481);  // the late note would end one tick into bar 1000
        Ok(d);
        EXPECT_EQ(d.GetModalResult(), -1) << "the dialog stays open";
        Type(d, N::IDC_GATE_EDIT, 480);
        Ok(d);
    }), IDOK);
    // One text means that the second OK, with 480, raised no box. The clicked note at tick 0 could
    // have taken 481, so the refusal came from the late note.
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"小节数超过了 999。无法进行此项操作。"});
    EXPECT_EQ(late->GetLength(), 480);
    EXPECT_EQ(clicked->GetLength(), 480);
}

// A part of another track that ends inside a bar, as an imported file leaves one, keeps its end:
// the step records the first track alone, and its undo gives the song back.
TEST_F(NotePropertyDialog, AStepOfOneTrackLeavesTheEndsOfTheOtherTracksParts)
{
    auto* held = new CMidiEvent(0, 2, 480, MEK_NOTE, 48, 100, 0, 3000);
    ASSERT_TRUE(Song().InsertTrackEvent(Track(2), held));
    // Held by reference across the edit, to check afterwards that this same part kept its length.
    CPart& part = *Track(2)->GetParts().begin()->second;
    part.SetLength(480 + 3000 + 7);
    CMidiEvent* note = Add({0, 60, 100, 480});
    EXPECT_EQ(Run(note, [&](CDialog& d) {
        Type(d, N::IDC_GATE_EDIT, 240);
        Ok(d);
    }), IDOK);
    EXPECT_EQ(part.GetLength(), 480 + 3000 + 7);
    ExpectOneStep(Bytes(), "a gate time");
}

TEST_F(NotePropertyDialog, ValuesStayInTheirRangesAndVelocityZeroIsNotOffered)
{
    CMidiEvent* note = Add({0, 60, 100, 480});
    Run(note, [&](CDialog& d) {
        struct Range {
            UINT slider;
            int min, max;
        } ranges[] = {{N::IDC_GATE_SLIDER, 1, 1920}, {N::IDC_KEY_SLIDER, 0, 127}, {N::IDC_VELOCITY_SLIDER, 1, 127}};
        for (const Range& r : ranges) {
            auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(int(r.slider)));
            EXPECT_EQ(slider->GetRangeMin(), r.min) << r.slider;
            EXPECT_EQ(slider->GetRangeMax(), r.max) << r.slider;
        }
        // The refused 0 leaves the previous number in the box, so the OK below writes 100.
        Type(d, N::IDC_VELOCITY_EDIT, 0);
        EXPECT_EQ(d.GetDlgItemText(N::IDC_VELOCITY_EDIT), "100") << "0 is refused";
        auto* key = static_cast<CSliderCtrl*>(d.GetDlgItem(N::IDC_KEY_SLIDER));
        // Setting a slider's position from code sends no scroll message in Win32, so the test
        // sends the one a drag would produce.
        key->SetPos(72);
        d.SendMessage(WM_HSCROLL, MAKELONG(TB_THUMBPOSITION, 72), LPARAM(key->m_hWnd));
        EXPECT_EQ(d.GetDlgItemText(N::IDC_KEY_EDIT), "72") << "the slider moves the number";
        Ok(d);
    });
    EXPECT_EQ(note->GetA(), 72);
    EXPECT_EQ(note->GetB(), 100);
}

TEST_F(NotePropertyDialog, TheQuestionMarkPicksTheGateTimeFromTheNoteValues)
{
    CMidiEvent* note = Add({0, 60, 100, 480});
    Run(note, [&](CDialog& d) {
        // Queued from inside the running script, because the click on the button opens the picker
        // and returns only after it has closed. A dotted eighth is 240 * 3/2 = 360.
        QueueDialogScript([](CDialog& picker) {
            EXPECT_TRUE(picker.IsDlgButtonChecked(CDlgNoteRest::IDC_QUARTER)) << "it opens on the gate time";
            Click(picker.GetDlgItem(CDlgNoteRest::IDC_DOTTED), QPoint(4, 4));
            Click(picker.GetDlgItem(CDlgNoteRest::IDC_EIGHTH), QPoint(4, 4));
        });
        Click(d.GetDlgItem(N::IDC_CHOOSE_LENGTH), QPoint(4, 4));
        EXPECT_EQ(d.GetDlgItemText(N::IDC_GATE_EDIT), "360");
        QueueDialogScript([](CDialog&) {});  // Esc: the gate time stays
        Click(d.GetDlgItem(N::IDC_CHOOSE_LENGTH), QPoint(4, 4));
        // The slider is checked as well as the edit, since the two show the same gate time.
        EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(N::IDC_GATE_SLIDER))->GetPos(), 360);
        Ok(d);
    });
    EXPECT_EQ(note->GetLength(), 360);
}

TEST_F(NotePropertyDialog, WithoutANoteOrASongNothingOpens)
{
    CMidiEvent* note = Add({0, 60, 100, 480});
    // An event of the right class but another kind, to show that the kind is checked and not just
    // the pointer. No script is queued for the calls below, as no dialog may open.
    auto* control = new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 7, 100, 0, 0);
    ASSERT_TRUE(Song().InsertTrackEvent(Track(), control));
    EXPECT_EQ(EditNoteProperties(nullptr, note, nullptr), IDCANCEL);
    EXPECT_EQ(EditNoteProperties(m_doc.get(), nullptr, nullptr), IDCANCEL);
    EXPECT_EQ(EditNoteProperties(m_doc.get(), control, nullptr), IDCANCEL);
    EXPECT_EQ(Steps(), 0);
}

}  // namespace
