/*
 * Tests owner-drawn buttons through their whole round: a button that needs painting asks its
 * parent, the parent's OnDrawItem hands the request back to the button's DrawItem, and the colour
 * found in the button's pixels tells which state it was drawn in. One test follows presses and
 * releases through the capture to the parent's click count; the other sets the highlight from the
 * program and keeps the press from the base class, showing that focus and capture come from the
 * default processing.
 */
#include "CButton.h"
#include "CDC.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace kiv::test {
namespace {

// Draws itself red, or blue while pushed, and counts what it was asked to draw.
class CColourButton : public CButton {
public:
    std::vector<UINT> states;
    void DrawItem(DRAWITEMSTRUCT* item) override
    {
        states.push_back(item->itemState);
        CRect r = item->rcItem;
        // The whole item rectangle is filled, so any pixel shows the state.
        item->pDC->FillSolidRect(&r, (item->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(255, 0, 0));
    }
};

// Counts the clicks its buttons send and the draw requests it passes on.
class CButtonHost : public CWnd {
public:
    int clicks = 0;
    int drawRequests = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Only button 77 counts, so clicks from a button with another id, such as 78, leave the
        // number alone.
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 77)
            ++clicks;
        return TRUE;
    }
    void OnDrawItem(int id, DRAWITEMSTRUCT* item) override
    {
        ++drawRequests;
        // The base handler is what reaches the button's DrawItem; counting alone would leave the
        // button unpainted.
        CWnd::OnDrawItem(id, item);
    }
};

TEST(OwnerDrawnButton, ItsParentHasItDrawnAndAReleaseOverItClicks)
{
    UiApp();
    CButtonHost host;
    ASSERT_TRUE(host.Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    host.GetWidget()->activateWindow();
    CColourButton button;
    ASSERT_TRUE(button.Create("+", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 26, 26), &host, 77));
    EXPECT_EQ(button.GetWindowText(), "+");
    button.UpdateWindow();
    EXPECT_GE(host.drawRequests, 1);
    EXPECT_EQ(ClientPixel(&button, 8, 8), ToRgb(RGB(255, 0, 0)));

    SendMouse(&button, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(8, 8));
    // Repaints now, so that the pixel read below shows the pushed state and not the last drawing.
    button.UpdateWindow();
    EXPECT_EQ(CWnd::GetCapture(), &button);
    EXPECT_EQ(ClientPixel(&button, 8, 8), ToRgb(RGB(0, 0, 255))) << "pushed";
    SendMouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(8, 8));
    button.UpdateWindow();
    EXPECT_EQ(host.clicks, 1);
    EXPECT_EQ(ClientPixel(&button, 8, 8), ToRgb(RGB(255, 0, 0)));

    SendMouse(&button, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(8, 8));
    // The button is 16 pixels wide, so x = 40 is outside it. The release still has to end the
    // capture, but sends no click.
    SendMouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(40, 8));
    EXPECT_EQ(host.clicks, 1) << "released outside";
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    host.DestroyWindow();
}

// Toggles its highlight on the press itself and keeps the press from its default processing,
// as a skinned check box does.
class CToggleButton : public CColourButton {
protected:
    // The base handler is not called, so neither capture nor focus is taken; SetState gets TRUE
    // when the pushed bit is clear and FALSE when it is set.
    void OnLButtonDown(UINT, CPoint) override { SetState(!(GetState() & BST_PUSHED)); }
};

TEST(OwnerDrawnButton, TheProgramSetsItsHighlightAndAButtonThatKeepsThePressTakesNoFocus)
{
    UiApp();
    CButtonHost host;
    ASSERT_TRUE(host.Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    host.GetWidget()->activateWindow();
    QCoreApplication::processEvents();
    // The focus checks below rely on an active window, so the activation is processed and
    // confirmed before going on.
    ASSERT_TRUE(host.GetWidget()->isActiveWindow());
    CToggleButton toggle;
    ASSERT_TRUE(toggle.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 26, 26), &host, 78));
    CColourButton plain;
    ASSERT_TRUE(plain.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(40, 10, 56, 26), &host, 77));

    toggle.SetState(TRUE);
    toggle.UpdateWindow();
    EXPECT_EQ(toggle.GetState() & BST_PUSHED, UINT(BST_PUSHED));
    EXPECT_EQ(ClientPixel(&toggle, 8, 8), ToRgb(RGB(0, 0, 255)));
    toggle.SetState(FALSE);
    toggle.UpdateWindow();
    EXPECT_EQ(toggle.GetState() & BST_PUSHED, 0u);
    EXPECT_EQ(ClientPixel(&toggle, 8, 8), ToRgb(RGB(255, 0, 0)));

    Click(&plain, QPoint(8, 8));
    EXPECT_EQ(CWnd::GetFocus(), &plain) << "the default processing focuses it";
    SendMouse(&toggle, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(8, 8));
    EXPECT_EQ(toggle.GetState() & BST_PUSHED, UINT(BST_PUSHED)) << "toggled on the press";
    EXPECT_EQ(CWnd::GetFocus(), &plain) << "no focus for a button that kept the press";
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    SendMouse(&toggle, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(8, 8));
    EXPECT_EQ(host.clicks, 1) << "the plain button's click only";
    host.DestroyWindow();
}

}  // namespace
}  // namespace kiv::test
