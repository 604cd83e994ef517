#pragma once
#include "Event.h"
#include "sync/CSyncKernel.h"

class CSyncEvent : public CSyncKernel {
public:
    // Throws the system's error code (unsigned long) when the event cannot be created.
    CSyncEvent(bool manualReset, bool initialState);

    kiv::Event* GetHandle() const override { return static_cast<kiv::Event*>(m_handle.get()); }

    // Any thread.
    void Set();
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    DWORD Wait(DWORD milliseconds);
};
