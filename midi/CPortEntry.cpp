/*
 * Keeps the table of port slots and filters the messages sent through them, so that a controller
 * value a device already holds is not sent again. Public methods take the entry's lock and call
 * _locked forms, which compare with the sent record, update it and then send. The lock is not
 * recursive, so code holding it must call the _locked forms, and a device's Send must not call
 * back into the entry. SetBankProgram and the resets also keep the wanted record, from which
 * ResendChannelSetup restores the channels.
 */
#include "CPortEntry.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "CMidiDeviceDX.h"
#include "CMidiEvent.h"
#include "CMidiInstList.h"
#include "CPortTableLink.h"
#include "PairedControlChange.h"

namespace {

const BYTE kGMReset[] = {0x7E, 0x7F, 0x09, 0x01};
const BYTE kGSReset[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};
const BYTE kXGReset[] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00};
// The heads of the master-volume messages, up to the value.
const BYTE kUniversalMasterVolume[] = {0x7F, 0x7F, 0x04, 0x01};
const BYTE kGSMasterVolume[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04};
const BYTE kXGMasterVolume[] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x04};

bool IsChannel(int channel)
{
    return channel >= 0 && channel < MIDI_CHANNEL_COUNT;
}

bool IsDataByte(int value)
{
    return value >= 0 && value <= 0x7F;
}

// All notes off must reach the device whatever was sent before: notes may have started since.
bool IsRedundant(int controller, int value, BYTE sent)
{
    return value == sent && controller != 123;
}

// The controller values a device holds right after a reset (XG resets exactly these).
void WriteResetControllers(SChannelState& state)
{
    for (int controller : {0, 1, 5, 32, 64, 65, 66, 67, 93, 94})
        state.controllers[controller] = 0;
    state.controllers[7] = 100;
    for (int controller : {10, 71, 72, 73, 74})
        state.controllers[controller] = 64;
    state.controllers[11] = 127;
    state.controllers[91] = 40;
}

SChannelState UnsetState()
{
    SChannelState state;
    state.controllers.fill(CONTROLLER_UNSET);
    return state;
}

// The master volume a system-exclusive message sets (data without F0 and F7), or -1 when the
// message is not a master-volume message: the universal one (14 bits), GS address 40 00 04 and XG
// address 00 00 04 (7 bits each).
int MasterVolumeOf(const BYTE* data, int length)
{
    // The length is tested before the head, which keeps std::equal inside the data. The low seven
    // bits come first: data[4] = 0x00 and data[5] = 0x40 give 0x40 << 7 = 8192.
    if (length == 6 && std::equal(std::begin(kUniversalMasterVolume), std::end(kUniversalMasterVolume), data))
        return (data[4] & 0x7F) | (data[5] & 0x7F) << 7;
    if (length == 9 && std::equal(std::begin(kGSMasterVolume), std::end(kGSMasterVolume), data))
        return data[7] & 0x7F;
    if (length == 7 && std::equal(std::begin(kXGMasterVolume), std::end(kXGMasterVolume), data))
        return data[6] & 0x7F;
    return -1;
}

std::unique_ptr<CPortEntry> s_ports[PORT_TABLE_SIZE];

// How the song model reads the table (the mixer's levels, a track's device).
class PortTableLink final : public CPortTableLink {
public:
    CMidiDeviceDX* GetPortDevice(int port) const override
    {
        const CPortEntry* entry = GetPortEntry(port);
        return entry ? dynamic_cast<CMidiDeviceDX*>(entry->GetDevice()) : nullptr;
    }
    int GetSentController(int port, int channel, int controller) const override
    {
        const CPortEntry* entry = GetPortEntry(port);
        return entry ? entry->GetSentController(channel, controller) : kUnsetValue;
    }
};

PortTableLink s_link;
// GetSentController above answers one constant when there is no entry and passes the other on from
// the entry, so a caller can test for unset only while the two are equal.
static_assert(CONTROLLER_UNSET == CPortTableLink::kUnsetValue);

}  // namespace

CPortEntry::CPortEntry(int index, CMidiInst* instrument)
    : m_nIndex(index), m_strStatus("not configured"), m_pInstrument(instrument)
{
    // Bank 0 counts as wanted from the start while the program stays -1, so a first SetBankProgram
    // with bank 0 and 0 sees no change of bank. The sent records begin with the reset defaults
    // instead.
    SChannelState wanted = UnsetState();
    wanted.controllers[0] = 0;
    wanted.controllers[32] = 0;
    m_wanted.fill(wanted);
    m_programAsReset.fill(true);
    for (int channel = 0; channel < MIDI_CHANNEL_COUNT; ++channel)
        ResetChannelCache_locked(channel);
}

CMidiDevice* CPortEntry::GetDevice() const
{
    std::lock_guard lock(m_lock);
    return m_pDevice;
}

int CPortEntry::GetFlags() const
{
    std::lock_guard lock(m_lock);
    return m_nFlags;
}

void CPortEntry::SetFlags(int flags)
{
    std::lock_guard lock(m_lock);
    // Without a device both bits pass, so flags may be set first; SetDevice then masks them with
    // the new device's capabilities and opens it with them.
    const int capabilities = m_pDevice ? m_pDevice->GetCapabilities() : MIDI_DEVICE_OUTPUT | MIDI_DEVICE_INPUT;
    m_nFlags = flags & capabilities;
}

// Detaches the old device under the lock, closes and opens without it, then publishes the new
// device under the lock again. The flags are taken from the entry and cleared there, so after a
// null device or a failed opening SetFlags must come before the next attempt, or the device is
// opened with 0.
void CPortEntry::SetDevice(CMidiDevice* device)
{
    CMidiDevice* previous;
    int flags;
    {
        std::lock_guard lock(m_lock);
        // A send holds the lock until the device returns, so once this block ends no send is still
        // inside the old device and it can be closed.
        previous = m_pDevice;
        m_pDevice = nullptr;
        flags = m_nFlags;
        m_nFlags = 0;
        if (!device)
            m_strStatus = "not configured";
    }
    if (previous) {
        previous->Close();
        previous->SetPortIndex(-1);
    }
    if (!device)
        return;

    flags &= device->GetCapabilities();
    device->SetPortIndex(m_nIndex);
    {
        // A newly opened device is taken to hold the reset defaults. Its program is recorded as
        // unset, so the first valid SetProgram is not dropped as a repeat.
        std::lock_guard lock(m_lock);
        for (int channel = 0; channel < MIDI_CHANNEL_COUNT; ++channel)
            ResetChannelCache_locked(channel);
    }
    // Outside the lock: a failing device shows its error box. Meanwhile the entry has no device,
    // so sends from other threads are swallowed.
    const CString status = device->Open(flags);
    const bool opened = status == "OK";
    if (!opened) {
        device->Close();
        device->SetPortIndex(-1);
    }
    std::lock_guard lock(m_lock);
    m_strStatus = status;
    if (opened) {
        m_pDevice = device;
        m_nFlags = flags;
    }
}

CString CPortEntry::GetStatus() const
{
    std::lock_guard lock(m_lock);
    return m_strStatus;
}

CMidiInst* CPortEntry::GetInstrument() const
{
    std::lock_guard lock(m_lock);
    return m_pInstrument;
}

void CPortEntry::SetInstrument(CMidiInst* instrument)
{
    std::lock_guard lock(m_lock);
    m_pInstrument = instrument;
}

int CPortEntry::GetResetKind() const
{
    std::lock_guard lock(m_lock);
    return m_nResetKind;
}

void CPortEntry::SetResetKind(int kind)
{
    std::lock_guard lock(m_lock);
    m_nResetKind = kind;
}

int CPortEntry::GetMasterVolume() const
{
    std::lock_guard lock(m_lock);
    return m_nMasterVolume;
}

void CPortEntry::ResetChannelCache(int channel)
{
    if (!IsChannel(channel))
        return;
    std::lock_guard lock(m_lock);
    ResetChannelCache_locked(channel);
}

void CPortEntry::ResetChannelCache_locked(int channel)
{
    SChannelState& sent = m_sent[size_t(channel)];
    sent = UnsetState();
    WriteResetControllers(sent);
}

void CPortEntry::ResetGM()
{
    // The message and the records change under one hold of the lock, so a send from another thread
    // falls wholly before or after the reset and is compared with the matching record.
    std::lock_guard lock(m_lock);
    SendSysEx_locked(kGMReset, int(sizeof kGMReset));
    ResetChannels_locked(true);
}

void CPortEntry::ResetGS()
{
    std::lock_guard lock(m_lock);
    SendSysEx_locked(kGSReset, int(sizeof kGSReset));
    ResetChannels_locked(true);
}

void CPortEntry::ResetXG()
{
    std::lock_guard lock(m_lock);
    SendSysEx_locked(kXGReset, int(sizeof kXGReset));
    ResetChannels_locked(false);
}

// A GM or GS reset sets every channel to program 0 with the GM defaults; an XG reset sets the
// controllers and leaves the records' programs as they are.
void CPortEntry::ResetChannels_locked(bool gmOrGs)
{
    m_programAsReset.fill(true);
    for (int channel = 0; channel < MIDI_CHANNEL_COUNT; ++channel) {
        if (gmOrGs)
            ResetChannelCache_locked(channel);
        // Both records get the same values, so a ResendChannelSetup that follows finds no
        // difference in them. In the GM and GS case the wanted bank is not in the list and is
        // kept.
        for (SChannelState* state : {&m_wanted[size_t(channel)], &m_sent[size_t(channel)]}) {
            if (gmOrGs) {
                state->program = 0;
                state->reserved = 0;
                state->controllers[7] = 100;
                state->controllers[10] = 64;
                state->controllers[91] = 40;
                state->controllers[93] = 0;
                state->controllers[11] = 127;
            } else {
                WriteResetControllers(*state);
            }
        }
    }
}

void CPortEntry::SetBankProgram(int channel, int bankMsb, int bankLsb, int program)
{
    if (!IsChannel(channel))
        return;
    const BYTE msb = IsDataByte(bankMsb) ? BYTE(bankMsb) : CONTROLLER_UNSET;
    const BYTE lsb = IsDataByte(bankLsb) ? BYTE(bankLsb) : CONTROLLER_UNSET;
    // Held over all three sends, so no other thread can put a message of this entry between the
    // bank select and its program change.
    std::lock_guard lock(m_lock);
    SChannelState& wanted = m_wanted[size_t(channel)];
    SChannelState& sent = m_sent[size_t(channel)];
    // A device takes a bank select only with the next program change, so a new bank must be
    // followed by the program even when the program itself is unchanged.
    if (msb != wanted.controllers[0]) {
        sent.program = -1;
        // Clearing the low byte as well makes controller 32 go out again after controller 0, even
        // when its own value is unchanged.
        sent.controllers[32] = CONTROLLER_UNSET;
    }
    if (lsb != wanted.controllers[32])
        sent.program = -1;
    wanted.program = IsDataByte(program) ? program : -1;
    wanted.controllers[0] = msb;
    wanted.controllers[32] = lsb;
    // The order matters: bank high, bank low, then the program that makes the device take them.
    // Going from bank 0/0 to 8/0 with program 5 both times, the code above has cleared the sent
    // program and low byte, so controller 0 = 8, controller 32 = 0 and program 5 all go out. The
    // arguments are passed unconverted, so a -1 is dropped by the range tests.
    SetController_locked(channel, 0, bankMsb);
    SetController_locked(channel, 32, bankLsb);
    SetProgram_locked(channel, program);
}

void CPortEntry::SetProgram(int channel, int program)
{
    if (!IsChannel(channel))
        return;
    std::lock_guard lock(m_lock);
    SetProgram_locked(channel, program);
}

void CPortEntry::SetProgram_locked(int channel, int program)
{
    SChannelState& sent = m_sent[size_t(channel)];
    if (!IsDataByte(program))
        return;
    // Cleared before the comparison: choosing the very program the reset left still counts as a
    // choice.
    m_programAsReset[size_t(channel)] = false;
    if (program == sent.program)
        return;
    sent.program = program;
    if (CanSend_locked())
        m_pDevice->Send(CMidiEvent(m_nIndex, channel, 0, MEK_PROGRAM_CHANGE, program, 0, 0, 0));
}

void CPortEntry::SetController(int channel, int controller, int value)
{
    if (!IsChannel(channel))
        return;
    std::lock_guard lock(m_lock);
    SetController_locked(channel, controller, value);
}

void CPortEntry::SetController_locked(int channel, int controller, int value)
{
    if (!IsDataByte(controller) || !IsDataByte(value))
        return;
    BYTE& sent = m_sent[size_t(channel)].controllers[size_t(controller)];
    if (IsRedundant(controller, value, sent))
        return;
    sent = BYTE(value);
    if (CanSend_locked())
        m_pDevice->Send(CMidiEvent(m_nIndex, channel, 0, MEK_CONTROL_CHANGE, controller, value, 0, 0));
}

void CPortEntry::SendSysEx(const BYTE* bytes, int length)
{
    std::lock_guard lock(m_lock);
    SendSysEx_locked(bytes, length);
}

void CPortEntry::SendSysEx_locked(const BYTE* bytes, int length)
{
    if (CanSend_locked())
        m_pDevice->Send(CMidiEvent(m_nIndex, 0, 0, MEK_SYSEX, length, bytes));
}

void CPortEntry::SetMasterVolume(int value)
{
    // The low seven bits go first, as MasterVolumeOf reads them: 0x2000 becomes 0x00 0x40 and
    // 0x3FFF becomes 0x7F 0x7F. Bits above the fourteenth are cut off, here and in the stored
    // value.
    const BYTE message[] = {kUniversalMasterVolume[0], kUniversalMasterVolume[1], kUniversalMasterVolume[2],
                            kUniversalMasterVolume[3], BYTE(value & 0x7F), BYTE((value >> 7) & 0x7F)};
    std::lock_guard lock(m_lock);
    m_nMasterVolume = value & 0x3FFF;
    SendSysEx_locked(message, int(sizeof message));
}

void CPortEntry::SetControllerAll(int controller, int value)
{
    std::lock_guard lock(m_lock);
    for (int channel = 0; channel < MIDI_CHANNEL_COUNT; ++channel)
        SetController_locked(channel, controller, value);
}

void CPortEntry::SetReverbAll(int value)
{
    SetControllerAll(91, value);
}

void CPortEntry::SetChorusAll(int value)
{
    SetControllerAll(93, value);
}

void CPortEntry::SetVariationAll(int value)
{
    SetControllerAll(94, value);
}

void CPortEntry::SetPanAll(int value)
{
    SetControllerAll(10, value);
}

bool CPortEntry::CanSend_locked() const
{
    return m_pDevice && (m_nFlags & MIDI_DEVICE_OUTPUT);
}

void CPortEntry::Send(const CMidiEvent& event)
{
    std::lock_guard lock(m_lock);
    SendEvent_locked(event);
}

void CPortEntry::SendEvent_locked(const CMidiEvent& event)
{
    // Leaves before the records are touched, so an event that cannot be sent is not recorded
    // either; SetController and SetProgram do record without an output.
    if (!CanSend_locked())
        return;
    const int kind = event.GetKind();
    const int channel = event.GetChannel();
    if (kind == MEK_SYSEX) {
        const int volume = MasterVolumeOf(event.GetData(), event.GetDataLength());
        if (volume >= 0)
            m_nMasterVolume = volume;
        m_pDevice->Send(event);
        return;
    }
    if (!IsChannel(channel))
        return;
    SChannelState& sent = m_sent[size_t(channel)];
    const int a = event.GetA();
    const int b = event.GetB();
    switch (kind) {
    case MEK_PROGRAM_CHANGE:
        if (!IsDataByte(a))
            return;
        // Nothing is compared here: a played program change goes out even when it repeats the last
        // one, unlike in SetProgram.
        sent.program = a;
        m_programAsReset[size_t(channel)] = false;
        break;
    case MEK_CONTROL_CHANGE:
        if (!IsDataByte(a) || !IsDataByte(b) || IsRedundant(a, b, sent.controllers[size_t(a)]))
            return;
        sent.controllers[size_t(a)] = BYTE(b);
        break;
    // One event carries the values of two controllers, and only an unchanged low half lets it
    // shrink to a single control change. With low 5 and high 1 last sent, 5 and 1 send nothing, 5
    // and 2 send just the high controller, and 6 and 1 go out as the whole event.
    case MEK_PAIRED_CONTROL_CHANGE: {
        const int lsbController = kiv::PairedLsbController(a);
        const int msbController = kiv::PairedMsbController(a);
        const BYTE low = BYTE(kiv::PairedLowValue(b));
        const BYTE high = BYTE(kiv::PairedHighValue(b));
        BYTE& sentLow = sent.controllers[size_t(lsbController)];
        BYTE& sentHigh = sent.controllers[size_t(msbController)];
        if (sentLow == low) {
            if (sentHigh == high)
                return;
            sentHigh = high;
            m_pDevice->Send(CMidiEvent(m_nIndex, channel, 0, MEK_CONTROL_CHANGE, msbController, high, 0, 0));
            return;
        }
        // Both halves reach the device, so both are what was last sent; a stale record would
        // drop a later control change that the device needs.
        sentLow = low;
        sentHigh = high;
        break;
    }
    default:
        break;
    }
    m_pDevice->Send(event);
}

void CPortEntry::ResendChannelSetup(bool songIsGM)
{
    std::lock_guard lock(m_lock);
    for (int channel = 0; channel < MIDI_CHANNEL_COUNT; ++channel) {
        const SChannelState& wanted = m_wanted[size_t(channel)];
        SChannelState& sent = m_sent[size_t(channel)];
        if (songIsGM) {
            // Making the records equal lets the loop below skip both bank controllers.
            sent.controllers[0] = wanted.controllers[0];
            sent.controllers[32] = wanted.controllers[32];
        }
        // Controllers go out in rising order and before the program, so bank selects 0 and 32
        // reach the device ahead of the program change that applies them.
        for (int controller = 0; controller < MIDI_CONTROLLER_COUNT; ++controller) {
            const BYTE value = wanted.controllers[size_t(controller)];
            if (value != CONTROLLER_UNSET && value != sent.controllers[size_t(controller)])
                SetController_locked(channel, controller, value);
        }
        // SetProgram_locked still compares with the sent program, so an unchanged one is not
        // repeated. Channels count from 0, so 9 is General MIDI's drum channel 10.
        if (wanted.program != -1 && !(songIsGM && channel == 9))
            SetProgram_locked(channel, wanted.program);
    }
}

SChannelState CPortEntry::GetWantedState(int channel) const
{
    if (!IsChannel(channel))
        return UnsetState();
    std::lock_guard lock(m_lock);
    return m_wanted[size_t(channel)];
}

SChannelState CPortEntry::GetSentState(int channel) const
{
    if (!IsChannel(channel))
        return UnsetState();
    std::lock_guard lock(m_lock);
    return m_sent[size_t(channel)];
}

bool CPortEntry::IsProgramAsReset(int channel) const
{
    if (!IsChannel(channel))
        return false;
    std::lock_guard lock(m_lock);
    return m_programAsReset[size_t(channel)];
}

int CPortEntry::GetSentController(int channel, int controller) const
{
    if (!IsChannel(channel) || controller < 0 || controller >= MIDI_CONTROLLER_COUNT)
        return CONTROLLER_UNSET;
    std::lock_guard lock(m_lock);
    return m_sent[size_t(channel)].controllers[size_t(controller)];
}

void CreatePortTable()
{
    CMidiInst* instrument = GetMidiInstList()->GetDefault();
    for (int index = 0; index < PORT_TABLE_SIZE; ++index)
        s_ports[index] = std::make_unique<CPortEntry>(index, instrument);
    // Set last, so the song model cannot reach a half-filled table; DeletePortTable goes the other
    // way and withdraws the link before it destroys the entries.
    CPortTableLink::Set(&s_link);
}

void DeletePortTable()
{
    CPortTableLink::Set(nullptr);
    for (std::unique_ptr<CPortEntry>& entry : s_ports)
        entry.reset();
}

// Reads the table without a lock, which works because the table is filled before other threads
// start and emptied after they have ended.
CPortEntry* GetPortEntry(int index)
{
    if (index < 0 || index >= PORT_TABLE_SIZE)
        return nullptr;
    return s_ports[index].get();
}
