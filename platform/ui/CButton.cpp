#include "CButton.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace {

bool IsAutoRadio(const CWnd* wnd)
{
    return dynamic_cast<const CButton*>(wnd) && (wnd->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// Unchecks the automatic radio buttons of the button's group but the button itself.
void UncheckGroupOf(CWnd* button)
{
    QWidget* parent = button->GetWidget()->parentWidget();
    if (!parent)
        return;
    std::vector<CWnd*> siblings;
    for (QObject* child : parent->children())
        if (child->isWidgetType())
            if (CWnd* wnd = CWnd::FromWidget(static_cast<QWidget*>(child)))
                siblings.push_back(wnd);
    auto self = std::find(siblings.begin(), siblings.end(), button);
    if (self == siblings.end())
        return;
    auto first = self;
    while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP))
        --first;
    auto last = self + 1;
    while (last != siblings.end() && !((*last)->GetStyle() & WS_GROUP))
        ++last;
    for (auto it = first; it != last; ++it)
        if (*it != button && IsAutoRadio(*it))
            static_cast<CButton*>(*it)->SetCheck(BST_UNCHECKED);
}

class RadioButton : public QRadioButton {
public:
    RadioButton(const QString& text, QWidget* parent, bool automatic) : QRadioButton(text, parent), m_automatic(automatic)
    {
        setAutoExclusive(false);  // groups follow WS_GROUP, not Qt's parent-wide exclusivity
    }

protected:
    void nextCheckState() override
    {
        if (!m_automatic)
            return;
        setChecked(true);
        if (CWnd* self = CWnd::FromWidget(this))
            UncheckGroupOf(self);
    }

private:
    bool m_automatic;
};

}  // namespace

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
        button = new RadioButton(label, parentWidget, (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON);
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
