#pragma once
// A drum-set cell: the drum set's name and its drum-staff assignment, the drum key shown on each
// of the fifteen staff positions (the score's default when DrumSet.ini holds none).
#include <array>
#include <cstdint>
#include <string_view>

#include "CToneItem.h"

class CDrumToneItem : public CToneItem {
public:
    static constexpr int kAssignCount = 15;

    // Takes one cell from the front of a drum-set row: "[k15 k14 ... k1]name", then drops
    // everything through the last comma of the rest, leaving the row's next cell in rowText.
    // False, with rowText emptied, when the row ends before fifteen numbers are read: the cell
    // is not a drum set and the rest of the row is skipped.
    bool ParseCell(std::string_view& rowText);

    // Slot s (1-15) at index s - 1; slot 1 is staff position 0, the lowest. The file lists
    // slot 15 first.
    std::array<std::int8_t, kAssignCount> m_assign{};
};
