#pragma once
// Two in-memory ports for tests and benchmarks: a capture output port that records every message
// sent to it (bytes, sending thread, time), and an input port that receives what the test feeds.
// They are offered only when the port settings ask for them.
#include <chrono>
#include <memory>
#include <vector>

#include "MidiPortBackend.h"

namespace kiv {

struct CapturedMidiMessage {
    std::vector<BYTE> bytes;
    DWORD threadId = 0;  // kiv::CurrentThreadId() of the sender
    std::chrono::steady_clock::time_point time;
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
};

}  // namespace kiv
