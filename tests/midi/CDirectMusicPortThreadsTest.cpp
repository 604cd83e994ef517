// One port, three sending threads, and input read on another thread.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "MemoryMidiPorts.h"
#include "MidiPorts.h"
#include "sync/CSyncEvent.h"

namespace {

// Ports held in memory let the test see what was sent and feed in what is to be received. Three
// threads send numbered messages through one open port, and the captured list is checked for whole
// messages in each sender's order. For input, a feeder thread supplies messages while the test's
// thread waits on an event and reads. The port settings are made before the library is
// initialized, and put back after it is terminated, so every test starts from the same state.
class PortThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::SetMidiPortSettings({"/usr/share/sounds/sf2/TimGM6mb.sf2", false, true});
        ASSERT_EQ(CDirectMusic::Initialize(), 0);
    }
    void TearDown() override
    {
        CDirectMusic::Terminate();
        kiv::SetMidiPortSettings({});
    }
};

TEST_F(PortThreadsTest, SendsOfThreeThreadsReachThePortWholeAndInEachThreadsOrder)
{
    CDirectMusicPort* capture = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId);
    ASSERT_EQ(capture->Open(), S_OK);
    // Empties the capture list, so that only this test's messages are counted below.
    kiv::MemoryMidiPorts::TakeCaptured();
    constexpr int kPerThread = 300;
    auto sender = [capture](BYTE channel) {
        for (int i = 0; i < kPerThread; ++i) {
            // Every tenth message a system-exclusive one, long enough to show interleaving.
            if (i % 10 == 0) {
                // Filled with the channel, so byte 2 names the sender, while byte 1 holds the
                // message's number divided by ten, at most 29. Three hundred bytes give another
                // thread's message room to break in if sends were not kept whole.
                std::vector<BYTE> sysex(300, channel);
                sysex.front() = 0xF0;
                sysex[1] = BYTE(i / 10);
                sysex.back() = 0xF7;
                capture->SendLong(sysex.data(), DWORD(sysex.size()));
            } else {
                // The number is split over the two data bytes, which hold seven bits each: 299
                // goes out as 43 and 2, and is put together again below as 43 + 128 * 2.
                capture->SendShort(DWORD(0xB0 | channel) | DWORD(i % 128) << 8 | DWORD(i / 128) << 16);
            }
        }
    };
    std::thread a(sender, 0), b(sender, 1), c(sender, 2);
    a.join();
    b.join();
    c.join();

    const std::vector<kiv::CapturedMidiMessage> captured = kiv::MemoryMidiPorts::TakeCaptured();
    ASSERT_EQ(captured.size(), size_t(3 * kPerThread));
    std::map<int, int> next;
    std::map<int, DWORD> threadOf;
    for (const kiv::CapturedMidiMessage& message : captured) {
        const bool sysex = message.bytes.front() == 0xF0;
        const int channel = sysex ? message.bytes[2] : message.bytes[0] & 0x0F;
        const int i = sysex ? message.bytes[1] * 10 : message.bytes[1] + 128 * message.bytes[2];
        // Each sender's numbers must come without a gap or a swap; how the three senders mix is
        // left open. A channel's count starts at 0 when the map first makes it.
        ASSERT_EQ(i, next[channel]) << channel;
        ++next[channel];
        if (sysex) {
            ASSERT_EQ(message.bytes.size(), 300u);
            EXPECT_EQ(message.bytes.back(), 0xF7);
        }
        if (threadOf.count(channel) == 0)
            threadOf[channel] = message.threadId;
        // All messages of one channel must carry the same thread id as its first.
        EXPECT_EQ(message.threadId, threadOf[channel]);
    }
    EXPECT_EQ(threadOf.size(), 3u);
}

void Collect(const BYTE* data, DWORD length, void* context)
{
    // Copies the bytes into a vector of its own, so the result does not depend on the buffer
    // handed in.
    static_cast<std::vector<std::vector<BYTE>>*>(context)->emplace_back(data, data + length);
}

TEST_F(PortThreadsTest, InputFedOnOneThreadIsReadOnAnotherInOrder)
{
    CDirectMusicPort* input = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId);
    ASSERT_EQ(input->Open(), S_OK);
    CSyncEvent arrived(false, false);
    ASSERT_EQ(input->SetReadNotification(arrived.GetHandle()), S_OK);

    constexpr int kCount = 200;
    std::thread feeder([] {
        for (int i = 0; i < kCount; ++i) {
            // Messages 49, 99, 149 and 199 are system-exclusive, numbered 0 to 3, so short and
            // long input must keep their order among each other.
            if (i % 50 == 49)
                kiv::MemoryMidiPorts::FeedInput(std::vector<BYTE>{0xF0, 0x7D, BYTE(i / 50), 0xF7});
            else
                kiv::MemoryMidiPorts::FeedInput(std::vector<BYTE>{0x90, BYTE(i % 128), 0x40});
        }
    });
    std::vector<std::vector<BYTE>> received;
    // Loops on the count of messages, not of signals, because several messages may have come in by
    // the time one wait returns.
    while (received.size() < size_t(kCount)) {
        ASSERT_EQ(arrived.Wait(5000), WAIT_OBJECT_0);
        input->ReadInput(Collect, &received);
    }
    feeder.join();
    // Compared by position, which checks order and content together; note numbers repeat after
    // 128, but the place in the list still tells them apart.
    for (int i = 0; i < kCount; ++i) {
        if (i % 50 == 49)
            EXPECT_EQ(received[size_t(i)], (std::vector<BYTE>{0xF0, 0x7D, BYTE(i / 50), 0xF7}));
        else
            EXPECT_EQ(received[size_t(i)], (std::vector<BYTE>{0x90, BYTE(i % 128), 0x40}));
    }
}

}  // namespace
