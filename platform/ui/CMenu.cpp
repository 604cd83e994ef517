/*
 * Gives a QMenu or QMenuBar the interface of a command-id menu. The items are the widget's own
 * QActions, with the command id in the action's data, and are read from the widget on each call,
 * so there is no second item list to keep in step. Changes and state queries find their item
 * through FindAction, by id or by position. TrackPopupMenu lets a frame update the items, runs the
 * menu through CModalRunner and then returns the choice or sends it to the owner.
 */
#include "CMenu.h"

#include "CFrameWnd.h"
#include "CModalRunner.h"
#include "UiResources.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <span>
#include <vector>

namespace {

QMenu* AsMenu(QWidget* w) { return qobject_cast<QMenu*>(w); }

QList<QAction*> ActionsOf(QWidget* w) { return w ? w->actions() : QList<QAction*>(); }

UINT IdOf(const QAction* a) { return a->data().toUInt(); }

// Fills the menu from the table entries of the given depth on, up to the first entry shallower
// than that depth; answers the index after the last entry used.
std::size_t Fill(QMenu* menu, std::span<const SMenuItem> items, std::size_t i, int depth)
{
    // The flat table encodes the tree by depth. With depths 0, 1, 1, 0, entry 0 becomes a pop-up
    // because entry 1 is deeper; the inner call adds entries 1 and 2, stops at entry 3 and returns
    // 3, where this loop goes on.
    while (i < items.size() && items[i].depth >= depth) {
        const SMenuItem& item = items[i];
        const bool popup = i + 1 < items.size() && items[i + 1].depth > item.depth;
        const QString text = QString::fromUtf8(item.text ? item.text : "");
        if (popup) {
            QMenu* sub = menu->addMenu(text);
            i = Fill(sub, items, i + 1, item.depth + 1);
            continue;
        }
        // A null text marks a separator; an empty text still makes an item.
        if (!item.text) {
            menu->addSeparator();
        } else {
            QAction* a = menu->addAction(text);
            a->setData(item.id);
        }
        ++i;
    }
    return i;
}

}  // namespace

CMenu::CMenu() = default;

CMenu::~CMenu() { DestroyMenu(); }

std::unique_ptr<CMenu> CMenu::Wrap(QWidget* menuOrBar)
{
    auto menu = std::make_unique<CMenu>();
    // m_bOwned stays false, so destroying the view leaves the widget alone.
    menu->m_pWidget = menuOrBar;
    return menu;
}

BOOL CMenu::LoadMenu(UINT resourceId)
{
    std::span<const SMenuItem> items = kiv::FindMenu(resourceId);
    if (items.empty())
        return FALSE;
    // Comes after the lookup, so an unknown id leaves the present menu as it was.
    DestroyMenu();
    auto* root = new QMenu;
    Fill(root, items, 0, 0);
    m_pWidget = root;
    m_bOwned = true;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu()
{
    DestroyMenu();
    m_pWidget = new QMenu;
    m_bOwned = true;
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    // Pointers handed out by GetSubMenu end here. Deleting an owned root also deletes the pop-ups
    // that Fill added, as they are its Qt children.
    m_subMenus.clear();
    if (m_bOwned)
        delete m_pWidget;
    m_pWidget = nullptr;
    m_bOwned = false;
    return TRUE;
}

int CMenu::GetMenuItemCount() const { return int(ActionsOf(m_pWidget).size()); }

UINT CMenu::GetMenuItemID(int pos) const
{
    QList<QAction*> actions = ActionsOf(m_pWidget);
    if (pos < 0 || pos >= actions.size() || actions[pos]->menu())
        return UINT(-1);
    return actions[pos]->isSeparator() ? 0 : IdOf(actions[pos]);
}

CMenu* CMenu::GetSubMenu(int pos) const
{
    QList<QAction*> actions = ActionsOf(m_pWidget);
    if (pos < 0 || pos >= actions.size() || !actions[pos]->menu())
        return nullptr;
    QMenu* sub = actions[pos]->menu();
    // Keyed by the QMenu and not by position, so inserting or deleting other items does not change
    // which view a pop-up has.
    std::unique_ptr<CMenu>& view = m_subMenus[sub];
    if (!view)
        view = Wrap(sub);
    return view.get();
}

QAction* CMenu::FindAction(UINT idOrPos, UINT flags, QWidget** holder) const
{
    QList<QAction*> actions = ActionsOf(m_pWidget);
    if (flags & MF_BYPOSITION) {
        // Compared unsigned, so a position of -1 passed on by GetMenuString(int) becomes a huge
        // number and finds nothing.
        if (idOrPos >= UINT(actions.size()))
            return nullptr;
        if (holder)
            *holder = m_pWidget;
        return actions[int(idOrPos)];
    }
    // By command: this menu first, then its pop-ups, depth first.
    std::vector<QWidget*> pending{m_pWidget};
    while (!pending.empty()) {
        QWidget* w = pending.back();
        pending.pop_back();
        for (QAction* a : ActionsOf(w)) {
            if (a->menu()) {
                // Put in at the front and taken from the back, the pop-ups are searched level by
                // level. With pop-ups A and B, and A1 inside A, the order is A, B, A1, so of two
                // items with the same id the shallower one is found.
                pending.insert(pending.begin(), a->menu());
            } else if (!a->isSeparator() && IdOf(a) == idOrPos) {
                if (holder)
                    *holder = w;
                return a;
            }
        }
    }
    return nullptr;
}

UINT CMenu::GetMenuState(UINT idOrPos, UINT flags) const
{
    QAction* a = FindAction(idOrPos, flags);
    if (!a)
        return UINT(-1);
    UINT state = a->isEnabled() ? UINT(MF_ENABLED) : UINT(MF_GRAYED);
    if (a->isChecked())
        state |= MF_CHECKED;
    if (a->menu())
        state |= MF_POPUP;
    if (a->isSeparator())
        state |= MF_SEPARATOR;
    return state;
}

int CMenu::GetMenuString(UINT idOrPos, CString& text, UINT flags) const
{
    QAction* a = FindAction(idOrPos, flags);
    text = a ? CString(a->text().toStdString()) : CString();
    return text.GetLength();
}

CString CMenu::GetMenuString(int pos) const
{
    CString text;
    GetMenuString(UINT(pos), text, MF_BYPOSITION);
    return text;
}

UINT CMenu::EnableMenuItem(UINT idOrPos, UINT flags)
{
    QAction* a = FindAction(idOrPos, flags);
    if (!a)
        return UINT(-1);
    UINT before = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
    // MF_ENABLED is 0, so an item is enabled by the absence of both other bits.
    a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    return before;
}

UINT CMenu::CheckMenuItem(UINT idOrPos, UINT flags)
{
    QAction* a = FindAction(idOrPos, flags);
    if (!a)
        return UINT(-1);
    UINT before = a->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    // An action shows its mark only when it is checkable, so this goes first.
    a->setCheckable(true);
    a->setChecked(flags & MF_CHECKED);
    return before;
}

QAction* CMenu::MakeAction(UINT flags, UINT id, const char* text)
{
    auto* a = new QAction(m_pWidget);
    if (flags & MF_SEPARATOR) {
        a->setSeparator(true);
    } else {
        a->setText(QString::fromUtf8(text ? text : ""));
        a->setData(id);
    }
    a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    if (flags & MF_CHECKED) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    return a;
}

BOOL CMenu::ModifyMenu(UINT idOrPos, UINT flags, UINT newId, const char* text)
{
    QAction* a = FindAction(idOrPos, flags);
    // A pop-up, which only a search by position can find, is refused and stays unchanged.
    if (!a || a->menu())
        return FALSE;
    a->setSeparator(flags & MF_SEPARATOR);
    if (!(flags & MF_SEPARATOR)) {
        a->setText(QString::fromUtf8(text ? text : ""));
        a->setData(newId);
    }
    a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    a->setChecked(flags & MF_CHECKED);
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT id, const char* text)
{
    if (!m_pWidget)
        return FALSE;
    m_pWidget->addAction(MakeAction(flags, id, text));
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT idOrPos, UINT flags, UINT id, const char* text)
{
    if (!m_pWidget)
        return FALSE;
    QWidget* holder = m_pWidget;
    // When nothing is found, FindAction leaves holder as it was set. In a menu of 3 items,
    // position 3 gives null with this menu as holder, and the item is appended here.
    QAction* before = FindAction(idOrPos, flags & MF_BYPOSITION, &holder);
    if (!before && !(flags & MF_BYPOSITION))
        return FALSE;  // no item of that command
    QAction* made = MakeAction(flags & ~MF_BYPOSITION, id, text);
    // MakeAction made this menu the parent, but the item may go into a nested pop-up. DeleteMenu
    // deletes an action only when its parent is the widget holding it.
    made->setParent(holder);
    holder->insertAction(before, made);  // null: appended
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT idOrPos, UINT flags)
{
    QWidget* holder = nullptr;
    QAction* a = FindAction(idOrPos, flags, &holder);
    if (!a)
        return FALSE;
    // A pop-up is found only by position, hence directly in this menu, so its view can only be in
    // this object's map.
    if (QMenu* sub = a->menu())
        m_subMenus.erase(sub);
    holder->removeAction(a);
    // A pop-up's action belongs to its own QMenu, not to the holder, so it is taken out but not
    // deleted.
    if (a->parent() == holder)
        delete a;
    return TRUE;
}

UINT CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* exclude)
{
    if (!AsMenu(m_pWidget))
        return 0;
    auto* frame = dynamic_cast<CFrameWnd*>(owner);
    if (frame)
        frame->UpdateMenu(*this);
    // Kept as a handle because the owner may be destroyed while the menu is open; it is looked up
    // again before WM_COMMAND is sent.
    HWND ownerHandle = owner ? owner->m_hWnd : nullptr;
    const UINT chosen = CModalRunner::Get().RunPopupMenu(*this, flags, CPoint(x, y), exclude ? CRect(*exclude) : CRect());
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen != 0)
        if (CWnd* target = CWnd::FromHandle(ownerHandle))
            target->SendMessage(WM_COMMAND, chosen);
    return chosen != 0;
}
