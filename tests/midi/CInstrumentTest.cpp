/*
 * Checks how instrument definition text is parsed, by building small files in memory, loading them
 * and looking names up again. HORIZ_XSB, TYPE and the KIVSX markers set a state that holds for the
 * pages after them; a PAGE line numbers a page and TONE starts its rows. Each row is one program
 * or drum key, and its comma-separated cells are columns. A lookup combines page, column and row,
 * and the orientation decides which bank number picks the page and which the column. Tones, drum
 * sets and drum tones are kept apart, and a lookup that finds nothing gives an empty string.
 */
#include "CInstrument.h"

#include <gtest/gtest.h>

#include "ToneTestUtil.h"

namespace {

using tonetest::Gbk;
using tonetest::LoadBytes;
using tonetest::Rows;

// A page header and its rows, padded with empty lines to the full 128.
std::string Page(const std::string& pageLine, const std::vector<std::string>& rows)
{
    // At most 128 rows may be passed. With two rows given, 126 empty lines follow, so a page added
    // behind this one starts after a complete page.
    std::string out = pageLine + "\nTONE\n";
    for (const std::string& row : rows)
        out += row + "\n";
    return out + Rows(128 - int(rows.size()));
}

// The horizontal argument is written as it stands: 1 makes a page the first bank number, 0 the
// second.
std::string ToneFile(int horizontal, const std::string& pages)
{
    return "KIVSX_TN\nHORIZ_XSB," + std::to_string(horizontal) + "\nTYPE,T\n" + pages;
}

// A drum cell needs fifteen numbers in brackets before its name; the table of drum cells below
// shows that one with three numbers gives no item.
std::string DrumCell(const std::string& name)
{
    return "[36 38 42 44 46 48 49 50 51 52 53 54 55 56 57]" + name;
}

TEST(CInstrumentTest, MarkersWithoutPagesLoadEmpty)
{
    auto instrument = LoadBytes("KIVSX_TN\nHORIZ_XSB,1\nTYPE,T\nKIVSX_DRSET\nKIVSX_DRTN\n");
    EXPECT_TRUE(instrument->IsLoaded());
    EXPECT_EQ(instrument->GetToneName(0, 0, 0), "");
    EXPECT_EQ(instrument->GetDrumSetName(0, 0, 0), "");
    EXPECT_EQ(instrument->GetDrumToneName(0, 0, 36), "");
    EXPECT_EQ(instrument->GetFirstDrumSet(), nullptr);

    // IsLoaded tells that reading came to its end, not that a page was found: even empty input
    // counts as loaded.
    EXPECT_TRUE(LoadBytes("")->IsLoaded());
}

TEST(CInstrumentTest, EveryLineIsARowAndEmptyCellsKeepTheirColumn)
{
    const std::string name = Gbk("钢琴");
    // Four rows for four rules: a double-byte name, an empty line that still takes row 1, blanks
    // and a carriage return that are trimmed, and leading commas that put Third in column 2.
    auto instrument = LoadBytes(ToneFile(1, Page("PAGE,0,Main", {name, "", "  Organ \r", ",,Third"})));
    EXPECT_EQ(instrument->GetToneName(0, 0, 0), name);
    EXPECT_EQ(instrument->GetToneName(0, 0, 1), "");
    EXPECT_EQ(instrument->GetToneName(0, 0, 2), "Organ");
    EXPECT_EQ(instrument->GetToneName(0, 0, 3), "");
    EXPECT_EQ(instrument->GetToneName(0, 2, 3), "Third");

    std::vector<BYTE> columns;
    instrument->GetToneSubBanks(0, columns);
    // The list covers the whole page: column 0 comes from rows 0 and 2, column 2 from row 3, and
    // column 1 is left out because it has no name.
    EXPECT_EQ(columns, (std::vector<BYTE>{0, 2}));
    // Bank 1 has no page of its own. The vector is not cleared between the calls and must hold the
    // same two columns afterwards, neither emptied nor doubled.
    instrument->GetToneSubBanks(1, columns);
    EXPECT_EQ(columns, (std::vector<BYTE>{0, 2}));
}

TEST(CInstrumentTest, PageLineGivesNumberAndName)
{
    // The key is the low 16 bits of the number and the page number its low byte: 300 keeps the key
    // 300 but has the number 300 - 256 = 44. The huge number is limited before it is cut, since
    // its own low 16 bits would be 0xE7FF, not 0xFFFF. Text that is no number reads as 0.
    struct Case {
        const char* pageLine;
        WORD key;
        BYTE number;
        const char* name;
    };
    const Case cases[] = {
        {"PAGE,5", 5, 5, ""},
        {"PAGE,5,Piano,,,", 5, 5, "Piano"},
        {"PAGE, 7 ,Spaced", 7, 7, "Spaced"},
        {"PAGE,", 0, 0, ""},
        {"PAGE,x,NoNumber", 0, 0, "NoNumber"},
        {"PAGE,300,Wide", 300, 44, "Wide"},
        {"PAGE,-1,Negative", 0xFFFF, 0xFF, "Negative"},
        {"PAGE,99999999999,Huge", 0xFFFF, 0xFF, "Huge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageLine);
        auto instrument = LoadBytes("KIVSX_DRSET\nHORIZ_XSB,1\nTYPE,D\n" +
                                    Page(c.pageLine, {DrumCell("Kit")}));
        const CDrumSet* set = instrument->FindDrumSet(c.key);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetPageNumber(), c.number);
        EXPECT_EQ(set->GetPageName(), c.name);
    }
}

TEST(CInstrumentTest, KindLetterAndSectionChooseThePagesMap)
{
    // The state carries over from line to line: the TYPE,T inside the drum-tone section adds no
    // tone pages there, but it is still in force after the second KIVSX_TN, so page 5 holds tones
    // although the TYPE before that section was D.
    auto instrument = LoadBytes(
        "HORIZ_XSB,1\nKIVSX_TN\nTYPE,T\n" + Page("PAGE,0,A", {"ToneA"}) + Page("PAGE,1,B", {"ToneB"}) +
        "TYPE,D\n" + Page("PAGE,2,Kits", {DrumCell("Kit")}) +
        "KIVSX_DRTN\nTYPE,T\n" + Page("PAGE,3,Keys", {"Key0"}) + Page("PAGE,4,Keys", {"Key0b"}) +
        "KIVSX_TN\n" + Page("PAGE,5,After", {"ToneC"}));
    EXPECT_EQ(instrument->GetToneName(0, 0, 0), "ToneA");
    EXPECT_EQ(instrument->GetToneName(1, 0, 0), "ToneB");
    EXPECT_EQ(instrument->GetToneName(2, 0, 0), "");
    EXPECT_EQ(instrument->GetDrumSetName(2, 0, 0), "Kit");
    // Inside the drum-tone section the kind letter T does not make tone pages.
    EXPECT_EQ(instrument->GetToneName(3, 0, 0), "");
    // Drum tones take both bank numbers in one value with the page in the high byte, so 0x0300
    // asks for page 3.
    EXPECT_EQ(instrument->GetDrumToneName(0x0300, 0, 0), "Key0");
    EXPECT_EQ(instrument->GetDrumToneName(0x0400, 0, 0), "Key0b");
    EXPECT_EQ(instrument->GetToneName(5, 0, 0), "ToneC");
    EXPECT_EQ(instrument->GetDrumToneName(0x0500, 0, 0), "");

    // Before any TYPE line pages are drum sets; "TYPE," without a letter is no letter.
    auto untyped = LoadBytes("HORIZ_XSB,1\n" + Page("PAGE,0,A", {DrumCell("Kit")}) + "TYPE,\n" +
                             Page("PAGE,1,B", {DrumCell("Kit2")}));
    EXPECT_EQ(untyped->GetDrumSetName(0, 0, 0), "Kit");
    EXPECT_EQ(untyped->GetDrumSetName(1, 0, 0), "Kit2");
}

TEST(CInstrumentTest, LaterPageOfTheSameNumberReplacesTheEarlier)
{
    // The later page replaces the earlier one whole. Its row 0 is empty, and the old name must not
    // show through.
    auto instrument = LoadBytes(ToneFile(1, Page("PAGE,0,Old", {"Old"}) + Page("PAGE,0,New", {"", "New"})));
    EXPECT_EQ(instrument->GetToneName(0, 0, 0), "");
    EXPECT_EQ(instrument->GetToneName(0, 0, 1), "New");
}

TEST(CInstrumentTest, OrientationChoosesPageKeyAndColumn)
{
    std::vector<std::string> rows(25);
    // Row 24 has four cells, so Cell3 stands in column 3 of page 0, while page 3 has a name only
    // in column 0. Each lookup below can therefore hit just one of them.
    rows[24] = "c0,c1,c2,Cell3";
    std::vector<std::string> rows3(25);
    rows3[24] = "Page3";
    const std::string pages = Page("PAGE,0,Zero", rows) + Page("PAGE,3,Three", rows3);

    auto horizontal = LoadBytes(ToneFile(1, pages));
    EXPECT_TRUE(horizontal->IsHorizontal());
    EXPECT_EQ(horizontal->GetToneName(0, 3, 24), "Cell3");

    auto vertical = LoadBytes(ToneFile(0, pages));
    EXPECT_FALSE(vertical->IsHorizontal());
    // The bank numbers change places: 0, 3 now means page 3, column 0, and 3, 0 means page 0,
    // column 3.
    EXPECT_EQ(vertical->GetToneName(0, 3, 24), "Page3");
    EXPECT_EQ(vertical->GetToneName(3, 0, 24), "Cell3");

    // The last page read decides the orientation of the whole instrument.
    auto mixed = LoadBytes("TYPE,T\nHORIZ_XSB,1\n" + Page("PAGE,0,A", {"x"}) + "HORIZ_XSB,0\n" + Page("PAGE,1,B", {"y"}));
    EXPECT_FALSE(mixed->IsHorizontal());
}

TEST(CInstrumentTest, DrumSetNameFallsBackToBank127OnlyWithoutAPage)
{
    auto instrument = LoadBytes("KIVSX_DRSET\nHORIZ_XSB,1\nTYPE,D\n" +
                                Page("PAGE,127,GS", {DrumCell("Standard"), "", DrumCell("Room")}) +
                                Page("PAGE,5,Other", {"", DrumCell("Five")}));
    EXPECT_EQ(instrument->GetDrumSetName(0, 0, 0), "Standard");
    // There is no page 8, so row 2 of page 127 answers.
    EXPECT_EQ(instrument->GetDrumSetName(8, 0, 2), "Room");
    EXPECT_EQ(instrument->GetDrumSetName(5, 0, 1), "Five");
    // Page 5 exists, so its empty row is the answer and page 127 is not tried.
    EXPECT_EQ(instrument->GetDrumSetName(5, 0, 0), "");
    EXPECT_EQ(instrument->GetDrumSetName(0, 1, 0), "Standard");  // the second try is LSB 0
    // Page 127 itself exists but has nothing in column 1, so there is no second try in column 0.
    EXPECT_EQ(instrument->GetDrumSetName(127, 1, 0), "");
    // The first set is the one with the lowest page number, not the first in the file, where page
    // 127 comes earlier.
    EXPECT_EQ(instrument->GetFirstDrumSet(), instrument->FindDrumSet(5));
    std::vector<BYTE> columns;
    instrument->GetDrumSetSubBanks(127, columns);
    EXPECT_EQ(columns, std::vector<BYTE>{0});

    auto tones = LoadBytes("HORIZ_XSB,1\nKIVSX_DRTN\n" + Page("PAGE,127,Keys", {"", "", "K2,P1K2"}));
    EXPECT_EQ(tones->GetDrumToneName(0x0000, 0, 2), "K2");
    // The high byte 0x10 finds no page, so page 127 answers with column 1, row 2. Unlike the
    // drum-set fallback, this one keeps the column asked for.
    EXPECT_EQ(tones->GetDrumToneName(0x1005, 1, 2), "P1K2");
    EXPECT_EQ(tones->GetDrumToneName(0x7F00, 2, 2), "");
}

TEST(CInstrumentTest, DrumCellsCarryTheirAssignment)
{
    auto instrument = LoadBytes("HORIZ_XSB,1\nTYPE,D\n" + Page("PAGE,0,Kits", {DrumCell("Standard")}));
    CDrumToneItem item;
    ASSERT_TRUE(instrument->GetFirstDrumSet()->FindItem(0, 0, item));
    EXPECT_EQ(item.m_name, "Standard");
    // The numbers are stored back to front: the last in the brackets, 57, lands at index 0 and the
    // first, 36, at index 14. The middle one, 50, stays at index 7.
    EXPECT_EQ(item.m_assign[0], 57);   // slot 1, the lowest staff position
    EXPECT_EQ(item.m_assign[14], 36);  // slot 15
    EXPECT_EQ(item.m_assign[7], 50);

    // The names are the items expected in order, and an item's index is also its expected
    // selector. A cell without brackets or with too few numbers gives no item, but the page still
    // exists; a full set of numbers with an empty name does give one.
    struct Case {
        std::string row;
        std::vector<std::string> names;  // by column
    };
    const Case cases[] = {
        {DrumCell("A") + ",,,,", {"A"}},
        {DrumCell("A") + ", " + DrumCell("B") + ", " + DrumCell("C"), {"A", "C"}},
        {"[36 38 42]Short", {}},
        {"Standard", {}},
        {",,,", {}},
        {DrumCell("A") + ",x", {"A"}},
        {DrumCell(""), {""}},
        {"[[36 38 42 44 46 48 49 50 51 52 53 54 55 56 57]Brackets", {"Brackets"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto kits = LoadBytes("HORIZ_XSB,1\nTYPE,D\n" + Page("PAGE,0,Kits", {c.row}));
        const CDrumSet* set = kits->FindDrumSet(0);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->GetItems().size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(set->GetItems()[i].m_name, c.names[i]);
            EXPECT_EQ(int(set->GetItems()[i].m_selectorA), int(i));
        }
    }

    // Numbers outside -128..127 keep their low byte, as a signed byte.
    auto wide = LoadBytes("HORIZ_XSB,1\nTYPE,D\n" +
                          Page("PAGE,0,Kits", {"[300 -5 0 0 0 0 0 0 0 0 0 0 0 0 x]W"}));
    ASSERT_TRUE(wide->GetFirstDrumSet()->FindItem(0, 0, item));
    // 300 is 0x12C, whose low byte is 0x2C, or 44. As the order is reversed, it stands at the
    // highest index, and the x at the end of the list reads as 0 at index 0.
    EXPECT_EQ(item.m_assign[14], 44);
    EXPECT_EQ(item.m_assign[13], -5);
    EXPECT_EQ(item.m_assign[0], 0);
}

TEST(CInstrumentTest, VerticalDrumSetsMatchTheHorizontalSelector)
{
    auto instrument = LoadBytes("HORIZ_XSB,0\nTYPE,D\n" + Page("PAGE,0,Kits", {DrumCell("Standard")}));
    const CDrumSet* set = instrument->FindDrumSet(0);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->IsVertical());
    // Turning the page swaps the roles of page and column, but both are 0 here, so both selectors
    // are 0 and the lookup is the same as for a horizontal file.
    EXPECT_EQ(set->GetItems().at(0).m_selectorA, 0);
    EXPECT_EQ(set->GetItems().at(0).m_selectorB, 0);
    EXPECT_EQ(instrument->GetDrumSetName(0, 0, 0), "Standard");
}

TEST(CInstrumentTest, DamagedLinesAreSkippedAndStillCountAsRows)
{
    // Each of the two characters takes two bytes in GBK, so three bytes end in a lone lead byte.
    const std::string cut = Gbk("钢琴").substr(0, 3);  // the second character cut after its lead byte
    struct Case {
        const char* what;
        std::string row;
    };
    const Case cases[] = {
        {"lead byte at the line end", cut},
        {"lead byte before a comma", cut + ",Other"},
        {"lead byte before a carriage return", cut + "\r"},
        {"byte 0xFF", "Bad\xFF"},
        {"line longer than any row", std::string(70000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto instrument = LoadBytes(ToneFile(1, Page("PAGE,0,Main", {c.row, "Next"})));
        EXPECT_EQ(instrument->GetToneName(0, 0, 0), "");
        // The whole line is dropped, not just the damaged cell: Other in column 1 is lost as well.
        // Next must still be found in row 1, or every later program would shift by one.
        EXPECT_EQ(instrument->GetToneName(0, 1, 0), "");
        EXPECT_EQ(instrument->GetToneName(0, 0, 1), "Next");
        EXPECT_TRUE(instrument->IsLoaded());
    }

    // A damaged header line is ignored like any unknown line.
    auto header = LoadBytes(ToneFile(1, "PAGE,7,Name" + cut + "\n" + Page("PAGE,4,Four", {"x"})));
    EXPECT_EQ(header->GetToneName(4, 0, 0), "x");
    EXPECT_EQ(header->GetToneName(7, 0, 0), "");
}

TEST(CInstrumentTest, ColumnsBeyond127AreDropped)
{
    std::string row;
    for (int c = 0; c < 200; ++c)
        row += (c ? "," : "") + ("c" + std::to_string(c));
    // A drum page follows the wide row, so the range checks below cover both kinds of lookup.
    auto instrument = LoadBytes(ToneFile(1, Page("PAGE,0,Wide", {row})) + "HORIZ_XSB,1\nTYPE,D\n" +
                                Page("PAGE,9,Kits", {DrumCell("A")}));
    EXPECT_EQ(instrument->GetToneName(0, 127, 0), "c127");
    // Numbers outside 0 to 127 give an empty name and must not be cut to a byte first: 300 would
    // become 44, a column that a wide page may well have.
    EXPECT_EQ(instrument->GetToneName(0, 128, 0), "");
    EXPECT_EQ(instrument->GetToneName(0, 200, 0), "");
    EXPECT_EQ(instrument->GetToneName(0, -1, 0), "");
    EXPECT_EQ(instrument->GetToneName(-1, 0, 0), "");
    EXPECT_EQ(instrument->GetDrumSetName(9, 300, 0), "");
    EXPECT_EQ(instrument->GetDrumSetName(9, -1, 0), "");
    EXPECT_EQ(instrument->GetToneName(0, 0, 128), "");
    EXPECT_EQ(instrument->GetToneName(0, 0, -1), "");
    std::vector<BYTE> columns;
    instrument->GetToneSubBanks(0, columns);
    // Columns 0 to 127 remain of the 200 written.
    EXPECT_EQ(columns.size(), 128u);
}

TEST(CInstrumentTest, LinesWithoutTheirFieldsReadAsZeroOrEmpty)
{
    // "HORIZ_XSB," without a number is 0 (vertical); "HORIZ_XSB" without its comma is no
    // setting at all.
    auto instrument = LoadBytes("HORIZ_XSB,1\nHORIZ_XSB\nTYPE,T\n" + Page("PAGE,2,Two", {"y"}) +
                                Page("PAGE", {"x"}));
    // The bare HORIZ_XSB line leaves the earlier 1 in force.
    EXPECT_TRUE(instrument->IsHorizontal());
    EXPECT_EQ(instrument->GetToneName(2, 0, 0), "y");
    // A page without a PAGE line of its own after an earlier page is numbered -1.
    EXPECT_EQ(instrument->GetToneName(0xFFFF, 0, 0), "x");

    // Here the commas are present but the values are not: the orientation and the page number both
    // read as 0.
    auto bare = LoadBytes("HORIZ_XSB,\nTYPE,T\nPAGE,\nTONE\nz\n");
    EXPECT_FALSE(bare->IsHorizontal());
    EXPECT_EQ(bare->GetToneName(0, 0, 0), "z");
}

TEST(CInstrumentTest, MarkersAreFoundOnlyAtCharacterStarts)
{
    // The second byte of 罷 is 'T': followed by "ONE" the bytes hold "TONE" without the line
    // containing it.
    auto instrument = LoadBytes(ToneFile(1, Gbk("罷") + "ONE\n" + Page("PAGE,1,One", {"y"})));
    EXPECT_EQ(instrument->GetToneName(1, 0, 0), "y");
    EXPECT_EQ(instrument->GetToneName(0, 0, 0), "");
}

TEST(CInstrumentTest, FileEndingInsideAPageKeepsItsRows)
{
    // The last row has neither a line end nor the padding to 128 rows, and still counts.
    auto tones = LoadBytes(ToneFile(1, "PAGE,0,Short\nTONE\na\nb"));
    EXPECT_TRUE(tones->IsLoaded());
    EXPECT_EQ(tones->GetToneName(0, 0, 1), "b");

    // Drum sets are checked separately, with a page of a single unfinished line.
    auto kits = LoadBytes("HORIZ_XSB,1\nTYPE,D\nPAGE,0,Kits\nTONE\n" + DrumCell("A"));
    EXPECT_EQ(kits->GetDrumSetName(0, 0, 0), "A");
}

}  // namespace
