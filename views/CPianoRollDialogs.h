#pragma once
// The dialogs the piano window opens: the tone dialog of a program change and the note-bar
// colours. They live above the views (the dialogs library), so the program installs them at
// start-up; without them each answers as a Cancel would. Tests install their own.
//
// EditToneEvent is the tone edit on a double click (the tone lane, the score, the event list): the
// document's, through its command set, where it has one; else this dialog's. User-interface thread.
#include "WinTypes.h"

class CKivDoc;
class CMidiEvent;
class CWnd;

// A tone as the dialog shows and returns it.
struct SToneChoice {
    int port = 0;
    int channel = 0;
    int bankMsb = 0;
    int bankLsb = 0;
    int program = 0;
};

class CPianoRollDialogs {
public:
    virtual ~CPianoRollDialogs() = default;
    // Shows the tone of the choice and lets the user pick another; true on OK.
    virtual bool ChooseTone(CWnd* parent, CKivDoc* document, SToneChoice& choice) = 0;
    // Shows the two note colours (0x00BBGGRR: ordinary tracks, the drum track) and lets the user
    // pick others from the colour table; true on OK.
    virtual bool ChooseNoteColors(CWnd* parent, COLORREF& noteColor, COLORREF& drumColor) = 0;
};

// Not owned; null: none installed.
void SetPianoRollDialogs(CPianoRollDialogs* dialogs);
CPianoRollDialogs* GetPianoRollDialogs();

// The tone dialog for a program change bound to a track, the transport keys off meanwhile. With
// both bank-select events given their values are shown and the caller records undo and tells the
// views; otherwise the bank in force at the event's tick is shown and a change is recorded here
// as one undo step of the track and announced (hint 11 over the event's ticks). On OK the program
// goes into the event, the bank into the bank-select events that exist. False on Cancel, for an
// event that is not a program change or has no track, and without dialogs.
bool EditToneEvent(CKivDoc* document, CWnd* parent, CMidiEvent* program, CMidiEvent* bankMsb, CMidiEvent* bankLsb);
