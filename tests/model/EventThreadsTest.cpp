// Events are created and shared on the user-interface, MIDI and timer threads: serials stay unique
// and references are counted exactly when those threads work at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "CEventList.h"
#include "TestEvents.h"

namespace {

constexpr int kThreads = 3;

// Each thread appends to its own inner vector, and the outer one has its three slots before any
// thread starts, so the serial source is the one thing the threads contend for.
TEST(EventThreadsTest, SerialsStayUniqueAcrossThreads)
{
    constexpr int kPerThread = 20000;
    std::vector<std::vector<int>> serials(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&serials, t] {
            for (int i = 0; i < kPerThread; ++i)
                serials[t].push_back(CMidiEvent().GetSerial());
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::vector<int> all;
    for (const auto& s : serials)
        all.insert(all.end(), s.begin(), s.end());
    // Sorting brings equal serials side by side, so adjacent_find reaching the end shows that the
    // 3 * 20000 = 60000 serials all differ.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(EventThreadsTest, ListsOnSeveralThreadsReleaseSharedEventsOnce)
{
    // The counter is static and would otherwise carry over what earlier tests destroyed.
    CountedEvent::s_nDestroyed = 0;
    static constexpr int kEvents = 200;
    std::vector<CountedEvent*> events;
    CEventList song;
    for (int i = 0; i < kEvents; ++i) {
        events.push_back(new CountedEvent(i));
        song.Add(events.back());
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&song] {
            for (int round = 0; round < 50; ++round) {
                // The window dies at the end of each round and gives its references back, so 150
                // windows share the events while the song still holds them.
                CEventList window;
                song.GetEventsInRange(window, {0, kEvents});
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(CountedEvent::s_nDestroyed, 0);
    // With the windows gone, one reference is left: the song's, which RemoveAll then drops.
    for (CountedEvent* e : events)
        EXPECT_EQ(e->GetRefCount(), 1);
    song.RemoveAll();
    EXPECT_EQ(CountedEvent::s_nDestroyed, kEvents);
}

}  // namespace
