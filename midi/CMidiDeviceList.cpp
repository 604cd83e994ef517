/*
 * Keeps one device per name and hands out plain pointers, which stay valid while the list grows
 * because the vector holds only owning pointers.
 */
#include "CMidiDeviceList.h"

namespace {
std::unique_ptr<CMidiDeviceList> s_pDeviceList;
}

CMidiDevice* CMidiDeviceList::AddUnique(std::unique_ptr<CMidiDevice> device)
{
    if (CMidiDevice* listed = FindByName(device->GetName()))
        return listed;
    m_devices.push_back(std::move(device));
    return m_devices.back().get();
}

CMidiDevice* CMidiDeviceList::FindByName(const CString& name) const
{
    for (const std::unique_ptr<CMidiDevice>& device : m_devices) {
        if (device->GetName() == name)
            return device.get();
    }
    return nullptr;
}

CMidiDeviceList* GetMidiDeviceList()
{
    if (!s_pDeviceList)
        s_pDeviceList = std::make_unique<CMidiDeviceList>();
    return s_pDeviceList.get();
}

void DeleteMidiDeviceList()
{
    // Every pointer handed out dangles after this; a later GetMidiDeviceList starts an empty list.
    s_pDeviceList.reset();
}
