// Dialogs whose controls the program places at pixel rectangles over a background the dialog
// paints in its erase step: a top-level one with a caption holding a child one, as the mixer holds
// its strips; and the hover tips of their controls, answered by the parent or by the control.
#include "CButton.h"
#include "CDC.h"
#include "CDialog.h"
#include "CPaintDC.h"
#include "CSliderCtrl.h"
#include "CStatic.h"
#include "CWinApp.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWindow>

#include <string>
#include <vector>

namespace kiv::test {
namespace {

enum : UINT { IDD_BOARD = 360, IDD_ROW = 361, IDC_GO = 3601, IDC_NAME = 3602, IDC_PICTURE = 3603, IDC_LEVEL = 3604 };
constexpr COLORREF kTeal = RGB(0, 128, 128), kOlive = RGB(128, 128, 0);

// A dialog whose background is one colour, painted in the erase step, and which keeps the
// commands its controls send and answers the tips of its controls with their ids.
class CBoard : public CDialog {
public:
    CBoard(UINT idd, COLORREF background) : m_background(background) { m_nIDTemplate = idd; }
    std::vector<UINT> commands;
    std::vector<std::string> tipsAsked;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, m_background);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (lParam)
            commands.push_back(LOWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code != TTN_NEEDTEXT)
            return CDialog::OnNotify(wParam, lParam, result);
        auto* text = reinterpret_cast<NMTTDISPTEXT*>(lParam);
        CWnd* tool = FromHandle(HWND(hdr->idFrom));
        const std::string answer = "board " + std::to_string(tool ? tool->GetDlgCtrlID() : 0);
        tipsAsked.push_back(answer);
        std::snprintf(text->szText, sizeof(text->szText), "%s", answer.c_str());
        return TRUE;
    }

private:
    COLORREF m_background;
};

// A static that answers its own tip, whatever its parent says.
class CSelfTip : public CStatic {
public:
    INT_PTR OnToolHitTest(CPoint, TOOLINFO* info) const override
    {
        info->uFlags = TTF_IDISHWND;
        info->hwnd = m_hWnd;
        info->uId = UINT_PTR(m_hWnd);
        return GetDlgCtrlID();
    }

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override
    {
        auto* text = reinterpret_cast<NMTTDISPTEXT*>(lParam);
        std::snprintf(text->szText, sizeof(text->szText), "%s", "self");
        return TRUE;
    }
};

// The tip shown for a hover over the window.
QString HoverTip(CWnd* wnd)
{
    QToolTip::hideText();
    QWidget* widget = wnd->GetWidget();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

class PlacedDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CDialog::RegisterPlacedTemplate(IDD_BOARD, SIZE{300, 40}, WS_POPUP | WS_CAPTION, [](CDialog& d) {
            d.SetWindowText("台");
            d.AddButton(IDC_GO, "", BS_OWNERDRAW, 20);
            d.AddStatic(IDC_NAME, "name");
            d.AddSlider(IDC_LEVEL);
        });
        CDialog::RegisterPlacedTemplate(IDD_ROW, SIZE{300, 20}, WS_CHILD, [](CDialog& d) {
            d.BeginGroup("ignored");
            d.AddButton(IDC_GO, "", BS_OWNERDRAW, 12);
            d.AddCustom(std::make_unique<CWnd>(), IDC_PICTURE, 15, 15);
            d.EndGroup();
        });
    }
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_board.Create(IDD_BOARD, nullptr));
        ASSERT_TRUE(m_row.Create(IDD_ROW, &m_board));
        m_board.ShowWindow(SW_SHOW);
        m_row.SetWindowPos(nullptr, 0, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOSENDCHANGING | SWP_SHOWWINDOW);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        m_board.DestroyWindow();
        QCoreApplication::processEvents();
    }
    CBoard m_board{IDD_BOARD, kTeal};
    CBoard m_row{IDD_ROW, kOlive};
};

TEST_F(PlacedDialog, ControlsStartAtTheCornerAndStayWhereTheProgramPutsThem)
{
    CRect client;
    m_board.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 300, 40));
    EXPECT_EQ(m_board.GetWindowText(), "台");
    CWnd* go = m_board.GetDlgItem(IDC_GO);
    ASSERT_NE(go, nullptr);
    CRect r;
    go->GetClientRect(&r);
    EXPECT_EQ(r.Width(), 20);
    go->SetWindowPos(nullptr, 140, 4, 25, 12, SWP_NOZORDER | SWP_NOSENDCHANGING);
    go->GetWindowRect(&r);
    m_board.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(140, 4, 165, 16));

    // The child dialog is a window inside its parent, its controls its own.
    EXPECT_EQ(m_row.GetParent(), &m_board);
    m_row.GetWindowRect(&r);
    m_board.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(0, 40, 300, 60));
    ASSERT_NE(m_row.GetDlgItem(IDC_PICTURE), nullptr);
    EXPECT_NE(m_row.GetDlgItem(IDC_GO), go);
    EXPECT_EQ(m_row.GetDlgItem(IDC_GO)->GetParent(), &m_row);
}

// A skinned tool window made without a parent belongs to no window, not even the main one: it
// may go behind the main window. With one, the window system keeps it above its owner (a window
// transient for the owner's).
TEST_F(PlacedDialog, WithoutAParentATopLevelOneHasNoOwnerWithOneItsParentOwnsIt)
{
    CWinApp app;
    CWnd main;
    ASSERT_TRUE(main.Create(nullptr, "主窗口", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 400, 300), nullptr, 0));
    app.m_pMainWnd = &main;
    CBoard lone{IDD_BOARD, kTeal};
    CBoard owned{IDD_BOARD, kOlive};
    ASSERT_TRUE(lone.Create(IDD_BOARD, nullptr));
    ASSERT_TRUE(owned.Create(IDD_BOARD, &main));
    EXPECT_EQ(lone.GetWidget()->parentWidget(), nullptr);
    EXPECT_TRUE(lone.GetWidget()->isWindow());
    EXPECT_EQ(owned.GetWidget()->parentWidget(), main.GetWidget());
    EXPECT_TRUE(owned.GetWidget()->isWindow());
    main.ShowWindow(SW_SHOW);
    owned.ShowWindow(SW_SHOW);
    ASSERT_NE(owned.GetWidget()->windowHandle(), nullptr);
    EXPECT_EQ(owned.GetWidget()->windowHandle()->transientParent(), main.GetWidget()->windowHandle());
    // X11 window managers keep only a dialog or tool window above the one it is transient for.
    EXPECT_EQ(owned.GetWidget()->windowType(), Qt::Tool);
    lone.DestroyWindow();
    owned.DestroyWindow();
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST_F(PlacedDialog, TheBackgroundIsWhatTheEraseStepPaints)
{
    m_board.Invalidate();
    m_board.UpdateWindow();
    m_row.Invalidate();
    m_row.UpdateWindow();
    EXPECT_EQ(ClientPixel(&m_board, 200, 30), ToRgb(kTeal));
    EXPECT_EQ(ClientPixel(&m_row, 200, 10), ToRgb(kOlive));
}

TEST_F(PlacedDialog, AClickOnAControlReachesItsOwnDialog)
{
    CWnd* go = m_row.GetDlgItem(IDC_GO);
    go->MoveWindow(4, 4, 12, 12);
    Click(go, QPoint(3, 3));
    EXPECT_EQ(m_row.commands, std::vector<UINT>{IDC_GO});
    EXPECT_TRUE(m_board.commands.empty());
}

TEST_F(PlacedDialog, AHoverTipIsAskedOfTheParentOrOfAControlThatAnswersItsOwn)
{
    CWnd* name = m_board.GetDlgItem(IDC_NAME);
    EXPECT_TRUE(HoverTip(name).isEmpty()) << "the parent's tips are off";
    m_board.EnableToolTips(TRUE);
    EXPECT_EQ(HoverTip(name), "board " + QString::number(IDC_NAME));
    EXPECT_EQ(HoverTip(m_board.GetDlgItem(IDC_LEVEL)), "board " + QString::number(IDC_LEVEL));

    CSelfTip picture;
    ASSERT_TRUE(picture.SubclassDlgItem(IDC_PICTURE, &m_row));
    EXPECT_EQ(HoverTip(&picture), "self") << "the row's tips are off, the control answers itself";
    QToolTip::hideText();
}

TEST_F(PlacedDialog, ATrackbarDrawnByItsObjectShowsWhatOnPaintDraws)
{
    // Draws the channel green and the thumb red, as a skinned slider draws its bitmaps.
    class CPaintedSlider : public CSliderCtrl {
    public:
        int paints = 0;

    protected:
        void OnPaint() override
        {
            CPaintDC dc(this);
            ++paints;
            CRect client;
            GetClientRect(&client);
            dc.FillSolidRect(&client, RGB(0, 200, 0));
            CRect thumb;
            GetThumbRect(&thumb);
            dc.FillSolidRect(&thumb, RGB(200, 0, 0));
        }
    } slider;
    ASSERT_TRUE(slider.SubclassDlgItem(IDC_LEVEL, &m_board));
    slider.SetWindowPos(nullptr, 100, 10, 100, 16, SWP_NOZORDER | SWP_NOSENDCHANGING);
    slider.SetRange(0, 100);
    slider.SetPos(0);
    slider.EnableOwnerPaint();
    slider.UpdateWindow();
    EXPECT_GE(slider.paints, 1);
    CRect thumb;
    slider.GetThumbRect(&thumb);
    ASSERT_FALSE(thumb.IsRectEmpty());
    EXPECT_LT(thumb.left, 10) << "at the minimum the thumb is at the left end";
    EXPECT_EQ(ClientPixel(&slider, thumb.left + 1, thumb.top + 1), ToRgb(RGB(200, 0, 0)));
    EXPECT_EQ(ClientPixel(&slider, 95, 8), ToRgb(RGB(0, 200, 0)));

    slider.SetPos(100);
    QCoreApplication::processEvents();  // Qt repaints the moved thumb through OnPaint
    slider.UpdateWindow();
    CRect moved;
    slider.GetThumbRect(&moved);
    EXPECT_GT(moved.left, 80);
    EXPECT_EQ(ClientPixel(&slider, moved.left + 1, moved.top + 1), ToRgb(RGB(200, 0, 0)));
    EXPECT_EQ(ClientPixel(&slider, thumb.left + 1, thumb.top + 1), ToRgb(RGB(0, 200, 0)));
}

}  // namespace
}  // namespace kiv::test
