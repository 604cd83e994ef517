#pragma once
// The ports of the ALSA sequencer: every port of another client that can be written to becomes an
// output port, every one that can be read from an input port. A machine without a sequencer
// (no /dev/snd/seq) simply has none.
#include <memory>
#include <string_view>
#include <vector>

#include "MidiPortBackend.h"

namespace kiv {

// alsa-lib prints its errors to stderr, also for FluidSynth's ALSA audio driver; the ports report
// through their results only. Process-wide, once.
void SilenceAlsaLibErrors();

void AddAlsaSeqPorts(std::vector<std::unique_ptr<MidiPortBackend>>& ports);

// A port's id: the name-based (SHA-1) UUID of its direction, client name and port name in the
// program's own namespace. Client numbers change between boots; the names do not, so a saved
// port setting finds its port again.
GUID AlsaSeqPortId(bool input, std::string_view clientName, std::string_view portName);

}  // namespace kiv
