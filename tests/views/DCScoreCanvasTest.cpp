// The score canvas over a device context: what it measures is what the context measures in the
// font selected through it, whichever of the two fonts that is and however often it is asked.
#include "CDC.h"
#include "CDCScoreCanvas.h"
#include "CFont.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

namespace {

TEST(DCScoreCanvas, TextExtentsFollowTheFontSelected)
{
    kiv::test::UiApp();
    CFont large, small;
    large.CreatePointFont(240, "宋体");
    small.CreatePointFont(80, "宋体");
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CDCScoreCanvas canvas(&dc, &large, &small);
    const auto measured = [&](CFont* font, const char* text) {
        CFont* previous = dc.SelectObject(font);
        const CSize extent = dc.GetTextExtent(text);
        dc.SelectObject(previous);
        return extent;
    };
    for (const char* text : {"3", "W", "33", ""}) {
        const CSize inLarge = measured(&large, text), inSmall = measured(&small, text);
        for (int round = 0; round < 2; ++round) {
            {
                CScoreFontScope outer(canvas, CScoreCanvas::EFont::Score);
                EXPECT_EQ(CSize(canvas.GetTextExtent(text)), inLarge) << text;
                {
                    CScoreFontScope inner(canvas, CScoreCanvas::EFont::Text);
                    EXPECT_EQ(CSize(canvas.GetTextExtent(text)), inSmall) << text;
                }
                EXPECT_EQ(CSize(canvas.GetTextExtent(text)), inLarge) << text;
            }
            // The context's own font again.
            EXPECT_EQ(CSize(canvas.GetTextExtent(text)), dc.GetTextExtent(text)) << text;
        }
    }
    EXPECT_NE(measured(&large, "3"), measured(&small, "3"));
}

}  // namespace
