// Waiting on events and the thread's message queue together.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Event.h"
#include "Thread.h"
#include "ThreadMessageQueue.h"
#include "Waitable.h"

namespace {

// Each event starts unsignalled, since Create gets false for its second argument. The caller owns
// the result. A failed Create only records a test failure here, and the pointer is still returned.
std::unique_ptr<kiv::Event> NewEvent(bool manualReset)
{
    int error = 0;
    std::unique_ptr<kiv::Event> event = kiv::Event::Create(manualReset, false, error);
    EXPECT_EQ(error, 0);
    return event;
}

TEST(WaitForObjectsTest, ObjectsComeBeforeMessagesAndLowerIndexesFirst)
{
    std::unique_ptr<kiv::Event> first = NewEvent(false);
    std::unique_ptr<kiv::Event> second = NewEvent(false);
    kiv::Waitable* objects[] = {first.get(), second.get()};
    kiv::ThreadMessage message;
    // The queue belongs to the thread, so messages left from before this test would break the
    // timeout expected next. The loop removes them one at a time until none is left.
    while (kiv::PeekThreadMessage(message, true)) {
    }
    EXPECT_EQ(kiv::WaitForObjects(objects, 2, 0, true), WAIT_TIMEOUT);

    ASSERT_TRUE(kiv::PostThreadMessage(kiv::CurrentThreadId(), 0x0400, 1, 2));
    second->Set();
    first->Set();
    // Both events are set, the second one first, yet the lower index wins. That wait resets the
    // auto-reset event, so the next call answers 1. Then only the message is left, and it is
    // reported as the object count, 2.
    EXPECT_EQ(kiv::WaitForObjects(objects, 2, 0, true), WAIT_OBJECT_0);
    EXPECT_EQ(kiv::WaitForObjects(objects, 2, 0, true), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(kiv::WaitForObjects(objects, 2, 0, true), WAIT_OBJECT_0 + 2);
    // The previous wait reported the message without removing it. With the last argument false a
    // queued message does not count, so this times out while the message stays for the peek below.
    EXPECT_EQ(kiv::WaitForObjects(objects, 2, 0, false), WAIT_TIMEOUT);
    ASSERT_TRUE(kiv::PeekThreadMessage(message, true));
    EXPECT_EQ(message.message, 0x0400u);
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.lParam, 2);
    EXPECT_EQ(kiv::WaitForObjects(objects, 2, 0, true), WAIT_TIMEOUT);
}

TEST(WaitForObjectsTest, AnAutoResetEventReleasesOneOfTwoWaitersPerSet)
{
    std::unique_ptr<kiv::Event> event = NewEvent(false);
    std::atomic<int> released{0};
    auto waiter = [&] {
        if (event->Wait(5000) == WAIT_OBJECT_0)
            ++released;
    };
    std::thread a(waiter), b(waiter);
    event->Set();
    for (int i = 0; i < 500 && released.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above stops at the first release. This pause gives the other waiter time to wake as
    // well, which would make the count 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(released.load(), 1);
    // The second waiter is still blocked and needs its own Set. Without it, its wait would run out
    // after 5000 ms and the count would stay at 1.
    event->Set();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
}

TEST(WaitForObjectsTest, MessagesFromSeveralThreadsKeepEachPostersOrder)
{
    kiv::ThreadMessage message;
    kiv::PeekThreadMessage(message, false);
    const DWORD self = kiv::CurrentThreadId();
    constexpr int kPerPoster = 500;
    auto poster = [self](WPARAM id) {
        for (int i = 0; i < kPerPoster; ++i)
            kiv::PostThreadMessage(self, 0x0400, id, i);
    };
    std::thread a(poster, 1), b(poster, 2);
    // Indexed by wParam, the poster's id, so slots 1 and 2 are used and slot 0 is not. Each slot
    // holds the lParam expected next from that poster, while the two posters may interleave
    // freely.
    int next[3] = {0, 0, 0};
    for (int received = 0; received < 2 * kPerPoster;) {
        ASSERT_EQ(kiv::WaitForObjects(nullptr, 0, 5000, true), WAIT_OBJECT_0);
        while (kiv::PeekThreadMessage(message, true)) {
            ASSERT_EQ(message.lParam, next[message.wParam]);
            ++next[message.wParam];
            ++received;
        }
    }
    a.join();
    b.join();
}

TEST(WaitForObjectsTest, AThreadThatHasEndedRefusesPosts)
{
    int error = 0;
    std::unique_ptr<kiv::Thread> thread = kiv::Thread::Start([] { return DWORD(7); }, error);
    ASSERT_TRUE(thread);
    // The id is copied first because the reset destroys the object it is read from.
    const DWORD id = thread->Id();
    thread.reset();
    DWORD postError = 0;
    EXPECT_FALSE(kiv::PostThreadMessage(id, 0x0400, 0, 0, &postError));
    EXPECT_EQ(postError, ERROR_INVALID_THREAD_ID);
}

}  // namespace
