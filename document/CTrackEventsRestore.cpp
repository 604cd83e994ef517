#include "CTrackEventsRestore.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <tuple>

#include "CArchive.h"
#include "CException.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "EventListWalk.h"

struct CTrackEventsRestore::SPlaced {
    std::int32_t part, key, rank;
    std::unique_ptr<CMusicEvent> event;
};

namespace {

const auto kStandingKey = [](const CMovedEvents::SEvent& m) { return std::tie(m.part, m.fromKey, m.fromRank); };
const auto kGoingKey = [](const CMovedEvents::SEvent& m) { return std::tie(m.part, m.toKey, m.toRank); };

}  // namespace

CTrackEventsRestore::CTrackEventsRestore(CMidiTrack& track) : m_track(track), m_filed{INT_MAX, INT_MIN}
{
    for (const auto& entry : track.GetParts())
        m_parts.push_back(entry.second.get());
}

CTrackEventsRestore::~CTrackEventsRestore() = default;

void CTrackEventsRestore::Read(CArchive& ar, bool withMoves)
{
    std::int32_t partCount = 0, count = 0;
    ar >> partCount;
    if (partCount != std::int32_t(m_parts.size()))
        ThrowFormatError();
    m_ranges.resize(m_parts.size());
    for (auto& range : m_ranges) {
        ar.ReadExact(range.data(), range.size());
        // Refused here, before anything changes, rather than half-way through the parts.
        CFieldReader fields(range.data());
        CPosLength().GetFields(fields);
    }
    ar >> count;
    ar.CheckCount(count, sizeof(std::int32_t));
    m_serials.assign(size_t(count), 0);
    for (std::int32_t& serial : m_serials)
        ar >> serial;
    if (!std::is_sorted(m_serials.begin(), m_serials.end()))
        ThrowFormatError();
    ar >> count;
    ar.CheckCount(count, 4 * sizeof(std::int32_t));
    m_placed.reserve(size_t(count));
    const EEventType type = m_track.GetPartEventType();
    for (std::int32_t i = 0; i < count; ++i) {
        SPlaced p{};
        std::int32_t eventType = 0;
        ar >> p.part >> p.key >> p.rank >> eventType;
        if (p.part < 0 || p.part >= partCount || p.rank < 0 || eventType != type)
            ThrowFormatError();
        p.event.reset(m_parts[size_t(p.part)]->CreateEvent());
        p.event->Load(ar);
        // Every event put back is one the other side's is taken out for.
        if (!std::binary_search(m_serials.begin(), m_serials.end(), p.event->GetSerial()))
            ThrowFormatError();
        m_placed.push_back(std::move(p));
    }
    // The moves in the order of where they stand and of where they go: a pushed block's own order
    // both ways, so mostly no sort at all. The pass that checks them tells whether they are.
    bool standingSorted = true, goingSorted = true;
    if (withMoves)
        ReadMoves(ar, standingSorted, goingSorted);
    // The body is all the file holds after its header: bytes left over mean a file that is not the
    // one that was written.
    if (ar.BytesLeft() != 0)
        ThrowFormatError();
    std::stable_sort(m_placed.begin(), m_placed.end(), [](const SPlaced& x, const SPlaced& y) {
        return std::tie(x.part, x.key, x.rank) < std::tie(y.part, y.key, y.rank);
    });
    OrderMoves(standingSorted, goingSorted);
}

void CTrackEventsRestore::ReadMoves(CArchive& ar, bool& standingSorted, bool& goingSorted)
{
    std::vector<CMovedEvents::SEvent>& moves = *m_moves;
    CMovedEvents::Read(ar, moves);
    for (size_t k = 0; k < moves.size(); ++k) {
        const CMovedEvents::SEvent& m = moves[k];
        // A moved event is neither taken out nor made anew.
        if (m.part < 0 || size_t(m.part) >= m_parts.size() || m.fromRank < 0 || m.toRank < 0 ||
            !IsTickDistance(m.toTick) || std::binary_search(m_serials.begin(), m_serials.end(), m.serial))
            ThrowFormatError();
        if (k > 0) {
            standingSorted = standingSorted && !(kStandingKey(m) < kStandingKey(moves[k - 1]));
            goingSorted = goingSorted && !(kGoingKey(m) < kGoingKey(moves[k - 1]));
        }
    }
}

void CTrackEventsRestore::OrderMoves(bool standingSorted, bool goingSorted)
{
    const std::vector<CMovedEvents::SEvent>& moves = *m_moves;
    const auto inOrder = [&](size_t half, bool sorted, auto key) -> const size_t* {
        if (sorted)
            return nullptr;
        // Both orders, where both are needed, one after the other in one vector.
        m_orders->resize(2 * moves.size());
        size_t* order = m_orders->data() + half * moves.size();
        for (size_t k = 0; k < moves.size(); ++k)
            order[k] = k;
        std::stable_sort(order, order + moves.size(),
                         [&](size_t a, size_t b) { return key(moves[a]) < key(moves[b]); });
        return order;
    };
    m_pStandingOrder = inOrder(0, standingSorted, kStandingKey);
    m_pGoingOrder = inOrder(1, goingSorted, kGoingKey);
}

bool CTrackEventsRestore::IsLoneBlock() const
{
    const std::vector<CMovedEvents::SEvent>& moves = *m_moves;
    return !moves.empty() && !m_pStandingOrder && !m_pGoingOrder && moves.front().part == moves.back().part &&
           std::none_of(m_placed.begin(), m_placed.end(),
                        [&](const SPlaced& p) { return p.part == moves.front().part; });
}

void CTrackEventsRestore::Apply()
{
    m_bLoneBlock = IsLoneBlock();
    if (m_bLoneBlock)
        FindBlock();
    else
        FindEachMoved();
    for (const SPlaced& p : m_placed) {
        File(p.key);
        File(p.event->GetTick());
    }
    FindGoners();
    if (!m_bGonersLater)
        TakeOutGoners();
    m_places->reserve((m_bLoneBlock ? 0 : m_moves->size()) + m_placed.size());
    for (int part = 0; part < int(m_parts.size()); ++part) {
        if (m_bLoneBlock && part == m_moves->front().part)
            FileBlock(part);
        else
            FileMerged(part);
    }
    if (m_bGonersLater)
        TakeOutGoners();
    for (size_t part = 0; part < m_parts.size(); ++part) {
        CFieldReader fields(m_ranges[part].data());
        m_parts[part]->GetFields(fields);
    }
}

void CTrackEventsRestore::FindBlock()
{
    const std::vector<CMovedEvents::SEvent>& moves = *m_moves;
    m_block->reserve(moves.size());
    const CEventList& list = m_parts[size_t(moves.front().part)]->GetEvents();
    // The walk notes every entry it passes from before the first key the filing touches, so that
    // the filing goes on from it rather than walking the block again.
    auto at = list.lower_bound(std::min(moves.front().fromKey, moves.front().toKey));
    if (at != list.begin())
        at = list.lower_bound(std::prev(at)->first);
    for (const CMovedEvents::SEvent& m : moves) {
        for (;; ++at) {
            if (at == list.end() || at->first > m.fromKey)
                ThrowFormatError();
            if (at->first == m.fromKey && m_noted.RankOf(at) == m.fromRank)
                break;
            m_noted.Note(at, false);
        }
        const auto entry = at++;
        if (entry->second->GetSerial() != m.serial)
            ThrowFormatError();
        m_noted.Note(entry, true);
        m_block->push_back({m.toKey, m.toRank, nullptr, entry, m.toTick});
        NoteMoved(m, entry);
    }
}

void CTrackEventsRestore::FindEachMoved()
{
    const std::vector<CMovedEvents::SEvent>& moves = *m_moves;
    m_entries->resize(moves.size());
    const CEventList* walked = nullptr;
    CEventList::const_iterator at;
    for (size_t n = 0; n < moves.size(); ++n) {
        const size_t k = StandingAt(n);
        const CMovedEvents::SEvent& m = moves[k];
        const CEventList& list = m_parts[size_t(m.part)]->GetEvents();
        if (&list != walked) {
            walked = &list;
            at = list.lower_bound(m.fromKey);
        }
        at = StepToKey(list, at, m.fromKey);
        auto entry = at;
        for (int r = 0; r < m.fromRank && entry != list.end() && entry->first == m.fromKey; ++r)
            ++entry;
        if (entry == list.end() || entry->first != m.fromKey || entry->second->GetSerial() != m.serial)
            ThrowFormatError();
        (*m_entries)[k] = entry;
        NoteMoved(m, entry);
    }
}

void CTrackEventsRestore::NoteMoved(const CMovedEvents::SEvent& m, CEventList::const_iterator entry)
{
    File(entry->second->GetTick());
    File(m.fromKey);
    File(m.toKey);
    File(m.toTick);
}

void CTrackEventsRestore::FindGoners()
{
    // Where the block's walk is handed on they go only after the filing, which passes them as it
    // passes the other entries (taken out first, one the walk noted would be gone from under it).
    // That gives the order taking them out first does where each is the last entry under its key
    // (a note Enter placed after its tick's others): the places' ranks then all fall before it.
    m_bGonersLater = m_bLoneBlock;
    for (std::int32_t serial : m_serials) {
        CEventList::const_iterator node;
        CPart* part = nullptr;
        if (m_track.FindEventNodeBySerial(serial, node, part)) {
            File(node->first);
            File(node->second->GetTick());
            m_goners.emplace_back(part, node);
            const auto next = std::next(node);
            m_bGonersLater = m_bGonersLater && (next == part->GetEvents().end() || next->first != node->first);
        }
    }
}

void CTrackEventsRestore::TakeOutGoners()
{
    // Taken out after the filing, each kept its node through it.
    for (const auto& [part, node] : m_goners)
        part->GetEvents().EraseAt(node);
}

void CTrackEventsRestore::FileBlock(int part)
{
    // No other event goes into the block's part.
    m_parts[size_t(part)]->GetEvents().FileAtPlaces(*m_block, m_bGonersLater ? &m_noted : nullptr);
}

void CTrackEventsRestore::FileMerged(int part)
{
    // The events made anew and those moved, merged in filing order: each goes in at its place
    // among those of its tick, the events before it there being in already.
    const std::vector<CMovedEvents::SEvent>& moves = *m_moves;
    std::vector<CEventList::SPlace>& places = *m_places;
    places.clear();
    const auto nextMove = [&]() -> const CMovedEvents::SEvent* {
        return m_nextMoved < moves.size() && moves[GoingAt(m_nextMoved)].part == part ? &moves[GoingAt(m_nextMoved)]
                                                                                      : nullptr;
    };
    const auto placedHere = [&] { return m_nextPlaced < m_placed.size() && m_placed[m_nextPlaced].part == part; };
    while (placedHere() || nextMove()) {
        const CMovedEvents::SEvent* m = nextMove();
        if (m && (!placedHere() || std::tie(m->toKey, m->toRank) <
                                       std::tie(m_placed[m_nextPlaced].key, m_placed[m_nextPlaced].rank))) {
            places.push_back({m->toKey, m->toRank, nullptr, (*m_entries)[GoingAt(m_nextMoved++)], m->toTick});
            continue;
        }
        SPlaced& placed = m_placed[m_nextPlaced++];
        CMusicEvent* event = placed.event.release();
        if (auto* midi = dynamic_cast<CMidiEvent*>(event))
            midi->SetTrack(&m_track, true);
        places.push_back({placed.key, placed.rank, event, {}, 0});
    }
    if (places.empty())
        return;
    m_parts[size_t(part)]->GetEvents().FileAtPlaces(places);
}

void CTrackEventsRestore::File(int key)
{
    m_filed.from = std::min(m_filed.from, key);
    m_filed.to = std::max(m_filed.to, key);
}
