#include "CQuantizer.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "CMidiEvent.h"
#include "CMidiPart.h"
#include "CMidiTrack.h"
#include "CSong.h"
#include "EventUtils.h"

namespace {

// The hook's true and false around a scope, also when the scope is left by an exception.
class CBusyScope {
public:
    explicit CBusyScope(const CQuantizer::BusyHook& hook) : m_hook(hook)
    {
        if (m_hook)
            m_hook(true);
    }
    ~CBusyScope()
    {
        if (m_hook)
            m_hook(false);
    }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    const CQuantizer::BusyHook& m_hook;
};

CMidiEvent* AsNote(CMusicEvent* event)
{
    if (!event || event->GetType() != EET_MIDI)
        return nullptr;
    auto* midi = static_cast<CMidiEvent*>(event);
    return midi->GetKind() == MEK_NOTE ? midi : nullptr;
}

// The tick a note ends on; a length of 0 or less ends where it starts.
long long NoteEndTick(const CMidiEvent& note)
{
    return static_cast<long long>(note.GetTick()) + std::max(note.GetLength(), 0);
}

}  // namespace

CQuantizer::CQuantizer(CSong& song, BusyHook busy) : m_song(song), m_busy(std::move(busy)) {}

int CQuantizer::SnapToGrid(int tick, int grid)
{
    if (grid < 2)
        return tick;
    const long long shifted = static_cast<long long>(tick) + grid / 2 - 1;
    // Floor division, so that the rounding keeps its sense below tick 0 too.
    long long steps = shifted / grid;
    if (shifted % grid != 0 && shifted < 0)
        --steps;
    return int(steps * grid);
}

void CQuantizer::QuantizeTracks(const std::vector<int>& trackIds, int grid)
{
    if (grid < 2)
        return;
    for (int id : trackIds)
        if (auto* track = dynamic_cast<CMidiTrack*>(FindTrackById(m_song.GetTracks(), id)))
            QuantizeTrack(*track, grid);
}

void CQuantizer::QuantizeTrack(CMidiTrack& track, int grid)
{
    if (grid < 2)
        return;
    CBusyScope busy(m_busy);
    CSongLock lock = m_song.Lock();
    m_pTrack = &track;
    m_nGrid = grid;
    const int start = m_song.GetPosition(CSong::POS_RANGE_START);
    const int end = m_song.GetPosition(CSong::POS_RANGE_END);
    if (start > end)
        return;
    for (const auto& entry : track.GetParts()) {
        auto* part = dynamic_cast<CMidiPart*>(entry.second.get());
        if (!part)
            continue;
        CEventList& list = part->GetEvents();
        auto first = list.lower_bound(start);
        if (first == list.end())
            continue;
        // Holds the moved events until the collision pass is over.
        CEventList moved;
        if (QuantizeAt(list, first, list.upper_bound(end), moved) > 0)
            RemoveCollisions(*part, moved);
    }
}

int CQuantizer::QuantizeAt(CEventList& list, CEventList::const_iterator first,
                           CEventList::const_iterator last, CEventList& moved)
{
    if (m_nGrid < 2)
        return 0;
    const size_t before = moved.size();
    for (auto it = first; it != last;) {
        if (it->second->GetType() != EET_MIDI) {
            ++it;
            continue;
        }
        moved.Insert(it->second, it->first);
        it = list.EraseAt(it);
    }
    int count = 0;
    // The moved list is in old tick order and snapping never reverses two ticks, so the events
    // keep their order; those meeting on one tick follow the entries already there.
    for (auto it = std::next(moved.begin(), std::ptrdiff_t(before)); it != moved.end(); ++it) {
        CMusicEvent* event = it->second;
        const int tick = event->GetTick();
        int snapped = SnapToGrid(tick, m_nGrid);
        if (snapped > tick && !CheckMeasureLimit(snapped))
            snapped -= m_nGrid;
        event->SetTick(snapped);
        list.Insert(event, snapped);
        ++count;
    }
    return count;
}

int CQuantizer::RemoveCollisions(CPart& part, const CEventList& moved)
{
    std::unordered_set<const CMusicEvent*> movedSet;
    long long lastMovedEnd = -1;
    for (const auto& entry : moved) {
        movedSet.insert(entry.second);
        if (const CMidiEvent* note = AsNote(entry.second))
            lastMovedEnd = std::max(lastMovedEnd, NoteEndTick(*note));
    }
    if (lastMovedEnd < 0)
        return 0;

    CEventList& list = part.GetEvents();
    // Per pitch, the kept notes that a later note may still collide with. Kept notes of a pitch
    // never collide with each other unless neither was moved.
    std::unordered_map<int, std::vector<CMidiEvent*>> sounding;
    std::vector<CMidiEvent*> losers;
    for (const auto& entry : list) {
        // Past every moved note's end no note can meet one.
        if (entry.first > lastMovedEnd)
            break;
        CMidiEvent* note = AsNote(entry.second);
        if (!note)
            continue;
        std::vector<CMidiEvent*>& kept = sounding[note->GetA()];
        std::erase_if(kept, [note](const CMidiEvent* other) {
            return other->GetTick() != note->GetTick() && NoteEndTick(*other) <= note->GetTick();
        });
        const bool noteMoved = movedSet.count(note) > 0;
        auto collides = [&](const CMidiEvent* other) {
            return noteMoved || movedSet.count(other) > 0;
        };
        const bool loses = std::any_of(kept.begin(), kept.end(), [&](const CMidiEvent* other) {
            return collides(other) && other->GetLength() > note->GetLength();
        });
        if (loses) {
            losers.push_back(note);
            continue;
        }
        // The note is at least as long as every note it meets; of equal lengths the earlier goes.
        std::erase_if(kept, [&](CMidiEvent* other) {
            if (!collides(other))
                return false;
            losers.push_back(other);
            return true;
        });
        kept.push_back(note);
    }
    for (CMidiEvent* loser : losers)
        m_song.RemoveEvent(loser, &part, false, false, true);
    return int(losers.size());
}
