#pragma once
// The container of events everywhere in the program: an ordered multimap from tick to event in
// which entries of equal tick keep their insertion order (a new entry goes after those already at
// its tick, on every path: insert, add, copy, load and move).
//
// A counting list holds one reference per entry, so an event may sit in several lists and dies
// when the last one lets it go. Entries are reached read-only: the list's own operations are the
// only way in and out, which keeps the counts right. The key is the tick at insertion; changing an
// event's tick does not move its entry, moving means taking it out and inserting it again.
//
// Threads: the list has no lock of its own. The song's lists are edited on the user-interface
// thread and read by the playback threads, both under the song lock (CSong.h); temporary lists
// belong to the thread that made them.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "CMusicEvent.h"
#include "CSerialIndex.h"
#include "SmallObjectPool.h"
#include "SpareVector.h"

// The tree's nodes come from the small-object pool, like the events.
class CEventList
    : private std::multimap<int, CMusicEvent*, std::less<int>,
                            kiv::PoolAllocator<std::pair<const int, CMusicEvent*>>> {
    using Base = std::multimap<int, CMusicEvent*, std::less<int>,
                               kiv::PoolAllocator<std::pair<const int, CMusicEvent*>>>;

public:
    using value_type = Base::value_type;
    using iterator = Base::const_iterator;
    using const_iterator = Base::const_iterator;
    using const_reverse_iterator = Base::const_reverse_iterator;

    // A reference-only list neither takes nor releases references.
    explicit CEventList(bool referenceOnly = false) : m_bReferenceOnly(referenceOnly), m_nChanges(NewChangeBase()) {}
    CEventList(const CEventList&) = delete;
    CEventList& operator=(const CEventList&) = delete;
    virtual ~CEventList();

    bool IsReferenceOnly() const { return m_bReferenceOnly; }

    // Files the event under the tick, after every entry already there.
    const_iterator Insert(CMusicEvent* event, int tick);
    // Files the event under the tick just before the entry at pos, which lies under that tick:
    // the event takes pos's place among the events of its tick (a restored copy standing in for
    // the event it replaces). A pos that is the first entry after the tick (or end) files it
    // after its equals, as Insert does, in constant time for a walk that holds pos.
    const_iterator InsertBefore(const_iterator pos, CMusicEvent* event, int tick);
    // Insert for an event that nothing else holds and no other thread can reach yet (one just
    // read from a file): its first reference is a plain store, not a locked add.
    const_iterator InsertNew(CMusicEvent* event, int tick);
    // Insert under the event's own tick.
    const_iterator Add(CMusicEvent* event) { return Insert(event, event->GetTick()); }
    // Releases the events of [first, last) in order (destroying those no other holder keeps) and
    // removes the entries; returns last.
    const_iterator Erase(const_iterator first, const_iterator last);
    const_iterator EraseAt(const_iterator pos) { return Erase(pos, std::next(pos)); }
    // Files every entry again at once: order names each event of the list once, in its new
    // order, with its new key; the keys must not descend. Linear; the events keep their
    // references. The caller sets the events' ticks.
    void Reorder(const std::vector<value_type>& order);
    void RemoveAll() { Erase(begin(), end()); }

    const_iterator Begin() const { return Base::cbegin(); }
    const_iterator End() const { return Base::cend(); }
    const_iterator begin() const { return Base::cbegin(); }
    const_iterator end() const { return Base::cend(); }
    const_reverse_iterator rbegin() const { return Base::crbegin(); }
    const_reverse_iterator rend() const { return Base::crend(); }
    // First entry whose tick is not below / is above the tick.
    const_iterator lower_bound(int tick) const { return Base::lower_bound(tick); }
    const_iterator upper_bound(int tick) const { return Base::upper_bound(tick); }
    std::pair<const_iterator, const_iterator> equal_range(int tick) const
    {
        return Base::equal_range(tick);
    }
    // Counts the calls that changed the entries: a count taken and compared later tells whether
    // the list changed meanwhile (a walk kept for a later filing still holds). Each list counts
    // from a base no other list had, so that a list and its count name what it holds even where
    // a list made later stands at a gone one's address.
    std::uint64_t GetChangeCount() const { return m_nChanges; }
    size_t size() const { return Base::size(); }
    bool empty() const { return Base::empty(); }
    int GetCount() const { return int(Base::size()); }

    // The first entry in list order whose event has the serial, or end(). The first call builds
    // an index from serial to entry, which Insert and Erase then keep, so that a song's tie links
    // and edits find their events without walking the list; the index costs 18 to 37 bytes an
    // entry (CSerialIndex) and lives only in lists that were searched. An event's serial must be
    // set before a list holds it (loading, copying, renumbering pasted events); after changing
    // the serials of held events call ForgetSerialIndex. User-interface thread (it fills a cache).
    const_iterator FindBySerial(int serial) const;
    void ForgetSerialIndex() const { m_pSerialIndex.reset(); }

    // {first tick, last tick}: from the first event's tick to the end of the event that starts
    // last (its tick + max(length, 1) - 1), even when an earlier event ends later; {0, 0} when
    // empty.
    std::pair<int, int> GetTickRange() const;
    // Adds the events whose tick lies in [range.first, range.second] to the destination, in
    // order; true when it added any. Read-only on this list, so the playback prefetch may call it.
    bool GetEventsInRange(CEventList& destination, std::pair<int, int> range) const;
    // Moves every event by one offset so that the first starts at the tick; equal-tick order is
    // kept.
    void MoveStartTo(int tick);
    // Where FileAtPlaces files an event: under the key, as the rank-th of the entries then under
    // it (kLastRank: after them all).
    struct SPlace {
        int key;
        int rank;
        // An event new to the list, which takes a reference to it; null for a move.
        CMusicEvent* event;
        // The list's entry moved there (event null), and the tick its event takes.
        const_iterator entry;
        int tick;
    };
    static constexpr int kLastRank = std::numeric_limits<int>::max();
    // The walk FileAtPlaces makes over the entries moves leave and pass, made by a caller that
    // passes them anyway (a push finding its block), so that the filing walks on only from where
    // the caller stopped. The caller notes the entries in list order without a gap, from at or
    // before the first entry under its first moved entry's key, each as moved or staying; the
    // moved ones are the first places' entries, in the places' order. A walk that does not reach
    // back far enough is not used.
    class CMovesWalk {
    public:
        CMovesWalk() = default;
        CMovesWalk(const CMovesWalk&) = delete;
        CMovesWalk& operator=(const CMovesWalk&) = delete;
        // The rank among the entries under its key that the entry next in list order takes.
        int RankOf(const_iterator entry) const { return m_bStarted && entry->first == m_nRunKey ? m_nRun + 1 : 0; }
        void Note(const_iterator entry, bool moved)
        {
            const int key = entry->first;
            m_nRun = RankOf(entry);
            m_nRunKey = key;
            if (!m_bStarted)
                m_nFirstKey = key;
            m_bStarted = true;
            m_next = std::next(entry);
            if (moved)
                m_ranks->push_back({m_nRun, 0});
            else
                m_standing->push_back({entry, key, m_ranks->size(), false});
        }

    private:
        friend class CEventList;
        // An entry the moves pass and leave where it is, or take out and file again where a
        // moved entry passes it (or lands under its key).
        struct SStanding {
            const_iterator entry;
            int key;             // read before the entry may be taken out
            size_t movedBefore;  // the moved entries before it in the list
            bool refiled;
        };
        kiv::CSpareVector<SStanding> m_standing;
        kiv::CSpareVector<std::pair<int, int>> m_ranks;  // per moved entry: from, to
        const_iterator m_next;  // the entry after the last one noted
        int m_nFirstKey = 0;
        int m_nRunKey = 0;
        int m_nRun = -1;
        bool m_bStarted = false;
    };
    // Files the places, given in ascending (key, rank) order, in one walk: the entries moved are
    // taken out first (each keeping its reference and its place in the serial index) and take
    // their ticks, then each place is filed at its rank among the entries then under its key.
    // Linear in the places and the entries between them where they lie close, so that a block
    // pushed back through half a long list, or put back by an undo, costs the block and not a
    // search for each entry. The change logs hear where each moved entry was (NoteMoved), where
    // it lands when only entries move, and each key a new event is filed under; the tick a move
    // sets is not heard as a change.
    void FileAtPlaces(const std::vector<SPlace>& places, CMovesWalk* walked = nullptr);
    // Measure insertion (from < to) or deletion (from > to): a deletion first erases the events
    // of [to, from); every event at or after from then moves by to - from, taking its key along.
    // Equal-tick order is kept and the moved events keep their references.
    void ShiftTail(int from, int to);
    // Copies the events at or after from into the destination, shifted by to - from and with
    // notes transposed by noteTo - noteFrom; the copies keep their source's serial. The
    // destination is another list. Returns the destination's count.
    int CopyTo(int from, int to, int noteFrom, int noteTo, CEventList& destination);
    // The distinct owner ids of the events that have an owner, ascending; skipNegative leaves out
    // the special tracks.
    void GetTrackIds(std::vector<int>& ids, bool skipNegative) const;

    // The count, then per entry in list order its event type and its record.
    virtual void Store(CArchive& ar) const;
    // Replaces the content with the stored events, which keep their stored serials. A damaged
    // record throws the archive's format exception; the entries read before it stay.
    virtual void Load(CArchive& ar);
    // Load for a record whose note keys count from keyBase (CMidiEvent::LoadWithKeyBase).
    void LoadWithKeyBase(CArchive& ar, int keyBase);
    // Load that hands each event to each(event, context) as it is read, before the next record
    // is; what each throws ends the load as a damaged record does, the event it was handed kept
    // in the list with those before it.
    using LoadedEventHook = void (*)(CMusicEvent* event, void* context);
    void LoadEach(CArchive& ar, LoadedEventHook each, void* context);

private:
    using SerialIndex = CSerialIndex<const_iterator>;
    class SortedRun;
    void LoadRecords(CArchive& ar, int keyBase, LoadedEventHook each, void* context);
    // Files the entry after its equals, without a reference.
    const_iterator File(CMusicEvent* event, int tick);
    void Unindex(const_iterator pos);
    // FileAtPlaces where only entries move and the places keep their list order: the moved
    // entries stay in their nodes and take their keys there, and only the entries they pass
    // are taken out and filed again. False, with nothing changed, where the places do not
    // allow it.
    bool FileMovesInPlace(const std::vector<SPlace>& places, CMovesWalk* walked);
    // Gives the entry another key in its node; the caller keeps the tree's order.
    void Rekey(const_iterator pos, int key);

    // A base for a new list's count, 2^32 above the last one handed out.
    static std::uint64_t NewChangeBase();

    bool m_bReferenceOnly;
    std::uint64_t m_nChanges;
    mutable std::unique_ptr<SerialIndex> m_pSerialIndex;
};
