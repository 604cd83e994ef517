#pragma once
// The undo or redo of a track register's record of the events an edit changed in one MIDI track
// (SNAPSHOT_TRACK_EVENTS), and of the moves of a pushed block beside them (SNAPSHOT_TRACK_MOVES,
// CMovedEvents): the events the other side lacks are taken out, the changed and new ones put
// back, the moved ones filed where they go, each part in one filing; every part takes the range
// the record holds, as it stood on that side (a part that ends inside a bar keeps that end).
//
// A pushed block put back alone in its part (the undo of Enter pushing back a chain of half a
// million notes) is filed from the walk that finds its events; every other record merges, part
// by part, the events put back with the events moved.
//
// User-interface thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "CEventList.h"
#include "CMovedEvents.h"
#include "CPosLength.h"
#include "STickRange.h"
#include "SpareVector.h"

class CArchive;
class CMidiTrack;
class CMusicEvent;
class CPart;

class CTrackEventsRestore {
public:
    explicit CTrackEventsRestore(CMidiTrack& track);
    ~CTrackEventsRestore();
    CTrackEventsRestore(const CTrackEventsRestore&) = delete;
    CTrackEventsRestore& operator=(const CTrackEventsRestore&) = delete;

    // Reads the record's body to the archive's end and checks it whole against the track as it
    // stands; a damaged one throws the archive's format exception. Nothing changes yet.
    void Read(CArchive& ar, bool withMoves);
    // Song lock held: makes the track what the record holds. A moved event that is not where the
    // record says throws the format exception before anything changes.
    void Apply();
    // The keys and ticks the restore filed or took out events under (a view's record of an event
    // holds its tick); null where it touched none.
    const STickRange* Filed() const { return m_filed.from <= m_filed.to ? &m_filed : nullptr; }

private:
    struct SPlaced;

    void ReadMoves(CArchive& ar, bool& standingSorted, bool& goingSorted);
    // The order the moves stand in and the order they go in, where they are not in it already
    // (a pushed block's moves are, both ways).
    void OrderMoves(bool standingSorted, bool goingSorted);
    std::size_t StandingAt(std::size_t n) const { return m_pStandingOrder ? m_pStandingOrder[n] : n; }
    std::size_t GoingAt(std::size_t n) const { return m_pGoingOrder ? m_pGoingOrder[n] : n; }
    // Whether the moves are a pushed block put back alone in its part.
    bool IsLoneBlock() const;
    // Finds the moved events where the record says they stand: the lone block by the walk it is
    // filed from, every other move by its key and rank.
    void FindBlock();
    void FindEachMoved();
    void NoteMoved(const CMovedEvents::SEvent& move, CEventList::const_iterator entry);
    // Finds the events the restore takes out, and whether they may go after the filing.
    void FindGoners();
    void TakeOutGoners();
    // Files the part's events put back and moved.
    void FileBlock(int part);
    void FileMerged(int part);
    void File(int key);

    CMidiTrack& m_track;
    std::vector<CPart*> m_parts;
    // Each part's range record, as the record holds it.
    std::vector<std::array<BYTE, CPosLength::kStoredBytes>> m_ranges;
    std::vector<std::int32_t> m_serials;
    // The events put back, in filing order.
    std::vector<SPlaced> m_placed;
    // The vectors of a block's moves run to tens of megabytes: kept for the next undo, whose
    // memory would otherwise be faulted in afresh.
    kiv::CSpareVector<CMovedEvents::SEvent> m_moves;
    kiv::CSpareVector<std::size_t> m_orders;
    const std::size_t* m_pStandingOrder = nullptr;
    const std::size_t* m_pGoingOrder = nullptr;
    STickRange m_filed;
    // The lone block: the walk that found it, from before the first key its filing touches, and
    // its places in the order they stand and go.
    bool m_bLoneBlock = false;
    CEventList::CMovesWalk m_noted;
    kiv::CSpareVector<CEventList::SPlace> m_block;
    // Every other move's entry, by the move's index.
    kiv::CSpareVector<CEventList::const_iterator> m_entries;
    std::vector<std::pair<CPart*, CEventList::const_iterator>> m_goners;
    // The goners leave after the filing, which passes them as it passes the other entries.
    bool m_bGonersLater = false;
    // A merged part's places, each part's in turn.
    kiv::CSpareVector<CEventList::SPlace> m_places;
    std::size_t m_nextPlaced = 0;
    std::size_t m_nextMoved = 0;  // in going order
};
