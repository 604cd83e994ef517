#pragma once
// A MIDI device over one port of the DirectMusic layer. The port belongs to the layer, so the
// device list must be deleted before the layer terminates.
#include <mutex>
#include <vector>

#include "CMidiDevice.h"
#include "WinTypes.h"

class CDirectMusicPort;

class CMidiDeviceDX : public CMidiDevice {
public:
    // name: the port's GUID text. Capabilities: input for an input port, output for an output
    // port, none without a port.
    CMidiDeviceDX(CString name, CDirectMusicPort* port);

    // User-interface thread. Opens the port unless it is open already; a port that will not open
    // is reported in a message box and answers "NG:Failed Create Port". "closed" without a port.
    CString Open(int flags) override;
    void Close() override;
    // Any thread. Channel and data bytes are cut to their 4 and 7 bits, so a bad value can never
    // turn into a status byte on the wire.
    void Send(const CMidiEvent& event) override;

    CDirectMusicPort* GetPort() const { return m_pPort; }

private:
    void SendControlChange(int channel, int controller, int value);

    CDirectMusicPort* m_pPort;
    // F0, the data, F7 of the message being sent. It keeps its largest size, so only a message
    // longer than every earlier one allocates. Shared by the entries that hold this device.
    std::mutex m_sysExLock;
    std::vector<BYTE> m_sysExBuffer;  // under m_sysExLock
};
