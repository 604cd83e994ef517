#include "CEventChangeLog.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "CAttribute.h"
#include "CEventList.h"
#include "CMidiEvent.h"

namespace {

CMidiEvent* LoggedNote(int tick, int key)
{
    return new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, 240);
}

// Two watched lists: the first with notes at 0, 480 (two) and 960, the second with one at 480;
// and a list nobody watches with a note at 480 and one at 720, made before the log opens.
struct SLoggedLists {
    CEventList first;
    CEventList second;
    CEventList other;
    CMidiEvent* loose;
    CMidiEvent* at0;
    CMidiEvent* at480;
    CMidiEvent* alsoAt480;
    CMidiEvent* at960;
    CMidiEvent* secondAt480;
    CMidiEvent* otherAt480;

    SLoggedLists()
    {
        at0 = LoggedNote(0, 60);
        at480 = LoggedNote(480, 62);
        alsoAt480 = LoggedNote(480, 64);
        at960 = LoggedNote(960, 65);
        secondAt480 = LoggedNote(480, 67);
        otherAt480 = LoggedNote(480, 69);
        loose = LoggedNote(720, 70);
        other.Add(loose);
        for (CMidiEvent* note : {at0, at480, alsoAt480, at960})
            first.Add(note);
        second.Add(secondAt480);
        other.Add(otherAt480);
    }
};

// What an edit made under the log: the ticks per watched list, or none where the log lost track.
struct SLogCase {
    const char* name;
    std::function<void(SLoggedLists&)> edit;
    std::optional<std::vector<std::vector<int>>> keys;
};

void PrintTo(const SLogCase& c, std::ostream* os)
{
    *os << c.name;
}

const SLogCase kLogCases[] = {
    {"NothingChanged", [](SLoggedLists&) {}, std::vector<std::vector<int>>{{}, {}}},
    {"VelocitySet", [](SLoggedLists& l) { l.alsoAt480->SetB(20); }, std::vector<std::vector<int>>{{480}, {}}},
    {"LengthSet", [](SLoggedLists& l) { l.at960->SetLength(10); }, std::vector<std::vector<int>>{{960}, {}}},
    {"AttributeAdded", [](SLoggedLists& l) { l.at0->ModifyAttributes().Add(CAttribute(3)); },
     std::vector<std::vector<int>>{{0}, {}}},
    {"SecondsFilled", [](SLoggedLists& l) { l.at960->GetSeconds(); }, std::vector<std::vector<int>>{{960}, {}}},
    {"Selected", [](SLoggedLists& l) { l.secondAt480->SetSelected(true); }, std::vector<std::vector<int>>{{}, {480}}},
    {"Filed", [](SLoggedLists& l) { l.second.Insert(l.loose, 720); }, std::vector<std::vector<int>>{{}, {720}}},
    {"FiledFirstAtItsTick", [](SLoggedLists& l) { l.first.InsertBefore(l.first.lower_bound(480), l.loose, 480); },
     std::vector<std::vector<int>>{{480}, {}}},
    {"Erased", [](SLoggedLists& l) { l.first.Erase(l.first.begin(), l.first.lower_bound(960)); },
     std::vector<std::vector<int>>{{0, 480}, {}}},
    {"MovedAcrossLists",
     [](SLoggedLists& l) {
         CMidiEvent* note = l.at0;
         l.second.Insert(note, 240);
         l.first.EraseAt(l.first.begin());
         note->SetTick(240);
     },
     std::vector<std::vector<int>>{{0}, {240}}},
    // The log looks up the serial as it is at the end.
    {"SerialRenewed", [](SLoggedLists& l) { l.at960->RenewSerial(); }, std::vector<std::vector<int>>{{960}, {}}},
    {"CopiedOver", [](SLoggedLists& l) { *l.at480 = *l.at960; }, std::vector<std::vector<int>>{{480}, {}}},
    // Events no watched list holds cost nothing at the end.
    {"UnwatchedListChanged",
     [](SLoggedLists& l) {
         l.otherAt480->SetB(1);
         l.other.Insert(LoggedNote(0, 72), 0);
     },
     std::vector<std::vector<int>>{{}, {}}},
    {"EventOnTheStackChanged",
     [](SLoggedLists&) {
         CMidiEvent pattern;
         pattern.SetKind(MEK_NOTE);
         pattern.SetA(40);
     },
     std::vector<std::vector<int>>{{}, {}}},
    // A list filed afresh, or an event whose serial another filed event shares ahead of it.
    {"TailShifted", [](SLoggedLists& l) { l.first.ShiftTail(480, 500); }, std::nullopt},
    {"StartMoved", [](SLoggedLists& l) { l.second.MoveStartTo(0); }, std::nullopt},
    {"SerialShared",
     [](SLoggedLists& l) {
         l.at960->SetSerial(l.at0->GetSerial());
         l.at960->SetB(1);
     },
     std::nullopt},
};

class EventChangeLogTest : public ::testing::TestWithParam<SLogCase> {};

TEST_P(EventChangeLogTest, NamesTheTicksAnEditTouchedOrLosesTrack)
{
    const SLogCase& c = GetParam();
    SLoggedLists lists;
    const std::vector<const CEventList*> watched{&lists.first, &lists.second};
    CEventChangeLog log(watched);
    c.edit(lists);
    // The log keeps its lists in an order of its own.
    std::vector<std::vector<int>> keys;
    const bool kept = log.Keys(keys);
    ASSERT_EQ(kept, c.keys.has_value());
    if (!kept)
        return;
    std::vector<std::vector<int>> byGiven(2);
    for (size_t i = 0; i < log.Lists().size(); ++i)
        byGiven[log.Lists()[i] == &lists.first ? 0 : 1] = keys[i];
    EXPECT_EQ(byGiven, *c.keys);
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, EventChangeLogTest, ::testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries a list moves itself (FileAtPlaces): where each stood, for a restore that files it back
// by place; any other change of a moved event, a second walk, or a tick touched before the walk
// leaves the moves untold, while Keys still names every tick they touched. Where only entries
// moved, the list tells where each landed too, which holds until something is filed or taken
// out under a tick one landed on.
struct SMoveCase {
    const char* name;
    std::function<void(SLoggedLists&)> edit;
    // Per move: the event's note key, and the tick, rank and event tick it left, the tick it took.
    std::optional<std::vector<std::tuple<int, int, int, int, int>>> moves;
    std::vector<int> keys;  // of the first list
    bool landingsHold = false;
};

void PrintTo(const SMoveCase& c, std::ostream* os)
{
    *os << c.name;
}

// Moves the notes of the first list to ticks (each after what is filed there), in one walk.
void MoveNotes(CEventList& list, const std::vector<std::pair<CMidiEvent*, int>>& moves)
{
    std::vector<CEventList::SPlace> places;
    for (auto [note, tick] : moves)
        places.push_back({tick, CEventList::kLastRank, nullptr, list.FindBySerial(note->GetSerial()), tick});
    list.FileAtPlaces(places);
}

const SMoveCase kMoveCases[] = {
    {"Pushed", [](SLoggedLists& l) { MoveNotes(l.first, {{l.at480, 700}, {l.alsoAt480, 700}}); },
     std::vector<std::tuple<int, int, int, int, int>>{{62, 480, 0, 480, 700}, {64, 480, 1, 480, 700}},
     {480, 700}, true},
    {"LandedAfterWhatStoodThere", [](SLoggedLists& l) { MoveNotes(l.first, {{l.at0, 960}, {l.at480, 960}}); },
     std::vector<std::tuple<int, int, int, int, int>>{{60, 0, 0, 0, 960}, {62, 480, 0, 480, 960}}, {0, 480, 960}, true},
    {"BackBeforeWhatStoodThere",
     [](SLoggedLists& l) {
         l.first.FileAtPlaces({{0, 0, nullptr, l.first.FindBySerial(l.alsoAt480->GetSerial()), 0},
                               {0, 2, nullptr, l.first.FindBySerial(l.at960->GetSerial()), 0}});
     },
     std::vector<std::tuple<int, int, int, int, int>>{{64, 480, 1, 480, 0}, {65, 960, 0, 960, 0}}, {0, 480, 960}, true},
    {"LandingTickTouchedAfter",
     [](SLoggedLists& l) {
         MoveNotes(l.first, {{l.at0, 960}});
         l.first.Insert(LoggedNote(960, 72), 960);
     },
     std::vector<std::tuple<int, int, int, int, int>>{{60, 0, 0, 0, 960}}, {0, 960}, false},
    {"OtherTickTouchedAfter",
     [](SLoggedLists& l) {
         MoveNotes(l.first, {{l.at0, 960}});
         l.first.Insert(LoggedNote(100, 72), 100);
     },
     std::vector<std::tuple<int, int, int, int, int>>{{60, 0, 0, 0, 960}}, {0, 100, 960}, true},
    {"WithANewEvent",
     [](SLoggedLists& l) {
         l.first.FileAtPlaces({{0, 0, LoggedNote(0, 71), {}, 0}, {100, 0, nullptr, l.first.FindBySerial(l.alsoAt480->GetSerial()), 100}});
     },
     std::vector<std::tuple<int, int, int, int, int>>{{64, 480, 1, 480, 100}}, {0, 100, 480}},
    {"SecondWalk",
     [](SLoggedLists& l) {
         MoveNotes(l.first, {{l.at0, 100}});
         MoveNotes(l.first, {{l.at960, 1000}});
     },
     std::nullopt, {0, 100, 960, 1000}},
    {"FieldChangedToo",
     [](SLoggedLists& l) {
         MoveNotes(l.first, {{l.at0, 100}});
         l.at0->SetB(1);
     },
     std::nullopt, {0, 100}},
    {"TickTouchedBefore",
     [](SLoggedLists& l) {
         l.first.Insert(LoggedNote(480, 72), 480);
         MoveNotes(l.first, {{l.at480, 700}});
     },
     std::nullopt, {480, 700}},
};

class EventChangeLogMoveTest : public ::testing::TestWithParam<SMoveCase> {};

TEST_P(EventChangeLogMoveTest, TellsWhereMovedEntriesStoodOrThatItCannot)
{
    const SMoveCase& c = GetParam();
    SLoggedLists lists;
    CEventChangeLog log(std::vector<const CEventList*>{&lists.first});
    c.edit(lists);
    EXPECT_TRUE(log.HasMoves());
    const std::vector<CEventChangeLog::SMove>* moves = log.Moves();
    ASSERT_EQ(moves != nullptr, c.moves.has_value());
    if (c.moves) {
        std::vector<std::tuple<int, int, int, int, int>> told;
        for (const CEventChangeLog::SMove& move : *moves) {
            EXPECT_EQ(move.serial, move.event->GetSerial());
            told.emplace_back(static_cast<const CMidiEvent*>(move.event)->GetA(), move.key, move.rank, move.tick, move.toKey);
        }
        EXPECT_EQ(told, *c.moves);
        EXPECT_EQ(log.LandingsHold(), c.landingsHold);
        // Where they hold, each landing is where the event stands.
        for (const CEventChangeLog::SMove& move : c.landingsHold ? *moves : std::vector<CEventChangeLog::SMove>{}) {
            auto [at, stop] = lists.first.equal_range(move.toKey);
            const auto found = std::find_if(at, stop, [&](const auto& entry) { return entry.second == move.event; });
            ASSERT_NE(found, stop);
            EXPECT_EQ(std::distance(at, found), move.toRank);
            EXPECT_EQ(move.toTick, move.event->GetTick());
        }
    }
    std::vector<std::vector<int>> keys;
    ASSERT_TRUE(log.Keys(keys));
    EXPECT_EQ(keys[0], c.keys);
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, EventChangeLogMoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A long block whose events lie in memory out of list order (in runs of ascending addresses,
// or at random, or with one event in the list twice): the log still tells the moves, and still
// refuses a block in which one event moved twice or changed otherwise, wherever in memory that
// event lies.
TEST(EventChangeLogScopeTest, ALongBlockOutOfMemoryOrderIsToldUnlessAnEventMovedTwiceOrChanged)
{
    enum class Twist { InRuns, AtRandom, HeldTwice, FieldChanged, FieldChangedAtRandom };
    for (Twist twist :
         {Twist::InRuns, Twist::AtRandom, Twist::HeldTwice, Twist::FieldChanged, Twist::FieldChangedAtRandom}) {
        SCOPED_TRACE(int(twist));
        constexpr int kCount = 3000, kRun = 500;
        std::vector<CMidiEvent*> made;
        for (int i = 0; i < kCount; ++i)
            made.push_back(LoggedNote(0, 60));
        std::sort(made.begin(), made.end());
        // Each run of ascending addresses goes before the runs below it in memory.
        std::vector<int> place(kCount);
        for (int i = 0; i < kCount; ++i)
            place[size_t(i)] = (kCount / kRun - 1 - i / kRun) * kRun + i % kRun;
        if (twist == Twist::AtRandom || twist == Twist::FieldChangedAtRandom)
            std::shuffle(place.begin(), place.end(), std::mt19937(7));
        CEventList list;
        for (int i = 0; i < kCount; ++i) {
            made[size_t(i)]->SetSerial(i);
            made[size_t(i)]->SetTick(place[size_t(i)] * 10);
            list.Add(made[size_t(i)]);
        }
        CMidiEvent* odd = made[1777];
        if (twist == Twist::HeldTwice)
            list.Insert(odd, kCount * 10);
        CEventChangeLog log(std::vector<const CEventList*>{&list});
        std::vector<CEventList::SPlace> places;
        for (auto it = list.begin(); it != list.end(); ++it)
            places.push_back({it->first + 100000, CEventList::kLastRank, nullptr, it, it->first + 100000});
        list.FileAtPlaces(places);
        if (twist == Twist::FieldChanged || twist == Twist::FieldChangedAtRandom)
            odd->SetB(1);
        const std::vector<CEventChangeLog::SMove>* moves = log.Moves();
        if (twist == Twist::InRuns || twist == Twist::AtRandom) {
            ASSERT_NE(moves, nullptr);
            EXPECT_EQ(moves->size(), made.size());
        } else {
            EXPECT_EQ(moves, nullptr);
        }
    }
}

// A log that lost track of an edit still knows that entries moved, which a reader must not take
// for an edit that moved nothing.
TEST(EventChangeLogScopeTest, ALogThatLostTrackStillKnowsEntriesMoved)
{
    CEventList list;
    for (int i = 0; i < 100; ++i)
        list.Add(LoggedNote(i * 10, 60));
    CEventChangeLog log(std::vector<const CEventList*>{&list});
    for (int i = 0; i < 1100; ++i)
        list.Insert(LoggedNote(2000 + i, 60), 2000 + i);
    ASSERT_FALSE(CEventChangeLog::AnyOpen());
    list.FileAtPlaces({{5, CEventList::kLastRank, nullptr, list.begin(), 5}});
    EXPECT_TRUE(log.HasMoves());
    EXPECT_EQ(log.Moves(), nullptr);
    EXPECT_FALSE(log.MovesWithin(0, 10));
}

// Logs opened inside one another each see every change; one closed before an inner one leaves
// the others noting.
TEST(EventChangeLogScopeTest, EveryOpenLogNotesAndAnyMayCloseFirst)
{
    SLoggedLists lists;
    auto outer = std::make_unique<CEventChangeLog>(std::vector<const CEventList*>{&lists.first});
    CEventChangeLog inner(std::vector<const CEventList*>{&lists.first});
    lists.at0->SetB(1);
    outer.reset();
    lists.at960->SetB(1);
    std::vector<std::vector<int>> keys;
    ASSERT_TRUE(inner.Keys(keys));
    EXPECT_EQ(keys, (std::vector<std::vector<int>>{{0, 960}}));
    EXPECT_TRUE(CEventChangeLog::AnyOpen());
}

// Past a sixteenth of the lists' events (a thousand at least), the log gives up, and with every
// open log given up the hooks stop noting.
TEST(EventChangeLogScopeTest, AnEditOfManyEventsLosesTrack)
{
    CEventList list;
    for (int i = 0; i < 100; ++i)
        list.Add(LoggedNote(i * 10, 60));
    CEventChangeLog log(std::vector<const CEventList*>{&list});
    for (int i = 0; i < 1100; ++i)
        list.Insert(LoggedNote(2000 + i, 60), 2000 + i);
    std::vector<std::vector<int>> keys;
    EXPECT_FALSE(log.Keys(keys));
    EXPECT_FALSE(CEventChangeLog::AnyOpen());
}

TEST(EventChangeLogScopeTest, OpenOnlyWhileALogLives)
{
    EXPECT_FALSE(CEventChangeLog::AnyOpen());
    {
        CEventList list;
        CEventChangeLog log(std::vector<const CEventList*>{&list});
        EXPECT_TRUE(CEventChangeLog::AnyOpen());
    }
    EXPECT_FALSE(CEventChangeLog::AnyOpen());
}

}  // namespace
