#include "CSliderCtrl.h"

#include <QSlider>

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* slider = new QSlider(Qt::Horizontal, parent ? parent->GetWidget() : nullptr);
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        slider->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QObject::connect(slider, &QSlider::actionTriggered, slider, [this, slider](int) {
        // The new position is known only after the action; send the scroll notice then.
        QMetaObject::invokeMethod(slider, [this, slider] {
            if (CWnd* parentWnd = GetParent())
                parentWnd->SendMessage(WM_HSCROLL, MAKELONG(WORD(SB_THUMBTRACK), WORD(slider->value())), LPARAM(m_hWnd));
        }, Qt::QueuedConnection);
    });
    return AttachWidget(slider, parent, id, style);
}

void CSliderCtrl::SetRange(int min, int max, BOOL)
{
    if (auto* slider = qobject_cast<QSlider*>(GetWidget()))
        slider->setRange(min, max);
}

int CSliderCtrl::GetRangeMin() const
{
    auto* slider = qobject_cast<QSlider*>(GetWidget());
    return slider ? slider->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    auto* slider = qobject_cast<QSlider*>(GetWidget());
    return slider ? slider->maximum() : 0;
}

void CSliderCtrl::SetPos(int pos)
{
    if (auto* slider = qobject_cast<QSlider*>(GetWidget())) {
        QSignalBlocker quiet(slider);
        slider->setValue(pos);
    }
}

int CSliderCtrl::GetPos() const
{
    auto* slider = qobject_cast<QSlider*>(GetWidget());
    return slider ? slider->value() : 0;
}
