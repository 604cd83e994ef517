#include "CComboBox.h"

#include <QComboBox>

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* combo = new QComboBox(parent ? parent->GetWidget() : nullptr);
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        combo->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QObject::connect(combo, &QComboBox::activated, combo, [this](int) {
        if (CWnd* parentWnd = GetParent())
            parentWnd->SendMessage(WM_COMMAND, MAKELONG(WORD(m_nID), WORD(CBN_SELCHANGE)), LPARAM(m_hWnd));
    });
    return AttachWidget(combo, parent, id, style);
}

int CComboBox::AddString(const char* text)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (!combo)
        return CB_ERR;
    combo->addItem(QString::fromUtf8(text ? text : ""));
    if (combo->count() == 1)
        combo->setCurrentIndex(-1);  // a new list has no selection
    return combo->count() - 1;
}

int CComboBox::GetCount() const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    return combo ? combo->count() : 0;
}

int CComboBox::GetCurSel() const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (!combo || index >= combo->count())
        return CB_ERR;
    combo->setCurrentIndex(index);
    return index < 0 ? CB_ERR : index;
}

void CComboBox::GetLBText(int index, CString& text) const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    text = combo && index >= 0 && index < combo->count() ? CString(combo->itemText(index).toStdString()) : CString();
}

void CComboBox::ResetContent()
{
    if (auto* combo = qobject_cast<QComboBox*>(GetWidget()))
        combo->clear();
}
