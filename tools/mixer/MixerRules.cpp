/*
 * Works out the mixer's numbers and orders in functions that keep no state between calls. A
 * bearing passes through SweepPosition to become a value, and KnobTip turns that into the text to
 * show. For the strips, BuildStripModel picks the tracks, OrderStripsByTop settles the stack after
 * a drag, and RewriteDisplayOrder writes the result back; its hasStrip must accept as many entries
 * as there are strip ids.
 */
#include "MixerRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace mixer {

namespace {

constexpr int kSweepStart = 230;   // bearing of value 0
constexpr int kSweepEnd = 129;     // bearing of value 127
constexpr int kSweepLength = 260;  // positions 0..259
constexpr int kDeadMiddle = 180;
constexpr int kMinPointSpacing = 30;  // ticks between two points of a fade ramp
constexpr double kLevelScale = 2048383.0;  // 127 cubed
constexpr int kMaxStripTrackId = 16;

CString Format(int number)
{
    char text[16];
    std::snprintf(text, sizeof(text), " %3d ", number);
    return CString(text);
}

}  // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // The 64-bit product can't overflow, but the quotient must fit an int. Adding half the
    // divisor's magnitude rounds to nearest: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives -4 as
    // the sign is put back last.
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return int(negative ? -magnitude : magnitude);
}

int KnobValueToBearing(int value)
{
    if (value >= 0 && value <= 63)
        return value * 130 / 64 + kSweepStart;
    if (value >= 64 && value <= 127)
        return (value - 64) * 130 / 64;
    return kNoValue;
}

int SweepPosition(int bearing)
{
    if (bearing >= kSweepStart && bearing <= 359)
        return bearing - kSweepStart;
    if (bearing >= 0 && bearing <= kSweepEnd)
        return bearing + 130;
    return kNoValue;
}

SKnobReading KnobBearingToValue(int bearing)
{
    int position = SweepPosition(bearing);
    int at = bearing;
    if (position == kNoValue) {
        if (bearing > kSweepEnd && bearing < kDeadMiddle) {
            at = kSweepEnd;
            position = kSweepLength - 1;
        } else if (bearing > kDeadMiddle && bearing < kSweepStart) {
            at = kSweepStart;
            position = 0;
        } else {
            return {kNoValue, bearing};
        }
    }
    // Position 259 gives 33152 / 260 = 127, the top value; straight up is position 130 and gives
    // 64.
    return {position * 128 / kSweepLength, at};
}

int PressAngle(int h, int v)
{
    if (v == 0)
        return h < 0 ? 180 : 0;
    if (h == 0)
        return v > 0 ? 270 : 90;
    // The arctangent is measured from the vertical: 90 of the 450 turns it to the x axis and 360
    // keeps the sum positive. Point (10, -10) gives -45 + 450 = 405, so 45; (10, 10) gives 45 +
    // 180 + 450 = 675, so 315.
    double a = std::atan(double(h) / double(v)) * 180.0 / 3.14159265358979323846;
    if (v > 0)
        a += 180.0;
    return int(a + 450.0) % 360;
}

int TempoScalePercent(int value)
{
    // The start bearing 351 reads as 59; counted as 60 it gives 89.8, rounded to 90, plus 10 =
    // 100.
    const int v = value > 0 ? value + 1 : value;
    return MulDiv(v, 190, 127) + 10;
}

// Rounding makes values 61 to 66 all give 0; the start bearing 357 reads as 62.
int TransposeSemitones(int value) { return MulDiv(value, 24, 127) - 12; }

SKnobTip KnobTip(int mode, int value, int bearing)
{
    switch (mode) {
    case 0: return {Format(value), bearing};
    case 1:
    case 2: {
        const SKnobReading reading = KnobBearingToValue(bearing);
        if (reading.value == kNoValue)
            return {Format(mode == 1 ? -1 : -13), bearing};
        return {Format(mode == 1 ? TempoScalePercent(reading.value) : TransposeSemitones(reading.value)), reading.bearing};
    }
    default: return {CString(), bearing};
    }
}

SMeters ComputeMeters(int master, const std::vector<SChannelLevel>& channels)
{
    SMeters meters;
    float panSum = 0;
    float levelSum = 0;
    int counted = 0;
    for (const SChannelLevel& c : channels) {
        if (!c.midiTrack) {
            // The 0 keeps strips at one entry per channel, at the same index.
            meters.strips.push_back(0);
            continue;
        }
        const auto known = [](int v, int unknown) { return v < 0 || v > 127 ? unknown : v; };
        const long long volume = known(c.volume, 100);
        const long long expression = known(c.expression, 127);
        const long long level = c.level < 0 ? 100 : c.level;
        const int pan = known(c.pan, 64);
        // Multiplying everything before the one division keeps the precision. Volume 100,
        // expression 127, level 100 and master 127 give 78.7, cut to 78; alone at pan 64, that
        // strip puts 78 on both meters.
        const int stripLevel = int(volume * expression * level * master / static_cast<long long>(kLevelScale));
        meters.strips.push_back(stripLevel);
        if (stripLevel != 0) {
            panSum += float(pan);
            levelSum += float(stripLevel);
            ++counted;
        }
    }
    if (counted > 0) {
        const float p = panSum / float(counted);
        const float l = levelSum / float(counted);
        meters.left = std::clamp(int((128.0f - p) * l / 64.0f), 0, 100);
        meters.right = std::clamp(int(p * l / 64.0f), 0, 100);
    }
    return meters;
}

int BuildFadeRamp(int startTick, int endTick, int startValue, int endValue, std::vector<struct_masterfade>& ramp)
{
    if (startValue == endValue || startTick >= endTick)
        return 0;
    const int ticks = endTick - startTick;
    const int steps = std::abs(endValue - startValue);
    const int direction = endValue > startValue ? 1 : -1;
    std::vector<struct_masterfade> points{{startTick, startValue}};
    if (ticks > steps) {
        // A running error spreads the value steps evenly over the ticks. From 0 at tick 0 to 4 at
        // tick 120 the value moves on at ticks 16, 46, 76 and 106, but the spacing rule writes the
        // points at 30, 60, 90 and 120.
        int error = ticks / 2;
        int value = startValue;
        for (int tick = startTick + 1; tick <= endTick; ++tick) {
            error -= steps;
            if (error < 0) {
                error += ticks;
                value += direction;
            }
            if (value != points.back().value && tick - points.back().tick >= kMinPointSpacing)
                points.push_back({tick, value});
        }
    } else {
        // Here the ticks are spread over the value steps. A fade from 120 to 0 in 60 ticks
        // advances the tick at every second value, writing 60 at tick 30 and 0 at tick 60.
        int error = steps / 2;
        int tick = startTick;
        for (int step = 1; step <= steps; ++step) {
            error -= ticks;
            if (error < 0) {
                error += steps;
                ++tick;
            }
            if (tick - points.back().tick >= kMinPointSpacing)
                points.push_back({tick, startValue + direction * step});
        }
    }
    // The end point closes every ramp, so that a fade to 0 reaches silence.
    if (points.back().tick == endTick && points.size() > 1)
        points.back().value = endValue;
    else {
        if (points.size() > 1 && endTick - points.back().tick < kMinPointSpacing)
            points.pop_back();
        points.push_back({endTick, endValue});
    }
    ramp = std::move(points);
    return int(ramp.size());
}

bool HasStrip(const STrackInfo& track)
{
    if (!track.exists)
        return false;
    if (track.kind == 11)
        return true;
    return track.midi && track.id >= 0 && track.id <= kMaxStripTrackId;
}

std::vector<SStripSpec> BuildStripModel(const std::vector<int>& displayOrder, const std::function<STrackInfo(int id)>& lookUp)
{
    std::vector<SStripSpec> strips;
    int lastTab = -1;
    for (int id : displayOrder) {
        const STrackInfo track = lookUp(id);
        if (!HasStrip(track))
            continue;
        const bool tab = track.kind == 11;
        // A string track listed before any TAB strip gets -1, since lastTab knows only strips
        // already made.
        strips.push_back({track.id, tab, !tab && track.kind == 2 ? lastTab : -1});
        if (tab)
            lastTab = int(strips.size()) - 1;
    }
    return strips;
}

// Returns indices into strips, not track ids. With tops 50, 10 and 30, and strip 2 a member of
// strip 0, the order is 1, 0, 2: the member waits for its TAB strip.
std::vector<int> OrderStripsByTop(const std::vector<SStripPlace>& strips)
{
    std::vector<int> byTop(strips.size());
    std::iota(byTop.begin(), byTop.end(), 0);
    std::stable_sort(byTop.begin(), byTop.end(), [&](int a, int b) { return strips[std::size_t(a)].top < strips[std::size_t(b)].top; });
    const auto isMember = [&](int i) {
        const int tab = strips[std::size_t(i)].tabStrip;
        return tab >= 0 && tab < int(strips.size()) && tab != i;
    };
    std::vector<int> order;
    for (int i : byTop) {
        if (isMember(i))
            continue;
        order.push_back(i);
        for (int m = 0; m < int(strips.size()); ++m)
            if (m != i && strips[std::size_t(m)].tabStrip == i)
                order.push_back(m);
    }
    return order;
}

void RewriteDisplayOrder(std::vector<int>& displayOrder, const std::vector<int>& stripTrackIds,
                         const std::function<bool(int id)>& hasStrip)
{
    // Display order 5, 9, 7, where 9 has no strip, becomes 7, 9, 5 for the new ids 7, 5.
    std::size_t next = 0;
    for (int& id : displayOrder)
        if (next < stripTrackIds.size() && hasStrip(id))
            id = stripTrackIds[next++];
}

}  // namespace mixer
