// The event page inserting single events into the current track of a real document: the types
// each track kind offers, values written back limited, one undo step per insert with the new
// event selected, the time signature taking the measure only.
#include "PaletteFixture.h"

#include "CBeatEvent.h"
#include "CBeatTrack.h"
#include "CComboBox.h"
#include "CKivCmdStack.h"
#include "CTempoEvent.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"

#include <climits>
#include <string>

namespace {

using E = CPaletteEventInputPage;

class PaletteEventPage : public PaletteFixture {
protected:
    void Show(int trackId)
    {
        // The palette window has to exist before a track is chosen for it. Of the ids used here, 0
        // is a MIDI track, -1 the tempo, -3 the beat, -4 the volume and -7 the chord names.
        Open(3);
        Palette().SetCurrentTrack(trackId);
    }
    void Type(UINT edit, const char* text) { Events().SetDlgItemText(int(edit), text); }
    void Type(UINT edit, int value) { Type(edit, std::to_string(value).c_str()); }
    CString Field(UINT edit) { return Events().GetDlgItemText(int(edit)); }
    void ChooseType(int type)
    {
        auto* types = static_cast<CComboBox*>(Events().GetDlgItem(E::IDC_TYPE));
        types->SetCurSel(type);
        // Setting the selection from code raises no CBN_SELCHANGE in Win32, so the page is sent
        // the message the list would send after a user's choice. Without it the page would not
        // hear of the new type.
        Events().SendMessage(WM_COMMAND, MAKELONG(E::IDC_TYPE, CBN_SELCHANGE), LPARAM(types->m_hWnd));
    }
    // Insert; answers the events the track gained (the tempo, beat and volume tracks included).
    std::vector<CMusicEvent*> Insert(int trackId)
    {
        // Events are told apart by address: whatever is in the track after the click and was not
        // there before counts as inserted. A refused insert gives an empty list.
        const std::vector<CMusicEvent*> before = EventsOf(trackId);
        ClickItem(Events(), E::IDC_INSERT);
        std::vector<CMusicEvent*> added;
        for (CMusicEvent* event : EventsOf(trackId))
            if (std::find(before.begin(), before.end(), event) == before.end())
                added.push_back(event);
        return added;
    }
    std::vector<CMusicEvent*> EventsOf(int trackId)
    {
        CEventList list(true);
        CTrack* track = m_doc->GetTrack(trackId);
        // The beat track is collected by its own method, the other tracks through the song. Both
        // are asked for ticks 0 to INT_MAX, so the whole track is compared.
        if (trackId == -3)
            static_cast<CBeatTrack*>(track)->CollectEventsIn(list, {0, INT_MAX});
        else
            Song().CollectTrackRange(static_cast<CMusicTrack*>(track), 0, INT_MAX, list);
        std::vector<CMusicEvent*> events;
        for (const auto& entry : list)
            events.push_back(entry.second);
        return events;
    }
};

TEST_F(PaletteEventPage, TheTypesFollowTheCurrentTrack)
{
    Show(0);
    auto* types = static_cast<CComboBox*>(Events().GetDlgItem(E::IDC_TYPE));
    EXPECT_EQ(types->GetCount(), 12);
    EXPECT_EQ(types->GetLBText(types->GetCurSel()), CString("Note"));
    EXPECT_TRUE(Events().GetDlgItem(E::IDC_KEY)->IsWindowVisible());
    EXPECT_EQ(Field(E::IDC_INFO), CString(" 4分音符")) << "the gate time's value";
    struct Case {
        int trackId;
        int mode;
        const char* type;
        UINT group;
    } cases[] = {
        {-1, E::MODE_TEMPO, "Tempo", E::IDC_TEMPO},
        {-3, E::MODE_BEAT, "Beat", E::IDC_NUMERATOR},
        {-4, E::MODE_VOLUME, "MasterVolume", E::IDC_VOLUME},
    };
    for (const Case& c : cases) {
        // The palette stays open across the cases, so the same list control must be emptied and
        // filled anew for each kind of track.
        Palette().SetCurrentTrack(c.trackId);
        EXPECT_EQ(Events().GetMode(), c.mode) << c.type;
        ASSERT_EQ(types->GetCount(), 1) << c.type;
        EXPECT_EQ(types->GetLBText(0), CString(c.type));
        EXPECT_TRUE(Events().GetDlgItem(int(c.group))->IsWindowVisible()) << c.type;
        EXPECT_FALSE(Events().GetDlgItem(E::IDC_KEY)->IsWindowVisible()) << c.type;
        EXPECT_FALSE(Enabled(Events(), E::IDC_GT)) << c.type;
        EXPECT_EQ(Field(E::IDC_VALUE), CString()) << c.type;
        EXPECT_EQ(Enabled(Events(), E::IDC_BEAT), c.mode != E::MODE_BEAT) << c.type;
    }
    Palette().SetCurrentTrack(-7);  // the chord names take nothing from here
    EXPECT_EQ(types->GetCount(), 0);
    EXPECT_FALSE(Enabled(Events(), E::IDC_INSERT));
}

// The page's window is built anew each time the palette shows; it keeps the MIDI track's mode
// from its last life while its fields are made.
TEST_F(PaletteEventPage, ShownAgainOnAMidiTrackThePageIsBuiltAndStillInserts)
{
    Show(0);
    Palette().DestroyWindow();
    Show(0);
    auto* types = static_cast<CComboBox*>(Events().GetDlgItem(E::IDC_TYPE));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->GetLBText(types->GetCurSel()), CString("Note"));
    EXPECT_EQ(Insert(0).size(), 1u);
}

TEST_F(PaletteEventPage, APositionOutsideItsFieldIsWrittenBackAndNothingIsInsertedUntilInsertAgain)
{
    Show(0);
    // The measure is held between 1 and 999, the tick goes up to 959 and the beat up to 24. Text
    // that is no number, such as "ab", turns into the upper limit 999, not into 1.
    struct Case {
        UINT edit;
        const char* typed;
        const char* shown;
    } cases[] = {
        {E::IDC_MEASURE, "1000", "999"},
        {E::IDC_MEASURE, "0", "1"},
        {E::IDC_MEASURE, "ab", "999"},
        {E::IDC_TICK, "960", "959"},
        {E::IDC_BEAT, "25", "24"},
    };
    for (const Case& c : cases) {
        Type(c.edit, c.typed);
        const int steps = Steps();
        EXPECT_TRUE(Insert(0).empty()) << c.typed;
        EXPECT_EQ(Steps(), steps) << c.typed;
        EXPECT_EQ(Field(c.edit), CString(c.shown)) << c.typed;
        // Back to measure 1, beat 1, tick 0, so that a value corrected in one case plays no part
        // in the next.
        for (UINT edit : {UINT(E::IDC_MEASURE), UINT(E::IDC_BEAT), UINT(E::IDC_TICK)})
            Type(edit, edit == E::IDC_TICK ? "0" : "1");
    }
    // The first Insert merely turns 1000 into 999. The second finds a valid field and inserts at
    // the start of measure 999, which is 998 measures of 1920 ticks after the song's start.
    Type(E::IDC_MEASURE, "1000");
    Insert(0);
    const std::vector<CMusicEvent*> added = Insert(0);
    ASSERT_EQ(added.size(), 1u) << "the second Insert takes the corrected field";
    EXPECT_EQ(added[0]->GetTick(), 998 * 1920);
}

TEST_F(PaletteEventPage, EveryInsertIsOneStepWithTheNewEventSelected)
{
    Show(0);
    Type(E::IDC_MEASURE, 2);
    Type(E::IDC_BEAT, 3);
    Type(E::IDC_TICK, 120);
    Type(E::IDC_KEY, 64);
    Type(E::IDC_GT, 240);
    const std::vector<BYTE> before = BytesWithoutSelection();
    const int steps = Steps();
    const std::vector<CMusicEvent*> added = Insert(0);
    ASSERT_EQ(added.size(), 1u);
    auto* note = static_cast<CMidiEvent*>(added[0]);
    // Measure 2 starts at 1920, beat 3 lies two quarters of 480 further on, and the typed 120 is
    // added: tick 3000.
    EXPECT_EQ(note->GetTick(), 1920 + 2 * 480 + 120);
    EXPECT_EQ(note->GetKind(), MEK_NOTE);
    EXPECT_EQ(note->GetA(), 64);
    EXPECT_EQ(note->GetB(), 100);
    EXPECT_EQ(note->GetLength(), 240);
    // The new note is examined before ExpectOneStep, whose undo and redo can put another object in
    // its place.
    EXPECT_TRUE(note->IsSelected());
    ExpectOneStep(before, steps);
}

TEST_F(PaletteEventPage, TheValuesOfTheMidiTypes)
{
    Show(0);
    // A value out of range is refused, not inserted in limited form: pitch bend 9000 turns into
    // 8191 in the field and the track gains nothing. A value in range, such as -100, goes into the
    // event and leaves the text alone. A note's velocity starts at 1, as a MIDI note-on with
    // velocity 0 ends the note.
    struct Case {
        const char* name;
        int type;
        const char* typed;
        int kind;  // 0: nothing inserted
        int a;
        int b;
        const char* shown;
    } cases[] = {
        {"PB range 12", E::TYPE_PB_RANGE, "12", MEK_RPN, 0, 3078, "12"},
        {"pitch bend 9000", E::TYPE_PITCH_BEND, "9000", 0, 0, 0, "8191"},
        {"pitch bend -9000", E::TYPE_PITCH_BEND, "-9000", 0, 0, 0, "-8192"},
        {"pitch bend -100", E::TYPE_PITCH_BEND, "-100", MEK_PITCH_BEND, -100, 0, "-100"},
        {"panpot 20", E::TYPE_PANPOT, "20", MEK_CONTROL_CHANGE, 10, 20, "20"},
        {"program 5", E::TYPE_PROGRAM, "5", MEK_PROGRAM_CHANGE, 5, 0, "5"},
        {"velocity 0", E::TYPE_NOTE, "0", 0, 0, 0, "1"},
        {"expression 200", E::TYPE_EXPRESSION, "200", 0, 0, 0, "127"},
    };
    // Eight cases ten ticks apart reach tick 70, well under the field's limit of 959, so no case
    // is refused because of its place.
    int tick = 0;
    for (const Case& c : cases) {
        ChooseType(c.type);
        Type(E::IDC_TICK, tick);  // a place of its own
        tick += 10;
        Type(E::IDC_VALUE, c.typed);
        const std::vector<CMusicEvent*> added = Insert(0);
        EXPECT_EQ(Field(E::IDC_VALUE), CString(c.shown)) << c.name;
        if (!c.kind) {
            EXPECT_TRUE(added.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(added.size(), 1u) << c.name;
        auto* event = static_cast<CMidiEvent*>(added[0]);
        EXPECT_EQ(event->GetKind(), c.kind) << c.name;
        EXPECT_EQ(event->GetA(), c.a) << c.name;
        EXPECT_EQ(event->GetB(), c.b) << c.name;
    }
}

TEST_F(PaletteEventPage, TempoAndMasterVolumeAreInsertedLimited)
{
    // Unlike the MIDI values, a tempo or volume out of range is limited and inserted by the same
    // click. The tempo is kept as 60000000 divided by the quarters a minute: 300 gives 200000, 20
    // gives 3000000 and 150 gives 400000.
    struct Case {
        int trackId;
        UINT edit;
        const char* typed;
        const char* shown;
        int value;  // microseconds a quarter, or the volume
    } cases[] = {
        {-1, E::IDC_TEMPO, "400", "300", 200000},
        {-1, E::IDC_TEMPO, "10", "20", 3000000},
        {-1, E::IDC_TEMPO, "150", "150", 400000},
        {-4, E::IDC_VOLUME, "300", "127", 127},
    };
    int measure = 2;
    for (const Case& c : cases) {
        Show(c.trackId);
        // Worked out before the next line counts the measure up: measure 2 gives 1920. Each case
        // has a measure to itself, because the events of earlier cases stay in the song.
        const int tick = (measure - 1) * 1920;
        Type(E::IDC_MEASURE, measure++);
        Type(c.edit, c.typed);
        const std::size_t count = EventsOf(c.trackId).size();
        ClickItem(Events(), E::IDC_INSERT);
        EXPECT_EQ(Field(c.edit), CString(c.shown)) << c.typed;
        EXPECT_EQ(EventsOf(c.trackId).size(), count + 1) << c.typed;
        if (c.trackId == -1) {
            EXPECT_EQ(GetSongTempo(tick), c.value) << c.typed;
        } else {
            CEventList list(true);
            // A range of one tick finds just what lies at the measure's start, so the size check
            // also proves the position.
            Song().CollectTrackRange(Song().GetVolumeTrack(), tick, tick, list);
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(static_cast<CVolumeEvent*>(list.begin()->second)->GetVolume(), c.value) << c.typed;
        }
        Palette().DestroyWindow();
    }
}

TEST_F(PaletteEventPage, ATimeSignatureTakesTheMeasureOnly)
{
    Show(-3);
    EXPECT_FALSE(Enabled(Events(), E::IDC_BEAT));
    EXPECT_FALSE(Enabled(Events(), E::IDC_TICK));
    Type(E::IDC_MEASURE, 3);
    static_cast<CComboBox*>(Events().GetDlgItem(E::IDC_NUMERATOR))->SelectString(-1, "3");
    static_cast<CComboBox*>(Events().GetDlgItem(E::IDC_DENOMINATOR))->SelectString(-1, "8");
    const int steps = Steps();
    const std::vector<CMusicEvent*> added = Insert(-3);
    ASSERT_EQ(added.size(), 1u);
    auto* beat = static_cast<CBeatEvent*>(added[0]);
    // Measure 3 starts after two measures of 1920 ticks, at 3840; the disabled beat and tick
    // fields add nothing.
    EXPECT_EQ(beat->GetTick(), 2 * 1920);
    EXPECT_EQ(beat->GetNumerator(), 3);
    EXPECT_EQ(beat->GetDenominator(), 8);
    EXPECT_EQ(Steps(), steps + 1);
}

}  // namespace
