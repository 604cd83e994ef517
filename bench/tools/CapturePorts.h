#pragma once
// What the tools' benchmarks share: the window tests' application (offscreen unless another
// platform is asked for) and the port table with the in-memory capture port on OUTPUT 1, made for
// the benchmark's run and taken down after it.
#include "CDirectMusic.h"
#include "CMidiDeviceDX.h"
#include "CMidiInstList.h"
#include "CPortEntry.h"
#include "MemoryMidiPorts.h"
#include "MidiPorts.h"
#include "UiTestApp.h"

#include <QtGlobal>

#include <memory>

class CCapturePorts {
public:
    CCapturePorts()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        kiv::test::UiApp();
        kiv::SetMidiPortSettings({"", false, true});
        CDirectMusic::Initialize();
        CreatePortTable();
        m_device = std::make_unique<CMidiDeviceDX>("capture", CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId));
        GetPortEntry(0)->SetFlags(MIDI_DEVICE_OUTPUT);
        GetPortEntry(0)->SetDevice(m_device.get());
    }
    ~CCapturePorts()
    {
        DeletePortTable();
        m_device.reset();
        DeleteMidiInstList();
        CDirectMusic::Terminate();
    }
    CCapturePorts(const CCapturePorts&) = delete;
    CCapturePorts& operator=(const CCapturePorts&) = delete;

private:
    std::unique_ptr<CMidiDeviceDX> m_device;
};
