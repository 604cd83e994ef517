#pragma once
// The window tests' application with modal calls scripted; every dialog, box and menu a test
// meets must have been queued.
#include "CDialog.h"
#include "CModalRunner.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <functional>

// Queues the script for the next dialog to open; the dialog is cancelled after the script
// unless the script ended it.
inline void QueueDialogScript(std::function<void(CDialog&)> script)
{
    CModalRunner::Get().QueueDialog([script = std::move(script)](CDialog& d) {
        script(d);
        if (d.GetModalResult() == -1)
            d.SendMessage(WM_COMMAND, IDCANCEL);
        return INT_PTR(IDCANCEL);
    });
}

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::test::UiApp();
        CModalRunner::Get().Reset();
    }
    void TearDown() override { EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0); }

    // The texts of the message boxes shown so far.
    static std::vector<CString> BoxTexts()
    {
        std::vector<CString> texts;
        for (const auto& box : CModalRunner::Get().MessageBoxesShown())
            texts.push_back(box.text);
        return texts;
    }
};
