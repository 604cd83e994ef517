/*
 * Checks drawing, clipping, saved state, text measuring and colour conversion of a CDC on a small
 * memory bitmap, by drawing and then reading single pixels back. The fixture builds a fresh white
 * bitmap and context for each test, so pens, origins and raster operations left behind by one test
 * do not reach the next. Fill and At go through the context's current origins, so a test that
 * moves an origin puts it back to zero before it uses them for device positions. Expected colours
 * are worked out by hand from the operation under test.
 */
#include "CDC.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

namespace {

// A 16 x 16 memory context, white, for one drawing operation at a time.
class DeviceContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object is set up before the first bitmap or context is made.
        kiv::test::UiApp();
        m_bitmap.CreateCompatibleBitmap(nullptr, 16, 16);
        m_dc.CreateCompatibleDC(nullptr);
        m_dc.SelectObject(&m_bitmap);
        Fill(RGB(255, 255, 255));
    }
    void Fill(COLORREF c)
    {
        CRect all(0, 0, 16, 16);
        m_dc.FillSolidRect(&all, c);
    }
    COLORREF At(int x, int y) { return m_dc.GetPixel(x, y); }
    // Declared before m_dc, so it is destroyed after the context it is selected into.
    CBitmap m_bitmap;
    CDC m_dc;
};

// Each expected colour is the operation applied byte by byte to source (0F, F0, 33) and
// destination (55, 55, FF). For SRCAND that is 0F & 55 = 05, F0 & 55 = 50 and 33 & FF = 33.
TEST_F(DeviceContext, BlitsCombineAsTheirRasterOperationSays)
{
    CBitmap srcBitmap;
    srcBitmap.CreateCompatibleBitmap(nullptr, 1, 1);
    CDC src;
    src.CreateCompatibleDC(nullptr);
    src.SelectObject(&srcBitmap);
    src.SetPixel(0, 0, RGB(0x0F, 0xF0, 0x33));
    const COLORREF dest = RGB(0x55, 0x55, 0xFF);
    struct Case {
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {SRCCOPY, RGB(0x0F, 0xF0, 0x33)},
        {SRCAND, RGB(0x05, 0x50, 0x33)},
        {SRCPAINT, RGB(0x5F, 0xF5, 0xFF)},
        {SRCINVERT, RGB(0x5A, 0xA5, 0xCC)},
        {NOTSRCCOPY, RGB(0xF0, 0x0F, 0xCC)},
        {DSTINVERT, RGB(0xAA, 0xAA, 0x00)},
        {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, RGB(0xFF, 0xFF, 0xFF)},
    };
    for (const Case& c : cases) {
        // Most of these operations read the destination, so it has to be reset or one case would
        // feed the next.
        Fill(dest);
        m_dc.BitBlt(3, 4, 1, 1, &src, 0, 0, c.rop);
        EXPECT_EQ(At(3, 4), c.expected) << std::hex << c.rop;
        // The neighbour keeps its colour, which shows that the blit stayed one pixel wide.
        EXPECT_EQ(At(4, 4), dest) << std::hex << c.rop;
    }
}

TEST_F(DeviceContext, ABitmapDrawnWholeCombinesAsABlitOfItDoes)
{
    CBitmap colour;
    colour.CreateCompatibleBitmap(nullptr, 2, 1);
    {
        // The block ends this context, so the bitmap is no longer selected into it when DrawBitmap
        // takes it.
        CDC src;
        src.CreateCompatibleDC(nullptr);
        src.SelectObject(&colour);
        src.SetPixel(0, 0, RGB(0x0F, 0xF0, 0x33));
        src.SetPixel(1, 0, RGB(0xFF, 0xFF, 0xFF));
    }
    const COLORREF dest = RGB(0x55, 0x55, 0xFF);
    for (DWORD rop : {DWORD(SRCCOPY), DWORD(SRCAND), DWORD(SRCINVERT)}) {
        Fill(dest);
        // The offset makes DrawBitmap prove that it follows the viewport: (2, 3) lands on device
        // (3, 4), where the blit below goes. It is undone before the pixels are read.
        m_dc.SetViewportOrg(1, 1);
        ASSERT_TRUE(m_dc.DrawBitmap(2, 3, colour, rop));
        m_dc.SetViewportOrg(0, 0);
        // Read now, because the next Fill wipes the picture before the blit draws its own.
        const COLORREF drawn[2] = {At(3, 4), At(4, 4)};
        Fill(dest);
        CDC src;
        src.CreateCompatibleDC(nullptr);
        src.SelectObject(&colour);
        m_dc.BitBlt(3, 4, 2, 1, &src, 0, 0, rop);
        EXPECT_EQ(drawn[0], At(3, 4)) << std::hex << rop;
        EXPECT_EQ(drawn[1], At(4, 4)) << std::hex << rop;
        EXPECT_EQ(At(5, 4), dest);
    }
    // A monochrome bitmap into a colour context needs a blit's colour translation.
    CBitmap mono;
    // One pixel needs one bit, but a row of a CreateBitmap pattern is padded to two bytes.
    const BYTE bits[2] = {0x00, 0x00};
    mono.CreateBitmap(1, 1, 1, 1, bits);
    Fill(dest);
    EXPECT_FALSE(m_dc.DrawBitmap(0, 0, mono, SRCAND));
    EXPECT_EQ(At(0, 0), dest);
}

// R2_NOT gives 255 - 10 = 245 for red, and R2_XORPEN gives 30 ^ 0x0F = 17 for blue. The second
// pass brings the background back, which the next case also relies on as its starting colour.
TEST_F(DeviceContext, PenRasterOperationsAndPatternInversionUndoThemselves)
{
    Fill(RGB(10, 20, 30));
    struct Case {
        int rop;
        COLORREF once;
    } cases[] = {
        {R2_NOT, RGB(245, 235, 225)},
        {R2_XORPEN, RGB(10 ^ 0xFF, 20 ^ 0x00, 30 ^ 0x0F)},
    };
    CPen pen(PS_SOLID, 0, RGB(0xFF, 0x00, 0x0F));
    m_dc.SelectObject(&pen);
    for (const Case& c : cases) {
        m_dc.SetROP2(c.rop);
        for (int pass = 0; pass < 2; ++pass) {
            m_dc.MoveTo(2, 5);
            m_dc.LineTo(12, 5);
            EXPECT_EQ(At(2, 5), pass == 0 ? c.once : RGB(10, 20, 30)) << c.rop;
            EXPECT_EQ(At(12, 5), RGB(10, 20, 30)) << c.rop;  // the end point is not drawn
        }
    }
    CBrush brush(RGB(0xFF, 0xFF, 0xFF));
    m_dc.SelectObject(&brush);
    // A white brush under PATINVERT flips every bit, so red goes from 10 to 245. PatBlt uses the
    // operation it is given, whatever SetROP2 left set.
    m_dc.PatBlt(0, 0, 4, 4, PATINVERT);
    EXPECT_EQ(At(1, 1), RGB(245, 235, 225));
    m_dc.PatBlt(0, 0, 4, 4, PATINVERT);
    EXPECT_EQ(At(1, 1), RGB(10, 20, 30));
}

TEST_F(DeviceContext, RectangleOutlinesInsideAndFillsWithTheBrush)
{
    CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
    CBrush brush(RGB(0, 255, 0));
    m_dc.SelectObject(&pen);
    m_dc.SelectObject(&brush);
    // Right and bottom are exclusive: the outline lies on columns 2 and 7 and rows 2 and 5, and
    // the brush fills columns 3 to 6 and rows 3 to 4.
    m_dc.Rectangle(2, 2, 8, 6);
    EXPECT_EQ(At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(At(7, 5), RGB(0, 0, 0));
    EXPECT_EQ(At(8, 5), RGB(255, 255, 255));
    EXPECT_EQ(At(3, 3), RGB(0, 255, 0));
    EXPECT_EQ(At(6, 4), RGB(0, 255, 0));
}

TEST_F(DeviceContext, ViewportClipAndSavedStates)
{
    m_dc.SetViewportOrg(4, 4);
    CRect r(0, 0, 2, 2);
    m_dc.FillSolidRect(&r, RGB(255, 0, 0));
    EXPECT_EQ(m_dc.GetPixel(0, 0), RGB(255, 0, 0));  // logical
    m_dc.SetViewportOrg(0, 0);
    EXPECT_EQ(At(4, 4), RGB(255, 0, 0));               // device
    EXPECT_EQ(At(3, 3), RGB(255, 255, 255));

    int saved = m_dc.SaveDC();
    m_dc.SetTextColor(RGB(1, 2, 3));
    EXPECT_EQ(m_dc.IntersectClipRect(8, 8, 12, 12), SIMPLEREGION);
    CRect box;
    m_dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(8, 8, 12, 12));
    CRect all(0, 0, 16, 16);
    m_dc.FillSolidRect(&all, RGB(0, 0, 255));
    EXPECT_EQ(At(8, 8), RGB(0, 0, 255));
    EXPECT_EQ(At(12, 12), RGB(255, 255, 255));
    EXPECT_EQ(At(4, 4), RGB(255, 0, 0));
    ASSERT_TRUE(m_dc.RestoreDC(saved));
    EXPECT_EQ(m_dc.GetTextColor(), RGB(0, 0, 0));
    m_dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 16, 16));
    // Restoring used the saved state up, so the same number is refused the second time.
    EXPECT_FALSE(m_dc.RestoreDC(saved));
}

TEST_F(DeviceContext, TextMeasuresAndAligns)
{
    CFont font;
    font.CreatePointFont(90, "宋体");
    m_dc.SelectObject(&font);
    CSize one = m_dc.GetTextExtent("中");
    CSize two = m_dc.GetTextExtent("中文");
    EXPECT_GT(one.cx, 0);
    // Holds because both characters are full width and have the same advance.
    EXPECT_EQ(two.cx, 2 * one.cx);
    TEXTMETRIC tm;
    m_dc.GetTextMetrics(&tm);
    EXPECT_EQ(one.cy, tm.tmHeight);
    CRect calc(0, 0, 0, 0);
    m_dc.DrawText("中文", &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.Width(), two.cx);
}

TEST_F(DeviceContext, MonochromeMasksTakeTheBackgroundColourAsWhite)
{
    CBitmap mask;
    mask.CreateBitmap(2, 1, 1, 1, nullptr);
    CDC maskDC;
    maskDC.CreateCompatibleDC(nullptr);
    maskDC.SelectObject(&mask);
    m_dc.SetPixel(0, 0, RGB(9, 9, 9));
    m_dc.SetPixel(1, 0, RGB(200, 0, 0));
    // The background colour belongs to the source context here: its pixels of that colour turn
    // white in the mask and the others black.
    m_dc.SetBkColor(RGB(9, 9, 9));
    maskDC.BitBlt(0, 0, 2, 1, &m_dc, 0, 0, SRCCOPY);
    EXPECT_EQ(maskDC.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(maskDC.GetPixel(1, 0), RGB(0, 0, 0));
    CBitmap dib;
    ASSERT_TRUE(dib.CreateDIBSection32(nullptr, 3, 2));
    // The pitch is in bytes and the pixels are 32-bit, so this is row 1, column 2: 12 / 4 + 2 = 5
    // with unpadded rows. The value has red in its high colour byte, while a COLORREF has it in
    // the low one.
    dib.GetBits()[dib.GetPitch() / 4 + 2] = 0x00ABCDEF;
    CDC dibDC;
    dibDC.CreateCompatibleDC(nullptr);
    dibDC.SelectObject(&dib);
    EXPECT_EQ(dibDC.GetPixel(2, 1), RGB(0xAB, 0xCD, 0xEF));
}

}  // namespace

namespace {

TEST_F(DeviceContext, WindowOriginShiftsLogicalPointsOntoTheViewport)
{
    m_dc.SetWindowOrg(5, 5);
    m_dc.SetViewportOrg(1, 0);
    // Lands on device (7 - 5 + 1, 8 - 5 + 0) = (3, 3).
    m_dc.SetPixel(7, 8, RGB(255, 0, 0));
    m_dc.SetWindowOrg(0, 0);
    m_dc.SetViewportOrg(0, 0);
    EXPECT_EQ(At(3, 3), RGB(255, 0, 0));
    m_dc.SetWindowOrg(4, 2);
    CRect box;
    m_dc.GetClipBox(&box);
    // The box is in logical units, so the 16 x 16 bitmap appears moved by the window origin.
    EXPECT_EQ(box, CRect(4, 2, 20, 18));
    POINT p{4, 2};
    m_dc.LPtoDP(&p);
    EXPECT_EQ(CPoint(p), CPoint(0, 0));
}

// Pixels are counted from the start of the path, and the even ones are drawn. The count runs on
// through a corner: (1, 4) is number 3 and stays clear, (2, 4) is number 4 and is set. The end
// point is left out even where its number is even, as at (3, 6) and (6, 6).
TEST_F(DeviceContext, AlternatePensSetEveryOtherPixelOnAlongAPolyline)
{
    CPen pen(PS_ALTERNATE, 0, RGB(0, 0, 0));
    m_dc.SelectObject(&pen);
    const COLORREF on = RGB(0, 0, 0), off = RGB(255, 255, 255);
    struct Case {
        const char* name;
        std::vector<POINT> path;
        std::vector<POINT> set;    // the pixels drawn
        std::vector<POINT> clear;  // pixels of the path left out
    } cases[] = {
        {"down", {{3, 0}, {3, 6}}, {{3, 0}, {3, 2}, {3, 4}}, {{3, 1}, {3, 3}, {3, 5}, {3, 6}}},
        {"up", {{3, 9}, {3, 4}}, {{3, 9}, {3, 7}, {3, 5}}, {{3, 8}, {3, 6}, {3, 4}}},
        {"across a corner", {{1, 1}, {1, 4}, {6, 4}}, {{1, 1}, {1, 3}, {2, 4}, {4, 4}}, {{1, 2}, {1, 4}, {3, 4}, {5, 4}}},
        {"diagonal", {{0, 0}, {6, 6}}, {{0, 0}, {2, 2}, {4, 4}}, {{1, 1}, {3, 3}, {5, 5}, {6, 6}}},
    };
    for (const Case& c : cases) {
        Fill(off);
        m_dc.Polyline(c.path.data(), int(c.path.size()));
        for (POINT p : c.set)
            EXPECT_EQ(At(p.x, p.y), on) << c.name << " " << p.x << "," << p.y;
        for (POINT p : c.clear)
            EXPECT_EQ(At(p.x, p.y), off) << c.name << " " << p.x << "," << p.y;
    }
    // Twice with XOR puts the picture back.
    Fill(RGB(10, 200, 30));
    m_dc.SetPixel(2, 2, RGB(1, 2, 3));
    CPen white(PS_ALTERNATE, 0, RGB(255, 255, 255));
    m_dc.SelectObject(&white);
    m_dc.SetROP2(R2_XORPEN);
    for (int i = 0; i < 2; ++i) {
        m_dc.MoveTo(2, 0);
        // The end point is not drawn, so y = 16 is what reaches the last row, 15.
        m_dc.LineTo(2, 16);
    }
    EXPECT_EQ(At(2, 2), RGB(1, 2, 3));
    EXPECT_EQ(At(2, 3), RGB(10, 200, 30));
}

TEST_F(DeviceContext, EdgesTakeTheSystemColoursAndAdjustInwards)
{
    CRect r(2, 2, 12, 12);
    ASSERT_TRUE(m_dc.DrawEdge(&r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE));
    // The edge is two one-pixel lines, outer and inner, so BF_ADJUST moves each side in by 2.
    EXPECT_EQ(r, CRect(4, 4, 10, 10));
    EXPECT_EQ(At(2, 2), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(At(11, 11), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(At(3, 3), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(10, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(At(6, 6), GetSysColor(COLOR_BTNFACE));

    Fill(RGB(255, 255, 255));
    CRect sunken(2, 2, 12, 12);
    m_dc.DrawEdge(&sunken, EDGE_SUNKEN, BF_RECT);
    EXPECT_EQ(sunken, CRect(2, 2, 12, 12)) << "left as it was without BF_ADJUST";
    EXPECT_EQ(At(2, 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(At(11, 11), GetSysColor(COLOR_BTNHIGHLIGHT));

    // Red is none of the edge's expected colours, so an inside that was painted over would show.
    Fill(RGB(255, 0, 0));
    CRect button(0, 0, 16, 16);
    EXPECT_TRUE(m_dc.DrawFrameControl(&button, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_TRANSPARENT));
    EXPECT_EQ(At(8, 8), RGB(255, 0, 0)) << "a transparent frame keeps the inside";
    EXPECT_TRUE(m_dc.DrawFrameControl(&button, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
    EXPECT_EQ(At(8, 8), GetSysColor(COLOR_BTNFACE));
    EXPECT_FALSE(m_dc.DrawFrameControl(&button, 1, 0)) << "other kinds are not drawn";
}

TEST_F(DeviceContext, BezierCurvesBendTowardTheirControlPoints)
{
    const POINT curve[] = {{1, 12}, {1, 1}, {14, 1}, {14, 12}};
    m_dc.SelectStockObject(BLACK_PEN);
    // At the middle of the curve y is (12 + 3 * 1 + 3 * 1 + 12) / 8 = 3.75 and x is 7.5. Column 7
    // is therefore black near row 4, not on row 1 where the control points lie.
    ASSERT_TRUE(m_dc.PolyBezier(curve, 4));
    auto blackInColumn = [&](int x, int fromY, int toY) {
        for (int y = fromY; y <= toY; ++y)
            if (At(x, y) == RGB(0, 0, 0))
                return true;
        return false;
    };
    EXPECT_TRUE(blackInColumn(7, 2, 5)) << "the top of the arch";
    EXPECT_FALSE(blackInColumn(7, 7, 15));
    EXPECT_FALSE(m_dc.PolyBezier(curve, 3)) << "a curve needs three points after the start";
}

}  // namespace
