// The DirectMusic device: capabilities, opening, and the bytes each event kind becomes; and the
// device list.
#include "PortTableFixture.h"

#include "CMidiDeviceList.h"
#include "CMidiEvent.h"
#include "PairedControlChange.h"

namespace {

using CMidiDeviceDXTest = PortTableFixture;

TEST_F(CMidiDeviceDXTest, CapabilitiesFollowThePortAndOpenAnswersAStatus)
{
    // A device without a port is allowed: it has no capabilities, its port index is -1, and Open
    // answers with a status text instead of failing.
    CMidiDeviceDX none("none", nullptr);
    CMidiDeviceDX input("input", CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId));
    EXPECT_EQ(none.GetCapabilities(), 0);
    EXPECT_EQ(input.GetCapabilities(), MIDI_DEVICE_INPUT);
    EXPECT_EQ(m_pDevice->GetCapabilities(), MIDI_DEVICE_OUTPUT);
    EXPECT_EQ(none.GetKind(), 0);
    EXPECT_EQ(none.GetPortIndex(), -1);
    EXPECT_EQ(none.Open(MIDI_DEVICE_OUTPUT), "closed");
    // Nothing to compare here; sending without a port must simply return.
    none.Send(CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 0));

    // An open port stays open; Close closes it.
    EXPECT_EQ(m_pDevice->Open(MIDI_DEVICE_OUTPUT), "OK");
    m_pDevice->Close();
    EXPECT_FALSE(m_pCapture->IsOpen());
    EXPECT_EQ(m_pDevice->Open(MIDI_DEVICE_OUTPUT), "OK");
    EXPECT_TRUE(m_pCapture->IsOpen());
    EXPECT_TRUE(m_alerts.Shown().empty());
}

TEST_F(CMidiDeviceDXTest, EveryKindIsEncodedAsItsMessages)
{
    // What a and b mean depends on the kind: key and velocity for a note, parameter and value for
    // an RPN, the bend alone in a for a pitch bend.
    struct Case {
        int kind, channel, a, b;
        Messages sent;
    };
    // Both controller numbers travel packed in the one field a.
    const int volume = kiv::PairedControllers(7, 39);
    // Pitch bend is sent as value + 8192 in two 7-bit halves, low half first: 1 becomes 8193, sent
    // as 01 40, and 20000 is limited to 8191. RPN and NRPN split number and value at 8 bits, so
    // 0x0304 gives 3 and 4, while the paired controller splits its value at 7 bits and sends the
    // low part first. A note-off goes out as a note-on with velocity 0, without its release
    // velocity.
    const Case cases[] = {
        {MEK_NOTE, 3, 60, 100, {{0x93, 60, 100}}},
        {MEK_NOTE_OFF, 3, 60, 64, {{0x93, 60, 0}}},
        {MEK_PROGRAM_CHANGE, 15, 127, 0, {{0xCF, 127}}},
        {MEK_CONTROL_CHANGE, 0, 7, 90, {{0xB0, 7, 90}}},
        {MEK_POLY_PRESSURE, 1, 61, 30, {{0xA1, 61, 30}}},
        {MEK_CHANNEL_PRESSURE, 2, 40, 0, {{0xD2, 40}}},
        {MEK_PITCH_BEND, 0, 0, 0, {{0xE0, 0x00, 0x40}}},
        {MEK_PITCH_BEND, 0, -8192, 0, {{0xE0, 0x00, 0x00}}},
        {MEK_PITCH_BEND, 0, 8191, 0, {{0xE0, 0x7F, 0x7F}}},
        {MEK_PITCH_BEND, 0, 1, 0, {{0xE0, 0x01, 0x40}}},
        {MEK_NRPN, 4, 0x0102, 0x0304, {{0xB4, 99, 1}, {0xB4, 98, 2}, {0xB4, 6, 3}, {0xB4, 38, 4}}},
        {MEK_RPN, 4, 0x0000, 0x0C00, {{0xB4, 101, 0}, {0xB4, 100, 0}, {0xB4, 6, 12}, {0xB4, 38, 0}}},
        {MEK_PAIRED_CONTROL_CHANGE, 5, volume, 100 << 7 | 3, {{0xB5, 39, 3}, {0xB5, 7, 100}}},
        {MEK_META, 0, 5, 0, {}},
        {12, 0, 1, 1, {}},
        {13, 0, 1, 1, {}},
        {14, 0, 1, 1, {}},
        {MEK_REST, 0, 1, 1, {}},
        // Data bytes keep their 7 bits, so a bad value cannot become a status byte.
        {MEK_NOTE, 0, 0x80 | 60, 0x100 | 100, {{0x90, 60, 100}}},
        {MEK_PITCH_BEND, 0, 20000, 0, {{0xE0, 0x7F, 0x7F}}},
    };
    for (const Case& c : cases) {
        m_pDevice->Send(CMidiEvent(0, c.channel, 0, c.kind, c.a, c.b, 0, 0));
        // Captured must also empty the record, since each event is compared with its own messages
        // only.
        EXPECT_EQ(Captured(), c.sent) << "kind " << c.kind << " a " << c.a;
    }
}

TEST_F(CMidiDeviceDXTest, SystemExclusiveIsFramedAndMayBeLongerThanTheFirstBuffer)
{
    // With F0 and F7 around them, 126 and 127 data bytes make 128 and 129 bytes on the wire. The 9
    // after the 1000 shows that nothing of a longer message is left in a shorter one.
    for (size_t length : {size_t(0), size_t(4), size_t(126), size_t(127), size_t(1000), size_t(9)}) {
        Bytes data(length);
        // Data bytes stay below 0x80, as MIDI demands between F0 and F7.
        for (size_t i = 0; i < length; ++i)
            data[i] = BYTE(i & 0x7F);
        m_pDevice->Send(CMidiEvent(0, 0, 0, MEK_SYSEX, int(length), data.data()));
        Bytes wire = {0xF0};
        wire.insert(wire.end(), data.begin(), data.end());
        wire.push_back(0xF7);
        EXPECT_EQ(Captured(), Messages{wire}) << length;
    }
}

TEST(CMidiDeviceListTest, KeepsOneDeviceANameAndFindsItByName)
{
    CMidiDeviceList* list = GetMidiDeviceList();
    EXPECT_EQ(GetMidiDeviceList(), list);
    auto first = std::make_unique<CMidiDeviceDX>("{A}", nullptr);
    // Taken before the move, as the list owns the device afterwards and this pointer is all that
    // identifies it.
    CMidiDevice* kept = first.get();
    EXPECT_EQ(list->AddUnique(std::move(first)), kept);
    // A second device of the same name is not added; the caller gets the one already kept and must
    // go on with that.
    EXPECT_EQ(list->AddUnique(std::make_unique<CMidiDeviceDX>("{A}", nullptr)), kept);
    CMidiDevice* second = list->AddUnique(std::make_unique<CMidiDeviceDX>("{B}", nullptr));
    EXPECT_NE(second, kept);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->FindByName("{B}"), second);
    // Names are compared with regard to case.
    EXPECT_EQ(list->FindByName("{a}"), nullptr);
    // Deleting the list also drops its devices, so kept and second must not be used from here on.
    // The next GetMidiDeviceList starts an empty list, which the last call removes again for the
    // tests that follow.
    DeleteMidiDeviceList();
    EXPECT_EQ(GetMidiDeviceList()->GetCount(), 0);
    DeleteMidiDeviceList();
}

}  // namespace
