#pragma once
// The tone of a program change: bank MSB, bank LSB and program, chosen from a grid of the 128
// tone names that the sound module of the event's output port defines for the chosen bank. On
// the drum channel the grid lists the drum kits, can switch to the 128 drum notes of the chosen
// kit (the note view, in which OK is off), and the drum staff assignment can be opened.
//
// Pressing a cell sounds it at once on the event's port and channel (a note-on when pressed, its
// note-off when the button is let go or the dialog goes): an ordinary channel plays note 60 in
// that tone, a kit cell plays note 38 in that kit, a drum note cell plays its note.
//
// The caller sets port, channel, the bank bytes and the program, runs the dialog and on IDOK
// reads them back; the dialog writes nothing into the song.
#include "CDialog.h"
#include "CToolTipStatic.h"

class CInstrument;
class CKivDoc;

class CDlgTone : public CDialog {
public:
    enum : UINT {
        IDD = 107,
        IDC_CELL_FIRST = 1421,  // + n: the cell of program (or drum note) n
        IDC_CELL_LAST = 1548,
        IDC_BANK_LSB = 1008,
        IDC_BANK_MSB = 1009,
        IDC_LSB_LABEL = 10012,
        IDC_MSB_LABEL = 10013,
        IDC_MODULE = 1279,
        IDC_DRUM_ASSIGN = 1014,
        IDC_VIEW_SWITCH = 1015,
    };
    static constexpr int kDrumChannel = 9;
    static constexpr int kCells = 128;
    // What a cell sounds: note 60 in its tone, note 38 in its drum kit, at full velocity.
    static constexpr int kToneNote = 60;
    static constexpr int kKitNote = 38;
    static constexpr int kVelocity = 127;
    // The texts of the view switch: it names the view a click turns to.
    static constexpr const char* kToNoteView = "查看鼓音色";
    static constexpr const char* kToKitView = "鼓列表";

    // The document's views hear of a drum staff assignment made from here; null: none open.
    explicit CDlgTone(CKivDoc* document, CWnd* parent = nullptr);
    ~CDlgTone() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // 0-based port-table entry and channel (in).
    int m_nPort = 0;
    int m_nChannel = 0;
    // In and out.
    int m_nBankMsb = 0;
    int m_nBankLsb = 0;
    int m_nProgram = 0;

    // The highlighted cell, -1 for none.
    int GetSelectedCell() const { return m_nSelectedCell; }
    bool IsNoteView() const { return m_bNoteView; }
    // The note sounding now, -1 for none.
    int GetSoundingNote() const { return m_nSoundingNote; }
    const CInstrument* GetToneDefinition() const { return m_pInstrument; }

protected:
    void OnDestroy() override;

private:
    bool IsDrumChannel() const { return m_nChannel == kDrumChannel; }
    // The bank box that lists the pages (and the other), by the first page's orientation.
    UINT PageBox() const { return m_bPagesInLsb ? IDC_BANK_LSB : IDC_BANK_MSB; }
    UINT ColumnBox() const { return m_bPagesInLsb ? IDC_BANK_MSB : IDC_BANK_LSB; }
    // The other bank byte's values on the page box's page; the given value selected, else the
    // first.
    void FillColumnBox(int wanted);
    void FillGrid();
    void SelectCell(int cell);
    void PressCell(int cell);
    void ReleaseNote();
    void OnBankChange(UINT id);
    void OnViewSwitch();
    void OnDrumAssign();

    CKivDoc* m_pDocument;
    CInstrument* m_pInstrument = nullptr;
    bool m_bPagesInLsb = false;
    bool m_bNoteView = false;
    int m_nSelectedCell = -1;
    int m_nDrumKit = 0;
    int m_nSoundingNote = -1;
    CToolTipStatic m_lsbLabel;
    CToolTipStatic m_msbLabel;
};
