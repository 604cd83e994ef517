#pragma once
// The port table over the in-memory capture port: entry 0 holds a device of the capture port, so
// every message an entry sends can be read back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CMidiDeviceDX.h"
#include "CMidiDeviceList.h"
#include "CMidiInstList.h"
#include "CPortEntry.h"
#include "MemoryMidiPorts.h"
#include "MidiPorts.h"
#include "RecordingMidiAlerts.h"

using Bytes = std::vector<BYTE>;
using Messages = std::vector<Bytes>;

class PortTableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::SetMidiPortSettings({"/usr/share/sounds/sf2/TimGM6mb.sf2", false, true});
        ASSERT_EQ(CDirectMusic::Initialize(), 0);
        CreatePortTable();
        m_pCapture = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId);
        ASSERT_NE(m_pCapture, nullptr);
        m_pDevice = std::make_unique<CMidiDeviceDX>("capture", m_pCapture);
        m_pEntry = GetPortEntry(0);
        m_pEntry->SetFlags(MIDI_DEVICE_OUTPUT);
        m_pEntry->SetDevice(m_pDevice.get());
        ASSERT_EQ(m_pEntry->GetDevice(), m_pDevice.get());
        kiv::MemoryMidiPorts::TakeCaptured();
    }
    void TearDown() override
    {
        DeletePortTable();
        m_pDevice.reset();
        DeleteMidiInstList();
        // Devices a test made through the port settings point at ports Terminate frees; the next
        // test must not find them by name.
        DeleteMidiDeviceList();
        CDirectMusic::Terminate();
        kiv::SetMidiPortSettings({});
    }

    // Every message the capture port received since the last call, oldest first.
    static Messages Captured()
    {
        Messages messages;
        for (kiv::CapturedMidiMessage& message : kiv::MemoryMidiPorts::TakeCaptured())
            messages.push_back(std::move(message.bytes));
        return messages;
    }

    RecordingMidiAlerts m_alerts;
    CDirectMusicPort* m_pCapture = nullptr;
    std::unique_ptr<CMidiDeviceDX> m_pDevice;
    CPortEntry* m_pEntry = nullptr;
};
