#include "CDocTemplate.h"
#include "CModalRunner.h"
#include "Desktop.h"
#include "MessageProbe.h"
#include "TestShell.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kiv::test {
namespace {

TEST(WindowLifetime, EveryWayAWindowGoesSaysDestroyFirstAndNcDestroyLast)
{
    UiApp();
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<CProbe>& parent, CProbe& child)> destroy;
        MessageLog expected;
    } cases[] = {
        {"the child destroyed", [](auto&, CProbe& child) { child.DestroyWindow(); }, {"child:destroy", "child:ncdestroy"}},
        {"the parent destroyed", [](auto& parent, CProbe&) { parent->DestroyWindow(); },
         {"parent:destroy", "child:destroy", "child:ncdestroy", "parent:ncdestroy"}},
        {"the parent's widget deleted by Qt", [](auto& parent, CProbe&) { delete parent->GetWidget(); },
         {"parent:destroy", "child:destroy", "child:ncdestroy", "parent:ncdestroy"}},
        // The parent object's derived parts are gone before its window: only the child hears it.
        {"the parent object deleted with its window", [](auto& parent, CProbe&) { parent.reset(); },
         {"child:destroy", "child:ncdestroy"}},
    };
    for (const Case& c : cases) {
        MessageLog log;
        auto parent = std::make_unique<CProbe>(log, "parent");
        CProbe child(log, "child");
        ASSERT_TRUE(parent->CreateTop(CRect(0, 0, 100, 100)));
        ASSERT_TRUE(child.CreateChild(parent.get(), CRect(0, 0, 50, 50)));
        HWND childHandle = child.m_hWnd;
        log.clear();
        c.destroy(parent, child);
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(CWnd::FromHandle(childHandle), nullptr) << c.name;
        EXPECT_EQ(child.GetWidget(), nullptr) << c.name;
        QCoreApplication::processEvents();
    }
}

TEST(WindowLifetime, APopupWithAParentIsATopLevelWindowThatGoesWithIt)
{
    UiApp();
    MessageLog log;
    CProbe owner(log, "owner");
    ASSERT_TRUE(owner.CreateTop(CRect(0, 0, 200, 200)));
    CProbe tip(log, "tip"), tool(log, "tool");
    ASSERT_TRUE(tip.Create(nullptr, nullptr, WS_POPUP, CRect(10, 10, 60, 30), &owner, 0));
    ASSERT_TRUE(tool.Create(nullptr, "工具", WS_POPUP | WS_CAPTION, CRect(20, 20, 120, 90), &owner, 0));
    for (CProbe* popup : {&tip, &tool}) {
        EXPECT_TRUE(popup->GetWidget()->isWindow());
        EXPECT_EQ(popup->GetWidget()->parentWidget(), owner.GetWidget());  // owned: stays above it
        EXPECT_EQ(popup->GetParent(), &owner);
    }
    EXPECT_TRUE(tip.GetWidget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(tool.GetWidget()->windowFlags() & Qt::FramelessWindowHint);
    log.clear();
    owner.DestroyWindow();
    EXPECT_EQ(log, (MessageLog{"owner:destroy", "tip:destroy", "tool:destroy", "tool:ncdestroy", "tip:ncdestroy", "owner:ncdestroy"}));
}

// A view that says when it goes.
class CGoingView : public CTestView {
public:
    explicit CGoingView(MessageLog& log) : m_log(log) {}
    ~CGoingView() override { m_log.push_back("deleted"); }

protected:
    void OnDestroy() override
    {
        m_log.push_back("destroy");
        CTestView::OnDestroy();
    }
    MessageLog& m_log;
};

// A top-level window placed before the window system framed it (a placement restored at start)
// ends up with exactly that rectangle, frame included, shown normal or maximised first; so the
// placement saved at the end of a run is the one restored at the next.
TEST(WindowLifetime, APlacementGivenBeforeTheFrameIsKnownComesBackExactly)
{
    UiApp();
    const CRect asked(60, 40, 560, 340);
    for (int show : {SW_SHOWNORMAL, SW_SHOWMAXIMIZED}) {
        SCOPED_TRACE(show);
        CWnd window;
        ASSERT_TRUE(window.Create(nullptr, "窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
        window.MoveWindow(&asked, FALSE);
        window.ShowWindow(show);
        QCoreApplication::processEvents();
        WINDOWPLACEMENT wp;
        ASSERT_TRUE(window.GetWindowPlacement(&wp));
        EXPECT_EQ(CRect(wp.rcNormalPosition), asked);
        if (show == SW_SHOWMAXIMIZED) {
            window.ShowWindow(SW_RESTORE);
            QCoreApplication::processEvents();
        }
        CRect shown;
        window.GetWindowRect(&shown);
        EXPECT_EQ(shown, asked);
        ASSERT_TRUE(window.GetWindowPlacement(&wp));
        EXPECT_EQ(CRect(wp.rcNormalPosition), asked);
        window.DestroyWindow();
    }
}

// A window shown maximised has its size when the call returns, before any event is handled:
// what the caller makes in it next (the song's first editor frame at start) takes that size.
TEST(WindowLifetime, AWindowShownMaximisedHasItsSizeWhenTheCallReturns)
{
    UiApp();
    CWnd window;
    ASSERT_TRUE(window.Create(nullptr, "窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    window.ShowWindow(SW_SHOWMAXIMIZED);
    CRect shown;
    window.GetWindowRect(&shown);
    EXPECT_EQ(shown, GetDesktopWorkArea());
    window.DestroyWindow();
}

TEST(WindowLifetime, AFrameReplacingItsViewLetsTheOldOneGoTheClassicWay)
{
    UiApp();
    MessageLog log;
    auto* doc = new CTestDoc;
    doc->m_bAutoDelete = FALSE;
    CView* first = nullptr;
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    context.m_newView = [&] { return first = new CGoingView(log); };
    auto* frame = new CFrameWnd;  // deletes itself with its window
    ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context));
    ASSERT_EQ(frame->GetActiveView(), first);

    CView* second = nullptr;
    context.m_newView = [&] { return second = new CTestView; };
    ASSERT_NE(frame->CreateView(&context), nullptr);
    EXPECT_EQ(log, (MessageLog{"destroy", "deleted"}));
    EXPECT_EQ(doc->GetViews(), std::vector<CView*>{second});
    EXPECT_EQ(frame->GetActiveView(), nullptr);  // the active view went; the frame's owner picks the next
    frame->DestroyWindow();
    EXPECT_TRUE(doc->GetViews().empty());
    delete doc;
}

// A document that asks before it lets its changes go, as the song document does.
class CAskingDoc : public CTestDoc {
public:
    BOOL SaveModified() override { return AfxMessageBox("还有未被保存的数据。要保存吗?", MB_YESNOCANCEL) != IDCANCEL; }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        RegisterTestResources();
        CModalRunner::Get().Reset();
        m_app = std::make_unique<CTestApp>();
        m_app->AddDocTemplate(new CMultiDocTemplate(
            IDR_TEST_DOC, [] { return new CAskingDoc; }, [] { return new CTestChildFrame; }, [] { return new CTestView; }));
        m_frame = new CTestMainFrame;
        ASSERT_TRUE(m_frame->CreateAll());
        m_app->m_pMainWnd = m_frame;
        m_frame->ShowWindow(SW_SHOW);
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(m_app->GetDocTemplates().back()->OpenDocumentFile(nullptr), nullptr);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (m_app->m_pMainWnd)
            m_frame->DestroyWindow();
        m_app.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
    void CloseBox()
    {
        QCloseEvent close;
        QApplication::sendEvent(m_frame->GetWidget(), &close);
    }
    std::unique_ptr<CTestApp> m_app;
    CTestMainFrame* m_frame = nullptr;
};

TEST_F(MainWindow, ItsCloseOffersEveryDocumentItsSave)
{
    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    CModalRunner::Get().QueueMessageBoxAnswer(IDCANCEL);  // the second document refuses
    CloseBox();
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 2u);
    ASSERT_EQ(AfxGetMainWnd(), m_frame);
    EXPECT_EQ(m_frame->GetChildFrames().size(), 2u);

    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    CloseBox();
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 4u);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(m_app->GetDocTemplates().back()->GetDocuments().empty());
}

TEST_F(MainWindow, ClosingItEndsTheApplicationsLoop)
{
    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    QTimer::singleShot(0, [this] { CloseBox(); });
    bool stuck = false;
    QTimer guard;  // only a broken loop lets it fire
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&stuck] {
        stuck = true;
        QCoreApplication::exit(1);
    });
    guard.start(5000);
    m_app->Run();
    EXPECT_FALSE(stuck);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

// The application's own teardown frees what its windows and documents use: whether the start
// gives up or the loop ends with the main window up, they go before ExitInstance runs.
class CEndingApp : public CTestApp {
public:
    std::function<BOOL(CEndingApp&)> m_init;
    bool m_bWindowAtExit = true;
    size_t m_documentsAtExit = 99;
    BOOL InitInstance() override
    {
        AddDocTemplate(new CMultiDocTemplate(
            IDR_TEST_DOC, [] { return new CTestDoc; }, [] { return new CTestChildFrame; }, [] { return new CTestView; }));
        auto* frame = new CTestMainFrame;
        if (!frame->CreateAll())
            return FALSE;
        m_pMainWnd = frame;
        for (int i = 0; i < 2; ++i) {
            CDocument* doc = GetDocTemplates().back()->OpenDocumentFile(nullptr);
            if (!doc)
                return FALSE;
            doc->SetModifiedFlag();  // closed all the same: nobody is there to answer
        }
        return m_init(*this);
    }
    int ExitInstance() override
    {
        m_bWindowAtExit = AfxGetMainWnd() != nullptr;
        m_documentsAtExit = GetDocTemplates().back()->GetDocuments().size();
        return CTestApp::ExitInstance();
    }
};

TEST(ApplicationEnd, TheMainWindowGoesWithItsDocumentsBeforeTheTeardown)
{
    UiApp();
    RegisterTestResources();
    CModalRunner::Get().Reset();
    const struct {
        const char* name;
        std::function<BOOL(CEndingApp&)> init;
        int exitCode;
    } cases[] = {
        // The command-line print: done before any loop, it gives its own code.
        {"a start that gives up", [](CEndingApp&) { AfxPostQuitMessage(3); return FALSE; }, 3},
        {"a start that gives up without a code", [](CEndingApp&) { return FALSE; }, 1},
        {"a loop that ends with the window up",
         [](CEndingApp&) {
             QTimer::singleShot(0, [] { AfxPostQuitMessage(4); });
             return TRUE;
         },
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEndingApp app;
        app.m_init = c.init;
        EXPECT_EQ(app.RunInstance(), c.exitCode);
        EXPECT_FALSE(app.m_bWindowAtExit);
        EXPECT_EQ(app.m_documentsAtExit, 0u);
    }
    EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
}

}  // namespace
}  // namespace kiv::test
