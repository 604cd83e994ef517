// Recording through the player's MIDI thread: bytes fed to the in-memory input port (port-table
// entry 2, INPUT) while a song plays on the capture port are echoed to the record track's port and
// channel and filed in its take at the tick that sounds when they arrive (the scheduler's clock
// runs the output latency ahead of it); the take is emptied when recording starts and announced
// when it ends.
#include "PlayerFixture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CEventList.h"
#include "CMidiDeviceDX.h"
#include "CMidiThreadCore.h"
#include "CPlaybackClock.h"
#include "MemoryMidiPorts.h"

namespace {

using namespace std::chrono_literals;
using Notice = WaitableNoticeLog::Notice;

constexpr int kRecordChannel = 3;
constexpr int kSongKey = 36;
// How far the scheduler's clock runs ahead of the sound at the song's 120 crotchets a minute (960
// ticks a second).
constexpr int kLatencyTicks = int(CMidiThreadCore::kOutputLatency * 960 / 1'000'000'000);

// A clock the test moves while the MIDI thread reads it.
// An event of a take: tick, kind, data, length (notes only) and tie flag.
struct STaken {
    int tick;
    int kind;
    int a;
    int b;
    int length;
    bool tied;
    bool operator==(const STaken&) const = default;
};

void PrintTo(const STaken& e, std::ostream* os)
{
    *os << "{" << e.tick << ", kind " << e.kind << ", " << e.a << ", " << e.b << ", len " << e.length
        << (e.tied ? ", tied}" : "}");
}

size_t Count(const std::vector<Notice>& notices, WPARAM code)
{
    return size_t(std::count_if(notices.begin(), notices.end(), [&](const Notice& n) { return n.first == code; }));
}

class RecordingThreadsTest : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        CDirectMusicPort* port = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId);
        ASSERT_NE(port, nullptr);
        m_pInputDevice = std::make_unique<CMidiDeviceDX>("input", port);
        CPortEntry* input = GetPortEntry(2);
        input->SetFlags(MIDI_DEVICE_INPUT);
        input->SetDevice(m_pInputDevice.get());
        ASSERT_EQ(input->GetDevice(), m_pInputDevice.get());
        // Four bars of a low note on track 0, channel 0: the song the take is played against.
        for (int tick = 0; tick < 4 * kBar; tick += 240)
            PutNote(0, tick, kSongKey, 120);
    }
    void TearDown() override
    {
        // The thread lets the input device's port go before the device does.
        m_player.reset();
        GetPortEntry(2)->SetDevice(nullptr);
        PlayerFixture::TearDown();
    }

    void MakeRecordTrack()
    {
        m_pRecord = &Track(kRecordChannel);
        m_pRecord->SetSelected(true);
        m_pRecord->SetRecord(true);
    }
    // Starts playing (recording when the song has a record track) from tick 0 on the clock.
    void Play(CPlaybackClock& clock)
    {
        m_player = std::make_unique<CSimplePlayer>(m_song.get(), &m_notices, clock);
        m_player->SetInputDevice(m_pInputDevice.get());
        m_player->SetRecording(true);
        m_player->Locate(0, true);
        m_player->StartTimer();
        ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_PLAYING));
    }
    // Moves the hand clock to when the scheduler's clock reaches the tick (at the song's 120
    // crotchets a minute: 960 ticks a second) and waits for the period that reaches it: its
    // position notice reports the tick heard then, the latency behind. Steps must be longer than
    // the 100 ms between position notices.
    void MoveTo(int tick)
    {
        // Half a tick on, so that no rounding of the tempo map lands a tick early.
        m_clock.now.store(m_start + kiv::MidiStamp(tick) * 1'000'000'000 / 960 + 500'000);
        const Notice heard{PLAYER_NOTIFY_POSITION, tick - kLatencyTicks};
        ASSERT_TRUE(m_notices.WaitUntil([&](const std::vector<Notice>& notices) {
            return std::find(notices.begin(), notices.end(), heard) != notices.end();
        })) << "tick " << tick;
    }
    // Feeds the messages and waits until the thread has filed them all: the input is reported
    // (notice 13) before it is filed, so a command posted after the reports comes back (notice
    // 11) only once the filing is done, and the clock may move on. A system-exclusive message is
    // reported by none, so the last message must be a channel one.
    void Feed(const std::vector<Bytes>& messages)
    {
        for (const Bytes& message : messages) {
            kiv::MemoryMidiPorts::FeedInput(message);
            if (message[0] != 0xF0)
                ++m_nFed;
        }
        ASSERT_TRUE(m_notices.WaitUntil(
            [&](const std::vector<Notice>& notices) { return Count(notices, PLAYER_NOTIFY_MIDI_INPUT) == m_nFed; }));
        Sync();
    }
    // Waits until the MIDI thread has handled everything before this call; the transposition it
    // sets is the one every track already has.
    void Sync()
    {
        m_player->SetTranspose(0);
        ++m_nSyncs;
        ASSERT_TRUE(m_notices.WaitUntil(
            [&](const std::vector<Notice>& notices) { return Count(notices, PLAYER_NOTIFY_TRANSPOSE) == m_nSyncs; }));
    }
    static std::vector<STaken> Events(const CEventList& take)
    {
        std::vector<STaken> events;
        for (const auto& [tick, event] : take) {
            const auto* midi = static_cast<const CMidiEvent*>(event);
            EXPECT_EQ(midi->GetChannel(), kRecordChannel);
            EXPECT_EQ(midi->GetPort(), 0);
            const bool note = midi->GetKind() == MEK_NOTE;
            events.push_back({tick, midi->GetKind(), midi->GetA(), midi->GetB(), note ? midi->GetLength() : 0,
                              midi->IsTied()});
        }
        return events;
    }

    SharedManualClock m_clock;
    const kiv::MidiStamp m_start = m_clock.now.load();
    std::unique_ptr<CMidiDeviceDX> m_pInputDevice;
    CMidiTrack* m_pRecord = nullptr;
    size_t m_nFed = 0;
    size_t m_nSyncs = 0;
};

TEST_F(RecordingThreadsTest, APerformanceDuringPlaybackIsEchoedAndRecordedAtTheHeardTick)
{
    MakeRecordTrack();
    // What the input port held before recording started belongs to no take.
    m_pRecord->AppendRecorded(new CMidiEvent(0, kRecordChannel, 0, MEK_NOTE, 50, 50, 0, 100));
    Play(m_clock);
    kiv::MemoryMidiPorts::TakeCaptured();

    // The keyboard plays on channel 0; the take is on the record track's channel 3.
    Feed({{0x90, 0x3C, 0x64}});
    MoveTo(120);
    Feed({{0x90, 0x40, 0x50}, {0xB0, 0x07, 0x5A}, {0xB0, 0x40, 0x7F}});  // sustain is played, not kept
    MoveTo(240);
    Feed({{0x80, 0x3C, 0x40}, {0xE0, 0x00, 0x50}});
    MoveTo(360);
    // A universal non-real-time message and channel pressure go nowhere.
    Feed({{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0x90, 0x40, 0x00}, {0xD0, 0x30}});
    MoveTo(480);
    Feed({{0xC0, 0x05}, {0x90, 0x43, 0x64}});
    MoveTo(2880);
    // Note 67 was held 2400 ticks; note 72 is released in the tick it was pressed.
    Feed({{0x80, 0x43, 0x00}, {0x90, 0x48, 0x64}, {0x80, 0x48, 0x00}});
    // The next period runs after the last message was echoed and filed.
    MoveTo(3000);

    std::vector<Bytes> echoes;
    for (kiv::CapturedMidiMessage& message : kiv::MemoryMidiPorts::TakeCaptured()) {
        if ((message.bytes[0] & 0x0F) != kRecordChannel)
            continue;
        EXPECT_EQ(message.stamp, 0) << "thru goes out at once";
        echoes.push_back(std::move(message.bytes));
    }
    // Note-offs go out as note-ons of velocity 0, whatever form they came in.
    EXPECT_EQ(echoes, (std::vector<Bytes>{{0x93, 0x3C, 0x64},
                                          {0x93, 0x40, 0x50},
                                          {0xB3, 0x07, 0x5A},
                                          {0x93, 0x3C, 0x00},
                                          {0xE3, 0x00, 0x50},
                                          {0x93, 0x40, 0x00},
                                          {0xC3, 0x05},
                                          {0x93, 0x43, 0x64},
                                          {0x93, 0x43, 0x00},
                                          {0x93, 0x48, 0x64},
                                          {0x93, 0x48, 0x00}}));

    EXPECT_FALSE(m_player->Stop());
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_RECORD_ENDED));
    const std::vector<Notice> notices = m_notices.Take();
    EXPECT_EQ(std::count(notices.begin(), notices.end(), Notice{PLAYER_NOTIFY_RECORD_STARTED, 0}), 1);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), Notice{PLAYER_NOTIFY_RECORD_ENDED, m_pRecord->GetId()}), 1);
    EXPECT_EQ(Count(notices, PLAYER_NOTIFY_MIDI_INPUT), m_nFed);

    // Each message lands at the tick heard when it came, the latency behind the clock; the note
    // pressed as playback began, before anything sounded, at the start.
    const std::unique_ptr<CEventList> take = m_pRecord->TakeRecordBuffer();
    constexpr int L = kLatencyTicks;
    EXPECT_EQ(Events(*take), (std::vector<STaken>{{0, MEK_NOTE, 60, 100, 240 - L, false},
                                                  {120 - L, MEK_NOTE, 64, 80, 240, false},
                                                  {120 - L, MEK_CONTROL_CHANGE, 7, 90, 0, false},
                                                  {240 - L, MEK_PITCH_BEND, 2048, 0, 0, false},
                                                  {480 - L, MEK_PROGRAM_CHANGE, 5, 0, 0, false},
                                                  {480 - L, MEK_NOTE, 67, 100, 1920, true},
                                                  {2400 - L, MEK_NOTE, 67, 100, 480, true}}));
}

// The musician plays along with what they hear. Input arriving at the moment the song's tick T
// sounds (the moment its own notes were stamped for) is filed at T, within a tick, though the
// scheduler's clock runs the output latency ahead: across a tempo change in the song and at a
// tempo scale.
TEST_F(RecordingThreadsTest, InputIsFiledAtTheTickSoundingWhenItArrives)
{
    constexpr int kScale = 80;
    constexpr int kFaster = 960;  // from here on the song goes twice as fast
    g_tempoMap.SetTempo(kFaster, 250000);
    auto heardAt = [&](int tick) {
        const double songSeconds = tick < kFaster ? tick / 960.0 : 1.0 + (tick - kFaster) / 1920.0;
        return m_start + CMidiThreadCore::kOutputLatency + std::llround(songSeconds * 1e9 * 100 / kScale);
    };
    MakeRecordTrack();
    Play(m_clock);
    m_player->SetTempoScale(kScale);
    Sync();  // the scale holds from the start, before the clock moves

    struct SPlayed {
        int tick;
        Bytes message;
    };
    const SPlayed performance[] = {
        {0, {0x90, 0x3C, 0x64}},    {200, {0x80, 0x3C, 0x40}},  {240, {0x90, 0x3E, 0x64}},
        {700, {0xB0, 0x07, 0x5A}},  {930, {0x80, 0x3E, 0x00}},  {960, {0x90, 0x40, 0x64}},
        {1111, {0xE0, 0x00, 0x50}}, {1440, {0x80, 0x40, 0x00}}, {1440, {0x90, 0x43, 0x64}},
        {2000, {0x80, 0x43, 0x00}},
    };
    for (const SPlayed& played : performance) {
        m_clock.now.store(heardAt(played.tick));
        Feed({played.message});
    }
    // The song's own notes up to there are out: they were stamped for the moments the input took
    // as theirs.
    ASSERT_TRUE(m_notices.WaitUntil([&](const std::vector<Notice>& notices) {
        return std::any_of(notices.begin(), notices.end(), [](const Notice& n) {
            return n.first == PLAYER_NOTIFY_POSITION && n.second >= 1999;
        });
    }));
    int songTick = 0;
    for (const kiv::CapturedMidiMessage& message : kiv::MemoryMidiPorts::TakeCaptured()) {
        if (message.bytes[0] != 0x90 || message.bytes[1] != kSongKey || message.bytes[2] == 0 || songTick > 2000)
            continue;
        EXPECT_LE(std::llabs(message.stamp - heardAt(songTick)), 1'000'000) << "song note at " << songTick;
        songTick += 240;
    }
    EXPECT_GT(songTick, 1920);

    EXPECT_FALSE(m_player->Stop());
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_RECORD_ENDED));
    const std::vector<STaken> expected{{0, MEK_NOTE, 60, 100, 200, false},
                                       {240, MEK_NOTE, 62, 100, 690, false},
                                       {700, MEK_CONTROL_CHANGE, 7, 90, 0, false},
                                       {960, MEK_NOTE, 64, 100, 480, false},
                                       {1111, MEK_PITCH_BEND, 2048, 0, 0, false},
                                       {1440, MEK_NOTE, 67, 100, 560, false}};
    const std::vector<STaken> taken = Events(*m_pRecord->TakeRecordBuffer());
    ASSERT_EQ(taken.size(), expected.size()) << ::testing::PrintToString(taken);
    for (size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(expected[i]));
        EXPECT_EQ(taken[i].kind, expected[i].kind);
        EXPECT_EQ(taken[i].a, expected[i].a);
        EXPECT_EQ(taken[i].b, expected[i].b);
        EXPECT_LE(std::abs(taken[i].tick - expected[i].tick), 1);
        EXPECT_LE(std::abs(taken[i].tick + taken[i].length - expected[i].tick - expected[i].length), 1);
    }
}

TEST_F(RecordingThreadsTest, WithoutARecordTrackInputIsNeitherEchoedNorKept)
{
    Play(m_clock);
    kiv::MemoryMidiPorts::TakeCaptured();

    Feed({{0x95, 0x3C, 0x64}, {0xB5, 0x07, 0x5A}});
    MoveTo(120);
    Feed({{0x85, 0x3C, 0x40}, {0xC5, 0x05}});
    MoveTo(240);

    // Only the song sounded: its notes and its master volume.
    for (const kiv::CapturedMidiMessage& message : kiv::MemoryMidiPorts::TakeCaptured()) {
        if (message.bytes[0] == 0xF0)
            continue;
        EXPECT_EQ(message.bytes[0] & 0x0F, 0);
        EXPECT_EQ(message.bytes[1], kSongKey);
    }
    EXPECT_FALSE(m_player->Stop());
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_STOPPED));
    const std::vector<Notice> notices = m_notices.Take();
    // The input is still reported to the windows.
    EXPECT_EQ(Count(notices, PLAYER_NOTIFY_MIDI_INPUT), 4u);
    EXPECT_EQ(Count(notices, PLAYER_NOTIFY_RECORD_STARTED), 0u);
    EXPECT_EQ(Count(notices, PLAYER_NOTIFY_RECORD_ENDED), 0u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Track(i).GetRecordedCount(), 0) << "track " << i;
}

// On the real clock: the input, the scheduler's periods and the user-interface thread's edits
// meet; the take holds every note closed, at ticks the real clock allows, and every message was
// echoed.
TEST_F(RecordingThreadsTest, InputArrivesDuringPlaybackWhileTheSongIsEdited)
{
    MakeRecordTrack();
    const auto started = std::chrono::steady_clock::now();
    Play(CPlaybackClock::Steady());
    kiv::MemoryMidiPorts::TakeCaptured();

    constexpr int kNotes = 60;
    for (int i = 0; i < kNotes; ++i) {
        const BYTE key = BYTE(60 + i % 24);
        kiv::MemoryMidiPorts::FeedInput({0x90, key, 0x64});
        PutNote(1, (i * 97) % (4 * kBar), 40 + i % 20, 60);
        {
            CSongLock lock = m_song->Lock();
            m_pRecord->SetLen(50 + i % 50);
        }
        EXPECT_LE(m_pRecord->GetRecordedCount(), 2 * kNotes);
        std::this_thread::sleep_for(12ms);
        kiv::MemoryMidiPorts::FeedInput({0x80, key, 0x40});
        kiv::MemoryMidiPorts::FeedInput({0xE0, BYTE(i % 128), 0x40});
    }
    ASSERT_TRUE(m_notices.WaitUntil([&](const std::vector<Notice>& notices) {
        return Count(notices, PLAYER_NOTIFY_MIDI_INPUT) == size_t(3 * kNotes);
    }));
    // No tick the clock reached lies beyond the real time since the start, at 960 ticks a second.
    const int reached = int((std::chrono::steady_clock::now() - started) / 1ms * 960 / 1000) + 1;
    EXPECT_FALSE(m_player->Stop());
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_RECORD_ENDED));

    size_t echoed = 0;
    for (const kiv::CapturedMidiMessage& message : kiv::MemoryMidiPorts::TakeCaptured())
        echoed += (message.bytes[0] & 0x0F) == kRecordChannel && message.stamp == 0 && message.bytes[0] < 0xF0
                  && (message.bytes[0] & 0xF0) != 0xB0;
    EXPECT_EQ(echoed, size_t(3 * kNotes));

    const std::unique_ptr<CEventList> take = m_pRecord->TakeRecordBuffer();
    int notes = 0;
    int bends = 0;
    for (const STaken& event : Events(*take)) {
        EXPECT_GE(event.tick, 0);
        EXPECT_LE(event.tick, reached);
        if (event.kind == MEK_NOTE) {
            ++notes;
            // Closed by its note-off, held no longer than the whole performance.
            EXPECT_GE(event.length, 1);
            EXPECT_LE(event.tick + event.length, reached);
            EXPECT_FALSE(event.tied);
        } else {
            EXPECT_EQ(event.kind, MEK_PITCH_BEND);
            ++bends;
        }
    }
    // A note pressed and released within one period leaves nothing; a bend always stays.
    EXPECT_LE(notes, kNotes);
    EXPECT_EQ(bends, kNotes);
}

}  // namespace
