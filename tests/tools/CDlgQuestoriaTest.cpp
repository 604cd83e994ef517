// The game-engine loop point: the note shown first, the choices from the setting, the measure's
// checks, and the setting written only by a valid OK.
#include "CButton.h"
#include "CDlgQuestoria.h"
#include "CGameLoopSetting.h"
#include "CSpinButtonCtrl.h"
#include "CStringTable.h"
#include "DialogFixture.h"
#include "WindowTestSupport.h"

namespace {

using namespace kiv::test;

// g_gameLoopSetting is a global that the dialog reads on opening and writes on a valid OK, so it
// is cleared on both sides of a test to keep one test's loop out of the next. Run opens a dialog
// that is local to it, which leaves its return value, the script and the global as the ways to
// observe the outcome.
class DlgQuestoria : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        g_gameLoopSetting.Clear();
    }
    void TearDown() override
    {
        g_gameLoopSetting.Clear();
        DialogFixture::TearDown();
    }
    // Runs the dialog with the script; the note is answered first.
    INT_PTR Run(std::function<void(CDialog&)> script)
    {
        // The note is a message box shown by DoModal before the dialog itself, so its answer has
        // to be waiting before DoModal starts.
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
        CModalRunner::Get().QueueDialog([script](CDialog& d) {
            script(d);
            return INT_PTR(IDCANCEL);
        });
        CDlgQuestoria dialog;
        return dialog.DoModal();
    }
    static CSpinButtonCtrl* Spin(CDialog& d) { return static_cast<CSpinButtonCtrl*>(d.GetDlgItem(CDlgQuestoria::IDC_MEASURE_SPIN)); }
    static bool MeasureEnabled(CDialog& d) { return d.GetDlgItem(CDlgQuestoria::IDC_MEASURE)->IsWindowEnabled(); }
};

TEST_F(DlgQuestoria, ANewSongShowsTheNoteThenNoLoopAndMeasureOne)
{
    // Filled from inside the script, when the dialog is already open. Reading the boxes after Run
    // could not tell whether the note came before the dialog or later.
    std::vector<CString> boxesBefore;
    EXPECT_EQ(Run([&](CDialog& d) {
                  boxesBefore = BoxTexts();
                  EXPECT_EQ(d.GetCheckedRadioButton(CDlgQuestoria::IDC_NO_LOOP, CDlgQuestoria::IDC_FROM_MEASURE),
                            int(CDlgQuestoria::IDC_NO_LOOP));
                  EXPECT_FALSE(MeasureEnabled(d));
                  EXPECT_EQ(Spin(d)->GetPos(), 1u);
                  int lower = 0, upper = 0;
                  Spin(d)->GetRange(lower, upper);
                  EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(1, 999));
                  d.SendMessage(WM_COMMAND, IDCANCEL);
              }),
              IDCANCEL);
    // An assertion that stops the test, because the next lines read element 0.
    ASSERT_EQ(boxesBefore.size(), 1u) << "the note comes before the dialog";
    EXPECT_EQ(boxesBefore[0], kiv::LoadResString(415));
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(g_gameLoopSetting.enabled, 0) << "Cancel sets nothing";
}

// The edit counts measures from 1 and the setting from 0, so "12" is stored as 11. The text is
// checked whatever radio is chosen: no loop with "5" still stores 4, and no loop with an empty
// edit is refused. A valid OK sets enabled to 1 even for no loop, which tells a choice made from
// none made.
TEST_F(DlgQuestoria, OkTakesAValidChoiceAndKeepsTheDialogForABadMeasure)
{
    struct Case {
        int radio;
        const char* measure;
        bool ends;
        int mode, measureAfter;  // when it ends
        DWORD spinAfter;         // when it stays
    } cases[] = {
        {CDlgQuestoria::IDC_FROM_MEASURE, "12", true, 2, 11, 0},
        {CDlgQuestoria::IDC_FROM_MEASURE, "999", true, 2, 998, 0},
        {CDlgQuestoria::IDC_WHOLE_SONG, "1", true, 1, 0, 0},
        {CDlgQuestoria::IDC_NO_LOOP, "5", true, 0, 4, 0},
        {CDlgQuestoria::IDC_FROM_MEASURE, "十二", false, 0, 0, 999},  // not a number
        {CDlgQuestoria::IDC_FROM_MEASURE, "1000", false, 0, 0, 999},
        {CDlgQuestoria::IDC_FROM_MEASURE, "0", false, 0, 0, 999},
        {CDlgQuestoria::IDC_NO_LOOP, "", false, 0, 0, 999},
    };
    for (const Case& c : cases) {
        // A valid row leaves enabled at 1, and the refused rows expect 0, so the setting starts
        // afresh for each row.
        g_gameLoopSetting.Clear();
        bool open = false;
        DWORD spin = 0;
        Run([&](CDialog& d) {
            Click(d.GetDlgItem(c.radio), QPoint(4, 4));
            EXPECT_EQ(MeasureEnabled(d), c.radio == CDlgQuestoria::IDC_FROM_MEASURE) << c.measure;
            d.SetDlgItemText(CDlgQuestoria::IDC_MEASURE, c.measure);
            d.SendMessage(WM_COMMAND, IDOK);
            // A modal result of -1 means that OK did not end the dialog. The spin is read at that
            // moment, where a refused text has put it on 999, even for "0" and the empty text;
            // Cancel then closes the dialog so that Run can return.
            open = d.GetModalResult() == -1;
            if (open) {
                spin = Spin(d)->GetPos();
                d.SendMessage(WM_COMMAND, IDCANCEL);
            }
        });
        EXPECT_EQ(open, !c.ends) << c.measure;
        if (c.ends) {
            EXPECT_EQ(g_gameLoopSetting.enabled, 1) << c.measure;
            EXPECT_EQ(g_gameLoopSetting.mode, c.mode) << c.measure;
            EXPECT_EQ(g_gameLoopSetting.measure, c.measureAfter) << c.measure;
        } else {
            EXPECT_EQ(spin, c.spinAfter) << c.measure;
            EXPECT_EQ(g_gameLoopSetting.enabled, 0) << c.measure;
        }
    }
}

TEST_F(DlgQuestoria, TheSettingOpensAsItWasAndCancelKeepsIt)
{
    // The stored 41 has to appear as 42, the reverse of what OK does.
    g_gameLoopSetting = {1, CGameLoopSetting::MODE_FROM_MEASURE, 41};
    Run([](CDialog& d) {
        EXPECT_EQ(d.GetCheckedRadioButton(CDlgQuestoria::IDC_NO_LOOP, CDlgQuestoria::IDC_FROM_MEASURE),
                  int(CDlgQuestoria::IDC_FROM_MEASURE));
        EXPECT_TRUE(MeasureEnabled(d));
        EXPECT_EQ(d.GetDlgItemText(CDlgQuestoria::IDC_MEASURE), "42");
        // The radio is changed before Cancel, so the unchanged mode afterwards proves that a click
        // alone does not reach the setting.
        Click(d.GetDlgItem(CDlgQuestoria::IDC_WHOLE_SONG), QPoint(4, 4));
        EXPECT_FALSE(MeasureEnabled(d));
        d.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(g_gameLoopSetting.mode, CGameLoopSetting::MODE_FROM_MEASURE);
    EXPECT_EQ(g_gameLoopSetting.measure, 41);

    // A mode the file brought that no choice shows: OK waits for a choice.
    g_gameLoopSetting = {1, 7, 0};
    Run([](CDialog& d) {
        // 0 means that no radio of the range is checked; the dialog does not fall back to no loop.
        EXPECT_EQ(d.GetCheckedRadioButton(CDlgQuestoria::IDC_NO_LOOP, CDlgQuestoria::IDC_FROM_MEASURE), 0);
        d.SendMessage(WM_COMMAND, IDOK);
        EXPECT_EQ(d.GetModalResult(), -1);
        d.SendMessage(WM_COMMAND, IDCANCEL);
    });
    // The refused OK must not have replaced the odd mode either.
    EXPECT_EQ(g_gameLoopSetting.mode, 7);
}

}  // namespace
