// The piano roll in its window: what it paints (rows, notes by velocity and state, long and short
// notes, ties, the caret), the notes it finds under a point, its zoom limits and buttons, the
// note colours, and the drum rows of an imported song's drum track.
#include "CBitmap.h"
#include "CCaret.h"
#include "CModalRunner.h"
#include "CEditRequest.h"
#include "CPart.h"
#include "CMidiFile.h"
#include "CScrollBar.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "PianoWindowFixture.h"
#include "WindowTestSupport.h"

#include <fstream>
#include <functional>

namespace kiv::test {
namespace {

// Row backgrounds as 24-bit values without alpha, the form in which the tests compare the pixels
// they read.
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kShaded = 0xF0F0F0;

class PianoView : public PianoWindowFixture {
protected:
    void SetUp() override
    {
        PianoWindowFixture::SetUp();
        SetGrid(1, 0);  // no grid lines across the pixels looked at
        // The document takes the tool as a menu command number, so the tool is added to the first
        // command of the edit modes.
        m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        m_track = Track(0);
        ASSERT_EQ(m_roll->GetTrack(), m_track);
    }
    // The roll scrolled so that the bar is the first one shown.
    void ScrollToBar(int bar)
    {
        // Just the horizontal position changes; the rows stay where they were. The first visible
        // bar is set separately, and the repaint makes the picture match both.
        m_roll->ScrollToPosition(CPoint(m_roll->GetBarScrollX(bar), m_roll->GetScrollPosition().y));
        m_roll->SetFirstVisibleBar(bar);
        Repaint(m_roll);
    }
    CMidiTrack* m_track = nullptr;
};

TEST_F(PianoView, KeyRowsAreShadedForBlackKeysAndOnTheDrumTrackForEvenKeys)
{
    // The note lies in bar 3, clear of tick 240, where the row colours are read.
    AddNoteTo(m_track, 1920 * 3, 480, 60);
    Repaint(m_roll);
    // The four keys cover each pairing of white or black with even or odd: 60 is white and even,
    // 61 black and odd, 66 black and even, 67 white and odd. A roll using the wrong rule fails on
    // 60 and 61.
    struct Case {
        int key;
        QRgb ordinary, drum;
    } cases[] = {{60, kWhite, kShaded}, {61, kShaded, kWhite}, {66, kShaded, kShaded}, {67, kWhite, kWhite}};
    const int tick = 240;
    for (const Case& c : cases)
        EXPECT_EQ(RollPixel(RollPoint(tick, c.key)), c.ordinary) << c.key;
    m_tiling->SetTrack(Track(9));
    ASSERT_TRUE(m_roll->IsDrumTrack());
    // Drum rows have a different height, so the keys looked at have moved in the layout and must
    // be scrolled back into view.
    m_roll->ScrollToCenterKey();
    Repaint(m_roll);
    for (const Case& c : cases)
        EXPECT_EQ(RollPixel(RollPoint(tick, c.key)), c.drum) << "drum " << c.key;
}

TEST_F(PianoView, NotesTakeTheirColourFromVelocityAndState)
{
    Song().SetNoteColor(RGB(255, 0, 0));
    // The unselected colours agree with a whole percentage of the note colour: velocity 64 gives
    // 64 * 100 / 127 = 50, and 255 * 50 / 100 = 127, which is 0x7F. Velocity 0 does not go to
    // black but stops at a fifth, 51 or 0x33. The selected note is the inverse of the full colour,
    // not of the dimmed one, although its velocity is 100.
    struct Case {
        const char* name;
        int velocity;
        bool selected;
        WORD state;
        QRgb colour;
    } cases[] = {
        {"full velocity", 127, false, 0, 0xFF0000},
        {"half", 64, false, 0, 0x7F0000},
        {"silent at a fifth", 0, false, 0, 0x330000},
        {"selected: inverted", 100, true, 0, 0x00FFFF},
        {"blinking", 100, false, 1, 0xFF00FF},
    };
    int tick = 480;
    for (const Case& c : cases) {
        // Notes of 240 ticks start 480 ticks apart, so no note touches the next one's pixels.
        CMidiEvent* note = AddNoteTo(m_track, tick, 240, 64, c.velocity);
        note->SetSelected(c.selected);
        note->SetState(c.state);
        tick += 480;
    }
    Repaint(m_roll);
    tick = 480;
    for (const Case& c : cases) {
        // Halfway through the note is its fill; its first column is the frame, which has the same
        // colour in every state.
        EXPECT_EQ(RollPixel(RollPoint(tick + 120, 64)), c.colour) << c.name;
        EXPECT_EQ(RollPixel(RollPoint(tick, 64)), 0x01010A) << c.name << ": the frame";
        tick += 480;
    }
}

TEST_F(PianoView, NotesAboutToBeInsertedShowOnlyOnceInWhileAnEditRuns)
{
    Song().SetNoteColor(RGB(255, 0, 0));
    CMidiEvent* note = AddNoteTo(m_track, 0, 480, 64, 127);
    // State 4 marks the note as waiting to be inserted. By itself that does not hide it, as the
    // first check shows; the document's busy flag is needed too.
    note->SetState(4);
    Repaint(m_roll);
    EXPECT_EQ(RollPixel(RollPoint(240, 64)), 0xFF0000) << "no edit runs";
    // A running request (its own note waits elsewhere): the busy flag is up.
    auto request = std::make_unique<CEditRequest>(m_doc.get());
    auto list = std::make_unique<CEventList>();
    // The request's note is on another key and in another bar, so it cannot colour the pixel read
    // at tick 240 of row 64.
    list->Add(new CMidiEvent(0, 0, 1920, MEK_NOTE, 60, 100, 0, 480));
    request->SetInsert(std::move(list), 1920);
    ASSERT_TRUE(m_doc->SubmitEditRequest(std::move(request)));
    // Makes sure the request is still running; had it finished already, the white pixel below
    // would prove nothing.
    ASSERT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    Repaint(m_roll);
    // The row's own background shows where the note was red a moment ago.
    EXPECT_EQ(RollPixel(RollPoint(240, 64)), kWhite);
    // Ends the request, so no edit is left running when the window is torn down.
    m_doc->CancelEditRequest();
}

TEST_F(PianoView, ShortAndLongNotesShowWhereverTheyReach)
{
    Song().SetNoteColor(RGB(255, 0, 0));
    AddNoteTo(m_track, 1920 * 9, 480, 50);  // a song of ten bars
    CMidiEvent* single = AddNoteTo(m_track, 1920 * 4 + 480, 1, 60);
    // Bar 4 starts at tick 7680. This note runs from 7580 to 9500, so it is sounding at the tick
    // looked at, 7740.
    AddNoteTo(m_track, 1920 * 4 - 100, 1920, 62);  // starts just left of bar 4
    // From 4680 to 8680: it starts more than a bar before the visible part and still has to be
    // painted there.
    AddNoteTo(m_track, 1920 * 4 - 3000, 4000, 64);  // reaches in from further left
    // From 5759 to 7679, one tick short of bar 4, so its row must be plain background from there
    // on.
    AddNoteTo(m_track, 1920 * 4 - 1921, 1920, 65);  // ends before bar 4
    ScrollToBar(4);
    const CPoint left = m_roll->LayoutToClient(CPoint(m_roll->GetBarX(4), 0));
    // The pixel positions below count from the bar's left edge, so the bar has to begin exactly at
    // the window's.
    ASSERT_EQ(left.x, 0);
    // Darker than the full 0xFF0000 because AddNoteTo's default velocity is below the maximum.
    EXPECT_EQ(RollPixel(RollPoint(1920 * 4 + 60, 62)), 0xC60000) << "1920 ticks long";
    EXPECT_EQ(RollPixel(RollPoint(1920 * 4 + 60, 64)), 0xC60000) << "4000 ticks long";
    // The first column of bar 4 after its bar line (a dotted one: the line's own column is grey
    // or white by the row).
    EXPECT_EQ(RollPixel(CPoint(left.x + 1, RollPoint(1920 * 4, 65).y)), kWhite);
    // A one-tick note is a pixel wide, in its frame's colour.
    const CPoint one = RollPoint(single->GetTick(), 60);
    EXPECT_EQ(RollPixel(one), 0x01010A);
    EXPECT_EQ(RollPixel(CPoint(one.x + 1, one.y)), kWhite);
    // And it is found there.
    EXPECT_EQ(m_roll->NoteAt(m_roll->TickToX(single->GetTick()), m_roll->ClientToLayout(one).y), single);
}

TEST_F(PianoView, ANoteTiedFromTheOneBeforeIsMarkedAtItsStart)
{
    CMidiEvent* first = AddNoteTo(m_track, 0, 480, 60);
    CMidiEvent* second = AddNoteTo(m_track, 480, 480, 60);
    // A third note on the same key without a tie, against which the mark is checked.
    AddNoteTo(m_track, 1920, 480, 60);
    first->SetTied(true);
    // The two ends of a tie refer to each other by serial number, and both notes are flagged as
    // tied.
    first->SetTieTo(second->GetSerial());
    second->SetTied(true);
    second->SetTieFrom(first->GetSerial());
    Repaint(m_roll);
    const CPoint start = RollPoint(480, 60);
    // The mark is pure black, which tells it from the note's frame, 0x01010A. It is looked for two
    // pixels to either side of the start.
    EXPECT_EQ(RollPixel(CPoint(start.x - 2, start.y)), 0u) << "the mark reaches left of the note";
    EXPECT_EQ(RollPixel(CPoint(start.x + 2, start.y)), 0u);
    const CPoint untied = RollPoint(1920, 60);
    EXPECT_NE(RollPixel(CPoint(untied.x - 2, untied.y)), 0u);
}

TEST_F(PianoView, TheCaretIsDrawnOverTheNotesWithTheCurrentKeysMark)
{
    AddNoteTo(m_track, 0, 1920, 60);
    m_roll->SetCaretTick(960);
    Repaint(m_roll);
    // The caret's colour is a Windows colour value with red in the low byte; it is converted to
    // Qt's order before comparing.
    const QRgb red = ToRgb(CCaret::kColour);
    const CPoint at = RollPoint(960, 60);
    EXPECT_EQ(RollPixel(at), red);
    // Near the top of the window, far from the note's row: the caret line is not confined to the
    // row.
    EXPECT_EQ(RollPixel(CPoint(at.x, 3)), red) << "from top to bottom";
    CRect row;
    m_roll->GetDrawer()->GetRowRect(60, row);
    EXPECT_EQ(m_roll->GetCurrentKey(), 60) << "the window opened on key 60";
    // The current key's mark sits at the top edge of its row, to the right of the caret line. Two
    // pixels lower the red must have ended, so a mark that filled the row would fail.
    const int markY = m_roll->LayoutToClient(CPoint(0, row.top)).y;
    EXPECT_EQ(RollPixel(CPoint(at.x + 3, markY)), red);
    EXPECT_NE(RollPixel(CPoint(at.x + 3, markY + 2)), red);
}

TEST_F(PianoView, NoteAtFindsEveryNoteSoundingAtTheTickInTheRowUnderThePoint)
{
    // Bar 1 starts at a pixel exactly: tick 1920 is the column x1920 stands for.
    CMidiEvent* held = AddNoteTo(m_track, 1440, 960, 60);
    CMidiEvent* starting = AddNoteTo(m_track, 1920, 240, 64);
    CMidiEvent* longNote = AddNoteTo(m_track, 0, 5000, 67);
    CMidiEvent* chord = AddNoteTo(m_track, 1920, 240, 60);
    CRect row60, row64, row67;
    m_roll->GetDrawer()->GetRowRect(60, row60);
    m_roll->GetDrawer()->GetRowRect(64, row64);
    m_roll->GetDrawer()->GetRowRect(67, row67);
    const int x1920 = m_roll->TickToX(1920), x2000 = m_roll->TickToX(2000);
    // The conversion from ticks to pixels can round. If this column came back as 1919, the notes
    // starting at 1920 would rightly not be found and the cases below would test something else.
    ASSERT_EQ(m_roll->XToTick(x1920), 1920);
    // The held note covers 1440 to 2400 and the starting one 1920 to 2160, so tick 2000 is inside
    // both. A row's bottom line still counts as the row, and one pixel past tick 2400 the held
    // note is no longer found.
    struct Case {
        const char* name;
        int x, y;
        CMidiEvent* found;
    } cases[] = {
        {"a held note where another starts", x1920, row60.top + 1, held},
        {"the starting note", x1920, row64.top + 1, starting},
        {"row edges count", x2000, row64.bottom, starting},
        {"a note of 5000 ticks near its end", m_roll->TickToX(4900), row67.top + 2, longNote},
        {"after its last tick", m_roll->TickToX(2400) + 1, row60.top + 1, nullptr},
        {"an empty row", x2000, row67.bottom + 3, nullptr},
        {"past the song end", m_roll->TickToX(Song().GetSongEnd() + 10), row67.top + 2, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_roll->NoteAt(c.x, c.y), c.found) << c.name;
    // Both notes are on key 60 and sound at tick 1920; the one from 1440 wins over the one
    // starting there.
    EXPECT_NE(m_roll->NoteAt(x1920, row60.top + 1), chord) << "the note that started first";
}

TEST_F(PianoView, AfterEachScrollAndZoomStepTheRollShowsWhatAFullRepaintShows)
{
    // A scroll step moves the picture and paints the strip it uncovers; a zoom step lays the bars
    // out again and paints once after it. A strip left stale anywhere differs from a repaint; the
    // dotted grid is shown, so dots out of phase with the moved ones differ too.
    SetGrid(3, 1);
    // Spreads 96 notes over keys 40 to 79 with velocities from 40 to 115, so that neighbouring
    // parts of the picture differ and a misplaced strip shows. For bar 7 and i = 1 the key is 40 +
    // (49 + 5) % 40 = 54.
    for (int bar = 0; bar < 24; ++bar)
        for (int i = 0; i < 4; ++i)
            AddNoteTo(m_track, bar * 1920 + i * 480, 400, 40 + (bar * 7 + i * 5) % 40, 40 + i * 25);
    // Selects the first event of each part, so inverted notes are moved and repainted too.
    for (const auto& [start, part] : m_track->GetParts())
        part->GetEvents().begin()->second->SetSelected(true);
    Repaint(m_roll);
    // The horizontal bar belongs to the outer form and the vertical one to the form with the keys
    // and the roll. A scroll message names its bar by the handle in LPARAM.
    const LPARAM across = LPARAM(m_splitForm->GetScrollBar()->m_hWnd);
    const LPARAM down = LPARAM(m_form->GetScrollBar()->m_hWnd);
    // An odd number of pixels down: the thumb is dragged there.
    auto downTo = [&](int y) {
        // A drag is a tracking message followed by the final position; the position travels in the
        // high word, so it is limited to 16 bits.
        m_form->SendMessage(WM_VSCROLL, MAKELONG(WORD(SB_THUMBTRACK), WORD(y)), down);
        m_form->SendMessage(WM_VSCROLL, MAKELONG(WORD(SB_THUMBPOSITION), WORD(y)), down);
    };
    // The steps build on one another: each starts from the scroll position and zoom the one before
    // it left.
    struct Step {
        const char* name;
        std::function<void()> run;
    } steps[] = {
        {"a bar right", [&] { m_splitForm->SendMessage(WM_HSCROLL, SB_LINERIGHT, across); }},
        {"a page right", [&] { m_splitForm->SendMessage(WM_HSCROLL, SB_PAGERIGHT, across); }},
        {"zoomed in across", [&] { m_roll->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_IN); }},
        {"zoomed out across twice", [&] {
             m_roll->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_OUT);
             m_roll->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_OUT);
         }},
        {"a bar left", [&] { m_splitForm->SendMessage(WM_HSCROLL, SB_LINELEFT, across); }},
        {"a line down", [&] { m_form->SendMessage(WM_VSCROLL, SB_LINEDOWN, down); }},
        {"dragged an odd number of pixels down", [&] { downTo(m_roll->GetScrollPosition().y + 37); }},
        {"dragged an odd number of pixels up", [&] { downTo(m_roll->GetScrollPosition().y - 13); }},
        {"a page up", [&] { m_form->SendMessage(WM_VSCROLL, SB_PAGEUP, down); }},
        {"zoomed in down", [&] { m_roll->SendMessage(WM_COMMAND, ID_ZOOM_VERT_IN); }},
    };
    for (const Step& step : steps) {
        step.run();
        // Paints just what the step has invalidated. The copy is taken before the full repaint
        // overwrites the picture it is compared with.
        m_roll->UpdateWindow();
        const QImage shown = m_roll->GetClientImage()->copy();
        Repaint(m_roll);
        EXPECT_TRUE(*m_roll->GetClientImage() == shown) << step.name;
    }
    // If the scroll messages had no effect, every comparison above would pass trivially.
    EXPECT_GT(m_roll->GetFirstVisibleBar(), 0) << "the steps moved the roll";
    EXPECT_GT(m_roll->GetScrollPosition().y, 0) << "and down";
}

TEST_F(PianoView, ZoomStaysWithinItsRangeAndItsButtonsSayWhereItStops)
{
    auto* hIn = m_splitForm->GetZoomInButton();
    auto* hOut = m_splitForm->GetZoomOutButton();
    auto* vIn = m_form->GetZoomInButton();
    auto* vOut = m_form->GetZoomOutButton();
    // The commands go straight to the roll, so a greyed button does not hold them back: the roll
    // itself has to stop at its limits.
    auto zoom = [&](UINT id, int times) {
        for (int i = 0; i < times; ++i)
            m_roll->SendMessage(WM_COMMAND, id);
    };
    EXPECT_EQ(m_roll->GetZoom(), CSize(50, 90));
    zoom(ID_ZOOM_HORZ_OUT, 5);
    zoom(ID_ZOOM_VERT_OUT, 9);
    // The lower limits are 30 across and 50 down; the upper ones, reached below, are 100 and 110.
    EXPECT_EQ(m_roll->GetZoom(), CSize(30, 50));
    EXPECT_FALSE(hOut->IsWindowEnabled());
    EXPECT_TRUE(hIn->IsWindowEnabled());
    EXPECT_FALSE(vOut->IsWindowEnabled());
    EXPECT_EQ(m_roll->GetTotalSize().cy, 632) << "the rows shrank with the zoom";
    // The keyboard must have the same height as the roll, or its keys would no longer line up with
    // the rows.
    EXPECT_EQ(m_keyboard->GetTotalSize().cy, 632);
    zoom(ID_ZOOM_HORZ_IN, 12);
    zoom(ID_ZOOM_VERT_IN, 12);
    EXPECT_EQ(m_roll->GetZoom(), CSize(100, 110));
    EXPECT_FALSE(hIn->IsWindowEnabled());
    EXPECT_TRUE(hOut->IsWindowEnabled());
    EXPECT_FALSE(vIn->IsWindowEnabled());
    EXPECT_EQ(m_lane->GetBarWidth(0), m_roll->GetBarWidth(0)) << "the lane takes the roll's bars";
    // The pair is kept for the next window.
    m_frame->DestroyWindow();
    // Destroying the frame ends the window, so the pointer is cleared before OpenWindow makes
    // another one. The zoom must then come from what was stored, as nothing of the first window is
    // left.
    m_frame = nullptr;
    OpenWindow();
    EXPECT_EQ(m_roll->GetZoom(), CSize(100, 110));
}

TEST_F(PianoView, WhileThePlayerPlaysTheZoomButtonsAreGrey)
{
    // The note in bar 20 gives the player a long stretch to run, so it does not reach the end
    // during the checks.
    AddNoteTo(m_track, 1920 * 20, 480, 60);
    ASSERT_TRUE(StartPlaying());
    // Sent directly and handled before the call returns, so the buttons can be checked at once.
    m_roll->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    for (COwnerDrawnButton* b : {m_splitForm->GetZoomInButton(), m_splitForm->GetZoomOutButton(), m_form->GetZoomInButton(),
                                 m_form->GetZoomOutButton()})
        EXPECT_FALSE(b->IsWindowEnabled());
    // The player is stopped before the notice is sent, so its state and the message agree.
    m_doc->GetPlayer()->Stop();
    m_roll->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    // All four come back because the zoom is inside its range in both directions; at a limit one
    // button would stay grey.
    for (COwnerDrawnButton* b : {m_splitForm->GetZoomInButton(), m_splitForm->GetZoomOutButton(), m_form->GetZoomInButton(),
                                 m_form->GetZoomOutButton()})
        EXPECT_TRUE(b->IsWindowEnabled());
}

TEST_F(PianoView, NoteColoursChangeOnlyWhenTheDialogEndsWithOk)
{
    ScriptedPianoDialogs& dialog = m_dialogs;
    AddNoteTo(m_track, 0, 480, 60, 127);
    dialog.noteChosen = RGB(0, 0, 255);
    dialog.drumChosen = RGB(255, 255, 0);
    // Cancelled first, with other colours already chosen in the dialog: they must not reach the
    // song.
    dialog.ok = false;
    m_roll->SendMessage(WM_COMMAND, ID_NOTE_BAR_COLOR);
    EXPECT_EQ(Song().GetNoteColor(), CKivSong::kDefaultNoteColor);
    // The dialog opens with the song's current colours, which are still the defaults.
    EXPECT_EQ(dialog.noteShown, CKivSong::kDefaultNoteColor);
    EXPECT_EQ(dialog.drumShown, CKivSong::kDefaultDrumNoteColor);
    // The document takes no key input while the dialog is open and accepts it again afterwards,
    // also after a cancel.
    EXPECT_TRUE(dialog.keysOff);
    EXPECT_TRUE(m_doc->IsAcceptingKeys());
    dialog.ok = true;
    // The window's menu command reaches the roll through the window's own view.
    m_splitForm->OnCmdMsg(ID_NOTE_BAR_COLOR, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Song().GetNoteColor(), RGB(0, 0, 255));
    EXPECT_EQ(Song().GetDrumNoteColor(), RGB(255, 255, 0));
    // Repaints just what is invalid, so the colour change itself must have invalidated the notes.
    m_roll->UpdateWindow();
    EXPECT_EQ(RollPixel(RollPoint(240, 60)), 0x0000FFu) << "repainted in the new colour";
    m_doc->SetDialogService(nullptr);
    m_roll->SendMessage(WM_COMMAND, ID_NOTE_BAR_COLOR);  // without dialogs nothing happens
    EXPECT_EQ(Song().GetNoteColor(), RGB(0, 0, 255));
    // The cancelled and the accepted dialog make two; the command sent without a dialog service
    // opened none.
    EXPECT_EQ(dialog.opened, 2);
}

TEST_F(PianoView, WithoutMemoryForItsPictureTheRollSaysSoAndPaintsNothingNew)
{
    AddNoteTo(m_track, 0, 480, 60, 127);
    Repaint(m_roll);
    const QRgb before = RollPixel(RollPoint(240, 60));
    // Clears message boxes recorded earlier, so the count of one below belongs to this failure.
    CModalRunner::Get().Reset();
    CBitmap::FailNextCreations(1);
    CRect r;
    m_roll->GetWindowRect(&r);
    // Changing the width makes the roll create a new picture, and that is the creation set to
    // fail.
    m_roll->SetWindowPos(nullptr, 0, 0, r.Width() - 10, r.Height(), SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, "资源不足。可能无法显示图像");
    // With a new note colour, a repaint that still drew something would change the pixel; the old
    // value shows that nothing was painted.
    Song().SetNoteColor(RGB(0, 0, 255));
    Repaint(m_roll);
    EXPECT_EQ(RollPixel(RollPoint(240, 60)), before);
    // One failure was ordered and it is used up, so going back to the old size creates the picture
    // normally and the blue note appears.
    m_roll->SetWindowPos(nullptr, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER);
    Repaint(m_roll);
    EXPECT_EQ(RollPixel(RollPoint(240, 60)), 0x0000FFu) << "the next size has its picture again";
}

TEST_F(PianoView, AnImportedSongsDrumChannelIsTheDrumTrackOfTheRoll)
{
    // Track 1 on channel 1, track 2 on channel 10: one note each.
    const BYTE file[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
                         'M', 'T', 'r', 'k', 0, 0, 0, 13, 0, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0, 0xFF, 0x2F, 0,
                         'M', 'T', 'r', 'k', 0, 0, 0, 13, 0, 0x99, 36, 100, 0x83, 0x60, 0x89, 36, 0, 0, 0xFF, 0x2F, 0};
    const std::string path = PathOf("drums.mid");
    // Binary mode keeps the bytes as they are. The stream is a temporary, so the file is closed
    // and complete at the end of this statement, before the document opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
    ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
    m_frame->DestroyWindow();
    m_frame = nullptr;
    OpenWindow();
    CMidiTrack* drums = Track(9);
    ASSERT_NE(drums, nullptr);
    // Channels count from 0 in the program, so the file's channel 10 is 9 here.
    EXPECT_EQ(drums->GetChannel(), 9);
    // The kind does not set the drum track apart from the others, so the roll cannot go by it.
    EXPECT_EQ(drums->GetKind(), TK_MIDI) << "a new song's drum track is of kind 0 too";
    m_tiling->SetTrack(drums);
    EXPECT_TRUE(m_roll->IsDrumTrack());
    // That makes 16 pixels for each row: 2048 / 128.
    EXPECT_EQ(m_roll->GetTotalSize().cy, 2048) << "128 drum rows";
    // An odd key, which is white by the even and odd shading of drum rows.
    EXPECT_EQ(m_roll->GetDrawer()->GetKeyColor(37), CDrumDrawer::KEY_WHITE);
    m_tiling->SetTrack(Track(0));
    // Going back to an ordinary track must also restore the ordinary row heights.
    EXPECT_EQ(m_roll->GetTotalSize().cy, 1147);
}

}  // namespace
}  // namespace kiv::test
