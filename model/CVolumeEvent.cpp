#include "CVolumeEvent.h"

namespace {
constexpr int kDefaultVolume = 100;
constexpr BYTE kDefaultMessage[] = {0x7F, 0x7F, 0x04, 0x01, 0x00, kDefaultVolume};
}

CVolumeEvent::CVolumeEvent()
    : CMidiEvent(0, 0, 0, MEK_SYSEX, int(sizeof kDefaultMessage), kDefaultMessage)
{
    SetB(kDefaultVolume);
}
