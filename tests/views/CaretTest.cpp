// The carets: where the line and its bars are drawn, what they cover and what a move invalidates.
#include "CCaret.h"
#include "CClientDC.h"
#include "CSandwichCaret.h"
#include "ViewFixture.h"
#include "ViewWindows.h"
#include "WindowTestSupport.h"

namespace kiv::test {
namespace {

// A white 64 x 260 memory picture to draw carets into.
class CaretDrawing : public PureView {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the picture is then selected into its m_dc, so
        // whatever a test draws there can be read back pixel by pixel.
        PureView::SetUp();
        m_bitmap.CreateCompatibleBitmap(nullptr, 64, 260);
        m_dc.SelectObject(&m_bitmap);
        CRect all(0, 0, 64, 260);
        m_dc.FillSolidRect(&all, RGB(255, 255, 255));
    }
    bool Red(int x, int y) { return m_dc.GetPixel(x, y) == CCaret::kColour; }
    CBitmap m_bitmap;
};

TEST_F(CaretDrawing, TheLineRunsFromItsTopToJustAboveItsEnd)
{
    CCaret caret(&m_view);
    caret.SetPosition(CPoint(20, 32), 200);
    // The line is one pixel wide at x 20 and covers y 32 to 231. The rectangle adds one pixel on
    // each side: 19 to 21 across, 31 to 233 down, with right and bottom exclusive.
    EXPECT_EQ(caret.GetRect(), CRect(19, 31, 21, 233));
    caret.Draw(&m_dc);
    EXPECT_FALSE(Red(20, 31));
    EXPECT_TRUE(Red(20, 32));
    EXPECT_TRUE(Red(20, 231));
    EXPECT_FALSE(Red(20, 232));
    EXPECT_FALSE(Red(21, 100));
    caret.Hide();
    caret.SetX(40);
    caret.Draw(&m_dc);
    EXPECT_FALSE(Red(40, 100)) << "hidden, it follows but is not drawn";
    EXPECT_EQ(caret.GetTop(), CPoint(40, 32));
}

TEST_F(CaretDrawing, ASandwichCaretHasBarsOnlyWhileTheirYsDiffer)
{
    struct Case {
        const char* name;
        bool bottomBar;
        int top, bottom;
        bool topBarDrawn, bottomBarDrawn;
        int rectLeft;
    } cases[] = {
        {"bars equal", true, 50, 50, false, false, 19},
        {"both bars", true, 50, 90, true, true, 15},
        {"no lower bar", false, 50, 90, true, false, 15},
    };
    for (const Case& c : cases) {
        // Painted white again, or the bars of the case before would still be found.
        CRect all(0, 0, 64, 260);
        m_dc.FillSolidRect(&all, RGB(255, 255, 255));
        CSandwichCaret caret(&m_view, 0, c.bottomBar);
        caret.SetPosition(CPoint(20, 32), 200);
        caret.SetBars(c.top, c.bottom);
        caret.Draw(&m_dc);
        // A bar reaches from 4 pixels left of the line to 3 right of it, x 16 to 23, so 24 has to
        // stay white.
        EXPECT_EQ(Red(16, c.top) && Red(23, c.top), c.topBarDrawn) << c.name;
        EXPECT_FALSE(Red(24, c.top)) << c.name;
        EXPECT_EQ(Red(16, c.bottom), c.bottomBarDrawn) << c.name;
        // With a bar the rectangle starts one pixel left of it, at 15; without bars it is the
        // plain line's, at 19.
        EXPECT_EQ(caret.GetRect().left, c.rectLeft) << c.name;
    }
    CSandwichCaret moving(&m_view, 0, true);
    moving.SetPosition(CPoint(20, 32), 200);
    moving.SetBars(50, 90);
    // The line's top moves from 32 to 40, and both bars move down by the same 8 pixels.
    moving.SetPosition(CPoint(30, 40), 200);
    EXPECT_EQ(moving.GetTopBarY(), 58) << "the bars keep their place on the line";
    EXPECT_EQ(moving.GetBottomBarY(), 98);
}

class CaretWindow : public ViewWindowFixture {};

TEST_F(CaretWindow, AMoveInvalidatesWhatTheCaretLeftAndEnteredAndNothingElse)
{
    CKivView* view = MakeView<CTestKivView>(&m_host, CRect(0, 0, 400, 300));
    ASSERT_NE(view, nullptr);
    CCaret* caret = view->GetCaret();
    caret->SetPosition(CPoint(50, 10), 100);
    // Paints what is pending, so the update rectangle read below comes from the later moves alone.
    view->UpdateWindow();
    CRect pending;
    caret->SetPosition(CPoint(50, 10), 100, nullptr);
    CClientDC dc(view);
    caret->SetPosition(CPoint(50, 10), 100, &dc);
    EXPECT_FALSE(view->GetUpdateRect(&pending)) << "not moved: nothing to paint";
    caret->SetPosition(CPoint(80, 10), 100, &dc);
    ASSERT_TRUE(view->GetUpdateRect(&pending));
    // The bounding box of the old rectangle (49, 9, 51, 111) and the new one (79, 9, 81, 111).
    EXPECT_EQ(pending, CRect(49, 9, 81, 111));
}

}  // namespace
}  // namespace kiv::test
