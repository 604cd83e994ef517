#pragma once
// The tip that follows the mouse while a skinned slider or knob is dragged: a tracking tool of
// the answering window (the slider's parent, the knob itself) whose text that window gives for
// the control (TTN_NEEDTEXT with the control's handle), shown 32 pixels below the cursor.
// User-interface thread.
#include <memory>

class CToolTipCtrl;
class CWnd;

namespace skin {

// The tip, shown; null (after the message the classic control gives) when it cannot be made.
std::unique_ptr<CToolTipCtrl> MakeTrackingTip(CWnd* control, CWnd* answerer);
// Moves the tip to the cursor and asks the answering window for its text again.
void MoveTrackingTip(CToolTipCtrl& tip, CWnd* control, CWnd* answerer);

}  // namespace skin
