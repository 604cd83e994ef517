#pragma once
// The messages an input port received and not yet read. The port's receiving side pushes (from
// its own thread); the reader pops on the MIDI thread and is woken through the notification event.
#include <deque>
#include <mutex>
#include <vector>

#include "WinTypes.h"

namespace kiv {

class Event;

class MidiInputQueue {
public:
    void Push(std::vector<BYTE> message);
    bool Pop(std::vector<BYTE>& message);
    // Sets the event at once when messages are already waiting, so none is left unnoticed.
    void SetNotification(Event* event);
    void Clear();

private:
    std::mutex m_mutex;
    std::deque<std::vector<BYTE>> m_messages;
    Event* m_pNotification = nullptr;
};

}  // namespace kiv
