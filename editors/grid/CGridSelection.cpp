/*
 * Does the rectangle arithmetic behind a selection held as disjoint blocks. Adding a block first
 * cuts its area out of the blocks already held, so the cell count is a plain sum. Whatever changes
 * the list also refreshes the bounding block, which lookups and removals test first to avoid
 * walking the list.
 */
#include "CGridSelection.h"

#include <algorithm>

namespace {

bool Overlap(const SCellRange& a, const SCellRange& b)
{
    return a.minRow <= b.maxRow && b.minRow <= a.maxRow && a.minCol <= b.maxCol && b.minCol <= a.maxCol;
}

// The parts of a outside b (at most four blocks: above, below, left, right).
void Subtract(const SCellRange& a, const SCellRange& b, std::vector<SCellRange>& out)
{
    if (!Overlap(a, b)) {
        out.push_back(a);
        return;
    }
    // The pieces above and below take a's full width, the side pieces just the shared rows, so
    // they don't overlap. Cutting rows 3-5, columns 4-6 out of rows 0-9, columns 0-9 leaves rows
    // 0-2, rows 6-9, and columns 0-3 and 7-9 of rows 3-5.
    if (a.minRow < b.minRow)
        out.emplace_back(a.minRow, a.minCol, b.minRow - 1, a.maxCol);
    if (a.maxRow > b.maxRow)
        out.emplace_back(b.maxRow + 1, a.minCol, a.maxRow, a.maxCol);
    const int top = std::max(a.minRow, b.minRow), bottom = std::min(a.maxRow, b.maxRow);
    if (a.minCol < b.minCol)
        out.emplace_back(top, a.minCol, bottom, b.minCol - 1);
    if (a.maxCol > b.maxCol)
        out.emplace_back(top, b.maxCol + 1, bottom, a.maxCol);
}

}  // namespace

void CGridSelection::Clear()
{
    m_ranges.clear();
    m_bounds = SCellRange();
}

bool CGridSelection::Contains(int row, int col) const
{
    if (!m_bounds.IsValid() || !m_bounds.Contains(row, col))
        return false;
    return std::any_of(m_ranges.begin(), m_ranges.end(), [&](const SCellRange& r) { return r.Contains(row, col); });
}

void CGridSelection::Add(const SCellRange& range)
{
    if (!range.IsValid())
        return;
    // Keeps the blocks disjoint; otherwise CellCount would count shared cells twice.
    Remove(range);
    m_ranges.push_back(range);
    UpdateBounds();
}

void CGridSelection::Remove(const SCellRange& range)
{
    if (!range.IsValid() || !m_bounds.IsValid() || !Overlap(range, m_bounds))
        return;
    std::vector<SCellRange> kept;
    kept.reserve(m_ranges.size() + 4);
    for (const SCellRange& r : m_ranges)
        Subtract(r, range, kept);
    m_ranges = std::move(kept);
    UpdateBounds();
}

void CGridSelection::Intersect(const SCellRange& range)
{
    std::vector<SCellRange> kept;
    for (const SCellRange& r : m_ranges) {
        // A block that misses the range gets a minimum above its maximum and is dropped.
        SCellRange in(std::max(r.minRow, range.minRow), std::max(r.minCol, range.minCol), std::min(r.maxRow, range.maxRow),
                      std::min(r.maxCol, range.maxCol));
        if (in.IsValid())
            kept.push_back(in);
    }
    m_ranges = std::move(kept);
    UpdateBounds();
}

std::int64_t CGridSelection::CellCount() const
{
    std::int64_t count = 0;
    // Widened before multiplying: 1,000,000 rows by 5,000 columns overflow 32 bits.
    for (const SCellRange& r : m_ranges)
        count += std::int64_t(r.RowSpan()) * r.ColSpan();
    return count;
}

void CGridSelection::UpdateBounds()
{
    if (m_ranges.empty()) {
        m_bounds = SCellRange();
        return;
    }
    m_bounds = m_ranges.front();
    for (const SCellRange& r : m_ranges) {
        m_bounds.minRow = std::min(m_bounds.minRow, r.minRow);
        m_bounds.minCol = std::min(m_bounds.minCol, r.minCol);
        m_bounds.maxRow = std::max(m_bounds.maxRow, r.maxRow);
        m_bounds.maxCol = std::max(m_bounds.maxCol, r.maxCol);
    }
}
