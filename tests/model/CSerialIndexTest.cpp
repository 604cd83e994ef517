#include "CSerialIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <vector>

namespace {

// Entries are positive ints: 0 is the empty slot.
using Index = CSerialIndex<int>;

std::vector<int> Found(const Index& index, int serial)
{
    std::vector<int> out;
    index.ForEach(serial, [&](int entry) {
        out.push_back(entry);
        return true;
    });
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> Expected(const std::multimap<int, int>& model, int serial)
{
    std::vector<int> out;
    for (auto [it, stop] = model.equal_range(serial); it != stop; ++it)
        out.push_back(it->second);
    std::sort(out.begin(), out.end());
    return out;
}

// Random inserts and erases against a std::multimap, over key sets that stress the probing:
// few keys (long runs of duplicates), runs of neighbouring serials (how lists are numbered), keys
// at the ends of int, and keys spread wide. The table grows and shrinks on the way, and every
// erase shifts a cluster back, so a wrong shift shows as an entry that can no longer be found.
TEST(CSerialIndexTest, AgreesWithAMultimapThroughInsertsAndErases)
{
    struct KeySet {
        const char* what;
        int (*draw)(std::mt19937&);
    };
    const KeySet sets[] = {
        {"few keys", [](std::mt19937& r) { return int(r() % 50); }},
        {"neighbours", [](std::mt19937& r) { return 70000 + int(r() % 3000); }},
        {"ends of int",
         [](std::mt19937& r) {
             int k = int(r() % 8);
             return k < 4 ? INT_MIN + k : INT_MAX - (k - 4);
         }},
        {"wide", [](std::mt19937& r) { return int(r()); }},
    };
    for (const KeySet& set : sets) {
        SCOPED_TRACE(set.what);
        std::mt19937 random(11);
        Index index;
        std::multimap<int, int> model;
        std::vector<std::pair<int, int>> held;  // the same, for picking one at random
        int nextEntry = 1;
        for (int step = 0; step < 20000; ++step) {
            // Grow for the first half, then mostly shrink, so that the table shrinks too.
            bool grow = step < 10000 ? random() % 4 != 0 : random() % 4 == 0;
            if (grow || model.empty()) {
                int serial = set.draw(random);
                index.Insert(serial, nextEntry);
                model.emplace(serial, nextEntry);
                held.emplace_back(serial, nextEntry++);
            } else {
                size_t pick = random() % held.size();
                auto [serial, entry] = held[pick];
                held[pick] = held.back();
                held.pop_back();
                ASSERT_TRUE(index.Erase(serial, entry));
                auto it = model.lower_bound(serial);
                while (it->second != entry)
                    ++it;
                model.erase(it);
            }
            ASSERT_EQ(index.size(), model.size());
            if (step % 1009 == 0) {
                for (auto it = model.begin(); it != model.end(); it = model.upper_bound(it->first))
                    ASSERT_EQ(Found(index, it->first), Expected(model, it->first)) << step;
            }
            int probe = set.draw(random);
            ASSERT_EQ(Found(index, probe), Expected(model, probe)) << step;
        }
        EXPECT_LE(index.capacity(), 16 * std::max<size_t>(model.size(), 1));
    }
}

TEST(CSerialIndexTest, EraseOfWhatIsNotThereChangesNothing)
{
    Index index;
    index.Insert(5, 1);
    index.Insert(5, 2);
    EXPECT_FALSE(index.Erase(5, 3));
    EXPECT_FALSE(index.Erase(6, 1));
    EXPECT_EQ(Found(index, 5), (std::vector<int>{1, 2}));
    EXPECT_TRUE(index.Erase(5, 1));
    EXPECT_FALSE(index.Erase(5, 1));
    EXPECT_EQ(Found(index, 5), (std::vector<int>{2}));
}

TEST(CSerialIndexTest, VisitStopsWhenToldAndClearEmpties)
{
    Index index;
    for (int entry = 1; entry <= 10; ++entry)
        index.Insert(42, entry);
    int visits = 0;
    index.ForEach(42, [&](int) { return ++visits < 3; });
    EXPECT_EQ(visits, 3);

    index.Clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_TRUE(Found(index, 42).empty());
    index.Insert(42, 7);
    EXPECT_EQ(Found(index, 42), (std::vector<int>{7}));
}

TEST(CSerialIndexTest, InsertAllFilesEveryEntryHoweverFewItExpected)
{
    // Entries are positions in a vector of serials, as list nodes are in the list.
    std::vector<int> serials;
    for (int i = 0; i < 5000; ++i)
        serials.push_back(i % 1700);
    using Position = std::vector<int>::const_iterator;
    for (size_t expected : {size_t(0), size_t(10), serials.size()}) {
        SCOPED_TRACE(expected);
        CSerialIndex<Position> index;
        index.Insert(3, serials.cend());
        index.InsertAll(serials.cbegin(), serials.cend(), expected,
                        [](Position it) { return *it; });
        ASSERT_EQ(index.size(), serials.size() + 1);
        for (int serial : {3, 1699}) {
            std::vector<long> found;
            index.ForEach(serial, [&](Position it) {
                found.push_back(it - serials.cbegin());
                return true;
            });
            std::sort(found.begin(), found.end());
            std::vector<long> expect;
            for (long i = 0; i < long(serials.size()); ++i) {
                if (serials[size_t(i)] == serial)
                    expect.push_back(i);
            }
            if (serial == 3)
                expect.push_back(long(serials.size()));
            EXPECT_EQ(found, expect) << serial;
        }
    }
}

}  // namespace
