/*
 * Keeps one process-wide alert handler behind a mutex and passes alerts to it on the calling
 * thread.
 */
#include "MidiAlert.h"

#include <mutex>

namespace {

std::mutex& HandlerLock()
{
    static std::mutex lock;
    return lock;
}

MidiAlertHandler& Handler()
{
    static MidiAlertHandler handler;
    return handler;
}

}  // namespace

void SetMidiAlertHandler(MidiAlertHandler handler)
{
    std::lock_guard guard(HandlerLock());
    Handler() = std::move(handler);
}

void ShowMidiAlert(const CString& text, EMidiAlert kind)
{
    // Copied under the lock and called after it, so the handler may itself install another without
    // deadlock.
    MidiAlertHandler handler;
    {
        std::lock_guard guard(HandlerLock());
        handler = Handler();
    }
    if (handler)
        handler(text, kind);
}
