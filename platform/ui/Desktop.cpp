#include "Desktop.h"

#include "CDC.h"
#include "SystemMetrics.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPixmap>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QUrl>

#include <algorithm>

namespace {

template <class F>
F& Hook()
{
    static F hook;
    return hook;
}
using WorkAreaHook = std::function<CRect()>;
using MetricsHook = std::function<int(int)>;
using OpenHook = std::function<BOOL(const CString&)>;

}  // namespace

CRect GetDesktopWorkArea()
{
    if (Hook<WorkAreaHook>())
        return Hook<WorkAreaHook>()();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return CRect();
    QRect a = screen->availableGeometry();
    return CRect(a.left(), a.top(), a.left() + a.width(), a.top() + a.height());
}

BOOL IsOnAnyMonitor(const RECT& r)
{
    if (Hook<WorkAreaHook>()) {
        CRect work = Hook<WorkAreaHook>()();
        CRect hit;
        return hit.IntersectRect(work, r);
    }
    QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(rect))
            return TRUE;
    return FALSE;
}

int GetSystemMetrics(int index)
{
    if (Hook<MetricsHook>())
        return Hook<MetricsHook>()(index);
    QStyle* style = QApplication::style();
    QScreen* screen = QGuiApplication::primaryScreen();
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;  // the scroll bars' own width, not the style's
    case SM_CXSCREEN: return screen ? screen->geometry().width() : 0;
    case SM_CYSCREEN: return screen ? screen->geometry().height() : 0;
    case SM_CYCAPTION: return style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return style ? style->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    case SM_CXICON:
    case SM_CYICON: return style ? style->pixelMetric(QStyle::PM_LargeIconSize) : 32;
    case SM_CYMENU: return QFontMetrics(QApplication::font()).height() + 6;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, void* pvParam, UINT)
{
    if (!pvParam)
        return FALSE;
    switch (action) {
    case SPI_GETWHEELSCROLLLINES:
        *static_cast<UINT*>(pvParam) = UINT(std::max(0, QGuiApplication::styleHints()->wheelScrollLines()));
        return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
        auto* metrics = static_cast<NONCLIENTMETRICS*>(pvParam);
        auto* font = static_cast<CFont*>(GetStockGdiObjectPtr(DEFAULT_GUI_FONT));
        metrics->lfMessageFont = font->LogFont();
        return TRUE;
    }
    default: return FALSE;
    }
}

BOOL OpenWithDesktop(const char* pathOrUrl)
{
    const CString target(pathOrUrl ? pathOrUrl : "");
    if (Hook<OpenHook>())
        return Hook<OpenHook>()(target);
    const QString text = QString::fromUtf8(target.c_str());
    const QUrl url = QFileInfo(text).isAbsolute() ? QUrl::fromLocalFile(text) : QUrl(text);
    // Without a launcher Qt says so on the standard error; the caller tells the user instead.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(previous);
    return opened;
}

namespace kiv {

BOOL GrabScreen(const char* path)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(QString::fromUtf8(path), "PNG");
}

void SetWorkAreaHook(std::function<CRect()> hook) { Hook<WorkAreaHook>() = std::move(hook); }
void SetSystemMetricsHook(std::function<int(int)> hook) { Hook<MetricsHook>() = std::move(hook); }
void SetOpenWithDesktopHook(std::function<BOOL(const CString&)> hook) { Hook<OpenHook>() = std::move(hook); }

}  // namespace kiv
