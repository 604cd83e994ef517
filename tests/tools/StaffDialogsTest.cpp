// The staff setup of a track (the choices to clefs and back, the drum staff, the TAB group made
// and taken apart, the history emptied) and the TAB staff's orientation.
#include "CButton.h"
#include "CComboBox.h"
#include "CDlgStaffSetup.h"
#include "CDlgTabStaff.h"
#include "CKivCmdStack.h"
#include "CMidiTrack.h"
#include "CStUndoRegister.h"
#include "DocumentFixture.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "RecordingView.h"
#include "WindowTestSupport.h"

#include <functional>

namespace {

using namespace kiv::test;
using S = CDlgStaffSetup;

// Runs the staff setup and TAB orientation dialogs by script on a new song, then checks what they
// leave in the tracks, the song, the undo history, the recording view and the frame. A script has
// to be queued before DoModal, because it plays while that call is running and makes its own
// checks on the open controls. RunStaffSetup does this for the staff setup, while the orientation
// test queues its scripts itself. The view and the frame collect calls over a whole test, so a
// test that compares exact lists clears them first.
class StaffDialogs : public DocumentFixture {
protected:
    // The view joins after NewSong and so hears nothing of the song's creation. The frame is there
    // earlier, so its calls are cleared; otherwise the tests that expect an empty or exact call
    // list would count the setup's own.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        m_doc->AddView(&m_view);
        m_frame.calls.clear();
    }
    // The document was given the address of m_view, so the view is taken out before the base class
    // tears the document down. The check on the modal runner here applies to each test of the
    // fixture.
    void TearDown() override
    {
        m_doc->RemoveView(&m_view);
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        DocumentFixture::TearDown();
    }
    CMidiTrack* Track(int id) { return static_cast<CMidiTrack*>(m_doc->GetTrack(id)); }
    // Opens the staff setup on the track and runs the script; the dialog's result.
    INT_PTR RunStaffSetup(int trackId, std::function<void(CDialog&)> script, int* trackAfter = nullptr)
    {
        CModalRunner::Get().QueueDialog([script](CDialog& d) {
            script(d);
            // A modal result of -1 means the script left the dialog open, so it is cancelled here.
            // A script that sent IDOK keeps that result: the IDCANCEL returned below does not
            // replace it, as the staff choice test shows by expecting IDOK.
            if (d.GetModalResult() == -1)
                d.SendMessage(WM_COMMAND, IDCANCEL);
            return INT_PTR(IDCANCEL);
        });
        CDlgStaffSetup dialog(*m_doc);
        dialog.SetTrack(trackId);
        INT_PTR result = dialog.DoModal();
        // Read after the dialog has closed, so the caller learns which track the dialog ended on,
        // which need not be the one it was opened with.
        if (trackAfter)
            *trackAfter = dialog.GetTrack();
        return result;
    }
    // Searches the ids from IDC_GRAND_STAFF to IDC_DRUM, so the staff radios must keep their ids
    // inside that range. The result is 0 when none of them is checked.
    static int StaffRadio(CDialog& d) { return d.GetCheckedRadioButton(S::IDC_GRAND_STAFF, S::IDC_DRUM); }
    static void Press(CDialog& d, int id) { Click(d.GetDlgItem(id), QPoint(4, 4)); }
    // The register object is built before the rename and lives until the function returns, so it
    // spans the edit. One call adds one entry to the undo stack, and the edit is on track 0
    // whichever track a test sets up.
    void AddUndoStep()
    {
        CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 0, 0, Track(0));
        Track(0)->SetName("改过");
    }

    RecordingView m_view;
};

// What each staff choice writes, and which choice a track so written opens with.
struct SStaffRow {
    int radio;
    // A secondClef of -1 stands for a staff without a second clef.
    int firstClef, secondClef, staffMode, kind;
};
// Bass and drum both write clef 3 with mode 0, so only the track's kind tells them apart on
// opening again. The other rows share track 3 and run in this order: treble, coming after the
// grand staff, also proves that the second clef goes from 3 back to -1.
const SStaffRow kStaffRows[] = {
    {S::IDC_GRAND_STAFF, 0, 3, 1, TK_MIDI}, {S::IDC_TREBLE, 0, -1, 0, TK_MIDI}, {S::IDC_BASS, 3, -1, 0, TK_MIDI},
    {S::IDC_MEZZO_SOPRANO, 9, -1, 0, TK_MIDI}, {S::IDC_ALTO, 10, -1, 0, TK_MIDI}, {S::IDC_TENOR, 12, -1, 0, TK_MIDI},
    {S::IDC_DRUM, 3, -1, 0, TK_DRUM},
};

TEST_F(StaffDialogs, EachStaffChoiceWritesItsClefsAndOpensAgainOnThem)
{
    for (const SStaffRow& row : kStaffRows) {
        // The drum choice is enabled on the drum track only, so its row needs that track.
        const int id = row.radio == S::IDC_DRUM ? S::kDrumTrackId : 3;
        EXPECT_EQ(RunStaffSetup(id, [&](CDialog& d) {
                      Press(d, row.radio);
                      d.SendMessage(WM_COMMAND, IDOK);
                  }),
                  IDOK)
            << row.radio;
        CMidiTrack* track = Track(id);
        EXPECT_EQ(track->GetClef(0).GetCode(), row.firstClef) << row.radio;
        EXPECT_EQ(track->GetClef(1).GetCode(), row.secondClef) << row.radio;
        EXPECT_EQ(track->GetStaffMode(), row.staffMode) << row.radio;
        EXPECT_EQ(track->GetKind(), row.kind) << row.radio;
        // This script only reads, so the helper cancels and the track stays as the row wrote it.
        RunStaffSetup(id, [&](CDialog& d) { EXPECT_EQ(StaffRadio(d), row.radio) << "opening again"; });
    }
}

// A first clef between two named codes opens on the higher one: 5 lies between bass 3 and
// mezzo-soprano 9 and opens as mezzo-soprano, 11 opens as tenor 12, and 13 lies past the last and
// checks nothing. The second clef decides on the grand staff: 2 with 8 still opens as one, but 0
// with 9 opens as treble.
TEST_F(StaffDialogs, ClefsThatNoChoiceNamesOpenOnTheNextOneUp)
{
    struct Case {
        int firstClef, secondClef;
        int radio;  // 0: none
    } cases[] = {
        {1, -1, S::IDC_BASS},  {2, 8, S::IDC_GRAND_STAFF}, {5, -1, S::IDC_MEZZO_SOPRANO}, {11, -1, S::IDC_TENOR},
        {-1, -1, S::IDC_TREBLE}, {13, -1, 0}, {0, 9, S::IDC_TREBLE},
    };
    for (const Case& c : cases) {
        // The codes are written straight into the track, since no choice in the dialog produces
        // these pairs.
        Track(2)->ModifyClef(0).SetCode(c.firstClef);
        Track(2)->ModifyClef(1).SetCode(c.secondClef);
        RunStaffSetup(2, [&](CDialog& d) { EXPECT_EQ(StaffRadio(d), c.radio) << c.firstClef << "/" << c.secondClef; });
    }
}

TEST_F(StaffDialogs, OctaveSignsBothWays)
{
    struct Case {
        // The stored sign runs against the name: up is -1 and down is 1. The case without a sign
        // comes last so that it has a shift of 1 to clear.
        int radio, shift;
    } cases[] = {{S::IDC_OCTAVE_UP, -1}, {S::IDC_OCTAVE_DOWN, 1}, {S::IDC_OCTAVE_NONE, 0}};
    for (const Case& c : cases) {
        RunStaffSetup(4, [&](CDialog& d) {
            Press(d, c.radio);
            d.SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(Track(4)->GetStaffOption(), c.shift);
        RunStaffSetup(4, [&](CDialog& d) { EXPECT_EQ(d.GetCheckedRadioButton(S::IDC_OCTAVE_NONE, S::IDC_OCTAVE_DOWN), c.radio); });
    }
}

TEST_F(StaffDialogs, TheTrackListAndTheDrumStaffOfTheDrumTrackOnly)
{
    RunStaffSetup(0, [](CDialog& d) {
        auto* combo = static_cast<CComboBox*>(d.GetDlgItem(S::IDC_TRACK));
        EXPECT_EQ(combo->GetCount(), 16) << "the song's MIDI tracks, none of its special ones";
        // The label counts from 1 where the track id counts from 0.
        EXPECT_EQ(combo->GetLBText(0), "Tr1:音轨 1");
        EXPECT_EQ(combo->GetCurSel(), 0);
        EXPECT_FALSE(d.GetDlgItem(S::IDC_DRUM)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(S::IDC_APPLY)->IsWindowEnabled());
        combo->SetCurSel(9);
        // SetCurSel does not notify the parent, so the selection message that a user's pick would
        // cause is sent by hand. Without it the dialog would not react to the new track.
        d.SendMessage(WM_COMMAND, MAKELONG(S::IDC_TRACK, CBN_SELCHANGE), LPARAM(combo->m_hWnd));
        EXPECT_TRUE(d.GetDlgItem(S::IDC_DRUM)->IsWindowEnabled());
        EXPECT_EQ(StaffRadio(d), int(S::IDC_BASS)) << "a new song's tenth track has a bass clef";
    });
    // For these tracks the list index equals the track id.
    RunStaffSetup(12, [](CDialog& d) {
        EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(S::IDC_TRACK))->GetCurSel(), 12);
    });
}

TEST_F(StaffDialogs, ApplyEmptiesTheHistoryEachTimeAndTheDocumentStaysModified)
{
    AddUndoStep();
    ASSERT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
    int trackAfter = -1;
    EXPECT_EQ(RunStaffSetup(5,
                            [&](CDialog& d) {
                                Press(d, S::IDC_BASS);
                                EXPECT_TRUE(d.GetDlgItem(S::IDC_APPLY)->IsWindowEnabled());
                                Press(d, S::IDC_APPLY);
                                EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);
                                EXPECT_FALSE(d.GetDlgItem(S::IDC_APPLY)->IsWindowEnabled());
                                // A new step goes in between the two applies. Without it the
                                // second check for an empty history would pass even if the second
                                // Apply left the history alone.
                                AddUndoStep();
                                Press(d, S::IDC_OCTAVE_UP);
                                Press(d, S::IDC_APPLY);
                                EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);
                            },
                            &trackAfter),
              IDCANCEL);
    // The variable started at -1, so 5 can only have come from the dialog. The run ended in
    // IDCANCEL, yet the clef and the octave shift below remain: cancelling does not take back what
    // Apply wrote.
    EXPECT_EQ(trackAfter, 5);
    EXPECT_EQ(Track(5)->GetClef(0).GetCode(), 3);
    EXPECT_EQ(Track(5)->GetStaffOption(), -1);
    // The history is empty at this point, so its depth cannot show that the document has changed;
    // the flags must.
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(m_doc->GetSavedModified());
    std::vector<int> staffHints;
    for (const RecordingView::Update& u : m_view.updates)
        if (u.code == KIVHINT_STAFF_LAYOUT)
            staffHints.push_back(u.track);
    // One layout hint for each Apply, both naming track 5. Closing the dialog adds none.
    EXPECT_EQ(staffHints, (std::vector<int>{5, 5}));
    EXPECT_EQ(m_frame.CountOf("RefreshTrackList"), 2);
    EXPECT_EQ(m_frame.CountOf("RelayoutMixer"), 2);

    // An edit and its undo later bring the history back to its bottom: still modified.
    AddUndoStep();
    m_doc->DoUndo();
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(StaffDialogs, CancelChangesNothing)
{
    // The entry gives the history something to lose, and the flag is cleared afterwards because
    // the edit itself would leave the document modified. A dialog that wrote on Cancel would then
    // show in either check.
    AddUndoStep();
    m_doc->SetModifiedFlag(FALSE);
    RunStaffSetup(1, [](CDialog& d) {
        Press(d, S::IDC_ALTO);
        Press(d, S::IDC_TAB_GROUP);
    });
    EXPECT_EQ(Track(1)->GetClef(0).GetCode(), 0);
    EXPECT_EQ(Track(1)->GetKind(), TK_MIDI);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_TRUE(m_frame.calls.empty());
}

TEST_F(StaffDialogs, ATabGroupIsMadeAndTakenApartWithTheGuitarTool)
{
    m_frame.keyboardToolOpen = true;
    RunStaffSetup(0, [](CDialog& d) {
        // A group takes the chosen track and the five after it, here ids 0 to 5. Of the 16 tracks
        // only ids 12 to 15 follow id 11, one too few, which is why the box is disabled there at
        // the end of the test.
        EXPECT_TRUE(d.GetDlgItem(S::IDC_TAB_GROUP)->IsWindowEnabled()) << "five ordinary tracks follow";
        EXPECT_FALSE(d.IsDlgButtonChecked(S::IDC_TAB_GROUP));
        Press(d, S::IDC_TAB_GROUP);
        d.SendMessage(WM_COMMAND, IDOK);
    });
    for (int id = 0; id < 6; ++id)
        EXPECT_EQ(Track(id)->GetKind(), TK_TAB_STRING) << id;
    // The first track past the group must stay untouched.
    EXPECT_EQ(Track(6)->GetKind(), TK_MIDI);
    EXPECT_TRUE(Song().IsTabEnabled());
    EXPECT_EQ(Song().GetTabFirstTrackId(), 0);
    EXPECT_EQ(m_frame.calls, (std::vector<std::string>{"RefreshTrackList", "CloseKeyboardTool", "OpenGuitarTool"}));

    // Opened on the TAB staff itself: its first string track.
    m_frame.calls.clear();
    RunStaffSetup(STI_TAB, [](CDialog& d) {
        EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(S::IDC_TRACK))->GetCurSel(), 0);
        EXPECT_TRUE(d.IsDlgButtonChecked(S::IDC_TAB_GROUP));
        EXPECT_TRUE(d.GetDlgItem(S::IDC_TAB_GROUP)->IsWindowEnabled());
        // The box is checked on opening, so this press clears it and OK takes the group apart.
        Press(d, S::IDC_TAB_GROUP);
        d.SendMessage(WM_COMMAND, IDOK);
    });
    for (int id = 0; id < 6; ++id)
        EXPECT_EQ(Track(id)->GetKind(), TK_MIDI) << id;
    EXPECT_FALSE(Song().IsTabEnabled());
    EXPECT_EQ(m_frame.calls, (std::vector<std::string>{"RefreshTrackList", "CloseGuitarTool"}));

    // Too few ordinary tracks follow the twelfth: it cannot start a group.
    RunStaffSetup(11, [](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(S::IDC_TAB_GROUP)->IsWindowEnabled()); });
}

TEST_F(StaffDialogs, AnotherTracksStaffLeavesTheTabGroupAlone)
{
    ASSERT_TRUE(CanGroupTracks(Song(), Track(0)));
    // The group is made directly in the song, so this test does not depend on the dialog's own way
    // of making one.
    MakeTrackGroup(Song(), Track(0), true);
    // The drum track becomes a drum staff and then a treble staff again: the group stays.
    for (int radio : {int(S::IDC_DRUM), int(S::IDC_TREBLE)})
        RunStaffSetup(S::kDrumTrackId, [radio](CDialog& d) {
            Press(d, radio);
            d.SendMessage(WM_COMMAND, IDOK);
        });
    EXPECT_EQ(Track(S::kDrumTrackId)->GetKind(), TK_MIDI);
    EXPECT_TRUE(Song().IsTabEnabled());
    for (int id = 0; id < 6; ++id)
        EXPECT_EQ(Track(id)->GetKind(), TK_TAB_STRING) << id;
    // A string track of the group keeps its place in it whatever staff is chosen with the box on.
    RunStaffSetup(0, [](CDialog& d) {
        // The TAB box is already on for a track of the group and is left on, so the group
        // outweighs the grand staff choice.
        Press(d, S::IDC_GRAND_STAFF);
        d.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(Track(0)->GetKind(), TK_TAB_STRING);
    EXPECT_EQ(Song().GetTabFirstTrackId(), 0);
}

TEST_F(StaffDialogs, TabOrientationOpensFromTheSongAndTellsTheViews)
{
    struct Case {
        int position;  // the song's
        int checked;
        // 0 stands for no press: the dialog is confirmed as it opened.
        int click;
        int hint;
    } cases[] = {
        {CKivSong::kTabAbove, CDlgTabStaff::IDC_FIRST_STRING_UP, 0, 0},
        {CKivSong::kTabBelow, CDlgTabStaff::IDC_FIRST_STRING_DOWN, 0, 1},
        {CKivSong::kTabAbove, CDlgTabStaff::IDC_FIRST_STRING_UP, CDlgTabStaff::IDC_FIRST_STRING_DOWN, 1},
    };
    for (const Case& c : cases) {
        m_view.updates.clear();
        Song().SetTabPosition(c.position);
        // The script captures the case by reference, which holds because DoModal below plays it
        // within the same pass of the loop.
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            EXPECT_EQ(d.GetCheckedRadioButton(CDlgTabStaff::IDC_FIRST_STRING_UP, CDlgTabStaff::IDC_FIRST_STRING_DOWN), c.checked);
            if (c.click)
                Press(d, c.click);
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(IDOK);
        });
        CDlgTabStaff dialog(m_doc.get());
        EXPECT_EQ(dialog.DoModal(), IDOK);
        ASSERT_EQ(m_view.updates.size(), 1u);
        EXPECT_EQ(m_view.updates[0].code, KIVHINT_TAB_POSITION);
        // The orientation travels in the update's track value: 0 for first string up, 1 for down.
        // In the third case the song says above, the press selects down, and the hint is 1 while
        // the song's own position stays above.
        EXPECT_EQ(m_view.updates[0].track, c.hint);
        EXPECT_EQ(Song().GetTabPosition(), c.position) << "the score view stores it";
    }
    m_view.updates.clear();
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        EXPECT_EQ(d.GetCheckedRadioButton(CDlgTabStaff::IDC_FIRST_STRING_UP, CDlgTabStaff::IDC_FIRST_STRING_DOWN),
                  int(CDlgTabStaff::IDC_FIRST_STRING_UP));
        d.SendMessage(WM_COMMAND, IDCANCEL);
        return INT_PTR(IDCANCEL);
    });
    // Without a document there is no song to read, and the dialog opens with the first string up.
    CDlgTabStaff withoutDocument(nullptr);
    EXPECT_EQ(withoutDocument.DoModal(), IDCANCEL);
    EXPECT_TRUE(m_view.updates.empty());
}

}  // namespace
