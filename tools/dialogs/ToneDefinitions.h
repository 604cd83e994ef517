#pragma once
// The tone definitions as the tone and drum dialogs reach them: by the name the port settings
// give a port's sound module, read from its file on first use; and the drum kit a track has
// chosen at a point of the song. User-interface thread only.
#include "CString.h"

class CInstrument;
class CMusicTrack;
class CWnd;

// The sound module PortSetting.ini names for the port-table entry (0 OUTPUT 1 to 3 THRU); empty
// for any other entry or when none is named.
CString GetPortToneName(int port);

// The registered definition of that name, with its file read (under the wait cursor). Null when
// no definition has the name, or when its file cannot be read, which is reported in a message
// box owned by the window.
CInstrument* LoadToneDefinition(const CString& name, CWnd* owner);

// A name from a tone file (CP936 bytes) as the dialogs show it.
CString ToneText(const CString& cp936);

// A kit (or tone) with the bank it was chosen from.
struct SToneChoice {
    int program = 0;
    int bankMsb = 0;
    int bankLsb = 0;
};
// The choice in force at the tick: the last program change of the track at or before it, with
// the bank selects sent before that program change (0 where none was); the given choice when the
// track has no program change there.
SToneChoice FindToneChoiceAt(const CMusicTrack& track, int tick, SToneChoice before);
