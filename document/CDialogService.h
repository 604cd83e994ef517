#pragma once
// The one road from the levels below the dialogs to them. The dialogs belong to the windows above
// the document, views and editors, so the application fills this interface for every document it
// makes (CKivDoc::SetDialogService); the document, its views and its editors open a dialog only
// through it. It is also a command target: the document offers it each command and command
// update its own handlers do not take (the menus' commands that run a dialog). Without a service a
// dialog answers as Cancel would.
//
// User-interface thread. Each dialog runs on its parent while the document takes no transport keys.
#include "CCmdTarget.h"
#include "CString.h"
#include "WinTypes.h"

class CDocTemplate;
class CMBT;
class CEventList;
class CMidiEvent;
class CMusicEvent;
class CTrack;
class CWnd;

class CDialogService : public CCmdTarget {
public:
    // The tone dialog on a program change and its bank selects (null: found in the program
    // change's track, and the change then records its own undo step and hint); TRUE when the
    // dialog ended with OK.
    virtual BOOL EditToneEvent(CMidiEvent* program, CMidiEvent* bankMsb, CMidiEvent* bankLsb) = 0;
    // The event list's position dialog: where pasted (mode 1), repeated (2) or inserted (0)
    // events go, shown from the position (1-based measure and beat); with measureOnly the beat
    // and tick stay. True on OK, the position then holding the choice.
    virtual bool AskEventPosition(CWnd* parent, CMBT& position, int mode, bool measureOnly) = 0;
    // The note property dialog on a double-clicked note (the piano roll, the score, the event
    // list): its gate time, key and velocity go into every note of the selection (null: the
    // document's), the note selected first when it was not, as one undo step. IDOK when applied,
    // IDCANCEL otherwise.
    virtual int EditNoteProperties(CMusicEvent* note, CEventList* selection) = 0;
    // The two note colours of the piano roll (0x00BBGGRR: ordinary tracks, the drum track), shown
    // and chosen from the colour table; true on OK.
    virtual bool ChooseNoteColors(CWnd* parent, COLORREF& noteColor, COLORREF& drumColor) = 0;
    // The time-signature dialog preset to the signature given; on OK the chosen one is written
    // back and the answer is true.
    virtual bool ChooseTimeSignature(CWnd* parent, int& numerator, int& denominator) = 0;
    // The key-signature dialog preset to the key (sharps positive, flats negative) and its mode;
    // on OK the chosen key is written back (the mode stays) and the answer is true.
    virtual bool ChooseKeySignature(CWnd* parent, int& key, bool minor) = 0;
    // The crescendo dialog over a hairpin of the track: its first and last tick and its start and
    // end values (its own events no overlap); on OK the chosen ones are written back and the
    // answer is true.
    virtual bool EditHairpin(CWnd* parent, CTrack* track, int& from, int& last, int& startValue, int& endValue) = 0;
    // The repeat-count dialog of a repeat end preset to the count (1 to 7); on OK the chosen
    // count is written back and the answer is true.
    virtual bool AskRepeatCount(CWnd* parent, int& count) = 0;
    // The application's file dialog (titleId a string id; a save dialog hides the read-only box
    // and wants an existing directory): proposes and returns the path; false when cancelled.
    virtual bool PromptFileName(CString& path, UINT titleId, bool open, CDocTemplate* docTemplate) = 0;
    // The chord tools' range dialog: the selected range (offered only with a selection) or the
    // whole song; true on OK, wholeSong then holding the choice.
    virtual bool AskChordJudgement(CWnd* parent, bool hasSelection, bool& wholeSong) = 0;
    // The chord tools' input dialog; true on OK. Its choices (ChordInputChoices) last for the run
    // of the program.
    virtual bool AskChordInput(CWnd* parent) = 0;
    // Whether chord tones are also written as notes, and into which track (its id); the
    // auditions read the track without showing the dialog.
    virtual void ChordInputChoices(bool& writeNotes, int& targetTrackId) const = 0;
};
