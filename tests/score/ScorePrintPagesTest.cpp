// The printed score's page arithmetic: systems a page and pages a song.
#include "ScorePrintPages.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

TEST(ScorePrintPages, OneStaffWithoutLanesFitsSeveralSystemsAPage)
{
    for (int h : {40, 64, 97}) {
        const SPrintPageLayout page = LayOutPrintPage({{}, h, 0, h});
        EXPECT_EQ(page.logicalPageHeight, 18 * h);
        EXPECT_EQ(page.systemHeight, h + h + 24);
        EXPECT_EQ(page.systemsPerPage, (18 * h - h) / (h + h + 24)) << h;
        EXPECT_GT(page.systemsPerPage, 1) << h;
    }
}

TEST(ScorePrintPages, LanesAddToThePageAndTheSystem)
{
    // Two lanes of 20 and 30 above a staff of 60: the page is 50 + 18 x 60.
    const SPrintPageLayout page = LayOutPrintPage({{20, 30}, 60, 0, 110});
    EXPECT_EQ(page, (SPrintPageLayout{110 + 60 + 24, (50 + 1080 - 60) / 194, 50 + 1080}));
}

TEST(ScorePrintPages, ASystemTallerThanThePagePrintsOneAPageAndTheSystemSizesThePage)
{
    // Twenty staves of 60 under one staff's page.
    const SPrintPageLayout page = LayOutPrintPage({{}, 60, 0, 20 * 60});
    EXPECT_EQ(page.systemsPerPage, 1);
    EXPECT_EQ(page.logicalPageHeight, page.systemHeight);
    EXPECT_EQ(page.systemHeight, 20 * 60 + 60 + 24);
}

TEST(ScorePrintPages, TabRowsSizeThePageOnlyWithoutAStaff)
{
    // TAB alone: ten TAB heights; beside a staff the TAB counts once.
    EXPECT_EQ(LayOutPrintPage({{}, 0, 90, 90}).logicalPageHeight, 10 * 90);
    EXPECT_EQ(LayOutPrintPage({{25}, 0, 90, 115}).logicalPageHeight, 25 + 10 * 90);
    EXPECT_EQ(LayOutPrintPage({{}, 60, 90, 150}).logicalPageHeight, 18 * 60 + 90);
    // Without a staff the last lane is the first system's share of the page.
    const SPrintPageLayout tab = LayOutPrintPage({{25}, 0, 90, 115});
    EXPECT_EQ(tab.systemHeight, 115 + 25 + 24);
    EXPECT_EQ(tab.systemsPerPage, (925 - 25) / 164);
}

TEST(ScorePrintPages, NothingToPrintStillGivesOnePage)
{
    const SPrintPageLayout page = LayOutPrintPage({});
    EXPECT_EQ(page.systemsPerPage, 1);
    EXPECT_EQ(page.systemHeight, 24);
    EXPECT_EQ(page.logicalPageHeight, 24);
}

TEST(ScorePrintPages, PagesCoverEveryBarUpToTheLastOne)
{
    struct Case {
        int lastBar, perPage, pages;
    } cases[] = {
        {0, 1, 1},   // the song ends inside its first bar
        {4, 1, 2},   // inside its fifth
        {7, 1, 2},   // at the end of its eighth
        {8, 1, 3},   {3, 1, 1}, {-1, 1, 1},  // nothing before bar 0 still prints a page
        {11, 3, 1},  {12, 3, 2}, {15, 2, 2}, {16, 2, 3}, {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintedPageCount(c.lastBar, c.perPage), c.pages) << c.lastBar << " / " << c.perPage;
    EXPECT_EQ(PrintedSystemCount(998), 250);
}

}  // namespace
}  // namespace kiv::test
