// The drum velocity dialog on the drum track of a new song: the boxes named after the drum
// staff assignment and the kit in force, the change clamped to 1..127, the boxes choosing the
// notes, the selected range, and one undo step per Apply that changes something, checked through
// the song's bytes.
#include "CDlgDrumVelocity.h"
#include "CKivCmdStack.h"
#include "CMidiEvent.h"
#include "CPart.h"
#include "CSliderCtrl.h"
#include "EKivHint.h"
#include "ToneDialogFixture.h"
#include "WindowTestSupport.h"

#include <functional>

namespace {

using namespace kiv::test;
using V = CDlgDrumVelocity;

// The box of a drum staff position (-3 to 11): the top position first.
UINT BoxOf(int staffPosition) { return V::IDC_NOTE_FIRST + UINT(11 - staffPosition); }

// Runs the velocity dialog over notes placed on track 9. The dialog edits the song's own events,
// so a test keeps the pointers from AddNote and reads the velocity back from them with GetB.
class DrumVelocityDialog : public ToneDialogFixture {
protected:
    // Each note is 120 ticks long and on channel 9. The returned event belongs to the track's
    // contents, so the dialog's changes can be seen through it.
    CMidiEvent* AddNote(int tick, int key, int velocity)
    {
        auto* note = new CMidiEvent(0, 9, tick, MEK_NOTE, key, velocity, 0, 120);
        EXPECT_TRUE(Song().InsertTrackEvent(Track(9), note));
        return note;
    }
    INT_PTR Run(std::function<void(CDialog&)> script)
    {
        QueueDialogScript(script);
        V dialog(*m_doc);
        return dialog.DoModal();
    }
    static void Click(CDialog& d, UINT id) { d.SendMessage(WM_COMMAND, MAKELONG(id, BN_CLICKED), LPARAM(d.GetDlgItem(int(id))->m_hWnd)); }
    // CheckDlgButton sets the mark without notifying the dialog. The click sent afterwards makes
    // the dialog read the new state; setting the mark alone would leave the boxes and the choice
    // of notes as they were.
    static void Tick(CDialog& d, UINT id, bool on)
    {
        d.CheckDlgButton(int(id), on ? BST_CHECKED : BST_UNCHECKED);
        Click(d, id);
    }
    // Goes in as text, the way a user types it. The dialog takes the change from the field and
    // moves its slider to match.
    static void SetChange(CDialog& d, int change) { d.SetDlgItemText(V::IDC_CHANGE, FormatString("%d", change)); }
    int Steps() const { return m_doc->GetUndoStack()->GetCount(); }
    // The track of each hint with this code, in the order sent, so a comparison checks both how
    // many hints there were and where they pointed.
    std::vector<int> Hints(int code) const
    {
        std::vector<int> tracks;
        for (const RecordingView::Update& u : m_view.updates)
            if (u.code == code)
                tracks.push_back(u.track);
        return tracks;
    }
};

TEST_F(DrumVelocityDialog, TheBoxesNameTheAssignedNotesOfTheKitInForce)
{
    // Three values replace the first three entries, positions -3 to -1. The others keep the
    // standard kit, which is why position 1 is still 36 and position 11 still 46 below.
    SongAssign().Parse("-38:39:-1");  // position -3 stored negative, -1 without a note
    // Keeps the changed assignment from being written to the user's file when the song closes.
    SongAssign().SetDirty(false);
    // Selects bank 120 and kit 8 on the drum track at tick 0, the kit in force at the song
    // position.
    for (CMidiEvent* event : {new CMidiEvent(0, 9, 0, MEK_CONTROL_CHANGE, 0, 120, 0, 0),
                              new CMidiEvent(0, 9, 0, MEK_PROGRAM_CHANGE, 8, 0, 0, 0)})
        ASSERT_TRUE(Song().InsertTrackEvent(Track(9), event));
    Run([](CDialog& d) {
        EXPECT_TRUE(d.IsDlgButtonChecked(V::IDC_ALL));
        struct Case {
            int position;
            const char* text;
        } cases[] = {
            {-3, "38:军鼓"},        // kit 8 has no name for 38: the bank's standard kit names it
            {-1, "未分配"},
            {1, "36:房间低音鼓"},
            {11, "46:"},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(d.GetDlgItemText(int(BoxOf(c.position))), c.text) << c.position;
            EXPECT_FALSE(d.GetDlgItem(int(BoxOf(c.position)))->IsWindowEnabled()) << "all notes: no box";
        }
        // Unticking the box for all notes frees the single boxes, but a position without a note
        // must stay disabled.
        Tick(d, V::IDC_ALL, false);
        EXPECT_TRUE(d.GetDlgItem(int(BoxOf(-3)))->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(int(BoxOf(-1)))->IsWindowEnabled()) << "a position without a note has nothing to choose";
        auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(V::IDC_SLIDER));
        EXPECT_EQ(slider->GetRangeMin(), -128);
        EXPECT_EQ(slider->GetRangeMax(), 127);
        EXPECT_EQ(slider->GetPos(), 0);
        SetChange(d, -40);
        EXPECT_EQ(slider->GetPos(), -40) << "typing moves the slider";
    });
}

TEST_F(DrumVelocityDialog, VelocitiesChangeWithinOneTo127ForTheNotesChosen)
{
    // Parse changes entry 0 alone. Bass note 35 loses its place on the staff, so no single box can
    // choose it, while the box for all notes still does.
    SongAssign().Parse("-38");  // position -3 stands for 38
    SongAssign().SetDirty(false);
    CMidiEvent* bass = AddNote(0, 35, 120);
    CMidiEvent* snare = AddNote(480, 38, 100);
    CMidiEvent* other = AddNote(960, 60, 5);
    // Sums are clamped, not wrapped: 120 + 20 gives 127, and 5 - 128 gives 1, because velocity 0
    // would mean a note-off. In the last case position 4 stands for 47, which no note here uses,
    // so only the snare goes from 100 to 90.
    struct Case {
        const char* name;
        int change;
        std::vector<int> boxes;  // staff positions ticked; none: all notes
        int bass, snare, other;
    } cases[] = {
        {"+20 on all", 20, {}, 127, 120, 25},
        {"-128 on all: no note becomes a note-off", -128, {}, 1, 1, 1},
        {"the box of -3 matches the note its negative entry stands for", 30, {-3}, 120, 127, 5},
        {"two boxes", -10, {-3, 4}, 120, 90, 5},
    };
    for (const Case& c : cases) {
        // The dialog changed these same events in the case before, so the velocities are put back
        // first.
        bass->SetB(120);
        snare->SetB(100);
        other->SetB(5);
        Run([&](CDialog& d) {
            if (!c.boxes.empty()) {
                Tick(d, V::IDC_ALL, false);
                for (int position : c.boxes)
                    Tick(d, BoxOf(position), true);
            }
            SetChange(d, c.change);
            d.SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(bass->GetB(), c.bass) << c.name;
        EXPECT_EQ(snare->GetB(), c.snare) << c.name;
        EXPECT_EQ(other->GetB(), c.other) << c.name;
    }
}

TEST_F(DrumVelocityDialog, EachApplyIsOneUndoStepAndOkAppliesOnceMore)
{
    CMidiEvent* note = AddNote(480, 36, 60);
    const std::vector<BYTE> original = SongBytes();
    // Cleared after the note was added, so that the flag checked below can only come from the
    // dialog.
    m_doc->SetModifiedFlag(FALSE);
    Run([&](CDialog& d) {
        SetChange(d, 10);
        // The change stays in the field after Apply and counts again each time: 60 to 70 to 80,
        // then OK makes it 90. That makes three undo steps.
        Click(d, V::IDC_APPLY);
        Click(d, V::IDC_APPLY);
        EXPECT_EQ(note->GetB(), 80);
        EXPECT_EQ(Steps(), 2);
        d.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(note->GetB(), 90);
    EXPECT_EQ(Steps(), 3);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(Hints(KIVHINT_EVENTS), (std::vector<int>{9, 9, 9}));
    ASSERT_TRUE(m_view.updates.back().hasTickRange);
    EXPECT_EQ(m_view.updates.back().tracks, (std::vector<int>{9}));
    // The hint's range must cover the whole note, from tick 480 to 480 + 120 = 600, or part of it
    // would not be redrawn.
    EXPECT_LE(m_view.updates.back().range.from, 480);
    EXPECT_GE(m_view.updates.back().range.to, 600) << "to the end of the note";

    const std::vector<BYTE> applied = SongBytes();
    // The song is compared byte for byte, so three undos must restore everything the steps touched
    // and not the velocity alone.
    for (int step = 0; step < 3; ++step)
        m_doc->DoUndo();
    EXPECT_EQ(SongBytes(), original);
    for (int step = 0; step < 3; ++step)
        m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), applied);
}

TEST_F(DrumVelocityDialog, AnApplyThatChangesNothingRecordsNothing)
{
    AddNote(0, 36, 127);
    m_doc->SetModifiedFlag(FALSE);
    // In the second case 127 + 10 is clamped back to 127. What counts is whether a velocity really
    // differs afterwards, not whether the change is 0. Apply and OK are both tried.
    struct Case {
        const char* name;
        int change;
    } cases[] = {{"no change", 0}, {"every velocity at the top already", 10}};
    for (const Case& c : cases) {
        Run([&](CDialog& d) {
            SetChange(d, c.change);
            Click(d, V::IDC_APPLY);
            d.SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(Steps(), 0) << c.name;
        EXPECT_FALSE(m_doc->IsModified()) << c.name;
        EXPECT_TRUE(Hints(KIVHINT_EVENTS).empty()) << c.name;
    }
}

// Only the start of a note counts. The one at 3839 sounds on past the range and is changed; the
// one at 1800 ends exactly at 1920 and is left alone.
TEST_F(DrumVelocityDialog, ASelectedRangeLimitsTheNotesToThoseStartingInIt)
{
    CMidiEvent* before = AddNote(1800, 36, 50);
    CMidiEvent* first = AddNote(1920, 36, 50);
    CMidiEvent* last = AddNote(3839, 36, 50);
    CMidiEvent* after = AddNote(3840, 36, 50);
    // Slots 1 and 2 hold the ends of the selected range; slot 0 is the song position. The end is
    // exclusive, so 3840 becomes a last tick of 3839.
    Song().SetPosition(1, 1920);
    Song().SetPosition(2, 3840);
    // Queued by hand, since the dialog object is needed after DoModal to ask for its range.
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        SetChange(d, 7);
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(IDOK);
    });
    V dialog(*m_doc);
    dialog.DoModal();
    EXPECT_EQ(dialog.GetFrom(), 1920);
    EXPECT_EQ(dialog.GetTo(), 3839) << "the range ends before the next bar";
    EXPECT_EQ(before->GetB(), 50);
    EXPECT_EQ(first->GetB(), 57);
    EXPECT_EQ(last->GetB(), 57);
    EXPECT_EQ(after->GetB(), 50);
}

}  // namespace
