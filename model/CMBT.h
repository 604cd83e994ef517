#pragma once
// A position written as measure, beat and tick, the form in which the user reads and types time
// (locator, event list, dialogs): measure and beat 1-based, the tick 0-based within the beat. It
// converts through the program's beat map, taken at construction, and carries and borrows
// between the fields against the signature in force. Never stored.
//
// Threads: user-interface thread only.
#include "CString.h"

class CBeatMap;
class CMBTOwner;

class CMBT {
public:
    static constexpr int kMinMeasure = 1;
    static constexpr int kMaxMeasure = 999;
    static constexpr int kMinBeat = 1;
    static constexpr int kMinTick = 0;
    // The fields of Add, and the bits of its result.
    enum EField { FIELD_MEASURE = 0, FIELD_BEAT = 1, FIELD_TICK = 2 };
    enum EChanged { CHANGED_MEASURE = 1, CHANGED_BEAT = 2, CHANGED_TICK = 4 };

    // 1.01.000. The owner may be null for a position that is never clamped.
    explicit CMBT(const CMBTOwner* owner);
    // The position of an absolute tick; a negative tick counts as 0.
    CMBT(const CMBTOwner* owner, int tick);
    CMBT(const CMBTOwner* owner, int measure, int beat, int tick);
    CMBT(const CMBT& other) = default;
    // Takes the other's fields and beat map; the owner stays.
    CMBT& operator=(const CMBT& other);
    virtual ~CMBT() = default;

    void SetTick(int tick);
    // The absolute tick; 0 when the measure lies before the map.
    int GetTick() const;
    int GetMeasureStartTick() const;
    // In ticks, of the section containing the position; -1 on an empty map.
    int GetMeasureLength() const;
    int GetMeasureEndTick() const;
    int GetMinTick() const { return kMinTick; }
    // The last tick within a beat of the signature in force.
    int GetMaxTick() const;
    int GetMinBeat() const { return kMinBeat; }
    // The numerator in force.
    int GetMaxBeat() const;
    int GetMinMeasure() const { return kMinMeasure; }
    int GetMaxMeasure() const { return kMaxMeasure; }

    // Adds delta to one field with one carry or borrow into the next (a delta beyond one beat or
    // measure carries once), keeping the measure within 1..999. Returns the EChanged bits of the
    // fields that changed; nothing changes below tick 0.
    int Add(int field, int delta);
    // At or after the owner's end: to its last tick (0 for an empty song).
    void ClampToEnd();
    // After the last tick of measure 999: to that tick.
    void ClampToMax();
    // "%03d.%02d.%03d": measure, beat, tick.
    virtual CString Format() const;

    // Read and written directly by the locator and the dialogs.
    int m_nMeasure = 1;
    int m_nBeat = 1;
    int m_nTick = 0;

private:
    // Numerator and denominator in force at the absolute tick; false on an empty map.
    bool GetBeatAt(int tick, int& numerator, int& denominator) const;
    // Numerator and beat length of a 1-based measure (4/4 on an empty map).
    void GetMeasureSignature(int measure, int& numerator, int& ticksPerBeat) const;

    const CMBTOwner* m_pOwner;
    const CBeatMap* m_pBeatMap;
};
