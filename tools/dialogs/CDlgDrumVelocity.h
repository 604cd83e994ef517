#pragma once
// Changes the velocities of the drum track's notes (the track with id 9) by an amount of -128 to
// 127, over the song's selected range (the whole song without one): all drum notes, or only
// those of the fifteen drum staff positions ticked. Velocities stay within 1 to 127, so no note
// becomes a note-off. Apply changes the song and keeps the dialog open, each Apply one undo step
// (none when no velocity changes); OK applies once more and closes; Cancel closes, keeping what
// was applied.
#include "CSliderAndSpinCtrl.h"
#include "CToolTipDlg.h"
#include "KivResourceIds.h"

#include <array>

class CKivDoc;
class CMidiTrack;

class CDlgDrumVelocity : public CToolTipDlg {
public:
    enum : UINT {
        IDD = 164,
        IDC_ALL = 2356,
        IDC_NOTE_FIRST = 2357,  // + k: staff position 11 - k, the top first
        IDC_NOTE_LAST = 2371,
        IDC_CHANGE = 1762,
        IDC_SPIN = 1763,
        IDC_SLIDER = 1764,
        IDC_CHANGE_LABEL = IDS_VELOCITY_CHANGE_TIP,  // the tip is the string of the label's id
        IDC_APPLY = 102,
    };
    static constexpr int kDrumTrackId = 9;
    static constexpr int kMinChange = -128;
    static constexpr int kMaxChange = 127;
    static constexpr int kPositions = 15;

    explicit CDlgDrumVelocity(CKivDoc& document, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The ticks the change covers, both ends included.
    int GetFrom() const { return m_nFrom; }
    int GetTo() const { return m_nTo; }
    // The drum note of each box (-1: its position has none).
    const std::array<int, kPositions>& GetBoxNotes() const { return m_boxNotes; }

protected:
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;

private:
    void OnAll();
    void OnEditChange();
    void OnApply();
    // One undo step; false, with nothing recorded, when no velocity changes.
    bool Apply();
    void EnableBoxes();

    CKivDoc& m_document;
    CMidiTrack* m_pTrack = nullptr;
    int m_nFrom = 0;
    int m_nTo = 0;
    std::array<int, kPositions> m_boxNotes{};
    CSliderAndSpinCtrl m_slider;
};
