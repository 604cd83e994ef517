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

    // Writes a section at the end of the bytes: count events, the n-th as eventAt(n) gives it.
    // Half a million a push: the events are packed in a chunk on the stack, the one before
    // held in registers, and appended a chunk at a time.
    template <typename EventAt>
    static void Write(std::vector<BYTE>& bytes, std::size_t count, EventAt&& eventAt);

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

template <typename EventAt>
void CMovedEvents::Write(std::vector<BYTE>& bytes, std::size_t count, EventAt&& eventAt)
{
    const std::size_t header = bytes.size();
    bytes.resize(header + 2 * sizeof(std::int32_t));
    std::array<BYTE, 4096> chunk;
    BYTE* at = chunk.data();
    SEvent last{};
    for (std::size_t n = 0; n < count; ++n) {
        if (std::size_t(chunk.data() + chunk.size() - at) < kMostEventBytes) {
            bytes.insert(bytes.end(), chunk.data(), at);
            at = chunk.data();
        }
        const SEvent e = eventAt(n);
        at = Pack(at, e, last);
        last = e;
    }
    bytes.insert(bytes.end(), chunk.data(), at);
    PutHeader(bytes, header, count);
}
