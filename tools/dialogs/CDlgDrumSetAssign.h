#pragma once
// The drum staff assignment: which drum note each of the fifteen positions of the drum staff
// stands for. A vertical slider walks the positions from the top (staff position 11, above the
// top line) to the bottom (-3, below the staff), a preview shows a drum note head there, and
// the list of the kit's 128 drum notes chooses the note for it; notes already placed are marked
// red (yellow while highlighted). Listen sounds the chosen note for half a second, from a timer.
// Restore defaults takes the kit's own assignment from the tone definition.
//
// The dialog edits an assignment of its own, read from DrumSet.ini as every song's is. OK
// writes the file when something changed (a failed write is reported), gives the song the new
// assignment, and tells the views (hint 19 for the drum track, with the assignment), so the drum
// staff is laid out again. Cancel writes nothing.
//
// Kit search (the main frame's command): the kit and bank are those the drum track has chosen at
// the song's position, and the port's tone definition names them; while the song plays nothing
// is looked up and the list stays empty.
#include "CColoredComboBox.h"
#include "CDialog.h"
#include "CDrumNoteCtrl.h"

#include <memory>

class CDrumAssign;
class CInstrument;
class CKivDoc;
class CSliderCtrl;

class CDlgDrumSetAssign : public CDialog {
public:
    enum : UINT {
        IDD = 189,
        IDC_PREVIEW = 1592,
        IDC_POSITION = 1550,
        IDC_NOTE = 1152,
        IDC_MODULE = 1400,
        IDC_KIT = 1401,
        IDC_RESTORE = 1399,
        IDC_LISTEN = 1762,
    };
    static constexpr int kDrumTrackId = 9;
    static constexpr int kDrumChannel = 9;
    // The slider runs 0 to 14 from the top; its top is staff position 11.
    static constexpr int kTopPosition = 11;
    static constexpr int kSliderMax = 14;
    static constexpr UINT_PTR kListenTimer = 1;
    static constexpr UINT kListenMs = 500;
    static constexpr int kListenVelocity = 127;

    // The document whose song and views take the assignment on OK; null: none is open.
    explicit CDlgDrumSetAssign(CKivDoc* document, CWnd* parent = nullptr);
    ~CDlgDrumSetAssign() override;

    // The main frame's command: the tone definition the port settings name for OUTPUT 1 (without
    // one: message 405 and no dialog), kit search on, and Listen on the port and channel of the
    // song's first drum track, else of the track with id 9, else port 0 and channel 9. The
    // document takes no transport keys meanwhile. The dialog's result (IDCANCEL without it).
    static INT_PTR RunForDocument(CKivDoc* document, CWnd* parent);

    // Before DoModal: the tone definition, the kit's program and bank, and whether the kit is
    // rather looked up on the song's drum track.
    void SetToneMap(CInstrument* instrument, int kitProgram, int bankMsb, int bankLsb, BOOL searchKit);
    // Where Listen sounds (before DoModal).
    int m_nPort = 0;
    int m_nChannel = kDrumChannel;

    const CDrumAssign& GetAssign() const { return *m_pAssign; }
    int GetKitProgram() const { return m_nKit; }
    int GetBankMsb() const { return m_nBankMsb; }
    int GetBankLsb() const { return m_nBankLsb; }
    // The note Listen sounds now, -1 for none.
    int GetListenNote() const { return m_nListenNote; }
    static int StaffPositionOfSlider(int pos) { return kTopPosition - pos; }
    // The colours of the note list: every note and the notes already placed.
    static CColoredComboBox::SColors DefaultColors();
    static CColoredComboBox::SColors AssignedColors();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    CSliderCtrl* Slider() const;
    // Looks the kit up on the song's drum track; false when the song has none or plays.
    bool SearchKit();
    void FillNotes();
    void MarkAssigned();
    // The list shows the note of the staff position; none for a position without one.
    void ShowPositionNote(int staffPosition);
    void OnNoteChosen();
    void OnListen();
    void OnRestore();
    void StopListening();

    CKivDoc* m_pDocument;
    std::unique_ptr<CDrumAssign> m_pAssign;
    CInstrument* m_pInstrument = nullptr;
    int m_nKit = 0;
    int m_nBankMsb = 0;
    int m_nBankLsb = 0;
    bool m_bSearchKit = false;
    int m_nListenNote = -1;
    CDrumNoteCtrl m_preview;
    CColoredComboBox m_notes;
};
