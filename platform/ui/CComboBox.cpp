/*
 * Puts the classic combo box interface on top of a Qt combo box, which holds the texts, the item
 * data and the selection. Create builds a ComboWidget, and the list methods find it again through
 * Combo, doing nothing or answering an error or empty value when there is none. What the user does
 * travels from Qt signals and event overrides to the parent as CBN_ notifications. Owner drawing
 * stays inside the control: the delegate paints list items and the widget paints the selection
 * field, both through OwnerDraw, which calls DrawItem.
 */
#include "CComboBox.h"

#include "CDC.h"
#include "ControlState.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <utility>

namespace {

constexpr int kDataRole = Qt::UserRole + 1;

// Answers null when no CComboBox stands behind the widget; the callers then draw nothing or keep
// Qt's own item size.
CComboBox* ComboOf(const QWidget* widget) { return dynamic_cast<CComboBox*>(CWnd::FromWidget(widget)); }

// Asks the combo's DrawItem to draw one item into a picture of the place (at the screen's pixel
// ratio), then shows the picture there.
void OwnerDraw(QPainter* painter, const QRect& place, QWidget* combo, int item, UINT state)
{
    CComboBox* owner = ComboOf(combo);
    if (!owner || place.isEmpty())
        return;
    const double ratio = painter->device()->devicePixelRatioF();
    // The picture is sized in device pixels while drawing stays in logical units. A place of 100
    // by 20 at ratio 1.5 gives a picture of 150 by 30 pixels, and rcItem is still 100 by 20. That
    // rectangle starts at 0,0 wherever the place lies, because the picture is moved there only at
    // the end.
    QImage picture(place.size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    CDC dc;
    dc.AttachDevice(&picture);
    CFont* font = owner->GetFont();
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = UINT(owner->GetDlgCtrlID());
    dis.itemID = UINT(item);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = owner->m_hWnd;
    dis.pDC = &dc;
    dis.rcItem = CRect(0, 0, place.width(), place.height());
    // With no item (-1) the data is 0, not the CB_ERR number that GetItemData would answer.
    dis.itemData = item >= 0 ? owner->GetItemData(item) : 0;
    owner->DrawItem(&dis);
    // The old font goes back while the context is still attached to the picture.
    if (oldFont)
        dc.SelectObject(oldFont);
    dc.ReleaseDevice();
    painter->drawImage(place, picture);
}

class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(QComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        UINT state = 0;
        if (option.state & QStyle::State_Selected)
            state |= ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus)
            state |= ODS_FOCUS;
        if (!(option.state & QStyle::State_Enabled))
            state |= ODS_DISABLED;
        OwnerDraw(painter, option.rect, m_combo, index.row(), state);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (CComboBox* owner = ComboOf(m_combo)) {
            MEASUREITEMSTRUCT mis;
            mis.CtlType = ODT_COMBOBOX;
            mis.CtlID = UINT(owner->GetDlgCtrlID());
            mis.itemID = UINT(index.row());
            // Qt's own height is the starting value, so a MeasureItem that changes nothing keeps
            // it. Only the height is taken back; the width stays Qt's.
            mis.itemHeight = UINT(size.height());
            mis.itemData = owner->GetItemData(index.row());
            owner->MeasureItem(&mis);
            size.setHeight(int(mis.itemHeight));
        }
        return size;
    }

private:
    QComboBox* m_combo;
};

class ComboWidget : public QComboBox {
public:
    ComboWidget(QWidget* parent, DWORD style) : QComboBox(parent), m_style(style)
    {
        setInsertPolicy(QComboBox::NoInsert);
        if ((style & CBS_TYPEMASK) == CBS_DROPDOWN)
            setEditable(true);
        // The combo is the delegate's parent and so deletes it; setItemDelegate itself takes no
        // ownership.
        if (style & CBS_OWNERDRAWFIXED)
            setItemDelegate(new OwnerDrawDelegate(this));
    }
    void showPopup() override
    {
        // The parent is told before the list opens, so a handler can still fill or change the
        // items that are about to show. CBN_CLOSEUP goes out after the list is hidden.
        NotifyParentCommand(this, CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        NotifyParentCommand(this, CBN_CLOSEUP);
    }

protected:
    // The combo's own list taking the focus and giving it back is no change of focus.
    void focusInEvent(QFocusEvent* e) override
    {
        QComboBox::focusInEvent(e);
        // Reading the mark also clears it, so one loss of focus to the list silences one return.
        // Opening and closing the list thus sends neither CBN_KILLFOCUS nor CBN_SETFOCUS, and the
        // next real change of focus is reported again.
        if (std::exchange(m_focusWithList, false) || e->reason() == Qt::PopupFocusReason)
            return;
        NotifyParentCommand(this, CBN_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QComboBox::focusOutEvent(e);
        if (e->reason() == Qt::PopupFocusReason || (view() && view()->isVisible())) {
            m_focusWithList = true;
            return;
        }
        NotifyParentCommand(this, CBN_KILLFOCUS);
    }
    void paintEvent(QPaintEvent* e) override
    {
        // An editable combo keeps Qt's painting even when owner-drawn, since its line edit covers
        // the selection field; the delegate still draws its list items.
        if (!(m_style & CBS_OWNERDRAWFIXED) || isEditable()) {
            QComboBox::paintEvent(e);
            return;
        }
        // The frame and arrow as usual; the selection field is the owner's.
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        UINT state = ODS_COMBOBOXEDIT | (hasFocus() ? UINT(ODS_SELECTED | ODS_FOCUS) : 0u) | (isEnabled() ? 0u : UINT(ODS_DISABLED));
        // With nothing selected the index is -1, which DrawItem receives as a large unsigned
        // itemID and must test for.
        OwnerDraw(&painter, field, this, currentIndex(), state);
    }

private:
    DWORD m_style;
    bool m_focusWithList = false;
};

QComboBox* Combo(const CWnd* wnd) { return qobject_cast<QComboBox*>(wnd->GetWidget()); }

// Visits each item once, beginning after startAfter and wrapping round. With 5 items and
// startAfter 2 the order is 3, 4, 0, 1, 2, so the starting item itself is tried last. A negative
// index or one past the end begins at 0, and so does the last index, through the remainder.
int Find(const QComboBox* combo, int startAfter, const char* text, bool exact)
{
    if (!combo || combo->count() == 0)
        return CB_ERR;
    const QString wanted = QString::fromUtf8(text ? text : "");
    const int count = combo->count();
    const int first = startAfter < 0 || startAfter >= count ? 0 : startAfter + 1;
    for (int n = 0; n < count; ++n) {
        int i = (first + n) % count;
        const QString item = combo->itemText(i);
        bool match = exact ? item.compare(wanted, Qt::CaseInsensitive) == 0 : item.startsWith(wanted, Qt::CaseInsensitive);
        if (match)
            return i;
    }
    return CB_ERR;
}

}  // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* combo = new ComboWidget(parent ? parent->GetWidget() : nullptr, style);
    // A rectangle with no width and no height leaves Qt's default geometry in place.
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        combo->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // Qt emits activated for the user's choices and not for setCurrentIndex, which keeps SetCurSel
    // silent. In the same way textEdited below does not fire for text set by SetWindowText.
    QObject::connect(combo, &QComboBox::activated, combo, [combo](int) { NotifyParentCommand(combo, CBN_SELCHANGE); });
    if (QLineEdit* edit = combo->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, combo, [combo] { NotifyParentCommand(combo, CBN_EDITCHANGE); });
    return AttachWidget(combo, parent, id, style);
}

int CComboBox::AddString(const char* text)
{
    QComboBox* combo = Combo(this);
    if (!combo)
        return CB_ERR;
    int index = combo->count();
    // Walks past the items that sort before the new text or equal it, so equal texts keep the
    // order they were added in: "pear" added to "Apple", "Pear", "Plum" gets index 2. This relies
    // on the list being in order already, and InsertString does not check that.
    if (m_dwStyle & CBS_SORT) {
        const QString t = QString::fromUtf8(text ? text : "");
        index = 0;
        while (index < combo->count() && combo->itemText(index).compare(t, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    return InsertString(index, text);
}

int CComboBox::InsertString(int index, const char* text)
{
    QComboBox* combo = Combo(this);
    if (!combo || index > combo->count())
        return CB_ERR;
    // The range check above lets negative indexes through, and they become an append here. An
    // index equal to the count appends as well.
    if (index < 0)
        index = combo->count();
    // Has to be read before the insertion, which may itself change the selection.
    const int selected = combo->currentIndex();
    combo->insertItem(index, QString::fromUtf8(text ? text : ""));
    // Qt selects the first item of an empty list; a classic list has no selection until one is made.
    if (selected < 0) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(QString());
    }
    return index;
}

int CComboBox::DeleteString(int index)
{
    QComboBox* combo = Combo(this);
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    combo->removeItem(index);
    return combo->count();
}

void CComboBox::ResetContent()
{
    if (QComboBox* combo = Combo(this))
        combo->clear();
}

int CComboBox::GetCount() const
{
    QComboBox* combo = Combo(this);
    return combo ? combo->count() : 0;
}

int CComboBox::GetCurSel() const
{
    QComboBox* combo = Combo(this);
    return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    QComboBox* combo = Combo(this);
    // An index past the end fails and leaves the selection alone. A negative one clears it and
    // also answers CB_ERR, so that result alone does not tell the two cases apart.
    if (!combo || index >= combo->count())
        return CB_ERR;
    combo->setCurrentIndex(index < 0 ? -1 : index);
    if (index < 0 && combo->isEditable())
        combo->setEditText(QString());
    return index < 0 ? CB_ERR : index;
}

void CComboBox::GetLBText(int index, CString& text) const { text = GetLBText(index); }

CString CComboBox::GetLBText(int index) const
{
    QComboBox* combo = Combo(this);
    return combo && index >= 0 && index < combo->count() ? CString(combo->itemText(index).toStdString()) : CString();
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    QComboBox* combo = Combo(this);
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    // The number is stored with the item under a role of its own, so it follows the item when
    // others are inserted or removed before it.
    combo->setItemData(index, QVariant::fromValue<quint64>(data), kDataRole);
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    QComboBox* combo = Combo(this);
    if (!combo || index < 0 || index >= combo->count())
        return DWORD_PTR(CB_ERR);
    // An item that was never given a number reads as 0.
    return DWORD_PTR(combo->itemData(index, kDataRole).value<quint64>());
}

int CComboBox::FindString(int startAfter, const char* prefix) const { return Find(Combo(this), startAfter, prefix, false); }

int CComboBox::FindStringExact(int startAfter, const char* text) const { return Find(Combo(this), startAfter, text, true); }

int CComboBox::SelectString(int startAfter, const char* prefix)
{
    int index = FindString(startAfter, prefix);
    if (index != CB_ERR)
        SetCurSel(index);
    return index;
}

CString CComboBox::GetWindowText() const
{
    QComboBox* combo = Combo(this);
    return combo ? CString(combo->currentText().toStdString()) : CString();
}

void CComboBox::SetWindowText(const char* text)
{
    QComboBox* combo = Combo(this);
    // A plain drop-down list ignores the call; its shown text changes only with the selection.
    if (combo && combo->isEditable())
        combo->setEditText(QString::fromUtf8(text ? text : ""));
}

void CComboBox::ShowDropDown(BOOL show)
{
    QComboBox* combo = Combo(this);
    if (!combo)
        return;
    if (show)
        combo->showPopup();
    else
        combo->hidePopup();
}

BOOL CComboBox::GetDroppedState() const
{
    QComboBox* combo = Combo(this);
    return combo && combo->view() && combo->view()->isVisible();
}

void CComboBox::DrawItem(DRAWITEMSTRUCT* dis)
{
    CDC* dc = dis->pDC;
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&dis->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The background is filled before this test, so a selection field without an item is still
    // painted, just without text. The cast turns the unsigned itemID 4294967295 back into -1.
    if (int(dis->itemID) < 0)
        return;
    COLORREF oldColour = dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect text(dis->rcItem);
    text.left += 2;
    dc->DrawText(GetLBText(int(dis->itemID)), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // Mode and colour are put back so that an override which calls this one can go on drawing with
    // its own settings.
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
}

// Leaving the record untouched keeps the height that sizeHint put into it.
void CComboBox::MeasureItem(MEASUREITEMSTRUCT*) {}
