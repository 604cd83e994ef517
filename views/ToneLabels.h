#pragma once
// The label of a program change as the editors show it: the tone's name from the tone
// definitions of the event's port (the drum set's on the drum track), followed by the bank select
// pair "(msb:lsb)" unless both are 0 and the name is known. User-interface thread.
#include "CString.h"

class CMidiEvent;

// The name of the program change's tone in the bank, in UTF-8; empty without tone definitions for
// its port.
CString GetProgramToneName(const CMidiEvent* program, int bankMsb, int bankLsb, bool drumSet);
// "name(msb:lsb)", or the name alone for bank 0:0 when it is not empty.
CString FormatToneLabel(const CString& name, int bankMsb, int bankLsb);
