#include "IconHandle.h"

#include <QApplication>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

struct HICON__ {
    QIcon icon;
};

namespace {
int g_liveIcons = 0;
}

HICON CreateIconFromImage(const QImage& image)
{
    ++g_liveIcons;
    return new HICON__{QIcon(QPixmap::fromImage(image))};
}

HICON CreateIconFromSvg(const char* svg, int width, int height)
{
    QSvgRenderer renderer(QByteArray(svg ? svg : ""));
    if (!renderer.isValid())
        return nullptr;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    renderer.render(&p);
    p.end();
    return CreateIconFromImage(image);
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
    static const QIcon none;
    return icon ? icon->icon : none;
}

int LiveIconCount() { return g_liveIcons; }

void SetApplicationIcon(HICON icon)
{
    if (icon)
        QApplication::setWindowIcon(IconOf(icon));
}
