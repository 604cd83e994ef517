#pragma once
// A page of drum sets: per program (row) the drum set's name and its drum-staff assignment.
#include <vector>

#include "CDrumToneItem.h"
#include "CToneMapBase.h"

class CDrumSet : public CToneMapBase {
public:
    // Reads exactly 128 row lines (past the end of the file they read as empty). A row is read
    // cell by cell (CDrumToneItem::ParseCell) until nothing is left of it or a cell is damaged.
    void Load(CArchive& ar) override;
    CString GetName(WORD column, int row) const override;

    // FALSE at once when no cell stood in that column; otherwise the first item, in file order,
    // of that column and row, with its assignment.
    BOOL FindItem(WORD column, int row, CDrumToneItem& out) const;

    const std::vector<CDrumToneItem>& GetItems() const { return m_items; }

private:
    std::vector<CDrumToneItem> m_items;  // file order
};
