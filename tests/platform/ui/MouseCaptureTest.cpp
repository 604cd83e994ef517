/*
 * Checks how the mouse capture, the cursor and the cursor confinement behave across two sibling
 * windows. Each test runs on a fresh host with a left and a right probe side by side; simulated
 * mouse events go in through SendMouse, and the probes record what their handlers heard, which the
 * tests then compare. The capture and the confinement are set through calls that name no host, so
 * a test may end with them still set, and TearDown releases the capture before the host goes.
 */
#include "Cursor.h"
#include "MessageProbe.h"
#include "UiResources.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

#include <memory>

namespace kiv::test {
namespace {

// A probe that also records WM_CAPTURECHANGED with the new holder, and WM_MOUSEMOVE points.
class CCaptureProbe : public CProbe {
public:
    using CProbe::CProbe;
    // One entry for each capture change heard, in order; a null handle stands for a release with
    // no new holder.
    std::vector<HWND> lostTo;
    std::vector<CPoint> moves;
    HCURSOR cursor = nullptr;  // set while answering WM_SETCURSOR

protected:
    void OnCaptureChanged(CWnd* holder) override { lostTo.push_back(holder ? holder->m_hWnd : nullptr); }
    void OnMouseMove(UINT, CPoint p) override { moves.push_back(p); }
    BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message) override
    {
        if (!cursor)
            return CProbe::OnSetCursor(wnd, hit, message);
        SetCursor(cursor);
        return TRUE;
    }
};

class MouseCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        m_host = std::make_unique<CProbe>(m_log, "host");
        // The children lie edge to edge, left at x 0 to 200 and right at 200 to 400, so a point in
        // right has an x greater by 200 in left's coordinates. A failed assertion here skips the
        // test body, but TearDown still runs.
        ASSERT_TRUE(m_host->CreateTop(CRect(0, 0, 400, 200)));
        m_left = std::make_unique<CCaptureProbe>(m_log, "left");
        m_right = std::make_unique<CCaptureProbe>(m_log, "right");
        ASSERT_TRUE(m_left->CreateChild(m_host.get(), CRect(0, 0, 200, 200), 1));
        ASSERT_TRUE(m_right->CreateChild(m_host.get(), CRect(200, 0, 400, 200), 2));
    }
    void TearDown() override
    {
        CWnd::ReleaseCapture();
        m_host->DestroyWindow();
    }
    MessageLog m_log;
    std::unique_ptr<CProbe> m_host;
    std::unique_ptr<CCaptureProbe> m_left;
    std::unique_ptr<CCaptureProbe> m_right;
};

TEST_F(MouseCapture, TheHolderGetsTheMouseOverOtherWindowsInItsOwnCoordinates)
{
    m_left->SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), m_left.get());
    SendMouse(m_right.get(), QEvent::MouseMove, Qt::NoButton, QPoint(10, 20));
    ASSERT_EQ(m_left->moves.size(), 1u);
    // Right begins at x = 200 of the host, so its (10, 20) is (210, 20) for left, beyond left's
    // own width of 200.
    EXPECT_EQ(m_left->moves[0], CPoint(210, 20));
    EXPECT_TRUE(m_right->moves.empty());
    CWnd::ReleaseCapture();
    SendMouse(m_right.get(), QEvent::MouseMove, Qt::NoButton, QPoint(10, 20));
    EXPECT_EQ(m_right->moves.size(), 1u);
}

TEST_F(MouseCapture, TheWindowThatLosesItHearsWhoHasItNow)
{
    m_left->SetCapture();
    EXPECT_EQ(m_left->SetCapture(), m_left.get()) << "taking it again tells nobody";
    EXPECT_TRUE(m_left->lostTo.empty());
    m_right->SetCapture();
    EXPECT_EQ(m_left->lostTo, std::vector<HWND>{m_right->m_hWnd});
    CWnd::ReleaseCapture();
    EXPECT_EQ(m_right->lostTo, std::vector<HWND>{nullptr});
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    m_left->SetCapture();
    m_left->DestroyWindow();
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << "a window that goes takes the capture with it";
}

TEST_F(MouseCapture, AWindowShowsTheProgramsCursorWhileItAnswersSetCursor)
{
    static const char svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="8" height="8"/></svg>)";
    RegisterCursor(9001, {svg, 16, 16, 3, 4});
    HCURSOR own = LoadCursorResource(9001);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(LoadCursorResource(9001), own) << "one handle a resource";
    EXPECT_EQ(LoadCursorResource(9002), nullptr);
    m_left->cursor = own;
    // The move is what makes left answer WM_SETCURSOR, so the probe's cursor has to be set before
    // it.
    SendMouse(m_left.get(), QEvent::MouseMove, Qt::NoButton, QPoint(5, 5));
    EXPECT_EQ(GetCursor(), own);
    QCursor shown = m_left->GetWidget()->cursor();
    EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
    EXPECT_EQ(shown.hotSpot(), QPoint(3, 4));
    m_left->cursor = LoadStandardCursor(StdCursor::SizeWE);
    SendMouse(m_left.get(), QEvent::MouseMove, Qt::NoButton, QPoint(6, 5));
    EXPECT_EQ(m_left->GetWidget()->cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(MouseCapture, TheHoldersPointsStayInsideTheConfinementUntilTheCaptureGoes)
{
    CPoint origin(0, 0);
    m_left->ClientToScreen(&origin);
    // The confinement is given in screen coordinates, hence the offset by left's origin. In left's
    // coordinates it spans (50, 10) to (150, 60) with the right and bottom edges excluded, so the
    // furthest point the holder can hear is (149, 59).
    const CRect confine(origin.x + 50, origin.y + 10, origin.x + 150, origin.y + 60);
    m_left->SetCapture();
    EXPECT_TRUE(ClipCursor(&confine));
    CRect got;
    ASSERT_TRUE(GetClipCursor(&got));
    EXPECT_EQ(got, confine);
    struct Case {
        QPoint to;  // in the left window's coordinates
        CPoint heard;
    } cases[] = {
        {{100, 30}, {100, 30}}, {{10, 30}, {50, 30}}, {{300, 5}, {149, 10}}, {{120, 190}, {120, 59}},
    };
    for (const Case& c : cases) {
        m_left->moves.clear();
        SendMouse(m_left.get(), QEvent::MouseMove, Qt::NoButton, c.to);
        ASSERT_EQ(m_left->moves.size(), 1u);
        EXPECT_EQ(m_left->moves[0], c.heard) << c.to.x() << "," << c.to.y();
    }
    m_left->moves.clear();
    SendMouse(m_right.get(), QEvent::MouseMove, Qt::NoButton, QPoint(100, 100));  // over another window
    // (100, 100) in right is (300, 100) in left, which is pulled back to the last point inside.
    EXPECT_EQ(m_left->moves, std::vector<CPoint>{CPoint(149, 59)});
    CWnd::ReleaseCapture();
    EXPECT_FALSE(GetClipCursor(nullptr)) << "the capture took it with it";
    m_left->moves.clear();
    SendMouse(m_left.get(), QEvent::MouseMove, Qt::NoButton, QPoint(10, 190));
    EXPECT_EQ(m_left->moves, std::vector<CPoint>{CPoint(10, 190)});
    m_right->SetCapture();
    ClipCursor(&confine);
    ClipCursor(nullptr);
    m_right->moves.clear();
    // Were the confinement still on, right's (5, 5), which is (205, 5) in left's coordinates,
    // would be pulled to (149, 10) there and heard as (-51, 10).
    SendMouse(m_right.get(), QEvent::MouseMove, Qt::NoButton, QPoint(5, 5));
    EXPECT_EQ(m_right->moves, std::vector<CPoint>{CPoint(5, 5)}) << "ended by hand";
}

}  // namespace
}  // namespace kiv::test
