/*
 * Keeps a measure, beat and tick consistent with each other while they are set, stepped or typed.
 * Limits run from left to right: the measure decides the largest beat, and both decide the largest
 * tick, so values are settled in that order and m_position is asked for the limits. Typed digits
 * go into the fields unchecked; StepField brings them into range with ClampFields and hands them
 * to m_position with StoreFields before it moves. SetFields, StepField and Select answer a bit
 * mask for repainting (1 measure, 2 beat, 4 tick), while Tell passes a field's range and value to
 * the listener.
 */
#include "CLocatorFields.h"

#include "CBeatMap.h"
#include "WinUi.h"

#include <algorithm>

namespace {

// The position's measure, beat and tick (an empty map gives 4/4).
void SetPosition(CMBT& position, int measure, int beat, int tick)
{
    position.m_nMeasure = measure;
    position.m_nBeat = beat;
    position.m_nTick = tick;
}

}  // namespace

// The wide limits of 99 beats and 999 ticks hold until a song supplies narrower ones.
CLocatorFields::CLocatorFields()
    : m_fields{{{"%03d", 3, 1, 999}, {"%02d", 2, 1, 99}, {"%03d", 3, 0, 999}}}, m_position(nullptr)
{
}

void CLocatorFields::SetSong(const CMBTOwner* song)
{
    m_bTyping = false;
    // With a song only m_position is rebuilt; the shown values and limits are left for a later
    // SetFields or ClampFields.
    m_pSong = song;
    m_position = CMBT(song);
    if (!song) {
        m_fields[MEASURE].value = 1;
        m_fields[BEAT].value = 1;
        m_fields[TICK].value = 0;
    }
}

// A changed field forces those to its right to be worked out again, so a new measure answers 7, a
// new beat 6 and a new tick 4, even where a clamped value ends up the same. Without a song only
// the measure is clamped.
int CLocatorFields::SetFields(int measure, int beat, int tick)
{
    int changed = 0;
    if (measure != m_fields[MEASURE].value) {
        m_fields[MEASURE].value = std::clamp(measure, m_fields[MEASURE].minimum, m_fields[MEASURE].maximum);
        changed |= Bit(MEASURE);
    }
    if (beat != m_fields[BEAT].value || changed) {
        if (m_pSong) {
            // The position must stand in the new measure before it is asked for its largest beat:
            // moving from a 4/4 to a 3/4 measure turns beat 4 into 3.
            SetPosition(m_position, m_fields[MEASURE].value, beat, tick);
            beat = std::clamp(beat, CMBT::kMinBeat, m_position.GetMaxBeat());
            if (changed & Bit(MEASURE))
                m_fields[BEAT].maximum = m_position.GetMaxBeat();
        }
        m_fields[BEAT].value = beat;
        changed |= Bit(BEAT);
    }
    if (tick != m_fields[TICK].value || changed) {
        if (m_pSong) {
            SetPosition(m_position, m_fields[MEASURE].value, m_fields[BEAT].value, tick);
            tick = std::clamp(tick, CMBT::kMinTick, m_position.GetMaxTick());
            if (changed)
                m_fields[TICK].maximum = m_position.GetMaxTick();
        }
        m_fields[TICK].value = tick;
        changed |= Bit(TICK);
    }
    if (changed)
        m_bTyping = false;
    return changed;
}

int CLocatorFields::StepField(int field, int delta)
{
    if (field < 0 || field >= COUNT)
        return 0;
    // Stepping goes from what the fields show (typed digits included).
    m_bTyping = false;
    ClampFields();
    StoreFields();
    if (m_position.GetTick() == 0 && delta < 0)
        return 0;
    const int before[COUNT] = {m_fields[MEASURE].value, m_fields[BEAT].value, m_fields[TICK].value};
    m_position.Add(field, delta);
    // A carry can move more than the stepped field, so all three are read back. In 4/4 a beat step
    // up from 001:04 gives 002:01 and answers 3 (measure and beat).
    m_fields[MEASURE].value = m_position.m_nMeasure;
    m_fields[BEAT].value = m_position.m_nBeat;
    m_fields[TICK].value = m_position.m_nTick;
    if (m_pSong) {
        m_fields[BEAT].maximum = m_position.GetMaxBeat();
        m_fields[TICK].maximum = m_position.GetMaxTick();
    }
    int changed = 0;
    for (int f = 0; f < COUNT; ++f)
        if (m_fields[std::size_t(f)].value != before[f])
            changed |= Bit(f);
    if (changed)
        Tell(2, TICK);
    return changed;
}

int CLocatorFields::GetField(int field, int* minimum, int* maximum) const
{
    const Field& f = m_fields[std::size_t(field)];
    if (minimum)
        *minimum = f.minimum;
    if (maximum)
        *maximum = f.maximum;
    // A negative value marks a field that was never set, so a fresh object reads 1, 1, 0 here
    // although Text shows zeros.
    return f.value < 0 ? f.minimum : f.value;
}

int CLocatorFields::ClampFields(int* measure, int* beat, int* tick)
{
    const int before[COUNT] = {m_fields[MEASURE].value, m_fields[BEAT].value, m_fields[TICK].value};
    Field& m = m_fields[MEASURE];
    m.value = std::clamp(m.value, m.minimum, m.maximum);
    // Beat 1, tick 0 exists in every measure, so the beat limit is asked from a valid position
    // whatever was typed.
    SetPosition(m_position, m.value, 1, 0);
    Field& b = m_fields[BEAT];
    if (m_pSong)
        b.maximum = m_position.GetMaxBeat();
    b.value = std::clamp(b.value, b.minimum, b.maximum);
    // This leaves m_position at tick 0; StoreFields must follow before it holds the tick field
    // too.
    SetPosition(m_position, m.value, b.value, 0);
    Field& t = m_fields[TICK];
    if (m_pSong)
        t.maximum = m_position.GetMaxTick();
    t.value = std::clamp(t.value, t.minimum, t.maximum);
    if (measure)
        *measure = m.value;
    if (beat)
        *beat = b.value;
    if (tick)
        *tick = t.value;
    int changed = 0;
    for (int f = 0; f < COUNT; ++f)
        if (m_fields[std::size_t(f)].value != before[f])
            changed |= Bit(f);
    return changed;
}

void CLocatorFields::StoreFields()
{
    SetPosition(m_position, GetField(MEASURE), GetField(BEAT), GetField(TICK));
}

int CLocatorFields::GetAbsoluteTick() const
{
    // The map counts measures and beats from 0, the fields from 1: 002:03:010 asks for measure 1,
    // beat 2, tick 10.
    const CBeatMap* map = CBeatMap::GetGlobal();
    return map ? map->MeasureToTick(GetField(MEASURE) - 1, GetField(BEAT) - 1, GetField(TICK)) : 0;
}

int CLocatorFields::Select(int field)
{
    // Choosing a field ends the typing, even if it was already selected, so the next digit starts
    // a new number.
    m_bTyping = false;
    int changed = 0;
    for (int f = 0; f < COUNT; ++f) {
        const bool selected = f == field;
        if (m_fields[std::size_t(f)].selected != selected) {
            m_fields[std::size_t(f)].selected = selected;
            changed |= Bit(f);
        }
    }
    return changed;
}

int CLocatorFields::GetSelected() const
{
    for (int f = 0; f < COUNT; ++f)
        if (m_fields[std::size_t(f)].selected)
            return f;
    return -1;
}

int CLocatorFields::Click(int field)
{
    const int changed = Select(field);
    if (field < 0)
        Tell(-1, -1);
    else
        Tell(2, field);
    return changed;
}

void CLocatorFields::FocusGained() { Tell(2, -1); }

int CLocatorFields::FocusLost()
{
    Tell(-1, -1);
    return Select(-1);
}

bool CLocatorFields::KeyDown(unsigned virtualKey, bool shift, int* changed)
{
    int dummy = 0;
    int& bits = changed ? *changed : dummy;
    bits = 0;
    const int selected = GetSelected();
    if (selected < 0)
        return false;
    if (virtualKey == VK_TAB)
        virtualKey = shift ? VK_LEFT : VK_RIGHT;
    switch (virtualKey) {
    case VK_LEFT:
    case VK_RIGHT: {
        // Adding COUNT - 1 steps back without a negative remainder: from the measure, (0 + 2) % 3
        // = 2 is the tick.
        const int next = (selected + (virtualKey == VK_RIGHT ? 1 : COUNT - 1)) % COUNT;
        bits = Select(next);
        Tell(2, next);
        return true;
    }
    case VK_UP:
    case VK_DOWN:
        bits = StepField(selected, virtualKey == VK_UP ? 1 : -1);
        return true;
    case VK_DELETE:
        m_bTyping = false;
        // Each field is told separately, even one already at its minimum; bits holds just those
        // whose value differed.
        for (int f = 0; f < COUNT; ++f) {
            Field& field = m_fields[std::size_t(f)];
            if (field.value != field.minimum)
                bits |= Bit(f);
            field.value = field.minimum;
            Tell(2, f);
        }
        return true;
    default:
        return false;
    }
}

int CLocatorFields::TypeDigit(int digit)
{
    const int selected = GetSelected();
    if (selected < 0 || digit < 0 || digit > 9)
        return 0;
    Field& f = m_fields[std::size_t(selected)];
    // The remainder drops the oldest digit: in a 3-digit field, typing 1, 2, 3, 4 gives 1, 12,
    // 123, then 1234 % 1000 = 234. The range is not applied here, so a measure can read 000 until
    // ClampFields runs.
    int modulus = 1;
    for (int i = 0; i < f.digits; ++i)
        modulus *= 10;
    // The first digit starts a new value ("27" is bar 27, whatever was shown); the next ones join it.
    f.value = m_bTyping ? (std::max(f.value, 0) * 10 + digit) % modulus : digit;
    m_bTyping = true;
    return Bit(selected);
}

CString CLocatorFields::Text(int field) const
{
    const Field& f = m_fields[std::size_t(field)];
    return FormatString(f.format, std::max(f.value, 0));
}

void CLocatorFields::Tell(int code, int field)
{
    if (!m_notice)
        return;
    if (field < 0) {
        m_notice(code, nullptr);
        return;
    }
    const Field& f = m_fields[std::size_t(field)];
    // The array lives only for this call, so a listener that needs the numbers later must copy
    // them.
    const int values[3] = {f.minimum, f.maximum, GetField(field)};
    m_notice(code, values);
}
