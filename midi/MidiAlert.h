#pragma once
// How the MIDI engine tells the user of a failure it has no caller to return to (a port that
// will not open, a damaged port-settings file): through a handler the application installs,
// which shows a message box. The engine never includes a window. Without a handler the alert
// is dropped. Called on the thread that found the failure; the handler posts or shows it.
#include <functional>

#include "CString.h"

enum class EMidiAlert {
    Error,    // a plain message box
    Warning,  // with the exclamation icon
};

using MidiAlertHandler = std::function<void(const CString& text, EMidiAlert kind)>;

// Replaces the handler; an empty one drops alerts.
void SetMidiAlertHandler(MidiAlertHandler handler);
void ShowMidiAlert(const CString& text, EMidiAlert kind);
