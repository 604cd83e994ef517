// How far a command travels: a handler that hands its command on and meets it again, a command
// its update greys, and the application's Exit.
#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CModalRunner.h"
#include "TestShell.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace kiv::test {
namespace {

enum : UINT { IDR_HANDING_DOC = 220, ID_HANDED_ON = 32060 };

// A document that hands its command to its view, whose route leads back to the document (as the
// song hands printing to the score view), and asks the view for the command's state likewise.
class HandingDoc : public CDocument {
public:
    HandingDoc()
    {
        HandleCommand(ID_HANDED_ON, &HandingDoc::OnHandOn);
        HandleUpdateUI(ID_HANDED_ON, &HandingDoc::OnUpdateHandOn);
    }
    BOOL SaveModified() override
    {
        ++m_asked;
        return m_mayClose;
    }
    void OnHandOn()
    {
        ++m_runs;
        m_viewTook = GetViews().front()->SendMessage(WM_COMMAND, ID_HANDED_ON) != 0;
    }
    void OnUpdateHandOn(CCmdUI* ui)
    {
        ++m_updates;
        CCmdUI probe;
        probe.m_nID = ui->m_nID;
        const BOOL viewAnswered = GetViews().front()->OnCmdMsg(ui->m_nID, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        ui->Enable(viewAnswered ? probe.m_bEnabled : m_enableWithoutView);
    }

    int m_runs = 0;
    int m_updates = 0;
    bool m_viewTook = true;
    BOOL m_enableWithoutView = TRUE;
    int m_asked = 0;
    BOOL m_mayClose = TRUE;
};

class CommandRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        RegisterTestResources();
        CommandLog().clear();
        CModalRunner::Get().Reset();
        m_app = std::make_unique<CTestApp>();
        m_app->AddDocTemplate(new CMultiDocTemplate(
            IDR_HANDING_DOC, [] { return new HandingDoc; }, [] { return new CTestChildFrame; },
            [] { return new CTestView; }));
        m_frame = new CTestMainFrame;
        ASSERT_TRUE(m_frame->CreateAll());
        m_app->m_pMainWnd = m_frame;
        m_frame->ShowWindow(SW_SHOW);
        m_doc = dynamic_cast<HandingDoc*>(m_app->GetDocTemplates().back()->OpenDocumentFile(nullptr));
        ASSERT_NE(m_doc, nullptr);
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

    std::unique_ptr<CTestApp> m_app;
    CTestMainFrame* m_frame = nullptr;
    HandingDoc* m_doc = nullptr;
};

TEST_F(CommandRouting, AHandlerThatMeetsItsCommandAgainOnItsWayIsNotRunInsideItself)
{
    m_frame->SendMessage(WM_COMMAND, ID_HANDED_ON);
    EXPECT_EQ(m_doc->m_runs, 1);
    EXPECT_FALSE(m_doc->m_viewTook);  // nobody else on the view's route takes it

    // The state asked of the view comes back unanswered too; the document decides alone.
    for (BOOL alone : {TRUE, FALSE}) {
        m_doc->m_enableWithoutView = alone;
        m_doc->m_updates = 0;
        CCmdUI ui;
        ui.m_nID = ID_HANDED_ON;
        EXPECT_TRUE(ui.DoUpdate(m_frame, TRUE));
        EXPECT_EQ(ui.m_bEnabled, alone);
        EXPECT_EQ(m_doc->m_updates, 1);
    }
}

TEST_F(CommandRouting, AMenuCommandOrAcceleratorThatItsUpdateGreysDoesNothing)
{
    // A handler exists, but the update says no: the command that comes anyway (an accelerator,
    // a menu shown before the state changed) is dropped.
    m_frame->SendMessage(WM_COMMAND, ID_DISABLED_CMD);
    m_doc->m_enableWithoutView = FALSE;
    m_frame->SendMessage(WM_COMMAND, ID_HANDED_ON);
    EXPECT_TRUE(CommandLog().empty());
    EXPECT_EQ(m_doc->m_runs, 0);
    // Enabled ones still run.
    m_frame->SendMessage(WM_COMMAND, ID_FRAME_CMD);
    EXPECT_EQ(CommandLog(), (std::vector<CString>{"frame"}));
}

TEST_F(CommandRouting, ExitClosesTheMainWindowAfterTheDocumentsMayClose)
{
    m_doc->m_mayClose = FALSE;
    m_frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
    EXPECT_EQ(m_doc->m_asked, 1);
    ASSERT_EQ(m_app->m_pMainWnd, m_frame);
    EXPECT_TRUE(m_frame->IsWindowVisible());

    m_doc->m_mayClose = TRUE;
    m_frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

}  // namespace
}  // namespace kiv::test
