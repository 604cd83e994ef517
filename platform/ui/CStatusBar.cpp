/*
 * Builds the status bar as a row of Qt labels, one per pane; the position in m_panes is the pane
 * index callers use. Create has to come before SetIndicators, which puts its labels into the
 * QStatusBar made there. When Qt moves or resizes a label, a PaneWatcher calls PaneMoved, which
 * sends each registered listener its message. Command updates run through OnUpdateCmdUI, which
 * wraps an indicator pane in a CStatusPaneCmdUI that writes to the label.
 */
#include "CStatusBar.h"

#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "CStringTable.h"

#include <QEvent>
#include <QLabel>

#include <functional>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// Tells the status bar when Qt's layout moved or resized one of its panes.
class PaneWatcher : public QObject {
public:
    explicit PaneWatcher(std::function<void(const QLabel*)> moved) : m_moved(std::move(moved)) {}
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        // The cast holds because SetIndicators installs this filter on labels only. The answer is
        // false in every case, so the label still handles the event itself.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Move)
            m_moved(static_cast<QLabel*>(obj));
        return false;
    }

private:
    std::function<void(const QLabel*)> m_moved;
};

}  // namespace

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    m_pStatusBar = new QStatusBar(parent ? parent->GetWidget() : nullptr);
    m_pStatusBar->setSizeGripEnabled(false);
    // The main window takes over the bar and lays it out; under a parent that is no frame the bar
    // is just a child widget.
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
    // The labels go before their entries are cleared; each takes its watcher along, being the
    // watcher's parent.
    for (Pane& pane : m_panes)
        delete pane.label;
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(m_pStatusBar);
        // The callback keeps the handle and looks the bar up at each event, so it does nothing
        // once the handle no longer leads to a status bar.
        HWND self = m_hWnd;
        auto* watcher = new PaneWatcher([self](const QLabel* moved) {
            if (auto* bar = dynamic_cast<CStatusBar*>(CWnd::FromHandle(self)))
                bar->PaneMoved(moved);
        });
        watcher->setParent(label);
        label->installEventFilter(watcher);
        UINT paneId = ids[i];
        CString text = kiv::LoadResString(paneId == ID_SEPARATOR && i == 0 ? UINT(AFX_IDS_IDLEMESSAGE) : paneId);
        label->setText(QString::fromUtf8(text.c_str()));
        if (i == 0) {
            m_pStatusBar->addWidget(label, 1);
        } else {
            // The width is measured with the indicator's text in place, so the pane keeps its room
            // when Enable blanks the text.
            label->setMinimumWidth(label->sizeHint().width() + 8);
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            m_pStatusBar->addPermanentWidget(label);
        }
        // A layout event that arrives before this entry exists finds no pane in PaneMoved and is
        // dropped.
        m_panes.push_back(Pane{paneId, i == 0 ? UINT(SBPS_STRETCH) : UINT(SBPS_NORMAL), label, text});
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
    // Only the label changes, not pane.text: a later Enable(TRUE) on an indicator shows its own
    // text again.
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
    // Relative to the status bar. The right and bottom edges are computed as exclusive ones, since
    // QRect::right() is one less than left plus width.
    QRect g = m_panes[std::size_t(index)].label->geometry();
    *r = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

void CStatusBar::AddPaneLayoutListener(CWnd* listener, UINT message)
{
    if (listener && listener->m_hWnd)
        m_layoutListeners.emplace_back(listener->m_hWnd, message);
}

void CStatusBar::PaneMoved(const QLabel* label)
{
    int index = -1;
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].label == label)
            index = int(i);
    if (index < 0)
        return;
    // Listeners whose window is gone are dropped here, so nobody has to unregister.
    std::erase_if(m_layoutListeners, [](const auto& l) { return !CWnd::FromHandle(l.first); });
    std::vector<std::pair<HWND, UINT>> listeners = m_layoutListeners;  // a listener may add another
    // Looked up again before each send, because an earlier listener may have destroyed a later
    // one.
    for (const auto& [hwnd, message] : listeners)
        if (CWnd* wnd = CWnd::FromHandle(hwnd))
            wnd->SendMessage(message, WPARAM(index));
}

class CStatusPaneCmdUI : public CCmdUI {
public:
    CStatusPaneCmdUI(CStatusBar& bar, int index) : m_bar(bar), m_index(index) {}
    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        CStatusBar::Pane& pane = m_bar.m_panes[std::size_t(m_index)];
        pane.label->setText(on ? QString::fromUtf8(pane.text.c_str()) : QString());
    }
    void SetText(const char* text) override
    {
        CStatusBar::Pane& pane = m_bar.m_panes[std::size_t(m_index)];
        // Stored as well as shown, so that a later Enable brings back the new text.
        pane.text = text ? text : "";
        pane.label->setText(QString::fromUtf8(pane.text.c_str()));
    }

private:
    CStatusBar& m_bar;
    int m_index;
};

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    // Pane 0 holds messages and takes no part in command updates.
    for (int i = 1; i < GetCount(); ++i) {
        if (m_panes[std::size_t(i)].id == ID_SEPARATOR)
            continue;
        CStatusPaneCmdUI ui(*this, i);
        ui.m_nID = m_panes[std::size_t(i)].id;
        ui.m_nIndex = UINT(i);
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[std::size_t(index)];
    pane.id = id;
    pane.style = style;
    // Pane 0 keeps stretching, so a width given for it is ignored.
    if (index > 0)
        pane.label->setFixedWidth(width);
}
