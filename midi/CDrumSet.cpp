/*
 * Reads a page of drum sets into one flat list of items, each tagged with its row and selectors,
 * and finds names and assignments by scanning that list. The presence marks set while loading let
 * a lookup in an unused column end without a scan.
 */
#include "CDrumSet.h"

#include "ToneCsvText.h"

void CDrumSet::Load(CArchive& ar)
{
    ClearPresence();
    std::string line;
    for (int row = 0; row < kRows; ++row) {
        // A missing line becomes an empty row, so the loop still runs through all the rows.
        if (!kiv::ReadToneLine(ar, line))
            line.clear();
        std::string_view rest = line;
        for (int column = 0; !rest.empty() && column < kColumns; ++column) {
            CDrumToneItem item;
            // A damaged cell ends its row, but the cells stored before it stay.
            if (!item.ParseCell(rest))
                break;
            item.m_row = BYTE(row);
            // Selector A is what FindItem matches the column against: the cell's column (the
            // bank LSB) on a horizontal page, the horizontal selector (0) on a vertical one.
            if (IsVertical()) {
                item.m_selectorA = GetHorizontalSelector();
                item.m_selectorB = BYTE(column);
            } else {
                item.m_selectorA = BYTE(column);
                item.m_selectorB = GetHorizontalSelector();
            }
            m_items.push_back(std::move(item));
            SetPresent(column);
        }
    }
}

CString CDrumSet::GetName(WORD column, int row) const
{
    CDrumToneItem item;
    return FindItem(column, row, item) ? item.m_name : CString();
}

BOOL CDrumSet::FindItem(WORD column, int row, CDrumToneItem& out) const
{
    if (!HasColumn(column))
        return FALSE;
    for (const CDrumToneItem& item : m_items) {
        if (item.m_selectorA == column && item.m_row == row) {
            out = item;
            return TRUE;
        }
    }
    return FALSE;
}
