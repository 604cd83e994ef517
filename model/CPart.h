#pragma once
// A time range of a music track that holds the events of that range. The inherited tick is the
// part's start and the inherited length its length in ticks.
//
// The event list is shared: a clone refers to the same list as its source (a cloned track's parts
// show the same events as the source's), and the list lives as long as the last part that refers
// to it, so source and clone may be destroyed in either order.
//
// Threads: user-interface thread, song lock held for every change; the scheduler reads the list
// under the song lock (CSong::CollectEvents).
#include <memory>
#include <utility>

#include "CEventList.h"
#include "CPosLength.h"
#include "CString.h"

class CMusicTrack;

class CPart : public CPosLength {
public:
    // Handed out post-increment from 0; never stored, so a loaded part gets a fresh one.
    static int s_nNextSerial;

    explicit CPart(CMusicTrack* owner);
    CPart& operator=(const CPart&) = delete;
    ~CPart() override = default;

    // A new part of the same class with the same range, name, flags, value, serial and owner,
    // referring to the same event list. The caller owns it.
    virtual CPart* Clone() const = 0;
    // A new default event of the part's kind, not inserted anywhere. The caller owns it.
    virtual CMusicEvent* CreateEvent() const = 0;

    int GetSerial() const { return m_nSerial; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    // Stored and copied; they mean nothing to the song model.
    bool GetFirstFlag() const { return m_bFirstFlag; }
    void SetFirstFlag(bool flag) { m_bFirstFlag = flag; }
    int GetValue() const { return m_nValue; }
    void SetValue(int value) { m_nValue = value; }
    bool GetSecondFlag() const { return m_bSecondFlag; }
    void SetSecondFlag(bool flag) { m_bSecondFlag = flag; }

    CMusicTrack* GetOwner() const { return m_pOwner; }
    void SetOwner(CMusicTrack* owner) { m_pOwner = owner; }
    CEventList& GetEvents() const { return *m_pEvents; }
    // The last tick the part covers: start + max(length - 1, 0).
    int GetEndTick() const { return GetTickRange().second; }

    // Erases every event (references released).
    void RemoveAll() { m_pEvents->RemoveAll(); }

    // Range queries over the events that start inside [range.first, range.second]; a range whose
    // first is above its second selects nothing. Events are added under their tick, with a
    // reference unless the out list is reference-only; true when anything was added.
    bool HasSelectedIn(std::pair<int, int> range) const;
    bool GetSelectedIn(CEventList& out, std::pair<int, int> range) const;
    bool GetEventsIn(CEventList& out, std::pair<int, int> range) const;
    // Each event once, when it matches some pattern under MatchesEventKind.
    bool GetMatchingIn(CEventList& out, const CEventList& patterns, std::pair<int, int> range) const;

    // The first event in tick order with the serial: its list position (end() when absent) or
    // the event (null).
    CEventList::const_iterator FindIterBySerial(int serial) const;
    CMusicEvent* FindBySerial(int serial) const;

    // The position and length record, name, first flag, value, second flag, the event list.
    void Store(CArchive& ar) const override;

    // While one lives, parts stored on its thread have their event lists written by it in place
    // of the list's own Store: a capture of a track's record that notes where each event's
    // record lies (the undo's per-event snapshots) stores the track as it stands.
    class ListWriter {
    public:
        ListWriter();
        virtual ~ListWriter();
        ListWriter(const ListWriter&) = delete;
        ListWriter& operator=(const ListWriter&) = delete;
        // Must write what CEventList::Store writes.
        virtual void WriteList(CArchive& ar, const CEventList& list) = 0;
        // The part's position and length record (CPosLength) is about to be written: a capture
        // that holds two records of a track apart by their events holds them apart by their
        // parts' ranges too, which an edit of the events may move.
        virtual void RangeComing(CArchive&) {}

    private:
        ListWriter* m_pOuter;
    };
    void Load(CArchive& ar) override;

protected:
    CPart(const CPart& other);
    // The record up to its event list.
    void LoadHeader(CArchive& ar);

private:
    int m_nSerial;
    CString m_strName;
    bool m_bFirstFlag = false;
    int m_nValue = 0;
    bool m_bSecondFlag = false;
    CMusicTrack* m_pOwner;
    std::shared_ptr<CEventList> m_pEvents;
};
