// The chord judgment's range choice, the chord input's target track and its choices kept for the
// run, the note-bar colours read from and written to the song, and the two-choice dialog.
#include "CButton.h"
#include "CComboBox.h"
#include "CDlgChordInput.h"
#include "CDlgChordJudgment.h"
#include "CDlgMidiWord.h"
#include "CDlgPianoRollColor.h"
#include "CKivSong.h"
#include "DialogFixture.h"
#include "WindowTestSupport.h"

#include <functional>

namespace {

using J = CDlgChordJudgment;
using I = CDlgChordInput;
using P = CDlgPianoRollColor;

// The chord input's choices and the judgment's selection flag are static and outlive their dialog
// objects, so they are reset before and after a test. A script is queued first and then runs
// inside DoModal; a script that does not send IDOK leaves the dialog to end with IDCANCEL.
class ChordAndColourDialogs : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        CDlgChordInput::ResetChoices();
        CDlgChordJudgment::SetHasSelection(false);
    }
    void TearDown() override
    {
        CDlgChordInput::ResetChoices();
        CDlgChordJudgment::SetHasSelection(false);
        DialogFixture::TearDown();
    }
    static void Press(CDialog& d, UINT id) { kiv::test::Click(d.GetDlgItem(int(id)), QPoint(4, 4)); }
    static CComboBox* Targets(CDialog& d) { return static_cast<CComboBox*>(d.GetDlgItem(I::IDC_TARGET_TRACK)); }
};

// The opener tells the class about the selection before the dialog is opened. Without one the
// range radio is disabled and the whole song is preselected; with one the range is preselected,
// and the whole song can still be chosen.
TEST_F(ChordAndColourDialogs, JudgmentOffersTheSelectedRangeOnlyWhenThereIsOne)
{
    struct Case {
        bool hasSelection;
        UINT click;  // 0: none
        int checkedAtOpening;
        bool rangeEnabled;
        int result;
    } cases[] = {
        {false, 0, J::IDC_WHOLE_SONG, false, J::RESULT_WHOLE_SONG},
        {true, 0, J::IDC_SELECTED_RANGE, true, J::RESULT_SELECTED_RANGE},
        {true, J::IDC_WHOLE_SONG, J::IDC_SELECTED_RANGE, true, J::RESULT_WHOLE_SONG},
    };
    for (const Case& c : cases) {
        J::SetHasSelection(c.hasSelection);
        QueueDialogScript([&](CDialog& d) {
            EXPECT_EQ(d.GetCheckedRadioButton(J::IDC_SELECTED_RANGE, J::IDC_WHOLE_SONG), c.checkedAtOpening);
            EXPECT_EQ(bool(d.GetDlgItem(J::IDC_SELECTED_RANGE)->IsWindowEnabled()), c.rangeEnabled);
            if (c.click)
                Press(d, c.click);
            d.SendMessage(WM_COMMAND, IDOK);
        });
        J dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nResult, c.result) << c.hasSelection << " " << c.click;
    }
}

// Leaving out TRACK10 makes list index and track id drift apart: up to TRACK9 they agree, but
// index 9 shows TRACK11, whose id is 10. The rows lie on both sides of the gap and at the two
// ends, so taking the index for the id fails on TRACK11 and TRACK16.
TEST_F(ChordAndColourDialogs, ChordInputOffersEveryTrackButTheDrumTrack)
{
    QueueDialogScript([](CDialog& d) {
        CComboBox* list = Targets(d);
        // Stops the script when the list has another length, as the lines below read it by fixed
        // index.
        ASSERT_EQ(list->GetCount(), 15);
        EXPECT_EQ(list->GetLBText(0), "TRACK1");
        EXPECT_EQ(list->GetLBText(8), "TRACK9");
        EXPECT_EQ(list->GetLBText(9), "TRACK11");
        EXPECT_EQ(list->FindStringExact(-1, "TRACK10"), CB_ERR);
        EXPECT_EQ(list->GetLBText(list->GetCurSel()), "TRACK16") << "a run starts with the sixteenth track";
        EXPECT_FALSE(d.IsDlgButtonChecked(I::IDC_SAVE_CHORD_TONES));
        EXPECT_FALSE(list->IsWindowEnabled());
    });
    I().DoModal();

    struct Case {
        const char* item;
        int trackId;
    } cases[] = {{"TRACK1", 0}, {"TRACK9", 8}, {"TRACK11", 10}, {"TRACK16", 15}};
    for (const Case& c : cases) {
        QueueDialogScript([&](CDialog& d) {
            // The list is found by name, so the test does not depend on the index arithmetic it
            // checks. The chord-tones box is not ticked here, and OK still takes the target.
            Targets(d)->SetCurSel(Targets(d)->FindStringExact(-1, c.item));
            d.SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(I().DoModal(), IDOK);
        EXPECT_EQ(I::GetTargetTrackId(), c.trackId) << c.item;
        // This is a new dialog object, so the item it shows can come only from the static choice.
        QueueDialogScript([&](CDialog& d) { EXPECT_EQ(Targets(d)->GetLBText(Targets(d)->GetCurSel()), c.item) << "opening again"; });
        I().DoModal();
    }
}

// The two choices are stored at different moments: the tick box at once, the target on OK. Index 2
// is selected here and then lost with the Cancel, which leaves id 15, while the tick stays for the
// next dialog.
TEST_F(ChordAndColourDialogs, TickingChordTonesLastsEvenWhenCancelled)
{
    QueueDialogScript([](CDialog& d) {
        Targets(d)->SetCurSel(2);
        Press(d, I::IDC_SAVE_CHORD_TONES);
        EXPECT_TRUE(Targets(d)->IsWindowEnabled());
    });
    EXPECT_EQ(I().DoModal(), IDCANCEL);
    EXPECT_TRUE(I::IsSavingChordTones());
    EXPECT_EQ(I::GetTargetTrackId(), 15) << "the target is taken only on OK";
    QueueDialogScript([](CDialog& d) {
        EXPECT_TRUE(d.IsDlgButtonChecked(I::IDC_SAVE_CHORD_TONES));
        EXPECT_TRUE(Targets(d)->IsWindowEnabled());
        EXPECT_EQ(Targets(d)->GetLBText(Targets(d)->GetCurSel()), "TRACK16");
        // Without a target OK waits.
        Targets(d)->SetCurSel(-1);
        d.SendMessage(WM_COMMAND, IDOK);
        EXPECT_EQ(d.GetModalResult(), -1);
        // Unticking is stored at once too, and survives the Cancel that follows.
        Press(d, I::IDC_SAVE_CHORD_TONES);
        EXPECT_FALSE(Targets(d)->IsWindowEnabled());
    });
    EXPECT_EQ(I().DoModal(), IDCANCEL);
    EXPECT_FALSE(I::IsSavingChordTones());
}

// LoadFrom, DoModal and ApplyTo are the opener's sequence, and ApplyTo tells whether the song was
// changed. The shown columns are offsets from the first radio of a group. A colour without a
// radio, such as RGB(1, 2, 3), shows the fallback at offset 2, so a plain OK replaces it with red
// and counts as a change.
TEST_F(ChordAndColourDialogs, NoteBarColoursComeFromTheSongAndGoBackOnlyWhenChanged)
{
    const COLORREF orange = RGB(255, 130, 66), red = RGB(255, 0, 0), aqua = RGB(0, 255, 255), blue = RGB(0, 0, 255);
    struct Case {
        const char* name;
        COLORREF note, drum;  // the song's before
        int noteShown, drumShown;
        UINT clickNote, clickDrum;  // 0: none
        bool changed;
        COLORREF noteAfter, drumAfter;
    } cases[] = {
        {"a new song's colours, kept", CKivSong::kDefaultNoteColor, CKivSong::kDefaultDrumNoteColor, 0, 1, 0, 0, false,
         CKivSong::kDefaultNoteColor, orange},
        {"only the drum colour changes", CKivSong::kDefaultNoteColor, orange, 0, 1, 0, P::IDC_DRUM_FIRST + 3, true,
         CKivSong::kDefaultNoteColor, blue},
        {"colours outside the table show red and aqua, and OK writes those", RGB(1, 2, 3), RGB(4, 5, 6), 2, 5, 0, 0, true,
         red, aqua},
        {"the drum colour may equal the other", blue, aqua, 3, 5, P::IDC_NOTE_FIRST + 5, 0, true, aqua, aqua},
    };
    for (const Case& c : cases) {
        CKivSong song;
        song.SetNoteColor(c.note);
        song.SetDrumNoteColor(c.drum);
        P dialog;
        dialog.LoadFrom(song);
        QueueDialogScript([&](CDialog& d) {
            EXPECT_EQ(d.GetCheckedRadioButton(P::IDC_NOTE_FIRST, P::IDC_NOTE_LAST), int(P::IDC_NOTE_FIRST) + c.noteShown) << c.name;
            EXPECT_EQ(d.GetCheckedRadioButton(P::IDC_DRUM_FIRST, P::IDC_DRUM_LAST), int(P::IDC_DRUM_FIRST) + c.drumShown) << c.name;
            for (UINT click : {c.clickNote, c.clickDrum})
                if (click)
                    Press(d, click);
            d.SendMessage(WM_COMMAND, IDOK);
        });
        // ApplyTo belongs to an accepted dialog only, so the test stops here if OK did not end it.
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.ApplyTo(song), c.changed) << c.name;
        EXPECT_EQ(song.GetNoteColor(), c.noteAfter) << c.name;
        EXPECT_EQ(song.GetDrumNoteColor(), c.drumAfter) << c.name;
    }
}

// m_nChoice holds the control id of the checked radio and not an index from 0, so callers compare
// it with IDC_FIRST and IDC_SECOND.
TEST_F(ChordAndColourDialogs, TheTwoChoiceDialogAnswersTheRadioChecked)
{
    for (UINT click : {0u, UINT(CDlgMidiWord::IDC_SECOND)}) {
        QueueDialogScript([&](CDialog& d) {
            EXPECT_TRUE(d.IsDlgButtonChecked(CDlgMidiWord::IDC_FIRST));
            if (click)
                Press(d, click);
            d.SendMessage(WM_COMMAND, IDOK);
        });
        CDlgMidiWord dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nChoice, click ? int(click) : int(CDlgMidiWord::IDC_FIRST));
    }
}

}  // namespace
