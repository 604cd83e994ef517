#pragma once
// A menu loaded from the registered menu tables (UiResources.h), for pop-up menus at the cursor.
// TrackPopupMenu runs through the modal runner, so tests script the user's choice.
#include "CString.h"
#include "WinUi.h"

#include <memory>
#include <vector>

enum : UINT { TPM_LEFTALIGN = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100 };

class CWnd;

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // The menu registered under the id: its top-level entries are this menu's items.
    BOOL LoadMenu(UINT id);
    int GetMenuItemCount() const;
    // The command of the item, 0 for a separator, UINT(-1) for a pop-up or no such item.
    UINT GetMenuItemID(int pos) const;
    CString GetMenuString(int pos) const;
    // The pop-up at the position (owned by this menu), or null.
    CMenu* GetSubMenu(int pos) const;
    // Shows the menu at the screen point. The chosen command is sent to the owner as WM_COMMAND,
    // or with TPM_RETURNCMD answered (0 when the menu was closed without a choice).
    UINT TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);

private:
    struct Item {
        UINT id = 0;
        CString text;
        std::unique_ptr<CMenu> popup;
    };
    std::vector<Item> m_items;
};
