// The queue of stamped messages between the senders and a synthesizer's renderer.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "MidiStampQueue.h"

namespace {

// The values count up from the first, so a byte lost, repeated or moved inside a message shows up
// in the comparison.
std::vector<BYTE> Bytes(size_t length, BYTE first)
{
    std::vector<BYTE> bytes(length);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

struct Popped {
    kiv::MidiStamp stamp;
    std::vector<BYTE> bytes;
};

// Copies each message before Pop, because Pop gives its room back to the ring and a later Push may
// overwrite the bytes.
std::vector<Popped> PopAll(kiv::MidiStampQueue& queue)
{
    std::vector<Popped> popped;
    kiv::MidiStampQueue::Message message;
    while (queue.Front(message)) {
        popped.push_back({message.stamp, std::vector<BYTE>(message.data, message.data + message.length)});
        queue.Pop();
    }
    return popped;
}

TEST(MidiStampQueueTest, MessagesComeOutWholeAndInOrderAlsoAcrossTheRingsEnd)
{
    kiv::MidiStampQueue queue(256);
    // Lengths that make records straddle the end of the ring at every offset, round after round.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<Popped> pushed;
        // The third length changes from round to round, which shifts where the next records start.
        // Each round is emptied before the next begins, so every push must find room.
        for (size_t length : {size_t(3), size_t(1), size_t(17 + round % 5), size_t(2)}) {
            // The stamp tells round and length: round 7 with length 3 gives 7003. A record out of
            // order is therefore caught by its stamp alone.
            pushed.push_back({kiv::MidiStamp(round) * 1000 + kiv::MidiStamp(length), Bytes(length, BYTE(round))});
            ASSERT_TRUE(queue.Push(pushed.back().stamp, pushed.back().bytes.data(), length));
        }
        const std::vector<Popped> popped = PopAll(queue);
        ASSERT_EQ(popped.size(), pushed.size());
        for (size_t i = 0; i < popped.size(); ++i) {
            EXPECT_EQ(popped[i].stamp, pushed[i].stamp) << i;
            EXPECT_EQ(popped[i].bytes, pushed[i].bytes) << i;
        }
    }
}

TEST(MidiStampQueueTest, AMessageThatDoesNotFitIsRefusedAndNothingIsQueued)
{
    kiv::MidiStampQueue queue(256);
    // A record takes 12 bytes of the ring besides its message, so a ring of 256 holds one of at
    // most 244.
    EXPECT_EQ(queue.MaxLength(), 256u - 12u);
    const std::vector<BYTE> tooLong = Bytes(queue.MaxLength() + 1, 0);
    EXPECT_FALSE(queue.Push(1, tooLong.data(), tooLong.size()));
    kiv::MidiStampQueue::Message message;
    // The refused push must not leave a partial record for the reader to find.
    EXPECT_FALSE(queue.Front(message));

    const std::vector<BYTE> longest = Bytes(queue.MaxLength(), 0);
    ASSERT_TRUE(queue.Push(2, longest.data(), longest.size()));
    const BYTE one = 0xF8;
    EXPECT_FALSE(queue.Push(3, &one, 1));  // full
    ASSERT_TRUE(queue.Front(message));
    EXPECT_EQ(message.stamp, 2);
    EXPECT_EQ(std::vector<BYTE>(message.data, message.data + message.length), longest);
    // Still full until the reader lets the message go.
    EXPECT_FALSE(queue.Push(3, &one, 1));
    queue.Pop();
    ASSERT_TRUE(queue.Push(3, &one, 1));
    // Stamp 3 was pushed three times but comes out once: the two refused attempts left nothing
    // behind.
    const std::vector<Popped> popped = PopAll(queue);
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_EQ(popped[0].stamp, 3);
    EXPECT_EQ(popped[0].bytes, std::vector<BYTE>{0xF8});
}

}  // namespace
