#pragma once
// Every object that can take a command: windows, documents, the application. Handlers are
// registered per object (usually in the constructor) for a command id or an id range, with the
// notification code of the control that sent it; OnCmdMsg finds and runs them. Routing along the
// view, document, frame and application is done by the overrides of OnCmdMsg in those classes.
//
// A handler may hand its command on (the document's print to the score view); when that route
// leads back to the same object, the object does not run a handler of that command inside itself
// again: the nested request answers "not handled", so routing always ends.
#include "WinUi.h"

#include <functional>
#include <vector>

class CCmdUI;

// Passed to OnCmdMsg to ask only whether a handler exists.
struct AFX_CMDHANDLERINFO {
    class CCmdTarget* pTarget = nullptr;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // nCode: CN_COMMAND to run the command, CN_UPDATE_COMMAND_UI with pExtra a CCmdUI*, or a
    // control notification code (BN_CLICKED ...). With pHandlerInfo the handler is not run.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    template <class T>
    void HandleCommand(UINT id, void (T::*fn)())
    {
        Add(id, id, CN_COMMAND, [this, fn](UINT, void*) { (static_cast<T*>(this)->*fn)(); return TRUE; });
    }
    // A handler that may decline (answer FALSE) so that routing goes on.
    template <class T>
    void HandleCommandEx(UINT id, BOOL (T::*fn)(UINT))
    {
        Add(id, id, CN_COMMAND, [this, fn](UINT n, void*) { return (static_cast<T*>(this)->*fn)(n); });
    }
    template <class T>
    void HandleCommandRange(UINT first, UINT last, void (T::*fn)(UINT))
    {
        Add(first, last, CN_COMMAND, [this, fn](UINT n, void*) { (static_cast<T*>(this)->*fn)(n); return TRUE; });
    }
    template <class T>
    void HandleUpdateUI(UINT id, void (T::*fn)(CCmdUI*))
    {
        HandleUpdateUIRange(id, id, fn);
    }
    template <class T>
    void HandleUpdateUIRange(UINT first, UINT last, void (T::*fn)(CCmdUI*))
    {
        Add(first, last, CN_UPDATE_COMMAND_UI, [this, fn](UINT, void* ui) {
            (static_cast<T*>(this)->*fn)(static_cast<CCmdUI*>(ui));
            return TRUE;
        });
    }
    // A control's notification sent as a command (BN_CLICKED, EN_CHANGE ...).
    template <class T>
    void HandleControl(int code, UINT id, void (T::*fn)())
    {
        Add(id, id, code, [this, fn](UINT, void*) { (static_cast<T*>(this)->*fn)(); return TRUE; });
    }
    // The notification from any control of an id range; the handler learns which one sent it.
    template <class T>
    void HandleControlRange(int code, UINT first, UINT last, void (T::*fn)(UINT))
    {
        Add(first, last, code, [this, fn](UINT n, void*) { (static_cast<T*>(this)->*fn)(n); return TRUE; });
    }

    using Handler = std::function<BOOL(UINT id, void* extra)>;
    void Add(UINT first, UINT last, int code, Handler fn);

private:
    struct Entry {
        UINT first;
        UINT last;
        int code;
        Handler fn;
    };
    std::vector<Entry> m_handlers;
};
