/*
 * Turns repeat marks into a table of jumps and plays through it by counting passes. Build makes
 * the entries in list order, which is tick order, and Step relies on that to let the earliest mark
 * fire. LandOn handles endings at the tick a jump arrives on, which Step would not see. The
 * segment walk drives the same Step and the same counters, so one table serves either live
 * stepping or a walk at a time. Jumps reset no counter: a repeat used up before a da capo is not
 * taken again.
 */
#include "CPlayOrder.h"

#include <algorithm>

#include "CPos.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CSong.h"

namespace {

// The cast is unchecked, so the marks list must hold repeat events only.
const CRepeatEvent& Mark(const CEventList::value_type& entry)
{
    return static_cast<const CRepeatEvent&>(*entry.second);
}

}  // namespace

void CPlayOrder::Build(const CSong& song)
{
    if (const CRepeatTrack* track = song.GetRepeatTrack())
        Build(*track, song.GetSongEnd());
}

void CPlayOrder::Build(const CRepeatTrack& track, int songEnd)
{
    m_entries.clear();
    // Ticks of a song lie below the open end; so does its end, which keeps the walk's arithmetic
    // (one past the end, output counts) inside int.
    m_nSongEnd = std::clamp(songEnd, 0, g_nOpenEndTick);
    m_nWalkTick = -1;
    const CEventList& marks = track.GetMarks();
    int repeatStart = -1;  // tick of the last repeat start met in list order
    for (const auto& item : marks) {
        const CRepeatEvent& mark = Mark(item);
        const int tick = item.first;
        SPlayOrderEntry entry{mark.GetMarkType(), 0,    tick, 0, mark.GetNumber(), 0,
                              true,               false, -1};
        bool make = false;
        switch (mark.GetMarkType()) {
        case RMT_REPEAT_START:
            repeatStart = tick;
            break;
        case RMT_REPEAT_END: {
            // With no repeat start before it, the repeat goes back to tick 0.
            entry.target = std::max(repeatStart, 0);
            entry.reenable = true;
            entry.serial = mark.GetSerial();
            // A plain repeat end over endings repeats once for every ending before it.
            if (entry.limit < 2) {
                // Counts the endings from the target up to this mark, both included. With endings
                // at 1920 and 2880 and a repeat end at 2879, only the first counts, so the limit
                // is 1.
                int endings = 0;
                for (const auto& other : marks)
                    if (other.first >= entry.target && other.first <= tick &&
                        Mark(other).IsType(RMT_ANY_ENDING))
                        ++endings;
                if (endings > 0)
                    entry.limit = endings;
            }
            make = true;
            break;
        }
        case RMT_DAL_SEGNO:
        case RMT_TO_CODA: {
            const int pairType = mark.GetMarkType() == RMT_DAL_SEGNO ? RMT_SEGNO : RMT_CODA;
            // The first mark of the pair type with the same number is the target; without one,
            // make stays false and the mark gets no entry.
            for (const auto& other : marks)
                if (Mark(other).GetMarkType() == pairType &&
                    Mark(other).GetNumber() == mark.GetNumber()) {
                    entry.target = other.first;
                    make = true;
                    break;
                }
            entry.limit = 1;
            entry.serial = mark.GetSerial();
            entry.reenable = mark.GetMarkType() == RMT_DAL_SEGNO;
            // A to coda starts disabled, so the first time through plays past it; Step enables it
            // when a later dal segno or da capo fires.
            entry.enabled = mark.GetMarkType() == RMT_DAL_SEGNO;
            break;
        }
        case RMT_DA_CAPO:
            entry.target = 0;
            entry.limit = 1;
            entry.reenable = true;
            entry.serial = mark.GetSerial();
            make = true;
            break;
        case RMT_FINE:
            entry.target = m_nSongEnd;
            entry.enabled = false;
            entry.serial = mark.GetSerial();
            make = true;
            break;
        default:
            if (!mark.IsType(RMT_ANY_ENDING))
                break;
            // Several endings at one tick make one entry: the highest of them says on how many
            // passes the passage is played.
            if (std::any_of(m_entries.begin(), m_entries.end(), [tick](const SPlayOrderEntry& e) {
                    return e.type == RMT_ANY_ENDING && e.tick == tick;
                }))
                break;
            {
                const CRepeatEvent* representative = &mark;
                int count = 0;
                for (auto it = marks.lower_bound(tick); it != marks.end() && it->first == tick; ++it)
                    if (Mark(*it).IsType(RMT_ANY_ENDING)) {
                        ++count;
                        if (Mark(*it).GetMarkType() > representative->GetMarkType())
                            representative = &Mark(*it);
                    }
                // A lone ending is played on one pass. Where several share the tick, a highest
                // type two above RMT_FIRST_ENDING gives 3 passes.
                entry.limit = count > 1 ? representative->GetMarkType() - (RMT_FIRST_ENDING - 1) : 1;
                entry.serial = representative->GetSerial();
                // A used-up ending jumps to the next later one. The last ending has none, so it
                // makes no entry and is simply played.
                for (auto it = marks.upper_bound(tick); it != marks.end(); ++it)
                    if (Mark(*it).IsType(RMT_ANY_ENDING)) {
                        entry.target = it->first;
                        make = true;
                        break;
                    }
            }
            entry.type = RMT_ANY_ENDING;
            entry.enabled = false;
            break;
        }
        if (make) {
            entry.index = int(m_entries.size());
            m_entries.push_back(entry);
        }
    }
}

void CPlayOrder::ResetPasses()
{
    for (SPlayOrderEntry& entry : m_entries) {
        entry.passes = 0;
        if (entry.type == RMT_TO_CODA || entry.type == RMT_FINE)
            entry.enabled = false;
    }
}

// Step looks only at ticks after the previous one, so an ending exactly where a jump lands must be
// counted here or its pass would be lost.
int CPlayOrder::LandOn(int tick)
{
    for (;;) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [tick](const SPlayOrderEntry& e) {
            return e.type == RMT_ANY_ENDING && e.tick == tick;
        });
        if (it == m_entries.end() || ++it->passes <= it->limit)
            return tick;
        tick = it->target;  // always a later ending, so the chain ends
    }
}

int CPlayOrder::NextPlayTick(int newTick, int prevTick)
{
    return Step(newTick, prevTick, nullptr);
}

int CPlayOrder::Step(int newTick, int prevTick, const SPlayOrderEntry** fired)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->tick <= prevTick || it->tick > newTick)
            continue;
        if (it->type == RMT_ANY_ENDING) {
            // An ending counts each crossing and fires only once its passes are used up, the
            // reverse of the other entries, which fire until their limit.
            if (++it->passes <= it->limit)
                continue;
        } else {
            if (!it->enabled || it->passes >= it->limit)
                continue;
            ++it->passes;
            // Only marks earlier in the table than this jump are enabled, so a to coda or fine
            // behind it stays off.
            if (it->reenable && (it->type == RMT_DAL_SEGNO || it->type == RMT_DA_CAPO))
                for (auto before = m_entries.begin(); before != it; ++before)
                    if (before->type == RMT_TO_CODA || before->type == RMT_FINE)
                        before->enabled = true;
        }
        if (fired)
            *fired = &*it;
        return LandOn(it->target);
    }
    return newTick;
}

void CPlayOrder::BeginSegments()
{
    // Must come before LandOn, which already counts a pass for an ending at tick 0.
    ResetPasses();
    m_nWalkOutput = 0;
    m_nWalkTick = LandOn(0);
}

// Example: an ending at 1920 with limit 1, a repeat end at 2879 back to 0, and a last ending at
// 2880. The segments are 0 to 2880 at output 0, 0 to 1920 at output 2880, and 2880 to the song end
// at output 4800.
bool CPlayOrder::NextSegment(SPlaySegment& out)
{
    if (m_nWalkTick < 0 || m_nWalkTick >= m_nSongEnd)
        return false;
    const int start = m_nWalkTick;
    int pos = start;
    int end = m_nSongEnd;
    m_nWalkTick = -1;
    // Step from mark tick to mark tick: each step crosses the entries of one tick only, so the
    // counters move as they would under a play position that moves tick by tick.
    for (;;) {
        // One past the song end means no mark is left, so a mark on the song end itself is still
        // crossed.
        int next = m_nSongEnd + 1;
        for (const SPlayOrderEntry& entry : m_entries)
            if (entry.tick > pos && entry.tick < next)
                next = entry.tick;
        if (next > m_nSongEnd)
            break;
        const SPlayOrderEntry* fired = nullptr;
        const int target = Step(next, pos, &fired);
        if (fired) {
            // An ending that fires is skipped from its own tick on, while other marks still sound
            // their tick: a repeat end at 1919 closes the segment at 1920.
            end = std::min(fired->type == RMT_ANY_ENDING ? next : next + 1, m_nSongEnd);
            m_nWalkTick = std::max(target, 0);
            break;
        }
        pos = next;
    }
    // Comparing with the room left, instead of adding first, keeps the output count from
    // overflowing.
    if (end - start > g_nOpenEndTick - m_nWalkOutput) {
        m_nWalkTick = -1;
        return false;
    }
    out = {start, end, m_nWalkOutput};
    m_nWalkOutput += end - start;
    return true;
}
