// The display-settings panel in the score window: 33109 shows it above the score form, its bars
// under the score's (the score's header column beside the left form), the window's zoom reaching
// both, and the toggle taking it away again.
#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CExpBodyView.h"
#include "CExpTilingView.h"
#include "CFrameWnd.h"
#include "CKivDocCommands.h"
#include "CNotationView.h"
#include "CScoreForm.h"
#include "CScoreSplitView.h"
#include "CSong.h"
#include "KivResourceIds.h"
#include "ViewFixture.h"

#include <QCoreApplication>

namespace kiv::test {
namespace {

class ExpressionScore : public ViewWindowFixture {
protected:
    void SetUp() override
    {
        ViewWindowFixture::SetUp();
        m_doc->SetDialogService(std::make_unique<CKivDocCommands>(*m_doc));
        m_app->DeleteProfileSection(CNotationView::kSettingsSection);
        m_doc->ApplyDefaultTrackSelection();
        CCreateContext context;
        context.m_pCurrentDoc = m_doc.get();
        context.m_newView = [] { return new CScoreSplitForm; };
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context));
        m_frame->MoveWindow(0, 0, 900, 600);
        m_frame->InitialUpdateFrame(m_doc.get(), TRUE);
        m_splitForm = dynamic_cast<CScoreSplitForm*>(m_frame->GetActiveView());
        ASSERT_NE(m_splitForm, nullptr);
        m_split = dynamic_cast<CScoreSplitView*>(m_splitForm->GetChildView());
        ASSERT_NE(m_split, nullptr);
        m_score = m_split->GetNotationView();
        ASSERT_NE(m_score, nullptr);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->DestroyWindow();
        ViewWindowFixture::TearDown();
    }
    CCmdUI Toggle()
    {
        CCmdUI ui;
        ui.m_nID = ID_VIEW_DISPLAY_SETTINGS;
        EXPECT_TRUE(m_split->OnCmdMsg(ID_VIEW_DISPLAY_SETTINGS, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return ui;
    }
    // The screen x of a tick in a view.
    static int ScreenX(CKivView* view, int tick)
    {
        CPoint p(view->GetOrigin().x + view->TickToX(tick), 0);
        p = view->LayoutToClient(p);
        view->ClientToScreen(&p);
        return p.x;
    }

    CFrameWnd* m_frame = nullptr;
    CScoreSplitForm* m_splitForm = nullptr;
    CScoreSplitView* m_split = nullptr;
    CNotationView* m_score = nullptr;
};

TEST_F(ExpressionScore, TheToggleShowsThePanelWithItsBarsUnderTheScoresAndTakesItAway)
{
    EXPECT_TRUE(Toggle().m_bEnabled);
    EXPECT_EQ(Toggle().m_nCheck, 0);
    m_split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
    auto* strip = dynamic_cast<CExpTilingView*>(m_split->GetExpressionStrip());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(m_split->GetPaneCount(), 2);
    EXPECT_EQ(m_split->GetPane(0), strip);
    EXPECT_TRUE(m_split->IsExpressionPaneShown());
    EXPECT_EQ(Toggle().m_nCheck, 1);
    CExpBodyView* body = strip->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetOwner(), m_score);
    EXPECT_TRUE(body->IsOwnerScore());
    EXPECT_EQ(m_score->GetHeaderView(), body);
    CRect stripRect;
    strip->GetWindowRect(&stripRect);
    EXPECT_EQ(stripRect.Height(), CExpTilingView::kHeight);
    // The score's header column stands beside the left form: a bar lies under the same bar.
    for (int bar : {1, 2, 4})
        EXPECT_EQ(ScreenX(body, CKivView::BarStartTick(bar)), ScreenX(m_score, CKivView::BarStartTick(bar))) << bar;

    // The window's horizontal zoom reaches the score and then the panel.
    m_split->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_IN);
    EXPECT_EQ(body->GetZoom().cx, m_score->GetZoom().cx);
    EXPECT_EQ(ScreenX(body, CKivView::BarStartTick(2)), ScreenX(m_score, CKivView::BarStartTick(2)));

    m_split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
    EXPECT_EQ(m_split->GetPaneCount(), 1);
    EXPECT_EQ(m_split->GetExpressionStrip(), nullptr);
    EXPECT_FALSE(m_split->IsExpressionPaneShown());
    EXPECT_EQ(m_score->GetHeaderView(), nullptr);
    EXPECT_EQ(Toggle().m_nCheck, 0);
}

// In the folded layout the panel shows the one system that holds the song position, its bars
// under that system's; back in the linear layout it follows its own scrolling again.
TEST_F(ExpressionScore, TheFoldedScoreGivesThePanelTheSystemOfTheSongPosition)
{
    m_split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
    auto* strip = dynamic_cast<CExpTilingView*>(m_split->GetExpressionStrip());
    ASSERT_NE(strip, nullptr);
    CExpBodyView* body = strip->GetBody();
    ASSERT_NE(body, nullptr);
    const STickRange linear = body->GetVisibleTickRange();

    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    const auto& systems = m_score->GetSystems();
    ASSERT_GE(systems.size(), 2u);
    auto systemTicks = [&](size_t s) {
        return STickRange{CKivView::BarStartTick(systems[s].firstBar), CKivView::BarStartTick(systems[s].lastBar + 1) - 1};
    };
    EXPECT_EQ(body->GetVisibleTickRange(), systemTicks(0));

    const int tick = CKivView::BarStartTick(systems[1].firstBar) + 480;
    m_doc->GetSong()->SetPosition(CSong::POS_CURRENT, tick);
    m_score->SetCaretTick(tick);
    EXPECT_EQ(body->GetVisibleTickRange(), systemTicks(1));

    m_score->SetLayoutMode(CKivView::LAYOUT_LINEAR);
    EXPECT_EQ(body->GetVisibleTickRange(), linear);
}

}  // namespace
}  // namespace kiv::test
