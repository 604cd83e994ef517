// Exporting while playing: the scheduler's thread steps the song's play order while another
// thread builds and walks its own table from the same song.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CPlayOrder.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "SongTestHelpers.h"

namespace {

// Runs two walks over one song at once: a scheduler thread keeps stepping and rebuilding the
// song's own play order, while the main thread 200 times builds a separate table and sums its
// segments. The stepping must not change the length the export sees.
constexpr int kBar = 1920;

class PlayOrderThreadsTest : public SongFixture {};

TEST_F(PlayOrderThreadsTest, ExportWalksItsOwnTableWhileTheSchedulerSteps)
{
    CSong song;
    auto* start = new CRepeatEvent(RMT_REPEAT_START);
    auto* end = new CRepeatEvent(RMT_REPEAT_END);
    end->SetTick(2 * kBar - 1);
    song.GetRepeatTrack()->AddEvent(start);
    song.GetRepeatTrack()->AddEvent(end);
    song.UpdateEnd(true);
    std::atomic<bool> done{false};

    std::thread scheduler([&] {
        int tick = 0;
        song.BuildPlayOrder();
        while (!done.load(std::memory_order_relaxed)) {
            tick = song.NextPlayTick(tick + 60, tick);
            if (tick >= song.GetSongEnd()) {
                tick = 0;
                song.BuildPlayOrder();
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        CPlayOrder order;
        {
            // The lock covers only the build from the song; the walk afterwards reads the local
            // table.
            CSongLock lock = song.Lock();
            order.Build(song);
        }
        int played = 0;
        SPlaySegment segment{};
        order.BeginSegments();
        while (order.NextSegment(segment))
            played += segment.sourceEnd - segment.sourceStart;
        // Bars 0 and 1 play twice, so 2 * 3840 ticks.
        EXPECT_EQ(played, 4 * kBar);
    }
    // The scheduler loops until this flag is set, so joining first would wait forever.
    done.store(true, std::memory_order_relaxed);
    scheduler.join();
}

}  // namespace
