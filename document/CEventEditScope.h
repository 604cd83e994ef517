#pragma once
// Brackets an editor's change of one event in place (its tick, length, key or value) as one
// undo step. Opening the scope snapshots the event's track; closing it records the change, or,
// when the changed note now overlaps others of its key in its part, hands the change to an
// animated edit request: those notes blink, go, and the change and their removal undo together.
//
// Usually on the stack of an editor's mouse or key handler:
//     CEventEditScope scope(this, note);
//     ... change the note (refiling it when its tick changes) ...
//     // the end of the scope records it; Cancel when the change did not happen
//
// An event without a track records nothing. While another request runs the change is recorded
// as it is, overlaps and all. The scope must not outlive its document.
//
// User-interface thread. The scope holds the song lock from its start until the change is
// recorded or handed to a request.
#include <memory>

#include "CEventList.h"
#include "STickRange.h"

class CKivDoc;
class CMusicEvent;
class CStUndoRegister;
class CTrack;
class CView;

class CEventEditScope {
public:
    // What the undo step keeps: the event's whole track, or the event alone, for a change of a
    // value that neither moves the event nor changes its span or key (a velocity, a controller's
    // value), which no other event can feel; its step then costs the event, not the track.
    enum ERestores { RESTORES_TRACK, RESTORES_EVENT };

    // The view's document (a CKivDoc) records the change; its views are told (hint 11, through
    // the views only: the keyboard and guitar tools are not).
    CEventEditScope(CView* view, CMusicEvent* event, ERestores restores = RESTORES_TRACK);
    // The document records the change and tells its views.
    CEventEditScope(CKivDoc* document, CMusicEvent* event, ERestores restores = RESTORES_TRACK);
    // Commit.
    ~CEventEditScope();
    CEventEditScope(const CEventEditScope&) = delete;
    CEventEditScope& operator=(const CEventEditScope&) = delete;

    // Nothing is recorded; the first snapshot is dropped.
    void Cancel();
    // Records the change (once; the destructor calls it).
    void Commit();
    // The repaint reaches the end of the bar that holds the change's last tick.
    void SetWholeMeasures(bool whole) { m_bWholeMeasures = whole; }
    // Off where overlapping notes are allowed (the TAB staff).
    void SetCheckOverlap(bool check) { m_bCheckOverlap = check; }
    bool IsCancelled() const { return m_bCancelled; }

private:
    // {tick, last tick} of the event now.
    STickRange EventRange() const;
    // Hint 11 for the track over the ticks, to the views only.
    void NotifyViews(STickRange range) const;

    CKivDoc* m_pDocument = nullptr;
    CMusicEvent* m_pEvent;
    CTrack* m_pTrack = nullptr;
    STickRange m_oldRange;
    bool m_bCancelled = false;
    bool m_bWholeMeasures = false;
    bool m_bCheckOverlap = true;
    bool m_bDone = false;
    // Keeps the event alive while it is edited.
    CEventList m_events;
    std::unique_ptr<CStUndoRegister> m_pRegister;
};
