#pragma once
// A track that owns parts, each part holding the events of its time range, with the MIDI port
// and channel its events play on and the record flag.
//
// Parts are filed under their start tick at the moment they are added; equal start ticks keep
// the order in which they were added. The key does not follow later changes of a part's start:
// lookups by tick (GetPartAt) use each part's own range.
//
// Threads: user-interface thread, song lock held for every change; the scheduler and the MIDI
// thread read tracks under the song lock (see CSong.h).
#include <map>
#include <memory>
#include <cstdint>
#include <utility>
#include <vector>

#include "CEventList.h"
#include "CTrack.h"

class CMidiDeviceDX;
class CPart;

class CMusicTrack : public CTrack {
public:
    using PartMap = std::multimap<int, std::unique_ptr<CPart>>;

    static constexpr int kDefaultTrackValue = 65535;

    explicit CMusicTrack(int kind);
    CMusicTrack(const CString& name, int kind);
    // The track copy (a new id), its settings, and a clone of every part filed for the new track;
    // the clones share their event lists with the source's parts.
    CMusicTrack(const CMusicTrack& other);
    ~CMusicTrack() override;

    bool IsRecord() const { return m_bRecord; }
    void SetRecord(bool record) { m_bRecord = record; }
    int GetPort() const { return m_nPort; }
    int GetChannel() const { return m_nChannel; }
    // Sets the value in the track and in every event of every part (each event carries its own).
    void SetPort(int port);
    void SetChannel(int channel);
    // Stored and copied; nothing in the song model reads them.
    int GetFirstTrackValue() const { return m_nFirstTrackValue; }
    void SetFirstTrackValue(int value) { m_nFirstTrackValue = value; }
    int GetSecondTrackValue() const { return m_nSecondTrackValue; }
    void SetSecondTrackValue(int value) { m_nSecondTrackValue = value; }

    const PartMap& GetParts() const { return m_parts; }
    bool HasParts() const { return !m_parts.empty(); }
    // Takes the part over, makes this track its owner and files it under its start tick.
    CPart* AddPart(std::unique_ptr<CPart> part);
    // The first part whose key equals the tick, or end().
    PartMap::const_iterator FindPartByStart(int tick) const;
    // The first part in start order with start <= tick < start + length, or null.
    CPart* GetPartAt(int tick) const;
    // Deletes every part.
    void ClearParts();
    // Deletes the part with its events; false when the track does not hold it.
    bool RemovePart(const CPart* part);

    // Ranges are [first, second], both inclusive. A part overlaps a range when it shares a tick
    // with it (a part covers start .. start + max(length - 1, 0)).
    virtual bool HasSelectedIn(std::pair<int, int> range) const;
    virtual bool CollectSelectedIn(CEventList& out, std::pair<int, int> range) const;
    virtual bool CollectEventsIn(CEventList& out, std::pair<int, int> range) const;
    // Searches the parts in start order; on success gives the event's list position and part.
    virtual bool FindEventNodeBySerial(int serial, CEventList::const_iterator& node,
                                       CPart*& part) const;
    virtual CMusicEvent* FindEventBySerial(int serial) const;
    // The device of the track's port-table entry, null when none.
    virtual CMidiDeviceDX* GetPortDevice() const = 0;
    // A new empty part owned by this track, not yet filed (null for a track that has no parts).
    virtual std::unique_ptr<CPart> CreatePart(const CPart* templatePart) = 0;

    // The track record, channel, port, both track values, record flag, then per part its class
    // code and record. Load deletes the parts first; a channel or port that names none, or a
    // part class it cannot make, is a format error.
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

private:
    bool m_bRecord = false;
    int m_nPort = 0;
    int m_nChannel = 0;
    int m_nFirstTrackValue = kDefaultTrackValue;
    int m_nSecondTrackValue = kDefaultTrackValue;
    PartMap m_parts;
};

// Tells whether a track's parts or their event lists changed since it last looked: what a view
// gathers from a whole track (the ticks of its program changes, the most texts at one tick) is
// gathered again only then, since every layout of the view asks for it.
class CPartListsWatch {
public:
    // True at the first call and whenever the track's lists are not those, with the change
    // counts, that the last call saw (a null track has none).
    bool Changed(const CMusicTrack* track);

private:
    std::vector<std::pair<const CEventList*, std::uint64_t>> m_seen;
    std::vector<std::pair<const CEventList*, std::uint64_t>> m_looking;
    bool m_bLooked = false;
};
