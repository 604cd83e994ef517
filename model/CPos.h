#pragma once
// A point in time on the song's timeline. The tick is the truth; seconds are a cache of the
// tempo map's answer, valid while the stamp equals the map's change counter, so an edit of the
// tempo map makes every cached time stale at once without visiting the positions.
#include <cstdint>

#include "CEventChangeLog.h"
#include "CException.h"
#include "CSecondsCache.h"
#include "CStreamable.h"
#include "RecordFields.h"
#include "WinTypes.h"

class CBeatMap;

constexpr int g_nTickResolution = 480;  // ticks per quarter note
constexpr int g_nSmfDivision = 480;     // division written into Standard MIDI File headers
constexpr int g_nSampleRate = 44100;    // sample positions per second
// Key of the last section of the conductor maps; every tick of a song stays below it.
constexpr int g_nOpenEndTick = 0x0CCCCCCC;

// The beat map that measure arithmetic of positions goes through; set once at start-up.
extern CBeatMap* g_pCurrentBeatMap;

// Every tick a song holds, and every distance between two of its ticks (a length, an offset, a
// delay), lies within the tick limit either way. A stored value outside it can only come from a
// damaged record, and the loaders refuse it: within it, the sums that playback and export make of
// a few such values stay far inside int.
constexpr bool IsTickDistance(long long ticks)
{
    return ticks >= -g_nOpenEndTick && ticks <= g_nOpenEndTick;
}

// Threads: seconds and sample positions convert through g_tempoMap, so they follow its rules
// (CTempoMap.h): the user-interface thread and, under the song lock, the scheduler. GetSeconds may
// run on both at once for one position; changing the tick is an edit of the song.

class CPos : public CStreamable {
public:
    CPos() = default;
    // The absolute tick of a 0-based measure, beat and tick on g_pCurrentBeatMap; 0 when there is
    // no map, the map is empty or the measure lies before its first section.
    CPos(int measure, int beat, int tick);

    virtual int GetTick() const { return m_nTick; }
    // Computed from the tick on every call; the stored sample field is only carried.
    virtual LONGLONG GetSamplePos() const;
    virtual double GetSeconds() const;
    virtual void SetTick(int tick);
    virtual void SetSamplePos(int samplePos);
    virtual void SetSeconds(double seconds);

    void Store(CArchive& ar) const override;
    // A tick outside the tick limit (IsTickDistance), or a reserved word other than the 0 every
    // record carries, is a format error.
    void Load(CArchive& ar) override;

    // The record as a run of fixed size, so that a derived record packs its own fields behind it
    // and the archive checks the whole run once. Inline, as are the derived records' own: a song
    // file holds a few million fields.
    static constexpr size_t kStoredBytes = 28;
    void PutFields(CFieldWriter& out) const;
    void GetFields(CFieldReader& in);

    // How many times a stored field of a position (an event's, a part's) has changed on this
    // thread, the changes of the one singled out excepted. What was worked out from the fields of
    // the others (CSong::PlanPush, which singles out the event it plans for, whose own tick and
    // length the caller may still set) holds while the count stays: no other thread changes the
    // song's events while this one holds the song lock.
    static std::uint64_t FieldChangesOnThread() { return t_nFieldChanges; }
    // Singles the position out (null: none) in place of the one before; answers how many times
    // one was singled out on this thread, so that whoever singled one out can tell later whether
    // it is still the one (SingledOutCount).
    static std::uint64_t SingleOut(const CPos* pos)
    {
        t_pSingledOut = pos;
        return ++t_nSingledOut;
    }
    static std::uint64_t SingledOutCount() { return t_nSingledOut; }

protected:
    // Before or after a stored field changes: counted, and an event tells the open change logs.
    void Changing() const
    {
        if (this != t_pSingledOut)
            ++t_nFieldChanges;
        if (CEventChangeLog::HearsFields())
            NoteChange();
    }
    virtual void NoteChange() const {}

    int m_nTick = 0;
    int m_nSamplePos = 0;            // as loaded or set; never recomputed
    CSecondsCache m_seconds;         // seconds of the tick at a version of g_tempoMap

private:
    static inline thread_local std::uint64_t t_nFieldChanges = 0;
    static inline thread_local const CPos* t_pSingledOut = nullptr;  // only compared, never read
    static inline thread_local std::uint64_t t_nSingledOut = 0;
};

inline void CPos::PutFields(CFieldWriter& out) const
{
    double seconds = m_seconds.GetRaw();
    out << std::int32_t(0) << std::int32_t(m_nTick) << std::int32_t(m_nSamplePos) << seconds
        << seconds;
}

inline void CPos::GetFields(CFieldReader& in)
{
    std::int32_t reserved = 0;
    double firstSeconds = 0;
    double seconds = 0;
    Changing();
    in >> reserved >> m_nTick >> m_nSamplePos >> firstSeconds >> seconds;
    // The tick may have changed under a cache that was valid, so the loaded value starts stale.
    m_seconds.SetRawStale(seconds);
    if (reserved != 0 || !IsTickDistance(m_nTick))
        ThrowFormatError();
}
