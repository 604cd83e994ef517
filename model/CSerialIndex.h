#pragma once
// A flat hash multimap from an event serial to an entry (an event list's node): one array of
// slots with linear probing, so that asking for a serial the table does not hold, which is most
// of the asking when a song's parts are searched one after another, costs one or two cache lines
// and no pointer chase. Several entries may share a serial (pasted copies keep their source's).
//
// The table also keeps bounds around the serials it holds: the serials of a list mostly lie
// together (they are handed out in the order events are made, and a track is mostly entered or
// recorded in one go), so a search for another list's event usually ends at that check, without
// touching the slots.
//
// Erasing shifts the following slots of the cluster back instead of leaving tombstones, so a
// table that sees many erases and inserts does not fill up with dead slots and slow down.
//
// Entry must be cheap to copy and compare; a value-initialized Entry marks an empty slot, so it is
// never stored (list iterators of real entries never equal it). Not thread-safe: the owner locks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

template <typename Entry>
class CSerialIndex {
public:
    // Sized so that the expected entries go in without growing.
    explicit CSerialIndex(std::size_t expected = 0) { Allocate(CapacityFor(expected)); }

    std::size_t size() const { return m_nCount; }
    // Slots, 16 bytes each with list iterators: 18 to 37 bytes an entry.
    std::size_t capacity() const { return m_nMask + 1; }

    void Insert(int serial, const Entry& entry)
    {
        if ((m_nCount + 1) * kMaxLoadDen > capacity() * kMaxLoadNum)
            Rehash(capacity() * 2);
        Place(serial, entry);
        ++m_nCount;
    }

    // Files the entries [first, last), each under serialOf(entry), as building the index for a
    // whole list does; expected sizes the table once. The slots are fetched a few entries ahead,
    // so that their cache misses overlap instead of each waiting for the one before.
    template <typename Iterator, typename SerialOf>
    void InsertAll(Iterator first, Iterator last, std::size_t expected, SerialOf serialOf)
    {
        const std::size_t needed = CapacityFor(m_nCount + expected);
        if (needed > capacity())
            Rehash(needed);
        constexpr std::size_t kAhead = 16;
        Slot pending[kAhead];
        std::size_t n = 0;
        for (; first != last; ++first, ++n) {
            Slot& slot = pending[n % kAhead];
            if (n >= kAhead)
                Insert(slot.serial, slot.entry);
            slot = Slot{serialOf(first), first};
            __builtin_prefetch(&m_pSlots[Home(slot.serial)], 1);
        }
        for (std::size_t k = n > kAhead ? n - kAhead : 0; k < n; ++k)
            Insert(pending[k % kAhead].serial, pending[k % kAhead].entry);
    }

    // Takes out the entry filed under the serial; false when it is not there.
    bool Erase(int serial, const Entry& entry)
    {
        std::size_t i = Home(serial);
        for (;; i = (i + 1) & m_nMask) {
            const Slot& slot = m_pSlots[i];
            if (slot.entry == Entry{})
                return false;
            if (slot.serial == serial && slot.entry == entry)
                break;
        }
        // Each later slot of the cluster moves into the hole unless its home lies after the hole
        // (cyclically), where a search for it starts past the hole and would miss it.
        for (std::size_t j = (i + 1) & m_nMask;; j = (j + 1) & m_nMask) {
            Slot& next = m_pSlots[j];
            if (next.entry == Entry{})
                break;
            if (((j - Home(next.serial)) & m_nMask) >= ((j - i) & m_nMask)) {
                m_pSlots[i] = next;
                i = j;
            }
        }
        m_pSlots[i] = Slot{};
        --m_nCount;
        // A list that lost most of its entries gives the memory back.
        if (capacity() > kMinCapacity && m_nCount * kShrinkDen < capacity())
            Rehash(CapacityFor(m_nCount));
        return true;
    }

    void Clear()
    {
        Allocate(kMinCapacity);
        m_nCount = 0;
    }

    // Calls visit(entry) for every entry filed under the serial, in no particular order, until it
    // returns false.
    template <typename Visit>
    void ForEach(int serial, Visit visit) const
    {
        if (serial < m_nLowest || serial > m_nHighest)
            return;
        for (std::size_t i = Home(serial);; i = (i + 1) & m_nMask) {
            const Slot& slot = m_pSlots[i];
            if (slot.entry == Entry{})
                return;
            if (slot.serial == serial && !visit(slot.entry))
                return;
        }
    }

private:
    struct Slot {
        int serial = 0;
        Entry entry{};
    };

    // At most 7/8 full: serials of one list mostly run in sequence, which the multiplicative hash
    // spreads evenly, so clusters stay short even there; a fuller table is less memory to fault in
    // and fill when a list is first searched. Below 1/16 full the table shrinks.
    static constexpr std::size_t kMaxLoadNum = 7;
    static constexpr std::size_t kMaxLoadDen = 8;
    static constexpr std::size_t kShrinkDen = 16;
    static constexpr std::size_t kMinCapacity = 16;

    static std::size_t CapacityFor(std::size_t count)
    {
        std::size_t capacity = kMinCapacity;
        while (count * kMaxLoadDen > capacity * kMaxLoadNum)
            capacity *= 2;
        return capacity;
    }

    // Fibonacci hashing: the top bits of serial times 2^64/phi, which scatters neighbouring
    // serials evenly over the table.
    std::size_t Home(int serial) const
    {
        return std::size_t((std::uint64_t(std::uint32_t(serial)) * 0x9E3779B97F4A7C15ull)
                           >> m_nShift);
    }

    void Place(int serial, const Entry& entry)
    {
        m_nLowest = std::min(m_nLowest, serial);
        m_nHighest = std::max(m_nHighest, serial);
        std::size_t i = Home(serial);
        while (!(m_pSlots[i].entry == Entry{}))
            i = (i + 1) & m_nMask;
        m_pSlots[i] = Slot{serial, entry};
    }

    // Empty slots only.
    void Allocate(std::size_t capacity)
    {
        m_nLowest = std::numeric_limits<int>::max();
        m_nHighest = std::numeric_limits<int>::min();
        m_pSlots = std::make_unique<Slot[]>(capacity);
        m_nMask = capacity - 1;
        m_nShift = 64;
        for (std::size_t c = capacity; c > 1; c /= 2)
            --m_nShift;
    }

    void Rehash(std::size_t capacity)
    {
        const std::size_t oldCapacity = m_pSlots ? this->capacity() : 0;
        std::unique_ptr<Slot[]> old = std::move(m_pSlots);
        Allocate(capacity);
        for (std::size_t i = 0; i < oldCapacity; ++i) {
            if (!(old[i].entry == Entry{}))
                Place(old[i].serial, old[i].entry);
        }
    }

    std::unique_ptr<Slot[]> m_pSlots;
    std::size_t m_nMask = 0;
    unsigned m_nShift = 64;
    std::size_t m_nCount = 0;
    // Every serial held lies in [m_nLowest, m_nHighest]; erasing does not narrow them, a rehash
    // does.
    int m_nLowest = std::numeric_limits<int>::max();
    int m_nHighest = std::numeric_limits<int>::min();
};
