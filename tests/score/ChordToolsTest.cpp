// The chord tools as the user meets them: the chord pane (33108) above the score or the piano
// roll, judgements of built songs shown bar by bar, a click choosing a candidate, the input of the
// chosen chords as one undo step, and auditions that leave the song, its history, its position
// and the tracks' solo states as they were.
#include "CChordCheckView.h"
#include "CChordFormView.h"
#include "CChordTestDlg.h"
#include "CComboBox.h"
#include "CDlgChordInput.h"
#include "CDlgChordJudgment.h"
#include "CDocTemplate.h"
#include "CExpTilingView.h"
#include "CFrameWnd.h"
#include "CKivCmdStack.h"
#include "CKivDocCommands.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CNotationView.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CPianoLeftView.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CScoreForm.h"
#include "CScoreSplitView.h"
#include "CScoreTilingView.h"
#include "CScrlForm.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "MusicUtils.h"
#include "ScoreWindowFixture.h"
#include "WindowTestSupport.h"

#include <QApplication>

#include <string>
#include <utility>
#include <vector>

namespace kiv::test {
namespace {

// Works the chord pane with the commands and clicks a user would cause, then compares song bytes,
// undo steps, strip pixels and screen positions. The fixture opens the score window with the pane,
// or swaps it for a piano window, and points its members at whichever is shown, so one test body
// can run over both. Typically notes go into the song, a scripted dialog answer starts a
// judgement, and the strip's boxes and chosen rows are read back. Ticks count 480 to the quarter,
// so a 4/4 bar is 1920.
constexpr int kBar = 1920;

class ChordTools : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        // The input dialog's choices outlive the dialog, which the audition test relies on. They
        // are reset before and after each test so that a target track picked in one does not carry
        // over into the next.
        CDlgChordInput::ResetChoices();
        ScoreWindowFixture::SetUp();
        m_view = m_score;
        m_panes = m_split;
        m_scroller = m_splitForm;
        ShowPane();
    }
    void TearDown() override
    {
        ScoreWindowFixture::TearDown();
        CDlgChordInput::ResetChoices();
    }
    // Closes the score window and opens a piano window on the same document, so notes and
    // judgeable bars added before the switch are there in the roll too.
    void OpenPiano()
    {
        CloseWindow();
        CCreateContext context;
        context.m_pCurrentDoc = m_doc.get();
        context.m_newView = [] { return new CPianoSplitForm; };
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context));
        m_frame->MoveWindow(0, 0, kWidth, kHeight);
        m_frame->InitialUpdateFrame(m_doc.get(), TRUE);
        QCoreApplication::processEvents();
        auto* splitForm = dynamic_cast<CPianoSplitForm*>(m_frame->GetActiveView());
        ASSERT_NE(splitForm, nullptr);
        m_piano = dynamic_cast<CPianoSplitView*>(splitForm->GetChildView());
        ASSERT_NE(m_piano, nullptr);
        // The score's split view belongs to the window just closed. From here on tests have to go
        // through m_panes, which fits both windows.
        m_split = nullptr;
        m_scroller = splitForm;
        m_view = m_piano->GetPianoView();
        m_panes = m_piano;
        ShowPane();
    }
    // Opens the pane with the menu command. That command is a toggle, so this must run only while
    // the pane is hidden; a second call would close it and the cast below would give null.
    void ShowPane()
    {
        // The split views make both panels by their class names: naming the expression editor's
        // class links it into the test.
        [[maybe_unused]] const CRuntimeClass* volatile expression = RUNTIME_CLASS(CExpTilingView);
        m_panes->SendMessage(WM_COMMAND, ID_VIEW_CHORD_JUDGEMENT);
        QCoreApplication::processEvents();
        m_chord = dynamic_cast<CChordFormView*>(m_panes->GetChordPane());
        ASSERT_NE(m_chord, nullptr);
        m_strip = &m_chord->GetStrip();
        // The strip has to be tied to this window's editor, since its boxes are placed from that
        // editor's bars.
        ASSERT_EQ(m_strip->GetView(), m_view);
    }

    // Null when the song has no track of that id; the test with the bare document depends on it.
    CMidiTrack* Track(int id) { return dynamic_cast<CMidiTrack*>(Song().FindTrack(id)); }
    // The track must not be null, as its channel goes into the event. The song is locked for the
    // whole insertion, and its end is updated last so that a note far behind the others, such as
    // one in bar 40, counts as part of the song.
    void AddNote(CMidiTrack* track, int tick, int key, int length = 480)
    {
        CSongLock lock = Song().Lock();
        auto* note = new CMidiEvent(0, track->GetChannel(), tick, MEK_NOTE, key, 100, 0, length);
        ASSERT_TRUE(Song().InsertTrackEvent(track, note));
        Song().UpdateEnd(false);
    }
    // The user presses a button of the form.
    void Press(UINT id) { m_chord->SendMessage(WM_COMMAND, MAKELONG(WORD(id), WORD(BN_CLICKED)), 0); }
    bool ButtonEnabled(UINT id) { return m_chord->GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }
    // The judgement dialog answered: the whole song or the selected range, or cancelled.
    void Judge(bool wholeSong, bool ok = true)
    {
        // The answer has to be queued before the button is pressed: the press runs the modal
        // dialog to its end, and the runner calls this function in place of a user.
        CModalRunner::Get().QueueDialog([=](CDialog& d) {
            EXPECT_NE(dynamic_cast<CDlgChordJudgment*>(&d), nullptr);
            d.CheckRadioButton(CDlgChordJudgment::IDC_SELECTED_RANGE, CDlgChordJudgment::IDC_WHOLE_SONG,
                               wholeSong ? CDlgChordJudgment::IDC_WHOLE_SONG : CDlgChordJudgment::IDC_SELECTED_RANGE);
            // OK goes through the dialog's own handler, while cancelling ends the dialog directly
            // with the radio button already changed. This lets a test show that a changed but
            // cancelled choice has no effect.
            if (ok)
                d.SendMessage(WM_COMMAND, IDOK);
            else
                d.EndDialog(IDCANCEL);
            // Both branches have ended the dialog synchronously, so its result is set by the time
            // it is read here.
            return INT_PTR(d.GetModalResult());
        });
        Press(CChordFormView::IDC_JUDGE);
    }
    // The input dialog answered with its two choices.
    void Input(bool writeNotes, int trackId)
    {
        CModalRunner::Get().QueueDialog([=](CDialog& d) {
            EXPECT_NE(dynamic_cast<CDlgChordInput*>(&d), nullptr);
            d.CheckDlgButton(CDlgChordInput::IDC_SAVE_CHORD_TONES, writeNotes ? BST_CHECKED : BST_UNCHECKED);
            // The list is addressed by item index, not by track id; ItemOfTrack makes the
            // conversion, so tests can name the track itself.
            static_cast<CComboBox*>(d.GetDlgItem(CDlgChordInput::IDC_TARGET_TRACK))->SetCurSel(CDlgChordInput::ItemOfTrack(trackId));
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(d.GetModalResult());
        });
        Press(CChordFormView::IDC_INPUT);
    }
    // The names of the bar's four candidates.
    std::vector<std::string> Names(int bar)
    {
        std::vector<std::string> names;
        // The bar's word packs four chord types, one to a byte, with the best in the lowest. Row
        // 2, for example, is shifted down by 16 bits and masked. A bar without candidates gives
        // four empty names.
        for (int row = 0; row < 4; ++row)
            names.emplace_back(GetChordTypeName(int((m_strip->GetChordWord(bar) >> (8 * row)) & 0xFF)));
        return names;
    }
    // Null when the strip has no box for the bar, as for a bar out of view. The pointer leads into
    // the strip's own list, so fetch it again after anything that lays the boxes out anew, such as
    // a scroll or a zoom.
    const CChordCheckView::SBox* Box(int bar)
    {
        for (const auto& box : m_strip->GetBoxes())
            if (box.bar == bar)
                return &box;
        return nullptr;
    }
    // Whether a red pixel lies in the row of the bar's box.
    bool RedInRow(int bar, int row)
    {
        const CChordCheckView::SBox* box = Box(bar);
        if (!box)
            return false;
        const int h = m_strip->GetRowHeight();
        // Leaves out the first pixel line of the row: with a row height of 20, row 2 is searched
        // from y 41 to 59. The left side is clipped to 0 because a box may begin outside the
        // strip. White fails the colour test by its green and blue, black by its red.
        for (int y = row * h + 1; y < (row + 1) * h; ++y)
            for (int x = std::max(box->rect.left, 0); x < box->rect.right; ++x)
                if (const QRgb c = ClientPixel(m_strip, x, y); qRed(c) > 200 && qGreen(c) < 110 && qBlue(c) < 110)
                    return true;
        return false;
    }
    // Invalidating alone would leave the painting for later. UpdateWindow does it at once, so the
    // pixels read next show the present judgement and choice.
    void RepaintStrip()
    {
        m_strip->Invalidate(TRUE);
        m_strip->UpdateWindow();
    }
    // The events of a track as (tick, key or text) pairs, in tick order.
    std::vector<std::pair<int, std::string>> Events(CMidiTrack* track)
    {
        // A note becomes "key/length", such as "64/1920", and a meta event its text; other kinds
        // are passed over. Ticks are taken as the part's map holds them, without adding the part's
        // start.
        std::vector<std::pair<int, std::string>> out;
        for (const auto& [start, part] : track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && (midi->GetKind() == MEK_NOTE || midi->GetKind() == MEK_META))
                    out.emplace_back(tick, midi->GetKind() == MEK_NOTE ? std::to_string(midi->GetA()) + "/" + std::to_string(midi->GetLength())
                                                                       : std::string(reinterpret_cast<const char*>(midi->GetData()), size_t(midi->GetDataLength())));
        // Stable, so events on the same tick keep the order in which they were collected. A test
        // that does not care about that order sorts the whole pairs itself.
        std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
        return out;
    }
    int UndoSteps() { return m_doc->GetUndoStack()->GetCursor(); }

    // None of these owns its window. OpenPiano sets them all anew, and a pointer copied from the
    // earlier window must not be used after that.
    CPianoSplitView* m_piano = nullptr;
    CSplitView* m_panes = nullptr;  // the shown window's split view
    CScrlForm* m_scroller = nullptr; // the form holding its horizontal bar
    CKivView* m_view = nullptr;     // its editor
    CChordFormView* m_chord = nullptr;
    CChordCheckView* m_strip = nullptr;
};

TEST_F(ChordTools, EachBarShowsItsFourBestTriadsWithTheChosenOneInRed)
{
    // The three notes of bar 0 lie on different tracks, start at 0, 240 and 960 and last 480, 1000
    // and 30 ticks. Together they are still the C triad 60, 64, 67, which has to come first.
    AddNote(Track(0), 0, 60);
    AddNote(Track(1), 240, 64, 1000);
    AddNote(Track(2), 960, 67, 30);
    AddNote(Track(0), kBar, 62);
    AddNote(Track(0), 3 * kBar, 65);
    Judge(true);
    struct Case {
        int bar;
        std::vector<std::string> names;
    };
    // In bar 0 each runner-up shares two tones with C, E, G: Cm has C and G, Em has E and G, Am
    // has C and E. In bar 1 the single D is the root of D and Dm, the fifth of G and the third of
    // A#. Bar 2 has no notes and so no names.
    const Case cases[] = {
        {0, {"C", "Cm", "Em", "Am"}},
        {1, {"D", "G", "A#", "Dm"}},
        {2, {"", "", "", ""}},
    };
    RepaintStrip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        EXPECT_EQ(Names(c.bar), c.names);
        // Row 0 counts as chosen even in the empty bar. Nothing red is drawn there because there
        // is no name to draw, which the next check tells apart.
        EXPECT_EQ(m_strip->GetChosenRow(c.bar), 0);
        EXPECT_EQ(RedInRow(c.bar, 0), !c.names[0].empty());
        EXPECT_FALSE(RedInRow(c.bar, 1));
    }
}

TEST_F(ChordTools, TheFirstDrumTrackDoesNotCountInAWholeSongJudgement)
{
    Track(9)->SetKind(TK_DRUM);
    CMidiTrack* drums = Song().GetFirstDrumTrack();
    ASSERT_EQ(drums, Track(9));
    AddNote(drums, 0, 60);
    AddNote(drums, 0, 64);
    AddNote(drums, 0, 67);
    AddNote(Track(0), 0, 62);
    Judge(true);
    // With the drums counted, their 60, 64 and 67 would bring C to the front. These are the
    // candidates of the lone 62 on track 0.
    EXPECT_EQ(Names(0), (std::vector<std::string>{"D", "G", "A#", "Dm"}));
}

TEST_F(ChordTools, AClickChoosesTheRowUnderItAndANewJudgementChoosesTheBestAgain)
{
    AddNote(Track(0), 0, 60);
    AddNote(Track(0), 0, 64);
    AddNote(Track(0), 0, 67);
    Judge(true);
    RepaintStrip();
    const CChordCheckView::SBox* box = Box(0);
    ASSERT_NE(box, nullptr);
    const int h = m_strip->GetRowHeight();
    const int x = std::max(box->rect.left, 0) + 5;
    struct Case {
        int y;
        int row;
    };
    // Below the fourth row (a height that is no multiple of four) is still the fourth.
    CRect client;
    m_strip->GetClientRect(&client);
    ASSERT_GT(client.Height(), 4 * h) << "a strip whose height is no multiple of four";
    // The y values are inside row 2, on the strip's last pixel line and on the last line of row 0.
    // With rows of 20 in a strip 83 high, y 82 divides to 4 and has to come back as row 3.
    for (const Case c : {Case{2 * h + 2, 2}, Case{client.Height() - 1, 3}, Case{h - 1, 0}}) {
        Click(m_strip, QPoint(x, c.y));
        QCoreApplication::processEvents();
        RepaintStrip();
        EXPECT_EQ(m_strip->GetChosenRow(0), c.row) << c.y;
        EXPECT_TRUE(RedInRow(0, c.row)) << c.y;
    }
    // The last case left row 0 chosen. Another row is picked first, or the check below would hold
    // even if the new judgement reset nothing.
    Click(m_strip, QPoint(x, 2 * h + 2));
    Judge(true);
    EXPECT_EQ(m_strip->GetChosenRow(0), 0);
}

TEST_F(ChordTools, InputWritesTheChosenChordsAsNamesAndTiedChordTonesInOneUndoStep)
{
    // Bar 0 is a bar of 6/4 (2880 ticks); the old name in it and the one in bar 1 go.
    InsertSignature(0, 6, 4);
    InsertSignature(2880, 4, 4);
    // The signatures went straight into the song, so the editor lays its bars out again here. Only
    // then does bar 1 begin at 2880, that is 6 times 480, for the strip as well.
    m_view->Relayout(CKivView::kBars);
    AddNote(Track(0), 0, 60);
    AddNote(Track(0), 0, 64);
    AddNote(Track(0), 0, 67);
    AddNote(Track(0), 2880, 62);
    CMidiTrack* names = Track(STI_CODE_NAME);
    ASSERT_NE(names, nullptr);
    {
        CSongLock lock = Song().Lock();
        CEventList old;
        AddMetaTextEvent(old, names, 2880, "F");
        for (auto& [tick, event] : old)
            ASSERT_TRUE(Song().InsertTrackEvent(names, static_cast<CMidiEvent*>(event)));
    }
    Judge(true);
    // Row 2 of bar 0 (Em) and the best of bar 1 (D).
    RepaintStrip();
    const CChordCheckView::SBox* box = Box(0);
    ASSERT_NE(box, nullptr);
    Click(m_strip, QPoint(std::max(box->rect.left, 0) + 5, 2 * m_strip->GetRowHeight() + 2));
    ASSERT_EQ(m_strip->GetChosenRow(0), 2);
    // Taken after judging and choosing, so that the later comparisons cover the input alone.
    const std::vector<BYTE> before = SongBytes();
    const int steps = UndoSteps();
    Input(true, 3);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(Events(names), (std::vector<std::pair<int, std::string>>{{0, "Em"}, {2880, "D"}}));
    // Em in root position: 64, 67, 71; each tone 1920 + 960 ticks over the 6/4 bar.
    const auto tones = Events(Track(3));
    // Bar 1 is 4/4 again and needs no second piece: the D triad 62, 66, 69 lasts 1920 from tick
    // 2880 to 4800.
    const std::vector<std::pair<int, std::string>> expected{
        {0, "64/1920"},    {0, "67/1920"},    {0, "71/1920"},    {1920, "64/960"}, {1920, "67/960"},
        {1920, "71/960"},  {2880, "62/1920"}, {2880, "66/1920"}, {2880, "69/1920"},
    };
    // Pairs sort by tick and then by text, so the order in which the tones of one tick were
    // inserted does not matter.
    auto sorted = tones;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    const std::vector<BYTE> after = SongBytes();
    // Undoing one step has to bring back every byte, including the old "F" that the input removed,
    // and redoing it has to give the same song as the input did.
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), after);
}

TEST_F(ChordTools, InputOfNothingRecordsNothing)
{
    // The song has no notes, so no bar has a candidate. Confirming the input dialog must then
    // leave no empty step on the undo stack.
    Judge(true);
    const std::vector<BYTE> before = SongBytes();
    const int steps = UndoSteps();
    Input(true, 3);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(ChordTools, ApplyWalksTheJudgedBarsBeforeAnyPaint)
{
    // This strip is never created as a window, so it cannot have painted and has no boxes. Apply
    // therefore has to find its bars from the judgement and the range it is given.
    CChordCheckView strip;
    strip.AttachView(m_view);
    AddNote(Track(0), 0, 62);
    ASSERT_TRUE(strip.Judge(true, {0, kBar - 1}));
    ASSERT_TRUE(strip.GetBoxes().empty());
    CEventList chords, notes;
    ASSERT_TRUE(strip.Apply(&chords, Track(STI_CODE_NAME), &notes, Track(3), {0, kBar - 1}));
    // One judged bar gives one name and the three tones of its chord; a 4/4 bar fits each tone
    // into a single note.
    EXPECT_EQ(chords.size(), 1u);
    EXPECT_EQ(notes.size(), 3u);
    // The strip is destroyed at the end of the test while the editor lives on, so the tie between
    // them is cut first.
    strip.AttachView(nullptr);
}

TEST_F(ChordTools, TheJudgedRangeMovesOnlyWhenTheJudgementIsConfirmed)
{
    // A note in bar 5 puts the song's end behind the selection, so the whole song and the selected
    // range cannot be mistaken for each other.
    AddNote(Track(0), 5 * kBar, 60);
    Song().SetPosition(CSong::POS_RANGE_START, kBar);
    Song().SetPosition(CSong::POS_RANGE_END, 3 * kBar);
    Judge(false);
    // The end marker is exclusive and the judged range inclusive: markers at 1920 and 5760 give
    // 1920 to 5759.
    EXPECT_EQ(m_chord->GetJudgedRange(), (STickRange{kBar, 3 * kBar - 1}));
    Song().SetPosition(CSong::POS_RANGE_START, 0);
    Song().SetPosition(CSong::POS_RANGE_END, 0);
    // The selection is cleared and the whole song is picked, yet the dialog is cancelled. A range
    // stored before the confirmation would show up here.
    Judge(true, false);
    EXPECT_EQ(m_chord->GetJudgedRange(), (STickRange{kBar, 3 * kBar - 1}));
    Judge(true);
    EXPECT_EQ(m_chord->GetJudgedRange(), (STickRange{0, Song().GetSongEnd()}));
}

TEST_F(ChordTools, TheCommandsWaitForAJudgementAndForThePlayerToStop)
{
    const UINT commands[] = {CChordFormView::IDC_INPUT, CChordFormView::IDC_AUDITION, CChordFormView::IDC_SOLO};
    EXPECT_TRUE(ButtonEnabled(CChordFormView::IDC_JUDGE));
    EXPECT_TRUE(ButtonEnabled(CChordFormView::IDC_CLOSE));
    for (UINT id : commands)
        EXPECT_FALSE(ButtonEnabled(id)) << id;
    // A stop must not enable the commands by itself: the player is idle again, but there are still
    // no chords to work on.
    m_chord->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    m_chord->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    for (UINT id : commands)
        EXPECT_FALSE(ButtonEnabled(id)) << "no judgement yet " << id;
    Judge(true);
    for (UINT id : commands)
        EXPECT_TRUE(ButtonEnabled(id)) << id;
    m_chord->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    EXPECT_FALSE(ButtonEnabled(CChordFormView::IDC_JUDGE));
    EXPECT_TRUE(ButtonEnabled(CChordFormView::IDC_CLOSE));
    for (UINT id : commands)
        EXPECT_FALSE(ButtonEnabled(id)) << id;
    m_chord->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    EXPECT_TRUE(ButtonEnabled(CChordFormView::IDC_JUDGE));
    for (UINT id : commands)
        EXPECT_TRUE(ButtonEnabled(id)) << id;
}

TEST_F(ChordTools, AnAuditionLeavesTheSongItsHistoryItsPositionAndTheSolosAsTheyWere)
{
    AddNote(Track(0), 0, 60);
    AddNote(Track(0), kBar, 62);
    // Two solo tracks and a position away from the start are set up front, so that putting things
    // back can be told from merely clearing them.
    Song().SetSolo(Track(1), true);
    Song().SetSolo(Track(4), true);
    Song().SetPosition(CSong::POS_CURRENT, 960);
    // Press sends the command straight to the form, so it arrives although the button is disabled
    // before the first judgement. Only the choice of track 3 matters here.
    Input(false, 3);  // the audition's track, chosen once
    Judge(true);
    for (const bool solo : {false, true}) {
        SCOPED_TRACE(solo);
        const std::vector<BYTE> before = SongBytes();
        const int steps = UndoSteps();
        int shown = 0;
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            ++shown;
            auto* test = dynamic_cast<CChordTestDlg*>(&d);
            EXPECT_NE(test, nullptr);
            // The target holds the chord tones while they play; solo, it alone is solo.
            EXPECT_EQ(Events(Track(3)).size(), 6u);
            // In the plain audition the song's own solos stay as they are and the target is
            // switched to thru. In the solo one the target is the only solo track and thru stays
            // off.
            EXPECT_EQ(Track(3)->IsSolo(), solo);
            EXPECT_EQ(Track(1)->IsSolo(), !solo);
            EXPECT_EQ(Track(3)->IsMidiThru(), !solo);
            // Playing reaches the end of the range; the stop closes the dialog.
            d.SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, LPARAM(test ? test->m_range.to : 0));
            d.SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
            return INT_PTR(d.GetModalResult());
        });
        Press(solo ? CChordFormView::IDC_SOLO : CChordFormView::IDC_AUDITION);
        // Without this count the checks inside the queued function could be skipped unnoticed if
        // the dialog never opened.
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(SongBytes(), before);
        EXPECT_EQ(UndoSteps(), steps);
        // Taking the chords out again with an ordinary undo would leave a step to redo, which the
        // user would see as a change to the history.
        EXPECT_TRUE(m_doc->GetUndoStack()->IsRedoEmpty());
        EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), 960);
        for (int id = 0; id < 16; ++id) {
            if (CMidiTrack* track = Track(id)) {
                EXPECT_EQ(track->IsSolo(), id == 1 || id == 4) << id;
            }
        }
        EXPECT_FALSE(Track(3)->IsMidiThru());
    }
}

TEST_F(ChordTools, TheTestDialogsOkStopsThePlayerAndClosesIt)
{
    CChordTestDlg dialog;
    dialog.m_pPlayer = m_doc->GetPlayer();
    dialog.m_range = {0, kBar - 1};
    bool titled = false;
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        // The title is read while the dialog is still up and kept in a flag, since the OK sent
        // next closes it.
        titled = d.GetWindowText() == CString("代码判断");
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(d.GetModalResult());
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(titled);
    EXPECT_FALSE(m_doc->GetPlayer()->IsPlaying());
}

TEST_F(ChordTools, AnAuditionIntoATrackTheSongDoesNotHaveSaysSoAndChangesNothing)
{
    // A document whose song has no tracks yet (none made by a new song).
    CloseWindow();
    // Track, Song and SongBytes reach the document through m_doc, so the bare one is swapped in
    // there. The fixture's own document waits in the local pointer and is swapped back before
    // TearDown.
    std::unique_ptr<CKivDoc> bare = MakeDocument();
    bare->SetDialogService(std::make_unique<CKivDocCommands>(*bare));
    std::swap(m_doc, bare);
    ASSERT_EQ(Track(15), nullptr);
    OpenWindow();
    m_view = m_score;
    m_panes = m_split;
    ShowPane();
    Judge(true);
    const std::vector<BYTE> before = SongBytes();
    // The runner is shared by the whole process and may hold boxes from before, so only the growth
    // of its list is compared.
    const size_t boxes = CModalRunner::Get().MessageBoxesShown().size();
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Press(CChordFormView::IDC_AUDITION);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), boxes + 1);
    EXPECT_EQ(SongBytes(), before);
    // The window closes before the swap because it shows the bare document, which is destroyed
    // when the test returns.
    CloseWindow();
    std::swap(m_doc, bare);
}

TEST_F(ChordTools, ThePaneKeepsItsHeightAndExcludesTheExpressionEditor)
{
    CRect rect;
    m_chord->GetWindowRect(&rect);
    EXPECT_EQ(rect.Height(), CChordFormView::kHeight);
    // Forces a height the pane does not want; the layout that follows has to bring it back to
    // kHeight.
    m_chord->SetWindowPos(nullptr, 0, 0, rect.Width(), 300, SWP_NOMOVE | SWP_NOZORDER);
    m_panes->RecalcLayout(false);
    m_chord->GetWindowRect(&rect);
    EXPECT_EQ(rect.Height(), CChordFormView::kHeight);

    // This command brings in the expression strip, which takes the chord pane's place instead of
    // adding a third pane. The chord command then swaps them back, and sent once more it leaves
    // the editor alone.
    m_panes->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
    EXPECT_EQ(m_panes->GetChordPane(), nullptr);
    EXPECT_NE(m_panes->GetExpressionStrip(), nullptr);
    EXPECT_FALSE(m_split->IsChordPaneShown());
    m_panes->SendMessage(WM_COMMAND, ID_VIEW_CHORD_JUDGEMENT);
    EXPECT_NE(m_panes->GetChordPane(), nullptr);
    EXPECT_EQ(m_panes->GetExpressionStrip(), nullptr);
    EXPECT_EQ(m_panes->GetPaneCount(), 2);
    m_panes->SendMessage(WM_COMMAND, ID_VIEW_CHORD_JUDGEMENT);
    EXPECT_EQ(m_panes->GetPaneCount(), 1);
    EXPECT_FALSE(m_split->IsChordPaneShown());
}

TEST_F(ChordTools, TheCloseButtonHidesThePaneThroughTheMainWindow)
{
    // Without a main window nothing is posted; the command itself hides the pane.
    Press(CChordFormView::IDC_CLOSE);
    m_panes->SendMessage(WM_COMMAND, ID_VIEW_CHORD_JUDGEMENT);
    EXPECT_EQ(m_panes->GetChordPane(), nullptr);
}

TEST_F(ChordTools, BoxesCloseAtTheBarsRightEdgesUnderTheScoreAndOpenAtTheirLeftEdgesUnderTheRoll)
{
    // The score has to come first: SetUp opened it, and OpenPiano closes it for the rest of the
    // test.
    for (const bool piano : {false, true}) {
        SCOPED_TRACE(piano);
        if (piano)
            OpenPiano();
        // The strip starts where the editor's bars do: right of the score's header or the keyboard.
        if (piano) {
            CRect keyboard;
            m_piano->GetPianoForm()->GetTilingView()->GetKeyboard()->GetWindowRect(&keyboard);
            EXPECT_EQ(m_chord->GetStripLeft(), keyboard.Width());
        } else {
            EXPECT_EQ(m_chord->GetStripLeft(), m_score->GetHeaderWidth());
        }
        RepaintStrip();
        // Bar 1 is used because both checked edges must lie inside the strip for a pixel to be
        // read, and its left edge is to the right of x 0.
        const CChordCheckView::SBox* box = Box(1);
        ASSERT_NE(box, nullptr);
        const int edge = piano ? box->rect.left : box->rect.right;
        ASSERT_GT(edge, 0) << box->rect.left << " " << box->rect.right;
        EXPECT_EQ(ClientPixel(m_strip, edge, 2), 0x000000u);
        EXPECT_NE(ClientPixel(m_strip, piano ? box->rect.right : box->rect.left + 1, 2), 0x000000u);
        // The box stands under its bar of the editor: the screen x of ticks early and late in
        // the bar falls inside it.
        CRect strip;
        m_strip->GetWindowRect(&strip);
        for (const int tick : {kBar + 60, 2 * kBar - 60}) {
            // TickToX counts from the layout's origin. LayoutToClient takes the scrolling into
            // account and ClientToScreen makes the result comparable with the strip, which is a
            // different window with its own origin.
            CPoint p = m_view->LayoutToClient(CPoint(m_view->GetOrigin().x + m_view->TickToX(tick), 0));
            m_view->ClientToScreen(&p);
            EXPECT_GT(p.x, strip.left + box->rect.left) << tick;
            EXPECT_LT(p.x, strip.left + box->rect.right) << tick;
        }
    }
}

TEST_F(ChordTools, TheEditorScrollsSidewaysUnderThePaneAndTheStripFollowsIt)
{
    // A note in bar 40 makes the song long enough to scroll sideways.
    AddNote(Track(0), 40 * kBar, 60);
    for (const bool piano : {false, true}) {
        SCOPED_TRACE(piano);
        if (piano)
            OpenPiano();
        CScrollBar* bar = m_scroller->GetScrollBar();
        // Each line step moves by one bar, so two of them make bar 2 the first one visible. The
        // scroll bar's handle goes along in LPARAM, as WM_HSCROLL carries it for a scroll bar
        // control.
        for (int i = 0; i < 2; ++i)
            m_scroller->SendMessage(WM_HSCROLL, SB_LINERIGHT, LPARAM(bar->m_hWnd));
        EXPECT_EQ(m_view->GetFirstVisibleBar(), 2);
        EXPECT_EQ(bar->GetScrollPos(), m_view->GetBarScrollX(2));
        EXPECT_EQ(m_view->GetScrollPosition().x, bar->GetScrollPos());
        QCoreApplication::processEvents();
        ASSERT_FALSE(m_strip->GetBoxes().empty());
        const CChordCheckView::SBox* box = Box(2);
        ASSERT_NE(box, nullptr) << "the strip shows from bar " << m_strip->GetBoxes().front().bar;
        CRect strip;
        m_strip->GetWindowRect(&strip);
        // Bar 2's middle is tick 4800, well away from both edges, so rounding to pixels cannot
        // push it into a neighbour.
        CPoint p = m_view->LayoutToClient(CPoint(m_view->GetOrigin().x + m_view->TickToX(2 * kBar + kBar / 2), 0));
        m_view->ClientToScreen(&p);
        EXPECT_GT(p.x, strip.left + box->rect.left);
        EXPECT_LT(p.x, strip.left + box->rect.right);
    }
}

// The boxes stand under the score's bars however the score scrolled: a scroll of the score itself
// (as the player's pages move it) reaches the strip through the score's layout, before either
// paints.
TEST_F(ChordTools, TheBoxesFollowAScrollOfTheScoreItself)
{
    AddNote(Track(0), 40 * kBar, 60);
    // Forward first and then back, so that bars which had left the strip have to get boxes again.
    for (int bar : {10, 3}) {
        SCOPED_TRACE(bar);
        m_score->ScrollToPosition(CPoint(m_score->GetBarScrollX(bar), 0));
        const CChordCheckView::SBox* box = Box(bar);
        ASSERT_NE(box, nullptr) << "the strip shows from bar " << m_strip->GetBoxes().front().bar;
        CRect strip;
        m_strip->GetWindowRect(&strip);
        CPoint p = m_score->LayoutToClient(CPoint(m_score->GetOrigin().x + m_score->TickToX(bar * kBar + kBar / 2), 0));
        m_score->ClientToScreen(&p);
        EXPECT_GT(p.x, strip.left + box->rect.left);
        EXPECT_LT(p.x, strip.left + box->rect.right);
    }
}

// The strip has a box under every bar it shows, to its right end, however wide the editor's
// header or keyboard before it, at every horizontal zoom.
TEST_F(ChordTools, TheBoxesReachTheStripsRightEnd)
{
    AddNote(Track(0), 40 * kBar, 60);
    for (const bool piano : {false, true}) {
        SCOPED_TRACE(piano);
        if (piano)
            OpenPiano();
        CRect strip;
        m_strip->GetClientRect(&strip);
        for (int zoom = 0; zoom < 4; ++zoom) {
            SCOPED_TRACE(zoom);
            ASSERT_FALSE(m_strip->GetBoxes().empty());
            // The last box may run past the right end but must not stop short of it. The first
            // round checks the zoom the window opened with, and each later one a step further in.
            EXPECT_GE(m_strip->GetBoxes().back().rect.right, strip.right);
            m_scroller->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_IN);
        }
    }
}

// The strip's boxes are laid out where its editor's bars change, not by its paint: a click right
// after the editor zoomed, before the strip painted again, chooses in the bar now under it.
TEST_F(ChordTools, AClickAfterTheEditorZoomedChoosesInTheBarUnderIt)
{
    // Eight bars with a note each, so the clicked bar and its neighbours all have candidates to
    // choose from.
    for (int bar = 0; bar < 8; ++bar)
        AddNote(Track(0), bar * kBar, 60 + bar);
    for (const bool piano : {false, true}) {
        SCOPED_TRACE(piano);
        if (piano)
            OpenPiano();
        // Judging again in each round also puts every chosen row back to 0, so the piano round
        // does not inherit the click made under the score.
        Judge(true);
        RepaintStrip();
        m_scroller->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_IN);
        m_scroller->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_IN);
        CRect strip;
        m_strip->GetWindowRect(&strip);
        CPoint p = m_view->LayoutToClient(CPoint(m_view->GetOrigin().x + m_view->TickToX(kBar + kBar / 2), 0));
        m_view->ClientToScreen(&p);
        // The bar's screen x becomes an x of the strip by taking off the strip's left edge; the y
        // is two pixels into row 2.
        Click(m_strip, QPoint(p.x - strip.left, 2 * m_strip->GetRowHeight() + 2));
        EXPECT_EQ(m_strip->GetChosenRow(1), 2);
        // The neighbours have to keep row 0. A click looked up in the boxes from before the zoom
        // would have changed one of them instead.
        for (int bar : {0, 2, 3, 4})
            EXPECT_EQ(m_strip->GetChosenRow(bar), 0) << bar;
    }
}

TEST_F(ChordTools, APositionNoticeRepaintsOnlyAfterScrollingAndALocateAlways)
{
    AddNote(Track(0), 0, 60);
    // Sent before the judgement so that the strip has already met the present scroll position; the
    // notice after it then brings no scrolling.
    m_strip->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, 0);
    Judge(true);  // invalidates, not yet painted
    m_strip->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, 0);
    EXPECT_FALSE(RedInRow(0, 0)) << "no scrolling, no repaint";
    // No RepaintStrip here: the red name can only appear if the locate notice itself makes the
    // strip paint.
    m_strip->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED, 0);
    EXPECT_TRUE(RedInRow(0, 0));
}

TEST_F(ChordTools, InTheFoldedScoreTheStripShowsTheSystemHoldingTheSongPosition)
{
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    const auto& systems = m_score->GetSystems();
    ASSERT_GT(systems.size(), 2u);
    // The player locates into the second system, then back to the start: the score view's caret
    // follows and tells the strip, which repaints at once.
    for (const SScoreSystem& system : {systems[1], systems[0]}) {
        // Ten ticks into the system's first bar, so the position is clearly inside this system and
        // not on the border with the one before.
        const int tick = CKivView::BarStartTick(system.firstBar) + 10;
        Song().SetPosition(CSong::POS_CURRENT, tick);
        m_score->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED, tick);
        ASSERT_FALSE(m_strip->GetBoxes().empty());
        // The strip has to show this system's bars and no others, from its first to its last.
        EXPECT_EQ(m_strip->GetBoxes().front().bar, system.firstBar);
        EXPECT_EQ(m_strip->GetBoxes().back().bar, system.lastBar);
    }
}

}  // namespace
}  // namespace kiv::test
