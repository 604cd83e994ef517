#pragma once
// The window tests' application with modal calls scripted; every dialog, box and menu a test
// meets must have been queued.
#include "CModalRunner.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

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
