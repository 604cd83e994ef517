#pragma once
// The note length picker: one row of note-value buttons (whole to thirty-second) and two toggles
// (dotted, triplet). A click on a note value ends the picker at once with the length (ticks, 480
// a quarter) that the value and the toggles give; Enter ends it keeping the length given, Esc
// cancels. The toggles exclude each other, and the values a toggle has no length for (the whole
// note with either, the half and the thirty-second as triplets) are disabled.
//
// The caller sets the members, runs DoModal and reads them back; the picker changes nothing else.
// By default the toggles open as the given length reads (320 a quarter triplet, 1440 a dotted
// half); a caller that keeps its own toggles clears the derive switches and sets them.
#include "CDialog.h"
#include "CIconButton.h"
#include "CImageList.h"

#include <array>

class CDlgNoteRest : public CDialog {
public:
    enum : UINT {
        IDD = 197,
        IDC_WHOLE = 1600,
        IDC_HALF = 1601,
        IDC_QUARTER = 1602,
        IDC_EIGHTH = 1603,
        IDC_SIXTEENTH = 1604,
        IDC_THIRTY_SECOND = 1605,
        IDC_DOTTED = 1635,
        IDC_TRIPLET = 1636,
    };
    static constexpr int kButtons = 8;

    explicit CDlgNoteRest(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Esc and the close box: the toggles' flags back as they were given.
    void OnCancel() override;

    // The note button that shows the length (the sixty-fourth shows as the thirty-second), or 0
    // for a length no note value holds (negative, above a whole note).
    static UINT ButtonOfLength(int length);
    // The length of a note button with the toggles.
    static int LengthOf(UINT button, bool dotted, bool triplet);

    int m_nLength = 0;
    // The pressed button when the picker closed (the first in id order), 0 for none.
    int m_nChosenId = 0;
    int m_nDotted = 0;
    int m_nTriplet = 0;
    int m_nDeriveTriplet = 1;
    int m_nDeriveDotted = 1;

protected:
    void OnDestroy() override;

private:
    void OnNote(UINT id);
    void OnDotted();
    void OnTriplet();
    // The values that have no triplet: the half and the thirty-second, released when disabled.
    void EnableTripletless(bool enable);
    // The whole note only without toggles; released when disabled.
    void EnableWhole();
    void Release(UINT id);

    int m_nGivenDotted = 0;
    int m_nGivenTriplet = 0;
    std::array<CIconButton, kButtons> m_buttons;
    CImageList m_images;
};
