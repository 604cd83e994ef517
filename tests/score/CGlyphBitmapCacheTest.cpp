// The glyph cache: each code's image drawn in the text colour where the font puts its ink, and
// nothing for a code without a glyph.
#include "CFont.h"
#include "CGlyphBitmapCache.h"
#include "DrawHelpers.h"
#include "FontResources.h"
#include "NotationCanvas.h"
#include "NotationFont.h"

#include <QImage>

#include <vector>

namespace {

using GlyphBitmapCache = NotationFontTest;

constexpr int kLeft = 40;
constexpr int kTop = 20;

// What a code draws: where its ink lies and the pixels there.
struct DrawnGlyph {
    CRect box;
    QImage ink;
    bool operator==(const DrawnGlyph& other) const { return box == other.box && ink == other.ink; }
};

DrawnGlyph DrawGlyph(CGlyphBitmapCache& cache, NotationCanvas& canvas, UINT code)
{
    canvas.Clear();
    cache.Draw(&canvas.Dc(), kLeft, kTop, code, SRCAND);
    const CRect box = canvas.InkBox();
    return {box, canvas.Copy(box)};
}

struct CacheAt {
    explicit CacheAt(int height, bool fromOutlines = true) : canvas(320, 320)
    {
        CreateNotationFont(font, height);
        canvas.Dc().SelectObject(&font);
        canvas.Dc().SetTextColor(RGB(200, 0, 0));
        MeasureNotationFont(&canvas.Dc());
        cache.Build(&canvas.Dc(), &font, fromOutlines);
    }
    CRect Drawn(UINT code)
    {
        canvas.Clear();
        cache.Draw(&canvas.Dc(), kLeft, kTop, code, SRCAND);
        return canvas.InkBox();
    }

    NotationCanvas canvas;
    CFont font;
    CGlyphBitmapCache cache;
};

TEST_F(GlyphBitmapCache, DrawsTheStaffAndANoteInTheTextColourWhereTheFontPutsThem)
{
    // One pixel a score unit: the baseline 136 below the cell's top, staff lines 24 apart.
    CacheAt at(244);
    const int baseline = kTop + 136;
    at.Drawn(0x40);
    for (int line = 0; line < 5; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(at.canvas.Pixel(kLeft + 48, baseline - 24 * line), qRgb(200, 0, 0));
        EXPECT_FALSE(at.canvas.IsInk(kLeft + 48, baseline - 24 * line - 12));
    }
    EXPECT_NEAR(at.canvas.InkBox().left, kLeft, 1);
    EXPECT_NEAR(at.canvas.InkBox().right, kLeft + 96, 1);

    // A quarter note, stem up: the head on the baseline at 0..30, the stem 96 up at 29.
    const CRect quarter = at.Drawn(0x43);
    EXPECT_NEAR(quarter.left, kLeft, 1);
    EXPECT_NEAR(quarter.right, kLeft + 30, 1);
    EXPECT_NEAR(quarter.top, baseline - 96, 1);
    EXPECT_NEAR(quarter.bottom, baseline + 12, 1);
    EXPECT_TRUE(at.canvas.IsInk(kLeft + 29, baseline - 90));
    EXPECT_TRUE(at.canvas.IsInk(kLeft + 15, baseline));
}

TEST_F(GlyphBitmapCache, MatchesTheOutlineImageOfEveryCode)
{
    // At the smallest zoom glyphs are from 1 to about 40 pixels wide, which covers bitmap rows
    // of 2, 4 and 6 bytes repacked from outline rows of 4 and 8.
    CacheAt at(61);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    for (UINT code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        GLYPHMETRICS gm;
        const DWORD size = GetGlyphOutlineA(&at.canvas.Dc(), code, GGO_BITMAP, &gm, 0, nullptr, &identity);
        const CRect drawn = at.Drawn(code);
        if (size == 0 || size == GDI_ERROR) {
            EXPECT_EQ(drawn.Width(), 0);
            continue;
        }
        std::vector<BYTE> bits(size);
        ASSERT_EQ(GetGlyphOutlineA(&at.canvas.Dc(), code, GGO_BITMAP, &gm, size, bits.data(), &identity), size);
        const int x0 = kLeft + gm.gmptGlyphOrigin.x;
        const int y0 = kTop + g_notationTextMetrics.tmAscent - gm.gmptGlyphOrigin.y;
        const int stride = int(gm.gmBlackBoxX + 31) / 32 * 4;
        int mismatches = 0;
        for (int y = 0; y < int(gm.gmBlackBoxY); ++y)
            for (int x = 0; x < int(gm.gmBlackBoxX); ++x) {
                const bool ink = bits[size_t(y * stride + x / 8)] & (0x80 >> (x % 8));
                mismatches += ink != at.canvas.IsInk(x0 + x, y0 + y);
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(drawn.left, x0);
        EXPECT_EQ(drawn.top, y0);
        EXPECT_EQ(drawn.Width(), int(gm.gmBlackBoxX));
        EXPECT_EQ(drawn.Height(), int(gm.gmBlackBoxY));
    }
}

TEST_F(GlyphBitmapCache, CodesWithoutAGlyphDrawNothingAndCodesAbove255UseTheirLowByte)
{
    CacheAt at(86);
    for (UINT code : {0x00u, 0x20u, 0x48u, 0x8Bu, 0xFFu}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(at.Drawn(code).Width(), 0);
    }
    const CRect low = at.Drawn(0x26);
    const CRect high = at.Drawn(0x126);
    EXPECT_EQ(high.left, low.left);
    EXPECT_EQ(high.top, low.top);
    EXPECT_EQ(high.Width(), low.Width());
    EXPECT_EQ(high.Height(), low.Height());
}

TEST_F(GlyphBitmapCache, TheShellDrawsNoteGlyphsThroughTheCache)
{
    CacheAt at(86);
    const CRect direct = at.Drawn(0x26);
    at.canvas.Clear();
    SetNoteGlyphCache(&at.cache);
    DrawNoteGlyph(&at.canvas.Dc(), kLeft, kTop, 0x26, TRANSPARENT);
    SetNoteGlyphCache(nullptr);
    const CRect shell = at.canvas.InkBox();
    EXPECT_EQ(shell.left, direct.left);
    EXPECT_EQ(shell.top, direct.top);
    EXPECT_EQ(shell.right, direct.right);
    EXPECT_EQ(shell.bottom, direct.bottom);
}

TEST_F(GlyphBitmapCache, TextImagesHoldTheSameInkInTheirCells)
{
    // Drawn as text into a white cell-sized image: the ink stands where the outline puts it.
    CacheAt outline(122);
    CacheAt text(122, false);
    for (UINT code : {0x26u, 0x40u, 0x43u, 0x57u, 0x4Bu, 0x5Du, 0x85u, 0xE1u}) {
        SCOPED_TRACE(code);
        const CRect a = outline.Drawn(code);
        const CRect b = text.Drawn(code);
        EXPECT_NEAR(b.left, a.left, 1);
        EXPECT_NEAR(b.top, a.top, 1);
        EXPECT_NEAR(b.right, a.right, 1);
        EXPECT_NEAR(b.bottom, a.bottom, 1);
    }
    EXPECT_EQ(text.Drawn(0x48).Width(), 0);
}

TEST_F(GlyphBitmapCache, DrawsInTheFontItWasBuiltFromWhenThatFontChangesLater)
{
    // Codes are rendered when first drawn; the font object they were built from may be made
    // anew meanwhile (a zoom) or deleted.
    CacheAt reference(122);
    CacheAt changed(122);
    CreateNotationFont(changed.font, 244);
    CacheAt deleted(122);
    deleted.font.DeleteObject();
    for (UINT code : {0x26u, 0x40u, 0x43u, 0xE1u}) {
        SCOPED_TRACE(code);
        const CRect expected = reference.Drawn(code);
        ASSERT_GT(expected.Width(), 0);
        for (CacheAt* at : {&changed, &deleted}) {
            const CRect drawn = at->Drawn(code);
            EXPECT_EQ(drawn.TopLeft(), expected.TopLeft());
            EXPECT_EQ(drawn.BottomRight(), expected.BottomRight());
        }
    }
}

TEST_F(GlyphBitmapCache, EachSizeIsRenderedOnceAndDrawnInTheSizeOfTheContextsFont)
{
    // One cache serves the score windows at their zooms: each builds it for its font when it lays
    // out, and a window may paint after another has built it for another size.
    const int heights[] = {61, 122, 183};
    std::vector<std::vector<DrawnGlyph>> alone;
    for (int height : heights) {
        CacheAt at(height);
        auto& drawn = alone.emplace_back();
        for (UINT code = 0; code < 256; ++code)
            drawn.push_back(DrawGlyph(at.cache, at.canvas, code));
    }

    NotationCanvas canvas(320, 320);
    canvas.Dc().SetTextColor(RGB(200, 0, 0));
    CFont fonts[std::size(heights)];
    for (size_t i = 0; i < std::size(heights); ++i)
        CreateNotationFont(fonts[i], heights[i]);
    CGlyphBitmapCache shared;
    int renders = 0;
    kiv::SetGlyphRenderHook([&renders](UINT) { ++renders; });
    auto drawsAsAlone = [&](size_t i) {
        for (UINT code = 0; code < 256; ++code)
            if (!(DrawGlyph(shared, canvas, code) == alone[i][code]))
                return code;
        return 256u;
    };
    for (int round = 0; round < 2; ++round) {
        renders = 0;
        for (size_t i = 0; i < std::size(heights); ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", height " << heights[i]);
            canvas.Dc().SelectObject(&fonts[i]);
            shared.Build(&canvas.Dc(), &fonts[i], true);
            EXPECT_EQ(drawsAsAlone(i), 256u);
        }
        if (round == 0)
            EXPECT_GT(renders, 0);
        else
            EXPECT_EQ(renders, 0) << "built again for sizes it holds";
    }
    // Built last for the largest size, it draws for the context's font.
    for (size_t i = 0; i < std::size(heights); ++i) {
        SCOPED_TRACE(heights[i]);
        canvas.Dc().SelectObject(&fonts[i]);
        EXPECT_EQ(drawsAsAlone(i), 256u);
    }
    EXPECT_EQ(renders, 0);
    kiv::SetGlyphRenderHook(nullptr);
}

TEST_F(GlyphBitmapCache, EachOutlineIsOfTheFontAndCodeAskedForWhateverWasAskedBefore)
{
    // Callers ask for a glyph's size, then for its bits: each answer is that of the context's
    // font and of the code now, also when the call before was for another font or code.
    NotationCanvas canvas(16, 16);
    CFont small;
    CFont large;
    CreateNotationFont(small, 61);
    CreateNotationFont(large, 183);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    struct Outline {
        DWORD size = 0;
        GLYPHMETRICS gm{};
        std::vector<BYTE> bits;
    };
    // A size call, then a bits call with a buffer of bufferSize (the size answered when 0).
    auto outline = [&](CFont* font, UINT code, DWORD bufferSize) {
        canvas.Dc().SelectObject(font);
        Outline o;
        o.size = GetGlyphOutlineA(&canvas.Dc(), code, GGO_BITMAP, &o.gm, 0, nullptr, &identity);
        if (o.size == 0 || o.size == GDI_ERROR)
            return o;
        o.bits.assign(bufferSize ? bufferSize : o.size, 0xAB);
        o.size = GetGlyphOutlineA(&canvas.Dc(), code, GGO_BITMAP, &o.gm, DWORD(o.bits.size()), o.bits.data(),
                                  &identity);
        return o;
    };
    const Outline smallQuarter = outline(&small, 0x43, 0);
    const Outline largeQuarter = outline(&large, 0x43, 0);
    const Outline smallStaff = outline(&small, 0x40, 0);
    ASSERT_GT(smallQuarter.size, 0u);
    ASSERT_GT(largeQuarter.size, smallQuarter.size);
    ASSERT_NE(smallStaff.size, smallQuarter.size);

    // (font, code, buffer size or 0 for the size answered, what the answer must match or null
    // for GDI_ERROR), each after the one before it
    const struct {
        CFont* font;
        UINT code;
        DWORD bufferSize;
        const Outline* expected;
    } cases[] = {
        {&small, 0x43, 0, &smallQuarter},
        {&large, 0x43, 0, &largeQuarter},
        {&small, 0x43, 0, &smallQuarter},
        {&small, 0x40, 0, &smallStaff},
        {&large, 0x43, 0, &largeQuarter},
        {&large, 0x43, smallQuarter.size, nullptr},
        {&small, 0x43, 0, &smallQuarter},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        const Outline got = outline(c.font, c.code, c.bufferSize);
        if (!c.expected) {
            EXPECT_EQ(got.size, GDI_ERROR);
            continue;
        }
        EXPECT_EQ(got.size, c.expected->size);
        EXPECT_EQ(got.gm.gmBlackBoxX, c.expected->gm.gmBlackBoxX);
        EXPECT_EQ(got.gm.gmBlackBoxY, c.expected->gm.gmBlackBoxY);
        EXPECT_EQ(got.gm.gmptGlyphOrigin.x, c.expected->gm.gmptGlyphOrigin.x);
        EXPECT_EQ(got.gm.gmptGlyphOrigin.y, c.expected->gm.gmptGlyphOrigin.y);
        EXPECT_EQ(got.gm.gmCellIncX, c.expected->gm.gmCellIncX);
        EXPECT_EQ(got.bits, c.expected->bits);
    }
}

} // namespace
