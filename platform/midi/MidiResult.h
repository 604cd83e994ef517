#pragma once
// The 32-bit results the MIDI ports report; the engine's error texts are keyed by these values.
#include "WinTypes.h"

namespace kiv {

// A send on a port that is not open: nothing was sent.
constexpr HRESULT MIDI_S_NOT_OPEN = S_FALSE;
constexpr HRESULT MIDI_E_DEVICE_IN_USE = HRESULT(0x88781103u);
constexpr HRESULT MIDI_E_NOT_A_COLLECTION = HRESULT(0x88781108u);
constexpr HRESULT MIDI_E_ALREADY_OPEN = HRESULT(0x8878112Fu);
constexpr HRESULT MIDI_E_CANNOT_OPEN_PORT = HRESULT(0x88781130u);
constexpr HRESULT MIDI_E_PORT_NOT_INPUT = HRESULT(0x88781137u);
constexpr HRESULT MIDI_E_PORT_NOT_OUTPUT = HRESULT(0x88781138u);
constexpr HRESULT MIDI_E_OBJECT_NOT_FOUND = HRESULT(0x88781185u);
constexpr HRESULT MIDI_E_OUT_OF_MEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT MIDI_E_INVALID_ARG = HRESULT(0x80070057u);

}  // namespace kiv
