// The display-settings panel in the piano window: shown above the piano form by 33109 and taken
// away again, its left form's first state, the value labels, Enter and Esc, and the panel
// following the player.
#include "ExpressionFixture.h"

#include "CCmdUI.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"

namespace kiv::test {
namespace {

// Drives the panel through window messages and injected mouse drags: commands go to the split
// window or the left form, player notifications to the body. The fixture's SetUp has already sent
// the toggle once, so a test begins with the panel shown and the first toggle it sends hides it.
// The pane pointers belong to the panel that was shown when ShowStrip ran, so they must be fetched
// again after a hide and a new show.
class ExpressionPanel : public ExpressionFixture {};

// Gives a window's rectangle in the client coordinates of another window, so that panes can be
// compared with plain numbers such as a top of 0. GetWindowRect answers in screen coordinates, and
// ScreenToClient moves both corners.
CRect WindowRectIn(CWnd* wnd, CWnd* parent)
{
    CRect r;
    wnd->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}

TEST_F(ExpressionPanel, TheToggleShowsThePanelAboveThePianoFormAndTakesItAwayWithItsShape)
{
    EXPECT_EQ(m_split->GetPaneCount(), 2);
    EXPECT_EQ(m_split->GetPane(0), m_strip);
    const CRect strip = WindowRectIn(m_strip, m_split);
    const CRect form = WindowRectIn(m_form, m_split);
    EXPECT_EQ(strip.top, 0);
    EXPECT_EQ(strip.Height(), CExpTilingView::kHeight);
    EXPECT_GT(form.top, strip.bottom) << "the piano form below";
    // Measured against itself, the split's bottom less its top is its full window height, wherever
    // its client origin lies.
    EXPECT_EQ(form.bottom, WindowRectIn(m_split, m_split).bottom - (WindowRectIn(m_split, m_split).top)) << "the form takes the rest";
    // The panes: 108 and 45 pixels beside the body, the body's bars under the roll's.
    EXPECT_EQ(WindowRectIn(m_left, m_strip), CRect(0, 0, 108, 234));
    CRect client;
    m_split->GetClientRect(&client);
    EXPECT_EQ(WindowRectIn(m_right, m_strip), CRect(client.Width() - 45, 0, client.Width(), 234));
    CRect body, roll;
    m_body->GetWindowRect(&body);
    m_roll->GetWindowRect(&roll);
    // With both left edges equal on the screen, the client x values compared next can only match
    // if bar 3 stands in the same column in both views. Each side takes off its own scroll
    // position.
    EXPECT_EQ(body.left, roll.left);
    EXPECT_EQ(m_body->TickToX(BarTick(3)) + m_body->GetOrigin().x - m_body->GetScrollPosition().x,
              m_roll->TickToX(BarTick(3)) - m_roll->GetScrollPosition().x);

    CCmdUI ui;
    ui.m_nID = ID_VIEW_DISPLAY_SETTINGS;
    // The update request runs the command's handler without toggling anything; it only fills in
    // the check mark and the enabled state.
    ASSERT_TRUE(m_split->OnCmdMsg(ID_VIEW_DISPLAY_SETTINGS, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.m_nCheck, 1);
    EXPECT_TRUE(ui.m_bEnabled);

    // A pending line goes with the panel.
    Draw({At(BarTick(1), 20), At(BarTick(2), 100)});
    // The release ends the drag but leaves the line waiting to be applied, so there is a shape for
    // the toggle to drop.
    EXPECT_TRUE(m_body->IsShapeValid());
    m_split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
    EXPECT_EQ(m_split->GetPaneCount(), 1);
    EXPECT_EQ(m_split->GetExpressionStrip(), nullptr);
    EXPECT_EQ(m_roll->GetHeaderView(), nullptr);
    EXPECT_EQ(WindowRectIn(m_form, m_split).top, 0);
    // m_body still points at the panel taken away, so the pointers are renewed before the new body
    // is asked for its shape.
    ShowStrip();
    EXPECT_FALSE(m_body->IsShapeValid());
    EXPECT_EQ(m_body->GetShapePoint(0).x, CExpBodyView::kUnset);
}

TEST_F(ExpressionPanel, ANewPanelShowsVelocitiesDrawnAsALineWithItsValueFieldsEmptyAndDisabled)
{
    EXPECT_EQ(Combo(CExpLeftView::IDC_KIND)->GetCurSel(), kExpKindVelocity);
    EXPECT_EQ(Combo(CExpLeftView::IDC_KIND)->GetWindowText(), "节拍");
    EXPECT_EQ(Combo(CExpLeftView::IDC_METHOD)->GetWindowText(), "直线");
    // The value fields and the apply button depend on a drawn shape, and none exists yet.
    for (UINT id : {CExpLeftView::IDC_START, CExpLeftView::IDC_END}) {
        EXPECT_EQ(Field(id), "") << id;
        EXPECT_FALSE(Enabled(id)) << id;
    }
    for (UINT id : {CExpLeftView::IDC_START_SPIN, CExpLeftView::IDC_END_SPIN, CExpLeftView::IDC_APPLY})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(CExpLeftView::IDC_KIND));
    EXPECT_TRUE(Enabled(CExpLeftView::IDC_CLOSE));
    EXPECT_TRUE(m_body->IsWindowEnabled());
}

TEST_F(ExpressionPanel, TheAxisLabelsCarryTheKindsRangeAndPrefixes)
{
    // Kind 5 is the row whose limits carry letters; pitch bend shows a signed range.
    struct Case {
        int kind;
        const char* top;
        const char* bottom;
    } cases[] = {{5, "R127", "L0"}, {kExpKindPitchBend, "8191", "-8192"}, {kExpKindBendRange, "24", "0"}, {3, "127", "0"}};
    for (const Case& c : cases) {
        Kind(c.kind);
        EXPECT_EQ(m_right->GetDlgItem(CExpRightView::IDC_MAX_LABEL)->GetWindowText(), c.top) << c.kind;
        EXPECT_EQ(m_right->GetDlgItem(CExpRightView::IDC_MIN_LABEL)->GetWindowText(), c.bottom) << c.kind;
    }
}

TEST_F(ExpressionPanel, TheCloseButtonDropsTheShapeAndAsksTheMainWindowToHideThePanel)
{
    Kind(3);
    Draw({At(BarTick(1), 20), At(BarTick(2), 100)});
    ASSERT_TRUE(m_body->IsShapeValid());
    m_left->SendMessage(WM_COMMAND, MAKELONG(WORD(CExpLeftView::IDC_CLOSE), WORD(BN_CLICKED)), 0);
    EXPECT_FALSE(m_body->IsShapeValid());
    // The fixture's own toggle went straight to the split, so the list holds just the button's
    // request. Comparing the whole list also rules out a second toggle.
    EXPECT_EQ(DocumentFixture::m_frame.postedCommands, std::vector<UINT>{ID_VIEW_DISPLAY_SETTINGS});
}

TEST_F(ExpressionPanel, PlayingDisablesThePanelAndDropsTheShapeStoppingEnablesIt)
{
    Kind(3);
    Draw({At(BarTick(1), 20), At(BarTick(2), 100)});
    // Apply must be enabled first, or finding it disabled after the start would prove nothing.
    ASSERT_TRUE(Enabled(CExpLeftView::IDC_APPLY));
    m_body->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    EXPECT_FALSE(m_body->IsWindowEnabled());
    EXPECT_FALSE(m_body->IsShapeValid());
    EXPECT_FALSE(Enabled(CExpLeftView::IDC_KIND));
    EXPECT_FALSE(Enabled(CExpLeftView::IDC_APPLY));
    EXPECT_TRUE(Enabled(CExpLeftView::IDC_CLOSE));
    m_body->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    EXPECT_TRUE(m_body->IsWindowEnabled());
    EXPECT_TRUE(Enabled(CExpLeftView::IDC_KIND));
    EXPECT_FALSE(Enabled(CExpLeftView::IDC_APPLY)) << "no shape waits";
    // Without a MIDI track as the current one, stopping leaves it disabled.
    m_body->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    // The track is cleared while the body is disabled, so the stop is what has to leave it so.
    Song().SetActiveTrack(nullptr);
    m_body->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    EXPECT_FALSE(m_body->IsWindowEnabled());
}

}  // namespace
}  // namespace kiv::test
