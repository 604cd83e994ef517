/*
 * Owns a kernel event made in the constructor and forwards setting and waiting to it.
 */
#include "sync/CSyncEvent.h"

CSyncEvent::CSyncEvent(bool manualReset, bool initialState)
{
    int error = 0;
    std::unique_ptr<kiv::Event> event = kiv::Event::Create(manualReset, initialState, error);
    if (!event) {
        m_nStatus = DWORD(error);
        throw static_cast<unsigned long>(error);
    }
    // Reached only with a created event, so Set and Wait use the handle unchecked.
    m_handle = std::move(event);
    m_nStatus = 0;
}

void CSyncEvent::Set()
{
    GetHandle()->Set();
}

DWORD CSyncEvent::Wait(DWORD milliseconds)
{
    return GetHandle()->Wait(milliseconds);
}
