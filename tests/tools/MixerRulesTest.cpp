// The mixer's rules without windows: the knob's bearing and value both ways, the press angle,
// the tips, the tempo-scale and transposition sends, the meters, the fade ramp, the strip model
// and the display order after a drag.
#include "MixerRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace mixer;

// Runs the mixer's calculations on plain values, mostly from tables of cases. The knob tests chain
// the functions as data flows through them: a value becomes a bearing, the bearing is read back as
// a value, and that value becomes a tempo percentage, a transposition or a tip. The meter and fade
// tests check the arithmetic on levels and ticks. The last three cover the path of a re-order:
// strips are built from the display order, sorted by their tops, and written back into that order.
TEST(MixerRules, KnobValueToBearingAndBack)
{
    // The sweep runs from 230 up to 359 and on from 0 to 129, which is 260 bearings for 128
    // values. The way back can lose one: 1 goes to 232, which reads as 0, and 127 comes back as
    // 126, while 0 and 64 survive.
    struct Case {
        int value;
        int bearing;  // kNoValue: the pointer stays where it is
        int back;     // the value the bearing gives
    } cases[] = {
        {0, 230, 0},   {1, 232, 0},    {63, 357, 62},  {64, 0, 64},  {127, 127, 126},
        {200, kNoValue, kNoValue}, {-1, kNoValue, kNoValue},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KnobValueToBearing(c.value), c.bearing) << c.value;
        if (c.bearing != kNoValue) {
            EXPECT_EQ(KnobBearingToValue(c.bearing).value, c.back) << c.value;
        }
    }
}

TEST(MixerRules, TheDeadZoneMovesThePointerToTheNearerEndAnd180GivesNothing)
{
    // Bearings 130 to 179 snap to 129 with value 127, and 181 to 229 snap to 230 with value 0. At
    // 180 neither end is nearer, so there is no value and the pointer is not moved.
    struct Case {
        int bearing;
        int value;
        int pointer;
    } cases[] = {
        {129, 127, 129}, {130, 127, 129}, {179, 127, 129}, {180, kNoValue, 180},
        {181, 0, 230},   {229, 0, 230},   {230, 0, 230},   {359, 63, 359},
    };
    for (const Case& c : cases) {
        const SKnobReading reading = KnobBearingToValue(c.bearing);
        EXPECT_EQ(reading.value, c.value) << c.bearing;
        EXPECT_EQ(reading.bearing, c.pointer) << c.bearing;
        // SweepPosition does not snap: the whole gap between 129 and 230 has no position, even
        // where KnobBearingToValue gives a value.
        EXPECT_EQ(SweepPosition(c.bearing) == kNoValue, c.bearing > 129 && c.bearing < 230) << c.bearing;
    }
}

TEST(MixerRules, ThePressAngleIsTheMathematicalAngleOfThePoint)
{
    // The vertical offset grows downwards, as on screen, while the angle grows anticlockwise from
    // the right, so (0, 5) is 270 and (0, -5) is 90. The centre has no direction and gives 0.
    struct Case {
        int h, v, angle;
    } cases[] = {
        {0, 0, 0}, {5, 0, 0}, {-5, 0, 180}, {0, 5, 270}, {0, -5, 90}, {3, -3, 45}, {-3, -3, 135}, {-3, 3, 225}, {3, 3, 315},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PressAngle(c.h, c.v), c.angle) << c.h << "," << c.v;
}

TEST(MixerRules, TheTempoAndTranspositionKnobsSendFromTheirPointers)
{
    // Each bearing is read once and given to both scales, so a knob's start is neutral only on its
    // own scale: the tempo start is 100 percent but one semitone down, and the transposition start
    // is 0 semitones but 104 percent.
    struct Case {
        const char* name;
        int bearing;
        int percent;
        int semitones;
    } cases[] = {
        {"the tempo knob's start", kTempoStartBearing, 100, -1},
        {"the transposition knob's start", kTransposeStartBearing, 104, 0},
        {"fully anticlockwise", 230, 10, -12},
        {"fully clockwise", 129, 201, 12},
    };
    for (const Case& c : cases) {
        const int value = KnobBearingToValue(c.bearing).value;
        EXPECT_EQ(TempoScalePercent(value), c.percent) << c.name;
        EXPECT_EQ(TransposeSemitones(value), c.semitones) << c.name;
    }
    EXPECT_EQ(kTempoStartBearing, KnobValueToBearing(60));
}

TEST(MixerRules, TipsShowTheValueOrWhatThePointerSends)
{
    // Mode 0 prints the value. Modes 1 and 2 print what the bearing sends, which is why the value
    // stays 0 while the text changes. Numbers are padded to four places plus a space. The returned
    // bearing is the snapped one, so 150 comes back as 129.
    struct Case {
        int mode;
        int value;
        int bearing;
        const char* text;
        int pointer;
    } cases[] = {
        {0, 83, 0, "  83 ", 0},
        {1, 0, 232, "  10 ", 232},  // value 1's bearing: the pointer gives 0
        {1, 0, kTempoStartBearing, " 100 ", kTempoStartBearing},
        {2, 0, kTransposeStartBearing, "   0 ", kTransposeStartBearing},
        {2, 0, 150, "  12 ", 129},
        {1, 0, 200, "  10 ", 230},
        {1, 0, 180, "  -1 ", 180},
        {2, 0, 180, " -13 ", 180},
        {3, 50, 0, "", 0},
    };
    for (const Case& c : cases) {
        const SKnobTip tip = KnobTip(c.mode, c.value, c.bearing);
        EXPECT_EQ(tip.text, c.text) << c.mode << " at " << c.bearing;
        EXPECT_EQ(tip.bearing, c.pointer) << c.mode << " at " << c.bearing;
    }
}

TEST(MixerRules, MulDivRoundsToTheNearest)
{
    // 60 * 190 / 127 is 89.76 and gives 90, while 128 * 190 / 127 is 191.496 and gives 191. Halves
    // round away from zero, so -1.5 becomes -2. A zero divisor gives 0, not the -1 of the Win32
    // function.
    EXPECT_EQ(MulDiv(60, 190, 127), 90);
    EXPECT_EQ(MulDiv(128, 190, 127), 191);
    EXPECT_EQ(MulDiv(62, 24, 127), 12);
    EXPECT_EQ(MulDiv(-1, 24, 127), 0);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(5, 5, 0), 0);
}

SChannelLevel Playing(int pan)
{
    return SChannelLevel{true, 100, 127, 100, pan};
}

TEST(MixerRules, TheMetersFollowTheMeanPanAndLevelWithinTheirScale)
{
    // The centred 62 is 100 * 100 / 127 * 100 / 127, with the expression at its full 127. In the
    // last case the strip of volume 0 is panned hard left; if it counted, it would pull the mean
    // pan and level away from 62 on both sides.
    struct Case {
        const char* name;
        std::vector<SChannelLevel> channels;
        int left, right;
    } cases[] = {
        {"hard left", {Playing(0)}, 100, 0},
        {"centred", {Playing(64)}, 62, 62},
        {"hard right", {Playing(127)}, 0, 100},
        {"no level", {SChannelLevel{true, 100, 127, 0, 64}}, 0, 0},
        {"no strips", {}, 0, 0},
        {"not a MIDI track", {SChannelLevel{}}, 0, 0},
        {"a silent strip does not count", {Playing(64), SChannelLevel{true, 0, 127, 100, 0}}, 62, 62},
    };
    for (const Case& c : cases) {
        const SMeters meters = ComputeMeters(100, c.channels);
        EXPECT_EQ(meters.left, c.left) << c.name;
        EXPECT_EQ(meters.right, c.right) << c.name;
        // Silent and non-MIDI channels still get an entry, so the strip meters can be matched to
        // the channels by index.
        EXPECT_EQ(meters.strips.size(), c.channels.size()) << c.name;
    }
    // Unknown controllers count as their defaults: volume 100, expression 127, level 100.
    EXPECT_EQ(ComputeMeters(100, {SChannelLevel{true, -1, -1, -1, -1}}).strips[0], 62);
    EXPECT_EQ(ComputeMeters(127, {SChannelLevel{true, 127, 127, 127, 64}}).strips[0], 127);
}

// The spacing and direction every ramp keeps, and its end points.
void ExpectRampShape(const std::vector<struct_masterfade>& ramp, struct_masterfade first, struct_masterfade last, const char* name)
{
    // An assertion in a helper returns from the helper only; it is here because front and back
    // need a non-empty vector.
    ASSERT_GE(ramp.size(), 2u) << name;
    EXPECT_EQ(ramp.front(), first) << name;
    EXPECT_EQ(ramp.back(), last) << name;
    for (std::size_t i = 1; i < ramp.size(); ++i) {
        // The end point is held to the spacing too, so a fade shorter than 30 ticks cannot be
        // passed to this helper.
        EXPECT_GE(ramp[i].tick - ramp[i - 1].tick, 30) << name << " point " << i;
        const bool falling = last.value < first.value;
        EXPECT_TRUE(falling ? ramp[i].value <= ramp[i - 1].value : ramp[i].value >= ramp[i - 1].value) << name << " point " << i;
    }
}

TEST(MixerRules, TheFadeRampEndsAtTheEndPoint)
{
    std::vector<struct_masterfade> ramp;
    ASSERT_GT(BuildFadeRamp(0, 1920, 100, 0, ramp), 2);
    ExpectRampShape(ramp, {0, 100}, {1920, 0}, "a bar from 100 to 0");
    // 100 values over 1920 ticks leave 19.2 ticks each, under the 30-tick spacing, so some steps
    // must cover two values. The loop stops before the last step, which may be larger.
    for (std::size_t i = 1; i + 1 < ramp.size(); ++i)
        EXPECT_LE(ramp[i - 1].value - ramp[i].value, 2) << "the inner steps are of one or two values";

    // Fades with little room: 100 ticks hold at most three gaps of 30, so 127 values have to fit
    // into four points or fewer.
    struct Case {
        const char* name;
        int t0, t1, v0, v1;
    } cases[] = {
        {"a rise", 480, 2400, 10, 120},
        {"a rise of fewer ticks than steps", 0, 100, 0, 127},
        {"a short falling fade", 0, 60, 100, 0},
        {"a falling fade of fewer ticks than steps", 960, 1060, 127, 0},
        {"a slow fall", 0, 19200, 100, 99},
    };
    for (const Case& c : cases) {
        ramp.clear();
        BuildFadeRamp(c.t0, c.t1, c.v0, c.v1, ramp);
        ExpectRampShape(ramp, {c.t0, c.v0}, {c.t1, c.v1}, c.name);
    }
    ramp.clear();
    BuildFadeRamp(0, 60, 100, 0, ramp);
    // The middle point lies halfway in both tick and value: 30 of 60 ticks, 50 of 100.
    EXPECT_EQ(ramp, (std::vector<struct_masterfade>{{0, 100}, {30, 50}, {60, 0}})) << "walked from its start";
    ramp.clear();
    BuildFadeRamp(0, 20, 100, 0, ramp);
    EXPECT_EQ(ramp, (std::vector<struct_masterfade>{{0, 100}, {20, 0}})) << "closer than 30 ticks: the ends only";
}

TEST(MixerRules, AFadeWithoutAChangeMakesNoRamp)
{
    // The vector starts with a marker point, so the last check can tell a call that leaves it
    // alone from one that clears it. Equal values, a zero length and a reversed range are each
    // refused with 0.
    std::vector<struct_masterfade> ramp{{5, 5}};
    EXPECT_EQ(BuildFadeRamp(0, 1920, 64, 64, ramp), 0);
    EXPECT_EQ(BuildFadeRamp(960, 960, 0, 127, ramp), 0);
    EXPECT_EQ(BuildFadeRamp(960, 480, 0, 127, ramp), 0);
    EXPECT_EQ(ramp, (std::vector<struct_masterfade>{{5, 5}})) << "untouched";
}

// A display order and its tracks by id: kind 0 ordinary, 1 drum, 2 TAB string, 11 the TAB track,
// 10 master volume; a missing id names no track.
std::function<STrackInfo(int)> Tracks(const std::map<int, int>& kinds)
{
    // The map is captured by copy because the returned function outlives the argument, which may
    // be a temporary.
    return [kinds](int id) {
        STrackInfo info;
        const auto it = kinds.find(id);
        if (it == kinds.end())
            return info;
        info.exists = true;
        info.id = id;
        info.kind = it->second;
        info.midi = it->second <= 2;
        return info;
    };
}

TEST(MixerRules, TheStripModelHasATrackStripPerMidiTrackAndOneTabStrip)
{
    // Kinds 5 and 10 get no strip, and neither does the unknown id 99. Id 17 gets none although it
    // is an ordinary MIDI track, while 16 still does.
    const auto tracks = Tracks({{-4, 10}, {-1, 5}, {0, 0}, {1, 0}, {9, 1}, {16, 0}, {17, 0}, {-10, 11}, {2, 2}, {3, 2}, {4, 0}});
    // The third field of a strip is the index of its TAB strip in the model, not a track id. A
    // string met before the TAB strip gets -1, like an ordinary track.
    struct Case {
        const char* name;
        std::vector<int> order;
        std::vector<SStripSpec> strips;
    } cases[] = {
        {"without a TAB group", {-4, -1, 0, 1, 9, 16, 17, 99}, {{0, false, -1}, {1, false, -1}, {9, false, -1}, {16, false, -1}}},
        {"with a TAB group",
         {-4, 0, -10, 2, 3, 4, 1},
         {{0, false, -1}, {-10, true, -1}, {2, false, 1}, {3, false, 1}, {4, false, -1}, {1, false, -1}}},
        {"string tracks before any TAB strip", {2, -10, 3}, {{2, false, -1}, {-10, true, -1}, {3, false, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<SStripSpec> strips = BuildStripModel(c.order, tracks);
        ASSERT_EQ(strips.size(), c.strips.size()) << c.name;
        for (std::size_t i = 0; i < strips.size(); ++i) {
            EXPECT_EQ(strips[i].trackId, c.strips[i].trackId) << c.name << " " << i;
            EXPECT_EQ(strips[i].tab, c.strips[i].tab) << c.name << " " << i;
            EXPECT_EQ(strips[i].tabStrip, c.strips[i].tabStrip) << c.name << " " << i;
        }
    }
}

TEST(MixerRules, ADraggedStackKeepsEveryTabStripsMembersBehindIt)
{
    // A place is a strip's top and the index of its TAB strip, or -1; the result lists old indices
    // from top to bottom. In the fourth case the strips without a TAB strip sort as 0, 4, 1 by
    // their tops 20, 100 and 110, then 2 and 3 follow 1. Members keep their index order whatever
    // their own tops are.
    struct Case {
        const char* name;
        std::vector<SStripPlace> places;
        std::vector<int> order;
    } cases[] = {
        {"in place", {{20, -1}, {40, -1}, {60, -1}}, {0, 1, 2}},
        {"the last dragged to the top", {{20, -1}, {40, -1}, {5, -1}}, {2, 0, 1}},
        {"a member dragged away alone", {{20, -1}, {40, -1}, {60, 1}, {80, 1}, {30, 1}}, {0, 1, 2, 3, 4}},
        {"the TAB strip dropped below the last takes its members", {{20, -1}, {110, -1}, {60, 1}, {80, 1}, {100, -1}}, {0, 4, 1, 2, 3}},
        {"dragged above the top", {{20, -1}, {40, -1}, {60, 1}, {80, 1}, {5, -1}}, {4, 0, 1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderStripsByTop(c.places), c.order) << c.name;
}

TEST(MixerRules, TheDisplayOrderIsPermutedInPlaceOverTheEntriesWithStrips)
{
    const auto hasStrip = [](int id) { return (id >= 0 && id <= 16) || id == -10; };
    // Only slots whose id has a strip are refilled, in strip order. In the third case those are
    // slots 0, 2 and 4, which receive 2, 0 and 1, while 17 and 99 stay put.
    struct Case {
        const char* name;
        std::vector<int> order;
        std::vector<int> strips;
        std::vector<int> result;
    } cases[] = {
        {"two swapped", {-4, -1, 0, 1, 2}, {1, 0, 2}, {-4, -1, 1, 0, 2}},
        {"special tracks keep their places", {0, -5, 1, -6, 2}, {2, 1, 0}, {2, -5, 1, -6, 0}},
        {"entries without strips stay, no track is lost or doubled", {0, 17, 1, 99, 2}, {2, 0, 1}, {2, 17, 0, 99, 1}},
        {"a TAB group moves with its strings", {0, -10, 2, 3, 1}, {1, -10, 2, 3, 0}, {1, -10, 2, 3, 0}},
    };
    // The cases are taken by non-const reference because the order is rewritten in place.
    for (Case& c : cases) {
        RewriteDisplayOrder(c.order, c.strips, hasStrip);
        EXPECT_EQ(c.order, c.result) << c.name;
    }
}

}  // namespace
