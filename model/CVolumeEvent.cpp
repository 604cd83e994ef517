#include "CVolumeEvent.h"

#include <vector>

namespace {
constexpr int kDefaultVolume = 100;
constexpr BYTE kDefaultMessage[] = {0x7F, 0x7F, 0x04, 0x01, 0x00, kDefaultVolume};
constexpr int kHighByte = 4;
constexpr int kLowByte = 5;
}

CVolumeEvent::CVolumeEvent()
    : CMidiEvent(0, 0, 0, MEK_SYSEX, int(sizeof kDefaultMessage), kDefaultMessage)
{
    SetB(kDefaultVolume);
}

void CVolumeEvent::SetVolume(int value)
{
    SetB(value);
    // A loaded event may carry fewer bytes than the message has; those have no value bytes.
    if (GetDataLength() <= kLowByte)
        return;
    std::vector<BYTE> bytes(GetData(), GetData() + GetDataLength());
    bytes[kHighByte] = BYTE((value >> 7) & 0x7F);
    bytes[kLowByte] = BYTE(value & 0x7F);
    SetData(bytes.data(), int(bytes.size()));
}

int CVolumeEvent::GetVolume() const
{
    if (GetDataLength() <= kLowByte)
        return 0;
    // Both bytes are data bytes of a MIDI message: seven bits each, the same mask SetVolume
    // writes with.
    const BYTE* data = GetData();
    return ((data[kHighByte] & 0x7F) << 7) | (data[kLowByte] & 0x7F);
}
