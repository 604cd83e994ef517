/*
 * Runs a small MDI application on Qt and checks the rules its windows, documents and dialogs keep,
 * from command routing and idle updates to painting, activation, posted messages and stored
 * settings. The Shell fixture gives each of its tests a fresh application and main frame with two
 * open documents, the second one active. Input enters as Qt events or window messages, and results
 * are read from the windows, the documents or the shared command log. Modal dialogs and message
 * boxes are answered by scripts queued in CModalRunner before the call, so no test waits for a
 * user.
 */
#include "CClientDC.h"
#include "CDialog.h"
#include "CDocTemplate.h"
#include "CEdit.h"
#include "CModalRunner.h"
#include "TestShell.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <chrono>
#include <string>
#include <thread>

namespace kiv::test {
namespace {

class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        RegisterTestResources();
        // The command log and the modal runner are shared by the whole process, so entries from an
        // earlier test would otherwise show up in this one.
        CommandLog().clear();
        CModalRunner::Get().Reset();
        // The application comes before the frame, and the frame has to be complete and known as
        // the main window before documents open their child frames in it.
        m_app = std::make_unique<CTestApp>();
        m_frame = new CTestMainFrame;
        ASSERT_TRUE(m_frame->CreateAll());
        m_app->m_pMainWnd = m_frame;
        m_frame->ShowWindow(SW_SHOW);
        m_first = m_app->GetDocTemplates().front()->OpenDocumentFile(nullptr);
        m_second = m_app->GetDocTemplates().front()->OpenDocumentFile(nullptr);
        ASSERT_TRUE(m_first && m_second);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The frame is destroyed only while the application still names it as its main window, and
        // before the application itself goes.
        if (m_app->m_pMainWnd)
            m_frame->DestroyWindow();
        m_app.reset();
        QCoreApplication::processEvents();
        // A modal call without a queued script counts as unexpected and fails the test here, so a
        // test that provokes one on purpose must call Reset() itself.
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
    // Needs an active child frame; the result is null when its active view is not a CTestView.
    CTestView* ActiveView() { return dynamic_cast<CTestView*>(m_frame->MDIGetActive()->GetActiveView()); }

    std::unique_ptr<CTestApp> m_app;
    CTestMainFrame* m_frame = nullptr;
    CDocument* m_first = nullptr;
    CDocument* m_second = nullptr;
};

TEST_F(Shell, CommandsRouteThroughViewDocumentFrameAndApplication)
{
    ASSERT_EQ(m_frame->GetChildFrames().size(), 2u);
    EXPECT_EQ(m_frame->GetActiveDocument(), m_second);
    // Five commands go out but four entries are expected: the last has no handler anywhere along
    // the route and leaves no trace.
    for (UINT id : {ID_VIEW_CMD, ID_DOC_CMD, ID_FRAME_CMD, ID_APP_CMD, ID_NOBODY_CMD})
        m_frame->SendMessage(WM_COMMAND, id);
    EXPECT_EQ(CommandLog(), (std::vector<CString>{"view", "doc", "frame", "app"}));
}

// The loop goes idle once after input, a window timer or a posted message; an update handler that
// repaints something must not wake it again, or the program spins on an idle desktop.
TEST_F(Shell, IdleRunsOnceAfterInputNotAfterTheRepaintsItCauses)
{
    // Every idle pass dirties the frame and the status bar. If those repaints counted as input,
    // each pass would cause the next and the counts below would climb.
    m_app->m_onIdle = [this] { m_frame->Invalidate(); m_frame->m_wndStatusBar.Invalidate(); };
    auto runLoop = [] {
        QEventLoop loop;
        QTimer::singleShot(60, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The first run uses up the idle work left over from start-up, so the second one measures a
    // quiet loop.
    runLoop();
    m_app->m_idleCount = 0;
    runLoop();
    EXPECT_LE(m_app->m_idleCount, 1);

    m_app->m_idleCount = 0;
    PressKey(ActiveView(), {Qt::Key_A, Qt::NoModifier, "a"});
    runLoop();
    EXPECT_GE(m_app->m_idleCount, 1);
    // A key press may bring more than one event that wakes the loop, so a small range is accepted;
    // the single posted message below must give exactly one pass.
    EXPECT_LE(m_app->m_idleCount, 3);

    m_app->m_idleCount = 0;
    ActiveView()->PostMessage(WM_NULL);
    runLoop();
    EXPECT_EQ(m_app->m_idleCount, 1);
}

TEST_F(Shell, UpdateUiGreysToolbarButtonsAndMenuItems)
{
    // Calls the idle step directly, so the toolbar state is up to date without running an event
    // loop.
    m_app->OnIdle(0);
    const CToolBar& bar = m_frame->m_wndToolBar;
    auto disabled = [&](UINT id) { return (bar.GetButtonStyle(bar.CommandToIndex(id)) & TBBS_DISABLED) != 0; };
    EXPECT_FALSE(disabled(ID_VIEW_CMD));
    EXPECT_FALSE(disabled(ID_APP_CMD));
    // A command that nobody handles is greyed in the toolbar just like one whose update handler
    // disables it.
    EXPECT_TRUE(disabled(ID_NOBODY_CMD));
    EXPECT_TRUE(disabled(ID_DISABLED_CMD));

    QMenu* edit = m_frame->GetMainWindow()->menuBar()->actions().at(1)->menu();
    ASSERT_NE(edit, nullptr);
    // The menu is not opened; emitting the signal by hand is enough to have its items updated.
    emit edit->aboutToShow();
    for (QAction* a : edit->actions())
        EXPECT_EQ(a->isEnabled(), a->data().toUInt() != ID_DISABLED_CMD) << a->text().toStdString();
}

TEST_F(Shell, AcceleratorKeyBecomesCommandWithExactlyItsModifiers)
{
    CTestView* view = ActiveView();
    struct Case {
        Qt::KeyboardModifiers mods;
        std::vector<CString> commands;
    } cases[] = {
        {Qt::ControlModifier, {"view"}},
        {Qt::ControlModifier | Qt::ShiftModifier, {}},  // Ctrl+Shift+V is another key
        {Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        // sendEvent returns after the key has been handled, so the log can be compared at once and
        // must be empty before each press.
        CommandLog().clear();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, c.mods, "v");
        QApplication::sendEvent(view->GetWidget(), &press);
        EXPECT_EQ(CommandLog(), c.commands) << c.mods;
    }
}

// A view that keeps what its frame tells it about its activation.
class CActivationView : public CTestView {
public:
    void OnActivateView(BOOL activate, CView* activated, CView*) override
    {
        // Being told that another view was activated counts as "inactive", so "active" means that
        // this very view was named.
        m_heard.push_back(activate && activated == this ? "active" : "inactive");
    }
    std::vector<std::string> m_heard;
};

TEST_F(Shell, AClickInAViewMakesItTheActiveViewOfItsFrame)
{
    CMDIChildWnd* child = m_frame->MDIGetActive();
    auto* second = new CActivationView;
    ASSERT_TRUE(second->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 40), child, 0));
    // Creating a view does not make it active, so the change seen after the click comes from the
    // click.
    ASSERT_NE(child->GetActiveView(), second);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), second->GetWidget()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(second->GetWidget(), &press);
    EXPECT_EQ(child->GetActiveView(), second);
    EXPECT_EQ(second->m_heard, std::vector<std::string>{"active"});
    second->DestroyWindow();
    // The frame must drop its pointer when its active view goes, or it would keep pointing at a
    // destroyed view.
    EXPECT_EQ(child->GetActiveView(), nullptr);
}

// A child frame that keeps its WM_MDIACTIVATE notices.
class CActivationFrame : public CTestChildFrame {
public:
    // Static because the template's factory creates the frames. All frames write to the one list,
    // which also shows the order between two of them, and the test has to clear it before use.
    static inline std::vector<std::string> s_heard;

protected:
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override
    {
        s_heard.push_back(std::string(activate ? "on " : "off ") + GetWindowText().c_str());
        // The base class still handles the notice, so recording it does not replace the normal
        // activation.
        CTestChildFrame::OnMDIActivate(activate, activated, deactivated);
    }
};

TEST_F(Shell, ChildFramesHearWhenTheyAreActivatedAndLeft)
{
    m_app->AddDocTemplate(new CMultiDocTemplate(
        IDR_TEST_DOC, [] { return new CTestDoc; }, [] { return new CActivationFrame; }, [] { return new CActivationView; }));
    CDocTemplate* docs = m_app->GetDocTemplates().back().get();
    CDocument* a = docs->OpenDocumentFile(nullptr);
    CDocument* b = docs->OpenDocumentFile(nullptr);
    ASSERT_TRUE(a && b);
    auto frameOf = [](CDocument* d) { return static_cast<CMDIChildWnd*>(d->GetViews().front()->GetParentFrame()); };
    auto viewOf = [](CDocument* d) { return static_cast<CActivationView*>(d->GetViews().front()); };
    frameOf(a)->SetWindowText("A");
    frameOf(b)->SetWindowText("B");
    // Opening the documents has already activated frames, so everything heard up to here is
    // dropped. B was opened last and is active, hence "off B" comes before "on A".
    CActivationFrame::s_heard.clear();
    viewOf(a)->m_heard.clear();
    viewOf(b)->m_heard.clear();
    frameOf(a)->MDIActivate();
    EXPECT_EQ(CActivationFrame::s_heard, (std::vector<std::string>{"off B", "on A"}));
    EXPECT_EQ(viewOf(a)->m_heard, std::vector<std::string>{"active"});
    EXPECT_EQ(viewOf(b)->m_heard, std::vector<std::string>{"inactive"});
    frameOf(a)->MDIActivate();  // already active: nothing new
    EXPECT_EQ(CActivationFrame::s_heard.size(), 2u);
}

TEST_F(Shell, OnDrawAndAnXorBandLandInTheClientImage)
{
    CTestView* view = ActiveView();
    view->UpdateWindow();
    QImage* image = view->GetClientImage();
    ASSERT_NE(image, nullptr);
    auto at = [&](int x, int y) { return ClientPixel(view, x, y); };
    // The filled rectangle leaves out its right and bottom edges: (29, 19) is the last red pixel
    // and x = 30 is already white.
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(29, 19), 0xFF0000u);
    EXPECT_EQ(at(30, 19), 0xFFFFFFu);
    EXPECT_EQ(at(9, 10), 0xFFFFFFu);
    EXPECT_EQ(at(0, 40), 0x0000FFu);
    EXPECT_EQ(at(49, 40), 0x0000FFu);
    EXPECT_EQ(at(50, 40), 0xFFFFFFu);  // LineTo leaves out its end point

    // A deep copy, since the band is drawn into the same image that the pointer refers to.
    QImage before = image->copy();
    auto band = [&] {
        CClientDC dc(view);
        CPen white(PS_SOLID, 0, RGB(255, 255, 255));
        dc.SelectObject(&white);
        // Without a fill only the outline is combined with the image. Rectangle leaves out its far
        // edges too, so the right side of the band lies at x = 24.
        dc.SelectStockObject(NULL_BRUSH);
        dc.SetROP2(R2_XORPEN);
        dc.Rectangle(5, 5, 25, 45);
    };
    band();
    EXPECT_EQ(at(10, 5), 0x000000u);    // white XOR white on the top edge
    EXPECT_EQ(at(24, 15), 0x00FFFFu);   // red XOR white on the right edge
    EXPECT_EQ(at(5, 40), 0xFFFF00u);    // blue XOR white on the left edge
    EXPECT_EQ(at(15, 15), 0xFF0000u);   // inside untouched
    band();
    // XOR with the same pen twice gives back the old pixels, so the second band must erase the
    // first without a repaint.
    EXPECT_EQ(*image, before);
}

class CSizingView : public CTestView {
protected:
    BOOL OnSetCursor(CWnd*, UINT, UINT) override
    {
        SetCursorShape(StdCursor::SizeWE);
        // TRUE tells the caller that the cursor has been chosen, so the default handling does not
        // set another.
        return TRUE;
    }
};

TEST_F(Shell, SetCursorMessagePrecedesEachMouseMove)
{
    auto* view = new CSizingView;  // a view deletes itself with its window
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), m_frame, 77));
    QPointF p(5, 5);
    QMouseEvent move(QEvent::MouseMove, p, view->GetWidget()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->GetWidget(), &move);
    EXPECT_EQ(view->GetWidget()->cursor().shape(), Qt::SizeHorCursor);
    view->DestroyWindow();
}

TEST_F(Shell, ResizingACustomWindowResizesItsImageBeforeOnSize)
{
    struct Sized : CWnd {
        void OnSize(UINT type, int cx, int cy) override
        {
            sizes.emplace_back(cx, cy);
            // Read inside the handler to prove that the image already has its new size by then.
            // The device-independent width is compared because on a display scaled by 2 the image
            // would be 180 pixels wide for a 90-unit window.
            imageWidth = int(GetClientImage()->deviceIndependentSize().width());
        }
        std::vector<std::pair<int, int>> sizes;
        int imageWidth = 0;
    } wnd;
    ASSERT_TRUE(wnd.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 30), m_frame, 78));
    wnd.MoveWindow(0, 0, 90, 70);
    ASSERT_FALSE(wnd.sizes.empty());
    EXPECT_EQ(wnd.sizes.back(), std::make_pair(90, 70));
    EXPECT_EQ(wnd.imageWidth, 90);
    RECT client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(CRect(client), CRect(0, 0, 90, 70));
}

class CNumberDialog : public CDialog {
public:
    static constexpr UINT IDD = 200;
    static constexpr UINT IDC_NUMBER = 1001;
    CNumberDialog() : CDialog(IDD) {}
    // One call serves both directions: it shows the 7 when the dialog opens and reads the edit
    // field back into m_value on OK.
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NUMBER, m_value); }
    int m_value = 7;
};

TEST_F(Shell, ScriptedModalDialogExchangesData)
{
    CDialog::RegisterTemplate(CNumberDialog::IDD, [](CDialog& d) {
        d.AddStatic(0xFFFF, "数值:");
        d.AddEdit(CNumberDialog::IDC_NUMBER);
        d.AddOkCancel();
    });
    std::vector<CString> seen;
    // The script is only queued here; it runs inside DoModal below, in place of a user, and may
    // capture locals because DoModal returns before they go out of scope.
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        seen.push_back(d.GetDlgItemText(CNumberDialog::IDC_NUMBER));
        d.SetDlgItemText(CNumberDialog::IDC_NUMBER, "abc");
        // The answer must be waiting before OK is sent, because the message box opens and is
        // answered inside that SendMessage.
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
        d.SendMessage(WM_COMMAND, IDOK);  // bad input: the prompt, and the dialog stays
        // A modal result of -1 means that EndDialog has not been called yet.
        seen.push_back(d.GetModalResult() == -1 ? "open" : "closed");
        seen.push_back(CModalRunner::Get().MessageBoxesShown().back().text);
        d.SetDlgItemText(CNumberDialog::IDC_NUMBER, "42");
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(IDCANCEL);  // ignored: EndDialog's result counts
    });
    CNumberDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_value, 42);
    EXPECT_EQ(seen, (std::vector<CString>{"7", "open", "请输入一个整数。"}));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// The close box is Cancel: the dialog's OnCancel decides whether it ends.
TEST_F(Shell, TheCloseBoxOfAModalDialogIsCancel)
{
    class CStubborn : public CNumberDialog {
    public:
        void OnCancel() override
        {
            // The first Cancel is swallowed and the dialog stays open; from the second on, the
            // base class ends it.
            if (++m_cancels > 1)
                CNumberDialog::OnCancel();
        }
        int m_cancels = 0;
    };
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        d.SendMessage(WM_CLOSE);
        EXPECT_NE(d.m_hWnd, nullptr) << "the first Cancel is refused";
        EXPECT_EQ(d.GetModalResult(), -1);
        d.SendMessage(WM_CLOSE);
        return INT_PTR(IDOK);  // ignored: the dialog ended with Cancel
    });
    CStubborn dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_cancels, 2);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(Shell, UnscriptedModalCallsAnswerCancelAtOnce)
{
    CNumberDialog dlg;
    // With nothing queued the runner answers IDCANCEL itself, even for a Yes/No box, which has no
    // such button, and counts each call.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(AfxMessageBox("?", MB_YESNO), IDCANCEL);
    EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 2);
    // Clears the two deliberate unexpected calls, which TearDown would otherwise report as a
    // failure.
    CModalRunner::Get().Reset();
}

TEST_F(Shell, PostMessageFromAWorkerArrivesOnTheUserInterfaceThread)
{
    CTestView* view = ActiveView();
    // The handle is read on this thread, so the worker only carries a copied value.
    HWND hwnd = view->m_hWnd;
    BOOL posted = FALSE;
    std::thread worker([hwnd, view, &posted] {
        for (WPARAM i = 1; i <= 2; ++i)
            PostMessageToHandle(hwnd, WM_TEST_POSTED, i, 0);
        posted = view->PostMessage(WM_TEST_POSTED, 3);  // a worker never waits for windows
    });
    // After the join the worker no longer runs, so posted can be read without a lock.
    worker.join();
    EXPECT_TRUE(posted);
    EXPECT_TRUE(view->m_posted.empty());  // nothing runs until the loop turns
    // The deadline keeps a lost message from hanging the test; the size check after the loop then
    // reports it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (view->m_posted.size() < 3 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents();
    ASSERT_EQ(view->m_posted.size(), 3u);
    for (WPARAM i = 0; i < 3; ++i) {
        // Messages arrive in the order they were posted, 1, 2, 3, whichever of the two posting
        // calls was used.
        EXPECT_EQ(view->m_posted[i].first, i + 1);
        EXPECT_TRUE(view->m_posted[i].second);
    }
}

TEST(WindowThreads, SendMessageOffTheUserInterfaceThreadIsAProgrammingError)
{
#ifdef NDEBUG
    GTEST_SKIP() << "an assertion of debug builds";
#else
    // The threadsafe style runs the test again in a fresh process instead of continuing in a
    // forked copy, which matters because the statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            UiApp();
            CWnd wnd;
            wnd.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
            std::thread worker([&wnd] { wnd.SendMessage(WM_TEST_POSTED); });
            worker.join();
        },
        "off the user-interface thread");
#endif
}

TEST_F(Shell, MessagePostedToAClosedWindowIsDropped)
{
    CMDIChildWnd* child = m_frame->MDIGetActive();
    // The handle is taken while the view still exists; afterwards it is the only thing left to
    // post to.
    HWND viewHandle = child->GetActiveView()->m_hWnd;
    child->DestroyWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(CWnd::FromHandle(viewHandle), nullptr);
    // Success means only that the message was queued; whether the window still exists is decided
    // at delivery.
    EXPECT_TRUE(PostMessageToHandle(viewHandle, WM_TEST_POSTED, 1, 0));
    QCoreApplication::processEvents();  // delivered nowhere, no crash
    EXPECT_EQ(m_frame->GetChildFrames().size(), 1u);
}

TEST_F(Shell, ClosingTheLastFrameClosesADocumentOnlyWhenItAutoDeletes)
{
    CDocTemplate* docs = m_app->GetDocTemplates().front().get();
    m_first->m_bAutoDelete = FALSE;  // outlives its windows, as the song document does
    for (CMDIChildWnd* child : m_frame->GetChildFrames()) {
        QCloseEvent close;  // the child frame's close box
        QApplication::sendEvent(child->GetWidget(), &close);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_frame->GetChildFrames().empty());
    // The second document kept its default and went with its last window; the first stays listed
    // in the template with no views.
    ASSERT_EQ(docs->GetDocuments().size(), 1u);
    EXPECT_EQ(docs->GetDocuments().front(), m_first);
    EXPECT_TRUE(m_first->GetViews().empty());
}

// A window opened beside one that fills most of the client area (the score at start) opens
// where it can be seen whole, on top, as a classic window's cascade puts it, not in the strip the
// big one leaves free below it.
TEST_F(Shell, ANewChildFrameOpensWhollyInsideTheClientArea)
{
    m_frame->MoveWindow(0, 0, 1000, 700);
    QCoreApplication::processEvents();
    const CRect client = m_frame->GetMDIClientRect();
    // Both open frames cover 93 % of the client area, so no free strip could hold a third one
    // whole.
    for (CMDIChildWnd* child : m_frame->GetChildFrames())
        child->MoveWindow(0, 0, client.Width() * 93 / 100, client.Height() * 93 / 100);
    CDocument* third = m_app->GetDocTemplates().front()->OpenDocumentFile(nullptr);
    ASSERT_NE(third, nullptr);
    QCoreApplication::processEvents();
    auto* opened = static_cast<CMDIChildWnd*>(third->GetViews().front()->GetParentFrame());
    // A subwindow's geometry is relative to the MDI area, so it is compared with a rectangle
    // starting at (0, 0) and not with the position of the client area.
    const QRect placed = opened->GetSubWindow()->geometry();
    EXPECT_TRUE(QRect(0, 0, client.Width(), client.Height()).contains(placed))
        << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height() << " in "
        << client.Width() << "x" << client.Height();
    EXPECT_EQ(m_frame->MDIGetActive(), opened);
}

// A child frame reaching past the client area (made at 90 % of a maximised window that is then
// restored) can be scrolled to, as in a classic MDI client; one wholly inside needs no bars.
TEST_F(Shell, TheClientAreaScrollsToAChildFrameReachingPastIt)
{
    m_frame->MoveWindow(0, 0, 1000, 700);
    QCoreApplication::processEvents();
    const CRect client = m_frame->GetMDIClientRect();
    CMDIChildWnd* child = m_frame->MDIGetActive();
    QMdiArea* area = child->GetSubWindow()->mdiArea();
    struct Case {
        // Each of the first two cases exceeds the client area in one direction only and takes half
        // of it in the other, so a bar appearing does not push the frame past the other edge.
        int width, height;
        bool across, down;
    } cases[] = {{client.Width() + 300, client.Height() / 2, true, false},
                 {client.Width() / 2, client.Height() + 200, false, true},
                 {client.Width() / 2, client.Height() / 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // All frames get the same size and place, so a second frame cannot bring in a scroll bar
        // of its own.
        for (CMDIChildWnd* other : m_frame->GetChildFrames())
            other->MoveWindow(0, 0, c.width, c.height);
        QCoreApplication::processEvents();
        EXPECT_EQ(area->horizontalScrollBar()->isVisible(), c.across);
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.down);
        // The frame sticks out by 300 pixels; the width of a vertical bar is allowed as tolerance
        // in the scroll range.
        if (c.across)
            EXPECT_GE(area->horizontalScrollBar()->maximum(), 300 - area->verticalScrollBar()->width());
    }
}

TEST_F(Shell, UpdateAllViewsSkipsTheSender)
{
    struct Counting : CTestView {
        void OnUpdate(CView*, LPARAM hint, CObject*) override { hints.push_back(hint); }
        std::vector<LPARAM> hints;
    };
    auto* a = new Counting;
    auto* b = new Counting;
    for (Counting* v : {a, b}) {
        m_first->AddView(v);
        ASSERT_TRUE(v->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), m_frame, 0));
    }
    // Both new views belong to the same document, so only the sender argument explains why a hears
    // nothing and b gets the hint 42.
    m_first->UpdateAllViews(a, 42);
    EXPECT_TRUE(a->hints.empty());
    EXPECT_EQ(b->hints, std::vector<LPARAM>{42});
    a->DestroyWindow();
    b->DestroyWindow();
    // Destroying a view's window also removes it from the document, which leaves the view it was
    // opened with.
    EXPECT_EQ(m_first->GetViews().size(), 1u);
}

TEST_F(Shell, ProfileKeepsIntegersAndByteBlocks)
{
    // Zeros in the middle and bytes above 0x7F would be cut off or changed if the block were
    // stored as plain text.
    const BYTE block[] = {44, 0, 0, 0, 0xFF, 0x80, 7};
    ASSERT_TRUE(m_app->WriteProfileBinary("Frame:Test", "WindowPlacement", block, sizeof block));
    std::vector<BYTE> back;
    ASSERT_TRUE(m_app->GetProfileBinary("Frame:Test", "WindowPlacement", back));
    EXPECT_EQ(back, std::vector<BYTE>(std::begin(block), std::end(block)));
    EXPECT_FALSE(m_app->GetProfileBinary("Frame:Test", "Missing", back));
    // A failed read also empties the vector, so the seven bytes of the earlier read cannot be
    // taken for the result.
    EXPECT_TRUE(back.empty());

    m_app->WriteProfileInt("Settings", "Zoom", -3);
    // The value comes back unsigned, so a negative number needs the cast to compare equal to -3.
    EXPECT_EQ(int(m_app->GetProfileInt("Settings", "Zoom", 0)), -3);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "Other", 9), 9u);
    m_app->DeleteProfileSection("Frame:Test");
    EXPECT_FALSE(m_app->GetProfileBinary("Frame:Test", "WindowPlacement", back));
}

}  // namespace
}  // namespace kiv::test
