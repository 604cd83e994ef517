#include "MidiBytes.h"

namespace kiv {

size_t ShortMessageLength(BYTE status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 2 : 3;  // program change and channel pressure have one data byte
    switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
        return 2;
    case 0xF2:  // song position
        return 3;
    case 0xF0:
    case 0xF7:
        return 0;
    default:
        return 1;
    }
}

size_t UnpackShortMessage(DWORD message, BYTE* bytes)
{
    const size_t length = ShortMessageLength(BYTE(message & 0xFF));
    for (size_t i = 0; i < length; ++i)
        bytes[i] = BYTE((message >> (8 * i)) & (i == 0 ? 0xFF : 0x7F));
    return length;
}

}  // namespace kiv
