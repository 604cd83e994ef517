// Whole-song edits while the scheduler collects: measures inserted and deleted and time
// signatures changed by the user interface take the song lock themselves, so the scheduler never
// sees a part, list or map half moved. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CBeatEvent.h"
#include "CKivSong.h"
#include "SongTestHelpers.h"

namespace {

using namespace std::chrono_literals;

class KivSongEditThreadsTest : public SongFixture {};

TEST_F(KivSongEditThreadsTest, MeasureEditsWhileCollecting)
{
    CKivSong song;
    AddSixteenTracks(song);
    constexpr int kBar = 1920;
    constexpr int kSpan = 16 * kBar;
    for (int i = 0; i < 4; ++i) {
        auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), i));
        for (int tick = 0; tick < kSpan; tick += 240)
            song.InsertTrackEvent(track, Note(tick, 60 + i, 240));
    }

    std::atomic<bool> done{false};
    std::atomic<long> collected{0};
    std::thread scheduler([&] {
        CEventList out;
        int from = 0;
        while (!done.load(std::memory_order_acquire)) {
            if (song.CollectEvents(from, from + 10, out, false, nullptr)) {
                if (CSongLock lock = song.TryLock(); lock.owns_lock()) {
                    int measure = 0, beat = 0, inBeat = 0;
                    CBeatMap::GetGlobal()->TickToMBT(from, measure, beat, inBeat);
                }
                collected.fetch_add(1, std::memory_order_relaxed);
            }
            out.RemoveAll();
            from = (from + 11) % kSpan;
            std::this_thread::sleep_for(500us);
        }
    });

    const int notesBefore = int(
        static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 0))->GetParts().begin()->second
            ->GetEvents().size());
    auto stop = std::chrono::steady_clock::now() + 1s;
    int rounds = 0;
    // Parts never shrink, so every round leaves them a little longer: a bounded number of rounds
    // stays far below measure 999, where an insertion would be refused.
    while (std::chrono::steady_clock::now() < stop && rounds < 200) {
        int at = (rounds % 8) * kBar;
        song.SetPosition(CSong::POS_RANGE_START, at);
        song.SetPosition(CSong::POS_RANGE_END, at);
        song.InsertMeasures(1);
        song.ChangeTimeSignature(0, CBeatEvent(rounds % 2 ? 3 : 4, 4, 0));
        song.ChangeTimeSignature(0, CBeatEvent(4, 4, 0));
        song.DeleteMeasures();
        ++rounds;
        std::this_thread::sleep_for(100us);
    }
    done.store(true, std::memory_order_release);
    scheduler.join();

    EXPECT_GT(rounds, 0);
    EXPECT_GT(collected.load(), 0);
    // Each inserted measure was empty and went again: every note is still there.
    EXPECT_EQ(int(static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 0))
                      ->GetParts().begin()->second->GetEvents().size()),
              notesBefore);
}

}  // namespace
