/*
 * Exercises icon button, slider with spin, tab control and tooltip classes on real windows under
 * the fixture's main frame. User input is imitated by calling control methods or by sending Qt
 * mouse, key and help events straight to the widgets, so each effect is complete when the call
 * returns. The checks then read back state: live icon counts, edit text, selected tab, painted
 * pixels or the status bar pane. Dialog templates and strings are registered first, because the
 * dialogs are built from them by id.
 */
#include "AppFixture.h"

#include "CIconButton.h"
#include "CSliderAndSpinCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CStatusBar.h"
#include "CStringTable.h"
#include "CTabCtrlEx.h"
#include "CToolTipDlg.h"
#include "CToolTipStatic.h"

#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kiv::test {
namespace {

using SmallControls = AppFixture;

QImage Square(QRgb colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST_F(SmallControls, IconButtonOwnsItsIcon)
{
    // Counts are compared with this baseline, so icons that were alive before the test do not
    // matter.
    int before = LiveIconCount();
    {
        CIconButton button;
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_ICON, CRect(0, 0, 30, 30), m_frame, 2001));
        button.SetIcon(CreateIconFromImage(Square(0xFFFF0000)));
        button.SetIcon(CreateIconFromImage(Square(0xFF00FF00)));
        EXPECT_EQ(LiveIconCount(), before + 1);  // the replaced icon is gone
        HICON shown = button.GetIcon();
        // If the button treated its own icon as a replaced one and destroyed it, the count would
        // fall back to the baseline while the button still held the dead handle.
        button.SetIcon(shown);                    // the same icon again is kept
        EXPECT_EQ(LiveIconCount(), before + 1);
        // Destroying the window gives up the icon while the C++ object still lives. The check
        // after the scope shows that the destructor does not bring the count down a second time.
        button.DestroyWindow();
        EXPECT_EQ(LiveIconCount(), before);
        EXPECT_EQ(button.GetIcon(), nullptr);
    }
    EXPECT_EQ(LiveIconCount(), before);
}

class SliderDialog : public CDialog {
public:
    static constexpr UINT IDD = 210, IDC_EDIT = 1101, IDC_SPIN = 1102, IDC_SLIDER = 1103;
    SliderDialog() : CDialog(IDD) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The slider object is attached to its window before Init links it with the spin, sets the
        // range 0 to 127 and starts it at 100.
        m_slider.SubclassDlgItem(IDC_SLIDER, this);
        m_slider.Init(static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN)), 0, 127, 100, TRUE);
        return TRUE;
    }
    CSliderAndSpinCtrl m_slider;
};

TEST_F(SmallControls, SliderAndSpinStayInStep)
{
    // The template must be registered before DoModal builds the dialog from its id. The spin is
    // given the edit's id as its partner, which is why text typed into the edit later shows up in
    // the spin's position.
    CDialog::RegisterTemplate(SliderDialog::IDD, [](CDialog& d) {
        d.AddEdit(SliderDialog::IDC_EDIT);
        d.AddSpin(SliderDialog::IDC_SPIN, SliderDialog::IDC_EDIT);
        d.AddSlider(SliderDialog::IDC_SLIDER);
        d.AddOkCancel();
    });
    // Queued before DoModal, which does not return until the dialog ends. The callback runs while
    // the dialog is open and has to call EndDialog itself.
    CModalRunner::Get().QueueDialog([](CDialog& dialog) {
        auto& d = static_cast<SliderDialog&>(dialog);
        auto* spin = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(SliderDialog::IDC_SPIN));
        EXPECT_EQ(d.m_slider.GetPos(), 100);
        EXPECT_EQ(d.GetDlgItemText(SliderDialog::IDC_EDIT), "100");
        // Step moves the spin; SyncFromSpin then carries the new value to the slider, 100 to 101.
        spin->Step(+1);
        EXPECT_EQ(d.m_slider.SyncFromSpin(), 101);
        EXPECT_EQ(d.m_slider.GetPos(), 101);
        // The qualified call sets the position through the base class, as a drag would, and leaves
        // it to OnScrollSync to bring 7 to the edit.
        d.m_slider.CSliderCtrl::SetPos(7);  // the user drags the trackbar
        EXPECT_EQ(d.m_slider.OnScrollSync(SB_THUMBTRACK, 0, nullptr), 7);
        EXPECT_EQ(d.GetDlgItemText(SliderDialog::IDC_EDIT), "7");
        d.SetDlgItemText(SliderDialog::IDC_EDIT, "abc");  // bad text: the error word, the last position kept
        // The low word is the position and a high word other than zero reports the error, so 7
        // with an error reads 0x00010007. SyncFromSpin must still give 7 for it, not 65543.
        EXPECT_EQ(spin->GetPos(), DWORD(MAKELONG(7, 1)));
        EXPECT_EQ(d.m_slider.SyncFromSpin(), 7);
        d.SetDlgItemText(SliderDialog::IDC_EDIT, "500");  // outside the range
        EXPECT_NE(HIWORD(spin->GetPos()), 0);
        d.EndDialog(IDOK);
        return INT_PTR(IDOK);
    });
    SliderDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // A control with neither a window nor a spin answers 0 from both sync calls.
    CSliderAndSpinCtrl lone;
    EXPECT_EQ(lone.SyncFromSpin(), 0);
    EXPECT_EQ(lone.SyncFromSlider(), 0);
}

// A dialog hosting a tab control; it can refuse to leave its page and counts the changes.
class TabHost : public CDialog {
public:
    static constexpr UINT IDD = 220, IDC_TAB = 1201;
    TabHost() : CDialog(IDD)
    {
        HandleNotify(IDC_TAB, TCN_SELCHANGE, &TabHost::OnSelChange);
    }
    // A tab control asks here before its selection leaves a page. TRUE says the question was
    // answered, and a result other than 0 refuses. Other codes go on to the base class, which
    // reaches the handler registered for TCN_SELCHANGE.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (reinterpret_cast<NMHDR*>(lParam)->code == PSN_KILLACTIVE) {
            *result = m_refuseLeave;
            return TRUE;
        }
        return CDialog::OnNotify(wParam, lParam, result);
    }
    void OnSelChange(NMHDR*, LRESULT*) { ++m_changes; }
    LRESULT m_refuseLeave = 0;
    int m_changes = 0;
};

class TabCtrlEx : public SmallControls {
protected:
    // The tabs are inserted into the plain control before Install, so the tests also show that
    // existing items survive the takeover. The plain object stays owned by m_plain while m_tabs
    // takes its window.
    void SetUp() override
    {
        SmallControls::SetUp();
        ASSERT_TRUE(m_host.Create(TabHost::IDD, m_frame));
        CTabCtrl* plain = new CTabCtrl;  // as a dialog template makes it
        ASSERT_TRUE(plain->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 60), &m_host, TabHost::IDC_TAB));
        m_plain.reset(plain);
        for (const char* text : {"音符", "和弦", "事件", "其他"})
            plain->InsertItem(plain->GetItemCount(), text);
        ASSERT_TRUE(m_tabs.Install(plain));
        m_host.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        m_host.DestroyWindow();
        SmallControls::TearDown();
    }
    // Sent directly to the widget, so the tab control does not need the keyboard focus.
    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(m_tabs.GetWidget(), &press);
    }
    // A press at the centre of the tab with no release after it: the selection has to change on
    // the press.
    void Click(int index)
    {
        CRect r;
        m_tabs.GetItemRect(index, &r);
        QPointF p(r.CenterPoint().x, r.CenterPoint().y);
        QMouseEvent press(QEvent::MouseButtonPress, p, m_tabs.GetWidget()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_tabs.GetWidget(), &press);
    }
    TabHost m_host;
    std::unique_ptr<CTabCtrl> m_plain;
    CTabCtrlEx m_tabs;
};

TEST_F(TabCtrlEx, InstallTakesOverTheControlAndMakesItOwnerDrawn)
{
    EXPECT_EQ(CWnd::FromHandle(m_tabs.m_hWnd), &m_tabs);
    EXPECT_TRUE(m_tabs.GetStyle() & TCS_OWNERDRAWFIXED);
    EXPECT_EQ(m_tabs.GetItemCount(), 4);
}

TEST_F(TabCtrlEx, DisablingTheOnlyEnabledTabFails)
{
    ASSERT_TRUE(m_tabs.EnableTab(1, FALSE));
    ASSERT_TRUE(m_tabs.EnableTab(2, FALSE));
    ASSERT_TRUE(m_tabs.EnableTab(3, FALSE));
    // Tabs 1 to 3 are off, so tab 0 is the last one left. The call is refused and neither the
    // selection nor the tab's state changes.
    EXPECT_FALSE(m_tabs.EnableTab(0, FALSE));
    EXPECT_EQ(m_tabs.GetCurSel(), 0);
    EXPECT_TRUE(m_tabs.IsTabEnabled(0));
    // The place is the position in the list of disabled tabs, not the tab index: with 1, 2 and 3
    // disabled, tab 2 is at place 1.
    int place = -1;
    EXPECT_FALSE(m_tabs.IsTabEnabled(2, &place));
    EXPECT_EQ(place, 1);
    // An index past the four tabs counts as not enabled, and its state cannot be changed.
    EXPECT_FALSE(m_tabs.IsTabEnabled(9));
    EXPECT_FALSE(m_tabs.EnableTab(9, FALSE));
    EXPECT_TRUE(m_tabs.EnableTab(2, TRUE));
    EXPECT_EQ(m_tabs.GetDisabledTabs(), (std::vector<DWORD>{1, 3}));
}

TEST_F(TabCtrlEx, ClicksAndArrowsSkipDisabledTabs)
{
    m_tabs.EnableTab(1, FALSE);
    Click(1);
    EXPECT_EQ(m_tabs.GetCurSel(), 0);
    EXPECT_EQ(m_host.m_changes, 0);
    Key(Qt::Key_Right);  // past the disabled neighbour
    EXPECT_EQ(m_tabs.GetCurSel(), 2);
    EXPECT_EQ(m_host.m_changes, 1);
    Click(3);
    EXPECT_EQ(m_tabs.GetCurSel(), 3);
    m_tabs.EnableTab(0, FALSE);
    Key(Qt::Key_Right);  // from the last: wraps to the first enabled tab
    EXPECT_EQ(m_tabs.GetCurSel(), 2);
    Key(Qt::Key_Left);
    EXPECT_EQ(m_tabs.GetCurSel(), 3);  // back from 2 past the disabled 1 and 0, wrapping
    EXPECT_EQ(m_tabs.SetCurSel(1), -1);  // two tabs away and no wrap: refused
}

TEST_F(TabCtrlEx, APageThatRefusesToLeaveKeepsTheSelection)
{
    m_host.m_refuseLeave = 1;
    Click(2);
    Key(Qt::Key_Right);
    EXPECT_EQ(m_tabs.GetCurSel(), 0);
    // Disabling the selected tab succeeds even though the host refuses to let the selection move.
    EXPECT_TRUE(m_tabs.EnableTab(0, FALSE));  // disabled, but the selection stays
    EXPECT_EQ(m_tabs.GetCurSel(), 0);
    m_host.m_refuseLeave = 0;
    // Tab 1 is disabled first, so that the move from tab 0 has to pass over it and land on 2. The
    // single change counted at the end is this move; the refused ones sent no notification.
    EXPECT_TRUE(m_tabs.EnableTab(1, FALSE));
    EXPECT_TRUE(m_tabs.EnableTab(0, TRUE));
    EXPECT_TRUE(m_tabs.EnableTab(0, FALSE));  // selected: moves on to the next enabled tab
    EXPECT_EQ(m_tabs.GetCurSel(), 2);
    EXPECT_EQ(m_host.m_changes, 1);
}

TEST_F(TabCtrlEx, DisabledTabsDrawEngraved)
{
    m_tabs.EnableTab(2, FALSE);
    m_tabs.UpdateWindow();
    QImage* image = m_tabs.GetClientImage();
    // Counts the pixels of one colour inside a tab's rectangle. COLORREF keeps red in the lowest
    // byte and QRgb keeps blue there, so the bytes are swapped: RGB(1, 2, 3) is 0x030201 and is
    // compared as 0x010203. The alpha byte is masked off.
    auto count = [&](int index, COLORREF colour) {
        CRect r;
        m_tabs.GetItemRect(index, &r);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += (image->pixel(x, y) & 0xFFFFFFu) == QRgb((GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour));
        return n;
    };
    EXPECT_GT(count(2, RGB(255, 255, 255)), 0);  // the highlight copy
    EXPECT_EQ(count(1, GetSysColor(COLOR_GRAYTEXT)), 0);
}

class TipDialog : public CToolTipDlg {
public:
    static constexpr UINT IDD = 230, IDC_VOLUME = 3001, IDC_PLAIN = 3002;
    TipDialog(CWnd* parent) : CToolTipDlg(IDD, parent) {}
};

TEST_F(SmallControls, ToolTipDialogSplitsTheStringBetweenTipAndStatusBar)
{
    // The text before the line break is the tip and the text after it goes to the status bar. Each
    // string has the id of its control, which is how the dialog finds it.
    static constexpr SStringEntry kTips[] = {{TipDialog::IDC_VOLUME, "全局音量\n整首曲子的音量"}, {TipDialog::IDC_PLAIN, "无分行"}};
    kiv::RegisterStrings(kTips);
    CDialog::RegisterTemplate(TipDialog::IDD, [](CDialog& d) {
        d.AddSlider(TipDialog::IDC_VOLUME);
        d.AddStatic(TipDialog::IDC_PLAIN, "x");
        d.AddStatic(0, "no id");
    });
    TipDialog dialog(m_frame);
    ASSERT_TRUE(dialog.Create(TipDialog::IDD, m_frame));
    EXPECT_TRUE(dialog.ToolTipsEnabled());
    auto ask = [&](CWnd* tool) {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), tool->GetWidget()->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(tool->GetWidget(), &help);
    };
    ask(dialog.GetDlgItem(TipDialog::IDC_VOLUME));
    EXPECT_EQ(CToolTipDlg::s_strToolTip, "全局音量");
    EXPECT_EQ(CToolTipDlg::s_strStatus, "整首曲子的音量");
    EXPECT_EQ(m_frame->m_wndStatusBar.GetPaneText(0), "整首曲子的音量");
    ask(dialog.GetDlgItem(TipDialog::IDC_PLAIN));  // no break: the status part stays as it was
    EXPECT_EQ(CToolTipDlg::s_strToolTip, "无分行");
    EXPECT_EQ(CToolTipDlg::s_strStatus, "整首曲子的音量");

    NMTTDISPTEXT byId;
    byId.hdr.code = TTN_NEEDTEXT;
    LRESULT result = 0;
    EXPECT_FALSE(dialog.OnNotify(0, LPARAM(&byId), &result));  // not named by its window
    dialog.DestroyWindow();
}

TEST_F(SmallControls, ToolTipStaticMakesItsTipOnceAndReplacesTheText)
{
    CToolTipStatic label;
    ASSERT_TRUE(label.Create("音量", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), m_frame, 4001));
    // A null text must not create the tip window; the first real text does.
    label.SetToolTipText(nullptr);
    EXPECT_FALSE(label.GetToolTip().IsCreated());
    label.SetToolTipText("第一");
    EXPECT_TRUE(label.GetToolTip().IsCreated());
    label.SetToolTipText("第二");
    EXPECT_EQ(label.GetToolTip().GetToolText(&label), "第二");
}

}  // namespace
}  // namespace kiv::test
