// The drum staff assignment dialog: the slider's positions and the notes they stand for, the
// marking of placed notes, Listen ended by its timer, restoring a kit's defaults by its bank,
// the kit looked up on the drum track, and DrumSet.ini written once on OK and never on Cancel.
#include "CColoredComboBox.h"
#include "CDlgDrumSetAssign.h"
#include "CMidiEvent.h"
#include "CRecordablePlayer.h"
#include "CSliderCtrl.h"
#include "EKivHint.h"
#include "ToneDialogFixture.h"
#include "WindowTestSupport.h"

#include <functional>
#include <set>

namespace {

using namespace kiv::test;
using A = CDlgDrumSetAssign;
namespace fs = std::filesystem;

// Opens in binary mode so line ends come back untranslated and the whole text can be compared byte
// for byte with a literal holding \n.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test drives the real dialog from inside its modal loop. A script is queued first, DoModal
// then runs it, and the helpers below act through control messages, so the dialog's own handlers
// do the work. After the run the tests look at the song's assignment, the file, the sent MIDI
// messages and the view's hints.
class DrumSetAssignDialog : public ToneDialogFixture {
protected:
    // Runs the dialog on Test's kit 0 of bank 120 (or as the setup says); Cancel unless the
    // script ends it.
    INT_PTR Run(std::function<void(A&)> script, std::function<void(A&)> setup = nullptr)
    {
        // The script has to be queued before DoModal, which returns only after the dialog has
        // ended. The downcast holds because the dialog run here is an A.
        QueueDialogScript([script](CDialog& d) { script(static_cast<A&>(d)); });
        A dialog(m_doc.get());
        // The arguments are instrument, kit program, bank MSB, bank LSB and the kit search flag.
        // With FALSE the given kit is used as it is; with TRUE it is looked up on the drum track.
        dialog.SetToneMap(g_portInstruments[0], 0, 120, 0, FALSE);
        // The setup runs after the default tone map and before DoModal, so a second SetToneMap in
        // it replaces the default before the controls are filled.
        if (setup)
            setup(dialog);
        return dialog.DoModal();
    }
    static CColoredComboBox& Notes(CDialog& d) { return *dynamic_cast<CColoredComboBox*>(d.GetDlgItem(A::IDC_NOTE)); }
    static CSliderCtrl* Slider(CDialog& d) { return static_cast<CSliderCtrl*>(d.GetDlgItem(A::IDC_POSITION)); }
    static const CDrumNoteCtrl& Preview(CDialog& d) { return *dynamic_cast<CDrumNoteCtrl*>(d.GetDlgItem(A::IDC_PREVIEW)); }
    static void Key(CDialog& d, int key) { PressKey(Slider(d), {key}); }
    // SetCurSel sends no notification by itself, so CBN_SELCHANGE is sent by hand. Without it the
    // list would show the note while the assignment stayed as it was.
    static void ChooseNote(CDialog& d, int note)
    {
        Notes(d).SetCurSel(note);
        d.SendMessage(WM_COMMAND, MAKELONG(A::IDC_NOTE, CBN_SELCHANGE), LPARAM(Notes(d).m_hWnd));
    }
    static void Button(CDialog& d, UINT id) { d.SendMessage(WM_COMMAND, MAKELONG(id, BN_CLICKED), LPARAM(d.GetDlgItem(int(id))->m_hWnd)); }
    // The notes the list colours as placed. Item index and note number are the same here, since
    // the list has one item for each of the 128 notes. The colours are checked on the way, so
    // comparing the returned set also proves red for a marked item and yellow for a selected one.
    static std::set<int> Marked(CDialog& d)
    {
        std::set<int> notes;
        for (const auto& [item, colors] : Notes(d).m_itemColors) {
            EXPECT_EQ(colors.background, RGB(255, 0, 0)) << item;
            EXPECT_EQ(colors.selectedBackground, RGB(255, 255, 0)) << item;
            notes.insert(item);
        }
        return notes;
    }
    // The notes an assignment places, for comparison with Marked. Unassigned entries are dropped
    // before the conversion, because an entry may be stored negative and ValueToNote gives the
    // note it stands for: -38 gives 38. A note held by two entries counts once in the set.
    static std::set<int> NotesOf(const CDrumAssign& assign)
    {
        std::set<int> notes;
        for (int value : assign.GetNotes())
            if (value != CDrumAssign::kUnassigned)
                notes.insert(CDrumAssign::ValueToNote(value));
        return notes;
    }
};

// The slider runs downwards while staff positions run upwards, so position = 11 - slider: slider 0
// is position 11, slider 11 is position 0 and slider 14 is position -3. The entry in the
// assignment is position + 3, which makes position 0 entry 3.
TEST_F(DrumSetAssignDialog, TheSliderWalksTheStaffPositionsFromTheTop)
{
    Run([](A& d) {
        EXPECT_EQ(Slider(d)->GetPos(), 11);
        EXPECT_EQ(Preview(d).GetDrumPosition(), 0);
        EXPECT_EQ(Notes(d).GetCount(), 128);
        EXPECT_EQ(Notes(d).GetLBText(36), "36:低音鼓 1");
        // A note the kit has no name for keeps its number and colon, with nothing after them.
        EXPECT_EQ(Notes(d).GetLBText(0), "0:");
        EXPECT_EQ(Notes(d).GetCurSel(), 41) << "position 0 (entry 3) of the standard kit";
        EXPECT_EQ(d.GetDlgItemText(A::IDC_MODULE), "Test");
        EXPECT_EQ(d.GetDlgItemText(A::IDC_KIT), "标准组");
        struct Step {
            int key;
            int slider, position, note;
        } steps[] = {
            {Qt::Key_Home, 0, 11, 46},  {Qt::Key_Down, 1, 10, 49}, {Qt::Key_End, 14, -3, 35},
            {Qt::Key_Up, 13, -2, 39},   {Qt::Key_PageUp, 12, -1, 44},
        };
        // The steps build on one another, so their order matters: End reaches 14, Up goes from
        // there to 13, and PageUp moves by one as well, to 12. The dialog must move the slider,
        // the preview and the note list together at each step.
        for (const Step& s : steps) {
            Key(d, s.key);
            EXPECT_EQ(Slider(d)->GetPos(), s.slider) << s.key;
            EXPECT_EQ(Preview(d).GetDrumPosition(), s.position) << s.key;
            EXPECT_EQ(Notes(d).GetCurSel(), s.note) << s.key;
        }
    });
}

TEST_F(DrumSetAssignDialog, AnEmptyPositionShowsNoNote)
{
    // Two entries only: position -3 has no note and position -2 has note 40. The stream is a
    // temporary, so the file is flushed and closed at the end of this statement, before the dialog
    // is run.
    std::ofstream(UserDrumSet(), std::ios::binary) << "[DRUMSET ASSIGN]\nKEY=-1:40\n";
    Run([](A& d) {
        // The dialog opens at position 0, which the two entries do not reach. A negative entry
        // normally stands for its positive note, so -1 has to be told apart before that
        // conversion.
        EXPECT_EQ(Notes(d).GetCurSel(), CB_ERR) << "-1 is no note, not note 1";
        Key(d, Qt::Key_End);
        EXPECT_EQ(Notes(d).GetCurSel(), CB_ERR);
        // The list is marked from all positions, so 40 is red even while the slider stands at an
        // empty one.
        EXPECT_EQ(Marked(d), (std::set<int>{40}));
        Key(d, Qt::Key_Up);
        EXPECT_EQ(Notes(d).GetCurSel(), 40);
    });
}

TEST_F(DrumSetAssignDialog, ChoosingANoteExchangesItAndKeepsEveryPlacedNoteMarked)
{
    Run([](A& d) {
        EXPECT_EQ(Marked(d), NotesOf(d.GetAssign()));
        EXPECT_EQ(Notes(d).GetDefaultColors().selectedBackground, RGB(0, 255, 0));
        // Position 0 holds 41 and position 1 holds 36. Choosing 36 at position 0 moves 41 to
        // position 1, so the kit still has the same fifteen notes.
        ChooseNote(d, 36);
        EXPECT_EQ(d.GetAssign().Format(), "35:39:44:36:41:43:45:47:38:48:50:51:42:49:46") << "36 leaves position 1 for 41";
        // 60 was at no position, so there is nothing to exchange: it replaces 36 at entry 3, and
        // 36 must lose its mark.
        ChooseNote(d, 60);
        EXPECT_EQ(d.GetAssign().GetNote(3), 60);
        EXPECT_EQ(Marked(d), NotesOf(d.GetAssign()));
        EXPECT_EQ(Marked(d).count(36), 0u);
        EXPECT_EQ(Marked(d).count(60), 1u);
    });
}

TEST_F(DrumSetAssignDialog, CancelWritesNothingAndOkWritesOnceAndTellsTheDrumStaff)
{
    // Two positions are changed before the cancel, so a write made at the change of position would
    // show up as a file as well.
    EXPECT_EQ(Run([](A& d) {
                  ChooseNote(d, 60);
                  Key(d, Qt::Key_Home);
                  ChooseNote(d, 61);
              }),
              IDCANCEL);
    EXPECT_FALSE(fs::exists(UserDrumSet()));
    EXPECT_TRUE(m_view.updates.empty());

    // Taken after the cancelled run, to be compared with the song's assignment after OK.
    const CString before = SongAssign().Format();
    {
        // Queued by hand instead of through Run, because the test needs the dialog object to go
        // out of scope at a point it can see.
        CModalRunner::Get().QueueDialog([](CDialog& d) {
            ChooseNote(d, 60);
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(IDOK);
        });
        A dialog(m_doc.get());
        dialog.SetToneMap(g_portInstruments[0], 0, 120, 0, FALSE);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // The standard kit with 41 replaced by 60 at entry 3. Entry 14, position 11, is 46 again,
        // so the 61 chosen there in the cancelled run is gone.
        const std::string expected = "[DRUMSET ASSIGN]\nKEY=35:39:44:60:36:43:45:47:38:48:50:51:42:49:46\n";
        EXPECT_EQ(ReadText(UserDrumSet()), expected);
        // The file is removed while the dialog object still exists. If its destructor wrote again,
        // the file would be back after the closing brace.
        fs::remove(UserDrumSet());
    }
    EXPECT_FALSE(fs::exists(UserDrumSet())) << "the dialog going writes nothing more";
    EXPECT_NE(SongAssign().Format(), before);
    EXPECT_EQ(SongAssign().GetNote(3), 60) << "the song has it even with no score open";
    EXPECT_FALSE(SongAssign().IsDirty()) << "written already: closing the song writes nothing";
    ASSERT_EQ(m_view.updates.size(), 1u);
    const RecordingView::Update& u = m_view.updates[0];
    EXPECT_EQ(u.code, KIVHINT_DRUM_ASSIGN);
    EXPECT_EQ(u.track, 9);
    EXPECT_EQ(u.tracks, (std::vector<int>{9}));
    // One hint covers track 9 over the whole song, since an assignment moves notes on the staff
    // wherever they are.
    EXPECT_EQ(u.range, (STickRange{0, Song().GetSongEnd()}));
}

TEST_F(DrumSetAssignDialog, AFailedWriteIsReportedAndLeftForTheSongToTryAgain)
{
    // Opening a directory for writing fails, which gives a failed write without touching access
    // rights.
    fs::create_directory(UserDrumSet());  // a directory where the file should go
    // The answer to the error box has to wait in the queue before the dialog runs, as the box
    // opens inside the OK handler.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Run([](A& d) {
        ChooseNote(d, 60);
        d.SendMessage(WM_COMMAND, IDOK);
    });
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].Find(CDrumAssign::GetUserFilePath().c_str()), -1) << BoxTexts()[0];
    EXPECT_EQ(SongAssign().GetNote(3), 60);
    EXPECT_TRUE(SongAssign().IsDirty());
    // A dirty assignment is written when the song closes. Clearing the flag keeps the fixture's
    // teardown from trying the same failing write.
    SongAssign().SetDirty(false);
}

TEST_F(DrumSetAssignDialog, ListenSoundsTheNoteUntilItsTimer)
{
    Run([](A& d) {
        // Sent hands over the messages collected so far and empties the collection. This call
        // drops what opening the dialog sent, so the next one holds the note alone.
        Sent();
        Button(d, A::IDC_LISTEN);
        // 0x99 is a note-on for channel 9, counted from 0; 41 is the note at position 0 and 127
        // its velocity.
        EXPECT_EQ(Sent(), (Messages{{0x99, 41, 127}}));
        EXPECT_EQ(d.GetListenNote(), 41);
        // Listening again first ends the note still sounding.
        Key(d, Qt::Key_Home);
        Button(d, A::IDC_LISTEN);
        // A note-on with velocity 0 ends a note. The end of 41 must come first, and it must name
        // 41 although the slider now stands at 46.
        EXPECT_EQ(Sent(), (Messages{{0x99, 41, 0}, {0x99, 46, 127}}));
        // The timer message is sent directly, so the test does not wait for real time to pass.
        d.SendMessage(WM_TIMER, A::kListenTimer);
        EXPECT_EQ(Sent(), (Messages{{0x99, 46, 0}}));
        EXPECT_EQ(d.GetListenNote(), -1);
        // A note is left sounding and its start dropped from the collection. What is found after
        // the run is then the end sent by the closing dialog.
        Button(d, A::IDC_LISTEN);
        Sent();
    });
    EXPECT_EQ(Sent(), (Messages{{0x99, 46, 0}})) << "closing ends the note";
}

TEST_F(DrumSetAssignDialog, RestoreDefaultsTakesTheKitOfTheBankMsb)
{
    // The second case expects the standard assignment right after the first has restored another
    // one and been cancelled. The cases therefore also show that a cancelled restore does not
    // reach the next dialog.
    struct Case {
        int msb, lsb, kit;
        const char* assignment;
        const char* kitName;
    } cases[] = {
        {121, 0, 8, tonefixture::kOtherRoom, "另房间组"},
        {120, 5, 8, tonefixture::kStandard, ""},  // column 5 holds no kit: nothing to restore
        {120, 0, 8, tonefixture::kRoom, "房间组"},
        {99, 0, 8, tonefixture::kRoom, ""},   // no page 99: the first drum set
    };
    for (const Case& c : cases) {
        Run(
            [&](A& d) {
                Button(d, A::IDC_RESTORE);
                EXPECT_EQ(d.GetAssign().Format(), c.assignment) << c.msb << "/" << c.lsb;
                EXPECT_EQ(d.GetDlgItemText(A::IDC_KIT), c.kitName) << c.msb << "/" << c.lsb;
                EXPECT_EQ(Marked(d), NotesOf(d.GetAssign()));
            },
            [&](A& d) { d.SetToneMap(g_portInstruments[0], c.kit, c.msb, c.lsb, FALSE); });
    }
    // Run ends each dialog with Cancel, so a restored assignment is as unsaved as a chosen note.
    EXPECT_FALSE(fs::exists(UserDrumSet()));
}

TEST_F(DrumSetAssignDialog, RestoreDefaultsWithoutADrumSetChangesNothing)
{
    // With no drum set to take defaults from, the assignment must stay clean too. A dirty flag
    // alone would cause a needless write later.
    Run(
        [](A& d) {
            const CString before = d.GetAssign().Format();
            Button(d, A::IDC_RESTORE);
            EXPECT_EQ(d.GetAssign().Format(), before);
            EXPECT_FALSE(d.GetAssign().IsDirty());
        },
        [](A& d) { d.SetToneMap(FindInstrument("Vert"), 0, 0, 0, FALSE); });
}

TEST_F(DrumSetAssignDialog, KitSearchTakesTheDrumTracksKitAtTheSongPosition)
{
    CMidiTrack* drums = Track(9);
    // Controllers 0 and 32 select bank 120/0 and come before the program change on the same tick.
    // Only the program changes at tick 960, so kit 8 is taken from the bank set at tick 0.
    for (CMidiEvent* event : {new CMidiEvent(0, 9, 0, MEK_CONTROL_CHANGE, 0, 120, 0, 0),
                              new CMidiEvent(0, 9, 0, MEK_CONTROL_CHANGE, 32, 0, 0, 0),
                              new CMidiEvent(0, 9, 0, MEK_PROGRAM_CHANGE, 0, 0, 0, 0),
                              new CMidiEvent(0, 9, 960, MEK_PROGRAM_CHANGE, 8, 0, 0, 0)})
        ASSERT_TRUE(Song().InsertTrackEvent(drums, event));
    // 959 and 960 lie on either side of the second program change: an event exactly at the song
    // position already counts.
    struct Case {
        int position;
        const char* kit;
        const char* note36;
        int program;
    } cases[] = {
        {0, "标准组", "36:低音鼓 1", 0},
        {959, "标准组", "36:低音鼓 1", 0},
        {960, "房间组", "36:房间低音鼓", 8},
    };
    for (const Case& c : cases) {
        Song().SetPosition(0, c.position);
        // The tone map is given kit 0 of bank 0 with the search on, so a bank MSB of 120 can only
        // have come from the track.
        Run([&](A& d) {
            EXPECT_EQ(d.GetDlgItemText(A::IDC_KIT), c.kit) << c.position;
            EXPECT_EQ(Notes(d).GetLBText(36), c.note36) << c.position;
            EXPECT_EQ(d.GetKitProgram(), c.program);
            EXPECT_EQ(d.GetBankMsb(), 120);
        },
            [](A& d) { d.SetToneMap(g_portInstruments[0], 0, 0, 0, TRUE); });
        EXPECT_EQ(m_pEntry->GetSentState(9).program, c.program) << "the drum channel sounds the kit looked up";
        EXPECT_EQ(m_pEntry->GetSentController(9, 0), 120);
    }
}

TEST_F(DrumSetAssignDialog, KitSearchWhileTheSongPlaysLeavesTheListEmpty)
{
    CMidiTrack* first = Track(0);
    // A note at tick 76800, forty bars in, keeps the song from ending while the dialog is being
    // looked at.
    ASSERT_TRUE(Song().InsertTrackEvent(first, new CMidiEvent(0, 0, 40 * 1920, MEK_NOTE, 60, 100, 0, 480)));
    // The end of the song has to take in the new note before playing starts.
    Song().UpdateEnd(true);
    ASSERT_TRUE(StartPlaying());
    Run([](A& d) {
        EXPECT_EQ(Notes(d).GetCount(), 0);
        EXPECT_EQ(d.GetDlgItemText(A::IDC_KIT), "");
    },
        [](A& d) { d.SetToneMap(g_portInstruments[0], 0, 0, 0, TRUE); });
    m_doc->GetPlayer()->Stop();
}

// Both cases run on the same document, and the second turns track 4 into a drum track for good.
// The case without one must therefore stay first.
TEST_F(DrumSetAssignDialog, TheMainFramesCommandListensOnTheSongsDrumTrack)
{
    struct Case {
        const char* name;
        int drumKindTrack;  // -1: none
        int port, channel;
    } cases[] = {
        {"the track with id 9", -1, 0, 9},
        {"the first track with a drum staff", 4, 1, 5},
    };
    for (const Case& c : cases) {
        if (c.drumKindTrack >= 0) {
            Track(c.drumKindTrack)->SetKind(TK_DRUM);
            Track(c.drumKindTrack)->SetPort(c.port);
            Track(c.drumKindTrack)->SetChannel(c.channel);
        }
        // Starts as true, so the check below also fails if the dialog never opened and the script
        // did not run.
        bool acceptedKeys = true;
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            auto& assign = static_cast<A&>(d);
            EXPECT_EQ(assign.m_nPort, c.port) << c.name;
            EXPECT_EQ(assign.m_nChannel, c.channel) << c.name;
            EXPECT_EQ(d.GetDlgItemText(A::IDC_MODULE), "Test");
            // Read while the dialog is open; after RunForDocument the keys must be accepted again.
            acceptedKeys = m_doc->IsAcceptingKeys();
            d.SendMessage(WM_COMMAND, IDCANCEL);
            return INT_PTR(IDCANCEL);
        });
        EXPECT_EQ(A::RunForDocument(m_doc.get(), nullptr), IDCANCEL);
        EXPECT_FALSE(acceptedKeys) << "no transport keys behind the dialog";
        EXPECT_TRUE(m_doc->IsAcceptingKeys());
    }
}

TEST_F(DrumSetAssignDialog, TheMainFramesCommandNeedsASoundModuleOnOutputOne)
{
    // The port is given an instrument name that matches no module. No dialog script is queued,
    // since the command is to end at its message box with IDCANCEL.
    std::ofstream(m_root / "config" / "PortSetting.ini", std::ios::binary) << "[PORT SETTING]\nOUTPUT 1 INSTRUMENT=Nothing\n";
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(A::RunForDocument(m_doc.get(), nullptr), IDCANCEL);
    EXPECT_EQ(BoxTexts(), (std::vector<CString>{"因为未设置输出端口的音源问题、将无法进行鼓单元的设置。"}));
}

}  // namespace
