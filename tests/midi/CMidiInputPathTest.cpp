// The input path: bytes from the input port become notices, MIDI thru on the capture port and
// the record track's take.
#include "PortTableFixture.h"

#include <utility>

#include "CEventList.h"
#include "CMidiEvent.h"
#include "CMidiInputHost.h"
#include "CMidiInputPath.h"
#include "CMidiTrack.h"
#include "CSong.h"
#include "EPlayerNotify.h"
#include "sync/CSyncEvent.h"

namespace {

// No status byte fed in this file uses channel 3, so an echo that starts with 0x93 or 0xC3 proves
// that the channel was rewritten. The value also serves as a track index, because SetUp gives
// track i channel i.
constexpr int kRecordChannel = 3;

// The path asks this host for the song, the tick and the limit while it handles input, so a test
// steers it by changing the public fields between feeds. The song is only pointed to, and may be
// null.
class TestHost : public CMidiInputHost {
public:
    CSong* song = nullptr;
    int inputTick = 0;
    // 999 bars of 1920 ticks less one, 1918079, lies far beyond any tick used here, so input is
    // dropped for its position only where a test lowers the limit.
    int endLimit = 999 * 1920 - 1;
    std::vector<std::pair<WPARAM, LPARAM>> notices;

    CSong* GetInputSong() override { return song; }
    int GetInputTick() override { return inputTick; }
    int GetEndLimit() override { return endLimit; }
    void NotifyInput(WPARAM code, LPARAM value) override { notices.emplace_back(code, value); }
};

// A note as the take holds it: tick, key, velocity, length.
struct SNote {
    int tick;
    int key;
    int velocity;
    int length;
    // Compares all four fields, which lets EXPECT_EQ check a whole take as one vector.
    bool operator==(const SNote&) const = default;
};

// Bytes enter through Feed, the path asks m_host where they belong, and the results come out in
// three places: Captured() for the echo, m_host.notices for the reports and Take() for the
// recorded events.
class CMidiInputPathTest : public PortTableFixture {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the overriding SetUp, so the base fixture's part has to be run
        // from here, before anything uses its ports.
        PortTableFixture::SetUp();
        // The counter is static and would otherwise carry over from one test to the next, making
        // track ids depend on which tests ran before.
        CTrack::s_nNextId = 0;
        for (int i = 0; i < 16; ++i) {
            auto* track = new CMidiTrack("track");
            track->SetChannel(i);
            m_song.AddTrack(track, false);
        }
        // The record track plays on port 0 (the capture port), channel 3, whatever channel the
        // keyboard sends on.
        m_pRecord = Track(kRecordChannel);
        m_pRecord->SetSelected(true);
        m_pRecord->SetRecord(true);
        m_host.song = &m_song;
    }

    // The cast is unchecked and relies on SetUp having added nothing but CMidiTrack objects.
    CMidiTrack* Track(int index) { return static_cast<CMidiTrack*>(GetTrackAt(m_song.GetTracks(), index)); }

    // The tick is set before Parse because the path reads it from the host during the call, so all
    // bytes of one call share it. The parser keeps its state between calls: {0x3C, 0x00} after an
    // earlier {0x90, ...} still reads as a note-on message.
    void Feed(int tick, const Bytes& bytes)
    {
        m_host.inputTick = tick;
        m_path.Parse(bytes.data(), bytes.size());
    }

    // Hands the recorded events to the caller and leaves the track with an empty take, so a second
    // call returns only what was recorded since. Keep the result alive while using pointers to its
    // events.
    std::unique_ptr<CEventList> Take() { return m_pRecord->TakeRecordBuffer(); }

    // Works only for takes that hold nothing but notes. The kind check uses EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    static std::vector<SNote> Notes(const CEventList& take)
    {
        std::vector<SNote> notes;
        for (const auto& [tick, event] : take) {
            const auto* midi = static_cast<const CMidiEvent*>(event);
            EXPECT_EQ(midi->GetKind(), MEK_NOTE);
            // The take files each event under a tick and the event stores its own; the two must
            // agree.
            EXPECT_EQ(midi->GetTick(), tick);
            notes.push_back({tick, midi->GetA(), midi->GetB(), midi->GetLength()});
        }
        return notes;
    }

    CSong m_song;
    CMidiTrack* m_pRecord = nullptr;
    TestHost m_host;
    // The path keeps using m_host after construction, so m_host must be declared before it;
    // members are destroyed in reverse order, which lets the path go first.
    CMidiInputPath m_path{m_host};
};

// The second feed has no status byte and relies on running status; its velocity 0 ends the note,
// giving 580 - 100 = 480 ticks. The echo carries the record track's channel, while the notice
// keeps the 0x90 that came in.
TEST_F(CMidiInputPathTest, RunningStatusNoteOnAndOffIsEchoedReportedAndRecordedAsOneNote)
{
    Feed(100, {0x90, 0x3C, 0x64});
    Feed(580, {0x3C, 0x00});

    EXPECT_EQ(Captured(), (Messages{{0x93, 0x3C, 0x64}, {0x93, 0x3C, 0x00}}));
    // The port index in the value is -1 because no input device has been set; Feed goes straight
    // to the parser.
    EXPECT_EQ(m_host.notices, (std::vector<std::pair<WPARAM, LPARAM>>{
                                  {PLAYER_NOTIFY_MIDI_INPUT, PlayerNotifyInputValue(-1, 0x90, 0x3C, 0x64)},
                                  {PLAYER_NOTIFY_MIDI_INPUT, PlayerNotifyInputValue(-1, 0x90, 0x3C, 0x00)}}));
    std::unique_ptr<CEventList> take = Take();
    EXPECT_EQ(Notes(*take), (std::vector<SNote>{{100, 60, 100, 480}}));
    const auto* note = static_cast<const CMidiEvent*>(take->begin()->second);
    EXPECT_EQ(note->GetChannel(), kRecordChannel);
    EXPECT_EQ(note->GetPort(), 0);
    EXPECT_EQ(note->GetTrack(), m_pRecord);
    EXPECT_EQ(note->GetOwnerId(), m_pRecord->GetId());
    EXPECT_FALSE(note->IsTied());
}

// A press enters the take at once and gets its real length only on release, so a take made in
// between contains kOpenNoteLength.
TEST_F(CMidiInputPathTest, ANoteStillHeldHasTheProvisionalLength)
{
    Feed(10, {0x91, 0x40, 0x50});
    EXPECT_EQ(Notes(*Take()), (std::vector<SNote>{{10, 64, 80, CMidiInputPath::kOpenNoteLength}}));
}

// The 5000 ticks are cut into pieces of at most 1920: 1920 + 1920 + 1160, starting at 960, 2880
// and 4800. Every piece repeats the key and the press velocity; the release velocity 0x40 is not
// recorded.
TEST_F(CMidiInputPathTest, ANoteHeldFor5000TicksIsRecordedAsATiedChain)
{
    Feed(960, {0x90, 0x3C, 0x64});
    Feed(960 + 5000, {0x80, 0x3C, 0x40});

    std::unique_ptr<CEventList> take = Take();
    EXPECT_EQ(Notes(*take), (std::vector<SNote>{{960, 60, 100, 1920}, {2880, 60, 100, 1920}, {4800, 60, 100, 1160}}));
    std::vector<const CMidiEvent*> chain;
    for (const auto& entry : *take)
        chain.push_back(static_cast<const CMidiEvent*>(entry.second));
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_TRUE(chain[i]->IsTied()) << i;
        // Each piece names its neighbours by serial number, and -1 marks the open side of the
        // first and last piece.
        EXPECT_EQ(chain[i]->GetTieFrom(), i == 0 ? -1 : chain[i - 1]->GetSerial()) << i;
        EXPECT_EQ(chain[i]->GetTieTo(), i + 1 == chain.size() ? -1 : chain[i + 1]->GetSerial()) << i;
    }
}

// Exactly 1920 ticks is still one untied-length note, so splitting starts only above that. The
// other end of the range is a note of a single tick, 2001 - 2000.
TEST_F(CMidiInputPathTest, LengthsUpToAWholeNoteStayOneNote)
{
    Feed(0, {0x90, 0x3C, 0x64});
    Feed(1920, {0x3C, 0x00});
    Feed(2000, {0x3E, 0x64});
    Feed(2001, {0x3E, 0x00});
    EXPECT_EQ(Notes(*Take()), (std::vector<SNote>{{0, 60, 100, 1920}, {2000, 62, 100, 1}}));
}

// Both messages arrive in one Feed and share tick 300, so the length would be 0. The note is taken
// out of the take again, though press and release have both been echoed.
TEST_F(CMidiInputPathTest, ANoteReleasedInTheTickItWasPressedLeavesNothing)
{
    Feed(300, {0x90, 0x3C, 0x64, 0x3C, 0x00});
    EXPECT_EQ(Captured().size(), 2u);
    EXPECT_TRUE(Take()->empty());
}

TEST_F(CMidiInputPathTest, NoteOffsCloseOnlyOpenNotesTheLatestFirst)
{
    // A note-off with nothing open is ignored, even with a closed note of its key in the take.
    Feed(0, {0x90, 0x3C, 0x64});
    Feed(100, {0x80, 0x3C, 0x00});
    // Were the closed note found again, its length would grow from 100 to 200.
    Feed(200, {0x80, 0x3C, 0x00});
    Feed(300, {0x80, 0x3E, 0x00});
    // Two presses of one key overlap: the first note-off closes the later press.
    Feed(1000, {0x90, 0x40, 0x50});
    Feed(1100, {0x90, 0x40, 0x60});
    // This closes the press of tick 1100 with length 100; the note-off at 1500 is left with the
    // press of tick 1000, giving 500. The velocities 80 and 96 tell the two apart.
    Feed(1200, {0x80, 0x40, 0x00});
    Feed(1500, {0x80, 0x40, 0x00});
    // Same key on another input channel: the record track's channel makes them one key.
    Feed(2000, {0x92, 0x41, 0x50});
    Feed(2100, {0x80, 0x41, 0x00});

    EXPECT_EQ(Notes(*Take()), (std::vector<SNote>{{0, 60, 100, 100}, {1000, 64, 80, 500}, {1100, 64, 96, 100},
                                                   {2000, 65, 80, 100}}));
}

// Once taken, the note belongs to the caller, so the late release must neither change its length
// nor leave anything in the new take.
TEST_F(CMidiInputPathTest, ANoteOffAfterTheTakeWasTakenLeavesTheTakenNoteAlone)
{
    Feed(0, {0x90, 0x3C, 0x64});
    std::unique_ptr<CEventList> first = Take();
    Feed(700, {0x80, 0x3C, 0x00});
    EXPECT_EQ(Notes(*first), (std::vector<SNote>{{0, 60, 100, CMidiInputPath::kOpenNoteLength}}));
    EXPECT_TRUE(Take()->empty());
}

struct KindCase {
    const char* name;
    Bytes bytes;
    bool kept;  // echoed and recorded; otherwise neither
    int kind;
    // As the parser hands them on: a pitch bend's data 1 is the signed bend.
    int a;
    int b;
};

// Inherits the whole input path fixture, so every table row starts with a fresh song, host and
// path.
class KindTable : public CMidiInputPathTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTable, IsEchoedAndRecordedOnlyWhenTheTakeKeepsIt)
{
    const KindCase& c = GetParam();
    Feed(240, c.bytes);

    // Every channel message is reported, kept or not.
    ASSERT_EQ(m_host.notices.size(), 1u);
    // The notice has the status byte as received, with its input channel, but the data as parsed.
    EXPECT_EQ(m_host.notices[0].second, PlayerNotifyInputValue(-1, c.bytes[0], c.a, c.b));
    const Messages echoed = Captured();
    std::unique_ptr<CEventList> take = Take();
    if (!c.kept) {
        EXPECT_TRUE(echoed.empty());
        EXPECT_TRUE(take->empty());
        return;
    }
    Bytes expected = c.bytes;
    // The high four bits hold the message kind and stay; the low four hold the channel, so 0xC5
    // becomes 0xC3.
    expected[0] = BYTE((expected[0] & 0xF0) | kRecordChannel);
    // The echo keeps the raw data bytes. For the pitch bend row they stay 0x00 0x50, while the
    // event holds 80 * 128 + 0 - 8192 = 2048.
    EXPECT_EQ(echoed, Messages{expected});
    ASSERT_EQ(take->size(), 1u);
    const auto* event = static_cast<const CMidiEvent*>(take->begin()->second);
    EXPECT_EQ(event->GetTick(), 240);
    EXPECT_EQ(event->GetKind(), c.kind);
    EXPECT_EQ(event->GetA(), c.a);
    EXPECT_EQ(event->GetB(), c.b);
    EXPECT_EQ(event->GetChannel(), kRecordChannel);
}

// The capture entry starts with the state a GM reset leaves (volume 100 among it), and MIDI thru
// goes through the entry's cache like every send: the volume case sends a value it does not hold.
INSTANTIATE_TEST_SUITE_P(
    Messages, KindTable,
    ::testing::Values(KindCase{"ProgramChange", {0xC5, 0x13}, true, MEK_PROGRAM_CHANGE, 19, 0},
                      KindCase{"Volume", {0xB0, 0x07, 0x5A}, true, MEK_CONTROL_CHANGE, 7, 90},
                      KindCase{"BankSelectLsb", {0xB0, 0x20, 0x01}, true, MEK_CONTROL_CHANGE, 32, 1},
                      KindCase{"RpnMsb", {0xB0, 0x65, 0x00}, true, MEK_CONTROL_CHANGE, 101, 0},
                      KindCase{"PitchBend", {0xE0, 0x00, 0x50}, true, MEK_PITCH_BEND, 2048, 0},
                      KindCase{"SustainPedal", {0xB0, 0x40, 0x7F}, false, MEK_CONTROL_CHANGE, 64, 127},
                      KindCase{"ModulationWheel", {0xB0, 0x01, 0x40}, false, MEK_CONTROL_CHANGE, 1, 64},
                      KindCase{"ChannelPressure", {0xD0, 0x40}, false, MEK_CHANNEL_PRESSURE, 64, 0},
                      KindCase{"PolyPressure", {0xA0, 0x3C, 0x40}, false, MEK_POLY_PRESSURE, 60, 64}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(CMidiInputPathTest, SystemExclusiveIsNeverEchoedRecordedOrReported)
{
    Bytes longMessage{0xF0, 0x43};
    longMessage.resize(601, 0x11);
    longMessage.push_back(0xF7);
    for (const Bytes& sysex : {Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}, Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7},
                               Bytes{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7},
                               Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, longMessage})
        Feed(0, sysex);
    EXPECT_TRUE(Captured().empty());
    EXPECT_TRUE(m_host.notices.empty());
    EXPECT_TRUE(Take()->empty());
}

// Three causes are tried in turn: no track set to record, a record track of the wrong kind, and no
// song. Each is undone before the next, except the last, so no case hides behind another.
TEST_F(CMidiInputPathTest, WithoutARecordTrackOrSongNothingIsEchoedOrKept)
{
    m_pRecord->SetRecord(false);
    Feed(0, {0x90, 0x3C, 0x64, 0xC0, 0x05});
    // A selected track that is not a plain MIDI track cannot record either.
    m_pRecord->SetRecord(true);
    m_pRecord->SetKind(TK_DRUM);
    Feed(10, {0x90, 0x3C, 0x64});
    m_pRecord->SetKind(TK_MIDI);
    m_host.song = nullptr;
    Feed(20, {0x90, 0x3C, 0x64});

    EXPECT_TRUE(Captured().empty());
    EXPECT_TRUE(Take()->empty());
    // Reports do not depend on a record track or a song: two messages in the first feed and one in
    // each of the others make four.
    EXPECT_EQ(m_host.notices.size(), 4u);
}

// The limit itself is still allowed: tick 1000 is echoed and recorded, tick 1001 is neither.
TEST_F(CMidiInputPathTest, InputBeyondTheEndLimitIsDropped)
{
    m_host.endLimit = 1000;
    Feed(1000, {0x90, 0x3C, 0x64});
    Feed(1001, {0x90, 0x3E, 0x64});
    EXPECT_EQ(Captured(), (Messages{{0x93, 0x3C, 0x64}}));
    EXPECT_EQ(Notes(*Take()), (std::vector<SNote>{{1000, 60, 100, CMidiInputPath::kOpenNoteLength}}));
}

// Each mask bit removes its own kind of event, and notes and note-offs share one. Some events are
// refused even with mask 0, such as controller 64, pressure and meta events, whereas system
// exclusive passes with mask 0 and is stopped by kRecordFilter.
TEST(CMidiInputPathFilter, FollowsTheMaskBits)
{
    struct Case {
        int kind;
        int a;
        int mask;
        bool filtered;
    };
    using P = CMidiInputPath;
    const Case cases[] = {
        {MEK_NOTE, 60, 0, false},
        {MEK_NOTE, 60, P::FILTER_NOTES, true},
        {MEK_NOTE_OFF, 60, P::FILTER_NOTES, true},
        {MEK_PROGRAM_CHANGE, 0, P::kRecordFilter, false},
        {MEK_PROGRAM_CHANGE, 0, P::FILTER_PROGRAM_CHANGES, true},
        {MEK_PITCH_BEND, 0, P::kRecordFilter, false},
        {MEK_PITCH_BEND, 0, P::FILTER_PITCH_BENDS, true},
        {MEK_SYSEX, 0, 0, false},
        {MEK_SYSEX, 0, P::kRecordFilter, true},
        {MEK_CONTROL_CHANGE, 7, P::kRecordFilter, false},
        {MEK_CONTROL_CHANGE, 7, P::FILTER_CONTROL_CHANGES, true},
        {MEK_CONTROL_CHANGE, 64, 0, true},
        {MEK_CHANNEL_PRESSURE, 0, 0, true},
        {MEK_POLY_PRESSURE, 0, 0, true},
        {MEK_META, 0, 0, true},
    };
    for (const Case& c : cases) {
        const CMidiEvent event(0, 0, 0, c.kind, c.a, 0, 0, 0);
        EXPECT_EQ(P::IsFiltered(event, c.mask), c.filtered) << c.kind << " " << c.a << " " << c.mask;
    }
    int kept = 0;
    for (int controller = 0; controller < 128; ++controller)
        kept += !P::IsFiltered(CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, controller, 0, 0, 0), P::kRecordFilter);
    // Counting over all 128 controllers notices one added to or dropped from the kept set, though
    // not a swap of one for another.
    EXPECT_EQ(kept, 12);
}

TEST_F(CMidiInputPathTest, ReadsTheInputPortOfTheInputEntry)
{
    CDirectMusicPort* inputPort = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId);
    ASSERT_NE(inputPort, nullptr);
    CMidiDeviceDX input("input", inputPort);
    CPortEntry* entry = GetPortEntry(2);
    entry->SetFlags(MIDI_DEVICE_INPUT);
    entry->SetDevice(&input);
    ASSERT_EQ(entry->GetDevice(), &input);

    CSyncEvent arrived(false, false);
    m_path.SetInputDevice(&input, arrived.GetHandle());
    EXPECT_EQ(m_path.GetInputDevice(), &input);
    // The path was given only the device; 2 is the table entry that holds it, so the entry must be
    // filled in before SetInputDevice.
    EXPECT_EQ(m_path.GetPortIndex(), 2);

    m_host.inputTick = 50;
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x3C, 0x64});
    kiv::MemoryMidiPorts::FeedInput({0xF0, 0x7D, 0x01, 0xF7});
    kiv::MemoryMidiPorts::FeedInput({0xC0, 0x07});
    // The event only tells that input has come; the bytes are routed when ReadInput runs, here on
    // the test's own thread. One call handles all three messages.
    ASSERT_EQ(arrived.Wait(5000), WAIT_OBJECT_0);
    m_path.ReadInput();

    EXPECT_EQ(Captured(), (Messages{{0x93, 0x3C, 0x64}, {0xC3, 0x07}}));
    // The system exclusive message between the two others is read but not reported.
    EXPECT_EQ(m_host.notices.size(), 2u);
    EXPECT_EQ(m_host.notices[0].second, PlayerNotifyInputValue(2, 0x90, 0x3C, 0x64));
    EXPECT_EQ(Take()->size(), 2u);

    // Without an input device there is nothing to read, and the old port no longer wakes anyone.
    m_path.SetInputDevice(nullptr, arrived.GetHandle());
    EXPECT_EQ(m_path.GetPortIndex(), -1);
    kiv::MemoryMidiPorts::FeedInput({0x90, 0x3E, 0x64});
    EXPECT_EQ(arrived.Wait(50), DWORD(WAIT_TIMEOUT));
    m_path.ReadInput();
    // Reading Captured() above emptied it, so anything here would be new.
    EXPECT_TRUE(Captured().empty());
    // The entry holds the address of a local object and must let go of it before the test returns.
    entry->SetDevice(nullptr);
}

}  // namespace
