/*
 * Tests the two places where a test can take over from the system: timers together with the tick
 * count, and the cursor position. A CManualTimers object holds the clock, and timers fire inside
 * Advance() as it passes their due times. The probe window notes each firing with the time since
 * m_start, so both order and moment can be compared as text.
 */
#include "MessageProbe.h"
#include "UiSeams.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kiv::test {
namespace {

// Records each WM_TIMER as "<id>@<clock>", and may kill or set timers from its handler.
class CTimerProbe : public CWnd {
public:
    explicit CTimerProbe(CManualTimers& timers) : m_timers(timers) {}
    std::vector<std::string> fired;
    UINT_PTR killOnFire = 0;

protected:
    void OnTimer(UINT_PTR id) override
    {
        fired.push_back(std::to_string(id) + "@" + std::to_string(m_timers.Now() - m_start));
        // Kills the timer from within its own handler, which the timer code has to withstand while
        // it is still firing.
        if (killOnFire == id)
            KillTimer(id);
    }

public:
    // Set by the test from the manual clock before any timer fires; the recorded times are
    // relative to it.
    DWORD m_start = 0;

private:
    CManualTimers& m_timers;
};

TEST(ManualTimers, FireInTheOrderTheyFallDueUntilKilled)
{
    UiApp();
    CManualTimers timers;
    CTimerProbe wnd(timers);
    wnd.m_start = timers.Now();
    ASSERT_TRUE(wnd.Create(nullptr, "timers", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    wnd.SetTimer(1, 300);
    wnd.SetTimer(2, 200);
    EXPECT_TRUE(timers.IsSet(&wnd, 1));
    EXPECT_EQ(timers.GetElapse(&wnd, 2), 200u);
    // Within 650 ms timer 2 falls due at 200, 400 and 600 and timer 1 at 300 and 600. At 600 both
    // are due and timer 1 goes first.
    timers.Advance(650);
    EXPECT_EQ(wnd.fired, (std::vector<std::string>{"2@200", "1@300", "2@400", "1@600", "2@600"}));
    EXPECT_EQ(GetTickCount() - wnd.m_start, 650u) << "the clock follows the manual one";
    wnd.fired.clear();
    wnd.killOnFire = 2;
    // Runs from 650 to 850: timer 2 fires at 800 and kills itself, while timer 1 is not due before
    // 900.
    timers.Advance(200);
    EXPECT_EQ(wnd.fired, std::vector<std::string>{"2@800"});
    EXPECT_FALSE(timers.IsSet(&wnd, 2));
    wnd.DestroyWindow();
    EXPECT_FALSE(timers.IsSet(&wnd, 1)) << "a window's timers go with it";
    // The clock passes the old due times once more with the window gone; nothing may call into it.
    timers.Advance(1000);
}

TEST(CursorPosition, AnswersTheHookWhileOneIsSet)
{
    UiApp();
    SetCursorPosHook([] { return POINT{123, 45}; });
    POINT p{};
    EXPECT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 123);
    EXPECT_EQ(p.y, 45);
    // The hook is global, so it is taken away again. The real position is unknown here, hence only
    // the success is checked.
    SetCursorPosHook(nullptr);
    EXPECT_TRUE(GetCursorPos(&p));
}

}  // namespace
}  // namespace kiv::test
