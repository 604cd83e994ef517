// The scroll forms: where the bar, the zoom buttons and the child view go, what the buttons
// send and where the focus goes, the bar lent to the views inside, and the buttons' tips.
#include "CScrollBar.h"
#include "CStringTable.h"
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "ViewFixture.h"
#include "ViewWindows.h"
#include "WindowTestSupport.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCoreApplication>

namespace kiv::test {
namespace {

class ScrollForm : public ViewWindowFixture {
protected:
    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        RegisterKivResources();
    }
    // Builds a form the way a frame would: attach it to the document, create its window inside the
    // host, then send the initial update. Returns null when the window cannot be created, so
    // callers check the result before using it.
    template <class Form>
    Form* MakeForm(const CRect& rect)
    {
        auto* form = new Form;
        m_doc->AddView(form);
        if (!form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, &m_host, 10))
            return nullptr;
        // Sent by hand because no MFC frame is there to do it after creation.
        form->SendMessage(WM_INITIALUPDATE);
        return form;
    }
    // GetWindowRect answers in screen coordinates; converting them to the parent's client area
    // makes the expected rectangles independent of where the host window stands. The window must
    // have a parent.
    static CRect Placed(CWnd* wnd)
    {
        CRect r;
        wnd->GetWindowRect(&r);
        wnd->GetParent()->ScreenToClient(&r);
        return r;
    }
};

TEST_F(ScrollForm, TheBottomFormPutsItsBarAndButtonsAlongTheBottomEdge)
{
    CTestHForm* form = MakeForm<CTestHForm>(CRect(0, 0, 400, 300));
    ASSERT_NE(form, nullptr);
    // The buttons are 16 pixels square and stop 16 short of the right edge, leaving the corner
    // from 384 to 400 free.
    EXPECT_EQ(Placed(form->GetZoomOutButton()), CRect(368, 284, 384, 300));
    EXPECT_EQ(Placed(form->GetZoomInButton()), CRect(352, 284, 368, 300));
    // The bar ends at 353, one pixel under the zoom-in button that starts at 352.
    EXPECT_EQ(Placed(form->GetScrollBar()), CRect(0, 284, 353, 300));
    ASSERT_NE(form->GetChildView(), nullptr);
    EXPECT_EQ(Placed(form->GetChildView()), CRect(0, 0, 400, 284));
    EXPECT_EQ(form->GetChildView()->GetDlgCtrlID(), 1589);
    EXPECT_EQ(form->GetScrollBar()->GetDlgCtrlID(), 1587);
    EXPECT_EQ(form->GetZoomInButton()->GetWindowText(), "+");
    EXPECT_EQ(form->GetZoomOutButton()->GetWindowText(), "-");
    EXPECT_EQ(form->GetScrollBarCtrl(SB_HORZ), form->GetScrollBar());
    EXPECT_EQ(form->GetScrollBarCtrl(SB_VERT), nullptr) << "asked of the parent, which has none";
}

TEST_F(ScrollForm, TheRightFormPutsItsBarAndButtonsAlongTheRightEdge)
{
    CTestVForm* form = MakeForm<CTestVForm>(CRect(0, 0, 400, 300));
    ASSERT_NE(form, nullptr);
    // Unlike the bottom form, this one leaves no free corner: its last button reaches down to 300.
    EXPECT_EQ(Placed(form->GetZoomOutButton()), CRect(384, 284, 400, 300));
    EXPECT_EQ(Placed(form->GetZoomInButton()), CRect(384, 268, 400, 284));
    // The same one-pixel overlap as in the bottom form, here downwards: the bar ends at 269 and
    // the button starts at 268.
    EXPECT_EQ(Placed(form->GetScrollBar()), CRect(384, 0, 400, 269));
    EXPECT_EQ(Placed(form->GetChildView()), CRect(0, 0, 384, 300));
    EXPECT_EQ(form->GetScrollBar()->GetDlgCtrlID(), 1591);
    EXPECT_EQ(form->GetScrollBarCtrl(SB_VERT), form->GetScrollBar());
}

TEST_F(ScrollForm, NestedFormsLendEachViewTheBarOfItsAxis)
{
    CTestHForm* outer = MakeForm<CTestHForm>(CRect(0, 0, 400, 300));
    auto* inner = new CTestVForm;
    m_doc->AddView(inner);
    // The inner form is a child of the outer form's view, so a request the inner one cannot answer
    // travels up to the outer one.
    ASSERT_TRUE(inner->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), outer->GetChildView(), 11));
    CWnd* view = inner->GetChildView();
    EXPECT_EQ(view->GetScrollBarCtrl(SB_VERT), inner->GetScrollBar());
    // The inner form has no horizontal bar and passes the question to its parents until the outer
    // form answers with its own.
    EXPECT_EQ(view->GetScrollBarCtrl(SB_HORZ), outer->GetScrollBar());
}

TEST_F(ScrollForm, AZoomButtonSendsItsCommandToTheViewWhichKeepsTheFocus)
{
    CTestHForm* form = MakeForm<CTestHForm>(CRect(0, 0, 400, 300));
    auto* view = static_cast<CTestKivView*>(form->GetChildView());
    // Gives the view the focus first, so the check after the click shows that the button did not
    // keep it.
    view->SetFocus();
    COwnerDrawnButton* zoomIn = form->GetZoomInButton();
    // The point is relative to the button: 8,8 is the middle of its 16 pixels, and the 40,8 used
    // later lies outside it.
    SendMouse(zoomIn, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(8, 8));
    EXPECT_TRUE(zoomIn->IsPressed());
    SendMouse(zoomIn, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(8, 8));
    QCoreApplication::processEvents();  // the button posts its command
    EXPECT_EQ(view->commands, std::vector<UINT>{ID_ZOOM_HORZ_IN});
    EXPECT_EQ(CWnd::GetFocus(), view);
    EXPECT_FALSE(zoomIn->IsPressed());

    view->commands.clear();
    SendMouse(zoomIn, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(8, 8));
    SendMouse(zoomIn, QEvent::MouseMove, Qt::LeftButton, QPoint(40, 8));  // leaves it: let go
    SendMouse(zoomIn, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(40, 8));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->commands.empty()) << "released outside";
    EXPECT_EQ(CWnd::GetFocus(), view);
    // Leaving the button must also release the mouse; a capture left behind would keep sending
    // mouse input to it.
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(ScrollForm, ZoomCommandsGoToTheViewOnlyWhileThePlayerIsIdle)
{
    CTestHForm* hform = MakeForm<CTestHForm>(CRect(0, 0, 400, 300));
    CTestVForm* vform = MakeForm<CTestVForm>(CRect(400, 0, 800, 300));
    auto* hview = static_cast<CTestKivView*>(hform->GetChildView());
    auto* vview = static_cast<CTestKivView*>(vform->GetChildView());
    struct Case {
        CScrlForm* form;
        UINT command;
        CTestKivView* view;
    } cases[] = {
        {hform, ID_ZOOM_HORZ_IN, hview},
        {hform, ID_ZOOM_HORZ_OUT, hview},
        {vform, ID_ZOOM_VERT_IN, vview},
        {vform, ID_ZOOM_VERT_OUT, vview},
    };
    for (const Case& c : cases) {
        c.view->commands.clear();
        // Sends the command straight to the form, without a button, so the form's own handling is
        // what is tested.
        c.form->SendMessage(WM_COMMAND, c.command);
        // The command may reach the view through the message queue, so pending events are handled
        // before the list is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.view->commands, std::vector<UINT>{c.command}) << c.command;
        EXPECT_EQ(CWnd::GetFocus(), c.view) << c.command;
    }
    // The note lies at tick 76800, 40 bars of 4/4 into the song, which gives the player something
    // to play towards while the second loop runs.
    AddNote(*m_doc->GetSong(), 1920 * 40, 480);
    // Without a running player the second loop would prove nothing, so the test stops here if
    // playing does not start.
    ASSERT_TRUE(StartPlaying());
    for (const Case& c : cases) {
        c.view->commands.clear();
        c.form->SendMessage(WM_COMMAND, c.command);
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.view->commands.empty()) << c.command << " while playing";
    }
}

TEST_F(ScrollForm, TheBarsRequestsReachTheViewAndKeysNeverMoveIt)
{
    CTestHForm* form = MakeForm<CTestHForm>(CRect(0, 0, 400, 300));
    auto* view = static_cast<CTestKivView*>(form->GetChildView());
    // Gives the bar its range and position; the single step that follows needs a range to move in.
    view->UpdateBars();
    auto* thumb = static_cast<QAbstractSlider*>(form->GetScrollBar()->GetWidget());
    // Acts as a click on the bar's arrow would. One step moves the view by a whole bar, from bar 0
    // to bar 1.
    thumb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->GetFirstVisibleBar(), 1);
    EXPECT_EQ(form->GetScrollBar()->GetScrollPos(), view->GetBarScrollX(1));
    view->SetFocus();
    // Qt's bars take no focus; one that did would hand it back at once.
    form->GetScrollBar()->GetWidget()->setFocusPolicy(Qt::StrongFocus);
    form->GetScrollBar()->SetFocus();
    EXPECT_EQ(CWnd::GetFocus(), view) << "the bar hands the focus back";
    // The key is sent to the bar itself, past the focus. View and bar must both stay at bar 1,
    // where the step left them.
    PressKey(form->GetScrollBar(), {Qt::Key_Right});
    EXPECT_EQ(view->GetFirstVisibleBar(), 1);
    EXPECT_EQ(form->GetScrollBar()->GetScrollPos(), view->GetBarScrollX(1));
}

TEST_F(ScrollForm, TheButtonsTipsAreTheirCommandsTexts)
{
    CTestHForm* hform = MakeForm<CTestHForm>(CRect(0, 0, 400, 300));
    CTestVForm* vform = MakeForm<CTestVForm>(CRect(400, 0, 800, 300));
    struct Case {
        CScrlForm* form;
        CWnd* button;
        const char* text;
    } cases[] = {
        {hform, hform->GetZoomInButton(), "横向放大"},
        {hform, hform->GetZoomOutButton(), "横向缩小"},
        {vform, vform->GetZoomInButton(), "纵向放大"},
        {vform, vform->GetZoomOutButton(), "纵向缩小"},
    };
    for (const Case& c : cases) {
        NMTTDISPTEXT info;
        info.hdr.hwndFrom = c.button->m_hWnd;
        // The tool is named by its window handle instead of a number, which the TTF_IDISHWND flag
        // below announces. The form must therefore find the command from the button's window.
        info.hdr.idFrom = UINT_PTR(c.button->m_hWnd);
        info.hdr.code = TTN_NEEDTEXT;
        info.uFlags = TTF_IDISHWND;
        c.form->SendMessage(WM_NOTIFY, 0, LPARAM(&info));
        // A handler may answer by pointing lpszText at a string or by filling the szText buffer,
        // so both ways are accepted.
        EXPECT_STREQ(info.lpszText ? info.lpszText : info.szText, c.text);
        EXPECT_TRUE(c.form->ToolTipsEnabled());
    }
}

}  // namespace
}  // namespace kiv::test
