#pragma once
// Two in-memory ports for tests and benchmarks: a capture output port that records every message
// sent to it (bytes, sending thread, stamp, time), and an input port that receives what the test
// feeds.
// They are offered only when the port settings ask for them.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "MidiPortBackend.h"
#include "MidiStamp.h"

namespace kiv {

struct CapturedMidiMessage {
    std::vector<BYTE> bytes;
    DWORD threadId = 0;  // kiv::CurrentThreadId() of the sender
    // When the port was handed the message; the steady clock is the clock of the stamps.
    std::chrono::steady_clock::time_point time;
    // The stamp the message carried (CurrentMidiStamp() of the sender); 0: at once.
    MidiStamp stamp = 0;

    // The time it was handed over as a stamp: minus stamp, how late the sender was.
    MidiStamp HandedOver() const
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    }
};

class MemoryMidiPorts {
public:
    static const GUID kCapturePortId;
    static const GUID kInputPortId;

    // New backends of the two ports; all instances share one capture log and one input feed.
    static void AddPorts(std::vector<std::unique_ptr<MidiPortBackend>>& ports);

    // Any thread: takes what the capture port recorded so far, oldest first.
    static std::vector<CapturedMidiMessage> TakeCaptured();
    // Any thread: a message the open input port receives; dropped while it is closed.
    static void FeedInput(std::vector<BYTE> message);
    // Called on the sender's thread with each message the capture port is handed, before it is
    // recorded: a test holds a sender inside its send there. An empty function: none.
    using SendHook = std::function<void(const std::vector<BYTE>&)>;
    static void SetSendHook(SendHook hook);
};

}  // namespace kiv
