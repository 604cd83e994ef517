#include "CToolBar.h"

#include "ActionCmdUI.h"
#include "CBitmap.h"
#include "CFrameWnd.h"
#include "UiResources.h"

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolButton>

CToolBar::CToolBar()
{
    m_borders = CRect(0, 3, 0, 3);
}

CToolBar::~CToolBar() = default;

BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, CRect borders, UINT id)
{
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    m_pToolBar = new QToolBar(parent ? parent->GetWidget() : nullptr);
    m_pToolBar->setMovable(false);
    m_pToolBar->setIconSize(QSize(m_sizeImage.cx, m_sizeImage.cy));
    if (!borders.IsRectNull())
        m_borders = borders;
    m_dwBarStyle = style & 0xFFFF;
    if (id == AFX_IDW_TOOLBAR)
        m_dwBarStyle |= CBRS_HIDE_INPLACE;
    if (frame && frame->GetMainWindow())
        frame->GetMainWindow()->addToolBar((style & CBRS_ALIGN_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, m_pToolBar);
    if (!AttachWidget(m_pToolBar, parent, id, style))
        return FALSE;
    if (frame)
        frame->AddControlBar(this);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT resourceId)
{
    const SToolBarResource* res = kiv::FindToolBar(resourceId);
    if (!res)
        return FALSE;
    if (!SetButtons(res->commands.data(), int(res->commands.size())))
        return FALSE;
    SetSizes(CSize(res->imageWidth + 7, res->imageHeight + 7), CSize(res->imageWidth, res->imageHeight));
    int images = 0;
    for (UINT id : res->commands)
        images += id != 0;
    QSvgRenderer svg(QByteArray(res->svg));
    if (!svg.isValid())
        return FALSE;
    QImage strip(res->imageWidth * std::max(1, images), res->imageHeight, QImage::Format_RGB32);
    strip.fill(Qt::white);  // the image well's transparent colour
    QPainter p(&strip);
    svg.render(&p, QRectF(0, 0, strip.width(), strip.height()));
    p.end();
    CBitmap bitmap;
    bitmap.LoadFromImage(strip);
    return SetBitmap(bitmap);
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    m_items.clear();
    int image = 0;
    for (int i = 0; i < count; ++i) {
        Item item;
        item.id = ids ? ids[i] : 0;
        item.style = item.id == 0 ? TBBS_SEPARATOR : TBBS_BUTTON;
        item.image = item.id == 0 ? -1 : image++;
        item.width = item.id == 0 ? 6 : 0;
        m_items.push_back(item);
    }
    RebuildButtons();
    return TRUE;
}

BOOL CToolBar::SetBitmap(const CBitmap& strip)
{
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
    if (!m_pToolBar)
        return;
    m_pToolBar->clear();
    for (Item& item : m_items) {
        if (item.style & TBBS_SEPARATOR) {
            if (item.id == 0 && item.width <= 8) {
                item.action = m_pToolBar->addSeparator();
            } else {
                // A place for a hosted control: an empty widget of the width asked.
                auto* place = new QWidget;
                place->setFixedSize(item.width, m_sizeButton.cy);
                item.action = m_pToolBar->addWidget(place);
            }
            continue;
        }
        QIcon icon;
        if (m_pStrip && item.image >= 0) {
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
        item.action = m_pToolBar->addAction(icon, QString());
        item.action->setData(item.id);
        item.action->setCheckable(item.style & (TBBS_CHECKBOX | TBBS_CHECKED | TBBS_INDETERMINATE));
        item.action->setChecked(item.style & (TBBS_CHECKED | TBBS_INDETERMINATE));
        item.action->setEnabled(!(item.style & TBBS_DISABLED));
        HWND hwnd = m_hWnd;
        UINT id = item.id;
        QObject::connect(item.action, &QAction::triggered, item.action, [hwnd, id] {
            CWnd* bar = CWnd::FromHandle(hwnd);
            CWnd* owner = bar ? bar->GetParent() : nullptr;
            if (owner)
                owner->SendMessage(WM_COMMAND, id);
        });
    }
    for (QToolButton* button : m_pToolBar->findChildren<QToolButton*>())
        button->setFixedSize(m_sizeButton.cx, m_sizeButton.cy);
}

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

void CToolBar::GetItemRect(int index, RECT* r) const
{
    *r = CRect();
    if (index < 0 || index >= GetCount() || !m_items[std::size_t(index)].action)
        return;
    QWidget* w = m_pToolBar->widgetForAction(m_items[std::size_t(index)].action);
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
    item.style = style;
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
    if (style & TBBS_SEPARATOR)
        item.width = imageOrWidth;
    else
        item.image = imageOrWidth;
    RebuildButtons();
}

std::unique_ptr<CCmdUI> CToolBar::MakeCmdUI(int index)
{
    return std::make_unique<ActionCmdUI>(m_items[std::size_t(index)].action);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    for (int i = 0; i < GetCount(); ++i) {
        const Item& item = m_items[std::size_t(i)];
        if ((item.style & TBBS_SEPARATOR) || !item.action)
            continue;
        std::unique_ptr<CCmdUI> ui = MakeCmdUI(i);
        ui->m_nID = item.id;
        ui->m_nIndex = UINT(i);
        ui->DoUpdate(target, disableIfNoHandler);
    }
}
