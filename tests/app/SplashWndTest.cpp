/*
 * Tests the splash window at two levels: alone over a plain owner window, then as the starting
 * program puts it up. The window is reached through static calls, so the enabled switch, the
 * current instance, the data directory and the modal runner's records outlive a test; the first
 * fixture resets them around each one. The cases follow the window from Show through its drawing
 * to its closing by a press or its timer, with GetInstance returning null as the sign that no
 * window is up.
 */
#include "CSplashWnd.h"

#include "CModalRunner.h"
#include "ProgramDirectory.h"
#include "ProgramFixture.h"
#include "UiSeams.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kiv::test {
namespace {

class SplashWnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        CModalRunner::Get().Reset();
        CSplashWnd::Enable(TRUE);
        ASSERT_TRUE(m_owner.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
    }
    void TearDown() override
    {
        // A test may end with the window still up, so it goes before the owner it floats over.
        if (CSplashWnd* splash = CSplashWnd::GetInstance())
            splash->DestroyWindow();
        m_owner.DestroyWindow();
        kiv::SetDataDirectory("");
        CSplashWnd::Enable(TRUE);
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
    // With a null window and zero parameters, only the message number can tell FilterMessage what
    // to do.
    static MSG Message(UINT message) { return MSG{nullptr, message, 0, 0, {}}; }

    CWnd m_owner;
};

TEST_F(SplashWnd, ShowsThePictureOverItsOwnerWithTheStatusLine)
{
    CSplashWnd::Show(&m_owner);
    CSplashWnd* splash = CSplashWnd::GetInstance();
    ASSERT_NE(splash, nullptr);
    CRect client;
    splash->GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(480, 300));
    EXPECT_EQ(splash->GetParent(), &m_owner);  // owned, not a child: it floats above the owner
    EXPECT_FALSE(splash->GetStyle() & WS_CHILD);

    const CRect strip = splash->GetStatusRect();
    // Counts pure white pixels in the leftmost 120 columns of the status strip; each comparison
    // adds 0 or 1.
    auto whiteIn = [&] {
        int white = 0;
        for (int y = strip.top; y < strip.bottom; ++y)
            for (int x = strip.left; x < strip.left + 120; ++x)
                white += ClientPixel(splash, x, y) == 0xFFFFFF;
        return white;
    };
    // No white before the text is set, so the pixels counted afterwards must come from the text.
    EXPECT_EQ(whiteIn(), 0);
    CSplashWnd::SetStatusText("正在载入工具定义...");
    EXPECT_EQ(splash->GetStatusText(), CString("正在载入工具定义..."));
    EXPECT_GT(whiteIn(), 20);  // drawn at once, before any event loop runs
}

TEST_F(SplashWnd, AKeyOrButtonPressClosesItAndIsSwallowed)
{
    // Each press destroys the window, so every pass shows a new one.
    for (UINT message : {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_NCLBUTTONDOWN}) {
        SCOPED_TRACE(message);
        CSplashWnd::Show(&m_owner);
        ASSERT_NE(CSplashWnd::GetInstance(), nullptr);
        MSG other = Message(WM_MOUSEMOVE);
        EXPECT_FALSE(CSplashWnd::FilterMessage(&other));
        EXPECT_NE(CSplashWnd::GetInstance(), nullptr);
        MSG press = Message(message);
        EXPECT_TRUE(CSplashWnd::FilterMessage(&press));
        EXPECT_EQ(CSplashWnd::GetInstance(), nullptr);
    }
    MSG press = Message(WM_KEYDOWN);
    EXPECT_FALSE(CSplashWnd::FilterMessage(&press));  // no window: the key goes on
}

TEST_F(SplashWnd, ItsTimerClosesIt)
{
    CSplashWnd::Show(&m_owner);
    CSplashWnd* splash = CSplashWnd::GetInstance();
    ASSERT_NE(splash, nullptr);
    // SendMessage returns after the handler has run, so the test needs no real waiting.
    splash->SendMessage(WM_TIMER, 1);
    EXPECT_EQ(CSplashWnd::GetInstance(), nullptr);
}

TEST_F(SplashWnd, NoneWithoutAPictureOrWhenTheCommandLineSaysSo)
{
    CSplashWnd::Enable(FALSE);
    CSplashWnd::Show(&m_owner);
    EXPECT_EQ(CSplashWnd::GetInstance(), nullptr);
    CSplashWnd::Enable(TRUE);
    const std::string empty = std::filesystem::temp_directory_path() / "kiv-splash-no-data";
    std::filesystem::create_directories(empty);
    kiv::SetDataDirectory(empty);
    CSplashWnd::Show(&m_owner);
    EXPECT_EQ(CSplashWnd::GetInstance(), nullptr);
    // A missing picture is passed over silently, unlike the damaged one below.
    EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());
    // A damaged picture says so once, and shows no window.
    std::ofstream(empty + "/about.bmp") << "BM broken";
    // Queued before Show, because the box is answered while Show is still running.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    CSplashWnd::Show(&m_owner);
    EXPECT_EQ(CSplashWnd::GetInstance(), nullptr);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    std::filesystem::remove_all(empty);
}

// The splash window of the program swallows the first key, which would otherwise play the song.
// Its close timer is held: on a loaded machine the start takes longer than the window stays up.
class SplashInProgram : public ProgramFixture {
protected:
    void SetUp() override
    {
        // Set first, because the base SetUp starts the program.
        m_bSplash = TRUE;
        ProgramFixture::SetUp();
    }
    // As a member it exists before SetUp runs and lasts until after TearDown, so it covers the
    // whole start.
    kiv::CManualTimers m_timers;
};

TEST_F(SplashInProgram, TheFirstKeyClosesTheSplashWindowAndGoesNoFurther)
{
    ASSERT_NE(CSplashWnd::GetInstance(), nullptr);
    EXPECT_EQ(CSplashWnd::GetInstance()->GetStatusText(), CString("正在载入工具定义..."));
    PressKey(Frame(), {Qt::Key_Space, Qt::NoModifier, " "});
    EXPECT_EQ(CSplashWnd::GetInstance(), nullptr);
    EXPECT_FALSE(Doc()->IsPlayerBusy());
}

}  // namespace
}  // namespace kiv::test
