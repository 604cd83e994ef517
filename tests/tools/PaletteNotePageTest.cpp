// The note page driven by clicks and keys over a real document: the length of a value with dot
// and triplet, the function keys, the accidentals in the score and the piano roll, the buttons
// the mode and the selection allow, and the tie, slur and hairpin commands as one undo step.
#include "PaletteFixture.h"

#include "CAbstractScoreItem.h"
#include "CAttribute.h"
#include "CCmdStack.h"
#include "CDlgCrescend.h"
#include "CKivCmdStack.h"
#include "CKivView.h"
#include "CNotationView.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CRestItem.h"
#include "CStaveNotationTrack.h"
#include "DialogFixture.h"
#include "EventUtils.h"
#include "KeyState.h"

#include <climits>
#include <tuple>
#include <string>

namespace {

using N = CPaletteNotePage;

// The tests click the page's buttons or hand it keys, then read the choice from the page, the item
// the palette would put in, or the song itself. Notes are added straight to the song and selected,
// as the tie and slur commands work on the selection.
class PaletteNotePage : public PaletteFixture {
protected:
    void TearDown() override
    {
        // The hook is shared by the whole process, so it is taken off here as well, in case a test
        // ends before FunctionKey could do it.
        kiv::SetKeyStateHook(nullptr);
        PaletteFixture::TearDown();
    }
    // GetInputItem hands over a bare pointer that the caller must delete; the wrapper takes care
    // of that. It is null while a symbol is chosen.
    std::unique_ptr<CMidiEvent> Item() { return std::unique_ptr<CMidiEvent>(Palette().GetInputItem()); }
    // A function key as the main frame hands the program's keys to the palette (typed in the
    // main window), Shift held or not.
    void FunctionKey(int number, bool shift)
    {
        // The high bit, 0x8000, is how Win32 reports a key held down. Shift is the one key the
        // hook can report as held.
        kiv::SetKeyStateHook([shift](int key) { return SHORT(key == VK_SHIFT && shift ? 0x8000 : 0); });
        // The function key codes follow one another, so F6 is VK_F1 + 5. The message is addressed
        // to the main window, not to the palette, which sees it on its way and must let it pass
        // even when it acts on it.
        MSG msg{m_owner.m_hWnd, WM_KEYDOWN, WPARAM(VK_F1 + number - 1), 0, {0, 0}};
        EXPECT_FALSE(Palette().PreTranslateMessage(&msg)) << "the key goes on";
        kiv::SetKeyStateHook(nullptr);
    }
    static bool HasTripletMark(const CMidiEvent& event)
    {
        const CAttributeList& marks = event.GetAttributes();
        // Attribute type 7 is the mark that a triplet note or rest carries.
        return std::any_of(marks.begin(), marks.end(), [](const CAttribute& a) { return a.GetType() == 7; });
    }
    CMidiEvent* AddNote(int trackId, int tick, int key, int length, bool selected = true)
    {
        auto* note = new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, length);
        note->SetSelected(selected);
        EXPECT_TRUE(Song().InsertTrackEvent(Track(trackId), note));
        return note;
    }
};

TEST_F(PaletteNotePage, TheLengthFollowsTheValueTheDotAndTheTriplet)
{
    Open(1);
    // A quarter is 480 ticks and each step down halves it: IDC_WHOLE + 5 is 60, with a dot 90. The
    // dot makes 480 into 720, the triplet takes two thirds, 320. The two exclude each other, so
    // the last one clicked holds. Choosing a value that cannot have the toggle drops it: a triplet
    // quarter followed by the half note gives a plain 960.
    struct Case {
        std::vector<UINT> clicks;
        int length;
        bool rest;
        bool dot;
        bool triplet;
    } cases[] = {
        {{N::IDC_WHOLE + 2}, 480, false, false, false},
        {{N::IDC_WHOLE + 2, N::IDC_DOT}, 720, false, true, false},
        {{N::IDC_WHOLE + 2, N::IDC_DOT, N::IDC_TRIPLET}, 320, false, false, true},
        {{N::IDC_WHOLE + 2, N::IDC_TRIPLET, N::IDC_DOT}, 720, false, true, false},
        {{N::IDC_WHOLE + 3, N::IDC_TRIPLET}, 160, false, false, true},
        {{N::IDC_WHOLE + 1, N::IDC_DOT}, 1440, false, true, false},
        {{N::IDC_WHOLE + 5, N::IDC_DOT}, 90, false, true, false},
        {{N::IDC_WHOLE_REST + 4, N::IDC_TRIPLET}, 80, true, false, true},
        {{N::IDC_WHOLE + 2, N::IDC_DOT, N::IDC_WHOLE}, 1920, false, false, false},
        {{N::IDC_WHOLE + 2, N::IDC_TRIPLET, N::IDC_WHOLE_REST}, 1920, true, false, false},
        {{N::IDC_WHOLE + 2, N::IDC_TRIPLET, N::IDC_WHOLE + 1}, 960, false, false, false},
        {{N::IDC_WHOLE + 3, N::IDC_DOT, N::IDC_DOT}, 240, false, false, false},
    };
    for (const Case& c : cases) {
        std::string name;
        for (UINT id : c.clicks) {
            ClickItem(Notes(), id);
            name += std::to_string(id) + " ";
        }
        EXPECT_EQ(Notes().GetLength(), c.length) << name;
        EXPECT_EQ(Notes().IsRest(), c.rest) << name;
        EXPECT_EQ(Checked(Notes(), N::IDC_DOT), c.dot) << name;
        EXPECT_EQ(Checked(Notes(), N::IDC_TRIPLET), c.triplet) << name;
        // Clear the toggles for the next case.
        for (UINT toggle : {UINT(N::IDC_DOT), UINT(N::IDC_TRIPLET)})
            if (Checked(Notes(), toggle))
                ClickItem(Notes(), toggle);
    }
}

TEST_F(PaletteNotePage, AWholeNoteOrAHalfNoteHasNoTripletAndTheWholeNoDot)
{
    Open(1);
    ClickItem(Notes(), N::IDC_WHOLE);
    EXPECT_FALSE(Enabled(Notes(), N::IDC_DOT));
    EXPECT_FALSE(Enabled(Notes(), N::IDC_TRIPLET));
    // The half note is the case in between: it takes the dot, which makes 1440, but no triplet.
    // From the shorter values on, both are open.
    ClickItem(Notes(), N::IDC_WHOLE + 1);
    EXPECT_TRUE(Enabled(Notes(), N::IDC_DOT));
    EXPECT_FALSE(Enabled(Notes(), N::IDC_TRIPLET));
    ClickItem(Notes(), N::IDC_WHOLE + 4);
    EXPECT_TRUE(Enabled(Notes(), N::IDC_TRIPLET));
}

TEST_F(PaletteNotePage, TheInputItemIsANoteOrARestOfTheChoice)
{
    Open(1);
    // The cases build on each other and must stay in this order, since no choice is reset between
    // them. The triplet clicked in the second case makes the quarter rest of the third 320, and
    // the half rest of the fourth drops it. The sharp case clicks no value at all and still finds
    // the triplet quarter of the case before; the last one switches the triplet off and gets 480.
    struct Case {
        std::vector<UINT> clicks;
        int kind;
        int length;
        bool tripletMark;
        int enh;
    } cases[] = {
        {{N::IDC_WHOLE + 3}, MEK_NOTE, 240, false, 0},
        {{N::IDC_WHOLE + 3, N::IDC_TRIPLET}, MEK_NOTE, 160, true, 0},
        {{N::IDC_WHOLE_REST + 2}, MEK_REST, 320, true, 0},  // the triplet stays on
        {{N::IDC_WHOLE_REST + 1}, MEK_REST, 960, false, 0},
        {{N::IDC_WHOLE + 2, N::IDC_TRIPLET, N::IDC_FLAT}, MEK_NOTE, 320, true, -1},
        {{N::IDC_SHARP}, MEK_NOTE, 320, true, 1},
        {{N::IDC_NATURAL, N::IDC_TRIPLET}, MEK_NOTE, 480, false, 0},
    };
    for (const Case& c : cases) {
        for (UINT id : c.clicks)
            ClickItem(Notes(), id);
        auto item = Item();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetKind(), c.kind) << c.clicks.front();
        EXPECT_EQ(item->GetLength(), c.length) << c.clicks.front();
        EXPECT_EQ(HasTripletMark(*item), c.tripletMark) << c.clicks.front();
        // The cast makes a flat compare as -1 even if the accidental is held in an unsigned byte,
        // where it would read 255.
        EXPECT_EQ(static_cast<signed char>(item->GetEnh()), c.enh) << c.clicks.front();
        // The velocity is checked for notes; the test makes no claim about what a rest holds
        // there.
        if (c.kind == MEK_NOTE) {
            EXPECT_EQ(item->GetB(), 100);
        }
    }
    // A symbol gives no note.
    ClickItem(Notes(), N::IDC_DYNAMIC_FIRST + 4);
    EXPECT_EQ(Item(), nullptr);
    EXPECT_EQ(Notes().GetDynamicValue(), 105) << "mf";
}

TEST_F(PaletteNotePage, TheScoreItemIsTheChoiceForTheStaffRow)
{
    Open(1);
    CNotationView view;
    // The row is built over track 0 and stands for the staff the item would be placed on. It needs
    // a view, which therefore has to outlive it.
    CStaveNotationTrack row(&view, Track(0));
    struct Case {
        UINT click;
        int kind;
        int eventKind;
        int length;
    } cases[] = {
        {N::IDC_WHOLE + 3, SIK_SINGLE_NOTE, MEK_NOTE, 240},
        {N::IDC_WHOLE_REST + 1, SIK_REST, MEK_REST, 960},
        {N::IDC_DYNAMIC_FIRST + 4, SIK_DYNAMICS, MEK_CONTROL_CHANGE, 0},
        {N::IDC_REPEAT_FIRST + 1, SIK_REPEAT, MEK_NONE, 1},
    };
    for (const Case& c : cases) {
        ClickItem(Notes(), c.click);
        std::unique_ptr<CAbstractScoreItem> item = Palette().CreateScoreItem(&row);
        ASSERT_NE(item, nullptr) << c.click;
        EXPECT_EQ(item->GetKind(), c.kind) << c.click;
        ASSERT_NE(item->GetEvent(), nullptr) << c.click;
        EXPECT_EQ(item->GetEvent()->GetLength(), c.length) << c.click;
        // MEK_NONE in the table means that the event's kind is not compared, as for the repeat
        // mark, which is an event of another class.
        if (c.eventKind != MEK_NONE) {
            EXPECT_EQ(item->GetEvent()->GetKind(), c.eventKind) << c.click;
        }
    }
    // The rest takes part in the input from the left; the dynamic mark is an expression value;
    // the repeat end is the type chosen.
    ClickItem(Notes(), N::IDC_WHOLE_REST + 2);
    // The cast to a reference throws if the item is of another class, so a wrong item fails the
    // test instead of being read as a rest.
    EXPECT_TRUE(dynamic_cast<CRestItem&>(*Palette().CreateScoreItem(&row)).GetCollision());
    ClickItem(Notes(), N::IDC_DYNAMIC_FIRST + 4);
    std::unique_ptr<CAbstractScoreItem> mf = Palette().CreateScoreItem(&row);
    // Controller 11 is expression in MIDI, and 105 is the value the page gives for the same button
    // through GetDynamicValue.
    EXPECT_EQ(mf->GetEvent()->GetA(), 11);
    EXPECT_EQ(mf->GetEvent()->GetB(), 105);
    ClickItem(Notes(), N::IDC_REPEAT_FIRST + 1);
    // A repeat button's offset plus one is its mark type: offset 1 gives type 2, offset 11 the
    // type 12 used below.
    EXPECT_EQ(dynamic_cast<CRepeatEvent&>(*Palette().CreateScoreItem(&row)->GetEvent()).GetMarkType(), 2);

    // A full type gives nothing and its button goes off.
    ClickItem(Notes(), N::IDC_REPEAT_FIRST + 11);  // fine: one at most
    auto* fine = new CRepeatEvent(12);
    fine->SetTick(1920);
    Song().GetRepeatTrack()->AddEvent(fine);
    // The mark went straight into the track and the palette got no notice, so CreateScoreItem
    // itself has to find that the type is full.
    EXPECT_EQ(Palette().CreateScoreItem(&row), nullptr);
    EXPECT_FALSE(Enabled(Notes(), N::IDC_REPEAT_FIRST + 11));

    // The chord page offers none.
    ClickItem(Notes(), N::IDC_WHOLE + 2);
    Palette().SetActivePage(CPaletteSheet::PAGE_CHORDS);
    EXPECT_EQ(Palette().CreateScoreItem(&row), nullptr);
}

TEST_F(PaletteNotePage, ChoosingAValueTakesThePencilAndIsAnnounced)
{
    Open(1);
    // Starting from the arrow shows that the pencil found at the end was set by the clicks. The
    // records are emptied as well, so that what follows holds nothing from opening the palette.
    m_doc->SetEditTool(kArrow);
    m_view.updates.clear();
    m_host->commands.clear();
    ClickItem(Notes(), N::IDC_WHOLE + 3);
    ClickItem(Notes(), N::IDC_WHOLE_REST);
    ClickItem(Notes(), N::IDC_REPEAT_FIRST + 3);
    EXPECT_EQ(m_host->commands, (std::vector<UINT>{kPencil, kPencil, kPencil}));
    EXPECT_EQ(m_doc->GetEditTool(), EDIT_TOOL_PENCIL);
    // The high word tells a note from the rest: 1 for the eighth note, 0 for the whole rest and
    // for the repeat mark.
    EXPECT_EQ(PaletteHints(), (std::vector<std::pair<int, int>>{{31, 1}, {31, 0}, {31, 0}}));
    EXPECT_EQ(Notes().GetRepeatType(), 4) << "segno";
    for (UINT id : {UINT(N::IDC_DOT), UINT(N::IDC_TRIPLET), UINT(N::IDC_FLAT), UINT(N::IDC_SHARP), UINT(N::IDC_NATURAL)})
        EXPECT_FALSE(Enabled(Notes(), id)) << "a symbol takes no dot, triplet or accidental: " << id;
}

TEST_F(PaletteNotePage, TheDotTakesThePencilWhileAScoreWindowIsOpen)
{
    Open(1);
    ClickItem(Notes(), N::IDC_WHOLE + 2);
    m_doc->SetEditTool(kArrow);
    m_host->commands.clear();
    ClickItem(Notes(), N::IDC_DOT);
    EXPECT_TRUE(m_host->commands.empty()) << "no score window";

    auto* score = new CKivView;  // a view's window deletes it when it goes
    m_doc->AddView(score);
    ASSERT_TRUE(score->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 200, 100), &m_owner, 1));
    m_host->scoreView = score;
    // This second click takes the dot off again, from 720 back to 480. The pencil is asked for all
    // the same, so it depends on the score window and not on the dot going on.
    ClickItem(Notes(), N::IDC_DOT);
    QCoreApplication::processEvents();  // the score hears what the dot posted
    EXPECT_EQ(m_host->commands, std::vector<UINT>{kPencil});
    EXPECT_EQ(Notes().GetLength(), 480) << "the dot off again";
    // The host lets go of the view first, because destroying the window deletes the view and would
    // leave the host with a dead pointer.
    m_host->scoreView = nullptr;
    score->DestroyWindow();
}

TEST_F(PaletteNotePage, FunctionKeysChooseNoteValuesAndWithShiftRestsWhereRestsMayBeChosen)
{
    // F4 to F9 stand for the whole note down to the thirty-second, so the key's number less 4 is
    // the offset from IDC_WHOLE: F7 gives IDC_WHOLE + 3. Shift turns to the rest of the same
    // offset, but just in the score with input method 0. Elsewhere the shifted key leaves the
    // choice as it was and does not fall back to the note.
    struct Case {
        const char* name;
        int mode;
        int method;
        int key;  // F4 to F9
        bool shift;
        UINT chosen;  // 0: the choice stays the quarter note
    } cases[] = {
        {"F4 in the piano roll", 2, 0, 4, false, N::IDC_WHOLE},
        {"F9 in the piano roll", 2, 0, 9, false, N::IDC_THIRTY_SECOND},
        {"Shift+F6 in the piano roll", 2, 0, 6, true, 0},
        {"Shift+F6 in the score", 1, 0, 6, true, N::IDC_WHOLE_REST + 2},
        {"Shift+F6 in the score entered where clicked", 1, 1, 6, true, 0},
        {"F7 in the score", 1, 1, 7, false, N::IDC_WHOLE + 3},
    };
    for (const Case& c : cases) {
        // The method is set before the window is made, so that the page comes up with it in force.
        m_doc->SetScoreInputMethod(c.method);
        Open(c.mode);
        m_view.updates.clear();
        FunctionKey(c.key, c.shift);
        EXPECT_EQ(Notes().GetCheckedValue(), c.chosen ? c.chosen : N::IDC_WHOLE + 2) << c.name;
        if (c.chosen) {
            EXPECT_EQ(PaletteHints().size(), 1u) << c.name;
        }
        // A new window starts with the quarter note again. Without this the quarter rest from the
        // fourth case would still be chosen in the fifth, which expects the quarter note.
        Palette().DestroyWindow();
    }

    // The key of the value chosen already does nothing.
    Open(2);
    m_view.updates.clear();
    // F6 is the quarter note, the choice a newly opened page starts with.
    FunctionKey(6, false);
    EXPECT_EQ(PaletteHints().size(), 0u);
}

TEST_F(PaletteNotePage, ThePianoRollTakesNoAccidentalsRestsOrSymbols)
{
    Open(1);
    ClickItem(Notes(), N::IDC_FLAT);
    EXPECT_EQ(static_cast<signed char>(Item()->GetEnh()), -1);
    ClickItem(Notes(), N::IDC_WHOLE_REST + 3);
    // The flat and the eighth rest are both left standing on purpose, so that the change to the
    // piano roll has something to clear.
    SwitchTo(2);
    EXPECT_EQ(Notes().GetCheckedValue(), N::IDC_WHOLE + 2) << "the rest chosen in the score gives way to the quarter";
    EXPECT_TRUE(Checked(Notes(), N::IDC_NATURAL));
    EXPECT_FALSE(Checked(Notes(), N::IDC_FLAT));
    auto item = Item();
    EXPECT_EQ(item->GetKind(), MEK_NOTE);
    EXPECT_EQ(item->GetEnh(), 0) << "the flat chosen in the score is dropped";
    // The loop counts through the control ids and needs them without a gap from IDC_WHOLE_REST to
    // IDC_SLUR, as Enabled uses the control it looks up without a null check.
    for (UINT id = N::IDC_WHOLE_REST; id <= N::IDC_SLUR; ++id)
        EXPECT_FALSE(Enabled(Notes(), id)) << "the score's value " << id;
    for (UINT id : {UINT(N::IDC_FLAT), UINT(N::IDC_SHARP), UINT(N::IDC_NATURAL)})
        EXPECT_FALSE(Enabled(Notes(), id)) << id;
    for (UINT id = N::IDC_WHOLE; id <= N::IDC_THIRTY_SECOND; ++id)
        EXPECT_TRUE(Enabled(Notes(), id)) << id;

    // The document's input method arriving in the piano roll enables no rest.
    Palette().SetScoreInputMethod(0);
    EXPECT_FALSE(Enabled(Notes(), N::IDC_WHOLE_REST));
    SwitchTo(1);
    EXPECT_TRUE(Enabled(Notes(), N::IDC_WHOLE_REST));
    m_doc->SetScoreInputMethod(1);
    Palette().SetScoreInputMethod(1);  // as the main frame passes it on
    EXPECT_FALSE(Enabled(Notes(), N::IDC_WHOLE_REST)) << "entry where clicked takes no rests";
}

TEST_F(PaletteNotePage, AFullRepeatTypeIsDisabledAndUnchecked)
{
    Open(1);
    ClickItem(Notes(), N::IDC_REPEAT_FIRST + 7);  // first ending
    ASSERT_TRUE(Checked(Notes(), N::IDC_REPEAT_FIRST + 7));
    // Four marks of type 8, the first ending, at the starts of measures 2 to 5 fill that type.
    // Room is counted by type, so the second ending stays free.
    for (int bar = 1; bar <= 4; ++bar) {
        auto* mark = new CRepeatEvent(8);
        mark->SetTick(bar * 1920);
        mark->SetNumber(1);
        Song().GetRepeatTrack()->AddEvent(mark);
    }
    // The marks were added behind the page's back; this notice makes it look at the repeat track
    // again.
    Palette().OnSelectionChanged(&Song());
    EXPECT_FALSE(Enabled(Notes(), N::IDC_REPEAT_FIRST + 7));
    EXPECT_FALSE(Checked(Notes(), N::IDC_REPEAT_FIRST + 7));
    EXPECT_TRUE(Enabled(Notes(), N::IDC_REPEAT_FIRST + 8)) << "the second ending has room";
}

TEST_F(PaletteNotePage, TheSelectionEnablesTieSlurAndHairpins)
{
    Open(1);
    EXPECT_FALSE(Enabled(Notes(), N::IDC_TIE));
    EXPECT_FALSE(Enabled(Notes(), N::IDC_SLUR));
    EXPECT_FALSE(Enabled(Notes(), N::IDC_CRESCENDO));
    Song().SetActiveTrack(Track(0));
    // Three selected notes that follow on without a gap give both kinds of pair: 60 ends at 480
    // where the next 60 starts, which can be tied, and that one ends at 960 where 62 starts, which
    // can be slurred.
    AddNote(0, 0, 60, 480);
    AddNote(0, 480, 60, 480);
    AddNote(0, 960, 62, 480);
    // Positions 1 and 2 are the start and the end of the selected range. The hairpins go by this
    // range, while tie and slur go by the selected notes.
    Song().SetPosition(1, 0);
    Song().SetPosition(2, 960);
    Palette().OnSelectionChanged(&Song());
    EXPECT_TRUE(Enabled(Notes(), N::IDC_TIE)) << "60 then 60";
    EXPECT_TRUE(Enabled(Notes(), N::IDC_SLUR)) << "60 then 62";
    EXPECT_TRUE(Enabled(Notes(), N::IDC_CRESCENDO));
    EXPECT_TRUE(Enabled(Notes(), N::IDC_DECRESCENDO));

    SwitchTo(2);
    Palette().OnSelectionChanged(&Song());
    EXPECT_TRUE(Enabled(Notes(), N::IDC_TIE)) << "the piano roll ties too";
    EXPECT_FALSE(Enabled(Notes(), N::IDC_SLUR)) << "the score only";
    EXPECT_FALSE(Enabled(Notes(), N::IDC_CRESCENDO));

    // Back in the score, the buttons follow the selection made meanwhile without a new notice.
    SwitchTo(1);
    EXPECT_TRUE(Enabled(Notes(), N::IDC_SLUR));
    EXPECT_TRUE(Enabled(Notes(), N::IDC_CRESCENDO));
    // Start and end now both lie at 0. The page hears nothing of this until EnableAll gives the
    // palette back, and then works out each button afresh: the slur returns with the selected
    // notes, the crescendo stays off for want of a range.
    Song().SetPosition(2, 0);  // no range any more, and the player takes the palette and gives it back
    Palette().EnableAll(FALSE, 1);
    EXPECT_FALSE(Enabled(Notes(), N::IDC_SLUR));
    Palette().EnableAll(TRUE, 1);
    EXPECT_TRUE(Enabled(Notes(), N::IDC_SLUR));
    EXPECT_FALSE(Enabled(Notes(), N::IDC_CRESCENDO));
}

class TieCommand : public PaletteNotePage {
protected:
    // Tie with the button, then undo and redo, against the song's bytes.
    void TieUndoRedo(const std::function<void()>& check)
    {
        // The notes were put into the song directly, so the page must be told before its Tie
        // button can be clicked.
        Palette().OnSelectionChanged(&Song());
        const std::vector<BYTE> before = BytesWithoutSelection();
        const int steps = Steps();
        ClickItem(Notes(), N::IDC_TIE);
        // The check comes before the undo and redo, because it looks at notes through pointers
        // that may not be the song's notes afterwards.
        check();
        ExpectOneStep(before, steps);
    }
};

TEST_F(TieCommand, NotesOfOneTrackTieAsOneStepOfThatTrack)
{
    Open(2);
    Song().SetActiveTrack(Track(3));  // the current track is another one
    CMidiEvent* first = AddNote(0, 0, 60, 480);
    CMidiEvent* second = AddNote(0, 480, 60, 480);
    AddNote(0, 960, 64, 480);
    TieUndoRedo([&] {
        // A tie is kept at both ends by serial number: the first note names the second, the second
        // names the first. Both must agree.
        EXPECT_EQ(first->GetTieTo(), second->GetSerial());
        EXPECT_EQ(second->GetTieFrom(), first->GetSerial());
        const auto& update = m_view.updates.back();
        EXPECT_EQ(update.code, KIVHINT_EVENTS);
        EXPECT_EQ(update.tracks, std::vector<int>{0});
        // The range covers the tied pair, from 0 to the last tick of the second note, 480 + 480 -
        // 1. The selected 64 has no partner and is left out, and the current track 3 is not named.
        EXPECT_EQ(update.range, (STickRange{0, 959}));
    });
}

TEST_F(TieCommand, NotesOfTwoTracksTieAsOneStepOfTheSong)
{
    Open(2);
    Song().SetActiveTrack(Track(0));
    CMidiEvent* a = AddNote(0, 0, 60, 480);
    AddNote(0, 480, 60, 480);
    CMidiEvent* b = AddNote(1, 960, 67, 240);
    AddNote(1, 1200, 67, 240);
    TieUndoRedo([&] {
        // A serial of 0 or more means that the note is tied to another. One click has to join the
        // pair on each track, and undo has to take back both.
        EXPECT_TRUE(a->GetTieTo() >= 0);
        EXPECT_TRUE(b->GetTieTo() >= 0);
        EXPECT_EQ(m_view.updates.back().tracks, (std::vector<int>{0, 1}));
    });
}

TEST_F(TieCommand, NothingToTieLeavesNoStep)
{
    Open(2);
    Song().SetActiveTrack(Track(0));
    AddNote(0, 0, 60, 480);
    AddNote(0, 960, 60, 480);  // a gap
    const int steps = m_doc->GetUndoStack()->GetCount();
    // The command is called directly, past the button, so it has to find out for itself that there
    // is no pair: the first note ends at 480 and the second starts at 960.
    CPaletteNotePage::TieSelectedNotes(m_doc.get());
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), steps);
}

// The score view is known to the document and the host before the palette opens, since the Slur
// button writes slurs only with a score window. The current track is set to 3, away from the
// notes, to show that the command goes by the notes' own tracks.
class SlurCommand : public PaletteNotePage {
protected:
    void SetUp() override
    {
        PaletteNotePage::SetUp();
        m_doc->AddView(&m_score);
        m_host->scoreView = &m_score;
        Open(1);
        Song().SetActiveTrack(Track(3));  // the current track is another one
    }
    void TearDown() override
    {
        // The view is a member of the fixture, so host and document must both let go of it before
        // the base class takes the palette and the document down.
        m_host->scoreView = nullptr;
        m_doc->RemoveView(&m_score);
        PaletteNotePage::TearDown();
    }
    void SelectRange(int from, int to)
    {
        // This sets the range and gives the notice that refreshes the buttons. It does not touch
        // which notes are selected; that is a flag on each note.
        Song().SetPosition(1, from);
        Song().SetPosition(2, to);
        Palette().OnSelectionChanged(&Song());
    }
    std::vector<CMidiEvent*> TrackNotes(int trackId)
    {
        CEventList list(true);
        Song().CollectTrackRange(Track(trackId), 0, INT_MAX, list);
        std::vector<CMidiEvent*> notes;
        for (const auto& entry : list)
            if (auto* note = dynamic_cast<CMidiEvent*>(entry.second); note && note->GetKind() == MEK_NOTE)
                notes.push_back(note);
        return notes;
    }
    // The note's slur marks as (x, y) serial pairs.
    static std::vector<std::pair<int, int>> Slurs(const CMidiEvent* note)
    {
        std::vector<std::pair<int, int>> slurs;
        for (const CAttribute& mark : note->GetAttributes())
            if (mark.GetType() == 5)
                slurs.emplace_back(mark.GetX(), mark.GetY());
        return slurs;
    }
    // Slur with the button: one undo step, undone and redone against the song's bytes.
    void SlurUndoRedo(const std::function<void()>& check)
    {
        const std::vector<BYTE> before = BytesWithoutSelection();
        const int steps = Steps();
        ClickItem(Notes(), N::IDC_SLUR);
        check();
        ExpectOneStep(before, steps);
    }
    void ExpectNoStep()
    {
        const std::vector<BYTE> before = BytesWithoutSelection();
        const int steps = Steps();
        // The range takes in the first four measures, 4 x 1920 ticks less one, and so all the
        // notes the cases add. The bytes are compared as well as the steps, to catch a change made
        // without a step.
        CPaletteNotePage::SlurSelectedNotes(m_doc.get(), STickRange{0, 7679});
        EXPECT_EQ(Steps(), steps);
        EXPECT_EQ(BytesWithoutSelection(), before);
    }

    CKivView m_score;  // the score window's view
};

TEST_F(SlurCommand, ThreeNotesInARowAreSlurredPairwiseAndASecondSlurTakesItBack)
{
    CMidiEvent* a = AddNote(0, 0, 60, 480);
    CMidiEvent* b = AddNote(0, 480, 62, 480);
    CMidiEvent* c = AddNote(0, 960, 64, 480);
    SelectRange(0, 1440);
    ASSERT_TRUE(Enabled(Notes(), N::IDC_SLUR));
    // The serials are noted down now; after the redo in SlurUndoRedo these pointers are not used
    // again.
    const std::pair<int, int> ab{a->GetSerial(), b->GetSerial()}, bc{b->GetSerial(), c->GetSerial()};
    SlurUndoRedo([&] {
        EXPECT_EQ(Slurs(a), (std::vector{ab}));
        EXPECT_EQ(Slurs(b), (std::vector{ab, bc})) << "the middle note holds both";
        EXPECT_EQ(Slurs(c), (std::vector{bc}));
        EXPECT_EQ(a->GetLengthOffset(), 24) << "480 x 105 / 100 - 480";
        EXPECT_EQ(b->GetLengthOffset(), 24);
        // The last note starts no slur, so its length stays as it is; the offset goes to the first
        // note of each pair.
        EXPECT_EQ(c->GetLengthOffset(), 0);
        const auto& update = m_view.updates.back();
        EXPECT_EQ(update.code, KIVHINT_EVENTS);
        EXPECT_EQ(update.tracks, std::vector<int>{0});
        EXPECT_EQ(update.range, (STickRange{0, 1439}));
    });
    // Redo brought back notes of their own: the track's notes now, selected as before.
    const std::vector<CMidiEvent*> notes = TrackNotes(0);
    ASSERT_EQ(notes.size(), 3u);
    for (CMidiEvent* note : notes)
        note->SetSelected(true);
    SelectRange(0, 1440);
    SlurUndoRedo([&] {
        for (const CMidiEvent* note : TrackNotes(0)) {
            EXPECT_TRUE(Slurs(note).empty());
            EXPECT_EQ(note->GetLengthOffset(), 0);
        }
    });
}

TEST_F(SlurCommand, TakingBackTheFirstSlurKeepsTheSecondNotesOwnSlur)
{
    CMidiEvent* a = AddNote(0, 0, 60, 480);
    CMidiEvent* b = AddNote(0, 480, 62, 480);
    CMidiEvent* c = AddNote(0, 960, 64, 480);
    SelectRange(0, 1440);
    ClickItem(Notes(), N::IDC_SLUR);
    // With the third note out of the selection, the pair of the first two is the one left to the
    // command. That pair is slurred already, so the click takes it back.
    c->SetSelected(false);
    SlurUndoRedo([&] {
        EXPECT_TRUE(Slurs(a).empty());
        EXPECT_EQ(a->GetLengthOffset(), 0);
        // The second note loses the mark it shared with the first and keeps the one that it starts
        // itself, along with its longer sounding length.
        EXPECT_EQ(Slurs(b), (std::vector<std::pair<int, int>>{{b->GetSerial(), c->GetSerial()}}));
        EXPECT_EQ(b->GetLengthOffset(), 24) << "its slur to the third note";
    });
}

TEST_F(SlurCommand, NotesOfTwoTracksAreSlurredAsOneStepOfTheSong)
{
    CMidiEvent* a = AddNote(0, 0, 60, 480);
    AddNote(0, 480, 62, 480);
    // Both tracks have a note at tick 0. Pairs are made within a track, so each first note ends up
    // with a single slur, to the note that follows it in its own track.
    CMidiEvent* b = AddNote(1, 0, 67, 240);
    AddNote(1, 240, 69, 240);
    SelectRange(0, 960);
    SlurUndoRedo([&] {
        EXPECT_EQ(Slurs(a).size(), 1u);
        EXPECT_EQ(Slurs(b).size(), 1u);
        EXPECT_EQ(b->GetLengthOffset(), 12) << "240 x 105 / 100 - 240";
        EXPECT_EQ(m_view.updates.back().tracks, (std::vector<int>{0, 1}));
    });
}

TEST_F(SlurCommand, NoPairToSlurLeavesNoStep)
{
    // A slur needs a second note of another pitch that starts where the first one ends, at 480.
    // Each case breaks one part of that.
    struct Case {
        const char* name;
        int secondTick, secondKey;
    } cases[] = {
        {"the same pitch", 480, 60},
        {"a gap", 960, 62},
        {"the same tick", 0, 62},
    };
    for (const Case& c : cases) {
        AddNote(0, 0, 60, 480);
        AddNote(0, c.secondTick, c.secondKey, 480);
        SCOPED_TRACE(c.name);
        ExpectNoStep();
        // The notes are cleared away so that those of one case cannot pair up with those of the
        // next. All of them start before 1920.
        Song().EraseTrackRange(Track(0), 0, 1919);
    }
}

TEST_F(SlurCommand, WithoutASelectionRangeTheScoresVisibleRangeCounts)
{
    CMidiEvent* a = AddNote(0, 0, 60, 480);
    AddNote(0, 480, 62, 480);
    CMidiEvent* far = AddNote(0, 20000, 60, 480);
    AddNote(0, 20480, 62, 480);
    // No range was set in the song, so the range passed in counts. All four notes are selected and
    // both pairs could be slurred; the one at 20000 is left alone because it lies beyond 1919.
    CPaletteNotePage::SlurSelectedNotes(m_doc.get(), STickRange{0, 1919});
    EXPECT_EQ(Slurs(a).size(), 1u);
    EXPECT_TRUE(Slurs(far).empty()) << "out of sight";
}

TEST_F(SlurCommand, WithoutAScoreWindowTheButtonOnlyAnnouncesTheChoice)
{
    CMidiEvent* a = AddNote(0, 0, 60, 480);
    AddNote(0, 480, 62, 480);
    SelectRange(0, 960);
    // The view is taken away after the selection was announced, when the button is already
    // enabled. The click then gets through and has just the hint as its result.
    m_host->scoreView = nullptr;
    const int steps = Steps();
    ClickItem(Notes(), N::IDC_SLUR);
    EXPECT_EQ(Steps(), steps);
    EXPECT_TRUE(Slurs(a).empty());
    EXPECT_EQ(PaletteHints().back(), (std::pair<int, int>{KIVHINT_PALETTE_NOTE_CHOICE, 0}));
}

class HairpinCommand : public PaletteNotePage {
protected:
    void SetUp() override
    {
        PaletteNotePage::SetUp();
        Open(1);
        Song().SetActiveTrack(Track(3));  // the current track is another one than the row's
        // The host names the track of the score's staff row, and the hairpin's events go there,
        // whatever the song's current track is.
        m_host->scoreRowTrack = Track(0);
    }
    void SelectRange(int from, int to)
    {
        Song().SetPosition(1, from);
        Song().SetPosition(2, to);
        Palette().OnSelectionChanged(&Song());
    }
    // The button, the dialog answered with OK when it allows it (whether it did), as the user
    // would.
    bool Hairpin(UINT button)
    {
        bool okEnabled = false;
        // The script has to be queued before the click, because the dialog is modal and the click
        // does not return until it has closed. The result stays false if OK is disabled.
        QueueDialogScript([&](CDialog& d) {
            okEnabled = d.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
            if (okEnabled)
                d.SendMessage(WM_COMMAND, IDOK);
        });
        ClickItem(Notes(), button);
        return okEnabled;
    }
    // The track's hairpin events (expression events with a mark; a new song's tracks start with an
    // unmarked one) as (tick, value, mark type).
    std::vector<std::tuple<int, int, int>> Ramp(int trackId)
    {
        CEventList list(true);
        Song().CollectTrackRange(Track(trackId), 0, INT_MAX, list);
        std::vector<std::tuple<int, int, int>> ramp;
        for (const auto& entry : list)
            if (auto* e = dynamic_cast<CMidiEvent*>(entry.second); e && e->GetKind() == MEK_CONTROL_CHANGE && e->GetA() == 11) {
                // The mark type tells the parts apart: 3 starts a crescendo, 4 starts a
                // decrescendo and 8 ends the hairpin.
                if (const CAttributeList& marks = e->GetAttributes(); !marks.IsEmpty())
                    ramp.emplace_back(e->GetTick(), e->GetB(), marks.begin()->GetType());
            }
        return ramp;
    }
};

TEST_F(HairpinCommand, ACrescendoOverABarIsOneStepOnTheRowsTrack)
{
    // The range is exactly measure 2. Its last tick lies 1919 after its first, that is three beats
    // of 480 and 479 more, which the dialog shows as beat 4, tick 479.
    SelectRange(1920, 3839);
    ASSERT_TRUE(Enabled(Notes(), N::IDC_CRESCENDO));
    const std::vector<BYTE> before = BytesWithoutSelection();
    const int steps = Steps();
    ASSERT_TRUE(Hairpin(N::IDC_CRESCENDO));
    const SHairpinSpan& span = Notes().GetHairpin();
    EXPECT_EQ(std::make_tuple(span.startMeasure, span.startBeat, span.startTick, span.startValue), std::make_tuple(short(2), short(1), short(0), BYTE(50)));
    EXPECT_EQ(std::make_tuple(span.endMeasure, span.endBeat, span.endTick, span.endValue), std::make_tuple(short(2), short(4), short(479), BYTE(100)));
    const auto ramp = Ramp(0);
    // The values 50 to 100 make 51 events, and the closing event at tick 3839 makes 52. It repeats
    // the 100, so the rising check below stops one short of it.
    ASSERT_EQ(ramp.size(), 52u) << "50 to 100 once each, 100 again at the end tick";
    EXPECT_EQ(ramp.front(), std::make_tuple(1920, 50, 3)) << "the mark on the first event";
    EXPECT_EQ(ramp.back(), std::make_tuple(3839, 100, 8)) << "the end value at the end tick";
    // An event where the value changes, and the end value again at the end tick.
    for (std::size_t i = 1; i + 1 < ramp.size(); ++i)
        EXPECT_LT(std::get<1>(ramp[i - 1]), std::get<1>(ramp[i])) << "at " << std::get<0>(ramp[i]);
    EXPECT_TRUE(Ramp(3).empty()) << "not the song's current track";
    // Both buttons are off as soon as the hairpin is written, without a selection notice from the
    // test.
    EXPECT_FALSE(Enabled(Notes(), N::IDC_CRESCENDO));
    EXPECT_FALSE(Enabled(Notes(), N::IDC_DECRESCENDO));
    EXPECT_EQ(PaletteHints().back(), (std::pair<int, int>{KIVHINT_PALETTE_NOTE_CHOICE, 0}));
    ExpectOneStep(before, steps);
}

TEST_F(HairpinCommand, ADecrescendoFallsFromTheSelectionsStart)
{
    // Two beats from the start of measure 3. The falling hairpin uses the crescendo's values the
    // other way round, from 100 down to 50.
    SelectRange(3840, 4799);
    ASSERT_TRUE(Hairpin(N::IDC_DECRESCENDO));
    const auto ramp = Ramp(0);
    ASSERT_FALSE(ramp.empty());
    EXPECT_EQ(ramp.front(), std::make_tuple(3840, 100, 4));
    EXPECT_EQ(std::get<1>(ramp.back()), 50);
}

TEST_F(HairpinCommand, NothingIsWrittenUnderThirtyTicksWithoutAStaffRowOrOnCancel)
{
    // The range from 1920 to 1948 counts 29 ticks with both ends included, one too few. The other
    // two cases have the full measure and lack the staff row or the OK.
    struct Case {
        const char* name;
        int to;
        bool row;
        bool ok;
    } cases[] = {
        {"29 ticks", 1948, true, true},
        {"no staff row", 3839, false, true},
        {"cancelled", 3839, true, false},
    };
    for (const Case& c : cases) {
        SelectRange(1920, c.to);
        m_host->scoreRowTrack = c.row ? Track(0) : nullptr;
        const int steps = Steps();
        QueueDialogScript([&](CDialog& d) {
            if (c.ok)
                d.SendMessage(WM_COMMAND, IDOK);
        });
        ClickItem(Notes(), N::IDC_CRESCENDO);
        EXPECT_EQ(Steps(), steps) << c.name;
        EXPECT_TRUE(Ramp(0).empty()) << c.name;
    }
}

TEST_F(HairpinCommand, TheDialogLooksForOverlapsOnTheRowsTrack)
{
    SelectRange(1920, 3839);
    ASSERT_TRUE(Hairpin(N::IDC_CRESCENDO));
    // The new range shares ticks 2880 to 3839 with the hairpin just written on track 0.
    SelectRange(2880, 4799);
    EXPECT_FALSE(Hairpin(N::IDC_CRESCENDO)) << "it would reach into the first one";
    // The same range is tried again with another row's track, so the answer can change just
    // because of the track searched.
    m_host->scoreRowTrack = Track(1);
    EXPECT_TRUE(Hairpin(N::IDC_CRESCENDO)) << "another track is free";
    EXPECT_FALSE(Ramp(1).empty());
}

}  // namespace
