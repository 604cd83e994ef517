/*
 * Turns song events into MIDI messages for one DirectMusic port. Send chooses by event kind:
 * channel messages are packed into a DWORD by ShortMessage, parameter changes and paired
 * controllers become several control changes, and system-exclusive data are framed in a buffer
 * that the sending threads share. Kinds without a case send nothing, and without a port Send and
 * Close do nothing.
 */
#include "CMidiDeviceDX.h"

#include <algorithm>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CMidiEvent.h"
#include "MidiAlert.h"
#include "PairedControlChange.h"

namespace {

// The room a common system-exclusive message needs, so the first ones allocate nothing.
constexpr size_t kInitialSysExBytes = 128;

// The status goes in the lowest byte, then the data bytes: 0x90, 60, 100 gives 0x643C90.
DWORD ShortMessage(int status, int data1, int data2 = 0)
{
    return DWORD(status & 0xFF) | DWORD(data1 & 0x7F) << 8 | DWORD(data2 & 0x7F) << 16;
}

int CapabilitiesOf(const CDirectMusicPort* port)
{
    if (!port)
        return 0;
    return port->GetPortInfo().bInput ? MIDI_DEVICE_INPUT : MIDI_DEVICE_OUTPUT;
}

}  // namespace

CMidiDeviceDX::CMidiDeviceDX(CString name, CDirectMusicPort* port)
    : CMidiDevice(std::move(name), CapabilitiesOf(port)), m_pPort(port)
{
    m_sysExBuffer.reserve(kInitialSysExBytes);
}

CString CMidiDeviceDX::Open(int)
{
    if (!m_pPort)
        return "closed";
    if (!m_pPort->IsOpen()) {
        const HRESULT result = m_pPort->Open();
        if (FAILED(result)) {
            CString text;
            CDirectMusic::FormatDirectMusicError(result, text);
            ShowMidiAlert(text, EMidiAlert::Warning);
            return "NG:Failed Create Port";
        }
    }
    return "OK";
}

void CMidiDeviceDX::Close()
{
    if (m_pPort)
        m_pPort->Close();
}

// Send has checked the port for null before it calls this.
void CMidiDeviceDX::SendControlChange(int channel, int controller, int value)
{
    m_pPort->SendShort(ShortMessage(0xB0 | (channel & 0x0F), controller, value));
}

void CMidiDeviceDX::Send(const CMidiEvent& event)
{
    if (!m_pPort)
        return;
    const int channel = event.GetChannel() & 0x0F;
    const int a = event.GetA();
    const int b = event.GetB();
    switch (event.GetKind()) {
    case MEK_NOTE:
        m_pPort->SendShort(ShortMessage(0x90 | channel, a, b));
        break;
    case MEK_NOTE_OFF:
        // Sent as a note-on with velocity 0, which receivers take as a note-off; the event's own
        // release velocity is not sent.
        m_pPort->SendShort(ShortMessage(0x90 | channel, a, 0));
        break;
    case MEK_PROGRAM_CHANGE:
        m_pPort->SendShort(ShortMessage(0xC0 | channel, a));
        break;
    case MEK_CONTROL_CHANGE:
        SendControlChange(channel, a, b);
        break;
    case MEK_SYSEX: {
        const int length = event.GetDataLength();
        // Held through SendLong, since another thread's message would overwrite the buffer.
        std::lock_guard lock(m_sysExLock);
        // Two bytes more than the data, for F0 and F7; empty data still send F0 F7.
        m_sysExBuffer.resize(size_t(length) + 2);
        m_sysExBuffer.front() = 0xF0;
        if (length > 0)
            std::copy_n(event.GetData(), length, m_sysExBuffer.begin() + 1);
        m_sysExBuffer.back() = 0xF7;
        m_pPort->SendLong(m_sysExBuffer.data(), DWORD(m_sysExBuffer.size()));
        break;
    }
    case MEK_POLY_PRESSURE:
        m_pPort->SendShort(ShortMessage(0xA0 | channel, a, b));
        break;
    case MEK_CHANNEL_PRESSURE:
        m_pPort->SendShort(ShortMessage(0xD0 | channel, a));
        break;
    case MEK_PITCH_BEND: {
        // a is signed around the centre; the wire carries it offset by 8192 in 14 bits.
        const int value = std::clamp(a, -8192, 8191) + 8192;
        // The low seven bits go first: a = 0 becomes 8192 and sends 0, 64; a = 8191 becomes 16383
        // and sends 127, 127.
        m_pPort->SendShort(ShortMessage(0xE0 | channel, value & 0x7F, value >> 7));
        break;
    }
    case MEK_NRPN:
        // The parameter is selected before controllers 6 and 38 set its value, as they act on the
        // current selection. ShortMessage cuts the high byte off a and b: a = 0x0108 sends 1, then
        // 8.
        SendControlChange(channel, 99, a >> 8);
        SendControlChange(channel, 98, a);
        SendControlChange(channel, 6, b >> 8);
        SendControlChange(channel, 38, b);
        break;
    case MEK_RPN:
        SendControlChange(channel, 101, a >> 8);
        SendControlChange(channel, 100, a);
        SendControlChange(channel, 6, b >> 8);
        SendControlChange(channel, 38, b);
        break;
    case MEK_PAIRED_CONTROL_CHANGE:
        SendControlChange(channel, kiv::PairedLsbController(a), kiv::PairedLowValue(b));
        SendControlChange(channel, kiv::PairedMsbController(a), kiv::PairedHighValue(b));
        break;
    default:
        break;
    }
}
