#include "Desktop.h"

#include "CDC.h"
#include "ChildProgram.h"
#include "SystemMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPixmap>
#include <QSocketNotifier>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

template <class F>
F& Hook()
{
    static F hook;
    return hook;
}
using WorkAreaHook = std::function<CRect()>;
using MetricsHook = std::function<int(int)>;
using OpenAnswer = std::function<void(BOOL)>;
using OpenHook = std::function<void(const CString&, OpenAnswer)>;

// The busy cursor over all the program's windows while the desktop's opener works on a file: a
// browser's start, or an opener's search for one that is not there, takes seconds, and the
// windows stay usable meanwhile. It ends with the opener's answer (before the answer's receiver
// runs, which may show a message box), when nobody is left to answer, or when another program's
// window takes the focus from ours: that is the program the opener started, and an opener that
// runs it itself answers only when it ends. User-interface thread.
class DesktopOpenerWait {
public:
    static std::shared_ptr<DesktopOpenerWait> Begin()
    {
        auto wait = std::make_shared<DesktopOpenerWait>();
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app)
            return wait;
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        wait->m_bWaiting = true;
        wait->m_left = QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                                        [weak = std::weak_ptr<DesktopOpenerWait>(wait)](Qt::ApplicationState state) {
                                            if (const auto alive = weak.lock(); alive && state != Qt::ApplicationActive)
                                                alive->End();
                                        });
        return wait;
    }
    ~DesktopOpenerWait() { End(); }

    void End()
    {
        if (!m_bWaiting)
            return;
        m_bWaiting = false;
        QObject::disconnect(m_left);
        if (QCoreApplication::instance())
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_bWaiting = false;
    QMetaObject::Connection m_left;
};

// Hands the child's wait status to ended on the user-interface thread once the child has ended,
// and reaps it. The kernel makes a descriptor of the process (pidfd) readable at its end, which
// the event loop watches; where the kernel has none, the end is looked for ten times a second.
void WhenProgramEnds(pid_t child, std::function<void(int status)> ended)
{
    auto reaped = [child](int& status) { return ::waitpid(child, &status, WNOHANG) == child; };
    const int descriptor = int(::syscall(SYS_pidfd_open, child, 0));
    if (descriptor >= 0) {
        auto* notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, descriptor, reaped, ended] {
            int status = 0;
            if (!reaped(status))
                return;
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(descriptor);
            ended(status);
        });
        return;
    }
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, reaped, ended] {
        int status = 0;
        if (!reaped(status))
            return;
        poll->stop();
        poll->deleteLater();
        ended(status);
    });
    poll->start(100);
}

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

void OpenWithDesktop(const char* pathOrUrl, std::function<void(BOOL opened)> answered)
{
    const CString target(pathOrUrl ? pathOrUrl : "");
    answered = [wait = DesktopOpenerWait::Begin(), heard = std::move(answered)](BOOL opened) {
        wait->End();
        if (heard)
            heard(opened);
    };
    if (Hook<OpenHook>()) {
        Hook<OpenHook>()(target, std::move(answered));
        return;
    }
    // xdg-open says by its exit status whether a program took the file; Qt's launcher starts it
    // detached and hears nothing of that, and starts the programs it finds itself, not through
    // the one place that starts programs. The opener's words go nowhere: the caller speaks.
    const pid_t opener = kiv::StartProgram({"xdg-open", target.c_str()});
    if (opener < 0) {
        answered(FALSE);
        return;
    }
    // Where xdg-open runs the program itself, it ends with it: the wait lasts as long, and a
    // program left open when this one quits keeps running.
    WhenProgramEnds(opener, [answered](int status) { answered(WIFEXITED(status) && WEXITSTATUS(status) == 0); });
}

namespace kiv {

BOOL GrabScreen(const char* path)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(QString::fromUtf8(path), "PNG");
}

void SetWorkAreaHook(std::function<CRect()> hook) { Hook<WorkAreaHook>() = std::move(hook); }
void SetSystemMetricsHook(std::function<int(int)> hook) { Hook<MetricsHook>() = std::move(hook); }
void SetOpenWithDesktopHook(std::function<void(const CString&, std::function<void(BOOL)>)> hook)
{
    Hook<OpenHook>() = std::move(hook);
}

}  // namespace kiv
