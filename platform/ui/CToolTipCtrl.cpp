/*
 * An ordinary tool's text goes into its widget's Qt tool tip and Qt does the showing, while
 * tracking tools share one label that this code places and shows itself. Calls that change a
 * tracking tool's text, its activation or the position store the new state and then run
 * ShowTracking, which brings the label into line with it. The tracking state is made on first
 * need, so it is null until a tracking tool is added or a position is given.
 */
#include "CToolTipCtrl.h"

#include <QLabel>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include <vector>

struct CToolTipCtrl::Tool {
    HWND owner;
    UINT_PTR id;
    CString text;
};

// The tracking tools and the one tip window they share.
struct CToolTipCtrl::Tracking {
    std::vector<Tool> tools;
    // Null while no tool is track-activated; activating another tool replaces it, as there is only
    // one label to show.
    Tool* active = nullptr;
    CPoint position;
    std::unique_ptr<QLabel> tip;
};

CToolTipCtrl::CToolTipCtrl() = default;
CToolTipCtrl::~CToolTipCtrl() = default;

BOOL CToolTipCtrl::Create(CWnd*, DWORD)
{
    m_bCreated = TRUE;
    return TRUE;
}

void CToolTipCtrl::Activate(BOOL active)
{
    m_bActive = active;
    ShowTracking();
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const char* text)
{
    if (!m_bCreated || !tool || !tool->GetWidget())
        return FALSE;
    UpdateTipText(text, tool);
    return TRUE;
}

BOOL CToolTipCtrl::AddTrackingTool(CWnd* owner, UINT_PTR id)
{
    if (!m_bCreated || !owner || !owner->m_hWnd)
        return FALSE;
    if (!m_tracking)
        m_tracking = std::make_unique<Tracking>();
    // Adding the same owner and id again succeeds but keeps the existing tool with its text.
    if (!FindTrackingTool(owner, id))
        m_tracking->tools.push_back({owner->m_hWnd, id, CString()});
    return TRUE;
}

CToolTipCtrl::Tool* CToolTipCtrl::FindTrackingTool(CWnd* owner, UINT_PTR id) const
{
    if (!m_tracking || !owner)
        return nullptr;
    for (Tool& t : m_tracking->tools)
        if (t.owner == owner->m_hWnd && t.id == id)
            return &t;
    return nullptr;
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* tool, UINT_PTR id)
{
    // A tracking tool registered for this window and id comes first; only without one does the
    // text go to the widget's own tip.
    if (Tool* t = FindTrackingTool(tool, id)) {
        t->text = text ? text : "";
        ShowTracking();
        return;
    }
    if (tool && tool->GetWidget())
        tool->GetWidget()->setToolTip(m_bActive ? QString::fromUtf8(text ? text : "") : QString());
}

CString CToolTipCtrl::GetToolText(CWnd* tool, UINT_PTR id) const
{
    if (const Tool* t = FindTrackingTool(tool, id))
        return t->text;
    return tool && tool->GetWidget() ? CString(tool->GetWidget()->toolTip().toStdString()) : CString();
}

void CToolTipCtrl::TrackActivate(BOOL activate, CWnd* owner, UINT_PTR id)
{
    Tool* t = FindTrackingTool(owner, id);
    if (!t)
        return;
    // Deactivating a tool that is not the active one changes nothing, so a late call for one tool
    // cannot hide another's tip.
    if (activate)
        m_tracking->active = t;
    else if (m_tracking->active == t)
        m_tracking->active = nullptr;
    ShowTracking();
}

void CToolTipCtrl::TrackPosition(int x, int y)
{
    if (!m_tracking)
        m_tracking = std::make_unique<Tracking>();
    m_tracking->position = CPoint(x, y);
    ShowTracking();
}

void CToolTipCtrl::SetDelayTime(UINT which, int milliseconds)
{
    // The automatic setting derives the three times from one: 800 gives 800 initial, 160 reshow
    // and 8000 autopop. The defaults keep the same ratios, 500, 100 and 5000.
    if (which == TTDT_AUTOMATIC) {
        m_delays[TTDT_INITIAL] = milliseconds;
        m_delays[TTDT_RESHOW] = milliseconds / 5;
        m_delays[TTDT_AUTOPOP] = milliseconds * 10;
    } else if (which < 4) {
        m_delays[which] = milliseconds;
    }
}

int CToolTipCtrl::GetDelayTime(UINT which) const { return which < 4 ? m_delays[which] : 0; }

void CToolTipCtrl::RelayEvent(MSG* msg)
{
    // This takes down Qt's own tip only; the tracking label stays until its state changes.
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_MBUTTONDOWN)
        QToolTip::hideText();
}

BOOL CToolTipCtrl::IsTrackActive() const { return m_tracking && m_tracking->active; }

CPoint CToolTipCtrl::GetTrackPosition() const { return m_tracking ? m_tracking->position : CPoint(); }

BOOL CToolTipCtrl::IsTipShown() const
{
    // IsTrackActive comes before the uses of m_tracking->active because it proves both pointers
    // non-null. The handle lookup keeps a tip from showing for an owner window that is gone.
    return m_bActive && IsTrackActive() && !m_tracking->active->text.IsEmpty() && CWnd::FromHandle(m_tracking->active->owner);
}

void CToolTipCtrl::ShowTracking()
{
    if (!m_tracking)
        return;
    // The label is hidden but kept, so the next activation reuses it.
    if (!IsTipShown()) {
        if (m_tracking->tip)
            m_tracking->tip->hide();
        return;
    }
    if (!m_tracking->tip) {
        // The label has no parent, so it is a top-level window and move takes screen coordinates.
        // It must not activate, or showing it would take the focus from the window being tracked.
        m_tracking->tip = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        m_tracking->tip->setAttribute(Qt::WA_ShowWithoutActivating);
        m_tracking->tip->setMargin(2);
        m_tracking->tip->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid black; }"));
    }
    QLabel* tip = m_tracking->tip.get();
    tip->setText(QString::fromUtf8(m_tracking->active->text.c_str()));
    // The size follows the text, so this comes after setText and before the label is shown.
    tip->adjustSize();
    tip->move(m_tracking->position.x, m_tracking->position.y);
    tip->show();
}
