// The document's commands that run dialogs, through the document's route as the menus send
// them, each dialog scripted as the user would answer it: the Settings menu's dialogs apply what
// they return while the document takes no transport keys; blank bars, the note unit, the tone of
// a program change and the sample phrases are one undo step each, checked through the song's
// bytes, and a refusal or a Cancel leaves the song and the history as they were.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CBeatMap.h"
#include "CCmdUI.h"
#include "CDlgBlankBar.h"
#include "CDlgLyric.h"
#include "CDlgPortTrack.h"
#include "CDlgQuantize.h"
#include "CDlgQuestoria.h"
#include "CDlgScoreInputSystem.h"
#include "CDlgSongAuthor.h"
#include "CDlgStaffSetup.h"
#include "CDlgTabStaff.h"
#include "CDlgTone.h"
#include "CGameLoopSetting.h"
#include "CKivDocCommands.h"
#include "CTempoTrack.h"
#include "EEditorKind.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"
#include "PrimitiveFixture.h"
#include "TestPaths.h"
#include "WindowTestSupport.h"

namespace {

using kiv::test::Click;
using Hinted = std::vector<std::pair<int, int>>;

// Clicks four pixels inside the control's top-left corner, so the dialog's own click handling runs
// and not just a change of state.
void Press(CDialog& d, int id) { Click(d.GetDlgItem(id), QPoint(4, 4)); }
// Goes through the dialog's command route, so its own OK handling runs, unlike a bare
// EndDialog(IDOK).
void Ok(CDialog& d) { d.SendMessage(WM_COMMAND, IDOK); }

// Ties the modal runner to the document of the fixture. A test queues its answers with Expect
// first and then sends the command, because the dialog runs inside that command and has to find
// its script waiting.
class DocCommandsTest : public PrimitiveFixture {
protected:
    void SetUp() override
    {
        // The base comes first, as the document, the song and the view used below are its work.
        PrimitiveFixture::SetUp();
        CModalRunner::Get().SetScripted(true);
        // The document opens its dialogs through this service, so it must be installed before a
        // test sends a command that needs one.
        m_doc->SetDialogService(std::make_unique<CKivDocCommands>(*m_doc));
        Song().SetActiveTrack(&Track(0));
        // Cleared after the active track is set, so that IsModified() and Hints() report only what
        // the test itself causes.
        m_doc->SetModifiedFlag(FALSE);
        m_view.updates.clear();
    }
    void TearDown() override
    {
        // The factory is shared by all tests, and the one set by the sample phrase test refers to
        // that test's local variables. Left in place, it would be called with dead references by a
        // later test.
        CKivDocCommands::SampleData() = nullptr;
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        PrimitiveFixture::TearDown();
    }

    // The next dialog: it must be of the template, opened while the document takes no keys; the
    // script then answers it like the user.
    void Expect(UINT templateId, std::function<void(CDialog&)> script)
    {
        // The script is moved into the closure and run later, when the command opens the dialog.
        // The test object is captured too, so a queued script must run before the test ends.
        CModalRunner::Get().QueueDialog([this, templateId, script = std::move(script)](CDialog& d) {
            // Counted here, so a script that was queued but never reached shows up as a missing
            // run.
            ++m_dialogsRun;
            EXPECT_EQ(d.GetTemplateId(), templateId);
            EXPECT_FALSE(m_doc->IsAcceptingKeys()) << "Space could start playback behind the dialog";
            script(d);
            // A result of -1 means that the script left the dialog open. It is then cancelled, so
            // an empty script is the way to write a Cancel, and a script that wants OK must send
            // it itself.
            if (d.GetModalResult() == -1)
                d.SendMessage(WM_COMMAND, IDCANCEL);
            return INT_PTR(d.GetModalResult());
        });
    }
    // Lists the view's updates in order as pairs of code and track. Some commands put a value in
    // the track field: the lyric lines case expects 3 there, its number of verses.
    Hinted Hints() const
    {
        Hinted out;
        for (const auto& update : m_view.updates)
            out.emplace_back(update.code, update.track);
        return out;
    }
    // The first program change of the track.
    CMidiEvent* ProgramChange(int trackIndex)
    {
        // Walks the parts and their events in container order and stops at the first match. The
        // result is null if there is none, so callers check it before use.
        for (const auto& part : Track(trackIndex).GetParts())
            for (const auto& entry : part.second->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(entry.second); midi && midi->GetKind() == MEK_PROGRAM_CHANGE)
                    return midi;
        return nullptr;
    }
    // Whole bars only: the division drops a last bar that is not full, and it holds only while
    // every bar is kBar ticks long.
    int Bars() { return Song().GetSongEnd() / kBar; }

    int m_dialogsRun = 0;
};

// ---- Settings ----

class Settings;

// One row of the settings table. The callbacks run in the order prepare, answer, check, with the
// command sent between prepare and answer.
struct SettingsCase {
    const char* name;
    UINT command;
    UINT dialog;
    // May be null, when the fixture's song is good enough as it stands.
    std::function<void(Settings&)> prepare;
    // Runs inside the open dialog. If it returns without OK, Expect cancels the dialog.
    std::function<void(CDialog&)> answer;
    // Runs after the command has returned and the dialog is closed.
    std::function<void(Settings&)> check;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

// The table's callbacks are lambdas outside the class, so the protected members they use are made
// public here. A new case that needs another member needs another using line.
class Settings : public DocCommandsTest, public ::testing::WithParamInterface<SettingsCase> {
public:
    using DocCommandsTest::Hints;
    using DocCommandsTest::m_doc;
    using DocCommandsTest::m_frame;
    using DocCommandsTest::Song;
    using DocCommandsTest::Track;
};

// Checks the command as the user meets it: enabled in the menu, one dialog, and transport keys
// accepted again once it has closed. That they are refused while it is open is checked in Expect.
TEST_P(Settings, TheDialogRunsWithoutTransportKeysAndItsAnswerIsApplied)
{
    const SettingsCase& c = GetParam();
    m_frame.editorKind = EDITOR_SCORE;
    if (c.prepare)
        c.prepare(*this);
    // Cleared after prepare, so the frame calls that check sees come from the command alone.
    m_frame.calls.clear();
    ASSERT_TRUE(Enabled(c.command));
    Expect(c.dialog, c.answer);
    Command(c.command);
    EXPECT_EQ(m_dialogsRun, 1);
    EXPECT_TRUE(m_doc->IsAcceptingKeys());
    c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    DocCommandsTest, Settings,
    ::testing::Values(
        SettingsCase{"title and author", ID_SONG_AUTHOR, CDlgSongAuthor::IDD,
                     [](auto& t) { t.Song().SetTitle("旧歌"); },
                     [](CDialog& d) {
                         // The dialog must open on the song's present title, which prepare has
                         // set.
                         EXPECT_EQ(d.GetDlgItemText(CDlgSongAuthor::IDC_TITLE), "旧歌");
                         d.SetDlgItemText(CDlgSongAuthor::IDC_TITLE, "新歌");
                         d.SetDlgItemText(CDlgSongAuthor::IDC_AUTHOR, "作者");
                         Ok(d);
                     },
                     [](auto& t) {
                         EXPECT_EQ(t.Song().GetTitle(), "新歌");
                         EXPECT_EQ(t.Song().GetAuthor(), "作者");
                         EXPECT_TRUE(t.m_doc->IsModified());
                     }},
        SettingsCase{"title and author cancelled", ID_SONG_AUTHOR, CDlgSongAuthor::IDD, nullptr,
                     [](CDialog& d) { d.SetDlgItemText(CDlgSongAuthor::IDC_TITLE, "新歌"); },
                     [](auto& t) {
                         // The script typed a title but never sent OK, so what was typed must not
                         // reach the song, the modified flag or the view.
                         EXPECT_NE(t.Song().GetTitle(), "新歌");
                         EXPECT_FALSE(t.m_doc->IsModified());
                         EXPECT_EQ(t.Hints(), Hinted{});
                     }},
        SettingsCase{"lyric lines", ID_LYRIC_LINES, CDlgLyric::IDD, nullptr,
                     [](CDialog& d) {
                         // The radio buttons have consecutive ids from IDC_LINES_1, so adding 2
                         // presses the third, for three lines.
                         Press(d, CDlgLyric::IDC_LINES_1 + 2);
                         Ok(d);
                     },
                     [](auto& t) {
                         EXPECT_EQ(t.Song().GetVerseCount(), 3);
                         EXPECT_EQ(t.Hints(), (Hinted{{KIVHINT_LYRIC_LINES, 3}}));
                         EXPECT_TRUE(t.m_doc->IsModified());
                     }},
        SettingsCase{"score input method", ID_SCORE_INPUT_METHOD, CDlgScoreInputSystem::IDD, nullptr,
                     [](CDialog& d) {
                         Press(d, CDlgScoreInputSystem::IDC_WHERE_CLICKED);
                         Ok(d);
                     },
                     [](auto& t) {
                         // The choice has to arrive in three places: the document, the view
                         // through a hint, and the palette of the frame.
                         EXPECT_EQ(t.m_doc->GetScoreInputMethod(), 1);
                         EXPECT_EQ(t.Hints(), (Hinted{{KIVHINT_INPUT_METHOD, 1}}));
                         EXPECT_EQ(t.m_frame.paletteInputMethod, 1);
                     }},
        SettingsCase{"staff setup of the active track", ID_STAFF_SETUP, CDlgStaffSetup::IDD,
                     [](auto& t) { t.Song().SetActiveTrack(&t.Track(2)); },
                     [](CDialog& d) {
                         // The dialog must open on the track made active in prepare, not on track
                         // 0, which SetUp made active.
                         EXPECT_EQ(static_cast<CDlgStaffSetup&>(d).GetTrack(), 2);
                         Press(d, CDlgStaffSetup::IDC_BASS);
                         Ok(d);
                     },
                     [](auto& t) {
                         ASSERT_FALSE(t.Hints().empty());
                         // Only the last hint is compared, as others may come before it. The
                         // layout hint must name track 2, the track that was edited.
                         EXPECT_EQ(t.Hints().back(), std::make_pair(int(KIVHINT_STAFF_LAYOUT), 2));
                         EXPECT_EQ(t.m_frame.calls.back(), "RelayoutMixer");
                         EXPECT_GE(t.m_frame.CountOf("RefreshTrackList"), 1);
                     }},
        SettingsCase{"TAB staff", ID_TAB_STAFF, CDlgTabStaff::IDD, nullptr,
                     [](CDialog& d) {
                         Press(d, CDlgTabStaff::IDC_FIRST_STRING_DOWN);
                         Ok(d);
                     },
                     [](auto& t) {
                         EXPECT_EQ(t.Hints(), (Hinted{{KIVHINT_TAB_POSITION, 1}}));
                         EXPECT_EQ(t.m_frame.CountOf("RefreshTrackList"), 1) << "the TAB group's row may have moved";
                     }},
        SettingsCase{"ports per track, opened on the song's tracks", ID_PORT_PER_TRACK, CDlgPortTrack::IDD,
                     [](auto& t) { t.Track(1).SetName("弦乐"); },
                     [](CDialog& d) { EXPECT_EQ(static_cast<CDlgPortTrack&>(d).GetRow(1).name, "弦乐"); },
                     [](auto& t) { EXPECT_FALSE(t.m_doc->IsModified()); }},
        SettingsCase{"the game engine's loop point", ID_GAME_LOOP_SETTING, CDlgQuestoria::IDD,
                     [](auto&) { CModalRunner::Get().QueueMessageBoxAnswer(IDOK); },  // its opening note
                     [](CDialog& d) {
                         Press(d, CDlgQuestoria::IDC_WHOLE_SONG);
                         Ok(d);
                     },
                     [](auto& t) {
                         // The setting is a global and not part of the document, so it is read
                         // directly.
                         EXPECT_EQ(g_gameLoopSetting.mode, CGameLoopSetting::MODE_WHOLE_SONG);
                         EXPECT_TRUE(t.m_doc->IsModified());
                     }}),
    [](const auto& info) { return std::to_string(info.index); });

// Sends the commands straight to the document while the edit lock is held. No script is queued, so
// the fixture's count of unexpected dialogs must stay at zero as well.
TEST_F(DocCommandsTest, NoDialogOpensWhileTheSongIsBusy)
{
    m_frame.editorKind = EDITOR_SCORE;
    m_doc->SetEditLock(1, FALSE);
    // An accelerator arrives whatever the menu shows.
    for (UINT id : {ID_SONG_AUTHOR, ID_LYRIC_LINES, ID_STAFF_SETUP, ID_EDIT_INSERT_BARS, ID_EDIT_NOTE_UNIT,
                    ID_PORT_PER_TRACK})
        Command(id);
    EXPECT_EQ(m_dialogsRun, 0);
    // The lock is released before TearDown takes the fixture apart.
    m_doc->SetEditLock(0, FALSE);
}

// ---- Edit operations ----

TEST_F(DocCommandsTest, BlankBarsStopAtBar999WithNothingRecorded)
{
    // Bar numbers start at 1, so tick 989 * kBar is the start of bar 990. UpdateEnd then makes the
    // song 990 bars long.
    AddNote(0, 989 * kBar);
    Song().UpdateEnd(false);
    ASSERT_EQ(Bars(), 990);
    SetTool(EDIT_TOOL_BAR_UNIT);
    // Makes a script that types the number of bars and presses OK.
    auto count = [](const char* bars) {
        return [bars](CDialog& d) {
            d.SetDlgItemText(CDlgBlankBar::IDC_COUNT, bars);
            Ok(d);
        };
    };

    // 990 + 10 = 1000 is one bar over the limit. The dialog is accepted first and the message box
    // comes after it, so both answers are queued before the command.
    Expect(CDlgBlankBar::IDD, count("10"));
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    // Command gives no result of its own, so the lambda returns the FALSE of a refusal for the
    // helper, and TRUE where a step is expected.
    Refused([&] {
        Command(ID_EDIT_INSERT_BARS);
        return FALSE;
    });
    EXPECT_TRUE(BarLimitShown(MB_ICONEXCLAMATION));
    EXPECT_EQ(Bars(), 990);

    // 990 + 9 = 999 lands exactly on the limit and must still be accepted.
    Expect(CDlgBlankBar::IDD, count("9"));
    Recorded(1, [&] {
        Command(ID_EDIT_INSERT_BARS);
        return TRUE;
    });
    EXPECT_EQ(Bars(), 999);

    Expect(CDlgBlankBar::IDD, [](CDialog&) {});  // cancelled
    Refused([&] {
        Command(ID_EDIT_INSERT_BARS);
        return FALSE;
    });
    // The one message is that of the refused ten bars. Neither the nine bars nor the Cancel may
    // add another.
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
}

// A song far from bar 999 whose parts hold no events (as a user saved one), two bars long with its
// tempo and time signature at bar 1: the bars go in as one step though no event moves, rather than
// the bar limit's refusal over a song whose bar lines had moved already, and the song grows by as
// many bars as were asked, at its first bar (its conductor moving behind them) or inside its
// longest parts.
TEST_F(DocCommandsTest, BlankBarsGoIntoASongOfEmptyPartsAsOneStep)
{
    const struct {
        int bar;  // 1-based
        int count;
    } cases[] = {{1, 1}, {1, 3}, {2, 2}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.count) + " bars at bar " + std::to_string(c.bar);
        // Each case opens the file afresh, as the one before has lengthened the song.
        ASSERT_TRUE(m_doc->OnOpenDocument(kiv::test::TestDataPath("/blank-bars/empty-parts.kiv").c_str()));
        ASSERT_EQ(Bars(), 2);
        SetTool(EDIT_TOOL_BAR_UNIT);
        // The range start decides where the bars go in. Bar 1 becomes tick 0 and bar 2 becomes
        // kBar.
        Song().SetPosition(CSong::POS_RANGE_START, (c.bar - 1) * kBar);
        Expect(CDlgBlankBar::IDD, [&c](CDialog& d) {
            d.SetDlgItemText(CDlgBlankBar::IDC_COUNT, std::to_string(c.count).c_str());
            Ok(d);
        });
        Recorded(1, [&] {
            Command(ID_EDIT_INSERT_BARS);
            return TRUE;
        });
        EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty()) << what;
        EXPECT_EQ(Bars(), 2 + c.count) << what;
        // Three bars put in at bar 1 push the tempo and the signature from tick 0 to 3 * kBar. Two
        // bars put in at bar 2 lie behind them, so they stay at tick 0.
        const int conductor = c.bar == 1 ? c.count * kBar : 0;
        EXPECT_NE(FindSongTempoEvent(conductor), nullptr) << what << ": the tempo";
        EXPECT_NE(CBeatMap::GetGlobal()->FindByStartTick(conductor), CBeatMap::GetGlobal()->end()) << what << ": the signature";
    }
}

// Blank bars inserted with the bar-unit tool and the same bars deleted give the song back: its
// file byte for byte and the notes of every track, each command one undo step. 1 to 3 bars at the
// first, a middle and the last bar of a song a user saved whose parts hold no events, of one whose
// parts start where the bars go in (with notes or none), and of a real song opened from a
// Standard MIDI File.
TEST_F(DocCommandsTest, BlankBarsInsertedAndDeletedGiveTheSongBack)
{
    // Sets the position and the length while the part is still owned here, then hands it over to
    // the track.
    const auto part = [this](int track, int tick, int length) {
        std::unique_ptr<CPart> made = Track(track).CreatePart(nullptr);
        made->SetTick(tick);
        made->SetLength(length);
        return Track(track).AddPart(std::move(made));
    };
    const struct {
        const char* name;
        // Returns void because the ASSERT macros used in these functions can only leave a void
        // function.
        std::function<void()> open;
    } songs[] = {
        {"empty parts", [&] { ASSERT_TRUE(m_doc->OnOpenDocument(kiv::test::TestDataPath("/blank-bars/empty-parts.kiv").c_str())); }},
        {"parts that start at every bar",
         [&] {
             NewSong();
             // The parts of the new song are removed first, so that the ones made below are the
             // only ones on these four tracks.
             for (int i = 0; i < 4; ++i)
                 Track(i).ClearParts();
             // Three parts of one bar each on track 0, so wherever the bars go in, a part starts
             // at that tick.
             for (int bar = 0; bar < 3; ++bar)
                 part(0, bar * kBar, kBar);
             // Tracks 1 and 2 get parts without notes, the first two bars long from bar 2, the
             // other in the last bar. Track 3 has a note at the very start of its part.
             part(1, kBar, 2 * kBar);
             part(2, 2 * kBar, kBar);
             part(3, kBar, kBar);
             AddNote(0, 0);
             AddNote(0, kBar + 480);
             AddNote(0, 2 * kBar + 960);
             AddNote(3, kBar);
             Song().UpdateEnd(false);
         }},
        {"a real song",
         [&] { ASSERT_TRUE(m_doc->OnOpenDocument(kiv::test::TestDataPath("/midi/songs/MIDI_sample-480.mid").c_str())); }},
    };
    // Collects the notes track by track and skips tracks that are not music tracks. A note that
    // ended up on another track would therefore show as a difference.
    const auto notes = [this] {
        std::vector<Events> all;
        for (CTrack* track : Song().GetTrackList())
            if (auto* music = dynamic_cast<CMusicTrack*>(track))
                all.push_back(EventsOf(*music, MEK_NOTE));
        return all;
    };
    for (const auto& song : songs) {
        song.open();
        SetTool(EDIT_TOOL_BAR_UNIT);
        const int bars = Bars();
        ASSERT_GE(bars, 2) << song.name;
        // The set drops duplicates: a song of two bars gives 1, 2 and 2, so bars 1 and 2 are
        // tried, while one of three bars gives 1, 2 and 3.
        for (int bar : std::set<int>{1, bars / 2 + 1, bars})
            for (int count = 1; count <= 3; ++count) {
                const std::string what = std::string(song.name) + ": " + std::to_string(count) + " at bar " + std::to_string(bar);
                const int at = (bar - 1) * kBar;
                // Set before the song's bytes are taken, and set the same way again before they
                // are compared, so the marks cannot make a difference between the two.
                SetMarks(at, at);
                const std::vector<BYTE> file = SongBytes();
                const std::vector<Events> before = notes();
                Expect(CDlgBlankBar::IDD, [count](CDialog& d) {
                    d.SetDlgItemText(CDlgBlankBar::IDC_COUNT, std::to_string(count).c_str());
                    Ok(d);
                });
                Recorded(1, [&] {
                    Command(ID_EDIT_INSERT_BARS);
                    return TRUE;
                });
                EXPECT_EQ(Bars(), bars + count) << what;
                // Marks exactly the bars just inserted: for three bars at bar 2, from kBar to 4 *
                // kBar. A wider range would delete bars of the song itself.
                SetMarks(at, at + count * kBar);
                Recorded(1, [&] {
                    Command(ID_EDIT_DELETE);
                    return TRUE;
                });
                EXPECT_EQ(Bars(), bars) << what;
                SetMarks(at, at);
                // The notes are compared before the bytes, as a difference there is easier to
                // read. Each round relies on the one before having restored the song, which is
                // opened only once.
                EXPECT_EQ(notes(), before) << what;
                EXPECT_EQ(SongBytes(), file) << what;
            }
    }
}

TEST_F(DocCommandsTest, TheNoteUnitQuantizesTheSelectionToTheUnitChosen)
{
    m_frame.editorKind = EDITOR_PIANO_ROLL;
    // The note lies off the grid at tick 70 and is selected, with the range marks around its bar.
    AddNote(0, 70)->SetSelected(true);
    Song().SetPosition(CSong::POS_RANGE_START, 0);
    Song().SetPosition(CSong::POS_RANGE_END, kBar);

    // The Cancel comes first and must leave the note at tick 70, so that the second dialog has
    // something to move.
    Expect(CDlgQuantize::IDD, [](CDialog&) {});  // cancelled
    Refused([&] {
        Command(ID_EDIT_NOTE_UNIT);
        return FALSE;
    });
    Expect(CDlgQuantize::IDD, [](CDialog& d) {
        Press(d, CDlgQuantize::IDC_EIGHTH);
        Ok(d);
    });
    Recorded(1, [&] {
        Command(ID_EDIT_NOTE_UNIT);
        return TRUE;
    });
    // With the eighth as the unit, the note has gone from tick 70 to tick 0.
    EXPECT_EQ(NotesOf(0), (Events{{0, 60, 480}}));
}

// ---- The tone of a program change ----

TEST_F(DocCommandsTest, ATonesNewProgramAndBankAreOneUndoStepOfTheirTrack)
{
    CMidiEvent* program = ProgramChange(0);
    ASSERT_NE(program, nullptr);
    // Tick and program are kept as plain numbers, for use after the edit without relying on the
    // event pointer.
    const int tick = program->GetTick();
    const int before = program->GetA();
    // Writes the dialog's members and ends it directly, so the values the document reads are these
    // and not those of the controls.
    auto choose = [](int programNumber, int bankMsb) {
        return [=](CDialog& d) {
            auto& tone = static_cast<CDlgTone&>(d);
            tone.m_nProgram = programNumber;
            tone.m_nBankMsb = bankMsb;
            d.EndDialog(IDOK);
        };
    };

    // Cancel and an unchanged tone record nothing.
    Expect(CDlgTone::IDD, [&](CDialog& d) { EXPECT_EQ(static_cast<CDlgTone&>(d).m_nProgram, before); });
    Refused([&] { return m_doc->EditToneEvent(program, nullptr, nullptr); });
    // Confirmed with OK but with the same program and bank 0. The call reports success, yet
    // neither the song nor the history may change.
    Expect(CDlgTone::IDD, choose(before, 0));
    const std::vector<BYTE> unchanged = SongBytes();
    EXPECT_TRUE(m_doc->EditToneEvent(program, nullptr, nullptr));
    EXPECT_EQ(SongBytes(), unchanged);
    EXPECT_EQ(UndoSteps(), 0);

    // A new program on a new bank: the bank select the track lacked comes with it.
    Expect(CDlgTone::IDD, choose(24, 8));
    m_view.updates.clear();
    EXPECT_TRUE(Recorded(1, [&] { return m_doc->EditToneEvent(program, nullptr, nullptr); }));
    // Looked up again, as the edit may have put another event in place of the old one.
    program = ProgramChange(0);
    EXPECT_EQ(program->GetA(), 24);
    // Both start at -1, which is no bank value, so a bank select that was not found cannot pass
    // for the expected 8.
    int msb = -1, lsb = -1;
    FindBankSelectAtTick(&Track(0), tick, msb, lsb, nullptr, nullptr);
    EXPECT_EQ(msb, 8);
    const auto hints = EditHints();
    // Program and bank select reach the view as one hint for the track, not as one for each event.
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].track, Track(0).GetId());
    EXPECT_EQ(hints[0].range, (STickRange{tick, tick + 2}));
}

TEST_F(DocCommandsTest, ATonesBankSelectsGivenByTheCallerAreWrittenInTheCallersStep)
{
    CMidiEvent* program = ProgramChange(0);
    // Controllers 0 and 32 are the MIDI bank select, coarse and fine. Both are put at the tick of
    // the program change.
    CMidiEvent* bankMsb = Put(Track(0), NewEvent(Track(0), program->GetTick(), MEK_CONTROL_CHANGE, 0));
    CMidiEvent* bankLsb = Put(Track(0), NewEvent(Track(0), program->GetTick(), MEK_CONTROL_CHANGE, 32));
    Expect(CDlgTone::IDD, [](CDialog& d) {
        auto& tone = static_cast<CDlgTone&>(d);
        EXPECT_EQ(tone.m_nBankMsb, 64);
        tone.m_nProgram = 5;
        tone.m_nBankLsb = 3;
        d.EndDialog(IDOK);
    });
    // The caller's own register (the event list's, say) records it.
    EXPECT_TRUE(Edit(&Track(0), [&] { return m_doc->EditToneEvent(program, bankMsb, bankLsb); }));
    // The new program and the new fine bank value share the single step that the caller opened.
    EXPECT_EQ(UndoSteps(), 1);
    // With the caller recording, no edit hint is sent from here, unlike in the test above.
    EXPECT_TRUE(EditHints().empty());
}

// ---- Sample phrases ----

// The phrase library as a script: it enters a note into the song (or not) and ends as told.
class ScriptedSamples : public CSampleDataLink {
public:
    // Keeps a reference to the song, which must outlive the dialog.
    ScriptedSamples(CKivSong& song, bool enters, INT_PTR result) : m_song(song), m_enters(enters), m_result(result) {}
    INT_PTR DoModal() override
    {
        if (m_enters) {
            auto* track = static_cast<CMidiTrack*>(m_song.FindTrack(0));
            // Tick 480, pitch 67 and length 240, which the test reads back as {480, 67, 240}.
            auto* note = new CMidiEvent(0, 0, 480, MEK_NOTE, 67, 100, 0, 240);
            note->SetTrack(track, true);
            // Held until the end of the block, so the insertion happens under the song's lock.
            CSongLock lock = m_song.Lock();
            m_song.InsertTrackEvent(track, note);
        }
        return m_result;
    }
    // Says whether there is something to record or take back, independently of how the dialog
    // ended.
    bool HasChangedSong() const override { return m_enters; }

private:
    CKivSong& m_song;
    bool m_enters;
    INT_PTR m_result;
};

TEST_F(DocCommandsTest, SamplePhrasesAreOneStepAndCancelTakesThemBackForRedo)
{
    // With no factory set the command is disabled, and sending it all the same must open nothing.
    EXPECT_FALSE(Enabled(ID_SAMPLE_DATA)) << "no phrase library yet";
    Command(ID_SAMPLE_DATA);

    bool enters = true;
    INT_PTR result = IDOK;
    // Both variables are captured by reference, so changing them later in the test scripts the
    // next dialog without setting a new factory.
    CKivDocCommands::SampleData() = [&](CKivDoc& document) {
        return std::make_unique<ScriptedSamples>(*document.GetSong(), enters, result);
    };
    EXPECT_TRUE(Enabled(ID_SAMPLE_DATA));
    Recorded(1, [&] {
        Command(ID_SAMPLE_DATA);
        return TRUE;
    });
    EXPECT_EQ(NotesOf(0), (Events{{480, 67, 240}}));

    // Cancel after entering: the song as before, the phrases one redo away.
    const std::vector<BYTE> before = UnselectedBytes();
    result = IDCANCEL;
    // The note goes in and the dialog then returns IDCANCEL, so the command has to undo what was
    // entered. The step stays on the stack as a redo.
    Command(ID_SAMPLE_DATA);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(NotesOf(0), (Events{{480, 67, 240}}));
    ASSERT_FALSE(m_doc->GetUndoStack()->IsRedoEmpty());
    m_doc->OnEditRedo();
    // The redo brings back the second note, which is identical to the first, so the same entry is
    // listed twice.
    EXPECT_EQ(NotesOf(0), (Events{{480, 67, 240}, {480, 67, 240}}));

    // Nothing entered: nothing recorded, whatever the answer.
    enters = false;
    for (INT_PTR answer : {IDOK, IDCANCEL}) {
        result = answer;
        const int steps = UndoSteps();
        // The cursor is compared as well as the number of steps, since an undo or redo would move
        // it and leave the number unchanged.
        const int cursor = m_doc->GetUndoStack()->GetCursor();
        Command(ID_SAMPLE_DATA);
        EXPECT_EQ(UndoSteps(), steps);
        EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), cursor);
    }
}

}  // namespace
