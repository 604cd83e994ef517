#pragma once
// The process-wide list of MIDI devices; it owns them. The port settings add a device per port
// they use, and the port-table entries point into the list. User-interface thread only.
#include <memory>
#include <vector>

#include "CMidiDevice.h"

class CMidiDeviceList {
public:
    // Keeps the device unless one of the same name is listed already, in which case the new one
    // is deleted. Answers the listed device of that name.
    CMidiDevice* AddUnique(std::unique_ptr<CMidiDevice> device);
    // The first device of that name, or null.
    CMidiDevice* FindByName(const CString& name) const;

    int GetCount() const { return int(m_devices.size()); }
    CMidiDevice* GetAt(int index) const { return m_devices.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<CMidiDevice>> m_devices;
};

// The list, created on first use.
CMidiDeviceList* GetMidiDeviceList();
// At exit, after the port table and before the DirectMusic layer: deletes every device.
void DeleteMidiDeviceList();
