#pragma once
// A run of moves of some notes of one track by ticks and keys, recorded as one undo step: the
// arrow keys held down in the piano roll, each repeated key-down a stroke, the key-up its end. The
// step is open from the first stroke to the end (End) and holds no song lock in between: the
// caller holds it through each stroke. At the end the notes of the moved notes' keys they now lie on blink and go (or,
// without animation, go at once) in the same step, the stored rests of the whole bars the run
// touched go with them, and the views are told of those bars (and of the song end when it moved).
// A run that is dropped, or ends without a change, records nothing.
//
// Made by CKivDoc::BeginNoteKeyMove. User-interface thread.
#include <memory>

#include "CKivDoc.h"
#include "STickRange.h"

class CEventList;
class CMidiEvent;
class CMidiTrack;
class CStUndoRegister;
class CView;

class CNoteKeyMove {
public:
    CNoteKeyMove(CKivDoc& document, CMidiTrack& track, std::unique_ptr<CEventList> notes,
                 std::unique_ptr<CStUndoRegister> reg);
    // Drops the run when it was not ended.
    ~CNoteKeyMove();
    CNoteKeyMove(const CNoteKeyMove&) = delete;
    CNoteKeyMove& operator=(const CNoteKeyMove&) = delete;

    // The notes that move, by their tick at the start.
    const CEventList& GetNotes() const { return *m_pNotes; }
    // A note may lie at the tick when it starts at or after 0 and neither its start nor its last
    // tick reaches bar 999.
    static bool FitsSong(int tick, int length);
    // One note of the run to the key (its spelling reset) or to the tick (filed again in the track's
    // part there); false when it stays.
    bool SetNoteKey(CMidiEvent& note, int key);
    bool SetNoteTick(CMidiEvent& note, int tick);
    // Records the run (with the animation of the notes it lands on, unless an edit request runs or
    // animate is off) and tells the views but the sender; a run without a change records nothing.
    CKivDoc::EEditOutcome End(bool animate, CView* sender);
    // Drops the run: nothing is recorded (what moved stays moved).
    void Cancel();

private:
    CKivDoc& m_document;
    CMidiTrack& m_track;
    std::unique_ptr<CEventList> m_pNotes;
    std::unique_ptr<CStUndoRegister> m_pRegister;
    STickRange m_start;
    int m_nSongEnd = 0;
    bool m_bMoved = false;
};
