#pragma once
// Every modal dialog and message box runs through here. Interactively it runs the Qt loop; a
// test switches it to scripted mode and queues the answers: each dialog's script gets the
// initialised dialog, drives its controls and answers the result (usually through EndDialog);
// each message box takes the next queued answer, each pop-up menu and file dialog the next
// queued choice. Nothing queued: the call answers IDCANCEL (a menu: no choice) at once and is
// counted as unexpected, so a test never blocks.
#include "CRect.h"
#include "CString.h"
#include "WinUi.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

class CDialog;
class CFileDialog;
class CMenu;
class CPrintDialog;
class CWnd;
class QDialog;

class CModalRunner {
public:
    static CModalRunner& Get();

    struct ShownBox {
        CString text;
        CString caption;
        UINT type;
    };
    using DialogScript = std::function<INT_PTR(CDialog&)>;
    // Sees the file dialog as it would be shown, chooses a path (CFileDialog::SetPathName) and
    // answers IDOK, or IDCANCEL.
    using FileDialogScript = std::function<INT_PTR(CFileDialog&)>;
    // Sees the pop-up menu with its items updated and answers the command chosen (0: none).
    using PopupScript = std::function<UINT(CMenu&)>;
    // Sees the print dialog with the pages offered (m_pd), may choose a range, answers IDOK or
    // IDCANCEL.
    using PrintDialogScript = std::function<INT_PTR(CPrintDialog&)>;
    // Sees the print preview shown with its pages; the preview closes when the script returns,
    // unless the script closed it (its Print button, the action named "kivPreviewPrint").
    using PrintPreviewScript = std::function<void(QDialog&)>;
    struct ShownPopup {
        CPoint point;  // screen coordinates
        UINT flags;
        CRect exclude;
    };

    void SetScripted(bool scripted);
    bool IsScripted() const { return m_bScripted; }
    void QueueDialog(DialogScript script);
    void QueueMessageBoxAnswer(int answer);
    void QueueFileDialog(FileDialogScript script);
    void QueuePopupMenu(PopupScript script);
    void QueuePrintDialog(PrintDialogScript script);
    void QueuePrintPreview(PrintPreviewScript script);
    // The command the user picks from the next pop-up menu (0: closes it without a choice).
    void QueueMenuChoice(UINT command);
    // Clears the queues and the records.
    void Reset();

    INT_PTR RunDialog(CDialog& dialog);
    int RunMessageBox(CWnd* owner, const char* text, const char* caption, UINT type);
    INT_PTR RunFileDialog(CFileDialog& dialog);
    INT_PTR RunPrintDialog(CPrintDialog& dialog);
    // Shows the print preview until it closes.
    void RunPrintPreview(QDialog& preview);
    // The chosen command, 0 for none.
    UINT RunPopupMenu(CMenu& menu, UINT flags, CPoint point, CRect exclude);

    const std::vector<ShownBox>& MessageBoxesShown() const { return m_shown; }
    // Told of every message box as it is shown (a test harness logs them).
    void SetMessageBoxObserver(std::function<void(const ShownBox&)> observer) { m_observer = std::move(observer); }
    const std::vector<ShownPopup>& PopupsShown() const { return m_popups; }
    // Where each pop-up menu was shown (screen points), in order.
    std::vector<POINT> MenusShown() const;
    int UnexpectedCount() const { return m_nUnexpected; }

    // While a batch is open, the message boxes that only tell (an OK button alone) are gathered
    // instead of shown one after another; the end of the outermost batch shows them as one box,
    // each text once, in the order they came. However many came, that box names the first few
    // (as many as fit the screen) and says how many more there are, in the words of the
    // outermost batch's more (a text with %1 for the count).
    class Batch {
    public:
        explicit Batch(CString more);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // What was gathered is not shown (the program is ending).
        void Discard();
    };
private:
    // The most texts a batch's box names.
    static constexpr std::size_t kBatchNamedAtMost = 10;
    // A box's text: the first `named` of its texts, one a line, then, when it leaves some out,
    // `more` saying how many.
    struct BoxText {
        std::vector<CString> texts;
        CString more;
        CString Compose(std::size_t named) const;
    };
    // The box names `named` texts, or fewer where a screen has no room for them.
    int RunBox(CWnd* owner, const BoxText& text, std::size_t named, const char* caption, UINT type);

    int m_nBatchDepth = 0;
    std::vector<ShownBox> m_batched;
    CString m_batchMore;  // the outermost batch's
    bool m_bScripted = false;
    std::deque<DialogScript> m_dialogs;
    std::deque<int> m_answers;
    std::deque<FileDialogScript> m_fileDialogs;
    std::deque<PopupScript> m_popupScripts;
    std::deque<PrintDialogScript> m_printDialogs;
    std::deque<PrintPreviewScript> m_printPreviews;
    std::vector<ShownBox> m_shown;
    std::vector<ShownPopup> m_popups;
    std::function<void(const ShownBox&)> m_observer;
    int m_nUnexpected = 0;
};

// The application's message box: with a main window it is the owner.
int AfxMessageBox(const char* text, UINT type = MB_OK);
