#pragma once
// The sizes along one axis of the grid (row heights or column widths, in pixels; 0 hides) with
// their running sums kept in a Fenwick tree, so that an edge, the row under a pixel and the next
// shown row cost O(log n) however many rows there are, and changing one size costs the same.
// Resizing the axis or moving many sizes at once rebuilds the sums in O(n).
#include <cstdint>
#include <vector>

class CGridAxis {
public:
    int Count() const { return int(m_sizes.size()); }
    // -1 outside the axis.
    int Size(int i) const { return i >= 0 && i < Count() ? m_sizes[std::size_t(i)] : -1; }
    // New entries take the size given; removed ones go from the end.
    void Resize(int count, int size);
    void Set(int i, int size);
    void Erase(int i);
    // Sizes in a new order: entry i takes the size of old entry order[i].
    void Permute(const std::vector<int>& order);
    // The sum of the sizes of [0, i): the edge before entry i (i may be Count()).
    std::int64_t Before(int i) const;
    std::int64_t Sum(int begin, int end) const { return Before(end) - Before(begin); }
    std::int64_t Total() const { return Before(Count()); }
    // The entry that holds the offset (the sum before it <= offset < the sum through it), skipping
    // hidden entries; Count() when the offset lies at or past the end, -1 before the start.
    int IndexAt(std::int64_t offset) const;
    // The first entry whose edge (the sum before it) is at or past the offset; Count() if none.
    int FirstAtOrAfter(std::int64_t offset) const;
    // The nearest shown entry after i, or before i and not before the floor; -1 when none.
    int NextShown(int i) const;
    int PreviousShown(int i, int floor) const;

private:
    void Rebuild();
    // The first position p (1-based prefix length) with Before(p) > offset, by descending the tree.
    int Descend(std::int64_t offset) const;

    std::vector<int> m_sizes;
    std::vector<std::int64_t> m_tree;  // Fenwick tree over m_sizes, 1-based
    int m_step = 1;                    // the highest power of two not above Count()
};
