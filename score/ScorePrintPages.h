#pragma once
// The printed score's page arithmetic: systems of four bars, a page that holds a fixed number of
// staff heights, and how many pages a song prints. No window is needed.
#include <vector>

constexpr int kPrintBarsPerSystem = 4;
// A page is as tall as this many staves (or TAB rows, when the score has no staff).
constexpr int kPrintStaffHeightsPerPage = 18;
constexpr int kPrintTabHeightsPerPage = 10;
// The room above a system (where the screen shows the ruler).
constexpr int kPrintSystemTop = 24;

// The heights of the rows a printed system stacks.
struct SPrintRows {
    std::vector<int> conductor;  // the conductor lanes that show a track
    int staff = 0;               // the first staff of a MIDI track (0: none)
    int tab = 0;                 // the shown guitar TAB row (0: none)
    int total = 0;               // every displayed row
};

struct SPrintPageLayout {
    int systemHeight = 0;
    int systemsPerPage = 1;
    int logicalPageHeight = 0;  // the page's height in row units
    bool operator==(const SPrintPageLayout&) const = default;
};

// The page holds 18 staff heights (plus the lanes above them), or 10 TAB heights in a score of
// TAB rows alone; as many systems as fit, at least one, the page then growing to it.
SPrintPageLayout LayOutPrintPage(const SPrintRows& rows);

// The systems that print the song up to its last bar (0-based, the bar holding the song's last
// tick), and the pages they fill; both at least 1.
int PrintedSystemCount(int lastBar);
int PrintedPageCount(int lastBar, int systemsPerPage);
