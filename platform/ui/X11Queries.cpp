// What only the X server tells. X11's headers define names (Status, None, Bool ...) that clash
// with Qt's and ours: this file alone includes them.
#include "WndBridge.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>

namespace {

Display* X11Display()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}  // namespace

unsigned WndBridge::LockKeyIndicators()
{
    Display* display = X11Display();
    unsigned state = 0;
    if (!display || XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success)
        return 0;
    return state;
}

bool WndBridge::WindowManagerRuns()
{
    Display* display = X11Display();
    if (!display)
        return false;
    // The manager puts a window of its own on the root window's property (EWMH).
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool runs = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                         &count, &after, &data) == Success &&
                      type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return runs;
}
