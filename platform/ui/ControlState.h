#pragma once
// Inside the window layer only: the state of a control kept with its widget rather than in the
// window object, so that it survives when another object subclasses the window (a dialog's
// control taken over by a member through SubclassDlgItem keeps its items and settings).
#include "CWnd.h"

#include <QObject>
#include <QWidget>

#include <memory>
#include <vector>

struct ControlStateHolder : QObject {
    std::shared_ptr<void> state;
};

template <class T>
T* ControlState(QWidget* widget)
{
    if (!widget)
        return nullptr;
    static const QString name = QStringLiteral("kivControlState");
    auto* holder = static_cast<ControlStateHolder*>(widget->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (!holder) {
        holder = new ControlStateHolder;
        holder->setObjectName(name);
        holder->setParent(widget);
        holder->state = std::make_shared<T>();
    }
    return static_cast<T*>(holder->state.get());
}

// The control's state; before its window exists a blank one, which keeps nothing written to it.
template <class T>
T* ControlStateOrBlank(QWidget* widget)
{
    static T blank;
    if (T* state = ControlState<T>(widget))
        return state;
    blank = T();
    return &blank;
}

// The window now serving a control's widget (a member object may have taken it over since the
// control was made) tells its parent window of a change: WM_COMMAND with the notification code.
inline void NotifyParentCommand(const QWidget* widget, int code)
{
    CWnd* self = CWnd::FromWidget(widget);
    if (!self)
        return;
    if (CWnd* parent = self->GetParent())
        parent->SendMessage(WM_COMMAND, MAKELONG(WORD(self->GetDlgCtrlID()), WORD(code)), LPARAM(self->m_hWnd));
}

// The child windows of a window in the order they were made, whatever layout boxes (group
// frames, columns) hold their widgets: radio groups are counted in this order.
inline std::vector<CWnd*> ChildWindowsInOrder(const CWnd* parent)
{
    std::vector<CWnd*> children;
    if (!parent || !parent->GetWidget())
        return children;
    for (QWidget* widget : parent->GetWidget()->findChildren<QWidget*>())
        if (CWnd* wnd = CWnd::FromWidget(widget); wnd && wnd->GetParent() == parent)
            children.push_back(wnd);
    return children;
}
