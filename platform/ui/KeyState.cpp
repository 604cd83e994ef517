#include "KeyState.h"

#include <QGuiApplication>

#include "WinUi.h"

namespace {

std::function<SHORT(int)>& Hook()
{
    static std::function<SHORT(int)> hook;
    return hook;
}

constexpr SHORT kDown = SHORT(0x8000);

}  // namespace

SHORT GetKeyState(int virtKey)
{
    if (Hook())
        return Hook()(virtKey);
    // Without a window system (a tool or benchmark that has no application) no key is held.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    switch (virtKey) {
    case VK_SHIFT: return held & Qt::ShiftModifier ? kDown : 0;
    case VK_CONTROL: return held & Qt::ControlModifier ? kDown : 0;
    case VK_MENU: return held & Qt::AltModifier ? kDown : 0;
    default: return 0;
    }
}

namespace kiv {

void SetKeyStateHook(std::function<SHORT(int)> hook)
{
    Hook() = std::move(hook);
}

}  // namespace kiv
