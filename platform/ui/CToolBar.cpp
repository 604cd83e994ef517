/*
 * Turns a list of items (id, style, image, width) into the actions and widgets of a QToolBar.
 * m_items is the model and RebuildButtons makes the Qt side from it anew, so an action pointer is
 * good only until the next rebuild. Clicks leave as WM_COMMAND and drop-down arrows as a
 * TBN_DROPDOWN notice, both to the parent. A separator with an id reserves a place where
 * PlaceControls puts the child control of that id, prompted by BarWatcher. Callbacks keep the
 * bar's handle and look it up when they run.
 */
#include "CToolBar.h"

#include "ActionCmdUI.h"
#include "CBitmap.h"
#include "CFrameWnd.h"
#include "CStringTable.h"
#include "UiResources.h"

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// A button whose arrow part asks the bar's owner for its menu (TBN_DROPDOWN) instead of showing
// one of Qt's own. The empty menu only makes Qt draw the arrow.
class DropDownButton : public QToolButton {
public:
    DropDownButton(QWidget* parent, std::function<void()> dropDown) : QToolButton(parent), m_dropDown(std::move(dropDown))
    {
        // This mode splits the button into a main part and an arrow part, which mousePressEvent
        // tells apart.
        setPopupMode(QToolButton::MenuButtonPopup);
        setMenu(new QMenu(this));
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // The style is asked for the arrow's rectangle, since its size depends on the style in
        // use.
        const QRect arrow = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
        if (e->button() == Qt::LeftButton && arrow.contains(e->position().toPoint())) {
            // The press ends here: passed on, it would make Qt open the empty menu.
            e->accept();
            m_dropDown();
            return;
        }
        QToolButton::mousePressEvent(e);
    }

private:
    std::function<void()> m_dropDown;
};

// Keeps a bar's tool tips and status-bar prompts to what its style allows, and its hosted
// controls on their places.
class BarWatcher : public QObject {
public:
    explicit BarWatcher(HWND bar) : m_bar(bar) {}
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        auto* bar = dynamic_cast<CToolBar*>(CWnd::FromHandle(m_bar));
        if (!bar)
            return false;
        switch (e->type()) {
        // True swallows the event, so the tip does not appear unless the bar's style asks for it.
        case QEvent::ToolTip: return !(bar->GetBarStyle() & CBRS_TOOLTIPS);
        case QEvent::StatusTip: return !(bar->GetBarStyle() & CBRS_FLYBY);
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Queued because the event comes in the middle of a layout, before the widget itself
            // has handled it; the controls are placed once the geometry has settled. The bar is
            // looked up again because it may be gone by then, and with this as context the call is
            // dropped if the watcher dies first.
            QMetaObject::invokeMethod(this, [this] {
                if (auto* b = dynamic_cast<CToolBar*>(CWnd::FromHandle(m_bar)))
                    b->PlaceControls();
            }, Qt::QueuedConnection);
            return false;
        default: return false;
        }
    }

private:
    HWND m_bar;
};

Qt::ToolBarAreas AreasOf(DWORD style)
{
    Qt::ToolBarAreas areas;
    if (style & CBRS_ALIGN_TOP)
        areas |= Qt::TopToolBarArea;
    if (style & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomToolBarArea;
    if (style & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftToolBarArea;
    if (style & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightToolBarArea;
    return areas;
}

}  // namespace

CToolBar::CToolBar()
{
    m_borders = CRect(0, 3, 0, 3);
}

CToolBar::~CToolBar() = default;

// Makes the QToolBar, puts it into the frame's main window if there is one, and attaches it to
// this window. An empty borders rectangle keeps the constructor's default.
BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, CRect borders, UINT id)
{
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    m_pToolBar = new QToolBar(parent ? parent->GetWidget() : nullptr);
    // The frame's saved layout finds each bar by this name.
    m_pToolBar->setObjectName(QStringLiteral("bar-%1").arg(id));
    m_pToolBar->setMovable(style & CBRS_GRIPPER);
    m_pToolBar->setFloatable(style & CBRS_GRIPPER);
    // No side accepts the bar until EnableDocking names the ones allowed.
    m_pToolBar->setAllowedAreas(Qt::NoToolBarArea);
    m_pToolBar->setIconSize(QSize(m_sizeImage.cx, m_sizeImage.cy));
    if (!borders.IsRectNull())
        m_borders = borders;
    // Only the low 24 bits are kept as bar style; BarWatcher reads its tool tip and prompt flags
    // from there.
    m_dwBarStyle = style & 0x00FFFFFF & ~DWORD(WS_VISIBLE);
    if (id == AFX_IDW_TOOLBAR)
        m_dwBarStyle |= CBRS_HIDE_INPLACE;
    // Any alignment other than bottom starts at the top, left and right included.
    if (frame && frame->GetMainWindow())
        frame->GetMainWindow()->addToolBar((style & CBRS_ALIGN_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, m_pToolBar);
    if (!AttachWidget(m_pToolBar, parent, id, style))
        return FALSE;
    // Comes after AttachWidget because the watcher is given the window handle. The bar is its
    // parent and deletes it.
    m_pWatcher = new BarWatcher(m_hWnd);
    m_pWatcher->setParent(m_pToolBar);
    m_pToolBar->installEventFilter(m_pWatcher);
    if (frame)
        frame->AddControlBar(this);
    return TRUE;
}

void CToolBar::SetWindowText(const char* text)
{
    CControlBar::SetWindowText(text);
    if (m_pToolBar)
        m_pToolBar->setWindowTitle(QString::fromUtf8(text ? text : ""));
}

void CToolBar::EnableDocking(DWORD style)
{
    CControlBar::EnableDocking(style);
    if (m_pToolBar)
        m_pToolBar->setAllowedAreas(AreasOf(style));
}

BOOL CToolBar::IsFloating() const { return m_pToolBar && m_pToolBar->isFloating(); }

// An id that names none of the other three sides docks at the top. The bar must have been created.
void CToolBar::DockInto(QMainWindow* window, UINT dockBarId)
{
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_BOTTOM: area = Qt::BottomToolBarArea; break;
    case AFX_IDW_DOCKBAR_LEFT: area = Qt::LeftToolBarArea; break;
    case AFX_IDW_DOCKBAR_RIGHT: area = Qt::RightToolBarArea; break;
    default: break;
    }
    // Added again, the bar goes after those already in the area's last row.
    window->addToolBar(area, m_pToolBar);
    // Qt hides a bar that is taken out of a main window, and adding it again does not show it.
    m_pToolBar->show();
}

BOOL CToolBar::LoadToolBar(UINT resourceId)
{
    const SToolBarResource* res = kiv::FindToolBar(resourceId);
    if (!res)
        return FALSE;
    // SetButtons, SetSizes and SetBitmap each rebuild on their own; while this is set they only
    // store their data, and one rebuild at the end does the work.
    m_bHoldRebuild = true;
    BOOL loaded = SetButtons(res->commands.data(), int(res->commands.size()));
    if (loaded) {
        // The button is 7 pixels larger than its image each way: 16 x 15 images give buttons of 23
        // x 22.
        SetSizes(CSize(res->imageWidth + 7, res->imageHeight + 7), CSize(res->imageWidth, res->imageHeight));
        int images = 0;
        // Separators have no cell in the strip, which matches how SetButtons numbers the images.
        // Commands {5, 0, 7} with images 16 wide give a strip of 32.
        for (UINT id : res->commands)
            images += id != 0;
        QSvgRenderer svg(QByteArray(res->svg));
        loaded = svg.isValid();
        if (loaded) {
            // At least one cell wide, so that a bar of separators alone still gets a usable image.
            QImage strip(res->imageWidth * std::max(1, images), res->imageHeight, QImage::Format_RGB32);
            strip.fill(Qt::white);  // the image well's transparent colour
            QPainter p(&strip);
            svg.render(&p, QRectF(0, 0, strip.width(), strip.height()));
            p.end();
            CBitmap bitmap;
            bitmap.LoadFromImage(strip);
            loaded = SetBitmap(bitmap);
        }
    }
    // Must be cleared before the call below, which would otherwise return at once. The rebuild
    // also runs when the picture failed, so the buttons then appear without it.
    m_bHoldRebuild = false;
    RebuildButtons();
    return loaded;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    m_items.clear();
    int image = 0;
    for (int i = 0; i < count; ++i) {
        Item item;
        // Null ids give count separators, to be filled in later through SetButtonInfo.
        item.id = ids ? ids[i] : 0;
        item.style = item.id == 0 ? TBBS_SEPARATOR : TBBS_BUTTON;
        // Images are numbered over the buttons only: ids {5, 0, 7} get images 0, -1 and 1.
        item.image = item.id == 0 ? -1 : image++;
        item.width = item.id == 0 ? 6 : 0;
        m_items.push_back(item);
    }
    RebuildButtons();
    return TRUE;
}

BOOL CToolBar::SetBitmap(const CBitmap& strip)
{
    // The bar keeps a bitmap of its own, so the caller's may go; LoadToolBar passes a local one.
    m_pStrip = std::make_unique<CBitmap>();
    m_pStrip->LoadFromImage(*const_cast<CBitmap&>(strip).Image());
    RebuildButtons();
    return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image)
{
    m_sizeButton = button;
    m_sizeImage = image;
    if (m_pToolBar)
        m_pToolBar->setIconSize(QSize(image.cx, image.cy));
    RebuildButtons();
}

void CToolBar::RebuildButtons()
{
    // Without a QToolBar the items are only stored.
    if (!m_pToolBar || m_bHoldRebuild)
        return;
    // The places and drop-down buttons of the last layout go with their actions.
    std::vector<QAction*> owned;
    for (QAction* action : m_pToolBar->actions())
        if (qobject_cast<QWidgetAction*>(action))
            owned.push_back(action);
    // The list is gathered first because clear() empties it. Deleting a widget action deletes its
    // widget, and with a drop-down button goes the action that button owns.
    m_pToolBar->clear();
    for (QAction* action : owned)
        delete action;
    HWND hwnd = m_hWnd;
    for (std::size_t index = 0; index < m_items.size(); ++index) {
        Item& item = m_items[index];
        if (item.style & TBBS_SEPARATOR) {
            // A narrow separator without an id is drawn as a line. One with an id, or wider than
            // 8, becomes an empty place: SetButtonInfo(3, id, TBBS_SEPARATOR, 120) reserves 120
            // pixels.
            if (item.id == 0 && item.width <= 8) {
                item.action = m_pToolBar->addSeparator();
            } else {
                // A place for a hosted control: an empty widget of the width asked.
                auto* place = new QWidget;
                place->setFixedSize(item.width, m_sizeButton.cy);
                item.action = m_pToolBar->addWidget(place);
                if (m_pWatcher)
                    place->installEventFilter(m_pWatcher);
            }
            continue;
        }
        QIcon icon;
        if (m_pStrip && item.image >= 0) {
            // Cuts the item's cell from the strip, image 2 at 16 wide starting at x = 32, and
            // converts it to a format with alpha so that pixels can be made transparent.
            QImage cell = m_pStrip->Image()
                              ->copy(item.image * m_sizeImage.cx, 0, m_sizeImage.cx, m_sizeImage.cy)
                              .convertToFormat(QImage::Format_ARGB32);
            // White is the image well's transparent colour.
            for (int y = 0; y < cell.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
                for (int x = 0; x < cell.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                        line[x] = 0;
            }
            icon = QIcon(QPixmap::fromImage(cell));
        }
        // The callbacks may hold the index because changing the list ends in a rebuild, which
        // makes new callbacks.
        const int at = int(index);
        if (item.style & TBBS_DROPDOWN) {
            auto* button = new DropDownButton(m_pToolBar, [hwnd, at] {
                if (auto* bar = dynamic_cast<CToolBar*>(CWnd::FromHandle(hwnd)))
                    bar->OnDropDown(at);
            });
            // The button is the action's parent, and GetItemRect depends on it: the bar itself
            // knows the button by another action, the one addWidget makes.
            item.action = new QAction(icon, QString(), button);
            button->setDefaultAction(item.action);
            m_pToolBar->addWidget(button);
        } else {
            item.action = m_pToolBar->addAction(icon, QString());
        }
        item.action->setData(item.id);
        // "prompt\ntip": the tip shows by the button, the prompt in the status bar.
        CString text;
        if (kiv::LoadResString(item.id, text)) {
            // "Open a file\nOpen" gives the prompt "Open a file" and the tip "Open"; without a
            // line break the whole text serves as both.
            const int brk = text.Find('\n');
            item.action->setStatusTip(QString::fromUtf8(text.Left(brk < 0 ? text.GetLength() : brk).c_str()));
            item.action->setToolTip(QString::fromUtf8((brk < 0 ? text : text.Mid(brk + 1)).c_str()));
        }
        item.action->setCheckable(item.style & (TBBS_CHECKBOX | TBBS_CHECKED | TBBS_INDETERMINATE));
        // An indeterminate button is shown as checked; GetButtonStyle tells the two apart by the
        // stored style.
        item.action->setChecked(item.style & (TBBS_CHECKED | TBBS_INDETERMINATE));
        item.action->setEnabled(!(item.style & TBBS_DISABLED));
        // Qt emits triggered for a user's click but not for setChecked, so updating a button's
        // state sends no command.
        QObject::connect(item.action, &QAction::triggered, item.action, [hwnd, at] {
            if (auto* bar = dynamic_cast<CToolBar*>(CWnd::FromHandle(hwnd)))
                bar->OnButtonClicked(at);
        });
    }
    for (QToolButton* button : m_pToolBar->findChildren<QToolButton*>()) {
        // A drop-down button is 12 pixels wider for its arrow, 35 instead of 23.
        button->setFixedSize(m_sizeButton.cx + (dynamic_cast<DropDownButton*>(button) ? 12 : 0), m_sizeButton.cy);
        if (m_pWatcher)
            button->installEventFilter(m_pWatcher);
    }
}

void CToolBar::OnButtonClicked(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    Item& item = m_items[std::size_t(index)];
    // The whole mask is compared, because a plain check button may share some of its bits.
    if ((item.style & TBBS_CHECKGROUP) == TBBS_CHECKGROUP) {
        // The run of check-group buttons around it is one choice.
        auto inGroup = [this](int i) {
            return i >= 0 && i < GetCount() && (m_items[std::size_t(i)].style & TBBS_CHECKGROUP) == TBBS_CHECKGROUP;
        };
        // Unchecks neighbours both ways until an item outside the group: with 2, 3 and 4 in one
        // run, a click on 3 unchecks 2 and 4.
        for (int i = index - 1; inGroup(i); --i)
            m_items[std::size_t(i)].action->setChecked(false);
        for (int i = index + 1; inGroup(i); ++i)
            m_items[std::size_t(i)].action->setChecked(false);
        // Qt has already toggled the action by now, so a click on the chosen button would leave
        // the group with no choice.
        item.action->setChecked(true);
    }
    const UINT id = item.id;
    // The item is not touched after this, since the command's handler may change the list.
    if (CWnd* owner = GetParent())
        owner->SendMessage(WM_COMMAND, id);
}

void CToolBar::OnDropDown(int index)
{
    CWnd* owner = GetParent();
    if (!owner || index < 0 || index >= GetCount())
        return;
    NMTOOLBAR info;
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = GetDlgCtrlID();
    info.hdr.code = TBN_DROPDOWN;
    // The notice carries the command id, not the index, and the button's rectangle relative to the
    // bar. It lives on the stack, so the owner may use it only during the call.
    info.iItem = int(m_items[std::size_t(index)].id);
    GetItemRect(index, &info.rcButton);
    owner->SendMessage(WM_NOTIFY, WPARAM(info.hdr.idFrom), LPARAM(&info));
}

void CToolBar::PlaceControls()
{
    if (!m_pToolBar)
        return;
    for (int i = 0; i < GetCount(); ++i) {
        const Item& item = m_items[std::size_t(i)];
        if (!(item.style & TBBS_SEPARATOR) || item.id == 0)
            continue;
        CWnd* control = GetDlgItem(int(item.id));
        QWidget* place = item.action ? m_pToolBar->widgetForAction(item.action) : nullptr;
        if (!control || !control->GetWidget() || !place)
            continue;
        const QRect g = place->geometry();
        // Moved only when the place really changed, as this runs after many events that leave it
        // where it was.
        if (control->GetWidget()->geometry() != g)
            control->MoveWindow(g.left(), g.top(), g.width(), g.height(), TRUE);
        // The control follows its place, so it also disappears when the bar is too narrow to show
        // that place.
        control->GetWidget()->setVisible(place->isVisible());
    }
}

// The first match wins; 0 finds the first separator that has no id.
int CToolBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id)
            return int(i);
    return -1;
}

UINT CToolBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[std::size_t(index)].id : 0;
}

// Relative to the bar, and empty for a bad index or an item that has no widget yet.
void CToolBar::GetItemRect(int index, RECT* r) const
{
    *r = CRect();
    if (index < 0 || index >= GetCount() || !m_items[std::size_t(index)].action)
        return;
    QWidget* w = m_pToolBar->widgetForAction(m_items[std::size_t(index)].action);
    if (!w)
        if (auto* owner = qobject_cast<QWidget*>(m_items[std::size_t(index)].action->parent()); owner && owner->parentWidget() == m_pToolBar)
            w = owner;  // a drop-down button holds its own action
    if (!w)
        return;
    QRect g = w->geometry();
    *r = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

UINT CToolBar::GetButtonStyle(int index) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    const Item& item = m_items[std::size_t(index)];
    // The stored bits may be out of date, so they are removed and read back from the action.
    // Separators and items without an action therefore report neither.
    UINT style = item.style & ~UINT(TBBS_DISABLED | TBBS_CHECKED);
    // Menu-style updates change the action directly; it holds the enabled and checked state.
    if (item.action && !(item.style & TBBS_SEPARATOR)) {
        if (!item.action->isEnabled())
            style |= TBBS_DISABLED;
        if (item.action->isChecked() && !(item.style & TBBS_INDETERMINATE))
            style |= TBBS_CHECKED;
    }
    return style;
}

void CToolBar::SetButtonStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount())
        return;
    Item& item = m_items[std::size_t(index)];
    // The exclusive or shows whether the drop-down bit changes. That needs another kind of widget
    // and so a rebuild; the other state is set on the existing action.
    const bool rebuild = (item.style ^ style) & TBBS_DROPDOWN;
    item.style = style;
    if (rebuild) {
        RebuildButtons();
        return;
    }
    if (item.action && !(item.style & TBBS_SEPARATOR)) {
        item.action->setEnabled(!(style & TBBS_DISABLED));
        item.action->setCheckable(style & (TBBS_CHECKBOX | TBBS_CHECKED | TBBS_INDETERMINATE));
        item.action->setChecked(style & (TBBS_CHECKED | TBBS_INDETERMINATE));
    }
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int imageOrWidth)
{
    if (index < 0 || index >= GetCount())
        return;
    Item& item = m_items[std::size_t(index)];
    item.id = id;
    item.style = style;
    // The last argument is a width for a separator and an image index for a button; the other
    // value stays as it was.
    if (style & TBBS_SEPARATOR)
        item.width = imageOrWidth;
    else
        item.image = imageOrWidth;
    RebuildButtons();
}

std::unique_ptr<CCmdUI> CToolBar::MakeCmdUI(int index)
{
    // The index must be valid and the item must have its action; OnUpdateCmdUI checks both first.
    return std::make_unique<ActionCmdUI>(m_items[std::size_t(index)].action);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    for (int i = 0; i < GetCount(); ++i) {
        const Item& item = m_items[std::size_t(i)];
        // Separators stand for no command, and a hosted control's id is not updated from here.
        if ((item.style & TBBS_SEPARATOR) || !item.action)
            continue;
        std::unique_ptr<CCmdUI> ui = MakeCmdUI(i);
        ui->m_nID = item.id;
        ui->m_nIndex = UINT(i);
        ui->DoUpdate(target, disableIfNoHandler);
    }
}
