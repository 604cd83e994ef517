#pragma once
// The palette's chord page ("输入代码"), offered in the score: a chord from a root (C to B), a
// sharp or flat, one of sixteen chord types, an inversion and a note length, shown on a grand
// staff with the name of its bass note. Audition sounds it for a second; Save writes its notes as
// one block into the current MIDI track at the song position (with its name into the chord-name
// track when asked), as one undo step, and moves the song position to the chord's end raised to
// the score's grid, so that Saves in a row enter a progression (without a score window the
// position stays). The page takes no pointer input: showing
// it chooses the arrow tool.
//
// Every note stays within 0..127: an inversion that would carry a tone out is refused, and so is
// a sharp or flat that would.
//
// User-interface thread.
#include "CChordNoteCtrl.h"
#include "CIconButton.h"
#include "CImageList.h"
#include "CPalettePage.h"

#include <vector>

class CCodeNameTrack;

class CPaletteChordInputPage : public CPalettePage {
public:
    enum : UINT {
        IDD = 144,
        IDC_ROOT_C = 1100,  // to 1106, B
        IDC_ROOT_B = 1106,
        IDC_SHARP = 1107,
        IDC_FLAT = 1108,
        IDC_SAVE_NAME = 1118,
        IDC_LENGTH = 1119,
        IDC_SAVE = 1120,
        IDC_PREVIEW = 1121,
        IDC_UP = 1131,
        IDC_DOWN = 1132,
        IDC_TYPE = 1153,
        IDC_AUDITION = 1285,
        IDC_BASS = 3281,
    };
    // The audition's timer: the chord's note-offs a second after its note-ons.
    static constexpr UINT_PTR kAuditionTimer = 1285;
    static constexpr UINT kAuditionMs = 1000;

    CPaletteChordInputPage();
    ~CPaletteChordInputPage() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    // The controls as a new window has them: C, "(maj)", no accidental, root position, the name
    // saved too.
    void ResetInput();
    // The preview rebuilt from root, accidental and type; the bass name shown.
    void UpdateChord();
    // The ChordToneTable row of the chosen type (row 0 without a choice).
    int GetChordType() const;
    // The sharp name of the lowest note when it is not the root, else "".
    CString GetBassName() const;
    // The chord's name ("C", "F#m7", "Bbadd9", "C/E").
    CString GetChordName() const;
    // Semitones above C, -1 to 12.
    int GetRoot() const { return m_nRoot; }
    int GetLength() const { return m_nLength; }
    std::vector<int> GetChordNotes() const;
    const CChordNoteCtrl& GetPreview() const { return m_preview; }

protected:
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message) override;

private:
    LRESULT OnPaletteRequest(WPARAM request, LPARAM value);
    LRESULT OnEnable(WPARAM enable, LPARAM);
    // The root the radios and accidentals give.
    int ReadRoot() const;
    void OnRoot(UINT id);
    void OnTypeChange();
    void OnAccidental(UINT id);
    void OnInvert(UINT id);
    void OnLength();
    void OnSave();
    void OnAudition();
    void SetLengthIcon();
    void InsertChordName(int tick, CCodeNameTrack* track);
    // The note-offs of the chord sounding, when one is.
    void EndAudition();

    int m_nLength = 1920;
    int m_nRoot = 0;
    int m_nDotted = 0;
    int m_nTriplet = 0;
    int m_nChosenId = 0;
    CChordNoteCtrl m_preview;
    CIconButton m_lengthButton;
    CImageList m_images;
    // The notes sounding, on their port and channel.
    std::vector<int> m_sounding;
    int m_nSoundPort = 0;
    int m_nSoundChannel = 0;
};
