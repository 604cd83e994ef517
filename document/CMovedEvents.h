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

    // Writes a section at the end of the bytes: Add each event, then Finish.
    explicit CMovedEvents(std::vector<BYTE>& bytes);
    void Add(const SEvent& event);
    void Finish();

    // Reads a section; one that does not hold what it says (counts, lengths, numbers past an
    // int32) throws the archive's format exception.
    static void Read(CArchive& ar, std::vector<SEvent>& events);

private:
    void Flush();

    std::vector<BYTE>& m_bytes;
    size_t m_nHeader;
    int m_nCount = 0;
    SEvent m_last{};
    // Events are packed here and appended a chunk at a time: half a million a push.
    std::array<BYTE, 4096> m_chunk;
    size_t m_nChunk = 0;
};
