#pragma once
// A page of tone names, or of drum-key names in a file's drum-tone section (rows are then keys
// and columns the programs of the drum sets).
#include <vector>

#include "CToneItem.h"
#include "CToneMapBase.h"

class CToneMap : public CToneMapBase {
public:
    // Reads up to 128 row lines; every line, empty or skipped as damaged, uses up one row. Each
    // non-empty cell (cells split at commas, empty ones counted) of columns 0-127 becomes an item;
    // cells beyond column 127 are dropped.
    void Load(CArchive& ar) override;
    CString GetName(WORD column, int row) const override;

    // The first item, in file order, of that column and row.
    BOOL FindItem(WORD column, int row, CToneItem& out) const;

    const std::vector<CToneItem>& GetItems() const { return m_items; }

private:
    std::vector<CToneItem> m_items;  // file order
};
