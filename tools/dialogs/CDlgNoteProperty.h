#pragma once
// The note property dialog and the edit it opens: a double click on a note (the piano roll, the
// score, the event list) sets the gate time (its length in ticks, typed or picked from the note
// length picker), the key and the velocity of every selected note at once. A box beside each
// value says whether it is written; a box opens ticked only when every selected note already has
// the clicked note's value.
//
// EditNoteProperties writes the ticked values into the selection as one undo step (of the one
// track the selection lies in, else of the whole song).
// Notes of one key that then overlap are settled: of two overlapping selected notes the later
// (then the shorter, then the quieter) is deselected, and every note a changed note now covers
// in its part blinks and goes within the same step (an edit request), the clicked note never.
//
// User-interface thread.
#include "CSliderAndSpinCtrl.h"
#include "CToolTipDlg.h"

#include <array>

class CEventList;
class CKivDoc;
class CKivSong;
class CMidiEvent;
class CMusicEvent;

class CDlgNoteProperty : public CToolTipDlg {
public:
    enum : UINT {
        IDD = 151,
        IDC_GATE_EDIT = 2277,
        IDC_GATE_SPIN = 2278,
        IDC_GATE_SLIDER = 2279,
        IDC_GATE_CHECK = 2280,
        IDC_KEY_CHECK = 2281,
        IDC_KEY_EDIT = 2282,
        IDC_KEY_SPIN = 2283,
        IDC_KEY_SLIDER = 2284,
        IDC_VELOCITY_CHECK = 2285,
        IDC_VELOCITY_EDIT = 2286,
        IDC_VELOCITY_SPIN = 2287,
        IDC_VELOCITY_SLIDER = 2288,
        IDC_CHOOSE_LENGTH = 2289,
    };
    static constexpr int kMinGateTime = 1;
    static constexpr int kMaxGateTime = 1920;
    // A note of velocity 0 is a note-off: it never sounds and a MIDI file cannot keep it.
    static constexpr int kMinVelocity = 1;

    explicit CDlgNoteProperty(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Without a song: Cancel. A gate time that would carry a note it lengthens past bar 999 is
    // refused with message 408, the dialog staying open.
    void OnOK() override;

    CKivSong* m_pSong = nullptr;
    int m_nTick = 0;  // of the clicked note
    int m_nGateTime = 480;
    int m_nKey = 60;
    int m_nVelocity = 100;
    int m_nApplyGateTime = 1;
    int m_nApplyKey = 1;
    int m_nApplyVelocity = 1;
    // The notes the values go to (not owned), checked against bar 999 with the new gate time;
    // null: the clicked note alone, at m_nTick.
    const CEventList* m_pNotes = nullptr;

protected:
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;

private:
    enum EGroup { GATE, KEY, VELOCITY, GROUPS };
    void OnCheck(UINT id);
    void OnEditChange(UINT id);
    void OnChooseLength();
    void EnableGroup(int group);
    // True when no note ends past bar 999 with the gate time.
    bool FitsBarLimit(int gateTime) const;

    std::array<CSliderAndSpinCtrl, GROUPS> m_sliders;
};

// The values a confirmed dialog writes; a value whose switch is off stays as each note has it.
struct SNoteProperties {
    int gateTime = 480;
    int key = 60;
    int velocity = 100;
    bool applyGateTime = true;
    bool applyKey = true;
    bool applyVelocity = true;
};

// Runs the dialog for the note (a note event of a track) and, on OK, applies it to the selection
// (null: the document's, CKivDoc::CollectTrackEvents), the clicked note selected first when it
// was not. The document's edit lock is set while the dialog is open. IDOK when applied, IDCANCEL
// when cancelled, and IDCANCEL without a dialog for a missing document, song or note.
int EditNoteProperties(CKivDoc* document, CMusicEvent* note, CEventList* selection);

// The writing half of EditNoteProperties: the values go into every note of the selection, the
// selection is thinned, the parts fit to whole bars; overlapped notes of the new keys and lengths
// go through an animated edit request that commits the undo step, or else the step is committed
// at once and the views are told. songEndBefore: the song end before the edit.
void ApplyNoteProperties(CKivDoc& document, CMidiEvent& clicked, const CEventList& selection,
                         const SNoteProperties& values, int songEndBefore);
