#pragma once
// The colours of the piano roll's note bars, chosen from six: one for the ordinary tracks, one
// for the drum track (id 9). The colours belong to the song and are stored with it; changing
// them is no undo step and does not mark the document modified.
//
// The piano roll opens it with the song's colours (LoadFrom: a colour that is not one of the six
// shows as red for the ordinary tracks, aqua for the drum track) and after IDOK writes the
// choice back (ApplyTo), repainting when that changed anything.
#include "CDialog.h"

class CKivSong;

class CDlgPianoRollColor : public CDialog {
public:
    enum : UINT {
        IDD = 185,
        IDC_NOTE_FIRST = 1346,  // + index: the ordinary tracks' colour
        IDC_NOTE_LAST = 1351,
        IDC_DRUM_FIRST = 1362,  // + index: the drum track's colour
        IDC_DRUM_LAST = 1367,
        // The swatch above each radio: the radio's id + kSwatchOffset.
        kSwatchOffset = 1000,
    };
    static constexpr int kColors = 6;
    static constexpr int kNoteFallback = 2;  // red
    static constexpr int kDrumFallback = 5;  // aqua

    explicit CDlgPianoRollColor(CWnd* parent = nullptr);

    // The colour of a table index (0x00BBGGRR, as the song stores it); an index outside the
    // table gives green.
    static COLORREF ColorOfIndex(int index);
    // The index of the first equal table entry, else the fallback.
    static int IndexOfColor(COLORREF color, int fallback);

    void LoadFrom(const CKivSong& song);
    // True when either of the song's colours changed.
    bool ApplyTo(CKivSong& song) const;

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nNoteColor = 0;
    int m_nDrumColor = 0;
};
