#pragma once
// Inside the window layer only: the Qt bar that shows a scroll bar's state (ScrollState) and turns
// the user's clicks and drags into classic requests (SB_LINEUP ... SB_THUMBTRACK, SB_ENDSCROLL
// when the button comes up) instead of moving itself: only the program moves the thumb. Used by
// the scroll-bar control and by a window's own bars.
#include "ScrollState.h"

#include <QScrollBar>

#include <functional>

class ScrollRequestBar : public QScrollBar {
public:
    // The state is asked for at each request (null: the bar's owner is gone); the notice gets
    // the request and, for the thumb's, the tracking position.
    using StateSource = std::function<ScrollState*()>;
    using Notify = std::function<void(UINT code, int pos)>;
    ScrollRequestBar(Qt::Orientation orientation, QWidget* parent, StateSource state, Notify notify);
    // Range, page and position (whether it is enabled is the owner's to set).
    void ShowState(const ScrollState& state);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Request(UINT code, int pos);

    StateSource m_state;
    Notify m_notify;
    bool m_bActed = false;  // a request went out since the button went down
};
