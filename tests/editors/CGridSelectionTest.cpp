// The selection kept as blocks, checked cell by cell against a plain set of cells through adds,
// removals and cuts, with its bounds.
#include "CGridSelection.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using Cells = std::set<std::pair<int, int>>;

// Both ends of the range belong to it. Adding a held cell or removing an absent one changes
// nothing; the casts to void give both branches one type.
void Apply(Cells& cells, const SCellRange& r, bool add)
{
    for (int row = r.minRow; row <= r.maxRow; ++row)
        for (int col = r.minCol; col <= r.maxCol; ++col)
            add ? (void)cells.insert({row, col}) : (void)cells.erase({row, col});
}

TEST(GridSelection, HoldsTheCellsAPlainSetWouldHold)
{
    std::mt19937 random(106);
    std::uniform_int_distribution<int> at(0, 24);
    CGridSelection selection;
    Cells cells;
    for (int step = 0; step < 400; ++step) {
        const int r0 = at(random), r1 = at(random), c0 = at(random) % 20, c1 = at(random) % 20;
        const SCellRange r(std::min(r0, r1), std::min(c0, c1), std::max(r0, r1), std::max(c0, c1));
        // Out of five steps three add, one removes and one cuts, so the selection keeps filling up
        // again between the cuts.
        switch (step % 5) {
        case 0:
        case 1:
        case 2: selection.Add(r); Apply(cells, r, true); break;
        case 3: selection.Remove(r); Apply(cells, r, false); break;
        default:
            selection.Intersect(SCellRange(2, 1, 22, 18));
            // erase hands back the iterator after the removed cell, so the loop itself must not
            // advance.
            for (auto it = cells.begin(); it != cells.end();)
                it = SCellRange(2, 1, 22, 18).Contains(it->first, it->second) ? std::next(it) : cells.erase(it);
            break;
        }
        // Covers every row and column the random ranges can reach, 0 to 24 and 0 to 19, so a stray
        // cell is seen too.
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 20; ++col)
                ASSERT_EQ(selection.Contains(row, col), cells.count({row, col}) == 1) << step << ": " << row << "," << col;
        ASSERT_EQ(selection.CellCount(), std::int64_t(cells.size())) << step;
        if (cells.empty()) {
            EXPECT_FALSE(selection.Bounds().IsValid());
            continue;
        }
        // Starts inside out, so that the first cell sets all four sides: cell (5, 7) gives (5, 7,
        // 5, 7).
        SCellRange bounds(99, 99, -1, -1);
        for (const auto& [row, col] : cells)
            bounds = SCellRange(std::min(bounds.minRow, row), std::min(bounds.minCol, col), std::max(bounds.maxRow, row),
                                std::max(bounds.maxCol, col));
        ASSERT_EQ(selection.Bounds(), bounds) << step;
    }
}

// Columns 0 and 16 share their low four bits, so a column cut down to those bits would mix them
// up.
TEST(GridSelection, ColumnsPastSixteenAreApart)
{
    CGridSelection selection;
    selection.Add(SCellRange(3, 16, 3, 16));
    EXPECT_TRUE(selection.Contains(3, 16));
    EXPECT_FALSE(selection.Contains(3, 0));
    selection.Add(SCellRange(0, 40, 0, 40));
    // The bounds span both cells, rows 0 to 3 and columns 16 to 40, though most cells inside are
    // not selected.
    EXPECT_EQ(selection.Bounds(), SCellRange(0, 16, 3, 40));
}

}  // namespace
