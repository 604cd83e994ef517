// The score window as the program makes it, offscreen: the window's bars drive the score, the
// zoom buttons keep their limits, keys and presses reach the rows or the selection, the view
// ignores its own hints, time signatures go through the dialog service, the folded layout keeps
// its horizontal bar off, and the zoom pair lives in the profile.
#include "CClientDC.h"
#include "CDCScoreCanvas.h"
#include "CDlgKey.h"
#include "CDlgTimeSignature.h"
#include "CKeySigEvent.h"
#include "CKeySigMap.h"
#include "CKeySigTrack.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CKivDocCommands.h"
#include "CModalRunner.h"
#include "CNotationView.h"
#include "CSandwichCaret.h"
#include "CScoreForm.h"
#include "CScoreSplitView.h"
#include "CScoreTilingView.h"
#include "CScoreTrackSet.h"
#include "CScrollBar.h"
#include "CStringTable.h"
#include "CTitleView.h"
#include "CHintParam.h"
#include "CMBT.h"
#include "CNotationTrack.h"
#include "COneNoteItem.h"
#include "CScoreItemArray.h"
#include "CStaveNotationTrack.h"
#include "CUpdateHint.h"
#include "RecordingScoreCanvas.h"
#include "ScoreTime.h"
#include "SongFileBytes.h"

#include <filesystem>
#include <vector>
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "LaneFixture.h"
#include "ScoreWindowFixture.h"
#include "TestPaths.h"
#include "WindowTestSupport.h"

#include <QApplication>

namespace kiv::test {
namespace {

// The staves alone: the tempo lane that a new document shows is hidden.
class ScoreWindow : public ScoreWindowFixture {
protected:
    // The fixture's own choice runs first, so that hiding the tempo track has the last word. The
    // song must hold a tempo track, since the result of the search is used unchecked.
    void ChooseTracks() override
    {
        ScoreWindowFixture::ChooseTracks();
        Song().FindTrack(STI_TEMPO)->SetSelected(false);
    }
};

// The expected number is counted from the song, so the test follows whatever tracks the fixture
// chooses. A track's selected flag means shown here, and only MIDI and tab string tracks are
// counted as notation rows.
TEST_F(ScoreWindow, TheScoreShowsARowForEveryShownTrack)
{
    int shown = 0;
    for (CTrack* track : Song().GetTrackList())
        shown += track->IsSelected() && (track->GetKind() == TK_MIDI || track->GetKind() == TK_TAB_STRING) ? 1 : 0;
    EXPECT_EQ(int(m_score->GetRowSet()->GetNotationRows().size()), shown);
    EXPECT_TRUE(m_score->GetRowSet()->GetConductorRows().empty());  // the tempo lane is hidden
    // The first row starts at the score's left origin, below the ruler and the gap that the track
    // set leaves before the staves.
    EXPECT_EQ(Row(0)->GetOrigin(), CPoint(m_score->GetOrigin().x, CNotationView::kRulerHeight + CScoreTrackSet::kGapBeforeStaves));
}

// The bar is a control of the split form, not of the view, so the test also proves the route:
// form, then score, then back to the bar's own position.
TEST_F(ScoreWindow, OneHorizontalBarDrivesTheScore)
{
    CScrollBar* bar = m_splitForm->GetScrollBar();
    ASSERT_EQ(m_score->GetScrollBarCtrl(SB_HORZ), bar);
    // A scroll bar control reports to its parent with its window handle in LPARAM. The message
    // therefore goes to the split form, which has to hand the scroll on to the score.
    m_splitForm->SendMessage(WM_HSCROLL, SB_LINERIGHT, LPARAM(bar->m_hWnd));
    // One line to the right is one whole bar. Bar indices count from 0, so index 1 is the second
    // bar, and the scroll position is that bar's x and not a fixed pixel step.
    EXPECT_EQ(m_score->GetFirstVisibleBar(), 1);
    EXPECT_EQ(m_score->GetScrollPosition().x, m_score->GetBarScrollX(1));
    EXPECT_EQ(bar->GetScrollPos(), m_score->GetBarScrollX(1));
    // The rows now start from bar 2.
    EXPECT_EQ(m_score->GetRowFirstTick(Row(0)), CKivView::BarStartTick(1));
}

// Works on painted pixels: one ruler pixel has to stay as it was while the first staff line moves
// up by exactly the scrolled distance.
TEST_F(ScoreWindow, TheVerticalBarMovesTheRowsUnderAFixedRuler)
{
    Repaint();
    const CPoint inRuler(200, 12);
    const QRgb ruler = ClientPixel(m_score, inRuler.x, inRuler.y);
    // The first staff's top line, in a column right of the header.
    auto firstLine = [&] {
        // Walks down the column x = 300 from the ruler's lower edge and returns the first black
        // pixel's y, or -1 if there is none above y = 400.
        for (int y = CNotationView::kRulerHeight; y < 400; ++y)
            if (ClientPixel(m_score, 300, y) == 0)
                return y;
        return -1;
    };
    const int before = firstLine();
    // Rules out the -1 of a failed search, which would make the comparison after the scroll
    // meaningless.
    ASSERT_GT(before, 0);
    CScrollBar* bar = m_form->GetScrollBar();
    ASSERT_EQ(m_score->GetScrollBarCtrl(SB_VERT), bar);
    m_form->SendMessage(WM_VSCROLL, SB_LINEDOWN, LPARAM(bar->m_hWnd));
    const int moved = m_score->GetScrollPosition().y;
    ASSERT_GT(moved, 0);
    // The pixels must be painted again at the new scroll position before they are read.
    Repaint();
    EXPECT_EQ(ClientPixel(m_score, inRuler.x, inRuler.y), ruler);
    // Holds only while the line is still below the ruler after one step, because the search starts
    // at the ruler's height.
    EXPECT_EQ(firstLine(), before - moved);
}

// Runs both zoom axes to both ends, then checks that the buttons are off during playback and come
// back after it.
TEST_F(ScoreWindow, TheZoomButtonsStopAtTheLimitsAndWhilePlaying)
{
    // The pointer to member picks the width or the height of the zoom, so that one loop body
    // serves both axes.
    struct Case {
        UINT in, out;
        int CSize::*axis;
        int low, high, step;
    } cases[] = {
        {ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, &CSize::cx, 10, 80, 10},
        {ID_ZOOM_VERT_IN, ID_ZOOM_VERT_OUT, &CSize::cy, 40, 120, 20},
    };
    for (const Case& c : cases) {
        // Ten presses are more than the whole range needs: 10 to 80 by 10 takes seven steps, 40 to
        // 120 by 20 takes four. The limit is reached from any start within the range, and the
        // surplus presses must not pass it.
        for (int i = 0; i < 10; ++i)
            Zoom(c.in);
        EXPECT_EQ(m_score->GetZoom().*c.axis, c.high);
        EXPECT_FALSE(Enabled(c.in));
        EXPECT_TRUE(Enabled(c.out));
        for (int i = 0; i < 10; ++i)
            Zoom(c.out);
        EXPECT_EQ(m_score->GetZoom().*c.axis, c.low);
        EXPECT_TRUE(Enabled(c.in));
        EXPECT_FALSE(Enabled(c.out));
        // One step up from the low end, to 20 across or 60 down, lies between the limits, so both
        // directions are open again.
        Zoom(c.in);
        EXPECT_EQ(m_score->GetZoom().*c.axis, c.low + c.step);
        EXPECT_TRUE(Enabled(c.in) && Enabled(c.out));
    }
    ASSERT_TRUE(StartPlaying());
    // The player's notification is sent to the view by hand, so the button states can be checked
    // at once without waiting for one to arrive.
    m_score->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    for (UINT id : {ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, ID_ZOOM_VERT_IN, ID_ZOOM_VERT_OUT})
        EXPECT_FALSE(Enabled(id)) << id;
    // The zoom is asked for although its button is disabled; the value has to stay the same, so
    // the refusal does not rest on the button's state alone.
    const CSize zoom = m_score->GetZoom();
    Zoom(ID_ZOOM_HORZ_IN);
    EXPECT_EQ(m_score->GetZoom(), zoom);
    // The player is stopped before the view is told so, in the order a real stop would have.
    m_doc->GetPlayer()->Stop();
    m_score->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    for (UINT id : {ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, ID_ZOOM_VERT_IN, ID_ZOOM_VERT_OUT})
        EXPECT_TRUE(Enabled(id)) << id;
}

// The layout counter has to rise as well as the row's height, which shows that the zoom led to a
// new layout and not just to a repaint.
TEST_F(ScoreWindow, ATallerZoomMakesTallerStaves)
{
    const int before = Row(0)->GetExtent().cy;
    const int counter = m_score->GetLayoutCounter();
    Zoom(ID_ZOOM_VERT_IN);
    EXPECT_GT(m_score->GetLayoutCounter(), counter);
    EXPECT_GT(Row(0)->GetExtent().cy, before);
}

// The same key is sent twice with the same note selected. Only the number of selected rows
// differs, and that decides whether the current row or the whole selection gets the key.
TEST_F(ScoreWindow, UpWithTwoRowsSelectedTransposesTheSelection)
{
    CMidiTrack* first = dynamic_cast<CMidiTrack*>(Row(0)->GetTrack());
    auto* note = new CMidiEvent(0, first->GetChannel(), 480, MEK_NOTE, 60, 100, 0, 240);
    {
        // The lock covers the insertion and the update of the song's end, and is released at the
        // closing brace, before any key message reaches the view.
        CSongLock lock = Song().Lock();
        ASSERT_TRUE(Song().InsertTrackEvent(first, note));
        Song().UpdateEnd(false);
    }
    note->SetSelected(true);
    m_score->GetRowSet()->SetCurrentRow(Row(0));
    // One row, notes of one track: the key goes to the current row, which does nothing with it.
    m_score->SendMessage(WM_KEYDOWN, VK_UP, 1);
    // GetA is the note's key number, still the 60 it was made with.
    EXPECT_EQ(note->GetA(), 60);

    {
        // The device context and the canvas live only in this block, so both are released before
        // the next key is sent.
        CClientDC dc(m_score);
        auto canvas = m_score->MakeCanvas(&dc);
        m_score->GetRowSet()->BeginSelection(*canvas, nullptr, true);
    }
    // The selection was begun without naming a row; at least two rows must now be selected, or the
    // next key would take the one-row path again.
    ASSERT_GE(m_score->GetRowSet()->GetSelectedRows().size(), 2u);
    m_score->SendMessage(WM_KEYDOWN, VK_UP, 1);
    // Up moves the note by one semitone, from 60 to 61, and Down brings it back.
    EXPECT_EQ(note->GetA(), 61);
    m_score->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(note->GetA(), 60);
}

// Sends the same kind of hint twice, first with the view itself as sender, then with no sender.
// Only the second may change the rows.
TEST_F(ScoreWindow, TheViewIgnoresItsOwnHints)
{
    CTrack* track = Row(0)->GetTrack();
    const size_t rows = m_score->GetRowSet()->GetDisplayedRows().size();
    // The flag is set directly on the track, without a hint, so the view's rows are out of date
    // until it accepts one.
    track->SetSelected(false);
    m_score->OnUpdate(m_score, MakeHint(KIVHINT_TRACK_SELECTED), nullptr);
    m_score->OnUpdate(m_score, MakeHint(KIVHINT_BARS), nullptr);
    EXPECT_EQ(m_score->GetRowSet()->GetDisplayedRows().size(), rows);
    // With a null sender the view is not the source of the hint, so it rebuilds its rows and the
    // hidden track's row drops out.
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED));
    EXPECT_EQ(m_score->GetRowSet()->GetDisplayedRows().size(), rows - 1);
}

// A dialog handler is queued only to count: if the refusal came after the dialog instead of before
// it, the count would be 1.
TEST_F(ScoreWindow, ATimeSignaturePastBar999IsRefusedWithoutADialog)
{
    int dialogs = 0;
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        ++dialogs;
        return INT_PTR(IDCANCEL);
    });
    // The answer has to be queued before the call, because a message box is modal and the call
    // cannot return until it is answered.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    m_score->InsertTimeSignature(CKivView::BarStartTick(CKivView::kLastBar), 3, 4);
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, kiv::LoadResString(IDS_BAR_LIMIT));
}

// The dialog is run twice with the same input, first cancelled and then accepted, and the song's
// bytes show that the cancelled run left no trace.
TEST_F(ScoreWindow, ATimeSignatureIsSetThroughItsDialogAsOneUndoStep)
{
    const int tick = CKivView::BarStartTick(4);
    bool keysOff = false;
    int shown = 0;
    auto answer = [&](INT_PTR result, int numerator) {
        // The handler runs after this lambda has returned, so its parameters are captured by
        // value. The test's own locals outlive the handler and are captured by reference.
        CModalRunner::Get().QueueDialog([&, result, numerator](CDialog& d) {
            auto& dialog = dynamic_cast<CDlgTimeSignature&>(d);
            // Numerator and denominator are packed into one number for a single comparison: 3/4
            // gives 304, 6/8 gives 608.
            shown = dialog.m_nNumerator * 100 + dialog.m_nDenominator;
            // Read while the dialog is open; the document has to refuse keys for just that time
            // and accept them again after the call.
            keysOff = !m_doc->IsAcceptingKeys();
            dialog.m_nNumerator = numerator;
            dialog.m_nDenominator = 8;
            return result;
        });
    };
    const std::vector<BYTE> before = SongBytes();
    // The handler writes 6/8 into the dialog even when it cancels, so the unchanged bytes prove
    // that the values are dropped.
    answer(IDCANCEL, 6);
    m_score->InsertTimeSignature(tick, 3, 4);
    EXPECT_EQ(shown, 304);
    EXPECT_TRUE(keysOff);
    EXPECT_TRUE(m_doc->IsAcceptingKeys());
    EXPECT_EQ(SongBytes(), before);

    answer(IDOK, 6);
    m_score->InsertTimeSignature(tick, 3, 4);
    EXPECT_TRUE(m_doc->IsAcceptingKeys());
    int numerator = 0, denominator = 0;
    CBeatMap::GetGlobal()->GetBeatAt(tick, numerator, denominator);
    EXPECT_EQ(numerator * 100 + denominator, 608);
    // A single undo has to take back the whole change, down to the 4/4 (404) that was in force at
    // this bar before.
    m_doc->OnEditUndo();
    CBeatMap::GetGlobal()->GetBeatAt(tick, numerator, denominator);
    EXPECT_EQ(numerator * 100 + denominator, 404);
}

// Starts from a minor key and changes only the number of accidentals through the dialog, to see
// that the minor flag is carried into the dialog and back out.
TEST_F(ScoreWindow, AKeySignatureIsSetThroughItsDialogAsOneUndoStepAndAMinorKeyStaysMinor)
{
    const int tick = CKivView::BarStartTick(2);
    {
        // The C minor is set before the bytes are stored, so it belongs to the state that the undo
        // must restore.
        CSongLock lock = m_doc->GetSong()->Lock();
        GetKeySigMap().SetKeySig(tick, -3, true);  // C minor
        m_doc->GetSong()->UpdateEnd(false);
    }
    CTrack* track = nullptr;
    // The loop does not stop at the first match, so the last staff row's track is taken.
    for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetDisplayedRows())
        if (dynamic_cast<CStaveNotationTrack*>(row))
            track = row->GetTrack();
    ASSERT_NE(track, nullptr);
    // 99 is no key signature, since those run from -7 to 7, so a dialog that did not open cannot
    // pass the check for -3.
    int shown = 99;
    bool shownMinor = false;
    bool keysOff = false;
    auto answer = [&](INT_PTR result, int radio) {
        CModalRunner::Get().QueueDialog([&, result, radio](CDialog& d) {
            auto& dialog = dynamic_cast<CDlgKey&>(d);
            shown = dialog.GetKey();
            shownMinor = dialog.IsMinor();
            keysOff = !m_doc->IsAcceptingKeys();
            // Only the accepting run clicks a key. The click lands 6 pixels from the button's left
            // edge, at half its height.
            if (result == IDOK) {
                CWnd* button = d.GetDlgItem(int(radio));
                kiv::test::Click(button, QPoint(6, button->GetWidget()->height() / 2));
            }
            return result;
        });
    };
    const std::vector<BYTE> before = SongBytes();
    answer(IDCANCEL, CDlgKey::IDC_KEY_FIRST + 2);
    m_score->InsertKeySignature(track, tick, -3);
    EXPECT_EQ(shown, -3);
    EXPECT_TRUE(shownMinor);
    EXPECT_TRUE(keysOff);
    EXPECT_TRUE(m_doc->IsAcceptingKeys());
    EXPECT_EQ(SongBytes(), before);

    answer(IDOK, CDlgKey::IDC_KEY_FIRST + 2);  // two sharps: B minor
    m_score->InsertKeySignature(track, tick, -3);
    const CKeySigEvent* key = CKeySigTrack::GetEventAt(tick);
    ASSERT_NE(key, nullptr);
    // The clicked button is the first key's id plus 2, which stands for key 2. The dialog was not
    // told minor or major, so the flag can only come from the signature it was opened with.
    EXPECT_EQ(key->GetKey(), 2);
    EXPECT_TRUE(key->IsMinor());
    EXPECT_TRUE(m_doc->IsModified());
    // One undo brings back both the -3 and the minor flag, as the equal bytes show.
    m_doc->OnEditUndo();
    EXPECT_EQ(GetKeySigMap().GetKeyAt(tick), -3);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(ScoreWindow, TheFoldedLayoutKeepsItsHorizontalBarOffAfterAResize)
{
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    EXPECT_EQ(m_score->GetLayoutMode(), CKivView::LAYOUT_FOLDED);
    ASSERT_FALSE(m_score->GetSystems().empty());
    CScrollBar* bar = m_splitForm->GetScrollBar();
    EXPECT_FALSE(bar->IsWindowEnabled());
    // The resize makes the window 200 pixels narrower, and the events are processed so that the
    // view has seen its new size before the checks. A size change is where the bar could wrongly
    // be turned on again.
    m_frame->MoveWindow(0, 0, kWidth - 200, kHeight + 40);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->IsWindowEnabled());
    // The systems follow the narrower window.
    const SScoreSystem first = m_score->GetSystems().front();
    // A system has at most the client width less the header strip to fill.
    EXPECT_LE(first.width, m_score->GetClientRectCached().Width() - CNotationView::kHeaderWidth);

    // Going back to the linear layout empties the list of systems and gives the bar back.
    m_score->SetLayoutMode(CKivView::LAYOUT_LINEAR);
    EXPECT_TRUE(m_score->GetSystems().empty());
    EXPECT_TRUE(bar->IsWindowEnabled());
}

// Looks at three pixels on the top staff line of each system in view: midway it is black, just
// past the last bar and at the window's edge it is white.
TEST_F(ScoreWindow, AFoldedSystemsStaffLinesEndAtItsLastBarLine)
{
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    ASSERT_GE(m_score->GetSystems().size(), 2u);
    Repaint();
    auto* row = dynamic_cast<CNotationTrack*>(Row(0));
    ASSERT_NE(row, nullptr);
    // The staff's height within the linear layout serves as an offset here; adding a system's
    // folded start gives the line's y in that system.
    const int topLine = row->GetStaffOrigin(0).y;
    const CRect client = m_score->GetClientRectCached();
    const int width = client.Width();
    for (size_t s = 0; s < m_score->GetSystems().size(); ++s) {
        const SScoreSystem& system = m_score->GetSystems()[s];
        const CPoint start = m_score->TickToFoldedPoint(CKivView::BarStartTick(system.firstBar));
        const int y = start.y + topLine;
        // A system below the window has no pixels to read, and the ones after it are lower still.
        if (y >= client.bottom)
            break;
        // The last tick of the system is one before the start of the bar after it. With lastBar 3
        // and bars of 1920 ticks that is 7680 - 1 = 7679.
        const int end = m_score->TickToFoldedPoint(CKivView::BarStartTick(system.lastBar + 1) - 1).x;
        // Without free room to the right the white pixels could not be told from a line that runs
        // on, and the read would fall outside the window.
        ASSERT_LT(end + 2, width) << "room right of the system " << s;
        EXPECT_EQ(ClientPixel(m_score, (start.x + end) / 2, y), 0u) << s;
        EXPECT_EQ(ClientPixel(m_score, end + 2, y), 0xFFFFFFu) << s;
        EXPECT_EQ(ClientPixel(m_score, width - 1, y), 0xFFFFFFu) << s;
    }
}

// In the folded layout a row answers for its place in the linear layout: the tone band of a bar of
// the second system names that bar.
TEST_F(ScoreWindow, FoldedToolTipsAskTheRowAtItsLinearPlace)
{
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    ASSERT_GE(m_score->GetSystems().size(), 2u);
    auto* row = dynamic_cast<CNotationTrack*>(Row(0));
    ASSERT_NE(row, nullptr);
    CRect band;
    {
        // The band's rectangle needs a canvas, which lives only for this one call.
        CClientDC dc(m_score);
        band = row->GetToneBandRect(*m_score->MakeCanvas(&dc));
    }
    // The second bar of the second system is used, so an answer for the first system, or for the
    // start of a system, would name another bar.
    const int tick = CKivView::BarStartTick(m_score->GetSystems()[1].firstBar + 1);
    CPoint folded = m_score->TickToFoldedPoint(tick);
    // Two pixels to the right to be inside the bar, and down to the middle of the tone band.
    folded.Offset(2, (band.top + band.bottom) / 2);
    CString text;
    ASSERT_TRUE(m_score->GetToolTipText(0, folded.x, folded.y, text));
    // The text ends with the bar's start as measure, beat and tick, built here from the linear
    // tick and not from the folded point.
    EXPECT_EQ(text, CString("设置音色 ") + CMBT(&Song(), tick).Format());
}

// The song's three positions and the caret's tick are set to separate nonzero values first, so a
// reset that missed one of them would show.
TEST_F(ScoreWindow, SwitchingTheLayoutPutsTheCaretAndThePositionsAtTheStart)
{
    Song().SetPosition(CSong::POS_CURRENT, 3840);
    Song().SetPosition(CSong::POS_RANGE_START, 1920);
    Song().SetPosition(CSong::POS_RANGE_END, 5760);
    m_score->SetCaretTick(3840);
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), 0);
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), 0);
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_END), 0);
    EXPECT_EQ(m_score->GetCaretTick(), 0);
    // Tick 0 stands right after the header strip, so that is where the caret has to be drawn.
    EXPECT_EQ(m_score->GetCaret()->GetTop().x, m_score->GetHeaderWidth());
}

// One click has to change three things together: the current row, the song's active track and the
// caret's height.
TEST_F(ScoreWindow, APressOnARowMakesItCurrentAndTheCaretMarksIt)
{
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    CAbstractScoreTrack* second = Row(1);
    const CRect rect = second->GetRect();
    // The row's rectangle is in layout coordinates and a click needs client ones, so the point is
    // converted. It aims at half the row's height.
    const CPoint client = m_score->LayoutToClient(CPoint(400, rect.top + rect.Height() / 2));
    Click(m_score, QPoint(client.x, client.y));
    EXPECT_EQ(m_score->GetRowSet()->GetCurrentRow(), second);
    EXPECT_EQ(Song().GetActiveTrack(), second->GetTrack());
    const CCaret* caret = m_score->GetCaret();
    EXPECT_EQ(caret->GetTop().y, rect.top);
    // The caret spans the row from its top to one pixel past its bottom.
    EXPECT_EQ(caret->GetBottom().y, rect.bottom + 1);
}

// Closing the window writes the zoom and opening it reads the zoom, so each close and open pair is
// one trip through the profile.
TEST_F(ScoreWindow, TheZoomPairIsKeptInTheProfile)
{
    Zoom(ID_ZOOM_HORZ_IN);
    Zoom(ID_ZOOM_VERT_OUT);
    const CSize zoom = m_score->GetZoom();
    // From the defaults of 30 across and 80 down, one step in gives 40 and one step out gives 60.
    // Both differ from the defaults, so a pair that was not stored would be noticed.
    ASSERT_EQ(zoom, CSize(40, 60));
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(m_score->GetZoom(), zoom);

    // Shift and Control held while the view opens: the defaults, and closing stores them.
    CloseWindow();
    // 0x8000 is the bit that marks a key as held. The hook is taken away right after the window
    // has opened, so that later key queries see the real state.
    SetKeyStateHook([](int key) { return SHORT(key == VK_SHIFT || key == VK_CONTROL ? 0x8000 : 0); });
    OpenWindow();
    SetKeyStateHook(nullptr);
    EXPECT_EQ(m_score->GetZoom(), CSize(30, 80));
}

// A pair out of the view's ranges is held within them; a record of another size is ignored.
TEST_F(ScoreWindow, AStoredZoomPairIsKeptWithinTheRanges)
{
    // A record is two 32-bit integers, low byte first, width then height. So 5 and 200 become 10
    // and 120; 0xF6 0xFF 0xFF 0xFF is -10 and becomes 10, with 0 raised to 40; 90 becomes 80 while
    // 60 stays. The last record has seven bytes, so the defaults 30 and 80 apply.
    struct Case {
        std::vector<BYTE> bytes;
        CSize zoom;
    } cases[] = {
        {{5, 0, 0, 0, 200, 0, 0, 0}, {10, 120}},
        {{0xF6, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, {10, 40}},
        {{90, 0, 0, 0, 60, 0, 0, 0}, {80, 60}},
        {{50, 0, 0, 0, 60, 0, 0}, {30, 80}},
    };
    for (const Case& c : cases) {
        // The window is closed before the record is written, because closing stores the current
        // zoom and would overwrite it.
        CloseWindow();
        m_app->WriteProfileBinary(CNotationView::kSettingsSection, CNotationView::kSettingsEntry, c.bytes.data(),
                                  UINT(c.bytes.size()));
        OpenWindow();
        EXPECT_EQ(m_score->GetZoom(), c.zoom);
    }
}

// Makes the view from its class name alone and paints it in a small window of its own, apart from
// the score window.
TEST_F(ScoreWindow, TheTitleViewMadeByItsNameDrawsItsNameAndAGreenFrame)
{
    ASSERT_EQ(CRuntimeClass::FromName("CTitleView"), RUNTIME_CLASS(CTitleView));
    CView* view = CreateViewOfClass(CRuntimeClass::FromName("CTitleView"));
    ASSERT_NE(view, nullptr);
    // No template or frame makes this view, so the test joins it to the document and sends the
    // initial update itself.
    m_doc->AddView(view);
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 80), &m_host, 7));
    view->SendMessage(WM_INITIALUPDATE);
    view->Invalidate(TRUE);
    // Paints at once, so that the pixels can be read on the next lines.
    view->UpdateWindow();
    CRect client;
    view->GetClientRect(&client);
    const QRgb green = 0x00FF00;
    EXPECT_EQ(ClientPixel(view, 0, client.Height() / 2), green);
    EXPECT_EQ(ClientPixel(view, client.Width() - 1, client.Height() - 1), green);
    bool ink = false;
    // Starts at 1 to keep the frame out of the search: qGray of pure green is 255 * 16 / 32 = 127,
    // which is under 128 and would count as ink.
    for (int x = 1; x < 60 && !ink; ++x)
        for (int y = 1; y < 14 && !ink; ++y)
            ink = qGray(ClientPixel(view, x, y)) < 128;
    EXPECT_TRUE(ink) << "its class name at the top left";
    view->DestroyWindow();
}

// ---- The staff rows' symbols ----

class ScoreStaves : public ScoreWindow {
protected:
    // Null if the row is not a stave row, so tests that depend on a certain row check it first.
    CStaveNotationTrack* Staff(int index) { return dynamic_cast<CStaveNotationTrack*>(Row(index)); }
    CMidiTrack* TrackOf(int index) { return dynamic_cast<CMidiTrack*>(Row(index)->GetTrack()); }
    // A note put into the track behind the view's back: no hint yet.
    CMidiEvent* Note(CMidiTrack* track, int tick, int key, int length = 480)
    {
        // The lock is held from before the event is built until the song's end is updated. The
        // returned pointer stays usable as the key for finding the note's symbol.
        CSongLock lock = Song().Lock();
        auto* note = new CMidiEvent(0, track->GetChannel(), tick, MEK_NOTE, key, 100, 0, length);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(Song().InsertTrackEvent(track, note));
        Song().UpdateEnd(false);
        return note;
    }
    // Asking is not passive: a search in a measure that is not yet interpreted has it interpreted
    // first. To show that a hint did the work, the measure must have been interpreted before the
    // note was added.
    bool Shows(int row, const CMidiEvent* event) { return Staff(row)->FindItemOfEvent(event) != nullptr; }
};

// Adds notes silently to measures that are already interpreted, then sends hints of growing reach
// and checks after each which notes have gained a symbol.
TEST_F(ScoreStaves, ATickRangeHintRebuildsTheNamedRowsOverItsRangeOnly)
{
    ASSERT_GE(m_score->GetRowSet()->GetNotationRows().size(), 2u);
    ASSERT_NE(Staff(0), nullptr);
    ASSERT_NE(Staff(1), nullptr);
    // Bar indices count from 0, so index 2 is bar 3 and index 5 is bar 6.
    const int bar3 = CKivView::BarStartTick(2), bar6 = CKivView::BarStartTick(5);
    // Eight bars, both staves interpreted before the notes come, as when the whole song was shown.
    Note(TrackOf(0), CKivView::BarStartTick(7), 60);
    // From here on the measures count as done, so a later note shows up only if a hint has its
    // measure rebuilt.
    for (int row : {0, 1})
        Staff(row)->EnsureInterpreted({0, Song().GetSongEnd() - 1});
    CMidiEvent* a3 = Note(TrackOf(0), bar3, 64);
    CMidiEvent* a6 = Note(TrackOf(0), bar6, 65);
    CMidiEvent* b3 = Note(TrackOf(1), bar3, 67);
    const int idA = TrackOf(0)->GetId();

    // Another class of hint object, or none, changes nothing.
    CUpdateHintResizeScoreHeight wrong(0, 0);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, idA), &wrong);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, idA), nullptr);
    EXPECT_FALSE(Shows(0, a3));

    // The range is just a few ticks at the start of bar 3 and names only the first track. The note
    // in bar 6 and the one on the second staff must therefore stay without symbols.
    CUpdateHintTickRange range(idA, {bar3, bar3 + 10});
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, idA), &range);
    EXPECT_TRUE(Shows(0, a3));
    EXPECT_FALSE(Shows(0, a6));  // outside the range's measure
    EXPECT_FALSE(Shows(1, b3));  // another track

    // Bars and key signatures rebuild every row over the whole song.
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    EXPECT_TRUE(Shows(0, a6));
    EXPECT_TRUE(Shows(1, b3));
    // The bars hint has already shown the earlier notes, so a new one is needed to prove that the
    // key signature hint rebuilds too.
    CMidiEvent* b6 = Note(TrackOf(1), bar6, 69);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_KEY_SIGNATURE, KIVHINT_ALL_TRACKS), nullptr);
    EXPECT_TRUE(Shows(1, b6));
}

// The staff keeps pointers to the pressed and the hovered symbol. A rebuild deletes symbols, so a
// pointer into the rebuilt range must be cleared while one outside it must stay.
TEST_F(ScoreStaves, ARebuildForgetsThePressedAndHoverSymbolsItDeletes)
{
    const int bar2 = CKivView::BarStartTick(1), bar5 = CKivView::BarStartTick(4);
    CMidiEvent* kept = Note(TrackOf(0), bar2, 64);
    CMidiEvent* rebuilt = Note(TrackOf(0), bar5, 64, 2 * 1920);  // tied from bar 5 into bar 6
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    CStaveNotationTrack* staff = Staff(0);
    staff->SetPressedItem(staff->FindItemOfEvent(rebuilt));
    staff->SetHoverItem(staff->FindItemOfEvent(kept));
    // A change in bar 6 takes the tie's first piece in bar 5 with it.
    const std::pair<int, int> range = staff->Reinterpret({CKivView::BarStartTick(5) + 100, CKivView::BarStartTick(5) + 100});
    // The request lay in bar 6 only. The start is moved back to bar 5, where the tied note begins,
    // and the end is the last tick of bar 6.
    EXPECT_EQ(range.first, bar5);
    EXPECT_EQ(range.second, CKivView::BarStartTick(6) - 1);
    EXPECT_EQ(staff->GetPressedItem(), nullptr);
    EXPECT_EQ(staff->GetHoverItem(), staff->FindItemOfEvent(kept));
}

// Two bands with opposite aims: a tall one that must take notes far above and below the staff, and
// a tiny one that must take one note out of a chord.
TEST_F(ScoreStaves, ARubberBandOverTheStaffHeightTakesEveryPitchAndOneHeadTakesOneNote)
{
    const int bar2 = CKivView::BarStartTick(1);
    CMidiEvent* high = Note(TrackOf(0), bar2, 96);  // four ledger lines above
    CMidiEvent* low = Note(TrackOf(0), bar2 + 480, 36);
    CMidiEvent* chord[3] = {Note(TrackOf(0), bar2 + 960, 60), Note(TrackOf(0), bar2 + 960, 64), Note(TrackOf(0), bar2 + 960, 67)};
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    CStaveNotationTrack* staff = Staff(0);
    Song().SetPosition(CSong::POS_RANGE_START, 0);
    Song().SetPosition(CSong::POS_RANGE_END, CKivView::BarStartTick(3));
    RecordingScoreCanvas canvas;
    const CRect row = staff->GetRect();
    // The band runs from 20 pixels before bar 2 to tick 700 in it. The low note at 480 is inside,
    // the chord at 960 is outside.
    const int x0 = staff->TickToRowX(nullptr, bar2) - 20, x1 = staff->TickToRowX(nullptr, bar2 + 700);
    staff->RubberBandSelect(canvas, CRect(x0, row.top, x1, row.bottom), *staff->GetItemArray());
    EXPECT_TRUE(high->IsSelected());
    EXPECT_TRUE(low->IsSelected());
    EXPECT_FALSE(chord[0]->IsSelected());

    // The first band's notes are deselected, so the second band starts from nothing selected.
    m_doc->ClearSelection(FALSE);
    auto* e4 = dynamic_cast<COneNoteItem*>(staff->FindItemOfEvent(chord[1]));
    ASSERT_NE(e4, nullptr);
    // Exactly E4's head: the heads of a third touch, so the band meets neither neighbour.
    const CRect head(e4->GetHeadRect());
    staff->RubberBandSelect(canvas, head, *staff->GetItemArray());
    EXPECT_FALSE(chord[0]->IsSelected());
    EXPECT_TRUE(chord[1]->IsSelected());
    EXPECT_FALSE(chord[2]->IsSelected());
}

// A long song's score interprets what the window shows, and what a reader asks for, when it is
// shown or asked for: the measures far off hold no symbols until then.
TEST_F(ScoreStaves, ALongSongIsInterpretedWhereItIsShownOrAskedFor)
{
    // Far more bars than the window can show, so that most of the song lies outside the first
    // paint.
    constexpr int kBars = 300;
    std::vector<CMidiEvent*> notes;
    // One note for each bar, on the second beat and two beats long, so that it ends inside its bar
    // (480 + 960 = 1440 of 1920). The pitches run through twelve semitones: bar index 200 gives 60
    // + 8 = 68.
    for (int bar = 0; bar < kBars; ++bar)
        notes.push_back(Note(TrackOf(0), CKivView::BarStartTick(bar) + 480, 60 + bar % 12, 960));
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    CStaveNotationTrack* staff = Staff(0);
    // A reference to the staff's live container, so later lookups see what has been interpreted in
    // the meantime.
    const CScoreItemArray& items = *staff->GetItemArray();
    const int shownLast = m_score->GetVisibleTickRange().to;
    // If the window showed much more of the song, the next checks would prove nothing.
    ASSERT_LT(shownLast, CKivView::BarStartTick(40));
    ASSERT_FALSE(items.empty());
    // Allows one measure beyond the last one shown: if that has index 10, no symbol may stand
    // later than the start of index 12.
    EXPECT_LE(std::prev(items.end())->first, CKivView::BarStartTick(GetMeasureAt(shownLast).index + 2));
    EXPECT_TRUE(Shows(0, notes.front()));

    // A reader asks for a far measure: only it and its neighbours are interpreted.
    EXPECT_TRUE(Shows(0, notes[200]));
    // Equal lower bounds mean that no symbol lies between bar indices 100 and 199. Index 199
    // itself is left out, as a neighbour of the measure asked for.
    EXPECT_EQ(items.lower_bound(CKivView::BarStartTick(100)), items.lower_bound(CKivView::BarStartTick(199)));

    // Scrolled to the song's end, the last measures show their notes.
    m_score->ScrollToPosition(CPoint(m_score->TickToX(CKivView::BarStartTick(kBars - 2)), 0));
    Repaint();
    const STickRange shown = m_score->GetVisibleTickRange();
    // Makes sure that the start of the last bar is really in view after the scroll.
    ASSERT_LE(shown.from, CKivView::BarStartTick(kBars - 1));
    ASSERT_GT(shown.to, CKivView::BarStartTick(kBars - 1));
    // The container is read directly and not through Shows, which would have the measure
    // interpreted on demand. So the symbol can only come from the painting.
    const auto last = items.lower_bound(CKivView::BarStartTick(kBars - 1) + 480);
    ASSERT_NE(last, items.end());
    EXPECT_EQ(last->second->GetEvent(), notes.back());
}

// Checks that a selection made through the document reaches the score and has the note painted
// again in the selection colour.
TEST_F(ScoreStaves, ASelectionMadeElsewhereTurnsTheNoteRed)
{
    CMidiEvent* note = Note(TrackOf(0), CKivView::BarStartTick(1), 72, 1920);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    auto* head = dynamic_cast<COneNoteItem*>(Staff(0)->FindItemOfEvent(note));
    ASSERT_NE(head, nullptr);
    CRect box(head->GetHeadRect());
    // The head's rectangle is in layout coordinates; taking off the scroll position gives client
    // pixels.
    box.OffsetRect(-m_score->GetScrollPosition());
    auto redAtHead = [&] {
        // One pure red pixel within the head's box is enough. The mask drops the alpha byte before
        // the comparison.
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                if ((ClientPixel(m_score, x, y) & 0xFFFFFF) == 0xFF0000)
                    return true;
        return false;
    };
    EXPECT_FALSE(redAtHead());
    // Another window selects the note: the score hears of it through the selection hint only.
    CEventList one(true);
    one.Add(note);
    m_doc->SelectEvents(one, 1, nullptr, FALSE);
    // UpdateWindow paints only what has been invalidated, so the red appears only if the hint made
    // the view invalidate the note's place.
    m_score->UpdateWindow();
    EXPECT_TRUE(redAtHead());
}

// A baritone part in treble clef: its heads show whole under the staff, the next row begins
// below them, and a lower note written later pushes the rows below further down.
TEST_F(ScoreStaves, ALowPartShowsItsHeadsAndTheRowsBelowMakeRoom)
{
    const int bar2 = CKivView::BarStartTick(1);
    CMidiEvent* a2 = Note(TrackOf(0), bar2, 45);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    // Ink where the head stands (the window's font draws a glyph whose strokes cross the head's
    // box).
    auto inked = [&](const CMidiEvent* note) {
        // The symbol is looked up anew on each call, because a rebuild replaces symbols and an
        // older pointer could be stale.
        auto* head = dynamic_cast<COneNoteItem*>(Staff(0)->FindItemOfEvent(note));
        if (!head)
            return false;
        CRect box(head->GetHeadRect());
        box.OffsetRect(-m_score->GetScrollPosition());
        int dark = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                dark += qGray(ClientPixel(m_score, x, y)) < 128;
        // A few dark pixels are asked for, so that a single stray one does not pass for a head.
        return dark >= 5;
    };
    auto below = [&](const CMidiEvent* note) {
        auto* head = dynamic_cast<COneNoteItem*>(Staff(0)->FindItemOfEvent(note));
        // The head must end within its own row, and the next row must not begin before this one
        // ends.
        return head && head->GetHeadRect().bottom <= Staff(0)->GetRect().bottom && Row(1)->GetRect().top >= Staff(0)->GetRect().bottom;
    };
    EXPECT_TRUE(inked(a2)) << "A2's head";
    EXPECT_TRUE(below(a2));

    // B flat 1 written through the document: the row grows, the next one moves down.
    const int nextTop = Row(1)->GetRect().top;
    // Key 34 is eleven semitones under the A2 at 45, so it needs more room below the staff.
    auto* low = new CMidiEvent(0, TrackOf(0)->GetChannel(), bar2 + 480, MEK_NOTE, 34, 100, 0, 480);
    CEventList list;
    list.Add(low);
    // The note goes in through the document, and the test sends no hint of its own: the new layout
    // has to follow from this call.
    ASSERT_TRUE(m_doc->AddNotes(list, *TrackOf(0)));
    Repaint();
    EXPECT_GT(Row(1)->GetRect().top, nextTop);
    EXPECT_TRUE(inked(low)) << "B flat 1's head";
    EXPECT_TRUE(below(low));
}

// A key signature of seven sharps in 12/8 widens the header strip to hold clef, key and time
// signature side by side; the bars start after it. Back in C major in 4/4 it narrows again.
TEST_F(ScoreStaves, TheHeaderStripWidensForTheWidestSignatureOfTheSong)
{
    // Works out the width on its own: the widest need of the staff rows, but at least the plain
    // header width.
    auto expected = [&] {
        CClientDC dc(m_score);
        const std::unique_ptr<CDCScoreCanvas> canvas = m_score->MakeCanvas(&dc);
        int width = CNotationView::kHeaderWidth;
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetNotationRows())
            if (auto* staff = dynamic_cast<CNotationTrack*>(row))
                width = std::max(width, staff->GetHeaderNeed(*canvas));
        return width;
    };
    const int plain = m_score->GetHeaderWidth();
    EXPECT_EQ(plain, expected());
    // The key stands in bar 21 and the time signature in bar 31, so the strip has to fit
    // signatures from anywhere in the song.
    g_keySigMap.SetKeySig(CKivView::BarStartTick(20), 7, false);
    InsertSignature(CKivView::BarStartTick(30), 12, 8);
    // The key map was changed directly, so the test sends the hint that tells the view about it.
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_KEY_SIGNATURE, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    const int wide = m_score->GetHeaderWidth();
    EXPECT_EQ(wide, expected());
    EXPECT_GT(wide, plain);
    EXPECT_EQ(m_score->GetOrigin().x + m_score->GetFirstBarLeftMargin(), wide) << "bar 1 starts at the header's edge";
    g_keySigMap.RemoveAt(CKivView::BarStartTick(20));
    // A 4/4 is put over the 12/8 at the same bar, which brings the need back to what it was at the
    // start.
    InsertSignature(CKivView::BarStartTick(30), 4, 4);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_KEY_SIGNATURE, KIVHINT_ALL_TRACKS), nullptr);
    // There is no repaint before this check, so the width has to follow the hint itself.
    EXPECT_EQ(m_score->GetHeaderWidth(), plain);
}

// Showing and laying out a song must only read it. The song's stored form is compared before and
// after the whole round.
TEST_F(ScoreStaves, EveryRealSongIsShownInBothLayoutsWithoutAChangeToItsBytes)
{
    namespace fs = std::filesystem;
    int songs = 0;
    for (const auto& file : fs::directory_iterator(fs::path(kiv::test::TestDataPath()) / "midi" / "songs")) {
        SCOPED_TRACE(file.path().filename().string());
        // The window is closed before the document loads the next song and opened again on the new
        // one, so its rows are made from the new song's tracks.
        CloseWindow();
        ASSERT_TRUE(m_doc->OnOpenDocument(file.path().string().c_str()));
        // Taken before the window opens, so a change made by opening the view would be caught as
        // well.
        const std::vector<BYTE> before = StoreSongFile(Song());
        OpenWindow();
        ++songs;
        // The linear layout comes last, so the full pass over the rows below runs in that layout.
        for (int mode : {CKivView::LAYOUT_FOLDED, CKivView::LAYOUT_LINEAR}) {
            m_score->SetLayoutMode(mode);
            Repaint();
        }
        // Every symbol interpreted and laid out, as a print job of the whole song has them.
        RecordingScoreCanvas canvas;
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetNotationRows())
            if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row); staff && staff->GetItemArray()) {
                // Painting interprets only what the window needs, so the rest of the song has to
                // be asked for here.
                staff->EnsureInterpreted({0, Song().GetSongEnd() - 1});
                // Marked stale first, because LayoutIfChanged might otherwise keep the layout that
                // was made for the window's canvas.
                staff->GetItemArray()->SetLayoutStale();
                staff->GetItemArray()->LayoutIfChanged(canvas, 0);
                staff->GetItemArray()->Draw(canvas, {0, Song().GetSongEnd()});
            }
        EXPECT_EQ(StoreSongFile(Song()), before);
    }
    // An empty folder would run no checks at all and pass, so a least number of songs is required.
    EXPECT_GE(songs, 8);
}

}  // namespace
}  // namespace kiv::test
