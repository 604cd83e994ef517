// The time-signature dialog's lists and what OK may hand back, and the key dialog's fifteen
// radios with their preview.
#include "CButton.h"
#include "CComboBox.h"
#include "CDlgKey.h"
#include "CDlgTimeSignature.h"
#include "DialogFixture.h"
#include "WindowTestSupport.h"

#include <functional>

#include <QWidget>

namespace {

using K = CDlgKey;
using TS = CDlgTimeSignature;

// The dialogs are modal, so a test queues a script first, and the script runs inside DoModal.
// These helpers read the dialog's controls from within it.
class KeyAndTimeSignatureDialogs : public DialogFixture {
protected:
    // The cast is unchecked, so the id must be that of a combo box.
    static CComboBox* Combo(CDialog& d, UINT id) { return static_cast<CComboBox*>(d.GetDlgItem(int(id))); }
    // Without a selection there is no item text to ask for, so "(none)" stands in and the tables
    // can expect it like any other text.
    static CString Chosen(CDialog& d, UINT id)
    {
        CComboBox* combo = Combo(d, id);
        return combo->GetCurSel() == CB_ERR ? CString("(none)") : combo->GetLBText(combo->GetCurSel());
    }
    // Gives the id of the checked radio, or 0 when none is checked.
    static int Checked(CDialog& d) { return d.GetCheckedRadioButton(K::IDC_KEY_FIRST, K::IDC_KEY_LAST); }
    // The key signature as a number: sharps count up from 0, flats count down, so 3 is A major and
    // -3 is E flat major.
    static int PreviewKey(CDialog& d) { return dynamic_cast<CKeyNoteCtrl*>(d.GetDlgItem(K::IDC_PREVIEW))->GetKeySignature(); }
};

// The lists hold 1 to 24 and 2, 4, 8, 16. Item 23 is therefore 24 and item 3 is 16, while items 2
// and 1 give 3/4.
TEST_F(KeyAndTimeSignatureDialogs, TimeSignatureListsAndTheValuesOkReturns)
{
    struct Case {
        int numerator, denominator;
        const char* shownNumerator;
        const char* shownDenominator;
        int chooseNumerator, chooseDenominator;  // item indexes to choose before OK, -1: none
        bool ends;
        int resultNumerator, resultDenominator;
    } cases[] = {
        {6, 8, "6", "8", -1, -1, true, 6, 8},
        {4, 4, "4", "4", 23, 3, true, 24, 16},
        {1, 2, "1", "2", -1, -1, true, 1, 2},
        // No item for 30/3: OK waits until both are chosen.
        {30, 3, "(none)", "(none)", -1, -1, false, 30, 3},
        {30, 3, "(none)", "(none)", 2, 1, true, 3, 4},
    };
    for (const Case& c : cases) {
        bool ended = false;
        // The script captures by reference, which holds because DoModal runs it and returns within
        // the same turn of the loop.
        QueueDialogScript([&](CDialog& d) {
            EXPECT_EQ(Combo(d, TS::IDC_NUMERATOR)->GetCount(), 24);
            EXPECT_EQ(Combo(d, TS::IDC_DENOMINATOR)->GetCount(), 4);
            EXPECT_EQ(Chosen(d, TS::IDC_NUMERATOR), c.shownNumerator) << c.numerator;
            EXPECT_EQ(Chosen(d, TS::IDC_DENOMINATOR), c.shownDenominator) << c.denominator;
            if (c.chooseNumerator >= 0)
                Combo(d, TS::IDC_NUMERATOR)->SetCurSel(c.chooseNumerator);
            if (c.chooseDenominator >= 0)
                Combo(d, TS::IDC_DENOMINATOR)->SetCurSel(c.chooseDenominator);
            // OK may be refused. The modal result read straight afterwards tells whether it was
            // taken; in the 30/3 row without a choice it is not, and the members keep 30 and 3.
            d.SendMessage(WM_COMMAND, IDOK);
            ended = d.GetModalResult() == IDOK;
        });
        TS dialog;
        dialog.m_nNumerator = c.numerator;
        dialog.m_nDenominator = c.denominator;
        dialog.DoModal();
        EXPECT_EQ(ended, c.ends) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(dialog.m_nNumerator, c.resultNumerator);
        EXPECT_EQ(dialog.m_nDenominator, c.resultDenominator);
    }
}

// The script picks item 0, a numerator of 1, and sends no OK. The choice must stay in the combo
// box and not reach the member. The denominator was never set, so 4 is the dialog's default.
TEST_F(KeyAndTimeSignatureDialogs, CancelKeepsTheTimeSignatureGiven)
{
    QueueDialogScript([](CDialog& d) { Combo(d, TS::IDC_NUMERATOR)->SetCurSel(0); });
    TS dialog;
    dialog.m_nNumerator = 3;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nNumerator, 3);
    EXPECT_EQ(dialog.m_nDenominator, 4);
}

TEST_F(KeyAndTimeSignatureDialogs, EachKeyOpensOnItsRadioAndPreview)
{
    struct Case {
        int key;
        const char* text;
    } cases[] = {
        {0, "C/Am   &a"},    {1, "G/Em   &w"},     {4, "E/C#m   &t"},   {7, "C#/A#m   &i"},
        {-1, "F/Dm   &z"},   {-3, "Eb/Cm   &c"},   {-6, "Gb/Ebm   &n"}, {-7, "Cb/Abm   &m"},
    };
    for (const Case& c : cases) {
        QueueDialogScript([&](CDialog& d) {
            // Id 0 names no radio, so the script stops here before asking for its text.
            ASSERT_NE(Checked(d), 0) << c.key;
            EXPECT_EQ(d.GetDlgItemText(Checked(d)), c.text) << c.key;
            EXPECT_EQ(PreviewKey(d), c.key);
        });
        K dialog;
        dialog.SetKey(c.key);
        // The script only looks, so the dialog ends as cancelled and the key must come back as
        // given.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.GetKey(), c.key);
    }
}

// The key starts at -3 in minor, so both the change to 3 and the mode that stays can be told from
// the defaults.
TEST_F(KeyAndTimeSignatureDialogs, AClickChangesTheKeyAndKeepsTheMode)
{
    QueueDialogScript([](CDialog& d) {
        EXPECT_EQ(d.GetRadioGroup(K::IDC_KEY_FIRST).size(), 15u) << "one group";
        CWnd* radio = d.GetDlgItem(K::IDC_KEY_FIRST + 3);
        // A real mouse click near the radio's left edge, not a command, so the check mark and the
        // preview have to follow from the control's own handling.
        kiv::test::Click(radio, QPoint(6, radio->GetWidget()->height() / 2));
        EXPECT_EQ(d.GetDlgItemText(Checked(d)), "A/F#m   &r");
        EXPECT_EQ(PreviewKey(d), 3);
        d.SendMessage(WM_COMMAND, IDOK);
    });
    K dialog;
    dialog.SetKey(-3, true);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetKey(), 3);
    EXPECT_TRUE(dialog.IsMinor()) << "the dialog has no mode of its own to choose";
}

// Valid keys run from -7 to 7. For 9 no radio is checked and the preview falls back to 0, but OK
// must not write that 0 over the caller's value.
TEST_F(KeyAndTimeSignatureDialogs, AKeyOutsideTheFifteenChecksNothingAndComesBackUnchanged)
{
    QueueDialogScript([](CDialog& d) {
        EXPECT_EQ(Checked(d), 0);
        EXPECT_EQ(PreviewKey(d), 0);
        d.SendMessage(WM_COMMAND, IDOK);
    });
    K dialog;
    dialog.SetKey(9);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetKey(), 9);
    EXPECT_FALSE(dialog.IsMinor());
}

}  // namespace
