#pragma once
// Whether a modal state is open: a dialog, a message box, a file or print dialog, the print
// preview, a pop-up menu (everything CModalRunner runs) or a print job, each nested one counted.
// The event loop runs inside such a state while the code that opened it waits for it to end and
// then goes on with its windows, so work that may destroy windows (a song handed over by a second
// start) waits until the outermost state has ended. User-interface thread.
#include <functional>

namespace kiv {

// A modal state open for the object's lifetime.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

bool IsModal();

// Runs the call on a later turn of the event loop at which no modal state is open, after the
// calls queued before it. The calls never nest: one that opens a modal state itself holds the
// next back until that state and the call have ended.
void CallWhenNotModal(std::function<void()> call);
// The calls not run yet are dropped (a test's program ended).
void DropCallsWhenNotModal();

// No one is there to answer (a start that only prints, with no one at the screen): a message box
// writes its text to the standard error and answers as its close button would, without showing.
void SetUnattended(bool unattended);
bool IsUnattended();

}  // namespace kiv
