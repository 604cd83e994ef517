// Selecting in the piano roll where a press misses every note: the rubber band over rows and
// ticks, whole bars with the bar-unit tool (mirrored in the tone lane), the whole track with the
// track-unit tool, and the auto-scroll that keeps a band growing on the window timer.
#include "CCaret.h"
#include "CNotifyTarget.h"
#include "CUpdateHint.h"
#include "EPlayerNotify.h"
#include "EEditTool.h"
#include "KeyState.h"
#include "PianoWindowFixture.h"
#include "RecordingView.h"
#include "UiSeams.h"
#include "WindowTestSupport.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <thread>

namespace kiv::test {
namespace {

// Sees the player's locate notices as the MIDI thread sends them.
class LocateNotices : public CNotifyTarget {
public:
    // Runs on the sending thread, so it does no more than set an atomic flag. Codes other than the
    // two located ones are ignored, and TRUE is returned for them as well.
    BOOL PostNotify(UINT, WPARAM code, LPARAM) override
    {
        if (code == PLAYER_NOTIFY_LOCATED_PLAY || code == PLAYER_NOTIFY_LOCATED)
            m_located.store(true);
        return TRUE;
    }
    // Spins for at most five seconds, yielding between looks, and returns whether a notice came.
    // Reading the flag also clears it, so one press can be waited for after another with the same
    // object; several notices arriving before the call count as one.
    bool WaitForLocated()
    {
        const auto start = std::chrono::steady_clock::now();
        while (!m_located.load() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::yield();
        return m_located.exchange(false);
    }

private:
    // Written by the notifying thread and read by the test's thread, hence atomic.
    std::atomic<bool> m_located{false};
};

class PianoSelect : public PianoWindowFixture {
protected:
    void SetUp() override
    {
        PianoWindowFixture::SetUp();
        SetGrid(1, 0);
        Tool(EDIT_TOOL_ARROW);
        m_track = Track(0);
        // The gestures go to the roll while the notes go into m_track, so the tests mean something
        // only if the roll shows that very track.
        ASSERT_EQ(m_roll->GetTrack(), m_track);
    }
    void TearDown() override
    {
        // The hooks are global and outlive the test body. The auto-scroll test leaves its cursor
        // hook set, and that lambda refers to a local rectangle, so it has to be gone before the
        // window is torn down.
        kiv::SetKeyStateHook(nullptr);
        kiv::SetCursorPosHook(nullptr);
        PianoWindowFixture::TearDown();
    }
    // A whole drag with a single move in between. The modifiers go with the press, the move and
    // the release alike, as if the key were held throughout.
    void Band(CPoint from, CPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, from, mods);
        Mouse(QEvent::MouseMove, to, mods);
        Mouse(QEvent::MouseButtonRelease, to, mods);
    }
    // The client point at a tick on a row's top or bottom edge (one pixel inside).
    CPoint RowEdge(int tick, int key, bool top)
    {
        // The row comes in layout coordinates and is converted to client ones at the end, so the
        // point follows the current scroll position. The pixel of inset keeps it inside the row
        // instead of on the border shared with the neighbouring row.
        CRect row;
        m_roll->GetDrawer()->GetRowRect(key, row);
        return m_roll->LayoutToClient(CPoint(m_roll->TickToX(tick), top ? row.top + 1 : row.bottom - 1));
    }
    // Puts an event of any kind into the track with the song locked. If the song refuses it, the
    // event still belongs to this method, which deletes it and returns null.
    CMidiEvent* AddEventTo(int tick, int kind, int a, int b)
    {
        CSongLock lock = Song().Lock();
        auto* event = new CMidiEvent(0, m_track->GetChannel(), tick, kind, a, b, 0, 0);
        if (!Song().InsertTrackEvent(m_track, event)) {
            delete event;
            return nullptr;
        }
        return event;
    }
    CMidiTrack* m_track = nullptr;
};

// The band runs from the top of row 64 at tick 0 to the bottom of row 60 at tick 1920. Keys 59 and
// 65 lie one row outside it on either side, so a band one row too large would show.
TEST_F(PianoSelect, ABandOverRows60To64SelectsTheirNotesOnly)
{
    std::map<int, CMidiEvent*> notes;
    for (int key : {59, 60, 62, 64, 65})
        notes[key] = AddNoteTo(m_track, 480, 240, key);
    // This controller lies within the band's ticks but has no row of its own, so a band over rows
    // must leave it alone.
    CMidiEvent* controller = AddEventTo(480, MEK_CONTROL_CHANGE, 7, 100);
    // Its row is inside the band and its start is exactly the band's end, which shows that the end
    // tick is exclusive.
    CMidiEvent* later = AddNoteTo(m_track, 1920, 240, 62);
    Repaint(m_roll);
    Band(RowEdge(0, 64, true), RowEdge(1920, 60, false));
    for (const auto& [key, note] : notes)
        EXPECT_EQ(note->IsSelected(), key >= 60 && key <= 64) << key;
    EXPECT_FALSE(controller->IsSelected());
    EXPECT_FALSE(later->IsSelected()) << "the band ends before tick 1920";
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), 0);
    // The stored range end is the last tick included: a band ending at 1920 gives 1919.
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_END), 1919);
    EXPECT_EQ(Song().GetNoteRangeHigh(), 64);
    EXPECT_EQ(Song().GetNoteRangeLow(), 60);
    // Releasing ends the drag but not the mark: the selection rectangle stays while the band is no
    // longer active.
    EXPECT_FALSE(m_roll->GetSelectionRect().IsRectEmpty());
    EXPECT_FALSE(m_roll->IsBandActive());
}

TEST_F(PianoSelect, ABandReachingAboveTheTopRowSelectsFromKey127)
{
    // With the roll at its top, a client y of -8 is above the first row as well as outside the
    // window. The row search has to settle on key 127 there instead of finding no key.
    m_roll->ScrollToPosition(CPoint(0, 0));
    CMidiEvent* top = AddNoteTo(m_track, 480, 240, 127);
    CMidiEvent* next = AddNoteTo(m_track, 480, 240, 126);
    CMidiEvent* below = AddNoteTo(m_track, 480, 240, 120);
    Repaint(m_roll);
    // The drag goes left and up, from tick 1800 to tick 0, so the corners also arrive in reverse
    // order. Key 120 lies below row 125, where the band starts.
    Band(RowEdge(1800, 125, false), CPoint(RollPoint(0, 125).x, -8));
    EXPECT_TRUE(top->IsSelected());
    EXPECT_TRUE(next->IsSelected());
    EXPECT_FALSE(below->IsSelected());
    EXPECT_EQ(Song().GetNoteRangeHigh(), 127);
}

TEST_F(PianoSelect, ControlKeepsThePreviousSelectionAndTheBandAddsToIt)
{
    CMidiEvent* inside = AddNoteTo(m_track, 480, 240, 62);
    // Both its tick and its row are outside the band drawn below, so whether it stays selected
    // depends on the modifier alone.
    CMidiEvent* earlier = AddNoteTo(m_track, 4800, 240, 70);
    Repaint(m_roll);
    struct Case {
        Qt::KeyboardModifiers mods;
        bool kept;
    } cases[] = {{Qt::ControlModifier, true}, {Qt::NoModifier, false}};
    for (const Case& c : cases) {
        // Both states are set anew for each case, since the band of the case before has changed
        // them.
        earlier->SetSelected(true);
        inside->SetSelected(false);
        Band(RowEdge(0, 64, true), RowEdge(1920, 60, false), c.mods);
        EXPECT_TRUE(inside->IsSelected());
        EXPECT_EQ(earlier->IsSelected(), c.kept);
    }
}

TEST_F(PianoSelect, TheBarUnitMarksWholeBarsAndTheToneLaneMirrorsThem)
{
    CMidiEvent* inBar = AddNoteTo(m_track, 1920 + 480, 240, 60);
    CMidiEvent* before = AddNoteTo(m_track, 480, 240, 60);
    Tool(EDIT_TOOL_BAR_UNIT);
    Repaint(m_roll);
    // Tick 2620 is in the middle of bar 1 and row 72 holds no note, so the press hits empty space
    // and the mark has to widen to the bar's edges by itself.
    const CPoint at = RollPoint(1920 + 700, 72);
    Mouse(QEvent::MouseButtonPress, at);
    // Read before the release: the roll's mark and the lane's copy of it are already there on the
    // press. The notes are checked after the release.
    const CRect marked = m_roll->GetSelectionRect();
    EXPECT_EQ(marked.left, m_roll->GetBarX(1));
    EXPECT_EQ(marked.right, m_roll->GetBarX(2));
    // The mark starts at the top of the layout although the press was on row 72, because a bar is
    // taken over all rows.
    EXPECT_EQ(marked.top, 0);
    EXPECT_EQ(m_lane->GetMeasureSelection().left, marked.left);
    EXPECT_EQ(m_lane->GetMeasureSelection().right, marked.right);
    Mouse(QEvent::MouseButtonRelease, at);
    EXPECT_TRUE(inBar->IsSelected());
    EXPECT_FALSE(before->IsSelected());
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), 1920);
    // Bar 1 covers ticks 1920 to 3839, the end being inclusive: 2 * 1920 - 1.
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_END), 3839);

    // The conductor view's bar marks come in the same way.
    m_roll->SetMeasureSelection(m_roll->GetBarX(2), m_roll->GetBarX(4));
    // The two arguments are layout x positions. The right one is the start of bar 4, so bars 2 and
    // 3 are marked, and the roll passes the same edges on to the lane.
    EXPECT_EQ(m_roll->GetSelectionRect().left, m_roll->GetBarX(2));
    EXPECT_EQ(m_roll->GetSelectionRect().right, m_roll->GetBarX(4));
    EXPECT_EQ(m_lane->GetMeasureSelection().left, m_roll->GetBarX(2));
    EXPECT_EQ(m_lane->GetMeasureSelection().right, m_roll->GetBarX(4));
}

TEST_F(PianoSelect, TheTrackUnitSelectsTheWholeTrackOnce)
{
    // Two notes far apart and a controller: unlike the rubber band, the track unit also takes
    // events that are not notes.
    std::vector<CMidiEvent*> events{AddNoteTo(m_track, 480, 240, 60), AddNoteTo(m_track, 9600, 240, 72),
                                    AddEventTo(960, MEK_CONTROL_CHANGE, 7, 90)};
    Tool(EDIT_TOOL_TRACK_UNIT);
    Repaint(m_roll);
    Click(m_roll, QPoint(RollPoint(1000, 50).x, RollPoint(1000, 50).y));
    for (CMidiEvent* event : events)
        EXPECT_TRUE(event->IsSelected());
    // The mark reaches to the last possible bar, well beyond the events, while the song's range
    // below stops at the song end.
    EXPECT_EQ(m_roll->GetSelectionRect(), CRect(0, 0, m_roll->GetBarX(CKivView::kLastBar), m_roll->GetTotalSize().cy));
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), 0);
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_END), Song().GetSongEnd());
    m_roll->UpdateWindow();
    const QImage shown = m_roll->GetClientImage()->copy();
    RecordingView recorder;
    // Added after the first click, so the recorder sees what the second click sends and nothing
    // earlier.
    m_doc->AddView(&recorder);
    Click(m_roll, QPoint(RollPoint(3000, 70).x, RollPoint(3000, 70).y));
    m_roll->UpdateWindow();
    EXPECT_TRUE(recorder.updates.empty()) << "a second click changes nothing";
    EXPECT_EQ(m_roll->GetClientImage()->copy(), shown);
    // The recorder is a local object, so the document has to let go of it before the test returns.
    m_doc->RemoveView(&recorder);
}

// The band is inverted on the client image while it is dragged; what the release leaves must be
// what a full repaint draws (the marked area inverted, nothing else), and a click on empty time
// must take the mark away again: a band inverted twice, or one left behind in the image, shows
// as a wrong or lingering block on the screen.
TEST_F(PianoSelect, AReleasedBandLeavesOnlyTheInvertedSelectionAndAClickTakesItAway)
{
    struct Case {
        const char* name;
        CPoint from, through, to;
    };
    // The first case passes its end point and comes back, so the band must shrink and restore
    // pixels it had inverted. The second swaps the corners. In the third the first move stays on
    // the press point, and the band gets its whole size in the next one.
    const Case cases[] = {
        {"down and right, overshooting first", RowEdge(480, 76, true), RowEdge(3360, 58, false), RowEdge(1440, 70, false)},
        {"up and left", RowEdge(1440, 70, false), RowEdge(240, 80, true), RowEdge(480, 76, true)},
        {"grown in one move", RowEdge(480, 76, true), RowEdge(480, 76, true), RowEdge(1440, 70, false)},
    };
    LocateNotices notices;
    m_doc->GetPlayer()->AddListener(&notices);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference picture must hold no mark from the case before, or its pixels could not
        // stand for the plain picture.
        m_roll->ClearSelection();
        Repaint(m_roll);
        const QImage before = m_roll->GetClientImage()->copy();
        Mouse(QEvent::MouseButtonPress, c.from);
        // The press makes the player send a located notice from another thread. Waiting here keeps
        // it from arriving at a random moment during the image comparisons.
        ASSERT_TRUE(notices.WaitForLocated());
        Mouse(QEvent::MouseMove, c.through);
        Mouse(QEvent::MouseMove, c.to);
        Mouse(QEvent::MouseButtonRelease, c.to);
        // Messages posted meanwhile are handled before the picture is taken, so that what they
        // repaint is part of it.
        QCoreApplication::processEvents();
        m_roll->UpdateWindow();
        const QImage released = m_roll->GetClientImage()->copy();
        Repaint(m_roll);
        EXPECT_TRUE(released == m_roll->GetClientImage()->copy()) << "the screen differs from a full repaint";

        const CRect band = m_roll->LayoutRectToClient(m_roll->GetSelectionRect());
        // An empty or tiny band would let the pixel loop pass without looking at anything, and the
        // points outside are placed a few pixels from its corners.
        ASSERT_GT(band.Width(), 4);
        ASSERT_GT(band.Height(), 4);
        // The caret is drawn over the mark; everything else in it is the picture inverted.
        ASSERT_TRUE(m_roll->GetCaret());
        CRect caret = m_roll->LayoutRectToClient(m_roll->GetCaret()->GetRect());
        caret.InflateRect(1, 1);
        // Pixels of the marked area that are not the picture before the drag (inverted or as it was).
        const auto mismatches = [&](bool inverted) {
            int wrong = 0;
            for (int y = band.top; y < band.bottom; ++y)
                for (int x = band.left; x < band.right; ++x) {
                    // The alpha byte is masked off, both here and after inverting, so 24-bit
                    // colours are compared: white 0xFFFFFF becomes 0x000000, and 0xF0F0F0 becomes
                    // 0x0F0F0F.
                    const QRgb was = before.pixel(x, y) & 0xFFFFFF;
                    wrong += !caret.PtInRect(CPoint(x, y)) && RollPixel(CPoint(x, y)) != (inverted ? ~was & 0xFFFFFF : was);
                }
            return wrong;
        };
        EXPECT_EQ(mismatches(true), 0) << "pixels of the marked area not inverted";
        for (const CPoint outside : {CPoint(band.right + 3, band.top + 2), CPoint(band.left + 3, band.bottom + 3),
                                     CPoint(band.left + 3, band.top - 3)})
            EXPECT_EQ(RollPixel(outside), before.pixel(outside.x, outside.y) & 0xFFFFFF) << outside.x << "," << outside.y;

        // Tick 2880 on row 50 is to the right of and below the marked area, which spans ticks 480
        // to 1440 on rows 70 to 76.
        const CPoint away = RollPoint(2880, 50);
        Mouse(QEvent::MouseButtonPress, away);
        ASSERT_TRUE(notices.WaitForLocated());
        Mouse(QEvent::MouseButtonRelease, away);
        QCoreApplication::processEvents();
        m_roll->UpdateWindow();
        EXPECT_EQ(mismatches(false), 0) << "pixels of the old mark left after a click elsewhere";
    }
    m_doc->GetPlayer()->RemoveListener(&notices);
}

TEST_F(PianoSelect, ABandDraggedPastTheRightEdgeScrollsOnTheTimerAndKeepsGrowing)
{
    // Time stands still except in Advance, so the number of scroll steps is exact.
    kiv::CManualTimers timers;
    LocateNotices notices;
    m_doc->GetPlayer()->AddListener(&notices);
    Repaint(m_roll);
    const CPoint start = RollPoint(0, 60);
    Mouse(QEvent::MouseButtonPress, start);
    ASSERT_TRUE(m_roll->IsBandActive());
    // The press locates the player; its notice, which the roll follows, comes in first.
    ASSERT_TRUE(notices.WaitForLocated());
    QCoreApplication::processEvents();
    // The timer's id is the tool's own number, and it already runs after the press, before any
    // move.
    ASSERT_TRUE(timers.IsSet(m_roll, EDIT_TOOL_ARROW));
    EXPECT_EQ(timers.GetElapse(m_roll, EDIT_TOOL_ARROW), 300u);
    CRect window;
    m_roll->GetWindowRect(&window);
    // The cursor is held 30 pixels right of the roll, halfway down, in screen coordinates. No
    // mouse move is sent after this, so whatever grows the band comes from the timer.
    kiv::SetCursorPosHook([&] { return POINT{window.right + 30, (window.top + window.bottom) / 2}; });
    // The high bit of a key state means the key is down; the left button has to look held for the
    // drag to go on.
    kiv::SetKeyStateHook([](int key) { return SHORT(key == VK_LBUTTON ? 0x8000 : 0); });
    int right = m_roll->GetBandRect().right;
    for (int step = 1; step <= 2; ++step) {
        timers.Advance(300);
        QCoreApplication::processEvents();
        // One interval scrolls one bar: bar 1 is first after 300 ms, bar 2 after 600 ms. The
        // band's right edge must advance with it although the cursor rests.
        EXPECT_EQ(m_roll->GetFirstVisibleBar(), step);
        EXPECT_GT(m_roll->GetBandRect().right, right) << step;
        right = m_roll->GetBandRect().right;
    }
    kiv::SetKeyStateHook(nullptr);
    Mouse(QEvent::MouseButtonRelease, start);
    // Another interval passes before the check, so it holds whether the timer is ended by the
    // release or by its next tick.
    timers.Advance(300);
    EXPECT_FALSE(timers.IsSet(m_roll, EDIT_TOOL_ARROW));
    m_doc->GetPlayer()->RemoveListener(&notices);
}

}  // namespace
}  // namespace kiv::test
