#pragma once
// An edit that waits until the events it runs into have been seen: the events to delete blink in
// every view for a moment, then they go and the events to insert are put in, and the undo
// register the request holds records the whole as one step.
//
// The edit primitives build a request when a strategy reports collisions; an editor builds one
// itself when a drag, a key move or a property change leaves notes overlapping (CEventEditScope).
// Either way it is handed to CKivDoc::SubmitEditRequest, which owns it from then on: the main
// frame's callback timer makes the document blink it and at last apply it.
//
// The request owns its two lists and its register. A request that is destroyed without having
// been applied (refused, or cancelled with its document) cancels its register: what it never did
// is never recorded.
//
// User-interface thread.
#include <memory>

#include "STickRange.h"
#include "WinTypes.h"

class CEventList;
class CKivDoc;
class CRect;
class CStUndoRegister;
class CTrack;

class CEditRequest {
public:
    // Nothing to insert or delete yet, no register; the three flags set.
    explicit CEditRequest(CKivDoc* document);
    ~CEditRequest();
    CEditRequest(const CEditRequest&) = delete;
    CEditRequest& operator=(const CEditRequest&) = delete;

    CKivDoc* GetDocument() const { return m_pDocument; }

    // The events to insert with their first event at the tick (through CKivDoc::AddEvents).
    void SetInsert(std::unique_ptr<CEventList> list, int tick, BOOL doInsert = TRUE);
    // The events to insert into a tick-key area (left and right ticks, top and bottom key bounds;
    // through CKivDoc::PasteEventsAt unless insert-by-add is set again). A null area: {0, 0}.
    void SetInsertRect(std::unique_ptr<CEventList> list, const CRect* area, BOOL doInsert = TRUE);
    // The events to delete (they blink) and the ticks the deletion touches.
    void SetDelete(std::unique_ptr<CEventList> list, const STickRange* range, BOOL doDelete = TRUE);
    // The register that records the whole change; the request owns it until it is applied.
    void SetRegister(std::unique_ptr<CStUndoRegister> reg);
    // TRUE (the default): insert through CKivDoc::AddEvents; FALSE: through PasteEventsAt.
    void SetInsertByAdd(BOOL byAdd) { m_bInsertByAdd = byAdd != FALSE; }
    // Where the edit that collided was aimed: its track (null: song-wide) and the piano roll's
    // key it used. The insertion then goes there again; without an aim it goes into the one
    // track its events belong to (else song-wide), aimed at the piano roll's key of the moment.
    void SetAim(const CTrack* track, int targetKey);
    bool IsAimed() const { return m_bAimed; }
    // The aimed track's id, or NO_TRACK for song-wide.
    int GetAimTrack() const { return m_nAimTrack; }
    int GetAimKey() const { return m_nAimKey; }
    static constexpr int NO_TRACK = -1000000;

    CEventList* GetInsertList() const { return m_pInsertList.get(); }
    CEventList* GetDeleteList() const { return m_pDeleteList.get(); }
    CStUndoRegister* GetRegister() const { return m_pRegister.get(); }
    STickRange GetInsertRange() const { return m_insertRange; }
    // {top, bottom} of the insert area.
    STickRange GetKeyRange() const { return m_keyRange; }
    STickRange GetDeleteRange() const { return m_deleteRange; }
    bool IsInsertByAdd() const { return m_bInsertByAdd; }
    bool DoesInsert() const { return m_bDoInsert; }
    bool DoesDelete() const { return m_bDoDelete; }

    // The register leaves the request (the document commits or cancels it).
    std::unique_ptr<CStUndoRegister> TakeRegister();

private:
    CKivDoc* m_pDocument;
    std::unique_ptr<CEventList> m_pInsertList;
    STickRange m_insertRange;
    STickRange m_keyRange;
    std::unique_ptr<CEventList> m_pDeleteList;
    STickRange m_deleteRange;
    std::unique_ptr<CStUndoRegister> m_pRegister;
    bool m_bDoInsert = true;
    bool m_bInsertByAdd = true;
    bool m_bDoDelete = true;
    bool m_bAimed = false;
    int m_nAimTrack = NO_TRACK;
    int m_nAimKey = -1;
};
