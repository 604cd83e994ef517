/*
 * Builds a small toolbar of three buttons and a separator in its own frame and checks its sizes,
 * painted images, button states, command routing and the separator's use as a place for a control.
 * The frame's handlers decide the states: OnIdleUpdateCmdUI asks them and writes the answers into
 * the button styles. A test therefore sets the frame's fields first, runs the update next and
 * reads the styles or pixels last.
 */
#include "AppFixture.h"

#include "CTrueToolBar.h"
#include "UiResources.h"

#include <QAction>
#include <QImage>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

namespace kiv::test {
namespace {

enum : UINT { IDR_GRID = 300, ID_GRID_A = 33001, ID_GRID_B = 33002, ID_GRID_C = 33003 };
// The 0 makes a separator. It takes index 1 in the bar but has no picture, so B and C are at
// indexes 2 and 3 while using the second and third images.
constexpr UINT kGridButtons[] = {ID_GRID_A, 0, ID_GRID_B, ID_GRID_C};
// Three cells of 16 by 15 side by side, 3 * 16 = 48 wide, each with a rectangle in the one blue
// that the image test looks for.
constexpr const char* kGridSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="15">)"
                                 R"(<rect x="1" y="1" width="14" height="13" fill="#3050a0"/>)"
                                 R"(<rect x="17" y="1" width="14" height="13" fill="#3050a0"/>)"
                                 R"(<rect x="33" y="1" width="14" height="13" fill="#3050a0"/></svg>)";

// The three ids are handled differently on purpose: A has a command and an update handler, B has
// just an update handler, and C has none, which leaves it disabled after an update.
class GridFrame : public CTestMainFrame {
public:
    GridFrame()
    {
        HandleCommand(ID_GRID_A, &GridFrame::OnA);
        HandleUpdateUI(ID_GRID_A, &GridFrame::OnUpdateA);
        HandleUpdateUI(ID_GRID_B, &GridFrame::OnUpdateB);
    }
    void OnA() { CommandLog().push_back("A"); }
    void OnUpdateA(CCmdUI* ui) { ui->SetCheck(m_check); }
    void OnUpdateB(CCmdUI* ui) { ui->Enable(m_enableB); }
    int m_check = 0;
    BOOL m_enableB = FALSE;
    CTrueToolBar m_grid;
};

class TrueToolBar : public AppFixture {
protected:
    void SetUp() override
    {
        UiApp();
        // The resource has to be registered before LoadToolBar looks it up by its id.
        kiv::RegisterToolBar(IDR_GRID, SToolBarResource{kGridButtons, 16, 15, kGridSvg});
        AppFixture::SetUp();
        m_grid = new GridFrame;
        ASSERT_TRUE(m_grid->CreateAll());
        ASSERT_TRUE(m_grid->m_grid.CreateEx(m_grid));
        ASSERT_TRUE(m_grid->m_grid.LoadToolBar(IDR_GRID));
        m_grid->ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        m_grid->DestroyWindow();
        AppFixture::TearDown();
    }
    // Goes from the command id to the index first, since styles are kept by position and the
    // separator shifts the later buttons.
    UINT Style(UINT id) { return m_grid->m_grid.GetButtonStyle(m_grid->m_grid.CommandToIndex(id)); }
    GridFrame* m_grid = nullptr;
};

TEST_F(TrueToolBar, HasTheToolbarSizesAndBorders)
{
    CTrueToolBar& bar = m_grid->m_grid;
    EXPECT_EQ(bar.GetImageSize(), CSize(16, 15));
    // The button is 7 larger than the image each way: 16 + 7 = 23 and 15 + 7 = 22.
    EXPECT_EQ(bar.GetButtonSize(), CSize(23, 22));
    EXPECT_EQ(bar.GetBorders(), CRect(0, 3, 0, 3));
    EXPECT_TRUE(bar.GetBarStyle() & CBRS_HIDE_INPLACE);  // the main toolbar id
    EXPECT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.GetItemID(1), 0u);
    EXPECT_TRUE(bar.GetButtonStyle(1) & TBBS_SEPARATOR);
}

TEST_F(TrueToolBar, ButtonsShowTheirImagesAndDisabledOnesAreGreyed)
{
    m_grid->m_enableB = TRUE;
    m_grid->OnIdleUpdateCmdUI();
    QToolBar* bar = m_grid->m_grid.GetToolBarWidget();
    // Grabs the button as it is painted and looks for one pixel of the exact image blue; greyed
    // drawing must leave none. The bar's actions are in the same order as its buttons, separator
    // included, so the button index serves for both.
    auto blueIn = [&](UINT id) {
        QImage shot = bar->widgetForAction(bar->actions().at(m_grid->m_grid.CommandToIndex(id)))->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == 0x3050A0)
                    return true;
        return false;
    };
    EXPECT_TRUE(blueIn(ID_GRID_A));
    EXPECT_TRUE(blueIn(ID_GRID_B));
    EXPECT_FALSE(blueIn(ID_GRID_C));  // disabled: drawn greyed
}

TEST_F(TrueToolBar, UpdateSetsDisabledCheckedAndIndeterminateStates)
{
    // A check of 0 leaves just the checkbox style, 1 adds checked and 2 adds indeterminate. B's
    // enable value is varied along with it, so that both of its states are seen.
    struct Case {
        int check;
        BOOL enableB;
        UINT aBits;
        bool bDisabled;
    } cases[] = {
        {0, FALSE, TBBS_CHECKBOX, true},
        {1, TRUE, TBBS_CHECKBOX | TBBS_CHECKED, false},
        {2, FALSE, TBBS_CHECKBOX | TBBS_INDETERMINATE, true},
    };
    for (const Case& c : cases) {
        m_grid->m_check = c.check;
        m_grid->m_enableB = c.enableB;
        m_grid->OnIdleUpdateCmdUI();
        EXPECT_EQ(Style(ID_GRID_A) & (TBBS_CHECKBOX | TBBS_CHECKED | TBBS_INDETERMINATE), c.aBits) << c.check;
        EXPECT_EQ(bool(Style(ID_GRID_B) & TBBS_DISABLED), c.bDisabled) << c.check;
        EXPECT_TRUE(Style(ID_GRID_C) & TBBS_DISABLED);  // nobody handles it
    }
    // Disabling releases a pressed button.
    CTrueToolBar& bar = m_grid->m_grid;
    int b = bar.CommandToIndex(ID_GRID_B);
    bar.SetButtonStyle(b, bar.GetButtonStyle(b) | TBBS_PRESSED);
    m_grid->m_enableB = FALSE;
    m_grid->OnIdleUpdateCmdUI();
    EXPECT_FALSE(Style(ID_GRID_B) & TBBS_PRESSED);
}

TEST_F(TrueToolBar, ClickSendsTheCommandToTheFrame)
{
    // The update runs first so that A has its state from the frame before it is clicked.
    m_grid->OnIdleUpdateCmdUI();
    QToolBar* bar = m_grid->m_grid.GetToolBarWidget();
    QAction* action = bar->actions().at(0);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    QPointF centre(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // On release the left button is the one that changed and none is held any more, hence NoButton
    // for the state. Press and release together must log the command exactly once.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(CommandLog(), (std::vector<CString>{"A"}));
}

TEST_F(TrueToolBar, SeparatorPlaceHostsAControlOfItsWidth)
{
    CTrueToolBar& bar = m_grid->m_grid;
    // For a separator the last argument is its width in pixels, and the id is that of the control
    // to be placed there.
    bar.SetButtonInfo(1, 34000, TBBS_SEPARATOR, 120);
    // Lets Qt lay the bar out again, so that the rectangle read next has the new width.
    QCoreApplication::processEvents();
    CRect place;
    bar.GetItemRect(1, &place);
    EXPECT_EQ(place.Width(), 120);
    EXPECT_EQ(bar.GetItemID(1), 34000u);
}

}  // namespace
}  // namespace kiv::test
