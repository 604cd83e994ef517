// Recording with all three parties at once: a device thread feeds the input port, the MIDI thread
// reads and routes it, and the user-interface thread takes the record buffer, edits the song
// and auditions on the port the echo goes to.
#include "PortTableFixture.h"

#include <atomic>
#include <thread>

#include "CEventList.h"
#include "CMidiEvent.h"
#include "CMidiInputHost.h"
#include "CMidiInputPath.h"
#include "CMidiTrack.h"
#include "CSong.h"
#include "EPlayerNotify.h"
#include "sync/CSyncEvent.h"

namespace {

// Each message lands 10 ticks after the one before, so no note is released in its own tick and
// every press stays in the take.
class SteppingHost : public CMidiInputHost {
public:
    CSong* song = nullptr;
    std::atomic<int> inputTick{0};
    std::atomic<int> inputNotices{0};

    CSong* GetInputSong() override { return song; }
    int GetInputTick() override { return inputTick.fetch_add(10, std::memory_order_relaxed); }
    int GetEndLimit() override { return 0x7FFFFFFF; }
    void NotifyInput(WPARAM code, LPARAM value) override
    {
        if (code == PLAYER_NOTIFY_MIDI_INPUT)
            inputNotices.fetch_add(1, std::memory_order_relaxed);
    }
};

using CMidiInputPathThreadsTest = PortTableFixture;

TEST_F(CMidiInputPathThreadsTest, InputRecordedOnTheMidiThreadWhileTheInterfaceTakesTheBuffer)
{
    CSong song;
    CTrack::s_nNextId = 0;
    for (int i = 0; i < 16; ++i) {
        auto* track = new CMidiTrack("track");
        track->SetChannel(i);
        track->SetRecord(i == 3 || i == 5);
        song.AddTrack(track, false);
    }
    auto* record = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 3));
    auto* other = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 5));
    record->SetSelected(true);

    CDirectMusicPort* inputPort = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId);
    ASSERT_NE(inputPort, nullptr);
    CMidiDeviceDX input("input", inputPort);
    CPortEntry* inputEntry = GetPortEntry(2);
    inputEntry->SetFlags(MIDI_DEVICE_INPUT);
    inputEntry->SetDevice(&input);
    ASSERT_EQ(inputEntry->GetDevice(), &input);

    SteppingHost host;
    host.song = &song;
    CSyncEvent arrived(false, false);
    std::atomic<bool> fed{false};
    std::atomic<bool> routed{false};
    constexpr int kNotes = 2000;

    std::thread midiThread([&] {
        CMidiInputPath path(host);
        path.SetInputDevice(&input, arrived.GetHandle());
        for (;;) {
            const bool last = fed.load(std::memory_order_acquire);
            arrived.Wait(20);
            path.ReadInput();
            if (last)
                break;
        }
        path.SetInputDevice(nullptr, nullptr);
        routed.store(true, std::memory_order_release);
    });
    std::thread device([&] {
        for (int i = 0; i < kNotes; ++i) {
            const BYTE key = BYTE(36 + i % 48);
            kiv::MemoryMidiPorts::FeedInput({0x90, key, 0x64});
            if (i % 100 == 0)
                kiv::MemoryMidiPorts::FeedInput({0xF0, 0x7D, BYTE(i % 128), 0xF7});
            kiv::MemoryMidiPorts::FeedInput({0x80, key, 0x00});
        }
        fed.store(true, std::memory_order_release);
    });

    // The user-interface thread: takes what was recorded so far, edits the song under its lock
    // (the other record track never becomes the first selected one) and auditions.
    int taken = 0;
    int round = 0;
    auto takeAndCount = [&] {
        std::unique_ptr<CEventList> take = record->TakeRecordBuffer();
        for (const auto& [tick, event] : *take) {
            const auto* note = static_cast<const CMidiEvent*>(event);
            ASSERT_EQ(note->GetKind(), MEK_NOTE);
            // Released one message later, or two with a system-exclusive one between; or taken
            // before the release came.
            const int length = note->GetLength();
            ASSERT_TRUE(length == 10 || length == 20 || length == CMidiInputPath::kOpenNoteLength) << length;
            ++taken;
        }
    };
    while (!routed.load(std::memory_order_acquire)) {
        takeAndCount();
        {
            CSongLock lock = song.Lock();
            other->SetSelected(round % 2 == 0);
            other->SetChannel(round % 16);
        }
        GetPortEntry(0)->SetController(7, 7, round % 128);
        ++round;
        std::this_thread::yield();
    }
    midiThread.join();
    device.join();
    takeAndCount();

    EXPECT_EQ(taken, kNotes);
    EXPECT_EQ(host.inputNotices.load(), 2 * kNotes);
    inputEntry->SetDevice(nullptr);
}

}  // namespace
