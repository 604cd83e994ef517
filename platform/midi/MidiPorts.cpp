/*
 * Keeps one process-wide settings object, without a lock, and builds the port list from it.
 */
#include "MidiPorts.h"

#include "AlsaSeqPorts.h"
#include "FluidSynthPort.h"
#include "MemoryMidiPorts.h"

namespace kiv {

namespace {

MidiPortSettings& Settings()
{
    static MidiPortSettings settings;
    return settings;
}

}  // namespace

void SetMidiPortSettings(const MidiPortSettings& settings)
{
    Settings() = settings;
}

const MidiPortSettings& GetMidiPortSettings()
{
    return Settings();
}

std::vector<std::unique_ptr<MidiPortBackend>> EnumerateMidiPorts()
{
    // Each call creates new backends from the settings as they stand now; a list handed out
    // earlier keeps its ports when memoryPorts changes afterwards.
    const MidiPortSettings& settings = Settings();
    std::vector<std::unique_ptr<MidiPortBackend>> ports;
    ports.push_back(std::make_unique<FluidSynthPort>(FluidSynthPort::Options{settings.soundFont, settings.synthAudioOutput, settings.synthWavFile, settings.loadInBackground}));
    AddAlsaSeqPorts(ports);
    if (settings.memoryPorts)
        MemoryMidiPorts::AddPorts(ports);
    return ports;
}

}  // namespace kiv
