#include "CScoreItemArray.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "CAbstractScoreItem.h"
#include "CMidiEvent.h"
#include "CSingleNoteItem.h"
#include "EventUtils.h"
#include "ScoreTime.h"

namespace {

// How far ahead of the symbol at hand a walk over every symbol asks for the next ones.
constexpr size_t kRemovalLookAhead = 8;
// How many entries a search from a nearby entry walks before it searches the tree instead.
constexpr size_t kNearSteps = 16;
// From this many symbols on, removing them all frees their blocks in a batch.
constexpr size_t kBatchedRemoval = 1024;

// A symbol's fields lie across its first few cache lines (its event, ties and group links).
void PrefetchSymbol(const CAbstractScoreItem* item)
{
    const char* p = reinterpret_cast<const char*>(item);
    for (int line = 0; line < 4; ++line)
        __builtin_prefetch(p + line * 64);
}

// A long song's symbols are far more than the caches hold, and a walk over all of them waits on
// every one in turn: such walks go over a list of them instead of the map, asking for the
// symbols a few places ahead while they deal with the current one.
template <class Map>
std::vector<CAbstractScoreItem*> ListOf(const Map& items)
{
    std::vector<CAbstractScoreItem*> list;
    list.reserve(items.size());
    for (const auto& entry : items)
        list.push_back(entry.second);
    return list;
}

template <class Visit>
void WalkAhead(const std::vector<CAbstractScoreItem*>& items, Visit&& visit)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (i + kRemovalLookAhead < items.size())
            PrefetchSymbol(items[i + kRemovalLookAhead]);
        visit(items[i]);
    }
}

}  // namespace

CScoreItemArray::~CScoreItemArray()
{
    RemoveAll();
}

void CScoreItemArray::RemoveAll()
{
    RemoveAll(nullptr);
}

void CScoreItemArray::RemoveAll(const std::function<void(CAbstractScoreItem*)>& visit)
{
    // A whole staff frees two blocks a symbol: in runs, each under one lock of the pool, where
    // each would take the lock (which the staff built beside it on another thread wants too).
    std::optional<kiv::PoolBatch> batch;
    if (m_items.size() >= kBatchedRemoval)
        batch.emplace();
    if (m_bOwning || visit) {
        const std::vector<CAbstractScoreItem*> items = ListOf(m_items);
        // Whole chains go at once: no piece needs to join its neighbours on the way out. Ties
        // may point either way, so every symbol is untied before the first one is deleted.
        WalkAhead(items, [&](CAbstractScoreItem* item) {
            if (visit)
                visit(item);
            if (!m_bOwning)
                return;
            if (CSingleNoteItem* note = AsNoteItem(item))
                note->DetachTies();
        });
        if (m_bOwning)
            WalkAhead(items, [](CAbstractScoreItem* item) { delete item; });
    }
    m_items.clear();
    m_spans.clear();
    m_bChanged = true;
    ++m_nEdits;
}

void CScoreItemArray::RemoveAllInto(CScoreItemArray& other, const std::function<void(CAbstractScoreItem*)>& visit)
{
    if (&other == this || !other.empty() || other.m_bOwning != m_bOwning) {
        RemoveAll(visit);
        return;
    }
    if (visit)
        WalkAhead(ListOf(m_items), visit);
    other.m_items.swap(m_items);
    other.m_spans.swap(m_spans);
    other.m_bChanged = true;
    m_bChanged = true;
    ++other.m_nEdits;
    ++m_nEdits;
}

CScoreItemArray::iterator CScoreItemArray::Insert(CAbstractScoreItem* item)
{
    return Insert(item->GetTick(), item);
}

CScoreItemArray::iterator CScoreItemArray::Insert(int tick, CAbstractScoreItem* item)
{
    // The hint makes appending in tick order cheap.
    return Insert(tick, item, end());
}

CScoreItemArray::iterator CScoreItemArray::Insert(int tick, CAbstractScoreItem* item, const_iterator after)
{
    // At the upper end of the equal keys: right before the hint when it is the first entry after
    // them, else where a search of the tree finds that end.
    iterator pos = m_items.emplace_hint(after, tick, item);
    if (item->GetKind() == SIK_ACCENT)
        m_spans.insert(item);
    m_bChanged = true;
    ++m_nEdits;
    return pos;
}

CScoreItemArray::const_iterator CScoreItemArray::FindAtTick(const CAbstractScoreItem* item) const
{
    if (!item)
        return end();
    for (auto it = m_items.lower_bound(item->GetTick()); it != end() && it->first == item->GetTick(); ++it) {
        if (it->second == item)
            return it;
    }
    return end();
}

CScoreItemArray::const_iterator CScoreItemArray::FindAnywhere(const CAbstractScoreItem* item) const
{
    const_iterator pos = FindAtTick(item);
    if (pos != end() || !item)
        return pos;
    return std::find_if(begin(), end(), [item](const auto& entry) { return entry.second == item; });
}

void CScoreItemArray::Erase(const_iterator pos, bool free)
{
    CAbstractScoreItem* item = pos->second;
    if (item->GetKind() == SIK_ACCENT)
        m_spans.erase(item);
    m_items.erase(pos);
    m_bChanged = true;
    ++m_nEdits;
    if (free && m_bOwning)
        delete item;
}

bool CScoreItemArray::Remove(CAbstractScoreItem* item)
{
    const_iterator pos = FindAtTick(item);
    if (pos == end())
        return false;
    Erase(pos, true);
    return true;
}

bool CScoreItemArray::RemoveAnywhere(CAbstractScoreItem* item)
{
    const_iterator pos = FindAnywhere(item);
    if (pos == end())
        return false;
    Erase(pos, true);
    return true;
}

bool CScoreItemArray::Replace(CAbstractScoreItem* item, CAbstractScoreItem* replacement)
{
    const_iterator found = FindAtTick(item);
    if (found == end() || replacement->GetTick() != found->first)
        return false;
    Replace(found, replacement);
    return true;
}

CScoreItemArray::const_iterator CScoreItemArray::Replace(const_iterator found, CAbstractScoreItem* replacement)
{
    // Erasing an empty range turns the const_iterator into an iterator of the same node.
    iterator pos = m_items.erase(found, found);
    CAbstractScoreItem* item = pos->second;
    pos->second = replacement;
    if (item->GetKind() == SIK_ACCENT)
        m_spans.erase(item);
    if (replacement->GetKind() == SIK_ACCENT)
        m_spans.insert(replacement);
    m_bChanged = true;
    ++m_nEdits;
    if (m_bOwning)
        delete item;
    return pos;
}

bool CScoreItemArray::Take(CAbstractScoreItem* item)
{
    const_iterator pos = FindAtTick(item);
    if (pos == end())
        return false;
    Erase(pos, false);
    return true;
}

bool CScoreItemArray::TakeAnywhere(CAbstractScoreItem* item)
{
    const_iterator pos = FindAnywhere(item);
    if (pos == end())
        return false;
    Erase(pos, false);
    return true;
}

CScoreItemArray::const_iterator CScoreItemArray::FindPosition(const CAbstractScoreItem* item) const
{
    if (!item)
        return end();
    return std::find_if(m_items.lower_bound(item->GetTick()), end(),
                        [item](const auto& entry) { return entry.second == item; });
}

CScoreItemArray::const_iterator CScoreItemArray::FindPosition(const CAbstractScoreItem* item, const_iterator from) const
{
    if (!item)
        return end();
    return std::find_if(from, end(), [item](const auto& entry) { return entry.second == item; });
}

CAbstractScoreItem* CScoreItemArray::FindItemOfEvent(const CMidiEvent* event) const
{
    if (!event)
        return nullptr;
    const SMeasure measure = GetMeasureAt(event->GetTick());
    for (auto it = m_items.lower_bound(measure.start), last = m_items.upper_bound(measure.Last()); it != last; ++it) {
        if (it->second->GetEvent() == event)
            return it->second;
    }
    return nullptr;
}

bool CScoreItemArray::CollectItemsOfEvent(const CMidiEvent* event, CScoreItemArray& target) const
{
    if (!event)
        return false;
    bool grew = false;
    const auto add = [&](CAbstractScoreItem* item) {
        if (target.Contains(item))
            return;
        target.Insert(item);
        grew = true;
    };
    const SMeasure measure = GetMeasureAt(event->GetTick());
    const int last = GetMeasure(measure.index + 1).Last();
    for (auto it = m_items.lower_bound(measure.start), stop = m_items.upper_bound(last); it != stop; ++it) {
        CAbstractScoreItem* item = it->second;
        if (item->GetEvent() != event)
            continue;
        add(item);
        CSingleNoteItem* piece = AsNoteItem(item);
        if (!piece)
            continue;
        while (piece->GetPrevious())
            piece = piece->GetPrevious();
        for (; piece; piece = piece->GetNext()) {
            if (piece->GetEvent() == event)
                add(piece);
        }
    }
    return grew;
}

CAbstractScoreItem* CScoreItemArray::FindByKind(int kind, int tick, int length, int note) const
{
    auto [first, last] = m_items.equal_range(tick);
    for (auto it = first; it != last; ++it) {
        const CAbstractScoreItem* item = it->second;
        if (item->GetKind() == kind && item->GetLength() == length && item->GetDisplayNote() == note)
            return it->second;
    }
    return nullptr;
}

CScoreItemArray::const_iterator CScoreItemArray::FindByEvent(const CMidiEvent* event, int tick, int length) const
{
    const_iterator after;
    return FindByEvent(event, tick, length, after);
}

CScoreItemArray::const_iterator CScoreItemArray::FindByEvent(const CMidiEvent* event, int tick, int length,
                                                             const_iterator& after) const
{
    return FindByEvent(event, tick, length, after, end());
}

CScoreItemArray::const_iterator CScoreItemArray::LowerBoundNear(int tick, const_iterator near) const
{
    auto it = near;
    if (it == end() || it->first >= tick) {
        for (size_t step = 0; step < kNearSteps; ++step) {
            if (it == begin() || std::prev(it)->first < tick)
                return it;
            --it;
        }
    } else {
        for (size_t step = 0; step < kNearSteps; ++step) {
            if (++it == end() || it->first >= tick)
                return it;
        }
    }
    return m_items.lower_bound(tick);
}

CScoreItemArray::const_iterator CScoreItemArray::FindByEvent(const CMidiEvent* event, int tick, int length,
                                                             const_iterator& after, const_iterator near) const
{
    size_t walked = 0;
    return FindByEvent(event, tick, length, after, near, walked);
}

CScoreItemArray::const_iterator CScoreItemArray::FindByEvent(const CMidiEvent* event, int tick, int length,
                                                             const_iterator& after, const_iterator near,
                                                             size_t& walked) const
{
    // One descent of the tree at most: the interpreter asks this for every piece it cuts, and
    // files the pieces it does not find where the search stopped.
    auto it = near == end() ? m_items.lower_bound(tick) : LowerBoundNear(tick, near);
    walked = 0;
    for (; it != m_items.end() && it->first == tick; ++it, ++walked) {
        if (it->second->GetEvent() == event && it->second->GetLength() == length)
            return it;
    }
    after = it;
    return end();
}

void CScoreItemArray::LayoutOne(CScoreCanvas& dc, int arg, CAbstractScoreItem* item)
{
    if (item->GetLayoutStamp() == m_nLayoutPass)
        return;
    item->SetLayoutStamp(m_nLayoutPass);
    item->LayoutInRow(dc, arg);
}

bool CScoreItemArray::LayoutIfChanged(CScoreCanvas& dc, int arg)
{
    if (!m_bChanged)
        return false;
    for (const auto& entry : m_items)
        LayoutOne(dc, arg, entry.second);
    m_bChanged = false;
    return true;
}

void CScoreItemArray::LayoutRange(CScoreCanvas& dc, int arg, std::pair<int, int> range)
{
    if (m_items.empty())
        return;
    const int from = GetMeasureAt(GetMeasureAt(range.first).start - 1).start;
    const int to = GetMeasureAt(GetMeasureAt(range.second).End()).Last();
    for (auto it = m_items.lower_bound(from), last = m_items.upper_bound(to); it != last; ++it)
        LayoutOne(dc, arg, it->second);
    for (CAbstractScoreItem* item : m_spans) {
        const auto [start, end] = GetAttributeSpan(item->GetEvent());
        if (start <= to && end >= from)
            LayoutOne(dc, arg, item);
    }
}

bool CScoreItemArray::IsLaidOut(const CAbstractScoreItem* item) const { return item->GetLayoutStamp() == m_nLayoutPass; }

void CScoreItemArray::SetLayoutStale()
{
    ++m_nLayoutPass;
    m_bChanged = true;
}

void CScoreItemArray::Draw(CScoreCanvas& dc, std::pair<int, int> range)
{
    const CAbstractScoreItem* drawn = nullptr;
    for (auto it = m_items.lower_bound(range.first), last = m_items.upper_bound(range.second); it != last; ++it) {
        CAbstractScoreItem* item = it->second;
        if (m_wFilter != kNoFilter && item->GetEvent() && (item->GetEvent()->GetState() & m_wFilter))
            continue;
        // The spanning symbols draw below, by their span, once.
        if (!m_spans.empty() && m_spans.count(item))
            continue;
        if (drawn && item->PaintsAsDrawn(*drawn, dc))
            continue;
        item->Draw(dc);
        drawn = item;
    }
    for (CAbstractScoreItem* item : m_spans) {
        const auto [start, end] = GetAttributeSpan(item->GetEvent());
        const bool meets = (range.first >= start && range.first <= end) || (range.second >= start && range.second <= end)
            || (start >= range.first && end <= range.second);
        if (meets)
            item->Draw(dc);
    }
}
