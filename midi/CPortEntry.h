#pragma once
// One of the 16 port-table entries through which every MIDI message of the program goes. Entry 0
// is OUTPUT 1, 1 OUTPUT 2, 2 INPUT, 3 THRU, 4 to 15 are spare. An entry binds its slot to a
// device, an instrument definition and a reset kind, and keeps two records per channel: what the
// program wants the channel set to, and what was last sent to the device. The sent record lets
// redundant controller and program messages be dropped; the wanted one lets a channel setup be
// sent again after a device reset.
//
// Threads: the user-interface thread (auditions, mixer, dialogs, port settings), the MIDI thread
// (commands, MIDI thru) and the timer thread (playback) send through the same entry. Each entry
// has a lock that covers its records, device, flags and settings; it is held for a cache test
// and the device send that follows, so the sent record always matches the order in which
// messages reached the device. The device is opened and closed outside the lock (opening can
// show a message box); the port settings change devices only while nothing plays.
#include <array>
#include <mutex>

#include "CString.h"
#include "WinTypes.h"

class CMidiDevice;
class CMidiEvent;
class CMidiInst;

enum EResetKind : int {
    RESET_NONE = 0,
    RESET_GM = 1,
    RESET_GS = 2,
    RESET_XG = 3,
};

constexpr int PORT_TABLE_SIZE = 16;
constexpr int MIDI_CHANNEL_COUNT = 16;
constexpr int MIDI_CONTROLLER_COUNT = 128;
// A controller value that has not been set (the records' values are otherwise 0 to 127).
constexpr BYTE CONTROLLER_UNSET = 0xFF;

struct SChannelState {
    int reserved = -1;  // 0 after a GM or GS reset, -1 when unset
    int program = -1;   // -1 when unset
    std::array<BYTE, MIDI_CONTROLLER_COUNT> controllers{};
};

class CPortEntry {
public:
    CPortEntry(int index, CMidiInst* instrument);
    CPortEntry(const CPortEntry&) = delete;
    CPortEntry& operator=(const CPortEntry&) = delete;

    int GetIndex() const { return m_nIndex; }
    CMidiDevice* GetDevice() const;
    // MIDI_DEVICE_OUTPUT and MIDI_DEVICE_INPUT; 0 while closed.
    int GetFlags() const;
    // The flags masked with the device's capabilities (with both bits when no device is set).
    void SetFlags(int flags);
    // User-interface thread. Closes the previous device; null leaves the entry closed ("not
    // configured"). Otherwise the sent records are reset and the device is opened with the flags;
    // a device whose open status is not "OK" is closed again and the entry stays closed.
    void SetDevice(CMidiDevice* device);
    // The device's last open status: "not configured", "OK" or the device's error status.
    CString GetStatus() const;

    // Not owned: the instrument-definition list owns the definitions.
    CMidiInst* GetInstrument() const;
    void SetInstrument(CMidiInst* instrument);
    // EResetKind; 1 (GM) for a new entry.
    int GetResetKind() const;
    void SetResetKind(int kind);
    // 14 bits; 0x3FFF for a new entry.
    int GetMasterVolume() const;

    // Marks the channel's sent record unset, then writes the defaults a reset device starts with.
    void ResetChannelCache(int channel);
    // Send the reset message and set both records to the state the reset leaves the device in.
    void ResetGM();
    void ResetGS();
    void ResetXG();

    // Every send below does nothing for a channel outside 0 to 15. The sent record is updated
    // even while the entry is closed or has no output.
    //
    // Stores the wanted bank and program and sends controllers 0 and 32 (unless -1) and the
    // program where they differ from what was sent. A changed bank makes the program count as
    // not sent, so the program change follows the bank select.
    void SetBankProgram(int channel, int bankMsb, int bankLsb, int program);
    // Sends the program change unless the program was the last sent; programs outside 0 to 127
    // are not sent.
    void SetProgram(int channel, int program);
    // Sends the control change unless the value was the last sent; controller 123 (all notes off)
    // is sent every time. Controllers and values outside 0 to 127 are not sent.
    void SetController(int channel, int controller, int value);
    // bytes: the message without F0 and F7.
    void SendSysEx(const BYTE* bytes, int length);
    // Stores the 14-bit value and sends the universal master-volume message.
    void SetMasterVolume(int value);
    // Controller 91, 93, 94 and 10 on all 16 channels.
    void SetReverbAll(int value);
    void SetChorusAll(int value);
    void SetVariationAll(int value);
    void SetPanAll(int value);

    // The path of every played event; nothing without a device or without output. A control
    // change equal to the last sent value is dropped (all notes off never is); program and control changes update the sent
    // record; a master-volume system-exclusive message (universal, GS or XG) updates the master
    // volume. Channel events on a channel outside 0 to 15 are dropped.
    void Send(const CMidiEvent& event);

    // After a device reset: sends every wanted controller that is set and differs from the sent
    // one, then the wanted program when it is set. With songIsGM the bank select is taken as sent
    // (copied from the wanted record) and channel 9 gets no program change, as a GM song leaves
    // the drum kit to the reset.
    void ResendChannelSetup(bool songIsGM);

    SChannelState GetWantedState(int channel) const;
    SChannelState GetSentState(int channel) const;
    // Whether no program has been chosen for the channel since the entry was made or its devices
    // were last reset: the channel then plays the program the reset left, whatever a song would
    // choose there.
    bool IsProgramAsReset(int channel) const;
    // The sent value of the controller, CONTROLLER_UNSET when unset or out of range.
    int GetSentController(int channel, int controller) const;

private:
    void ResetChannelCache_locked(int channel);
    void ResetChannels_locked(bool gmOrGs);
    void SendEvent_locked(const CMidiEvent& event);
    void SendSysEx_locked(const BYTE* bytes, int length);
    void SetProgram_locked(int channel, int program);
    void SetController_locked(int channel, int controller, int value);
    void SetControllerAll(int controller, int value);
    bool CanSend_locked() const;

    const int m_nIndex;
    mutable std::mutex m_lock;
    std::array<SChannelState, MIDI_CHANNEL_COUNT> m_wanted;  // under m_lock
    std::array<SChannelState, MIDI_CHANNEL_COUNT> m_sent;    // under m_lock
    std::array<bool, MIDI_CHANNEL_COUNT> m_programAsReset;   // under m_lock
    CMidiDevice* m_pDevice = nullptr;                        // under m_lock
    int m_nMasterVolume = 0x3FFF;                            // under m_lock
    CString m_strStatus;                                     // under m_lock
    CMidiInst* m_pInstrument;                                // under m_lock
    int m_nFlags = 0;                                        // under m_lock
    int m_nResetKind = RESET_GM;                             // under m_lock
};

// User-interface thread, at start-up before any other thread runs: creates the 16 entries, each
// with the instrument list's default definition, and registers the table as the song model's
// CPortTableLink. Deleting it at exit comes after the other threads have ended.
void CreatePortTable();
void DeletePortTable();
// The entry, or null without a table or for an index outside 0 to 15.
CPortEntry* GetPortEntry(int index);
