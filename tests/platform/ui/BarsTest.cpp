// Toolbars and panes of a frame: docking in one row, check groups, drop-down buttons, tool tips
// and prompts by the bar's style, hosted controls on their places, the saved layout, and the
// status bar's key indicators.
#include "CDockPaneBar.h"
#include "CModalRunner.h"
#include "CStatusBar.h"
#include "CStringTable.h"
#include "CToolBar.h"
#include "Desktop.h"
#include "KeyState.h"
#include "TestShell.h"
#include "UiResources.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolButton>


namespace kiv::test {
namespace {

// The three A commands must stay consecutive: BarFrame handles them as one range and works out
// their names from the distance to the first.
enum : UINT {
    IDR_BAR_A = 410, IDR_BAR_B = 411, ID_A1 = 32201, ID_A2 = 32202, ID_A3 = 32203, ID_B1 = 32211, ID_PLACE = 32212,
    ID_BAR_A = 0xE8A0, ID_BAR_B = 0xE8A1, ID_PANE = 230,
};
constexpr UINT kBarA[] = {ID_A1, ID_A2, ID_A3};
constexpr UINT kBarB[] = {ID_B1, ID_PLACE};
// One strip holds the images of a whole bar, each 16 wide: 48 for the three buttons of bar A, 32
// for the two entries of bar B.
constexpr const char* kSvg48 = R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="15"/>)";
constexpr const char* kSvg32 = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="15"/>)";
// The text before the line break is the status bar's prompt, the text after it the tool tip.
constexpr SStringEntry kStrings[] = {{ID_A1, "第一个按钮的说明\n第一"}, {ID_A2, "第二个按钮的说明\n第二"}};
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY;

// A main frame that owns the bars under test and writes down what they send it: commands go to the
// shared command log, drop-down requests into the two fields below. The tests compare these with
// what they clicked.
class BarFrame : public CTestMainFrame {
public:
    BarFrame()
    {
        HandleCommandRange(ID_A1, ID_A3, &BarFrame::OnA);
        HandleNotify(ID_BAR_A, TBN_DROPDOWN, &BarFrame::OnDropDown);
    }
    // ID_A3 gives 32203 - 32201 + 1, logged as "A3".
    void OnA(UINT id) { CommandLog().push_back(FormatString("A%u", id - ID_A1 + 1)); }
    void OnDropDown(NMHDR* hdr, LRESULT* result)
    {
        // The cast holds because this handler is registered for TBN_DROPDOWN only, whose header is
        // the first member of an NMTOOLBAR.
        auto* info = reinterpret_cast<NMTOOLBAR*>(hdr);
        m_dropped = info->iItem;
        m_droppedRect = info->rcButton;
        *result = TBDDRET_NODEFAULT;
    }
    int m_dropped = 0;
    CRect m_droppedRect;
    CToolBar m_barA;
    CToolBar m_barB;
    CDockPaneBar m_pane;
};

// Sends press and release straight to the widget, so neither the real pointer nor the window's
// place on the screen matters. On the release no button is held any more, as Qt reports it for a
// real click.
void ClickWidget(QWidget* widget, QPoint p)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(p), QPointF(widget->mapToGlobal(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    }
}

// Gives each test its own app object and a shown frame with two docked toolbars and a pane. Making
// the frame is a step of its own so that a test can destroy it and build another under the same
// app, as a restart would.
class Bars : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        RegisterTestResources();
        kiv::RegisterStrings(kStrings);
        // The bars find their buttons and images by resource ID, so these must be registered
        // before MakeFrame loads them.
        kiv::RegisterToolBar(IDR_BAR_A, SToolBarResource{kBarA, 16, 15, kSvg48});
        kiv::RegisterToolBar(IDR_BAR_B, SToolBarResource{kBarB, 16, 15, kSvg32});
        CommandLog().clear();
        CModalRunner::Get().Reset();
        m_app = std::make_unique<CTestApp>();
        // A layout saved under the name "BarTest" is stored in the section with "-Summary" added.
        // It is removed so that no earlier run's layout is found.
        m_app->DeleteProfileSection("BarTest-Summary");
        MakeFrame();
    }
    void TearDown() override
    {
        // MakeFrame sets the main window only after the frame was created, so after a failed
        // creation there is nothing to destroy here. The frame goes before the app it belongs to.
        if (m_app->m_pMainWnd)
            m_frame->DestroyWindow();
        m_app.reset();
        // The hooks apply to the whole process; left in place, they would feed made-up values to
        // the next test.
        kiv::SetWorkAreaHook(nullptr);
        kiv::SetKeyStateHook(nullptr);
        QCoreApplication::processEvents();
        // A dialog that came up without the test expecting it fails the test, even if all its own
        // checks passed.
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
    // Builds the frame from nothing, and in this order: the bars must exist and allow docking
    // before they are docked.
    void MakeFrame()
    {
        // A plain pointer: the fixture ends the frame through DestroyWindow and never deletes it.
        m_frame = new BarFrame;
        ASSERT_TRUE(m_frame->CreateAll());
        m_app->m_pMainWnd = m_frame;
        ASSERT_TRUE(m_frame->m_barA.CreateEx(m_frame, 0, kStyle, CRect(2, 2, 2, 2), ID_BAR_A));
        ASSERT_TRUE(m_frame->m_barA.LoadToolBar(IDR_BAR_A));
        ASSERT_TRUE(m_frame->m_barB.CreateEx(m_frame, 0, kStyle, CRect(2, 2, 2, 2), ID_BAR_B));
        ASSERT_TRUE(m_frame->m_barB.LoadToolBar(IDR_BAR_B));
        ASSERT_TRUE(m_frame->m_pane.Create("面板", m_frame, ID_PANE));
        m_frame->EnableDocking(CBRS_ALIGN_ANY);
        // The order of docking decides the order in the row: A at the left, B after it.
        for (CToolBar* bar : {&m_frame->m_barA, &m_frame->m_barB}) {
            bar->EnableDocking(CBRS_ALIGN_TOP);
            m_frame->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
        }
        m_frame->m_pane.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
        m_frame->DockControlBar(&m_frame->m_pane, AFX_IDW_DOCKBAR_LEFT);
        m_frame->MoveWindow(0, 0, 800, 500);
        m_frame->ShowWindow(SW_SHOW);
        // Lets Qt lay the window out; the tests read positions and look up buttons by them.
        QCoreApplication::processEvents();
    }
    QMainWindow* Window() const { return m_frame->GetMainWindow(); }
    // Finds the Qt widget at the centre of a button's rectangle. The result is null if no child
    // lies there, so callers check it before clicking.
    QWidget* ButtonOf(CToolBar& bar, UINT id)
    {
        CRect r;
        bar.GetItemRect(bar.CommandToIndex(id), &r);
        return bar.GetToolBarWidget()->childAt(r.CenterPoint().x, r.CenterPoint().y);
    }

    std::unique_ptr<CTestApp> m_app;
    BarFrame* m_frame = nullptr;
};

TEST_F(Bars, DockedBarsShareOneRowInOrderAndThePaneSitsAtTheLeft)
{
    QToolBar* a = m_frame->m_barA.GetToolBarWidget();
    QToolBar* b = m_frame->m_barB.GetToolBarWidget();
    EXPECT_EQ(Window()->toolBarArea(a), Qt::TopToolBarArea);
    EXPECT_EQ(Window()->toolBarArea(b), Qt::TopToolBarArea);
    // One row means the same height, rising x and no break before the second bar.
    EXPECT_EQ(a->y(), b->y());
    EXPECT_LT(a->x(), b->x());
    EXPECT_FALSE(Window()->toolBarBreak(b));
    EXPECT_EQ(Window()->dockWidgetArea(m_frame->m_pane.GetDockWidget()), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(m_frame->m_barA.IsFloating());
    // The last argument asks for no delay, so the visibility can be checked at once without
    // running the event loop.
    m_frame->ShowControlBar(&m_frame->m_barB, FALSE, FALSE);
    EXPECT_FALSE(m_frame->m_barB.IsWindowVisible());
    m_frame->ShowControlBar(&m_frame->m_barB, TRUE, FALSE);
    EXPECT_TRUE(m_frame->m_barB.IsWindowVisible());
}

TEST_F(Bars, ACheckGroupButtonChecksItselfAndUnchecksTheOthersOfItsGroup)
{
    CToolBar& bar = m_frame->m_barA;
    // SetButtonStyle replaces the whole style, so the check group flag is given again together
    // with the first button's checked state.
    for (UINT id : {ID_A1, ID_A2, ID_A3})
        bar.SetButtonStyle(bar.CommandToIndex(id), UINT(TBBS_CHECKGROUP) | (id == ID_A1 ? UINT(TBBS_CHECKED) : 0u));
    QWidget* third = ButtonOf(bar, ID_A3);
    ASSERT_NE(third, nullptr);
    ClickWidget(third, QPoint(5, 5));
    // The click also has to reach the frame as a command; changing the checked states alone is not
    // enough.
    EXPECT_EQ(CommandLog(), std::vector<CString>{"A3"});
    EXPECT_FALSE(bar.GetButtonStyle(bar.CommandToIndex(ID_A1)) & TBBS_CHECKED);
    EXPECT_TRUE(bar.GetButtonStyle(bar.CommandToIndex(ID_A3)) & TBBS_CHECKED);
}

TEST_F(Bars, ADropDownArrowAsksTheOwnerForItsMenu)
{
    CToolBar& bar = m_frame->m_barA;
    const int index = bar.CommandToIndex(ID_A2);
    // Adds to the present style rather than replacing it, so flags the button already has stay.
    bar.SetButtonStyle(index, bar.GetButtonStyle(index) | TBBS_DROPDOWN);
    QCoreApplication::processEvents();  // the bar lays its new button out
    // Looked up only after the style change, since a widget fetched earlier might no longer be the
    // one on the bar.
    auto* button = qobject_cast<QToolButton*>(ButtonOf(bar, ID_A2));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    // The arrow at the right edge; the rest of the button is the command.
    ClickWidget(button, QPoint(button->width() - 3, button->height() / 2));
    EXPECT_EQ(m_frame->m_dropped, int(ID_A2));
    CRect r;
    bar.GetItemRect(index, &r);
    // The owner gets the same rectangle the bar reports for the button, so it can place its menu
    // there. The arrow must not run the button's command as well.
    EXPECT_EQ(m_frame->m_droppedRect, r);
    EXPECT_TRUE(CommandLog().empty());
    ClickWidget(button, QPoint(4, button->height() / 2));
    EXPECT_EQ(CommandLog(), std::vector<CString>{"A2"});
}

TEST_F(Bars, TipsAndPromptsComeFromTheStringsWhileTheStyleAllowsThem)
{
    CToolBar& bar = m_frame->m_barA;
    auto* button = qobject_cast<QToolButton*>(ButtonOf(bar, ID_A1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->defaultAction()->toolTip(), QString("第一"));
    EXPECT_EQ(button->defaultAction()->statusTip(), QString("第一个按钮的说明"));
    // Sends the event Qt sends when the pointer enters an action, and returns what the status bar
    // then shows. Clearing first keeps the text of an earlier call from passing as a new prompt.
    auto promptShown = [&] {
        Window()->statusBar()->clearMessage();
        QStatusTipEvent e(button->defaultAction()->statusTip());
        QCoreApplication::sendEvent(button, &e);
        return Window()->statusBar()->currentMessage();
    };
    EXPECT_EQ(promptShown(), QString("第一个按钮的说明"));
    // Clears this one flag only. The action keeps its status tip, and yet the same event must now
    // leave the status bar empty.
    bar.SetBarStyle(bar.GetBarStyle() & ~DWORD(CBRS_FLYBY));
    EXPECT_EQ(promptShown(), QString());
}

TEST_F(Bars, AControlOnAPlaceMovesWithIt)
{
    CToolBar& bar = m_frame->m_barB;
    const int place = bar.CommandToIndex(ID_PLACE);
    // For a separator the last argument is its width, which reserves 90 pixels for the control.
    bar.SetButtonInfo(place, ID_PLACE, TBBS_SEPARATOR, 90);
    CRect r;
    bar.GetItemRect(place, &r);
    CWnd control;
    ASSERT_TRUE(control.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, &bar, ID_PLACE));
    // The first bar grows, pushing the second along the row.
    m_frame->m_barA.SetButtonInfo(0, ID_A1, TBBS_SEPARATOR, 200);
    // Two passes, since handling the first layout events can post further ones.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    CRect now;
    // The place is measured again because the earlier rectangle dates from before the bar was
    // pushed along.
    bar.GetItemRect(place, &now);
    QWidget* widget = control.GetWidget();
    EXPECT_EQ(widget->geometry(), QRect(now.left, now.top, now.Width(), now.Height()));
    EXPECT_EQ(now.Width(), 90);
    // The control is a local object, so its window is ended here, while the bar that is its parent
    // still exists.
    control.DestroyWindow();
}

TEST_F(Bars, TheLayoutComesBackAfterARestartAndFloatingBarsStayOnTheScreen)
{
    QToolBar* b = m_frame->m_barB.GetToolBarWidget();
    // Moves the bar through Qt itself, as dragging it would, so that saving has to read the real
    // layout.
    Window()->addToolBar(Qt::BottomToolBarArea, b);
    m_frame->ShowControlBar(&m_frame->m_pane, FALSE, FALSE);
    m_frame->SaveBarState("BarTest");
    // The app object, and with it the stored profile, outlives the frame; only the windows are
    // made anew.
    m_frame->DestroyWindow();
    QCoreApplication::processEvents();
    MakeFrame();
    EXPECT_EQ(Window()->toolBarArea(m_frame->m_barB.GetToolBarWidget()), Qt::TopToolBarArea);  // as made
    ASSERT_TRUE(m_frame->LoadBarState("BarTest"));
    EXPECT_EQ(Window()->toolBarArea(m_frame->m_barB.GetToolBarWidget()), Qt::BottomToolBarArea);
    EXPECT_FALSE(m_frame->m_pane.IsWindowVisible());

    // A bar left floating where no screen is any more comes back into the work area.
    QToolBar* a = m_frame->m_barA.GetToolBarWidget();
    // Turns the toolbar into a window of its own, as floating does. Changing the flags hides a
    // widget, hence the show below.
    a->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    a->move(5000, 4000);
    a->show();
    m_frame->SaveBarState("BarTest");
    // Set only after saving, so the stored position, 5000 by 4000, lies well outside the area used
    // for loading.
    kiv::SetWorkAreaHook([] { return CRect(0, 0, 1024, 700); });
    ASSERT_TRUE(m_frame->LoadBarState("BarTest"));
    // The limits apply only if the bar is still a window after loading; a docked bar has its
    // position inside the frame.
    if (a->isWindow()) {
        const QRect g = a->frameGeometry();
        EXPECT_LE(g.right(), 1024);
        EXPECT_LE(g.bottom(), 700);
        EXPECT_GE(g.left(), 0);
    }
    // Nothing stored, or something that is not a layout: nothing changes.
    EXPECT_FALSE(m_frame->LoadBarState("NoSuchBars"));
    const BYTE junk[] = {1, 2, 3};
    m_app->WriteProfileBinary("Junk-Summary", "State", junk, sizeof junk);
    EXPECT_FALSE(m_frame->LoadBarState("Junk"));
}

TEST_F(Bars, TheKeyIndicatorsShowWhileTheirLockIsOn)
{
    CStatusBar& status = m_frame->m_wndStatusBar;
    // Pane 0 is the separator, so Caps Lock is pane 1 and Num Lock pane 2 in the checks below.
    const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    ASSERT_TRUE(status.SetIndicators(indicators, 3));
    // As with GetKeyState, the lowest bit says that a lock is on, so only Caps Lock is on here.
    kiv::SetKeyStateHook([](int vk) { return SHORT(vk == VK_CAPITAL ? 1 : 0); });
    // The panes change during idle updates, which the test runs by hand after each change of the
    // hook.
    m_frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(status.GetPaneText(1), kiv::LoadResString(ID_INDICATOR_CAPS));
    EXPECT_EQ(status.GetPaneText(2), CString());
    // Switching the locks over shows that a pane is emptied when its lock goes off, not just
    // filled when it comes on.
    kiv::SetKeyStateHook([](int vk) { return SHORT(vk == VK_NUMLOCK ? 1 : 0); });
    m_frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(status.GetPaneText(1), CString());
    EXPECT_EQ(status.GetPaneText(2), kiv::LoadResString(ID_INDICATOR_NUM));
}

}  // namespace
}  // namespace kiv::test
