// An editor view laid out with the notation font's own numbers: the font the score installs.
#include "CFontLoader.h"
#include "CNotationViewMetrics.h"
#include "NotationFont.h"
#include "TestPaths.h"
#include "ViewFixture.h"

#include <cstring>

namespace kiv::test {
namespace {

class NotationMetrics : public SongGlobalsGuard {
protected:
    static void SetUpTestSuite()
    {
        UiApp();
        ASSERT_TRUE(CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str()));
    }
    static void TearDownTestSuite() { CFontLoader::DeleteInstance(); }
    void SetUp() override
    {
        SongGlobalsGuard::SetUp();
        // The font as the application measures it at start-up.
        m_dc.CreateCompatibleDC(nullptr);
        CFont font;
        CreateNotationFont(font, 86);
        CFont* old = m_dc.SelectObject(&font);
        MeasureNotationFont(&m_dc);
        m_dc.SelectObject(old);
        m_view.SetMetrics(&m_metrics);
    }
    CNotationViewMetrics m_metrics;
    CKivView m_view;
    CDC m_dc;
};

TEST_F(NotationMetrics, TheScoreFontGrowsToAStaffOfAMultipleOfEightPixels)
{
    m_view.LayoutBars(&m_dc, CKivView::kBars);
    LOGFONT lf;
    ASSERT_TRUE(m_view.GetScoreFont()->GetLogFont(&lf));
    EXPECT_STREQ(lf.lfFaceName, "Kivlune");
    EXPECT_EQ(lf.lfHeight, 102) << "86 at zoom 80, grown";
    EXPECT_EQ(m_view.GetRowHeight(), 40);
    EXPECT_EQ(m_view.GetNotationUnit(&m_dc), 86 * 96 / 244);
}

// The room is the digits' and the bar glyph's in the score font the bars are drawn in (102 at zoom
// 80), not in the font as loaded.
TEST_F(NotationMetrics, ATimeSignatureTakesRoomForItsDigitsAndGlyph)
{
    Signature(2, 3, 4);
    m_view.LayoutBars(&m_dc, CKivView::kBars);
    int digit = 0, glyph = 0;
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CFont* old = dc.SelectObject(m_view.GetScoreFont());
        dc.GetCharWidth('0', '0', &digit);
        dc.GetCharWidth(124, 124, &glyph);
        dc.SelectObject(old);
    }
    ASSERT_GT(digit, g_notationCharWidths['0']) << "wider than in the font as loaded";
    EXPECT_EQ(m_view.GetBarWidth(2), 170 + 2 * digit);
    int left = 0, right = 0;
    m_view.GetBarMargins(nullptr, 2, left, right);
    EXPECT_EQ(left, 20 + 2 * digit + 3 * glyph);
    CScale twoSharps;
    twoSharps.SetAccidentals(2);
    CFont font;
    CreateNotationFont(font, 102);
    m_dc.SelectObject(&font);
    EXPECT_GT(m_metrics.GetKeySignatureWidth(&m_dc, twoSharps), m_metrics.GetKeySignatureWidth(&m_dc, CScale()));
}

}  // namespace
}  // namespace kiv::test
