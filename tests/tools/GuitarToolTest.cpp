// The guitar tool over a real document whose tracks 1 to 6 are a TAB group, with the input
// palette on a real note value: the chord shapes it picks, the frets a click sets, the strings
// its mouse sounds, what Save and Audition do to the song and its history, the chord a locate
// loads, and the strings it captures while recording.
#include "CChordTestDlg.h"
#include "CDlgGuitar.h"
#include "CRecordablePlayer.h"
#include "CSliderCtrl.h"
#include "CStringTable.h"
#include "EPlayerNotify.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "PaletteFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>

#include <climits>
#include <tuple>
#include <vector>

namespace {

using namespace kiv::test;
using G = CDlgGuitar;
using N = CPaletteNotePage;
using Frets = CDlgGuitar::Frets;
// Shapes list string 1, the highest, first, so index s stands for string s + 1. With C major's {0,
// 1, 0, 2, 3, x} the x is string 6, the lowest.
constexpr BYTE x = CDlgGuitar::kNotPlayed;

// A note as the tests compare them: tick, key, length, start offset.
using NoteRow = std::tuple<int, int, int, int>;

// Each test gets a fresh tool attached to a fresh document. The helpers drive it by commands, key
// messages and mouse events, then read the result from the song, the MIDI port or the tool's
// getters.
class GuitarTool : public PaletteFixture {
protected:
    // The group has to exist before the tool is given the document, because that is when the tool
    // finds its string tracks. The loop checks that string index 0 to 5 landed on tracks 1 to 6;
    // track 0 stays outside the group.
    void SetUp() override
    {
        PaletteFixture::SetUp();
        ASSERT_TRUE(MakeTrackGroup(Song(), Track(1), false));
        Open(1);
        ClickItem(Notes(), N::IDC_WHOLE + 2);  // a quarter
        m_frame.editorViews[1] = true;
        m_tool = std::make_unique<CDlgGuitar>();
        ASSERT_TRUE(m_tool->Create(G::IDD, &m_owner));
        m_tool->SetDocument(m_doc.get());
        for (int s = 0; s < G::kStrings; ++s)
            ASSERT_EQ(m_tool->GetStringTrack(s), Track(s + 1));
    }
    // The tool goes first because it was given a pointer to the document that the base fixture
    // owns. Events still queued then run while that document is there.
    void TearDown() override
    {
        m_tool.reset();
        QCoreApplication::processEvents();
        PaletteFixture::TearDown();
    }
    // Sends the notification a clicked button would send: the id in the low word, BN_CLICKED in
    // the high word. The button itself is not clicked, so a test that depends on check marks sets
    // them before calling this.
    void Press(UINT id)
    {
        m_tool->SendMessage(WM_COMMAND, WPARAM(id | (UINT(BN_CLICKED) << 16)), LPARAM(m_tool->GetDlgItem(int(id))->m_hWnd));
        QCoreApplication::processEvents();
    }
    // The key goes straight to PreTranslateMessage, where the tool handles its chord keys ahead of
    // normal dispatch. Each key sent this way must also be reported as taken.
    void Key(UINT vk)
    {
        MSG msg;
        msg.hwnd = m_tool->m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        EXPECT_TRUE(m_tool->PreTranslateMessage(&msg));
    }
    CWnd* Board() { return m_tool->GetDlgItem(G::IDC_FRETBOARD); }
    // The middle of a fret's cell, 6 pixels into the string's band. Both arguments count from 1:
    // fret 3 lies between edges 2 and 3, and fret 0 has no cell because its left edge would be
    // index -1.
    static QPoint Cell(int fret, int string)
    {
        return QPoint((G::kFretEdges[fret - 1] + G::kFretEdges[fret]) / 2, G::kBandTop + (string - 1) * G::kBandHeight + 6);
    }
    // The mouse over the fretboard with the buttons held.
    void Move(QPoint p, Qt::MouseButtons held)
    {
        // The event is sent to the client widget, so p is in client coordinates. A move names no
        // button of its own; what the tool can see is the set of buttons held.
        QWidget* client = Board()->GetClientWidget();
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(client->mapToGlobal(p)), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    // The note numbers of the note-ons sent since the last call.
    std::vector<int> NoteOns()
    {
        std::vector<int> notes;
        // Masking the low four bits accepts a note-on on any channel. Velocity 0 is left out
        // because in MIDI such a note-on means note-off.
        for (const Bytes& m : Sent())
            if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] != 0)
                notes.push_back(m[1]);
        return notes;
    }
    // Reads the notes back from the song itself, so a test sees what was really stored. Events of
    // other kinds are skipped.
    std::vector<NoteRow> TrackNotes(int trackId)
    {
        CEventList events;
        Song().CollectTrackRange(Track(trackId), 0, INT_MAX / 2, events);
        std::vector<NoteRow> rows;
        for (const auto& [tick, event] : events)
            if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                rows.emplace_back(note->GetTick(), note->GetA(), note->GetLength(), note->GetStartOffset());
        return rows;
    }
    int Position() { return Song().GetPosition(CSong::POS_CURRENT); }

    std::unique_ptr<CDlgGuitar> m_tool;
};

// Enharmonic names must meet in one shape, also where the accidental crosses the octave: C flat
// gives B and B sharp gives C.
TEST_F(GuitarTool, TheRootTheAccidentalAndTheQualityPickTheShape)
{
    EXPECT_EQ(m_tool->GetFrets(), (Frets{0, 1, 0, 2, 3, x})) << "C major to start with";
    struct Case {
        UINT root;
        bool sharp;
        bool flat;
        bool minor;
        Frets shape;
    };
    const Case cases[] = {
        {G::IDC_ROOT_C + 1, false, true, false, {4, 6, 6, 6, 4, x}},   // D flat: the C♯ shape
        {G::IDC_ROOT_C, false, true, false, {2, 4, 4, 4, 2, x}},       // C flat: B
        {G::IDC_ROOT_B, true, false, false, {0, 1, 0, 2, 3, x}},       // B sharp: C
        {G::IDC_ROOT_C + 2, true, false, true, {1, 1, 1, 3, 3, 1}},    // E sharp minor: F minor
        {G::IDC_ROOT_C + 5, false, false, true, {0, 1, 2, 2, 0, x}},   // A minor
        {G::IDC_ROOT_C + 4, false, false, false, {3, 0, 0, 0, 2, 3}},  // G
    };
    // All the check marks are set before the root's command is sent, since the tool works out the
    // chord from the buttons as they stand at that moment.
    for (const Case& c : cases) {
        m_tool->CheckDlgButton(G::IDC_SHARP, c.sharp ? BST_CHECKED : BST_UNCHECKED);
        m_tool->CheckDlgButton(G::IDC_FLAT, c.flat ? BST_CHECKED : BST_UNCHECKED);
        m_tool->CheckRadioButton(G::IDC_MAJOR, G::IDC_MINOR, c.minor ? G::IDC_MINOR : G::IDC_MAJOR);
        m_tool->CheckRadioButton(G::IDC_ROOT_C, G::IDC_ROOT_B, int(c.root));
        Press(c.root);
        EXPECT_EQ(m_tool->GetFrets(), c.shape) << c.root;
        // A string that is not played has nothing to delay, so its slider must be disabled. For D
        // flat that is index 5 only.
        for (int s = 0; s < G::kStrings; ++s)
            EXPECT_EQ(m_tool->GetDelaySlider(s)->IsWindowEnabled() != FALSE, c.shape[std::size_t(s)] != x) << s;
    }
}

// The rows form one sequence, not separate cases: each key acts on the chord the row before left.
// '4' after 'A' gives A minor, and '1' then makes it A♯ minor, so reordering rows changes the
// shapes expected.
TEST_F(GuitarTool, TheChordKeysSetRootAccidentalAndQuality)
{
    struct Case {
        UINT vk;
        Frets shape;
    };
    const Case cases[] = {
        {'A', {0, 2, 2, 2, 0, x}},        // A
        {'4', {0, 1, 2, 2, 0, x}},        // minor
        {'1', {1, 2, 3, 3, 1, x}},        // sharp: A♯ minor
        {'B', {3, 4, 5, 5, 3, x}},        // B keeps the sharp: C minor
        {'E', {0, 0, 0, 2, 2, 0}},        // E clears it: E minor
        {VK_SHIFT, {0, 0, 1, 2, 2, 0}},   // major
        {'2', {3, 4, 3, 1, x, x}},        // flat: E♭, the D♯ shape
        {'D', {2, 3, 2, 0, x, x}},        // a root key clears the flat
        {VK_CONTROL, {3, 4, 3, 1, x, x}}, // sharp again: D♯
    };
    for (const Case& c : cases) {
        Key(c.vk);
        EXPECT_EQ(m_tool->GetFrets(), c.shape) << c.vk;
    }
    // Enter and Esc are taken and close nothing.
    m_tool->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    // These keys are sent to a child button, as when a control inside the tool has the focus. A
    // dialog would by default answer Enter with OK and Esc with Cancel.
    CWnd* button = m_tool->GetDlgItem(G::IDC_FALLING);
    PressKey(button, {Qt::Key_Return});
    PressKey(button, {Qt::Key_Escape});
    QCoreApplication::processEvents();
    ASSERT_NE(m_tool->m_hWnd, nullptr);
    EXPECT_TRUE(m_tool->IsWindowVisible());
}

// GetFrets counts from 0 and Cell from 1, so a click on string 2 shows up at index 1. Fret 22 and
// the point beyond it check the right-hand limit of the board.
TEST_F(GuitarTool, AClickSetsTheFretOrMutesTheStringAndTheSameClickOpensItAgain)
{
    Click(Board(), Cell(3, 2));
    EXPECT_EQ(m_tool->GetFrets()[1], 3);
    Click(Board(), Cell(3, 2));
    EXPECT_EQ(m_tool->GetFrets()[1], 0) << "the same fret twice: open";
    Click(Board(), Cell(22, 1));
    EXPECT_EQ(m_tool->GetFrets()[0], 22);
    // A click off the frets is ignored, so string 1 keeps the 22 set just before.
    Click(Board(), QPoint(620, 66));  // past the last fret
    EXPECT_EQ(m_tool->GetFrets()[0], 22);

    // The mode is checked without sending its command, so the click has to look up the mode
    // itself.
    m_tool->CheckRadioButton(G::IDC_SET_FRET, G::IDC_SET_MUTED, G::IDC_SET_MUTED);
    Click(Board(), Cell(7, 5));
    EXPECT_EQ(m_tool->GetFrets()[4], x);
    EXPECT_FALSE(m_tool->GetDelaySlider(4)->IsWindowEnabled());
    // In this mode only the string counts, not the fret: cells 7 and 1 toggle the same string. It
    // comes back open at 0, not at the 3 it had in C major.
    Click(Board(), Cell(1, 5));
    EXPECT_EQ(m_tool->GetFrets()[4], 0);
    EXPECT_TRUE(m_tool->GetDelaySlider(4)->IsWindowEnabled());
}

TEST_F(GuitarTool, AStringNotPlayedNeverSoundsAndAFastSweepSoundsEveryStringOnce)
{
    // Empties the list of sent messages, so that only what the mouse causes below is counted.
    Sent();
    // C major: string 6 is not played.
    Click(Board(), Cell(1, 6), Qt::RightButton);
    SendMouse(Board(), QEvent::MouseButtonPress, Qt::RightButton, QPoint(300, G::kStringLines[5]));
    // One pixel off the line still hits the string. String 5 is tuned to 45 and held at fret 3,
    // which gives 48.
    SendMouse(Board(), QEvent::MouseButtonPress, Qt::RightButton, QPoint(300, G::kStringLines[4] + 1));
    EXPECT_EQ(NoteOns(), (std::vector<int>{48})) << "right clicks: string 5 only";
    // Only two positions are reported, so the tool must work out the strings crossed between them.
    // Sounding just the string under the pointer would lose the middle ones in a fast strum.
    Move(QPoint(300, 50), Qt::LeftButton);
    Move(QPoint(312, 140), Qt::LeftButton);
    EXPECT_EQ(NoteOns(), (std::vector<int>{64, 60, 55, 52, 48})) << "a strum: every played string once";
    Move(QPoint(300, 50), Qt::NoButton);
    // IsSounding counts strings from 1, unlike GetFrets and GetDelaySlider.
    Move(QPoint(300, 140), Qt::NoButton);  // over the strings without a button: they stop
    for (int s = 1; s <= G::kStrings; ++s)
        EXPECT_FALSE(m_tool->IsSounding(s)) << s;

    // E major is {0, 0, 1, 2, 2, 0}. Upwards, the lowest string comes first: 40, 47, 52, 56, 59,
    // 64.
    Key('E');  // all six played
    Move(QPoint(200, 140), Qt::LeftButton);
    Move(QPoint(230, 45), Qt::LeftButton);  // upwards, fast
    EXPECT_EQ(NoteOns(), (std::vector<int>{40, 47, 52, 56, 59, 64}));
    // Along a string, a small move is not followed.
    Move(QPoint(236, 45), Qt::LeftButton);
    // The pointer went 6 pixels sideways at the same height, so no string was crossed and none may
    // be struck again.
    EXPECT_TRUE(NoteOns().empty());
}

// A save replaces what the string tracks hold in the chord's range, also on a string the chord
// doesn't play. String 6 loses its notes at 0 and 1 and gets none in return.
TEST_F(GuitarTool, SaveWritesTheChordIntoTheStringTracksAsOneStep)
{
    // String 6 has notes at ticks 0, 1 and 2: those at 0 and 1 lie in the chord's range.
    for (int tick : {0, 1, 2})
        ASSERT_TRUE(Song().InsertTrackEvent(Track(6), new CMidiEvent(0, 6, tick, MEK_NOTE, 40 + tick, 90, 0, 100)));
    // Taken after the old notes are inserted and before the save, because ExpectOneStep compares
    // against this state. The selection is left out of the comparison.
    const std::vector<BYTE> before = BytesWithoutSelection();
    const int steps = Steps();
    Press(G::IDC_SAVE);
    const int keys[5] = {64, 60, 55, 52, 48};
    // All the notes start at tick 0; the strum is held in the start offsets. For string 1 that is
    // 60 - 10 = 50, for string 5 it is 60 - 50 = 10.
    for (int s = 1; s <= 5; ++s)
        EXPECT_EQ(TrackNotes(s), (std::vector<NoteRow>{{0, keys[s - 1], 480, 60 - 10 * s}})) << s;
    EXPECT_EQ(TrackNotes(6), (std::vector<NoteRow>{{2, 42, 100, 0}}));
    // The position moves on by the palette's quarter, 480 ticks, ready for the next chord.
    EXPECT_EQ(Position(), 480);
    ExpectOneStep(before, steps);
}

TEST_F(GuitarTool, PastBar999SaveRefusesAndChangesNothing)
{
    // With 1920 ticks to a bar, bar 999 ends at 1918080. The position is 1917840, so a quarter
    // would end at 1918320, 240 ticks too far.
    Song().SetPosition(CSong::POS_CURRENT, 999 * 1920 - 240);  // the quarter would end in bar 1000
    m_tool->SetDocument(m_doc.get());
    const std::vector<BYTE> before = SongBytes();
    const int steps = Steps();
    // The answer must be queued before the press, because the message box runs modally inside it.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Press(G::IDC_SAVE);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], kiv::LoadResString(IDS_BAR_LIMIT));
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Steps(), steps);
}

// Save says what is missing; the audition only sounds nothing.
TEST_F(GuitarTool, WithoutANoteValueSaveAndAuditionChangeNothing)
{
    // A dynamic replaces the quarter picked in SetUp, which leaves the palette without a note
    // length.
    ClickItem(Notes(), N::IDC_DYNAMIC_FIRST);
    const std::vector<BYTE> before = SongBytes();
    const int steps = Steps();
    // One answer is queued for two presses. The count of one box below shows that only Save spoke
    // up.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Press(G::IDC_SAVE);
    Press(G::IDC_AUDITION);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Steps(), steps);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], kiv::LoadResString(IDS_GUITAR_SAVE_NO_VALUE));
}

// The audition puts the chord into the song for as long as its dialog is open, then takes it out
// again. Position, mute and solo are set to values other than the defaults, so a restore that
// merely cleared them would be noticed.
TEST_F(GuitarTool, AnAuditionPlaysTheChordWithTheStringsAloneAndLeavesEverythingAsItWas)
{
    Song().SetPosition(CSong::POS_CURRENT, 960);
    Song().SetMute(Track(0), true);
    Song().SetSolo(Track(8), true);
    const std::vector<BYTE> before = SongBytes();
    const int steps = Steps();
    // Counts the script's runs. If no dialog opened, the checks inside the script would never run
    // and could not fail.
    int shown = 0;
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        ++shown;
        auto* test = dynamic_cast<CChordTestDlg*>(&d);
        EXPECT_NE(test, nullptr);
        EXPECT_EQ(d.GetWindowText(), CString("吉他工具"));
        if (test) {
            // The range played runs from 831 to 1089, 129 ticks to either side of the chord's
            // tick.
            EXPECT_EQ(test->m_range, (STickRange{960 - 129, 960 + 129}));
        }
        EXPECT_EQ(TrackNotes(1), (std::vector<NoteRow>{{960, 64, 480, 50}})) << "the chord is in the song while it plays";
        // Track 8 loses its solo and track 0 stays muted, so only the six string tracks can be
        // heard.
        for (int id = 0; id <= 8; ++id) {
            const bool string = id >= 1 && id <= 6;
            EXPECT_EQ(Track(id)->IsSolo(), string) << id;
            EXPECT_EQ(Track(id)->IsMuted(), !string) << id;
        }
        // Plays the player's part: the position reaches the end of the range at 1089, then
        // playback stops. The script returns whatever result the dialog has by then.
        d.SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, LPARAM(960 + 129));
        d.SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
        return INT_PTR(d.GetModalResult());
    });
    Press(G::IDC_AUDITION);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Steps(), steps);
    // Taking the chord out must not leave it behind as a step that Redo could bring back.
    EXPECT_TRUE(m_doc->GetUndoStack()->IsRedoEmpty());
    EXPECT_EQ(Position(), 960);
    for (int id = 0; id <= 8; ++id) {
        EXPECT_EQ(Track(id)->IsSolo(), id == 8) << id;
        EXPECT_EQ(Track(id)->IsMuted(), id == 0) << id;
    }
}

TEST_F(GuitarTool, LocatingOntoAChordLoadsItsFretsAndDelays)
{
    Press(G::IDC_SAVE);  // C major, falling, at 0
    // The tool is moved to another chord and strum first, so that the values read back below can
    // only come from the song.
    Key('E');
    Press(G::IDC_RISING);
    // Without notes at the tick the tool keeps its chord. Otherwise each move through an empty
    // passage would wipe what the user had set.
    m_tool->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED, 3000);  // nothing there
    EXPECT_EQ(m_tool->GetFrets(), (Frets{0, 0, 1, 2, 2, 0}));
    m_tool->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED, 0);
    EXPECT_EQ(m_tool->GetFrets(), (Frets{0, 1, 0, 2, 3, x}));
    // Both ends belong to the range. That agrees with Save, which clears notes at ticks 0 and 1
    // and leaves one at 2.
    EXPECT_EQ(m_tool->GetChordRange(), (STickRange{0, 1}));
    // Strings 1 to 5 take their sliders from the start offsets saved, 50 down to 10.
    const int delays[G::kStrings] = {50, 40, 30, 20, 10, 50};  // string 6 keeps its slider
    for (int s = 0; s < G::kStrings; ++s)
        EXPECT_EQ(m_tool->GetDelaySlider(s)->GetPos(), delays[s]) << s;
}

// Tick 95 goes to the grid line at 120, and the start offset keeps the difference: 95 - 120 = -25.
// The note therefore still sounds when it was struck.
TEST_F(GuitarTool, StringsStruckWhileRecordingAreCapturedAndPutOnTheGridWithTheirOffsets)
{
    for (int sixth : {0, 1}) {
        SCOPED_TRACE(sixth);
        // Without the sixth string recording, nothing is kept.
        for (int id = 1; id <= 6; ++id)
            Track(id)->SetRecord(id < 6 || sixth == 1);
        m_tool->ShowWindow(SW_SHOW);
        // Recording is switched on, and the tracks' record flags are set, before the start notice,
        // which is the tool's cue to begin capturing.
        Song().SetRecording(true);
        m_tool->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
        CRecordablePlayer& player = *m_doc->GetPlayer();
        player.Locate(95, false);
        // Locate takes effect only after events have run. The string is struck once the player
        // reports tick 95; struck sooner, it would be stamped with an older tick.
        ASSERT_TRUE(RunEventsUntil([&] { return player.GetHeardTick() == 95; }));
        SendMouse(Board(), QEvent::MouseButtonPress, Qt::RightButton, QPoint(300, G::kStringLines[0]));
        player.Locate(500, false);
        ASSERT_TRUE(RunEventsUntil([&] { return player.GetHeardTick() == 500; }));
        // Letting the string go at 500 fixes the length at 500 - 95 = 405. Collecting comes after
        // that, when the note is complete, and the length is not rounded.
        m_tool->StopString(1);
        m_tool->CollectRecordedNotes();
        std::vector<NoteRow> captured;
        for (const auto& [tick, event] : m_tool->GetStringNotes(0)) {
            // The unchecked cast relies on the string's buffer holding nothing but notes.
            auto* note = static_cast<CMidiEvent*>(event);
            captured.emplace_back(note->GetTick(), note->GetA(), note->GetLength(), note->GetStartOffset());
        }
        EXPECT_EQ(captured, sixth ? (std::vector<NoteRow>{{120, 64, 405, -25}}) : std::vector<NoteRow>{});
        Song().SetRecording(false);
        m_tool->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    }
}

}  // namespace
