/*
 * Implements an output port that logs what it is sent and an input port that hands out what was
 * fed to it, both meeting in one process-wide Shared object. A send checks the message, runs the
 * hook and then appends to the log that TakeCaptured empties. FeedInput pushes into the queue of
 * the input port that registered itself in Open. Shared's mutex guards the log, the hook pointer
 * and that registration, so the static functions may run on other threads than the ports.
 */
#include "MemoryMidiPorts.h"

#include <mutex>
#include <utility>

#include "MidiBytes.h"
#include "MidiInputQueue.h"
#include "Thread.h"

namespace kiv {

const GUID MemoryMidiPorts::kCapturePortId = {0x0E6D7A31, 0x52C8, 0x4B1F, {0x8D, 0x3A, 0x11, 0x9C, 0x60, 0x2E, 0xB7, 0x45}};
const GUID MemoryMidiPorts::kInputPortId = {0x0E6D7A32, 0x52C8, 0x4B1F, {0x8D, 0x3A, 0x11, 0x9C, 0x60, 0x2E, 0xB7, 0x45}};

namespace {

struct Shared {
    std::mutex mutex;
    std::vector<CapturedMidiMessage> captured;
    // The open input port's queue, or null.
    MidiInputQueue* input = nullptr;
    // Shared so that a hook being replaced outlives the call under way.
    std::shared_ptr<const MemoryMidiPorts::SendHook> sendHook;

    static Shared& Instance()
    {
        static Shared shared;
        return shared;
    }
};

class CapturePort : public MidiPortBackend {
public:
    CapturePort()
        : MidiPortBackend(MidiPortDescription{MemoryMidiPorts::kCapturePortId, "测试用输出端口", false, false,
                                              false, false, false, false})
    {
    }

    HRESULT Open() override
    {
        if (m_open)
            return MIDI_E_ALREADY_OPEN;
        m_open = true;
        return S_OK;
    }
    void Close() override { m_open = false; }

    HRESULT SendShort(DWORD message) override
    {
        BYTE bytes[3];
        const size_t length = UnpackShortMessage(message, bytes);
        // Length 0 means the lowest byte starts no short message: 0x00403C90 is recorded as 90 3C
        // 40, while 0x000000F0 is refused.
        if (length == 0)
            return MIDI_E_INVALID_ARG;
        Record(bytes, length);
        return S_OK;
    }

    HRESULT SendLong(const BYTE* data, size_t length) override
    {
        // The length test comes before the indexing, so that data[length - 1] exists and F0 and F7
        // are two separate bytes.
        if (!data || length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7)
            return MIDI_E_INVALID_ARG;
        Record(data, length);
        return S_OK;
    }

private:
    static void Record(const BYTE* data, size_t length)
    {
        // Thread, time and stamp are taken before the hook runs, so a hook that blocks does not
        // shift the recorded time.
        CapturedMidiMessage message{std::vector<BYTE>(data, data + length), CurrentThreadId(),
                                    std::chrono::steady_clock::now(), CurrentMidiStamp()};
        Shared& shared = Shared::Instance();
        std::shared_ptr<const MemoryMidiPorts::SendHook> hook;
        {
            // The lock covers only the copy of the pointer. The hook runs unlocked, because one
            // that blocks would stall the other users of Shared, and one that calls TakeCaptured
            // or SetSendHook would deadlock on this non-recursive mutex.
            std::lock_guard lock(shared.mutex);
            hook = shared.sendHook;
        }
        if (hook)
            (*hook)(message.bytes);
        std::lock_guard lock(shared.mutex);
        shared.captured.push_back(std::move(message));
    }

    bool m_open = false;  // changed and read under the owner's serialisation
};

class InputPort : public MidiPortBackend {
public:
    InputPort()
        : MidiPortBackend(MidiPortDescription{MemoryMidiPorts::kInputPortId, "测试用输入端口", true, false, false,
                                              false, false, false})
    {
    }
    ~InputPort() override { Close(); }

    HRESULT Open() override
    {
        Shared& shared = Shared::Instance();
        std::lock_guard lock(shared.mutex);
        // The queue's address identifies the port: its own means this instance is open, another
        // one means a different instance holds the feed.
        if (shared.input == &m_queue)
            return MIDI_E_ALREADY_OPEN;
        if (shared.input)
            return MIDI_E_DEVICE_IN_USE;
        shared.input = &m_queue;
        return S_OK;
    }

    void Close() override
    {
        Shared& shared = Shared::Instance();
        std::lock_guard lock(shared.mutex);
        // Closing an instance that is not registered must not cut off the one that is. The
        // destructor comes through here too, so Shared does not keep a pointer to a destroyed
        // queue.
        if (shared.input == &m_queue)
            shared.input = nullptr;
        m_queue.Clear();
    }

    HRESULT SetReadNotification(Event* event) override
    {
        m_queue.SetNotification(event);
        return S_OK;
    }
    bool ReadMessage(std::vector<BYTE>& message) override { return m_queue.Pop(message); }

private:
    MidiInputQueue m_queue;
};

}  // namespace

void MemoryMidiPorts::AddPorts(std::vector<std::unique_ptr<MidiPortBackend>>& ports)
{
    ports.push_back(std::make_unique<CapturePort>());
    ports.push_back(std::make_unique<InputPort>());
}

std::vector<CapturedMidiMessage> MemoryMidiPorts::TakeCaptured()
{
    Shared& shared = Shared::Instance();
    std::lock_guard lock(shared.mutex);
    return std::exchange(shared.captured, {});
}

void MemoryMidiPorts::SetSendHook(SendHook hook)
{
    // An empty function becomes a null pointer, which is what Record tests for.
    auto shared = hook ? std::make_shared<const SendHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(Shared::Instance().mutex);
    Shared::Instance().sendHook = std::move(shared);
}

void MemoryMidiPorts::FeedInput(std::vector<BYTE> message)
{
    Shared& shared = Shared::Instance();
    // Held across the Push, so that the port cannot unregister and destroy its queue meanwhile.
    // The order is Shared's mutex, then the queue's, as in Close.
    std::lock_guard lock(shared.mutex);
    if (shared.input)
        shared.input->Push(std::move(message));
}

}  // namespace kiv
