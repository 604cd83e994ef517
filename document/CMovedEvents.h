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
#include <array>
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
    // made once, the events are packed in chunks on the stack, the ones before held in
    // registers, and appended a chunk at a time.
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
    const std::uint64_t z[kNumbersPerEvent] = {
        ZigZag(std::int64_t(e.serial) - last.serial),
        ZigZag(std::int64_t(e.part) - last.part),
        ZigZag(std::int64_t(e.fromKey) - last.fromKey),
        ZigZag(e.fromRank),
        ZigZag((std::int64_t(e.toKey) - e.fromKey) - (std::int64_t(last.toKey) - last.fromKey)),
        ZigZag(e.toRank),
        ZigZag(std::int64_t(e.toTick) - e.toKey),
    };
    // A block's event: every number a byte, the seven written as one word (the room left for
    // the longest event covers the eighth, which the next event overwrites).
    if ((z[0] | z[1] | z[2] | z[3] | z[4] | z[5] | z[6]) < 0x80) {
        BYTE word[8];
        for (std::size_t k = 0; k < kNumbersPerEvent; ++k)
            word[k] = BYTE(z[k]);
        word[7] = 0;
        std::memcpy(at, word, sizeof word);
        return at + kNumbersPerEvent;
    }
    for (std::uint64_t number : z) {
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
    first.resize(firstHeader + 2 * sizeof(std::int32_t));
    second.resize(secondHeader + 2 * sizeof(std::int32_t));
    std::array<BYTE, 4096> firstChunk, secondChunk;
    BYTE* a = firstChunk.data();
    BYTE* b = secondChunk.data();
    SEvent lastA{}, lastB{};
    for (std::size_t n = 0; n < count; ++n) {
        if (std::size_t(firstChunk.data() + firstChunk.size() - a) < kMostEventBytes ||
            std::size_t(secondChunk.data() + secondChunk.size() - b) < kMostEventBytes) {
            first.insert(first.end(), firstChunk.data(), a);
            second.insert(second.end(), secondChunk.data(), b);
            a = firstChunk.data();
            b = secondChunk.data();
        }
        const auto [ea, eb] = eventsAt(n);
        a = Pack(a, ea, lastA);
        b = Pack(b, eb, lastB);
        lastA = ea;
        lastB = eb;
    }
    first.insert(first.end(), firstChunk.data(), a);
    second.insert(second.end(), secondChunk.data(), b);
    PutHeader(first, firstHeader, count);
    PutHeader(second, secondHeader, count);
}
