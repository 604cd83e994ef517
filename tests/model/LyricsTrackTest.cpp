// Lyric verses: moving one lyric and a dragged group to another verse.
#include <gtest/gtest.h>

#include <vector>

#include "CLyricsTrack.h"
#include "SongTestHelpers.h"

namespace {

// Checks that a lyric's verse, kept in the event's stem value, moves only while it stays between 0
// and the verse count minus one, and that a group moves as a whole or not at all. Lyric builds the
// events and Verses reads their verses back in list order.
class LyricsTrackTest : public SongFixture {};

CMidiEvent* Lyric(int tick, int verse)
{
    const BYTE text[] = {0xB8, 0xE8};  // "歌" in CP936
    auto* lyric = new CMidiEvent(0, 0, tick, MEK_META, 2, text);
    lyric->SetA(META_LYRIC);
    lyric->SetStem(BYTE(verse));
    return lyric;
}

std::vector<int> Verses(const CEventList& list)
{
    std::vector<int> out;
    for (const auto& entry : list)
        out.push_back(static_cast<const CMidiEvent*>(entry.second)->GetStem());
    return out;
}

TEST_F(LyricsTrackTest, ShiftVerseStaysInsideTheVerses)
{
    CLyricsTrack track;
    track.SetVerseCount(2);
    std::unique_ptr<CMidiEvent> lyric(Lyric(0, 1));
    EXPECT_FALSE(track.ShiftVerse(lyric.get(), 1));
    EXPECT_EQ(lyric->GetStem(), 1);
    EXPECT_TRUE(track.ShiftVerse(lyric.get(), -1));
    EXPECT_EQ(lyric->GetStem(), 0);
    EXPECT_FALSE(track.ShiftVerse(lyric.get(), -1));
    EXPECT_FALSE(track.ShiftVerse(nullptr, 0));
}

TEST_F(LyricsTrackTest, ShiftVersesIsAllOrNothing)
{
    CLyricsTrack track;
    track.SetVerseCount(3);
    CEventList list;
    list.Add(Lyric(0, 1));
    list.Add(Lyric(480, 0));
    list.Add(Lyric(960, 2));

    // The lowest verse could move, the verse-2 lyric could not: nothing moves.
    EXPECT_FALSE(track.ShiftVerses(list, 1));
    EXPECT_EQ(Verses(list), (std::vector<int>{1, 0, 2}));
    // Downwards the lyric already at verse 0 blocks the group, even though the other two could
    // move.
    EXPECT_FALSE(track.ShiftVerses(list, -1));
    EXPECT_EQ(Verses(list), (std::vector<int>{1, 0, 2}));

    CEventList empty;
    EXPECT_FALSE(track.ShiftVerses(empty, 0));

    CEventList two;
    two.Add(Lyric(0, 0));
    two.Add(Lyric(480, 1));
    EXPECT_TRUE(track.ShiftVerses(two, 1));
    EXPECT_EQ(Verses(two), (std::vector<int>{1, 2}));
    // Moving the events must neither gain nor lose a reference.
    for (const auto& entry : two)
        EXPECT_EQ(entry.second->GetRefCount(), 1);
}

TEST_F(LyricsTrackTest, ShiftedGroupIsFiledLowestVerseFirstAtOneTick)
{
    CLyricsTrack track;
    track.SetVerseCount(3);
    // A list built with true takes no references, so the counts stay 0 and the unique_ptrs remain
    // the owners.
    CEventList list(true);
    std::unique_ptr<CMidiEvent> upper(Lyric(0, 1)), lower(Lyric(0, 0));
    list.Add(upper.get());
    list.Add(lower.get());
    EXPECT_TRUE(track.ShiftVerses(list, 1));
    // Upper was added first, yet lower now leads: 0 became 1 and 1 became 2, and the list was put
    // in verse order again.
    EXPECT_EQ(Verses(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.begin()->second, lower.get());
    EXPECT_EQ(upper->GetRefCount(), 0);
}

}  // namespace
