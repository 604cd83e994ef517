/*
 * Pins the tables and rules that turn tick lengths into written notes: a length is looked up to a
 * row of note values, which gives its name, beam count and dotted or triplet form, and a long
 * length is split into tied pieces. Dynamics marks are looked up by exact value. The triplet tests
 * need the fixture, because where a beat starts depends on the metre set through it. Lengths are
 * in ticks, with 480 to a quarter and 1920 to a whole note.
 */
#include <gtest/gtest.h>

#include "DynamicsTable.h"
#include "NoteValueTable.h"
#include "ScoreTestSong.h"
#include "TripletGrid.h"

namespace {

TEST(NoteValueTableTest, RowsCoverZeroToAWholeNoteWithoutGapsOrOverlaps)
{
    // Walks from the last row, which holds the shortest lengths, to row 0. Each row must start one
    // tick after the maximum before it, so a length from 0 to 1920 has exactly one row: row 14
    // ends at 30, row 13 starts at 31.
    int expected = 0;
    for (int row = NoteValueTable::kRowCount - 1; row >= 0; --row) {
        const SNoteValueRow& r = NoteValueTable::kRows[row];
        EXPECT_EQ(r.minimum, expected) << row;
        EXPECT_LE(r.minimum, r.nominal) << row;
        // A range ends at its nominal value, so a length between two values takes the longer one:
        // 470 reads as 480, and 481 already as 720.
        EXPECT_EQ(r.maximum, r.nominal) << row;
        expected = r.maximum + 1;
    }
    EXPECT_EQ(expected, NoteValueTable::kWholeTicks + 1);
}

TEST(NoteValueTableTest, FindRowTakesTheRowWhoseRangeHoldsTheLength)
{
    const struct {
        int length;
        int row;
    } cases[] = {{0, 14}, {30, 14}, {31, 13}, {60, 13}, {61, 12}, {80, 12}, {90, 11}, {120, 10}, {160, 9},
                 {180, 8}, {240, 7}, {320, 6}, {360, 5}, {470, 4}, {480, 4}, {481, 3}, {720, 3}, {960, 2},
                 {1440, 1}, {1441, 0}, {1920, 0}, {1921, -1}, {-1, -1}, {2400, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(NoteValueTable::FindRow(c.length), c.row) << c.length;
}

TEST(NoteValueTableTest, BeamsOnlyForEighthsAndShorterButNotSixtyFourthsOrQuarterTriplets)
{
    // Indexed by row, so it needs one entry for each of the kRowCount rows.
    const int beams[] = {0, 0, 0, 0, 0, 1, 0, 1, 2, 1, 2, 3, 2, 3, 0};
    for (int row = 0; row < NoteValueTable::kRowCount; ++row)
        EXPECT_EQ(NoteValueTable::GetBeamCount(row), beams[row]) << row;
    EXPECT_EQ(NoteValueTable::GetBeamCount(-1), 0);
    EXPECT_EQ(NoteValueTable::GetBeamCount(15), 0);
}

TEST(NoteValueTableTest, DottedTripletRowsAndTheUnitsTripletsAreDrawnAs)
{
    for (int row = 0; row < NoteValueTable::kRowCount; ++row) {
        const std::string name = NoteValueTable::kRows[row].name;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(NoteValueTable::IsDottedRow(row), name.rfind("副点", 0) == 0) << row;
        EXPECT_EQ(NoteValueTable::IsTripletRow(row), name.find("3连") != std::string::npos) << row;
    }
    // A triplet row gives the plain value one and a half times as long, 320 to 480 and 160 to 240.
    // Row 3 is no triplet and gives its own 720.
    EXPECT_EQ(NoteValueTable::GetPlainUnit(6), 480);
    EXPECT_EQ(NoteValueTable::GetPlainUnit(9), 240);
    EXPECT_EQ(NoteValueTable::GetPlainUnit(12), 120);
    EXPECT_EQ(NoteValueTable::GetPlainUnit(3), 720);
    EXPECT_EQ(NoteValueTable::GetPlainUnit(15), 0);
}

TEST(NoteValueTableTest, NamesJoinTheRowNameAndTheWord)
{
    EXPECT_EQ(NoteValueTable::GetNoteName(1920), "全音符");
    EXPECT_EQ(NoteValueTable::GetRestName(1920), "全休止符");
    EXPECT_EQ(NoteValueTable::GetNoteName(470), "4分音符");
    EXPECT_EQ(NoteValueTable::GetRestName(160), "8分3连休止符");
    EXPECT_EQ(NoteValueTable::GetNoteName(2000), "");
    EXPECT_EQ(NoteValueTable::GetRestName(-5), "");
}

// A length as tied values, largest first: the pieces add up, each is a value (or the last
// short remainder), and a triplet value only ever stands where it fits exactly.
TEST(NoteValueTableTest, TiedPiecesAreNoteValuesLargestFirst)
{
    const struct {
        int length;
        std::vector<int> pieces;
    } cases[] = {
        {1920, {1920}},     {2400, {1920, 480}}, {3360, {1920, 1440}},   {840, {720, 120}},
        {1680, {1440, 240}}, {1000, {960, 30, 10}}, {160, {160}},         {1600, {1440, 160}},
        {350, {240, 90, 20}}, {10, {10}},         {4000, {1920, 1920, 160}},
    };
    for (const auto& c : cases) {
        std::vector<int> pieces;
        // Takes pieces off until nothing is left. For 350 the triplet value 320 would leave 30, so
        // 240 comes first, then 90, and 20 stays as the remainder.
        for (int rest = c.length; rest > 0;) {
            const int piece = NoteValueTable::FirstTiedPiece(rest);
            // Must be fatal: a piece of 0 would leave the rest unchanged and the loop would not
            // end.
            ASSERT_GT(piece, 0) << c.length;
            pieces.push_back(piece);
            rest -= piece;
        }
        EXPECT_EQ(pieces, c.pieces) << c.length;
    }
}

TEST(DynamicsTableTest, MarksMatchExactValuesOnly)
{
    // 100 lies between mp and mf but is not rounded to either: the index is -1, and the name for
    // -1 is empty.
    const struct {
        int value;
        int index;
        const char* name;
    } cases[] = {{50, 0, "ppp"}, {60, 1, "pp"}, {80, 2, "p"},   {90, 3, "mp"}, {105, 4, "mf"},
                 {115, 5, "f"},  {121, 6, "ff"}, {127, 7, "fff"}, {100, -1, ""}, {0, -1, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(DynamicsTable::FindByValue(c.value), c.index) << c.value;
        EXPECT_EQ(DynamicsTable::GetName(DynamicsTable::FindByValue(c.value)), c.name) << c.value;
    }
    EXPECT_EQ(DynamicsTable::GetName(8), "");
}

class TripletGridTest : public ScoreFixture {};

TEST_F(TripletGridTest, LengthAndPositionWithinTheBeat)
{
    const struct {
        int tick;
        int length;
        bool onGrid;
    } cases[] = {
        {160, 160, true},   // eighth triplet on its second third
        {160, 120, false},  // not a triplet length
        {120, 160, false},  // offset 120 in the beat
        {500, 160, true},   // offset 20 is still the beat's start
        {0, 320, true},     {320, 320, true}, {600, 80, false}, {480 + 80, 80, true},
        {0, 240, true},     {0, 241, false},  {0, 400, true},   {0, 401, false},
        {-100, 160, true},  // a negative tick counts as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(TripletGrid::IsOnTripletGrid(c.tick, c.length), c.onGrid) << c.tick << " " << c.length;
}

TEST_F(TripletGridTest, BeatsFollowTheMetreAndStartAtEachMeasure)
{
    SetMetre(0, 6, 8);  // beat 240: an offset never reaches 240, 300 or 400
    // Tick 400 is offset 160 in the second beat. A 6/8 measure has 1440 ticks, so 1520 is offset
    // 80 in the next measure's first beat.
    const struct {
        int tick;
        bool onGrid;
    } cases[] = {{0, true}, {80, true}, {160, true}, {240 + 160, true}, {120, false}, {1440 + 80, true}};
    for (const auto& c : cases)
        EXPECT_EQ(TripletGrid::IsOnTripletGrid(c.tick, 160), c.onGrid) << c.tick;

    // After a 7/8 measure (1680 ticks) the next measure's beats start at its own bar line.
    Restore();
    SetMetre(0, 7, 8);
    SetMetre(1, 4, 4);
    // Tick 1700 is 20 past the bar line at 1680 and counts as the beat's start. Beats of 480
    // counted from tick 0 would put it at offset 260.
    EXPECT_TRUE(TripletGrid::IsOnTripletGrid(1680 + 20, 160));
    EXPECT_FALSE(TripletGrid::IsOnTripletGrid(1680 + 380, 160));
}

}  // namespace
