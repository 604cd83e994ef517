// The stamped-message queue with its sender and its reader on two threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "MidiStampQueue.h"

namespace {

TEST(MidiStampQueueThreadsTest, EveryMessageArrivesWholeAndInOrder)
{
    constexpr int kMessages = 200000;
    kiv::MidiStampQueue queue(1024);
    std::thread sender([&] {
        std::vector<BYTE> bytes;
        for (int i = 0; i < kMessages;) {
            // Lengths 1 to 40, so records straddle the ring's end at every offset.
            bytes.assign(size_t(1 + i % 40), BYTE(i));
            if (queue.Push(i, bytes.data(), bytes.size()))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    int expected = 0;
    kiv::MidiStampQueue::Message message;
    while (expected < kMessages) {
        if (!queue.Front(message)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(message.stamp, expected);
        ASSERT_EQ(message.length, size_t(1 + expected % 40));
        for (size_t i = 0; i < message.length; ++i)
            ASSERT_EQ(message.data[i], BYTE(expected)) << expected;
        queue.Pop();
        ++expected;
    }
    sender.join();
    EXPECT_FALSE(queue.Front(message));
}

}  // namespace
