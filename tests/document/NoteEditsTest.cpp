// The edits the editors ask of the document in the user's terms: writing, moving, lengthening and
// erasing notes, a run of arrow-key moves, and moving a tone. Each is one undo step that takes
// the stored rests it covers and the notes it lands on, refuses bar 999 with message 408, and
// tells the views.
#include <functional>
#include <memory>
#include <vector>

#include "CBeatMap.h"
#include "CNoteKeyMove.h"
#include "EEditorKind.h"
#include "PrimitiveFixture.h"

namespace {

using Outcome = CKivDoc::EEditOutcome;

class NoteEditsTest : public PrimitiveFixture {
protected:
    void SetUp() override
    {
        PrimitiveFixture::SetUp();
        m_doc->SetModifiedFlag(FALSE);
        m_view.updates.clear();
    }
    // A stored rest of the track (the staff's from-the-left input keeps them).
    CMidiEvent* AddRest(int tick, int length) { return Put(Track(0), NewEvent(Track(0), tick, MEK_REST, 0, length)); }
    Events RestsOf(int trackIndex) { return EventsOf(Track(trackIndex), MEK_REST); }
    // The edit as Recorded runs it, with its outcome kept.
    std::function<BOOL()> Run(Outcome& outcome, const std::function<Outcome()>& edit)
    {
        return [&outcome, edit] {
            outcome = edit();
            return outcome == Outcome::Done || outcome == Outcome::Animated;
        };
    }
    static int BarTick(int bar) { return CBeatMap::GetGlobal()->MeasureToTick(bar, 0, 0); }
};

// The pencil's note lands on its own key even while the piano roll aims the add primitive at its
// caret key, and the stored rest under it goes in the same step.
TEST_F(NoteEditsTest, AddedNotesLandOnTheirKeysAndTakeTheRestsUnderThem)
{
    m_frame.editorKind = EDITOR_PIANO_ROLL;
    m_frame.pianoCaretKey = 50;
    AddRest(kBar, 480);
    AddRest(2 * kBar, 480);
    CEventList notes;
    notes.Add(NewNote(Track(0), kBar, 64, 480));
    EXPECT_TRUE(Recorded(1, [&] { return m_doc->AddNotes(notes, Track(0)); }));
    EXPECT_EQ(NotesOf(0), (Events{{kBar, 64, 480}}));
    EXPECT_EQ(RestsOf(0), (Events{{2 * kBar, 0, 480}})) << "only the rest the note covers";
    EXPECT_TRUE(m_doc->IsModified());
    const auto hints = EditHints();
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back().code, KIVHINT_EVENTS);
}

// A note written where it would end past bar 999 is refused with the stored rests it would
// have taken: the song, the history and the modified mark stay as they were.
TEST_F(NoteEditsTest, ANoteRefusedAtBar999LeavesTheRestsUnderIt)
{
    const int lastBeat = BarTick(998) + 3 * 480;
    AddRest(lastBeat, 480);
    CEventList notes;
    notes.Add(NewNote(Track(0), lastBeat, 64, 960));
    Refused([&] { return m_doc->AddNotes(notes, Track(0)); });
    EXPECT_EQ(RestsOf(0), (Events{{lastBeat, 0, 480}}));
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_TRUE(BarLimitShown(MB_ICONHAND));
}

TEST_F(NoteEditsTest, MovesGoWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        int tick, key;       // where the held note goes (it starts at 0, key 60)
        Outcome outcome;
        int steps;
        Events notes;        // after the move (and the blinking)
        bool message;
    };
    const int late = BarTick(998) + 1900;  // its last tick would lie in bar 999
    const Case cases[] = {
        {"a plain move", kBar, 62, Outcome::Done, 1, {{kBar, 62, 480}, {3 * kBar, 62, 480}}, false},
        {"onto a note of its key", 3 * kBar, 62, Outcome::Animated, 1, {{3 * kBar, 62, 480}}, false},
        {"where it is", 0, 60, Outcome::Unchanged, 0, {{0, 60, 480}, {3 * kBar, 62, 480}}, false},
        {"into bar 999", late, 60, Outcome::Refused, 0, {{0, 60, 480}, {3 * kBar, 62, 480}}, true},
    };
    for (const Case& c : cases) {
        NewSong();
        CModalRunner::Get().Reset();
        CMidiEvent* held = AddNote(0, 0, 60);
        AddNote(0, 3 * kBar, 62);
        m_view.updates.clear();
        Outcome outcome{};
        Recorded(c.steps, Run(outcome, [&] {
            return m_doc->MoveNotes(Track(0), {{held, c.tick, c.key}}, nullptr);
        }));
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(NotesOf(0), c.notes) << c.name;
        EXPECT_EQ(BarLimitShown(MB_ICONHAND), c.message) << c.name;
    }
}

// A chord moves together; the views hear of the whole bars it left and entered.
TEST_F(NoteEditsTest, AMovedChordIsOneStepOverWholeBars)
{
    CMidiEvent* root = AddNote(0, 480, 60);
    CMidiEvent* third = AddNote(0, 480, 64);
    AddRest(2 * kBar, 960);
    Outcome outcome{};
    Recorded(1, Run(outcome, [&] {
        return m_doc->MoveNotes(Track(0), {{root, 2 * kBar, 62}, {third, 2 * kBar, 66}}, nullptr);
    }));
    EXPECT_EQ(outcome, Outcome::Done);
    EXPECT_EQ(NotesOf(0), (Events{{2 * kBar, 62, 480}, {2 * kBar, 66, 480}}));
    EXPECT_TRUE(RestsOf(0).empty());
    const auto hints = EditHints();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].range, (STickRange{0, 3 * kBar}));
}

TEST_F(NoteEditsTest, LengthsStayBetweenOneTickAndAWholeNoteWithinTheBars)
{
    struct Case {
        const char* name;
        int tick;
        int length;
        Outcome outcome;
        bool message;
    };
    const int lastBar = BarTick(998);
    const Case cases[] = {
        {"longer", 0, 960, Outcome::Done, false},
        {"a whole note", 0, CKivDoc::kMaxLengthenTicks, Outcome::Done, false},
        {"past a whole note", 0, CKivDoc::kMaxLengthenTicks + 1, Outcome::Unchanged, false},
        {"nothing", 0, 0, Outcome::Unchanged, false},
        {"as it is", 0, 480, Outcome::Unchanged, false},
        {"into bar 999", lastBar + 960, kBar, Outcome::Refused, true},
    };
    for (const Case& c : cases) {
        NewSong();
        CModalRunner::Get().Reset();
        CMidiEvent* note = AddNote(0, c.tick, 60, 480);
        AddRest(c.tick + 480, 480);
        const bool changes = c.outcome == Outcome::Done;
        Outcome outcome{};
        Recorded(changes ? 1 : 0, Run(outcome, [&] { return m_doc->LengthenNote(*note, Track(0), c.length); }));
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(NotesOf(0), (Events{{c.tick, 60, changes ? c.length : 480}})) << c.name;
        EXPECT_EQ(RestsOf(0).empty(), changes) << c.name << ": the rest the longer note covers goes";
        EXPECT_EQ(BarLimitShown(MB_ICONHAND), c.message) << c.name;
    }
}

// Erasing the middle note of a tie chain tells the views of the whole chain.
TEST_F(NoteEditsTest, AnErasedTiedNoteRepaintsItsChain)
{
    CMidiEvent* first = AddNote(0, 0, 60, kBar);
    CMidiEvent* middle = AddNote(0, kBar, 60, kBar);
    CMidiEvent* last = AddNote(0, 2 * kBar, 60, 480);
    middle->SetTied(true);
    middle->SetTieFrom(first->GetSerial());
    middle->SetTieTo(last->GetSerial());
    EXPECT_TRUE(Recorded(1, [&] { return m_doc->EraseNote(*middle, Track(0), nullptr); }));
    EXPECT_EQ(NotesOf(0), (Events{{0, 60, kBar}, {2 * kBar, 60, 480}}));
    const auto hints = EditHints();
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back().range, (STickRange{0, 2 * kBar + 479}));
}

// The arrow keys' run: strokes change the notes at once, the end records them as one step and
// takes the note a moved one now lies on; a run that changed nothing records nothing.
TEST_F(NoteEditsTest, AKeyRunIsOneStepFromItsFirstStrokeToItsEnd)
{
    CMidiEvent* moving = AddNote(0, 0, 60);
    AddNote(0, 480, 62);
    AddRest(kBar, 480);
    m_doc->SetModifiedFlag(FALSE);
    auto idle = m_doc->BeginNoteKeyMove(Track(0), [&] {
        auto list = std::make_unique<CEventList>();
        list->Add(moving);
        return list;
    }());
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->End(true, nullptr), Outcome::Unchanged);
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_FALSE(m_doc->IsModified()) << "a run that moved nothing changed nothing";

    Outcome outcome{};
    Recorded(1, Run(outcome, [&] {
        auto list = std::make_unique<CEventList>();
        list->Add(moving);
        auto run = m_doc->BeginNoteKeyMove(Track(0), std::move(list));
        {
            CSongLock lock = Song().Lock();
            EXPECT_TRUE(run->SetNoteKey(*moving, 61));
            EXPECT_TRUE(run->SetNoteKey(*moving, 62));
            EXPECT_TRUE(run->SetNoteTick(*moving, 480));
            EXPECT_FALSE(run->SetNoteTick(*moving, BarTick(999))) << "not into bar 999";
        }
        return run->End(true, nullptr);
    }));
    EXPECT_EQ(outcome, Outcome::Animated);
    EXPECT_EQ(NotesOf(0), (Events{{480, 62, 480}}));
    EXPECT_EQ(RestsOf(0), (Events{{kBar, 0, 480}})) << "the rests of the bars the run touched go; the next bar's stay";

    // A run dropped before its end leaves no step. The undo and redo above loaded the track
    // again: the moved note is another object now.
    moving = nullptr;
    for (const auto& part : Track(0).GetParts())
        for (const auto& entry : part.second->GetEvents())
            if (auto* note = dynamic_cast<CMidiEvent*>(entry.second); note && note->GetKind() == MEK_NOTE)
                moving = note;
    ASSERT_NE(moving, nullptr);
    auto list = std::make_unique<CEventList>();
    list->Add(moving);
    m_doc->SetModifiedFlag(FALSE);
    auto dropped = m_doc->BeginNoteKeyMove(Track(0), std::move(list));
    dropped->SetNoteKey(*moving, 70);
    dropped.reset();
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(m_doc->IsModified()) << "the note it moved stays moved: the song asks to be saved";
}

// A tone dragged onto another takes its place with its bank selects; the other blinks and goes.
TEST_F(NoteEditsTest, AMovedToneTakesThePlaceOfTheToneThere)
{
    // The new song's own tone at tick 0 stays out of it.
    auto later = [](Events events) {
        std::erase_if(events, [](const SEvent& e) { return e.tick < kBar; });
        return events;
    };
    Put(Track(0), NewEvent(Track(0), kBar, MEK_CONTROL_CHANGE, 0));
    CMidiEvent* program = Put(Track(0), NewEvent(Track(0), kBar, MEK_PROGRAM_CHANGE, 5));
    Put(Track(0), NewEvent(Track(0), 2 * kBar, MEK_PROGRAM_CHANGE, 9));
    Outcome outcome{};
    Recorded(1, Run(outcome, [&] { return m_doc->MoveTone(Track(0), *program, 2 * kBar, nullptr); }));
    EXPECT_EQ(outcome, Outcome::Animated);
    EXPECT_EQ(later(EventsOf(Track(0), MEK_PROGRAM_CHANGE)), (Events{{2 * kBar, 5, 0}}));
    EXPECT_EQ(later(EventsOf(Track(0), MEK_CONTROL_CHANGE)), (Events{{2 * kBar, 0, 0}}));
    CModalRunner::Get().Reset();
    EXPECT_EQ(m_doc->MoveTone(Track(0), *program, BarTick(999), nullptr), Outcome::Refused);
    EXPECT_TRUE(BarLimitShown(MB_ICONHAND));
}

// Where tones of several channels share a tick (a file's set-up), each keeps the bank selects
// just before it on its own channel: the tone moved takes only its own.
TEST_F(NoteEditsTest, AMovedToneTakesOnlyItsOwnChannelsBankSelectsAlong)
{
    auto on = [&](int channel, int kind, int a, int b) {
        auto* event = new CMidiEvent(0, channel, kBar, kind, a, b, 0, 0);
        event->SetTrack(&Track(0), false);
        return Put(Track(0), event);
    };
    on(9, MEK_CONTROL_CHANGE, 0, 0);
    on(9, MEK_CONTROL_CHANGE, 32, 112);
    on(9, MEK_PROGRAM_CHANGE, 32, 0);
    on(1, MEK_CONTROL_CHANGE, 0, 1);
    on(1, MEK_PROGRAM_CHANGE, 3, 0);
    on(1, MEK_CONTROL_CHANGE, 32, 2);
    CMidiEvent* program = on(1, MEK_PROGRAM_CHANGE, 4, 0);
    const std::vector<CMidiEvent*> moving = CKivDoc::GetToneWithBank(Track(0), program);
    ASSERT_EQ(moving.size(), 2U) << "the bank select before the channel's last tone, and the tone";
    EXPECT_EQ(moving[0]->GetA(), 32);
    EXPECT_EQ(moving[0]->GetB(), 2);
    EXPECT_EQ(moving[1], program);
    Outcome outcome{};
    Recorded(1, Run(outcome, [&] { return m_doc->MoveTone(Track(0), *program, 2 * kBar, nullptr); }));
    EXPECT_EQ(outcome, Outcome::Done);
    int left = 0;
    for (const auto& part : Track(0).GetParts())
        for (const auto& [tick, event] : part.second->GetEvents())
            left += tick == kBar;
    EXPECT_EQ(left, 5) << "the other channel's set-up and the first tone's stay";
}

}  // namespace
