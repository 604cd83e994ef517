/*
 * Wraps a QDockWidget as a control bar, translating CBRS_ALIGN_* styles and dock bar ids into Qt
 * dock areas. Create makes the pane and registers it with the frame; SetContent puts a window in
 * it. Two stored sets of sizes depend on where the pane sits: minimum sizes are applied again
 * after moves once SetMinimumSizes has run on an existing pane, while docked sizes are used when
 * DockInto places it.
 */
#include "CDockPaneBar.h"

#include "CFrameWnd.h"

#include <QDockWidget>
#include <QMainWindow>

namespace {

// Each align bit adds its own area, so top and bottom together allow both; no bit gives an empty
// set and no docking.
Qt::DockWidgetAreas DockAreasOf(DWORD style)
{
    Qt::DockWidgetAreas areas;
    if (style & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (style & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    if (style & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (style & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    return areas;
}

}  // namespace

BOOL CDockPaneBar::Create(const char* title, CWnd* parent, UINT id, DWORD style)
{
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    m_pDock = new QDockWidget(QString::fromUtf8(title ? title : ""), parent ? parent->GetWidget() : nullptr);
    // QMainWindow saves and restores its dock layout by object name, so the name has to be unique
    // in the frame and the same in each run: id 101 gives "bar-101".
    m_pDock->setObjectName(QStringLiteral("bar-%1").arg(id));
    m_pDock->setAllowedAreas(Qt::NoDockWidgetArea);
    m_pDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                         QDockWidget::DockWidgetFloatable);
    m_dwBarStyle = style & 0x00FFFFFF & ~DWORD(WS_VISIBLE);
    if (frame && frame->GetMainWindow()) {
        // One area is picked even if several bits are set: right wins over top, top over bottom,
        // and left is the fallback.
        const Qt::DockWidgetArea area = (style & CBRS_ALIGN_RIGHT)    ? Qt::RightDockWidgetArea
                                        : (style & CBRS_ALIGN_TOP)    ? Qt::TopDockWidgetArea
                                        : (style & CBRS_ALIGN_BOTTOM) ? Qt::BottomDockWidgetArea
                                                                      : Qt::LeftDockWidgetArea;
        frame->GetMainWindow()->addDockWidget(area, m_pDock);
    }
    if (!AttachWidget(m_pDock, parent, id, style))
        return FALSE;
    if (frame)
        frame->AddControlBar(this);
    return TRUE;
}

void CDockPaneBar::SetContent(CWnd* content)
{
    m_pContent = content;
    if (m_pDock && content && content->GetWidget()) {
        // The pane's least size is its own: the content shrinks with it, whatever its hint.
        content->GetWidget()->setMinimumSize(1, 1);
        m_pDock->setWidget(content->GetWidget());
        if (m_bSizesFollowPlace)
            ApplyMinimumSize();
    }
}

void CDockPaneBar::SetMinimumSize(int width, int height)
{
    if (m_pDock)
        m_pDock->setMinimumSize(width, height);
}

void CDockPaneBar::SetMinimumSizes(CSize horizontal, CSize vertical, CSize floating)
{
    m_minimum[0] = horizontal;
    m_minimum[1] = vertical;
    m_minimum[2] = floating;
    // Connected once, however often the sizes change, since the handlers read m_minimum when they
    // run. Before the pane exists the sizes are only stored.
    if (m_pDock && !m_bSizesFollowPlace) {
        m_bSizesFollowPlace = true;
        QObject::connect(m_pDock, &QDockWidget::topLevelChanged, m_pDock, [this] { ApplyMinimumSize(); });
        QObject::connect(m_pDock, &QDockWidget::dockLocationChanged, m_pDock, [this] { ApplyMinimumSize(); });
    }
    ApplyMinimumSize();
}

void CDockPaneBar::SetDockedSizes(CSize horizontal, CSize vertical)
{
    m_docked[0] = horizontal;
    m_docked[1] = vertical;
}

void CDockPaneBar::ApplyMinimumSize()
{
    if (!m_pDock)
        return;
    // Index into m_minimum: 0 at top or bottom, 1 at left or right, 2 floating. A docked pane
    // whose parent is no QMainWindow counts as left.
    int place = 2;
    if (!m_pDock->isFloating()) {
        auto* window = qobject_cast<QMainWindow*>(m_pDock->parentWidget());
        const Qt::DockWidgetArea area = window ? window->dockWidgetArea(m_pDock) : Qt::LeftDockWidgetArea;
        place = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea ? 0 : 1;
    }
    m_pDock->setMinimumSize(m_minimum[place].cx, m_minimum[place].cy);
}

void CDockPaneBar::EnableDocking(DWORD style)
{
    CControlBar::EnableDocking(style);
    if (m_pDock)
        m_pDock->setAllowedAreas(DockAreasOf(style));
}

BOOL CDockPaneBar::IsFloating() const { return m_pDock && m_pDock->isFloating(); }

void CDockPaneBar::SetWindowText(const char* text)
{
    CControlBar::SetWindowText(text);
    if (m_pDock)
        m_pDock->setWindowTitle(QString::fromUtf8(text ? text : ""));
}

// Needs a pane already made by Create. An id other than top, bottom or right docks at the left.
void CDockPaneBar::DockInto(QMainWindow* window, UINT dockBarId)
{
    Qt::DockWidgetArea area = Qt::LeftDockWidgetArea;
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP: area = Qt::TopDockWidgetArea; break;
    case AFX_IDW_DOCKBAR_BOTTOM: area = Qt::BottomDockWidgetArea; break;
    case AFX_IDW_DOCKBAR_RIGHT: area = Qt::RightDockWidgetArea; break;
    default: break;
    }
    m_pDock->setFloating(false);
    window->addDockWidget(area, m_pDock);
    m_pDock->show();
    const bool horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    // Only the size across the dock side is set: height at top or bottom, width at left or right.
    // A docked size of 300 by 120 at the bottom asks for height 120; zero makes no request.
    const CSize size = m_docked[horizontal ? 0 : 1];
    if (horizontal && size.cy > 0)
        window->resizeDocks({m_pDock}, {size.cy}, Qt::Vertical);
    else if (!horizontal && size.cx > 0)
        window->resizeDocks({m_pDock}, {size.cx}, Qt::Horizontal);
}
