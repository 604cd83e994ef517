/*
 * Keeps cursors behind handles that point into two maps, one for the standard shapes and one for
 * the program's own resources. Entries are never erased, so a handle stays good and its holder
 * frees nothing. Loading only fills the maps; SetCursor records the handle and puts its QCursor on
 * the client widget of the window WndBridge names. The record changes even when there is no such
 * window, so GetCursor tells what was asked for last.
 */
#include "Cursor.h"

#include "CWnd.h"
#include "UiResources.h"
#include "WndBridge.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

#include <map>
#include <memory>

struct HCURSOR__ {
    QCursor cursor;
};

namespace {

Qt::CursorShape ToQtShape(StdCursor c)
{
    switch (c) {
    case StdCursor::SizeWE: return Qt::SizeHorCursor;
    case StdCursor::SizeNS: return Qt::SizeVerCursor;
    case StdCursor::Cross: return Qt::CrossCursor;
    case StdCursor::Hand: return Qt::PointingHandCursor;
    case StdCursor::Wait: return Qt::WaitCursor;
    case StdCursor::IBeam: return Qt::IBeamCursor;
    case StdCursor::No: return Qt::ForbiddenCursor;
    case StdCursor::SizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// Made on first use and kept: user-interface thread only.
std::map<StdCursor, std::unique_ptr<HCURSOR__>> g_standard;
std::map<UINT, std::unique_ptr<HCURSOR__>> g_resources;
HCURSOR g_current = nullptr;

}  // namespace

HCURSOR LoadStandardCursor(StdCursor shape)
{
    auto& slot = g_standard[shape];
    if (!slot)
        slot = std::make_unique<HCURSOR__>(HCURSOR__{QCursor(ToQtShape(shape))});
    return slot.get();
}

HCURSOR LoadCursorResource(UINT id)
{
    if (auto it = g_resources.find(id); it != g_resources.end())
        return it->second.get();
    const SCursorResource* res = kiv::FindCursor(id);
    if (!res)
        return nullptr;
    QSvgRenderer svg(QByteArray(res->svg));
    if (!svg.isValid())
        return nullptr;
    // Drawn at twice the size so that it stays sharp on a screen scaled by two.
    QImage image(res->width * 2, res->height * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    svg.render(&p);
    p.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    // A resource of 32 by 32 is drawn as 64 by 64 pixels and, at ratio 2, shows at 32 by 32 again.
    pixmap.setDevicePixelRatio(2);
    // The entry is made only once the SVG has proved valid: a failed id leaves no null in the map,
    // and the next call tries it again.
    auto& slot = g_resources[id];
    slot = std::make_unique<HCURSOR__>(HCURSOR__{QCursor(pixmap, res->hotX, res->hotY)});
    return slot.get();
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_current;
    g_current = cursor;
    if (CWnd* wnd = WndBridge::CursorWindow(); wnd && wnd->GetWidget()) {
        // A null handle hides the pointer over the window.
        if (cursor)
            wnd->GetClientWidget()->setCursor(cursor->cursor);
        else
            wnd->GetClientWidget()->setCursor(Qt::BlankCursor);
    }
    return old;
}

HCURSOR GetCursor() { return g_current; }

void SetCursorShape(StdCursor cursor) { SetCursor(LoadStandardCursor(cursor)); }
