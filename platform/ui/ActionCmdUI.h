#pragma once
// Inside the window layer only: the update object of a menu entry or toolbar button, which
// share Qt's action.
#include "CCmdUI.h"

#include <QAction>
#include <QString>

class ActionCmdUI : public CCmdUI {
public:
    explicit ActionCmdUI(QAction* action) : m_action(action) {}
    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        m_action->setEnabled(on);
    }
    void SetCheck(int check) override
    {
        CCmdUI::SetCheck(check);
        m_action->setCheckable(true);
        m_action->setChecked(check != 0);
    }
    void SetText(const char* text) override
    {
        QString shortcut = m_action->text().section(QLatin1Char('\t'), 1);
        QString t = QString::fromUtf8(text);
        m_action->setText(shortcut.isEmpty() || t.contains(QLatin1Char('\t')) ? t : t + QLatin1Char('\t') + shortcut);
    }

private:
    QAction* m_action;
};
