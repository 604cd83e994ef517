#include "CButton.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>

BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    QString label = QString::fromUtf8(text ? text : "");
    QAbstractButton* button = nullptr;
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: {
        auto* box = new QCheckBox(label, parentWidget);
        box->setTristate((style & BS_TYPEMASK) == BS_3STATE || (style & BS_TYPEMASK) == BS_AUTO3STATE);
        button = box;
        break;
    }
    case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON:
        button = new QRadioButton(label, parentWidget);
        button->setAutoExclusive(false);  // groups are the dialog's business (CheckRadioButton)
        break;
    case BS_GROUPBOX: {
        auto* group = new QGroupBox(label, parentWidget);
        group->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        return AttachWidget(group, parent, id, style);
    }
    default: {
        auto* push = new QPushButton(label, parentWidget);
        push->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        push->setAutoDefault(false);
        button = push;
        break;
    }
    }
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        button->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    HWND* self = &m_hWnd;
    QObject::connect(button, &QAbstractButton::clicked, button, [this, self] {
        if (CWnd* parentWnd = GetParent())
            parentWnd->SendMessage(WM_COMMAND, MAKELONG(WORD(m_nID), WORD(BN_CLICKED)), LPARAM(*self));
    });
    return AttachWidget(button, parent, id, style);
}

int CButton::GetCheck() const
{
    auto* box = qobject_cast<QCheckBox*>(GetWidget());
    if (box)
        return box->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    auto* button = qobject_cast<QAbstractButton*>(GetWidget());
    return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    if (auto* box = qobject_cast<QCheckBox*>(GetWidget())) {
        box->setCheckState(check == BST_INDETERMINATE ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(GetWidget())) {
        button->setCheckable(true);
        button->setChecked(check != 0);
    }
}

HICON CButton::SetIcon(HICON icon)
{
    HICON old = m_hIcon;
    m_hIcon = icon;
    if (auto* button = qobject_cast<QAbstractButton*>(GetWidget()))
        button->setIcon(IconOf(icon));
    return old;
}
