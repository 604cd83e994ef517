/*
 * Presents the song's tempo map as a track: range queries and measure shifts work directly on
 * g_tempoMap. The map is keyed by section end while callers ask by start tick, so lookups by start
 * walk its entries. Edits go through the map's own operations, which keep section times and the
 * change counter right.
 */
#include "CTempoTrack.h"

#include <vector>

#include "CTempoMap.h"

namespace {
struct STempoCopy {
    int start;
    int tempo;
};

bool TickInRange(int tick, std::pair<int, int> range)
{
    return range.first <= tick && tick <= range.second;
}

// Adds the changes starting in the range (only the selected ones with selectedOnly).
bool CollectStarts(CEventList& out, std::pair<int, int> range, bool selectedOnly)
{
    bool added = false;
    for (const auto& entry : g_tempoMap) {
        CTempoEvent* event = entry.second;
        if (TickInRange(event->GetTick(), range) && (!selectedOnly || event->IsSelected())) {
            out.Insert(event, event->GetTick());
            added = true;
        }
    }
    return added;
}
}  // namespace

CTempoTrack::CTempoTrack()
{
    SetKind(TK_TEMPO);
    SetId(STI_TEMPO);
    SetName(GetSpecialTrackName(STI_TEMPO));
}

bool CTempoTrack::HasSelectedIn(std::pair<int, int> range) const
{
    // A reversed range could start the loop beyond its end, which ++it would never meet.
    if (range.first > range.second)
        return false;
    // Keys are end ticks, so upper_bound finds the section containing range.second; one step
    // further is the exclusive end. With keys 480, 960 and 1920, the range 480..700 visits the
    // sections ending at 480 and 960.
    auto last = g_tempoMap.upper_bound(range.second);
    if (last != g_tempoMap.end())
        ++last;
    for (auto it = g_tempoMap.lower_bound(range.first); it != last; ++it) {
        if (it->second->IsSelected())
            return true;
    }
    return false;
}

bool CTempoTrack::CollectSelectedIn(CEventList& out, std::pair<int, int> range) const
{
    return CollectStarts(out, range, true);
}

bool CTempoTrack::CollectEventsIn(CEventList& out, std::pair<int, int> range) const
{
    return CollectStarts(out, range, false);
}

void CTempoTrack::ShiftTempos(int from, int to)
{
    int delta = to - from;
    if (from > to) {
        std::vector<int> dropped;
        for (const auto& entry : g_tempoMap) {
            if (to <= entry.second->GetTick() && entry.second->GetTick() < from)
                dropped.push_back(entry.second->GetTick());
        }
        for (int start : dropped)
            g_tempoMap.RemoveTempoAt(start);
    }
    // All changes to be moved are copied and removed before one is put back, so a new start cannot
    // overwrite a change still waiting. Shifting from 1920 to 3840 takes changes at 1920 and 3840
    // to 3840 and 5760.
    std::vector<STempoCopy> moved;
    for (const auto& entry : g_tempoMap) {
        if (entry.second->GetTick() >= from)
            moved.push_back({entry.second->GetTick(), entry.second->GetTempo()});
    }
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        g_tempoMap.RemoveTempoAt(it->start);
    for (const STempoCopy& copy : moved) {
        if (from > to)
            g_tempoMap.SetTempo(copy.start + delta, copy.tempo);
        else
            g_tempoMap.ReplaceTempo(copy.start + delta, copy.tempo);
    }
}

void CTempoTrack::Store(CArchive& ar) const
{
    CMidiTrack::Store(ar);
    g_tempoMap.Store(ar);
}

void CTempoTrack::Load(CArchive& ar)
{
    CMidiTrack::Load(ar);
    g_tempoMap.Load(ar);
}

CTempoMap& GetSongTempoMap()
{
    return g_tempoMap;
}

void SetSongTempo(int tick, int tempo)
{
    g_tempoMap.SetTempo(tick, tempo);
}

int ReplaceSongTempo(int tick, int tempo)
{
    return g_tempoMap.ReplaceTempo(tick, tempo);
}

bool RemoveSongTempo(int tick)
{
    return g_tempoMap.RemoveTempoAt(tick);
}

CTempoEvent* FindSongTempoEvent(int tick)
{
    // A key lookup would find the section ending at the tick, so start ticks are compared.
    for (const auto& entry : g_tempoMap) {
        if (entry.second->GetTick() == tick)
            return entry.second;
    }
    return nullptr;
}
