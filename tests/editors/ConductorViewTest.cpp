// The conductor lanes at the top of the piano window, over a real song (trilogy.mid: 53 tempo
// changes, 21 time signatures) and a new one, driven by injected mouse and keys; their pure sizes.
#include "CCaret.h"
#include "CConductorLeftView.h"
#include "CConductorTilingView.h"
#include "CConductorView.h"
#include "CHintParam.h"
#include "CInPlaceEdit.h"
#include "CKivCmdStack.h"
#include "CMusicTrack.h"
#include "CScoreTrackSet.h"
#include "CTempoConductorTrack.h"
#include "CTempoEvent.h"
#include "CTempoTrack.h"
#include "CTextConductorTrack.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "PianoWindowFixture.h"
#include "TestPaths.h"

#include <QPointer>

#include <map>
#include <set>
#include <string>

namespace kiv::test {
namespace {

TEST(ConductorLayout, TheBandIsTheRulerAndTheLanesHeights)
{
    struct Case {
        std::vector<CSize> extents;
        // Tells having no lanes at all from a lane set that is empty: the first takes no room, the
        // second still shows the ruler, 24 high.
        bool laneSet;
        CSize expected;
    } cases[] = {
        {{}, false, {0, 0}},
        {{}, true, {0, 24}},
        {{{5000, 19}}, true, {5000, 43}},
        {{{5000, 19}, {7000, 22}, {6000, 19}}, true, {7000, 84}},
    };
    // The width is the widest lane's and the height is the ruler plus the sum: 24 + 19 + 22 + 19 =
    // 84 for the last case.
    for (const Case& c : cases)
        EXPECT_EQ(CConductorView::LayoutSizeOf(c.extents, c.laneSet), c.expected) << c.extents.size();
}

TEST(ConductorLayout, ThePanesAreScaledFromTheDesignOrLeftEmpty)
{
    struct Case {
        CRect rect;
        CRect header, body;
    } cases[] = {
        {{0, 0, 500, 300}, {0, 0, 108, 50}, {108, 0, 500, 50}},
        {{10, 20, 260, 170}, {10, 20, 64, 45}, {64, 20, 260, 45}},
        {{0, 0, 0, 300}, {}, {}},
        {{0, 0, 500, 0}, {}, {}},
        {{0, 0, 60000, 300}, {}, {}},  // a step of 0 across
        {{0, 0, 500, 40000}, {}, {}},  // and down
        {{0, 0, -5, -5}, {}, {}},
    };
    // Both panes shrink with the rectangle and start at its corner: at 500 by 300 the header is
    // 108 by 50, at half that size it is 54 by 25, moved by (10, 20) in the second case.
    for (const Case& c : cases) {
        // The rectangles go in filled, so the cases that expect empty ones show that the call
        // clears them and does not just leave them alone.
        CRect header(1, 1, 2, 2), body(1, 1, 2, 2);
        CConductorTilingView::CalcPaneRects(c.rect, header, body);
        EXPECT_EQ(header, c.header) << c.rect.Width() << "x" << c.rect.Height();
        EXPECT_EQ(body, c.body) << c.rect.Width() << "x" << c.rect.Height();
    }
}

// The piano window with the conductor lanes of the song shown: tempo, time signatures, memo,
// chord names and master volume; the grid hidden, quarter notes snapped.
class ConductorWindow : public PianoWindowFixture {
protected:
    // In ticks, a bar of the new song and four snap steps of 480. The first bar of trilogy.mid is
    // longer, so there this is just a distance, and real bar starts are asked of BarStartTick.
    static constexpr int kBar = 1920;

    // An empty name keeps the new song; a derived fixture returns a path to have SetUp open that
    // song before the window exists.
    virtual std::string SongFile() const { return {}; }
    // The order matters: the settings are cleared, the song loaded and the tracks chosen before
    // the window opens, so that its lanes are built from them. A fatal failure here keeps the test
    // body from running.
    void SetUp() override
    {
        // The window makes the lanes by class name: the class must be in the program.
        ASSERT_NE(RUNTIME_CLASS(CConductorView), nullptr);
        ASSERT_NE(RUNTIME_CLASS(CConductorLeftView), nullptr);
        // Called by the name of ViewWindowFixture and not of the direct base, so code put into a
        // SetUp of PianoWindowFixture would not run here.
        ViewWindowFixture::SetUp();
        m_dialogs.doc = m_doc.get();
        m_doc->SetDialogService(std::make_unique<CKivDocCommands>(*m_doc));
        m_dialogs.Arm();
        // Removes settings kept by an earlier run, so that every test opens the window from the
        // same state.
        m_app->DeleteProfileSection(CPianoView::kSettingsSection);
        if (const std::string file = SongFile(); !file.empty()) {
            ASSERT_TRUE(m_doc->OnOpenDocument(file.c_str()));
        }
        m_doc->ApplyDefaultTrackSelection();
        // Comes after the default selection, which could otherwise replace these choices.
        for (int id : {STI_TEMPO, STI_BEAT, STI_MEMO, STI_CODE_NAME, STI_VOLUME})
            Song().FindTrack(id)->SetSelected(true);
        SetGrid(1, 0);
        Tool(EDIT_TOOL_ARROW);
        OpenWindow();
        // A pane of another class gives null here and is stopped by the assertion, before a test
        // uses the pointer.
        m_lanes = dynamic_cast<CConductorView*>(m_tiling->GetConductorLanes());
        m_header = dynamic_cast<CConductorLeftView*>(m_tiling->GetConductorHeader());
        ASSERT_TRUE(m_lanes && m_header);
        Paint();
    }
    // Leaves the three windows drawn and the event queue worked off. Tests that read pixels or ask
    // for a pending repaint call this first, as stale drawing would spoil both.
    void Paint()
    {
        for (CWnd* w : {static_cast<CWnd*>(m_lanes), static_cast<CWnd*>(m_header), static_cast<CWnd*>(m_roll)})
            Repaint(w);
        QCoreApplication::processEvents();
    }
    // Null when the track has no lane, which the test of track choices relies on.
    CAbstractScoreTrack* Lane(int id) { return m_lanes->GetRowSet()->FindByTrackId(id); }
    // The lanes' client point dx right of the tick, in the middle of the track's lane.
    QPoint At(int id, int tick, int dx = 0)
    {
        // Not checked for null, so the track must have a lane. It is looked up on every call, so
        // the point stays right after the lanes are rebuilt or moved.
        CAbstractScoreTrack* lane = Lane(id);
        const CRect rect = lane->GetRect();
        // dx is added before the change to client coordinates, so the scroll position is taken
        // into account once for the whole sum.
        const CPoint client = m_lanes->LayoutToClient(CPoint(m_lanes->GetOrigin().x + m_lanes->TickToX(tick) + dx, (rect.top + rect.bottom) / 2));
        return QPoint(client.x, client.y);
    }
    // Sends a move at the halfway point before the one at the end, so the drag passes through an
    // intermediate state, and lets go exactly where the last move was.
    void Drag(QPoint from, QPoint to)
    {
        SendMouse(m_lanes, QEvent::MouseButtonPress, Qt::LeftButton, from);
        SendMouse(m_lanes, QEvent::MouseMove, Qt::NoButton, (from + to) / 2);
        SendMouse(m_lanes, QEvent::MouseMove, Qt::NoButton, to);
        SendMouse(m_lanes, QEvent::MouseButtonRelease, Qt::LeftButton, to);
        QCoreApplication::processEvents();
    }
    int Position(int which) { return Song().GetPosition(which); }
    // Tests call this with 0, 0 before a drag, so that a range left by an earlier case cannot pass
    // for the result of the next one.
    void Loop(int start, int end)
    {
        Song().SetPosition(CSong::POS_RANGE_START, start);
        Song().SetPosition(CSong::POS_RANGE_END, end);
    }
    // Only asks whether an area waits to be drawn. The answer means something only after a Paint,
    // and with no event processing between the tested action and the question.
    bool PendingPaint(CWnd* w)
    {
        CRect r;
        return w->GetUpdateRect(&r) != FALSE;
    }
    // The client columns of a band of rows (client y) where the bar-line colour shows.
    static std::set<int> BarLineColumns(CWnd* w, int top, int bottom, int right)
    {
        // A column counts as soon as one pixel of the band has exactly the bar-line colour, so the
        // band has to be chosen free of other drawing in that colour.
        std::set<int> columns;
        // Left of x = 2 the roll's caret stands at tick 0.
        for (int x = 2; x < right; ++x)
            for (int y = top; y < bottom; ++y)
                if (ClientPixel(w, x, y) == ToRgb(CKivView::kBeatColour)) {
                    columns.insert(x);
                    break;
                }
        return columns;
    }
    std::vector<BYTE> Bytes()
    {
        CEventList selected(true);
        // The collected events carry 2 while SongBytes runs and 1 afterwards. Both calls must work
        // on the same list, or events would be left at 2 for the steps that follow.
        Song().GetSelectedTrackEvents(selected, nullptr, true);
        CKivDoc::SetListSelected(selected, 2);
        std::vector<BYTE> bytes = SongBytes();
        CKivDoc::SetListSelected(selected, 1);
        return bytes;
    }

    CInPlaceEdit* Editor()
    {
        // Works off the queue first, so that an editor whose opening or closing is still under way
        // is settled. Null means that none is open.
        QCoreApplication::processEvents();
        return dynamic_cast<CInPlaceEdit*>(m_lanes->GetDlgItem(CAbstractScoreTrack::kInPlaceEditId));
    }
    // The lane's editor opened by a double click at the tick.
    CInPlaceEdit* OpenEditor(int id, int tick, int dx = 0)
    {
        // Worked out once, before the first press: that press can end an edit still open and so
        // change the lanes, while all four mouse events have to hit the same place. The result may
        // be null, so callers assert it.
        const QPoint p = At(id, tick, dx);
        SendMouse(m_lanes, QEvent::MouseButtonPress, Qt::LeftButton, p);
        SendMouse(m_lanes, QEvent::MouseButtonRelease, Qt::LeftButton, p);
        SendMouse(m_lanes, QEvent::MouseButtonDblClick, Qt::LeftButton, p);
        SendMouse(m_lanes, QEvent::MouseButtonRelease, Qt::LeftButton, p);
        return Editor();
    }
    // The texts of the memo track's events, by tick.
    std::map<int, std::string> Memos()
    {
        // Keyed by tick, so of two memos at one tick only the last would show. The text is cut by
        // its stored length and needs no closing zero.
        std::map<int, std::string> texts;
        auto* track = dynamic_cast<CMusicTrack*>(Song().FindTrack(STI_MEMO));
        for (const auto& [start, part] : track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event))
                    texts[tick] = std::string(reinterpret_cast<const char*>(midi->GetData()), size_t(midi->GetDataLength()));
        return texts;
    }

    // Both are looked up in the tiling window by SetUp and are not deleted here.
    CConductorView* m_lanes = nullptr;
    CConductorLeftView* m_header = nullptr;
};

class ConductorTrilogy : public ConductorWindow {
protected:
    std::string SongFile() const override { return kiv::test::TestDataPath("/midi/songs/trilogy.mid"); }
};

TEST_F(ConductorTrilogy, TheBandIsAsHighAsTheLanesUnderTheRulerWithTheirLabels)
{
    CScoreTrackSet* rows = m_lanes->GetRowSet();
    ASSERT_NE(rows, nullptr);
    std::vector<int> ids;
    int heights = 0;
    for (CAbstractScoreTrack* row : rows->GetDisplayedRows()) {
        ids.push_back(row->GetTrackId());
        heights += row->GetExtent().cy;
        // The ruler takes the top of the band, so no lane may start above its lower edge.
        EXPECT_GE(row->GetRect().top, CConductorView::kRulerHeight);
    }
    // Every chosen conductor track, the time signatures among them (a linked body only); no lyrics.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), (std::set<int>{STI_TEMPO, STI_BEAT, STI_MEMO, STI_CODE_NAME, STI_VOLUME}));
    // The lanes' own heights are added up here, so the expected band follows the song and not a
    // fixed number.
    const int band = 24 + heights;
    EXPECT_EQ(m_tiling->GetConductorHeight(), band);
    CRect tiling, r;
    m_tiling->GetClientRect(&tiling);
    m_lanes->GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates; all three windows are brought into those of the
    // tiling window to be compared.
    m_tiling->ScreenToClient(&r);
    EXPECT_EQ(r, CRect(108, 0, tiling.right, band));
    m_header->GetWindowRect(&r);
    m_tiling->ScreenToClient(&r);
    EXPECT_EQ(r, CRect(0, 0, 108, band));
    m_lane->GetWindowRect(&r);
    m_tiling->ScreenToClient(&r);
    EXPECT_EQ(r.top, band) << "the tone lane below the band";
    // The ruler's corner is light grey; each lane's label shows ink in the header column.
    EXPECT_EQ(ClientPixel(m_header, 50, 10), ToRgb(RGB(192, 192, 192)));
    // Counts the pixels that are not white in the label area. One row at the top and bottom and
    // the last 8 of the 108 columns are left out, so that edge lines do not count as ink.
    for (CAbstractScoreTrack* row : rows->GetDisplayedRows()) {
        const CRect rect = row->GetRect();
        int ink = 0;
        for (int x = 0; x < 100; ++x)
            for (int y = rect.top + 1; y < rect.bottom - 1; ++y)
                ink += ClientPixel(m_header, x, y) != ToRgb(RGB(255, 255, 255));
        EXPECT_GT(ink, 10) << row->GetTrackId();
    }
}

TEST_F(ConductorTrilogy, BarLinesOfLanesAndRollStandAtTheSameXAtEveryZoomAndScroll)
{
    CRect client;
    m_lanes->GetClientRect(&client);
    // Taken once for all checks: the zooms and scrolls below are horizontal, so the lane's top and
    // bottom stay.
    const CRect laneRect = Lane(STI_MEMO)->GetRect();
    auto check = [&](const char* what) {
        Paint();
        // Two rows are left out at each edge of the lane, so that its border lines do not count.
        // Columns are compared in client coordinates, which fits because both windows start at the
        // same x and are equally wide.
        const std::set<int> lanes = BarLineColumns(m_lanes, laneRect.top + 2, laneRect.bottom - 2, client.right);
        const std::set<int> roll = BarLineColumns(m_roll, 10, 60, client.right);
        // Two empty sets would be equal, so at least one line has to be there for the next check
        // to mean anything.
        EXPECT_GE(lanes.size(), 1u) << what;
        EXPECT_EQ(lanes, roll) << what;
    };
    check("at the start");
    // Two steps out and later one back in, so the second check does not merely return to the zoom
    // at the start.
    m_tiling->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_OUT);
    m_tiling->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_OUT);
    EXPECT_EQ(m_lanes->GetZoom().cx, m_roll->GetZoom().cx);
    check("zoomed out");
    m_tiling->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_IN);
    EXPECT_EQ(m_lanes->GetZoom().cx, m_roll->GetZoom().cx);
    check("zoomed in");
    // Sent as a scroll bar control does it, with the bar's handle in the last argument. The check
    // that follows makes sure that the roll really moved.
    for (int i = 0; i < 6; ++i)
        m_tiling->SendMessage(WM_HSCROLL, MAKELONG(SB_LINEDOWN, 0), LPARAM(m_tiling->GetScrollBarCtrl(SB_HORZ)->m_hWnd));
    EXPECT_GT(m_roll->GetScrollPosition().x, 0);
    EXPECT_EQ(m_lanes->GetScrollPosition().x, m_roll->GetScrollPosition().x);
    check("scrolled");
}

TEST_F(ConductorTrilogy, ADragEitherWaySetsTheSameLoopRangeAndLocatesThere)
{
    struct Case {
        int from, to;  // ticks, the press first
    } cases[] = {{960, 2880}, {2880, 960}};
    // The range runs from the earlier tick to one before the later one, so 960 and 2880 give 960
    // to 2879 either way, and the song is located at the start and not where the mouse was
    // pressed.
    for (const Case& c : cases) {
        Loop(0, 0);
        Drag(At(STI_MEMO, c.from, 1), At(STI_MEMO, c.to, 1));
        EXPECT_FALSE(m_lanes->IsRangeDragging());
        EXPECT_EQ(Position(CSong::POS_RANGE_START), 960) << c.from;
        EXPECT_EQ(Position(CSong::POS_RANGE_END), 2879) << c.from;
        EXPECT_EQ(Position(CSong::POS_CURRENT), 960) << c.from;
    }
}

TEST_F(ConductorTrilogy, ADragWithinOneSnapStepLeavesTheLoopAtItsStart)
{
    Loop(0, 0);
    // Both points, 8 and 30 pixels past the tick, snap back to 1440. The end then equals the start
    // and does not fall to 1439, as taking off one tick would make it.
    Drag(At(STI_MEMO, 1440, 8), At(STI_MEMO, 1440, 30));
    EXPECT_EQ(Position(CSong::POS_RANGE_END), Position(CSong::POS_RANGE_START));
    EXPECT_EQ(Position(CSong::POS_CURRENT), 1440);
}

TEST_F(ConductorTrilogy, TheBarUnitToolSelectsTheBarAndTheRollMarksIt)
{
    Tool(EDIT_TOOL_BAR_UNIT);
    const int bar = 1;  // the second, after a bar of 8/4
    // A press 200 ticks into the bar, away from its start, must still give the whole bar, up to
    // one tick before the next.
    const QPoint p = At(STI_MEMO, CKivView::BarStartTick(bar) + 200);
    SendMouse(m_lanes, QEvent::MouseButtonPress, Qt::LeftButton, p);
    SendMouse(m_lanes, QEvent::MouseButtonRelease, Qt::LeftButton, p);
    EXPECT_EQ(Position(CSong::POS_RANGE_START), CKivView::BarStartTick(bar));
    EXPECT_EQ(Position(CSong::POS_RANGE_END), CKivView::BarStartTick(bar + 1) - 1);
    const CRect marked = m_roll->GetSelectionRect();
    EXPECT_EQ(marked.left, m_roll->GetBarX(bar));
    // The range ends one tick before the next bar, so the right edge may differ from the bar line
    // by a pixel or two.
    EXPECT_NEAR(marked.right, m_roll->GetBarX(bar + 1), 2);
}

TEST_F(ConductorTrilogy, TheTrackUnitToolSelectsTheLanesTrack)
{
    Tool(EDIT_TOOL_TRACK_UNIT);
    // All five conductor tracks are chosen for display, yet only the events of the clicked lane
    // may come back as selected.
    Click(m_lanes, At(STI_TEMPO, 3 * kBar + 200));
    CEventList selected(true);
    Song().GetSelectedTrackEvents(selected, nullptr, true);
    ASSERT_FALSE(selected.empty());
    std::vector<int> ids;
    selected.GetTrackIds(ids, false);
    EXPECT_EQ(ids, std::vector<int>{STI_TEMPO});
}

TEST_F(ConductorTrilogy, TheWheelScrollsNothingAndBusyPressesAreIgnored)
{
    const QPoint p = At(STI_MEMO, 2 * kBar);
    m_lanes->SetFocus();
    QCoreApplication::processEvents();
    const CPoint before = m_roll->GetScrollPosition();
    // One notch of the wheel towards the user, sent straight to the lanes' widget while they have
    // the focus. Neither the lanes nor the roll may move.
    QWheelEvent wheel(QPointF(p), QPointF(m_lanes->GetClientWidget()->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_lanes->GetClientWidget(), &wheel);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_roll->GetScrollPosition(), before);
    EXPECT_EQ(m_lanes->GetScrollPosition().x, before.x);

    Loop(0, 0);
    // The lock is held for the drag alone and taken back before the checks, so the rest of the
    // test and the closing of the window run unlocked. With the loop at 0, 0 an ignored drag
    // leaves both ends equal.
    m_doc->SetEditLock(1, FALSE);
    Drag(At(STI_MEMO, 2 * kBar), At(STI_MEMO, 4 * kBar));
    m_doc->SetEditLock(0, FALSE);
    EXPECT_EQ(Position(CSong::POS_RANGE_END), Position(CSong::POS_RANGE_START));
    EXPECT_FALSE(m_lanes->IsRangeDragging());
}

// A drag the window loses (another window takes the mouse, the player starts, the lanes are
// rebuilt or an undo comes) ends as a release would: range set, caret back, no capture kept.
TEST_F(ConductorTrilogy, ADragThatLosesTheMouseEndsAsAReleaseWould)
{
    struct Case {
        const char* what;
        std::function<void()> interrupt;
    } cases[] = {
        {"capture taken", [&] {
             // SetCapture alone takes the mouse from the lanes; the roll lets go again at once, so
             // that no capture is left for the following case.
             m_roll->SetCapture();
             m_roll->ReleaseCapture();
         }},
        {"player started", [&] { m_lanes->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0); }},
        {"lanes rebuilt", [&] { m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), nullptr); }},
        {"undo", [&] { m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BEFORE_UNDO, KIVHINT_ALL_TRACKS), nullptr); }},
    };
    for (const Case& c : cases) {
        Loop(0, 0);
        SendMouse(m_lanes, QEvent::MouseButtonPress, Qt::LeftButton, At(STI_MEMO, 960, 1));
        SendMouse(m_lanes, QEvent::MouseMove, Qt::NoButton, At(STI_MEMO, 2880, 1));
        // Makes sure that a drag is really under way; otherwise the check after the interruption
        // would hold without proving anything.
        ASSERT_TRUE(m_lanes->IsRangeDragging()) << c.what;
        c.interrupt();
        EXPECT_FALSE(m_lanes->IsRangeDragging()) << c.what;
        EXPECT_NE(CWnd::GetCapture(), static_cast<CWnd*>(m_lanes)) << c.what;
        EXPECT_EQ(Position(CSong::POS_RANGE_START), 960) << c.what;
        EXPECT_EQ(Position(CSong::POS_RANGE_END), 2879) << c.what;
        EXPECT_TRUE(m_lanes->GetCaret()->IsShown()) << c.what;
        // The button is still down for Qt, so the release is sent after all. The drag has already
        // been closed with its range, and a second ending must not change it.
        SendMouse(m_lanes, QEvent::MouseButtonRelease, Qt::LeftButton, At(STI_MEMO, 2880, 1));
        EXPECT_EQ(Position(CSong::POS_RANGE_END), 2879) << c.what << ": the late release changes nothing";
    }
}

TEST_F(ConductorTrilogy, HintsRepaintOnlyForTheirLanes)
{
    struct Case {
        const char* what;
        LPARAM hint;
        // These ids decide, not the track in the hint: one of them having a lane is enough, as
        // with {2, STI_MEMO}, while {0, 3, STI_KEYSIG} touches none.
        std::vector<int> tracks;
        bool repaints;
    } cases[] = {
        {"a MIDI track", MakeHint(KIVHINT_EVENTS, 0), {0}, false},
        {"tracks without a lane", MakeHint(KIVHINT_EVENTS, 0), {0, 3, STI_KEYSIG}, false},
        {"the tempo track", MakeHint(KIVHINT_EVENTS, STI_TEMPO), {STI_TEMPO}, true},
        {"deleted from the memos", MakeHint(KIVHINT_EVENTS_DELETED, STI_MEMO), {2, STI_MEMO}, true},
        {"all tracks", MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), {KIVHINT_ALL_TRACKS}, true},
    };
    for (const Case& c : cases) {
        Paint();
        // The window must have nothing to draw beforehand, or the repaint found below could be an
        // older one.
        ASSERT_FALSE(PendingPaint(m_lanes)) << c.what;
        CUpdateHintTickRange range(c.tracks, {0, 4 * kBar});
        m_doc->UpdateViews(nullptr, c.hint, &range);
        // Asked directly after UpdateViews, with no events processed between, as a repaint would
        // empty the waiting area.
        EXPECT_EQ(PendingPaint(m_lanes), c.repaints) << c.what;
    }
}

TEST_F(ConductorTrilogy, TrackChoicesRebuildTheLanesAndBarChangesMoveTheCaret)
{
    const int before = m_tiling->GetConductorHeight();
    // Read while the lane still exists; once the track is unselected, Lane gives null.
    const int memo = Lane(STI_MEMO)->GetExtent().cy;
    Song().FindTrack(STI_MEMO)->SetSelected(false);
    // The hint's object pointer carries the low 16 bits of the track id itself and points to no
    // object, so it must not be followed.
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(LPARAM(STI_MEMO & 0xFFFF)));
    EXPECT_EQ(Lane(STI_MEMO), nullptr);
    EXPECT_EQ(m_tiling->GetConductorHeight(), before - memo) << "the band shrinks";
    CRect r;
    m_lane->GetWindowRect(&r);
    m_tiling->ScreenToClient(&r);
    EXPECT_EQ(r.top, before - memo);

    // The position is changed in the song alone; the caret is checked after the hint about the
    // bars has told the views.
    Song().SetPosition(CSong::POS_CURRENT, 3 * kBar);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS), nullptr);
    EXPECT_EQ(m_lanes->GetCaretTick(), 3 * kBar);
}

TEST_F(ConductorTrilogy, PositionNoticesRepaintAndTheStartEndsALaneDrag)
{
    // Clears what waits to be drawn, so that the repaint found next comes from the position
    // notice.
    Paint();
    m_lanes->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, 2 * kBar);
    EXPECT_TRUE(PendingPaint(m_lanes));

    // A tempo label held: the start lets it go where it is.
    Paint();
    // Pressed 6 pixels right of tick 0, on the label, so that the row takes the press and no range
    // drag begins.
    SendMouse(m_lanes, QEvent::MouseButtonPress, Qt::LeftButton, At(STI_TEMPO, 0, 6));
    EXPECT_EQ(m_lanes->GetPressedRow(), Lane(STI_TEMPO));
    m_lanes->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    EXPECT_EQ(m_lanes->GetPressedRow(), nullptr);
    EXPECT_NE(CWnd::GetCapture(), static_cast<CWnd*>(m_lanes));
    // Ends the press for Qt as well, so that no button stays down when the window is closed.
    SendMouse(m_lanes, QEvent::MouseButtonRelease, Qt::LeftButton, At(STI_TEMPO, 0, 6));
}

// A new song: the lanes this view hosts edit as they do in the score, one undo step each.
TEST_F(ConductorWindow, ATempoDraggedAndAMemoTypedAreOneUndoStepEach)
{
    ReplaceSongTempo(kBar, 400000);
    ReplaceSongTempo(2 * kBar, 300000);
    Song().UpdateEnd(false);
    // The tempos were put straight into the song, so the views have to be told before the labels
    // can be found at their places.
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS));
    Paint();
    // Emptied so that the count of 1 checked later stands for the gesture alone.
    m_doc->GetUndoStack()->Clear();
    // First checks that the bytes changed at all, since an undo of nothing would also give back
    // the old ones. It ends after a redo, so the edit is in the song and its step on the stack
    // when the lambda returns.
    auto undoRedo = [&](const std::vector<BYTE>& before, const char* what) {
        const std::vector<BYTE> after = Bytes();
        EXPECT_NE(after, before) << what;
        EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 1) << what;
        m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(Bytes(), before) << what << ": undo";
        m_doc->OnCmdMsg(ID_EDIT_REDO, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(Bytes(), after) << what << ": redo";
    };

    std::vector<BYTE> before = Bytes();
    const QPoint from = At(STI_TEMPO, 2 * kBar, 5);
    SendMouse(m_lanes, QEvent::MouseButtonPress, Qt::LeftButton, from);
    SendMouse(m_lanes, QEvent::MouseMove, Qt::NoButton, from + QPoint(40, 0));
    SendMouse(m_lanes, QEvent::MouseMove, Qt::NoButton, from + QPoint(80, 0));
    SendMouse(m_lanes, QEvent::MouseButtonRelease, Qt::LeftButton, from + QPoint(80, 0));
    // Runs the frame's callbacks by hand before the song is looked at.
    DocumentFixture::m_frame.RunCallbackTimer();
    EXPECT_EQ(FindSongTempoEvent(2 * kBar), nullptr) << "the tempo moved";
    undoRedo(before, "tempo dragged");

    // The redo left the tempo step on the stack, and it would be counted along with the memo's.
    m_doc->GetUndoStack()->Clear();
    before = Bytes();
    CInPlaceEdit* editor = OpenEditor(STI_MEMO, 3 * kBar);
    ASSERT_NE(editor, nullptr);
    editor->SetWindowText("verse");
    // The text is only set in the editor; the Return key is what stores it and closes the editor.
    KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
    QCoreApplication::processEvents();
    EXPECT_EQ(Memos(), (std::map<int, std::string>{{3 * kBar, "verse"}}));
    undoRedo(before, "memo typed");
}

// A chord name typed at another's tick (the double click left of its label) stands under it: the
// lane grows a line and the band with it, what stands below moves down (the tone lane under the
// band), and an undo takes it all back.
TEST_F(ConductorWindow, TextsThatComeToShareATickGrowTheirLaneAndTheBand)
{
    auto type = [&](const char* text) {
        CInPlaceEdit* editor = OpenEditor(STI_CODE_NAME, 3 * kBar);
        ASSERT_NE(editor, nullptr) << text;
        // An empty first text shows that the editor is for a new chord name. On the second call a
        // label already stands at this tick, and hitting it would open that text instead.
        EXPECT_STREQ(editor->GetInitialText().c_str(), "") << text;
        editor->SetWindowText(text);
        KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
        QCoreApplication::processEvents();
    };
    type("C");
    // Kept through the second chord and the undo, and used by the layout lambda, so it relies on
    // the row object staying the same while the lane grows.
    const auto* chords = dynamic_cast<CTextConductorTrack*>(Lane(STI_CODE_NAME));
    ASSERT_NE(chords, nullptr);
    // The band's height and the rows' tops, the chord lane's last.
    auto layout = [&] {
        // Holds the tops of the other rows in display order, then three values: the chord lane's
        // height, the band's height and the top of the tone lane. The expected values below are
        // built in this order.
        std::vector<int> tops;
        for (CAbstractScoreTrack* row : m_lanes->GetRowSet()->GetDisplayedRows())
            if (row != chords)
                tops.push_back(row->GetRect().top);
        tops.push_back(chords->GetExtent().cy);
        tops.push_back(m_tiling->GetConductorHeight());
        CRect tone;
        m_lane->GetWindowRect(&tone);
        m_tiling->ScreenToClient(&tone);
        tops.push_back(tone.top);
        return tops;
    };
    // Measured with one chord in place, so the lane already has its first line and only the second
    // one's growth is compared.
    const std::vector<int> before = layout();
    type("E");
    const int line = chords->GetTextHeight();
    std::vector<int> grown = before;
    size_t i = 0;
    // Walks the rows in the same order, skipping the same one, so that i matches the places in the
    // layout. Rows above the chord lane keep their top and rows below move down by one line.
    for (CAbstractScoreTrack* row : m_lanes->GetRowSet()->GetDisplayedRows())
        if (row != chords)
            grown[i++] += row->GetRect().top > chords->GetRect().top ? line : 0;
    // i now stands behind the last row top. With four other lanes these are places 4, 5 and 6, and
    // each grows by one line.
    for (; i < grown.size(); ++i)
        grown[i] += line;  // the lane, the band and the tone lane under it
    EXPECT_EQ(layout(), grown);
    // Takes back the second chord alone, which is the state measured in before.
    m_doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(layout(), before) << "undone";
}

// A memo's or a chord name's editor left open with a text typed, and a double click on a second
// text of the lane: the first text keeps what was typed into it, the second gets what is typed
// next, and nothing else is written.
TEST_F(ConductorWindow, ADoubleClickOnASecondTextWhileTheFirstOnesEditorIsOpenEditsEachTheTextOpened)
{
    using Texts = std::vector<std::pair<int, std::string>>;
    const struct {
        const char* name;
        int id;
        std::pair<std::string, std::string> texts;
        std::pair<std::string, std::string> typed;
    } lanes[] = {
        {"memo", STI_MEMO, {"A", "B"}, {"X", "Y"}},
        {"chord name", STI_CODE_NAME, {"C", "G"}, {"Am", "Em"}},
    };
    auto texts = [&](int id) {
        // A list and not a map by tick, so a text wrongly added at a used tick would show up as a
        // third entry.
        Texts all;
        CEventList found(true);
        dynamic_cast<CMusicTrack*>(Song().FindTrack(id))->CollectEventsIn(found, {0, 1000 * kBar});
        for (const auto& [at, event] : found)
            if (auto* midi = dynamic_cast<CMidiEvent*>(event))
                all.emplace_back(midi->GetTick(), std::string(reinterpret_cast<const char*>(midi->GetData()), size_t(midi->GetDataLength())));
        return all;
    };
    auto enter = [&](CInPlaceEdit* editor, const std::string& text) {
        editor->SetWindowText(text.c_str());
        KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
        QCoreApplication::processEvents();
    };
    for (const auto& lane : lanes) {
        // Just right of the bar lines, where a chord name stands at the first tick of the pixel.
        for (const auto& [tick, text] : {std::pair{kBar, lane.texts.first}, std::pair{2 * kBar, lane.texts.second}}) {
            CInPlaceEdit* editor = OpenEditor(lane.id, tick, 2);
            ASSERT_NE(editor, nullptr) << lane.name;
            enter(editor, text);
        }
        // The ticks are remembered as they were stored, since a text placed from a pixel just
        // right of the bar line need not stand exactly on the bar. The result is compared against
        // these ticks.
        const Texts opened = texts(lane.id);
        ASSERT_EQ(opened.size(), 2u) << lane.name;
        ASSERT_EQ(opened[0].second, lane.texts.first) << lane.name;
        ASSERT_EQ(opened[1].second, lane.texts.second) << lane.name;
        // Drops the steps that made the two texts, so that the 2 counted at the end are the two
        // edits.
        m_doc->GetUndoStack()->Clear();
        CInPlaceEdit* first = OpenEditor(lane.id, kBar, 6);
        ASSERT_NE(first, nullptr) << lane.name;
        // The stored text in the editor proves that the label was hit and no new text begun.
        EXPECT_STREQ(first->GetInitialText().c_str(), lane.texts.first.c_str()) << lane.name;
        // No Return follows: the text is left in the open editor, and only the next double click
        // can store it.
        first->SetWindowText(lane.typed.first.c_str());
        // Its first press reaches the lanes while the first editor is open. From here on, first
        // must not be used, as its window may be gone.
        CInPlaceEdit* second = OpenEditor(lane.id, 2 * kBar, 6);
        ASSERT_NE(second, nullptr) << lane.name;
        EXPECT_STREQ(second->GetInitialText().c_str(), lane.texts.second.c_str()) << lane.name << ": the editor on the second text";
        enter(second, lane.typed.second);
        EXPECT_EQ(Editor(), nullptr) << lane.name;
        EXPECT_EQ(texts(lane.id), (Texts{{opened[0].first, lane.typed.first}, {opened[1].first, lane.typed.second}})) << lane.name;
        EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 2) << lane.name;
    }
}

// The lanes above the piano roll the same way: an editor for a new memo, tempo change or master
// volume left open with a text typed, and a second double click on the same place (or beside it,
// left of the bar line, where a new one would go to the same tick) opens on what was typed, which
// is stored first.
TEST_F(ConductorWindow, ADoubleClickWhereAnOpenEditorsNewTextGoesOpensTheNextEditorOnThatText)
{
    const struct {
        const char* name;
        int id;
        const char* opened;  // a new text's first text
        const char* typed;
        const char* next;
        int tick;
        // With -6 the click falls left of the bar line, but a new text there would still go to the
        // same tick as the first.
        int again;  // the second double click's x from the tick; the first's is 3
    } lanes[] = {
        {"memo", STI_MEMO, "", "X", "Y", 2 * kBar, 3},
        {"tempo", STI_TEMPO, "120", "90", "100", 2 * kBar, 3},
        {"tempo, beside", STI_TEMPO, "120", "90", "100", 3 * kBar, -6},
        {"master volume", STI_VOLUME, "100", "77", "50", 2 * kBar, 3},
        {"master volume, beside", STI_VOLUME, "100", "77", "50", 3 * kBar, -6},
    };
    for (const auto& lane : lanes) {
        m_doc->GetUndoStack()->Clear();
        CInPlaceEdit* first = OpenEditor(lane.id, lane.tick, 3);
        ASSERT_NE(first, nullptr) << lane.name;
        // The rows beside the bar line open on 120 and 100 again, although the rows before them
        // have stored 100 and 50 one bar earlier: a new text starts from a fixed value and not
        // from the one in force.
        ASSERT_STREQ(first->GetInitialText().c_str(), lane.opened) << lane.name;
        first->SetWindowText(lane.typed);
        CInPlaceEdit* second = OpenEditor(lane.id, lane.tick, lane.again);
        ASSERT_NE(second, nullptr) << lane.name;
        // Seeing the typed text here shows that the first edit was stored before the second editor
        // picked its text, and that it opened on that event and not on a new one.
        EXPECT_STREQ(second->GetInitialText().c_str(), lane.typed) << lane.name;
        second->SetWindowText(lane.next);
        KeyOn(second, {Qt::Key_Return, Qt::NoModifier, "\r"});
        QCoreApplication::processEvents();
        EXPECT_EQ(Editor(), nullptr) << lane.name;
        // One step for the text stored by the double click and one for the text ended with Return.
        EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 2) << lane.name;
    }
    // Only one memo is left at the tick: Y has taken the place of X and does not stand beside it.
    EXPECT_EQ(Memos(), (std::map<int, std::string>{{2 * kBar, "Y"}}));
    // Covers both tempo rows of the table, the click on the same place and the one beside it. The
    // tempo is compared as the text that the lane writes for it.
    for (int tick : {2 * kBar, 3 * kBar}) {
        ASSERT_NE(FindSongTempoEvent(tick), nullptr) << tick;
        EXPECT_STREQ(CTempoConductorTrack::FormatTempo(FindSongTempoEvent(tick)->GetTempo()).c_str(), "100") << tick;
    }
}

TEST_F(ConductorWindow, AHorizontalScrollEndsALanesEditFirst)
{
    CInPlaceEdit* editor = OpenEditor(STI_MEMO, 3 * kBar);
    ASSERT_NE(editor, nullptr);
    editor->SetWindowText("intro");
    // The editor is still open with its text when the scroll comes, and no Return is sent. The
    // scroll itself has to close it, store the memo and still move the roll.
    m_tiling->SendMessage(WM_HSCROLL, MAKELONG(SB_LINEDOWN, 0), LPARAM(m_tiling->GetScrollBarCtrl(SB_HORZ)->m_hWnd));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Memos(), (std::map<int, std::string>{{3 * kBar, "intro"}})) << "the text is kept";
    EXPECT_GT(m_roll->GetScrollPosition().x, 0);
}

TEST_F(ConductorWindow, ArrowKeysReachTheLanesWhenTheyAreTheActiveView)
{
    CInPlaceEdit* editor = OpenEditor(STI_MEMO, 3 * kBar);
    ASSERT_NE(editor, nullptr);
    editor->SetWindowText("solo");
    KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
    ASSERT_EQ(Editor(), nullptr);
    // Clicked 4 pixels right of the tick, on the text itself, because the key acts on the selected
    // memo.
    Click(m_lanes, At(STI_MEMO, 3 * kBar, 4));  // the memo selected, its lane current
    m_frame->SetActiveView(m_lanes);
    // The key goes to the roll's window although the lanes are the active view, so the memo can
    // only move from bar 3 to bar 4 if the roll passes the key on.
    PressKey(m_roll, {Qt::Key_Right});
    EXPECT_EQ(Memos(), (std::map<int, std::string>{{4 * kBar, "solo"}})) << "the roll's key moved the memo a bar";
}

TEST_F(ConductorWindow, AWindowLowerThanItsBandsGrowsToHoldThem)
{
    const int bands = m_tiling->GetConductorHeight() + CPianoTilingView::kToneBandOpen;
    // Asks for a height of 20, less than the two bands need. The window must take the height of
    // both, which leaves the roll none.
    m_tiling->MoveWindow(0, 0, 400, 20);
    CRect client;
    m_tiling->GetClientRect(&client);
    EXPECT_EQ(client.Height(), bands);
    CRect roll;
    m_roll->GetClientRect(&roll);
    EXPECT_EQ(roll.Height(), 0);
}

// The lanes in a pane of their own, linked to no roll (no window of the program places one).
class UnlinkedConductor : public ViewWindowFixture {
protected:
    // Only chooses the two tracks and opens no window; the test makes the pane itself.
    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        for (int id : {STI_TEMPO, STI_BEAT})
            Song().FindTrack(id)->SetSelected(true);
    }
};

TEST_F(UnlinkedConductor, ShowsNoTimeSignatureLaneAndIsAsHighAsItsLanes)
{
    // Made with new and ended by DestroyWindow, with no delete: an MFC view deletes itself when
    // its window is destroyed.
    CConductorTilingView* pane = new CConductorTilingView;
    m_doc->AddView(pane);
    ASSERT_TRUE(pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 200), &m_host, 7));
    // Sent by hand, as no frame window here does it; the panes and the row set are asked for only
    // afterwards.
    pane->SendMessage(WM_INITIALUPDATE);
    ASSERT_NE(pane->GetBody(), nullptr);
    ASSERT_NE(pane->GetBody()->GetRowSet(), nullptr);
    // The track is chosen in the song, so the lane is left out because no roll is linked. In the
    // piano window the same choice does show it.
    EXPECT_EQ(pane->GetBody()->GetRowSet()->FindByTrackId(STI_BEAT), nullptr);
    EXPECT_NE(pane->GetBody()->GetRowSet()->FindByTrackId(STI_TEMPO), nullptr);
    EXPECT_EQ(pane->GetHeader()->GetBodyView(), pane->GetBody());
    // The pane is as high as its lanes.
    CRect r;
    pane->GetClientRect(&r);
    // The pane was created 200 high, so an equal height means that it fitted itself to its lanes.
    EXPECT_EQ(r.Height(), pane->GetBody()->GetTotalSize().cy);
    // Ended here, while the document and the host window it was made in still exist.
    pane->DestroyWindow();
}

}  // namespace
}  // namespace kiv::test
