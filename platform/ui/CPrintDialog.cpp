#include "CPrintDialog.h"

#include "CModalRunner.h"
#include "CWinApp.h"
#include "CWnd.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

std::optional<CString>& PrintToFile()
{
    static std::optional<CString> path;  // user-interface thread only
    return path;
}

}  // namespace

namespace kiv {

void SetPrintToFile(const CString& pdfPath) { PrintToFile() = pdfPath; }

CString GetPrintToFile()
{
    if (!PrintToFile()) {
        const char* env = std::getenv("KIV_PRINT_PDF");
        PrintToFile() = CString(env ? env : "");
    }
    return *PrintToFile();
}

}  // namespace kiv

namespace {

QPrinter*& SharedPrinter()
{
    static QPrinter* printer = nullptr;
    return printer;
}

// A fresh printer with the choices the user made on the old one.
QPrinter* RenewedPrinter(const QPrinter& old)
{
    auto* fresh = new QPrinter(QPrinter::HighResolution);
    fresh->setPrinterName(old.printerName());
    fresh->setPageLayout(old.pageLayout());
    fresh->setCopyCount(old.copyCount());
    fresh->setColorMode(old.colorMode());
    fresh->setDuplex(old.duplex());
    return fresh;
}

}  // namespace

QPrinter& CPrintDialog::GetPrinter()
{
    // Made at the first job, once a QApplication runs, and kept to the end of the process.
    QPrinter*& printer = SharedPrinter();
    if (!printer)
        printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

QPrinter& CPrintDialog::PrinterForJob()
{
    static QString fileSet;  // the file this function last directed the printer to
    // No job runs when one starts: a printer still active is one a failed job left so (a printer
    // that does not exist), and it would refuse every later job its output file.
    if (QPrinter*& shared = SharedPrinter(); shared && shared->printerState() == QPrinter::Active) {
        QPrinter* stuck = shared;
        shared = RenewedPrinter(*stuck);
        delete stuck;
    }
    QPrinter& printer = GetPrinter();
    const QString file = QString::fromUtf8(kiv::GetPrintToFile().c_str());
    if (!file.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    } else if (!fileSet.isEmpty() && printer.outputFileName() == fileSet) {
        printer.setOutputFileName(QString());  // back to the printer chosen before
    }
    fileSet = file;
    return printer;
}

BOOL CPrintDialog::SelectPrinter(const CString& name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromUtf8(name.c_str()));
    if (name.IsEmpty() || info.isNull())
        return FALSE;
    GetPrinter().setPrinterName(info.printerName());
    return TRUE;
}

INT_PTR CPrintDialog::DoModal() { return CModalRunner::Get().RunPrintDialog(*this); }

INT_PTR CPrintDialog::RunInteractive()
{
    QPrinter& printer = PrinterForJob();
    const int low = m_pd.nMinPage, high = std::max<int>(m_pd.nMinPage, m_pd.nMaxPage);
    CWnd* parent = m_pParent ? m_pParent : AfxGetMainWnd();
    QPrintDialog dialog(&printer, parent ? parent->GetWidget() : nullptr);
    dialog.setMinMax(low, high);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (PrintRange()) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(std::clamp<int>(m_pd.nFromPage, low, high), std::clamp<int>(m_pd.nToPage, low, high));
    } else {
        printer.setPrintRange(QPrinter::AllPages);
        printer.setFromTo(0, 0);
    }
    printer.setCopyCount(std::max<int>(1, m_pd.nCopies));
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        m_pd.Flags |= PD_PAGENUMS;
        m_pd.nFromPage = WORD(printer.fromPage());
        m_pd.nToPage = WORD(std::max(printer.fromPage(), printer.toPage()));
    } else {
        m_pd.Flags &= ~DWORD(PD_PAGENUMS);
    }
    m_pd.nCopies = WORD(std::max(1, printer.copyCount()));
    return IDOK;
}
