/*
 * Works out how many systems fit a printed page and how many pages a song needs, from row heights
 * and bar numbers alone.
 */
#include "ScorePrintPages.h"

#include <algorithm>
#include <numeric>

SPrintPageLayout LayOutPrintPage(const SPrintRows& rows)
{
    SPrintPageLayout page;
    page.logicalPageHeight = std::accumulate(rows.conductor.begin(), rows.conductor.end(), 0);
    if (rows.staff > 0)
        page.logicalPageHeight += kPrintStaffHeightsPerPage * rows.staff;
    if (rows.tab > 0)
        page.logicalPageHeight += rows.staff > 0 ? rows.tab : kPrintTabHeightsPerPage * rows.tab;
    // The first system's own staff is part of the page's height, not of its room for systems.
    const int first = rows.staff > 0 ? rows.staff : rows.conductor.empty() ? 0 : rows.conductor.back();
    page.systemHeight = rows.total + first + kPrintSystemTop;
    // Staff 40, one lane of 20 and total 100 give a page of 740 and systems of 164: (740 - 40) /
    // 164 = 4.
    page.systemsPerPage = page.systemHeight > 0 ? (page.logicalPageHeight - first) / page.systemHeight : 0;
    if (page.systemsPerPage < 1) {
        page.systemsPerPage = 1;
        page.logicalPageHeight = page.systemHeight;
    }
    return page;
}

int PrintedSystemCount(int lastBar) { return std::max(lastBar, 0) / kPrintBarsPerSystem + 1; }

int PrintedPageCount(int lastBar, int systemsPerPage)
{
    const int perPage = std::max(systemsPerPage, 1);
    // Rounds up: last bar 15 makes 4 systems, which at 3 a page need 2 pages.
    return (PrintedSystemCount(lastBar) + perPage - 1) / perPage;
}
