// The scheduler's clock and transport, driven period by period with a hand-moved clock: notice
// sequences, the clock under tempo changes, scales and late periods, locates, loops, repeat
// jumps, the song end and the count-in.
#include "SchedulerFixture.h"

#include <algorithm>

#include "CRepeatEvent.h"
#include "CRepeatTrack.h"

namespace {

using Codes = std::vector<WPARAM>;

class CMidiThreadCoreTest : public SchedulerFixture {};

TEST_F(CMidiThreadCoreTest, PlayingASongToItsEndSendsTheNoticesInOrder)
{
    PutNote(0, 0);
    ASSERT_EQ(m_song->GetSongEnd(), kBar);

    Start(0);
    EXPECT_EQ(m_notices.Take(), (Notices{{PLAYER_NOTIFY_LOCATED_PLAY, 0},
                                         {PLAYER_NOTIFY_DEVICES_RESET, 0},
                                         {PLAYER_NOTIFY_STARTED, CoreAddress()}}));
    EXPECT_TRUE(m_core->IsActive());
    EXPECT_EQ(m_core->GetState(), CMidiThreadCore::STATE_LOCATED);

    Periods(1);
    EXPECT_EQ(m_notices.Take(), (Notices{{PLAYER_NOTIFY_PLAYING, 0}}));
    EXPECT_EQ(m_core->GetState(), CMidiThreadCore::STATE_PLAYING);
    EXPECT_TRUE(m_song->IsPlaying());

    // Playback began at the first period; the first position notice comes at the first period
    // more than 100 ms later, and then no more than one per 100 ms. It reports what is heard: the
    // clock stands at 110 ms, the sound at 60.
    Periods(10);
    EXPECT_TRUE(m_notices.Take().empty());
    Periods(1);
    EXPECT_EQ(m_notices.Take(), (Notices{{PLAYER_NOTIFY_POSITION, 57}}));

    PlayToStop();
    const Notices rest = m_notices.Take();
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), (Notice{PLAYER_NOTIFY_STOPPED, CoreAddress()}));
    int last = 57;
    for (size_t i = 0; i + 1 < rest.size(); ++i) {
        EXPECT_EQ(rest[i].first, PLAYER_NOTIFY_POSITION);
        EXPECT_GE(rest[i].second - last, 100);  // 110 ms apart at 960 ticks a second
        last = int(rest[i].second);
    }
    EXPECT_EQ(rest.size(), 18u);  // two seconds of song
    EXPECT_EQ(TakeTimerStops(), 1);
    EXPECT_FALSE(m_core->IsActive());
    EXPECT_FALSE(m_song->IsPlaying());
    EXPECT_EQ(m_core->GetState(), CMidiThreadCore::STATE_STOPPED);
    EXPECT_EQ(m_song->GetPosition(CSong::POS_CURRENT), kBar);

    // A locate that comes before the timer has taken the stop waits for the next start.
    m_core->Locate(0, true);
    Periods(5);
    EXPECT_EQ(NoticeCodes(), (Codes{PLAYER_NOTIFY_LOCATED_PLAY}));
    EXPECT_FALSE(m_song->IsPlaying());
    EXPECT_FALSE(m_core->IsActive());
}

TEST_F(CMidiThreadCoreTest, LocateNoticesAndTheClampAtTheLastMeasure)
{
    m_core->Locate(960, false);
    m_core->Locate(480, true);
    m_core->Locate(100000000, true);
    const int endLimit = CBeatMap::GetGlobal()->MeasureToTick(CSong::kMaxMeasures, 0, 0) - 1;
    EXPECT_EQ(m_core->GetEndLimit(), endLimit);
    EXPECT_EQ(m_notices.Take(), (Notices{{PLAYER_NOTIFY_LOCATED, 960},
                                         {PLAYER_NOTIFY_LOCATED_PLAY, 480},
                                         {PLAYER_NOTIFY_LOCATED, endLimit}}));
    EXPECT_EQ(m_core->GetPosition(), endLimit);
    // Located while the timer is stopped: nothing plays, nothing to stop.
    EXPECT_FALSE(m_core->IsActive());
    m_core->Stop();
    EXPECT_EQ(TakeTimerStops(), 1);
}

TEST_F(CMidiThreadCoreTest, StartResetsTheDevicesOnlyFromTheSongStart)
{
    PutNote(0, 0);
    m_pEntry->SetResetKind(RESET_GM);
    Start(0);
    EXPECT_EQ(NoticeCodes(), (Codes{PLAYER_NOTIFY_LOCATED_PLAY, PLAYER_NOTIFY_DEVICES_RESET, PLAYER_NOTIFY_STARTED}));
    Periods(1);
    EXPECT_EQ(m_core->GetPosition(), 0);  // the reset's pause does not count as play time
    EXPECT_EQ(m_clock.pauses, std::vector<DWORD>{200});
    const std::vector<std::string> sent = CapturedText();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "F0 7E 7F 09 01 F7"), sent.end());
    m_core->Stop();
    TakeTimerStops();
    Captured();
    m_notices.Take();

    Start(960);
    EXPECT_EQ(NoticeCodes(), (Codes{PLAYER_NOTIFY_LOCATED_PLAY, PLAYER_NOTIFY_STARTED}));
    EXPECT_EQ(m_clock.pauses.size(), 1u);
    const std::vector<std::string> again = CapturedText();
    EXPECT_EQ(std::find(again.begin(), again.end(), "F0 7E 7F 09 01 F7"), again.end());
}

struct SClockCase {
    const char* name;
    int scale;        // percent
    int periodMs;     // how far apart the periods run
    int elapsedMs;    // play time after playback began
    int expectedTick;
};

TEST_F(CMidiThreadCoreTest, TheClockFollowsRealTimeAndTheTempoScale)
{
    const SClockCase cases[] = {
        {"default tempo", 100, 10, 1000, 960},
        {"scale 50: a quarter note takes a second", 50, 10, 1000, 480},
        {"scale 200", 200, 10, 500, 960},
        // A loaded machine runs its periods late; the song must not slow down.
        {"late periods catch up", 100, 70, 700, 672},
    };
    for (const SClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        PutNote(0, 0, 60, 4 * kBar);
        Start(0);
        m_core->SetTempoScale(c.scale);
        Periods(1);  // begins playback
        Periods(c.elapsedMs / c.periodMs, c.periodMs);
        EXPECT_EQ(m_core->GetClockTick(), c.expectedTick);
        EXPECT_EQ(m_core->GetPosition(), c.expectedTick);
        m_core->Stop();
        TakeTimerStops();
    }
}

TEST_F(CMidiThreadCoreTest, TempoChangesInTheSongAndWhilePlayingKeepTheClockContinuous)
{
    PutNote(0, 0, 60, 4 * kBar);
    g_tempoMap.SetTempo(960, 250000);  // double speed from beat 3
    Start(0);
    Periods(1);
    Periods(100);
    EXPECT_EQ(m_core->GetClockTick(), 960);
    Periods(25);
    EXPECT_EQ(m_core->GetClockTick(), 960 + 480);

    // Edited while playing (the user-interface thread would hold the song lock): the clock goes
    // on from where it was at the new tempo.
    g_tempoMap.SetTempo(960, 500000);
    Periods(50);
    EXPECT_EQ(m_core->GetClockTick(), 1440 + 480);

    // A new scale takes effect from the period that sees it.
    m_core->SetTempoScale(50);
    Periods(100);
    EXPECT_EQ(m_core->GetClockTick(), 1920 + 480);
}

TEST_F(CMidiThreadCoreTest, APeriodWhileTheSongIsLockedIsSkippedAndCaughtUp)
{
    PutNote(0, 0, 60, 4 * kBar);
    Start(0);
    Periods(1);
    {
        CSongLock held = m_song->Lock();
        std::thread other([&] { Periods(10); });
        other.join();
    }
    EXPECT_EQ(m_core->GetClockTick(), 0);
    Periods(1);
    EXPECT_EQ(m_core->GetClockTick(), 105);  // 110 ms at 960 ticks a second
}

TEST_F(CMidiThreadCoreTest, LocateWhilePlayingResumesAtTheNextCheckpoint)
{
    PutNote(0, 0, 60, 4 * kBar);
    Start(0);
    Periods(20);
    m_notices.Take();
    m_core->Locate(3000, true);
    EXPECT_EQ(m_notices.Take(), (Notices{{PLAYER_NOTIFY_LOCATED_PLAY, 3000}}));
    EXPECT_EQ(m_core->GetState(), CMidiThreadCore::STATE_LOCATED);
    EXPECT_TRUE(m_core->IsActive());  // busy all the while
    Periods(2);
    EXPECT_EQ(m_core->GetState(), CMidiThreadCore::STATE_PLAYING);
    EXPECT_EQ(m_core->GetPosition(), 3000);
    EXPECT_TRUE(m_notices.Take().empty());  // the song was playing already: no second notice 6
    Periods(10);
    EXPECT_EQ(m_core->GetPosition(), 3096);
}

// Runs periods of up to 10 ms until playback has run the milliseconds since it began (the first
// period after the start); every position notice on the way reports the heard tick.
class HeardTickTest : public CMidiThreadCoreTest {
protected:
    void RunTo(int elapsedMs)
    {
        while (m_nElapsedMs < elapsedMs) {
            const int step = std::min(10, elapsedMs - m_nElapsedMs);
            Periods(1, step);
            m_nElapsedMs += step;
            for (const Notice& notice : m_notices.Take()) {
                if (notice.first == PLAYER_NOTIFY_POSITION) {
                    EXPECT_EQ(notice.second, m_core->GetHeardTick()) << "at " << m_nElapsedMs << " ms";
                }
            }
        }
    }

    int m_nElapsedMs = 0;
};

struct SHeardCase {
    int elapsedMs;
    int clockTick;
    int heardTick;
    int scaleAfter;  // percent set after the check; 0: unchanged
};

// The sound follows the clock by the output latency (48 ticks at 960 a second), through the
// song's tempo change and a new tempo scale, and never lies before where playback began.
TEST_F(HeardTickTest, TheHeardTickIsTheClockTickOfTheOutputLatencyAgo)
{
    PutNote(0, 0, 60, 4 * kBar);
    g_tempoMap.SetTempo(960, 250000);  // double speed from beat 3
    const SHeardCase cases[] = {
        {0, 0, 0, 0},
        {30, 28, 0, 0},  // nothing of the song sounds yet
        {1010, 979, 921, 0},
        {1030, 1017, 940, 0},  // 0.98 s heard, before the tempo change, 1.03 on the clock after it
        {1105, 1161, 1065, 50},
        // Within the latency after the new scale, what sounds still runs at the old one.
        {1115, 1171, 1084, 0},
        {1165, 1219, 1171, 0},
    };
    Start(0);
    EXPECT_EQ(m_core->GetHeardTick(), 0);
    Periods(1);  // begins playback
    for (const SHeardCase& c : cases) {
        RunTo(c.elapsedMs);
        SCOPED_TRACE(c.elapsedMs);
        EXPECT_EQ(m_core->GetClockTick(), c.clockTick);
        EXPECT_EQ(m_core->GetHeardTick(), c.heardTick);
        if (c.scaleAfter != 0)
            m_core->SetTempoScale(c.scaleAfter);
    }
}

enum class EJump { Locate, Loop, CountIn };

struct SJumpCase {
    const char* name;
    EJump jump;
    int target;
};

// After a locate, a loop's return or the count-in nothing of the new stretch sounds for the
// output latency, and the old one is cut: the heard tick, reported and filed, stays at the tick
// playback resumes from until the sound gets there.
TEST_F(HeardTickTest, AfterAJumpTheHeardTickWaitsAtTheTickPlaybackResumesFrom)
{
    const SJumpCase cases[] = {
        {"locate forward", EJump::Locate, 3000},
        {"locate back", EJump::Locate, 100},
        {"loop back to the range start", EJump::Loop, 480},
        {"count-in", EJump::CountIn, 960},
    };
    for (const SJumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        PutNote(0, 0, 60, 4 * kBar);
        m_nElapsedMs = 0;
        switch (c.jump) {
        case EJump::Locate:
            Start(0);
            RunTo(1000);
            m_core->Locate(c.target, true);
            break;
        case EJump::Loop:
            m_song->SetLoop(true);
            m_song->SetPosition(CSong::POS_RANGE_START, c.target);
            m_song->SetPosition(CSong::POS_RANGE_END, c.target + 480);
            Start(c.target);
            Periods(1);
            for (int guard = 0; m_core->GetState() == CMidiThreadCore::STATE_PLAYING && guard < 100; ++guard)
                RunTo(m_nElapsedMs + 10);
            break;
        case EJump::CountIn:
            Track(0).SetRecord(true);
            Track(0).SetSelected(true);
            m_song->SetRecording(true);
            m_song->SetMetronome(true);
            Start(c.target);
            break;
        }
        ASSERT_NE(m_core->GetState(), CMidiThreadCore::STATE_PLAYING);
        EXPECT_EQ(m_core->GetHeardTick(), c.target);
        for (int guard = 0; m_core->GetState() != CMidiThreadCore::STATE_PLAYING && guard < 1000; ++guard) {
            RunTo(m_nElapsedMs + 10);
            ASSERT_EQ(m_core->GetHeardTick(), c.target) << "at " << m_nElapsedMs << " ms";
        }
        // Playback began at this period.
        const int began = m_nElapsedMs;
        RunTo(began + 30);
        EXPECT_EQ(m_core->GetHeardTick(), c.target);
        RunTo(began + 105);  // 55 ms of the new stretch heard
        EXPECT_EQ(m_core->GetHeardTick(), c.target + 52);

        m_core->Stop();
        m_song->SetLoop(false);
        m_song->SetRecording(false);
        m_song->SetMetronome(false);
        TakeTimerStops();
        m_notices.Take();
    }
}

struct SEndCase {
    const char* name;
    bool loop;
    int rangeStart, rangeEnd;
    bool recording;
    Codes expected;  // notice codes after the playing-begins notice, position notices left out
    int lastPosition;
};

TEST_F(CMidiThreadCoreTest, TheSongEndAndTheRangeEndStopLoopOrGoOn)
{
    const SEndCase cases[] = {
        {"end of song: stop", false, 0, 0, false, {PLAYER_NOTIFY_STOPPED}, kBar},
        {"loop without range: back to the start", true, 0, 0, false, {PLAYER_NOTIFY_LOCATED_PLAY}, 0},
        {"range end: stop", false, 480, 960, false, {PLAYER_NOTIFY_STOPPED}, 960},
        {"range end with loop: back to the range start", true, 480, 960, false, {PLAYER_NOTIFY_LOCATED_PLAY}, 480},
        {"range end while recording: goes on", false, 480, 960, true, {}, 1440},
    };
    for (const SEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        PutNote(0, 0);
        m_song->SetLoop(c.loop);
        m_song->SetPosition(CSong::POS_RANGE_START, c.rangeStart);
        m_song->SetPosition(CSong::POS_RANGE_END, c.rangeEnd);
        if (c.recording) {
            Track(0).SetRecord(true);
            Track(0).SetSelected(true);
        }
        m_song->SetRecording(c.recording);
        Start(c.rangeStart);
        Periods(1);
        m_notices.Take();
        const int until = c.recording ? 1440 : (c.rangeEnd > c.rangeStart ? c.rangeEnd : kBar);
        Codes codes;
        int guard = 0;
        while (m_core->GetPosition() < until && codes.empty() && ++guard < 1000) {
            Periods(1);
            for (const Notice& notice : m_notices.Take()) {
                if (notice.first != PLAYER_NOTIFY_POSITION)
                    codes.push_back(notice.first);
            }
        }
        EXPECT_EQ(codes, c.expected);
        if (c.expected.empty()) {
            EXPECT_GE(m_core->GetPosition(), c.lastPosition);
            EXPECT_EQ(m_core->GetState(), CMidiThreadCore::STATE_PLAYING);
        } else {
            EXPECT_EQ(m_core->GetPosition(), c.lastPosition);
        }
        m_core->Stop();
        m_song->SetRecording(false);
        m_song->SetLoop(false);
        TakeTimerStops();
        m_notices.Take();
    }
}

TEST_F(CMidiThreadCoreTest, ARepeatEndJumpsBackOnceThenPlaysOn)
{
    for (int bar = 0; bar < 2; ++bar)
        PutNote(0, bar * kBar, 60 + bar, 240);
    auto* mark = new CRepeatEvent(RMT_REPEAT_END);
    mark->SetTick(kBar - 1);
    m_song->GetRepeatTrack()->AddEvent(mark);
    m_song->UpdateEnd(false);
    ASSERT_EQ(m_song->GetSongEnd(), 2 * kBar);

    Start(0);
    PlayToStop();
    // Located back to the start once (after the start's own locate), then on to the end.
    Codes locates;
    for (WPARAM code : NoticeCodes()) {
        if (code == PLAYER_NOTIFY_LOCATED_PLAY)
            locates.push_back(code);
    }
    EXPECT_EQ(locates.size(), 2u);
    std::vector<std::string> ons;
    for (const std::string& note : CapturedNotes()) {
        if (note.substr(6) != "00")
            ons.push_back(note);
    }
    EXPECT_EQ(ons, (std::vector<std::string>{"90 3C 64", "90 3C 64", "90 3D 64"}));
}

TEST_F(CMidiThreadCoreTest, TheCountInClicksTwoBarsThenPlaybackBegins)
{
    Track(0).SetRecord(true);
    Track(0).SetSelected(true);
    m_song->SetRecording(true);
    m_song->SetMetronome(false);
    PutNote(1, 0);
    m_song->SetMetronome(true);
    Start(0);
    m_notices.Take();
    EXPECT_EQ(m_core->GetState(), CMidiThreadCore::STATE_COUNT_IN);
    EXPECT_TRUE(m_core->IsActive());  // the document counts as busy during the count-in
    Captured();

    // Nine clicks half a second apart (quarter notes at 120), the first of each bar and the
    // one at the start accented; then the song's own first note.
    std::vector<std::string> notes;
    int guard = 0;
    while (m_core->GetState() != CMidiThreadCore::STATE_PLAYING && ++guard < 1000) {
        Periods(1);
        for (const std::string& note : CapturedNotes())
            notes.push_back(note);
    }
    EXPECT_LT(guard, 8 * 50 + 5);
    EXPECT_EQ(notes, (std::vector<std::string>{"99 3F 7F", "99 3F 00", "99 3F 46", "99 3F 00", "99 3F 46",
                                               "99 3F 00", "99 3F 46", "99 3F 00", "99 3F 7F", "99 3F 00",
                                               "99 3F 46", "99 3F 00", "99 3F 46", "99 3F 00", "99 3F 46",
                                               "99 3F 00", "99 3F 7F", "99 3F 00", "91 3C 64"}));
    Codes codes = NoticeCodes();
    std::erase(codes, PLAYER_NOTIFY_POSITION);
    EXPECT_EQ(codes, (Codes{PLAYER_NOTIFY_PLAYING}));
    EXPECT_EQ(m_core->GetPosition(), 0);
    // The metronome goes on at every beat (the drum channel first at one tick).
    Periods(50);
    EXPECT_EQ(CapturedNotes(), (std::vector<std::string>{"99 3F 7F", "91 3C 00"}));
}

TEST_F(CMidiThreadCoreTest, AnEventAtTheEndOfAPrefetchWindowPlaysOnce)
{
    PutNote(0, CMidiThreadCore::kPrefetchWindow - 1, 60, 10);
    PutNote(0, CMidiThreadCore::kPrefetchWindow, 62, 10);
    Start(0);
    PlayToStop();
    EXPECT_EQ(CapturedNotes(), (std::vector<std::string>{"90 3C 64", "90 3E 64", "90 3C 00", "90 3E 00"}));
}

}  // namespace
