/*
 * Passes whole messages between threads in arrival order under one mutex, setting the registered
 * event at each arrival.
 */
#include "MidiInputQueue.h"

#include "Event.h"

namespace kiv {

void MidiInputQueue::Push(std::vector<BYTE> message)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(message));
    if (m_pNotification)
        m_pNotification->Set();
}

bool MidiInputQueue::Pop(std::vector<BYTE>& message)
{
    std::lock_guard lock(m_mutex);
    if (m_messages.empty())
        return false;
    message = std::move(m_messages.front());
    m_messages.pop_front();
    return true;
}

void MidiInputQueue::SetNotification(Event* event)
{
    std::lock_guard lock(m_mutex);
    m_pNotification = event;
    if (m_pNotification && !m_messages.empty())
        m_pNotification->Set();
}

void MidiInputQueue::Clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    // The event is forgotten along with the messages, so a reader must register again before Push
    // can wake it.
    m_pNotification = nullptr;
}

}  // namespace kiv
