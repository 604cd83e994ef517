// The port table: opening and closing entries, the two channel records, the resets and the
// send path, read back byte for byte from the capture port.
#include "PortTableFixture.h"

#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPortTableLink.h"
#include "PairedControlChange.h"

namespace {

using CPortEntryTest = PortTableFixture;

// Builds a channel event at time 0. Nothing is range-checked here, so tests can pass a bad channel
// or data value and see what the entry does with it; b stays 0 for kinds with one data value.
CMidiEvent Channel(int kind, int channel, int a, int b = 0)
{
    return CMidiEvent(0, channel, 0, kind, a, b, 0, 0);
}

// The data goes in without the leading F0 and the closing F7: Send puts both around it on the
// wire.
CMidiEvent SysEx(const Bytes& data)
{
    return CMidiEvent(0, 0, 0, MEK_SYSEX, int(data.size()), data.data());
}

// These three are whole wire messages, F0 to F7, so they compare directly with Captured(). Code
// that feeds one into a send must strip the first and last byte.
const Bytes kGMReset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const Bytes kGSReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const Bytes kXGReset = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// The controllers a reset device starts with; every other one is unset.
SChannelState ResetState(int program, int reserved)
{
    SChannelState state;
    state.program = program;
    state.reserved = reserved;
    // Filling comes first, since the lines below overwrite single slots; a controller they do not
    // name must read as unset.
    state.controllers.fill(CONTROLLER_UNSET);
    for (int controller : {0, 1, 5, 32, 64, 65, 66, 67, 93, 94})
        state.controllers[controller] = 0;
    state.controllers[7] = 100;
    for (int controller : {10, 71, 72, 73, 74})
        state.controllers[controller] = 64;
    state.controllers[11] = 127;
    state.controllers[91] = 40;
    return state;
}

// Compares slot by slot instead of as a whole, so that a failure names the controller that
// differs.
void ExpectState(const SChannelState& actual, const SChannelState& expected)
{
    EXPECT_EQ(actual.reserved, expected.reserved);
    EXPECT_EQ(actual.program, expected.program);
    for (int controller = 0; controller < MIDI_CONTROLLER_COUNT; ++controller)
        EXPECT_EQ(actual.controllers[controller], expected.controllers[controller]) << "controller " << controller;
}

TEST_F(CPortEntryTest, ANewEntryWantsBankZeroAndHoldsTheResetDefaultsAsSent)
{
    // Rebuilds the table so that the entries are seen as CreatePortTable leaves them, with no
    // device set on any.
    DeletePortTable();
    CreatePortTable();
    for (int index = 0; index < PORT_TABLE_SIZE; ++index) {
        CPortEntry* entry = GetPortEntry(index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetIndex(), index);
        EXPECT_EQ(entry->GetDevice(), nullptr);
        EXPECT_EQ(entry->GetFlags(), 0);
        EXPECT_EQ(entry->GetStatus(), "not configured");
        EXPECT_EQ(entry->GetResetKind(), RESET_GM);
        EXPECT_EQ(entry->GetMasterVolume(), 0x3FFF);
        EXPECT_EQ(entry->GetInstrument(), GetMidiInstList()->GetDefault());
    }
    // Valid indexes run from 0 to PORT_TABLE_SIZE - 1; either side of that gives null, not a
    // clamped entry.
    EXPECT_EQ(GetPortEntry(-1), nullptr);
    EXPECT_EQ(GetPortEntry(PORT_TABLE_SIZE), nullptr);

    // Program and reserved keep the defaults of SChannelState here. The two records start out
    // different: the wanted one names only the bank, while the sent one assumes a freshly reset
    // device whose program is unknown (-1).
    SChannelState wanted;
    wanted.controllers.fill(CONTROLLER_UNSET);
    wanted.controllers[0] = 0;
    wanted.controllers[32] = 0;
    ExpectState(GetPortEntry(5)->GetWantedState(15), wanted);
    ExpectState(GetPortEntry(5)->GetSentState(15), ResetState(-1, -1));
    // Controller 128 and channel 16 are each one past the end, and both read as unset instead of
    // reaching outside the arrays.
    EXPECT_EQ(GetPortEntry(5)->GetSentController(0, 128), CONTROLLER_UNSET);
    EXPECT_EQ(GetPortEntry(5)->GetSentController(16, 7), CONTROLLER_UNSET);
}

TEST_F(CPortEntryTest, SettingADeviceOpensItResetsTheSentRecordsAndClearingItClosesTheEntry)
{
    EXPECT_TRUE(m_pCapture->IsOpen());
    EXPECT_EQ(m_pEntry->GetStatus(), "OK");
    EXPECT_EQ(m_pEntry->GetFlags(), MIDI_DEVICE_OUTPUT);
    EXPECT_EQ(m_pDevice->GetPortIndex(), 0);
    m_pEntry->SetController(3, 7, 20);
    m_pEntry->SetProgram(3, 9);
    // Captured() also empties the capture, so each check sees just the messages since the previous
    // call.
    EXPECT_EQ(Captured(), (Messages{{0xB3, 7, 20}, {0xC3, 9}}));

    // Moving the device to another entry: the flags are cut to what an output port can do.
    m_pEntry->SetDevice(nullptr);
    EXPECT_FALSE(m_pCapture->IsOpen());
    EXPECT_EQ(m_pDevice->GetPortIndex(), -1);
    EXPECT_EQ(m_pEntry->GetFlags(), 0);
    EXPECT_EQ(m_pEntry->GetStatus(), "not configured");
    CPortEntry* thru = GetPortEntry(3);
    // Without a device the flags are stored as asked. They are cut to the device's abilities in
    // SetDevice, and in any SetFlags made while a device is set, which is why input alone ends as
    // 0 below.
    thru->SetFlags(MIDI_DEVICE_OUTPUT | MIDI_DEVICE_INPUT);
    EXPECT_EQ(thru->GetFlags(), MIDI_DEVICE_OUTPUT | MIDI_DEVICE_INPUT);
    thru->SetDevice(m_pDevice.get());
    EXPECT_EQ(thru->GetFlags(), MIDI_DEVICE_OUTPUT);
    EXPECT_EQ(m_pDevice->GetPortIndex(), 3);
    EXPECT_TRUE(m_pCapture->IsOpen());
    thru->SetFlags(MIDI_DEVICE_INPUT);
    EXPECT_EQ(thru->GetFlags(), 0);

    // The entry that had the device keeps its records; setting a device resets the sent ones.
    EXPECT_EQ(m_pEntry->GetSentController(3, 7), 20);
    m_pEntry->SetFlags(MIDI_DEVICE_OUTPUT);
    m_pEntry->SetDevice(m_pDevice.get());
    // Program -1 means the device's program is not known, so the next SetProgram goes out whatever
    // its value.
    ExpectState(m_pEntry->GetSentState(3), ResetState(-1, -1));
    EXPECT_TRUE(Captured().empty());
}

TEST_F(CPortEntryTest, ADeviceThatWillNotOpenIsReportedAndLeavesTheEntryClosed)
{
    CDirectMusic::Terminate();
    // With a sound font path that does not exist, Initialize still succeeds; the failure comes
    // only when SetDevice opens the port.
    kiv::SetMidiPortSettings({"/nonexistent/none.sf2", false, true});
    ASSERT_EQ(CDirectMusic::Initialize(), 0);
    CMidiDeviceDX synth("synth", CDirectMusic::GetPort(0));
    CPortEntry* entry = GetPortEntry(1);
    entry->SetFlags(MIDI_DEVICE_OUTPUT);
    entry->SetDevice(&synth);

    // A failed open is rolled back on both sides: the entry loses its device and flags, and the
    // device gets no port index. Only the status text and the alert keep the reason.
    EXPECT_EQ(entry->GetDevice(), nullptr);
    EXPECT_EQ(entry->GetFlags(), 0);
    EXPECT_EQ(entry->GetStatus(), "NG:Failed Create Port");
    EXPECT_EQ(synth.GetPortIndex(), -1);
    ASSERT_EQ(m_alerts.Shown().size(), 1u);
    EXPECT_EQ(m_alerts.Shown()[0].kind, EMidiAlert::Warning);
    // The first 13 characters are the ten of the error code plus the three of the separator; the
    // message after them is not compared.
    EXPECT_EQ(m_alerts.Shown()[0].text.Left(13), "0x88781185 : ");
}

TEST_F(CPortEntryTest, AnEntryWithoutDeviceOrOutputSwallowsEverySendButKeepsItsRecords)
{
    CMidiDeviceDX input("input", CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId));
    CPortEntry* inputEntry = GetPortEntry(2);
    inputEntry->SetFlags(MIDI_DEVICE_OUTPUT | MIDI_DEVICE_INPUT);
    inputEntry->SetDevice(&input);
    EXPECT_EQ(inputEntry->GetFlags(), MIDI_DEVICE_INPUT);

    // Two ways to be closed for output: no device at all, and a device that can only do input.
    for (CPortEntry* entry : {GetPortEntry(1), inputEntry}) {
        entry->Send(Channel(MEK_NOTE, 0, 60, 100));
        entry->Send(Channel(MEK_CONTROL_CHANGE, 0, 1, 10));
        entry->SetController(0, 7, 90);
        entry->SetProgram(0, 5);
        entry->SetMasterVolume(0x100);
        // Skips F0 and takes the next four bytes, which leaves F7 out as well.
        entry->SendSysEx(kGMReset.data() + 1, 4);
        entry->ResetXG();
        EXPECT_EQ(entry->GetSentController(0, 1), 0) << "a send of a closed entry caches nothing";
        // Unlike Send, SetProgram and SetMasterVolume record their value even though nothing can
        // go out.
        EXPECT_EQ(entry->GetSentState(0).program, 5);
        EXPECT_EQ(entry->GetMasterVolume(), 0x100);
    }
    EXPECT_TRUE(Captured().empty());
    // The device is a local of this test, so the entry must let go of it before it is destroyed.
    inputEntry->SetDevice(nullptr);
}

TEST_F(CPortEntryTest, TheResetsSendTheirMessagesAndSetBothRecords)
{
    // Gives channel 4 a bank, a program and a controller outside the reset defaults, so the checks
    // show which of them each reset keeps.
    m_pEntry->SetBankProgram(4, 1, 2, 30);
    m_pEntry->SetController(4, 2, 50);
    Captured();

    for (bool gs : {false, true}) {
        gs ? m_pEntry->ResetGS() : m_pEntry->ResetGM();
        EXPECT_EQ(Captured(), Messages{gs ? kGSReset : kGMReset});
        // The sent record falls back to bank 0:0 while the wanted one keeps 1:2. That difference
        // is what lets ResendChannelSetup restore the bank later.
        ExpectState(m_pEntry->GetSentState(4), ResetState(0, 0));
        const SChannelState wanted = m_pEntry->GetWantedState(4);
        EXPECT_EQ(wanted.program, 0);
        EXPECT_EQ(wanted.reserved, 0);
        EXPECT_EQ(wanted.controllers[0], 1) << "a GM reset leaves the wanted bank";
        EXPECT_EQ(wanted.controllers[32], 2);
        EXPECT_EQ(wanted.controllers[7], 100);
        EXPECT_EQ(wanted.controllers[11], 127);
        EXPECT_EQ(wanted.controllers[1], CONTROLLER_UNSET);
    }
    // After a reset the device holds volume 100: setting it again sends nothing.
    m_pEntry->SetController(0, 7, 100);
    EXPECT_TRUE(Captured().empty());

    // The resets above wiped this setup, so it is made again before the XG case.
    m_pEntry->SetBankProgram(4, 1, 2, 30);
    m_pEntry->SetController(4, 2, 50);
    Captured();
    m_pEntry->ResetXG();
    EXPECT_EQ(Captured(), Messages{kXGReset});
    // XG keeps the programs and the controllers it does not reset.
    SChannelState sent = ResetState(30, 0);
    sent.controllers[2] = 50;
    ExpectState(m_pEntry->GetSentState(4), sent);
    // The wanted bank returns to 0:0 here, unlike after GM or GS, and controller 2 ends unset
    // although the sent record still holds 50.
    ExpectState(m_pEntry->GetWantedState(4), ResetState(30, 0));
}

TEST_F(CPortEntryTest, ARedundantControlChangeIsDroppedExceptAllNotesOff)
{
    // Send and SetController check the same sent record, so of these three requests for 90 only
    // the first goes out.
    m_pEntry->Send(Channel(MEK_CONTROL_CHANGE, 2, 7, 90));
    m_pEntry->Send(Channel(MEK_CONTROL_CHANGE, 2, 7, 90));
    m_pEntry->SetController(2, 7, 90);
    m_pEntry->SetController(2, 7, 100);
    m_pEntry->Send(Channel(MEK_CONTROL_CHANGE, 3, 7, 100));  // the reset default: already there
    // All Notes Off is an action, not a level the device keeps: notes may have started since the
    // last one, so all four requests must go out.
    m_pEntry->SetController(2, 123, 0);
    m_pEntry->SetController(2, 123, 0);
    m_pEntry->Send(Channel(MEK_CONTROL_CHANGE, 2, 123, 0));
    m_pEntry->Send(Channel(MEK_CONTROL_CHANGE, 2, 123, 0));
    EXPECT_EQ(Captured(),
              (Messages{{0xB2, 7, 90}, {0xB2, 7, 100}, {0xB2, 123, 0}, {0xB2, 123, 0}, {0xB2, 123, 0}, {0xB2, 123, 0}}));
    EXPECT_EQ(m_pEntry->GetSentController(2, 7), 100);
}

TEST_F(CPortEntryTest, ProgramChangesAreDroppedOnlyThroughSetProgram)
{
    m_pEntry->SetProgram(1, 5);
    m_pEntry->SetProgram(1, 5);
    // Send forwards a program change even when it repeats the sent program, but still records it.
    // That is why the 6 sent next makes the last SetProgram redundant: five calls, three messages.
    m_pEntry->Send(Channel(MEK_PROGRAM_CHANGE, 1, 5));
    m_pEntry->Send(Channel(MEK_PROGRAM_CHANGE, 1, 6));
    m_pEntry->SetProgram(1, 6);
    EXPECT_EQ(Captured(), (Messages{{0xC1, 5}, {0xC1, 5}, {0xC1, 6}}));
    EXPECT_EQ(m_pEntry->GetSentState(1).program, 6);
}

TEST_F(CPortEntryTest, AProgramChangeFollowsEveryChangedBankSelect)
{
    struct Case {
        int msb, lsb, program;
        Messages sent;
    };
    // The rows run in order on one entry, each starting from what the row before it sent. In the
    // third, only the LSB changes, yet program 5 is repeated, because a bank select takes effect
    // with the next program change. An msb and lsb of -1 send no bank select and leave the wanted
    // bank unset.
    const Case cases[] = {
        {1, 2, 5, {{0xB0, 0, 1}, {0xB0, 32, 2}, {0xC0, 5}}},
        {1, 2, 5, {}},
        {1, 3, 5, {{0xB0, 32, 3}, {0xC0, 5}}},
        // A new MSB also forgets the LSB, which a device may have cleared with it.
        {2, 3, 5, {{0xB0, 0, 2}, {0xB0, 32, 3}, {0xC0, 5}}},
        {2, 3, 7, {{0xC0, 7}}},
        {-1, -1, 8, {{0xC0, 8}}},
        {-1, -1, 8, {}},
    };
    for (const Case& c : cases) {
        m_pEntry->SetBankProgram(0, c.msb, c.lsb, c.program);
        EXPECT_EQ(Captured(), c.sent) << c.msb << ":" << c.lsb << " " << c.program;
    }
    const SChannelState wanted = m_pEntry->GetWantedState(0);
    EXPECT_EQ(wanted.controllers[0], CONTROLLER_UNSET);
    EXPECT_EQ(wanted.program, 8);
    // Channels outside 0 to 15 are ignored.
    m_pEntry->SetBankProgram(-1, 1, 1, 1);
    m_pEntry->SetBankProgram(16, 1, 1, 1);
    EXPECT_TRUE(Captured().empty());
}

TEST_F(CPortEntryTest, AfterAReopenOrAResetTheWantedChannelSetupIsSentAgain)
{
    // Reopening forgets what was sent; a GM song takes the bank as sent and leaves channel 9 alone.
    m_pEntry->SetBankProgram(0, 8, 1, 24);
    m_pEntry->SetBankProgram(9, 0, 0, 25);
    // Setting the same device again counts as reopening it: the sent record goes back to bank 0:0
    // and an unknown program, while the wanted record stays.
    m_pEntry->SetDevice(m_pDevice.get());
    Captured();
    m_pEntry->ResendChannelSetup(true);
    EXPECT_EQ(Captured(), (Messages{{0xC0, 24}}));
    m_pEntry->SetDevice(m_pDevice.get());
    m_pEntry->ResendChannelSetup(false);
    // Channel 9 gets only its program, because its wanted bank 0:0 already equals the reset
    // default. The repeated call below finds nothing left to send.
    EXPECT_EQ(Captured(), (Messages{{0xB0, 0, 8}, {0xB0, 32, 1}, {0xC0, 24}, {0xC9, 25}}));
    m_pEntry->ResendChannelSetup(false);
    EXPECT_TRUE(Captured().empty());

    // A GS reset sets the programs to 0 in both records and leaves the wanted bank.
    m_pEntry->ResetGS();
    Captured();
    m_pEntry->ResendChannelSetup(false);
    // Both records hold program 0 after the reset, so only the bank differs (8:1 against 0:0) and
    // no program change follows it.
    EXPECT_EQ(Captured(), (Messages{{0xB0, 0, 8}, {0xB0, 32, 1}}));
}

TEST_F(CPortEntryTest, MasterVolumeIsSentAndFollowsMasterVolumeMessages)
{
    m_pEntry->SetMasterVolume(0x1234);
    // The 14-bit volume is split into 7-bit halves, low one first: 0x1234 & 0x7F = 0x34 and 0x1234
    // >> 7 = 0x24.
    EXPECT_EQ(Captured(), (Messages{{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x34, 0x24, 0xF7}}));
    EXPECT_EQ(m_pEntry->GetMasterVolume(), 0x1234);

    struct Case {
        Bytes data;
        int volume;  // after the message
    };
    // The first form carries 14 bits, 0x40 << 7 | 0x00 = 0x2000. The next two carry one 7-bit
    // value that is stored unscaled, 0x64 as 100 and 0x50 as 80. The last row lacks its second
    // volume byte, so the 80 stays.
    const Case cases[] = {
        {{0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40}, 0x2000},
        {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x64, 0x58}, 100},
        {{0x43, 0x10, 0x4C, 0x00, 0x00, 0x04, 0x50}, 80},
        // Other messages of the same makers are not master volumes.
        {kGSReset, 80},
        {kXGReset, 80},
        {{0x7F, 0x7F, 0x04, 0x01, 0x00}, 80},
    };
    for (const Case& c : cases) {
        // Only the reset constants start with F0; they are cut down to the bare data that Send
        // expects.
        const Bytes data = c.data.front() == 0xF0 ? Bytes(c.data.begin() + 1, c.data.end() - 1) : c.data;
        m_pEntry->Send(SysEx(data));
        Bytes wire = {0xF0};
        wire.insert(wire.end(), data.begin(), data.end());
        wire.push_back(0xF7);
        EXPECT_EQ(Captured(), Messages{wire});
        EXPECT_EQ(m_pEntry->GetMasterVolume(), c.volume);
    }
}

TEST_F(CPortEntryTest, AllChannelSettersSendEachChannelOnce)
{
    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*set)(CPortEntry&, int);
        BYTE controller;
    };
    const Case cases[] = {{[](CPortEntry& e, int v) { e.SetReverbAll(v); }, 91},
                          {[](CPortEntry& e, int v) { e.SetChorusAll(v); }, 93},
                          {[](CPortEntry& e, int v) { e.SetVariationAll(v); }, 94},
                          {[](CPortEntry& e, int v) { e.SetPanAll(v); }, 10}};
    for (const Case& c : cases) {
        // 70 differs from every reset default involved (40, 0, 0 and 64), so the first call must
        // reach all 16 channels and the second must send nothing.
        c.set(*m_pEntry, 70);
        c.set(*m_pEntry, 70);
        Messages expected;
        for (BYTE channel = 0; channel < 16; ++channel)
            expected.push_back({BYTE(0xB0 | channel), c.controller, 70});
        EXPECT_EQ(Captured(), expected) << int(c.controller);
    }
}

TEST_F(CPortEntryTest, APairedControlChangeSendsOnlyTheHalvesTheDeviceLacks)
{
    const int volume = kiv::PairedControllers(7, 39);
    // The value packs both halves as MSB << 7 | LSB: 90 << 7 | 5 = 11525. The LSB goes out first,
    // and each half is checked against the sent record on its own.
    m_pEntry->Send(Channel(MEK_PAIRED_CONTROL_CHANGE, 0, volume, 90 << 7 | 5));
    EXPECT_EQ(Captured(), (Messages{{0xB0, 39, 5}, {0xB0, 7, 90}}));
    m_pEntry->Send(Channel(MEK_PAIRED_CONTROL_CHANGE, 0, volume, 90 << 7 | 5));
    m_pEntry->Send(Channel(MEK_PAIRED_CONTROL_CHANGE, 0, volume, 80 << 7 | 5));
    EXPECT_EQ(Captured(), (Messages{{0xB0, 7, 80}}));
    // The device holds 80 now, so a control change back to the old 100 must go out.
    m_pEntry->Send(Channel(MEK_PAIRED_CONTROL_CHANGE, 0, volume, 90 << 7 | 6));
    m_pEntry->Send(Channel(MEK_CONTROL_CHANGE, 0, 7, 90));
    m_pEntry->Send(Channel(MEK_CONTROL_CHANGE, 0, 7, 100));
    EXPECT_EQ(Captured(), (Messages{{0xB0, 39, 6}, {0xB0, 7, 90}, {0xB0, 7, 100}}));
}

TEST_F(CPortEntryTest, EveryOtherKindPassesUnchangedAndBadChannelEventsAreDropped)
{
    m_pEntry->Send(Channel(MEK_NOTE, 9, 36, 100));
    // A note-off leaves as a note-on with velocity 0, so its release velocity of 64 does not reach
    // the wire.
    m_pEntry->Send(Channel(MEK_NOTE_OFF, 9, 36, 64));
    // Bend 0 is the centre, which travels as 0x2000: low seven bits 0x00, high seven 0x40.
    m_pEntry->Send(Channel(MEK_PITCH_BEND, 1, 0));
    m_pEntry->Send(Channel(MEK_CHANNEL_PRESSURE, 1, 20));
    // From here on each event has one value out of range: the channel, the controller number, the
    // data value or the program. None is sent, and the records checked below stay as they were.
    m_pEntry->Send(Channel(MEK_NOTE, 16, 36, 100));
    m_pEntry->Send(Channel(MEK_NOTE, -1, 36, 100));
    m_pEntry->Send(Channel(MEK_CONTROL_CHANGE, 0, 128, 1));
    m_pEntry->Send(Channel(MEK_CONTROL_CHANGE, 0, 1, 200));
    m_pEntry->Send(Channel(MEK_PROGRAM_CHANGE, 0, 128));
    m_pEntry->SetController(0, 1, -1);
    m_pEntry->SetProgram(0, -1);
    EXPECT_EQ(Captured(), (Messages{{0x99, 36, 100}, {0x99, 36, 0}, {0xE1, 0x00, 0x40}, {0xD1, 20}}));
    EXPECT_EQ(m_pEntry->GetSentController(0, 1), 0);
    EXPECT_EQ(m_pEntry->GetSentState(0).program, -1);
}

TEST_F(CPortEntryTest, TheSongModelReadsDevicesAndSentLevelsThroughTheTable)
{
    CMidiTrack track;
    track.SetPort(0);
    track.SetChannel(2);
    m_pEntry->SetController(2, 7, 90);
    m_pEntry->SetController(2, 10, 20);
    EXPECT_EQ(track.GetPortDevice(), m_pDevice.get());
    EXPECT_EQ(track.GetVolume(), 90);
    // Nothing set expression on this channel, so the track reads the reset default from the sent
    // record.
    EXPECT_EQ(track.GetExpression(), 127);
    EXPECT_EQ(track.GetPan(), 20);
    track.SetPort(1);
    EXPECT_EQ(track.GetPortDevice(), nullptr);
    // A port without a device still has a sent record, so its default volume of 100 is read; a
    // port past the table has none and gives kUnsetValue.
    EXPECT_EQ(track.GetVolume(), 100);
    track.SetPort(16);
    EXPECT_EQ(track.GetVolume(), CPortTableLink::kUnsetValue);

    DeletePortTable();
    // Deleting the table also clears the link, so tracks that outlive it get null or unset values
    // instead of a dead entry.
    EXPECT_EQ(CPortTableLink::Get(), nullptr);
    track.SetPort(0);
    EXPECT_EQ(track.GetPortDevice(), nullptr);
    EXPECT_EQ(track.GetVolume(), CPortTableLink::kUnsetValue);
}

}  // namespace
