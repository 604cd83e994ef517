// The tone dialog on tone files of the test's own: the grid's names and the bank lists by the
// file's orientation, bank changes, sounding a cell on the capture port until the button is let
// go, the drum channel's kit and note views, and what OK hands back.
#include "CButton.h"
#include "CComboBox.h"
#include "CDC.h"
#include "CDlgDrumSetAssign.h"
#include "CDlgTone.h"
#include "ToneDialogFixture.h"
#include "WindowTestSupport.h"

#include <functional>

#include <QWidget>

namespace {

using namespace kiv::test;
using T = CDlgTone;

// Runs the tone dialog by script on tone files of known content and compares its texts and lists,
// the MIDI messages on the capture port, and the bank and program it hands back. An SOpen goes
// into the dialog's public fields before DoModal, and an SResult is read from the same fields
// afterwards, so a test can tell what OK writes from what Cancel leaves. Scripts are queued before
// the dialog opens and work on its live controls. Sent() hands over the messages gathered since
// its last call, so scripts call it once to discard the opening traffic before they compare.
struct SOpen {
    // The tests fill this by position, so the field order matters: {1, 0, 5, 3, 0} is port 1,
    // channel 0, MSB 5, LSB 3, program 0. Port 0 is the file's OUTPUT 1, and channels count from
    // 0, so the drum channel is 9.
    int port = 0;
    int channel = 0;
    int msb = 0;
    int lsb = 0;
    int program = 0;
};
struct SResult {
    INT_PTR code;
    int msb, lsb, program;
    // Compares all four members, so one check covers the closing code together with the values
    // handed back.
    bool operator==(const SResult&) const = default;
};

// The helpers are static and take a plain CDialog, so scripts without captures can call them, and
// so can scripts for other dialogs.
class ToneDialog : public ToneDialogFixture {
protected:
    // Opens the dialog, runs the script, closes it with Cancel unless the script ended it.
    SResult Run(const SOpen& open, std::function<void(CDlgTone&)> script)
    {
        QueueDialogScript([script](CDialog& d) { script(static_cast<CDlgTone&>(d)); });
        CDlgTone dialog(m_doc.get());
        dialog.m_nPort = open.port;
        dialog.m_nChannel = open.channel;
        dialog.m_nBankMsb = open.msb;
        dialog.m_nBankLsb = open.lsb;
        dialog.m_nProgram = open.program;
        const INT_PTR code = dialog.DoModal();
        return {code, dialog.m_nBankMsb, dialog.m_nBankLsb, dialog.m_nProgram};
    }
    static CComboBox* Combo(CDialog& d, UINT id) { return static_cast<CComboBox*>(d.GetDlgItem(int(id))); }
    static std::vector<CString> Items(CDialog& d, UINT id)
    {
        std::vector<CString> texts;
        for (int i = 0; i < Combo(d, id)->GetCount(); ++i)
            texts.push_back(Combo(d, id)->GetLBText(i));
        return texts;
    }
    // An empty selection gives a text of its own, because GetLBText needs a valid index.
    static CString Chosen(CDialog& d, UINT id)
    {
        CComboBox* combo = Combo(d, id);
        return combo->GetCurSel() == CB_ERR ? CString("(none)") : combo->GetLBText(combo->GetCurSel());
    }
    // SetCurSel sends no notification, so the selection message follows by hand; without it the
    // dialog would not refill its lists and cells.
    static void Choose(CDialog& d, UINT id, int index)
    {
        Combo(d, id)->SetCurSel(index);
        d.SendMessage(WM_COMMAND, MAKELONG(id, CBN_SELCHANGE), LPARAM(Combo(d, id)->m_hWnd));
    }
    // Cell ids run on from IDC_CELL_FIRST, so cell 5 has the id IDC_CELL_FIRST + 5.
    static CString Cell(CDialog& d, int n) { return d.GetDlgItemText(int(T::IDC_CELL_FIRST) + n); }
    static CWnd* CellWnd(CDialog& d, int n) { return d.GetDlgItem(int(T::IDC_CELL_FIRST) + n); }
    // Press and release are separate so that a script can look at the note while the button is
    // held.
    static void Press(CDialog& d, int n) { SendMouse(CellWnd(d, n), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5)); }
    static void Release(CDialog& d, int n) { SendMouse(CellWnd(d, n), QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5)); }
    static void Button(CDialog& d, UINT id) { d.SendMessage(WM_COMMAND, MAKELONG(id, BN_CLICKED), LPARAM(d.GetDlgItem(int(id))->m_hWnd)); }
};

TEST_F(ToneDialog, HorizontalFilesListPagesByTheMsbAndNameEachCell)
{
    // Opens on MSB 0, LSB 1, program 1. In a horizontal file the LSB picks the name within a row:
    // row 1 holds two names, and LSB 1 takes the second.
    const SResult result = Run({0, 0, 0, 1, 1}, [](CDlgTone& d) {
        EXPECT_EQ(d.GetDlgItemText(T::IDC_MODULE), " Test");
        EXPECT_EQ(Items(d, T::IDC_BANK_MSB), (std::vector<CString>{"0:基本", "8:变化"}));
        EXPECT_EQ(Items(d, T::IDC_BANK_LSB), (std::vector<CString>{"0", "1"})) << "the columns the page uses";
        EXPECT_EQ(Chosen(d, T::IDC_BANK_MSB), "0:基本");
        EXPECT_EQ(Chosen(d, T::IDC_BANK_LSB), "1");
        // A cell shows its three-digit number, a line break, a space and the name. Row 0 has a
        // name in column 0 only, so under LSB 1 it keeps just the number. The ampersand of A&B is
        // doubled because a single one in a control's text marks a shortcut letter.
        struct Case {
            int cell;
            const char* text;
        } cells[] = {{0, "000\n "}, {1, "001\n 亮钢琴2"}, {5, "005\n A&&B"}, {127, "127\n "}};
        for (const Case& c : cells)
            EXPECT_EQ(Cell(d, c.cell), c.text) << c.cell;
        EXPECT_EQ(d.GetSelectedCell(), 1);
        EXPECT_FALSE(d.GetDlgItem(T::IDC_VIEW_SWITCH)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(T::IDC_DRUM_ASSIGN)->IsWindowEnabled());

        // Another page brings its own columns, the first chosen.
        Choose(d, T::IDC_BANK_MSB, 1);
        // The page's one filled row begins with two commas, which puts its name in column 2. List
        // index 0 therefore means LSB 2 here: the index and the bank number are not the same
        // thing.
        EXPECT_EQ(Items(d, T::IDC_BANK_LSB), (std::vector<CString>{"2"}));
        EXPECT_EQ(Chosen(d, T::IDC_BANK_LSB), "2");
        EXPECT_EQ(Cell(d, 0), "000\n 变化钢琴");
        EXPECT_EQ(Cell(d, 1), "001\n ");
        // Back on the first page, the column box change alone refills the grid.
        Choose(d, T::IDC_BANK_MSB, 0);
        // A page change goes to the first column again; the LSB 1 that the dialog opened with is
        // not remembered.
        EXPECT_EQ(Chosen(d, T::IDC_BANK_LSB), "0");
        EXPECT_EQ(Cell(d, 1), "001\n 亮钢琴");
        Choose(d, T::IDC_BANK_LSB, 1);
        EXPECT_EQ(Cell(d, 1), "001\n 亮钢琴2");
        d.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(result, (SResult{IDOK, 0, 1, 1}));
}

// The longest names of a General MIDI set (081 to 087, the synth leads) show whole in their
// cells, in the dialog's font: none runs into the next cell or is cut by it.
TEST_F(ToneDialog, EveryNameShowsWholeInItsCell)
{
    Run({0, 0, 0, 0, 0}, [](CDlgTone& d) {
        for (int n : {81, 87, 96}) {
            SCOPED_TRACE(n);
            const CString text = Cell(d, n);
            const CString name = text.Mid(text.Find('\n') + 1);
            // Makes sure there is a long name to measure, since an empty cell would pass the width
            // check below.
            ASSERT_GT(name.GetLength(), 10);
            CWnd* cell = CellWnd(d, n);
            CRect client;
            cell->GetClientRect(&client);
            CDC* dc = cell->GetDC();
            ASSERT_NE(dc, nullptr);
            // The text must be measured in the dialog's font, so that font is selected into the
            // cell's device context before the measuring.
            dc->SelectObject(d.GetFont());
            EXPECT_LE(dc->GetTextExtent(name).cx + 2, client.Width());
            cell->ReleaseDC(dc);
        }
    });
}

// The grid of sixteen rows and the buttons below it fit a 768-pixel screen with room for a title
// bar.
TEST_F(ToneDialog, TheDialogFitsASmallScreen)
{
    Run({}, [](CDlgTone& d) {
        // 720 leaves 48 of the 768 pixels for the title bar.
        EXPECT_LE(d.GetWidget()->sizeHint().height(), 720);
    });
}

TEST_F(ToneDialog, VerticalFilesListPagesByTheLsb)
{
    // Port 1 has the vertical file, where the two banks change places: the LSB picks the page and
    // the MSB the column. Row 0 has names in columns 0 and 5 with empty ones between, so the MSB
    // list holds just 0 and 5.
    const SResult result = Run({1, 0, 5, 3, 0}, [](CDlgTone& d) {
        EXPECT_EQ(d.GetDlgItemText(T::IDC_MODULE), " Vert");
        EXPECT_EQ(Items(d, T::IDC_BANK_LSB), (std::vector<CString>{"3:竖页"}));
        EXPECT_EQ(Items(d, T::IDC_BANK_MSB), (std::vector<CString>{"0", "5"}));
        EXPECT_EQ(Chosen(d, T::IDC_BANK_MSB), "5");
        EXPECT_EQ(Cell(d, 0), "000\n 竖琴5");
        Choose(d, T::IDC_BANK_MSB, 0);
        EXPECT_EQ(Cell(d, 0), "000\n 竖琴");
        d.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(result, (SResult{IDOK, 0, 3, 0}));
}

TEST_F(ToneDialog, BanksThatNoPageHasFallBackToTheFirstAndCancelKeepsTheCallersValues)
{
    const SResult result = Run({0, 0, 50, 60, 7}, [](CDlgTone& d) {
        EXPECT_EQ(Chosen(d, T::IDC_BANK_MSB), "0:基本");
        EXPECT_EQ(Chosen(d, T::IDC_BANK_LSB), "0");
        EXPECT_EQ(Cell(d, 0), "000\n 钢琴");
        EXPECT_EQ(d.GetSelectedCell(), 7);
    });
    // The dialog showed banks 0 and 0 in place of 50 and 60, but that fallback does not reach the
    // caller's values on Cancel.
    EXPECT_EQ(result, (SResult{IDCANCEL, 50, 60, 7}));
}

TEST_F(ToneDialog, WithoutItsToneDefinitionTheGridKeepsNumbersAndOkKeepsTheBanks)
{
    // Replaces the setting the fixture wrote, after the tone files were loaded and before the
    // dialog opens. The temporary stream closes at the end of this statement, so the new text is
    // in the file when Run starts.
    std::ofstream(m_root / "config" / "PortSetting.ini", std::ios::binary) << "[PORT SETTING]\nOUTPUT 1 INSTRUMENT=Nothing\n";
    const SResult result = Run({0, 0, 3, 4, 9}, [](CDlgTone& d) {
        EXPECT_EQ(d.GetDlgItemText(T::IDC_MODULE), " ");
        EXPECT_EQ(Combo(d, T::IDC_BANK_MSB)->GetCount(), 0);
        EXPECT_EQ(Combo(d, T::IDC_BANK_LSB)->GetCount(), 0);
        EXPECT_EQ(Cell(d, 9), "009\n ");
        Press(d, 12);
        Release(d, 12);
        d.SendMessage(WM_COMMAND, IDOK);
    });
    // The program follows the pressed cell, from 9 to 12, while banks 3 and 4 come back as given
    // because there is no list to choose others from.
    EXPECT_EQ(result, (SResult{IDOK, 3, 4, 12}));
}

TEST_F(ToneDialog, ACellSoundsItsToneUntilTheButtonIsLetGo)
{
    Run({0, 0, 0, 1, 0}, [](CDlgTone& d) {
        Sent();
        Press(d, 5);
        EXPECT_EQ(d.GetSelectedCell(), 5);
        // The bank LSB and the program must precede the note, or it would sound with the previous
        // tone. Controller 32 is the LSB half of a MIDI bank select.
        EXPECT_EQ(Sent(), (Messages{{0xB0, 32, 1}, {0xC0, 5}, {0x90, 60, 127}})) << "the MSB was sent already";
        EXPECT_EQ(d.GetSoundingNote(), 60);
        // Let go over another window: the pressed one still hears it.
        Release(d, 6);
        // A note-on with velocity 0 is MIDI's other form of note-off.
        EXPECT_EQ(Sent(), (Messages{{0x90, 60, 0}}));
        EXPECT_EQ(d.GetSoundingNote(), -1);
        // The same tone again: the entry sends only the note.
        Press(d, 5);
        EXPECT_EQ(Sent(), (Messages{{0x90, 60, 127}}));
    });
    // The script ends with cell 5 still held down, so this note-off can only come from the closing
    // of the dialog.
    EXPECT_EQ(Sent(), (Messages{{0x90, 60, 0}})) << "closing the dialog ends the note";
}

TEST_F(ToneDialog, TheDrumChannelListsKitsAndTheirNotes)
{
    // Puts the entry's drum channel on bank 120 beforehand, so that choosing a kit later sends the
    // program change without bank messages.
    m_pEntry->SetBankProgram(9, 120, 0, 0);
    const SResult result = Run({0, 9, 120, 0, 0}, [](CDlgTone& d) {
        EXPECT_TRUE(d.GetDlgItem(T::IDC_VIEW_SWITCH)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(T::IDC_DRUM_ASSIGN)->IsWindowEnabled());
        EXPECT_EQ(d.GetDlgItemText(T::IDC_VIEW_SWITCH), T::kToNoteView);
        EXPECT_EQ(Items(d, T::IDC_BANK_MSB), (std::vector<CString>{"120:鼓组", "121:另组"}));
        EXPECT_EQ(Cell(d, 0), "000\n 标准组");
        EXPECT_EQ(Cell(d, 8), "008\n 房间组");
        Sent();
        Press(d, 8);
        Release(d, 8);
        EXPECT_EQ(Sent(), (Messages{{0xC9, 8}, {0x99, 38, 127}, {0x99, 38, 0}})) << "a kit sounds note 38";

        Button(d, T::IDC_VIEW_SWITCH);
        EXPECT_TRUE(d.IsNoteView());
        EXPECT_EQ(d.GetDlgItemText(T::IDC_VIEW_SWITCH), T::kToKitView);
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        // The kit number picks the column in the note page. Row 36 has eight commas before its
        // second name, so that name belongs to kit 8, the one pressed above. Row 38 has a name for
        // kit 0 only and is blank here.
        EXPECT_EQ(Cell(d, 36), "036\n 房间低音鼓") << "the notes of the highlighted kit";
        EXPECT_EQ(Cell(d, 38), "038\n ");
        Press(d, 42);
        Release(d, 42);
        EXPECT_EQ(Sent(), (Messages{{0x99, 42, 127}, {0x99, 42, 0}})) << "a note sounds itself, with no program change";

        // The message goes straight to the dialog and does not pass through the disabled button,
        // so it is the dialog's own handling that must refuse it. The Return key below tries the
        // same from the keyboard.
        d.SendMessage(WM_COMMAND, IDOK);
        EXPECT_EQ(d.GetModalResult(), -1) << "no OK in the note view";
        PressKey(d.GetDlgItem(T::IDC_BANK_MSB), {Qt::Key_Return});
        EXPECT_EQ(d.GetModalResult(), -1);

        Button(d, T::IDC_VIEW_SWITCH);
        EXPECT_FALSE(d.IsNoteView());
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_EQ(Cell(d, 8), "008\n 房间组");
        d.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(result.code, IDOK);
    // Both views share one highlighted cell. Note 42 was pressed last, and going back to the kits
    // did not restore 8, so OK hands back 42.
    EXPECT_EQ(result.program, 42) << "the highlighted cell, whichever view highlighted it";
    EXPECT_EQ(result.msb, 120);
}

TEST_F(ToneDialog, TheAssignmentButtonOpensTheAssignmentOfTheChosenKitAndBank)
{
    CString kitShown, moduleShown;
    // Scripts play in the order in which dialogs open: this one for the tone dialog, the next for
    // the assignment. The second runs nested inside this one, during the button press below.
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        auto& tone = static_cast<CDlgTone&>(d);
        // List index 1 is bank 121, where only row 8 has a kit.
        Choose(d, T::IDC_BANK_MSB, 1);
        Press(d, 8);
        Release(d, 8);
        Button(d, T::IDC_DRUM_ASSIGN);
        EXPECT_EQ(tone.GetModalResult(), -1) << "the assignment's result does not end the tone dialog";
        d.SendMessage(WM_COMMAND, IDCANCEL);
        return INT_PTR(IDCANCEL);
    });
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        auto& assign = static_cast<CDlgDrumSetAssign&>(d);
        EXPECT_EQ(assign.m_nPort, 0);
        EXPECT_EQ(assign.m_nChannel, 9);
        EXPECT_EQ(assign.GetKitProgram(), 8);
        // The tone dialog was opened with MSB 120, so 121 shows that the assignment gets the bank
        // chosen in the list and not the value the caller passed in.
        EXPECT_EQ(assign.GetBankMsb(), 121);
        // The texts are copied out while the assignment dialog is open, for the checks after both
        // dialogs have closed.
        kitShown = d.GetDlgItemText(CDlgDrumSetAssign::IDC_KIT);
        moduleShown = d.GetDlgItemText(CDlgDrumSetAssign::IDC_MODULE);
        d.SendMessage(WM_COMMAND, IDCANCEL);
        return INT_PTR(IDCANCEL);
    });
    CDlgTone dialog(m_doc.get());
    dialog.m_nChannel = 9;
    dialog.m_nBankMsb = 120;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(kitShown, "另房间组");
    EXPECT_EQ(moduleShown, "Test");
}

}  // namespace
