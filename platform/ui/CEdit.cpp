#include "CEdit.h"

#include <QLineEdit>

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* edit = new QLineEdit(parent ? parent->GetWidget() : nullptr);
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        edit->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] {
        if (CWnd* parentWnd = GetParent())
            parentWnd->SendMessage(WM_COMMAND, MAKELONG(WORD(m_nID), WORD(EN_CHANGE)), LPARAM(m_hWnd));
    });
    return AttachWidget(edit, parent, id, style);
}

void CEdit::SetWindowText(const char* text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()))
        edit->setText(QString::fromUtf8(text ? text : ""));
}

CString CEdit::GetText() const
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    return edit ? CString(edit->text().toStdString()) : CString();
}

void CEdit::SetSel(int start, int end)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()))
        edit->setSelection(start, end < 0 ? edit->text().size() : end - start);
}
