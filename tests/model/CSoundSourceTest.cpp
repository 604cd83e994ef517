/*
 * Checks CSoundSource's level, kept as a velocity sum and a count of sounding notes: positive
 * values add a note, negative ones remove one.
 */
#include "CSoundSource.h"

#include <gtest/gtest.h>

namespace {

TEST(CSoundSourceTest, LevelIsTheMeanOfTheSoundingVelocities)
{
    CSoundSource source;
    EXPECT_EQ(source.GetLevel(), 0);
    EXPECT_EQ(source.AddLevel(100), 1);
    EXPECT_EQ(source.AddLevel(-100), 0);
    EXPECT_EQ(source.GetLevel(), 0);

    source.AddLevel(90);
    source.AddLevel(30);
    // (90 + 30) / 2 = 60.
    EXPECT_EQ(source.GetLevel(), 60);
    // Replaces the earlier sum and count, so one removal brings the count to 0.
    source.StartLevel(77);
    EXPECT_EQ(source.GetLevel(), 77);
    EXPECT_EQ(source.AddLevel(-77), 0);
    // With no note counted the sum itself is the answer.
    source.AddLevel(-20);
    source.AddLevel(20);
    EXPECT_EQ(source.GetLevel(), 0);
    source.StartLevel(50);
    source.AddLevel(-1);
    EXPECT_EQ(source.GetLevel(), 49);
    source.ResetPlayState();
    EXPECT_EQ(source.GetLevel(), 0);
}

TEST(CSoundSourceTest, CopyKeepsMuteAndSoloButNotTheLevel)
{
    CSoundSource source;
    source.SetMute(true);
    source.SetSolo(true);
    source.StartLevel(100);
    CSoundSource copy(source);
    EXPECT_TRUE(copy.IsMuted());
    EXPECT_TRUE(copy.IsSolo());
    EXPECT_EQ(copy.GetLevel(), 0);
    // A result of 1 shows the note count was not copied either.
    EXPECT_EQ(copy.AddLevel(10), 1);
}

}  // namespace
