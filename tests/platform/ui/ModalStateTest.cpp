#include "ModalState.h"

#include "CModalRunner.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>

#include <string>
#include <vector>

namespace kiv::test {
namespace {

class ModalState : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        CModalRunner::Get().Reset();
    }
    void TearDown() override { CModalRunner::Get().Reset(); }

    // Runs the loop until the log holds that many entries, a turn at a time; false when it never
    // does within many more turns.
    bool TurnUntil(std::size_t entries)
    {
        for (int turn = 0; turn < 100 && m_log.size() < entries; ++turn)
            QCoreApplication::processEvents();
        return m_log.size() >= entries;
    }
    std::function<void()> Note(const std::string& entry)
    {
        return [this, entry] { m_log.push_back(entry); };
    }

    std::vector<std::string> m_log;
};

// A call waits while any state is open, nested ones included, runs at a turn of the loop after the
// outermost has ended (not as it ends, inside the code that opened it), and the calls run one a
// turn, in order.
TEST_F(ModalState, CallsWaitForTheOutermostStateAndRunOneATurnInOrder)
{
    {
        ModalScope dialog;
        CallWhenNotModal(Note("first"));
        {
            ModalScope box;
            CallWhenNotModal(Note("second"));
        }
        EXPECT_TRUE(IsModal());
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        EXPECT_TRUE(m_log.empty()) << "a call ran inside the dialog's loop";
    }
    EXPECT_FALSE(IsModal());
    EXPECT_TRUE(m_log.empty()) << "a call ran as the dialog ended";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_log, std::vector<std::string>{"first"});
    ASSERT_TRUE(TurnUntil(2));
    EXPECT_EQ(m_log, (std::vector<std::string>{"first", "second"}));
}

// A call that opens a state of its own (the save question of a song it opens) holds the next call
// back until that state and the call itself have ended, however often the loop turns inside.
TEST_F(ModalState, ACallThatOpensAStateHoldsTheNextOneBack)
{
    CallWhenNotModal([this] {
        m_log.push_back("question asked");
        {
            ModalScope question;
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
        }
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        m_log.push_back("song opened");
    });
    CallWhenNotModal(Note("next song"));
    ASSERT_TRUE(TurnUntil(3));
    EXPECT_EQ(m_log, (std::vector<std::string>{"question asked", "song opened", "next song"}));
}

// Everything the runner runs is a modal state while its loop (here the script standing for the
// user) runs, message boxes and print previews as dialogs are.
TEST_F(ModalState, WhatTheRunnerRunsIsAModalState)
{
    CModalRunner& runner = CModalRunner::Get();
    bool modalInPreview = false;
    runner.QueuePrintPreview([&](QDialog&) {
        modalInPreview = IsModal();
        CallWhenNotModal(Note("after the preview"));
        QCoreApplication::processEvents();
    });
    QDialog preview;
    runner.RunPrintPreview(preview);
    EXPECT_TRUE(modalInPreview);
    EXPECT_TRUE(m_log.empty());
    ASSERT_TRUE(TurnUntil(1));
}

// With no one to answer, a message box says its text on the standard error and answers as its
// close button would, at once and without being shown.
TEST_F(ModalState, AnUnattendedMessageBoxGoesToTheStandardError)
{
    struct Case {
        UINT type;
        int answer;
    };
    const Case cases[] = {{MB_OK, IDOK},          {MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL},
                          {MB_YESNO, IDNO},       {MB_RETRYCANCEL, IDCANCEL}};
    SetUnattended(true);
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const int answer = CModalRunner::Get().RunMessageBox(nullptr, "乐曲 不是有效的文件。", nullptr, c.type | MB_ICONEXCLAMATION);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << c.type;
        EXPECT_EQ(said, "乐曲 不是有效的文件。\n") << c.type;
    }
    SetUnattended(false);
    EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());
    EXPECT_FALSE(IsModal());
}

}  // namespace
}  // namespace kiv::test
