// The in-memory capture and input ports.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Event.h"
#include "MemoryMidiPorts.h"
#include "MidiResult.h"
#include "MidiStamp.h"
#include "Thread.h"

namespace {

// AddPorts fills the list, and the accessors count on its order: the capture port first, the input
// port second. Both are checked through Description().input. The list owns the ports, so they go
// with this struct at the end of each test.
struct Ports {
    Ports() { kiv::MemoryMidiPorts::AddPorts(list); }
    kiv::MidiPortBackend& capture() { return *list[0]; }
    kiv::MidiPortBackend& input() { return *list[1]; }
    std::vector<std::unique_ptr<kiv::MidiPortBackend>> list;
};

TEST(MemoryMidiPortsTest, TheCapturePortRecordsExactlyTheBytesSent)
{
    Ports ports;
    EXPECT_EQ(ports.capture().Description().id, kiv::MemoryMidiPorts::kCapturePortId);
    EXPECT_FALSE(ports.capture().Description().input);
    ASSERT_EQ(ports.capture().Open(), S_OK);
    // What was captured is kept outside the port objects, so messages left by an earlier test
    // would spoil the count below. Taking them here and dropping the result starts from an empty
    // record.
    kiv::MemoryMidiPorts::TakeCaptured();

    std::vector<BYTE> sysex(1000, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    // A short message packs its status in the lowest byte and the data bytes above it: 0x00643C90
    // gives 90 3C 64. Only as many bytes are recorded as the status calls for, so C3 yields two
    // and F8 one.
    struct Case {
        DWORD shortMessage;
        std::vector<BYTE> bytes;
    } shorts[] = {
        {0x00643C90, {0x90, 0x3C, 0x64}},
        {0x000005C3, {0xC3, 0x05}},
        {0x000020E0, {0xE0, 0x20, 0x00}},
        {0x000000F8, {0xF8}},
        {0x0000F2D1, {0xD1, 0x72}},  // data bytes keep their low 7 bits
    };
    for (const Case& c : shorts)
        ASSERT_EQ(ports.capture().SendShort(c.shortMessage), S_OK);
    ASSERT_EQ(ports.capture().SendLong(sysex.data(), sysex.size()), S_OK);
    // The lowest byte, 0x40, is no status byte. The message is refused, and the count below shows
    // that it left no record either.
    EXPECT_EQ(ports.capture().SendShort(0x00000040), kiv::MIDI_E_INVALID_ARG);

    const std::vector<kiv::CapturedMidiMessage> captured = kiv::MemoryMidiPorts::TakeCaptured();
    ASSERT_EQ(captured.size(), std::size(shorts) + 1);
    for (size_t i = 0; i < std::size(shorts); ++i)
        EXPECT_EQ(captured[i].bytes, shorts[i].bytes) << i;
    EXPECT_EQ(captured.back().bytes, sysex);
    for (const kiv::CapturedMidiMessage& message : captured)
        EXPECT_EQ(message.threadId, kiv::CurrentThreadId());
    // Equal times are allowed, since two sends may fall on the same reading of the clock.
    for (size_t i = 1; i < captured.size(); ++i)
        EXPECT_LE(captured[i - 1].time, captured[i].time);
    EXPECT_TRUE(kiv::MemoryMidiPorts::TakeCaptured().empty());
}

TEST(MemoryMidiPortsTest, EachMessageKeepsTheStampItCarriedAndWhenItWasHandedOver)
{
    Ports ports;
    ASSERT_EQ(ports.capture().Open(), S_OK);
    kiv::MemoryMidiPorts::TakeCaptured();
    const BYTE sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const kiv::MidiStamp before = kiv::MidiStampNow();
    // 30 ms ahead. The capture port does not wait for a stamp: the hand-over times below all lie
    // before the reading taken right after the last send.
    const kiv::MidiStamp later = before + 30'000'000;
    ASSERT_EQ(ports.capture().SendShort(0x00643C90), S_OK);
    {
        kiv::ScopedMidiStamp outer(later);
        ASSERT_EQ(ports.capture().SendShort(0x00643D90), S_OK);
        {
            kiv::ScopedMidiStamp inner(later + 1);
            ASSERT_EQ(ports.capture().SendLong(sysex, sizeof sysex), S_OK);
        }
        ASSERT_EQ(ports.capture().SendShort(0x00003D80), S_OK);
    }
    ASSERT_EQ(ports.capture().SendShort(0x00003C80), S_OK);
    const kiv::MidiStamp after = kiv::MidiStampNow();

    const std::vector<kiv::CapturedMidiMessage> captured = kiv::MemoryMidiPorts::TakeCaptured();
    // A message takes the stamp of the innermost scope alive when it is sent. When the inner scope
    // ends, the outer stamp applies again, and outside both scopes the stamp is 0.
    const kiv::MidiStamp expected[] = {0, later, later + 1, later, 0};
    ASSERT_EQ(captured.size(), std::size(expected));
    for (size_t i = 0; i < captured.size(); ++i) {
        EXPECT_EQ(captured[i].stamp, expected[i]) << i;
        // The hand-over time is on the stamps' clock.
        EXPECT_GE(captured[i].HandedOver(), before) << i;
        EXPECT_LE(captured[i].HandedOver(), after) << i;
    }
}

TEST(MemoryMidiPortsTest, TheInputPortReceivesWhatIsFedWhileOpenAndSignals)
{
    Ports ports;
    EXPECT_TRUE(ports.input().Description().input);
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x40, 0x10});  // closed: dropped
    ASSERT_EQ(ports.input().Open(), S_OK);
    EXPECT_EQ(ports.input().Open(), kiv::MIDI_E_ALREADY_OPEN);
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x41, 0x10});
    int error = 0;
    std::unique_ptr<kiv::Event> event = kiv::Event::Create(false, false, error);
    ASSERT_TRUE(event);
    // Registering signals at once if a message already waits; a reader that registers late would
    // otherwise sleep on it.
    ASSERT_EQ(ports.input().SetReadNotification(event.get()), S_OK);
    EXPECT_EQ(event->Wait(0), WAIT_OBJECT_0);  // the message already waiting
    kiv::MemoryMidiPorts::FeedInput({0xF0, 0x01, 0x02, 0xF7});
    EXPECT_EQ(event->Wait(0), WAIT_OBJECT_0);

    std::vector<BYTE> message;
    // The first message read is 0x41, which shows that 0x40, fed while the port was closed, was
    // not kept for later.
    ASSERT_TRUE(ports.input().ReadMessage(message));
    EXPECT_EQ(message, (std::vector<BYTE>{0x90, 0x41, 0x10}));
    ASSERT_TRUE(ports.input().ReadMessage(message));
    EXPECT_EQ(message, (std::vector<BYTE>{0xF0, 0x01, 0x02, 0xF7}));
    EXPECT_FALSE(ports.input().ReadMessage(message));
    ports.input().Close();
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x42, 0x10});
    // Nothing here resets the event, so this timeout also relies on each successful wait having
    // used up its signal.
    EXPECT_EQ(event->Wait(0), WAIT_TIMEOUT);
}

}  // namespace
