/*
 * Lists the ports of other ALSA sequencer clients and opens them as MIDI outputs and inputs.
 * AddAlsaSeqPorts records ports by client and port name; nothing is connected until Open, which
 * looks the names up again and subscribes a client of its own to the port it finds. Outgoing
 * messages become sequencer events that leave at once or wait on a queue for their time. Incoming
 * events are read on a separate thread, turned back into bytes and kept in a MidiInputQueue for
 * ReadMessage. On closing, whatever uses the sequencer handle stops before the handle is closed.
 */
#include "AlsaSeqPorts.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <uuid/uuid.h>

#include "MidiBytes.h"
#include "MidiInputQueue.h"
#include "MidiQueueSchedule.h"
#include "MidiStamp.h"

namespace kiv {

namespace {

// The namespace of the port ids; never change it, or every saved port setting is lost.
// A system-exclusive message longer than this is a broken stream, not a message: it is dropped.
constexpr size_t kMaxSysExLength = 1 << 20;

// The queue's clock and the steady clock are compared again after this long, as they drift apart.
constexpr MidiStamp kResyncInterval = 1'000'000'000;
// Events the kernel holds for the output client: the default (a few hundred) would make a sender
// wait once a dense passage is queued ahead.
constexpr int kOutputPool = 2000;
constexpr int kChannels = 16;

// Goes into the hash in AlsaSeqPortId together with the direction and the names, so each port id
// depends on these bytes.
constexpr uuid_t kPortIdNamespace = {0x3F, 0x8A, 0x2C, 0x71, 0x9E, 0x04, 0x4B, 0x5D,
                                     0xA6, 0x13, 0x7C, 0xE2, 0x58, 0x90, 0xD1, 0x4F};

// alsa-lib reports a failure as a negative errno, hence the sign change: -EBUSY matches EBUSY.
// Codes without a case of their own, such as -ENOENT for a missing sequencer device, count as a
// port that cannot be opened.
HRESULT ResultOfAlsaError(int error)
{
    switch (-error) {
    case EBUSY:
        return MIDI_E_DEVICE_IN_USE;
    case ENOMEM:
        return MIDI_E_OUT_OF_MEMORY;
    default:
        return MIDI_E_CANNOT_OPEN_PORT;
    }
}

// What a port is remembered by between listing and opening. Two ports with equal names cannot be
// told apart; FindPort takes the first.
struct PortAddress {
    std::string clientName;
    std::string portName;
};

// The port's current address by its names (clients are renumbered as devices come and go);
// false when it is gone.
bool FindPort(snd_seq_t* seq, const PortAddress& names, snd_seq_addr_t& address)
{
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // -1 stands before the first client, so the first query starts the enumeration from the
    // beginning.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        if (names.clientName != snd_seq_client_info_get_name(client))
            continue;
        snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
        // The port search starts afresh for each client with the right name. Several clients can
        // share a name, so when this one lacks the port the outer loop goes on.
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            if (names.portName == snd_seq_port_info_get_name(port)) {
                // Copied by value, because the port record lives on this function's stack and
                // vanishes on return.
                address = *snd_seq_port_info_get_addr(port);
                return true;
            }
        }
    }
    return false;
}

// The connection of our own sequencer client to one port of another client.
class Connection {
public:
    ~Connection() { Close(); }

    HRESULT Open(const PortAddress& target, bool input)
    {
        // Input must not block: ReadLoop reads until nothing is left and then returns to poll(),
        // where it can notice the stop request. Output opens in blocking mode, so a full event
        // pool makes the sender wait instead of losing the event.
        int error = snd_seq_open(&m_seq, "default", input ? SND_SEQ_OPEN_INPUT : SND_SEQ_OPEN_OUTPUT,
                                 input ? SND_SEQ_NONBLOCK : 0);
        if (error < 0) {
            m_seq = nullptr;
            return ResultOfAlsaError(error);
        }
        snd_seq_set_client_name(m_seq, "kiv");
        // Capabilities say what other clients may do with our port, so they look reversed: an
        // input port is one that others write to, an output port one that others read from.
        const unsigned caps = input ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                    : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        m_port = snd_seq_create_simple_port(m_seq, input ? "kiv in" : "kiv out", caps,
                                            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        snd_seq_addr_t address{};
        if (m_port < 0 || !FindPort(m_seq, target, address)) {
            Close();
            return m_port < 0 ? ResultOfAlsaError(m_port) : MIDI_E_CANNOT_OPEN_PORT;
        }
        error = input ? snd_seq_connect_from(m_seq, m_port, address.client, address.port)
                      : snd_seq_connect_to(m_seq, m_port, address.client, address.port);
        if (error < 0) {
            Close();
            return ResultOfAlsaError(error);
        }
        return S_OK;
    }

    // Closing the client also removes its port and the subscription. A repeated call finds m_seq
    // null and closes nothing.
    void Close()
    {
        if (m_seq)
            snd_seq_close(m_seq);
        m_seq = nullptr;
        m_port = -1;
    }

    snd_seq_t* Seq() const { return m_seq; }
    int Port() const { return m_port; }

private:
    snd_seq_t* m_seq = nullptr;
    int m_port = -1;
};

// Stamped messages go through a sequencer queue of the port's own, scheduled in real time on the
// queue's clock, which is tied to the steady clock; unstamped ones go out directly unless stamped
// ones may still wait, so that none overtakes another. Without a queue (the sequencer has a few
// only) every message goes out directly.
class AlsaOutputPort : public MidiPortBackend {
public:
    AlsaOutputPort(MidiPortDescription description, PortAddress target)
        : MidiPortBackend(std::move(description)), m_target(std::move(target))
    {
    }
    ~AlsaOutputPort() override { Close(); }

    // The encoder marks the port as open, so it is created after the connection, and a failure
    // there undoes the connection. StartQueue reports no result: without a queue the port still
    // opens and sends directly.
    HRESULT Open() override
    {
        if (m_encoder)
            return MIDI_E_ALREADY_OPEN;
        const HRESULT result = m_connection.Open(m_target, false);
        if (FAILED(result))
            return result;
        if (snd_midi_event_new(16, &m_encoder) < 0) {
            m_encoder = nullptr;
            m_connection.Close();
            return MIDI_E_OUT_OF_MEMORY;
        }
        StartQueue();
        return S_OK;
    }

    // The queue goes first because StopQueue still sends through the connection. Every step copes
    // with what is absent, so the destructor can call this on a port that was never opened or is
    // already closed.
    void Close() override
    {
        if (m_queue >= 0)
            StopQueue();
        if (m_encoder)
            snd_midi_event_free(m_encoder);
        m_encoder = nullptr;
        m_connection.Close();
    }

    HRESULT SendShort(DWORD message) override
    {
        if (!m_encoder)
            return MIDI_S_NOT_OPEN;
        BYTE bytes[3];
        const size_t length = UnpackShortMessage(message, bytes);
        if (length == 0)
            return MIDI_E_INVALID_ARG;
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // Forgets bytes and running status left from an earlier message, so that each short
        // message is encoded by itself.
        snd_midi_event_reset_encode(m_encoder);
        // A positive count alone is not enough: the encoder can take bytes without completing an
        // event, and the type then stays SND_SEQ_EVENT_NONE.
        if (snd_midi_event_encode(m_encoder, bytes, long(length), &event) <= 0 || event.type == SND_SEQ_EVENT_NONE)
            return MIDI_E_INVALID_ARG;
        return Output(event);
    }

    HRESULT SendLong(const BYTE* data, size_t length) override
    {
        if (!m_encoder)
            return MIDI_S_NOT_OPEN;
        // Accepts one whole message per call, from F0 to F7. The length test stands before
        // data[length - 1], which for a length of 0 would read outside the buffer.
        if (!data || length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7)
            return MIDI_E_INVALID_ARG;
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // A variable-length event points at the caller's bytes; they are copied before output returns.
        snd_seq_ev_set_sysex(&event, unsigned(length), const_cast<BYTE*>(data));
        return Output(event);
    }

private:
    // The last step of SendShort and SendLong. The event is addressed to our port's subscribers,
    // which include the target that Open connected, so no destination address is kept. Schedule is
    // asked only when there is a queue.
    HRESULT Output(snd_seq_event_t& event)
    {
        snd_seq_ev_set_source(&event, m_connection.Port());
        snd_seq_ev_set_subs(&event);
        const MidiStamp now = MidiStampNow();
        const MidiQueueSchedule::QueueTime at =
            m_queue >= 0 ? Schedule().Place(CurrentMidiStamp(), now) : MidiQueueSchedule::kAtOnce;
        if (at == MidiQueueSchedule::kAtOnce) {
            snd_seq_ev_set_direct(&event);
        } else {
            // Splits nanoseconds into seconds and the rest: 2'500'000'000 becomes 2 s and
            // 500'000'000 ns. The 0 in the next call makes this an absolute time on the queue's
            // clock, not one relative to now.
            const snd_seq_real_time_t time{unsigned(at / 1'000'000'000), unsigned(at % 1'000'000'000)};
            snd_seq_ev_schedule_real(&event, m_queue, 0, &time);
        }
        // Bypasses alsa-lib's output buffer, so no drain has to follow.
        return snd_seq_event_output_direct(m_connection.Seq(), &event) < 0 ? MIDI_E_CANNOT_OPEN_PORT : S_OK;
    }

    // The schedule, its queue clock compared with the steady clock once in a while.
    MidiQueueSchedule& Schedule()
    {
        const MidiStamp now = MidiStampNow();
        // Compares the clocks on demand, as part of sending, so an idle port does no work. If the
        // reading fails the previous zero stays in use, and the next try still waits a full
        // interval.
        if (now >= m_nextResync) {
            MidiStamp queueZero = 0;
            if (ReadQueueZero(queueZero))
                m_schedule.SetQueueZero(queueZero);
            m_nextResync = now + kResyncInterval;
        }
        return m_schedule;
    }

    // The steady time at which the queue's clock read 0: the queue's time read between two
    // readings of the steady clock.
    bool ReadQueueZero(MidiStamp& queueZero) const
    {
        snd_seq_queue_status_t* status;
        snd_seq_queue_status_alloca(&status);
        const MidiStamp before = MidiStampNow();
        if (snd_seq_get_queue_status(m_connection.Seq(), m_queue, status) < 0)
            return false;
        const MidiStamp after = MidiStampNow();
        const snd_seq_real_time_t* time = snd_seq_queue_status_get_real_time(status);
        // Takes the middle of the two readings as the moment the queue was read. With 1000 before,
        // 1200 after and a queue time of 300, the zero is 1100 - 300 = 800. The error is at most
        // half the time the status call took.
        queueZero = before + (after - before) / 2 - (MidiStamp(time->tv_sec) * 1'000'000'000 + time->tv_nsec);
        return true;
    }

    // Called by Open once the connection stands. On any failure m_queue ends as -1, which Output
    // takes as the sign to send directly.
    void StartQueue()
    {
        snd_seq_t* seq = m_connection.Seq();
        snd_seq_set_client_pool_output(seq, kOutputPool);
        m_queue = snd_seq_alloc_named_queue(seq, "kiv");
        if (m_queue < 0)
            return;
        MidiStamp queueZero = 0;
        // The start request is only buffered at first: the drain sends it and the sync waits until
        // it has been processed. ReadQueueZero comes last, as it needs a clock that is already
        // running.
        if (snd_seq_start_queue(seq, m_queue, nullptr) < 0 || snd_seq_drain_output(seq) < 0 ||
            snd_seq_sync_output_queue(seq) < 0 || !ReadQueueZero(queueZero)) {
            snd_seq_free_queue(seq, m_queue);
            m_queue = -1;
            return;
        }
        // A fresh schedule, so that nothing placed before an earlier Close affects messages sent
        // after reopening.
        m_schedule = MidiQueueSchedule();
        m_schedule.SetQueueZero(queueZero);
        m_nextResync = MidiStampNow() + kResyncInterval;
    }

    // Drops what still waits on the queue; a note-off among it would leave its note sounding,
    // so every channel's notes are turned off.
    void StopQueue()
    {
        snd_seq_t* seq = m_connection.Seq();
        if (m_schedule.MayBeWaiting(MidiStampNow())) {
            snd_seq_remove_events_t* remove;
            snd_seq_remove_events_alloca(&remove);
            // The waiting events are removed before the note-offs are sent; otherwise a note-on
            // still queued could sound after them.
            snd_seq_remove_events_set_condition(remove, SND_SEQ_REMOVE_OUTPUT);
            snd_seq_remove_events_set_queue(remove, m_queue);
            snd_seq_remove_events(seq, remove);
            for (int channel = 0; channel < kChannels; ++channel) {
                snd_seq_event_t event;
                snd_seq_ev_clear(&event);
                snd_seq_ev_set_controller(&event, channel, MIDI_CTL_ALL_NOTES_OFF, 0);
                snd_seq_ev_set_source(&event, m_connection.Port());
                snd_seq_ev_set_subs(&event);
                // Sent directly, since the queue is freed right after this loop.
                snd_seq_ev_set_direct(&event);
                snd_seq_event_output_direct(seq, &event);
            }
        }
        snd_seq_free_queue(seq, m_queue);
        m_queue = -1;
    }

    PortAddress m_target;
    Connection m_connection;
    snd_midi_event_t* m_encoder = nullptr;  // non-null exactly while open
    int m_queue = -1;                       // the sequencer queue while open; -1 without one
    MidiQueueSchedule m_schedule;
    // The steady time from which Schedule compares the clocks again.
    MidiStamp m_nextResync = 0;
};

// Reads the sequencer on a thread of its own and queues every complete message; system-exclusive
// messages arrive in pieces and are queued once whole.
class AlsaInputPort : public MidiPortBackend {
public:
    AlsaInputPort(MidiPortDescription description, PortAddress target)
        : MidiPortBackend(std::move(description)), m_target(std::move(target))
    {
    }
    ~AlsaInputPort() override { Close(); }

    // The reader thread starts last, when everything it uses exists. Each earlier failure releases
    // what was made so far and leaves the port closed, so Open can be tried again.
    HRESULT Open() override
    {
        if (m_reader.joinable())
            return MIDI_E_ALREADY_OPEN;
        HRESULT result = m_connection.Open(m_target, true);
        if (FAILED(result))
            return result;
        m_stopFd = eventfd(0, EFD_CLOEXEC);
        // The decoder pointer is set to null on failure, so that CloseResources does not free it.
        if (m_stopFd < 0 || snd_midi_event_new(16, &m_decoder) < 0) {
            m_decoder = nullptr;
            CloseResources();
            return MIDI_E_OUT_OF_MEMORY;
        }
        // Turns running status off, so every decoded message carries its status byte. Otherwise
        // the second of two note-ons on one channel could come out as two data bytes, meaningless
        // as a queue entry of its own.
        snd_midi_event_no_status(m_decoder, 1);
        try {
            m_reader = std::thread([this] { ReadLoop(); });
        } catch (const std::system_error&) {
            CloseResources();
            return MIDI_E_OUT_OF_MEMORY;
        }
        return S_OK;
    }

    // The order matters: the write wakes the reader out of poll(), the join waits until it has let
    // go of the handle and the decoder, and only then are they released. Clearing the queue last
    // catches messages the reader pushed before it ended. Unread messages are dropped.
    void Close() override
    {
        if (m_reader.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(m_stopFd, &one, sizeof one);
            m_reader.join();
        }
        CloseResources();
        m_queue.Clear();
    }

    HRESULT SetReadNotification(Event* event) override
    {
        m_queue.SetNotification(event);
        return S_OK;
    }
    bool ReadMessage(std::vector<BYTE>& message) override { return m_queue.Pop(message); }

private:
    // Must run without a reader thread: Close joins it first, and Open calls this only when none
    // was started. Any of the resources may be absent.
    void CloseResources()
    {
        if (m_decoder)
            snd_midi_event_free(m_decoder);
        m_decoder = nullptr;
        if (m_stopFd >= 0)
            close(m_stopFd);
        m_stopFd = -1;
        m_connection.Close();
    }

    // The reader thread: the only user of the sequencer handle and the decoder while open.
    void ReadLoop()
    {
        snd_seq_t* seq = m_connection.Seq();
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        // One slot more than the sequencer asks for; the last holds the stop descriptor.
        std::vector<pollfd> fds(size_t(count) + 1);
        snd_seq_poll_descriptors(seq, fds.data(), unsigned(count), POLLIN);
        fds[size_t(count)] = pollfd{m_stopFd, POLLIN, 0};
        // Lives as long as the loop, because the pieces of one system-exclusive message can arrive
        // in separate events and even separate wake-ups.
        std::vector<BYTE> sysex;
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            // Tested before reading, so a steady stream of input cannot keep Close waiting for
            // more than the batch in progress.
            if (fds[size_t(count)].revents & POLLIN)
                return;
            snd_seq_event_t* event = nullptr;
            // Reads until the non-blocking handle has nothing more to give. The event belongs to
            // alsa-lib and may be overwritten by the next read, so Receive copies what it needs.
            while (snd_seq_event_input(seq, &event) >= 0 && event)
                Receive(*event, sysex);
        }
    }

    // Runs on the reader thread. Gathers system-exclusive pieces in sysex and decodes every other
    // event into bytes. For example F0 41 10 followed by 42 12 F7 is queued as one message of six
    // bytes.
    void Receive(const snd_seq_event_t& event, std::vector<BYTE>& sysex)
    {
        if (event.type == SND_SEQ_EVENT_SYSEX) {
            const auto* bytes = static_cast<const BYTE*>(event.data.ext.ptr);
            // A piece that begins with F0 opens a new message, so an unfinished one before it is
            // discarded.
            if (bytes && event.data.ext.len > 0 && bytes[0] == 0xF0)
                sysex.clear();
            sysex.insert(sysex.end(), bytes, bytes + event.data.ext.len);
            // After such a drop the rest of the long message may still arrive. It does not begin
            // with F0, so the test below keeps it out of the queue until a new message starts.
            if (sysex.size() > kMaxSysExLength)
                sysex.clear();
            // The exchange moves the bytes into the queue and leaves sysex empty for the next
            // message.
            if (!sysex.empty() && sysex.front() == 0xF0 && sysex.back() == 0xF7)
                m_queue.Push(std::exchange(sysex, {}));
            return;
        }
        BYTE bytes[16];
        const long length = snd_midi_event_decode(m_decoder, bytes, sizeof bytes, &event);
        // A negative length is an event with no MIDI byte form, such as a sequencer announcement;
        // it is ignored.
        if (length > 0)
            m_queue.Push(std::vector<BYTE>(bytes, bytes + length));
    }

    PortAddress m_target;
    Connection m_connection;
    snd_midi_event_t* m_decoder = nullptr;
    // An eventfd that Close writes to in order to end ReadLoop; -1 while there is none.
    int m_stopFd = -1;
    std::thread m_reader;  // joinable exactly while open
    MidiInputQueue m_queue;
};

// Swallows alsa-lib's messages (a missing /dev/snd/seq or sound card among them).
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// The handler applies to the whole process. The static's initializer runs once, even when several
// threads arrive together, so later calls change nothing.
void SilenceAlsaLibErrors()
{
    static const bool silenced = [] {
        snd_lib_error_set_handler(SilentAlsaError);
        return true;
    }();
    (void)silenced;
}

// Derives the id from names alone, so it stays the same when clients are renumbered or the program
// restarts. The input side of a port "Port 1" of client "Synth" hashes "alsa-seq:in:Synth:Port 1";
// the direction in the text gives its output side a different id.
GUID AlsaSeqPortId(bool input, std::string_view clientName, std::string_view portName)
{
    std::string name(input ? "alsa-seq:in:" : "alsa-seq:out:");
    name.append(clientName).append(":").append(portName);
    uuid_t uuid;
    uuid_generate_sha1(uuid, kPortIdNamespace, name.data(), name.size());
    GUID id;
    // Assembled from the highest byte down, so the value does not depend on the machine's byte
    // order: 12 34 56 78 gives 0x12345678.
    id.Data1 = DWORD(uuid[0]) << 24 | DWORD(uuid[1]) << 16 | DWORD(uuid[2]) << 8 | DWORD(uuid[3]);
    id.Data2 = WORD(uuid[4] << 8 | uuid[5]);
    id.Data3 = WORD(uuid[6] << 8 | uuid[7]);
    for (int i = 0; i < 8; ++i)
        id.Data4[i] = uuid[8 + i];
    return id;
}

// Uses a short-lived client just to enumerate; each port opens its own later. When the sequencer
// cannot be opened the list is left as it was, without an error.
void AddAlsaSeqPorts(std::vector<std::unique_ptr<MidiPortBackend>>& ports)
{
    SilenceAlsaLibErrors();
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        return;
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client);
        // Leaves out this enumerating client and the sequencer's own system client, whose ports
        // carry timer and announcement events.
        if (clientId == self || clientId == SND_SEQ_CLIENT_SYSTEM)
            continue;
        const std::string clientName = snd_seq_client_info_get_name(client);
        snd_seq_port_info_set_client(port, clientId);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            if (caps & SND_SEQ_PORT_CAP_NO_EXPORT)
                continue;
            const unsigned type = snd_seq_port_info_get_type(port);
            const std::string portName = snd_seq_port_info_get_name(port);
            MidiPortDescription description;
            description.name = CString(portName);
            description.gmInHardware = (type & SND_SEQ_PORT_TYPE_MIDI_GM) != 0;
            description.gsInHardware = (type & SND_SEQ_PORT_TYPE_MIDI_GS) != 0;
            description.xgInHardware = (type & SND_SEQ_PORT_TYPE_MIDI_XG) != 0;
            description.external = (type & (SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT)) != 0;
            const PortAddress address{clientName, portName};
            // Both bits are required, since Open works by subscription: a port that can be written
            // to but not subscribed to could be listed yet not connected.
            constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            if ((caps & kWritable) == kWritable) {
                // A port that works both ways is added twice, once as output and once as input.
                // The description is shared, so its direction and id are set anew before each use.
                description.input = false;
                description.id = AlsaSeqPortId(false, clientName, portName);
                ports.push_back(std::make_unique<AlsaOutputPort>(description, address));
            }
            if ((caps & kReadable) == kReadable) {
                description.input = true;
                description.id = AlsaSeqPortId(true, clientName, portName);
                ports.push_back(std::make_unique<AlsaInputPort>(description, address));
            }
        }
    }
    snd_seq_close(seq);
}

}  // namespace kiv
