#pragma once
// The process-wide list of the machine's MIDI ports. The user-interface thread initialises it at
// start-up (every port closed), opens ports through the devices, and terminates it at exit.
#include "CString.h"
#include "Guid.h"
#include "WinTypes.h"

class CDirectMusicPort;

class CDirectMusic {
public:
    CDirectMusic() = delete;

    // Enumerates the ports, deleting those of an earlier initialisation. Answers 0; 1 when the
    // machine offers no output port at all (nothing is kept then). A synthesizer that will not
    // open for want of a SoundFont still counts: its Open reports that.
    static int Initialize();
    // Deletes every port (closing it).
    static void Terminate();

    static int GetPortCount();
    static CDirectMusicPort* GetPort(int index);
    // The port whose id equals guid, or null.
    static CDirectMusicPort* FindPort(const GUID& guid);

    // "0x%08x : " and the message text of the result ("DirectMusic Error." for a result without one).
    static void FormatDirectMusicError(HRESULT result, CString& text);
};
