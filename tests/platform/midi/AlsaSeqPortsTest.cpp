// The ALSA sequencer's ports: their ids, and a machine without a sequencer.
#include <gtest/gtest.h>

#include <unistd.h>

#include "AlsaSeqPorts.h"

namespace {

TEST(AlsaSeqPortsTest, WithoutASequencerThereAreNoPortsAndNoError)
{
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sequencer";
    std::vector<std::unique_ptr<kiv::MidiPortBackend>> ports;
    kiv::AddAlsaSeqPorts(ports);
    EXPECT_TRUE(ports.empty());
}

TEST(AlsaSeqPortsTest, APortIdDependsOnlyOnDirectionAndNames)
{
    const GUID id = kiv::AlsaSeqPortId(false, "UM-ONE", "UM-ONE MIDI 1");
    EXPECT_EQ(kiv::AlsaSeqPortId(false, "UM-ONE", "UM-ONE MIDI 1"), id);
    EXPECT_FALSE(kiv::AlsaSeqPortId(true, "UM-ONE", "UM-ONE MIDI 1") == id);
    EXPECT_FALSE(kiv::AlsaSeqPortId(false, "UM-ONE", "UM-ONE MIDI 2") == id);
    EXPECT_FALSE(kiv::AlsaSeqPortId(false, "UM-ONE ", "UM-ONE MIDI 1") == id);
    // A name-based SHA-1 UUID: version 5, RFC 4122 variant.
    EXPECT_EQ(id.Data3 >> 12, 5);
    EXPECT_EQ(id.Data4[0] & 0xC0, 0x80);
}

}  // namespace
