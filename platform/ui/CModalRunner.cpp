#include "CModalRunner.h"

#include "CDialog.h"
#include "CMenu.h"
#include "CWinApp.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

#include <functional>

CModalRunner& CModalRunner::Get()
{
    static CModalRunner runner;
    return runner;
}

void CModalRunner::SetScripted(bool scripted) { m_bScripted = scripted; }
void CModalRunner::QueueDialog(DialogScript script) { m_dialogs.push_back(std::move(script)); }
void CModalRunner::QueueMessageBoxAnswer(int answer) { m_answers.push_back(answer); }
void CModalRunner::QueueMenuChoice(UINT command) { m_menuChoices.push_back(command); }

void CModalRunner::Reset()
{
    m_dialogs.clear();
    m_answers.clear();
    m_shown.clear();
    m_menuChoices.clear();
    m_menus.clear();
    m_nUnexpected = 0;
}

INT_PTR CModalRunner::RunDialog(CDialog& dialog)
{
    if (!m_bScripted)
        return dialog.RunModalLoop();
    if (m_dialogs.empty()) {
        ++m_nUnexpected;
        return IDCANCEL;
    }
    DialogScript script = std::move(m_dialogs.front());
    m_dialogs.pop_front();
    return script(dialog);
}

int CModalRunner::RunMessageBox(CWnd* owner, const char* text, const char* caption, UINT type)
{
    CWinApp* app = AfxGetApp();
    CString title = caption ? CString(caption) : app ? app->m_pszAppName : CString();
    m_shown.push_back(ShownBox{CString(text), title, type});
    if (m_bScripted) {
        if (m_answers.empty()) {
            ++m_nUnexpected;
            return IDCANCEL;
        }
        int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    QMessageBox box(owner ? owner->GetWidget() : nullptr);
    box.setWindowTitle(QString::fromUtf8(title.c_str()));
    box.setText(QString::fromUtf8(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<Choice> choices;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNOCANCEL: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    if ((type & MB_DEFBUTTON2) && choices.size() > 1)
        box.setDefaultButton(choices[1].button);
    auto pressed = QMessageBox::StandardButton(box.exec());
    for (const Choice& c : choices)
        if (c.button == pressed)
            return c.id;
    return choices.back().id;
}

UINT CModalRunner::RunPopupMenu(const CMenu& menu, POINT screen, CWnd* owner)
{
    m_menus.push_back(screen);
    if (m_bScripted) {
        if (m_menuChoices.empty()) {
            ++m_nUnexpected;
            return 0;
        }
        UINT choice = m_menuChoices.front();
        m_menuChoices.pop_front();
        return choice;
    }
    QMenu popup(owner ? owner->GetWidget() : nullptr);
    std::function<void(QMenu&, const CMenu&)> fill = [&fill](QMenu& into, const CMenu& from) {
        for (int i = 0; i < from.GetMenuItemCount(); ++i) {
            const QString text = QString::fromUtf8(from.GetMenuString(i).c_str());  // '&' marks the key, as in Qt
            if (CMenu* sub = from.GetSubMenu(i)) {
                fill(*into.addMenu(text), *sub);
            } else if (from.GetMenuItemID(i) == 0 && text.isEmpty()) {
                into.addSeparator();
            } else {
                into.addAction(text)->setData(from.GetMenuItemID(i));
            }
        }
    };
    fill(popup, menu);
    QAction* picked = popup.exec(QPoint(screen.x, screen.y));
    return picked ? picked->data().toUInt() : 0;
}

int AfxMessageBox(const char* text, UINT type)
{
    return CModalRunner::Get().RunMessageBox(AfxGetMainWnd(), text, nullptr, type);
}
