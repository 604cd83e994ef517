// Where stamped messages bound for a sequencer queue go: at once, or onto the queue at a time.
#include <gtest/gtest.h>

#include <vector>

#include "MidiQueueSchedule.h"

namespace {

// Stamps count nanoseconds, so this is one millisecond.
constexpr kiv::MidiStamp kMs = 1'000'000;
constexpr kiv::MidiStamp kZero = 5'000'000 * kMs;  // the steady time at which the queue started
// A minute after the queue started. Steady and queue times are thus far apart, and a result left
// on the wrong clock cannot pass by chance.
constexpr kiv::MidiStamp kNow = kZero + 60'000 * kMs;
constexpr kiv::MidiQueueSchedule::QueueTime kAtOnce = kiv::MidiQueueSchedule::kAtOnce;

// A queue time from a steady time.
constexpr kiv::MidiQueueSchedule::QueueTime Q(kiv::MidiStamp steady) { return steady - kZero; }

TEST(MidiQueueScheduleTest, MessagesGoAtOnceWhenNothingWaitsAndNeverOvertakeWhatWaits)
{
    // The sends of a case go through one schedule in turn, so each expected time depends on those
    // before it.
    struct Send {
        kiv::MidiStamp stamp;  // 0: unstamped
        kiv::MidiStamp now;
        kiv::MidiQueueSchedule::QueueTime expected;
    };
    // In the last case a message is queued for 30 ms. At 35 ms it still counts as waiting, so an
    // unstamped one goes behind it at 30; at 41 ms it no longer does, and messages go at once.
    struct Case {
        const char* name;
        std::vector<Send> sends;
    } cases[] = {
        {"unstamped, and stamped in the past, with nothing waiting: at once",
         {{0, kNow, kAtOnce}, {kNow - 5 * kMs, kNow, kAtOnce}, {kNow, kNow, kAtOnce}}},
        {"stamped ahead: on the queue at the stamp",
         {{kNow + 30 * kMs, kNow, Q(kNow + 30 * kMs)}, {kNow + 40 * kMs, kNow + 1 * kMs, Q(kNow + 40 * kMs)}}},
        {"unstamped behind a waiting message: right after it",
         {{kNow + 30 * kMs, kNow, Q(kNow + 30 * kMs)}, {0, kNow + 1 * kMs, Q(kNow + 30 * kMs)}}},
        {"stamped earlier than a waiting message: right after it",
         {{kNow + 30 * kMs, kNow, Q(kNow + 30 * kMs)},
          {kNow + 20 * kMs, kNow + 1 * kMs, Q(kNow + 30 * kMs)},
          {kNow + 2 * kMs, kNow + 3 * kMs, Q(kNow + 30 * kMs)}}},
        {"past the last time and the queue's delivery lag: at once again",
         {{kNow + 30 * kMs, kNow, Q(kNow + 30 * kMs)},
          {0, kNow + 35 * kMs, Q(kNow + 30 * kMs)},
          {0, kNow + 41 * kMs, kAtOnce},
          {kNow + 41 * kMs, kNow + 41 * kMs, kAtOnce}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh schedule for each case, so that nothing waits from the case before. The zero is
        // set first because Place needs it to turn steady times into queue times.
        kiv::MidiQueueSchedule schedule;
        schedule.SetQueueZero(kZero);
        for (size_t i = 0; i < c.sends.size(); ++i)
            EXPECT_EQ(schedule.Place(c.sends[i].stamp, c.sends[i].now), c.sends[i].expected) << i;
    }
}

TEST(MidiQueueScheduleTest, ANewReadingOfTheQueueClockMovesLaterStampsButNeverBeforeWhatWaits)
{
    kiv::MidiQueueSchedule schedule;
    schedule.SetQueueZero(kZero);
    EXPECT_FALSE(schedule.MayBeWaiting(kNow));
    ASSERT_EQ(schedule.Place(kNow + 30 * kMs, kNow), Q(kNow + 30 * kMs));
    EXPECT_TRUE(schedule.MayBeWaiting(kNow + 30 * kMs));
    // The queue's clock turns out 2 ms behind the steady clock.
    schedule.SetQueueZero(kZero + 2 * kMs);
    // With the new zero, 31 ms becomes 29 on the queue, ahead of the message waiting at 30, so it
    // is held back to 30.
    EXPECT_EQ(schedule.Place(kNow + 31 * kMs, kNow + 1 * kMs), Q(kNow + 30 * kMs));
    EXPECT_EQ(schedule.Place(kNow + 50 * kMs, kNow + 1 * kMs), Q(kNow + 48 * kMs));
    // The last message is due at 48 ms on the queue, which is now 50 ms steady. Five milliseconds
    // later it may still be waiting; eleven later it may not.
    EXPECT_TRUE(schedule.MayBeWaiting(kNow + 55 * kMs));
    EXPECT_FALSE(schedule.MayBeWaiting(kNow + 61 * kMs));
}

}  // namespace
