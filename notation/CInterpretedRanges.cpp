/*
 * Keeps a sorted set of closed tick ranges that have been interpreted, and widens a requested
 * range to bar lines that nothing in the track crosses. The queries rely on the stored ranges
 * being disjoint with a free tick between neighbours, which Add keeps up by merging. WidenToSeams
 * has FindSeams rebuild the bar line marks only when they are stale, so a change of the events or
 * of the song's end must set that flag first.
 */
#include "CInterpretedRanges.h"

#include <algorithm>
#include <iterator>

#include "CAttribute.h"
#include "CAttributeList.h"
#include "CEventList.h"
#include "CMidiEvent.h"
#include "CMidiPart.h"
#include "CPart.h"
#include "CMidiTrack.h"
#include "EventUtils.h"
#include "ScoreTime.h"

namespace {

// The slur mark a note carries: x the serial of the note it starts at, y of the one it ends at.
constexpr int kSlurAttribute = 5;

}  // namespace

void CInterpretedRanges::Clear()
{
    m_ranges.clear();
    m_bSeamsStale = true;
}

bool CInterpretedRanges::Covers(int from, int to) const
{
    // The last range starting at or before from is the only one that can hold it. With 0..1919 and
    // 3840..5759 stored, [100, 2000] is not covered, as 1919 lies before 2000.
    auto it = m_ranges.upper_bound(from);
    return it != m_ranges.begin() && std::prev(it)->second >= to;
}

bool CInterpretedRanges::Meets(int from, int to) const
{
    // Of the ranges starting at or before to, the last one also ends latest, so checking it is
    // enough.
    auto it = m_ranges.upper_bound(to);
    return it != m_ranges.begin() && std::prev(it)->second >= from;
}

std::vector<std::pair<int, int>> CInterpretedRanges::Gaps(int from, int to) const
{
    std::vector<std::pair<int, int>> gaps;
    int at = from;
    auto it = m_ranges.upper_bound(from);
    if (it != m_ranges.begin())
        at = std::max(at, std::prev(it)->second + 1);
    // The first tick not yet accounted for is at. With 0..1919 and 3840..5759 stored, asking for
    // [960, 7679] starts at 1920 and yields 1920..3839 and 5760..7679.
    for (; at <= to; ++it) {
        if (it == m_ranges.end() || it->first > to) {
            gaps.emplace_back(at, to);
            break;
        }
        if (it->first > at)
            gaps.emplace_back(at, it->first - 1);
        at = std::max(at, it->second + 1);
    }
    return gaps;
}

void CInterpretedRanges::Add(int from, int to)
{
    auto it = m_ranges.upper_bound(from);
    if (it != m_ranges.begin()) {
        auto before = std::prev(it);
        // The - 1 also joins a range that ends just before from: adding 1920..3839 to 0..1919 and
        // 3840..5759 leaves the single range 0..5759.
        if (before->second >= from - 1) {
            from = before->first;
            to = std::max(to, before->second);
            it = m_ranges.erase(before);
        }
    }
    while (it != m_ranges.end() && it->first <= to + 1) {
        to = std::max(to, it->second);
        it = m_ranges.erase(it);
    }
    m_ranges.emplace(from, to);
}

std::pair<int, int> CInterpretedRanges::WidenToSeams(const CMidiTrack& track, int songEnd, std::pair<int, int> range)
{
    if (m_bSeamsStale) {
        FindSeams(track, songEnd);
        m_bSeamsStale = false;
    }
    // An index outside the marks counts as a seam, which ends the forward walk after the last
    // marked bar line.
    const auto crossed = [this](int index) { return index >= 0 && size_t(index) < m_crossed.size() && m_crossed[index]; };
    SMeasure first = GetMeasureAt(range.first);
    while (first.index > 0 && crossed(first.index))
        first = GetMeasure(first.index - 1);
    SMeasure last = GetMeasureAt(std::max(range.first, range.second));
    while (crossed(last.index + 1))
        last = GetMeasure(last.index + 1);
    return {first.start, last.Last()};
}

void CInterpretedRanges::FindSeams(const CMidiTrack& track, int songEnd)
{
    const int count = GetMeasureAt(std::max(songEnd - 1, 0)).index + 2;
    // How many spans begin and end crossing each bar line, summed below.
    std::vector<int> starts(size_t(count) + 1, 0);
    // Events come in tick order: the measure of the last one serves most of the next.
    SMeasure measure = GetMeasure(0);
    // Something joins tick first to tick last: every bar line in (first, last] is crossed.
    const auto join = [&](int first, int last) {
        if (last <= first)
            return;
        if (first < measure.start || first >= measure.End())
            measure = GetMeasureAt(first);
        if (last < measure.End())
            return;
        const int from = measure.index + 1;
        const int to = std::min(GetMeasureAt(last).index, count - 1);
        if (from > to)
            return;
        ++starts[from];
        --starts[to + 1];
    };
    // Slurs by their two serials: where the first note stood.
    std::map<std::pair<int, int>, int> slurs;
    for (const auto& entry : track.GetParts()) {
        const CPart* part = entry.second.get();
        if (GetPartClassCode(part) != 2)
            continue;
        for (const auto& [tick, item] : part->GetEvents()) {
            if (item->GetType() != EET_MIDI)
                continue;
            const auto* event = static_cast<const CMidiEvent*>(item);
            switch (event->GetKind()) {
            // With measures of 1920 ticks, a 480-tick note at 1440 ends at 1919 and crosses
            // nothing; tied, it reaches 1920 and crosses the bar line there.
            case MEK_NOTE: {
                // A tied note reaches the note that starts where it ends.
                join(tick, tick + std::max(event->GetLength(), 1) - 1 + (event->IsTied() ? 1 : 0));
                const CAttributeList& attributes = event->GetAttributes();
                if (attributes.IsEmpty())
                    break;
                for (const CAttribute& attribute : attributes) {
                    if (attribute.GetType() != kSlurAttribute)
                        continue;
                    // Both end notes must carry the attribute: the first files its tick under the
                    // pair and the second looks it up, so the first has to be walked earlier.
                    const std::pair<int, int> key{attribute.GetX(), attribute.GetY()};
                    if (key.first == event->GetSerial()) {
                        slurs.emplace(key, tick);
                    } else if (key.second == event->GetSerial()) {
                        if (auto start = slurs.find(key); start != slurs.end())
                            join(start->second, tick);
                    }
                }
                break;
            }
            case MEK_REST:
                join(tick, tick + event->GetLength() - 1);
                break;
            case MEK_CONTROL_CHANGE:
                if (IsSpannedExpression(event)) {
                    const auto [start, last] = GetAttributeSpan(event);
                    join(std::min(tick, start), std::max(tick, last));
                }
                break;
            default:
                break;
            }
        }
    }
    m_crossed.assign(size_t(count), 0);
    int open = 0;
    for (int index = 0; index < count; ++index) {
        open += starts[index];
        m_crossed[index] = open > 0;
    }
}
