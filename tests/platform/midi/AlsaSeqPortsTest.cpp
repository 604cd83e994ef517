// The ALSA sequencer's ports: their ids, a machine without a sequencer, and stamped output to a
// client of the test's own (on a machine with a sequencer).
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "AlsaSeqPorts.h"
#include "MidiResult.h"
#include "MidiStamp.h"

namespace {

TEST(AlsaSeqPortsTest, WithoutASequencerThereAreNoPortsAndNoError)
{
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sequencer";
    std::vector<std::unique_ptr<kiv::MidiPortBackend>> ports;
    kiv::AddAlsaSeqPorts(ports);
    EXPECT_TRUE(ports.empty());
}

TEST(AlsaSeqPortsTest, APortIdDependsOnlyOnDirectionAndNames)
{
    const GUID id = kiv::AlsaSeqPortId(false, "UM-ONE", "UM-ONE MIDI 1");
    EXPECT_EQ(kiv::AlsaSeqPortId(false, "UM-ONE", "UM-ONE MIDI 1"), id);
    EXPECT_FALSE(kiv::AlsaSeqPortId(true, "UM-ONE", "UM-ONE MIDI 1") == id);
    EXPECT_FALSE(kiv::AlsaSeqPortId(false, "UM-ONE", "UM-ONE MIDI 2") == id);
    // One trailing space in the client name is enough to change the id, so names are not trimmed
    // before hashing.
    EXPECT_FALSE(kiv::AlsaSeqPortId(false, "UM-ONE ", "UM-ONE MIDI 1") == id);
    // A name-based SHA-1 UUID: version 5, RFC 4122 variant.
    EXPECT_EQ(id.Data3 >> 12, 5);
    // The mask keeps the top two bits, which must be 10 for this variant.
    EXPECT_EQ(id.Data4[0] & 0xC0, 0x80);
}

// Stamps count nanoseconds, so 50 * kMs is 50 ms.
constexpr kiv::MidiStamp kMs = 1'000'000;

// A sequencer client of the test's own with one port that others can write to; it notes when
// each event arrives.
class Sink {
public:
    struct Arrival {
        snd_seq_event_type_t type;
        int value;  // the note or the controller
        kiv::MidiStamp time;
    };

    // The client is opened non-blocking so that the read loop in Receive ends once the input is
    // empty. If opening fails, m_seq is null and m_port stays -1, which Ready reports as false.
    Sink()
    {
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
            m_seq = nullptr;
            return;
        }
        snd_seq_set_client_name(m_seq, kClientName);
        m_port = snd_seq_create_simple_port(m_seq, kPortName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    }
    ~Sink()
    {
        if (m_seq)
            snd_seq_close(m_seq);
    }

    bool Ready() const { return m_seq && m_port >= 0; }

    // The output port that sends to this sink, opened.
    std::unique_ptr<kiv::MidiPortBackend> OpenOutput() const
    {
        std::vector<std::unique_ptr<kiv::MidiPortBackend>> ports;
        kiv::AddAlsaSeqPorts(ports);
        // The id is rebuilt from the sink's own client and port names, with false for the output
        // direction. The sink's port must therefore exist before the ports are listed, which the
        // constructor has seen to.
        const GUID id = kiv::AlsaSeqPortId(false, kClientName, kPortName);
        for (std::unique_ptr<kiv::MidiPortBackend>& port : ports) {
            // The match is moved out of the list and the other ports are destroyed with it. A port
            // that does not open gives null, the same answer as no match.
            if (port->Description().id == id)
                return port->Open() == S_OK ? std::move(port) : nullptr;
        }
        return nullptr;
    }

    // What arrives within the time given, as it arrives.
    std::vector<Arrival> Receive(kiv::MidiStamp within)
    {
        std::vector<Arrival> arrivals;
        const kiv::MidiStamp end = kiv::MidiStampNow() + within;
        std::vector<pollfd> fds(size_t(snd_seq_poll_descriptors_count(m_seq, POLLIN)));
        snd_seq_poll_descriptors(m_seq, fds.data(), unsigned(fds.size()), POLLIN);
        for (kiv::MidiStamp now = kiv::MidiStampNow(); now < end; now = kiv::MidiStampNow()) {
            // The remaining time is cut to whole milliseconds, so with 0.4 ms left it would be 0
            // and the loop would spin. The minimum of 1 prevents that, at the price of running
            // slightly past the end.
            poll(fds.data(), fds.size(), int(std::max<kiv::MidiStamp>(1, (end - now) / kMs)));
            snd_seq_event_t* event = nullptr;
            // One wake can stand for several events, so all that are waiting are read before the
            // next poll. A negative result, as when the input is empty, ends the loop.
            while (snd_seq_event_input(m_seq, &event) >= 0 && event) {
                // The time is taken when the event is read, on the same clock that the stamps come
                // from, so the two can be compared directly.
                const kiv::MidiStamp arrived = kiv::MidiStampNow();
                // Only notes and controllers are recorded. Other event types are dropped and do
                // not disturb the counts the tests check.
                if (event->type == SND_SEQ_EVENT_NOTEON || event->type == SND_SEQ_EVENT_NOTEOFF)
                    arrivals.push_back({event->type, event->data.note.note, arrived});
                else if (event->type == SND_SEQ_EVENT_CONTROLLER)
                    arrivals.push_back({event->type, int(event->data.control.param), arrived});
            }
        }
        return arrivals;
    }

private:
    static constexpr const char* kClientName = "kiv stamp test";
    static constexpr const char* kPortName = "kiv stamp sink";
    snd_seq_t* m_seq = nullptr;
    int m_port = -1;
};

// The stamp applies while the scope object lives, here for the one SendShort; 0 means unstamped.
// The message holds its status in the lowest byte: 0x00643C90 is status 0x90, note 0x3C (60) and
// velocity 0x64 (100).
void SendAt(kiv::MidiPortBackend& port, kiv::MidiStamp stamp, DWORD message)
{
    kiv::ScopedMidiStamp scope(stamp);
    ASSERT_EQ(port.SendShort(message), S_OK);
}

TEST(AlsaSeqPortsTest, StampedMessagesArriveAtTheirStampsAndNoneOvertakesAnother)
{
    if (access("/dev/snd/seq", F_OK) != 0)
        GTEST_SKIP() << "this machine has no sequencer";
    Sink sink;
    ASSERT_TRUE(sink.Ready());
    std::unique_ptr<kiv::MidiPortBackend> port = sink.OpenOutput();
    ASSERT_TRUE(port);
    // Read once, so that all stamps and due times below share one base.
    const kiv::MidiStamp now = kiv::MidiStampNow();
    SendAt(*port, 0, 0x00403090);                // note-on 48, at once
    SendAt(*port, now + 50 * kMs, 0x00643C90);   // note-on 60
    SendAt(*port, now + 80 * kMs, 0x00003C80);   // note-off 60
    SendAt(*port, now + 60 * kMs, 0x00003080);   // note-off 48, stamped before what waits
    SendAt(*port, 0, 0x000040B0);                // sustain off, unstamped behind what waits
    // The last event is due at 80 ms, so 300 ms leaves ample room for late ones and would also
    // show any surplus event.
    const std::vector<Sink::Arrival> arrivals = sink.Receive(300 * kMs);
    port->Close();

    // Each due time is the latest stamp sent so far. The note-off for 48 is stamped 60 ms but
    // follows a message stamped 80 ms, so it is due at 80, and so is the unstamped controller
    // after it.
    struct Expected {
        snd_seq_event_type_t type;
        int value;
        kiv::MidiStamp due;
    } expected[] = {
        {SND_SEQ_EVENT_NOTEON, 48, now},
        {SND_SEQ_EVENT_NOTEON, 60, now + 50 * kMs},
        {SND_SEQ_EVENT_NOTEOFF, 60, now + 80 * kMs},
        {SND_SEQ_EVENT_NOTEOFF, 48, now + 80 * kMs},
        {SND_SEQ_EVENT_CONTROLLER, 64, now + 80 * kMs},
    };
    // The sizes must match before the loop, which indexes both arrays with the same i.
    ASSERT_EQ(arrivals.size(), std::size(expected));
    for (size_t i = 0; i < arrivals.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(arrivals[i].type, expected[i].type);
        EXPECT_EQ(arrivals[i].value, expected[i].value);
        // The two clocks are compared to within microseconds; the queue's timer ticks coarsely.
        EXPECT_GE(arrivals[i].time, expected[i].due - 1 * kMs);
        // With both bounds, the note-on stamped 50 ms has to arrive between 49 and 70 ms after
        // now.
        EXPECT_LE(arrivals[i].time, expected[i].due + 20 * kMs);
    }
}

TEST(AlsaSeqPortsTest, ClosingDropsWhatWaitsAndTurnsTheNotesOff)
{
    if (access("/dev/snd/seq", F_OK) != 0)
        GTEST_SKIP() << "this machine has no sequencer";
    Sink sink;
    ASSERT_TRUE(sink.Ready());
    std::unique_ptr<kiv::MidiPortBackend> port = sink.OpenOutput();
    ASSERT_TRUE(port);
    const kiv::MidiStamp now = kiv::MidiStampNow();
    SendAt(*port, now + 100 * kMs, 0x00643C90);
    SendAt(*port, now + 150 * kMs, 0x00003C80);
    // The port is closed well before the first stamp at 100 ms, so both messages are still
    // waiting.
    port->Close();
    // Listening for 250 ms goes past both stamps, so a note that had survived the close would
    // still be caught.
    const std::vector<Sink::Arrival> arrivals = sink.Receive(250 * kMs);
    // Sixteen is the number of MIDI channels. A surviving note-on or note-off would raise the
    // count and also fail the type check below.
    ASSERT_EQ(arrivals.size(), 16u);
    for (const Sink::Arrival& arrival : arrivals) {
        EXPECT_EQ(arrival.type, SND_SEQ_EVENT_CONTROLLER);
        EXPECT_EQ(arrival.value, MIDI_CTL_ALL_NOTES_OFF);
    }
}

}  // namespace
