#pragma once
// A MIDI device behind a port-table entry. The device list owns devices; an entry only uses one.
#include <atomic>

#include "CDevice.h"

class CMidiEvent;

// Capability and port-table entry flags.
enum EMidiDeviceFlags : int {
    MIDI_DEVICE_OUTPUT = 1,
    MIDI_DEVICE_INPUT = 2,
};

class CMidiDevice : public CDevice {
public:
    CMidiDevice(CString name, int capabilities) : CDevice(std::move(name), 0), m_nCapabilities(capabilities) {}

    // Encodes the event and sends it at once. Any thread; the port table serialises the sends of
    // one entry, the device itself those of entries that share it.
    virtual void Send(const CMidiEvent& event) = 0;

    int GetCapabilities() const { return m_nCapabilities; }
    // The index of the port-table entry that holds the device, -1 when none. Written by the
    // user-interface thread when the port settings are applied, read from any thread.
    int GetPortIndex() const { return m_nPortIndex.load(std::memory_order_relaxed); }
    void SetPortIndex(int index) { m_nPortIndex.store(index, std::memory_order_relaxed); }

private:
    const int m_nCapabilities;
    std::atomic<int> m_nPortIndex{-1};
};
