// The piano window as a whole: its bars and how scrolling, the wheel and zoom reach the tiles, the
// track it shows and the tone band it opens, the arrow keys, and the keyboard column's sounding
// keys.
#include "CChordFormView.h"
#include "CCmdUI.h"
#include "CEdit.h"
#include "CExpressionStrip.h"
#include "CHintParam.h"
#include "CMainFrameLink.h"
#include "CPart.h"
#include "CScrollBar.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "PianoWindowFixture.h"
#include "WindowTestSupport.h"

#include <cstdint>

namespace kiv::test {
namespace {

// Each test starts from a fresh window that the fixture's SetUp has opened on a new song. It
// drives that window from outside, with messages, hints, mouse and key events or direct calls,
// then reads the outcome from the shared scroll bars, tile rectangles, painted pixels or captured
// MIDI messages. The keyboard column's tests run on this same class under a second name.
class PianoWindow : public PianoWindowFixture {
protected:
    CScrollBar* HorizontalBar() { return m_splitForm->GetScrollBar(); }
    CScrollBar* VerticalBar() { return m_form->GetScrollBar(); }
    // Screen coordinates are turned into the tiling view's own, so tops and heights can be
    // compared wherever the frame stands on the screen.
    CRect TileRect(CWnd* tile)
    {
        CRect r;
        tile->GetWindowRect(&r);
        m_tiling->ScreenToClient(&r);
        return r;
    }
    // Hint 22 as the track list sends it: the track id and its check mark in the object argument.
    void CheckMark(int trackId, bool on)
    {
        // The low 16 bits hold the id and bit 16 the mark: track 5 gives 0x10005 when checked and
        // 0x00005 when not. The 16-bit cast keeps a negative id from spilling into the mark's bit.
        const auto value = std::uintptr_t(std::uint16_t(trackId)) | (std::uintptr_t(on ? 1 : 0) << 16);
        // The pointer is only a number in disguise and must not be dereferenced. The hint alone is
        // sent; the track's own selected flag is not touched here.
        m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(value));
    }
};

TEST_F(PianoWindow, OneHorizontalAndOneVerticalBarDriveEveryTile)
{
    // A note at tick 76800, forty bars of 1920 in, makes the song long enough for the horizontal
    // bar to be enabled, which the scrolling below needs.
    AddNoteTo(Track(0), 1920 * 40, 480, 60);
    EXPECT_EQ(m_roll->GetScrollBarCtrl(SB_HORZ), HorizontalBar());
    EXPECT_EQ(m_lane->GetScrollBarCtrl(SB_HORZ), HorizontalBar());
    EXPECT_EQ(m_roll->GetScrollBarCtrl(SB_VERT), VerticalBar());
    EXPECT_EQ(m_keyboard->GetScrollBarCtrl(SB_VERT), VerticalBar());
    EXPECT_EQ(m_lane->GetScrollBarCtrl(SB_VERT), nullptr) << "the lane never scrolls up or down";
    EXPECT_EQ(m_keyboard->GetScrollBarCtrl(SB_HORZ), nullptr) << "nor the keyboard sideways";
    ASSERT_TRUE(HorizontalBar()->IsWindowEnabled());

    // Each line to the right is one whole bar, so two of them bring bar 2 to the left edge. The
    // message carries the bar's handle, as a scroll bar control's own message does.
    m_splitForm->SendMessage(WM_HSCROLL, SB_LINERIGHT, LPARAM(HorizontalBar()->m_hWnd));
    m_splitForm->SendMessage(WM_HSCROLL, SB_LINERIGHT, LPARAM(HorizontalBar()->m_hWnd));
    EXPECT_EQ(m_roll->GetFirstVisibleBar(), 2);
    EXPECT_EQ(HorizontalBar()->GetScrollPos(), m_roll->GetBarScrollX(2));
    EXPECT_EQ(m_lane->GetScrollPosition().x, m_roll->GetScrollPosition().x);

    const int before = VerticalBar()->GetScrollPos();
    m_form->SendMessage(WM_VSCROLL, SB_LINEDOWN, LPARAM(VerticalBar()->m_hWnd));
    const int after = VerticalBar()->GetScrollPos();
    EXPECT_GT(after, before);
    EXPECT_EQ(m_roll->GetScrollPosition().y, after);
    EXPECT_EQ(m_keyboard->GetScrollPosition().y, after);
    // Both pictures moved with the bar: the keyboard's key 60 lies beside the roll's row 60.
    Repaint(m_keyboard);
    Repaint(m_roll);
    CRect row61;
    m_roll->GetDrawer()->GetRowRect(61, row61);
    // Row rectangles are in layout coordinates; taking off the vertical scroll gives the client
    // height, and one value serves both tiles because they share the scroll position.
    const int y = row61.CenterPoint().y - after;
    EXPECT_EQ(ClientPixel(m_roll, 5, y), 0xF0F0F0u) << "key 61's shaded row";
    EXPECT_LT(qGray(ClientPixel(m_keyboard, 20, y)), 100) << "key 61 is black";
}

TEST_F(PianoWindow, TheWheelMovesTheKeyboardAndTheRollTogether)
{
    const int before = VerticalBar()->GetScrollPos();
    for (CWnd* target : {static_cast<CWnd*>(m_roll), static_cast<CWnd*>(m_keyboard)}) {
        const int from = VerticalBar()->GetScrollPos();
        // The high word is the wheel's turn; a negative delta scrolls down, towards larger
        // positions.
        target->SendMessage(WM_MOUSEWHEEL, MAKELONG(0, WORD(-WHEEL_DELTA)), 0);
        const int to = VerticalBar()->GetScrollPos();
        // A line is a hundredth of the layout height, rounded down: a height of 1290 would give
        // 129, then 12, so a notch would move 36 pixels.
        EXPECT_EQ(to - from, 3 * (m_roll->GetTotalSize().cy / 10 / 10)) << "three lines a notch";
        EXPECT_EQ(m_roll->GetScrollPosition().y, to);
        EXPECT_EQ(m_keyboard->GetScrollPosition().y, to);
    }
    EXPECT_GT(VerticalBar()->GetScrollPos(), before);
}

TEST_F(PianoWindow, HorizontalZoomReachesTheRollAndTheLaneAboveIt)
{
    // The two zooms enter at different levels: the horizontal command goes to the outer split
    // form, the vertical one below to the piano form inside it.
    m_splitForm->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_IN);
    EXPECT_EQ(m_roll->GetZoom().cx, 60);
    EXPECT_EQ(m_lane->GetZoom().cx, 60);
    EXPECT_EQ(m_lane->GetBarWidth(3), m_roll->GetBarWidth(3));
    m_form->SendMessage(WM_COMMAND, ID_ZOOM_VERT_OUT);
    QCoreApplication::processEvents();  // the vertical form posts its command
    EXPECT_EQ(m_roll->GetZoom().cy, 80);
    EXPECT_EQ(m_keyboard->GetTotalSize().cy, m_roll->GetTotalSize().cy);
}

TEST_F(PianoWindow, TheFormShowsTheCurrentTrackElseTheFirstSelectedOne)
{
    EXPECT_EQ(m_roll->GetTrack(), Track(0));
    struct Case {
        const char* name;
        int active;          // -1: none
        std::vector<int> selected;
        int shown;
    } cases[] = {
        {"the current track", 3, {0, 1, 2, 3}, 3},
        {"the first selected one in display order", -1, {4, 7}, 4},
        {"none selected: the first track", -1, {}, 0},
    };
    for (const Case& c : cases) {
        // All sixteen tracks are rewritten for each case, so no selection is left over from the
        // case before.
        for (int id = 0; id < 16; ++id)
            Song().SetTrackSelected(id, std::find(c.selected.begin(), c.selected.end(), id) != c.selected.end());
        // The current track must be set anew each time, because AssignTracks writes its choice
        // back to the song and the next case would otherwise inherit it.
        Song().SetActiveTrack(c.active >= 0 ? Track(c.active) : nullptr);
        m_split->AssignTracks();
        EXPECT_EQ(m_roll->GetTrack(), Track(c.shown)) << c.name;
        EXPECT_EQ(Song().GetActiveTrack(), Track(c.shown)) << c.name << ": the song's current track follows";
    }
}

TEST_F(PianoWindow, TheToneTracksCheckMarkOpensAndClosesTheToneBand)
{
    // SetUp selects the tone track before it opens the window, so the band starts open at 32.
    // Closed it keeps 16, and the roll's top moves by the difference.
    EXPECT_EQ(TileRect(m_lane).Height(), 32);
    const int rollTop = TileRect(m_roll).top;
    CheckMark(STI_TONE, false);
    EXPECT_EQ(TileRect(m_lane).Height(), 16);
    EXPECT_EQ(TileRect(m_tiling->GetToneHeader()).Height(), 16);
    EXPECT_EQ(TileRect(m_roll).top, rollTop - 16) << "the roll takes the room";
    EXPECT_EQ(TileRect(m_keyboard).top, rollTop - 16);
    CheckMark(STI_TONE, true);
    EXPECT_EQ(TileRect(m_lane).Height(), 32);
    EXPECT_EQ(TileRect(m_roll).top, rollTop);
    // The window opens the band as the tone track's check mark has it.
    Song().GetToneTrack()->SetSelected(false);
    // No hint is sent this time: AssignTracks has to read the track's flag itself, while the band
    // still stands open from the last hint.
    m_split->AssignTracks();
    EXPECT_FALSE(m_tiling->IsToneLaneOpen());
    EXPECT_EQ(TileRect(m_lane).Height(), 16);
}

TEST_F(PianoWindow, AMidiTracksCheckMarkShowsThatTrack)
{
    CheckMark(5, true);
    EXPECT_EQ(m_roll->GetTrack(), Track(5));
    CheckMark(5, false);
    EXPECT_EQ(m_roll->GetTrack(), Track(5)) << "the track shown already stays";
    CheckMark(9, true);
    EXPECT_TRUE(m_roll->IsDrumTrack());
    const CRect before = TileRect(m_roll);
    CheckMark(STI_TEMPO, true);  // another special track: the panes are laid out again
    EXPECT_EQ(TileRect(m_roll), before);
    EXPECT_EQ(m_roll->GetTrack(), Track(9));
}

TEST_F(PianoWindow, AWindowLowerThanItsBandsGrowsToHoldThem)
{
    // The open tone band needs 32, more than the 20 given here, so the tiling view raises its own
    // height and leaves the roll nothing.
    m_tiling->MoveWindow(0, 0, 400, 20);
    CRect client;
    m_tiling->GetClientRect(&client);
    EXPECT_EQ(client.Height(), 32);
    EXPECT_EQ(TileRect(m_roll).Height(), 0);
}

TEST_F(PianoWindow, ArrowKeysGoToTheActiveViewUnlessAnEditBoxHasTheFocus)
{
    // A selected tone at bar 2 that the tone lane's right arrow moves.
    CMidiEvent* tone = nullptr;
    {
        // The song is locked while the event goes in; the braces release the lock before any key
        // is pressed.
        CSongLock lock = Song().Lock();
        CPart* part = Song().PreparePart(Track(0), 1920);
        tone = new CMidiEvent(0, 0, 1920, MEK_PROGRAM_CHANGE, 4, 0, 0, 0);
        tone->SetTrack(Track(0), true);
        Song().AddEventToPart(tone, part);
        Song().UpdateEnd(false);
    }
    tone->SetSelected(true);
    m_frame->SetActiveView(m_lane);
    // The key goes to the roll while the lane is the active view, so the tone's step of 240 ticks,
    // from 1920 to 2160, shows that the active view decides.
    PressKey(m_roll, {Qt::Key_Right});
    EXPECT_EQ(tone->GetTick(), 1920 + 240) << "the roll's key went to the active tone lane";

    auto* edit = new CEdit;
    ASSERT_TRUE(edit->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), m_roll, 77));
    edit->SetWindowText("abc");
    edit->SetFocus();
    // The caret starts behind the last letter, so one Left must take it from 3 to 2, while the
    // tone stays at 2160.
    edit->SetSel(3, 3);
    PressKey(edit, {Qt::Key_Left});
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 2) << "the edit box moved its own caret";
    EXPECT_EQ(tone->GetTick(), 1920 + 240);
    edit->DestroyWindow();
    delete edit;
}

TEST_F(PianoWindow, ThePaneTogglesWaitForTheirPanels)
{
    // The expression editor is not linked into these tests; the chord form is named here, so that
    // it is linked whether or not a unity build batches it with the score's other files.
    [[maybe_unused]] const CRuntimeClass* volatile chords = RUNTIME_CLASS(CChordFormView);
    // The disabled case below rests on this: the class lookup by name must find no expression
    // strip.
    ASSERT_EQ(CRuntimeClass::FromName(CExpressionStrip::kClassName), nullptr);
    struct Case {
        UINT id;
        bool enabled;
    };
    for (const Case c : {Case{ID_VIEW_DISPLAY_SETTINGS, false}, Case{ID_VIEW_CHORD_JUDGEMENT, true}}) {
        CCmdUI ui;
        ui.m_nID = c.id;
        // The return value only says that a handler answered for the command; whether the item is
        // enabled is read from the CCmdUI, so a disabled toggle still returns true here.
        EXPECT_TRUE(m_splitForm->OnCmdMsg(c.id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << c.id;
        EXPECT_EQ(ui.m_bEnabled != FALSE, c.enabled) << c.id;
    }
}

// A main window that notes the current-track messages it hears.
class CTrackListener : public CWnd {
public:
    CTrackListener() { HandleMessage(WM_KIV_CURRENT_TRACK, &CTrackListener::OnCurrentTrack); }
    std::vector<int> heard;

private:
    LRESULT OnCurrentTrack(WPARAM id, LPARAM)
    {
        heard.push_back(int(id));
        return 1;
    }
};

TEST_F(PianoWindow, TheActivatedRollTellsTheMainWindowItsTrack)
{
    CTrackListener main;
    ASSERT_TRUE(main.Create(nullptr, "main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    m_app->m_pMainWnd = &main;
    m_tiling->SetTrack(Track(6));
    m_frame->SetActiveView(m_lane);
    // The lane was made active first so that this is a real change of view. The list must hold
    // exactly one 6, so neither SetTrack nor the lane's activation may add a message.
    m_frame->SetActiveView(m_roll);
    QCoreApplication::processEvents();
    EXPECT_EQ(main.heard, std::vector<int>{6});
    // The application points at a window on this test's stack, so the pointer is cleared before
    // that window goes.
    m_app->m_pMainWnd = nullptr;
    main.DestroyWindow();
}

// ---- The keyboard column ----

using KeyboardColumn = PianoWindow;

TEST_F(KeyboardColumn, HoldingAKeySoundsItAndSlidingPlaysEachKeyInTurn)
{
    // Reading the captured messages also empties the list; this call drops whatever came before
    // the first press.
    Captured();
    const int scroll = m_keyboard->GetScrollPosition().y;
    auto at = [&](int key) {
        CRect r;
        m_roll->GetDrawer()->GetKeyRect(key, r);
        return QPoint(90, r.CenterPoint().y - scroll);  // right of the black keys: white keys only
    };
    SendMouse(m_keyboard, QEvent::MouseButtonPress, Qt::LeftButton, at(60));
    EXPECT_EQ(m_keyboard->GetSoundingKey(), 60);
    EXPECT_TRUE(m_roll->GetDrawer()->IsKeyPressed(60));
    SendMouse(m_keyboard, QEvent::MouseMove, Qt::LeftButton, at(62));
    // A second move on the key already sounding must send nothing, which is why only four messages
    // are expected below.
    SendMouse(m_keyboard, QEvent::MouseMove, Qt::LeftButton, at(62));
    // Released far outside the column: the key still stops.
    SendMouse(m_keyboard, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(400, 5000));
    EXPECT_EQ(m_keyboard->GetSoundingKey(), -1);
    EXPECT_FALSE(m_roll->GetDrawer()->IsKeyPressed(62));
    // Status 0x90 is note-on for the first channel, and velocity 0 ends the note. Key 60 has to
    // end before 62 starts.
    EXPECT_EQ(Captured(), (Messages{{0x90, 60, 100}, {0x90, 60, 0}, {0x90, 62, 100}, {0x90, 62, 0}}));
    // A key whose press loses the mouse to another window stops as well.
    SendMouse(m_keyboard, QEvent::MouseButtonPress, Qt::LeftButton, at(64));
    // Taking the capture for the roll stands in for another window grabbing the mouse; no button
    // release is ever sent for key 64.
    m_roll->SetCapture();
    CWnd::ReleaseCapture();
    EXPECT_EQ(m_keyboard->GetSoundingKey(), -1);
    EXPECT_EQ(Captured(), (Messages{{0x90, 64, 100}, {0x90, 64, 0}}));
}

TEST_F(KeyboardColumn, TheDrumTracksKeysSoundOnItsChannel)
{
    m_tiling->SetTrack(Track(9));
    // Scrolling comes before the click point is worked out, since that point depends on the
    // keyboard's scroll position.
    m_roll->ScrollToCenterKey();
    Captured();
    CRect r;
    m_roll->GetDrawer()->GetKeyRect(36, r);
    const int y = r.CenterPoint().y - m_keyboard->GetScrollPosition().y;
    Click(m_keyboard, QPoint(20, y));
    // The low half of the status byte is the channel: 0x90 with channel 9 gives 0x99.
    EXPECT_EQ(Captured(), (Messages{{0x99, 36, 100}, {0x99, 36, 0}}));
}

}  // namespace
}  // namespace kiv::test
