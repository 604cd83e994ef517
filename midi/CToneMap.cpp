/*
 * Splits a tone page's text lines into one flat list of items, which lookups scan linearly by
 * column and row.
 */
#include "CToneMap.h"

#include "ToneCsvText.h"

void CToneMap::Load(CArchive& ar)
{
    ClearPresence();
    std::string line;
    for (int row = 0; row < kRows && kiv::ReadToneLine(ar, line); ++row) {
        std::string_view rest = line;
        // An empty cell adds no item but still advances the column: "A,,B" gives items in columns
        // 0 and 2.
        for (int column = 0; !rest.empty() && column < kColumns; ++column) {
            const std::size_t comma = kiv::FindToneChar(rest, ',');
            const std::string_view cell = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            if (cell.empty())
                continue;
            m_items.emplace_back(CString(cell), BYTE(column), GetPageNumber(), BYTE(row));
            SetPresent(column);
        }
    }
}

CString CToneMap::GetName(WORD column, int row) const
{
    // Load stores no empty cell, so an empty name means that no loaded item matched.
    CToneItem item;
    return FindItem(column, row, item) ? item.m_name : CString();
}

BOOL CToneMap::FindItem(WORD column, int row, CToneItem& out) const
{
    for (const CToneItem& item : m_items) {
        if (item.m_selectorA == column && item.m_row == row) {
            out = item;
            return TRUE;
        }
    }
    return FALSE;
}
