#pragma once
// The symbols of a staff in tick order: a multimap from tick to symbol (several symbols may
// share a tick; a new one goes after those already there), with a side set of the symbols that
// span a range (hairpins), which are in the map too.
//
// An owning array (a staff's) deletes its symbols: on Remove and when it is destroyed. A
// non-owning array only collects symbols that another array holds and never frees one. Take
// hands a symbol back to the caller in either case.
//
// User-interface thread only.
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "SmallObjectPool.h"
#include "WinTypes.h"

class CAbstractScoreItem;
class CMidiEvent;
class CScoreCanvas;

class CScoreItemArray {
    using Map = std::multimap<int, CAbstractScoreItem*, std::less<int>,
                              kiv::PoolAllocator<std::pair<const int, CAbstractScoreItem*>>>;

public:
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;
    // The draw filter that lets every symbol through.
    static constexpr WORD kNoFilter = 0xFFFF;

    explicit CScoreItemArray(bool owning = true) : m_bOwning(owning) {}
    CScoreItemArray(const CScoreItemArray&) = delete;
    CScoreItemArray& operator=(const CScoreItemArray&) = delete;
    virtual ~CScoreItemArray();

    bool IsOwning() const { return m_bOwning; }

    // Files the symbol under its tick (or the given tick), after the symbols already there; an
    // owning array takes it over. Marks the array changed.
    iterator Insert(CAbstractScoreItem* item);
    iterator Insert(int tick, CAbstractScoreItem* item);
    // The same where the caller knows the first entry after those at the tick (FindByEvent
    // tells it): no search of the tree. Any other hint costs only the search.
    iterator Insert(int tick, CAbstractScoreItem* item, const_iterator after);
    // Takes the symbol's entry out (found among the entries at its current tick, or anywhere)
    // and deletes the symbol when the array owns it; false when the symbol is not there.
    bool Remove(CAbstractScoreItem* item);
    bool RemoveAnywhere(CAbstractScoreItem* item);
    // The same without deleting: the caller has the symbol afterwards.
    bool Take(CAbstractScoreItem* item);
    bool TakeAnywhere(CAbstractScoreItem* item);
    // Puts the replacement in the symbol's place (same tick, same order) and deletes the symbol
    // when the array owns it; false, with nothing changed, when the symbol is not at its tick.
    bool Replace(CAbstractScoreItem* item, CAbstractScoreItem* replacement);
    // The same at a known entry; returns the entry, which now holds the replacement.
    const_iterator Replace(const_iterator pos, CAbstractScoreItem* replacement);
    // Deletes (when owning) or forgets every symbol.
    void RemoveAll();
    // The same, showing each symbol to the visitor before any is deleted: one walk over a
    // large array instead of two.
    void RemoveAll(const std::function<void(CAbstractScoreItem*)>& visit);
    // Shows each symbol to the visitor, then hands every one over to the other array, which must
    // be empty and own its symbols as this one does (else they are deleted here): whoever holds
    // the other array deletes them later, where nothing waits for it.
    void RemoveAllInto(CScoreItemArray& other, const std::function<void(CAbstractScoreItem*)>& visit);

    // The entry of the symbol, searched from the first entry at its tick on; end() when absent.
    const_iterator FindPosition(const CAbstractScoreItem* item) const;
    // The entry of the symbol searched from an entry on (a symbol known to lie there or later).
    const_iterator FindPosition(const CAbstractScoreItem* item, const_iterator from) const;
    bool Contains(const CAbstractScoreItem* item) const { return FindPosition(item) != end(); }
    // The first symbol bound to the event in the measure that holds the event's tick; null when
    // none or for a null event.
    CAbstractScoreItem* FindItemOfEvent(const CMidiEvent* event) const;
    // Copies into the target every symbol of the event in the event's measure and the next one,
    // and every piece of the event along the tie chains of those; symbols the target holds
    // already are skipped. True when the target grew.
    bool CollectItemsOfEvent(const CMidiEvent* event, CScoreItemArray& target) const;
    // The first symbol exactly at the tick with that kind, length and display note.
    CAbstractScoreItem* FindByKind(int kind, int tick, int length, int note) const;
    // The first symbol exactly at the tick bound to the event with that length; end() when none.
    const_iterator FindByEvent(const CMidiEvent* event, int tick, int length) const;
    // The same, telling where a symbol at the tick would be filed when there is none: the first
    // entry after those at the tick.
    const_iterator FindByEvent(const CMidiEvent* event, int tick, int length, const_iterator& after) const;
    // The same from any entry of the array near the tick: a few entries walked from it instead
    // of a search of the tree (which it falls back on when the tick lies further away).
    const_iterator FindByEvent(const CMidiEvent* event, int tick, int length, const_iterator& after,
                               const_iterator near) const;
    // The same, counting in walked the entries at the tick it looked at.
    const_iterator FindByEvent(const CMidiEvent* event, int tick, int length, const_iterator& after,
                               const_iterator near, size_t& walked) const;

    // Lays every symbol out in tick order when something was inserted or removed since the last
    // time, or the layout went stale; true when it did.
    bool LayoutIfChanged(CScoreCanvas& dc, int arg);
    // Lays out the symbols of the measures that [range.first, range.second] meets and of the
    // measure on either side (tied pieces reach their neighbours), and the spanning symbols
    // that meet them, each only when it was not laid out since the layout went stale: drawing
    // lays out what it shows, so a long song never waits for the symbols it does not show.
    void LayoutRange(CScoreCanvas& dc, int arg, std::pair<int, int> range);
    // Every symbol must be laid out again (the row moved, the zoom or the bar widths changed).
    void SetLayoutStale();
    // Whether the symbol was laid out since the layout last went stale.
    bool IsLaidOut(const CAbstractScoreItem* item) const;
    // Draws the symbols whose tick lies in [range.first, range.second] (those whose event's edit
    // state shares a bit with the filter are left out), then the spanning symbols whose span
    // meets the range (each once: not again among the symbols of their tick).
    void Draw(CScoreCanvas& dc, std::pair<int, int> range);

    // Grows with every entry filed, taken out or replaced: what a caller learned of the entries
    // holds while it stays.
    size_t GetEditCount() const { return m_nEdits; }
    bool IsChanged() const { return m_bChanged; }
    void SetChanged(bool changed) { m_bChanged = changed; }
    WORD GetFilter() const { return m_wFilter; }
    void SetFilter(WORD filter) { m_wFilter = filter; }
    const std::set<CAbstractScoreItem*>& GetSpanSet() const { return m_spans; }

    const_iterator begin() const { return m_items.cbegin(); }
    const_iterator end() const { return m_items.cend(); }
    const_iterator lower_bound(int tick) const { return m_items.lower_bound(tick); }
    const_iterator upper_bound(int tick) const { return m_items.upper_bound(tick); }
    std::pair<const_iterator, const_iterator> equal_range(int tick) const { return m_items.equal_range(tick); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

private:
    // The first entry at or after the tick, walked to from the entry near it.
    const_iterator LowerBoundNear(int tick, const_iterator near) const;
    const_iterator FindAtTick(const CAbstractScoreItem* item) const;
    const_iterator FindAnywhere(const CAbstractScoreItem* item) const;
    void Erase(const_iterator pos, bool free);

    Map m_items;
    std::set<CAbstractScoreItem*> m_spans;
    void LayoutOne(CScoreCanvas& dc, int arg, CAbstractScoreItem* item);
    bool m_bChanged = false;
    bool m_bOwning;
    size_t m_nEdits = 0;
    // Symbols whose layout stamp differs are stale; a new symbol's stamp (-1) always does.
    int m_nLayoutPass = 0;
    WORD m_wFilter = kNoFilter;
};
