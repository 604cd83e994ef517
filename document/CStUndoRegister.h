#pragma once
// A scope that makes one change of the song undoable. Opening it snapshots the part of the song
// the change touches (the whole song, one track, or a list of events) and marks the document
// modified; closing it (Commit, or the destructor) snapshots the same part again and pushes the
// pair on the document's undo history as one operation. Cancel drops the first snapshot when the
// change failed with nothing changed, and Rollback puts back what a change refused half-way had
// changed: either way nothing is recorded and the document's modified mark is the one it had
// when the register opened, so that a refused command leaves no trace.
//
// The program makes its registers through the typed makers at the end of this header, which
// give the fixed arguments (scope, kind, hint code, track, value, data):
//   CStUndoRegisterSong       1, 2, 11 (13 bars, 14 key signature), 0, 0, the song
//   CStUndoRegisterTrack      1, 7, 11 (15: only the name), the track id, 0, the track
//   CStUndoRegisterEventList  1, 10, 6, the track id, the first event's tick, the CEventList
// The hint code is what the views are sent when the snapshot is restored.
//
// A song register captures the song in memory when it opens (its file of the whole song is
// written meanwhile) and again when it closes, and then writes only the tracks the edit changed;
// where the edit changed more than tracks, or nothing, the whole song as it was and is.
//
// A register of one MIDI track's events captures the track in memory when it opens and again
// when it closes, and writes only the events the edit changed (keyed by their serial) and the
// parts' ranges, so that a step costs its change and not the track; where the edit changed more
// than the track's events and its parts' ranges, it writes the whole track as it was and is.
// Given a range of ticks, it captures only the events filed there: the edit then must change
// nothing else of the track (no event filed elsewhere, no part) but move events through their
// lists (CEventList::FileAtPlaces, a push), which its change log tells it and it writes by serial
// and place alone; it costs the range and the moves, not the track.
// Without one, a change log (CEventChangeLog) notes the ticks the edit touched in the track's
// lists, and the second capture takes those alone where the log kept track of every change. A
// test build's audit (CTrackRecordAudit.h) hears what each such register wrote.
//
// An event-list register records, at each end, which of its events the song holds and which it
// does not, so that undoing and redoing an erase (or an insert) takes out what the other side
// lacks.
//
// While open the register holds the song lock, so that the playback threads never see half an
// edit, until ReleaseSongLock. A snapshot that cannot be written is reported (the disk messages) and the register is
// cancelled: no operation is pushed whose undo would do nothing.
//
// User-interface thread. Usually on the stack for the duration of a command; on the heap when
// the change finishes later (an animated edit request).
#include <memory>
#include <optional>
#include <vector>

#include "CSong.h"
#include "CTrackRecordAudit.h"
#include "EKivHint.h"
#include "STickRange.h"

class CEventChangeLog;
class CEventList;
class CKivCmdOperation;
class CKivDoc;
class CMidiTrack;
class CSongCapture;
class CTrack;
class CTrackCapture;

// What a snapshot holds (the register's kind).
enum ESnapshotKind : int {
    SNAPSHOT_SONG = 2,
    SNAPSHOT_TRACK = 7,
    SNAPSHOT_EVENT_LIST = 10,
    // What an edit changed in one MIDI track, event by event, with the parts' ranges
    // (CTrackCapture::FormDiff): a track register writes it in place of the whole track where it
    // can.
    SNAPSHOT_TRACK_EVENTS = 11,
    // What a song-wide edit changed, track by track (CSongCapture::FormDiff): a song register
    // writes it in place of the whole song where it can.
    SNAPSHOT_SONG_TRACKS = 12,
    // SNAPSHOT_TRACK_EVENTS's body, then the events an edit of one MIDI track moved without
    // changing them otherwise (a block of notes pushed back), by serial and place alone, packed
    // as CMovedEvents writes them (per event its serial, part, where it stands and where it goes).
    SNAPSHOT_TRACK_MOVES = 13,
};
// The scope every register of the program has.
constexpr int kUndoScope = 1;

class CStUndoRegister {
public:
    // keys: for a MIDI track's register, the ticks whose events alone the edit changes.
    CStUndoRegister(CKivDoc* document, int scope, int kind, int hintCode, int track, int value,
                    void* data, std::optional<STickRange> keys = std::nullopt);
    // Commits.
    virtual ~CStUndoRegister();
    CStUndoRegister(const CStUndoRegister&) = delete;
    CStUndoRegister& operator=(const CStUndoRegister&) = delete;

    // Drops the pending operation and its file, and gives the document back the modified mark it
    // had when the register opened: the caller tells that the change failed and changed nothing.
    // The end of the scope then records nothing.
    virtual void Cancel();
    // Drops the pending operation and its file, and leaves the change and the modified mark as
    // they are: for a register given up on while the change may have begun (a request that a
    // close, a New or an Open ends while it blinks, a key move its view drops half-way), whose
    // song must still ask to be saved.
    void Abandon();
    // For a change refused after it had begun (a command of several tracks stopped at one): puts
    // the song back as the register found it, the selection and the modified mark with it, and
    // records nothing; the history stays as it was. A register of the whole song or of a MIDI
    // track's whole record loads back the capture it took when it opened; any other writes its
    // closing snapshot and loads its opening one as an undo would (which, like every undo, leaves
    // no event selected), the range marks kept where they were. False, with the change left as
    // it is and the document modified, when the register holds nothing to put back (a snapshot
    // could not be written or read, or it was closed already).
    bool Rollback();
    // Takes the second snapshot and pushes the operation; returns the history's new cursor, or 0
    // when nothing was pushed (cancelled, or a snapshot failed). Later calls do nothing.
    int Commit();
    bool IsPending() const { return m_pOperation != nullptr; }
    // For a register that waits for its change (an edit request's, while it blinks): the players
    // may read the song meanwhile; whoever finishes the change takes the lock for it.
    void ReleaseSongLock();

private:
    // The operation and the captures go, nothing recorded.
    void Drop();
    // A song register's roll-back from its capture: nothing where nothing changed.
    void PutBackSong();
    // The second snapshot, as a commit writes it; false when it could not be written.
    bool SaveClosing();
    // The MIDI track a track register captures, null for every other register.
    CMidiTrack* CapturedTrack() const;
    // Writes both snapshots of a captured track; false when one cannot be written.
    bool SaveCaptured();
    // The track as it is now against the first capture, of the ticks the change log names where
    // it can (keyed), of the whole track otherwise.
    std::unique_ptr<CTrackCapture> CaptureAfter(const CMidiTrack& track, bool& keyed) const;
    // The same for a captured song.
    bool SaveCapturedSong();
    // The moves of a range register's edit (its change log's) with the place each moved event
    // has now, written into both bodies after what the captures found; false when the log
    // cannot tell them, and nothing is written.
    bool TakeMoves(const CMidiTrack& track, std::vector<int>& movedSerials, std::vector<BYTE>& undoMoves,
                   std::vector<BYTE>& redoMoves) const;

    CKivDoc* m_pDocument;
    int m_nScope;
    int m_nKind;
    int m_nHintCode;
    int m_nTrack;
    int m_nValue;
    std::unique_ptr<CKivCmdOperation> m_pOperation;
    void* m_pData;
    std::unique_ptr<CTrackCapture> m_pBefore;
    std::unique_ptr<CSongCapture> m_pSongBefore;
    std::unique_ptr<CEventChangeLog> m_pLog;
    // The test build's audit of a captured track's register.
    std::unique_ptr<CTrackRecordAudit::CWatch> m_pWatch;
    // Once the song lock is let go, changes on other threads go unnoted.
    bool m_bLockReleased = false;
    std::optional<STickRange> m_keys;
    std::vector<BYTE> m_beforePosition;
    // What the song was when the register opened: the document's modified mark, and the song's
    // end, which a track put back does not tell (a song may end past its last part).
    BOOL m_bWasModified;
    int m_nSongEndBefore;
    // Committed, cancelled or rolled back: later calls do nothing.
    bool m_bClosed = false;
    CSongLock m_lock;
};

class CStUndoRegisterSong : public CStUndoRegister {
public:
    using CStUndoRegister::CStUndoRegister;
};

class CStUndoRegisterTrack : public CStUndoRegister {
public:
    using CStUndoRegister::CStUndoRegister;
};

class CStUndoRegisterEventList : public CStUndoRegister {
public:
    using CStUndoRegister::CStUndoRegister;
};

// The whole song; hint KIVHINT_BARS or KIVHINT_KEY_SIGNATURE where the change moves bars or keys.
std::unique_ptr<CStUndoRegisterSong> MakeSongRegister(CKivDoc& document, int hintCode = KIVHINT_EVENTS);
// One track; hint KIVHINT_TRACK_NAME where only its name changes.
std::unique_ptr<CStUndoRegisterTrack> MakeTrackRegister(CKivDoc& document, CTrack& track, int hintCode = KIVHINT_EVENTS);
// One MIDI track whose edit changes only events filed from keys.from to keys.to (both included).
std::unique_ptr<CStUndoRegisterTrack> MakeTrackRangeRegister(CKivDoc& document, CMidiTrack& track, STickRange keys);
// The listed events of one track (an erase, an insert), which must outlive the register.
std::unique_ptr<CStUndoRegisterEventList> MakeEventListRegister(CKivDoc& document, CTrack& track, CEventList& list);
