// The score window as the program makes it, offscreen: the window's bars drive the score, the
// zoom buttons keep their limits, keys and presses reach the rows or the selection, the view
// ignores its own hints, time signatures go through the dialog service, the folded layout keeps
// its horizontal bar off, and the zoom pair lives in the profile.
#include "CDlgTimeSignature.h"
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
#include "EEditTool.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "LaneFixture.h"
#include "ScoreWindowFixture.h"
#include "WindowTestSupport.h"

#include <QApplication>

namespace kiv::test {
namespace {

// The staves alone: the tempo lane that a new document shows is hidden.
class ScoreWindow : public ScoreWindowFixture {
protected:
    void ChooseTracks() override
    {
        ScoreWindowFixture::ChooseTracks();
        Song().FindTrack(STI_TEMPO)->SetSelected(false);
    }
};

TEST_F(ScoreWindow, TheScoreShowsARowForEveryShownTrack)
{
    int shown = 0;
    for (CTrack* track : Song().GetTrackList())
        shown += track->IsSelected() && (track->GetKind() == TK_MIDI || track->GetKind() == TK_TAB_STRING) ? 1 : 0;
    EXPECT_EQ(int(m_score->GetRowSet()->GetNotationRows().size()), shown);
    EXPECT_TRUE(m_score->GetRowSet()->GetConductorRows().empty());  // the tempo lane is hidden
    EXPECT_EQ(Row(0)->GetOrigin(), CPoint(m_score->GetOrigin().x, CNotationView::kRulerHeight + CScoreTrackSet::kGapBeforeStaves));
}

TEST_F(ScoreWindow, OneHorizontalBarDrivesTheScore)
{
    CScrollBar* bar = m_splitForm->GetScrollBar();
    ASSERT_EQ(m_score->GetScrollBarCtrl(SB_HORZ), bar);
    m_splitForm->SendMessage(WM_HSCROLL, SB_LINERIGHT, LPARAM(bar->m_hWnd));
    EXPECT_EQ(m_score->GetFirstVisibleBar(), 1);
    EXPECT_EQ(m_score->GetScrollPosition().x, m_score->GetBarScrollX(1));
    EXPECT_EQ(bar->GetScrollPos(), m_score->GetBarScrollX(1));
    // The rows now start from bar 2.
    EXPECT_EQ(m_score->GetRowFirstTick(Row(0)), CKivView::BarStartTick(1));
}

TEST_F(ScoreWindow, TheVerticalBarMovesTheRowsUnderAFixedRuler)
{
    Repaint();
    const CPoint inRuler(200, 12);
    const QRgb ruler = ClientPixel(m_score, inRuler.x, inRuler.y);
    // The first staff's top line, in a column right of the header.
    auto firstLine = [&] {
        for (int y = CNotationView::kRulerHeight; y < 400; ++y)
            if (ClientPixel(m_score, 300, y) == 0)
                return y;
        return -1;
    };
    const int before = firstLine();
    ASSERT_GT(before, 0);
    CScrollBar* bar = m_form->GetScrollBar();
    ASSERT_EQ(m_score->GetScrollBarCtrl(SB_VERT), bar);
    m_form->SendMessage(WM_VSCROLL, SB_LINEDOWN, LPARAM(bar->m_hWnd));
    const int moved = m_score->GetScrollPosition().y;
    ASSERT_GT(moved, 0);
    Repaint();
    EXPECT_EQ(ClientPixel(m_score, inRuler.x, inRuler.y), ruler);
    EXPECT_EQ(firstLine(), before - moved);
}

TEST_F(ScoreWindow, TheZoomButtonsStopAtTheLimitsAndWhilePlaying)
{
    struct Case {
        UINT in, out;
        int CSize::*axis;
        int low, high, step;
    } cases[] = {
        {ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, &CSize::cx, 10, 80, 10},
        {ID_ZOOM_VERT_IN, ID_ZOOM_VERT_OUT, &CSize::cy, 40, 120, 20},
    };
    for (const Case& c : cases) {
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
        Zoom(c.in);
        EXPECT_EQ(m_score->GetZoom().*c.axis, c.low + c.step);
        EXPECT_TRUE(Enabled(c.in) && Enabled(c.out));
    }
    ASSERT_TRUE(StartPlaying());
    m_score->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    for (UINT id : {ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, ID_ZOOM_VERT_IN, ID_ZOOM_VERT_OUT})
        EXPECT_FALSE(Enabled(id)) << id;
    const CSize zoom = m_score->GetZoom();
    Zoom(ID_ZOOM_HORZ_IN);
    EXPECT_EQ(m_score->GetZoom(), zoom);
    m_doc->GetPlayer()->Stop();
    m_score->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    for (UINT id : {ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, ID_ZOOM_VERT_IN, ID_ZOOM_VERT_OUT})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(ScoreWindow, ATallerZoomMakesTallerStaves)
{
    const int before = Row(0)->GetExtent().cy;
    const int counter = m_score->GetLayoutCounter();
    Zoom(ID_ZOOM_VERT_IN);
    EXPECT_GT(m_score->GetLayoutCounter(), counter);
    EXPECT_GT(Row(0)->GetExtent().cy, before);
}

TEST_F(ScoreWindow, UpWithTwoRowsSelectedTransposesTheSelection)
{
    CMidiTrack* first = dynamic_cast<CMidiTrack*>(Row(0)->GetTrack());
    auto* note = new CMidiEvent(0, first->GetChannel(), 480, MEK_NOTE, 60, 100, 0, 240);
    {
        CSongLock lock = Song().Lock();
        ASSERT_TRUE(Song().InsertTrackEvent(first, note));
        Song().UpdateEnd(false);
    }
    note->SetSelected(true);
    m_score->GetRowSet()->SetCurrentRow(Row(0));
    // One row, notes of one track: the key goes to the current row, which does nothing with it.
    m_score->SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(note->GetA(), 60);

    {
        CClientDC dc(m_score);
        auto canvas = m_score->MakeCanvas(&dc);
        m_score->GetRowSet()->BeginSelection(*canvas, nullptr, true);
    }
    ASSERT_GE(m_score->GetRowSet()->GetSelectedRows().size(), 2u);
    m_score->SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(note->GetA(), 61);
    m_score->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(note->GetA(), 60);
}

TEST_F(ScoreWindow, TheViewIgnoresItsOwnHints)
{
    CTrack* track = Row(0)->GetTrack();
    const size_t rows = m_score->GetRowSet()->GetDisplayedRows().size();
    track->SetSelected(false);
    m_score->OnUpdate(m_score, MakeHint(KIVHINT_TRACK_SELECTED), nullptr);
    m_score->OnUpdate(m_score, MakeHint(KIVHINT_BARS), nullptr);
    EXPECT_EQ(m_score->GetRowSet()->GetDisplayedRows().size(), rows);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED));
    EXPECT_EQ(m_score->GetRowSet()->GetDisplayedRows().size(), rows - 1);
}

TEST_F(ScoreWindow, ATimeSignaturePastBar999IsRefusedWithoutADialog)
{
    int dialogs = 0;
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        ++dialogs;
        return INT_PTR(IDCANCEL);
    });
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    m_score->InsertTimeSignature(CKivView::BarStartTick(CKivView::kLastBar), 3, 4);
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, kiv::LoadResString(IDS_BAR_LIMIT));
}

TEST_F(ScoreWindow, ATimeSignatureIsSetThroughItsDialogAsOneUndoStep)
{
    const int tick = CKivView::BarStartTick(4);
    bool keysOff = false;
    int shown = 0;
    auto answer = [&](INT_PTR result, int numerator) {
        CModalRunner::Get().QueueDialog([&, result, numerator](CDialog& d) {
            auto& dialog = dynamic_cast<CDlgTimeSignature&>(d);
            shown = dialog.m_nNumerator * 100 + dialog.m_nDenominator;
            keysOff = !m_doc->IsAcceptingKeys();
            dialog.m_nNumerator = numerator;
            dialog.m_nDenominator = 8;
            return result;
        });
    };
    const std::vector<BYTE> before = SongBytes();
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
    m_doc->OnEditUndo();
    CBeatMap::GetGlobal()->GetBeatAt(tick, numerator, denominator);
    EXPECT_EQ(numerator * 100 + denominator, 404);
}

TEST_F(ScoreWindow, TheFoldedLayoutKeepsItsHorizontalBarOffAfterAResize)
{
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    EXPECT_EQ(m_score->GetLayoutMode(), CKivView::LAYOUT_FOLDED);
    ASSERT_FALSE(m_score->GetSystems().empty());
    CScrollBar* bar = m_splitForm->GetScrollBar();
    EXPECT_FALSE(bar->IsWindowEnabled());
    m_frame->MoveWindow(0, 0, kWidth - 200, kHeight + 40);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->IsWindowEnabled());
    // The systems follow the narrower window.
    const SScoreSystem first = m_score->GetSystems().front();
    EXPECT_LE(first.width, m_score->GetClientRectCached().Width() - CNotationView::kHeaderWidth);

    m_score->SetLayoutMode(CKivView::LAYOUT_LINEAR);
    EXPECT_TRUE(m_score->GetSystems().empty());
    EXPECT_TRUE(bar->IsWindowEnabled());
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
        CClientDC dc(m_score);
        band = row->GetToneBandRect(*m_score->MakeCanvas(&dc));
    }
    const int tick = CKivView::BarStartTick(m_score->GetSystems()[1].firstBar + 1);
    CPoint folded = m_score->TickToFoldedPoint(tick);
    folded.Offset(2, (band.top + band.bottom) / 2);
    CString text;
    ASSERT_TRUE(m_score->GetToolTipText(0, folded.x, folded.y, text));
    EXPECT_EQ(text, CString("设置音色 ") + CMBT(&Song(), tick).Format());
}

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
    EXPECT_EQ(m_score->GetCaret()->GetTop().x, CNotationView::kHeaderWidth);
}

TEST_F(ScoreWindow, APressOnARowMakesItCurrentAndTheCaretMarksIt)
{
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    CAbstractScoreTrack* second = Row(1);
    const CRect rect = second->GetRect();
    const CPoint client = m_score->LayoutToClient(CPoint(400, rect.top + rect.Height() / 2));
    Click(m_score, QPoint(client.x, client.y));
    EXPECT_EQ(m_score->GetRowSet()->GetCurrentRow(), second);
    EXPECT_EQ(Song().GetActiveTrack(), second->GetTrack());
    const CCaret* caret = m_score->GetCaret();
    EXPECT_EQ(caret->GetTop().y, rect.top);
    EXPECT_EQ(caret->GetBottom().y, rect.bottom + 1);
}

TEST_F(ScoreWindow, TheZoomPairIsKeptInTheProfile)
{
    Zoom(ID_ZOOM_HORZ_IN);
    Zoom(ID_ZOOM_VERT_OUT);
    const CSize zoom = m_score->GetZoom();
    ASSERT_EQ(zoom, CSize(40, 60));
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(m_score->GetZoom(), zoom);

    // Shift and Control held while the view opens: the defaults, and closing stores them.
    CloseWindow();
    SetKeyStateHook([](int key) { return SHORT(key == VK_SHIFT || key == VK_CONTROL ? 0x8000 : 0); });
    OpenWindow();
    SetKeyStateHook(nullptr);
    EXPECT_EQ(m_score->GetZoom(), CSize(30, 80));
}

// A pair out of the view's ranges is held within them; a record of another size is ignored.
TEST_F(ScoreWindow, AStoredZoomPairIsKeptWithinTheRanges)
{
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
        CloseWindow();
        m_app->WriteProfileBinary(CNotationView::kSettingsSection, CNotationView::kSettingsEntry, c.bytes.data(),
                                  UINT(c.bytes.size()));
        OpenWindow();
        EXPECT_EQ(m_score->GetZoom(), c.zoom);
    }
}

TEST_F(ScoreWindow, TheTitleViewMadeByItsNameDrawsItsNameAndAGreenFrame)
{
    ASSERT_EQ(CRuntimeClass::FromName("CTitleView"), RUNTIME_CLASS(CTitleView));
    CView* view = CreateViewOfClass(CRuntimeClass::FromName("CTitleView"));
    ASSERT_NE(view, nullptr);
    m_doc->AddView(view);
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 80), &m_host, 7));
    view->SendMessage(WM_INITIALUPDATE);
    view->Invalidate(TRUE);
    view->UpdateWindow();
    CRect client;
    view->GetClientRect(&client);
    const QRgb green = 0x00FF00;
    EXPECT_EQ(ClientPixel(view, 0, client.Height() / 2), green);
    EXPECT_EQ(ClientPixel(view, client.Width() - 1, client.Height() - 1), green);
    bool ink = false;
    for (int x = 1; x < 60 && !ink; ++x)
        for (int y = 1; y < 14 && !ink; ++y)
            ink = qGray(ClientPixel(view, x, y)) < 128;
    EXPECT_TRUE(ink) << "its class name at the top left";
    view->DestroyWindow();
}

}  // namespace
}  // namespace kiv::test
