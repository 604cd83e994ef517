/*
 * Builds a fresh application and a shown main frame for each test, with the command log and
 * scripted modal calls cleared first. Teardown fails a test that met an unscripted modal call.
 */
#pragma once
// The test application with its main frame (menu, toolbar, status bar), modal calls scripted.
#include "CModalRunner.h"
#include "TestShell.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace kiv::test {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        RegisterTestResources();
        CommandLog().clear();
        CModalRunner::Get().Reset();
        m_app = std::make_unique<CTestApp>();
        m_frame = new CTestMainFrame;
        ASSERT_TRUE(m_frame->CreateAll());
        m_app->m_pMainWnd = m_frame;
        m_frame->MoveWindow(0, 0, 640, 400);
        m_frame->ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // A test may have closed the frame itself, which leaves no main window to destroy.
        if (m_app->m_pMainWnd)
            m_frame->DestroyWindow();
        m_app.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
    std::unique_ptr<CTestApp> m_app;
    CTestMainFrame* m_frame = nullptr;
};

}  // namespace kiv::test
