#pragma once
// The print dialog: the printer, the pages to print and the copies. Runs through CModalRunner, so
// tests see the page range it would offer and choose. Every print job, the dialog and the print
// preview share one printer of the program (its choice and paper stay from job to job), unless
// print jobs go to a file (SetPrintToFile). User-interface thread.
#include "CString.h"
#include "WinUi.h"

class CWnd;
class QPrinter;

// Which pages the user chose (Flags) and the range offered.
enum : DWORD { PD_ALLPAGES = 0x0, PD_PAGENUMS = 0x2 };

struct PRINTDLG {
    DWORD Flags = PD_ALLPAGES;
    WORD nFromPage = 1;
    WORD nToPage = 0xFFFF;
    WORD nMinPage = 1;
    WORD nMaxPage = 0xFFFF;  // 0xFFFF: not known before printing
    WORD nCopies = 1;
};

// The messages of a print job that cannot be written (the string table holds the texts).
enum : UINT { IDP_FAILED_TO_START_PRINT = 0xF106, IDP_FAILED_TO_PRINT_FILE = 0xF107 };

class CPrintDialog {
public:
    explicit CPrintDialog(CWnd* parent = nullptr) : m_pParent(parent) {}
    virtual ~CPrintDialog() = default;

    // IDOK when the user prints; the choice is then in m_pd.
    virtual INT_PTR DoModal();
    BOOL PrintAll() const { return !(m_pd.Flags & PD_PAGENUMS); }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : m_pd.nMinPage; }
    int GetToPage() const { return PrintRange() ? m_pd.nToPage : m_pd.nMaxPage; }

    // The program's printer (the window layer's own).
    static QPrinter& GetPrinter();
    // Prepares the program's printer for a job: the file named by SetPrintToFile when there is
    // one, else the printer chosen.
    static QPrinter& PrinterForJob();
    // Makes the printer of that name the program's for the jobs that follow (the command line's
    // print-to). FALSE when the print system knows no printer of that name: the printer stays as
    // it was.
    static BOOL SelectPrinter(const CString& name);

    PRINTDLG m_pd;

private:
    friend class CModalRunner;
    INT_PTR RunInteractive();

    CWnd* m_pParent;
};

namespace kiv {

// Print jobs write this PDF file instead of going to a printer, whatever the print dialog chose,
// so that tests, scripts and benchmarks print without one. It starts as the environment variable
// KIV_PRINT_PDF; empty: jobs go to the printer. User-interface thread.
void SetPrintToFile(const CString& pdfPath);
CString GetPrintToFile();

}  // namespace kiv
