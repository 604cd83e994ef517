#include "CImageList.h"

#include "UiResources.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

BOOL CImageList::Create(UINT bitmapId, int cx)
{
    m_images.clear();
    const SBitmapResource* res = kiv::FindBitmap(bitmapId);
    if (!res || cx <= 0)
        return FALSE;
    QSvgRenderer svg(QByteArray(res->svg));
    if (!svg.isValid())
        return FALSE;
    QImage strip(res->width, res->height, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    svg.render(&p, QRectF(0, 0, res->width, res->height));
    p.end();
    for (int x = 0; x + cx <= res->width; x += cx)
        m_images.push_back(std::make_unique<QImage>(strip.copy(x, 0, cx, res->height)));
    return TRUE;
}

int CImageList::GetImageCount() const { return int(m_images.size()); }

HICON CImageList::ExtractIcon(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    return CreateIconFromImage(*m_images[std::size_t(index)]);
}
