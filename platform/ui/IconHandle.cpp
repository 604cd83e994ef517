/*
 * Makes icons on the heap, each a QIcon with its size in logical pixels. Both makers add one to a
 * shared count and DestroyIcon takes it off, so each handle is to be destroyed exactly once. An
 * SVG that does not parse answers null before the count moves.
 */
#include "IconHandle.h"

#include "UiResources.h"

#include <QApplication>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

struct HICON__ {
    QIcon icon;
    SIZE size;  // logical pixels
};

namespace {
int g_liveIcons = 0;
}

HICON CreateIconFromImage(const QImage& image)
{
    ++g_liveIcons;
    // An image of 64 by 64 at ratio 2 counts as 32 by 32; LONG cuts off a fraction.
    const QSizeF logical = QSizeF(image.size()) / image.devicePixelRatio();
    return new HICON__{QIcon(QPixmap::fromImage(image)), SIZE{LONG(logical.width()), LONG(logical.height())}};
}

HICON CreateIconFromSvg(const char* svg, int width, int height)
{
    QSvgRenderer renderer(QByteArray(svg ? svg : ""));
    if (!renderer.isValid())
        return nullptr;
    // Drawn at one and two image pixels a logical pixel, so that it stays sharp on a HiDPI screen.
    QIcon icon;
    for (int ratio : {1, 2}) {
        QImage image(width * ratio, height * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        renderer.render(&p);
        p.end();
        image.setDevicePixelRatio(ratio);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    ++g_liveIcons;
    return new HICON__{icon, SIZE{width, height}};
}

HICON LoadIconResource(UINT id)
{
    const SBitmapResource* icon = kiv::FindIcon(id);
    return icon ? CreateIconFromSvg(icon->svg, icon->width, icon->height) : nullptr;
}

BOOL DestroyIcon(HICON icon)
{
    if (!icon)
        return FALSE;
    --g_liveIcons;
    delete icon;
    return TRUE;
}

const QIcon& IconOf(HICON icon)
{
    // Static, so that the reference answered for null stays valid; one to a real icon ends with
    // DestroyIcon.
    static const QIcon none;
    return icon ? icon->icon : none;
}

SIZE GetIconSize(HICON icon) { return icon ? icon->size : SIZE{}; }

int LiveIconCount() { return g_liveIcons; }

void SetApplicationIcon(HICON icon)
{
    if (icon)
        QApplication::setWindowIcon(IconOf(icon));
}
