#pragma once
// Helpers for the window tests: what a window shows at a logical pixel, whatever the screen's
// scale, and input injected as Qt would deliver it.
#include "CWnd.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace kiv::test {

// The colour (0xRRGGBB) of the window's client image at a logical pixel.
inline QRgb ClientPixel(CWnd* wnd, int x, int y)
{
    QImage* image = wnd->GetClientImage();
    const qreal ratio = image->devicePixelRatio();
    return image->pixel(int(x * ratio), int(y * ratio)) & 0xFFFFFF;
}

// What the screen shows of the window's client area: the part of its top-level window's backing
// store under it (the offscreen platform keeps it as an image), as Qt last flushed it. Unlike the
// client image, this misses what was painted but never shown. Null when the platform keeps no
// such image.
inline QImage ShownOnScreen(CWnd* wnd)
{
    QWidget* client = wnd->GetClientWidget();
    QBackingStore* store = client->window()->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return QImage();
    const auto* surface = static_cast<const QImage*>(device);
    const qreal ratio = client->devicePixelRatioF();
    const QPoint at = client->mapTo(client->window(), QPoint(0, 0));
    return surface->copy(QRect(at * ratio, client->size() * ratio));
}

inline QRgb ToRgb(COLORREF c) { return QRgb((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); }

inline void SendMouse(CWnd* wnd, QEvent::Type type, Qt::MouseButton button, QPoint p,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QWidget* client = wnd->GetClientWidget();
    QMouseEvent e(type, QPointF(p), QPointF(client->mapToGlobal(p)), button, held, mods);
    QApplication::sendEvent(client, &e);
}

inline void Click(CWnd* wnd, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(wnd, QEvent::MouseButtonPress, button, p);
    SendMouse(wnd, QEvent::MouseButtonRelease, button, p);
}

struct KeyStroke {
    int key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text = {};
    quint32 scanCode = 0;
    bool autoRepeat = false;
};

// Runs the event loop until the condition holds (a MIDI thread's notices arrive there as posted
// messages); false when it did not within the time.
template <class Condition>
bool RunEventsUntil(Condition condition, int milliseconds = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void SendKey(QWidget* widget, QEvent::Type type, const KeyStroke& k)
{
    QKeyEvent e(type, k.key, k.mods, k.scanCode, 0, 0, k.text, k.autoRepeat);
    QApplication::sendEvent(widget, &e);
}

inline void PressKey(CWnd* wnd, const KeyStroke& k)
{
    SendKey(wnd->GetWidget(), QEvent::KeyPress, k);
    SendKey(wnd->GetWidget(), QEvent::KeyRelease, k);
}

// A key pressed and released on a window that the key may close (an editor ending its edit):
// no release reaches a widget that is gone.
inline void KeyOn(CWnd* wnd, const KeyStroke& k)
{
    QPointer<QWidget> widget = wnd->GetWidget();
    SendKey(widget, QEvent::KeyPress, k);
    if (widget)
        SendKey(widget, QEvent::KeyRelease, k);
}

}  // namespace kiv::test
