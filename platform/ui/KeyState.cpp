/*
 * Answers both key queries through one mapping, StateOf, which turns Qt's modifier and button
 * flags into the classic bits. A hook, when set, overrides everything. Otherwise GetKeyState uses
 * the input message being delivered and falls back to GetAsyncKeyState, which asks Qt for the
 * present state.
 */
#include "KeyState.h"

#include <QGuiApplication>

#include "WinUi.h"
#include "WndBridge.h"

namespace {

std::function<SHORT(int)>& Hook()
{
    static std::function<SHORT(int)> hook;
    return hook;
}

// As a signed 16-bit value this is -32768, so a test for below zero also finds a held key.
constexpr SHORT kDown = SHORT(0x8000);
constexpr SHORT kToggled = 0x0001;

unsigned LockIndicators() { return WndBridge::LockKeyIndicators(); }

SHORT StateOf(int virtKey, Qt::KeyboardModifiers held, Qt::MouseButtons buttons)
{
    switch (virtKey) {
    case VK_SHIFT: return held & Qt::ShiftModifier ? kDown : 0;
    case VK_CONTROL: return held & Qt::ControlModifier ? kDown : 0;
    case VK_MENU: return held & Qt::AltModifier ? kDown : 0;
    case VK_LBUTTON: return buttons & Qt::LeftButton ? kDown : 0;
    case VK_RBUTTON: return buttons & Qt::RightButton ? kDown : 0;
    case VK_MBUTTON: return buttons & Qt::MiddleButton ? kDown : 0;
    // Lock keys ignore the flags passed in, so even GetKeyState reports them as they are now;
    // indicators of 5 mean Caps and Scroll on, Num off.
    case VK_CAPITAL: return LockIndicators() & 1 ? kToggled : 0;
    case VK_NUMLOCK: return LockIndicators() & 2 ? kToggled : 0;
    case VK_SCROLL: return LockIndicators() & 4 ? kToggled : 0;
    default: return 0;
    }
}

}  // namespace

SHORT GetAsyncKeyState(int virtKey)
{
    if (Hook())
        return Hook()(virtKey);
    // Without a window system (a tool or benchmark that has no application) no key is held.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    return StateOf(virtKey, QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
}

SHORT GetKeyState(int virtKey)
{
    if (Hook())
        return Hook()(virtKey);
    unsigned modifiers = 0, buttons = 0;
    if (WndBridge::CurrentInput(&modifiers, &buttons))
        return StateOf(virtKey, Qt::KeyboardModifiers::fromInt(int(modifiers)), Qt::MouseButtons::fromInt(int(buttons)));
    return GetAsyncKeyState(virtKey);
}

namespace kiv {

void SetKeyStateHook(std::function<SHORT(int)> hook)
{
    Hook() = std::move(hook);
}

}  // namespace kiv
