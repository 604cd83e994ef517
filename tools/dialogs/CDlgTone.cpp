/*
 * Lets a bank and program be picked by ear from a grid of 128 cells. One bank box lists the
 * instrument's pages and the other the sub-banks of the chosen page; the first page's orientation
 * decides which box is which. A box change refills the grid, which reads both bank numbers back
 * from the boxes. A mouse press reaches PressCell through PreTranslateMessage: it moves the
 * highlight, sends bank, program and note to the port, and the note is remembered until
 * ReleaseNote ends it. OnOK copies the highlighted cell and the boxes into the public members.
 */
#include "CDlgTone.h"

#include "CComboBox.h"
#include "CDlgDrumSetAssign.h"
#include "CInstrument.h"
#include "CMidiEvent.h"
#include "CPaintDC.h"
#include "CPortEntry.h"
#include "CStringTable.h"
#include "KivResourceIds.h"
#include "ShellUtils.h"
#include "ToneDefinitions.h"

#include <vector>

namespace {

constexpr int kColumns = 8;
// As wide as the longest General MIDI name ("合成主音 8 (贝司加主音)") in the dialog's font: a
// musician reads the whole name of every tone.
constexpr int kCellWidth = 142;
// The two lines of a cell overlap the font's leading: at the font's own line spacing the grid
// of sixteen rows would not fit a 768-pixel screen.
constexpr int kCellHeight = 30;

// One cell of the grid: its number and name on two lines, in red while it is the chosen one.
class CToneCell : public CWnd {
public:
    void SetWindowText(const char* text) override
    {
        CWnd::SetWindowText(text);
        Invalidate();
    }
    void SetSelected(bool selected)
    {
        if (m_bSelected == selected)
            return;
        m_bSelected = selected;
        Invalidate();
        // Painted at once, so the highlight shows before PressCell goes on to the port.
        UpdateWindow();
    }

protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        CFont* font = GetParent() ? GetParent()->GetFont() : nullptr;
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(m_bSelected ? RGB(255, 0, 0) : GetSysColor(COLOR_BTNTEXT));
        const CString all = GetWindowText();
        const int lineBreak = all.Find('\n');
        const CString lines[2] = {lineBreak < 0 ? all : all.Left(lineBreak), lineBreak < 0 ? CString() : all.Mid(lineBreak + 1)};
        for (int line = 0; line < 2; ++line) {
            CRect text(client.left + 2, client.top - 2 + line * (client.Height() / 2), client.right, client.bottom + 4);
            dc.DrawText(lines[line], &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
        }
        if (old)
            dc.SelectObject(old);
    }

private:
    bool m_bSelected = false;
};

// The line break parts number and name for OnPaint. DrawText takes a single & as an underline
// mark, so it is doubled: 5 and "Drum & Bass" become "005", a break and " Drum && Bass".
CString CellText(int n, const CString& cp936Name)
{
    CString name = ToneText(cp936Name);
    name.Replace("&", "&&");
    return FormatString("%03d\n %s", n, name.c_str());
}

void BuildDlgToneTemplate(CDialog& d)
{
    d.SetWindowText("音色设置");
    d.BeginGroup("请选择音源");
    d.AddStatic(CDlgTone::IDC_MODULE, "", 0, 160);
    d.AddStatic(CDlgTone::IDC_MSB_LABEL, "BankMSB");
    d.AddCombo(CDlgTone::IDC_BANK_MSB, CBS_DROPDOWNLIST, 150);
    d.AddStatic(CDlgTone::IDC_LSB_LABEL, "BankLSB");
    d.AddCombo(CDlgTone::IDC_BANK_LSB, CBS_DROPDOWNLIST, 150);
    d.AddStretch();
    d.EndGroup();
    d.NewRow();
    d.BeginGroup("显示乐器信息(仅对乐器音轨有效)");
    d.AddButton(CDlgTone::IDC_VIEW_SWITCH, "查看乐器音调", WS_DISABLED, 120);
    d.AddButton(CDlgTone::IDC_DRUM_ASSIGN, "分配乐器谱", WS_DISABLED, 120);
    d.AddStretch();
    d.EndGroup();
    d.NewRow();
    d.BeginColumn();
    d.SetBoxSpacing(1);
    for (int n = 0; n < CDlgTone::kCells; ++n) {
        if (n % kColumns == 0)
            d.NewRow();
        // SelectCell and PreTranslateMessage convert between ids and cell numbers by plain
        // arithmetic, so the ids must run without gaps: cell 127 gets 1421 + 127 = 1548, which is
        // IDC_CELL_LAST.
        CWnd* cell = d.AddCustom(std::make_unique<CToneCell>(), CDlgTone::IDC_CELL_FIRST + UINT(n), kCellWidth, kCellHeight);
        cell->SetWindowText(FormatString("%03d\n ", n));
    }
    d.EndColumn();
    d.NewRow();
    d.AddOkCancel();
}

CComboBox* ToneCombo(const CDialog& d, UINT id) { return static_cast<CComboBox*>(d.GetDlgItem(int(id))); }

// The number of the box's chosen item (its text as a number), 0 without a choice.
int SelectedNumber(const CDialog& d, UINT id) { return GetComboSelInt(ToneCombo(d, id)); }

// Selects the item carrying the value, else the first.
void SelectByData(CComboBox* combo, int value)
{
    // A value that no item carries falls back to item 0; OnBankChange relies on this by asking for
    // -1.
    int index = 0;
    for (int i = 0; i < combo->GetCount(); ++i) {
        if (int(combo->GetItemData(i)) == value) {
            index = i;
            break;
        }
    }
    combo->SetCurSel(combo->GetCount() ? index : -1);
}

}  // namespace

CDlgTone::CDlgTone(CKivDoc* document, CWnd* parent) : CDialog(IDD, parent), m_pDocument(document)
{
    RegisterTemplate(IDD, BuildDlgToneTemplate);
    // The range runs from the lower id, LSB at 1008, to MSB at 1009, so one handler serves both
    // boxes and tells them apart by the id.
    HandleControlRange(CBN_SELCHANGE, IDC_BANK_LSB, IDC_BANK_MSB, &CDlgTone::OnBankChange);
    HandleControl(BN_CLICKED, IDC_VIEW_SWITCH, &CDlgTone::OnViewSwitch);
    HandleControl(BN_CLICKED, IDC_DRUM_ASSIGN, &CDlgTone::OnDrumAssign);
}

CDlgTone::~CDlgTone() = default;

BOOL CDlgTone::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lsbLabel.SubclassDlgItem(IDC_LSB_LABEL, this);
    m_msbLabel.SubclassDlgItem(IDC_MSB_LABEL, this);
    m_lsbLabel.SetToolTipText(kiv::LoadResString(IDS_BANK_LSB_TIP));
    m_msbLabel.SetToolTipText(kiv::LoadResString(IDS_BANK_MSB_TIP));

    const CString name = GetPortToneName(m_nPort);
    // Without an instrument the boxes stay empty and the cells keep their bare numbers, but they
    // can still be pressed: both bank numbers then read as 0.
    m_pInstrument = LoadToneDefinition(name, this);
    SetDlgItemText(IDC_MODULE, " " + (m_pInstrument ? m_pInstrument->GetName() : CString()));

    // The pages' keys, names and orientation, of the drum sets on the drum channel.
    struct SPage {
        int number;
        CString name;
        bool vertical;
    };
    std::vector<SPage> pages;
    if (m_pInstrument) {
        if (IsDrumChannel()) {
            for (const auto& [key, page] : m_pInstrument->GetDrumSets())
                pages.push_back({key, page->GetPageName(), page->IsVertical()});
        } else {
            for (const auto& [key, page] : m_pInstrument->GetToneMaps())
                pages.push_back({key, page->GetPageName(), page->IsVertical()});
        }
    }
    if (!pages.empty()) {
        // PageBox and ColumnBox depend on this flag, so it is set before either is asked.
        m_bPagesInLsb = pages.front().vertical;
        CComboBox* pageBox = ToneCombo(*this, PageBox());
        for (const SPage& page : pages)
            pageBox->SetItemData(pageBox->AddString(FormatString("%d:%s", page.number, ToneText(page.name).c_str())),
                                 DWORD_PTR(page.number));
        // The page is chosen first because FillColumnBox reads it back from the box.
        SelectByData(pageBox, m_bPagesInLsb ? m_nBankLsb : m_nBankMsb);
        FillColumnBox(m_bPagesInLsb ? m_nBankMsb : m_nBankLsb);
    }
    if (IsDrumChannel()) {
        GetDlgItem(IDC_VIEW_SWITCH)->EnableWindow(TRUE);
        GetDlgItem(IDC_DRUM_ASSIGN)->EnableWindow(TRUE);
        SetDlgItemText(IDC_VIEW_SWITCH, kToNoteView);
        m_nDrumKit = m_nProgram;
    }
    // A program outside 0 to 127 highlights no cell, and until one is pressed OnOK hands the
    // incoming values back unchanged.
    SelectCell(m_nProgram >= 0 && m_nProgram < kCells ? m_nProgram : -1);
    if (!pages.empty())
        FillGrid();
    return TRUE;
}

void CDlgTone::FillColumnBox(int wanted)
{
    CComboBox* box = ToneCombo(*this, ColumnBox());
    box->ResetContent();
    const int page = SelectedNumber(*this, PageBox());
    std::vector<BYTE> columns;
    if (IsDrumChannel())
        m_pInstrument->GetDrumSetSubBanks(WORD(page), columns);
    else
        m_pInstrument->GetToneSubBanks(WORD(page), columns);
    // A page without sub-banks gets the single entry 0, so the box is not left without a choice.
    if (columns.empty())
        columns.push_back(0);
    for (BYTE column : columns)
        box->SetItemData(box->AddString(FormatString("%d", column)), DWORD_PTR(column));
    SelectByData(box, wanted);
}

void CDlgTone::FillGrid()
{
    if (!m_pInstrument)
        return;
    const int msb = SelectedNumber(*this, IDC_BANK_MSB);
    const int lsb = SelectedNumber(*this, IDC_BANK_LSB);
    if (IsDrumChannel() && m_bNoteView && m_nSelectedCell < 0)
        return;
    for (int n = 0; n < kCells; ++n) {
        CString name;
        // The note view addresses its drum set by one word with the MSB in the high byte: MSB 1
        // and LSB 2 give 258. The other two lookups take the bytes apart.
        if (!IsDrumChannel())
            name = m_pInstrument->GetToneName(msb, lsb, n);
        else if (!m_bNoteView)
            name = m_pInstrument->GetDrumSetName(msb, lsb, n);
        else
            name = m_pInstrument->GetDrumToneName(WORD(msb * 256 + lsb), m_nSelectedCell, n);
        SetDlgItemText(int(IDC_CELL_FIRST) + n, CellText(n, name));
    }
}

void CDlgTone::OnBankChange(UINT id)
{
    // Another page has other columns: its first is taken.
    if (id == PageBox())
        FillColumnBox(-1);
    FillGrid();
}

void CDlgTone::OnViewSwitch()
{
    if (!IsDrumChannel())
        return;
    m_bNoteView = !m_bNoteView;
    SetDlgItemText(IDC_VIEW_SWITCH, m_bNoteView ? kToKitView : kToNoteView);
    // In the note view a cell number is a drum note, which must not be returned as a program.
    GetDlgItem(IDOK)->EnableWindow(!m_bNoteView);
    FillGrid();
}

void CDlgTone::SelectCell(int cell)
{
    // Numbers outside the grid, such as -1 for no cell, give a null window, so either the old or
    // the new cell may be absent.
    auto cellWnd = [this](int n) { return n >= 0 && n < kCells ? dynamic_cast<CToneCell*>(GetDlgItem(int(IDC_CELL_FIRST) + n)) : nullptr; };
    if (CToneCell* old = cellWnd(m_nSelectedCell))
        old->SetSelected(false);
    m_nSelectedCell = cell;
    if (CToneCell* now = cellWnd(cell))
        now->SetSelected(true);
}

BOOL CDlgTone::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_LBUTTONDOWN) {
        CWnd* target = FromHandle(msg->hwnd);
        const int id = target && target->GetParent() == this ? target->GetDlgCtrlID() : 0;
        if (id >= int(IDC_CELL_FIRST) && id <= int(IDC_CELL_LAST)) {
            PressCell(id - int(IDC_CELL_FIRST));
            return TRUE;
        }
    } else if (msg->message == WM_LBUTTONUP && m_nSoundingNote >= 0) {
        // The window pressed keeps the mouse until the release, wherever it happens.
        ReleaseNote();
    }
    return CDialog::PreTranslateMessage(msg);
}

void CDlgTone::PressCell(int cell)
{
    if (cell < 0 || cell >= kCells)
        return;
    SelectCell(cell);
    // One member remembers the sounding note, so the previous note must be ended before it is
    // overwritten.
    ReleaseNote();
    CPortEntry* entry = GetPortEntry(m_nPort);
    if (!entry)
        return;
    const int msb = SelectedNumber(*this, IDC_BANK_MSB);
    const int lsb = SelectedNumber(*this, IDC_BANK_LSB);
    int note = cell;
    // A cell that stands for a program sets bank and program first and plays the fixed test note.
    // A drum note cell sends no program change, so it sounds in the kit the channel already has.
    if (!IsDrumChannel() || !m_bNoteView) {
        note = IsDrumChannel() ? kKitNote : kToneNote;
        if (IsDrumChannel())
            m_nDrumKit = cell;
        entry->SetBankProgram(m_nChannel, msb, lsb, cell);
    }
    entry->Send(CMidiEvent(m_nPort, m_nChannel, 0, MEK_NOTE, note, kVelocity, 0, 10000));
    m_nSoundingNote = note;
}

void CDlgTone::ReleaseNote()
{
    if (m_nSoundingNote < 0)
        return;
    // The note counts as ended even if the port entry is gone, so a second call sends nothing.
    if (CPortEntry* entry = GetPortEntry(m_nPort))
        entry->Send(CMidiEvent(m_nPort, m_nChannel, 0, MEK_NOTE_OFF, m_nSoundingNote, 0, 0, 0));
    m_nSoundingNote = -1;
}

void CDlgTone::OnDestroy()
{
    // Covers a dialog closed while the button is still down, which would otherwise leave the note
    // hanging.
    ReleaseNote();
    CDialog::OnDestroy();
}

void CDlgTone::OnOK()
{
    if (m_bNoteView)
        return;
    // With no cell highlighted the dialog still ends with IDOK, but bank and program keep what the
    // caller set; a bank box without a choice leaves its own byte as it was.
    if (m_nSelectedCell >= 0) {
        m_nProgram = m_nSelectedCell;
        if (ToneCombo(*this, IDC_BANK_MSB)->GetCurSel() != CB_ERR)
            m_nBankMsb = SelectedNumber(*this, IDC_BANK_MSB);
        if (ToneCombo(*this, IDC_BANK_LSB)->GetCurSel() != CB_ERR)
            m_nBankLsb = SelectedNumber(*this, IDC_BANK_LSB);
    }
    EndDialog(IDOK);
}

void CDlgTone::OnDrumAssign()
{
    CDlgDrumSetAssign dialog(m_pDocument, this);
    dialog.m_nPort = m_nPort;
    dialog.m_nChannel = m_nChannel;
    // The kit comes from m_nDrumKit, because in the note view the highlighted cell can be a note.
    dialog.SetToneMap(m_pInstrument, m_nDrumKit, SelectedNumber(*this, IDC_BANK_MSB), SelectedNumber(*this, IDC_BANK_LSB), FALSE);
    dialog.DoModal();
}
