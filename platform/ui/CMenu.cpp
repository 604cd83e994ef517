#include "CMenu.h"

#include "CModalRunner.h"
#include "CWnd.h"
#include "UiResources.h"

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

BOOL CMenu::LoadMenu(UINT id)
{
    m_items.clear();
    std::span<const SMenuItem> table = kiv::FindMenu(id);
    if (table.empty())
        return FALSE;
    // The menu open at each depth while the flat table is read.
    std::vector<CMenu*> open{this};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SMenuItem& entry = table[i];
        if (entry.depth < 0 || std::size_t(entry.depth) >= open.size())
            continue;  // deeper than any open pop-up: a damaged table
        open.resize(std::size_t(entry.depth) + 1);
        Item item;
        item.id = entry.id;
        item.text = entry.text ? entry.text : "";
        const bool isPopup = i + 1 < table.size() && table[i + 1].depth > entry.depth;
        if (isPopup)
            item.popup = std::make_unique<CMenu>();
        CMenu* popup = item.popup.get();
        open.back()->m_items.push_back(std::move(item));
        if (popup)
            open.push_back(popup);
    }
    return TRUE;
}

int CMenu::GetMenuItemCount() const { return int(m_items.size()); }

UINT CMenu::GetMenuItemID(int pos) const
{
    if (pos < 0 || pos >= GetMenuItemCount() || m_items[std::size_t(pos)].popup)
        return UINT(-1);
    return m_items[std::size_t(pos)].id;
}

CString CMenu::GetMenuString(int pos) const
{
    return pos < 0 || pos >= GetMenuItemCount() ? CString() : m_items[std::size_t(pos)].text;
}

CMenu* CMenu::GetSubMenu(int pos) const
{
    return pos < 0 || pos >= GetMenuItemCount() ? nullptr : m_items[std::size_t(pos)].popup.get();
}

UINT CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner)
{
    HWND ownerHandle = owner ? owner->m_hWnd : nullptr;
    UINT chosen = CModalRunner::Get().RunPopupMenu(*this, POINT{x, y}, owner);
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen && CWnd::FromHandle(ownerHandle) == owner && owner)
        owner->SendMessage(WM_COMMAND, chosen);
    return chosen != 0;
}
