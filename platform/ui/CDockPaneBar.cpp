#include "CDockPaneBar.h"

#include "CFrameWnd.h"

#include <QDockWidget>
#include <QMainWindow>

namespace {

Qt::DockWidgetAreas AreasOf(DWORD style)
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
    m_pDock->setObjectName(QStringLiteral("bar-%1").arg(id));
    m_pDock->setAllowedAreas(Qt::NoDockWidgetArea);
    m_pDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                         QDockWidget::DockWidgetFloatable);
    m_dwBarStyle = style & 0x00FFFFFF & ~DWORD(WS_VISIBLE);
    if (frame && frame->GetMainWindow()) {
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
    if (m_pDock && content && content->GetWidget())
        m_pDock->setWidget(content->GetWidget());
}

void CDockPaneBar::SetMinimumSize(int width, int height)
{
    if (m_pDock)
        m_pDock->setMinimumSize(width, height);
}

void CDockPaneBar::EnableDocking(DWORD style)
{
    CControlBar::EnableDocking(style);
    if (m_pDock)
        m_pDock->setAllowedAreas(AreasOf(style));
}

BOOL CDockPaneBar::IsFloating() const { return m_pDock && m_pDock->isFloating(); }

void CDockPaneBar::SetWindowText(const char* text)
{
    CControlBar::SetWindowText(text);
    if (m_pDock)
        m_pDock->setWindowTitle(QString::fromUtf8(text ? text : ""));
}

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
}
