// The editor view in a window of a document: grid, caret, player notices, scrolling by bars,
// the edit tools' cursors, bar-line dragging and clicks on the time axis.
#include "CCaret.h"
#include "CKeySigMap.h"
#include "CKeySigTrack.h"
#include "CScrollBar.h"
#include "Cursor.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "RecordingView.h"
#include "UiSeams.h"
#include "ViewFixture.h"
#include "ViewWindows.h"
#include "WindowTestSupport.h"

#include <QAbstractSlider>
#include <QApplication>

namespace kiv::test {
namespace {

// A bottom-edge form of the host's width with a test view in it; bars of 230 pixels (zoom 30).
class KivViewWindow : public ViewWindowFixture {
protected:
    // The metrics are installed before the form is made, so the first layout already uses them.
    // The form comes after the base SetUp because it needs that fixture's document and host
    // window.
    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        SetViewMetrics(&m_metrics);
        MakeForm(800);
    }
    // The base TearDown runs while the metrics are still installed. The pointer is dropped
    // afterwards, before the fixture that holds m_metrics is destroyed.
    void TearDown() override
    {
        SetCursorPosHook(nullptr);
        ViewWindowFixture::TearDown();
        SetViewMetrics(nullptr);
    }
    // Can be called again within a test to get another width: the earlier form is destroyed and
    // m_form and m_view are both replaced, so pointers taken from the old form must not be kept.
    // The form joins the document before its window is created, and its child view is fetched
    // after WM_INITIALUPDATE.
    void MakeForm(int width)
    {
        if (m_form)
            m_form->DestroyWindow();
        m_form = new CTestHForm;
        m_doc->AddView(m_form);
        ASSERT_TRUE(m_form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, 400), &m_host, 10));
        m_form->SendMessage(WM_INITIALUPDATE);
        m_view = static_cast<CTestKivView*>(m_form->GetChildView());
        ASSERT_NE(m_view, nullptr);
        m_view->UpdateBars();  // as the container of the tiles does when it is laid out
    }
    CScrollBar* Bar() { return m_form->GetScrollBar(); }
    // Sends the message as the bar itself would, with the code in the low word and the bar's
    // handle in LPARAM. The position in the high word is 0, so this suits requests that carry no
    // thumb position; the thumb's drag is tested through the slider.
    void Scroll(UINT code) { m_form->SendMessage(WM_HSCROLL, MAKELONG(WORD(code), 0), LPARAM(Bar()->m_hWnd)); }
    // Hands back the view's answer, which tests compare with 1 for a notice the view handles and 0
    // for one it leaves alone.
    LRESULT Notice(WPARAM code, int tick) { return m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, code, LPARAM(tick)); }
    // Paints the whole client area at once, so that pixels read afterwards are current. A test of
    // partial painting must call UpdateWindow alone instead.
    void Repaint()
    {
        m_view->Invalidate(FALSE);
        m_view->UpdateWindow();
    }
    // Moves the mouse over the view to the client point (the cursor follows).
    void MoveTo(QPoint p, Qt::MouseButtons held = Qt::NoButton)
    {
        CPoint screen(p.x(), p.y());
        m_view->ClientToScreen(&screen);
        // The hook reports the same point as the event, because code that asks for the cursor
        // position would otherwise see the real mouse. The lambda copies the point, as it outlives
        // this call. A drag needs the held button passed in as well.
        SetCursorPosHook([screen] { return POINT(screen); });
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(m_view->GetWidget()->mapToGlobal(p)), Qt::NoButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(m_view->GetWidget(), &e);
    }
    CKivSong& Song() { return *m_doc->GetSong(); }

    CTestHForm* m_form = nullptr;
    CTestKivView* m_view = nullptr;
};

// A pass that declines to run (the score's while it prints) keeps the request: the pass runs
// when the view next lets it, once, and not before.
TEST_F(KivViewWindow, ADeclinedLayoutPassStaysAskedFor)
{
    m_view->declinePass = true;
    // Passes are counted from here, since making the form may already have run some.
    const int before = m_view->passes;
    m_view->RequestLayout();
    EXPECT_TRUE(m_view->IsLayoutPending());
    m_view->declinePass = false;
    // HoldLayout puts the pass off until its callback returns. The check inside the callback shows
    // that the pending pass has not run yet, the one below that it ran on leaving.
    m_view->HoldLayout([&] { EXPECT_EQ(m_view->passes, before); });
    EXPECT_EQ(m_view->passes, before + 1);
    EXPECT_FALSE(m_view->IsLayoutPending());
    // With nothing pending, holding and releasing the layout runs no pass.
    m_view->HoldLayout([] {});
    EXPECT_EQ(m_view->passes, before + 1);
}

TEST_F(KivViewWindow, GridLinesFollowTheToolAndTheGridSetting)
{
    AddNote(Song(), 1920 * 3, 480);
    // Keeps the caret's column out of the way: tick 5760 is at x 3 * 230 + 20 = 710, far from the
    // sampled columns.
    m_view->SetCaretTick(1920 * 3);
    const QRgb beat = ToRgb(CKivView::kBeatColour), grid = ToRgb(CKivView::kGridColour), white = 0xFFFFFF;
    struct Case {
        const char* name;
        int tool;
        int shown;
        bool shortEnds;
        // A bar is 20 pixels of left margin and 210 for its 1920 ticks. Bar 1 therefore starts its
        // ticks at 230 + 20 = 250, tick 2040 is 210 * 120 / 1920 = 13 further on, and tick 2400 is
        // 52 further on.
        QRgb barLine, gridLine, beatLine;  // at bar 1's start (x 250), tick 2040 (263), tick 2400 (302)
    } cases[] = {
        {"arrow", EDIT_TOOL_ARROW, 1, false, beat, grid, beat},
        {"bar unit", EDIT_TOOL_BAR_UNIT, 1, false, beat, white, white},
        {"bar unit, no grid", EDIT_TOOL_BAR_UNIT, 0, false, white, white, white},
        {"track unit", EDIT_TOOL_TRACK_UNIT, 1, false, white, white, white},
        {"grid hidden", EDIT_TOOL_ARROW, 0, false, white, white, white},
        {"short bar ends", EDIT_TOOL_PENCIL, 0, true, beat, white, white},
    };
    // The cases share one view, so tool, grid and bar ends are set anew for each and the whole
    // view is repainted before pixels are read.
    for (const Case& c : cases) {
        SetGrid(3, c.shown);
        m_doc->SetEditTool(kEditModeFirstCommand + c.tool);
        m_view->SetShortBarEnds(c.shortEnds);
        Repaint();
        EXPECT_EQ(ClientPixel(m_view, 250, 10), c.barLine) << c.name;
        EXPECT_EQ(ClientPixel(m_view, 263, 10), c.gridLine) << c.name;
        EXPECT_EQ(ClientPixel(m_view, 302, 10), c.beatLine) << c.name;
        // The lines are dotted downwards and one pixel wide: row 10 is painted, row 11 and the
        // next column stay white.
        EXPECT_EQ(ClientPixel(m_view, 250, 11), white) << c.name << ": every other pixel";
        EXPECT_EQ(ClientPixel(m_view, 251, 10), white) << c.name;
    }
}

TEST_F(KivViewWindow, TheCaretIsDrawnOverTheGridAtItsTick)
{
    AddNote(Song(), 1920 * 3, 480);
    SetGrid(1, 1);
    m_view->SetCaretTick(480);
    Repaint();
    const QRgb red = ToRgb(CCaret::kColour);
    // Tick 480 is at 20 + 210 * 480 / 1920 = 72, which is also a beat's column. Row 11 is a gap in
    // the dotted grid line, so red here shows that the caret is a solid line.
    EXPECT_EQ(ClientPixel(m_view, 72, 11), red);
    EXPECT_EQ(ClientPixel(m_view, 72, 300), red);
    m_view->SetCaretTick(960);
    m_view->UpdateWindow();  // only the columns it left and entered are painted again
    EXPECT_NE(ClientPixel(m_view, 72, 11), red);
    // Tick 960 is at 20 + 105 = 125, which is 53 and not 52 pixels on, because the 52.5 pixels of
    // a quarter were cut to 52 at tick 480.
    EXPECT_EQ(ClientPixel(m_view, 72 + 53, 11), red);
}

TEST_F(KivViewWindow, PositionNoticesMoveTheCaretByQuarterNotesWithinTheSong)
{
    AddNote(Song(), 1920 * 7, 480);  // eight bars
    // The note starts bar 7 and is a quarter long, yet the end is that of the whole bar: 8 * 1920
    // = 15360.
    const int end = Song().GetSongEnd();
    ASSERT_EQ(end, 1920 * 8);
    struct Case {
        const char* name;
        int tick;
        int rangeStart, rangeEnd;
        bool recording;
        // The tick is taken down to a multiple of 480: 1000 gives 960. Past the end it is held at
        // end - 1, except when recording, where 15360 + 700 = 16060 gives 15840, or end + 480. A
        // range with end above start pulls an earlier tick to its start; a range of no length is
        // ignored, so 100 gives 0.
        int caret;
    } cases[] = {
        {"a quarter's step", 1000, 0, 0, false, 960},
        {"at the end", end + 700, 0, 0, false, end - 1},
        {"recording goes on past the end", end + 700, 0, 0, true, end + 480},
        {"before the locator range", 100, 3840, 5760, false, 3840},
        {"an empty range", 100, 3840, 3840, false, 0},
    };
    for (const Case& c : cases) {
        Song().SetPosition(CSong::POS_RANGE_START, c.rangeStart);
        Song().SetPosition(CSong::POS_RANGE_END, c.rangeEnd);
        Song().SetRecording(c.recording);
        // Starts from a tick that no case expects, so a notice that left the caret alone would
        // fail the check.
        m_view->SetCaretTick(-1);
        Notice(PLAYER_NOTIFY_POSITION, c.tick);
        EXPECT_EQ(m_view->GetCaretTick(), c.caret) << c.name;
        Song().SetRecording(false);
    }
    Notice(PLAYER_NOTIFY_POSITION, 1000);
    // The answer is still 1 when the caret need not move: the notice counts as handled.
    EXPECT_EQ(Notice(PLAYER_NOTIFY_POSITION, 1000), 1) << "the caret is there already";
    EXPECT_EQ(Notice(PLAYER_NOTIFY_RECORD_STARTED, 0), 0) << "not a notice of the views";
}

TEST_F(KivViewWindow, FollowingThePositionPagesByWholeBars)
{
    // Makes the song reach beyond bar 11, the farthest bar a case locates to.
    AddNote(Song(), 1920 * 40, 480);
    // 800 pixels show bars 0 to 2 and part of bar 3 (690 to 920).
    struct Case {
        const char* name;
        bool playing;
        int tick;
        // The cases build on one another, each starting from the bar the one before left first.
        // Bar 3 is partly in view at the start, which is enough while stopped, but during playback
        // it is brought to the left edge.
        int firstBar;
    } cases[] = {
        {"into a partly shown bar while stopped", false, 1920 * 3 + 100, 0},
        {"into a partly shown bar while playing", true, 1920 * 3 + 100, 3},
        {"far to the right", false, 1920 * 11 + 5, 11},
        {"back to the left", false, 1920 * 2, 2},
    };
    for (const Case& c : cases) {
        Song().SetPlaying(c.playing);
        Notice(PLAYER_NOTIFY_LOCATED, c.tick);
        EXPECT_EQ(m_view->GetFirstVisibleBar(), c.firstBar) << c.name;
        EXPECT_EQ(Bar()->GetScrollPos(), m_view->GetBarScrollX(c.firstBar)) << c.name;
        // Unlike a position notice, a located notice puts the caret on the exact tick, without
        // rounding to a quarter.
        EXPECT_EQ(m_view->GetCaretTick(), c.tick) << c.name;
        Song().SetPlaying(false);
    }
}

TEST_F(KivViewWindow, TheStoppedNoticeAtTheEndLocatesThereForPlay)
{
    const int end = Song().GetSongEnd();
    // A position 100 ticks beyond the end is brought back to the end itself by the notice; the
    // second half shows that a position before the end is left as it is.
    Song().SetPosition(CSong::POS_CURRENT, end + 100);
    EXPECT_EQ(Notice(PLAYER_NOTIFY_STOPPED, 0), 1);
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), end);
    Song().SetPosition(CSong::POS_CURRENT, 0);
    Notice(PLAYER_NOTIFY_STOPPED, 0);
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), 0);
}

TEST_F(KivViewWindow, ScrollRequestsMoveByWholeBars)
{
    struct Case {
        int fromBar;
        UINT code;
        // A page is four bars at this width, 10 to 14 or 6. Moves to the left stop at bar 0, so a
        // page back from bar 3 gives 0, and the end of a scroll moves nothing.
        int toBar;
    } cases[] = {
        {10, SB_LINERIGHT, 11}, {10, SB_LINELEFT, 9}, {10, SB_PAGERIGHT, 14}, {10, SB_PAGELEFT, 6},
        {3, SB_PAGELEFT, 0},    {0, SB_LINELEFT, 0},  {10, SB_LEFT, 0},       {10, SB_ENDSCROLL, 10},
    };
    for (const Case& c : cases) {
        m_view->SetFirstVisibleBar(c.fromBar);
        // The first bar and the scroll position are set together, so that each request starts from
        // a state in which the two agree.
        m_view->ScrollToPosition(CPoint(m_view->GetBarScrollX(c.fromBar), 0));
        Scroll(c.code);
        EXPECT_EQ(m_view->GetFirstVisibleBar(), c.toBar) << c.fromBar << " by " << c.code;
        EXPECT_EQ(Bar()->GetScrollPos(), m_view->GetBarScrollX(c.toBar)) << c.fromBar << " by " << c.code;
    }
    // The thumb's drag goes by its 32-bit tracking position to the bar under it.
    auto* thumb = static_cast<QAbstractSlider*>(Bar()->GetWidget());
    // While the slider counts as held down, Qt reports a new position as a drag.
    thumb->setSliderDown(true);
    // 230 * 400 + 100 = 92100 is more than the 65535 that the 16-bit position of a scroll message
    // can hold, and lies 100 pixels into bar 400.
    thumb->setSliderPosition(230 * 400 + 100);
    EXPECT_EQ(m_view->GetFirstVisibleBar(), 400);
    thumb->setSliderDown(false);
    // Once released, the thumb rests at the start of bar 400 and no longer 100 pixels into it.
    EXPECT_EQ(Bar()->GetScrollPos(), m_view->GetBarScrollX(400));
}

TEST_F(KivViewWindow, TheLastBarsStopAtBar998AndAtTheScrollLimit)
{
    // The 1000 bars take 230000 pixels, so a 400-pixel view can scroll to 229600, which is beyond
    // the start of bar 998 at 229540.
    MakeForm(400);  // narrow enough that bar 998 can be the first one shown
    Scroll(SB_RIGHT);
    EXPECT_EQ(m_view->GetFirstVisibleBar(), 998);
    Scroll(SB_LINERIGHT);
    EXPECT_EQ(m_view->GetFirstVisibleBar(), 998);
    EXPECT_EQ(Bar()->GetScrollPos(), m_view->GetBarScrollX(998));
    // At 800 pixels the limit is 229200. Bar 996 runs from 229080 to 229310, so the position ends
    // inside it instead of at a bar's start.
    MakeForm(800);  // here the limit holds the position back to within bar 996
    Scroll(SB_RIGHT);
    EXPECT_EQ(Bar()->GetScrollPos(), 230 * 1000 - 800);
    EXPECT_EQ(m_view->GetFirstVisibleBar(), 996) << "the bar shown at the left edge";
}

TEST_F(KivViewWindow, EachToolShowsItsCursor)
{
    const QPoint barLine(230, 100), time(100, 100);
    struct Case {
        int tool;
        QPoint at;
        HCURSOR cursor;
    } cases[] = {
        {EDIT_TOOL_ARROW, time, LoadStandardCursor(StdCursor::Arrow)},
        {EDIT_TOOL_ARROW, barLine, LoadStandardCursor(StdCursor::SizeWE)},
        {EDIT_TOOL_ARROW, QPoint(230, 10), LoadStandardCursor(StdCursor::Arrow)},  // in the ruler strip
        {EDIT_TOOL_PENCIL, barLine, LoadCursorResource(IDC_PENCIL)},
        {EDIT_TOOL_ERASER, time, LoadCursorResource(IDC_ERASER)},
        {EDIT_TOOL_BAR_UNIT, barLine, LoadStandardCursor(StdCursor::Arrow)},
    };
    // Without this check a missing pencil resource could make the comparison below pass as null
    // against null.
    ASSERT_NE(LoadCursorResource(IDC_PENCIL), nullptr);
    for (const Case& c : cases) {
        m_doc->SetEditTool(kEditModeFirstCommand + c.tool);
        MoveTo(c.at);
        EXPECT_EQ(GetCursor(), c.cursor) << c.tool << " at " << c.at.x() << "," << c.at.y();
    }
    // The hit test depends on the tool as well as the point: at the same x the pencil finds no bar
    // line and the arrow finds the one ending bar 0.
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
    EXPECT_EQ(m_view->HitBarLine(CPoint(230, 100)), -1);
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    EXPECT_EQ(m_view->HitBarLine(CPoint(231, 100)), 0);
    EXPECT_EQ(m_view->HitBarLine(CPoint(232, 100)), -1) << "two pixels left of the line, one right";
    EXPECT_EQ(m_view->HitBarLine(CPoint(228, 100)), 0);
}

TEST_F(KivViewWindow, DraggingABarLineKeepsTheWidthWithinItsLimits)
{
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    MoveTo(QPoint(230, 100));
    SendMouse(m_view, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(230, 100));
    // From the press on, the caret is hidden and the view holds the mouse capture; the release
    // must undo both.
    ASSERT_EQ(m_view->GetDragState(), 1);
    EXPECT_EQ(m_view->GetDraggedBar(), 0);
    EXPECT_FALSE(m_view->GetCaret()->IsShown());
    EXPECT_EQ(CWnd::GetCapture(), m_view);
    struct Step {
        int x;
        // The width bar 0 has after the step. As bar 0 starts at x 0, the mouse's x is the width
        // asked for and also the start of bar 1. The upper limit is 800 - 20 = 780.
        int width;
    } steps[] = {
        {200, 200},
        {100, 200},   // narrower than 120: the last width stays
        {119, 200},
        {120, 120},
        {700, 700},
        {790, 780},   // past the right edge less bar 0's margin: taken at that edge
        {5000, 780},
    };
    for (const Step& s : steps) {
        MoveTo(QPoint(s.x, 100), Qt::LeftButton);
        EXPECT_EQ(m_view->GetBarWidth(0), s.width) << s.x;
        EXPECT_EQ(m_view->GetBarX(1), s.width) << s.x;
    }
    // Four changes for seven moves: the refused widths 100 and 119 report nothing, and neither do
    // the steps that leave 200 or 780 as it was.
    EXPECT_EQ(m_view->widthChanges, (std::vector<int>{200, 120, 700, 780}));
    SendMouse(m_view, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5000, 100));
    EXPECT_EQ(m_view->GetDragState(), 0);
    EXPECT_TRUE(m_view->GetCaret()->IsShown());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // The other 999 bars keep their 230 pixels, so the total is 229770 + 780 = 230550.
    EXPECT_EQ(m_view->GetTotalSize().cx, 230 * 999 + 780) << "the scroll sizes follow";
}

// A window that keeps the bar layout of the panes made inside it, as the piano window does.
class CLayoutHostWnd : public CWnd, public CBarLayoutHost {
public:
    // Panes get a reference to the window's own member, so the window object has to outlive them.
    CBarLayout& GetSharedBarLayout() override { return layout; }
    CBarLayout layout;
};

// Two panes of one window read one bar layout: a bar line dragged in one moves the next bar's
// start in the other, whose scroll sizes follow at once, and no document hint carries it.
TEST_F(KivViewWindow, TwoPanesOfOneWindowFollowOneBarLayoutWithoutAHint)
{
    CLayoutHostWnd window;
    ASSERT_TRUE(window.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 400), &m_host, 20));
    auto* upper = MakeView<CTestKivView>(&window, CRect(0, 0, 800, 150), 1);
    auto* lower = MakeView<CTestKivView>(&window, CRect(0, 200, 800, 350), 2);
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(&upper->GetBarLayout(), &window.layout);
    EXPECT_EQ(&lower->GetBarLayout(), &window.layout);
    EXPECT_NE(&m_view->GetBarLayout(), &window.layout) << "a view outside the window keeps its own";
    ASSERT_EQ(lower->GetBarX(1), 230);
    RecordingView hints;
    m_doc->AddView(&hints);

    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    // Cleared after the tool change, so that updates recorded from here on come from the drag.
    hints.updates.clear();
    // MoveTo sends its events to m_view, so the upper pane takes its place for this drag.
    m_view = upper;
    MoveTo(QPoint(230, 100));
    SendMouse(upper, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(230, 100));
    ASSERT_EQ(upper->GetDragState(), 1);
    MoveTo(QPoint(300, 100), Qt::LeftButton);
    SendMouse(upper, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(300, 100));
    EXPECT_EQ(upper->GetBarWidth(0), 300);
    EXPECT_EQ(lower->GetBarWidth(0), 300);
    EXPECT_EQ(lower->GetBarX(1), 300);
    // Bar 1 now starts at 300, and tick 480 within it is 20 + 52 further on, at 372.
    EXPECT_EQ(lower->TickToX(1920 + 480), 300 + 20 + 210 * 480 / 1920);
    EXPECT_EQ(lower->GetTotalSize().cx, 230 * 999 + 300) << "its scroll sizes follow";
    EXPECT_TRUE(lower->widthChanges.empty()) << "only the pane dragged in reports a drag";
    EXPECT_TRUE(hints.updates.empty());

    // The lower pane lays the bars out again at another zoom: the upper one reads them.
    lower->SetZoom(CSize(50, 80));
    // Zoom 50 gives 20 + 350 = 370 pixels for a bar. The new layout replaces the dragged width of
    // bar 0 too, so the total is 370 * 1000.
    EXPECT_EQ(upper->GetBarWidth(0), 20 + 10 * 35);
    EXPECT_EQ(upper->GetTotalSize().cx, (20 + 10 * 35) * 1000);
    EXPECT_TRUE(hints.updates.empty());
    // The recording view is a local object, so it has to leave the document before it goes out of
    // scope.
    m_doc->RemoveView(&hints);
    window.DestroyWindow();
}

TEST_F(KivViewWindow, ADragEndsWhenAnotherWindowTakesTheMouse)
{
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    SendMouse(m_view, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(230, 100));
    ASSERT_EQ(m_view->GetDragState(), 1);
    // Takes the capture from the view in mid-drag. No button release reaches the view, yet the
    // drag must end and the caret come back.
    m_form->GetScrollBar()->SetCapture();
    EXPECT_EQ(m_view->GetDragState(), 0);
    EXPECT_TRUE(m_view->GetCaret()->IsShown());
    // The scroll bar still holds the capture taken above; it is given up so that it does not last
    // beyond the test.
    CWnd::ReleaseCapture();
}

TEST_F(KivViewWindow, AClickOnTimeLocatesToTheSnappedTickOrTheRangeStart)
{
    AddNote(Song(), 1920 * 9, 480);
    ASSERT_NE(Song().GetActiveTrack(), nullptr);
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    // The grid is hidden here, and clicks snap to it all the same.
    SetGrid(1, 0);  // snap to quarters
    struct Case {
        const char* name;
        int tool;
        int rangeStart, rangeEnd;
        // At x 75 the tick is (75 - 20) * 1920 / 210 = 502, nearest to 480. At 105 it is 777,
        // beyond the half at 720, so 960. At 300, 50 pixels into bar 1's ticks, it is 1920 + 457,
        // which snaps to 1920 + 480.
        int x;
        int position;
    } cases[] = {
        {"arrow", EDIT_TOOL_ARROW, 0, 0, 75, 480},  // tick 502
        {"arrow past a half", EDIT_TOOL_ARROW, 0, 0, 105, 960},
        {"bar unit", EDIT_TOOL_BAR_UNIT, 0, 0, 300, 1920 + 480},
        {"a locator range", EDIT_TOOL_ARROW, 3840, 5760, 75, 3840},
        {"pencil", EDIT_TOOL_PENCIL, 0, 0, 75, 7},
        {"eraser", EDIT_TOOL_ERASER, 0, 0, 75, 7},
    };
    for (const Case& c : cases) {
        m_doc->SetEditTool(kEditModeFirstCommand + c.tool);
        // Tick 7 is on no grid line, so finding it afterwards means that the click did not locate,
        // as with the pencil and the eraser.
        Song().SetPosition(CSong::POS_CURRENT, 7);
        Song().SetPosition(CSong::POS_RANGE_START, c.rangeStart);
        Song().SetPosition(CSong::POS_RANGE_END, c.rangeEnd);
        Click(m_view, QPoint(c.x, 100));
        EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), c.position) << c.name;
        if (c.rangeEnd > c.rangeStart) {
            EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), c.rangeStart) << c.name << ": the range stays";
            EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_END), c.rangeEnd) << c.name;
        }
    }
}

TEST_F(KivViewWindow, AClickOnTimeDeselectsTheSelectedTracksEvents)
{
    CMidiEvent* note = AddNote(Song(), 1920, 480);
    ASSERT_NE(note, nullptr);
    note->SetSelected(true);
    RecordingView watcher;
    m_doc->AddView(&watcher);
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
    // Drops what adding the view and changing the tool may have sent, so the single update counted
    // below is the click's.
    watcher.updates.clear();
    Click(m_view, QPoint(500, 100));
    EXPECT_FALSE(note->IsSelected());
    ASSERT_EQ(watcher.updates.size(), 1u);
    EXPECT_EQ(watcher.updates[0].code, KIVHINT_SELECTION);
    EXPECT_EQ(watcher.updates[0].eventCount, 1);
}

TEST_F(KivViewWindow, MouseMovesAreIgnoredWhileThePlayerPlays)
{
    AddNote(Song(), 1920 * 40, 480);  // long enough to keep playing
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    SendMouse(m_view, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(230, 100));
    ASSERT_EQ(m_view->GetDragState(), 1);
    // Playback starts in the middle of the drag. The move made meanwhile changes no width but does
    // not end the drag either, so the same move takes effect after Stop.
    ASSERT_TRUE(StartPlaying());
    MoveTo(QPoint(300, 100), Qt::LeftButton);
    EXPECT_EQ(m_view->GetBarWidth(0), 230);
    m_doc->GetPlayer()->Stop();
    MoveTo(QPoint(300, 100), Qt::LeftButton);
    EXPECT_EQ(m_view->GetBarWidth(0), 300);
    SendMouse(m_view, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(300, 100));
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

TEST_F(KivViewWindow, LocatedNoticesStartAtTheRangeOnlyWhenPlaybackFollows)
{
    AddNote(Song(), 1920 * 9, 480);
    Song().SetPosition(CSong::POS_RANGE_START, 3840);
    Song().SetPosition(CSong::POS_RANGE_END, 5760);
    struct Case {
        WPARAM code;
        bool playing;
        // The caret goes to the range start at 3840 when the notice is the one for play and the
        // song is playing. With either condition missing it goes to the tick of the notice, 100.
        int caret;
    } cases[] = {
        {PLAYER_NOTIFY_LOCATED_PLAY, true, 3840},
        {PLAYER_NOTIFY_LOCATED_PLAY, false, 100},
        {PLAYER_NOTIFY_LOCATED, true, 100},
    };
    for (const Case& c : cases) {
        Song().SetPlaying(c.playing);
        Notice(c.code, 100);
        EXPECT_EQ(m_view->GetCaretTick(), c.caret) << c.code << (c.playing ? " playing" : "");
        Song().SetPlaying(false);
    }
}

TEST_F(KivViewWindow, TheTicksPaintedStopAtTheSongEnd)
{
    AddNote(Song(), 1920, 480);  // two bars
    const CRect visible = m_view->GetClientLayoutRect();
    // The visible range goes by the window and not by the song: x 800 lies in bar 3, well past the
    // song's end at 3840. With true as its second argument, RectToTickRange stops at that end.
    EXPECT_EQ(m_view->GetVisibleTickRange(), (STickRange{0, m_view->XToTick(800)}));
    EXPECT_EQ(m_view->RectToTickRange(visible, true), (STickRange{0, 3840}));
    CRect pastTheEnd(2000, 0, 2300, 10);
    // Both edges lie past the end, so both are held at 3840 and the range is empty.
    EXPECT_EQ(m_view->RectToTickRange(pastTheEnd, true), (STickRange{3840, 3840}));
    // Bar 3's first tick is at x 710, inside the 800 pixels; bar 4's is at 940, outside.
    EXPECT_TRUE(m_view->IsTickVisible(1920 * 3));
    EXPECT_FALSE(m_view->IsTickVisible(1920 * 4));
    int first = 0, last = 0;
    m_view->GetVisibleBarRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
}

// The plain editor view with the song's key signatures.
using KeySignatureRoom = ViewWindowFixture;

TEST_F(KeySignatureRoom, EachKeyWidensItsBarAndANaturalKeyTakesTheRoomOfWhatItCancels)
{
    m_metrics.keyWidthPerAccidental = 10;
    // Two sharps from bar 4 and none from bar 6. Both are set before the view is made, as no new
    // layout is asked for afterwards.
    GetKeySigMap().SetKeySig(1920 * 4, 2, false);
    GetKeySigMap().SetKeySig(1920 * 6, 0, false);
    CKivView* view = MakeView<CKivView>(&m_host, CRect(0, 0, 600, 300));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(m_doc->GetSong()->GetKeySigTrack(), nullptr);
    struct Case {
        int bar;
        int width;
        // A key takes 6 pixels and 10 for each accidental: bar 4 has 2 * 10 + 6 = 26. Bar 0 has a
        // key without accidentals and gets 6, while bar 3 has no key change and gets nothing. The
        // room is added to the left margin and so to the width.
        int left;
    } cases[] = {
        {0, 230 + 6, 20 + 6},
        {3, 230, 20},
        {4, 230 + 26, 20 + 26},
        {6, 230 + 26, 20 + 26},  // the naturals of two sharps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->GetBarWidth(c.bar), c.width) << c.bar;
        int left = 0, right = 0;
        view->GetBarMargins(nullptr, c.bar, left, right);
        EXPECT_EQ(left, c.left) << c.bar;
    }
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

using ZoomSetting = ViewWindowFixture;

TEST_F(ZoomSetting, StoredZoomsAreKeptWithinTheEditorsRanges)
{
    const CSize low(30, 50), high(100, 110), defaults(50, 90);
    // Writes raw bytes in place of a proper record and reads them back through the same limits.
    auto stored = [&](std::vector<BYTE> bytes) {
        m_app->WriteProfileBinary("ZoomTest", "Z:Settings", bytes.data(), UINT(bytes.size()));
        return CKivView::ReadZoomSetting("ZoomTest", "Z:Settings", low, high, defaults);
    };
    CKivView::WriteZoomSetting("ZoomTest", "Z:Settings", CSize(70, 60));
    EXPECT_EQ(CKivView::ReadZoomSetting("ZoomTest", "Z:Settings", low, high, defaults), CSize(70, 60));
    // The record is two 32-bit numbers, low byte first: 0x7FFFFFFF is brought down to 100 and -10
    // up to 50, each by its own limits.
    EXPECT_EQ(stored({0xFF, 0xFF, 0xFF, 0x7F, 0xF6, 0xFF, 0xFF, 0xFF}), CSize(100, 50)) << "too large, negative";
    // The 40 alone would be within the limits, but half a record is dropped as a whole and both
    // defaults are used.
    EXPECT_EQ(stored({40, 0, 0, 0}), defaults) << "a short record";
    EXPECT_EQ(CKivView::ReadZoomSetting("ZoomTest", "Missing", low, high, defaults), defaults);
    // Replaces the short record left by the check above; with a valid one stored, the defaults
    // below can come from the held keys alone.
    CKivView::WriteZoomSetting("ZoomTest", "Z:Settings", CSize(70, 60));
    // 0x8000 is the bit that marks a key as down in a key state.
    SetKeyStateHook([](int key) { return SHORT(key == VK_SHIFT || key == VK_CONTROL ? 0x8000 : 0); });
    EXPECT_EQ(CKivView::ReadZoomSetting("ZoomTest", "Z:Settings", low, high, defaults), defaults)
        << "Shift and Control held: the stored value is ignored";
    SetKeyStateHook(nullptr);
    m_app->DeleteProfileSection("ZoomTest");
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

using Audition = ViewWindowFixture;

TEST_F(Audition, NotesSoundThroughTheirPortsEntry)
{
    CKivView* view = MakeView<CKivView>(&m_host, CRect(0, 0, 400, 300));
    ASSERT_NE(view, nullptr);
    // Empties the capture, so that messages sent while the view was made are not counted.
    Captured();
    // The arguments are key, port and channel: channel 3 gives the status byte 0x93, and the note
    // goes out at velocity 100.
    view->PlayNoteOn(60, 0, 3);
    view->PlayNoteOff(60, 0, 3);
    view->PlayNoteOn(61, -1, 3);  // no port, no channel: nothing
    view->PlayNoteOn(62, 0, -1);
    const Messages sent = Captured();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Bytes{0x93, 60, 100}));
    EXPECT_EQ(sent[1], (Bytes{0x93, 60, 0})) << "the note-off as a note of velocity 0";
}

}  // namespace
}  // namespace kiv::test
