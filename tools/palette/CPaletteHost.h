#pragma once
// What the palette needs of the program above it: the main frame fills it (the palette may not
// include the application's windows). Every call comes on the user-interface thread.
#include "WinTypes.h"

class CKivDoc;
class CKivView;
class CMidiTrack;
class CTrack;

class CPaletteHost {
public:
    // The document the main frame follows, or null.
    virtual CKivDoc* GetActiveDocument() const = 0;
    // The track the event list shows, or null without an event list.
    virtual CTrack* GetEventListTrack() const = 0;
    // The score's view of the document, or null while no score window is open.
    virtual CKivView* GetScoreView() const = 0;
    // The MIDI track of the score's current row, or null without a score window or when that row
    // is no staff of a MIDI track.
    virtual CMidiTrack* GetScoreRowTrack() const = 0;
    // Sends the command to the main window at once (the edit tools: 32790 arrow, 32791 pencil).
    virtual void SendCommand(UINT id) = 0;

protected:
    ~CPaletteHost() = default;
};
