#pragma once
// Turns the byte stream of a MIDI input port into messages. The port may hand over a message in
// pieces or several messages at once; the parser keeps its state between calls, so the split
// does not matter.
//
// What the stream may hold and how it is read:
// - real-time bytes (F8 to FF) may come anywhere, even inside another message, and leave it whole;
// - running status: data bytes after a complete channel message start another one of the same
//   status;
// - system common messages (F1 to F7) end running status, as MIDI asks;
// - a system-exclusive message of any length is delivered whole; one that another status byte
//   interrupts before its F7 is dropped, and that status byte is read as usual;
// - data bytes with no status to belong to (after power-up, a cable plugged in mid-message) are
//   skipped.
//
// Threads: one parser belongs to one thread (the MIDI thread), which calls Parse and receives the
// handlers on itself.
#include <cstddef>
#include <vector>

#include "WinTypes.h"

class CMidiInputRender {
public:
    // portIndex: the port-table entry the input comes from, -1 when none holds the device.
    explicit CMidiInputRender(int portIndex);
    virtual ~CMidiInputRender();
    CMidiInputRender(const CMidiInputRender&) = delete;
    CMidiInputRender& operator=(const CMidiInputRender&) = delete;

    int GetPortIndex() const { return m_nPortIndex; }

    void Parse(const BYTE* bytes, size_t length);

protected:
    // The handlers do nothing here; the MIDI thread's parser overrides the two it routes.
    virtual void OnRealtime(BYTE byte);
    // The data byte of an MTC quarter frame (F1).
    virtual void OnQuarterFrame(BYTE byte);
    // The song position pointer (F2) in MIDI beats, 0 to 16383.
    virtual void OnSongPosition(int value);
    // A channel message. For pitch bend (E0 to EF) data1 is the signed bend -8192..8191 and data2
    // is 0; otherwise both are the message's data bytes (data2 0 for a one-byte message).
    virtual void OnShortMessage(int status, int data1, int data2);
    // A system-exclusive message without its F0 and F7. The bytes are the parser's: valid only
    // during the call.
    virtual void OnSysEx(const BYTE* bytes, int length);

private:
    enum EState {
        IDLE = 0,
        RUNNING = 1,      // a channel message ended; data bytes start another of the same status
        STATUS = 2,       // a channel status arrived, no data yet
        FIRST_DATA = 3,   // the first of two data bytes arrived
        SYSEX = 4,
        QUARTER_FRAME = 5,
        SONG_POSITION = 6,
        SONG_POSITION_HIGH = 7,  // the low 7 bits of the song position arrived
        SONG_SELECT = 8,
    };

    void OnStatus(BYTE status);
    void OnData(BYTE data);

    const int m_nPortIndex;
    EState m_state = IDLE;
    BYTE m_byRunningStatus = 0;
    // The first data byte of a channel message, or the low bits of a song position.
    int m_nFirstData = 0;
    // The system-exclusive message being received. It keeps its capacity, so only a message
    // longer than every earlier one allocates.
    std::vector<BYTE> m_sysEx;
};
