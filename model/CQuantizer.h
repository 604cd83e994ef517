#pragma once
// Moves the MIDI events of the song's selected range onto a grid of ticks (the Edit menu's note
// unit command: 240, 120 or 60), then removes the same-pitch notes that the move made collide.
// A short-lived object of the command; the caller wraps it in an undo register and sends the
// update hints, the quantizer only changes the parts' event lists.
//
// Threads: user-interface thread. It takes the song lock for each track it changes.
#include <functional>
#include <vector>

#include "CEventList.h"

class CMidiTrack;
class CPart;
class CSong;

class CQuantizer {
public:
    // Called with true before a track is quantized and with false after it, so that the user
    // interface can show its wait cursor; the model itself shows nothing.
    using BusyHook = std::function<void(bool busy)>;

    explicit CQuantizer(CSong& song, BusyHook busy = {});
    CQuantizer(const CQuantizer&) = delete;
    CQuantizer& operator=(const CQuantizer&) = delete;
    virtual ~CQuantizer() = default;

    // The nearest multiple of the grid counted from tick 0 (not from the bar line); an exact
    // half goes down: with 240, 120 goes to 0 and 121 to 240.
    static int SnapToGrid(int tick, int grid);

    // Quantizes each listed ordinary track that is a MIDI track, in list order; other ids are
    // skipped. A grid below 2 ticks changes nothing.
    void QuantizeTracks(const std::vector<int>& trackIds, int grid);
    // Every MIDI part of the track, over the song's range [range start, range end] (inclusive
    // ticks; nothing when the start lies after the end).
    void QuantizeTrack(CMidiTrack& track, int grid);

    // Takes the MIDI events of [first, last) out of the list and files them again on the grid,
    // after the entries already at their new tick; events of other classes stay where they are.
    // The moved events go into moved (a counting list, keyed by their old tick). Length is kept;
    // every MIDI kind moves, not only notes. An event that would round up into measure 999 goes
    // down instead. Returns the number moved.
    int QuantizeAt(CEventList& list, CEventList::const_iterator first,
                   CEventList::const_iterator last, CEventList& moved);
    // Two notes of one pitch in the part collide when the later one starts before the earlier
    // one ends, or both start on one tick; a note that starts exactly where the other ends does
    // not collide (repeated notes stay). Of each colliding pair of which at least one was moved,
    // the shorter goes, or of equal lengths the one first in the list; the survivors of a pitch
    // then never overlap where a moved note is concerned. Removed notes leave the part through
    // CSong::RemoveEvent, which unties them. Returns the number removed.
    int RemoveCollisions(CPart& part, const CEventList& moved);

private:
    CSong& m_song;
    CMidiTrack* m_pTrack = nullptr;
    int m_nGrid = 0;
    BusyHook m_busy;
};
