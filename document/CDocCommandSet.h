#pragma once
// The document's commands that run dialogs: the dialogs belong to the windows above the document,
// so the application makes a command set for every document (CKivDoc::SetCommandSet) and the
// document offers it each command and command update its own handlers do not take. The editors
// reach the one operation of the set they call directly (the tone dialog on a program change)
// through the document.
//
// User-interface thread.
#include "CCmdTarget.h"

class CMidiEvent;

class CDocCommandSet : public CCmdTarget {
public:
    // The tone dialog on a program change and its bank selects (null: found in the program
    // change's track, and the change then records its own undo step and hint); TRUE when the
    // dialog ended with OK.
    virtual BOOL EditToneEvent(CMidiEvent* program, CMidiEvent* bankMsb, CMidiEvent* bankLsb) = 0;
};
