#pragma once
// A MIDI track's record, exactly as the track's Store writes it, held in memory together with
// where each event's record lies in it. Two captures of one track, taken before and after an
// edit, tell event by event (keyed by serial) what the edit changed: the undo and redo of a
// one-note edit then put back those few events instead of reloading a track of a hundred
// thousand. The parts' ranges, which an edit of the events may move (a note moved past a part's
// end, which then takes in whole bars), go with the events. Where the edit changed more than
// events and ranges (the track's fields, a part's name, the parts themselves), the capture taken
// first is the track's whole record as before.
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
class CEventList;
class CKivSong;
class CMidiTrack;
class CTrack;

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
    // The track as it is now against an earlier capture of it, for FormDiff with that capture
    // only: every event is compared with the base's event at its place as it is stored, and only
    // the records that differ are kept, so that an edit of a large track neither holds nor
    // compares its whole record twice. Bytes() is then the track's record without the events
    // found unchanged: where FormDiff fails, the track is captured again whole. A range's base
    // gives its range.
    CTrackCapture(const CMidiTrack& track, const CTrackCapture& base);
    // The same where the edit changed only events filed under the keys given for their list
    // (CEventChangeLog): those alone are stored and compared, every other event of the base
    // taken as unchanged. The base is a whole capture.
    using KeysByList = std::vector<std::pair<const CEventList*, std::vector<int>>>;
    CTrackCapture(const CMidiTrack& track, const CTrackCapture& base, const KeysByList& keys);
    ~CTrackCapture();
    CTrackCapture(const CTrackCapture&) = delete;
    CTrackCapture& operator=(const CTrackCapture&) = delete;

    // The track's Store, byte for byte (less the unchanged events of a capture against a base).
    const std::vector<BYTE>& Bytes() const;
    const std::vector<SEvent>& Events() const { return m_events; }
    int PartCount() const { return m_nParts; }

    // The bodies that take the track from one capture's events and parts' ranges to the other's
    // and back, when both captures differ only in those and every serial names one event on each
    // side; false otherwise (the edit needs the whole track).
    //   int32 part count, then per part its range (its CPosLength record) on this side; int32
    //   count, then the serials of every event that changed, is new or is gone; int32 count, then
    //   per event of this side among them: int32 part, key, rank and type, then its record.
    // leftOut (ascending, when given): the serials of events whose change the bodies leave to
    // another record (moved events, CMovedEvents); false when one of them is shared.
    static bool FormDiff(const CTrackCapture& before, const CTrackCapture& after,
                         std::vector<BYTE>& undoBody, std::vector<BYTE>& redoBody,
                         const std::vector<int>* leftOut = nullptr);

    // One event two whole captures of a track disagree on, by serial: where it stood and where it
    // stands (part -1 where it is not), and whether its records differ, and in more than the
    // tick. For checking what an edit's register found against a compare of the whole track.
    struct SChange {
        int serial;
        int part, key, rank;
        int nowPart, nowKey, nowRank;
        bool recordChanged;
        bool beyondTick;
    };
    static std::vector<SChange> Changes(const CTrackCapture& before, const CTrackCapture& after);

private:
    friend class CTrackCaptureWriter;

    void CaptureWhole(const CMidiTrack& track);
    // keysByList: only the events filed under those keys (see the constructor taking them).
    void Capture(const CMidiTrack& track, size_t expected, const KeysByList* keysByList = nullptr);
    static bool FormDiffAgainstBase(const CTrackCapture& before, const CTrackCapture& after,
                                    std::vector<BYTE>& undoBody, std::vector<BYTE>& redoBody,
                                    const std::vector<int>* leftOut);
    // The bodies for the events gone from before and come in after (indices into their events);
    // keptBefore tells the before events left in place.
    static bool WriteBodies(const CTrackCapture& before, const CTrackCapture& after,
                            std::vector<size_t> gone, std::vector<size_t> come,
                            const std::vector<char>& keptBefore, std::vector<BYTE>& undoBody,
                            std::vector<BYTE>& redoBody, const std::vector<int>* leftOut);

    // Everything outside the parts' ranges and the event lists' contents (their counts included)
    // is the same.
    bool SameFrame(const CTrackCapture& other) const;
    bool SameRecord(const SEvent& mine, const CTrackCapture& other, const SEvent& theirs) const;
    // The event's record as the track's Store writes it: where the bytes hold it, or unpacked
    // into `room` (kPlainWords words).
    const BYTE* Record(const SEvent& event, std::uint64_t* room) const;
    bool Packs(const SEvent& event) const;
    // Whether a packed event's record is the plain record at `record`.
    bool SamePacked(const SEvent& event, const BYTE* record) const;
    // The bytes the event's record takes in the capture's bytes.
    size_t StoredSize(const SEvent& event) const;

    // A first capture packs the plain records (those of kPlainRecordBytes, a MIDI event without
    // data or attributes, most of a track) as the words that differ from its first one, the
    // template: a mask, then those words. Most of a note's record repeats the track's first note
    // (its port, channel, owner, kind, offsets and links), so the capture writes, and the
    // comparison at the end reads, about half the bytes of a long track; an edit that falls back
    // on the whole track (Bytes()) unpacks them all, once.
    static constexpr size_t kPlainWords = 14;
    bool m_bPacked = false;
    std::uint64_t m_template[kPlainWords] = {};
    mutable std::vector<BYTE> m_unpacked;

    std::vector<BYTE> m_bytes;
    std::vector<SEvent> m_events;
    // Each event list's bytes [from, to), count included.
    std::vector<std::pair<size_t, size_t>> m_lists;
    // Where each part's range record lies in the bytes.
    std::vector<size_t> m_ranges;
    int m_nParts = 0;
    // Only the events filed under m_keys.
    bool m_bRange = false;
    STickRange m_keys{};
    // A capture against a base: that base, and per base event whether it was found unchanged.
    const CTrackCapture* m_pBase = nullptr;
    std::vector<char> m_keptBase;
};

// The song's record, exactly as the song's Store writes it, held in memory together with where
// each track's record lies in it. Two captures of the song, taken before and after a song-wide
// edit, tell track by track what the edit changed: the undo and redo of an edit of one track or
// a few then load those tracks' records instead of the whole song. Where the edit changed more
// than tracks' records (the song's own fields, the key signatures, the display order), the
// capture is the song's whole record, as the song file holds it.
//
// User-interface thread, song lock held.
class CSongCapture {
public:
    // Whole: the song's Store in one run of bytes (Bytes). Apart: the tracks' records stored side
    // by side on a few threads, each kept apart (Pieces). Apart against another capture (the one
    // taken first): only the records that differ from those that one holds are kept, the others
    // noted as the same; enough for FormDiff, at the memory of a track or two.
    enum EKeep { KEEP_WHOLE, KEEP_APART };
    explicit CSongCapture(const CKivSong& song, EKeep keep = KEEP_WHOLE, const CSongCapture* against = nullptr);
    ~CSongCapture();
    CSongCapture(const CSongCapture&) = delete;
    CSongCapture& operator=(const CSongCapture&) = delete;

    // The song's Store, byte for byte (a whole capture).
    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    // The song's Store in pieces, in order (a capture apart, not against another).
    std::vector<std::pair<const BYTE*, size_t>> Pieces() const;

    // The bodies that take the song from one capture's tracks to the other's and back, when the
    // captures differ only in their tracks' records and the song end (which a restore works out
    // from the tracks, as a load of the whole song does), in one track at least; false otherwise
    // (the edit needs the whole song, or changed nothing, where the whole song written first
    // stands).
    //   int32 count, then per track that changed, in the song's order: int32 id, int32 size,
    //   then its record.
    static bool FormDiff(const CSongCapture& before, const CSongCapture& after,
                         std::vector<BYTE>& undoBody, std::vector<BYTE>& redoBody);
    // Whether two captures hold the very same song (after may be one against before).
    static bool Same(const CSongCapture& before, const CSongCapture& after);

private:
    friend class CSongCaptureWriter;

    struct STrack {
        int id;
        size_t from;  // its record's bytes [from, to), or where it would lie when held apart
        size_t to;
        bool same;    // the record is the one the capture compared against holds (no bytes here)
        bool apart;   // the record is in m_records, not in the bytes
    };

    // Each track's record stored apart; against another capture, compared with that one's.
    void StoreTracks(const std::vector<const CTrack*>& tracks, const CSongCapture* against, size_t events);
    std::pair<const BYTE*, size_t> Record(size_t index) const;
    bool SameFrame(const CSongCapture& other) const;
    // Whether the track at the index (the same track on both sides) holds other bytes after.
    static bool RecordChanged(const CSongCapture& before, const CSongCapture& after, size_t index);

    std::vector<BYTE> m_bytes;
    std::vector<STrack> m_tracks;
    // Apart: the tracks' records (against another capture, those that differ), by track.
    std::vector<std::vector<BYTE>> m_records;
    // Where the song end lies in the bytes.
    size_t m_nEndAt = 0;
    // A load of the whole song works out the TAB view's switch from the tracks' kinds; a load of
    // some tracks keeps it, which is the same only where the two agree.
    bool m_bTabAgrees = false;
    bool m_bTabEnabled = false;
};
