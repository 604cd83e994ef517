#pragma once
// One command to a MIDI thread (WM_KIV_MIDI_COMMAND): an EMidiCommand sub-command with a port
// index, a channel and two values. The input-device command carries its device as a pointer of
// its own, since a pointer does not fit the 32-bit values.
#include "CThreadMessage.h"
#include "EMidiCommand.h"
#include "MidiMessages.h"

class CMidiDevice;

class CMidiThreadMessage : public CThreadMessage {
public:
    CMidiThreadMessage(UINT subCommand, int port, int channel, LONG value = 0, LONG value2 = 0)
        : CThreadMessage(WM_KIV_MIDI_COMMAND, subCommand, value, value2), m_nPort(port), m_nChannel(channel)
    {
    }

    int GetPort() const { return m_nPort; }
    int GetChannel() const { return m_nChannel; }
    CMidiDevice* GetDevice() const { return m_pDevice; }
    void SetDevice(CMidiDevice* device) { m_pDevice = device; }

private:
    int m_nPort;
    int m_nChannel;
    CMidiDevice* m_pDevice = nullptr;
};
