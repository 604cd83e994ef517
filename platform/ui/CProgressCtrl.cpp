/*
 * Gives a QProgressBar the calls of a Windows progress control. The widget holds the range and the
 * position, so the methods look it up again through GetWidget; without one, setters change nothing
 * and positions read as 0. Only the step is kept in the object.
 */
#include "CProgressCtrl.h"

#include <QProgressBar>

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* bar = new QProgressBar(parent ? parent->GetWidget() : nullptr);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return AttachWidget(bar, parent, id, style);
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    if (auto* bar = qobject_cast<QProgressBar*>(GetWidget()))
        bar->setRange(lower, upper);
}

int CProgressCtrl::SetPos(int pos)
{
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    if (!bar)
        return 0;
    int old = bar->value();
    // Clamped because QProgressBar ignores a value outside its range: 120 on a bar of 0 to 100 is
    // set as 100.
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const
{
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    return bar ? bar->value() : 0;
}

int CProgressCtrl::SetStep(int step) { return std::exchange(m_nStep, step); }

int CProgressCtrl::StepIt()
{
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    if (!bar)
        return 0;
    int old = bar->value();
    // With range 0 to 100 and step 10, 90 goes to 100, while 95 gives 105 and wraps to 5.
    int next = old + m_nStep;
    // Past the end the bar starts again from the bottom, as a stepping bar does.
    if (next > bar->maximum())
        next = bar->minimum() + (next - bar->maximum());
    bar->setValue(next);
    return old;
}
