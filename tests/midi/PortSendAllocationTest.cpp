// Sending a played event through a port-table entry allocates nothing once the device's
// system-exclusive buffer has its size: the timer thread sends every event of playback. Counted
// by replacing operator new for this test program; the device is the synthesizer, whose sends
// allocate nothing either.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "CDirectMusic.h"
#include "CMidiDeviceDX.h"
#include "CMidiEvent.h"
#include "CMidiInstList.h"
#include "CPortEntry.h"
#include "FluidSynthPort.h"
#include "MidiPorts.h"
#include "PairedControlChange.h"

namespace {
// Each thread has its own counter, so allocations made on other threads stay out of the comparison
// at the end.
thread_local size_t t_allocations = 0;
}

// The standard array form calls this one by default, so new[] is counted too. Direct calls to
// malloc are not.
void* operator new(std::size_t size)
{
    ++t_allocations;
    // malloc(0) may return null, which would look like a failure here, so a request for no bytes
    // asks for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

TEST(PortSendAllocationTest, SendingPlayedEventsAllocatesNothing)
{
    kiv::SetMidiPortSettings({"/usr/share/sounds/sf2/TimGM6mb.sf2", false, false});
    ASSERT_EQ(CDirectMusic::Initialize(), 0);
    CreatePortTable();
    CMidiDeviceDX synth("synth", CDirectMusic::FindPort(kiv::FluidSynthPort::kPortId));
    CPortEntry* entry = GetPortEntry(0);
    entry->SetFlags(MIDI_DEVICE_OUTPUT);
    entry->SetDevice(&synth);
    // A closed entry sends nothing, so without an open device the count below would hold for no
    // reason.
    ASSERT_EQ(entry->GetDevice(), &synth);

    // The body of the message alone, without the F0 and F7 around it.
    const BYTE masterVolume[] = {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40};
    const CMidiEvent events[] = {
        CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 0),
        CMidiEvent(0, 0, 0, MEK_NOTE_OFF, 60, 0, 0, 0),
        CMidiEvent(0, 1, 0, MEK_PROGRAM_CHANGE, 5, 0, 0, 0),
        CMidiEvent(0, 1, 0, MEK_CONTROL_CHANGE, 7, 90, 0, 0),
        CMidiEvent(0, 1, 0, MEK_CONTROL_CHANGE, 7, 91, 0, 0),
        CMidiEvent(0, 2, 0, MEK_PITCH_BEND, 100, 0, 0, 0),
        CMidiEvent(0, 2, 0, MEK_CHANNEL_PRESSURE, 30, 0, 0, 0),
        CMidiEvent(0, 2, 0, MEK_RPN, 0, 0x0200, 0, 0),
        CMidiEvent(0, 3, 0, MEK_PAIRED_CONTROL_CHANGE, kiv::PairedControllers(7, 39), 90 << 7 | 1, 0, 0),
        CMidiEvent(0, 0, 0, MEK_SYSEX, int(sizeof masterVolume), masterVolume),
    };
    // One uncounted pass, so that buffers which grow on first use have their size before the count
    // is noted.
    for (const CMidiEvent& event : events)
        entry->Send(event);
    const size_t before = t_allocations;
    for (int round = 0; round < 200; ++round) {
        for (const CMidiEvent& event : events)
            entry->Send(event);
        // The remainders keep channels within 0 to 15 and data within 0 to 127: round 130 sets
        // channel 2 to 2.
        entry->SetController(round % 16, 10, round % 128);
        entry->SetProgram(round % 16, round % 128);
    }
    EXPECT_EQ(t_allocations, before);

    // The table goes first, while the device its entry points at still exists.
    DeletePortTable();
    DeleteMidiInstList();
    CDirectMusic::Terminate();
    kiv::SetMidiPortSettings({});
}

}  // namespace
