#pragma once
// The state of one command's user-interface item (menu entry, toolbar button) asked of the
// command targets before it is shown: menus when they open, toolbars at idle time.
#include "WinUi.h"

class CCmdTarget;
class CMenu;

class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE) { m_bEnabled = on; m_bEnableChanged = TRUE; }
    virtual void SetCheck(int check = 1) { m_nCheck = check; }
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const char*) {}
    // Routes the update through the target; without a handler anywhere on the route, the item
    // is disabled when asked to be (a command nobody handles cannot be chosen).
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    // The item's position; an update that inserts items after it (the recent-file list) moves
    // it to the last of them, so that the menu's update goes on after those.
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;  // the menu holding the item; null for a bar's button
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    BOOL m_bEnabled = TRUE;  // what the last Enable set
    int m_nCheck = 0;        // what the last SetCheck set
};
