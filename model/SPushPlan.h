#pragma once
// What placing one MIDI event at a tick does (CSong::PlaceEventGroup), worked out before anything
// changes (CSong::PlanPush): an undo record made ahead of the edit must know what the push will
// touch. The plan also carries the walk that found the block the event pushes back, so that the
// placement it is handed to goes on from there rather than walking the part again (half a million
// entries where Enter pushes back a long chain).
//
// The caller keeps the plan and hands it to the one placement it was made for; the song keeps
// nothing of it. From the plan to that placement the caller holds the song lock, so that no
// other thread changes the song's events. A placement of another event, at another tick or
// length, of a group, after the part's list changed or after a field of any event changed
// (CPos::FieldChangesOnThread: the walk read the ticks, lengths and kinds of the entries it
// passed) walks afresh: a plan that no longer matches the song is never used.
#include <cstddef>
#include <memory>

// The walk, known only to the song.
struct SPushWalk;

struct SPushPlan {
    SPushPlan(int tick, int end);
    SPushPlan(SPushPlan&&) noexcept;
    SPushPlan& operator=(SPushPlan&&) noexcept;
    ~SPushPlan();

    // The tick the event goes to.
    int tick;
    // The first and last ticks the touched events are filed under: the event's own, and those of
    // the block it pushes back, where they stood and where they land.
    int firstKey;
    int lastKey;
    // The first tick after everything filed or moved.
    int end;
    // The part that takes the event holds all of it as it stands: no part is made or grows.
    bool partFits = false;
    // The entries of the part the walk passed.
    std::size_t walked = 0;
    // Taken by the placement that goes on from it; null without a part to walk, and once taken.
    std::unique_ptr<SPushWalk> walk;
};
