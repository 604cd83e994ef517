/*
 * Implements a multi-column list control on top of a Qt tree view. ListModel holds rows and
 * columns, ListView hands paint and mouse events to CListCtrl::Impl, and Impl computes the
 * geometry and paints each row into a picture through a CDC. Notices go through Notify to the
 * parent as WM_NOTIFY, and the answers steer custom drawing and label editing. Before Create there
 * is no view or model, and item and column calls answer with a neutral value. The owner may change
 * the list while it handles a notice, so drawing and label editing check the item again
 * afterwards.
 */
#include "CListCtrl.h"

#include "CDC.h"
#include "CEdit.h"
#include "CImageList.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

constexpr int kDefaultColumnWidth = 100;
constexpr int kDefaultImageSize = 16;
constexpr int kDragDistance = 4;  // pixels the mouse moves with the button held before a drag begins
constexpr int kTextMargin = 2;    // between a cell's edge (or its image) and its text
constexpr int kLabelTail = 6;     // room an automatic width leaves after the text
constexpr UINT kEditId = 1;

// One row of the list. The two vectors must stay as long as the model's column list, because
// drawing and measuring index them by column without a check; CListCtrl::InsertItem sizes them and
// ListModel::InsertColumn lengthens them.
struct ListItem {
    std::vector<CString> texts;  // one per column
    // Outside column 0 a negative index means that the cell has no image.
    std::vector<int> images;     // one per column; column 0's is the item's image
    int indent = 0;
    UINT stateImage = 0;  // the state image number in bits 12-15
    DWORD_PTR data = 0;
};

struct ListColumn {
    CString heading;
    int format = LVCFMT_LEFT;
};

// The rows and columns the view shows; the list draws them itself, so the model only counts.
class ListModel : public QAbstractTableModel {
public:
    // A valid parent would be a row, and rows have no children; this keeps the tree view flat.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(items.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const ListItem& item = items[std::size_t(index.row())];
        return QString::fromUtf8(item.texts[std::size_t(index.column())].c_str());
    }
    // The change has to sit between the begin and end calls, so that the view and the selection
    // model shift their own indices with it. The row must lie between 0 and the number of items.
    void InsertItem(int row, ListItem item)
    {
        beginInsertRows({}, row, row);
        items.insert(items.begin() + row, std::move(item));
        endInsertRows();
    }
    void RemoveItem(int row)
    {
        beginRemoveRows({}, row, row);
        items.erase(items.begin() + row);
        endRemoveRows();
    }
    void Clear()
    {
        // A reset also makes the view drop its selection and current row, so no row-by-row notices
        // are needed.
        beginResetModel();
        items.clear();
        endResetModel();
    }
    void InsertColumn(int column, ListColumn info)
    {
        beginInsertColumns({}, column, column);
        columns.insert(columns.begin() + column, std::move(info));
        // Each existing row gets an empty cell before the view hears that the insertion is over,
        // so a repaint cannot index past a row's vectors. A new column 0 takes image 0, and the
        // former first column keeps its image as column 1.
        for (ListItem& item : items) {
            item.texts.insert(item.texts.begin() + column, CString());
            item.images.insert(item.images.begin() + column, column == 0 ? 0 : -1);
        }
        endInsertColumns();
    }

    std::vector<ListItem> items;
    std::vector<ListColumn> columns;
};

// Every row is as high as the list's rows are.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(QObject* parent, const CListCtrl* list) : QStyledItemDelegate(parent), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Only the height counts here; the column widths come from the header.
        return QSize(0, m_list->GetRowHeight());
    }

private:
    const CListCtrl* m_list;
};

QColor ListQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// The view: Qt's tree view as a flat list whose rows the list paints itself, with the classic
// list's default processing of the mouse.
class ListView : public QTreeView {
public:
    ListView(QWidget* parent, CListCtrl::Impl* impl) : QTreeView(parent), m_impl(impl) {}
    // Called when the list object goes away before its widget. The event handlers test m_impl and
    // fall back to Qt's own processing once it is null.
    void Forget() { m_impl = nullptr; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Left empty so that Qt draws no tree lines or expand marks beside the rows.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override
    {
        QTreeView::focusInEvent(e);
        // The selection colours and the focus rectangle depend on the focus, so the visible rows
        // are painted again when it comes or goes.
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QTreeView::focusOutEvent(e);
        viewport()->update();
    }

private:
    CListCtrl::Impl* m_impl;
};

// The state and helpers behind CListCtrl. The geometry and drawing helpers work in viewport
// coordinates and index the model unchecked, so callers test the item with Valid first.
struct CListCtrl::Impl {
    explicit Impl(CListCtrl* list) : owner(list) {}

    CListCtrl* owner;
    // Both go with the window.
    QPointer<ListView> view;
    QPointer<ListModel> model;
    QObject timerContext;  // the deferred work of this object dies with it
    DWORD style = 0;
    // The image lists are borrowed: SetImageList only swaps the pointers and nothing here deletes
    // them, so they must live as long as they are set.
    CImageList* smallImages = nullptr;
    CImageList* stateImages = nullptr;
    // The press of the left button the default processing follows.
    bool pressed = false;
    // Set once a press has turned into a drag. It limits a press to one LVN_BEGINDRAG and keeps
    // the release from sending NM_CLICK.
    bool dragBegun = false;
    QPoint pressPoint;
    int pressItem = -1;
    int pressColumn = 0;
    // The owner's answer to the prepaint notice of the current paint event. BeginPaint stores it
    // and DrawRow reads it for each row.
    LRESULT prepaintAnswer = CDRF_DODEFAULT;
    QImage rowPicture;  // reused from row to row
    // The open label edit, and the last one ended (kept until its own events are over).
    std::unique_ptr<CEdit> edit;
    std::unique_ptr<CEdit> retiredEdit;
    // The row under the open edit, -1 when there is none.
    int editItem = -1;
    // Set while EndEditLabel runs. Moving the focus or hiding the edit can call EndEditLabel again
    // through LabelEdit::OnKillFocus, and this flag stops the inner call.
    bool ending = false;

    // Also false before Create and after the window is gone, because the model pointer is null
    // then.
    bool Valid(int item) const { return model && item >= 0 && item < int(model->items.size()); }
    int Columns() const { return model ? int(model->columns.size()) : 0; }
    SIZE SmallSize() const
    {
        return smallImages ? smallImages->GetImageSize() : SIZE{0, 0};
    }
    SIZE StateSize() const
    {
        return stateImages ? stateImages->GetImageSize() : SIZE{0, 0};
    }
    // An indentation step: the small images' width.
    int IndentStep() const { return smallImages ? int(SmallSize().cx) : kDefaultImageSize; }
    int RowTop(int item) const
    {
        // The scroll bar counts rows, not pixels. With row 5 at the top and rows 18 high, item 7
        // starts at (7 - 5) * 18 = 36; rows scrolled off above get negative values.
        return (item - view->verticalScrollBar()->value()) * owner->GetRowHeight();
    }
    CRect CellRect(int item, int column) const
    {
        const int top = RowTop(item);
        // The header's viewport position already includes the horizontal scrolling.
        const int left = view->header()->sectionViewportPosition(column);
        return CRect(left, top, left + view->header()->sectionSize(column), top + owner->GetRowHeight());
    }
    // Column 0's parts: the left edges of the state image, the item image and the label.
    struct Parts {
        int state, icon, label;
    };
    Parts PartsOf(int item) const
    {
        const CRect cell = CellRect(item, 0);
        Parts parts;
        // With the cell at 0, an indent of 2 and both image lists 16 wide, the state image starts
        // at 32, the item image at 48 and the label at 64. A missing image list counts as 0 wide,
        // so its part is empty.
        parts.state = cell.left + model->items[std::size_t(item)].indent * IndentStep();
        parts.icon = parts.state + int(StateSize().cx);
        parts.label = parts.icon + int(SmallSize().cx);
        return parts;
    }
    int TextWidth(const CString& text) const
    {
        return view->fontMetrics().horizontalAdvance(QString::fromUtf8(text.c_str()));
    }
    // The width a column needs to show an item whole.
    int NeededWidth(int item, int column) const
    {
        const ListItem& it = model->items[std::size_t(item)];
        const int text = TextWidth(it.texts[std::size_t(column)]);
        if (column == 0) {
            // An indent of 1, small images 16 wide, no state images and a text of 50 need 16 + 0 +
            // 16 + 2 + 50 + 6 = 90 pixels.
            return it.indent * IndentStep() + int(StateSize().cx) + int(SmallSize().cx) + kTextMargin + text + kLabelTail;
        }
        // Other columns make room for an image only under the same conditions that make
        // DrawDefaultCell draw one. With a 16 wide image and a text of 50 that is 16 + 4 + 50 =
        // 70.
        const bool image = (owner->m_dwExStyle & LVS_EX_SUBITEMIMAGES) && smallImages && it.images[std::size_t(column)] >= 0;
        return (image ? int(SmallSize().cx) : 0) + 2 * kTextMargin + text;
    }

    LRESULT Send(NMHDR* header, UINT code) { return owner->Notify(header, code); }
    LRESULT SendCustomDraw(NMLVCUSTOMDRAW& record) { return Send(&record.nmcd.hdr, NM_CUSTOMDRAW); }
    void BeginPaint();
    void PaintRow(QPainter* painter, int item);
    void DrawRow(CDC& dc, int item, bool notify);
    void DrawDefaultCell(CDC& dc, int item, int column, const NMLVCUSTOMDRAW& record);
    void SendItemNotice(UINT code, int item, int column, QPoint point);
    void RetireEdit();
};

// ---- The view ----

void ListView::paintEvent(QPaintEvent* e)
{
    // This has to come before the base call, which paints the rows through drawRow; they need the
    // owner's answer to the prepaint notice.
    if (m_impl)
        m_impl->BeginPaint();
    QTreeView::paintEvent(e);
}

void ListView::drawRow(QPainter* painter, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The base drawRow is not called, so Qt's delegate and style paint nothing of the row.
    if (m_impl)
        m_impl->PaintRow(painter, index.row());
}

void ListView::mousePressEvent(QMouseEvent* e)
{
    if (m_impl && e->button() == Qt::LeftButton) {
        CListCtrl::Impl& impl = *m_impl;
        impl.pressed = true;
        impl.dragBegun = false;
        impl.pressPoint = e->position().toPoint();
        LVHITTESTINFO hit;
        hit.pt = POINT{impl.pressPoint.x(), impl.pressPoint.y()};
        // A press on empty space gives -1. Such a press cannot begin a drag, but its release still
        // sends NM_CLICK with item -1.
        impl.pressItem = impl.owner->SubItemHitTest(&hit);
        impl.pressColumn = impl.pressItem >= 0 ? hit.iSubItem : 0;
    }
    QTreeView::mousePressEvent(e);
}

void ListView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_impl) {
        QTreeView::mouseMoveEvent(e);
        return;
    }
    CListCtrl::Impl& impl = *m_impl;
    const QPoint p = e->position().toPoint();
    if (impl.pressed && (e->buttons() & Qt::LeftButton)) {
        // The button is held: only a drag can begin; the selection stays where the press put it.
        const QPoint moved = p - impl.pressPoint;
        // The mouse has to move more than kDragDistance in one direction: 4 pixels do nothing, 5
        // begin the drag.
        if (!impl.dragBegun && impl.pressItem >= 0 &&
            (std::abs(moved.x()) > kDragDistance || std::abs(moved.y()) > kDragDistance)) {
            // Set before the notice goes out, so that mouse moves handled while the owner answers
            // it do not begin a second drag.
            impl.dragBegun = true;
            NMLISTVIEW notice;
            notice.iItem = impl.pressItem;
            notice.iSubItem = impl.pressColumn;
            // The owner gets the point of the press, not the present one, so it can work out where
            // in the item the mouse took hold.
            notice.ptAction = POINT{impl.pressPoint.x(), impl.pressPoint.y()};
            notice.lParam = LPARAM(impl.owner->GetItemData(impl.pressItem));
            impl.Send(&notice.hdr, LVN_BEGINDRAG);
        }
        return;
    }
    // Off the items HitTest answers -1, which clears the hot item.
    if (impl.owner->GetExtendedStyle() & LVS_EX_ONECLICKACTIVATE)
        impl.owner->SetHotItem(impl.owner->HitTest(CPoint(p.x(), p.y())));
    QTreeView::mouseMoveEvent(e);
}

void ListView::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeView::mouseReleaseEvent(e);
    // A release counts only if a press was recorded before it.
    if (!m_impl || e->button() != Qt::LeftButton || !m_impl->pressed)
        return;
    CListCtrl::Impl& impl = *m_impl;
    impl.pressed = false;
    // The click is reported for the item and point of the press, even if the mouse moved a few
    // pixels since.
    if (!impl.dragBegun)
        impl.SendItemNotice(NM_CLICK, impl.pressItem, impl.pressColumn, impl.pressPoint);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeView::mouseDoubleClickEvent(e);
    if (!m_impl || e->button() != Qt::LeftButton)
        return;
    LVHITTESTINFO hit;
    hit.pt = POINT{e->position().toPoint().x(), e->position().toPoint().y()};
    // The double-click is tested at its own position instead of reusing the stored press.
    const int item = m_impl->owner->SubItemHitTest(&hit);
    m_impl->SendItemNotice(NM_DBLCLK, item, item >= 0 ? hit.iSubItem : 0, e->position().toPoint());
}

bool ListView::viewportEvent(QEvent* e)
{
    // The hot item follows the resting mouse, not one that left while a drag holds the capture.
    if (m_impl && e->type() == QEvent::Leave && CWnd::GetCapture() != m_impl->owner &&
        (m_impl->owner->GetExtendedStyle() & LVS_EX_ONECLICKACTIVATE))
        m_impl->owner->SetHotItem(-1);
    return QTreeView::viewportEvent(e);
}

// ---- Painting ----

void CListCtrl::Impl::BeginPaint()
{
    // Asks the owner once per paint event, with the whole client area, whether it wants notices
    // for the rows.
    NMLVCUSTOMDRAW record;
    record.nmcd.dwDrawStage = CDDS_PREPAINT;
    owner->GetClientRect(&record.nmcd.rc);
    prepaintAnswer = SendCustomDraw(record);
}

void CListCtrl::Impl::PaintRow(QPainter* painter, int item)
{
    if (!Valid(item))
        return;
    const int width = view->viewport()->width();
    const int height = owner->GetRowHeight();
    if (width <= 0)
        return;
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The picture is made in device pixels: a row of 200 x 18 at a ratio of 1.5 becomes 300 x 27,
    // so text and images stay sharp.
    const QSize pixels = (QSizeF(width, height) * ratio).toSize();
    if (rowPicture.size() != pixels || rowPicture.devicePixelRatio() != ratio) {
        rowPicture = QImage(pixels, QImage::Format_RGB32);
        rowPicture.setDevicePixelRatio(ratio);
    }
    // The picture still holds the row painted before, so all of it is cleared first. This also
    // covers the space to the right of the last column.
    rowPicture.fill(ListQColor(GetSysColor(COLOR_WINDOW)));
    const int top = RowTop(item);
    {
        CDC dc;
        dc.AttachDevice(&rowPicture);
        dc.SetViewportOrg(0, -top);  // the owner draws in client coordinates
        CFont* font = owner->GetFont();
        CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
        DrawRow(dc, item, true);
        if (oldFont)
            dc.SelectObject(oldFont);
        dc.ReleaseDevice();
    }
    painter->drawImage(QPoint(0, top), rowPicture);
}

void CListCtrl::Impl::DrawRow(CDC& dc, int item, bool notify)
{
    const ListItem& it = model->items[std::size_t(item)];
    NMLVCUSTOMDRAW record;
    record.nmcd.pDC = &dc;
    record.nmcd.dwItemSpec = DWORD_PTR(item);
    record.nmcd.lItemlParam = LPARAM(it.data);
    owner->GetItemRect(item, &record.nmcd.rc, LVIR_BOUNDS);
    if (view->selectionModel()->isRowSelected(item, {}))
        record.nmcd.uItemState |= CDIS_SELECTED;
    if (view->currentIndex().row() == item && view->hasFocus())
        record.nmcd.uItemState |= CDIS_FOCUS;
    if (owner->m_nHotItem == item)
        record.nmcd.uItemState |= CDIS_HOT;
    // The default colours go into the record before the notice, so the owner can replace them. The
    // cells start from whatever it leaves there.
    record.clrText = GetSysColor(COLOR_WINDOWTEXT);
    record.clrTextBk = GetSysColor(COLOR_WINDOW);
    LRESULT answer = CDRF_DODEFAULT;
    // Row notices are sent only if the owner asked for them in its prepaint answer.
    if (notify && (prepaintAnswer & CDRF_NOTIFYITEMDRAW)) {
        record.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        answer = SendCustomDraw(record);
        if (!Valid(item))
            return;  // the owner changed the list while drawing
    }
    if (answer & CDRF_SKIPDEFAULT)
        return;
    for (int visual = 0; visual < Columns(); ++visual) {
        // The cells are drawn in the order in which the header shows them, which can differ from
        // the column numbers.
        const int column = view->header()->logicalIndex(visual);
        // Each cell starts from a fresh copy of the row's record, so colours the owner sets for
        // one cell do not spill into the next.
        NMLVCUSTOMDRAW cell = record;
        cell.iSubItem = column;
        if (answer & CDRF_NOTIFYSUBITEMDRAW) {
            cell.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
            cell.nmcd.rc = CellRect(item, column);
            const LRESULT cellAnswer = SendCustomDraw(cell);
            // The owner may have deleted the row during the cell's notice; nothing more can be
            // read from it then.
            if (!Valid(item))
                return;
            // Skips this cell alone; the other columns are still drawn.
            if (cellAnswer & CDRF_SKIPDEFAULT)
                continue;
        }
        DrawDefaultCell(dc, item, column, cell);
        // The flag is read from the cell's record, so an owner that clears CDIS_FOCUS there gets
        // no focus rectangle.
        if (column == 0 && (cell.nmcd.uItemState & CDIS_FOCUS)) {
            CRect focus = CellRect(item, 0);
            focus.left = PartsOf(item).label;
            if (owner->m_dwExStyle & LVS_EX_FULLROWSELECT)
                focus.right = record.nmcd.rc.right;
            dc.DrawFocusRect(&focus);
        }
    }
}

// Draws one cell: background, images, then text. The colours come from the record, which the owner
// may have changed, but a visible selection overrides them.
void CListCtrl::Impl::DrawDefaultCell(CDC& dc, int item, int column, const NMLVCUSTOMDRAW& record)
{
    const ListItem& it = model->items[std::size_t(item)];
    const CRect cell = CellRect(item, column);
    COLORREF text = record.clrText;
    COLORREF back = record.clrTextBk;
    const bool fullRow = owner->m_dwExStyle & LVS_EX_FULLROWSELECT;
    // Without full-row selection only column 0 shows the selection. It is highlighted while the
    // view has the focus, drawn in the button-face colour without it if the style has
    // LVS_SHOWSELALWAYS, and otherwise not marked at all.
    if ((record.nmcd.uItemState & CDIS_SELECTED) && (column == 0 || fullRow)) {
        if (view->hasFocus()) {
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
            back = GetSysColor(COLOR_HIGHLIGHT);
        } else if (style & LVS_SHOWSELALWAYS) {
            text = GetSysColor(COLOR_WINDOWTEXT);
            back = GetSysColor(COLOR_BTNFACE);
        }
    } else if (column == 0 && (record.nmcd.uItemState & CDIS_HOT)) {
        // The hot colour applies only to the first column of an item that is not selected, because
        // the selection is tested first.
        text = kHotTrackColour;
    }
    CRect label = cell;
    if (column == 0) {
        // The whole cell first gets the plain background, so the indentation and the images stay
        // outside the highlight; only the label is filled with it further down.
        dc.FillSolidRect(&cell, record.clrTextBk);
        const Parts parts = PartsOf(item);
        // Bits 12-15 hold a number that counts from 1: 0x2000 gives 2, which draws image 1 of the
        // state list. 0 means no state image.
        const int stateIndex = int((it.stateImage & LVIS_STATEIMAGEMASK) >> 12);
        if (stateImages && stateIndex > 0)
            stateImages->Draw(&dc, stateIndex - 1, POINT{parts.state, cell.top + (cell.Height() - int(StateSize().cy)) / 2}, ILD_TRANSPARENT);
        if (smallImages)
            smallImages->Draw(&dc, it.images[0], POINT{parts.icon, cell.top + (cell.Height() - int(SmallSize().cy)) / 2}, ILD_TRANSPARENT);
        label.left = parts.label;
    } else if ((owner->m_dwExStyle & LVS_EX_SUBITEMIMAGES) && smallImages && it.images[std::size_t(column)] >= 0) {
        // Here the selection colour runs under the image too, unlike in column 0.
        dc.FillSolidRect(&cell, back);
        smallImages->Draw(&dc, it.images[std::size_t(column)], POINT{cell.left, cell.top + (cell.Height() - int(SmallSize().cy)) / 2}, ILD_TRANSPARENT);
        label.left += int(SmallSize().cx);
    }
    // Filled before the test for an empty text, so that empty cells get their background as well.
    dc.FillSolidRect(&label, back);
    const CString& content = it.texts[std::size_t(column)];
    if (content.IsEmpty())
        return;
    CRect place = label;
    place.DeflateRect(kTextMargin, 0);
    // The format can carry other bits besides the alignment; they are masked out before the
    // comparison.
    const int format = model->columns[std::size_t(column)].format & LVCFMT_JUSTIFYMASK;
    const UINT align = format == LVCFMT_CENTER ? DT_CENTER : format == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text);
    // DT_NOPREFIX keeps an ampersand in the text as it is, and a text too long for the cell ends
    // in an ellipsis.
    dc.DrawText(content, &place, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CListCtrl::Impl::SendItemNotice(UINT code, int item, int column, QPoint point)
{
    NMITEMACTIVATE notice;
    notice.iItem = item;
    notice.iSubItem = column;
    notice.ptAction = POINT{point.x(), point.y()};
    // A click on empty space has item -1 and carries 0 as its data.
    notice.lParam = Valid(item) ? LPARAM(model->items[std::size_t(item)].data) : 0;
    owner->Notify(&notice.hdr, code);
}

void CListCtrl::Impl::RetireEdit()
{
    if (!edit)
        return;
    // Hiding the edit can take the focus from it and call EndEditLabel again; the ending flag is
    // still set at this point and stops that call.
    edit->ShowWindow(SW_HIDE);
    retiredEdit = std::move(edit);
    editItem = -1;
    // Deleted once the events that ended it are over.
    QTimer::singleShot(0, &timerContext, [this] { retiredEdit.reset(); });
}

// ---- The list ----

namespace {

// The edit over a label: Enter keeps its text, Esc drops it, leaving it keeps it.
class LabelEdit : public CEdit {
public:
    explicit LabelEdit(CListCtrl* list) : m_list(list) {}

protected:
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override
    {
        if (vk == VK_RETURN || vk == VK_ESCAPE) {
            // The edit is only retired by this call, not deleted, so this object still exists when
            // the key handler returns.
            m_list->EndEditLabel(vk == VK_RETURN);
            return;
        }
        CEdit::OnKeyDown(vk, repeat, flags);
    }
    void OnKillFocus(CWnd* next) override
    {
        CEdit::OnKillFocus(next);
        // After Enter or Esc the edit is already ending or gone, and this call does nothing.
        m_list->EndEditLabel(TRUE);
    }

private:
    CListCtrl* m_list;
};

}  // namespace

CListCtrl::CListCtrl() : m_impl(std::make_unique<Impl>(this)) {}

CListCtrl::~CListCtrl()
{
    // The widget may outlive this object, so it has to drop its pointer to the Impl before that is
    // destroyed.
    if (m_impl->view)
        m_impl->view->Forget();
    // The edits hold a pointer back to this list, so they are destroyed while its members still
    // exist. reset() clears the pointer before it deletes, so a call to EndEditLabel meanwhile
    // finds no edit.
    m_impl->edit.reset();
    m_impl->retiredEdit.reset();
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* view = new ListView(parent ? parent->GetWidget() : nullptr, m_impl.get());
    auto* model = new ListModel;
    // The model belongs to the view and dies with it, as the delegate does through its parent.
    model->setParent(view);
    view->setModel(model);
    view->setItemDelegate(new RowDelegate(view, this));
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setIndentation(0);
    // All rows share one height, which RowTop and SubItemHitTest rely on when they multiply and
    // divide by GetRowHeight.
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    // Qt's own cell editors stay off; labels are edited through EditLabel.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(style & LVS_SINGLESEL ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    // Scrolling by item makes the scroll bar's value the index of the top row. RowTop,
    // SubItemHitTest, GetTopIndex and Scroll all depend on this.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, Qt reports no moves while no button is held, and the hot item could not
    // follow the mouse.
    view->setMouseTracking(true);
    view->header()->setStretchLastSection(false);
    // Lets a column be narrowed down to width 0.
    view->header()->setMinimumSectionSize(0);
    view->header()->setSectionResizeMode(QHeaderView::Interactive);
    view->header()->setVisible(!(style & LVS_NOCOLUMNHEADER));
    view->setFrameShape(style & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
    view->setFrameShadow(QFrame::Sunken);
    // An empty rectangle leaves the widget's geometry as it is.
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        view->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_impl->view = view;
    m_impl->model = model;
    m_impl->style = style;
    m_strClassName = "SysListView32";
    // The edit stands at a fixed place in the viewport, so scrolling would move its label away
    // from under it. The edit is closed with its text instead.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, [this] { EndEditLabel(TRUE); });
    if (!AttachWidget(view, parent, id, style))
        return FALSE;
    // The viewport is the client area, so client coordinates start below the column header, as the
    // item rectangles do.
    SetClientWidget(view->viewport());
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
    const DWORD old = m_dwExStyle;
    // Replaces the whole set of extended styles; to change one bit, a caller combines it with the
    // current value first.
    m_dwExStyle = exStyle;
    if (m_impl->view)
        m_impl->view->viewport()->update();
    return old;
}

LRESULT CListCtrl::Notify(NMHDR* header, UINT code)
{
    header->hwndFrom = m_hWnd;
    header->idFrom = UINT_PTR(GetDlgCtrlID());
    header->code = code;
    CWnd* parent = GetParent();
    // The record is used only during this synchronous call, so callers can keep it on the stack.
    // Without a parent the answer is 0, which means default drawing and lets a label edit begin.
    return parent ? parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(header)) : 0;
}

int CListCtrl::GetRowHeight() const
{
    int image = kDefaultImageSize;
    if (m_impl->smallImages)
        image = std::max(image, int(m_impl->SmallSize().cy));
    if (m_impl->stateImages)
        image = std::max(image, int(m_impl->StateSize().cy));
    const int text = m_impl->view ? m_impl->view->fontMetrics().height() : 0;
    // Images 16 high with a font 15 high give rows of 18; images 32 high give 34. At least 16
    // pixels are kept for an image even without an image list.
    return std::max(image, text) + 2;
}

int CListCtrl::GetStringWidth(const CString& text) const { return m_impl->view ? m_impl->TextWidth(text) : 0; }

// ---- Columns ----

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width)
{
    if (!m_impl->model)
        return -1;
    // Positions outside the range are moved to its ends: 99 in a list of three columns appends as
    // column 3. The returned number is the one really used.
    column = std::clamp(column, 0, m_impl->Columns());
    m_impl->model->InsertColumn(column, ListColumn{CString(heading ? heading : ""), format});
    // A negative width stands for the default of 100 pixels, while 0 is taken as given.
    m_impl->view->header()->resizeSection(column, width < 0 ? kDefaultColumnWidth : width);
    return column;
}

int CListCtrl::GetColumnCount() const { return m_impl->model ? m_impl->Columns() : 0; }

int CListCtrl::GetColumnFormat(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return LVCFMT_LEFT;
    return m_impl->model->columns[std::size_t(column)].format;
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    // The column becomes as wide as its widest item: needs of 90, 70 and 120 give 120. The heading
    // is not measured, and an empty list gives 0.
    if (width == LVSCW_AUTOSIZE) {
        width = 0;
        for (int item = 0; item < GetItemCount(); ++item)
            width = std::max(width, m_impl->NeededWidth(item, column));
    }
    // Other negative widths end up as 0.
    m_impl->view->header()->resizeSection(column, std::max(width, 0));
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return m_impl->view->header()->sectionSize(column);
}

// ---- Image lists ----

CImageList* CListCtrl::SetImageList(CImageList* list, int kind)
{
    // Each kind other than LVSIL_STATE uses the slot of the small images.
    CImageList*& slot = kind == LVSIL_STATE ? m_impl->stateImages : m_impl->smallImages;
    CImageList* old = slot;
    slot = list;
    if (m_impl->view)
        m_impl->view->doItemsLayout();  // the rows take the images' height
    // The former list goes back to the caller and is not deleted here.
    return old;
}

CImageList* CListCtrl::GetImageList(int kind) const
{
    return kind == LVSIL_STATE ? m_impl->stateImages : m_impl->smallImages;
}

// ---- Items ----

int CListCtrl::GetItemCount() const { return m_impl->model ? int(m_impl->model->items.size()) : 0; }

int CListCtrl::InsertItem(const LVITEM* item)
{
    if (!m_impl->model || !item)
        return -1;
    ListItem row;
    row.texts.resize(std::size_t(m_impl->Columns()));
    // The other columns start without an image, while column 0 starts with image 0 unless the
    // caller names one.
    row.images.assign(std::size_t(m_impl->Columns()), -1);
    if (!row.images.empty())
        row.images[0] = 0;
    // An index past the end appends and a negative one inserts at the front; the result tells
    // where the row went.
    const int index = std::clamp(item->iItem, 0, GetItemCount());
    m_impl->model->InsertItem(index, std::move(row));
    // The row is inserted empty and then filled by SetItem, from a copy that carries the real
    // index and column 0.
    LVITEM fields = *item;
    fields.iItem = index;
    fields.iSubItem = 0;
    SetItem(&fields);
    return index;
}

int CListCtrl::InsertItem(int index, const char* text, int image)
{
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = text;
    item.iImage = image;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItem(const LVITEM* item)
{
    if (!item || !m_impl->Valid(item->iItem) || item->iSubItem < 0 || item->iSubItem >= GetColumnCount())
        return FALSE;
    ListItem& row = m_impl->model->items[std::size_t(item->iItem)];
    const auto column = std::size_t(item->iSubItem);
    // A null text clears the cell.
    if (item->mask & LVIF_TEXT)
        row.texts[column] = item->pszText ? item->pszText : "";
    if (item->mask & LVIF_IMAGE)
        row.images[column] = item->iImage;
    // The data and the indentation belong to the whole row, so they are taken only with column 0.
    if (item->iSubItem == 0) {
        if (item->mask & LVIF_PARAM)
            row.data = DWORD_PTR(item->lParam);
        if (item->mask & LVIF_INDENT)
            row.indent = std::max(item->iIndent, 0);
    }
    // Selection and focus live in Qt's selection model, so the state goes through SetItemState
    // instead of into the row.
    if (item->mask & LVIF_STATE)
        SetItemState(item->iItem, item->state, item->stateMask);
    RedrawItems(item->iItem, item->iItem);
    return TRUE;
}

BOOL CListCtrl::GetItem(LVITEM* item) const
{
    if (!item || !m_impl->Valid(item->iItem) || item->iSubItem < 0 || item->iSubItem >= GetColumnCount())
        return FALSE;
    const ListItem& row = m_impl->model->items[std::size_t(item->iItem)];
    if (item->mask & LVIF_IMAGE)
        item->iImage = row.images[std::size_t(item->iSubItem)];
    // The data and the indentation are the row's, whichever column was asked for.
    if (item->mask & LVIF_PARAM)
        item->lParam = LPARAM(row.data);
    if (item->mask & LVIF_INDENT)
        item->iIndent = row.indent;
    if (item->mask & LVIF_STATE)
        item->state = GetItemState(item->iItem, item->stateMask);
    return TRUE;
}

BOOL CListCtrl::SetItemText(int item, int column, const char* text)
{
    LVITEM fields;
    fields.mask = LVIF_TEXT;
    fields.iItem = item;
    fields.iSubItem = column;
    fields.pszText = text;
    return SetItem(&fields);
}

CString CListCtrl::GetItemText(int item, int column) const
{
    if (!m_impl->Valid(item) || column < 0 || column >= GetColumnCount())
        return CString();
    return m_impl->model->items[std::size_t(item)].texts[std::size_t(column)];
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    if (!m_impl->Valid(item))
        return FALSE;
    // Only the bits named in mask change. The selection and the focus are kept by the selection
    // model, the state image number by the row itself.
    QItemSelectionModel* selection = m_impl->view->selectionModel();
    const QModelIndex index = m_impl->model->index(item, 0);
    if (mask & LVIS_SELECTED) {
        // A single-selection list keeps one selected item.
        const bool single = m_impl->style & LVS_SINGLESEL;
        const QItemSelectionModel::SelectionFlags how = !(state & LVIS_SELECTED) ? QItemSelectionModel::Deselect
                                                        : single ? QItemSelectionModel::ClearAndSelect
                                                                 : QItemSelectionModel::Select;
        selection->select(index, how | QItemSelectionModel::Rows);
    }
    // NoUpdate moves the focus without touching the selection. Taking the focus away has an effect
    // only if this item has it.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else if ((mask & LVIS_FOCUSED) && selection->currentIndex().row() == item)
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    if (mask & LVIS_STATEIMAGEMASK) {
        UINT& bits = m_impl->model->items[std::size_t(item)].stateImage;
        // State 0x2000 under a mask of 0xF000 turns number 1 into number 2.
        bits = (bits & ~LVIS_STATEIMAGEMASK) | (state & LVIS_STATEIMAGEMASK);
    }
    RedrawItems(item, item);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    if (!m_impl->Valid(item))
        return 0;
    // Puts the state together from three places: the row's image bits, the selection, and the
    // current row as the focus. The mask is applied last.
    UINT state = m_impl->model->items[std::size_t(item)].stateImage;
    if (m_impl->view->selectionModel()->isRowSelected(item, {}))
        state |= LVIS_SELECTED;
    if (m_impl->view->selectionModel()->currentIndex().row() == item)
        state |= LVIS_FOCUSED;
    return state & mask;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    if (!m_impl->Valid(item))
        return FALSE;
    m_impl->model->items[std::size_t(item)].data = data;
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    return m_impl->Valid(item) ? m_impl->model->items[std::size_t(item)].data : 0;
}

BOOL CListCtrl::DeleteItem(int item)
{
    if (!m_impl->Valid(item))
        return FALSE;
    // The edit is ended while the row still exists, because the closing notice carries the row's
    // data. FALSE drops the typed text.
    if (m_impl->editItem == item)
        EndEditLabel(FALSE);
    m_impl->model->RemoveItem(item);
    // The hot index follows its row: with row 5 hot, deleting row 3 makes it 4, and deleting row 5
    // itself leaves none.
    if (m_nHotItem == item)
        m_nHotItem = -1;
    else if (m_nHotItem > item)
        --m_nHotItem;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    if (!m_impl->model)
        return FALSE;
    EndEditLabel(FALSE);
    m_impl->model->Clear();
    // A button still held can then no longer begin a drag on a row that is gone.
    m_impl->pressItem = -1;
    m_nHotItem = -1;
    return TRUE;
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    // The search starts after start, so -1 begins at the first row. With rows 1 and 4 selected, a
    // start of 2 finds 4.
    for (int item = std::max(start + 1, 0); item < GetItemCount(); ++item) {
        const UINT wanted = (flags & LVNI_SELECTED ? UINT(LVIS_SELECTED) : 0u) | (flags & LVNI_FOCUSED ? UINT(LVIS_FOCUSED) : 0u);
        // With both flags an item must be selected and focused. Without either flag wanted is 0,
        // and the next row matches whatever its state.
        if (GetItemState(item, wanted) == wanted)
            return item;
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    return m_impl->view ? UINT(m_impl->view->selectionModel()->selectedRows().size()) : 0;
}

// ---- Geometry ----

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT part) const
{
    if (!m_impl->Valid(item) || !rect || GetColumnCount() == 0)
        return FALSE;
    const CRect first = m_impl->CellRect(item, 0);
    const Impl::Parts parts = m_impl->PartsOf(item);
    switch (part) {
    // The rectangle is empty if there are no small images.
    case LVIR_ICON:
        *rect = CRect(parts.icon, first.top, parts.label, first.bottom);
        return TRUE;
    // In a column too narrow to reach the label the right edge stays at the left one, so the width
    // does not become negative.
    case LVIR_LABEL:
        *rect = CRect(parts.label, first.top, std::max(parts.label, int(first.right)), first.bottom);
        return TRUE;
    default: {
        // The columns may be shown in a different order, so the bounds are the union of all cells
        // and not just first to last.
        CRect bounds = first;
        for (int column = 1; column < GetColumnCount(); ++column) {
            const CRect cell = m_impl->CellRect(item, column);
            bounds.left = std::min(bounds.left, cell.left);
            bounds.right = std::max(bounds.right, cell.right);
        }
        *rect = bounds;
        return TRUE;
    }
    }
}

BOOL CListCtrl::GetSubItemRect(int item, int column, UINT part, RECT* rect) const
{
    if (!m_impl->Valid(item) || !rect || column < 0 || column >= GetColumnCount())
        return FALSE;
    // For column 0, LVIR_BOUNDS means its own cell here, whereas GetItemRect answers with the
    // whole row.
    if (column == 0 && part != LVIR_BOUNDS)
        return GetItemRect(item, rect, part);
    *rect = m_impl->CellRect(item, column);
    return TRUE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    LVHITTESTINFO info;
    info.pt = point;
    const int item = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const
{
    const int item = SubItemHitTest(info);
    // The column is dropped: a hit counts for the item as a whole.
    info->iSubItem = 0;
    return item;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const
{
    // The answer is set to a miss first, so each early return leaves the record consistent.
    info->flags = LVHT_NOWHERE;
    info->iItem = -1;
    info->iSubItem = 0;
    if (!m_impl->view || info->pt.y < 0 || info->pt.y >= m_impl->view->viewport()->height())
        return -1;
    // The reverse of RowTop: with row 5 at the top and rows 18 high, y = 40 gives 5 + 40 / 18 = 7.
    const int item = m_impl->view->verticalScrollBar()->value() + info->pt.y / GetRowHeight();
    // The header answers -1 to the right of the last column, which counts as a miss.
    const int column = m_impl->view->header()->logicalIndexAt(info->pt.x);
    if (!m_impl->Valid(item) || column < 0)
        return -1;
    UINT where = 0;
    if (column == 0) {
        // From left to right: the indentation is a miss, then come the state image, the item image
        // and the label, which takes the rest of the cell.
        const Impl::Parts parts = m_impl->PartsOf(item);
        where = info->pt.x < parts.state ? 0u
                : info->pt.x < parts.icon ? UINT(LVHT_ONITEMSTATEICON)
                : info->pt.x < parts.label ? UINT(LVHT_ONITEMICON)
                                           : UINT(LVHT_ONITEMLABEL);
    } else if (m_dwExStyle & LVS_EX_FULLROWSELECT) {
        where = LVHT_ONITEMLABEL;
    }
    if (!where)
        return -1;
    info->flags = where;
    info->iItem = item;
    info->iSubItem = column;
    return item;
}

int CListCtrl::GetTopIndex() const { return m_impl->view ? m_impl->view->verticalScrollBar()->value() : 0; }

int CListCtrl::GetCountPerPage() const
{
    // Counts whole rows only: a viewport 100 high with rows of 18 gives 5.
    return m_impl->view ? m_impl->view->viewport()->height() / GetRowHeight() : 0;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
    if (!m_impl->Valid(item))
        return FALSE;
    // If this scrolls, the handler connected in Create closes an open label edit.
    m_impl->view->scrollTo(m_impl->model->index(item, 0), QAbstractItemView::EnsureVisible);
    return TRUE;
}

BOOL CListCtrl::Scroll(CSize size)
{
    if (!m_impl->view)
        return FALSE;
    // Horizontally the view scrolls by pixels, so the amount is added unchanged.
    if (size.cx)
        m_impl->view->horizontalScrollBar()->setValue(m_impl->view->horizontalScrollBar()->value() + size.cx);
    if (size.cy) {
        // Vertically pixels become rows: with rows of 18, 40 moves two rows. An amount smaller
        // than a row still moves one, so 5 gives 1 and -5 gives -1.
        int rows = size.cy / GetRowHeight();
        if (rows == 0)
            rows = size.cy > 0 ? 1 : -1;
        m_impl->view->verticalScrollBar()->setValue(m_impl->view->verticalScrollBar()->value() + rows);
    }
    return TRUE;
}

BOOL CListCtrl::RedrawItems(int first, int last)
{
    if (!m_impl->view || GetItemCount() == 0)
        return FALSE;
    first = std::clamp(first, 0, GetItemCount() - 1);
    // A last before first is raised to first, so one row is repainted.
    last = std::clamp(last, first, GetItemCount() - 1);
    const int height = GetRowHeight();
    // This only schedules the repaint; Update paints at once.
    m_impl->view->viewport()->update(0, m_impl->RowTop(first), m_impl->view->viewport()->width(), (last - first + 1) * height);
    return TRUE;
}

BOOL CListCtrl::Update(int item)
{
    if (!m_impl->Valid(item))
        return FALSE;
    // While SetRedraw has painting turned off nothing is painted, yet the call still succeeds.
    if (m_impl->view->updatesEnabled())
        m_impl->view->viewport()->repaint(0, m_impl->RowTop(item), m_impl->view->viewport()->width(), GetRowHeight());
    return TRUE;
}

void CListCtrl::SetRedraw(BOOL redraw)
{
    if (m_impl->view)
        m_impl->view->setUpdatesEnabled(redraw);
}

BOOL CListCtrl::IsRedrawOn() const { return m_impl->view && m_impl->view->updatesEnabled(); }

// ---- Hot item ----

int CListCtrl::SetHotItem(int item)
{
    const int old = m_nHotItem;
    // Mouse moves within one item end here and cause no repaint.
    if (item == old)
        return old;
    // An index that is not in the list clears the hot item. The old and the new row are then both
    // repainted, as each changes its colour.
    m_nHotItem = m_impl->Valid(item) ? item : -1;
    if (m_impl->Valid(old))
        RedrawItems(old, old);
    if (m_nHotItem >= 0)
        RedrawItems(m_nHotItem, m_nHotItem);
    return old;
}

// ---- Label editing ----

CEdit* CListCtrl::EditLabel(int item)
{
    // An edit still open is closed with its text first. Its notice lets the owner change the list,
    // so the item is checked only after that.
    EndEditLabel(TRUE);
    if (!m_impl->Valid(item))
        return nullptr;
    // The scrolling has to happen before the label is measured and before the new edit is stored,
    // since scrolling closes an open edit.
    EnsureVisible(item, FALSE);
    const CString text = GetItemText(item, 0);
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = item;
    info.item.pszText = text.c_str();
    info.item.lParam = LPARAM(GetItemData(item));
    // Any answer other than 0 forbids the edit. The owner may also have removed the item
    // meanwhile.
    if (Notify(&info.hdr, LVN_BEGINLABELEDIT) != 0 || !m_impl->Valid(item))
        return nullptr;
    CRect place;
    GetItemRect(item, &place, LVIR_LABEL);
    auto edit = std::make_unique<LabelEdit>(this);
    if (!edit->Create(WS_CHILD, place, this, kEditId))
        return nullptr;
    QWidget* widget = edit->GetWidget();
    // Moving the edit into the viewport makes the label's rectangle fit as it stands. Qt hides a
    // widget when its parent changes, so it is placed and shown again afterwards.
    widget->setParent(m_impl->view->viewport());
    widget->setGeometry(place.left, place.top, place.Width(), place.Height());
    edit->SetWindowText(text);
    // Selects the whole text, so that typing replaces it.
    edit->SetSel(0, -1);
    widget->show();
    // Stored before it takes the focus, so that GetEditControl and EndEditLabel find it if the
    // focus change calls back.
    m_impl->edit = std::move(edit);
    m_impl->editItem = item;
    m_impl->edit->SetFocus();
    // The list keeps ownership; the pointer is good only until the edit ends.
    return m_impl->edit.get();
}

CEdit* CListCtrl::GetEditControl() const { return m_impl->edit.get(); }

void CListCtrl::EndEditLabel(BOOL keepText)
{
    if (!m_impl->edit || m_impl->ending)
        return;
    m_impl->ending = true;
    const int item = m_impl->editItem;
    // The text and the focus are read before the notice, whose handler may change both.
    const CString text = m_impl->edit->GetText();
    const bool hadFocus = m_impl->edit->GetWidget() && m_impl->edit->GetWidget()->hasFocus();
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = item;
    // A null text tells the owner that the edit was cancelled.
    info.item.pszText = keepText ? text.c_str() : nullptr;
    info.item.lParam = LPARAM(GetItemData(item));
    // The label changes only if the owner answers with a nonzero value, the text is to be kept and
    // the item still exists.
    if (Notify(&info.hdr, LVN_ENDLABELEDIT) && keepText && m_impl->Valid(item))
        SetItemText(item, 0, text);
    // The focus returns to the list only if the edit had it. After a click into another window it
    // stays there.
    if (hadFocus && m_impl->view)
        m_impl->view->setFocus(Qt::OtherFocusReason);
    m_impl->RetireEdit();
    // Cleared last, because the focus change and the hiding above can both call back into this
    // function.
    m_impl->ending = false;
}

// ---- Drag image ----

CImageList* CListCtrl::CreateDragImage(int item, POINT* upperLeft)
{
    if (!m_impl->Valid(item))
        return nullptr;
    CRect icon;
    GetItemRect(item, &icon, LVIR_ICON);
    const CString text = GetItemText(item, 0);
    // An icon 16 wide and a text of 50 give 16 + 2 + 50 + 6 = 74 pixels.
    const int width = icon.Width() + kTextMargin + m_impl->TextWidth(text) + kLabelTail;
    const int height = GetRowHeight();
    // Drawn at the view's pixel ratio. The picture keeps that ratio in the image list, and
    // BeginDrag uses it to size the drag window.
    const qreal ratio = m_impl->view->devicePixelRatioF();
    QImage picture((QSizeF(width, height) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        CDC dc;
        dc.AttachDevice(&picture);
        CFont* font = GetFont();
        CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
        if (m_impl->smallImages)
            m_impl->smallImages->Draw(&dc, m_impl->model->items[std::size_t(item)].images[0],
                                      POINT{0, (height - int(m_impl->SmallSize().cy)) / 2}, ILD_TRANSPARENT);
        // Only the label gets the highlight; the area around the icon stays transparent.
        CRect label(icon.Width(), 0, width, height);
        dc.FillSolidRect(&label, GetSysColor(COLOR_HIGHLIGHT));
        label.DeflateRect(kTextMargin, 0);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        dc.DrawText(text, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (oldFont)
            dc.SelectObject(oldFont);
        dc.ReleaseDevice();
    }
    // The caller owns the new list and deletes it.
    auto* images = new CImageList;
    images->Add(picture);
    // The icon's corner in client coordinates, from which a caller can work out the hot spot as
    // the mouse point minus this corner.
    if (upperLeft)
        *upperLeft = POINT{icon.left, icon.top};
    return images;
}
