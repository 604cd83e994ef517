#pragma once
// Keeps the alerts the MIDI engine raises while it lives, in place of the application's
// message boxes.
#include <vector>

#include "MidiAlert.h"

class RecordingMidiAlerts {
public:
    struct Alert {
        CString text;
        EMidiAlert kind;
    };

    RecordingMidiAlerts()
    {
        SetMidiAlertHandler([this](const CString& text, EMidiAlert kind) { m_alerts.push_back({text, kind}); });
    }
    ~RecordingMidiAlerts() { SetMidiAlertHandler({}); }
    RecordingMidiAlerts(const RecordingMidiAlerts&) = delete;
    RecordingMidiAlerts& operator=(const RecordingMidiAlerts&) = delete;

    const std::vector<Alert>& Shown() const { return m_alerts; }

private:
    std::vector<Alert> m_alerts;
};
