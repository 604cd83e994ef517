/*
 * Follows one tracking tooltip through its states in a single test. The tip shows only when
 * several things hold together: the control is active, tracking is on, the tool has a text and its
 * window still exists. The test brings these about and takes them away in turn.
 */
#include "CToolTipCtrl.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

TEST(TrackingToolTip, ShowsItsTextWhereTrackedWhileActiveAndActivated)
{
    UiApp();
    CWnd owner;
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&owner));
    ASSERT_TRUE(tip.AddTrackingTool(&owner));
    tip.SetDelayTime(TTDT_AUTOPOP, 32767);
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 32767);

    // Tracking may be switched on before there is a text; the tip then counts as active but stays
    // hidden until UpdateTipText().
    tip.TrackActivate(TRUE, &owner);
    EXPECT_TRUE(tip.IsTrackActive());
    EXPECT_FALSE(tip.IsTipShown()) << "nothing to show yet";
    tip.UpdateTipText("第3小节", &owner);
    tip.TrackPosition(216, 116);
    EXPECT_TRUE(tip.IsTipShown());
    EXPECT_EQ(tip.GetToolText(&owner), "第3小节");
    EXPECT_EQ(tip.GetTrackPosition(), CPoint(216, 116));

    tip.Activate(FALSE);
    EXPECT_FALSE(tip.IsTipShown()) << "an inactive control shows nothing";
    tip.Activate(TRUE);
    tip.TrackActivate(FALSE, &owner);
    EXPECT_FALSE(tip.IsTipShown());
    EXPECT_FALSE(tip.IsTrackActive());
    // Destroying the window removes its tool, so tracking it again shows nothing.
    owner.DestroyWindow();
    tip.TrackActivate(TRUE, &owner);
    EXPECT_FALSE(tip.IsTipShown()) << "the tool went with its window";
}

}  // namespace
}  // namespace kiv::test
