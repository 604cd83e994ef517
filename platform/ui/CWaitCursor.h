#pragma once
// Shows the wait cursor for the life of the object (nothing without an application object).
// User-interface thread.
#include "CWinApp.h"

class CWaitCursor {
public:
    CWaitCursor() : m_pApp(AfxGetApp())
    {
        if (m_pApp)
            m_pApp->BeginWaitCursor();
    }
    ~CWaitCursor()
    {
        if (m_pApp)
            m_pApp->EndWaitCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    CWinApp* m_pApp;
};
