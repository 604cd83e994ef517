// The keyboard tool over a real document, with the input palette on a real note value: what each
// entry method writes into the current track and the undo history, what the keys sound on the
// port, the computer keys, the octave limits, the caption, and the capture while recording.
#include "CDlgKeyboard.h"
#include "CRecordablePlayer.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"
#include "PaletteFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <climits>
#include <tuple>
#include <vector>

namespace {

using namespace kiv::test;
using K = CDlgKeyboard;
using N = CPaletteNotePage;

// A note as the tests compare them: tick, key, length, selected.
using NoteRow = std::tuple<int, int, int, bool>;

// Keys are given as indexes on the piano shown, not as note numbers. The note is key + 12 * octave
// - 4, so at the starting octave, 5, key 4 is 60, middle C.
class KeyboardTool : public PaletteFixture {
protected:
    // The tool is created without a document. Tests call Attach themselves, so they can first set
    // up the track or leave the song without a current one.
    void SetUp() override
    {
        PaletteFixture::SetUp();
        Open(1);
        m_tool = std::make_unique<CDlgKeyboard>();
        ASSERT_TRUE(m_tool->Create(K::IDD, &m_owner));
    }
    // The tool goes before the base fixture takes down the document it follows.
    void TearDown() override
    {
        m_tool.reset();
        QCoreApplication::processEvents();
        PaletteFixture::TearDown();
    }
    // The song's current track is track 0, and the tool follows the document.
    void Attach()
    {
        // The active track is set first, because the tool looks it up when it is given the
        // document. A later change reaches it through OnDocUpdate.
        Song().SetActiveTrack(Track(0));
        m_tool->SetDocument(m_doc.get());
        ASSERT_EQ(m_tool->GetTrack(), Track(0));
    }
    // Only presses the key. Whether it stays down after Up, or a second Down releases it, depends
    // on the piano's hold mode.
    void Down(int key)
    {
        m_tool->GetPiano().KeyDown(key, TRUE);
        QCoreApplication::processEvents();
    }
    void Up(int key)
    {
        m_tool->GetPiano().KeyUp(key, TRUE);
        QCoreApplication::processEvents();
    }
    void Press(UINT id)
    {
        m_tool->SendMessage(WM_COMMAND, WPARAM(id | (UINT(BN_CLICKED) << 16)), LPARAM(m_tool->GetDlgItem(int(id))->m_hWnd));
        QCoreApplication::processEvents();
    }
    // The radio is checked before its command is sent, as it would be after a real click.
    void Method(UINT id)
    {
        m_tool->CheckRadioButton(K::IDC_CONFIRM_ONCE, K::IDC_WHILE_PLAYING, int(id));
        Press(id);
    }
    // Reads the song itself, so notes a method only shows for the moment appear too. The selection
    // flag tells such a note from one that has been entered.
    std::vector<NoteRow> TrackNotes(int trackId)
    {
        CEventList events;
        Song().CollectTrackRange(Track(trackId), 0, INT_MAX / 2, events);
        std::vector<NoteRow> rows;
        for (const auto& [tick, event] : events)
            if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                rows.emplace_back(note->GetTick(), note->GetA(), note->GetLength(), note->IsSelected());
        return rows;
    }
    int Position() { return Song().GetPosition(CSong::POS_CURRENT); }
    bool Enabled(UINT id) { return m_tool->GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }

    std::unique_ptr<CDlgKeyboard> m_tool;
};

// The keys go down without being released: hold mode keeps them, so a chord can be built one key
// at a time. The notes are already in the track, selected, before Save makes a step of them.
TEST_F(KeyboardTool, ConfirmOnceShowsTheChordSelectedAndSaveWritesItAsOneStep)
{
    Attach();
    ClickItem(Notes(), N::IDC_WHOLE + 2);  // a quarter
    Method(K::IDC_CONFIRM_ONCE);
    EXPECT_TRUE(m_tool->GetPiano().GetHoldMode());
    // A note where the chord's end puts the position: the keys Save lets go must leave it.
    ASSERT_TRUE(Song().InsertTrackEvent(Track(0), new CMidiEvent(0, 0, 480, MEK_NOTE, 72, 90, 0, 240)));
    // Taken once the note at 480 is in, so that the step is measured against a song that holds it.
    const std::vector<BYTE> before = BytesWithoutSelection();
    const int steps = Steps();
    for (int key : {4, 8, 11})  // C, E, G
        Down(key);
    // The quarter covers ticks 0 to 479, so the note at 480 lies just outside and is not replaced.
    EXPECT_EQ(TrackNotes(0),
              (std::vector<NoteRow>{{0, 60, 480, true}, {0, 64, 480, true}, {0, 67, 480, true}, {480, 72, 240, false}}));
    EXPECT_TRUE(Enabled(K::IDC_SAVE));
    EXPECT_TRUE(Enabled(K::IDC_AUDITION));
    EXPECT_EQ(Steps(), steps) << "the take is not a step until it is saved";

    Press(K::IDC_SAVE);
    EXPECT_EQ(TrackNotes(0),
              (std::vector<NoteRow>{{0, 60, 480, false}, {0, 64, 480, false}, {0, 67, 480, false}, {480, 72, 240, false}}));
    // Save moves the position to the chord's end and lets the piano's keys go. Were those releases
    // treated as input at the new position, they would touch the note at 480.
    EXPECT_EQ(Position(), 480);
    EXPECT_FALSE(Enabled(K::IDC_SAVE));
    EXPECT_FALSE(m_tool->GetPiano().IsNoteDown(60));
    ExpectOneStep(before, steps);
}

// In hold mode a second press of a key takes its note back. When the last one goes, Save must be
// disabled again.
TEST_F(KeyboardTool, ConfirmOnceToggledBackOffLeavesTheTrackAndTheHistoryAsTheyWere)
{
    Attach();
    ClickItem(Notes(), N::IDC_WHOLE + 2);
    Method(K::IDC_CONFIRM_ONCE);
    const std::vector<BYTE> before = SongBytes();
    const int steps = Steps();
    for (int key : {4, 8, 11})
        Down(key);
    for (int key : {4, 8, 11})
        Down(key);
    EXPECT_TRUE(TrackNotes(0).empty());
    // Compares the whole song, selection included, since an abandoned take may leave nothing
    // selected either.
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Steps(), steps);
    EXPECT_TRUE(m_doc->GetUndoStack()->IsRedoEmpty());
    EXPECT_FALSE(Enabled(K::IDC_SAVE));
}

// Each key writes its note at the position and moves the position on by an eighth, 240 ticks.
// Three keys land at 0, 240 and 480 and leave it at 720.
TEST_F(KeyboardTool, DirectEntryWritesEachKeyAsAStepAndStepsThePositionOn)
{
    Attach();
    ClickItem(Notes(), N::IDC_WHOLE + 3);  // an eighth
    Method(K::IDC_DIRECT);
    const int steps = Steps();
    for (int key : {4, 6, 8}) {
        Down(key);
        Up(key);
    }
    EXPECT_EQ(TrackNotes(0), (std::vector<NoteRow>{{0, 60, 240, false}, {240, 62, 240, false}, {480, 64, 240, false}}));
    EXPECT_EQ(Position(), 720);
    // Three keys are three steps, so a wrong key can be undone without losing the ones before it.
    EXPECT_EQ(Steps(), steps + 3);
    m_doc->OnEditUndo();
    EXPECT_EQ(TrackNotes(0).size(), 2u) << "one undo takes one key back";
}

// This is the method the tool starts with, so no radio is chosen. Releasing the key takes the note
// out again, and the position stays where it was.
TEST_F(KeyboardTool, OnlyWhilePlayingShowsTheNoteWhileTheKeyIsHeldAndLeavesNothing)
{
    Attach();
    ClickItem(Notes(), N::IDC_WHOLE + 2);
    EXPECT_EQ(m_tool->GetInputMethod(), K::INPUT_WHILE_PLAYING);
    const std::vector<BYTE> before = SongBytes();
    const int steps = Steps();
    Down(4);
    EXPECT_EQ(TrackNotes(0), (std::vector<NoteRow>{{0, 60, 480, true}}));
    Up(4);
    EXPECT_TRUE(TrackNotes(0).empty());
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Position(), 0);
}

// Only the start counts. The quarter at 0 covers 0 to 479, so the notes starting at 0 and 240 go,
// the first one whole although it reaches 960, and the one at 480 stays.
TEST_F(KeyboardTool, EnteredNotesReplaceTheNotesAndRestsStartingInTheTakesRange)
{
    Attach();
    ASSERT_TRUE(Song().InsertTrackEvent(Track(0), new CMidiEvent(0, 0, 0, MEK_NOTE, 50, 90, 0, 960)));
    ASSERT_TRUE(Song().InsertTrackEvent(Track(0), new CMidiEvent(0, 0, 240, MEK_NOTE, 52, 90, 0, 240)));
    ASSERT_TRUE(Song().InsertTrackEvent(Track(0), new CMidiEvent(0, 0, 480, MEK_NOTE, 55, 90, 0, 240)));
    ClickItem(Notes(), N::IDC_WHOLE + 2);
    Method(K::IDC_DIRECT);
    Down(4);
    Up(4);
    EXPECT_EQ(TrackNotes(0), (std::vector<NoteRow>{{0, 60, 480, false}, {480, 55, 240, false}}));
}

TEST_F(KeyboardTool, WithoutANoteValueOnThePaletteAKeyOnlySoundsOnTheTracksPortAndChannel)
{
    Attach();
    Track(0)->SetChannel(3);
    ClickItem(Notes(), N::IDC_DYNAMIC_FIRST);  // a symbol gives no note
    // Drops what was sent before, so the list below holds just this key's messages.
    Sent();
    const int steps = Steps();
    Down(4);
    Up(4);
    EXPECT_TRUE(TrackNotes(0).empty());
    EXPECT_EQ(Steps(), steps);
    // Channel 3 makes the status byte 0x93. The release arrives as a note-on with velocity 0.
    EXPECT_EQ(Sent(), (Messages{{0x93, 60, 100}, {0x93, 60, 0}}));
}

TEST_F(KeyboardTool, TheAuditionSoundsTheChordAndLetsItGoOnceAfterASecond)
{
    Attach();
    ClickItem(Notes(), N::IDC_WHOLE + 2);
    Method(K::IDC_CONFIRM_ONCE);
    Down(4);
    Down(8);
    // The two keys sounded as they were pressed. Those messages are dropped so that only the
    // audition's own are compared.
    Sent();
    Press(K::IDC_AUDITION);
    EXPECT_EQ(Sent(), (Messages{{0x90, 60, 100}, {0x90, 64, 100}}));
    // Disabled while the chord sounds, so a second audition can't start over the first.
    EXPECT_FALSE(Enabled(K::IDC_AUDITION));
    // The timer's message is sent by hand, so the test needn't wait for the second to pass.
    m_tool->SendMessage(WM_TIMER, K::IDT_AUDITION);
    EXPECT_EQ(Sent(), (Messages{{0x90, 60, 0}, {0x90, 64, 0}}));  // note-offs as the port sends them
    EXPECT_TRUE(Enabled(K::IDC_AUDITION));
    EXPECT_FALSE(m_tool->KillTimer(K::IDT_AUDITION)) << "the timer fired once and is gone";
}

TEST_F(KeyboardTool, TheComputerKeysPlayTheirPianoKeysOnceEachAndTheArrowsChangeTheOctave)
{
    // The key map: letters and the OEM keys; K, L and / go no further than the tool.
    struct Case {
        UINT vk;
        int key;
        bool consumed;
    };
    const Case cases[] = {
        {'A', 0, false},  {'Z', 1, false},           {'C', 4, false},           {'M', 11, false},
        {'K', 12, true},  {VK_OEM_COMMA, 13, false}, {'L', 14, true},           {VK_OEM_PERIOD, 15, false},
        {VK_OEM_2, 16, true}, {VK_OEM_1, 17, false}, {VK_OEM_MINUS, 18, false}, {0xE2, 18, false},
        {VK_OEM_6, 19, false}, {'Q', -1, false},     {VK_OEM_4, -1, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the value expected, so a function that left the flag unwritten
        // would fail the check.
        bool consumed = !c.consumed;
        EXPECT_EQ(K::KeyOfVirtualKey(c.vk, &consumed), c.key) << c.vk;
        EXPECT_EQ(consumed, c.consumed) << c.vk;
    }

    Attach();
    m_tool->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    Sent();
    CWnd& piano = m_tool->GetPiano();
    SendKey(piano.GetWidget(), QEvent::KeyPress, {Qt::Key_C, Qt::NoModifier, "c"});
    // The repeat must not strike the key again; a second note-on for 60 would show in the list
    // below.
    SendKey(piano.GetWidget(), QEvent::KeyPress, {Qt::Key_C, Qt::NoModifier, "c", 0, true});  // auto-repeat
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_tool->GetPiano().IsNoteDown(60));
    SendKey(piano.GetWidget(), QEvent::KeyRelease, {Qt::Key_C, Qt::NoModifier, "c"});
    // The comma is key 13, which is note 13 + 60 - 4 = 69 at octave 5.
    SendKey(piano.GetWidget(), QEvent::KeyPress, {Qt::Key_Comma, Qt::NoModifier, ","});
    SendKey(piano.GetWidget(), QEvent::KeyRelease, {Qt::Key_Comma, Qt::NoModifier, ","});
    QCoreApplication::processEvents();
    EXPECT_EQ(Sent(), (Messages{{0x90, 60, 100}, {0x90, 60, 0}, {0x90, 69, 100}, {0x90, 69, 0}}));

    // One press of the arrow raises the octave from 5 to 6. The tool, its piano and the label must
    // agree on it, or the keys would sound other notes than those shown.
    SendKey(piano.GetWidget(), QEvent::KeyPress, {Qt::Key_Right});
    SendKey(piano.GetWidget(), QEvent::KeyRelease, {Qt::Key_Right});
    EXPECT_EQ(m_tool->GetOctave(), 6);
    EXPECT_EQ(m_tool->GetPiano().GetOctave(), 6);
    EXPECT_EQ(m_tool->GetDlgItemText(K::IDC_OCTAVE_LOW), CString("C6"));
}

// Ten presses are more than the range needs from either end, so the extra ones run into the limit.
TEST_F(KeyboardTool, TheOctaveButtonsStopAtOneAndNine)
{
    Attach();
    for (int i = 0; i < 10; ++i)
        Press(K::IDC_OCTAVE_DOWN);
    EXPECT_EQ(m_tool->GetOctave(), 1);
    // At octave 1 the lowest key is 0 + 12 - 4 = 8.
    EXPECT_EQ(m_tool->GetPiano().NoteOfKey(0), 8);
    EXPECT_EQ(m_tool->GetDlgItemText(K::IDC_OCTAVE_LOW), CString("C1"));
    for (int i = 0; i < 10; ++i)
        Press(K::IDC_OCTAVE_UP);
    EXPECT_EQ(m_tool->GetOctave(), 9);
    // At octave 9 the highest key is 19 + 108 - 4 = 123. One octave more would give 135, above
    // MIDI's highest note, 127.
    EXPECT_EQ(m_tool->GetPiano().NoteOfKey(19), 123);
    EXPECT_EQ(m_tool->GetDlgItemText(K::IDC_OCTAVE_HIGH), CString("C10"));
}

TEST_F(KeyboardTool, TheCaptionNamesTheInputTrackOrSaysThereIsNone)
{
    // The song has no current track when the tool is given the document, so the caption must cope
    // with a null track.
    Song().SetActiveTrack(nullptr);
    m_tool->SetDocument(m_doc.get());
    // The tool's name and the reason are joined as Chinese text joins them, by a full-width colon.
    EXPECT_EQ(m_tool->GetWindowText(), CString("键盘：没有被选择的音轨。"));
    Down(4);  // no track: the key is only shown
    EXPECT_TRUE(TrackNotes(0).empty());
    Track(0)->SetName("Piano");
    Song().SetActiveTrack(Track(0));
    // The caption is renewed by this hint, not by SetActiveTrack alone. Track index 0 is shown as
    // Tr1.
    m_tool->OnDocUpdate(nullptr, MakeHint(KIVHINT_TRACK_SELECTED, 0), nullptr);
    EXPECT_EQ(m_tool->GetWindowText(), CString("Tr1:Piano"));
}

// Recorded notes go into the tool's buffer with the ticks at which the keys went down and up. They
// are not rounded, and the palette's note value has no part in them.
TEST_F(KeyboardTool, WhileRecordingAKeyIsCapturedWithItsHeldLengthAndALongOneBecomesTiedPieces)
{
    // The flags are set before Attach and before the start notice, so the tool finds the track
    // ready to record.
    Track(0)->SetSelected(true);
    Track(0)->SetRecord(true);
    Attach();
    m_tool->ShowWindow(SW_SHOW);
    Song().SetRecording(true);
    m_tool->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    CRecordablePlayer& player = *m_doc->GetPlayer();
    // The tick the keys are stamped with is the player's own, not the last notice.
    player.Locate(100, false);
    // Locate works asynchronously, so each key waits until the player reports the new tick;
    // otherwise it could be stamped with the one before.
    ASSERT_TRUE(RunEventsUntil([&] { return player.GetHeardTick() == 100; }));
    Down(4);
    Down(8);
    player.Locate(160, false);
    ASSERT_TRUE(RunEventsUntil([&] { return player.GetHeardTick() == 160; }));
    // Key 8 was held from 100 to 160, which gives a length of 60.
    Up(8);  // shorter than a position notice's interval: kept
    player.Locate(2600, false);
    ASSERT_TRUE(RunEventsUntil([&] { return player.GetHeardTick() == 2600; }));
    Up(4);
    std::vector<NoteRow> captured;
    for (const auto& [tick, event] : m_tool->GetNoteBuffer()) {
        auto* note = static_cast<CMidiEvent*>(event);
        // The last field here is the tie, not the selection as in TrackNotes.
        captured.emplace_back(note->GetTick(), note->GetA(), note->GetLength(), note->IsTied());
    }
    // Key 4 was held for 2500 ticks. The first piece takes 1920 of them and the second starts at
    // 100 + 1920 = 2020 with the other 580. Both carry the tie, and the buffer is in order of
    // ticks, so the short note stands between them.
    EXPECT_EQ(captured, (std::vector<NoteRow>{{100, 60, 1920, true}, {100, 64, 60, false}, {2020, 60, 580, true}}));
    EXPECT_TRUE(TrackNotes(0).empty()) << "the main frame commits the take";
    Song().SetRecording(false);
}

}  // namespace
