/*
 * Maps button styles to Qt widgets: the BS_TYPEMASK bits choose a check box, radio button, group
 * frame, push button or the owner-drawn path. A click first settles the check state in
 * nextCheckState and then reaches the parent as BN_CLICKED. The text, check and icon methods find
 * out by cast which widget they have, as a group frame is no QAbstractButton and an owner-drawn
 * button is handled apart.
 */
#include "CButton.h"

#include "ControlState.h"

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
    // The class is tested first, because the same low style bits mean other things in other kinds
    // of window.
    return dynamic_cast<const CButton*>(wnd) && (wnd->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// Unchecks the automatic radio buttons of the button's group but the button itself. The group
// is counted among the windows of the button's parent in the order they were made, whatever
// layout boxes (group frames, columns) hold them.
void UncheckGroupOf(CWnd* button)
{
    std::vector<CWnd*> siblings = ChildWindowsInOrder(button->GetParent());
    auto self = std::find(siblings.begin(), siblings.end(), button);
    if (self == siblings.end())
        return;
    auto first = self;
    // The group runs from the nearest window at or before the button that has WS_GROUP up to the
    // next one that has it. For A (WS_GROUP), B, C, D (WS_GROUP), a click on C gives the range A
    // to C, so A and B are unchecked.
    while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP))
        --first;
    auto last = self + 1;
    while (last != siblings.end() && !((*last)->GetStyle() & WS_GROUP))
        ++last;
    for (auto it = first; it != last; ++it)
        if (*it != button && IsAutoRadio(*it))
            static_cast<CButton*>(*it)->SetCheck(BST_UNCHECKED);
}

// A radio button, round or push-like: an automatic one checks itself when clicked and unchecks
// the rest of its group; a plain one changes only when the program sets it.
template <class Base>
class RadioButton : public Base {
public:
    RadioButton(const QString& text, QWidget* parent, bool automatic) : Base(text, parent), m_automatic(automatic)
    {
        this->setCheckable(true);
        this->setAutoExclusive(false);  // groups follow WS_GROUP, not Qt's parent-wide exclusivity
    }

protected:
    // Qt calls this on a click before it emits clicked, so the parent is notified when the group
    // is already settled. SetCheck does not come through here: checking a button from the program
    // leaves its siblings as they are.
    void nextCheckState() override
    {
        if (!m_automatic)
            return;
        this->setChecked(true);
        // The siblings are known only through the CWnd, so without one for this widget no other
        // button changes.
        if (CWnd* self = CWnd::FromWidget(this))
            UncheckGroupOf(self);
    }

private:
    bool m_automatic;
};

// A check box drawn as a push button: an automatic one toggles when clicked.
class PushCheckBox : public QPushButton {
public:
    PushCheckBox(const QString& text, QWidget* parent, bool automatic) : QPushButton(text, parent), m_automatic(automatic)
    {
        setCheckable(true);
    }

protected:
    void nextCheckState() override
    {
        // Skipping the base call keeps the state as it was; the click is still reported, and the
        // program decides what to show.
        if (m_automatic)
            QPushButton::nextCheckState();
    }

private:
    bool m_automatic;
};

}  // namespace

BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if ((style & BS_TYPEMASK) == BS_OWNERDRAW)
        return CreateOwnerDrawn(text, style, rect, parent, id);
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    QString label = QString::fromUtf8(text ? text : "");
    QAbstractButton* button = nullptr;
    const DWORD kind = style & BS_TYPEMASK;
    const bool pushLike = style & BS_PUSHLIKE;
    switch (kind) {
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: {
        if (pushLike) {
            button = new PushCheckBox(label, parentWidget, kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE);
            break;
        }
        auto* box = new QCheckBox(label, parentWidget);
        box->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
        button = box;
        break;
    }
    case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON:
        if (pushLike)
            button = new RadioButton<QPushButton>(label, parentWidget, kind == BS_AUTORADIOBUTTON);
        else
            button = new RadioButton<QRadioButton>(label, parentWidget, kind == BS_AUTORADIOBUTTON);
        break;
    case BS_GROUPBOX: {
        auto* group = new QGroupBox(label, parentWidget);
        // The frame is attached and returned here because it is no QAbstractButton: it has no
        // clicked signal for the connection below.
        group->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        return AttachWidget(group, parent, id, style);
    }
    default: {
        auto* push = new QPushButton(label, parentWidget);
        push->setDefault(kind == BS_DEFPUSHBUTTON);
        // In a dialog Qt makes push buttons auto-default, and one with the focus would then take
        // over the Enter key from the real default button.
        push->setAutoDefault(false);
        button = push;
        break;
    }
    }
    // Does the same for push-like check and radio buttons, which are QPushButtons too; the plain
    // ones were handled in their own case.
    if (auto* push = qobject_cast<QPushButton*>(button); push && kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON)
        push->setAutoDefault(false);
    // A rectangle with neither width nor height sets no geometry, so the position stays with Qt or
    // a layout.
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        button->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // The button is also the connection's context object, so the captured pointer is not used
    // after the widget is gone.
    QObject::connect(button, &QAbstractButton::clicked, button, [button] { NotifyParentCommand(button, BN_CLICKED); });
    return AttachWidget(button, parent, id, style);
}

void CButton::SetWindowText(const char* text)
{
    const QString caption = QString::fromUtf8(text ? text : "");
    if (auto* group = qobject_cast<QGroupBox*>(GetWidget()))
        group->setTitle(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(GetWidget()))
        button->setText(caption);
    else if (IsOwnerDrawn()) {
        // There is no Qt button to hold the caption here, so the base class takes it and a repaint
        // is requested to show it.
        CWnd::SetWindowText(text);
        Invalidate(FALSE);
    }
}

CString CButton::GetWindowText() const
{
    if (auto* group = qobject_cast<QGroupBox*>(GetWidget()))
        return CString(group->title().toStdString());
    if (IsOwnerDrawn())
        return CWnd::GetWindowText();
    auto* button = qobject_cast<QAbstractButton*>(GetWidget());
    return button ? CString(button->text().toStdString()) : CString();
}

int CButton::GetCheck() const
{
    // Only a QCheckBox can answer BST_INDETERMINATE; other buttons are on or off, and a missing
    // widget or a group frame counts as unchecked.
    auto* box = qobject_cast<QCheckBox*>(GetWidget());
    if (box)
        return box->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    auto* button = qobject_cast<QAbstractButton*>(GetWidget());
    return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    if (auto* box = qobject_cast<QCheckBox*>(GetWidget())) {
        // Any value other than 0 and BST_INDETERMINATE counts as checked.
        const Qt::CheckState state = check == BST_INDETERMINATE ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked;
        if (box->checkState() != state)  // Qt repaints even an unchanged box
            box->setCheckState(state);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(GetWidget())) {
        // Qt ignores setChecked on a button that is not checkable, as a plain push button is at
        // first.
        button->setCheckable(true);
        button->setChecked(check != 0);
    }
}

HICON CButton::SetIcon(HICON icon)
{
    // The previous handle goes back to the caller and is not destroyed here.
    HICON old = m_hIcon;
    m_hIcon = icon;
    if (auto* button = qobject_cast<QAbstractButton*>(GetWidget())) {
        button->setIcon(IconOf(icon));
        // A null icon has no size to ask for, so the button keeps its last icon size.
        if (icon)
            button->setIconSize(QSize(GetIconSize(icon).cx, GetIconSize(icon).cy));
    }
    return old;
}
