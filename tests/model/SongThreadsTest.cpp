// The song shared by its three threads: the scheduler collecting every millisecond, the user
// interface inserting, moving and erasing notes under the song lock, and the MIDI thread
// transposing tracks and appending recorded events. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "SongTestHelpers.h"

namespace {

using namespace std::chrono_literals;

class SongThreadsTest : public SongFixture {};

TEST_F(SongThreadsTest, CollectingWhileEditingNeverRaces)
{
    CSong song;
    AddSixteenTracks(song);
    auto track = [&](int i) { return static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), i)); };
    constexpr int kSpan = 8 * 1920;
    {
        CSongLock lock = song.Lock();
        for (int i = 0; i < 4; ++i) {
            for (int tick = 0; tick < kSpan; tick += 120)
                song.AddEventToPart(Note(tick, 60 + i, 120), song.PreparePart(track(i), tick));
        }
        track(3)->SetRecord(true);
        track(3)->SetSelected(true);
    }

    std::atomic<bool> done{false};
    std::atomic<long> collected{0}, skipped{0}, wrong{0};

    // The scheduler: never waits for the lock.
    std::thread scheduler([&] {
        CEventList out;
        std::vector<SMergedTie> ties;
        int from = 0;
        while (!done.load(std::memory_order_acquire)) {
            if (!song.CollectEvents(from, from + 10, out, false, &ties)) {
                skipped.fetch_add(1, std::memory_order_relaxed);
            } else if (CSongLock lock = song.TryLock(); lock.owns_lock()) {
                for (const auto& entry : out) {
                    const auto* note = dynamic_cast<const CMidiEvent*>(entry.second);
                    if (note && note->GetKind() == MEK_NOTE
                        && (note->GetLength() <= 0 || entry.first < from || entry.first > from + 10))
                        wrong.fetch_add(1, std::memory_order_relaxed);
                }
                for (CTrack* t : song.GetTracks())
                    static_cast<CMidiTrack*>(t)->GetTransposition();
                collected.fetch_add(1, std::memory_order_relaxed);
            }
            // Released here, on this thread, also when the editor has erased them meanwhile.
            out.RemoveAll();
            ties.clear();
            song.SetPosition(CSong::POS_CURRENT, from);
            from = (from + 11) % kSpan;
            std::this_thread::sleep_for(1ms);
        }
    });

    // The MIDI thread: transposes and records.
    std::thread midi([&] {
        int semitones = 0;
        while (!done.load(std::memory_order_acquire)) {
            {
                CSongLock lock = song.Lock();
                for (CTrack* t : song.GetTracks())
                    static_cast<CMidiTrack*>(t)->SetTransposition(semitones % 25);
                if (CMidiTrack* record = song.GetRecordTrack())
                    record->AppendRecorded(Note(semitones * 10 % kSpan));
            }
            song.SetPlaying(semitones % 2 == 0);
            ++semitones;
            std::this_thread::sleep_for(200us);
        }
    });

    // The user interface: inserts, moves and erases notes, each edit under the song lock.
    std::mt19937 random(7);
    int edits = 0;
    auto stop = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < stop) {
        CMidiTrack* target = track(int(random() % 4));
        int tick = int(random() % kSpan);
        {
            CSongLock lock = song.Lock();
            CPart* part = song.PreparePart(target, tick);
            CEventList& events = part->GetEvents();
            switch (random() % 3) {
            case 0:
                song.AddEventToPart(Note(tick, 72, 60), part);
                break;
            case 1: {  // move: take out, set the tick, file again
                auto it = events.lower_bound(tick);
                if (it == events.end())
                    break;
                CMusicEvent* event = it->second;
                event->AddRef();
                events.EraseAt(it);
                event->SetTick(int(random() % kSpan));
                event->SetLength(int(random() % 480) + 1);
                events.Add(event);
                event->Release();
                break;
            }
            default: {
                auto it = events.lower_bound(tick);
                if (it != events.end())
                    events.EraseAt(it);
            }
            }
        }
        if (++edits % 500 == 0)
            track(3)->TakeRecordBuffer();
        std::this_thread::sleep_for(20us);
    }
    done.store(true, std::memory_order_release);
    scheduler.join();
    midi.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(collected.load(), 100);
    EXPECT_GT(edits, 1000);
    RecordProperty("skipped", int(skipped.load()));
}

}  // namespace
