#pragma once
// Where the chord tool writes the chords it judged: always into the chord-name track, and, when
// asked, also as chord-tone notes into one MIDI track (never the drum track, id 9). The choices
// last for the run of the program and are not stored; the tool's auditions read the target
// track without showing the dialog. Ticking the box takes effect at once, even when the dialog
// is then cancelled.
#include "CDialog.h"

class CDlgChordInput : public CDialog {
public:
    enum : UINT { IDD = 155, IDC_SAVE_CHORD_TONES = 1124, IDC_TARGET_TRACK = 1125 };
    static constexpr int kDrumTrackId = 9;
    static constexpr int kTrackCount = 16;
    static constexpr int kStartTargetTrackId = 15;

    explicit CDlgChordInput(CWnd* parent = nullptr);

    static bool IsSavingChordTones() { return s_bSaveChordTones; }
    static int GetTargetTrackId() { return s_nTargetTrackId; }
    // The choices as a run of the program starts with them: no chord tones, the sixteenth track.
    static void ResetChoices();
    // List item and track id: the list skips the drum track.
    static int ItemOfTrack(int trackId) { return trackId > kDrumTrackId ? trackId - 1 : trackId; }
    static int TrackOfItem(int item) { return item >= kDrumTrackId ? item + 1 : item; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnSaveChordTones();

    static bool s_bSaveChordTones;
    static int s_nTargetTrackId;
};
