// Placing windows: what SetWindowPos asks and tells, the user's drag of a window begun by a press
// on it (a top-level window over the screen, a child pinned to vertical moves inside its parent),
// the drawing lock that shows moved children in one repaint, and the child under a point.
#include "CPaintDC.h"
#include "KeyState.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <functional>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

// A custom window that logs the placing messages it hears, lets a test change the proposed
// place, and counts its paints.
class CPlacedProbe : public CWnd {
public:
    // Holds the text of each handled message in the order heard; tests clear it just before the
    // step they check.
    std::vector<std::string> log;
    std::function<void(WINDOWPOS&)> onChanging;
    // Gets the dragged rectangle in screen coordinates, by reference, so whatever it writes there
    // is the place the drag goes on to use.
    std::function<void(RECT&)> onMoving;
    int paints = 0;

protected:
    // The handled messages return here without reaching CWnd::WindowProc; everything else,
    // painting and mouse moves included, takes the base class's normal path.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            // Logged before the hook runs, so "changing" shows the place proposed and "changed"
            // the place finally taken. With a hook that sets x to 0, MoveWindow(50, 70, ...) logs
            // "changing 50,70" and then "changed 0,70".
            log.push_back("changing " + std::to_string(pos->x) + "," + std::to_string(pos->y));
            if (onChanging)
                onChanging(*pos);
            return 0;
        }
        case WM_WINDOWPOSCHANGED: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            log.push_back("changed " + std::to_string(pos->x) + "," + std::to_string(pos->y));
            return 0;
        }
        case WM_ENTERSIZEMOVE: log.push_back("enter"); return 0;
        case WM_EXITSIZEMOVE: log.push_back("exit"); return 0;
        case WM_MOVING:
            log.push_back("moving");
            if (onMoving)
                onMoving(*reinterpret_cast<RECT*>(lParam));
            return TRUE;
        case WM_LBUTTONDOWN: {
            // The press on the bare window starts the user's drag, as skinned windows do.
            CPoint screen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            // WM_LBUTTONDOWN carries client coordinates while WM_NCLBUTTONDOWN expects screen
            // ones, so the point is converted before it is packed again.
            ClientToScreen(&screen);
            // Posted, not sent: the drag begins only once events are processed, which is why the
            // tests call processEvents after a press before they look at the capture.
            PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
            return 0;
        }
        default: return CWnd::WindowProc(message, wParam, lParam);
        }
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        ++paints;
    }
};

// GetWindowRect answers in screen coordinates; a child's are turned into its parent's client ones.
// With the parent at 100,100, a child at screen (100,120)-(300,140) gives (0,20,200,40). A window
// without a parent keeps its screen rectangle.
CRect PlaceInParent(CWnd& wnd)
{
    CRect r;
    wnd.GetWindowRect(&r);
    if (CWnd* parent = wnd.GetParent())
        parent->ScreenToClient(&r);
    return r;
}

// A mouse event at a point of the screen, for the window that holds the capture.
void MouseAtScreen(CWnd* wnd, QEvent::Type type, QPoint global)
{
    // The local position is worked out from where the widget is now, so it shifts as the window is
    // dragged, while the global position stays the one the test asked for.
    QWidget* client = wnd->GetClientWidget();
    // Qt's buttons() tells the state after the event, so a release reports none held and a press
    // or move reports the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(client->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
}

// Each test starts with a 300x200 parent at screen 100,100 and a shown 200x20 child at 0,20 inside
// it; the expected rectangles below follow from these numbers.
class WindowMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_parent.Create(nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300), nullptr, 0));
        ASSERT_TRUE(m_child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 20, 200, 40), &m_parent, 5));
        // Creating the window may already have logged messages; the tests count only what comes
        // later.
        m_child.log.clear();
    }
    void TearDown() override
    {
        // An ASSERT that fails in the middle of a drag leaves the test early, with the key hook
        // set and the capture held. Both are dropped here so the next test doesn't inherit them.
        kiv::SetKeyStateHook({});
        CWnd::ReleaseCapture();
        // Destroyed while both probe objects are still whole, since the child's window goes with
        // its parent's.
        m_parent.DestroyWindow();
        QCoreApplication::processEvents();
    }
    // The left button as the window system would tell it.
    void HoldLeftButton(bool held)
    {
        // The high bit of the key state means "down". Every key but the left button reads as up.
        kiv::SetKeyStateHook([held](int vk) -> SHORT { return vk == VK_LBUTTON && held ? SHORT(0x8000) : SHORT(0); });
    }

    CPlacedProbe m_parent;
    CPlacedProbe m_child;
};

TEST_F(WindowMove, PlacingAsksTheWindowFirstAndTellsItAfterUnlessTheProgramSaysNot)
{
    // The last two fields are the child's place in its parent and whether it is visible after the
    // call.
    struct Case {
        const char* name;
        std::function<void(CWnd&)> place;
        std::vector<std::string> heard;
        CRect at;
        bool visible;
    } cases[] = {
        {"a move", [](CWnd& w) { w.MoveWindow(10, 30, 200, 20); }, {"changing 10,30", "changed 10,30"}, CRect(10, 30, 210, 50), true},
        {"a place without sending changes",
         [](CWnd& w) { w.SetWindowPos(nullptr, 0, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING); },
         {},
         CRect(0, 60, 200, 80),
         true},
        {"a size", [](CWnd& w) { w.SetWindowPos(nullptr, 0, 0, 150, 25, SWP_NOMOVE | SWP_NOZORDER); }, {"changing 0,20", "changed 0,20"}, CRect(0, 20, 150, 45), true},
        {"a hide", [](CWnd& w) { w.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW); }, {"changing 0,20", "changed 0,20"}, CRect(0, 20, 200, 40), false},
    };
    for (const Case& c : cases) {
        // Puts the child back at (0,20,200,40) and shows it, so each case starts alike even after
        // one that moved or hid it.
        m_child.SetWindowPos(nullptr, 0, 20, 200, 20, SWP_NOZORDER | SWP_NOSENDCHANGING | SWP_SHOWWINDOW);
        m_child.log.clear();
        c.place(m_child);
        EXPECT_EQ(m_child.log, c.heard) << c.name;
        EXPECT_EQ(PlaceInParent(m_child), c.at) << c.name;
        EXPECT_EQ(m_child.IsWindowVisible() != FALSE, c.visible) << c.name;
    }

    // The window may change its place before it is put there.
    m_child.onChanging = [](WINDOWPOS& pos) { pos.x = 0; };
    // The log still holds the last case's entries, so only its final one is checked below.
    m_child.MoveWindow(50, 70, 200, 20);
    EXPECT_EQ(PlaceInParent(m_child), CRect(0, 70, 200, 90));
    EXPECT_EQ(m_child.log.back(), "changed 0,70");
}

TEST_F(WindowMove, APressOnTheBareWindowDragsItWhileTheButtonIsHeld)
{
    // The child keeps its left and right edges: only vertical moves, as a mixer strip.
    m_child.onMoving = [this](RECT& r) {
        // The rectangle is in screen coordinates, so the parent's left edge is too. The right edge
        // must be set first, while the old left still gives the width: (140,170,340,190) becomes
        // right 100 + 200 = 300, then left 100.
        CRect parent;
        m_parent.GetWindowRect(&parent);
        r.right = parent.left + (r.right - r.left);
        r.left = parent.left;
    };
    HoldLeftButton(true);
    SendMouse(&m_child, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(30, 5));
    QCoreApplication::processEvents();  // the posted WM_NCLBUTTONDOWN
    ASSERT_EQ(CWnd::GetCapture(), &m_child);
    EXPECT_EQ(m_child.log, std::vector<std::string>{"enter"});
    // Taken before the child moves; mapped later, the same client point would land elsewhere on
    // the screen.
    const QPoint start = m_child.GetClientWidget()->mapToGlobal(QPoint(30, 5));

    m_child.log.clear();
    MouseAtScreen(&m_child, QEvent::MouseMove, start + QPoint(40, 50));
    EXPECT_EQ(m_child.log, (std::vector<std::string>{"moving", "changing 0,70", "changed 0,70"}));
    EXPECT_EQ(PlaceInParent(m_child), CRect(0, 70, 200, 90));
    // Counted from the start of the drag: 20 + 100 = 120. Adding to the previous step would give
    // 170.
    MouseAtScreen(&m_child, QEvent::MouseMove, start + QPoint(-5, 100));
    EXPECT_EQ(PlaceInParent(m_child), CRect(0, 120, 200, 140)) << "each step from where the drag began";

    // The key state changes before the release event is sent, so both tell the same story when the
    // drag ends.
    HoldLeftButton(false);
    m_child.log.clear();
    MouseAtScreen(&m_child, QEvent::MouseButtonRelease, start + QPoint(-5, 100));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(m_child.log, std::vector<std::string>{"exit"}) << "the drag ends once, with the release";
    m_child.log.clear();
    SendMouse(&m_child, QEvent::MouseMove, Qt::NoButton, QPoint(30, 30));
    EXPECT_TRUE(m_child.log.empty()) << "the drag ended with the release";
    EXPECT_EQ(PlaceInParent(m_child), CRect(0, 120, 200, 140));
}

TEST_F(WindowMove, ATopLevelWindowFollowsTheMouseOverTheScreen)
{
    HoldLeftButton(true);
    // The point lies right of and below the child, on the parent's bare area. The parent has no
    // onMoving hook, so the drag is free in both directions.
    SendMouse(&m_parent, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(250, 150));
    QCoreApplication::processEvents();
    ASSERT_EQ(CWnd::GetCapture(), &m_parent);
    CRect before;
    m_parent.GetWindowRect(&before);
    const QPoint start = m_parent.GetClientWidget()->mapToGlobal(QPoint(250, 150));
    MouseAtScreen(&m_parent, QEvent::MouseMove, start + QPoint(25, -15));
    CRect after;
    m_parent.GetWindowRect(&after);
    EXPECT_EQ(after.TopLeft(), before.TopLeft() + CPoint(25, -15));
    EXPECT_EQ(after.Size(), before.Size());
    HoldLeftButton(false);
    MouseAtScreen(&m_parent, QEvent::MouseButtonRelease, start + QPoint(25, -15));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(WindowMove, APressAlreadyReleasedStartsNoDrag)
{
    // By the time the posted WM_NCLBUTTONDOWN is handled the button reads as up, so no capture may
    // be taken.
    HoldLeftButton(false);
    Click(&m_child, QPoint(30, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    m_child.log.clear();
    SendMouse(&m_child, QEvent::MouseMove, Qt::NoButton, QPoint(30, 15));
    EXPECT_TRUE(m_child.log.empty());
}

TEST_F(WindowMove, LockedDrawingShowsTheMovedChildrenInOneRepaint)
{
    CPlacedProbe second;
    ASSERT_TRUE(second.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 40, 200, 60), &m_parent, 6));
    QCoreApplication::processEvents();
    // The first paints were flushed just above, so the counts cover only what the moves cause.
    m_child.paints = second.paints = 0;

    ASSERT_TRUE(m_parent.LockWindowUpdate());
    CPlacedProbe other;
    ASSERT_TRUE(other.Create(nullptr, "other", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_FALSE(other.LockWindowUpdate()) << "one window at a time";
    // The two children swap places, so both need repainting; UpdateWindow then asks for that at
    // once and still must not paint under the lock.
    m_child.MoveWindow(0, 40, 200, 20);
    second.MoveWindow(0, 20, 200, 20);
    m_child.UpdateWindow();
    second.UpdateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_child.paints + second.paints, 0) << "nothing painted while locked";

    m_parent.UnlockWindowUpdate();
    QCoreApplication::processEvents();
    // The repaint has already had its chance in processEvents; asking again must not add a second
    // one, so each count stays exactly 1.
    m_child.UpdateWindow();
    second.UpdateWindow();
    EXPECT_EQ(m_child.paints, 1);
    EXPECT_EQ(second.paints, 1);
    EXPECT_TRUE(other.LockWindowUpdate()) << "the lock is free again";
    other.UnlockWindowUpdate();
    other.DestroyWindow();
}

TEST_F(WindowMove, TheChildUnderAPointIsTheShownOneThere)
{
    // The child covers y from 20 to 40: y 25 hits it, y 5 falls on the parent itself, and y 500 is
    // outside the 200-high parent, which gives null.
    EXPECT_EQ(m_parent.ChildWindowFromPoint(CPoint(10, 25)), &m_child);
    EXPECT_EQ(m_parent.ChildWindowFromPoint(CPoint(10, 5)), &m_parent);
    EXPECT_EQ(m_parent.ChildWindowFromPoint(CPoint(10, 500)), nullptr);
    m_child.ShowWindow(SW_HIDE);
    EXPECT_EQ(m_parent.ChildWindowFromPoint(CPoint(10, 25)), &m_parent);
}

}  // namespace
}  // namespace kiv::test
