/*
 * Lets a test check which messages a window receives and in what order. Several probes can share
 * one log, where the name in each entry tells them apart, while each keeps the full parameters of
 * its own messages.
 */
#pragma once
// A custom window that writes each message of interest it hears into a shared log, as
// "<name>:<message>", and otherwise behaves as the base class does.
#include "CWnd.h"

#include <string>
#include <vector>

namespace kiv::test {

using MessageLog = std::vector<std::string>;

// Null marks a message the probe does not record.
inline const char* MessageName(UINT message)
{
    switch (message) {
    case WM_CREATE: return "create";
    case WM_DESTROY: return "destroy";
    case WM_PAINT: return "paint";
    case WM_SETFOCUS: return "setfocus";
    case WM_KILLFOCUS: return "killfocus";
    case WM_KEYDOWN: return "keydown";
    case WM_KEYUP: return "keyup";
    case WM_CHAR: return "char";
    case WM_SYSKEYDOWN: return "syskeydown";
    case WM_LBUTTONDOWN: return "lbuttondown";
    case WM_LBUTTONUP: return "lbuttonup";
    case WM_RBUTTONDOWN: return "rbuttondown";
    case WM_RBUTTONUP: return "rbuttonup";
    case WM_MOUSEWHEEL: return "mousewheel";
    case WM_CONTEXTMENU: return "contextmenu";
    case WM_MOUSEACTIVATE: return "mouseactivate";
    case WM_MOUSELEAVE: return "mouseleave";
    case WM_MOUSEHOVER: return "mousehover";
    case WM_MDIACTIVATE: return "mdiactivate";
    default: return nullptr;
    }
}

class CProbe : public CWnd {
public:
    // The log is held by reference and must outlive the probe, which still writes to it while
    // being destroyed.
    CProbe(MessageLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    BOOL CreateChild(CWnd* parent, const RECT& r, UINT id = 0)
    {
        return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, parent, id);
    }
    BOOL CreateTop(const RECT& r) { return Create(nullptr, m_name.c_str(), WS_POPUP | WS_VISIBLE, r, nullptr, 0); }

    std::vector<MSG> m_heard;  // every message of interest with its parameters

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the base class acts, so messages sent during its handling come later in
        // the log.
        if (const char* name = MessageName(message)) {
            m_log.push_back(m_name + ":" + name);
            m_heard.push_back(MSG{m_hWnd, message, wParam, lParam, {}});
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Logged here because MessageName has no entry for it. The probe does not delete itself, so
    // its creator keeps ownership.
    void PostNcDestroy() override { m_log.push_back(m_name + ":ncdestroy"); }

    MessageLog& m_log;
    std::string m_name;
};

}  // namespace kiv::test
