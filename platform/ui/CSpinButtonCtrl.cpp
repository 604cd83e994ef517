/*
 * Builds an up-down control from two tool buttons and keeps its range, position and acceleration
 * table in a State found through the widget. Arrow clicks and the buddy's Up and Down keys both
 * end in StepHeld, which picks the step, rereads the buddy, asks the parent, then moves through
 * SetPos and reports the result. SpinInput is the link from Qt events to the window object. The
 * buddy is stored as a handle and resolved at each use.
 */
#include "CSpinButtonCtrl.h"

#include <QEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "ControlState.h"
#include "MillisecondClock.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::function<DWORD()>& ClockHook()
{
    static std::function<DWORD()> hook;
    return hook;
}

// Read at every call, so a hook takes effect at once and an empty one returns to the system clock.
DWORD Now() { return ClockHook() ? ClockHook()() : kiv::TimeGetTime(); }

}  // namespace

struct CSpinButtonCtrl::State {
    HWND buddy = nullptr;
    int lower = 0;
    int upper = 100;
    int pos = 0;
    // Pairs of seconds held and step, which must ascend by time because StepHeld takes the last
    // one that applies.
    std::vector<UDACCEL> accels{{0, 1}, {2, 5}, {5, 20}};
    DWORD holdStart = 0;
};

// The arrows' presses and the buddy's Up and Down keys, handed to whichever object serves the
// control now.
struct SpinInput : QObject {
    // SetBuddy finds the event filter among the box's direct children by this name.
    static constexpr const char* kName = "kivSpinInput";
    explicit SpinInput(QWidget* box) : QObject(box), m_box(box) { setObjectName(QLatin1String(kName)); }

    // Null when no spin object serves the box, and the callers then do nothing.
    CSpinButtonCtrl* Spin() const { return dynamic_cast<CSpinButtonCtrl*>(CWnd::FromWidget(m_box)); }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        int direction = key->key() == Qt::Key_Up ? +1 : key->key() == Qt::Key_Down ? -1 : 0;
        CSpinButtonCtrl* spin = Spin();
        if (!direction || !spin || !(spin->GetStyle() & UDS_ARROWKEYS) || key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            return false;
        // Only the first press starts the clock; auto-repeats keep it running, so a held key
        // reaches the larger steps.
        if (!key->isAutoRepeat())
            spin->BeginHold();
        spin->StepHeld(direction);
        // Consumes the key, so the buddy does not act on it as well.
        return true;
    }

    QWidget* m_box;
};

CSpinButtonCtrl::State* CSpinButtonCtrl::Data() const { return ControlStateOrBlank<State>(GetWidget()); }

void CSpinButtonCtrl::SetClockHook(std::function<DWORD()> clock) { ClockHook() = std::move(clock); }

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
    auto* input = new SpinInput(box);
    for (auto [button, direction] : {std::pair{up, +1}, std::pair{down, -1}}) {
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        // Clicking an arrow leaves the keyboard focus where it was, for instance in the buddy.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        QObject::connect(button, &QToolButton::pressed, box, [input] {
            if (CSpinButtonCtrl* spin = input->Spin())
                spin->BeginHold();
        });
        // The direction is copied by an initialiser because a structured binding cannot be
        // captured by name in C++17.
        QObject::connect(button, &QToolButton::clicked, box, [input, d = direction] {
            if (CSpinButtonCtrl* spin = input->Spin())
                spin->StepHeld(d);
        });
    }
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        box->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return AttachWidget(box, parent, id, style);
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    CWnd* old = GetBuddy();
    QObject* found = GetWidget() ? GetWidget()->findChild<QObject*>(QLatin1String(SpinInput::kName), Qt::FindDirectChildrenOnly) : nullptr;
    auto* input = static_cast<SpinInput*>(found);
    // The old buddy must lose the filter, or its arrow keys would go on stepping this control.
    if (old && input && old->GetWidget())
        old->GetWidget()->removeEventFilter(input);
    Data()->buddy = buddy ? buddy->m_hWnd : nullptr;
    if (buddy && input && buddy->GetWidget())
        buddy->GetWidget()->installEventFilter(input);
    return old;
}

void CSpinButtonCtrl::SetRange(short lower, short upper)
{
    // Lower may exceed upper, which reverses the arrows; the stored position is left as it is.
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
    // std::clamp needs its bounds in order, hence min and max for a reversed range.
    Data()->pos = std::clamp(pos, std::min(Data()->lower, Data()->upper), std::max(Data()->lower, Data()->upper));
    if (CWnd* buddy = GetBuddy(); buddy && (GetStyle() & UDS_SETBUDDYINT))
        buddy->SetWindowText(CString(std::to_string(Data()->pos)));
    return old;
}

DWORD CSpinButtonCtrl::GetPos() const
{
    CWnd* buddy = GetBuddy();
    if (!buddy || !(GetStyle() & UDS_SETBUDDYINT))
        return MAKELONG(WORD(Data()->pos), 0);
    CString text = buddy->GetWindowText();
    text.Trim();
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // With range 0 to 100, " 42 " gives 42, while "42x" stops at the x and "250" is outside. Empty
    // text needs its own test, since strtol would leave end on the terminator.
    bool valid = !text.IsEmpty() && end && *end == '\0' && value >= std::min(Data()->lower, Data()->upper) &&
                 value <= std::max(Data()->lower, Data()->upper);
    if (!valid)
        return MAKELONG(WORD(Data()->pos), 1);
    return MAKELONG(WORD(short(value)), 0);
}

BOOL CSpinButtonCtrl::SetAccel(int count, const UDACCEL* accels)
{
    if (count <= 0 || !accels)
        return FALSE;
    std::vector<UDACCEL> table(accels, accels + count);
    // Equal times keep the caller's order, so the later of them wins in StepHeld.
    std::stable_sort(table.begin(), table.end(), [](const UDACCEL& a, const UDACCEL& b) { return a.nSec < b.nSec; });
    Data()->accels = std::move(table);
    return TRUE;
}

std::vector<UDACCEL> CSpinButtonCtrl::GetAccel() const { return Data()->accels; }

void CSpinButtonCtrl::BeginHold() { Data()->holdStart = Now(); }

void CSpinButtonCtrl::Step(int direction)
{
    // Restarting the clock keeps earlier holding from enlarging this step.
    BeginHold();
    StepHeld(direction);
}

void CSpinButtonCtrl::StepHeld(int direction)
{
    State* s = Data();
    // Unsigned subtraction stays right when the millisecond clock wraps to 0.
    const DWORD heldMs = Now() - s->holdStart;
    int increment = 1;
    // With the default table, 3000 ms passes the entries for 0 and 2 seconds but not 5, so the
    // step is 5.
    for (const UDACCEL& a : s->accels)
        if (DWORD(a.nSec) * 1000 <= heldMs)
            increment = int(a.nInc);
    DWORD current = GetPos();
    // Takes over a number typed into the buddy; the cast through short restores the sign, as -5
    // travels as 65531. Invalid text leaves the stored position.
    if (!HIWORD(current))
        s->pos = short(LOWORD(current));
    NMUPDOWN nm;
    nm.hdr = NMHDR{m_hWnd, m_nID, UDN_DELTAPOS};
    nm.iPos = s->pos;
    // Up always heads for upper: with lower 100 and upper 0, an up step of 1 becomes -1.
    nm.iDelta = (s->upper >= s->lower ? direction : -direction) * increment;
    HWND self = m_hWnd;
    if (CWnd* parent = GetParent(); parent && parent->SendMessage(WM_NOTIFY, m_nID, LPARAM(&nm)) != 0)
        return;
    // The parent's handler may have destroyed this control, so the saved handle is checked before
    // any member or s is used again.
    if (CWnd::FromHandle(self) != this)
        return;
    const int low = std::min(s->lower, s->upper), high = std::max(s->lower, s->upper);
    int next = s->pos + nm.iDelta;
    // Wrapping lands on the opposite end and drops the excess: 95 plus 20 in 0 to 100 gives 0.
    // Without it SetPos clamps to 100.
    if (GetStyle() & UDS_WRAP) {
        if (next > high)
            next = low;
        else if (next < low)
            next = high;
    }
    SetPos(next);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_VSCROLL, MAKELONG(WORD(SB_THUMBPOSITION), WORD(s->pos)), LPARAM(m_hWnd));
}
