#include "CSpinButtonCtrl.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* box = new QWidget(parent ? parent->GetWidget() : nullptr);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(box);
    auto* down = new QToolButton(box);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    QObject::connect(up, &QToolButton::clicked, box, [this] { Step(+1); });
    QObject::connect(down, &QToolButton::clicked, box, [this] { Step(-1); });
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        box->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return AttachWidget(box, parent, id, style);
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) { return std::exchange(m_pBuddy, buddy); }

void CSpinButtonCtrl::SetRange(short lower, short upper)
{
    m_nLower = lower;
    m_nUpper = upper;
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    lower = m_nLower;
    upper = m_nUpper;
}

int CSpinButtonCtrl::SetPos(int pos)
{
    int old = m_nPos;
    m_nPos = std::clamp(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    if (m_pBuddy)
        m_pBuddy->SetWindowText(CString(std::to_string(m_nPos)));
    return old;
}

DWORD CSpinButtonCtrl::GetPos() const
{
    if (!m_pBuddy)
        return MAKELONG(WORD(m_nPos), 0);
    CString text = m_pBuddy->GetWindowText();
    text.Trim();
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    bool valid = !text.IsEmpty() && end && *end == '\0' && value >= std::min(m_nLower, m_nUpper) &&
                 value <= std::max(m_nLower, m_nUpper);
    if (!valid)
        return MAKELONG(WORD(m_nPos), 1);
    return MAKELONG(WORD(short(value)), 0);
}

void CSpinButtonCtrl::Step(int delta)
{
    DWORD current = GetPos();
    if (!HIWORD(current))
        m_nPos = short(LOWORD(current));
    int direction = m_nUpper >= m_nLower ? delta : -delta;
    SetPos(m_nPos + direction);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_VSCROLL, MAKELONG(WORD(SB_THUMBPOSITION), WORD(m_nPos)), LPARAM(m_hWnd));
}
