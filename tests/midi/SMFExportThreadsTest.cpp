// Exporting while playing: the scheduler's thread collects events and steps the song's play order
// while the user-interface thread writes the song as a Standard MIDI File.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CEventList.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiFile.h"
#include "CMidiTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"

namespace {

// Exports one song 50 times while a second thread walks its play order and collects its events.
// Each export must equal the bytes written before that thread started. Both threads share the
// song; the atomic flag only tells the playing loop to end.
constexpr int kBar = 1920;

TEST(SMFExportThreadsTest, ExportWhileTheSchedulerPlays)
{
    CKivSong song;
    auto* track = new CMidiTrack;
    song.AddTrack(track, false);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(song.InsertTrackEvent(track, new CMidiEvent(0, 0, i * 240, MEK_NOTE, 60 + i % 12, 100, 0, 200)));
    auto* start = new CRepeatEvent(RMT_REPEAT_START);
    start->SetTick(0);
    song.GetRepeatTrack()->AddEvent(start);
    auto* end = new CRepeatEvent(RMT_REPEAT_END);
    end->SetNumber(1);
    end->SetTick(2 * kBar - 1);
    song.GetRepeatTrack()->AddEvent(end);
    song.UpdateEnd(true);
    const std::vector<BYTE> expected = CMidiFile(&song).WriteBytes();
    std::atomic<bool> done{false};

    std::thread scheduler([&] {
        CEventList collected;
        std::vector<SMergedTie> ties;
        int tick = 0;
        song.BuildPlayOrder();
        while (!done.load(std::memory_order_relaxed)) {
            collected.RemoveAll();
            // Each step covers 120 ticks, 0 to 119 and then 120 to 239, unless NextPlayTick
            // answers another tick.
            song.CollectEvents(tick, tick + 119, collected, false, &ties);
            tick = song.NextPlayTick(tick + 120, tick);
            if (tick >= song.GetSongEnd()) {
                tick = 0;
                song.BuildPlayOrder();
            }
        }
    });
    // A mismatch is recorded without leaving the test: returning before the join would destroy a
    // joinable std::thread, which terminates the program.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(CMidiFile(&song).WriteBytes(), expected);
    done.store(true, std::memory_order_relaxed);
    scheduler.join();
}

}  // namespace
