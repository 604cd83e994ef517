#include "CSpinButtonCtrl.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "ControlState.h"

#include <cstdlib>

struct CSpinButtonCtrl::State {
    HWND buddy = nullptr;
    int lower = 0;
    int upper = 100;
    int pos = 0;
};

CSpinButtonCtrl::State* CSpinButtonCtrl::Data() const
{
    static State none;  // before the window exists: nothing is kept
    State* s = ControlState<State>(GetWidget());
    if (!s) {
        none = State();
        return &none;
    }
    return s;
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(Data()->buddy); }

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

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    CWnd* old = GetBuddy();
    Data()->buddy = buddy ? buddy->m_hWnd : nullptr;
    return old;
}

void CSpinButtonCtrl::SetRange(short lower, short upper)
{
    Data()->lower = lower;
    Data()->upper = upper;
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    lower = Data()->lower;
    upper = Data()->upper;
}

int CSpinButtonCtrl::SetPos(int pos)
{
    int old = Data()->pos;
    Data()->pos = std::clamp(pos, std::min(Data()->lower, Data()->upper), std::max(Data()->lower, Data()->upper));
    if (CWnd* buddy = GetBuddy())
        buddy->SetWindowText(CString(std::to_string(Data()->pos)));
    return old;
}

DWORD CSpinButtonCtrl::GetPos() const
{
    CWnd* buddy = GetBuddy();
    if (!buddy)
        return MAKELONG(WORD(Data()->pos), 0);
    CString text = buddy->GetWindowText();
    text.Trim();
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    bool valid = !text.IsEmpty() && end && *end == '\0' && value >= std::min(Data()->lower, Data()->upper) &&
                 value <= std::max(Data()->lower, Data()->upper);
    if (!valid)
        return MAKELONG(WORD(Data()->pos), 1);
    return MAKELONG(WORD(short(value)), 0);
}

void CSpinButtonCtrl::Step(int delta)
{
    DWORD current = GetPos();
    if (!HIWORD(current))
        Data()->pos = short(LOWORD(current));
    int direction = Data()->upper >= Data()->lower ? delta : -delta;
    SetPos(Data()->pos + direction);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_VSCROLL, MAKELONG(WORD(SB_THUMBPOSITION), WORD(Data()->pos)), LPARAM(m_hWnd));
}
