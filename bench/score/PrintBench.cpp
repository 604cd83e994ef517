// Score printing speed: the score window over the song of score_bench (16 tracks, 999 bars,
// 200,000 notes; every track a staff, so one system a page) prints its first 400 bars (pages 1 to
// 100, chosen in the print dialog) to a PDF file through the print cycle. Prints one line:
//   pages=<n> pdf_ms=<x> page_ms=<y>
// the pages written, the whole job's time (print layout, pages, file, screen put back) and the
// job's time a page. Targets: at least 100 pages, pdf at most 5000 ms, page at most 50 ms.
#include "BenchTiming.h"
#include "CModalRunner.h"
#include "CPrintDialog.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "KivResourceIds.h"
#include "PdfPages.h"
#include "ScoreBenchWindow.h"
#include "UiTestApp.h"

#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kPages = 100;

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivPrintBench");
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!LoadScoreBenchFont())
        return 1;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print_bench.pdf"));
    kiv::SetPrintToFile(CString(pdf.toStdString()));

    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    FillScoreBenchSong(doc);
    CWnd host;
    CScoreSplitForm* window = nullptr;
    CScoreForm* form = nullptr;
    CNotationView* score = OpenScoreBenchWindow(doc, host, window, form);
    if (!score)
        return 1;
    CModalRunner::Get().QueuePrintDialog([](CPrintDialog& dialog) {
        dialog.m_pd.Flags |= PD_PAGENUMS;
        dialog.m_pd.nFromPage = 1;
        dialog.m_pd.nToPage = kPages;
        return INT_PTR(IDOK);
    });
    const auto start = BenchClock::now();
    score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    const double ms = Milliseconds(start);
    const int pages = kiv::test::PdfPageCount(pdf);
    std::printf("pages=%d pdf_ms=%.0f page_ms=%.2f\n", pages, ms, pages > 0 ? ms / pages : 0.0);
    std::fflush(stdout);
    host.DestroyWindow();
    kiv::SetPrintToFile(CString());
    return pages >= kPages ? 0 : 1;
}
