#pragma once
// A MIDI event that counts its destructions, to see when shared events die.
#include "CMidiEvent.h"

class CountedEvent : public CMidiEvent {
public:
    explicit CountedEvent(int tick = 0) : CMidiEvent(0, 0, tick, MEK_NOTE, 60, 100, 0, 1) {}
    ~CountedEvent() override { ++s_nDestroyed; }
    static inline int s_nDestroyed = 0;
};
