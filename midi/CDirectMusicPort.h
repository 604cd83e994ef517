#pragma once
// One MIDI port of the machine: opens it, loads the GM instruments into a synthesizer, sends short
// and long messages, and reads input. The user-interface thread, the MIDI thread and the timer
// send to the same port, so every operation on a port is serialised by the port's lock.
#include <memory>
#include <mutex>
#include <vector>

#include "CString.h"
#include "Guid.h"
#include "WinTypes.h"

namespace kiv {
class Event;
class MidiPortBackend;
}  // namespace kiv

class CDirectMusicPort {
public:
    struct SPortInfo {
        GUID guidPort;
        CString strDescription;
        bool bInput = false;
        bool bDLS = false;  // takes a downloaded GM instrument set
        bool bGMInHardware = false;
        bool bGSInHardware = false;
        bool bXGInHardware = false;
        bool bExternal = false;
    };

    // Receives one input message: its bytes (a whole system-exclusive message is one message).
    using InputCallback = void (*)(const BYTE* data, DWORD length, void* context);

    explicit CDirectMusicPort(std::unique_ptr<kiv::MidiPortBackend> backend);
    // Closes the port.
    ~CDirectMusicPort();
    CDirectMusicPort(const CDirectMusicPort&) = delete;
    CDirectMusicPort& operator=(const CDirectMusicPort&) = delete;

    const SPortInfo& GetPortInfo() const { return m_info; }

    // User-interface thread. Opens the port and, for a DLS port, downloads the GM instruments; a
    // failed download closes the port again. Answers 0 or the port's result.
    HRESULT Open();
    HRESULT DownloadGMInstruments();
    void Close();
    bool IsOpen() const;

    // Any thread. 1 (nothing sent) while the port is not open.
    HRESULT SendShort(DWORD message);
    // A whole system-exclusive message, F0 to F7.
    HRESULT SendLong(const BYTE* data, DWORD length);

    // Input ports, open: the event is set whenever input is waiting.
    HRESULT SetReadNotification(kiv::Event* event);
    // MIDI thread: hands every waiting input message to the callback, oldest first. The callback
    // runs outside the port's lock, so it may send to other ports.
    void ReadInput(InputCallback callback, void* context);

private:
    void CloseLocked();

    std::unique_ptr<kiv::MidiPortBackend> m_pBackend;
    SPortInfo m_info;
    mutable std::mutex m_lock;
    bool m_bOpen = false;                        // under m_lock
    kiv::Event* m_pReadNotification = nullptr;   // under m_lock
    std::vector<std::vector<BYTE>> m_input;      // MIDI thread only: messages taken by ReadInput
};
