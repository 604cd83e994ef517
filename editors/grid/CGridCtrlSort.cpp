// Sorting the data rows by one column: a stable sort, so rows that compare equal keep their order.
#include "CGridCtrl.h"

#include "CGridCellBase.h"
#include "CWaitCursor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

int CGridCtrl::CompareCellTexts(const CGridCellBase* first, const CGridCellBase* second, LPARAM)
{
    if (!first || !second)
        return 0;
    const char* a = first->GetText();
    const char* b = second->GetText();
    return std::strcmp(a ? a : "", b ? b : "");  // byte order of the texts
}

void CGridCtrl::SetSortColumn(int col)
{
    if (m_nSortColumn >= 0 && m_nSortColumn != col)
        InvalidateCell(0, m_nSortColumn);
    m_nSortColumn = col;
    if (col >= 0)
        InvalidateCell(0, col);
}

BOOL CGridCtrl::SortByColumn(GridCompareFunc compare, int col, BOOL ascending, LPARAM value)
{
    SetSortColumn(col);
    m_bAscending = ascending;
    m_prevSelection.Clear();
    ClearSelection();
    return SortRows(compare, col, ascending, value, m_nFixedRows, -1);
}

BOOL CGridCtrl::SortRows(GridCompareFunc compare, int col, BOOL ascending, LPARAM value, int low, int high)
{
    if (col < 0 || col >= GetColumnCount())
        return FALSE;
    if (high == -1)
        high = GetRowCount() - 1;
    if (low < 0 || high >= GetRowCount() || low >= high)
        return FALSE;
    // In callback mode the grid has no cells to order: the owner orders its own data (any two
    // cells it could be handed would be the one shared cell, which compares equal to itself).
    if (m_bCallbackMode)
        return TRUE;
    if (!compare)
        compare = CompareCellTexts;
    struct Keyed {
        std::uint64_t prefix;  // the text's first eight bytes, for the texts' own order
        const CGridCellBase* cell;
        int row;
    };
    std::vector<Keyed> rows;
    rows.reserve(std::size_t(high - low + 1));
    for (int r = low; r <= high; ++r)
        rows.push_back({0, StoredCell(r, col), r});
    if (compare == CompareCellTexts) {
        // The texts' order, mostly decided by their first bytes held in the array itself rather
        // than by reaching each cell again at every comparison.
        for (Keyed& k : rows) {
            const char* text = k.cell ? k.cell->GetText() : nullptr;
            for (int i = 0; i < 8 && text && text[i]; ++i)
                k.prefix |= std::uint64_t(static_cast<unsigned char>(text[i])) << (56 - 8 * i);
        }
        auto order = [](const Keyed& a, const Keyed& b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix ? -1 : 1;
            if (!a.cell || !b.cell || (a.prefix & 0xFF) == 0)
                return 0;  // equal texts shorter than eight bytes, or a missing cell
            return std::strcmp(a.cell->GetText() + 8, b.cell->GetText() + 8);
        };
        std::stable_sort(rows.begin(), rows.end(), [&](const Keyed& a, const Keyed& b) {
            const int o = order(a, b);
            return ascending ? o < 0 : o > 0;
        });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [&](const Keyed& a, const Keyed& b) {
            const int o = compare(a.cell, b.cell, value);
            return ascending ? o < 0 : o > 0;
        });
    }
    // The rows (their cells and heights) take the new order; moved cells hear where they are.
    std::vector<int> order(static_cast<std::size_t>(GetRowCount()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<Row> moved;
    moved.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        order[std::size_t(low) + i] = rows[i].row;
        moved.push_back(std::move(m_cells[std::size_t(rows[i].row)]));
    }
    for (std::size_t i = 0; i < moved.size(); ++i) {
        const int r = low + int(i);
        m_cells[std::size_t(r)] = std::move(moved[i]);
        if (rows[i].row != r)
            for (int c = 0; c < GetColumnCount(); ++c)
                if (CGridCellBase* cell = StoredCell(r, c))
                    cell->SetCoords(r, c);
    }
    m_rows.Permute(order);
    m_idTopLeftCell.row = -1;
    return TRUE;
}

void CGridCtrl::HeaderClickSort(int col)
{
    CWaitCursor wait;
    if (col == m_nSortColumn) {
        m_bAscending = !m_bAscending;
    } else {
        SetSortColumn(col);
        m_bAscending = TRUE;
    }
    SortByColumn(m_pfnCompare ? m_pfnCompare : CompareCellTexts, col, m_bAscending, 0);
    Refresh();
}
