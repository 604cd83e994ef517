/*
 * Sorts a MIDI byte stream one byte at a time and calls a virtual handler as each message
 * completes. Parse tells real-time, status and data bytes apart; OnStatus chooses the state that
 * gives the next data bytes their meaning, and OnData gathers them until the message is full.
 * State, running status, first data byte and system-exclusive buffer are members shared by both.
 * The handlers do nothing here, so a message has an effect only where a derived class overrides
 * its handler.
 */
#include "CMidiInputRender.h"

namespace {

constexpr size_t kFirstSysExCapacity = 512;

bool IsStatus(BYTE byte)
{
    return byte & 0x80;
}

bool IsRealtime(BYTE byte)
{
    return byte >= 0xF8;
}

// Program change and channel pressure carry one data byte, the other channel messages two.
bool HasOneDataByte(BYTE status)
{
    return status >= 0xC0 && status <= 0xDF;
}

}  // namespace

CMidiInputRender::CMidiInputRender(int portIndex) : m_nPortIndex(portIndex) {}

CMidiInputRender::~CMidiInputRender() = default;

void CMidiInputRender::OnRealtime(BYTE byte) {}

void CMidiInputRender::OnQuarterFrame(BYTE byte) {}

void CMidiInputRender::OnSongPosition(int value) {}

void CMidiInputRender::OnShortMessage(int status, int data1, int data2) {}

void CMidiInputRender::OnSysEx(const BYTE* bytes, int length) {}

void CMidiInputRender::Parse(const BYTE* bytes, size_t length)
{
    if (!bytes)
        return;
    for (size_t i = 0; i < length; ++i) {
        const BYTE byte = bytes[i];
        // Real-time bytes also have the high bit set, so they must be tested first: as a status,
        // F8 would discard an open system-exclusive message.
        if (IsRealtime(byte))
            OnRealtime(byte);
        else if (IsStatus(byte))
            OnStatus(byte);
        else
            OnData(byte);
    }
}

void CMidiInputRender::OnStatus(BYTE status)
{
    if (m_state == SYSEX) {
        if (status == 0xF7) {
            // F0 directly followed by F7 arrives here with length 0.
            OnSysEx(m_sysEx.data(), int(m_sysEx.size()));
            m_sysEx.clear();
            m_state = IDLE;
            return;
        }
        // The message lost its end: it cannot be trusted whole, so none of it is delivered.
        m_sysEx.clear();
        m_state = IDLE;
    }
    if (status < 0xF0) {
        // A channel message still waiting for data is dropped here without a call.
        m_byRunningStatus = status;
        m_state = STATUS;
        return;
    }
    // Every system common status ends running status and whatever message was incomplete.
    m_byRunningStatus = 0;
    switch (status) {
    case 0xF0:
        if (m_sysEx.capacity() < kFirstSysExCapacity)
            m_sysEx.reserve(kFirstSysExCapacity);
        m_sysEx.clear();
        m_state = SYSEX;
        break;
    case 0xF1:
        m_state = QUARTER_FRAME;
        break;
    case 0xF2:
        m_state = SONG_POSITION;
        break;
    case 0xF3:
        m_state = SONG_SELECT;
        break;
    default:
        // F4 and F5 are undefined, F6 (tune request) has no data, F7 without a message is stray.
        m_state = IDLE;
        break;
    }
}

void CMidiInputRender::OnData(BYTE data)
{
    switch (m_state) {
    case IDLE:
        break;
    case RUNNING:
    case STATUS:
        // RUNNING and STATUS are entered only with a channel status stored, so the running status
        // is never 0 here.
        if (HasOneDataByte(m_byRunningStatus)) {
            m_state = RUNNING;
            OnShortMessage(m_byRunningStatus, data, 0);
        } else {
            m_nFirstData = data;
            m_state = FIRST_DATA;
        }
        break;
    case FIRST_DATA:
        m_state = RUNNING;
        // Low byte first, centred on 64: data 0, 64 gives 0; 0, 0 gives -8192; 127, 127 gives 127
        // + 63 * 128 = 8191.
        if ((m_byRunningStatus & 0xF0) == 0xE0)
            OnShortMessage(m_byRunningStatus, m_nFirstData + (data - 64) * 128, 0);
        else
            OnShortMessage(m_byRunningStatus, m_nFirstData, data);
        break;
    case SYSEX:
        m_sysEx.push_back(data);
        break;
    case QUARTER_FRAME:
        m_state = IDLE;
        OnQuarterFrame(data);
        break;
    case SONG_POSITION:
        m_nFirstData = data;
        m_state = SONG_POSITION_HIGH;
        break;
    case SONG_POSITION_HIGH:
        m_state = IDLE;
        OnSongPosition(m_nFirstData | data << 7);
        break;
    case SONG_SELECT:
        m_state = IDLE;
        break;
    }
}
