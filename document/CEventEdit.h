#pragma once
// The edit strategy of one class of events (EEventType). The document never inserts, moves or
// removes events itself: its edit primitives find the strategy of the events they are given
// (CKivDoc::FindEventEdit) and let it change the song. One strategy handles a list whose events
// all belong to one track, or, song-wide, to the tracks of its class.
//
// The collision protocol: before an edit that may run into existing events, FindCollisions (and
// Add and the MIDI paste, which run it themselves) gathers the events the list would collide with
// into the strategy's buffer; the edit is then not done, and the primitive takes the buffer
// (GetBuffer, ClearBuffer) to make those events blink and go before it repeats the edit.
//
// The calling order the primitives follow: SetTargetKey (a key or -1), one editing call,
// SetTargetKey (-1); when the call succeeded, GetBuffer and ClearBuffer. Outside a primitive the
// buffer is empty and the target key is -1.
//
// Lists: the editing calls take the caller's list; they may move its events (their ticks, the
// MIDI strategy also their keys and verses) and the pasted or added events become the song's.
// The caller empties or releases the list afterwards.
//
// Results: FALSE when the call refused or failed, having shown message 408 itself where the bar
// limit refused it; a refused edit changes nothing in the song. Collisions are not failures: the
// call returns TRUE with the song unchanged and the colliding events in the buffer.
//
// Threads: user-interface thread. Every call that reads or changes the song holds the song lock
// for its duration (CSong.h).
#include "CEventList.h"
#include "STickRange.h"
#include "WinTypes.h"

class CBeatMap;
class CKivDoc;
class CKivSong;
class CRect;
struct SPushPlan;
class CTrack;
class CWnd;

class CEventEdit {
public:
    // The document must outlive the strategy; the strategy works on its song.
    explicit CEventEdit(CKivDoc* document);
    CEventEdit(const CEventEdit&) = delete;
    CEventEdit& operator=(const CEventEdit&) = delete;
    virtual ~CEventEdit();

    // Puts the list on the clipboard (CKivDoc::CopyToClipboard) for the owner window.
    virtual BOOL Copy(CEventList& list, CWnd* owner);
    // Copy; only when the clipboard took the list, Delete (list, track, FALSE). The result of
    // the last call made.
    BOOL Cut(CEventList& list, CTrack* track, CWnd* owner);

    // Moves the list so that its first event starts at the tick and puts it into the track (a
    // conductor strategy: into the song's lane of its class when the track is null or another),
    // replacing what its class replaces.
    virtual BOOL Paste(CEventList& list, CTrack* track, int tick) = 0;
    // A paste into a tick-key area (left and right the first and last tick, top and bottom two
    // key bounds); here PasteRange over the area's ticks.
    virtual BOOL PasteAt(CEventList& list, CTrack* track, const CRect* area);
    // A paste into [from, to]; here Paste at from.
    virtual BOOL PasteRange(CEventList& list, CTrack* track, int from, int to);
    // Removes the listed events from the track (null: each event's own track); TRUE when anything
    // was removed. The flag's meaning is the class's.
    virtual BOOL Delete(CEventList& list, CTrack* track, BOOL flag) = 0;
    // As Paste, but first looks for collisions at the tick (unless the class lets force skip
    // that); with collisions nothing changes and the result is TRUE.
    virtual BOOL Add(CEventList& list, CTrack* track, int tick, BOOL force) = 0;
    // Puts the list's events at the tick without the replacement rules of Paste. plan: what the
    // song planned for the list's one event at the tick (CSong::PlanPush), handed to the
    // placement that goes on from it; null: none.
    virtual BOOL MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* plan = nullptr) = 0;
    // Inserts the list at from; the MIDI strategy first moves the later events of the target
    // part right by the range's length and gives out (may be null) the part's new span. Here
    // MoveTo at from, out untouched.
    virtual BOOL InsertShift(CEventList& list, CTrack* track, int from, int to, STickRange* out);
    // Whether InsertShift of the list would keep everything it puts or moves within bar 999 of
    // the bars given (the song's, or those time signatures filed before it in the same command
    // make); it changes nothing, so that a command of several tracks can ask each before any
    // moves. Here true: MoveTo checks its own list, which the command has checked already.
    virtual bool InsertShiftFits(const CEventList& list, CTrack* track, int from, int to, const CBeatMap& bars) const;
    // Delete with the flag FALSE, unless the class closes the gaps the removed events leave.
    virtual BOOL DeleteClosingGaps(CEventList& list, CTrack* track, BOOL flag);

    // Adds to the buffer the song's events the list would collide with when placed with its first
    // event at the tick, and widens the buffer's range over them. The buffer is not emptied
    // first: collisions of several calls add up. TRUE when this call found any.
    BOOL FindCollisions(const CEventList& list, int tick);
    // Empties the buffer (references released); its range becomes {0, 0}.
    void ClearBuffer();
    // Adds the buffered events to the list (a reference each unless the list is reference-only)
    // and copies the buffer's range into range (when given).
    void GetBuffer(CEventList& list, STickRange* range) const;
    // The piano roll's caret key a paste, add, move or shifting insert aims at; -1: none.
    void SetTargetKey(int key) { m_nTargetKey = key; }
    int GetTargetKey() const { return m_nTargetKey; }
    bool HasTargetKey() const { return m_nTargetKey != -1; }

    // The collisions of every track of the list: its events by owner id (in ascending id order,
    // special tracks included), each group handed to CollectCollisions, which places the group's
    // own first event at the tick. Events without an owner are not looked at.
    void CollectByTrack(const CEventList& list, int tick, CEventList& out, STickRange* range);
    // The song's events that one track's events would collide with, the group's first event
    // placed at the tick, added to out (one reference unless reference-only), range widened over
    // them. Here none: such events never collide.
    virtual void CollectCollisions(const CEventList& events, int tick, CEventList& out,
                                   STickRange* range);

protected:
    CKivDoc* GetDocument() const { return m_pDocument; }
    CKivSong& GetSong() const;
    // The range grows to cover [from, to]; it is taken as it is when out, the list it bounds,
    // holds nothing yet.
    static void Widen(STickRange* range, bool empty, int from, int to);
    // Moves the list so that its first event starts at the tick (MoveEventsIfFits); when its end
    // would then pass bar 999 the list stays, message 408 is shown and the result is false.
    static bool MoveWithinBarLimit(CEventList& list, int tick);
    // Message 408 with the stop icon (the bar limit of a move or a paste), and with the
    // exclamation icon (a time-signature change the song refuses).
    static void ShowBarLimitBox();
    static void ShowBarLimitMessage();

private:
    CKivDoc* m_pDocument;
    CEventList m_buffer;
    STickRange m_bufferRange;
    int m_nTargetKey = -1;
};
