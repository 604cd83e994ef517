#include "ScrollRequestBar.h"

#include <QPointer>

ScrollRequestBar::ScrollRequestBar(Qt::Orientation orientation, QWidget* parent, StateSource state, Notify notify)
    : QScrollBar(orientation, parent), m_state(std::move(state)), m_notify(std::move(notify))
{
    setTracking(false);  // a drag moves the thumb on screen, never the value
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        UINT code = SB_ENDSCROLL;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        default: break;  // a move: the thumb goes back to the position (drags come as sliderMoved)
        }
        QPointer<ScrollRequestBar> self(this);
        if (ScrollState* s = m_state())
            setSliderPosition(s->pos);
        if (code != SB_ENDSCROLL)
            Request(code, 0);
        if (ScrollState* s = self ? m_state() : nullptr)
            setSliderPosition(s->pos);  // what the owner decided, which Qt now takes as the value
    });
    // While dragged the thumb stays under the mouse; the value moves only by the program.
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int position) {
        if (ScrollState* s = m_state())
            s->trackPos = position;
        Request(SB_THUMBTRACK, position);
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        QPointer<ScrollRequestBar> self(this);
        if (ScrollState* s = m_state())
            Request(SB_THUMBPOSITION, s->trackPos);
        if (ScrollState* s = self ? m_state() : nullptr)
            setSliderPosition(s->pos);
    });
}

void ScrollRequestBar::Request(UINT code, int pos)
{
    m_bActed = true;
    m_notify(code, pos);
}

void ScrollRequestBar::mouseReleaseEvent(QMouseEvent* e)
{
    QPointer<ScrollRequestBar> self(this);
    QScrollBar::mouseReleaseEvent(e);
    if (self && m_bActed) {
        m_bActed = false;
        m_notify(SB_ENDSCROLL, 0);
    }
}

void ScrollRequestBar::ShowState(const ScrollState& state)
{
    const QSignalBlocker block(this);
    setRange(state.min, state.Limit());
    setPageStep(std::max(state.page, 1));
    setSingleStep(1);
    if (!isSliderDown())
        setValue(state.pos);
}
