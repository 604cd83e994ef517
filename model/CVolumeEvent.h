#pragma once
// A master-volume change: a universal master-volume system-exclusive message (7F 7F 04 01, then
// the value as two 7-bit bytes, low first). The value is kept in b and in data bytes 4 and 5;
// the stored record is that of any MIDI event.
#include "CMidiEvent.h"

class CVolumeEvent : public CMidiEvent {
public:
    // Value 100 at tick 0 on port 0, channel 0.
    CVolumeEvent();
    CVolumeEvent(const CVolumeEvent& other) = default;

    EEventType GetType() const override { return EET_VOLUME; }
    CVolumeEvent* Clone() const override { return new CVolumeEvent(*this); }

    // Stores the value in b and, when the event has its data bytes, as two 7-bit bytes (byte 4
    // the high seven bits, byte 5 the low seven): 0..16383 round-trips.
    void SetVolume(int value);
    // The value of the two data bytes; 0 without data bytes.
    int GetVolume() const;
};
