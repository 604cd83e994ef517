#include "CClientDC.h"
#include "CPaintDC.h"
#include "CTabCtrl.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kiv::test {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

// Qt's warnings while it lives (a painter that cannot begin says so there).
class WarningCatcher {
public:
    WarningCatcher() { s_warnings.clear(), m_previous = qInstallMessageHandler(&Catch); }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    const std::vector<QString>& Warnings() const { return s_warnings; }

private:
    static void Catch(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            s_warnings.push_back(text);
    }
    static inline std::vector<QString> s_warnings;
    QtMessageHandler m_previous;
};

// A top-level custom window whose painting the test decides; it counts its paints and keeps the
// rectangle each was asked for.
class CCanvas : public CWnd {
public:
    std::function<void(CPaintDC&)> m_draw;
    std::vector<CRect> m_painted;

protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        m_painted.push_back(dc.m_ps.rcPaint);
        if (m_draw)
            m_draw(dc);
    }
};

class WindowPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_canvas.Create(nullptr, "canvas", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
        m_canvas.m_draw = [](CPaintDC& dc) {
            CRect all(0, 0, 100, 100);
            dc.FillSolidRect(&all, kWhite);
        };
        m_canvas.UpdateWindow();
        m_canvas.m_painted.clear();
    }
    void TearDown() override
    {
        m_canvas.DestroyWindow();
        QCoreApplication::processEvents();
    }
    void FillOnPaint(COLORREF colour)
    {
        m_canvas.m_draw = [colour](CPaintDC& dc) {
            CRect all(0, 0, 100, 100);
            dc.FillSolidRect(&all, colour);
        };
    }
    QRgb At(int x, int y) { return ClientPixel(&m_canvas, x, y); }
    CCanvas m_canvas;
};

TEST_F(WindowPaint, ContextsOnOneWindowDrawTogether)
{
    WarningCatcher warnings;
    m_canvas.m_draw = [this](CPaintDC& dc) {
        CRect a(10, 10, 20, 20);
        dc.FillSolidRect(&a, kRed);
        CClientDC client(&m_canvas);  // made inside painting
        CRect b(30, 30, 40, 40);
        client.FillSolidRect(&b, kBlue);
        CRect c(50, 50, 60, 60);
        dc.FillSolidRect(&c, kGreen);  // the painting context goes on after it
    };
    m_canvas.Invalidate(FALSE);
    m_canvas.UpdateWindow();
    EXPECT_EQ(At(15, 15), ToRgb(kRed));
    EXPECT_EQ(At(35, 35), ToRgb(kBlue));
    EXPECT_EQ(At(55, 55), ToRgb(kGreen));

    // Two client contexts at once, each with its own origin and clip, drawing in turns.
    CClientDC first(&m_canvas), second(&m_canvas);
    first.SetViewportOrg(5, 5);
    first.IntersectClipRect(0, 0, 10, 10);
    CRect square(0, 0, 20, 20);
    first.FillSolidRect(&square, kGreen);
    second.FillSolidRect(&square, kBlue);
    first.FillSolidRect(&square, kRed);
    EXPECT_EQ(At(14, 14), ToRgb(kRed));   // first: moved by its origin, inside its clip
    EXPECT_EQ(At(16, 16), ToRgb(kBlue));  // outside the first's clip: the second's fill
    EXPECT_EQ(At(2, 2), ToRgb(kBlue));
    EXPECT_TRUE(warnings.Warnings().empty()) << warnings.Warnings().front().toStdString();
}

TEST_F(WindowPaint, TabControlPaintsItsTabsWithoutPainterConflicts)
{
    WarningCatcher warnings;
    CTabCtrl tabs;  // measures its tabs with a client DC while it paints
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 40), &m_canvas, 1));
    tabs.InsertItem(0, "音符");
    tabs.UpdateWindow();
    CRect item;
    ASSERT_TRUE(tabs.GetItemRect(0, &item));
    int ink = 0;
    for (int y = item.top; y < item.bottom; ++y)
        for (int x = item.left; x < item.right; ++x)
            ink += ClientPixel(&tabs, x, y) == 0;  // the text, black on the tab
    EXPECT_GT(ink, 0);
    EXPECT_TRUE(warnings.Warnings().empty()) << warnings.Warnings().front().toStdString();
    tabs.DestroyWindow();
}

TEST_F(WindowPaint, InvalidatingWhilePaintingIsPaintedNext)
{
    m_canvas.m_draw = [this](CPaintDC&) {
        if (m_canvas.m_painted.size() == 1) {
            CRect later(50, 50, 60, 60);
            m_canvas.InvalidateRect(&later, FALSE);
        }
    };
    m_canvas.Invalidate(FALSE);
    m_canvas.UpdateWindow();
    ASSERT_EQ(m_canvas.m_painted.size(), 1u);
    CRect pending;
    ASSERT_TRUE(m_canvas.GetUpdateRect(&pending));
    EXPECT_EQ(pending, CRect(50, 50, 60, 60));
    for (int turn = 0; turn < 5 && m_canvas.m_painted.size() < 2; ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(m_canvas.m_painted.size(), 2u);
    EXPECT_EQ(m_canvas.m_painted[1], CRect(50, 50, 60, 60));
    EXPECT_FALSE(m_canvas.GetUpdateRect(nullptr));
}

TEST_F(WindowPaint, PaintingIsClippedToTheInvalidRegionNotItsBox)
{
    CRect a(10, 10, 20, 20), b(60, 60, 70, 70);
    m_canvas.InvalidateRect(&a, FALSE);
    m_canvas.InvalidateRect(&b, FALSE);
    CRect pending;
    ASSERT_TRUE(m_canvas.GetUpdateRect(&pending));
    EXPECT_EQ(pending, CRect(10, 10, 70, 70));
    FillOnPaint(kBlue);
    m_canvas.UpdateWindow();
    ASSERT_EQ(m_canvas.m_painted.size(), 1u);
    EXPECT_EQ(m_canvas.m_painted[0], CRect(10, 10, 70, 70));  // the box is what rcPaint tells
    EXPECT_EQ(At(15, 15), ToRgb(kBlue));
    EXPECT_EQ(At(65, 65), ToRgb(kBlue));
    EXPECT_EQ(At(40, 40), ToRgb(kWhite));  // inside the box, outside the region
}

TEST_F(WindowPaint, ManyInvalidationsGatherIntoOnePaintOfTheirBox)
{
    for (int i = 0; i < 100; ++i) {
        CRect dot(i % 90, i % 90, i % 90 + 1, i % 90 + 1);
        m_canvas.InvalidateRect(&dot, FALSE);
    }
    CRect pending;
    ASSERT_TRUE(m_canvas.GetUpdateRect(&pending));
    EXPECT_EQ(pending, CRect(0, 0, 90, 90));
    FillOnPaint(kBlue);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(m_canvas.m_painted.size(), 1u);
    EXPECT_EQ(At(80, 5), ToRgb(kBlue));  // between the dots: past a few dozen, the box is painted
    EXPECT_EQ(At(95, 95), ToRgb(kWhite));
}

// What Qt's paint events of a widget covered: what reached the screen.
class ShownRegion : public QObject {
public:
    explicit ShownRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion m_shown;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            m_shown += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// Qt may paint part of a window on its own before the layer's request for what is invalid comes
// (the window's scroll bars or a child changed first): OnPaint then paints everything invalid, and
// all of it must reach the screen, not only the part Qt painted, even where the box of that part
// covers the window.
TEST_F(WindowPaint, WhatIsPaintedOutsideQtsOwnPaintReachesTheScreen)
{
    struct Case {
        const char* name;
        QRegion qtPaints;
    };
    const Case cases[] = {
        {"a strip along the right edge", QRect(84, 0, 16, 100)},
        {"a cell in the middle", QRect(40, 40, 10, 10)},
        {"the whole window", QRect(0, 0, 100, 100)},
        {"the strips of both scroll bars", QRegion(84, 0, 16, 84) + QRegion(0, 84, 84, 16)},
    };
    QWidget* widget = m_canvas.GetWidget();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_canvas.m_painted.clear();
        ShownRegion shown(widget);
        m_canvas.Invalidate(FALSE);
        widget->repaint(c.qtPaints);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(m_canvas.m_painted.size(), 1u);  // the rest is shown, not painted again
        EXPECT_TRUE((QRegion(0, 0, 100, 100) - shown.m_shown).isEmpty())
            << "not shown: " << (QRegion(0, 0, 100, 100) - shown.m_shown).boundingRect().width() << " wide";
    }
}

TEST_F(WindowPaint, ScrollingMovesPixelsAndWhatWaitsToBePainted)
{
    m_canvas.m_draw = [](CPaintDC& dc) {
        CRect top(0, 0, 100, 50), bottom(0, 50, 100, 100);
        dc.FillSolidRect(&top, kRed);
        dc.FillSolidRect(&bottom, kBlue);
    };
    m_canvas.Invalidate(FALSE);
    m_canvas.UpdateWindow();
    CRect waiting(0, 60, 10, 70);  // invalidated before the scroll: moves with its pixels
    m_canvas.InvalidateRect(&waiting, FALSE);
    m_canvas.ScrollWindow(0, -20);
    EXPECT_EQ(At(50, 29), ToRgb(kRed));
    EXPECT_EQ(At(50, 30), ToRgb(kBlue));
    CRect pending;
    ASSERT_TRUE(m_canvas.GetUpdateRect(&pending));
    EXPECT_EQ(pending, CRect(0, 40, 100, 100));  // the moved rectangle and the uncovered strip
    FillOnPaint(kGreen);
    m_canvas.UpdateWindow();
    EXPECT_EQ(At(5, 45), ToRgb(kGreen));
    EXPECT_EQ(At(50, 90), ToRgb(kGreen));
    EXPECT_EQ(At(50, 60), ToRgb(kBlue));  // moved, not repainted
    EXPECT_EQ(At(5, 65), ToRgb(kBlue));   // where the invalid rectangle was before the scroll
}

TEST_F(WindowPaint, TheScreenFollowsTheObjectThatSubclassedTheWindow)
{
    auto first = std::make_unique<CCanvas>();
    ASSERT_TRUE(first->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 40), &m_canvas, 3));
    CCanvas second;
    second.m_draw = [](CPaintDC& dc) {
        CRect all(0, 0, 40, 40);
        dc.FillSolidRect(&all, kRed);
    };
    ASSERT_TRUE(second.SubclassWindow(first->m_hWnd));
    first.reset();  // the object that made the window is gone
    second.Invalidate(FALSE);
    QImage shown = second.GetWidget()->grab().toImage();  // Qt's own paint of the widget
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF, ToRgb(kRed));
    second.DestroyWindow();
}

TEST_F(WindowPaint, XorAndInvertDrawnTwiceLeaveThePictureAsItWas)
{
    m_canvas.m_draw = [](CPaintDC& dc) {
        for (int y = 0; y < 100; y += 10) {
            CRect band(0, y, 100, y + 10);
            dc.FillSolidRect(&band, RGB(y * 2, 255 - y * 2, 128));
        }
        CFont font;
        font.CreatePointFont(90, "宋体");
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(5, 40, "谱表");
        dc.SelectStockObject(SYSTEM_FONT);
    };
    m_canvas.Invalidate(FALSE);
    m_canvas.UpdateWindow();
    const QImage before = m_canvas.GetClientImage()->copy();
    CPen pen(PS_SOLID, 0, RGB(0x5A, 0xA5, 0x0F));
    CBrush brush(RGB(0x33, 0x66, 0x99));
    struct Case {
        const char* name;
        std::function<void(CDC&)> draw;
    } cases[] = {
        {"InvertRect", [](CDC& dc) { CRect r(7, 9, 61, 43); dc.InvertRect(&r); }},
        {"PatBlt DSTINVERT", [](CDC& dc) { dc.PatBlt(3, 50, 40, 33, DSTINVERT); }},
        {"DrawFocusRect", [](CDC& dc) { CRect r(11, 13, 77, 58); dc.DrawFocusRect(&r); }},
        {"R2_NOT diagonal", [](CDC& dc) { dc.SetROP2(R2_NOT); dc.MoveTo(2, 3); dc.LineTo(91, 77); }},
        {"R2_XORPEN ellipse", [&](CDC& dc) {
             dc.SetROP2(R2_XORPEN);
             dc.SelectObject(&pen);
             dc.SelectObject(&brush);
             dc.Ellipse(20, 20, 83, 71);
         }},
        {"DrawDragRect", [](CDC& dc) { CRect r(15, 15, 70, 60); dc.DrawDragRect(&r, CSize(3, 3), nullptr, CSize(3, 3)); }},
        {"InvertRgn", [](CDC& dc) {
             CRgn a, b, both;
             a.CreateRectRgn(5, 5, 40, 40);
             b.CreateRectRgn(30, 30, 90, 60);
             both.CreateRectRgn(0, 0, 0, 0);
             both.CombineRgn(&a, &b, RGN_XOR);
             dc.InvertRgn(&both);
         }},
    };
    for (const Case& c : cases) {
        for (int pass = 0; pass < 2; ++pass) {
            CClientDC dc(&m_canvas);
            c.draw(dc);
        }
        EXPECT_TRUE(*m_canvas.GetClientImage() == before) << c.name;
    }
}

TEST_F(WindowPaint, FillsAndStraightLinesWrittenIntoTheImageLandWhereThePainterPutsThem)
{
    // Fills and straight one-pixel lines of the plain mapping mode are written into the image
    // directly; in the anisotropic mode at 1 : 1 the painter draws the same. Both paint through a
    // region of two rectangles with the origin moved, and must leave the same pixels.
    CPen dotted(PS_ALTERNATE, 0, kBlue), solid(PS_SOLID, 0, RGB(1, 2, 3));
    auto draw = [&](CDC& dc) {
        dc.SetViewportOrg(3, -2);
        CRect band(-5, 4, 60, 9), note(20, 30, 47, 38), past(90, 90, 140, 140);
        dc.FillSolidRect(&band, kRed);
        dc.FillSolidRect(&note, kGreen);
        dc.FillSolidRect(&past, kRed);
        dc.SelectObject(&dotted);
        const POINT lines[][2] = {{{10, 0}, {10, 95}}, {{13, 80}, {13, 5}}, {{0, 50}, {97, 50}}, {{90, 53}, {4, 53}}};
        for (const auto& line : lines) {
            dc.MoveTo(line[0].x, line[0].y);
            dc.LineTo(line[1].x, line[1].y);
        }
        const POINT corner[] = {{30, 60}, {30, 73}, {41, 73}, {41, 66}};
        dc.Polyline(corner, 4);
        dc.SelectObject(&solid);
        dc.MoveTo(70, 10);
        dc.LineTo(70, 40);
        dc.LineTo(50, 40);
        dc.SelectStockObject(BLACK_PEN);
    };
    QImage pictures[2];
    for (int pass = 0; pass < 2; ++pass) {
        {
            CClientDC clear(&m_canvas);
            CRect all(0, 0, 100, 100);
            clear.FillSolidRect(&all, kWhite);
        }
        CRect a(0, 0, 40, 70), b(35, 45, 100, 100);
        m_canvas.InvalidateRect(&a, FALSE);
        m_canvas.InvalidateRect(&b, FALSE);
        m_canvas.m_draw = [&](CPaintDC& dc) {
            if (pass == 1)
                dc.SetMapMode(MM_ANISOTROPIC);
            draw(dc);
        };
        m_canvas.UpdateWindow();
        pictures[pass] = m_canvas.GetClientImage()->copy();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_EQ(At(20, 5), ToRgb(kRed));
    EXPECT_EQ(At(60, 5), ToRgb(kWhite)) << "outside the region painted";
    EXPECT_EQ(At(30, 30), ToRgb(kGreen));
    EXPECT_EQ(At(95, 95), ToRgb(kRed));
}

TEST_F(WindowPaint, CompatibleBitmapsTakeTheWindowsPixelRatioAndCanFail)
{
    CClientDC client(&m_canvas);
    const double ratio = m_canvas.GetWidget()->devicePixelRatioF();
    EXPECT_EQ(client.GetPixelRatio(), ratio);
    CDC memory;
    memory.CreateCompatibleDC(&client);
    EXPECT_EQ(memory.GetPixelRatio(), ratio);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&client, 10, 10));
    EXPECT_EQ(bitmap.GetPixelRatio(), ratio);
    EXPECT_EQ(bitmap.GetSize(), CSize(10, 10));
    EXPECT_EQ(bitmap.GetPixelSize(), CSize(int(10 * ratio), int(10 * ratio)));
    CBitmap* old = memory.SelectObject(&bitmap);
    CRect all(0, 0, 10, 10);
    memory.FillSolidRect(&all, kWhite);
    CPen red(PS_SOLID, 0, kRed);
    memory.SelectObject(&red);
    memory.MoveTo(3, 0);
    memory.LineTo(3, 10);
    client.BitBlt(40, 40, 10, 10, &memory, 0, 0, SRCCOPY);
    QImage* image = m_canvas.GetClientImage();
    for (int device = int(43 * ratio); device < int(44 * ratio); ++device)  // every pixel of the line, sharp
        EXPECT_EQ(image->pixel(device, int(45 * ratio)) & 0xFFFFFF, ToRgb(kRed));
    EXPECT_EQ(image->pixel(int(44 * ratio), int(45 * ratio)) & 0xFFFFFF, ToRgb(kWhite));
    memory.SelectObject(old);

    CBitmap dib;
    ASSERT_TRUE(dib.CreateDIBSection32(&client, 4, 3));
    EXPECT_EQ(dib.GetPixelSize(), CSize(int(4 * ratio), int(3 * ratio)));
    EXPECT_EQ(dib.GetPitch(), int(4 * ratio) * 4);

    CBitmap::FailNextCreations(2);  // as memory running out would have it
    CBitmap failing;
    EXPECT_FALSE(failing.CreateCompatibleBitmap(&client, 10, 10));
    EXPECT_FALSE(failing.CreateDIBSection32(&client, 10, 10));
    EXPECT_FALSE(failing.IsValid());
    EXPECT_EQ(failing.GetBits(), nullptr);
    EXPECT_TRUE(failing.CreateCompatibleBitmap(&client, 10, 10));
}

}  // namespace
}  // namespace kiv::test
