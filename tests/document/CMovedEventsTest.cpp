// The moved events an edit's two bodies hold must read back as they were written, whatever their
// numbers: a block's events a byte a number, and events far apart or with numbers at the ends
// of int taking the long form, in runs long enough to outgrow the room a block's events take.
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "CArchive.h"
#include "CException.h"
#include "CFile.h"
#include "CMovedEvents.h"

#include <gtest/gtest.h>

namespace {

// Not SEvent: the strategy suites, batched with this file, have a type of that name.
using SMovedEvent = CMovedEvents::SEvent;

bool SameMove(const SMovedEvent& a, const SMovedEvent& b)
{
    return a.serial == b.serial && a.part == b.part && a.fromKey == b.fromKey && a.fromRank == b.fromRank &&
           a.toKey == b.toKey && a.toRank == b.toRank && a.toTick == b.toTick;
}

// The events of a section written after `prefix` bytes.
std::vector<SMovedEvent> ReadSection(const std::vector<BYTE>& bytes, std::size_t prefix)
{
    CMemFile file{std::vector<BYTE>(bytes.begin() + std::ptrdiff_t(prefix), bytes.end())};
    CArchive ar(&file, CArchive::load);
    std::vector<SMovedEvent> events;
    CMovedEvents::Read(ar, events);
    EXPECT_EQ(file.GetPosition(), file.GetLength()) << "the section ends where the bytes do";
    return events;
}

// The way back of a move: where it went, where it came from.
SMovedEvent WayBack(const SMovedEvent& e) { return {e.serial, e.part, e.toKey, e.toRank, e.fromKey, e.fromRank, e.fromKey}; }

TEST(MovedEventsTest, EventsReadBackAsWrittenWhateverTheirNumbers)
{
    std::mt19937 random{7};
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    std::vector<SMovedEvent> block, jumps, extremes, wild, mixed;
    for (int i = 0; i < 1000; ++i)
        block.push_back({500 + i, 0, 1000 + 2 * i, 0, 1003 + 2 * i, i % 3, 1003 + 2 * i});
    for (int i = 0; i < 300; ++i)
        jumps.push_back({i % 2 ? 10 + i : 1000000 - i, i % 5, i * 4000, i % 70, (i % 7) * 9000, 200 + i, i * 4000 + 1});
    extremes = {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX},
                {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MIN},
                {0, 0, 0, 0, 0, 0, 0},
                {INT_MAX, 0, INT_MIN, 0, INT_MAX, 0, INT_MIN}};
    for (int i = 0; i < 2000; ++i)
        wild.push_back({any(random), any(random), any(random), any(random), any(random), any(random), any(random)});
    // A block that takes a byte a number, with long ones among it: the room runs out late.
    for (int i = 0; i < 3000; ++i)
        mixed.push_back(i % 500 == 499 ? wild[std::size_t(i) % wild.size()] : block[std::size_t(i) % block.size()]);
    const struct {
        const char* what;
        const std::vector<SMovedEvent>* events;
    } cases[] = {
        {"a pushed block", &block}, {"events far apart", &jumps}, {"the ends of int", &extremes},
        {"any numbers", &wild},     {"a block with long events among it", &mixed},
    };
    for (const auto& c : cases) {
        const std::vector<SMovedEvent>& events = *c.events;
        // Sections go after what the bodies already hold.
        std::vector<BYTE> undo{1, 2, 3};
        std::vector<BYTE> redo;
        CMovedEvents::WriteBoth(undo, redo, events.size(),
                                [&](std::size_t n) { return std::pair{WayBack(events[n]), events[n]}; });
        const std::vector<SMovedEvent> forth = ReadSection(redo, 0);
        const std::vector<SMovedEvent> back = ReadSection(undo, 3);
        ASSERT_EQ(forth.size(), events.size()) << c.what;
        ASSERT_EQ(back.size(), events.size()) << c.what;
        for (std::size_t n = 0; n < events.size(); ++n) {
            EXPECT_TRUE(SameMove(forth[n], events[n])) << c.what << ", event " << n;
            EXPECT_TRUE(SameMove(back[n], WayBack(events[n]))) << c.what << ", event " << n << " back";
        }
        EXPECT_EQ(std::vector<BYTE>(undo.begin(), undo.begin() + 3), (std::vector<BYTE>{1, 2, 3})) << c.what;
    }
    // A block's event takes seven bytes.
    std::vector<BYTE> undo, redo;
    CMovedEvents::WriteBoth(undo, redo, block.size(), [&](std::size_t n) { return std::pair{block[n], block[n]}; });
    EXPECT_LE(redo.size(), 8 + 7 * block.size() + 14);
}

// A section whose numbers add up past int, or that does not hold what it says, is refused: a
// damaged undo file must not put back an event at a tick it never had.
TEST(MovedEventsTest, ASectionWhoseNumbersLeaveIntIsRefused)
{
    // Numbers as written: ZigZag, then seven bits a byte.
    const auto number = [](std::int64_t value) {
        std::uint64_t z = (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
        std::vector<BYTE> bytes;
        for (; z >= 0x80; z >>= 7)
            bytes.push_back(BYTE(z | 0x80));
        bytes.push_back(BYTE(z));
        return bytes;
    };
    // Events as their seven numbers each.
    using Numbers = std::vector<std::int64_t>;
    const auto section = [&](const std::vector<Numbers>& events) {
        std::vector<BYTE> body;
        for (const Numbers& e : events)
            for (std::int64_t n : e) {
                const std::vector<BYTE> bytes = number(n);
                body.insert(body.end(), bytes.begin(), bytes.end());
            }
        std::vector<BYTE> bytes(8);
        const std::int32_t count = std::int32_t(events.size()), length = std::int32_t(body.size());
        std::memcpy(bytes.data(), &count, 4);
        std::memcpy(bytes.data() + 4, &length, 4);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    const Numbers small{1, 0, 1, 0, 0, 0, 0};
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"a serial past int", section({{std::int64_t(INT_MAX) + 1, 0, 0, 0, 0, 0, 0}})},
        // The event before a block's takes the long form; the block's own, a byte a number, adds.
        {"a key past int a byte at a time", section({{1, 0, INT_MAX, 0, 0, 0, 0}, small, small})},
        {"a key below int", section({{1, 0, INT_MIN, 0, 0, 0, 0}, {1, 0, -1, 0, 0, 0, 0}, small})},
        {"a landing past int", section({{1, 0, 0, 0, INT_MAX, 0, 0}, {1, 0, 0, 0, 0, 0, 1}, small})},
        {"a rank past int", section({{1, 0, 0, std::int64_t(INT_MAX) + 1, 0, 0, 0}})},
        // Sums that would pass the ends of 64 bits.
        {"a key past 64 bits", section({{1, 0, INT_MAX, 0, 0, 0, 0}, {1, 0, INT64_MAX, 0, 0, 0, 0}, small})},
        {"a landing past 64 bits", section({{1, 0, 0, 0, INT_MIN, 0, 0}, {1, 0, 0, 0, INT64_MIN, 0, 0}, small})},
        {"a number of eleven bytes", section({{std::int64_t(1) << 62, 0, 0, 0, 0, 0, 0}})},
        {"fewer bytes than events", [&] {
             std::vector<BYTE> bytes = section({small, small});
             bytes.pop_back();
             bytes[4] -= 1;
             return bytes;
         }()},
    };
    // The same sums short of the edge are read.
    const Numbers same{1, 0, 0, 0, 0, 0, 0};
    std::vector<BYTE> fits = section({{1, 0, INT_MAX, 0, 0, 0, 0}, same, same});
    EXPECT_NO_THROW(ReadSection(fits, 0)) << "the sums at the edge of int";
    for (const auto& c : cases) {
        CMemFile file{std::vector<BYTE>(c.bytes)};
        CArchive ar(&file, CArchive::load);
        std::vector<SMovedEvent> events;
        EXPECT_THROW(CMovedEvents::Read(ar, events), CArchiveException) << c.what;
    }
}

}  // namespace
