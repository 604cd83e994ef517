/*
 * Checks how a CDC turns logical coordinates into device ones, first by arithmetic alone and then
 * by pixels drawn into a QImage. In the anisotropic mode each axis follows (logical - windowOrg) *
 * viewportExt / windowExt + viewportOrg; Mapping carries those four values and Apply sets them in
 * the order the context needs. The drawing tests attach a context to an image, release it and then
 * read the pixels. The last test compares reported capabilities, metric sizes and font heights for
 * an image and a PDF printer.
 */
#include "CDC.h"
#include "CRgn.h"
#include "UiTestApp.h"

#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Mapping {
    CPoint windowOrg;
    CSize windowExt;
    CPoint viewportOrg;
    CSize viewportExt;
};

void Apply(CDC& dc, const Mapping& m)
{
    // The mode comes first because extents set while the context is still in MM_TEXT are ignored,
    // which would leave the scale at one to one.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(m.windowOrg);
    dc.SetWindowExt(m.windowExt);
    dc.SetViewportOrg(m.viewportOrg);
    dc.SetViewportExt(m.viewportExt);
}

// In the first case x is 500 * 9583 / 1000 = 4791.5, which must give 4792. In the third, -3 * 2 /
// 4 = -1.5 must give -2, so adding a half and truncating would be wrong for negatives. The last
// product, 2104950000, still fits a signed 32-bit value.
TEST(DeviceContextMapping, AnisotropicPointsAndSizesConvertBothWaysRoundingToTheNearestUnit)
{
    struct Case {
        const char* what;
        Mapping mapping;
        CPoint logical;
        CPoint device;
    } cases[] = {
        {"each axis on its own scale", {{0, 0}, {1000, 1000}, {0, 0}, {9583, 4000}}, {500, 250}, {4792, 1000}},
        {"origins on both sides", {{100, 50}, {10, 10}, {20, 30}, {30, 20}}, {104, 53}, {32, 36}},
        {"halves round away from zero", {{0, 0}, {4, 4}, {0, 0}, {2, 2}}, {-3, 3}, {-2, 2}},
        {"a negative extent turns the axis", {{0, 0}, {100, 100}, {500, 0}, {-500, 100}}, {20, 20}, {400, 20}},
        {"page-sized values do not overflow", {{0, 0}, {1, 1}, {0, 0}, {14033, 14033}}, {150000, 1}, {2104950000, 14033}},
    };
    for (const Case& c : cases) {
        CDC dc;
        Apply(dc, c.mapping);
        CPoint p = c.logical;
        dc.LPtoDP(&p);
        EXPECT_EQ(p, c.device) << c.what;
        // Both corners are the same point, so a turned axis cannot swap them and TopLeft stays
        // comparable.
        CRect r(c.logical.x, c.logical.y, c.logical.x, c.logical.y);
        dc.LPtoDP(&r);
        EXPECT_EQ(r.TopLeft(), c.device) << c.what;
    }
    // Back again, and sizes without the origins.
    CDC dc;
    Apply(dc, {{100, 50}, {10, 10}, {20, 30}, {30, 20}});
    CPoint back(32, 36);
    dc.DPtoLP(&back);
    EXPECT_EQ(back, CPoint(104, 53));
    CSize size(4, 3);
    dc.LPtoDP(&size);
    EXPECT_EQ(size, CSize(12, 6));
    dc.DPtoLP(&size);
    EXPECT_EQ(size, CSize(4, 3));
}

TEST(DeviceContextMapping, ExtentsTakeEffectOnlyInTheAnisotropicModeAndAreSavedWithTheContext)
{
    CDC dc;
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    dc.SetWindowExt(10, 10);
    dc.SetViewportExt(20, 20);
    CPoint p(7, 7);
    dc.LPtoDP(&p);
    EXPECT_EQ(p, CPoint(7, 7)) << "MM_TEXT keeps one unit a device unit";

    EXPECT_EQ(dc.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
    EXPECT_EQ(dc.GetWindowExt(), CSize(1, 1)) << "the extents stay as they were";
    dc.SetWindowExt(10, 10);
    dc.SetViewportExt(20, 40);
    // The zero width refuses the whole call: the valid height 5 is dropped too, and the extents
    // still in force are returned.
    EXPECT_EQ(dc.SetWindowExt(0, 5), CSize(10, 10));
    EXPECT_EQ(dc.GetWindowExt(), CSize(10, 10)) << "a zero extent is refused";
    const int saved = dc.SaveDC();
    // MM_TEXT resets the extents, so the restored context proves that SaveDC kept them with the
    // mode: (1, 1) maps to (20 / 10, 40 / 10) = (2, 4) again.
    dc.SetMapMode(MM_TEXT);
    EXPECT_EQ(dc.GetViewportExt(), CSize(1, 1));
    dc.RestoreDC(saved);
    EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
    p = CPoint(1, 1);
    dc.LPtoDP(&p);
    EXPECT_EQ(p, CPoint(2, 4));
    EXPECT_EQ(dc.SetMapMode(7), 0) << "an unsupported mode changes nothing";
    EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
}

TEST(DeviceContextMapping, DrawingLogicalClipsScaleWhileRegionsStayInDeviceUnits)
{
    kiv::test::UiApp();
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    dc.AttachDevice(&image);
    Apply(dc, {{0, 0}, {10, 10}, {5, 5}, {100, 50}});  // x ten times, y five times, from (5, 5)
    CRect mark(1, 1, 3, 3);                               // device (15, 10)-(35, 20)
    dc.FillSolidRect(&mark, RGB(0, 0, 0));

    dc.IntersectClipRect(6, 6, 8, 12);  // device (65, 35)-(85, 65)
    CRect box;
    dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(6, 6, 8, 12));
    // Maps to device (5, 5)-(105, 105), well beyond the clip, so the red area shows the clip's own
    // edges.
    CRect all(0, 0, 10, 20);
    dc.FillSolidRect(&all, RGB(255, 0, 0));

    CRgn region;
    region.CreateRectRgn(10, 80, 20, 90);  // device units, whatever the mapping
    // The region replaces the earlier clip instead of narrowing it. The two do not overlap, so an
    // intersection would leave no blue pixel.
    dc.SelectClipRgn(&region);
    dc.FillSolidRect(&all, RGB(0, 0, 255));
    dc.SelectClipRgn(nullptr);
    dc.ReleaseDevice();

    struct Probe {
        int x, y;
        QRgb colour;
    } probes[] = {
        {15, 10, 0x000000}, {34, 19, 0x000000}, {14, 10, 0xFFFFFF}, {35, 19, 0xFFFFFF}, {15, 20, 0xFFFFFF},
        {65, 35, 0xFF0000}, {84, 64, 0xFF0000}, {64, 40, 0xFFFFFF}, {85, 40, 0xFFFFFF}, {70, 65, 0xFFFFFF},
        {10, 80, 0x0000FF}, {19, 89, 0x0000FF}, {20, 85, 0xFFFFFF}, {15, 90, 0xFFFFFF},
    };
    // Probes sit on both sides of an edge because right and bottom are exclusive: x = 34 is black,
    // 35 is white. The mask drops the alpha byte that pixel() returns.
    for (const Probe& p : probes)
        EXPECT_EQ(image.pixel(p.x, p.y) & 0xFFFFFF, p.colour) << p.x << "," << p.y;
}

TEST(DeviceContextMapping, ATurnedAxisTurnsClipRectangles)
{
    kiv::test::UiApp();
    QImage image(100, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    dc.AttachDevice(&image);
    // x maps to 100 - 10 * x, so the clip's 1 and 3 become 90 and 70 and must be put back in
    // order, or the clip would be empty.
    Apply(dc, {{0, 0}, {10, 10}, {100, 0}, {-100, 10}});  // x runs right to left
    dc.IntersectClipRect(1, 0, 3, 10);                    // device (70, 0)-(90, 10)
    CRect box;
    dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(1, 0, 3, 10));
    CRect all(0, 0, 10, 10);
    dc.FillSolidRect(&all, RGB(0, 0, 0));
    dc.ReleaseDevice();
    for (int x : {69, 70, 89, 90})
        EXPECT_EQ(image.pixel(x, 5) & 0xFFFFFF, x >= 70 && x < 90 ? 0x000000u : 0xFFFFFFu) << x;
}

TEST(DeviceContextMapping, MillimetresAndPointFontsFollowTheDeviceResolution)
{
    kiv::test::UiApp();
    QImage image(300, 200, QImage::Format_RGB32);
    CDC screen;
    screen.AttachDevice(&image);
    EXPECT_EQ(screen.GetDeviceCaps(HORZRES), 300);
    EXPECT_EQ(screen.GetDeviceCaps(VERTRES), 200);
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSY), 96);
    EXPECT_EQ(screen.GetDeviceCaps(PHYSICALOFFSETX), 0);
    CSize inch(2540, 1270);
    screen.HIMETRICtoDP(&inch);
    EXPECT_EQ(inch, CSize(96, 48));
    CFont screenFont;
    screenFont.CreatePointFont(90, "Noto Sans CJK SC", &screen);
    EXPECT_EQ(screenFont.LogFont().lfHeight, -12) << "9 points at 96 dots an inch";
    screen.ReleaseDevice();

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("caps.pdf"));
    CDC dc;
    dc.AttachDevice(&printer, true);
    ASSERT_TRUE(dc.IsPrinting());
    const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
    EXPECT_EQ(dpi, printer.resolution());
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), printer.width());
    const QRect paper = printer.pageLayout().fullRectPixels(dpi);
    const QRect printable = printer.pageLayout().paintRectPixels(dpi);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), paper.width());
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), paper.height());
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), printable.left());
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETY), printable.top());

    CFont font;
    font.CreatePointFont(300, "Noto Sans CJK SC", &dc);
    // The size is in tenths of a point, hence 720 to the inch: at 1200 dpi the height is 500 dots,
    // and 250 units once a unit is two dots.
    EXPECT_EQ(font.LogFont().lfHeight, -(300 * dpi / 720)) << "30 points in the printer's dots";
    Apply(dc, {{0, 0}, {500, 500}, {0, 0}, {1000, 1000}});  // a logical unit is two dots
    font.CreatePointFont(300, "Noto Sans CJK SC", &dc);
    EXPECT_EQ(font.LogFont().lfHeight, -(300 * dpi / 720 / 2));
    CSize margin(1000, 1000);
    dc.HIMETRICtoLP(&margin);
    // Adding 1 before halving rounds an odd number of dots up: 472 dots give 236 units, 473 would
    // give 237.
    EXPECT_EQ(margin.cx, (dpi * 1000 / 2540 + 1) / 2) << "10 mm";
    dc.ReleaseDevice();
}

}  // namespace
