// Sorting the rows by a column: by header click and by the owner's call, stable, flipping on a
// second click, and forgotten by an edit in the sorted column.
#include "GridFixture.h"

#include <algorithm>
#include <cstring>

namespace kiv::test {
namespace {

// Rows are sorted through header clicks and direct calls, and the outcome is read back from the
// cells. In the grid most tests share, column 2 records where each row started, so after a sort
// that column spells out the permutation and shows whether equal keys kept their order. A click
// goes through the grid's own sort state (column and direction), which later clicks and edits then
// read or reset. The callback grid is the exception: there the sort is recorded but no row moves.
class GridSort : public GridTest {
protected:
    // Column 1 holds keys with repeats, column 2 the order the rows were made in.
    CGridCtrl& MakeSortGrid()
    {
        CGridCtrl& g = MakeGrid(8, 3, 1, 1);
        const char* keys[] = {"b", "a", "c", "a", "b", "a", "c"};
        for (int r = 1; r < 8; ++r) {
            g.GetCell(r, 1)->SetText(keys[r - 1]);
            g.GetCell(r, 2)->SetText(std::to_string(r).c_str());
        }
        // Row 3 alone gets a height of 25, so it can be found again after a sort. Its key is the
        // first "c", which an ascending sort puts after three "a" and two "b", in grid row 6.
        g.SetRowHeight(3, 25);  // the heights go with their rows
        g.SetSortOnHeaderClick(TRUE);
        return g;
    }
};

TEST_F(GridSort, AHeaderClickSortsStablyAndASecondClickFlips)
{
    CGridCtrl& g = MakeSortGrid();
    g.SelectRange(2, 1, 4, 2);
    g.SetFocusCell(2, 1);
    ClickAt(CellPoint(0, 1));
    EXPECT_EQ(g.GetSortColumn(), 1);
    EXPECT_TRUE(g.GetSortAscending());
    EXPECT_EQ(ColumnTexts(1), (std::vector<std::string>{"a", "a", "a", "b", "b", "c", "c"}));
    EXPECT_EQ(ColumnTexts(2), (std::vector<std::string>{"2", "4", "6", "1", "5", "3", "7"})) << "equal keys keep their order";
    EXPECT_EQ(g.GetFocusCell(), SCellId()) << "sorting clears the focus";
    EXPECT_EQ(g.GetRowHeight(6), 25) << "row 3's height went with it";
    ClickAt(CellPoint(0, 1));
    EXPECT_FALSE(g.GetSortAscending());
    EXPECT_EQ(ColumnTexts(1), (std::vector<std::string>{"c", "c", "b", "b", "a", "a", "a"}));
    // Flipping is not a reversal of the rows: within each key the numbers still rise, 3 before 7
    // and 2, 4, 6, as they did in the ascending order.
    EXPECT_EQ(ColumnTexts(2), (std::vector<std::string>{"3", "7", "1", "5", "2", "4", "6"}));
    ClickAt(CellPoint(0, 2));
    EXPECT_TRUE(g.GetSortAscending()) << "another column starts ascending";
    EXPECT_EQ(ColumnTexts(2), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
}

// Pads to two digits so that sorting these texts by bytes is also sorting them by number;
// unpadded, "10" would come before "2" and the restoring sort below would fail.
std::string Index(std::size_t i)
{
    return (i < 10 ? "0" : "") + std::to_string(i);
}

TEST_F(GridSort, TextsSortInTheirByteOrder)
{
    // Long texts sharing their first bytes, a text that begins another, empty texts, Chinese.
    const std::vector<std::string> texts = {"abcdefghij", "abcdefgh", "音符", "abcdefghia", "", "abc", "abcdefghij",
                                            "Z", "abcdefgh\x7f", "abcdefgz", "", "音"};
    CGridCtrl& g = MakeGrid(int(texts.size()) + 1, 3, 1, 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        g.GetCell(int(i) + 1, 1)->SetText(texts[i].c_str());
        g.GetCell(int(i) + 1, 2)->SetText(Index(i).c_str());
    }
    for (BOOL ascending : {TRUE, FALSE}) {
        std::vector<std::size_t> order(texts.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // The expected order comes from strcmp, which compares bytes as unsigned, so the Chinese
        // texts follow all the ASCII ones. Descending tests o > 0 instead of reversing the result,
        // because the two equal "abcdefghij" (0 and 6) and the two empty texts (4 and 10) must
        // keep their order both ways.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int o = std::strcmp(texts[a].c_str(), texts[b].c_str());
            return ascending ? o < 0 : o > 0;
        });
        g.SortByColumn(nullptr, 1, ascending, 0);
        std::vector<std::string> made = ColumnTexts(2);
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(made[i], Index(order[i])) << (ascending ? "up " : "down ") << i;
        // The descending pass expects equal texts in their first order, so the rows must be put
        // back before it starts.
        g.SortByColumn(nullptr, 2, TRUE, 0);  // back to the order made
    }
}

TEST_F(GridSort, TheOwnersOrderAndRangesOfRows)
{
    CGridCtrl& g = MakeSortGrid();
    // Longer texts first: a compare function of the owner's.
    auto byLength = [](const CGridCellBase* a, const CGridCellBase* b, LPARAM) {
        // Negative when a is the longer text, which places a first; the one-letter keys all
        // compare equal and stay put behind "long".
        return int(std::strlen(b->GetText())) - int(std::strlen(a->GetText()));
    };
    g.GetCell(5, 1)->SetText("long");
    EXPECT_TRUE(g.SortByColumn(byLength, 1, TRUE, 0));
    EXPECT_EQ(ColumnTexts(2).front(), "5");
    EXPECT_EQ(ColumnTexts(2)[1], "1") << "the rest as they were";
    // Only grid rows 5 to 7 take part. After the sort by length they hold 4, 6 and 7, which become
    // 7, 6, 4, while rows 1 to 4 stay.
    EXPECT_TRUE(g.SortRows(nullptr, 2, FALSE, 0, 5, 7));
    EXPECT_EQ(ColumnTexts(2), (std::vector<std::string>{"5", "1", "2", "3", "7", "6", "4"}));
    // The grid has columns 0 to 2, so column 3 is refused.
    EXPECT_FALSE(g.SortRows(nullptr, 3, TRUE, 0, 1));
    EXPECT_FALSE(g.SortRows(nullptr, 1, TRUE, 0, 7, 7)) << "one row";
}

TEST_F(GridSort, AnEditInTheSortedColumnForgetsTheOrder)
{
    CGridCtrl& g = MakeSortGrid();
    ClickAt(CellPoint(0, 1));
    g.SetFocusCell(3, 2);
    Type("9");
    KeyOn(Editor(), {Qt::Key_Return, Qt::NoModifier, "\r"});
    EXPECT_EQ(g.GetSortColumn(), 1) << "another column's edit keeps it";
    g.SetFocusCell(3, 1);
    Type("z");
    KeyOn(Editor(), {Qt::Key_Return, Qt::NoModifier, "\r"});
    EXPECT_EQ(g.GetSortColumn(), -1);
    ClickAt(CellPoint(0, 1));
    EXPECT_TRUE(g.GetSortAscending()) << "forgotten: the next click starts ascending";
}

TEST_F(GridSort, ACallbackGridLeavesItsRowsToTheOwner)
{
    CGridCtrl& g = MakeGrid(8, 3, 1, 1, true);
    g.SetRowHeight(3, 25);
    int calls = 0;
    // A static can be used in a lambda without capturing it, which keeps the lambda convertible to
    // a plain function pointer.
    static int* counter = &calls;
    auto counting = [](const CGridCellBase*, const CGridCellBase*, LPARAM) { return ++*counter, 1; };
    EXPECT_TRUE(g.SortByColumn(counting, 1, TRUE, 0));
    EXPECT_EQ(g.GetSortColumn(), 1);
    EXPECT_EQ(g.GetRowHeight(3), 25) << "no row moves";
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(g.GetItemText(2, 1), "r2c1");
}

}  // namespace
}  // namespace kiv::test
