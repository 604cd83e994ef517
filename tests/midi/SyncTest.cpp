// The thread library: events, threads, owning pointers and thread messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <thread>

#include "CThreadMessage.h"
#include "ThreadMessageQueue.h"
#include "sync/CSyncEvent.h"
#include "sync/CSyncKernelAutoPtr.h"
#include "sync/CSyncThread.h"
#include "sync/CSyncThreadHandler.h"

namespace {

// A message number of the test's own (above the system's range).
constexpr UINT kTestMessage = 0x0400;

// Lets a test write a thread's body as a lambda; what the lambda returns becomes the thread's exit
// code. The lambdas here mostly capture locals by reference, so those locals and the handler are
// declared before the CSyncThread and must outlive its run.
class FunctionHandler : public CSyncThreadHandler {
public:
    explicit FunctionHandler(std::function<DWORD()> body) : m_body(std::move(body)) {}
    DWORD ThreadHandlerProc() override { return m_body(); }

private:
    std::function<DWORD()> m_body;
};

// Polls up to 5000 times with a sleep of a millisecond between, so a stuck thread gives
// STILL_ACTIVE after some five seconds and fails the caller's comparison instead of hanging the
// run. A body must not return STILL_ACTIVE itself, as that reads as still running.
DWORD WaitForExit(const CSyncThread& thread)
{
    DWORD code = STILL_ACTIVE;
    for (int i = 0; i < 5000 && code == STILL_ACTIVE; ++i) {
        thread.GetExitCode(code);
        if (code == STILL_ACTIVE)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return code;
}

TEST(CSyncEventTest, AutoResetReleasesOneWaitManualResetStaysSignalled)
{
    CSyncEvent autoReset(false, false);
    EXPECT_EQ(autoReset.Status(), 0u);
    EXPECT_EQ(autoReset.Wait(0), WAIT_TIMEOUT);
    autoReset.Set();
    // The signal is a state and not a count: two Sets with no wait between them release one Wait,
    // and the second Wait times out.
    autoReset.Set();
    EXPECT_EQ(autoReset.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(autoReset.Wait(0), WAIT_TIMEOUT);

    CSyncEvent manualReset(true, true);
    EXPECT_EQ(manualReset.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manualReset.Wait(0), WAIT_OBJECT_0);
    manualReset.GetHandle()->Reset();
    EXPECT_EQ(manualReset.Wait(0), WAIT_TIMEOUT);
}

TEST(CSyncEventTest, WaitTimesOutAfterItsTime)
{
    CSyncEvent event(false, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.Wait(20), WAIT_TIMEOUT);
    // Just the lower bound is checked, since a busy machine may wake the thread much later. The
    // steady clock keeps a change of the system time out of the measurement.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(CSyncEventTest, CreationFailureThrowsTheSystemsError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "UndefinedBehaviorSanitizer's type checks need descriptors of their own";
#endif
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit none = old;
    // With a soft limit of 0 any new descriptor is refused with EMFILE. The hard limit stays as it
    // was, so the process may raise the soft one again without privileges.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    unsigned long thrown = 0;
    try {
        CSyncEvent event(false, false);
    } catch (unsigned long error) {
        thrown = error;
    }
    // Restored before the check, because the limit holds for the whole process and later tests
    // need descriptors again.
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(thrown, static_cast<unsigned long>(EMFILE));
}

TEST(CSyncThreadTest, RunsTheHandlerAndReportsItsExitCode)
{
    CSyncEvent go(false, false);
    std::atomic<DWORD> idInside{0};
    FunctionHandler handler([&] {
        idInside = kiv::CurrentThreadId();
        // Holds the thread inside its body until the test has seen STILL_ACTIVE; without this wait
        // it could end first. The id is stored before the wait, so it is there once the exit code
        // is.
        go.Wait(INFINITE);
        return DWORD(42);
    });
    CSyncThread thread(handler);
    EXPECT_EQ(thread.Status(), 0u);
    EXPECT_NE(thread.GetThreadId(), 0u);
    DWORD code = 0;
    EXPECT_TRUE(thread.GetExitCode(code));
    EXPECT_EQ(code, STILL_ACTIVE);
    go.Set();
    EXPECT_EQ(WaitForExit(thread), 42u);
    EXPECT_EQ(idInside.load(), thread.GetThreadId());
}

TEST(CSyncThreadTest, ThreadsHaveDistinctIds)
{
    FunctionHandler handler([] { return DWORD(0); });
    CSyncThread a(handler);
    CSyncThread b(handler);
    EXPECT_NE(a.GetThreadId(), b.GetThreadId());
    EXPECT_NE(a.GetThreadId(), kiv::CurrentThreadId());
}

// Counts destructions in a variable of the test's, which can still be read after the object is
// gone.
class CountedKernel : public CSyncKernel {
public:
    explicit CountedKernel(int& destroyed) : m_destroyed(destroyed) {}
    ~CountedKernel() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

TEST(CSyncDerivedAutoPtrTest, AssigningDeletesThePreviousObjectButNotTheSameOne)
{
    int destroyed = 0;
    {
        CSyncKernelAutoPtr pointer;
        auto* first = new CountedKernel(destroyed);
        pointer = first;
        // Deleting on self-assignment would leave the pointer on a dead object, so the count must
        // stay 0 here. The next assignment deletes the first object (1), and the end of the scope
        // the second (2).
        pointer = first;
        EXPECT_EQ(destroyed, 0);
        pointer = new CountedKernel(destroyed);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(CThreadMessageTest, PostToAThreadWithoutQueueFailsAndLeavesTheMessageToTheSender)
{
    CSyncEvent ready(false, false);
    CSyncEvent quit(false, false);
    FunctionHandler handler([&] {
        ready.Set();
        quit.Wait(INFINITE);
        return DWORD(0);
    });
    CSyncThread thread(handler);
    // Once ready is set the thread surely runs, and quit keeps it alive, so the posts below fail
    // for want of a message queue and not for want of a thread.
    ready.Wait(INFINITE);
    CThreadMessage message(kTestMessage, 1, 2, 3);
    DWORD error = 0;
    EXPECT_FALSE(message.Post(thread.GetThreadId()));
    EXPECT_FALSE(kiv::PostThreadMessage(thread.GetThreadId(), kTestMessage, 0, 0, &error));
    EXPECT_EQ(error, ERROR_INVALID_THREAD_ID);
    quit.Set();
    WaitForExit(thread);
}

TEST(CThreadMessageTest, ThePostedObjectArrivesWithItsFieldsInPostOrder)
{
    CSyncEvent ready(false, false);
    std::vector<std::unique_ptr<CThreadMessage>> received;
    FunctionHandler handler([&] {
        kiv::ThreadMessage message;
        // Peeking without removing gives the thread its message queue. It has to come before
        // ready.Set(), or the first posts could fail as in the test above.
        kiv::PeekThreadMessage(message, false);
        ready.Set();
        for (;;) {
            if (kiv::WaitForObjects(nullptr, 0, INFINITE, true) != WAIT_OBJECT_0)
                return DWORD(1);
            // One wake-up may stand for several messages, so the queue is drained before the next
            // wait.
            while (kiv::PeekThreadMessage(message, true)) {
                if (message.message == WM_QUIT)
                    return DWORD(0);
                auto* object = CThreadMessage::FromLParam(message.lParam);
                EXPECT_EQ(message.wParam, object->GetSubCommand());
                // The receiver owns a posted object from here on. The vector needs no lock, as the
                // test reads it after the thread's exit code has arrived.
                received.emplace_back(object);
            }
        }
    });
    CSyncThread thread(handler);
    ready.Wait(INFINITE);
    for (LONG i = 0; i < 50; ++i) {
        // Each field gets a different value so that a mix-up shows: i = 7 gives subcommand 7,
        // value 70 and second value -7. WM_QUIT is posted last and so ends the loop after all
        // fifty.
        auto* message = new CThreadMessage(kTestMessage + 5, UINT(i), i * 10, -i);
        ASSERT_TRUE(message->Post(thread.GetThreadId()));
    }
    ASSERT_TRUE(kiv::PostThreadMessage(thread.GetThreadId(), WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForExit(thread), 0u);
    ASSERT_EQ(received.size(), 50u);
    for (LONG i = 0; i < 50; ++i) {
        EXPECT_EQ(received[size_t(i)]->GetMessage(), kTestMessage + 5);
        EXPECT_EQ(received[size_t(i)]->GetSubCommand(), UINT(i));
        EXPECT_EQ(received[size_t(i)]->GetValue(), i * 10);
        EXPECT_EQ(received[size_t(i)]->GetValue2(), -i);
    }
}

}  // namespace
