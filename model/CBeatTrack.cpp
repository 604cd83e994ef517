/*
 * Gives the one global beat map the interface of a track: the track object keeps no signatures of
 * its own, so copies, queries and archive calls all reach the same CBeatMap. Range queries go
 * through ForSections, whose visitor can end the walk early. ShiftBeats moves signatures by
 * copying them as plain values, removing the originals and filing the copies at their new ticks.
 */
#include "CBeatTrack.h"

#include <algorithm>
#include <vector>

#include "CBeatMap.h"
#include "CPart.h"

namespace {
struct SBeatCopy {
    int numerator;
    int denominator;
    int start;
};

SBeatCopy CopyOf(const CBeatEvent& beat, int start)
{
    return {beat.GetNumerator(), beat.GetDenominator(), start};
}

// Calls visit on the event of each section from the first ending at or after range.first up to
// the one containing range.second; stops when visit returns true.
template <typename Visit>
bool ForSections(std::pair<int, int> range, Visit visit)
{
    // For a reversed range the walk could begin past its end marker and never meet it.
    if (range.first > range.second)
        return false;
    const CBeatMap* map = CBeatMap::GetGlobal();
    auto last = map->upper_bound(range.second);
    // upper_bound gives the section containing range.second; stepping past it lets the loop visit
    // that one too.
    if (last != map->end())
        ++last;
    for (auto it = map->lower_bound(range.first); it != last; ++it) {
        if (visit(it->second))
            return true;
    }
    return false;
}
}  // namespace

CBeatTrack::CBeatTrack() : CMusicTrack(TK_BEAT)
{
    SetId(STI_BEAT);
    SetName(GetSpecialTrackName(STI_BEAT));
}

bool CBeatTrack::HasSelectedIn(std::pair<int, int> range) const
{
    return ForSections(range, [](const CBeatEvent* beat) { return beat->IsSelected(); });
}

bool CBeatTrack::CollectSelectedIn(CEventList& out, std::pair<int, int> range) const
{
    bool added = false;
    ForSections(range, [&](CBeatEvent* beat) {
        if (beat->IsSelected()) {
            out.Insert(beat, beat->GetTick());
            added = true;
        }
        return false;
    });
    return added;
}

bool CBeatTrack::CollectEventsIn(CEventList& out, std::pair<int, int> range) const
{
    bool added = false;
    ForSections(range, [&](CBeatEvent* beat) {
        auto [start, last] = beat->GetTickRange();
        // Both ends count: a section spanning 0 to 1920 overlaps a range that starts at 1920.
        if (start <= range.second && range.first <= last) {
            out.Insert(beat, beat->GetTick());
            added = true;
        }
        return false;
    });
    return added;
}

CBeatMap* CBeatTrack::GetBeatMap()
{
    return CBeatMap::GetGlobal();
}

void CBeatTrack::InsertBeat(int tick, const CBeatEvent& beat, CBeatMap* map)
{
    (map ? map : GetBeatMap())->InsertBeat(tick, beat.GetNumerator(), beat.GetDenominator());
}

void CBeatTrack::ChangeBeat(int tick, const CBeatEvent& beat, CBeatMap* map)
{
    (map ? map : GetBeatMap())->ChangeBeat(tick, beat.GetNumerator(), beat.GetDenominator());
}

bool CBeatTrack::RemoveBeat(int tick, bool force, bool dropMeasures)
{
    return GetBeatMap()->RemoveBeat(tick, force, dropMeasures);
}

CBeatEvent* CBeatTrack::GetBeatEventAt(int tick)
{
    const CBeatMap* map = GetBeatMap();
    auto it = map->FindByStartTick(tick);
    return it == map->end() ? nullptr : it->second;
}

void CBeatTrack::ShiftBeats(int from, int to, CBeatMap* map, bool keep)
{
    if (!map)
        map = GetBeatMap();
    int delta = to - from;
    std::vector<SBeatCopy> copies;
    std::vector<int> removed;
    if (from <= to) {
        for (const auto& entry : *map) {
            const CBeatEvent& beat = *entry.second;
            if (beat.GetTick() < from)
                continue;
            // The signature at from is copied twice, since delta is added to every copy later.
            // With from 1920 and to 3840, starts 0 and 1920 land at 1920 and 3840.
            if (beat.GetTick() == from)
                copies.push_back(CopyOf(beat, beat.GetTick() - delta));
            copies.push_back(CopyOf(beat, beat.GetTick()));
            removed.push_back(beat.GetTick());
        }
        for (auto it = removed.rbegin(); it != removed.rend(); ++it)
            map->RemoveBeat(*it, false, false);
        for (const SBeatCopy& copy : copies)
            map->InsertBeat(copy.start + delta, copy.numerator, copy.denominator);
        return;
    }

    // Finds the section containing from, or takes the last one when from lies beyond it; std::prev
    // needs a map that is not empty.
    auto section = map->upper_bound(from);
    if (section == map->end())
        section = std::prev(map->end());
    if (section->second->GetTick() != from) {
        // Copied as if it began at from, so that adding delta lands it exactly on the target tick.
        if (keep && std::next(section) != map->end())
            copies.push_back(CopyOf(*section->second, from));
        ++section;
    }
    for (auto it = section; it != map->end(); ++it)
        copies.push_back(CopyOf(*it->second, it->second->GetTick()));
    // Removal begins at to, not from, so signatures inside the deleted range go as well as those
    // already copied.
    for (const auto& entry : *map) {
        if (entry.second->GetTick() >= to)
            removed.push_back(entry.second->GetTick());
    }
    std::sort(removed.begin(), removed.end());
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        map->RemoveBeat(*it, false, false);
    for (const SBeatCopy& copy : copies) {
        int tick = std::max(copy.start + delta, 0);
        // The tick may already hold a signature, for instance when the clamp to 0 brings two
        // copies together; that one is then changed, so the later copy wins.
        if (map->FindByStartTick(tick) != map->end())
            map->ChangeBeat(tick, copy.numerator, copy.denominator);
        else
            map->InsertBeat(tick, copy.numerator, copy.denominator);
    }
}

void CBeatTrack::Store(CArchive& ar) const
{
    CMusicTrack::Store(ar);
    CBeatMap::GetGlobal()->Store(ar);
}

// Must read in the order Store writes; the second part fills the global map.
void CBeatTrack::Load(CArchive& ar)
{
    CMusicTrack::Load(ar);
    CBeatMap::GetGlobal()->Load(ar);
}
