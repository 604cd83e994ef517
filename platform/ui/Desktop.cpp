#include "Desktop.h"

#include <QGuiApplication>
#include <QScreen>

CRect GetDesktopWorkArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return CRect();
    QRect a = screen->availableGeometry();
    return CRect(a.left(), a.top(), a.left() + a.width(), a.top() + a.height());
}

BOOL IsOnAnyMonitor(const RECT& r)
{
    QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(rect))
            return TRUE;
    return FALSE;
}
