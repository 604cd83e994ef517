#pragma once
// The grid's selected cells as a few disjoint blocks rather than cell by cell, so that selecting
// a block of a million rows, asking whether a cell is selected and finding the selection's bounds
// cost the number of blocks, not of cells.
#include "GridDefs.h"

#include <cstdint>
#include <vector>

class CGridSelection {
public:
    bool IsEmpty() const { return m_ranges.empty(); }
    void Clear();
    bool Contains(int row, int col) const;
    void Add(const SCellRange& range);
    void Remove(const SCellRange& range);
    // Keeps only what lies inside the block.
    void Intersect(const SCellRange& range);
    // The smallest block holding every selected cell; invalid when nothing is selected.
    SCellRange Bounds() const { return m_bounds; }
    std::int64_t CellCount() const;
    const std::vector<SCellRange>& Ranges() const { return m_ranges; }

private:
    void UpdateBounds();

    std::vector<SCellRange> m_ranges;  // disjoint
    SCellRange m_bounds;
};
