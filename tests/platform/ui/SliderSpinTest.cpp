// Trackbars, horizontal and vertical, with their scroll codes; up-down controls with the arrow
// keys of their buddy, the step notice, wrapping and acceleration.
#include "CEdit.h"
#include "CSliderCtrl.h"
#include "CSpinButtonCtrl.h"
#include "NoticeDialog.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QSlider>
#include <QToolButton>

namespace kiv::test {
namespace {

enum : UINT {
    IDD_RANGES = 340, IDC_ACROSS = 1301, IDC_DOWN = 1302, IDC_BUDDY = 1303, IDC_SPIN = 1304,
    IDC_WRAP_BUDDY = 1305, IDC_WRAP_SPIN = 1306,
};
using Notice = CNoticeDialog::Notice;

// Each edit goes in before its spin, since AddSpin names the buddy by an id that must already
// stand for a control. The two trackbars differ only in TBS_VERT, so any difference in their
// notices comes from the direction.
void BuildRanges(CDialog& d)
{
    d.AddSlider(IDC_ACROSS, 0, 120);
    d.AddSlider(IDC_DOWN, TBS_VERT, 120);
    d.NewRow();
    d.AddEdit(IDC_BUDDY);
    d.AddSpin(IDC_SPIN, IDC_BUDDY);
    d.AddEdit(IDC_WRAP_BUDDY);
    // These styles are given in full in place of AddSpin's default: the buddy shows the number and
    // the position wraps, but the arrow keys are left out, which the wrapping test relies on.
    d.AddSpin(IDC_WRAP_SPIN, IDC_WRAP_BUDDY, DWORD(UDS_SETBUDDYINT) | UDS_WRAP);
}

// Opens the dialog afresh for each test, with both trackbars at 50 of 0 to 100 and the spins at 10
// of 1 to 999 and 4 of 1 to 4. The expected numbers in the tests are counted from these positions.
class SliderSpin : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_dialog.Open());
        for (UINT id : {IDC_ACROSS, IDC_DOWN}) {
            Slider(id)->SetRange(0, 100);
            Slider(id)->SetPos(50);
            Slider(id)->SetPageSize(10);
        }
        Spin(IDC_SPIN)->SetRange(1, 999);
        Spin(IDC_SPIN)->SetPos(10);
        Spin(IDC_WRAP_SPIN)->SetRange(1, 4);
        // Four is the upper end of the range, so the first step up already has to wrap.
        Spin(IDC_WRAP_SPIN)->SetPos(4);
        // The hook holds this fixture's address and hands out m_now, so a key's holding time is
        // what the test writes there and no test has to wait.
        CSpinButtonCtrl::SetClockHook([this] { return m_now; });
    }
    void TearDown() override
    {
        // The hook outlives the fixture unless it is cleared here; a later spin would then read
        // m_now of an object that is gone.
        CSpinButtonCtrl::SetClockHook({});
        m_dialog.DestroyWindow();
    }
    // The cast is unchecked: the id must be that of a trackbar, as in Spin() below it must be that
    // of an up-down control.
    CSliderCtrl* Slider(UINT id) { return static_cast<CSliderCtrl*>(m_dialog.GetDlgItem(int(id))); }
    CSpinButtonCtrl* Spin(UINT id) { return static_cast<CSpinButtonCtrl*>(m_dialog.GetDlgItem(int(id))); }
    CNoticeDialog m_dialog{IDD_RANGES, BuildRanges};
    // Stands still until a test changes it. Times held are counted from here, so 1000 + 2000 means
    // two seconds.
    DWORD m_now = 1000;
};

// Each case sends one key from position 50 and expects two notices, the code of the move and then
// TB_ENDTRACK, both already carrying the new position. Page keys move by the page size: 50 + 10 =
// 60 and 50 - 10 = 40.
TEST_F(SliderSpin, TrackbarsTellTheirCodesHorizontalOrVertical)
{
    struct Case {
        UINT id;
        int key;
        UINT message;
        std::vector<int> codes;
        int pos;
    } cases[] = {
        {IDC_ACROSS, Qt::Key_Right, WM_HSCROLL, {TB_LINEDOWN, TB_ENDTRACK}, 51},
        {IDC_ACROSS, Qt::Key_Left, WM_HSCROLL, {TB_LINEUP, TB_ENDTRACK}, 49},
        {IDC_ACROSS, Qt::Key_PageDown, WM_HSCROLL, {TB_PAGEDOWN, TB_ENDTRACK}, 60},
        {IDC_ACROSS, Qt::Key_Home, WM_HSCROLL, {TB_TOP, TB_ENDTRACK}, 0},
        {IDC_ACROSS, Qt::Key_End, WM_HSCROLL, {TB_BOTTOM, TB_ENDTRACK}, 100},
        // A vertical trackbar has its minimum at the top: Up moves towards it.
        {IDC_DOWN, Qt::Key_Up, WM_VSCROLL, {TB_LINEUP, TB_ENDTRACK}, 49},
        {IDC_DOWN, Qt::Key_Down, WM_VSCROLL, {TB_LINEDOWN, TB_ENDTRACK}, 51},
        {IDC_DOWN, Qt::Key_PageUp, WM_VSCROLL, {TB_PAGEUP, TB_ENDTRACK}, 40},
    };
    for (const Case& c : cases) {
        // Back to the middle, so that no case depends on the one before. Setting the position
        // sends no notice, or it would show up among the codes taken below.
        Slider(c.id)->SetPos(50);
        PressKey(Slider(c.id), {c.key});
        // Taking the notices also removes them; the check for an empty list after the loop depends
        // on that.
        std::vector<Notice> heard = m_dialog.Take(c.id);
        std::vector<int> codes;
        for (const Notice& n : heard) {
            codes.push_back(n.code);
            EXPECT_EQ(n.message, c.message) << c.key;
            EXPECT_EQ(n.value, c.pos) << c.key;
        }
        EXPECT_EQ(codes, c.codes) << c.key;
        EXPECT_EQ(Slider(c.id)->GetPos(), c.pos) << c.key;
    }
    Slider(IDC_DOWN)->SetPos(0);  // the program's positions are not told
    EXPECT_TRUE(m_dialog.Take(IDC_DOWN).empty());
    // The thumb at the top of a vertical trackbar is its minimum.
    auto* slider = static_cast<QSlider*>(Slider(IDC_DOWN)->GetWidget());
    EXPECT_TRUE(slider->invertedAppearance());
}

// Walks one spin through its whole range of answers, each part going on from the position the last
// one left: 10, 11, 10, 9, then 109, 999 and 998.
TEST_F(SliderSpin, ArrowKeysInTheBuddyStepAndTheParentMayRefuseOrChangeAStep)
{
    CWnd* buddy = m_dialog.GetDlgItem(IDC_BUDDY);
    PressKey(buddy, {Qt::Key_Up});
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), "11");
    PressKey(buddy, {Qt::Key_Down});
    PressKey(buddy, {Qt::Key_Down});
    // The position is in the low word; the high word is the error flag, which is checked further
    // down.
    EXPECT_EQ(LOWORD(Spin(IDC_SPIN)->GetPos()), 9);
    std::vector<Notice> heard = m_dialog.Take(IDC_SPIN);
    // Three steps with two notices each. UDN_DELTAPOS comes first with the old position and the
    // step, then WM_VSCROLL with the new position, so the even entries are the questions and the
    // odd ones the results.
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[0], (Notice{WM_NOTIFY, IDC_SPIN, int(UDN_DELTAPOS), 10, 1}));
    EXPECT_EQ(heard[1], (Notice{WM_VSCROLL, IDC_SPIN, int(SB_THUMBPOSITION), 11, 0}));
    // The third step starts from 10, after 10 + 1 = 11 and 11 - 1 = 10, and goes down by one.
    EXPECT_EQ(heard[4], (Notice{WM_NOTIFY, IDC_SPIN, int(UDN_DELTAPOS), 10, -1}));

    // A non-zero answer to UDN_DELTAPOS refuses the step, so the text stays at 9.
    m_dialog.m_deltaAnswer = 1;
    Spin(IDC_SPIN)->Step(+1);
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), "9") << "refused";
    m_dialog.m_deltaAnswer = 0;
    // The parent writes its own step into the notice: 9 + 100 = 109 instead of 10.
    m_dialog.m_deltaOverride = 100;
    Spin(IDC_SPIN)->Step(+1);
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), "109") << "the parent's step is taken";
    // Zero leaves the control's step as it is; the last step of this test moves by its plain -1
    // again.
    m_dialog.m_deltaOverride = 0;
    Spin(IDC_SPIN)->SetPos(999);
    Spin(IDC_SPIN)->Step(+1);
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), "999") << "stops at the end";

    // Text that is no number in range: the error word, and the step goes on from the last good
    // position.
    m_dialog.SetDlgItemText(IDC_BUDDY, "12x");
    EXPECT_EQ(Spin(IDC_SPIN)->GetPos(), DWORD(MAKELONG(999, 1)));
    // Counts from 999, the last good position, and not from the 12 that the text begins with.
    Spin(IDC_SPIN)->Step(-1);
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), "998");
}

TEST_F(SliderSpin, WrappingGoesOnFromTheOtherEnd)
{
    // From 4, the upper end, up to 1; the step down after it goes from 1 back to 4.
    Spin(IDC_WRAP_SPIN)->Step(+1);
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_WRAP_BUDDY), "1");
    Spin(IDC_WRAP_SPIN)->Step(-1);
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_WRAP_BUDDY), "4");
    // Without UDS_ARROWKEYS the buddy keeps its keys.
    PressKey(m_dialog.GetDlgItem(IDC_WRAP_BUDDY), {Qt::Key_Up});
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_WRAP_BUDDY), "4");
}

TEST_F(SliderSpin, HoldingAKeyAcceleratesByTheTimeHeld)
{
    CWnd* buddy = m_dialog.GetDlgItem(IDC_BUDDY);
    // The times lie on both sides of each threshold: at 1999 ms the step is still 1, at exactly
    // 2000 ms it is 5, and from 5000 ms it is 20. The positions run 12, 13, 18, 23, 43, 63.
    struct Case {
        DWORD heldMs;  // since the key went down
        int step;
    } cases[] = {{0, 1}, {1999, 1}, {2000, 5}, {4999, 5}, {5000, 20}, {60000, 20}};
    PressKey(buddy, {Qt::Key_Up});  // goes down at 1000 ms
    int expected = 11;
    for (const Case& c : cases) {
        m_now = 1000 + c.heldMs;
        // The last field marks the press as an auto-repeat, which carries on the hold begun above;
        // a plain press would start the time again.
        SendKey(buddy->GetWidget(), QEvent::KeyPress, {Qt::Key_Up, Qt::NoModifier, {}, 0, true});
        expected += c.step;
        EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), CString(std::to_string(expected))) << c.heldMs;
    }
    // A new press starts again at one; the table is the owner's to change.
    const UDACCEL table[] = {{1, 50}, {0, 2}};
    Spin(IDC_SPIN)->SetAccel(2, table);
    ASSERT_EQ(Spin(IDC_SPIN)->GetAccel().size(), 2u);
    EXPECT_EQ(Spin(IDC_SPIN)->GetAccel()[0].nSec, 0u);
    Spin(IDC_SPIN)->SetPos(10);
    // The step for a fresh press is now 2, so 10 becomes 8.
    PressKey(buddy, {Qt::Key_Down});
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), "8");
    // One second held reaches the entry with step 50: 8 - 50 is below the range, so the position
    // stops at 1.
    m_now += 1000;
    SendKey(buddy->GetWidget(), QEvent::KeyPress, {Qt::Key_Down, Qt::NoModifier, {}, 0, true});
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), "1") << "clamped at the range's end";
    // A table with no entries is refused.
    EXPECT_FALSE(Spin(IDC_SPIN)->SetAccel(0, table));
}

TEST_F(SliderSpin, AClickOnAnArrowIsOneStep)
{
    auto arrows = Spin(IDC_SPIN)->GetWidget()->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The first button found is the up arrow and the second the down arrow, so the position goes
    // 10, 11, 10, 9.
    arrows[0]->click();
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), "11");
    arrows[1]->click();
    arrows[1]->click();
    EXPECT_EQ(m_dialog.GetDlgItemText(IDC_BUDDY), "9");
}

}  // namespace
}  // namespace kiv::test
