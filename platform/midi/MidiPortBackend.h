#pragma once
// One MIDI port the platform offers: the software synthesizer, a port of the ALSA sequencer, or
// an in-memory port for tests. The caller serialises every call on one port (several threads
// send), opens before it sends, and may open and close a port any number of times.
#include <memory>
#include <vector>

#include "CString.h"
#include "Guid.h"
#include "MidiResult.h"
#include "WinTypes.h"

namespace kiv {

class Event;

struct MidiPortDescription {
    GUID id;              // stable across runs and reboots
    CString name;
    bool input = false;   // an input port; otherwise an output port
    bool dls = false;     // takes a downloaded instrument set (the software synthesizer)
    bool gmInHardware = false;
    bool gsInHardware = false;
    bool xgInHardware = false;
    bool external = false;  // hardware outside the computer
};

class MidiPortBackend {
public:
    virtual ~MidiPortBackend() = default;
    MidiPortBackend(const MidiPortBackend&) = delete;
    MidiPortBackend& operator=(const MidiPortBackend&) = delete;

    const MidiPortDescription& Description() const { return m_description; }

    // S_OK or a MIDI_E_* result; MIDI_E_ALREADY_OPEN when open.
    virtual HRESULT Open() = 0;
    // Loads the GM instrument set into a synthesizer port that is open; others have none to load.
    virtual HRESULT DownloadGMInstruments() { return S_OK; }
    virtual void Close() = 0;

    // Output ports. A short message holds its status byte lowest, then data 1, then data 2; a long
    // message is a whole system-exclusive message from F0 to F7, of any length. The message is
    // due at the stamp the sending thread carries (CurrentMidiStamp()); the synthesizer and the
    // ALSA ports play it then, and none lets a message overtake one sent before it.
    virtual HRESULT SendShort(DWORD message) { return MIDI_E_PORT_NOT_OUTPUT; }
    virtual HRESULT SendLong(const BYTE* data, size_t length) { return MIDI_E_PORT_NOT_OUTPUT; }

    // Input ports: the event is set whenever a message arrives (and at once when messages are
    // waiting); nullptr stops that.
    virtual HRESULT SetReadNotification(Event* event) { return MIDI_E_PORT_NOT_INPUT; }
    // Input ports: takes the oldest received message; false when none is waiting.
    virtual bool ReadMessage(std::vector<BYTE>& message) { return false; }

protected:
    explicit MidiPortBackend(MidiPortDescription description) : m_description(std::move(description)) {}

private:
    MidiPortDescription m_description;
};

}  // namespace kiv
