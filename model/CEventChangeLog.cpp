#include "CEventChangeLog.h"

#include <algorithm>
#include <tuple>

#include "CEventList.h"
#include "CMusicEvent.h"
#include "SpareVector.h"

CEventChangeLog::CEventChangeLog(std::vector<const CEventList*> lists) : m_pOuter(t_pInnermost)
{
    // A list two parts share is one list.
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    m_lists = std::move(lists);
    // A thousand cost little even where they outnumber the lists' events.
    constexpr size_t kAlwaysNoted = 1024;
    size_t events = 0;
    for (const CEventList* list : m_lists)
        events += list->size();
    m_nMostNoted = kAlwaysNoted + events / 16;
    t_pInnermost = this;
    ++t_nKeeping;
}

CEventChangeLog::~CEventChangeLog()
{
    kiv::GiveSpareVector(std::move(m_moves));
    if (!m_bLost)
        --t_nKeeping;
    // A register on the heap (an edit request's) may close after one opened later.
    if (t_pInnermost == this) {
        t_pInnermost = m_pOuter;
        return;
    }
    for (CEventChangeLog* log = t_pInnermost; log; log = log->m_pOuter) {
        if (log->m_pOuter == this) {
            log->m_pOuter = m_pOuter;
            return;
        }
    }
}

int CEventChangeLog::Watched(const CEventList& list) const
{
    for (size_t i = 0; i < m_lists.size(); ++i) {
        if (m_lists[i] == &list)
            return int(i);
    }
    return -1;
}

void CEventChangeLog::GiveUp()
{
    if (!m_bLost)
        --t_nKeeping;
    m_bLost = true;
    m_events = {};
    m_keys = {};
    kiv::GiveSpareVector(std::move(m_moves));
    m_moves = {};
}

void CEventChangeLog::NoteEvent(const CMusicEvent& event)
{
    if (t_nMuted > 0)
        return;
    for (CEventChangeLog* log = t_pInnermost; log; log = log->m_pOuter) {
        if (log->m_bLost)
            continue;
        // One edit mostly sets several fields of an event in a row.
        if (!log->m_events.empty() && log->m_events.back().first == &event &&
            log->m_events.back().second == event.GetSerial())
            continue;
        if (log->m_events.size() >= log->m_nMostNoted) {
            log->GiveUp();
            continue;
        }
        log->m_events.emplace_back(&event, event.GetSerial());
    }
}

void CEventChangeLog::NoteKey(const CEventList& list, int key)
{
    for (CEventChangeLog* log = t_pInnermost; log; log = log->m_pOuter) {
        const int watched = log->Watched(list);
        if (watched < 0 || log->m_bLost)
            continue;
        if (log->m_keys.size() >= log->m_nMostNoted) {
            log->GiveUp();
            continue;
        }
        log->m_keys.emplace_back(watched, key);
    }
}

void CEventChangeLog::NoteWalk(const CEventList& list, size_t count)
{
    for (CEventChangeLog* log = t_pInnermost; log; log = log->m_pOuter) {
        if (log->Watched(list) < 0 || count == 0)
            continue;
        log->m_bMoved = true;
        if (log->m_bLost)
            continue;
        // A second walk's ranks count what the first one moved: its moves still name ticks.
        if (log->m_moves.empty()) {
            log->m_nKeysBeforeMoves = log->m_keys.size();
            if (log->m_moves.capacity() == 0)
                log->m_moves = kiv::TakeSpareVector<SMove>();
        } else {
            log->m_bMovesLost = true;
        }
        log->m_moves.reserve(log->m_moves.size() + count);
    }
}

void CEventChangeLog::NoteMoved(const CEventList& list, const CMusicEvent& event, int key, int rank, int toKey,
                                int toRank, int toTick)
{
    for (CEventChangeLog* log = t_pInnermost; log; log = log->m_pOuter) {
        const int watched = log->Watched(list);
        if (watched < 0 || log->m_bLost)
            continue;
        if (log->m_moves.empty() || toKey < log->m_nFirstToKey)
            log->m_nFirstToKey = toKey;
        if (log->m_moves.empty() || toKey > log->m_nLastToKey)
            log->m_nLastToKey = toKey;
        log->m_nUnlanded += toRank < 0;
        if (!log->m_moves.empty()) {
            const SMove& last = log->m_moves.back();
            log->m_bMovesOutOfOrder = log->m_bMovesOutOfOrder || std::tie(watched, toKey) < std::tie(last.list, last.toKey);
        }
        log->m_moves.push_back({&event, watched, event.GetSerial(), key, rank, event.GetTick(), toKey, toRank, toTick});
    }
}

void CEventChangeLog::NoteRefiled(const CEventList& list)
{
    for (CEventChangeLog* log = t_pInnermost; log; log = log->m_pOuter) {
        if (log->Watched(list) >= 0)
            log->GiveUp();
    }
}

bool CEventChangeLog::Keys(std::vector<std::vector<int>>& keys) const
{
    // Each move costs a search here, as a noted event does.
    if (m_bLost || m_moves.size() > m_nMostNoted)
        return false;
    keys.assign(m_lists.size(), {});
    for (const auto& [list, key] : m_keys)
        keys[size_t(list)].push_back(key);
    for (const SMove& move : m_moves) {
        keys[size_t(move.list)].push_back(move.key);
        keys[size_t(move.list)].push_back(move.toKey);
    }
    std::vector<std::pair<const CMusicEvent*, int>> events = m_events;
    std::sort(events.begin(), events.end());
    events.erase(std::unique(events.begin(), events.end()), events.end());
    for (const auto& [event, serial] : events) {
        for (size_t i = 0; i < m_lists.size(); ++i) {
            const CEventList& list = *m_lists[i];
            const auto found = list.FindBySerial(serial);
            if (found == list.end())
                continue;
            // Another event of the serial comes first: the noted one may lie anywhere.
            if (found->second != event)
                return false;
            keys[i].push_back(found->first);
        }
    }
    for (std::vector<int>& ticks : keys) {
        std::sort(ticks.begin(), ticks.end());
        ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    }
    return true;
}

namespace {

// The addresses of the moved events, split into their ascending runs: a block's events come
// from the pool's slabs, each of which hands out ascending addresses, so a block of half a
// million events is a few hundred runs whose spans do not overlap. Such runs tell that no
// address repeats and find one without sorting them all, read where the moves hold them; where
// spans overlap, the addresses are copied out and sorted.
class CAddressRuns {
public:
    using SMove = CEventChangeLog::SMove;
    explicit CAddressRuns(const std::vector<SMove>& moves) : m_moves(moves)
    {
        size_t begin = 0;
        for (size_t k = 1; k <= moves.size(); ++k) {
            if (k == moves.size() || !(moves[k - 1].event < moves[k].event)) {
                m_runs.push_back({begin, k});
                begin = k;
            }
        }
        std::sort(m_runs.begin(), m_runs.end(), [&](const SRun& a, const SRun& b) { return First(a) < First(b); });
        for (size_t r = 1; r < m_runs.size(); ++r) {
            if (!(Last(m_runs[r - 1]) < First(m_runs[r]))) {
                std::vector<const CMusicEvent*>& sorted = *m_sorted;
                sorted.reserve(moves.size());
                for (const SMove& move : moves)
                    sorted.push_back(move.event);
                std::sort(sorted.begin(), sorted.end());
                m_bSorted = true;
                break;
            }
        }
    }
    bool Repeats() const { return m_bSorted && std::adjacent_find(m_sorted->begin(), m_sorted->end()) != m_sorted->end(); }
    bool Holds(const CMusicEvent* address) const
    {
        if (m_bSorted)
            return std::binary_search(m_sorted->begin(), m_sorted->end(), address);
        // The last run starting at or below the address is the only one that can hold it.
        auto run = std::upper_bound(m_runs.begin(), m_runs.end(), address,
                                    [&](const CMusicEvent* a, const SRun& r) { return a < First(r); });
        if (run == m_runs.begin())
            return false;
        --run;
        const auto begin = m_moves.begin() + std::ptrdiff_t(run->begin);
        const auto end = m_moves.begin() + std::ptrdiff_t(run->end);
        return std::ranges::binary_search(begin, end, address, {}, &SMove::event);
    }

private:
    struct SRun {
        size_t begin, end;
    };
    const CMusicEvent* First(const SRun& r) const { return m_moves[r.begin].event; }
    const CMusicEvent* Last(const SRun& r) const { return m_moves[r.end - 1].event; }

    const std::vector<SMove>& m_moves;
    std::vector<SRun> m_runs;
    kiv::CSpareVector<const CMusicEvent*> m_sorted;
    bool m_bSorted = false;
};

}  // namespace

const std::vector<CEventChangeLog::SMove>* CEventChangeLog::Moves() const
{
    if (m_bLost || m_bMovesLost)
        return nullptr;
    const CAddressRuns runs(m_moves);
    if (runs.Repeats())
        return nullptr;
    // A moved event whose fields changed otherwise.
    for (const auto& [event, serial] : m_events) {
        if (runs.Holds(event))
            return nullptr;
    }
    // A tick touched before the walk: the ranks there are not those the edit began with.
    std::vector<std::pair<int, int>> before(m_keys.begin(), m_keys.begin() + std::ptrdiff_t(m_nKeysBeforeMoves));
    std::sort(before.begin(), before.end());
    // Mostly none (a push files its new event after its walk): the moves are then not read again.
    if (!before.empty()) {
        for (const SMove& move : m_moves) {
            if (std::binary_search(before.begin(), before.end(), std::pair(move.list, move.key)))
                return nullptr;
        }
    }
    return &m_moves;
}

bool CEventChangeLog::LandingsHold() const
{
    if (m_bLost || m_bMovesLost || m_moves.empty() || m_nUnlanded > 0)
        return false;
    // The ticks noted since the walk (the walk that tells landings notes none itself); mostly
    // none, or the tick of the event a push made room for, outside the ticks the moves took.
    std::vector<std::pair<int, int>> since;
    for (auto key = m_keys.begin() + std::ptrdiff_t(m_nKeysBeforeMoves); key != m_keys.end(); ++key) {
        if (key->second >= m_nFirstToKey && key->second <= m_nLastToKey)
            since.push_back(*key);
    }
    if (since.empty())
        return true;
    std::sort(since.begin(), since.end());
    return std::none_of(m_moves.begin(), m_moves.end(), [&](const SMove& move) {
        return std::binary_search(since.begin(), since.end(), std::pair(move.list, move.toKey));
    });
}

bool CEventChangeLog::MovesWithin(int from, int to) const
{
    return !m_bLost && std::all_of(m_moves.begin(), m_moves.end(), [&](const SMove& move) {
        return move.key >= from && move.key <= to && move.toKey >= from && move.toKey <= to;
    });
}
