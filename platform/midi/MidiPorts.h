#pragma once
// The list of MIDI ports the machine offers, in a fixed order: the software synthesizer first,
// then the ALSA sequencer's ports, then (when asked for) the in-memory test ports.
#include <memory>
#include <string>
#include <vector>

#include "MidiPortBackend.h"

namespace kiv {

struct MidiPortSettings {
    // The synthesizer's SoundFont; empty: the system's GM SoundFont.
    std::string soundFont;
    // False: the synthesizer gets no audio driver (tests render it on demand).
    bool synthAudioOutput = true;
    // Offer the capture and test-input ports (tests and benchmarks).
    bool memoryPorts = false;
    // Not empty: the synthesizer writes its sound to this WAV file (FluidSynthPort::Options).
    std::string synthWavFile = {};
    // True: the synthesizer loads its SoundFont on a thread of its own (FluidSynthPort::Options).
    bool loadInBackground = false;
};

// User-interface thread, before the ports are enumerated.
void SetMidiPortSettings(const MidiPortSettings& settings);
const MidiPortSettings& GetMidiPortSettings();

std::vector<std::unique_ptr<MidiPortBackend>> EnumerateMidiPorts();

}  // namespace kiv
