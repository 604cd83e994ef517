#pragma once
// A menu: a frame's menu bar (CFrameWnd::GetMenu), a menu loaded by resource id, or a pop-up
// within either. Items are found by command id (searching the pop-ups too) or by position. A
// menu loaded here is owned by its CMenu; the sub-menus and a frame's bar are lent (they live as
// long as the menu or frame that holds them). User-interface thread.
#include "CString.h"
#include "WinUi.h"

#include <map>
#include <memory>

class CWnd;
class QAction;
class QMenu;
class QWidget;

enum : UINT {
    MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_ENABLED = 0x0000, MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000, MF_CHECKED = 0x0008, MF_STRING = 0x0000,
    MF_POPUP = 0x0010, MF_SEPARATOR = 0x0800,
};
enum : UINT {
    TPM_LEFTALIGN = 0x0000, TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
    TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_VERTICAL = 0x0040, TPM_NONOTIFY = 0x0080,
    TPM_RETURNCMD = 0x0100,
};

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // The menu registered under the id (UiResources.h): its top-level entries become the pop-ups
    // of this menu, in order. FALSE when no menu has the id.
    BOOL LoadMenu(UINT resourceId);
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    // A lent view of the menu or bar widget; it does not own it.
    static std::unique_ptr<CMenu> Wrap(QWidget* menuOrBar);
    QWidget* GetWidget() const { return m_pWidget; }

    int GetMenuItemCount() const;
    // The command id at the position; 0 for a separator, UINT(-1) for a pop-up or no item.
    UINT GetMenuItemID(int pos) const;
    // The pop-up at the position, or null; the same view each time, lent by this menu.
    CMenu* GetSubMenu(int pos) const;
    // MF_GRAYED / MF_DISABLED and MF_CHECKED bits, MF_POPUP for a pop-up, MF_SEPARATOR; UINT(-1)
    // when there is no such item.
    UINT GetMenuState(UINT idOrPos, UINT flags) const;
    int GetMenuString(UINT idOrPos, CString& text, UINT flags) const;
    // The text at the position ('&' marks the key).
    CString GetMenuString(int pos) const;
    // Answer the item's former state (MF_GRAYED / MF_CHECKED), or UINT(-1) when there is none.
    UINT EnableMenuItem(UINT idOrPos, UINT flags);
    UINT CheckMenuItem(UINT idOrPos, UINT flags);
    // Changes the item's command and text (flags as for InsertMenu).
    BOOL ModifyMenu(UINT idOrPos, UINT flags, UINT newId, const char* text);
    BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);
    // Before the item at the position (or of the command); past the end appends.
    BOOL InsertMenu(UINT idOrPos, UINT flags, UINT id = 0, const char* text = nullptr);
    BOOL DeleteMenu(UINT idOrPos, UINT flags);
    BOOL RemoveMenu(UINT idOrPos, UINT flags) { return DeleteMenu(idOrPos, flags); }

    // Shows the pop-up at the screen point until an item is chosen or it is dismissed. With a
    // frame as owner, every item is first updated through the frame's command route (CCmdUI),
    // so the states are those the handlers give; with another owner the items keep the states
    // set on them. With TPM_RETURNCMD the chosen command id is answered (0: none); otherwise the
    // owner is sent WM_COMMAND with it and the answer is TRUE when an item was chosen. Runs
    // through CModalRunner, so tests choose the item.
    UINT TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* exclude = nullptr);

private:
    QAction* FindAction(UINT idOrPos, UINT flags, QWidget** holder = nullptr) const;
    QAction* MakeAction(UINT flags, UINT id, const char* text);
    QWidget* m_pWidget = nullptr;
    bool m_bOwned = false;
    mutable std::map<const QMenu*, std::unique_ptr<CMenu>> m_subMenus;  // lent views, made on demand
};
