// The modeless property sheet and its pages: a page's window is made the first time it is shown,
// as a child of the sheet, which grows to hold it; the activation notices in order, with the
// vetoes of the page being left and the page arriving; a click on a tab; the tool window owned
// by its parent, closed by its close box and made anew; WM_ENABLE when a window's own state
// changes; Enter and Esc in a page end nothing, and keys of other windows are not the page's.
#include "CButton.h"
#include "CEdit.h"
#include "CPropertyPage.h"
#include "CPropertySheet.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

namespace kiv::test {
namespace {

using Log = std::vector<std::string>;

// A page that logs its notices as "<name>:<notice>" and answers the vetoes it is told to.
class CLoggingPage : public CPropertyPage {
public:
    CLoggingPage(UINT idd, const char* name, Log& log, int width) : CPropertyPage(idd, name), m_name(name), m_log(log)
    {
        RegisterTemplate(idd, [width](CDialog& d) {
            d.AddEdit(1001, "", 0, width);
            d.AddButton(1002, "按钮");
        });
        HandleMessage(WM_ENABLE, &CLoggingPage::OnEnable);
    }
    BOOL OnInitDialog() override
    {
        m_log.push_back(m_name + ":init");
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        m_log.push_back(m_name + ":setactive");
        return m_bAcceptActive;
    }
    BOOL OnKillActive() override
    {
        m_log.push_back(m_name + ":killactive");
        return m_bAllowLeave;
    }
    void OnDestroy() override
    {
        m_log.push_back(m_name + ":destroy");
        CPropertyPage::OnDestroy();
    }
    LRESULT OnEnable(WPARAM enable, LPARAM)
    {
        m_log.push_back(m_name + (enable ? ":enable" : ":disable"));
        return 0;
    }

    BOOL m_bAcceptActive = TRUE;
    BOOL m_bAllowLeave = TRUE;

private:
    std::string m_name;
    Log& m_log;
};

class PropertySheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_owner.Create(nullptr, "主窗口", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 400, 300), nullptr, 0));
        m_sheet.AddPage(&m_notes);
        m_sheet.AddPage(&m_chords);
        m_sheet.AddPage(&m_events);
    }
    void TearDown() override
    {
        m_sheet.DestroyWindow();
        m_owner.DestroyWindow();
    }
    void Make()
    {
        ASSERT_TRUE(m_sheet.Create(&m_owner, DWORD(-1), WS_EX_TOOLWINDOW));
        m_log.clear();
    }
    // Clicks the middle of the tab.
    void ClickTab(int index)
    {
        CRect r;
        ASSERT_TRUE(m_sheet.GetTabControl()->GetItemRect(index, &r));
        Click(m_sheet.GetTabControl(), QPoint(r.CenterPoint().x, r.CenterPoint().y));
    }

    Log m_log;
    CWnd m_owner;
    CLoggingPage m_notes{3101, "notes", m_log, 60};
    CLoggingPage m_chords{3102, "chords", m_log, 240};
    CLoggingPage m_events{3103, "events", m_log, 100};
    CPropertySheet m_sheet{"面板", nullptr, 1};
};

TEST_F(PropertySheet, MakesAPagesWindowTheFirstTimeItIsShownAndIsAsLargeAsItsLargestPageFromTheStart)
{
    ASSERT_TRUE(m_sheet.SetActivePage(0)) << "before the window: the page shown first";
    ASSERT_TRUE(m_sheet.Create(&m_owner, DWORD(-1), 0));
    EXPECT_EQ(m_log, (Log{"notes:init", "notes:setactive"})) << "only the page shown first is made";
    EXPECT_EQ(m_chords.m_hWnd, nullptr);
    EXPECT_EQ(m_events.m_hWnd, nullptr);
    EXPECT_EQ(m_notes.GetParent(), &m_sheet);
    EXPECT_EQ(m_sheet.GetTabControl()->GetItemCount(), 3);
    EXPECT_EQ(m_sheet.GetTabControl()->GetItemText(2), CString("events"));
    EXPECT_EQ(m_sheet.GetTabControl()->GetCurSel(), 0);
    EXPECT_FALSE(m_sheet.IsWindowVisible()) << "the caller shows it";
    EXPECT_GE(m_sheet.GetPageRect().Width(), 240) << "the chords' edit is the widest";

    CRect before;
    m_sheet.GetClientRect(&before);
    m_log.clear();
    ASSERT_TRUE(m_sheet.SetActivePage(1));
    EXPECT_EQ(m_log, (Log{"notes:killactive", "chords:init", "chords:setactive"}));
    EXPECT_EQ(m_sheet.GetActivePage(), &m_chords);
    EXPECT_EQ(m_sheet.GetPreviousIndex(), 0);
    EXPECT_EQ(m_sheet.GetTabControl()->GetCurSel(), 1);
    EXPECT_TRUE(m_chords.GetWidget()->isVisibleTo(m_sheet.GetWidget()));
    EXPECT_FALSE(m_notes.GetWidget()->isVisibleTo(m_sheet.GetWidget()));
    CRect after;
    m_sheet.GetClientRect(&after);
    EXPECT_EQ(after, before) << "the sheet had its size already";

    // Shown again: made once only.
    m_log.clear();
    ASSERT_TRUE(m_sheet.SetActivePage(&m_notes));
    EXPECT_EQ(m_log, (Log{"chords:killactive", "notes:setactive"}));
    ASSERT_TRUE(m_sheet.SetActivePage(&m_notes));
    EXPECT_EQ(m_log.size(), 2u) << "the page on show again: nothing";

    CRect notesPage;
    m_notes.GetClientRect(&notesPage);
    EXPECT_EQ(notesPage.Size(), m_sheet.GetPageRect().Size()) << "every page takes the page area";
}

TEST_F(PropertySheet, ThePageLeftAndThePageArrivingMayRefuse)
{
    Make();
    m_chords.m_bAllowLeave = FALSE;
    EXPECT_FALSE(m_sheet.SetActivePage(2));
    EXPECT_EQ(m_log, (Log{"chords:killactive"}));
    EXPECT_EQ(m_events.m_hWnd, nullptr) << "not made";
    ClickTab(0);
    EXPECT_EQ(m_sheet.GetActiveIndex(), 1);
    EXPECT_EQ(m_sheet.GetTabControl()->GetCurSel(), 1) << "the click is refused";

    m_chords.m_bAllowLeave = TRUE;
    m_events.m_bAcceptActive = FALSE;
    m_log.clear();
    EXPECT_FALSE(m_sheet.SetActivePage(2));
    EXPECT_EQ(m_log, (Log{"chords:killactive", "events:init", "events:setactive"}));
    EXPECT_EQ(m_sheet.GetActivePage(), &m_chords) << "the page before comes back";
    EXPECT_EQ(m_sheet.GetTabControl()->GetCurSel(), 1);
    EXPECT_TRUE(m_chords.GetWidget()->isVisibleTo(m_sheet.GetWidget()));
    EXPECT_FALSE(m_events.GetWidget()->isVisibleTo(m_sheet.GetWidget()));
}

TEST_F(PropertySheet, AClickOnATabShowsItsPage)
{
    Make();
    m_sheet.ShowWindow(SW_SHOW);
    ClickTab(2);
    EXPECT_EQ(m_log, (Log{"chords:killactive", "events:init", "events:setactive"}));
    EXPECT_EQ(m_sheet.GetActivePage(), &m_events);
    EXPECT_EQ(m_sheet.GetTabControl()->GetCurSel(), 2);
}

TEST_F(PropertySheet, IsAToolWindowOfItsOwnerThatItsCloseBoxDestroysAndThatIsMadeAnew)
{
    Make();
    QWidget* widget = m_sheet.GetWidget();
    EXPECT_TRUE(widget->isWindow());
    EXPECT_EQ(widget->parentWidget(), m_owner.GetWidget());
    EXPECT_TRUE(widget->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(m_sheet.GetWindowText(), CString("面板"));

    ASSERT_TRUE(m_sheet.SetActivePage(0));
    m_log.clear();
    m_sheet.SendMessage(WM_CLOSE);
    EXPECT_EQ(m_sheet.m_hWnd, nullptr);
    EXPECT_EQ(m_notes.m_hWnd, nullptr);
    EXPECT_EQ(m_chords.m_hWnd, nullptr);
    EXPECT_EQ(m_log, (Log{"chords:destroy", "notes:destroy"})) << "the pages that were made, in that order";

    m_log.clear();
    Make();
    EXPECT_EQ(m_sheet.GetActivePage(), &m_notes) << "the page last shown";
    EXPECT_NE(m_notes.m_hWnd, nullptr);
    EXPECT_EQ(m_chords.m_hWnd, nullptr) << "made again on its first showing";
}

TEST_F(PropertySheet, AWindowHearsWmEnableWhenItsOwnStateChanges)
{
    Make();
    m_chords.EnableWindow(FALSE);
    m_chords.EnableWindow(FALSE);
    EXPECT_EQ(m_log, (Log{"chords:disable"})) << "once, when it changes";
    EXPECT_FALSE(m_chords.GetDlgItem(1002)->IsWindowEnabled()) << "its controls take no input";
    m_chords.EnableWindow(TRUE);
    EXPECT_EQ(m_log, (Log{"chords:disable", "chords:enable"}));
    EXPECT_TRUE(m_chords.GetDlgItem(1002)->IsWindowEnabled());

    // A page disabled with the sheet keeps its own state: it hears nothing.
    m_log.clear();
    m_sheet.EnableWindow(FALSE);
    m_sheet.EnableWindow(TRUE);
    EXPECT_EQ(m_log, Log{});
}

TEST_F(PropertySheet, EnterAndEscInAPageEndNothingAndOtherWindowsKeysAreNotThePages)
{
    Make();
    m_sheet.ShowWindow(SW_SHOW);
    CWnd* edit = m_chords.GetDlgItem(1001);
    PressKey(edit, {Qt::Key_Escape});
    PressKey(edit, {Qt::Key_Return});
    EXPECT_NE(m_sheet.m_hWnd, nullptr);
    EXPECT_TRUE(m_chords.GetWidget()->isVisibleTo(m_sheet.GetWidget()));

    // A key of the owner handed to the page, as a sheet that sees the program's keys does.
    MSG msg{m_owner.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, {0, 0}};
    EXPECT_FALSE(m_chords.PreTranslateMessage(&msg));
    MSG own{edit->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, {0, 0}};
    EXPECT_TRUE(m_chords.PreTranslateMessage(&own));
}

}  // namespace
}  // namespace kiv::test
