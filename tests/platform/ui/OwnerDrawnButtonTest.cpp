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
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 77)
            ++clicks;
        return TRUE;
    }
    void OnDrawItem(int id, DRAWITEMSTRUCT* item) override
    {
        ++drawRequests;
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
    button.UpdateWindow();
    EXPECT_EQ(CWnd::GetCapture(), &button);
    EXPECT_EQ(ClientPixel(&button, 8, 8), ToRgb(RGB(0, 0, 255))) << "pushed";
    SendMouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(8, 8));
    button.UpdateWindow();
    EXPECT_EQ(host.clicks, 1);
    EXPECT_EQ(ClientPixel(&button, 8, 8), ToRgb(RGB(255, 0, 0)));

    SendMouse(&button, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(8, 8));
    SendMouse(&button, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(40, 8));
    EXPECT_EQ(host.clicks, 1) << "released outside";
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    host.DestroyWindow();
}

}  // namespace
}  // namespace kiv::test
