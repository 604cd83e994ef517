// The print cycle of views: the print dialog, the printer context, the pages, the preview.
#include "CDC.h"
#include "CModalRunner.h"
#include "CPrintInfo.h"
#include "CStringTable.h"
#include "CView.h"
#include "CWinApp.h"
#include "ModalState.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// The printer context of one job. It measures and answers the printer's capabilities from the
// start; its first page starts the job, so a job that prints no page writes nothing.
class CPrinterDC : public CDC {
public:
    explicit CPrinterDC(QPrinter* printer) : m_pPrinter(printer) { AttachForMeasuring(printer); }

    bool StartPage()
    {
        if (!m_pPrinter || m_bFailed)
            return false;
        if (!m_bStarted) {
            m_bStarted = true;
            BeginOn(m_pPrinter);
            m_bFailed = !HasPainter();
        } else {
            m_bFailed = !m_pPrinter->newPage();
        }
        return !m_bFailed;
    }

    // Ends the job; the context goes on measuring for OnEndPrinting. False when the job failed.
    bool Finish()
    {
        if (HasPainter() && !ReleaseDevice())
            m_bFailed = true;
        AttachForMeasuring(m_pPrinter);
        return !m_bFailed;
    }

private:
    QPrinter* m_pPrinter;
    bool m_bStarted = false;
    bool m_bFailed = false;
};

void ReportPrintFailure(const QPrinter& printer)
{
    std::string text;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        text = kiv::LoadResString(IDP_FAILED_TO_PRINT_FILE).c_str();
        if (std::size_t at = text.find("%1"); at != std::string::npos)
            text.replace(at, 2, printer.outputFileName().toStdString());
    } else {
        text = kiv::LoadResString(IDP_FAILED_TO_START_PRINT).c_str();
    }
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// The preview's Print button runs the caller's print (the view's own cycle, with the print
// dialog) instead of printing the preview's pages. Qt connects the button to a private slot;
// taking exactly that connection away finds the button whatever its text.
bool TakeOverPrintButton(QPrintPreviewDialog& preview, const std::function<void()>& print)
{
    for (QAction* action : preview.findChildren<QAction*>()) {
        if (QObject::disconnect(action, SIGNAL(triggered(bool)), &preview, SLOT(_q_print()))) {
            action->setObjectName(QStringLiteral("kivPreviewPrint"));
            QObject::connect(action, &QAction::triggered, &preview, print);
            return true;
        }
    }
    return false;
}

}  // namespace

BOOL CView::DoPreparePrinting(CPrintInfo* info)
{
    PRINTDLG& pd = info->m_pPD->m_pd;
    pd.nMaxPage = std::max(pd.nMinPage, pd.nMaxPage);
    pd.nFromPage = pd.nMinPage;
    pd.nToPage = pd.nMaxPage;
    if (info->m_bPreview || info->m_bDirect)
        return TRUE;
    return info->m_pPD->DoModal() == IDOK;
}

bool CView::PrintPages(CPrintInfo& info, QPrinter& printer)
{
    CPrinterDC dc(&printer);
    OnBeginPrinting(&dc, &info);
    const UINT last = info.GetToPage();
    bool written = true;
    for (UINT page = std::max(1u, info.GetFromPage()); page <= last; ++page) {
        info.m_nCurPage = page;
        info.m_bContinuePrinting = TRUE;
        OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        if (!dc.StartPage()) {
            written = false;
            break;
        }
        info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        dc.DPtoLP(&info.m_rectDraw);
        OnPrint(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
    }
    if (!dc.Finish())
        written = false;
    OnEndPrinting(&dc, &info);
    return written;
}

void CView::EndUnprinted(CPrintInfo& info)
{
    CPrinterDC dc(nullptr);
    OnEndPrinting(&dc, &info);
}

void CView::OnFilePrint()
{
    // The job, its dialog and its failure's box are one modal state: nothing that could close
    // this view runs before it has ended.
    kiv::ModalScope job;
    m_bLastJobPrinted = false;
    CPrintInfo info;
    if (!OnPreparePrinting(&info)) {
        EndUnprinted(info);
        return;
    }
    QPrinter& printer = CPrintDialog::PrinterForJob();
    m_bLastJobPrinted = PrintPages(info, printer);
    if (!m_bLastJobPrinted)
        ReportPrintFailure(printer);
}

void CView::OnFilePrintPreview()
{
    kiv::ModalScope job;
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info)) {
        EndUnprinted(info);
        return;
    }
    // The view may go while its preview is open (its document closed): nothing of it is used then.
    const HWND self = GetSafeHwnd();
    auto alive = [self, this] { return !self || CWnd::FromHandle(self) == this; };
    CWnd* owner = AfxGetMainWnd();
    QPrintPreviewDialog preview(&CPrintDialog::PrinterForJob(), owner ? owner->GetWidget() : nullptr);
    if (owner && owner->GetWidget())
        preview.resize(owner->GetWidget()->size());
    bool laidOut = false;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* pages) {
        if (!alive())
            return;
        laidOut = true;
        PrintPages(info, *pages);
    });
    bool print = false;
    TakeOverPrintButton(preview, [&] {
        print = true;
        preview.accept();
    });
    CModalRunner::Get().RunPrintPreview(preview);
    if (!alive())
        return;
    if (!laidOut)
        EndUnprinted(info);
    if (print)
        OnFilePrint();
}
