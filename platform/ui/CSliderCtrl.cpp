/*
 * Turns a QSlider into a classic trackbar that reports user actions to its parent as scroll
 * messages. A key or mouse action is first remembered in m_pending, and once Qt has stored the new
 * value, sliderChange sends the matching code with it. Setters called by the program block the
 * slider's signals, which sliderChange checks to stay silent. With owner painting on, paint events
 * go to the window object through WndBridge instead of Qt's own drawing.
 */
#include "CSliderCtrl.h"

#include "WndBridge.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// Sub means towards the minimum, which the classic codes call up, for horizontal trackbars too. A
// dragged thumb (SliderMove) falls to the default.
UINT TrackbarCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return TB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return TB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return TB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return TB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return TB_TOP;
    case QAbstractSlider::SliderToMaximum: return TB_BOTTOM;
    default: return TB_THUMBTRACK;
    }
}

// Tells the parent of the window now serving the slider.
void Notify(QSlider* slider, UINT code)
{
    // The window object is looked up at each call, so messages carry the handle of the one serving
    // the slider at that moment.
    CWnd* self = CWnd::FromWidget(slider);
    CWnd* parent = self ? self->GetParent() : nullptr;
    if (!parent)
        return;
    UINT message = slider->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    parent->SendMessage(message, MAKELONG(WORD(code), WORD(slider->value())), LPARAM(self->m_hWnd));
}

class Slider : public QSlider {
public:
    Slider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
    {
        // Classic vertical trackbars have their minimum at the top.
        if (orientation == Qt::Vertical)
            setInvertedAppearance(true);
        // Qt emits actionTriggered before it updates value(), so sending from here would report
        // the old position; the action is only noted for sliderChange.
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { m_pending = action; });
        // Moves during a drag send no TB_ENDTRACK of their own, so the release sends the final
        // position and then the end.
        connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            Notify(this, TB_THUMBPOSITION);
            Notify(this, TB_ENDTRACK);
        });
    }

protected:
    // The keys of a classic trackbar: Left and Up towards the minimum, Right and Down towards the
    // maximum, Page Up and Page Down by a page, Home and End to the ends, whatever the orientation.
    void keyPressEvent(QKeyEvent* e) override
    {
        SliderAction action = SliderNoAction;
        switch (e->key()) {
        case Qt::Key_Left: case Qt::Key_Up: action = SliderSingleStepSub; break;
        case Qt::Key_Right: case Qt::Key_Down: action = SliderSingleStepAdd; break;
        case Qt::Key_PageUp: action = SliderPageStepSub; break;
        case Qt::Key_PageDown: action = SliderPageStepAdd; break;
        case Qt::Key_Home: action = SliderToMinimum; break;
        case Qt::Key_End: action = SliderToMaximum; break;
        default: QSlider::keyPressEvent(e); return;
        }
        // Page Up at 50 with a page of 10: triggerAction notes SliderPageStepSub, sets the value
        // to 40, and sliderChange sends TB_PAGEUP with 40, then TB_ENDTRACK.
        triggerAction(action);
        e->accept();
    }
    // An action has moved the value (sliderChange runs after the value is set): tell the parent
    // with the action's code.
    void sliderChange(SliderChange change) override
    {
        QSlider::sliderChange(change);
        // Blocked signals mark a change made by SetPos or SetRange.
        if (change != SliderValueChange || m_pending == SliderNoAction || signalsBlocked())
            return;
        const int action = m_pending;
        // Cleared before the parent is told, so a value change made from its handler is not
        // reported again under this action.
        m_pending = SliderNoAction;
        Notify(this, TrackbarCode(action));
        if (action != SliderMove)
            Notify(this, TB_ENDTRACK);
    }

public:
    QRect ThumbRect() const
    {
        // The style decides the handle's size and place, so it is asked with the slider's current
        // range, value and orientation.
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }
    bool m_ownerPaint = false;

protected:
    // Drawn by the window object: whatever Qt repaints (a moved thumb) is painted anew by it.
    void paintEvent(QPaintEvent* e) override
    {
        CWnd* self = m_ownerPaint ? CWnd::FromWidget(this) : nullptr;
        if (!self) {
            QSlider::paintEvent(e);
            return;
        }
        const QRect area = e->rect();
        // QRect's right() is the last pixel inside, while CRect's right is one past it; adding the
        // width converts, so left 0 and width 10 give 10.
        const CRect invalid(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
        // Marks what Qt wants repainted as invalid for the window object too, before the image is
        // painted; FALSE asks for no erasing.
        self->InvalidateRect(&invalid, FALSE);
        WndBridge::PaintClientImage(self, this, area);
    }
    bool event(QEvent* e) override
    {
        CWnd* self = m_ownerPaint ? CWnd::FromWidget(this) : nullptr;
        if (self && WndBridge::ClientImageEvent(self, e))
            return true;
        return QSlider::event(e);
    }

private:
    int m_pending = SliderNoAction;
};

QSlider* SliderOf(const CWnd* wnd) { return qobject_cast<QSlider*>(wnd->GetWidget()); }
// Slider declares no Q_OBJECT, so qobject_cast cannot single it out; a plain QSlider answers null
// here.
Slider* OwnSliderOf(const CWnd* wnd) { return dynamic_cast<Slider*>(wnd->GetWidget()); }

}  // namespace

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* slider = new Slider(style & TBS_VERT ? Qt::Vertical : Qt::Horizontal, parent ? parent->GetWidget() : nullptr);
    // A rectangle with neither width nor height leaves the geometry as Qt set it.
    if (!(rect.right == rect.left && rect.bottom == rect.top))
        slider->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return AttachWidget(slider, parent, id, style);
}

void CSliderCtrl::SetRange(int min, int max, BOOL)
{
    if (QSlider* slider = SliderOf(this)) {
        // A narrower range can move the value, which must not reach the parent as a user action.
        QSignalBlocker quiet(slider);
        slider->setRange(min, max);
    }
}

int CSliderCtrl::GetRangeMin() const
{
    QSlider* slider = SliderOf(this);
    return slider ? slider->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    QSlider* slider = SliderOf(this);
    return slider ? slider->maximum() : 0;
}

void CSliderCtrl::SetPos(int pos)
{
    if (QSlider* slider = SliderOf(this)) {
        QSignalBlocker quiet(slider);
        // Qt clamps to the current range, so the range must be set first: with Qt's default 0 to
        // 99, position 150 becomes 99.
        slider->setValue(pos);
    }
}

int CSliderCtrl::GetPos() const
{
    QSlider* slider = SliderOf(this);
    return slider ? slider->value() : 0;
}

void CSliderCtrl::SetLineSize(int size)
{
    if (QSlider* slider = SliderOf(this))
        slider->setSingleStep(size);
}

void CSliderCtrl::SetPageSize(int size)
{
    if (QSlider* slider = SliderOf(this))
        slider->setPageStep(size);
}

void CSliderCtrl::SetTicFreq(int freq)
{
    if (QSlider* slider = SliderOf(this)) {
        slider->setTickInterval(freq);
        // An interval of 0 means automatic spacing to Qt, so the ticks have to be switched off by
        // their position.
        slider->setTickPosition(freq > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
    }
}

void CSliderCtrl::EnableOwnerPaint()
{
    if (Slider* slider = OwnSliderOf(this)) {
        slider->m_ownerPaint = true;
        WndBridge::UseClientImage(this);
        Invalidate();
    }
}

void CSliderCtrl::GetThumbRect(RECT* r) const
{
    const Slider* slider = OwnSliderOf(this);
    // Without a slider the null QRect has width and height 0, so the answer is an all-zero
    // rectangle.
    const QRect thumb = slider ? slider->ThumbRect() : QRect();
    *r = CRect(thumb.left(), thumb.top(), thumb.left() + thumb.width(), thumb.top() + thumb.height());
}
