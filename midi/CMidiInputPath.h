#pragma once
// The road of MIDI input on the MIDI thread: the input device's port is read, its bytes parsed,
// and every accepted message goes to the song's record track: echoed at once to the track's port
// and channel (MIDI thru) and appended to the track's record buffer, notes closed by their
// note-offs. Without a record track input is neither echoed nor kept.
//
// The MIDI thread owns one path and lends it the CMidiInputHost (song, the tick that sounds, end
// limit, notices). On the input-device command it calls SetInputDevice; when the read notification
// fires, ReadInput.
//
// Threads: everything here runs on the MIDI thread. The song's record track, its port and
// channel are read under the song lock, which is held while an event is echoed and filed; the
// record buffer is edited under its own lock (CMidiTrack::EditRecordBuffer), so the user-interface
// thread may take it at any time.
#include <cstddef>
#include <memory>
#include <vector>

#include "WinTypes.h"

class CMidiDevice;
class CMidiEvent;
class CMidiInputHost;
class CMidiTrack;

namespace kiv {
class Event;
}

class CMidiInputPath {
public:
    // Bits of IsFiltered's mask, in the order of the channel statuses.
    enum EFilter : int {
        FILTER_NOTES = 0x01,
        FILTER_POLY_PRESSURE = 0x02,
        FILTER_CONTROL_CHANGES = 0x04,
        FILTER_PROGRAM_CHANGES = 0x08,
        FILTER_CHANNEL_PRESSURE = 0x10,
        FILTER_PITCH_BENDS = 0x20,
        FILTER_SYSEX = 0x40,
    };
    // The mask of recording: notes, note-offs, program changes, pitch bends and the controllers
    // a take keeps pass; everything else is dropped before the thru output.
    static constexpr int kRecordFilter = FILTER_POLY_PRESSURE | FILTER_CHANNEL_PRESSURE | FILTER_SYSEX;
    // The provisional length of a recorded note until its note-off comes, and the longest piece
    // of a tied chain a long note becomes (a whole note).
    static constexpr int kOpenNoteLength = 1920;

    explicit CMidiInputPath(CMidiInputHost& host);
    ~CMidiInputPath();
    CMidiInputPath(const CMidiInputPath&) = delete;
    CMidiInputPath& operator=(const CMidiInputPath&) = delete;

    // The input-device command. The parser starts afresh for the first port-table entry that
    // holds the device (port index -1 when none does), and the device's port, when it has one,
    // sets the notification whenever input is waiting; the previous device's port stops
    // notifying. Null leaves no input device.
    void SetInputDevice(CMidiDevice* device, kiv::Event* notification);
    CMidiDevice* GetInputDevice() const { return m_pDevice; }
    // The port-table entry the input is reported from (the notices' port byte); -1 for none.
    int GetPortIndex() const;

    // When the read notification fired: parses every message waiting at the input device's port.
    // Nothing without a device or port.
    void ReadInput();
    // Bytes of the input stream, in any pieces.
    void Parse(const BYTE* bytes, size_t length);

    // The parser's two routed handlers. A channel message is reported with notice 13, then made
    // an event of its kind and routed; a system-exclusive message is routed as one event.
    void OnShortMessage(int port, int status, int data1, int data2);
    void OnSysEx(int port, const BYTE* bytes, int length);
    // Echoes and records the event, or drops it: beyond the end limit, a universal MMC, MTC or
    // non-real-time message, filtered, or without a record track. The event takes the host's
    // input tick, the record track's port and channel and the track as owner; the caller keeps it.
    void RouteEvent(CMidiEvent& event);

    // True for an event that is not recorded under the mask (EFilter bits): notes and note-offs
    // with FILTER_NOTES, program changes with FILTER_PROGRAM_CHANGES, pitch bends with
    // FILTER_PITCH_BENDS, system exclusive with FILTER_SYSEX; control changes with
    // FILTER_CONTROL_CHANGES, and without it those other than bank select, data entry, volume,
    // pan, expression, the effect depths and the RPN numbers; every other kind (the pressures
    // among them, whatever their bits) always.
    static bool IsFiltered(const CMidiEvent& event, int mask);

private:
    class CRender;
    // A note filed in the record buffer that no note-off has closed yet.
    struct SOpenNote {
        int channel;
        int key;
        int serial;
    };

    void RecordNote(CMidiTrack& track, const CMidiEvent& note);
    void CloseNote(CMidiTrack& track, const CMidiEvent& noteOff);

    CMidiInputHost& m_host;
    CMidiDevice* m_pDevice = nullptr;
    std::unique_ptr<CRender> m_pRender;
    // In the order pressed; a note-off closes the latest of its key and channel.
    std::vector<SOpenNote> m_openNotes;
};
