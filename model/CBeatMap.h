#pragma once
// The song's time-signature map: contiguous sections, each keyed by its end tick (exclusive,
// the next section's start); the last section's key is g_nOpenEndTick. The section containing
// tick t is the first entry whose key is above t; ticks at or past the open end count in the last
// section. Signatures are anchored to measure numbers: every edit rebuilds the section bounds from
// the measure counts, so later signatures keep their measure and move in ticks. A section that is
// not a whole number of measures counts its partial last measure as one, in every rebuild.
//
// Invariants kept by every operation: at least one section, the first starting at tick 0;
// numerators and denominators positive; no two sections on one measure index. The map holds one
// reference on each of its events. The entries are reached read-only; only the map's own
// operations change them, which keeps the measure indices, the search table and the references
// right.
//
// Threads: the shared map is edited on the user-interface thread with the song lock held. The
// queries (MeasureToTick, TickToMBT, GetBeatAt, the snaps) are const and allocate nothing;
// besides the user-interface thread, the scheduler may call them on the timer thread while it
// holds the song lock.
#include <map>
#include <memory>
#include <vector>

#include "CBeatEvent.h"

class CArchive;

class CBeatMap : private std::map<int, CBeatEvent*> {
    using Base = std::map<int, CBeatEvent*>;

public:
    using value_type = Base::value_type;
    using iterator = Base::const_iterator;
    using const_iterator = Base::const_iterator;
    using const_reverse_iterator = Base::const_reverse_iterator;

    // One 4/4 section from tick 0.
    CBeatMap();
    CBeatMap(const CBeatMap& other);
    // Clones of the other's events under the same keys, measure indices included.
    CBeatMap& operator=(const CBeatMap& other);
    virtual ~CBeatMap();

    // The program's map, made with the default content on first use (start-up, user-interface
    // thread).
    static CBeatMap* GetGlobal();

    const_iterator begin() const { return Base::cbegin(); }
    const_iterator end() const { return Base::cend(); }
    const_reverse_iterator rbegin() const { return Base::crbegin(); }
    const_reverse_iterator rend() const { return Base::crend(); }
    const_iterator find(int key) const { return Base::find(key); }
    const_iterator upper_bound(int tick) const { return Base::upper_bound(tick); }
    const_iterator lower_bound(int tick) const { return Base::lower_bound(tick); }
    size_t size() const { return Base::size(); }
    bool empty() const { return Base::empty(); }

    // Ticks of the beat unit of a denominator: 1920 / denominator; any other value counts as 480.
    static int GetTicksPerBeat(int denominator);

    // The absolute tick of a 0-based measure, beat and tick, on the last section whose measure
    // index is not above the measure; 0 when the map is empty or the measure precedes it.
    int MeasureToTick(int measure, int beat, int tick) const;
    // The 0-based measure, beat and tick of a tick, on the section containing it (a tick before 0
    // counts back from the first section); all 0 on an empty map.
    void TickToMBT(int tick, int& measure, int& beat, int& tickInBeat) const;
    // The signature in force at the tick; the outputs stay as they are on an empty map.
    void GetBeatAt(int tick, int& numerator, int& denominator) const;
    // The entry whose event starts exactly at the tick, or end().
    const_iterator FindByStartTick(int tick) const;
    // Rounding of a tick to a grid counted from its measure's start (grid 1: the tick itself;
    // grid 0 or less: the measure). The result may reach or pass the next bar line.
    int SnapNearest(int tick, int grid) const;
    int SnapDown(int tick, int grid) const;
    int SnapUp(int tick, int grid) const;
    // Sets every denominator that is not a power of two from 1 to 128 to 4, the quarter that the
    // conversions already count it as; false when there was one. Conversions do not call it: they
    // are const and run on the scheduler's thread too.
    bool CheckDenominators();

    // The edits refuse a numerator or denominator of 0 or less, a tick at or past the open end,
    // and a rebuild whose sections would reach the open end, by changing nothing.
    // Back to one 4/4 section from tick 0.
    void Reset();
    // Gives the measure holding the tick the signature, splitting its section at the measure's
    // start; later sections keep their ticks (the Standard MIDI File import).
    void SetBeatAtMeasure(int tick, int numerator, int denominator);
    // Gives the measure holding the tick the signature from there on; later signatures keep
    // their measures.
    void InsertBeat(int tick, int numerator, int denominator);
    // Changes the signature of the section starting at the tick and rebuilds the map; true when
    // it rebuilt or changed it.
    bool ChangeBeat(int startTick, int numerator, int denominator);
    // Removes the signature starting at the tick (its measures take the previous signature, or
    // disappear with dropMeasures or when it was the first) and rebuilds the map; without a
    // signature at the tick it only rebuilds. False when refused: the only section is never
    // removed, so force, which once allowed that, changes nothing any more.
    bool RemoveBeat(int tick, bool force, bool dropMeasures);
    // Moves the map's event with the serial of event to the start of the measure holding the
    // tick. A signature already on that measure leaves the map: handed to the caller with the
    // map's reference through displaced, or released when displaced is null. False when no event
    // has the serial or the tick is out of range.
    bool MoveBeat(const CMusicEvent& event, int tick, CBeatEvent** displaced = nullptr);
    // Recounts each event's measure index from the section lengths.
    void UpdateMeasureIndices();

    // Entry count, then per entry its key and the event's record.
    virtual void Store(CArchive& ar) const;
    // The stored map replaces this one only when it is whole: at least one section, positive
    // numerators and denominators, contiguous from tick 0 to the open end; else the format error
    // leaves the map as it was.
    virtual void Load(CArchive& ar);

private:
    // One section in the form the conversions read: a flat, key-ordered copy of the tree.
    struct Section {
        int endTick;
        int startTick;
        int measureIndex;
        int numerator;
        int ticksPerBeat;
        long long MeasureLength() const { return (long long)ticksPerBeat * numerator; }
    };
    // One section while the map is rebuilt.
    struct Plan {
        CBeatEvent* event;  // null: a new signature
        int numerator;
        int denominator;
        int measureIndex;
        long long measures;     // measures the section spans
        bool remove = false;    // leaves the map when the rebuild succeeds
        bool handOut = false;   // ... handed to the caller instead of released
        long long MeasureLength() const
        {
            return (long long)GetTicksPerBeat(denominator) * numerator;
        }
    };

    const Section* SectionAt(int tick) const;
    // The snaps' shared step: the measure start and the offset into the measure of the tick.
    bool MeasureOffset(int tick, int& grid, long long& measureStart, long long& offset) const;
    // The sections in key order with their measure counts, partial measures counted whole (the
    // last: 0).
    std::vector<Plan> TakePlan() const;
    // Measure counts from the measure indices of the entries that stay, in index order.
    static void CountFromIndices(std::vector<Plan>& plan);
    // Lays the planned sections end to end from tick 0; a section planned with no measures
    // (except the last) leaves the map. False, with nothing changed, when a section would reach
    // the open end.
    bool Rebuild(std::vector<Plan>& plan);
    void ReleaseAll();
    void UpdateTable();

    std::vector<Section> m_sections;

    static std::unique_ptr<CBeatMap> s_pInstance;
    friend void DeleteBeatMap();
};

// Deletes the program's map at exit; g_pCurrentBeatMap is cleared with it.
void DeleteBeatMap();
