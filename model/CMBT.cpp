/*
 * Converts between absolute ticks and a measure, beat and tick reading, and steps that reading
 * field by field. SetTick and GetTick are the two directions through the beat map, which counts
 * measures and beats from 0 while the fields count from 1. The measure length and beat limits are
 * looked up afresh from the present fields, so values written straight into the fields take effect
 * at once. Both clamps compare in ticks and write back through SetTick.
 */
#include "CMBT.h"

#include <algorithm>
#include <climits>

#include "CBeatMap.h"
#include "CMBTOwner.h"

CMBT::CMBT(const CMBTOwner* owner) : m_pOwner(owner), m_pBeatMap(CBeatMap::GetGlobal()) {}

CMBT::CMBT(const CMBTOwner* owner, int tick) : CMBT(owner)
{
    SetTick(tick);
}

CMBT::CMBT(const CMBTOwner* owner, int measure, int beat, int tick)
    : m_nMeasure(measure), m_nBeat(beat), m_nTick(tick), m_pOwner(owner),
      m_pBeatMap(CBeatMap::GetGlobal())
{
}

CMBT& CMBT::operator=(const CMBT& other)
{
    m_nMeasure = other.m_nMeasure;
    m_nBeat = other.m_nBeat;
    m_nTick = other.m_nTick;
    m_pBeatMap = other.m_pBeatMap;
    return *this;
}

void CMBT::SetTick(int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    m_pBeatMap->TickToMBT(std::max(tick, 0), measure, beat, inBeat);
    m_nMeasure = measure + 1;
    m_nBeat = beat + 1;
    m_nTick = inBeat;
}

int CMBT::GetTick() const
{
    return m_pBeatMap->MeasureToTick(m_nMeasure - 1, m_nBeat - 1, m_nTick);
}

int CMBT::GetMeasureStartTick() const
{
    return m_pBeatMap->MeasureToTick(m_nMeasure - 1, 0, 0);
}

bool CMBT::GetBeatAt(int tick, int& numerator, int& denominator) const
{
    numerator = denominator = 0;
    m_pBeatMap->GetBeatAt(tick, numerator, denominator);
    return numerator > 0;
}

int CMBT::GetMeasureLength() const
{
    int numerator, denominator;
    if (!GetBeatAt(GetTick(), numerator, denominator))
        return -1;
    return CBeatMap::GetTicksPerBeat(denominator) * numerator;
}

int CMBT::GetMeasureEndTick() const
{
    return GetMeasureStartTick() + GetMeasureLength() - 1;
}

int CMBT::GetMaxTick() const
{
    int numerator, denominator;
    GetBeatAt(GetTick(), numerator, denominator);
    return CBeatMap::GetTicksPerBeat(denominator) - 1;
}

int CMBT::GetMaxBeat() const
{
    int numerator, denominator;
    return GetBeatAt(GetTick(), numerator, denominator) ? numerator : kMinBeat;
}

void CMBT::GetMeasureSignature(int measure, int& numerator, int& ticksPerBeat) const
{
    int denominator = 0;
    if (!GetBeatAt(m_pBeatMap->MeasureToTick(measure - 1, 0, 0), numerator, denominator))
        numerator = 4;
    ticksPerBeat = CBeatMap::GetTicksPerBeat(denominator);
}

int CMBT::Add(int field, int delta)
{
    if ((GetTick() == 0 && delta < 0) || field < FIELD_MEASURE || field > FIELD_TICK)
        return 0;
    const int measure = m_nMeasure, beat = m_nBeat, tick = m_nTick;
    // Ordered like the field numbers, which were range-checked above. The sum is formed in 64
    // bits, so a huge delta stops at the int limits instead of overflowing.
    int* fields[] = {&m_nMeasure, &m_nBeat, &m_nTick};
    *fields[field] = int(std::clamp<long long>((long long)*fields[field] + delta, INT_MIN, INT_MAX));

    // Limits come from the signature of the measure the fields are in at each step, so a carry
    // or borrow across a signature change lands on a beat and tick that exist.
    int numerator = 0, ticksPerBeat = 0;
    GetMeasureSignature(m_nMeasure, numerator, ticksPerBeat);
    // With 480 ticks to the beat in 4/4, 1.04.479 plus one tick carries twice and gives 2.01.000.
    if (m_nTick >= ticksPerBeat) {
        m_nTick = 0;
        ++m_nBeat;
    }
    // Remembered because the new tick depends on the beat length of the measure finally reached,
    // which a beat borrow may still change. 2.01.000 less one tick thus becomes 1.04.479.
    const bool tickBorrowed = m_nTick < 0;
    if (tickBorrowed)
        --m_nBeat;
    if (m_nBeat > numerator) {
        m_nBeat = kMinBeat;
        ++m_nMeasure;
    } else if (m_nBeat < kMinBeat) {
        --m_nMeasure;
        GetMeasureSignature(m_nMeasure, numerator, ticksPerBeat);
        m_nBeat = numerator;
    }
    if (tickBorrowed)
        m_nTick = ticksPerBeat - 1;
    if (m_nMeasure > kMaxMeasure) {
        m_nMeasure = kMaxMeasure;
        GetMeasureSignature(m_nMeasure, numerator, ticksPerBeat);
        m_nBeat = numerator;
        m_nTick = ticksPerBeat - 1;
    } else if (m_nMeasure < kMinMeasure) {
        // Only the measure is put back; 1.02.000 less one measure stays 1.02.000 and the result is
        // 0.
        m_nMeasure = kMinMeasure;
    }
    return (m_nMeasure != measure ? CHANGED_MEASURE : 0) | (m_nBeat != beat ? CHANGED_BEAT : 0)
        | (m_nTick != tick ? CHANGED_TICK : 0);
}

void CMBT::ClampToEnd()
{
    int end = m_pOwner ? m_pOwner->GetEndTick() : 0;
    // The end is exclusive: an end of 1920 clamps to 1919. Without an owner the end counts as 0
    // and the position goes to tick 0.
    if (GetTick() >= end)
        SetTick(std::max(end - 1, 0));
}

void CMBT::ClampToMax()
{
    // The tick before the first of measure 1000, on the signature of measure 999 itself.
    int last = m_pBeatMap->MeasureToTick(kMaxMeasure, 0, 0) - 1;
    if (GetTick() > last)
        SetTick(last);
}

CString CMBT::Format() const
{
    CString text;
    text.Format("%03d.%02d.%03d", m_nMeasure, m_nBeat, m_nTick);
    return text;
}
