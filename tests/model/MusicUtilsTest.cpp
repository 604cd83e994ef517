// Note and chord names, chord-name checking, chord judgement and chord input, the pitch-bend
// sensitivity messages, bank selects before a program change, and track captions.
#include "MusicUtils.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "CTempoEvent.h"
#include "SongTestHelpers.h"

namespace {

// Pins down the free functions that name notes, chords and tracks, check and normalize chord text,
// guess a chord from notes or make notes from a chord, and read or write bend-range and
// bank-select messages. Much of it is tables of inputs with expected results; the rest builds
// small event lists or a track with one part. Chords share one numbering throughout: 1 to 12 are
// the major triads from C to B, 13 to 24 the minor ones, and 0 means no chord. Event, Rpn and Meta
// build the raw events the tests feed in.
CMidiEvent* Event(int tick, int kind, int a, int b = 0)
{
    return new CMidiEvent(0, 0, tick, kind, a, b, 0, 0);
}

// A holds the parameter and B packs two bytes: the value in the high one and the data-entry
// controller in the low one. Two semitones sent by controller 6 are therefore 2 * 256 + 6 = 518.
CMidiEvent Rpn(int parameter, int data)
{
    return CMidiEvent(0, 0, 0, MEK_RPN, parameter, data, 0, 0);
}

CMidiEvent Meta(int type)
{
    const BYTE text[] = {'x'};
    CMidiEvent meta(0, 0, 0, MEK_META, 1, text);
    // The constructor receives only the text bytes, so the meta type has to be set in A
    // afterwards.
    meta.SetA(type);
    return meta;
}

std::vector<int> Keys(const CEventList& list)
{
    std::vector<int> keys;
    for (const auto& entry : list)
        keys.push_back(static_cast<const CMidiEvent*>(entry.second)->GetA());
    return keys;
}

TEST(MusicUtilsTest, NoteNames)
{
    struct Case {
        int note;
        bool withOctave;
        const char* expected;
    };
    // The octave is the note divided by 12 and rounded down, with no offset: 60 gives C5. Rounding
    // down matters below zero, where -1 is B of octave -1 and -12 is the C that opens the same
    // octave.
    const Case cases[] = {
        {61, false, "C#"}, {61, true, "C#5"}, {60, true, "C5"},  {0, true, "C0"},
        {11, false, "B"},  {70, true, "A#5"}, {127, true, "G10"}, {-1, true, "B-1"},
        {-12, true, "C-1"}, {-13, false, "B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNoteName(c.note, c.withOctave).str(), c.expected) << c.note;
}

TEST(MusicUtilsTest, ChordTypeNames)
{
    // A minor chord is its major number plus 12, so A is 10 and Am is 22. Numbers outside 1 to 24
    // give an empty string, not a null pointer, which EXPECT_STREQ would tell apart.
    const std::pair<int, const char*> cases[] = {
        {0, ""},  {1, "C"},    {2, "C#"},  {12, "B"}, {13, "Cm"},
        {22, "Am"}, {24, "Bm"}, {25, ""},   {-1, ""},  {1000, ""},
    };
    for (const auto& [chord, expected] : cases)
        EXPECT_STREQ(GetChordTypeName(chord), expected) << chord;
}

TEST(MusicUtilsTest, TrackCaptions)
{
    struct Case {
        int index, kind;
        const char* name;
        const char* expected;
    };
    // The MIDI, drum and TAB string tracks here get the "Tr" prefix with their number, and the
    // MIDI and drum ones a numbered default when the name is empty. The memo, tone and TAB tracks
    // show the bare name, even if that leaves the caption empty.
    const Case cases[] = {
        {3, TK_MIDI, "", "Tr3:音轨 3"},
        {12, TK_DRUM, "", "Tr12:音轨 12"},
        {3, TK_MIDI, "Piano", "Tr3:Piano"},
        {6, TK_TAB_STRING, "E", "Tr6:E"},
        {3, TK_MEMO, "备注", "备注"},
        {3, TK_TONE, "", ""},
        {1, TK_TAB, "tab", "tab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTrackCaption(c.index, c.kind, c.name).str(), c.expected)
            << c.index << " " << c.kind;
}

TEST(MusicUtilsTest, LyricEventsAreMetaType5)
{
    const CMidiEvent lyric = Meta(META_LYRIC);
    const CMidiEvent text = Meta(1);
    // This note has META_LYRIC as its key in A, so it is told from a lyric only by its kind.
    const CMidiEvent note(0, 0, 0, MEK_NOTE, META_LYRIC, 100, 0, 1);
    const CTempoEvent tempo(500000, 0);
    EXPECT_TRUE(IsLyricEvent(&lyric));
    EXPECT_FALSE(IsLyricEvent(&text));
    EXPECT_FALSE(IsLyricEvent(&note));
    EXPECT_FALSE(IsLyricEvent(&tempo));
    EXPECT_FALSE(IsLyricEvent(nullptr));
}

TEST(MusicUtilsTest, ChordNameChecks)
{
    // Root and bass are compared as spellings without regard to case, not as pitches: d/D is
    // refused, while D#/Eb passes although both sides are the same key. The word "on" follows the
    // same rule, so "C on C" fails too.
    const std::pair<const char*, bool> cases[] = {
        // Roots alone and with accidentals, in either case.
        {"D", true}, {"d", true}, {"F#", true}, {"Bb", true}, {"H", false}, {"", false},
        {"#", false}, {"Dx", false},
        // Qualities: exact and case-sensitive.
        {"d#m7", true}, {"Bb7sus4", true}, {"Cm7b5", true}, {"EbmM7", true}, {"Gaug7", true},
        {"Fadd9", true}, {"Amadd9", true}, {"Cdim", true}, {"C6", true}, {"CM7", true},
        {"Dmaj7", false}, {"Cmm7", false}, {"CM", false}, {"CSUS4", false}, {"C7 ", false},
        // Bass notes.
        {"Am/G", true}, {"D/F#", true}, {"C/e", true}, {"D#/Eb", true}, {"Bb/B", true},
        {"D/D", false}, {"d/D", false}, {"Db/Db", false}, {"D/Fm", false}, {"D/", false},
        {"D/H", false}, {"/G", false}, {"Cm7/", false},
        // After the bass's accidental nothing is looked at; after a bare bass letter nothing may
        // follow.
        {"D/F#m", true}, {"G/Bb7", true}, {"G/B7", false},
        // The word "on" for the slash, in any case, spaced or not.
        {"D On F#", true}, {"Cm on G", true}, {"C ON E", true}, {"C oNE", true},
        {"ConE", true}, {"Am7 onG", true}, {"C on C", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsValidChordName(text), expected) << '"' << text << '"';
}

TEST(MusicUtilsTest, SlashNormalizingReplacesTheFirstSpellingFound)
{
    struct Case {
        const char* text;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"D On F#", "D/F#", 1},
        // Spaced spellings go first, so the spaces go with the word.
        {"C on G on E", "C/G/E", 2},
        {"Con E", "C/E", 1},
        // Only the first spelling found is replaced.
        {"C on GOnE", "C/GOnE", 1},
        {"Am7", "Am7", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        // The text is changed in place and the return value counts the replacements, so each case
        // works on its own CString and checks both.
        EXPECT_EQ(NormalizeChordSlash(text), c.count) << c.text;
        EXPECT_EQ(text.str(), c.expected) << c.text;
    }
}

class ChordJudgeTest : public ::testing::Test {
protected:
    void Add(int tick, int kind, int key) { m_list.Add(Event(tick, kind, key, 100)); }
    int Judge() const { return JudgeChord(m_list.begin(), m_list.end()); }
    // Up to four candidates come back in one int, one chord number per byte with the best in the
    // lowest. Masking with 0xFF therefore leaves the best guess alone.
    static int Pack(int a, int b, int c, int d) { return a | b << 8 | c << 16 | d << 24; }
    CEventList m_list;
};

TEST_F(ChordJudgeTest, NoNotesGiveNoChord)
{
    EXPECT_EQ(Judge(), 0);
    // These events carry 60 and 64 in A just as notes would, so the result stays 0 only if the
    // kind is checked.
    Add(0, MEK_CONTROL_CHANGE, 60);
    Add(0, MEK_PROGRAM_CHANGE, 64);
    EXPECT_EQ(Judge(), 0);
}

TEST_F(ChordJudgeTest, MajorTriadFirstThenTheTriadsSharingTwoNotes)
{
    Add(0, MEK_NOTE, 60);
    Add(0, MEK_NOTE, 64);
    Add(0, MEK_NOTE, 67);
    // C (1) holds all three notes. Cm (13) shares C and G, Em (17) E and G, Am (22) C and E; with
    // two notes each, they follow in order of their numbers.
    EXPECT_EQ(Judge(), Pack(1, 13, 17, 22));
}

TEST_F(ChordJudgeTest, SingleNoteFillsTheLowestNumberedTriadsHoldingIt)
{
    Add(0, MEK_NOTE, 48);
    // Key 48 is a C, held by six triads: C, F, G#, Cm, Fm and Am. All tie at one note, so the four
    // lowest numbers fill the bytes and Fm (18) and Am (22) drop out.
    EXPECT_EQ(Judge(), Pack(1, 6, 9, 13));
}

TEST_F(ChordJudgeTest, EveryNoteCountsAndOctavesFold)
{
    // A minor over a bass that doubles the root in two octaves.
    Add(0, MEK_NOTE, 33);
    Add(0, MEK_NOTE, 45);
    Add(0, MEK_NOTE, 60);
    Add(0, MEK_NOTE, 76);
    Add(0, MEK_CONTROL_CHANGE, 67);
    // Modulo 12 the keys are A, A, C and E. Am holds all four, while F and A major reach only
    // three each with the doubled root counted twice.
    EXPECT_EQ(Judge() & 0xFF, 22);
}

TEST_F(ChordJudgeTest, OnlyTheGivenRangeCounts)
{
    Add(0, MEK_NOTE, 60);
    Add(480, MEK_NOTE, 61);
    // lower_bound(480) is the first event at tick 480 and the range ends before it, so the C# is
    // left out and the result equals that of a single C.
    EXPECT_EQ(JudgeChord(m_list.begin(), m_list.lower_bound(480)), Pack(1, 6, 9, 13));
    EXPECT_EQ(JudgeChord(m_list.end(), m_list.end()), 0);
}

class ChordInputTest : public SongFixture {
protected:
    void SetUp() override
    {
        SongFixture::SetUp();
        // Port and channel differ from the 0 that the event helpers use, so the tests can see that
        // new events take them from the track.
        m_track.SetPort(1);
        m_track.SetChannel(5);
    }
    CMidiTrack m_track;
    CEventList m_list;
};

TEST_F(ChordInputTest, TriadVoicings)
{
    // The root is 60 + (chord - 1) % 12, but from A upwards it drops an octave: chord 9 starts at
    // 68, chord 10 at 57 instead of 69. Minor chords follow the same rule, so 22 also starts at
    // 57.
    const std::pair<int, std::vector<int>> cases[] = {
        {1, {60, 64, 67}},  {9, {68, 72, 75}},  {10, {57, 61, 64}}, {12, {59, 63, 66}},
        {13, {60, 63, 67}}, {22, {57, 60, 64}}, {24, {59, 62, 66}},
    };
    for (const auto& [chord, keys] : cases) {
        // The list is shared by all cases and MakeChordNotes adds to it, so without this the keys
        // of earlier chords would be compared too.
        m_list.RemoveAll();
        EXPECT_EQ(MakeChordNotes(m_list, chord, &m_track, 960, 480), 3) << chord;
        EXPECT_EQ(Keys(m_list), keys) << chord;
    }
}

TEST_F(ChordInputTest, NotesTakeTheTrackAndTheGivenPlace)
{
    MakeChordNotes(m_list, 5, &m_track, 960, 480);
    ASSERT_EQ(m_list.size(), 3u);
    for (const auto& entry : m_list) {
        const auto* note = static_cast<const CMidiEvent*>(entry.second);
        EXPECT_EQ(entry.first, 960);
        EXPECT_EQ(note->GetTick(), 960);
        EXPECT_EQ(note->GetLength(), 480);
        EXPECT_EQ(note->GetKind(), MEK_NOTE);
        EXPECT_EQ(note->GetB(), 100);
        EXPECT_EQ(note->GetPort(), 1);
        EXPECT_EQ(note->GetChannel(), 5);
        EXPECT_EQ(note->GetRefCount(), 1);
    }
}

TEST_F(ChordInputTest, LongNotesAreSplitIntoTiedPieces)
{
    // A piece is at most 1920 ticks long, so 4000 splits into 1920, 1920 and 160. Three pieces for
    // each of three notes make 9 events.
    EXPECT_EQ(MakeChordNotes(m_list, 1, &m_track, 0, 4000), 9);
    // A multiset keeps the three equal ticks of each chord piece, where a set would fold them into
    // one.
    std::multiset<int> ticks;
    for (const auto& entry : m_list) {
        const auto* note = static_cast<const CMidiEvent*>(entry.second);
        ticks.insert(entry.first);
        EXPECT_TRUE(note->IsTied());
        EXPECT_LE(note->GetLength(), 1920);
    }
    EXPECT_EQ(ticks, (std::multiset<int>{0, 0, 0, 1920, 1920, 1920, 3840, 3840, 3840}));
}

TEST_F(ChordInputTest, NothingForNoChordNoTrackOrNoLength)
{
    EXPECT_EQ(MakeChordNotes(m_list, 0, &m_track, 0, 480), 0);
    EXPECT_EQ(MakeChordNotes(m_list, 25, &m_track, 0, 480), 0);
    EXPECT_EQ(MakeChordNotes(m_list, -1, &m_track, 0, 480), 0);
    EXPECT_EQ(MakeChordNotes(m_list, 1, nullptr, 0, 480), 0);
    EXPECT_EQ(MakeChordNotes(m_list, 1, &m_track, 0, 0), 0);
    EXPECT_TRUE(m_list.empty());
}

TEST_F(ChordInputTest, MetaTextEventCarriesTheText)
{
    CMidiEvent* event = AddMetaTextEvent(m_list, &m_track, 1920, "Am7/G");
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(m_list.size(), 1u);
    EXPECT_EQ(m_list.begin()->first, 1920);
    EXPECT_EQ(event->GetKind(), MEK_META);
    EXPECT_EQ(event->GetA(), 1);
    EXPECT_EQ(event->GetPort(), 1);
    EXPECT_EQ(event->GetChannel(), 5);
    // The text is read by pointer and length because the event counts its data bytes; the check
    // does not rely on a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(event->GetData()),
                          size_t(event->GetDataLength())),
              "Am7/G");
    EXPECT_EQ(AddMetaTextEvent(m_list, nullptr, 0, "C"), nullptr);
    EXPECT_EQ(m_list.size(), 1u);
}

TEST_F(ChordInputTest, RemoveTrackEventsTakesOnlyThatTrack)
{
    for (int i = 0; i < 6; ++i) {
        CMidiEvent* note = Note(i * 10);
        // Owners 2 and 9 alternate, so the removal has to step over events it keeps between those
        // it takes.
        note->SetOwnerId(i % 2 ? 9 : 2);
        m_list.Add(note);
    }
    EXPECT_EQ(RemoveTrackEvents(m_list, 9), 3);
    ASSERT_EQ(m_list.size(), 3u);
    for (const auto& entry : m_list)
        EXPECT_EQ(entry.second->GetOwnerId(), 2);
    EXPECT_EQ(RemoveTrackEvents(m_list, 9), 0);
}

TEST(BendRangeTest, Recognition)
{
    struct Case {
        const char* what;
        CMidiEvent event;
        int expected;  // semitones, -1 when not a sensitivity message
    };
    const Case cases[] = {
        {"12 semitones", Rpn(0, 12 * 256 + 6), 12},
        {"0 semitones", Rpn(0, 6), 0},
        {"above 24 reads as 24", Rpn(0, 30 * 256 + 6), 24},
        {"data entry LSB", Rpn(0, 12 * 256 + 38), -1},
        {"another parameter", Rpn(1, 12 * 256 + 6), -1},
        {"parameter 0/1", Rpn(0x0001, 2 * 256 + 6), -1},
        {"an NRPN", CMidiEvent(0, 0, 0, MEK_NRPN, 0, 2 * 256 + 6, 0, 0), -1},
        {"a controller", CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 6, 2, 0, 0), -1},
    };
    for (const Case& c : cases) {
        // No message yields -99, so a call that answers true without writing the output fails the
        // check below.
        int semitones = -99;
        EXPECT_EQ(GetBendRange(&c.event, &semitones), c.expected >= 0) << c.what;
        if (c.expected >= 0) {
            EXPECT_EQ(semitones, c.expected) << c.what;
        }
        EXPECT_EQ(GetBendRangeValue(&c.event), c.expected) << c.what;
        // The output pointer is optional; with null the call only answers whether the message sets
        // the bend range.
        EXPECT_EQ(GetBendRange(&c.event, nullptr), c.expected >= 0) << c.what;
    }
    EXPECT_EQ(GetBendRangeValue(nullptr), -1);
    EXPECT_FALSE(GetBendRange(nullptr, nullptr));
}

TEST(BendRangeTest, WritingKeepsTheValueInBounds)
{
    EXPECT_EQ(MakeBendRangeData(2), 2 * 256 + 6);
    EXPECT_EQ(MakeBendRangeData(24), 24 * 256 + 6);
    // Values are clamped to 0 to 24 before packing: -3 becomes 0 * 256 + 6 = 6, and 200 becomes 24
    // * 256 + 6.
    EXPECT_EQ(MakeBendRangeData(-3), 6);
    EXPECT_EQ(MakeBendRangeData(200), 24 * 256 + 6);
    EXPECT_EQ(ClampBendRange(-1), 0);
    EXPECT_EQ(ClampBendRange(25), 24);
    EXPECT_EQ(ClampBendRange(7), 7);

    CMidiEvent range = Rpn(0, 2 * 256 + 6);
    SetBendRange(&range, 12);
    EXPECT_EQ(range.GetB(), 12 * 256 + 6);
    SetBendRange(&range, 99);
    EXPECT_EQ(GetBendRangeValue(&range), 24);

    // Parameter 1 is not the bend range, so SetBendRange must leave its data as it was.
    CMidiEvent other = Rpn(1, 2 * 256 + 6);
    SetBendRange(&other, 12);
    EXPECT_EQ(other.GetB(), 2 * 256 + 6);
    SetBendRange(nullptr, 12);
}

TEST(BendRangeTest, NewEvent)
{
    // The caller owns the new event. Its range goes through the same clamp, so -3 is stored as 0
    // semitones.
    std::unique_ptr<CMidiEvent> event(NewBendRangeEvent(960, -3));
    EXPECT_EQ(event->GetKind(), MEK_RPN);
    EXPECT_EQ(event->GetTick(), 960);
    EXPECT_EQ(event->GetPort(), 0);
    EXPECT_EQ(event->GetChannel(), 0);
    EXPECT_EQ(event->GetA(), 0);
    EXPECT_EQ(GetBendRangeValue(event.get()), 0);
    event.reset(NewBendRangeEvent(0, 12));
    EXPECT_EQ(GetBendRangeValue(event.get()), 12);
}

class BankSelectTest : public SongFixture {
protected:
    void SetUp() override
    {
        SongFixture::SetUp();
        // One part covers ticks 0 to 7679; 7680 is the first tick outside it.
        m_part = AddPart(m_track, 0, 1920 * 4);
    }
    // Files the event in the part and hands back the pointer, so that tests can compare the very
    // event found and not just its value.
    CMidiEvent* Add(int tick, int kind, int a, int b = 0)
    {
        CMidiEvent* event = Event(tick, kind, a, b);
        m_part->GetEvents().Add(event);
        return event;
    }
    bool Find(const CMusicEvent* event)
    {
        // All four outputs start with values no search should return, so a test that expects 0 or
        // null proves that the call wrote them. The pointer made from 1 is only compared, never
        // followed.
        m_msb = m_lsb = -1;
        m_msbEvent = m_lsbEvent = reinterpret_cast<CMidiEvent*>(1);
        return FindBankSelect(&m_track, event, m_msb, m_lsb, &m_lsbEvent, &m_msbEvent);
    }
    bool FindAt(int tick)
    {
        m_msb = m_lsb = -1;
        m_msbEvent = m_lsbEvent = reinterpret_cast<CMidiEvent*>(1);
        return FindBankSelectAtTick(&m_track, tick, m_msb, m_lsb, &m_lsbEvent, &m_msbEvent);
    }
    CMidiTrack m_track;
    CPart* m_part = nullptr;
    int m_msb = -1, m_lsb = -1;
    CMidiEvent* m_msbEvent = nullptr;
    CMidiEvent* m_lsbEvent = nullptr;
};

TEST_F(BankSelectTest, FindsTheBankBeforeAProgramChange)
{
    CMidiEvent* msb = Add(0, MEK_CONTROL_CHANGE, 0, 1);
    CMidiEvent* lsb = Add(0, MEK_CONTROL_CHANGE, 32, 2);
    // A note between the bank select and the program change must not end the search.
    Add(0, MEK_NOTE, 60, 100);
    CMidiEvent* program = Add(0, MEK_PROGRAM_CHANGE, 5);
    EXPECT_TRUE(Find(program));
    EXPECT_EQ(m_msb, 1);
    EXPECT_EQ(m_lsb, 2);
    EXPECT_EQ(m_msbEvent, msb);
    EXPECT_EQ(m_lsbEvent, lsb);
}

TEST_F(BankSelectTest, ABankValueOf0AnswersFalseButIsStillGiven)
{
    CMidiEvent* msb = Add(0, MEK_CONTROL_CHANGE, 0, 0);
    Add(0, MEK_CONTROL_CHANGE, 32, 2);
    CMidiEvent* program = Add(0, MEK_PROGRAM_CHANGE, 5);
    // The answer does not say whether an event was found: the MSB event is there, but its value 0
    // makes the answer false. The event pointer tells this case from a missing MSB, which also
    // gives 0.
    EXPECT_FALSE(Find(program));
    EXPECT_EQ(m_msb, 0);
    EXPECT_EQ(m_lsb, 2);
    EXPECT_EQ(m_msbEvent, msb);
}

TEST_F(BankSelectTest, TheLatestOfEachControllerCountsInWhateverOrderSent)
{
    // This older bank, 7 and 8, must lose to the one at 480, although a program change has already
    // used it.
    Add(0, MEK_CONTROL_CHANGE, 0, 7);
    Add(0, MEK_CONTROL_CHANGE, 32, 8);
    Add(0, MEK_PROGRAM_CHANGE, 1);
    // The LSB sent before the MSB: the MSB right before the program change still counts.
    CMidiEvent* lsb = Add(480, MEK_CONTROL_CHANGE, 32, 3);
    CMidiEvent* msb = Add(480, MEK_CONTROL_CHANGE, 0, 4);
    // Controller 7 is not a bank select and has to be passed over on the way back.
    Add(480, MEK_CONTROL_CHANGE, 7, 100);
    CMidiEvent* program = Add(960, MEK_PROGRAM_CHANGE, 2);
    EXPECT_TRUE(Find(program));
    EXPECT_EQ(m_msb, 4);
    EXPECT_EQ(m_lsb, 3);
    EXPECT_EQ(m_msbEvent, msb);
    EXPECT_EQ(m_lsbEvent, lsb);
}

TEST_F(BankSelectTest, OnlyOneControllerFound)
{
    Add(0, MEK_CONTROL_CHANGE, 32, 3);
    CMidiEvent* program = Add(480, MEK_PROGRAM_CHANGE, 2);
    EXPECT_FALSE(Find(program));
    EXPECT_EQ(m_msb, 0);
    EXPECT_EQ(m_lsb, 3);
    EXPECT_EQ(m_msbEvent, nullptr);
}

TEST_F(BankSelectTest, EventFirstInItsPartAnswersTrueWithNothingFound)
{
    CMidiEvent* program = Add(0, MEK_PROGRAM_CHANGE, 5);
    // This bank select comes after the program change and must not be picked up.
    Add(480, MEK_CONTROL_CHANGE, 0, 1);
    EXPECT_TRUE(Find(program));
    EXPECT_EQ(m_msb, 0);
    EXPECT_EQ(m_lsb, 0);
    EXPECT_EQ(m_msbEvent, nullptr);
    EXPECT_EQ(m_lsbEvent, nullptr);
}

TEST_F(BankSelectTest, EventOutsideThePartsOrNotInItsPart)
{
    Add(0, MEK_CONTROL_CHANGE, 0, 1);
    Add(0, MEK_CONTROL_CHANGE, 32, 1);
    // Tick 480 lies inside the part, but the event was never added to it, so there is no place to
    // search back from and the bank at tick 0 is not reported.
    std::unique_ptr<CMidiEvent> stray(Event(480, MEK_PROGRAM_CHANGE, 5));
    EXPECT_FALSE(Find(stray.get()));
    EXPECT_EQ(m_msbEvent, nullptr);
    // The part's end is exclusive, so an event exactly at 1920 * 4 belongs to no part.
    std::unique_ptr<CMidiEvent> beyond(Event(1920 * 4, MEK_PROGRAM_CHANGE, 5));
    EXPECT_FALSE(Find(beyond.get()));
    EXPECT_FALSE(Find(nullptr));
    int msb = 0, lsb = 0;
    EXPECT_FALSE(FindBankSelect(nullptr, stray.get(), msb, lsb, nullptr, nullptr));
}

TEST_F(BankSelectTest, FromATickTheEventThereCounts)
{
    Add(0, MEK_CONTROL_CHANGE, 0, 1);
    Add(0, MEK_CONTROL_CHANGE, 32, 2);
    Add(480, MEK_CONTROL_CHANGE, 0, 5);
    Add(480, MEK_CONTROL_CHANGE, 32, 6);
    EXPECT_TRUE(FindAt(0));
    EXPECT_EQ(m_msb, 1);
    EXPECT_EQ(m_lsb, 2);
    // One tick before the second bank the first still holds; at 480 itself the new one counts,
    // unlike a search from an event, which looks only at what precedes it.
    EXPECT_TRUE(FindAt(479));
    EXPECT_EQ(m_msb, 1);
    EXPECT_TRUE(FindAt(480));
    EXPECT_EQ(m_msb, 5);
    EXPECT_EQ(m_lsb, 6);
    // Outside every part.
    EXPECT_FALSE(FindAt(1920 * 4));
    EXPECT_EQ(m_msb, 0);
    EXPECT_EQ(m_msbEvent, nullptr);
}

TEST_F(BankSelectTest, FromATickBeforeEveryEventAnswersTrueWithNothingFound)
{
    Add(480, MEK_CONTROL_CHANGE, 0, 5);
    Add(480, MEK_CONTROL_CHANGE, 32, 6);
    // Tick 100 is inside the part but ahead of its first event, which gives the same answer as an
    // event that is first in its part.
    EXPECT_TRUE(FindAt(100));
    EXPECT_EQ(m_msb, 0);
    EXPECT_EQ(m_lsb, 0);
    EXPECT_EQ(m_lsbEvent, nullptr);
}

}  // namespace
