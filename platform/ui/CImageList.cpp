/*
 * Renders SVG strip resources into pictures and cuts them into images that can be drawn or turned
 * into icons. Both Create functions empty the list, look the strip up and go through RenderStrip
 * before cutting. Images can carry a device pixel ratio, so sizes are converted to logical pixels.
 * The drag functions share g_drag: BeginDrag makes a hidden window, DragEnter places and shows it,
 * DragMove, DragShowNolock and DragLeave alter its point or visibility through PlaceDragWindow,
 * and EndDrag deletes it, which must happen before the next BeginDrag succeeds.
 */
#include "CImageList.h"

#include "CDC.h"
#include "UiResources.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QWidget>

namespace {

// The strip of the resource drawn at scale (image pixels per logical pixel), on transparency or
// on the key colour.
QImage RenderStrip(const SBitmapResource& res, int scale, const QColor& background)
{
    QImage strip(res.width * scale, res.height * scale, QImage::Format_ARGB32_Premultiplied);
    strip.fill(background);
    QSvgRenderer svg(QByteArray(res.svg));
    // An SVG that cannot be read gives a null image, which both Create functions turn into FALSE.
    if (!svg.isValid())
        return QImage();
    QPainter p(&strip);
    svg.render(&p, QRectF(0, 0, strip.width(), strip.height()));
    p.end();
    return strip;
}

// The window the drag image floats in: above everything, never taking the mouse or the focus.
class DragWindow : public QWidget {
public:
    DragWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint)
    {
        setObjectName(QStringLiteral("kivDragImage"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QImage m_image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(QPoint(0, 0), m_image);
    }
};

// The one drag of the process. User-interface thread.
struct DragState {
    QPointer<DragWindow> window;
    QPoint hotSpot;
    QPoint at;  // the screen point of the hot spot
    // The window shows only while entered and shown are both set, so hiding it for drawing does
    // not forget that the drag is inside.
    bool entered = false;
    bool shown = false;
};
DragState g_drag;

void PlaceDragWindow()
{
    if (!g_drag.window)
        return;
    // The point (300, 200) with hot spot (8, 8) puts the window's corner at (292, 192).
    g_drag.window->move(g_drag.at - g_drag.hotSpot);
    g_drag.window->setVisible(g_drag.entered && g_drag.shown);
}

}  // namespace

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

BOOL CImageList::Create(UINT bitmapId, int cx)
{
    m_images.clear();
    const SBitmapResource* res = kiv::FindBitmap(bitmapId);
    if (!res || cx <= 0)
        return FALSE;
    const QImage strip = RenderStrip(*res, 1, Qt::transparent);
    if (strip.isNull())
        return FALSE;
    // Only whole images are cut: a strip 70 wide with cx 16 gives four, and the last 6 pixels are
    // dropped.
    for (int x = 0; x + cx <= res->width; x += cx)
        m_images.push_back(std::make_unique<QImage>(strip.copy(x, 0, cx, res->height)));
    return TRUE;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int, COLORREF maskColour)
{
    m_images.clear();
    const SBitmapResource* res = kiv::FindBitmap(bitmapId);
    if (!res || cx <= 0)
        return FALSE;
    constexpr int kScale = 2;
    const QColor key(GetRValue(maskColour), GetGValue(maskColour), GetBValue(maskColour));
    QImage strip = RenderStrip(*res, kScale, key);
    if (strip.isNull())
        return FALSE;
    // The key is opaque, so its premultiplied pixel equals key.rgb(). Edge pixels blended with the
    // key do not match and stay.
    const QRgb keyPixel = key.rgb();
    for (int y = 0; y < strip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            if (line[x] == keyPixel)
                line[x] = 0;
    }
    // x counts resource pixels, the copy counts rendered ones: with cx 16, image 1 is cut from 32,
    // 32 wide, and the ratio of 2 makes it 16 logical pixels again.
    for (int x = 0; x + cx <= res->width; x += cx) {
        auto image = std::make_unique<QImage>(strip.copy(x * kScale, 0, cx * kScale, res->height * kScale));
        image->setDevicePixelRatio(kScale);
        m_images.push_back(std::move(image));
    }
    return TRUE;
}

int CImageList::Add(const QImage& image)
{
    m_images.push_back(std::make_unique<QImage>(image));
    return int(m_images.size()) - 1;
}

int CImageList::GetImageCount() const { return int(m_images.size()); }

SIZE CImageList::GetImageSize() const
{
    if (m_images.empty())
        return SIZE{0, 0};
    // The first image stands for the whole list; 32 x 32 pixels at ratio 2 are reported as 16 x
    // 16.
    const QImage& image = *m_images.front();
    const QSize size = (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
    return SIZE{size.width(), size.height()};
}

HICON CImageList::ExtractIcon(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    return CreateIconFromImage(*m_images[std::size_t(index)]);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT style) const
{
    return DrawEx(dc, index, point, GetImageSize(), style);
}

BOOL CImageList::DrawEx(CDC* dc, int index, POINT point, SIZE size, UINT) const
{
    if (!dc || index < 0 || index >= GetImageCount())
        return FALSE;
    const CRect part(0, 0, size.cx, size.cy);
    return dc->DrawImage(point.x, point.y, *m_images[std::size_t(index)], &part) ? TRUE : FALSE;
}

BOOL CImageList::BeginDrag(int index, POINT hotSpot)
{
    if (g_drag.window || index < 0 || index >= GetImageCount())
        return FALSE;
    g_drag.window = new DragWindow;
    const QImage& image = *m_images[std::size_t(index)];
    // The window keeps its own QImage, so the drag does not depend on this list staying alive.
    g_drag.window->m_image = image;
    g_drag.window->resize((QSizeF(image.size()) / image.devicePixelRatio()).toSize());
    g_drag.hotSpot = QPoint(hotSpot.x, hotSpot.y);
    g_drag.entered = false;
    g_drag.shown = true;
    return TRUE;
}

BOOL CImageList::DragEnter(CWnd*, POINT screenPoint)
{
    if (!g_drag.window)
        return FALSE;
    g_drag.entered = true;
    g_drag.at = QPoint(screenPoint.x, screenPoint.y);
    PlaceDragWindow();
    return TRUE;
}

BOOL CImageList::DragMove(POINT screenPoint)
{
    if (!g_drag.window)
        return FALSE;
    g_drag.at = QPoint(screenPoint.x, screenPoint.y);
    PlaceDragWindow();
    return TRUE;
}

BOOL CImageList::DragShowNolock(BOOL show)
{
    if (!g_drag.window)
        return FALSE;
    g_drag.shown = show;
    PlaceDragWindow();
    return TRUE;
}

BOOL CImageList::DragLeave(CWnd*)
{
    if (!g_drag.window)
        return FALSE;
    // The window is kept, so a later DragEnter can show it again.
    g_drag.entered = false;
    PlaceDragWindow();
    return TRUE;
}

void CImageList::EndDrag()
{
    // Without a drag the pointer is null and deleting it does nothing.
    delete g_drag.window.data();
    g_drag = DragState{};
}
