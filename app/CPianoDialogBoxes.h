#pragma once
// The piano window's dialogs as the program shows them: the tone dialog (CDlgTone) for a program
// change and the note-bar colours (CDlgPianoRollColor). Installed at start-up
// (SetPianoRollDialogs); the views reach them only through CPianoRollDialogs.
#include "CPianoRollDialogs.h"

class CPianoDialogBoxes : public CPianoRollDialogs {
public:
    bool ChooseTone(CWnd* parent, CKivDoc* document, SToneChoice& choice) override;
    bool ChooseNoteColors(CWnd* parent, COLORREF& noteColor, COLORREF& drumColor) override;
};
