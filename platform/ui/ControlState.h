#pragma once
// Inside the window layer only: the state of a control kept with its widget rather than in the
// window object, so that it survives when another object subclasses the window (a dialog's
// control taken over by a member through SubclassDlgItem keeps its items and settings).
#include <QObject>
#include <QWidget>

#include <memory>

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
