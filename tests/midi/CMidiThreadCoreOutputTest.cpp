// The scheduler's output: the device order of one period, the track's playback settings, mute
// and solo, the stamps, the release of what sounds at stop and locate, tie chains, the setup
// chase and the device reset.
#include "SchedulerFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "CMidiDevice.h"

namespace {

struct SSent {
    int kind;
    int channel;
    int a;
    int b;
    kiv::MidiStamp stamp;
    kiv::MidiStamp sentAt;  // the test clock's time of the send
};

// Port-table entry 1 holds this device: it keeps every event with the stamp it was sent under.
class StampDevice : public CMidiDevice {
public:
    explicit StampDevice(CPlaybackClock& clock) : CMidiDevice("stamps", MIDI_DEVICE_OUTPUT), m_clock(clock) {}
    CString Open(int) override { return "OK"; }
    void Close() override {}
    void Send(const CMidiEvent& event) override
    {
        sent.push_back({event.GetKind(), event.GetChannel(), event.GetA(), event.GetB(), kiv::CurrentMidiStamp(),
                        m_clock.Now()});
    }
    std::vector<SSent> Take() { return std::exchange(sent, {}); }

    std::vector<SSent> sent;

private:
    CPlaybackClock& m_clock;
};

class CMidiThreadCoreOutputTest : public SchedulerFixture {
protected:
    void SetUp() override
    {
        SchedulerFixture::SetUp();
        m_pStampEntry = GetPortEntry(1);
        m_pStampEntry->SetResetKind(RESET_NONE);
        m_pStampEntry->SetFlags(MIDI_DEVICE_OUTPUT);
        m_pStampEntry->SetDevice(&m_stamps);
    }
    void TearDown() override
    {
        m_pStampEntry->SetDevice(nullptr);
        SchedulerFixture::TearDown();
    }
    // Starts at the position and runs the period that begins playback; m_begin is its time.
    void Begin(int position = 0)
    {
        Start(position);
        Periods(1);
        m_begin = m_clock.now;
        m_beginTick = position;
    }
    // The tick whose ideal time (plus the output latency) a stamp names, at 960 ticks a second.
    int TickOf(kiv::MidiStamp stamp) const
    {
        const double seconds = double(stamp - m_begin - CMidiThreadCore::kOutputLatency) * 1e-9;
        return m_beginTick + int(std::lround(seconds * 960.0));
    }

    StampDevice m_stamps{m_clock};
    CPortEntry* m_pStampEntry = nullptr;
    kiv::MidiStamp m_begin = 0;
    int m_beginTick = 0;
};

TEST_F(CMidiThreadCoreOutputTest, OnePeriodSendsTheDrumChannelFirstAndReleasesBeforeRetriggering)
{
    PutNote(0, 0, 60, 480);
    PutNote(9, 0, 36, 480);
    PutNote(0, 480, 60, 480);
    Begin();
    EXPECT_EQ(CapturedNotes(), (std::vector<std::string>{"99 24 64", "90 3C 64"}));
    Periods(50);
    EXPECT_EQ(CapturedNotes(), (std::vector<std::string>{"99 24 00", "90 3C 00", "90 3C 64"}));
}

struct STrackCase {
    const char* name;
    std::function<void(CMidiTrack&)> setup;
    int key, velocity, length;
    int onTick, onKey, onVelocity;
    int offTick;
};

TEST_F(CMidiThreadCoreOutputTest, TheTrackSettingsShapeEveryPlayedNote)
{
    const STrackCase cases[] = {
        {"as stored", [](CMidiTrack&) {}, 60, 100, 240, 0, 60, 100, 240},
        {"len 50 halves the length", [](CMidiTrack& t) { t.SetLen(50); }, 60, 100, 240, 0, 60, 100, 120},
        {"len 0 still releases a tick later", [](CMidiTrack& t) { t.SetLen(0); }, 60, 100, 240, 0, 60, 100, 1},
        {"transposition clamps at 127", [](CMidiTrack& t) { t.SetTransposition(12); }, 120, 100, 240, 0, 127, 100,
         240},
        {"velocity offset clamps at 1", [](CMidiTrack& t) { t.SetVelocity(-100); }, 60, 100, 240, 0, 60, 1, 240},
        {"compression scales the velocity", [](CMidiTrack& t) { t.SetCompression(50); }, 60, 100, 240, 0, 60, 50,
         240},
        {"delay moves note and release", [](CMidiTrack& t) { t.SetDelay(480); }, 60, 100, 240, 480, 60, 100, 720},
    };
    for (const STrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMidiTrack& track = Track(0);
        track.SetPort(1);
        c.setup(track);
        PutNote(0, 0, c.key, c.length, c.velocity);
        Begin();
        PlayToStop();
        std::vector<SSent> notes;
        for (const SSent& sent : m_stamps.Take()) {
            if (sent.kind == MEK_NOTE || sent.kind == MEK_NOTE_OFF)
                notes.push_back(sent);
        }
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].kind, MEK_NOTE);
        EXPECT_EQ(TickOf(notes[0].stamp), c.onTick);
        EXPECT_EQ(notes[0].a, c.onKey);
        EXPECT_EQ(notes[0].b, c.onVelocity);
        EXPECT_EQ(notes[1].kind, MEK_NOTE_OFF);
        EXPECT_EQ(TickOf(notes[1].stamp), c.offTick);
        EXPECT_EQ(notes[1].a, c.onKey);  // the release carries the played key
        TakeTimerStops();
        // The next case starts from a fresh track.
        m_song = std::make_unique<CSong>();
        RestoreSongGlobals();
        for (int i = 0; i < 16; ++i) {
            auto* fresh = new CMidiTrack();
            fresh->SetChannel(i);
            m_song->AddTrack(fresh, false);
        }
        m_core->SetSong(m_song.get());
    }
}

TEST_F(CMidiThreadCoreOutputTest, StampsNameTheIdealTimeHoweverLateThePeriodsRun)
{
    Track(0).SetPort(1);
    PutNote(0, 960, 60, 480);
    PutNote(0, 1440, 62, 480);
    Begin();
    m_stamps.Take();
    Periods(70, 25);  // a machine that runs its 10 ms periods 25 ms apart
    std::vector<SSent> sent = m_stamps.Take();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].stamp, m_begin + 1'000'000'000 + CMidiThreadCore::kOutputLatency);
    EXPECT_EQ(sent[1].kind, MEK_NOTE_OFF);
    EXPECT_EQ(sent[1].stamp, m_begin + 1'500'000'000 + CMidiThreadCore::kOutputLatency);
    for (const SSent& s : sent)
        EXPECT_GT(s.stamp, s.sentAt);  // handed over before it must sound
}

// The song seconds of a tick under the tempo changes below, in nanoseconds: summed exactly section
// by section rather than through the tempo map, and rounded once.
kiv::MidiStamp SongNanoseconds(int tick)
{
    struct SSection {
        int start, tempo;  // tempo in microseconds a quarter
    };
    static constexpr SSection kSections[] = {{0, 500000}, {1920, 600000}, {2880, 250000}, {3840, 750000}};
    kiv::MidiStamp microTicks = 0;  // microseconds a quarter times ticks
    for (size_t i = 0; i < std::size(kSections); ++i) {
        const int end = i + 1 < std::size(kSections) ? kSections[i + 1].start : tick;
        const int to = std::min(end, tick);
        if (to > kSections[i].start)
            microTicks += kiv::MidiStamp(to - kSections[i].start) * kSections[i].tempo;
    }
    return (microTicks * 1000 + 240) / 480;
}

TEST_F(CMidiThreadCoreOutputTest, NoteOnsReachTheCapturePortStampedWithTheirIdealTimes)
{
    for (const auto& [tick, tempo] : {std::pair{1920, 600000}, {2880, 250000}, {3840, 750000}})
        g_tempoMap.SetTempo(tick, tempo);
    struct SNote {
        int track, tick, key;
    };
    // Around and on every tempo change, two channels at once, the drum channel, and a transposed
    // track whose notes go out through the scheduler's scratch event.
    const SNote notes[] = {{0, 0, 60},    {1, 479, 62},  {2, 1919, 64}, {0, 1920, 65}, {1, 1920, 67},
                           {9, 2400, 36}, {3, 2879, 48}, {0, 2880, 69}, {2, 3001, 71}, {3, 3840, 50},
                           {1, 4321, 72}, {0, 5000, 74}};
    Track(3).SetTransposition(2);
    for (const SNote& note : notes)
        PutNote(note.track, note.tick, note.key, 120);
    // Periods of uneven length, none beyond the output latency.
    const int periodsMs[] = {3, 10, 17, 25, 1, 12};
    for (int position : {0, 2400}) {
        SCOPED_TRACE(position);
        Begin(position);
        for (int i = 0; m_core->GetState() != CMidiThreadCore::STATE_STOPPED && i < 2000; ++i)
            Periods(1, periodsMs[i % std::size(periodsMs)]);

        std::vector<kiv::CapturedMidiMessage> noteOns;
        for (kiv::CapturedMidiMessage& message : kiv::MemoryMidiPorts::TakeCaptured()) {
            if (message.bytes.size() == 3 && (message.bytes[0] & 0xF0) == 0x90 && message.bytes[2] != 0)
                noteOns.push_back(std::move(message));
        }
        std::vector<std::pair<std::string, kiv::MidiStamp>> expected;
        for (const SNote& note : notes) {
            if (note.tick >= position)
                expected.emplace_back(
                    Hex({BYTE(0x90 | note.track), BYTE(note.key + (note.track == 3 ? 2 : 0)), 100}),
                    m_begin + SongNanoseconds(note.tick) - SongNanoseconds(position)
                        + CMidiThreadCore::kOutputLatency);
        }
        std::vector<std::pair<std::string, kiv::MidiStamp>> sent;
        for (const kiv::CapturedMidiMessage& message : noteOns)
            sent.emplace_back(Hex(message.bytes), message.stamp);
        EXPECT_EQ(sent, expected);
        TakeTimerStops();
    }
}

TEST_F(CMidiThreadCoreOutputTest, MuteAndSoloSilenceNotesButNotTheSetup)
{
    CMidiTrack& muted = Track(0);
    m_song->SetMute(&muted, true);
    PutNote(0, 0);
    Put(muted, new CMidiEvent(0, 0, 0, MEK_PROGRAM_CHANGE, 5, 0, 0, 0));
    PutControl(0, 0, 7, 90);
    // Solo on track 2 silences track 1; MIDI thru plays through mute and solo.
    m_song->SetSolo(&Track(2), true);
    PutNote(1, 0, 62);
    PutNote(2, 0, 64);
    Track(3).SetMidiThru(true);
    m_song->SetMute(&Track(3), true);
    PutNote(3, 0, 65);

    Begin(0);
    PlayToStop();
    std::vector<std::string> sent;
    for (const std::string& text : CapturedText()) {
        if (text.substr(0, 4) != "B0 7" && text.substr(0, 4) != "B1 7" && text.substr(0, 4) != "B2 7"
            && text.substr(0, 4) != "B3 7" && text[0] == '9')
            sent.push_back(text);
        else if (text == "C0 05" || text == "B0 07 5A")
            sent.push_back(text);
    }
    // The chase sends the program change once more before the notes; notes of tracks 2 and 4 only.
    EXPECT_EQ(sent, (std::vector<std::string>{"C0 05", "B0 07 5A", "C0 05", "92 40 64", "93 41 64", "92 40 00",
                                              "93 41 00"}));
    const Notices notices = m_notices.Take();
    EXPECT_NE(std::find(notices.begin(), notices.end(),
                        Notice{PLAYER_NOTIFY_PROGRAM_SENT, PlayerNotifyEventValue(muted.GetId(), 3, 0, 5)}),
              notices.end());
    EXPECT_NE(std::find(notices.begin(), notices.end(),
                        Notice{PLAYER_NOTIFY_CONTROL_SENT, PlayerNotifyEventValue(muted.GetId(), 4, 90, 7)}),
              notices.end());
    EXPECT_EQ(muted.GetLevel(), 0);
}

TEST_F(CMidiThreadCoreOutputTest, StopReleasesPendingNotesPedalsAndEveryChannel)
{
    PutControl(0, 0, 64, 127);
    PutNote(0, 0, 60, 1900);
    Begin();
    Periods(50);
    Captured();
    m_stamps.Take();
    m_core->Stop();
    const std::vector<std::string> sent = CapturedText();
    // The pending release, the pedal up, then all notes off on every channel.
    ASSERT_EQ(sent.size(), 1u + 1u + 16u);
    EXPECT_EQ(sent[0], "90 3C 00");
    EXPECT_EQ(sent[1], "B0 40 00");
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ(sent[2 + channel], Hex({BYTE(0xB0 | channel), 0x7B, 0x00}));
    EXPECT_EQ(Track(0).GetLevel(), 0);
    EXPECT_EQ(TakeTimerStops(), 1);
    // Entry 1 heard all notes off as well.
    int allOff = 0;
    for (const SSent& s : m_stamps.Take())
        allOff += s.kind == MEK_CONTROL_CHANGE && s.a == 123;
    EXPECT_EQ(allOff, 16);
}

TEST_F(CMidiThreadCoreOutputTest, TheSongEndReleasesTheLastNotesToo)
{
    PutControl(0, 0, 64, 127);
    PutNote(0, 0, 60, 480);
    PutNote(0, kBar - 5, 62, 480);  // still sounding when the song ends
    Begin();
    PlayToStop();
    const std::vector<std::string> sent = CapturedText();
    const auto on = std::find(sent.begin(), sent.end(), "90 3E 64");
    ASSERT_NE(on, sent.end());
    EXPECT_NE(std::find(on, sent.end(), "90 3E 00"), sent.end());
    EXPECT_NE(std::find(on, sent.end(), "B0 40 00"), sent.end());
    EXPECT_EQ(sent.back(), "BF 7B 00");
}

TEST_F(CMidiThreadCoreOutputTest, ALocateWhilePlayingSilencesWhatSounds)
{
    PutNote(0, 0, 60, 1900);
    Begin();
    Periods(5);
    Captured();
    m_core->Locate(960, true);
    const std::vector<std::string> sent = CapturedText();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "90 3C 00");
    EXPECT_EQ(sent.back(), "BF 7B 00");
}

TEST_F(CMidiThreadCoreOutputTest, CommandsStampedNoEarlierThanWhatThePortHolds)
{
    Track(0).SetPort(1);
    PutNote(0, 0, 60, 1900);
    Begin();
    m_stamps.Take();
    // Stopped from the user-interface side right after the note went out: the note's stamp is
    // still ahead, and what silences it must not overtake it.
    m_core->Stop();
    const std::vector<SSent> sent = m_stamps.Take();
    ASSERT_FALSE(sent.empty());
    for (const SSent& s : sent)
        EXPECT_EQ(s.stamp, m_begin + CMidiThreadCore::kOutputLatency);
    // Once the port holds nothing ahead, commands go out at once.
    m_clock.now += 100 * kMs;
    m_core->AllNotesOff();
    for (const SSent& s : m_stamps.Take())
        EXPECT_EQ(s.stamp, 0);
}

TEST_F(CMidiThreadCoreOutputTest, ATieChainPlaysAsOneNoteAndItsLengthsStayStored)
{
    CMidiEvent* first = PutNote(0, 0, 60, 480);
    CMidiEvent* second = PutNote(0, 480, 60, 480);
    CMidiEvent* third = PutNote(0, 960, 60, 480);
    first->SetTied(true);
    first->SetTieTo(second->GetSerial());
    second->SetTied(true);
    second->SetTieFrom(first->GetSerial());
    second->SetTieTo(third->GetSerial());
    third->SetTied(true);
    third->SetTieFrom(second->GetSerial());

    Track(0).SetPort(1);
    for (const char* how : {"stop", "locate", "loop"}) {
        SCOPED_TRACE(how);
        m_song->SetLoop(std::string(how) == "loop");
        Begin();
        if (std::string(how) == "stop") {
            Periods(60);
            m_core->Stop();
        } else if (std::string(how) == "locate") {
            Periods(60);
            m_core->Locate(480, true);
            Periods(60);
            m_core->Stop();
        } else {
            Periods(250);  // over the song end and round again
            m_core->Stop();
        }
        std::vector<SSent> notes;
        for (const SSent& s : m_stamps.Take()) {
            if (s.kind == MEK_NOTE)
                notes.push_back(s);
        }
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(TickOf(notes[0].stamp), 0);
        EXPECT_EQ(first->GetLength(), 480);
        EXPECT_EQ(second->GetLength(), 480);
        EXPECT_EQ(third->GetLength(), 480);
        TakeTimerStops();
    }
    // Played to its end: one note, released after the whole chain.
    m_song->SetLoop(false);
    Begin();
    PlayToStop();
    std::vector<SSent> notes;
    for (const SSent& s : m_stamps.Take()) {
        if (s.kind == MEK_NOTE || s.kind == MEK_NOTE_OFF)
            notes.push_back(s);
    }
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(TickOf(notes[1].stamp), 1440);
}

TEST_F(CMidiThreadCoreOutputTest, TheSetupJustAfterTheStartGoesOutBeforeTheNotes)
{
    PutNote(0, 0);
    Put(Track(0), new CMidiEvent(0, 0, 20, MEK_PROGRAM_CHANGE, 40, 0, 0, 0));
    Start(0);
    Captured();
    Periods(1);
    const std::vector<std::string> sent = CapturedText();
    // The song's master volume at tick 0 and the program change at tick 20 come before the note
    // at tick 0.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], "F0 7F 7F 04 01 00 64 F7");
    EXPECT_EQ(sent[1], "C0 28");
    EXPECT_NE(std::find(sent.begin() + 2, sent.end(), "90 3C 64"), sent.end());
}

TEST_F(CMidiThreadCoreOutputTest, AStartInMidSongFirstSendsWhatEachChannelWasLeftWith)
{
    const int start = 19 * kBar;  // bar 20
    struct SSet {
        int track, tick, kind, a, b;
    };
    const SSet sets[] = {
        // Bar 1 sets channel 1 up ...
        {0, 0, MEK_CONTROL_CHANGE, 0, 1}, {0, 0, MEK_CONTROL_CHANGE, 32, 2}, {0, 0, MEK_PROGRAM_CHANGE, 5, 0},
        {0, 0, MEK_CONTROL_CHANGE, 7, 90}, {0, 0, MEK_CONTROL_CHANGE, 10, 20}, {0, 0, MEK_CONTROL_CHANGE, 11, 100},
        {0, 0, MEK_CONTROL_CHANGE, 91, 30}, {0, 0, MEK_CONTROL_CHANGE, 93, 10},
        // ... and bar 2 changes part of it; a controller that is not chased stays behind.
        {0, kBar, MEK_PROGRAM_CHANGE, 6, 0}, {0, kBar + 10, MEK_CONTROL_CHANGE, 7, 70},
        {0, kBar, MEK_CONTROL_CHANGE, 1, 50},
        // Channel 2 has only its program; channel 3 changes it only after the start, and so does
        // channel 4, whose track is delayed past the start.
        {1, 0, MEK_PROGRAM_CHANGE, 40, 0}, {2, start + kBar, MEK_PROGRAM_CHANGE, 41, 0},
        {3, start - 50, MEK_PROGRAM_CHANGE, 7, 0},
    };
    Track(3).SetDelay(100);
    for (const SSet& set : sets)
        Put(Track(set.track), new CMidiEvent(0, 0, set.tick, set.kind, set.a, set.b, 0, 0));
    PutNote(0, start);
    Start(start);
    Captured();
    Periods(1);
    std::vector<std::string> sent = CapturedText();
    const auto note = std::find(sent.begin(), sent.end(), "90 3C 64");
    ASSERT_NE(note, sent.end());
    sent.erase(note, sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"B0 00 01", "B0 20 02", "C0 06", "B0 07 46", "B0 0A 14", "B0 0B 64",
                                              "B0 5B 1E", "B0 5D 0A", "C1 28"}));

    // From the song's start nothing comes before the song's own events.
    m_core->Stop();
    Start(0);
    Captured();
    Periods(1);
    sent = CapturedText();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "C0 06"), 0);
    EXPECT_NE(std::count(sent.begin(), sent.end(), "C0 05"), 0);
}

TEST_F(CMidiThreadCoreOutputTest, TheSetupChaseFollowsTheTracksThatPlay)
{
    Put(Track(0), new CMidiEvent(0, 0, 0, MEK_PROGRAM_CHANGE, 5, 0, 0, 0));
    Put(Track(1), new CMidiEvent(0, 0, 0, MEK_PROGRAM_CHANGE, 40, 0, 0, 0));
    PutNote(1, kBar);
    m_song->SetSingleTrackId(Track(1).GetId());
    Start(kBar);
    Captured();
    Periods(1);
    const std::vector<std::string> sent = CapturedText();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "C0 05"), 0);  // track 0 does not play
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "C1 28"), 1);
}

TEST_F(CMidiThreadCoreOutputTest, ResettingTheDevicesCanSendTheWantedSetupAgain)
{
    m_pEntry->SetResetKind(RESET_GS);
    m_pEntry->SetBankProgram(3, 8, 0, 24);
    Captured();
    for (bool resend : {false, true}) {
        SCOPED_TRACE(resend);
        m_core->ResetDevices(resend);
        const std::vector<std::string> sent = CapturedText();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0], "F0 41 10 42 12 40 00 7F 00 41 F7");
        // The reset takes the bank back to 0; the song wants bank 8 there.
        EXPECT_EQ(std::find(sent.begin(), sent.end(), "B3 00 08") != sent.end(), resend);
        EXPECT_EQ(m_notices.Take().back(), (Notice{PLAYER_NOTIFY_DEVICES_RESET, 0}));
    }
    // Only the entries the song's tracks use are reset: entry 1 has no track.
    EXPECT_TRUE(m_stamps.Take().empty());
    EXPECT_EQ(m_clock.pauses, (std::vector<DWORD>{50, 50}));
}

}  // namespace
