/*
 * Draws through the helpers into a small bitmap and reads single pixels back to prove where the
 * colour went and what state the context was left in. Shapes and glyphs are given in view
 * coordinates, and the context's drawing offset brings them onto the bitmap, so an expected pixel
 * is usually the drawn point less (100, 50). Other tests build masks, load registered bitmaps and
 * compare fonts on the same context. The glyph cache is shared by the whole program, so the test
 * that sets one also takes it back.
 */
#include "DrawHelpers.h"
#include "UiResources.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <vector>

namespace {

// A 64 x 48 white bitmap in a memory context, drawn at a drawing offset of (-100, -50), as a view
// does when it renders the area at (100, 50) into an off-screen bitmap.
class DrawHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::test::UiApp();
        m_bitmap.CreateCompatibleBitmap(nullptr, 64, 48);
        m_dc.CreateCompatibleDC(nullptr);
        m_dc.SelectObject(&m_bitmap);
        CRect all(0, 0, 64, 48);
        m_dc.FillSolidRect(&all, RGB(255, 255, 255));
        // With this offset a point drawn by a helper at (110, 60) lands on the bitmap's pixel (10,
        // 10).
        m_dc.SetDrawOffset(CPoint(-100, -50));
    }
    // Takes the bitmap's own coordinates; the drawing offset is not applied to them.
    COLORREF At(int x, int y) { return m_dc.GetPixel(x, y); }

    // Declared before m_dc and so destroyed after it: the bitmap outlives the context it is
    // selected into.
    CBitmap m_bitmap;
    CDC m_dc;
};

TEST_F(DrawHelpers, ShapesLandShiftedByTheOffset)
{
    // Right and bottom are exclusive: 110 to 120 less 100 covers columns 10 to 19, so (20, 20)
    // stays white, and (15, 15) stays white because only the border is drawn.
    CRect frame(110, 60, 120, 70);
    FrameRectColor(&m_dc, &frame, RGB(255, 0, 0));
    EXPECT_EQ(At(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(At(19, 19), RGB(255, 0, 0));
    EXPECT_EQ(At(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(At(20, 20), RGB(255, 255, 255));

    CRect inv(130, 52, 134, 54);
    InvertRectAt(&m_dc, &inv);
    EXPECT_EQ(At(30, 2), RGB(0, 0, 0));
    EXPECT_EQ(At(34, 2), RGB(255, 255, 255));

    // The end point is not drawn: x from 100 to 110 colours pixels 0 to 9 and leaves pixel 10
    // white.
    DrawLineColor(&m_dc, CPoint(100, 90), CPoint(110, 90), RGB(0, 0, 255));
    EXPECT_EQ(At(0, 40), RGB(0, 0, 255));
    EXPECT_EQ(At(9, 40), RGB(0, 0, 255));
    EXPECT_EQ(At(10, 40), RGB(255, 255, 255));
    DrawLineStock(&m_dc, 100, 92, 105, 92, BLACK_PEN);
    EXPECT_EQ(At(2, 42), RGB(0, 0, 0));
    // The pen made for the blue line must not stay selected.
    EXPECT_EQ(m_dc.GetCurrentPen(), GetStockGdiObject(BLACK_PEN));
}

// Drawing offsets nest: a scope puts back the offset it found, and an off-screen drawing in the
// middle of another (a symbol rendered into a bitmap of its own) leaves the outer context's
// offset as it was.
TEST_F(DrawHelpers, ANestedOffscreenDrawingRestoresTheOuterOrigin)
{
    const CRect cell(110, 60, 112, 62);
    {
        // The same cell at (110, 60) shows which offset is in force: it lands at (20, 20) under
        // this one, at (0, 0) in the inner context, and at (10, 10) once both scopes are gone.
        CDrawOffsetScope outer(&m_dc, CPoint(-90, -40));
        {
            CBitmap bitmap;
            bitmap.CreateCompatibleBitmap(&m_dc, 8, 8);
            CDC inner;
            inner.CreateCompatibleDC(&m_dc);
            inner.SelectObject(&bitmap);
            CDrawOffsetScope inside(&inner, CPoint(-110, -60));
            // Locals are destroyed in reverse order, so both scopes put their offsets back while
            // inner still exists.
            CDrawOffsetScope again(&m_dc, CPoint(5, 5));
            FrameRectColor(&inner, &cell, RGB(0, 255, 0));
            EXPECT_EQ(inner.GetPixel(0, 0), RGB(0, 255, 0));
        }
        EXPECT_EQ(m_dc.GetDrawOffset(), CPoint(-90, -40));
        FrameRectColor(&m_dc, &cell, RGB(255, 0, 0));
        EXPECT_EQ(At(20, 20), RGB(255, 0, 0));
    }
    EXPECT_EQ(m_dc.GetDrawOffset(), CPoint(-100, -50)) << "the outer drawing's offset is back";
    FrameRectColor(&m_dc, &cell, RGB(0, 0, 255));
    EXPECT_EQ(At(10, 10), RGB(0, 0, 255));
}

TEST_F(DrawHelpers, TextHelpersRestoreTheContext)
{
    // Colour and mode differ from those passed to the helper, so a context left unrestored would
    // show.
    m_dc.SetTextColor(RGB(1, 2, 3));
    m_dc.SetBkMode(OPAQUE);
    TextOutColor(&m_dc, 100, 50, "音", RGB(255, 0, 0), TRANSPARENT);
    EXPECT_EQ(m_dc.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(m_dc.GetBkMode(), OPAQUE);
    bool red = false;
    // The glyph's shape depends on the font, so one clearly red pixel near the origin is enough;
    // the loose thresholds allow for smoothed edges.
    for (int y = 0; y < 20 && !red; ++y)
        for (int x = 0; x < 20 && !red; ++x)
            red = GetRValue(At(x, y)) > 200 && GetGValue(At(x, y)) < 100;
    EXPECT_TRUE(red);
}

TEST_F(DrawHelpers, XorInversionTouchesOnlyWhatOneRectangleCovers)
{
    m_dc.SetViewportOrg(7, 7);
    CRect a(10, 10, 30, 30), b(20, 20, 40, 40);
    // The point is subtracted from both rectangles, giving 5 to 25 and 15 to 35. Neither the
    // viewport origin (7, 7) nor the drawing offset is added, else (5, 5) would not be black.
    EXPECT_EQ(InvertRectXor(&m_dc, CPoint(5, 5), &a, &b), COMPLEXREGION);
    EXPECT_EQ(m_dc.GetViewportOrg(), CPoint(7, 7));
    m_dc.SetViewportOrg(0, 0);
    EXPECT_EQ(At(5, 5), RGB(0, 0, 0));         // only in a
    EXPECT_EQ(At(20, 20), RGB(255, 255, 255)); // in both
    EXPECT_EQ(At(34, 34), RGB(0, 0, 0));       // only in b
    EXPECT_EQ(At(4, 4), RGB(255, 255, 255));
    // Two equal rectangles cancel out, leaving an empty region and nothing to invert.
    EXPECT_EQ(InvertRectXor(&m_dc, CPoint(), &a, &a), NULLREGION);
}

// Notes each call instead of drawing, so the test sees the coordinates the helper passes on.
class RecordingCache : public CNoteGlyphCache {
public:
    void Draw(CDC*, int x, int y, UINT code) override { calls.push_back({x, y, code}); }
    struct Call {
        int x, y;
        UINT code;
    };
    std::vector<Call> calls;
};

TEST_F(DrawHelpers, NoteGlyphsGoThroughTheCacheOnScreenAndAsTextWhenPrinting)
{
    RecordingCache cache;
    SetNoteGlyphCache(&cache);
    DrawNoteGlyph(&m_dc, 120, 70, 0x41, TRANSPARENT);
    ASSERT_EQ(cache.calls.size(), 1u);
    // The cache receives bitmap coordinates with the offset already applied: 120 - 100 and 70 -
    // 50.
    EXPECT_EQ(cache.calls[0].x, 20);
    EXPECT_EQ(cache.calls[0].y, 20);
    EXPECT_EQ(cache.calls[0].code, 0x41u);

    QImage page(64, 48, QImage::Format_RGB32);
    page.fill(Qt::white);
    CDC printer;
    printer.AttachDevice(&page, true);
    printer.SetDrawOffset(m_dc.GetDrawOffset());  // the page too shows the area at (100, 50)
    DrawNoteGlyph(&printer, 110, 55, 'X', TRANSPARENT);
    printer.ReleaseDevice();
    // Still one call: the printed glyph went round the cache and must show up as dark pixels on
    // the page.
    EXPECT_EQ(cache.calls.size(), 1u);
    bool dark = false;
    for (int y = 0; y < 48 && !dark; ++y)
        for (int x = 0; x < 64 && !dark; ++x)
            dark = qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(dark);
    // The program-wide pointer refers to a local object, so it is taken back before that object is
    // destroyed.
    SetNoteGlyphCache(nullptr);
}

TEST_F(DrawHelpers, MaskMakesTheKeyColourTransparent)
{
    CBitmap image;
    image.CreateCompatibleBitmap(nullptr, 4, 1);
    CDC src;
    src.CreateCompatibleDC(nullptr);
    src.SelectObject(&image);
    src.SetPixel(0, 0, RGB(0, 255, 0));  // the key colour (picked from (0, 0))
    src.SetPixel(1, 0, RGB(200, 10, 10));
    src.SetPixel(2, 0, RGB(0, 255, 0));
    src.SetPixel(3, 0, RGB(10, 10, 200));
    CBitmap spare;  // a bitmap is selected into one context at a time
    spare.CreateCompatibleBitmap(nullptr, 1, 1);
    src.SelectObject(&spare);
    CBitmap mask;
    CDC probe;
    probe.CreateCompatibleDC(nullptr);
    // Gives a mask that is white at key pixels and black elsewhere, and also blackens the key
    // pixels in the image itself, so the source bitmap is changed by the call.
    MakeMaskBitmap(image, mask, 0, 0, 0);
    probe.SelectObject(&mask);
    EXPECT_EQ(probe.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(probe.GetPixel(1, 0), RGB(0, 0, 0));
    probe.SelectObject(&image);
    EXPECT_EQ(probe.GetPixel(0, 0), RGB(0, 0, 0));       // key pixels turned black
    EXPECT_EQ(probe.GetPixel(1, 0), RGB(200, 10, 10));

    // Neither this fill nor the transparent drawing applies the drawing offset: both start at the
    // bitmap's (0, 0) although (-100, -50) is still set.
    CRect back(0, 0, 8, 2);
    m_dc.FillSolidRect(&back, RGB(50, 60, 70));
    DrawTransparentBitmap(&m_dc, 0, 0, 4, 1, &probe, &mask, 0, 0);
    EXPECT_EQ(At(0, 0), RGB(50, 60, 70));
    EXPECT_EQ(At(1, 0), RGB(200, 10, 10));
    EXPECT_EQ(At(2, 0), RGB(50, 60, 70));
    EXPECT_EQ(At(3, 0), RGB(10, 10, 200));
    EXPECT_EQ(GetBitmapSize(image), CSize(4, 1));
}

TEST_F(DrawHelpers, BitmapResourcesLoadAtTheirSize)
{
    kiv::RegisterBitmap(500, SBitmapResource{R"(<svg xmlns="http://www.w3.org/2000/svg" width="6" height="4">)"
                                             R"(<rect x="0" y="0" width="3" height="4" fill="#ff0000"/></svg>)",
                                             6, 4});
    CBitmap bitmap;
    ASSERT_TRUE(LoadBitmapResource(500, bitmap));
    EXPECT_EQ(GetBitmapSize(bitmap), CSize(6, 4));
    m_dc.SelectObject(&bitmap);
    EXPECT_EQ(m_dc.GetPixel(1, 1), RGB(255, 0, 0));
    // The rectangle covers columns 0 to 2 of 6; what the picture leaves unpainted comes out white.
    EXPECT_EQ(m_dc.GetPixel(5, 1), RGB(255, 255, 255));
    CBitmap none;
    EXPECT_FALSE(LoadBitmapResource(501, none));
}

TEST_F(DrawHelpers, CharacterExtentAndFontByFace)
{
    CFont font;
    CreateFontByFace(font, "宋体", 20, GB2312_CHARSET);
    // A negative height asks for the character height without the font's internal leading, a
    // positive one for the whole cell.
    EXPECT_EQ(font.LogFont().lfHeight, -20);
    EXPECT_EQ(font.LogFont().lfCharSet, GB2312_CHARSET);
    m_dc.SelectObject(&font);
    int ascent = 0, descent = 0;
    CSize ext = GetCharExtent(&m_dc, 0x141, &ascent, &descent);  // the low byte counts
    EXPECT_EQ(ext, GetCharExtent(&m_dc, 'A', nullptr, nullptr));
    EXPECT_GT(ext.cx, 0);
    EXPECT_EQ(ext.cy, ascent + descent);
}

// A code above 0x7F is a glyph of a symbol font (the notation font's drum heads), not the lead
// byte of a CP936 character: it draws what the font has at that code.
TEST_F(DrawHelpers, CharactersOfASymbolFontAreItsByteCodes)
{
    // Draws either the text or, when that is null, the single code, and returns which pixels are
    // not white, so two drawings can be compared exactly.
    auto inkOf = [this](BYTE charSet, UINT code, const CString* text) {
        CRect all(0, 0, 64, 48);
        m_dc.FillSolidRect(&all, RGB(255, 255, 255));
        CFont font;
        CreateFontByFace(font, "宋体", 24, charSet);
        CFont* old = m_dc.SelectObject(&font);
        m_dc.SetDrawOffset(CPoint());
        if (text)
            m_dc.TextOut(4, 4, *text);
        else
            DrawCharAt(&m_dc, 4, 4, code, TRANSPARENT);
        // The font is local to the lambda, so the old one is selected again before it is
        // destroyed.
        m_dc.SelectObject(old);
        std::vector<bool> ink;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ink.push_back(At(x, y) != RGB(255, 255, 255));
        return ink;
    };
    const CString degree("\u00B0");  // the character at code 0xB0
    const std::vector<bool> expected = inkOf(SYMBOL_CHARSET, 0, &degree);
    // An empty reference would equal any other blank drawing and make the comparison below
    // worthless.
    ASSERT_NE(std::count(expected.begin(), expected.end(), true), 0);
    EXPECT_EQ(inkOf(SYMBOL_CHARSET, 0xB0, nullptr), expected);
    EXPECT_NE(inkOf(GB2312_CHARSET, 0xB0, nullptr), expected) << "a lone CP936 lead byte is no character";
}

}  // namespace
