#pragma once
// The events an edit moved through their lists without changing them otherwise (a pushed block
// of notes), as a SNAPSHOT_TRACK_MOVES body holds them after what the captures found: per event
// its serial, its part's place in the track's part order, where it stands (key and rank among
// the entries under the key) and where it goes (key, rank and tick). Each number is written as
// its difference from the event before (the serial, part and key; the distance moved; the rest
// as they are) in a variable-length form: a block's events follow one another and move by one
// distance, so an event takes a few bytes where its record would take over a hundred.
//   int32 count, int32 byte count, then the packed events.
// User-interface thread.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "WinTypes.h"

class CArchive;

class CMovedEvents {
public:
    struct SEvent {
        int serial;
        int part;
        int fromKey;
        int fromRank;
        int toKey;
        int toRank;
        int toTick;
    };

    // Writes a section at the end of each of two byte vectors (an edit's undo and redo): count
    // events each, the n-th pair as eventsAt(n) gives it. Half a million a push: each pair is
    // made once and packed straight into the vectors, the ones before held in registers.
    template <typename EventsAt>
    static void WriteBoth(std::vector<BYTE>& first, std::vector<BYTE>& second, std::size_t count, EventsAt&& eventsAt);

    // Reads a section; one that does not hold what it says (counts, lengths, numbers past an
    // int32) throws the archive's format exception.
    static void Read(CArchive& ar, std::vector<SEvent>& events);

    // Each event takes a byte a number at least; a 64-bit number takes ten at most, seven bits
    // each.
    static constexpr std::size_t kNumbersPerEvent = 7;
    static constexpr int kMostNumberBytes = 10;
    static constexpr std::size_t kMostEventBytes = kNumbersPerEvent * kMostNumberBytes;

private:
    // Small either side of 0: a sign bit at the bottom.
    static std::uint64_t ZigZag(std::int64_t value)
    {
        return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
    }
    // Writes the event at `at` (room for kMostEventBytes) and returns where the next one goes.
    static BYTE* Pack(BYTE* at, const SEvent& e, const SEvent& last);
    static void PutHeader(std::vector<BYTE>& bytes, std::size_t header, std::size_t count);
};

inline BYTE* CMovedEvents::Pack(BYTE* at, const SEvent& e, const SEvent& last)
{
    const std::uint64_t z0 = ZigZag(std::int64_t(e.serial) - last.serial);
    const std::uint64_t z1 = ZigZag(std::int64_t(e.part) - last.part);
    const std::uint64_t z2 = ZigZag(std::int64_t(e.fromKey) - last.fromKey);
    const std::uint64_t z3 = ZigZag(e.fromRank);
    const std::uint64_t z4 = ZigZag((std::int64_t(e.toKey) - e.fromKey) - (std::int64_t(last.toKey) - last.fromKey));
    const std::uint64_t z5 = ZigZag(e.toRank);
    const std::uint64_t z6 = ZigZag(std::int64_t(e.toTick) - e.toKey);
    // A block's event: every number a byte, the seven written as one word (the room left for
    // the longest event covers the eighth, which the next event overwrites). Half a million a
    // push: the word is put together in registers, in straight code.
    if ((z0 | z1 | z2 | z3 | z4 | z5 | z6) < 0x80) {
        std::uint64_t word = z0 | z1 << 8 | z2 << 16 | z3 << 24 | z4 << 32 | z5 << 40 | z6 << 48;
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        std::memcpy(at, &word, sizeof word);
        return at + kNumbersPerEvent;
    }
    for (std::uint64_t number : {z0, z1, z2, z3, z4, z5, z6}) {
        while (number >= 0x80) {
            *at++ = BYTE(number | 0x80);
            number >>= 7;
        }
        *at++ = BYTE(number);
    }
    return at;
}

template <typename EventsAt>
void CMovedEvents::WriteBoth(std::vector<BYTE>& first, std::vector<BYTE>& second, std::size_t count, EventsAt&& eventsAt)
{
    const std::size_t firstHeader = first.size();
    const std::size_t secondHeader = second.size();
    // Packed in place, the vectors sized for a block's events (a byte a number) and grown by
    // that much again for those left where longer ones use up the room.
    const auto grow = [count](std::vector<BYTE>& bytes, std::size_t used, std::size_t n) {
        bytes.resize(used + (count - n) * kNumbersPerEvent + kMostEventBytes);
    };
    grow(first, firstHeader + 2 * sizeof(std::int32_t), 0);
    grow(second, secondHeader + 2 * sizeof(std::int32_t), 0);
    std::size_t usedA = firstHeader + 2 * sizeof(std::int32_t);
    std::size_t usedB = secondHeader + 2 * sizeof(std::int32_t);
    SEvent lastA{}, lastB{};
    for (std::size_t n = 0; n < count; ++n) {
        if (first.size() - usedA < kMostEventBytes)
            grow(first, usedA, n);
        if (second.size() - usedB < kMostEventBytes)
            grow(second, usedB, n);
        const auto [ea, eb] = eventsAt(n);
        usedA = std::size_t(Pack(first.data() + usedA, ea, lastA) - first.data());
        usedB = std::size_t(Pack(second.data() + usedB, eb, lastB) - second.data());
        lastA = ea;
        lastB = eb;
    }
    first.resize(usedA);
    second.resize(usedB);
    PutHeader(first, firstHeader, count);
    PutHeader(second, secondHeader, count);
}
