// The timer thread: commands, ticks on its own thread, and the end of its loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CMultimediaTimer.h"
#include "CThreadMessage.h"
#include "CTimerThread.h"
#include "MidiMessages.h"
#include "sync/CSyncEvent.h"
#include "sync/CSyncThread.h"

namespace {

using Clock = std::chrono::steady_clock;
// A message of the test's own (above the system's range).
constexpr UINT kProbe = 0x0401;

// Everything it records is written on its own thread and read after that thread has ended, except
// the start and stop times, which the test reads while it runs.
class RecordingTimerThread : public CTimerThread {
public:
    using CTimerThread::CTimerThread;

    bool OnTick() override
    {
        CTimerThread::OnTick();
        if (++ticks == stallAtTick)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
    }
    void OnStarted() override
    {
        CTimerThread::OnStarted();
        log.push_back("started");
        startTime = Clock::now().time_since_epoch().count();
        started.Set();
    }
    void OnStopped() override
    {
        log.push_back("stopped");
        stopTime = Clock::now().time_since_epoch().count();
        stopped.Set();
    }
    void OnMessage(const kiv::ThreadMessage& message) override
    {
        if (message.message == kProbe)
            log.push_back(GetTimer().IsRunning() ? "running" : "idle");
    }

    size_t stallAtTick = 0;
    size_t ticks = 0;
    std::vector<std::string> log;
    std::atomic<Clock::rep> startTime{0};
    std::atomic<Clock::rep> stopTime{0};
    CSyncEvent started{false, false};
    CSyncEvent stopped{false, false};
};

// Creates the thread the way a player does: start it, wait until its queue exists.
class TimerThreadFixture : public ::testing::Test {
protected:
    void StartThread(UINT periodMs = 100)
    {
        CSyncEvent ready(false, false);
        m_timerThread = std::make_unique<RecordingTimerThread>(ready, periodMs);
        m_thread = std::make_unique<CSyncThread>(*m_timerThread);
        ASSERT_EQ(ready.Wait(INFINITE), WAIT_OBJECT_0);
    }

    void PostTimerCommand(UINT subCommand, LONG value = 0)
    {
        auto message = std::make_unique<CThreadMessage>(WM_KIV_TIMER_COMMAND, subCommand, value);
        ASSERT_TRUE(message->Post(m_thread->GetThreadId()));
        message.release();
    }

    void Post(UINT message)
    {
        ASSERT_TRUE(kiv::PostThreadMessage(m_thread->GetThreadId(), message, 0, 0));
    }

    // Posts WM_QUIT and answers the exit code once the thread has ended.
    DWORD Quit()
    {
        Post(WM_QUIT);
        DWORD code = STILL_ACTIVE;
        for (int i = 0; i < 5000 && code == STILL_ACTIVE; ++i) {
            m_thread->GetExitCode(code);
            if (code == STILL_ACTIVE)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return code;
    }

    std::unique_ptr<RecordingTimerThread> m_timerThread;
    std::unique_ptr<CSyncThread> m_thread;
};

TEST_F(TimerThreadFixture, TenMsTimerTicksAHundredTimesASecondAndCatchesUpAfterAStall)
{
    StartThread();
    m_timerThread->stallAtTick = 30;
    PostTimerCommand(TIMER_COMMAND_START, 10);
    ASSERT_EQ(m_timerThread->started.Wait(5000), WAIT_OBJECT_0);
    const Clock::time_point startTime{Clock::duration(m_timerThread->startTime.load())};
    std::this_thread::sleep_until(startTime + std::chrono::seconds(1));
    PostTimerCommand(TIMER_COMMAND_STOP);
    ASSERT_EQ(m_timerThread->stopped.Wait(5000), WAIT_OBJECT_0);
    const Clock::time_point stopTime{Clock::duration(m_timerThread->stopTime.load())};
    EXPECT_EQ(Quit(), 0u);

    // However late the thread ran (it slept 100 ms in tick 30), it had a tick for every period
    // that ended before the stop: the clock caught up. The timer was armed just before OnStarted
    // and the stop was taken just before OnStopped, hence one period either way.
    const size_t ticks = m_timerThread->ticks;
    const auto periods = (stopTime - startTime) / std::chrono::milliseconds(10);
    EXPECT_GE(long(ticks), long(periods) - 1);
    EXPECT_LE(long(ticks), long(periods) + 1);
    // A second's ticks, unless this machine was too busy to post the stop on time.
    if (stopTime - startTime < std::chrono::milliseconds(1040)) {
        EXPECT_GE(ticks, 95u);
        EXPECT_LE(ticks, 105u);
    }
    EXPECT_EQ(m_timerThread->GetTickCount(), ticks);
    EXPECT_EQ(m_timerThread->GetPeriod(), 10u);
    EXPECT_EQ(m_timerThread->log, (std::vector<std::string>{"started", "stopped"}));
}

TEST_F(TimerThreadFixture, StartStopAndRestartCallTheHooksInOrder)
{
    StartThread();
    PostTimerCommand(TIMER_COMMAND_START, 1000);
    PostTimerCommand(TIMER_COMMAND_START, 500);
    Post(kProbe);
    PostTimerCommand(TIMER_COMMAND_STOP);
    Post(kProbe);
    PostTimerCommand(TIMER_COMMAND_STOP);
    PostTimerCommand(TIMER_COMMAND_START, 1000);
    PostTimerCommand(7, 10);
    Post(kProbe);
    EXPECT_EQ(Quit(), 0u);
    EXPECT_EQ(m_timerThread->log, (std::vector<std::string>{"started", "stopped", "started", "running", "stopped",
                                                            "idle", "started", "running", "stopped"}));
    EXPECT_EQ(m_timerThread->GetPeriod(), 1000u);
}

TEST_F(TimerThreadFixture, QuitEndsTheLoopAndStopsARunningTimer)
{
    StartThread();
    PostTimerCommand(TIMER_COMMAND_START, 5);
    EXPECT_EQ(Quit(), 0u);
    EXPECT_EQ(m_timerThread->log, (std::vector<std::string>{"started", "stopped"}));
    m_thread.reset();
    m_timerThread.reset();
}

}  // namespace
