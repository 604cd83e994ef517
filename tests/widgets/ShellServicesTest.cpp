/*
 * Runs the shell helpers against the fixture's application and main frame: message boxes, stored
 * window placements, toolbar state and the progress bar inside the status bar. Placement tests
 * write a record to the profile, call the restoring code, then compare the window's rectangle with
 * the stored one. The progress bar tests measure it against the first status pane, so pending
 * layout has to be processed before any rectangle is read. Profile and frame are shared state,
 * which is why tests put back or delete what they change.
 */
#include "AppFixture.h"

#include "CMDIChildWnd.h"
#include "CProgressBar.h"
#include "CStringTable.h"
#include "CWindowPlacementSaver.h"
#include "ShellUtils.h"
#include "WindowPlacement.h"

#include <QFontMetrics>
#include <QWidget>

#include <cstring>

namespace kiv::test {
namespace {

using ShellServices = AppFixture;

TEST_F(ShellServices, MessageBoxByIdUsesTheMainWindowOrThePlainBox)
{
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    MessageBoxById(408);
    // Without a main window the message takes the other route, visible below as plain MB_OK
    // instead of the exclamation icon.
    m_app->m_pMainWnd = nullptr;
    MessageBoxById(408);
    // Put back before the first ASSERT, which could leave the test with the pointer still null.
    m_app->m_pMainWnd = m_frame;
    const auto& shown = CModalRunner::Get().MessageBoxesShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "小节数超过了 999。无法进行此项操作。");
    EXPECT_EQ(shown[0].type, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(shown[0].caption, "KivTest");
    EXPECT_EQ(shown[1].type, UINT(MB_OK));
}

TEST_F(ShellServices, MainStatusBarAndSmallHelpers)
{
    EXPECT_EQ(GetMainStatusBar(), &m_frame->m_wndStatusBar);
    // Only the three colour bytes are inverted (12 to ED, 34 to CB, 56 to A9); the top byte comes
    // out as zero.
    EXPECT_EQ(InvertColor(0xFF123456), 0x00EDCBA9u);
    EXPECT_EQ(GetAppExeName(), "test_widgets");
}

// Sets just the show command and the rectangle. The length comes from the structure's own initial
// value, and it matters, since a record with a wrong length is refused.
WINDOWPLACEMENT Placement(CRect normal, UINT show)
{
    WINDOWPLACEMENT wp;
    wp.showCmd = show;
    wp.rcNormalPosition = normal;
    return wp;
}

TEST_F(ShellServices, ChildFramePlacementIsRestoredOnlyInsideTheWorkArea)
{
    CRect work = GetWorkArea();
    ASSERT_FALSE(work.IsRectEmpty());
    struct Case {
        const char* name;
        CRect stored;
        // Holds for two checks: the answer of Restore, and whether the window ends up at the
        // stored rectangle.
        bool applied;
    } cases[] = {
        {"inside", CRect(10, 20, 210, 170), true},
        {"reaching out on the right", CRect(work.right - 50, 20, work.right + 150, 170), false},
        {"on a monitor that is gone", CRect(work.right + 100, 0, work.right + 300, 150), false},
        {"empty", CRect(30, 30, 30, 30), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WritePlacement("Frame:Score", Placement(c.stored, SW_SHOWNORMAL))) << c.name;
        m_app->OnFileNew();
        CMDIChildWnd* child = m_frame->MDIGetActive();
        ASSERT_NE(child, nullptr);
        // Differs from every stored rectangle, so a match afterwards can only come from Restore.
        child->MoveWindow(5, 5, 100, 80);
        CWindowPlacementSaver saver("Frame:Score");
        EXPECT_EQ(bool(saver.Restore(child, m_frame, nullptr)), c.applied) << c.name;
        WINDOWPLACEMENT now;
        child->GetWindowPlacement(&now);
        EXPECT_EQ(CRect(now.rcNormalPosition) == c.stored, c.applied) << c.name;
        child->DestroyWindow();
    }
}

TEST_F(ShellServices, PlacementSaverRefusesBadRecordsAndSkipsReadingAfterASave)
{
    m_app->OnFileNew();
    CMDIChildWnd* child = m_frame->MDIGetActive();
    // Ten bytes are too few for a placement record, which takes 44.
    const BYTE shortRecord[10] = {};
    m_app->WriteProfileBinary("Frame:Piano", "WindowPlacement", shortRecord, sizeof shortRecord);
    CWindowPlacementSaver saver("Frame:Piano");
    EXPECT_FALSE(saver.Restore(child, m_frame, nullptr));
    WINDOWPLACEMENT badLength = Placement(CRect(10, 10, 100, 100), SW_SHOWNORMAL);
    // Here the record has its full size but claims 40 bytes, and that alone is enough to refuse
    // it.
    badLength.length = 40;
    WritePlacement("Frame:Piano", badLength);
    EXPECT_FALSE(saver.Restore(child, m_frame, nullptr));
    EXPECT_FALSE(saver.Restore(nullptr, m_frame, nullptr));

    child->MoveWindow(12, 14, 220, 160);
    // The stored record is still the bad one, so nothing is applied, but the saver now knows the
    // window that Save, which takes no argument, has to record.
    saver.Restore(child, m_frame, nullptr);  // binds the window
    saver.Save();
    WINDOWPLACEMENT stored;
    ASSERT_TRUE(ReadPlacement("Frame:Piano", stored));
    // MoveWindow takes a width and height, the record holds edges: 12 + 220 = 232 and 14 + 160 =
    // 174.
    EXPECT_EQ(CRect(stored.rcNormalPosition), CRect(12, 14, 232, 174));
    // A decoy: if Restore read the profile again, the window would jump to this rectangle instead
    // of staying at (40, 40).
    WritePlacement("Frame:Piano", Placement(CRect(0, 0, 50, 50), SW_SHOWNORMAL));
    child->MoveWindow(40, 40, 100, 100);
    EXPECT_TRUE(saver.Restore(child, m_frame, nullptr));  // after a save nothing is read
    WINDOWPLACEMENT now;
    child->GetWindowPlacement(&now);
    EXPECT_EQ(CRect(now.rcNormalPosition), CRect(40, 40, 140, 140));
}

TEST_F(ShellServices, MainWindowPlacementAnswersTheShowCommand)
{
    m_app->DeleteProfileSection("WindowState-Summary");
    EXPECT_FALSE(HasMainWindowPlacement());
    // With no record at all the answer is to start maximized.
    EXPECT_EQ(RestoreMainWindowPlacement(m_frame), SW_SHOWMAXIMIZED);

    WritePlacement("WindowState-Summary", Placement(CRect(30, 40, 530, 440), SW_SHOWNORMAL));
    EXPECT_TRUE(HasMainWindowPlacement());
    EXPECT_EQ(RestoreMainWindowPlacement(m_frame), SW_SHOWNORMAL);
    CRect r;
    m_frame->GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(30, 40));

    WritePlacement("WindowState-Summary", Placement(CRect(30, 40, 530, 440), SW_SHOWMAXIMIZED));
    EXPECT_EQ(RestoreMainWindowPlacement(m_frame), SW_SHOWMAXIMIZED);
    const BYTE odd[12] = {};
    m_app->WriteProfileBinary("WindowState-Summary", "WindowPlacement", odd, sizeof odd);
    m_frame->MoveWindow(0, 0, 640, 400);
    // A record that exists but is damaged differs from a missing one: the answer is a normal
    // window, and the frame stays where it was.
    EXPECT_EQ(RestoreMainWindowPlacement(m_frame), SW_SHOWNORMAL);
    m_frame->GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));

    SaveMainWindowPlacement(m_frame);
    WINDOWPLACEMENT saved;
    ASSERT_TRUE(ReadPlacement("WindowState-Summary", saved));
    // Saving replaces the damaged 12-byte record with a complete one.
    EXPECT_EQ(saved.length, 44u);
    EXPECT_EQ(CRect(saved.rcNormalPosition).TopLeft(), CPoint(0, 0));
}

// The count is the settings file's word, whatever a damaged file holds: a vast one deletes the
// sections that are there without counting up to it (a start that went through 2^31 sections
// would never show its window), a negative one none.
TEST_F(ShellServices, ResetBarStateDeletesTheSummaryAndEachBar)
{
    for (int bars : {2, 2147483647, -1}) {
        SCOPED_TRACE(bars);
        m_app->WriteProfileInt("KIVSUITE_TOOLBAR-Summary", "Bars", bars);
        for (int bar = 0; bar < 3; ++bar)
            m_app->WriteProfileInt(FormatString("KIVSUITE_TOOLBAR-Bar%d", bar), "Visible", 1);
        ResetBarState("KIVSUITE_TOOLBAR");
        // Reading with -1 as the default tells a deleted entry from one that is still there.
        EXPECT_EQ(m_app->GetProfileInt("KIVSUITE_TOOLBAR-Summary", "Bars", -1), UINT(-1));
        for (int bar = 0; bar < 3; ++bar)
            EXPECT_EQ(m_app->GetProfileInt(FormatString("KIVSUITE_TOOLBAR-Bar%d", bar), "Visible", -1),
                      bar < bars ? UINT(-1) : 1u)
                << bar;
    }
    // The round with -1 deletes no bar, so all three sections are still there after the loop.
    for (int bar = 0; bar < 3; ++bar)
        m_app->DeleteProfileSection(FormatString("KIVSUITE_TOOLBAR-Bar%d", bar));
}

TEST_F(ShellServices, ToolWindowAboveTheScreenMovesDownToTheWorkArea)
{
    CWnd tool;
    ASSERT_TRUE(tool.Create(nullptr, "tool", WS_POPUP, CRect(0, 0, 120, 80), nullptr, 0));
    CRect work = GetWorkArea();
    // The whole window, 80 high, lies above the work area; only its top is corrected, and the left
    // edge stays at 50.
    tool.MoveWindow(50, work.top - 500, 120, 80);
    EXPECT_TRUE(KeepWindowOnScreen(&tool));
    CRect r;
    tool.GetWindowRect(&r);
    EXPECT_EQ(r.top, work.top);
    EXPECT_EQ(r.left, 50);
    EXPECT_FALSE(KeepWindowOnScreen(&tool));  // now on a monitor: left alone
    EXPECT_FALSE(KeepWindowOnScreen(nullptr));
}

TEST_F(ShellServices, ProgressBarSitsRightOfItsTextAndGivesThePaneBack)
{
    CStatusBar& bar = m_frame->m_wndStatusBar;
    // Lets the pending layout run, as the pane's rectangle is the basis of every position below.
    QCoreApplication::processEvents();
    CRect pane;
    bar.GetItemRect(0, &pane);
    ASSERT_GT(pane.Width(), 100);
    {
        CProgressBar progress("处理中", 40, 100, TRUE, 0);
        ASSERT_TRUE(progress.m_hWnd);
        EXPECT_EQ(bar.GetPaneText(0), "处理中");
        QFontMetrics fm(bar.GetWidget()->font());
        int left = pane.left + fm.horizontalAdvance(QStringLiteral("处理中")) + 4 * fm.horizontalAdvance(QLatin1Char(' '));
        CRect r;
        progress.GetWindowRect(&r);
        bar.ScreenToClient(&r);
        EXPECT_EQ(r.left, left);
        // The bar takes 40 percent of the room right of the text, reckoned as the whole less 60
        // percent. With whole numbers the form matters: for 333 it gives 333 - 199 = 134, while 40
        // percent taken directly gives 133.
        EXPECT_EQ(r.Width(), (pane.right - left) - 60 * (pane.right - left) / 100);
        EXPECT_EQ(r.top, pane.top + pane.Height() / 10);
        progress.SetPos(30);
        EXPECT_EQ(progress.GetPos(), 30);
        progress.StepIt();
        EXPECT_EQ(progress.GetPos(), 31);
        progress.Clear();
        EXPECT_FALSE(progress.IsWindowVisible());
        EXPECT_EQ(bar.GetPaneText(0), "就绪");
        // Clear only hides the bar; setting a position shows it again.
        progress.SetPos(5);
        EXPECT_TRUE(progress.IsWindowVisible());
        // Another text goes in first, so the ready text seen after the block must have been
        // written by the destructor.
        bar.SetPaneText(0, "别的");
    }
    EXPECT_EQ(bar.GetPaneText(0), "就绪");  // the destructor clears a live bar
}

TEST_F(ShellServices, ProgressBarFollowsItsPaneWhenTheStatusBarIsResized)
{
    CStatusBar& bar = m_frame->m_wndStatusBar;
    QCoreApplication::processEvents();
    // At 100 percent the bar fills all the room after its text, so its right edge must meet the
    // pane's.
    CProgressBar progress("处理中", 100, 10, TRUE, 0);
    ASSERT_TRUE(progress.m_hWnd);
    auto rightEdges = [&] {
        CRect pane, r;
        bar.GetItemRect(0, &pane);
        progress.GetWindowRect(&r);
        bar.ScreenToClient(&r);
        return std::make_pair(r.right, pane.right);
    };
    auto [before, paneBefore] = rightEdges();
    EXPECT_EQ(before, paneBefore);
    m_frame->MoveWindow(0, 0, 800, 400);
    // Layout only: no paint may run before the check, as the bar must not wait for one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto [after, paneAfter] = rightEdges();
    // Had the pane not grown, a bar that never moved would pass the next check as well.
    ASSERT_GT(paneAfter, paneBefore);
    EXPECT_EQ(after, paneAfter);
}

// Uses no fixture and therefore no frame with a status bar; the constructor must cope and leave
// the window handle null.
TEST(ProgressBarWithoutStatusBar, FailsQuietly)
{
    UiApp();
    CProgressBar progress("x", 50, 10, FALSE, 0);
    EXPECT_EQ(progress.m_hWnd, nullptr);
}

}  // namespace
}  // namespace kiv::test
