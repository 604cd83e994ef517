#include "CStatusBar.h"

#include "CFrameWnd.h"
#include "CStringTable.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    m_pStatusBar = new QStatusBar(parent ? parent->GetWidget() : nullptr);
    m_pStatusBar->setSizeGripEnabled(false);
    if (frame && frame->GetMainWindow())
        frame->GetMainWindow()->setStatusBar(m_pStatusBar);
    if (!AttachWidget(m_pStatusBar, parent, id, style))
        return FALSE;
    if (frame)
        frame->AddControlBar(this);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    for (Pane& pane : m_panes)
        delete pane.label;
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(m_pStatusBar);
        UINT paneId = ids[i];
        CString text = kiv::LoadResString(paneId == ID_SEPARATOR && i == 0 ? UINT(AFX_IDS_IDLEMESSAGE) : paneId);
        label->setText(QString::fromUtf8(text.c_str()));
        if (i == 0) {
            m_pStatusBar->addWidget(label, 1);
        } else {
            label->setMinimumWidth(label->sizeHint().width() + 8);
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            m_pStatusBar->addPermanentWidget(label);
        }
        m_panes.push_back(Pane{paneId, i == 0 ? UINT(SBPS_STRETCH) : UINT(SBPS_NORMAL), label});
    }
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return int(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[std::size_t(index)].id : 0;
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    m_panes[std::size_t(index)].label->setText(QString::fromUtf8(text ? text : ""));
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    if (index < 0 || index >= GetCount())
        return CString();
    return CString(m_panes[std::size_t(index)].label->text().toStdString());
}

void CStatusBar::GetItemRect(int index, RECT* r) const
{
    *r = CRect();
    if (index < 0 || index >= GetCount())
        return;
    QRect g = m_panes[std::size_t(index)].label->geometry();
    *r = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[std::size_t(index)];
    pane.id = id;
    pane.style = style;
    if (index > 0)
        pane.label->setFixedWidth(width);
}
