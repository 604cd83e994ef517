#include "CEventList.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <typeinfo>

#include "CArchive.h"
#include "CBeatEvent.h"
#include "CEventChangeLog.h"
#include "EventListWalk.h"
#include "SpareVector.h"
#include "CKeySigEvent.h"
#include "CMidiEvent.h"
#include "CRepeatEvent.h"
#include "CTempoEvent.h"
#include "CVolumeEvent.h"

namespace {
// The type tag and the smallest event record (a tempo change: the event header and two int32);
// a stored count is checked against it before anything is read.
constexpr ULONGLONG kMinEntryBytes = 4 + CMusicEvent::kStoredBytes + 8;
constexpr std::int32_t kBatchedListSize = 256;

// The lines of an event (as many as a MIDI event has, most of a song's), asked for ahead of
// their use.
void PrefetchEvent(const CMusicEvent* event)
{
    const char* at = reinterpret_cast<const char*>(event);
    for (size_t line = 0; line < sizeof(CMidiEvent); line += 64)
        __builtin_prefetch(at + line);
}

CMusicEvent* CreateEvent(std::int32_t type)
{
    switch (type) {
    case EET_MIDI: return new CMidiEvent(CMusicEvent::ToBeLoaded{});
    case EET_TEMPO: return new CTempoEvent;
    case EET_BEAT: return new CBeatEvent;
    case EET_KEYSIG: return new CKeySigEvent;
    case EET_VOLUME: return new CVolumeEvent;
    case EET_REPEAT: return new CRepeatEvent;
    default:
        // The record has no length, so nothing after an unknown tag can be read.
        ThrowFormatError();
    }
}
}  // namespace

// A stored list comes back in its order, and filing its records one by one into the tree was
// a third of a song's load: each insert rebalances the tree from the new node up. The stored
// count tells the shape of a balanced tree beforehand, and records in tick order (every stored
// list, save a damaged or hand-made one) take their places in it as they come, linked while
// they are still in the cache: each subtree's root is the middle entry of its range, so the
// empty places below the tree lie at two depths at most; the nodes above the deeper of them
// are black and those on it red, which gives every path the same count of black nodes and no
// red node a red child. Equal ticks stay in the order they came. A run cut short (a damaged
// record, a record out of order, a count above the records) is built again in one pass from
// the entries it holds, in the shape of their count. The tree is the standard library's own
// (GNU's): its nodes and head are public structures of that library, and the asserts below tie
// this code to their layout; another library files each record the usual way.
#if defined(__GLIBCXX__)
class CEventList::SortedRun {
public:
    // count: the entries the stored list holds.
    SortedRun(CEventList& list, size_t count) : m_list(list), m_count(count)
    {
        if (count == 0)
            return;
        m_redDepth = RedDepth(count);
        Push(0, count, 0);
        Descend();
    }
    // Files the run into the list, also when the load ends by an exception.
    ~SortedRun() { Close(); }
    SortedRun(const SortedRun&) = delete;
    SortedRun& operator=(const SortedRun&) = delete;

    // Whether an entry at the tick may join the run: the run is open and the tick is not below
    // the last one's.
    bool Takes(int tick) const
    {
        return m_open && m_taken < m_count && (m_taken == 0 || tick >= m_lastTick);
    }
    // Puts the entry in its place; the list takes the event's first reference once the node is
    // allocated (a failure there leaves the event to the caller).
    void Append(CMusicEvent* event, int tick)
    {
        Node* node = kiv::PoolAllocator<Node>().allocate(1);
        ::new (node) Node;
        ::new (node->_M_valptr()) value_type(tick, event);
        if (!m_list.m_bReferenceOnly)
            event->AddFirstRef();
        if (m_taken == 0)
            m_first = node;
        m_last = node;
        m_lastTick = tick;
        ++m_taken;
        // The entry is the root of the range on top, whose left part is complete.
        Frame& frame = m_frames[m_top - 1];
        frame.node = node;
        node->_M_left = frame.left;
        if (frame.left)
            frame.left->_M_parent = node;
        node->_M_color = frame.depth < m_redDepth ? std::_S_black : std::_S_red;
        node->_M_right = nullptr;
        if (frame.middle + 1 < frame.last) {
            Push(frame.middle + 1, frame.last, frame.depth + 1);
            Descend();
        } else {
            Complete(node);
        }
    }
    // Files the run into the list; entries filed later go the usual way.
    void Close()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_taken == 0)
            return;
        std::_Rb_tree_node_base* root = m_root;
        if (m_taken < m_count)
            root = Rebuild();
        auto* head = const_cast<std::_Rb_tree_node_base*>(m_list.Base::cend()._M_node);
        root->_M_parent = head;
        head->_M_parent = root;
        head->_M_left = m_first;
        head->_M_right = m_last;
        reinterpret_cast<std::_Rb_tree_header*>(head)->_M_node_count = m_taken;
    }

private:
    using Node = std::_Rb_tree_node<value_type>;
    using NodeBase = std::_Rb_tree_node_base;
    static_assert(std::is_standard_layout_v<std::_Rb_tree_header>
                      && offsetof(std::_Rb_tree_header, _M_header) == 0,
                  "the tree's count follows its head");
    static_assert(std::is_same_v<Base::iterator, std::_Rb_tree_iterator<value_type>>,
                  "the list is GNU's red-black tree");

    // A range of entries [first, last) whose subtree is being filled, its root the middle entry.
    struct Frame {
        size_t first;
        size_t middle;
        size_t last;
        int depth;
        NodeBase* node;  // the root once it came
        NodeBase* left;  // the left part's root once that part is complete
    };

    // floor(log2(count + 1)): the depth of the shallowest empty place below the tree.
    static int RedDepth(size_t count)
    {
        int depth = 0;
        for (size_t n = count + 1; n > 1; n >>= 1)
            ++depth;
        return depth;
    }

    void Push(size_t first, size_t last, int depth)
    {
        m_frames[m_top++] = {first, first + (last - first) / 2, last, depth, nullptr, nullptr};
    }
    // Down the left parts to the range whose root is the next entry.
    void Descend()
    {
        for (Frame* frame = &m_frames[m_top - 1]; frame->middle > frame->first;
             frame = &m_frames[m_top - 1])
            Push(frame->first, frame->middle, frame->depth + 1);
    }
    // The subtree on top is complete: it becomes the left part of the range below, or its right
    // part, which completes that range in turn.
    void Complete(NodeBase* root)
    {
        --m_top;
        while (m_top > 0) {
            Frame& below = m_frames[m_top - 1];
            if (!below.node) {
                below.left = root;
                return;
            }
            below.node->_M_right = root;
            root->_M_parent = below.node;
            root = below.node;
            --m_top;
        }
        m_root = root;
    }

    static void CollectInOrder(NodeBase* root, std::vector<NodeBase*>& out)
    {
        if (!root)
            return;
        CollectInOrder(root->_M_left, out);
        out.push_back(root);
        CollectInOrder(root->_M_right, out);
    }
    // The tree of the entries that came, for a run cut short. Each range below holds the entries
    // of the ranges above it: a range whose root came has its left part complete and its right
    // part in the ranges above; one whose root did not come has its left part above, or complete
    // when it is the top one.
    NodeBase* Rebuild()
    {
        std::vector<NodeBase*> entries;
        entries.reserve(m_taken);
        for (size_t i = 0; i < m_top; ++i) {
            CollectInOrder(m_frames[i].left, entries);
            if (m_frames[i].node)
                entries.push_back(m_frames[i].node);
        }
        return Build(entries, 0, entries.size(), 0, RedDepth(entries.size()));
    }
    static NodeBase* Build(const std::vector<NodeBase*>& entries, size_t first, size_t last,
                           int depth, int redDepth)
    {
        if (first == last)
            return nullptr;
        const size_t middle = first + (last - first) / 2;
        NodeBase* node = entries[middle];
        node->_M_color = depth < redDepth ? std::_S_black : std::_S_red;
        node->_M_left = Build(entries, first, middle, depth + 1, redDepth);
        if (node->_M_left)
            node->_M_left->_M_parent = node;
        node->_M_right = Build(entries, middle + 1, last, depth + 1, redDepth);
        if (node->_M_right)
            node->_M_right->_M_parent = node;
        return node;
    }

    CEventList& m_list;
    const size_t m_count;
    size_t m_taken = 0;
    int m_redDepth = 0;
    // The ranges being filled, from the whole list down: one a level of the tree, some twenty
    // for a million entries.
    std::array<Frame, 64> m_frames;
    size_t m_top = 0;
    NodeBase* m_root = nullptr;
    Node* m_first = nullptr;
    Node* m_last = nullptr;
    int m_lastTick = 0;
    bool m_open = true;
};
#else
class CEventList::SortedRun {
public:
    SortedRun(CEventList&, size_t) {}
    bool Takes(int) const { return false; }
    void Append(CMusicEvent*, int) {}
    void Close() {}
};
#endif

std::uint64_t CEventList::NewChangeBase()
{
    // Lists are made on any thread (a recording's, a load's).
    static std::atomic<std::uint64_t> s_nextBase{0};
    return s_nextBase.fetch_add(std::uint64_t(1) << 32, std::memory_order_relaxed);
}

CEventList::~CEventList()
{
    RemoveAll();
}

CEventList::const_iterator CEventList::Insert(CMusicEvent* event, int tick)
{
    if (!m_bReferenceOnly)
        event->AddRef();
    return File(event, tick);
}

CEventList::const_iterator CEventList::InsertNew(CMusicEvent* event, int tick)
{
    if (!m_bReferenceOnly)
        event->AddFirstRef();
    return File(event, tick);
}

CEventList::const_iterator CEventList::File(CMusicEvent* event, int tick)
{
    ++m_nChanges;
    // A hint at the end files an event that starts at or after the last one in constant time
    // (loading and recording arrive in tick order); either way it lands after its equals.
    const_iterator pos = Base::insert(Base::cend(), {tick, event});
    if (m_pSerialIndex)
        m_pSerialIndex->Insert(event->GetSerial(), pos);
    if (CEventChangeLog::AnyOpen())
        CEventChangeLog::NoteKey(*this, tick);
    return pos;
}

CEventList::const_iterator CEventList::InsertBefore(const_iterator pos, CMusicEvent* event, int tick)
{
    ++m_nChanges;
    if (!m_bReferenceOnly)
        event->AddRef();
    const_iterator at = Base::insert(pos, {tick, event});
    if (m_pSerialIndex)
        m_pSerialIndex->Insert(event->GetSerial(), at);
    if (CEventChangeLog::AnyOpen())
        CEventChangeLog::NoteKey(*this, tick);
    return at;
}

void CEventList::Reorder(const std::vector<value_type>& order)
{
    ++m_nChanges;
    if (CEventChangeLog::AnyOpen())
        CEventChangeLog::NoteRefiled(*this);
    m_pSerialIndex.reset();
    // The entries go without releasing and come back without taking: each event keeps the one
    // reference the list holds. In ascending order every entry goes to the end, where the hint
    // files it in constant time.
    Base::clear();
    for (const value_type& entry : order)
        Base::insert(Base::cend(), entry);
}

void CEventList::Unindex(const_iterator pos)
{
    // Not there: the serial changed while the list held the event, so the index cannot be
    // trusted.
    if (!m_pSerialIndex->Erase(pos->second->GetSerial(), pos))
        m_pSerialIndex.reset();
}

CEventList::const_iterator CEventList::FindBySerial(int serial) const
{
    if (!m_pSerialIndex) {
        m_pSerialIndex = std::make_unique<SerialIndex>(size());
        m_pSerialIndex->InsertAll(begin(), end(), size(),
                                  [](const_iterator it) { return it->second->GetSerial(); });
    }
    const_iterator found = end();
    bool stale = false;
    m_pSerialIndex->ForEach(serial, [&](const_iterator candidate) {
        if (candidate->second->GetSerial() != serial) {
            stale = true;
            return false;
        }
        // Several entries with one serial (pasted copies): the first in list order.
        if (found == end() || candidate->first < found->first)
            found = candidate;
        else if (candidate->first == found->first) {
            // Equal ticks: the candidate comes first unless it lies after the one found so far.
            auto walk = std::next(found);
            while (walk != end() && walk->first == found->first && walk != candidate)
                ++walk;
            if (walk == end() || walk != candidate)
                found = candidate;
        }
        return true;
    });
    if (stale) {
        // A held event was renumbered: rebuild once from the list as it is.
        m_pSerialIndex.reset();
        return FindBySerial(serial);
    }
    return found;
}

CEventList::const_iterator CEventList::Erase(const_iterator first, const_iterator last)
{
    ++m_nChanges;
    if (CEventChangeLog::AnyOpen()) {
        for (auto it = first; it != last; ++it)
            CEventChangeLog::NoteKey(*this, it->first);
    }
    if (m_pSerialIndex && first == begin() && last == end()) {
        // Emptying the list (closing a song) need not take out its entries one by one.
        m_pSerialIndex->Clear();
    } else {
        for (auto it = first; it != last && m_pSerialIndex; ++it)
            Unindex(it);
    }
    if (!m_bReferenceOnly) {
        for (auto it = first; it != last; ++it)
            it->second->Release();
    }
    return Base::erase(first, last);
}

std::pair<int, int> CEventList::GetTickRange() const
{
    if (empty())
        return {0, 0};
    const CMusicEvent* last = Base::crbegin()->second;
    return {Base::cbegin()->second->GetTick(),
            last->GetTick() + std::max(last->GetLength(), 1) - 1};
}

bool CEventList::GetEventsInRange(CEventList& destination, std::pair<int, int> range) const
{
    bool added = false;
    for (auto it = lower_bound(range.first), stop = upper_bound(range.second); it != stop; ++it) {
        destination.Insert(it->second, it->first);
        added = true;
    }
    return added;
}

void CEventList::MoveStartTo(int tick)
{
    ++m_nChanges;
    if (empty())
        return;
    int offset = tick - Base::cbegin()->second->GetTick();
    if (offset == 0)
        return;
    // The entries are taken out without releasing and filed again without taking, so every
    // event keeps its references throughout; refiling in the former order keeps equal-tick order.
    if (CEventChangeLog::AnyOpen())
        CEventChangeLog::NoteRefiled(*this);
    m_pSerialIndex.reset();
    std::vector<CMusicEvent*> events;
    events.reserve(size());
    for (const value_type& entry : *this)
        events.push_back(entry.second);
    Base::clear();
    for (CMusicEvent* event : events) {
        event->SetTick(event->GetTick() + offset);
        Base::insert(Base::cend(), {event->GetTick(), event});
    }
}

void CEventList::Rekey(const_iterator pos, int key)
{
    // A pair's key cannot be assigned: the value is made again in its node, which keeps its
    // place in the tree, so iterators to it and the serial index stay valid.
    auto* value = const_cast<value_type*>(&*pos);
    CMusicEvent* event = value->second;
    std::destroy_at(value);
    std::construct_at(value, key, event);
}

namespace {

// Where the entries under a key that moved entries land on end up, in order: a moved entry by
// its place's index, an entry that stays as -1 - its index among those under the key.
struct SSharedKey {
    int key;
    size_t endPlace;              // after the last place under the key
    size_t firstToken, endToken;  // its order, in the walk's tokens
};

}  // namespace

bool CEventList::FileMovesInPlace(const std::vector<SPlace>& places, CMovesWalk* walked)
{
    using SStanding = CMovesWalk::SStanding;
    const size_t n = places.size();
    // The places' order must be the order they land in: under one key, each rank above the
    // one before or the last rank.
    for (size_t k = 0; k < n; ++k) {
        if (places[k].event)
            return false;
        if (k == 0)
            continue;
        const SPlace& a = places[k - 1];
        const SPlace& b = places[k];
        if (b.key < a.key || (b.key == a.key && b.rank != kLastRank && (a.rank == kLastRank || a.rank >= b.rank)))
            return false;
    }
    // One walk over every entry whose key lies between the first and the last any move leaves
    // or takes: it finds the moved entries in the places' order (else it gives up) with their
    // ranks, and the others.
    const int lo = std::min(places.front().key, places.front().entry->first);
    const int hi = std::max(places.back().key, places.back().entry->first);
    // The caller's walk goes on from where it stopped, where it began early enough: under an
    // earlier key, or under the first moved entry's where that is the first key (the caller
    // began at or before its first entry); else the walk starts afresh.
    const bool resumed = walked && walked->m_bStarted && walked->m_ranks->size() <= n &&
                         (walked->m_nFirstKey < lo || (walked->m_nFirstKey == lo && lo == places.front().entry->first));
    std::optional<CMovesWalk> own;
    CMovesWalk& walk = resumed ? *walked : own.emplace();
    std::vector<SStanding>& standing = *walk.m_standing;
    std::vector<std::pair<int, int>>& ranks = *walk.m_ranks;  // per place: from, to
    // What the caller noted before the walk's first key is not the walk's.
    standing.erase(standing.begin(), std::find_if(standing.begin(), standing.end(),
                                                  [lo](const SStanding& st) { return st.key >= lo; }));
    size_t next = ranks.size();
    int runKey = walk.m_nRunKey, run = walk.m_nRun;
    ranks.resize(n);
    for (auto it = resumed ? walk.m_next : Base::lower_bound(lo); it != cend(); ++it) {
        const int key = it->first;
        if (next == n && key > hi)
            break;
        run = run >= 0 && key == runKey ? run + 1 : 0;
        runKey = key;
        if (next < n && it == places[next].entry) {
            ranks[next++].first = run;
            continue;
        }
        // The next moved entry lies behind: the places are not in list order.
        if (next < n && key > places[next].entry->first)
            return false;
        // Far fewer moved entries than others: a search for each costs less than the walk.
        if (standing.size() > 4 * n + 64)
            return false;
        standing.push_back({it, key, next, false});
    }
    if (next < n)
        return false;

    // One pass over the places' keys, half a million for a pushed block, tells both what is
    // filed again and where each moved entry lands among the entries of its key. An entry a
    // moved one passes is filed again, and with it every other under its key, which keeps their
    // order; so are those under a key moved entries land on, where the ranks say how the two mix.
    const auto passed = [&](const SStanding& st) {
        const size_t i = st.movedBefore;
        return (i > 0 && places[i - 1].key > st.key) || (i < n && places[i].key < st.key);
    };
    kiv::CSpareVector<SSharedKey> spareShared;
    std::vector<SSharedKey>& shared = *spareShared;
    kiv::CSpareVector<std::ptrdiff_t> spareTokens;
    std::vector<std::ptrdiff_t>& tokens = *spareTokens;
    size_t s = 0;  // the first standing entry whose key is not below the places'
    for (size_t a = 0; a < n;) {
        const int key = places[a].key;
        size_t b = a;
        while (b < n && places[b].key == key)
            ++b;
        for (; s < standing.size() && standing[s].key < key; ++s)
            standing[s].refiled = passed(standing[s]);
        std::ptrdiff_t staying = 0;
        while (s + size_t(staying) < standing.size() && standing[s + size_t(staying)].key == key)
            standing[s + size_t(staying++)].refiled = true;
        if (staying == 0) {
            for (size_t k = a; k < b; ++k)
                ranks[k].second = int(k - a);
        } else {
            // As the places are filed one by one: each at its rank among what the key holds.
            const size_t first = tokens.size();
            for (std::ptrdiff_t q = 0; q < staying; ++q)
                tokens.push_back(-1 - q);
            for (size_t k = a; k < b; ++k) {
                const size_t held = tokens.size() - first;
                const size_t at = places[k].rank == kLastRank ? held : std::min(size_t(places[k].rank), held);
                tokens.insert(tokens.begin() + std::ptrdiff_t(first + at), std::ptrdiff_t(k));
            }
            for (size_t t = first; t < tokens.size(); ++t) {
                if (tokens[t] >= 0)
                    ranks[size_t(tokens[t])].second = int(t - first);
            }
            shared.push_back({key, b, first, tokens.size()});
        }
        s += size_t(staying);
        a = b;
    }
    for (; s < standing.size(); ++s)
        standing[s].refiled = passed(standing[s]);
    size_t refiled = 0;
    for (size_t a = 0; a < standing.size();) {
        size_t b = a;
        bool any = false;
        for (; b < standing.size() && standing[b].key == standing[a].key; ++b)
            any = any || standing[b].refiled;
        for (size_t k = a; k < b; ++k) {
            standing[k].refiled = any;
            refiled += any;
        }
        a = b;
    }

    kiv::CSpareVector<Base::node_type> spareNodes;
    std::vector<Base::node_type>& nodes = *spareNodes;
    nodes.reserve(refiled);
    for (const SStanding& st : standing) {
        if (st.refiled)
            nodes.push_back(Base::extract(st.entry));
    }
    {
        // Each moved event is told to the logs as it moves: it is read once.
        const bool listening = CEventChangeLog::AnyListening();
        if (listening)
            CEventChangeLog::NoteWalk(*this, n);
        const CEventChangeLog::CMuteFields mute;
        for (size_t k = 0; k < n; ++k) {
            const SPlace& place = places[k];
            if (listening)
                CEventChangeLog::NoteMoved(*this, *place.entry->second, place.entry->first, ranks[k].first, place.key,
                                           ranks[k].second, place.tick);
            place.entry->second->SetTick(place.tick);
            if (place.entry->first != place.key)
                Rekey(place.entry, place.key);
        }
    }
    // The entries taken out go back in their order, each just before the entry that follows it
    // now (a hint, so each costs a step, not a search).
    auto node = nodes.begin();
    auto sharedKey = shared.begin();
    size_t p = 0;  // the first place whose key is above the entry's
    for (size_t a = 0; a < standing.size();) {
        const int key = standing[a].key;
        size_t b = a;
        while (b < standing.size() && standing[b].key == key)
            ++b;
        if (!standing[a].refiled) {
            a = b;
            continue;
        }
        while (sharedKey != shared.end() && sharedKey->key < key)
            ++sharedKey;
        if (sharedKey != shared.end() && sharedKey->key == key) {
            const auto after = std::next(places[sharedKey->endPlace - 1].entry);
            for (size_t t = sharedKey->firstToken; t < sharedKey->endToken; ++t) {
                if (tokens[t] >= 0)
                    continue;
                size_t u = t + 1;
                while (u < sharedKey->endToken && tokens[u] < 0)
                    ++u;
                const const_iterator before = u < sharedKey->endToken ? places[size_t(tokens[u])].entry : after;
                Base::insert(before, std::move(*node++));
            }
        } else {
            while (p < n && places[p].key <= key)
                ++p;
            for (size_t k = a; k < b; ++k) {
                const const_iterator before = p < n ? places[p].entry : cend();
                Base::insert(before, std::move(*node++));
            }
        }
        a = b;
    }
    return true;
}

void CEventList::FileAtPlaces(const std::vector<SPlace>& places, CMovesWalk* walked)
{
    ++m_nChanges;
    if (places.empty())
        return;
    if (FileMovesInPlace(places, walked))
        return;
    const size_t moves = size_t(std::count_if(places.begin(), places.end(), [](const SPlace& p) { return !p.event; }));
    if (CEventChangeLog::AnyListening()) {
        // Where each moved entry stands before any of them goes: its rank counts from its key's
        // first entry.
        CEventChangeLog::NoteWalk(*this, moves);
        for (const SPlace& place : places) {
            if (place.event)
                continue;
            int rank = 0;
            for (auto it = place.entry; it != cbegin() && std::prev(it)->first == place.entry->first; --it)
                ++rank;
            CEventChangeLog::NoteMoved(*this, *place.entry->second, place.entry->first, rank, place.key);
        }
    }
    kiv::CSpareVector<Base::node_type> spare;
    std::vector<Base::node_type>& nodes = *spare;
    nodes.reserve(moves);
    {
        const CEventChangeLog::CMuteFields mute;
        for (const SPlace& place : places) {
            if (place.event)
                continue;
            place.entry->second->SetTick(place.tick);
            // Taken out as it is: the node keeps its event, and the serial index its place.
            nodes.push_back(Base::extract(place.entry));
        }
    }
    // The walk: keyStart is the first entry at or after the key of the place at hand (its
    // rank counts from there); places far apart are found by a search instead.
    auto moved = nodes.begin();
    const_iterator keyStart = Base::lower_bound(places.front().key);
    int key = places.front().key;
    for (const SPlace& place : places) {
        if (place.key != key) {
            keyStart = StepToKey(*this, keyStart, place.key);
            key = place.key;
        }
        const_iterator before = keyStart;
        for (int r = 0; r < place.rank && before != cend() && before->first == key; ++r)
            ++before;
        const_iterator filed;
        if (place.event) {
            if (!m_bReferenceOnly)
                place.event->AddRef();
            filed = Base::insert(before, {key, place.event});
            if (m_pSerialIndex)
                m_pSerialIndex->Insert(place.event->GetSerial(), filed);
            if (CEventChangeLog::AnyOpen())
                CEventChangeLog::NoteKey(*this, key);
        } else {
            moved->key() = key;
            filed = Base::insert(before, std::move(*moved++));
        }
        if (before == keyStart)
            keyStart = filed;
    }
}

void CEventList::ShiftTail(int from, int to)
{
    ++m_nChanges;
    if (empty() || from == to)
        return;
    if (to < from)
        Erase(lower_bound(to), lower_bound(from));
    int offset = to - from;
    // Every entry left in front lies below both from and to, so the moved entries, taken in
    // order, all go to the end, where the hint files each in constant time.
    if (CEventChangeLog::AnyOpen())
        CEventChangeLog::NoteRefiled(*this);
    m_pSerialIndex.reset();
    std::vector<Base::node_type> moved;
    for (auto it = lower_bound(from); it != cend();) {
        auto next = std::next(it);
        moved.push_back(Base::extract(it));
        it = next;
    }
    for (Base::node_type& node : moved) {
        node.key() += offset;
        node.mapped()->SetTick(node.key());
        Base::insert(Base::cend(), std::move(node));
    }
}

int CEventList::CopyTo(int from, int to, int noteFrom, int noteTo, CEventList& destination)
{
    if (empty())
        return 0;
    int offset = to - from;
    // Copying to an earlier place first clears [to, from) in this source list. Its one caller, the
    // clipboard, copies a selection that starts at or after from, so nothing is lost there; the
    // rule stays because callers may rely on it.
    if (offset < 0)
        Erase(lower_bound(to), lower_bound(from));
    // Transposed notes may leave 0..127 on purpose: the clipboard keeps keys relative to the
    // highest copied key (0 or below). Only notes that are already outside are left out.
    int transpose = noteTo - noteFrom;
    for (auto it = lower_bound(from); it != end(); ++it) {
        const CMusicEvent* source = it->second;
        if (source->GetType() == EET_MIDI) {
            const auto* midi = static_cast<const CMidiEvent*>(source);
            if (midi->GetKind() == MEK_NOTE && (midi->GetA() < 0 || midi->GetA() > 127))
                continue;
        }
        CMusicEvent* copy = source->Clone();
        if (copy->GetType() == EET_MIDI) {
            auto* midi = static_cast<CMidiEvent*>(copy);
            if (midi->GetKind() == MEK_NOTE)
                midi->SetA(midi->GetA() + transpose);
        }
        copy->SetSerial(source->GetSerial());
        copy->SetTick(source->GetTick() + offset);
        destination.Add(copy);
    }
    return destination.GetCount();
}

void CEventList::GetTrackIds(std::vector<int>& ids, bool skipNegative) const
{
    ids.clear();
    for (const value_type& entry : *this) {
        const CMusicEvent* event = entry.second;
        const auto* midi = dynamic_cast<const CMidiEvent*>(event);
        bool hasOwner = event->GetOwnerId() != CMusicEvent::NO_OWNER || (midi && midi->GetTrack());
        if (!hasOwner || (skipNegative && event->GetOwnerId() < 0))
            continue;
        ids.push_back(event->GetOwnerId());
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void CEventList::Store(CArchive& ar) const
{
    ar << std::int32_t(size());
    constexpr size_t kTag = sizeof(std::int32_t);
    // The events lie wherever the pool put them, and reading each in turn waited on memory for
    // most of a song's store: the walk asks for an event a few entries ahead of the one packed.
    // The walk itself waits for each node before it can find the next; the nodes of a list filed
    // in tick order (loaded or recorded) lie one after another in the pool's slabs, so it also
    // asks for the memory some twenty nodes past the one ahead. A prefetch of memory that holds
    // something else costs nothing but the request.
    constexpr size_t kNodesAheadBytes = 1024;
    constexpr int kAhead = 6;
    const_iterator ahead = begin();
    for (int i = 0; i < kAhead && ahead != end(); ++i)
        ++ahead;
    for (const value_type& entry : *this) {
        if (ahead != end()) {
            PrefetchEvent(ahead->second);
            __builtin_prefetch(reinterpret_cast<const char*>(&*ahead) + kNodesAheadBytes);
            ++ahead;
        }
        const CMusicEvent& event = *entry.second;
        // Most of a song is MIDI events without data or attributes: their tag and record go out
        // as one piece, where the general path checks the buffer for the tag, the fields and the
        // attribute count apart and calls out for each. They are packed in the archive's buffer
        // itself: a copy from a record packed on the stack read back fields just stored one by
        // one, which the processor cannot forward, and was a third of a song's store.
        if (typeid(event) == typeid(CMidiEvent)) {
            const auto& midi = static_cast<const CMidiEvent&>(event);
            if (midi.HasPlainRecord()) {
                BYTE* at = ar.Reserve(kTag + CMidiEvent::kPlainRecordBytes);
                const std::int32_t type = EET_MIDI;
                std::memcpy(at, &type, kTag);
                midi.StorePlain(at + kTag);
                continue;
            }
        }
        ar << std::int32_t(event.GetType());
        event.Store(ar);
    }
}

void CEventList::Load(CArchive& ar)
{
    LoadWithKeyBase(ar, 0);
}

void CEventList::LoadWithKeyBase(CArchive& ar, int keyBase)
{
    LoadRecords(ar, keyBase, nullptr, nullptr);
}

void CEventList::LoadEach(CArchive& ar, LoadedEventHook each, void* context)
{
    LoadRecords(ar, 0, each, context);
}

void CEventList::LoadRecords(CArchive& ar, int keyBase, LoadedEventHook each, void* context)
{
    ++m_nChanges;
    if (CEventChangeLog::AnyOpen())
        CEventChangeLog::NoteRefiled(*this);
    RemoveAll();
    // The run files its entries without the index, which the first search builds again.
    m_pSerialIndex.reset();
    std::int32_t count = 0;
    ar >> count;
    ar.CheckCount(count, kMinEntryBytes);
    CMusicEvent::LoadedSerials serials;
    // Each record takes an event and a node of the tree; a short list would not use a run.
    std::optional<kiv::PoolBatch> batch;
    if (count >= kBatchedListSize)
        batch.emplace();
    constexpr size_t kTag = sizeof(std::int32_t);
    constexpr size_t kPlain = kTag + CMidiEvent::kPlainRecordBytes;
    SortedRun run(*this, size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CMusicEvent> event;
        // Most records are plain MIDI events, read from the buffer in one piece; the rest, and
        // a record the buffer holds only part of, take the general path.
        const BYTE* at = ar.Peek(kPlain);
        std::int32_t type = -1;
        if (at)
            std::memcpy(&type, at, kTag);
        if (type == EET_MIDI && CMidiEvent::IsPlainRecord(at + kTag)) {
            auto* midi = new CMidiEvent(CMusicEvent::ToBeLoaded{});
            event.reset(midi);
            midi->LoadPlain(at + kTag, keyBase);
            ar.Take(kPlain);
        } else {
            ar >> type;
            event.reset(CreateEvent(type));
            if (type == EET_MIDI)
                static_cast<CMidiEvent*>(event.get())->LoadWithKeyBase(ar, keyBase);
            else
                event->Load(ar);
        }
        // From here the list's reference owns the event; a reference-only list leaves it to the
        // caller. A record before the one read last ends the run (a damaged or hand-made file):
        // it and the rest are filed one by one, after their equals, as Insert files them.
        const int tick = event->GetTick();
        CMusicEvent* loaded = event.get();
        if (run.Takes(tick)) {
            run.Append(loaded, tick);
        } else {
            run.Close();
            InsertNew(loaded, tick);
        }
        event.release();
        if (each)
            each(loaded, context);
    }
}
