#pragma once
// Tooltips of tools (windows). Qt shows them when the mouse rests over a tool; RelayEvent hides a
// shown tip when a button goes down, as tips do.
#include "CWnd.h"

enum : DWORD { TTS_ALWAYSTIP = 0x01 };

class CToolTipCtrl {
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL IsCreated() const { return m_bCreated; }
    void Activate(BOOL active);
    BOOL AddTool(CWnd* tool, const char* text);
    void UpdateTipText(const char* text, CWnd* tool);
    CString GetToolText(CWnd* tool) const;
    void RelayEvent(MSG* msg);

private:
    BOOL m_bCreated = FALSE;
    BOOL m_bActive = TRUE;
};
