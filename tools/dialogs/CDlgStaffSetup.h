#pragma once
// The staff of each MIDI track: a grand staff, one of five clefs or the drum staff (the drum
// track only), an octave sign, and whether the track starts a group of six guitar-TAB string
// tracks. Apply and OK write the chosen track directly, without undo: they empty the undo
// history (the document stays modified), then Apply tells the views (hint 5 with the track) and
// refreshes the track list and the mixer; OK opens the guitar tool when the track now starts a
// TAB group, and closes it otherwise (the opener then sends hint 5 for GetTrack()).
#include "CDialog.h"
#include "CKeyNoteCtrl.h"

class CKivDoc;
class CMidiTrack;

class CDlgStaffSetup : public CDialog {
public:
    enum : UINT {
        IDD = 108,
        IDC_TRACK = 1973,
        IDC_GRAND_STAFF = 1963, IDC_TREBLE = 1964, IDC_BASS = 1965, IDC_MEZZO_SOPRANO = 1966, IDC_ALTO = 1967,
        IDC_TENOR = 1968, IDC_DRUM = 1969,
        IDC_OCTAVE_NONE = 1977, IDC_OCTAVE_UP = 1978, IDC_OCTAVE_DOWN = 1979,
        IDC_TAB_GROUP = 1972,
        IDC_PREVIEW = 1086,
        IDC_APPLY = 1012,
    };
    static constexpr int kDrumTrackId = 9;

    explicit CDlgStaffSetup(CKivDoc& document, CWnd* parent = nullptr);

    // The track the dialog opens on; after IDOK, the track last written.
    void SetTrack(int id) { m_nTrackId = id; }
    int GetTrack() const { return m_nTrackId; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CMidiTrack* SelectedTrack() const;
    // The choices from the selected track; opening: the TAB box is checked for any TAB string
    // track, else only for the first of a TAB group.
    void ShowTrack(bool opening);
    void ShowPreview(int staffRadio);
    void OnTrackChange();
    void OnStaff(UINT id);
    void OnChoice(UINT id);
    void OnApply();
    // Writes the selected track; true when the TAB box is on and the track is a TAB string track.
    bool Write();

    CKivDoc& m_document;
    int m_nTrackId = 0;
    CKeyNoteCtrl m_preview;
};
