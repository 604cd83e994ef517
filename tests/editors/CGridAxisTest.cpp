// The running sums of row heights and column widths, checked against plain sums over the sizes
// for every entry and offset, through changes, hidden entries and reorderings.
#include "CGridAxis.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The answers worked out by walking the sizes one by one.
struct Walk {
    // The expected state: every change made to the axis is repeated on these sizes, or the next
    // comparison fails.
    std::vector<int> sizes;
    // i may equal the number of sizes, which gives the total: for {3, 0, 2}, Before(2) is 3 and
    // Before(3) is 5.
    std::int64_t Before(int i) const
    {
        std::int64_t s = 0;
        for (int k = 0; k < i; ++k)
            s += sizes[std::size_t(k)];
        return s;
    }
    // From offset 0 up a hidden entry is never the answer, as its end equals its start: in {3, 0,
    // 2} offset 3 gives 2. An offset at or past the total gives the count.
    int IndexAt(std::int64_t offset) const
    {
        std::int64_t s = 0;
        for (int k = 0; k < int(sizes.size()); ++k) {
            if (offset < s + sizes[std::size_t(k)])
                return k;
            s += sizes[std::size_t(k)];
        }
        return int(sizes.size());
    }
    // Takes the first edge not before the offset, the closing edge included: in {3, 0, 2} offset 1
    // gives 1, and offset 4 gives 3, the count.
    int FirstAtOrAfter(std::int64_t offset) const
    {
        for (int k = 0; k <= int(sizes.size()); ++k)
            if (Before(k) >= offset)
                return k;
        return int(sizes.size());
    }
    int NextShown(int i) const
    {
        for (int k = i + 1; k < int(sizes.size()); ++k)
            if (sizes[std::size_t(k)] > 0)
                return k;
        return -1;
    }
    // The entry at floor is still looked at; with i at or below floor the loop does not run and
    // the answer is -1.
    int PreviousShown(int i, int floor) const
    {
        for (int k = i - 1; k >= floor; --k)
            if (sizes[std::size_t(k)] > 0)
                return k;
        return -1;
    }
};

void ExpectSameAnswers(const CGridAxis& axis, const Walk& walk, const char* step)
{
    const int n = int(walk.sizes.size());
    // A different count ends this helper at once, since the loops below use n for both sides; the
    // calling test goes on.
    ASSERT_EQ(axis.Count(), n) << step;
    for (int i = 0; i <= n; ++i) {
        EXPECT_EQ(axis.Before(i), walk.Before(i)) << step << " before " << i;
        if (i < n) {
            EXPECT_EQ(axis.NextShown(i), walk.NextShown(i)) << step << " next " << i;
            EXPECT_EQ(axis.PreviousShown(i, 2), walk.PreviousShown(i, 2)) << step << " previous " << i;
        }
    }
    // Two offsets past the total are asked as well, so an empty axis is also checked, at 0, 1 and
    // 2.
    for (std::int64_t offset = 0; offset <= walk.Before(n) + 2; ++offset) {
        EXPECT_EQ(axis.IndexAt(offset), walk.IndexAt(offset)) << step << " at " << offset;
        EXPECT_EQ(axis.FirstAtOrAfter(offset), walk.FirstAtOrAfter(offset)) << step << " edge " << offset;
    }
}

TEST(GridAxis, AnswersAsAWalkOverTheSizesDoes)
{
    std::mt19937 random(47);
    std::uniform_int_distribution<int> size(0, 4);  // zeros are hidden entries
    for (int count : {0, 1, 2, 5, 16, 17, 40}) {
        CGridAxis axis;
        axis.Resize(count, 3);
        Walk walk{std::vector<int>(std::size_t(count), 3)};
        ExpectSameAnswers(axis, walk, "made");
        // An empty axis has no entry to set, and the remainder below would divide by 0.
        for (int step = 0; step < 30 && count > 0; ++step) {
            const int i = int(random() % unsigned(count));
            const int s = size(random);
            axis.Set(i, s);
            walk.sizes[std::size_t(i)] = s;
        }
        ExpectSameAnswers(axis, walk, "sizes set");
        if (count > 1) {
            axis.Erase(1);
            walk.sizes.erase(walk.sizes.begin() + 1);
            ExpectSameAnswers(axis, walk, "erased");
            std::vector<int> order(walk.sizes.size());
            // A reversal is its own inverse, so the check holds whether order[i] names the old
            // place or the new one.
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = int(order.size() - 1 - i);
            axis.Permute(order);
            std::reverse(walk.sizes.begin(), walk.sizes.end());
            ExpectSameAnswers(axis, walk, "reversed");
        }
        axis.Resize(axis.Count() + 3, 2);
        walk.sizes.resize(walk.sizes.size() + 3, 2);
        ExpectSameAnswers(axis, walk, "grown");
        // Row by row, across powers of two, and back: the sums kept must serve the new count.
        for (int k = 0; k < 20; ++k) {
            axis.Resize(axis.Count() + 1, k % 3);
            walk.sizes.resize(walk.sizes.size() + 1, k % 3);
        }
        ExpectSameAnswers(axis, walk, "grown row by row");
        // Of the 20 entries just added only the first stays. Nothing is added here, so the size
        // passed must not show up.
        axis.Resize(axis.Count() - 19, 1);
        walk.sizes.resize(walk.sizes.size() - 19);
        ExpectSameAnswers(axis, walk, "shrunk");
    }
}

TEST(GridAxis, OutsideTheAxis)
{
    CGridAxis axis;
    axis.Resize(3, 10);
    EXPECT_EQ(axis.Size(-1), -1);
    EXPECT_EQ(axis.Size(3), -1);
    EXPECT_EQ(axis.IndexAt(-1), -1);
    EXPECT_EQ(axis.IndexAt(30), 3);
    EXPECT_EQ(axis.PreviousShown(0, 0), -1);
    EXPECT_EQ(axis.NextShown(2), -1);
    axis.Set(1, 0);
    axis.Set(2, 0);
    EXPECT_EQ(axis.NextShown(0), -1) << "only hidden entries follow";
    // Entry 0 is still shown but lies below the floor of 1, so it must not be found.
    EXPECT_EQ(axis.PreviousShown(3, 1), -1);
}

TEST(GridAxis, AMillionRowsAnswerAtEachEnd)
{
    CGridAxis axis;
    axis.Resize(1000000, 20);
    EXPECT_EQ(axis.Total(), 20000000);
    EXPECT_EQ(axis.IndexAt(19999999), 999999);
    axis.Set(999998, 0);
    EXPECT_EQ(axis.PreviousShown(999999, 0), 999997);
    // Entries 999998 and 999999 both start at 19999960; the hidden one covers no offset, so the
    // last one answers.
    EXPECT_EQ(axis.IndexAt(axis.Before(999998)), 999999);
}

}  // namespace
