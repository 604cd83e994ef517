#pragma once
// A MIDI track's record, exactly as the track's Store writes it, held in memory together with
// where each event's record lies in it. Two captures of one track, taken before and after an
// edit, tell event by event (keyed by serial) what the edit changed: the undo and redo of a
// one-note edit then put back those few events instead of reloading a track of a hundred
// thousand. Where the edit changed more than events (the track's fields, a part's range or
// name, the parts themselves), the capture taken first is the track's whole record as before.
//
// A capture of the events filed under a range of ticks holds the track's record with only those
// events in its lists (each list's count still the whole list's): it is no track record, but
// two such captures diff as two whole ones do, for an edit that changes no event filed outside
// the range. An edit of a few bars of a track of a million events then costs those bars.
//
// The capture's memory is kept for the next one (two at most, of up to 32 MB each): a track's
// record runs to megabytes, which fresh memory would fault in page by page at every edit.
//
// User-interface thread, song lock held.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "STickRange.h"
#include "WinTypes.h"

class CArchive;
class CMidiTrack;

class CTrackCapture {
public:
    // Where one event is filed and where its record lies in the bytes.
    struct SEvent {
        int serial;
        int part;    // its part's place in the track's part order
        int key;     // the tick it is filed under
        int rank;    // its place among its part's events filed under that key
        std::int32_t type;
        std::uint32_t offset;  // of its record, after the type
        std::uint32_t size;
    };

    explicit CTrackCapture(const CMidiTrack& track);
    // Only the events filed under keys.from to keys.to (both included).
    CTrackCapture(const CMidiTrack& track, STickRange keys);
    ~CTrackCapture();
    CTrackCapture(const CTrackCapture&) = delete;
    CTrackCapture& operator=(const CTrackCapture&) = delete;

    // The track's Store, byte for byte (of a whole capture).
    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    const std::vector<SEvent>& Events() const { return m_events; }
    int PartCount() const { return m_nParts; }

    // The bodies that take the track from one capture's events to the other's and back, when
    // both captures differ only in their events and every serial names one event on each side;
    // false otherwise (the edit needs the whole track).
    //   int32 part count; int32 count, then the serials of every event that changed, is new or
    //   is gone; int32 count, then per event of this side among them: int32 part, key, rank and
    //   type, then its record.
    static bool FormDiff(const CTrackCapture& before, const CTrackCapture& after,
                         std::vector<BYTE>& undoBody, std::vector<BYTE>& redoBody);

private:
    friend class CTrackCaptureWriter;

    void Capture(const CMidiTrack& track, const STickRange* keys);

    // Everything outside the event lists' contents (their counts included) is the same.
    bool SameFrame(const CTrackCapture& other) const;
    bool SameRecord(const SEvent& mine, const CTrackCapture& other, const SEvent& theirs) const;

    std::vector<BYTE> m_bytes;
    std::vector<SEvent> m_events;
    // Each event list's bytes [from, to), count included.
    std::vector<std::pair<size_t, size_t>> m_lists;
    int m_nParts = 0;
};
