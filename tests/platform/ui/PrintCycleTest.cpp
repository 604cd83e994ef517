/*
 * Prints and previews a small test view with its modal dialogs answered by queued callbacks, then
 * compares the calls the view logged and the PDF it wrote with what each job should give. A test
 * queues its answers first, since the dialogs come up inside OnFilePrint or OnFilePrintPreview,
 * and reads m_calls, the page count or rendered pages afterwards. The modal runner, the print file
 * and the dialog's printer are reached through static or free functions and outlive a test, so
 * they are put back for the next one.
 */
#include "CModalRunner.h"
#include "CPrintDialog.h"
#include "CStringTable.h"
#include "PagesView.h"
#include "PdfPages.h"
#include "PreviewZooms.h"
#include "UiTestApp.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::test {
namespace {

using Calls = std::vector<std::string>;

// Holds one view inside a host window and a print file in a temporary folder that belongs to the
// test. Tests that need another job change the view's public fields before they start it.
class PrintCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        CModalRunner::Get().Reset();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("pages.pdf"));
        // Only the path is set here: the file appears when a job writes it, so tests can take its
        // absence as proof that nothing was printed.
        kiv::SetPrintToFile(CString(m_pdf.toStdString()));
        ASSERT_TRUE(m_host.Create(nullptr, "host", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
        m_view = new CPagesView;
        ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &m_host, 1));
    }
    void TearDown() override
    {
        m_host.DestroyWindow();
        kiv::SetPrintToFile(CString());
        // Checked for every test, and before the Reset below, so a test need not look for
        // unexpected dialogs itself.
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        CModalRunner::Get().Reset();
    }
    // The print dialog answers OK, with the range given (0: all pages), after checking the pages
    // it offers.
    void QueuePrintDialog(UINT offeredMax, WORD from = 0, WORD to = 0)
    {
        // The callback runs later, when the dialog opens, so it captures the arguments by value:
        // this function has returned by then.
        CModalRunner::Get().QueuePrintDialog([offeredMax, from, to](CPrintDialog& dialog) {
            EXPECT_EQ(dialog.m_pd.nMinPage, 1);
            EXPECT_EQ(dialog.m_pd.nMaxPage, offeredMax);
            EXPECT_TRUE(dialog.PrintAll());
            // The flag is needed beside the two numbers, as the dialog starts out at all pages.
            // With 2 and 3 the job prints pages 2 to 3; with 0 the dialog is left as it came.
            if (from) {
                dialog.m_pd.Flags |= PD_PAGENUMS;
                dialog.m_pd.nFromPage = from;
                dialog.m_pd.nToPage = to;
            }
            return INT_PTR(IDOK);
        });
    }

    QTemporaryDir m_dir;
    QString m_pdf;
    CWnd m_host;
    CPagesView* m_view = nullptr;
};

TEST_F(PrintCycle, CallsTheViewInOrderAndPrintsThePagesTheContinueFlagAndRangeAllow)
{
    // One job each: pages is the count the view announces (0: unknown), lastPage the page at which
    // OnPrint ends the job, stopBefore the page OnPrepareDC refuses, from and to the dialog's
    // range. A refused page still logs its "dc:" call but no "print:", as "dc:3" does in the
    // fourth case.
    struct Case {
        const char* what;
        UINT pages, lastPage, stopBefore;
        WORD from, to;
        Calls calls;
    } cases[] = {
        {"a known page count", 3, 0, 0, 0, 0,
         {"prepare", "begin", "dc:1", "print:1", "dc:2", "print:2", "dc:3", "print:3", "end"}},
        {"an unknown count that OnPrint ends", 0, 2, 0, 0, 0,
         {"prepare", "begin", "dc:1", "print:1", "dc:2", "print:2", "end"}},
        {"an unknown count nothing ends: one page", 0, 0, 0, 0, 0, {"prepare", "begin", "dc:1", "print:1", "dc:2", "end"}},
        {"OnPrepareDC ends it before page 3", 5, 0, 3, 0, 0,
         {"prepare", "begin", "dc:1", "print:1", "dc:2", "print:2", "dc:3", "end"}},
        {"the range chosen in the dialog", 5, 0, 0, 2, 3, {"prepare", "begin", "dc:2", "print:2", "dc:3", "print:3", "end"}},
    };
    for (const Case& c : cases) {
        // The view and the path serve all cases, so the file and the log of the case before must
        // go, or they would be counted again.
        QFile::remove(m_pdf);
        m_view->m_calls.clear();
        m_view->m_nPages = c.pages;
        m_view->m_nLastPage = c.lastPage;
        m_view->m_nStopBeforePage = c.stopBefore;
        // An unknown count is offered to the user as a maximum of 0xFFFF.
        QueuePrintDialog(c.pages ? c.pages : 0xFFFF, c.from, c.to);
        m_view->OnFilePrint();
        EXPECT_EQ(m_view->m_calls, c.calls) << c.what;
        // Only "print:" calls make paper: the fourth case prepares three pages but expects a PDF
        // of two.
        const auto printed = std::count_if(c.calls.begin(), c.calls.end(), [](const std::string& s) { return s.starts_with("print:"); });
        EXPECT_EQ(PdfPageCount(m_pdf), int(printed)) << c.what;
        EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty()) << c.what;
    }
}

TEST_F(PrintCycle, PagesCarryTheirContentWhereTheMappingPutsItOnThePaper)
{
    m_view->m_nPages = 2;
    QueuePrintDialog(2);
    m_view->OnFilePrint();
    const CPagesView::Caps caps = m_view->m_caps;
    EXPECT_TRUE(caps.printing);
    EXPECT_EQ(caps.logPixelsX, caps.logPixelsY);
    // Both offsets must be above zero, or the position checks below could not tell the printable
    // area's origin from the paper's corner.
    EXPECT_GT(caps.offsetX, 0);
    EXPECT_GT(caps.offsetY, 0);
    EXPECT_LE(caps.horzRes + caps.offsetX, caps.physicalWidth);
    EXPECT_LE(caps.vertRes + caps.offsetY, caps.physicalHeight);
    // The draw rectangle is the printable area in the view's units.
    ASSERT_EQ(m_view->m_drawRects.size(), 2u);
    // Scales the height by the same factor as the width and rounds to nearest by adding half the
    // divisor: a quotient of 7/2 becomes (14 + 2) / 4 = 4, where plain division gives 3.
    const int pageBottom = (caps.vertRes * CPagesView::kPageWidth * 2 + caps.horzRes) / (2 * caps.horzRes);
    EXPECT_EQ(m_view->m_drawRects[0], CRect(0, 0, CPagesView::kPageWidth, pageBottom));
    // The page number's font is 24 points on the printer: a cell of about 1.2 to 1.5 em.
    const double em = 24.0 * caps.logPixelsY / 72 * CPagesView::kPageWidth / caps.horzRes;
    // A 24-point em is 24/72 inch: 200 device pixels at 600 per inch, then scaled to the view's
    // units. The bounds are wider than the usual cell, so that another font still passes.
    EXPECT_GE(m_view->m_nTextHeight, int(em));
    EXPECT_LE(m_view->m_nTextHeight, int(em * 1.6));

    constexpr int kDpi = 50;
    // Where a logical point lands on the rendered paper.
    auto paperX = [&](double x) { return int((x * caps.horzRes / CPagesView::kPageWidth + caps.offsetX) * kDpi / caps.logPixelsX); };
    // The vertical scale also uses horzRes, because one unit is equally long both ways. The offset
    // is added since the picture shows the whole paper: at 600 per inch, an offset of 100 device
    // pixels lands at 100 * 50 / 600, row 8.
    auto paperY = [&](double y) { return int((y * caps.horzRes / CPagesView::kPageWidth + caps.offsetY) * kDpi / caps.logPixelsY); };
    auto centre = [&](const QImage& page, const CRect& r) {
        // The mask drops the alpha byte, so colours compare as plain RGB.
        return page.pixel(paperX((r.left + r.right) / 2.0), paperY((r.top + r.bottom) / 2.0)) & 0xFFFFFF;
    };
    for (UINT pageNumber : {1u, 2u}) {
        const QImage page = RenderPdfPage(m_pdf, int(pageNumber), kDpi, m_dir);
        ASSERT_FALSE(page.isNull()) << "pdftoppm (poppler-utils) renders the PDF";
        EXPECT_NEAR(page.width(), caps.physicalWidth * kDpi / caps.logPixelsX, 1);
        EXPECT_NEAR(page.height(), caps.physicalHeight * kDpi / caps.logPixelsY, 1);
        // Gives 2 for page 1 and 1 for page 2; the other page's mark must be missing, which shows
        // that pages neither repeat nor run together.
        const UINT other = 3 - pageNumber;
        EXPECT_EQ(centre(page, CPagesView::MarkOf(pageNumber)), 0x000000u) << "page " << pageNumber;
        EXPECT_EQ(centre(page, CPagesView::MarkOf(other)), 0xFFFFFFu) << "page " << pageNumber;
        // Just outside the mark's edges, by a rendered pixel and a half.
        const CRect mark = CPagesView::MarkOf(pageNumber);
        // A rendered pixel and a half turned back into the view's units: at 600 per inch it is 1.5
        // * 600 / 50 = 18 device pixels, then scaled by kPageWidth / horzRes. Less would risk
        // hitting the mark's own edge pixel after truncation.
        const double pixel = 1.5 * CPagesView::kPageWidth * caps.logPixelsX / (kDpi * double(caps.horzRes));
        EXPECT_EQ(page.pixel(paperX(mark.left - pixel), paperY(mark.top + 40)) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(page.pixel(paperX(mark.right + pixel), paperY(mark.top + 40)) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(page.pixel(paperX(mark.left + 40), paperY(mark.top - pixel)) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(page.pixel(paperX(mark.left + 40), paperY(mark.bottom + pixel)) & 0xFFFFFF, 0xFFFFFFu);
        // The rule, four units thick, across its length and nowhere else.
        for (int x : {150, 500, 850}) {
            // The darkest of three rows is taken, as truncation in paperY may put the sample one
            // row beside the thin rule.
            int darkest = 255;
            for (int dy = -1; dy <= 1; ++dy)
                darkest = std::min(darkest, qGray(page.pixel(paperX(x), paperY(CPagesView::kRuleY) + dy)));
            EXPECT_LT(darkest, 128) << "rule at " << x;
        }
        // One point past the rule's end and one below it must stay white.
        EXPECT_EQ(page.pixel(paperX(950), paperY(CPagesView::kRuleY)) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(page.pixel(paperX(500), paperY(CPagesView::kRuleY + 20)) & 0xFFFFFF, 0xFFFFFFu);
        // The fill shows only inside the clip region.
        EXPECT_EQ(centre(page, CPagesView::ClipRect()), 0x0000FFu);
        const CRect fill = CPagesView::ClippedFill();
        // These two points lie inside the filled rectangle, so white here means that the clipping
        // took effect and not that the fill was elsewhere.
        EXPECT_EQ(page.pixel(paperX(fill.left + 50), paperY(fill.top + 25)) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(page.pixel(paperX(fill.right - 50), paperY(fill.bottom - 50)) & 0xFFFFFF, 0xFFFFFFu);
        // "-n-" in the middle of the band near the bottom, at the size of 24-point digits.
        int top = page.height(), bottom = -1, left = page.width(), right = -1;
        // Grows a box around the dark pixels in the band. The box starts inside out, so bottom is
        // still -1 if none is found, which the assertion below catches before the sizes are used.
        for (int y = paperY(pageBottom - 200); y <= paperY(pageBottom - 100); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(bottom, 0) << "page " << pageNumber << " has its number";
        const double emPixels = 24.0 * kDpi / 72;
        // An em is 24 * 50 / 72, about 16.7 pixels, so the digits must be at least 8 rows high.
        EXPECT_GE(bottom - top + 1, int(emPixels * 0.5));
        EXPECT_LE(bottom - top + 1, int(emPixels * 1.2));
        EXPECT_NEAR((left + right) / 2.0, paperX(CPagesView::kPageWidth / 2.0), 2.0);
    }
}

TEST_F(PrintCycle, ACancelledDialogStillEndsTheJobAndWritesNothing)
{
    CModalRunner::Get().QueuePrintDialog([](CPrintDialog&) { return INT_PTR(IDCANCEL); });
    m_view->OnFilePrint();
    // No "begin" is logged: the end call comes even for a job that never began.
    EXPECT_EQ(m_view->m_calls, (Calls{"prepare", "end"}));
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());
}

TEST_F(PrintCycle, AJobThatCannotBeWrittenIsReportedAfterTheJobEnds)
{
    const QString unwritable = m_dir.filePath(QStringLiteral("no-such-folder/pages.pdf"));
    struct Case {
        const char* what;
        QString file;     // empty: a printer that does not exist
        std::string says;
    } cases[] = {
        {"a file in a folder that does not exist", unwritable, unwritable.toStdString()},
        {"a printer that does not exist", QString(), kiv::LoadResString(IDP_FAILED_TO_START_PRINT).c_str()},
    };
    for (const Case& c : cases) {
        // Clears the boxes shown in the case before, as each case expects exactly one.
        CModalRunner::Get().Reset();
        m_view->m_calls.clear();
        kiv::SetPrintToFile(CString(c.file.toStdString()));
        if (c.file.isEmpty())
            CPrintDialog::GetPrinter().setPrinterName(QStringLiteral("kiv-no-such-printer"));
        QueuePrintDialog(3);
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
        m_view->OnFilePrint();
        // The failure shows up after page 1 is prepared and before it is printed, so "dc:1" has no
        // "print:1", yet "end" still follows.
        EXPECT_EQ(m_view->m_calls, (Calls{"prepare", "begin", "dc:1", "end"})) << c.what;
        const auto& boxes = CModalRunner::Get().MessageBoxesShown();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        // An empty text is found in every string, so without this check a resource that failed to
        // load would let the search below pass.
        EXPECT_FALSE(c.says.empty());
        EXPECT_NE(std::string(boxes[0].text.c_str()).find(c.says), std::string::npos) << boxes[0].text.c_str();
        // The type also carries the button bits; the mask leaves only the icon.
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION)) << c.what;
    }
    // The failed jobs leave the printer ready: the next job to a file writes its pages.
    CModalRunner::Get().Reset();
    kiv::SetPrintToFile(CString(m_pdf.toStdString()));
    QueuePrintDialog(3);
    m_view->OnFilePrint();
    EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());
    EXPECT_EQ(PdfPageCount(m_pdf), 3);
}

TEST_F(PrintCycle, DirectPrintingSkipsTheDialog)
{
    m_view->m_bDirect = TRUE;
    // No dialog answer is queued; a dialog that opened all the same is left to the unexpected
    // count in TearDown.
    m_view->OnFilePrint();
    EXPECT_EQ(PdfPageCount(m_pdf), 3);
    EXPECT_EQ(m_view->m_calls.front(), "prepare");
    EXPECT_EQ(m_view->m_calls.back(), "end");
}

// A printer is chosen by its name only when the print system has one of that name (where the
// machine has no printer, only the refusal is tried).
TEST_F(PrintCycle, APrinterIsChosenByNameOnlyWhenThePrintSystemKnowsIt)
{
    // The printer is shared by all tests, so its name is kept here and put back at the end.
    const QString before = CPrintDialog::GetPrinter().printerName();
    EXPECT_FALSE(CPrintDialog::SelectPrinter("kiv-no-such-printer"));
    EXPECT_FALSE(CPrintDialog::SelectPrinter(""));
    EXPECT_EQ(CPrintDialog::GetPrinter().printerName(), before);
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(CPrintDialog::SelectPrinter(CString(name.toStdString())));
        EXPECT_EQ(CPrintDialog::GetPrinter().printerName(), name);
    }
    CPrintDialog::GetPrinter().setPrinterName(before);
}

// The calls of every job the preview laid out, each OnBeginPrinting with its OnEndPrinting.
void ExpectPreviewJobs(const Calls& calls, std::size_t from, std::size_t to)
{
    // The preview may lay out its pages more than once, so the calls from "from" up to but not
    // including "to" must be whole repeats of these eight: 16 calls are two layouts, 12 are an
    // error.
    const Calls job = {"begin", "dc:1", "print:1", "dc:2", "print:2", "dc:3", "print:3", "end"};
    // Also keeps the unsigned subtraction below from wrapping. A failed assertion returns only
    // from this helper; the calling test goes on.
    ASSERT_GT(to, from);
    ASSERT_EQ((to - from) % job.size(), 0u);
    for (std::size_t i = from; i < to; ++i)
        EXPECT_EQ(calls[i], job[(i - from) % job.size()]) << i;
}

TEST_F(PrintCycle, ThePreviewShowsThePagesAndItsPrintButtonPrintsThroughTheDialog)
{
    // Both start at values that fail the checks below, so a preview that never opens cannot pass
    // unnoticed.
    int previewPages = -1;
    bool fileDuringPreview = true;
    // Capturing by reference works because the callback runs during OnFilePrintPreview, while
    // these locals still exist.
    CModalRunner::Get().QueuePrintPreview([&](QDialog& preview) {
        auto* pages = preview.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(pages, nullptr);
        previewPages = pages->pageCount();
        fileDuringPreview = QFile::exists(m_pdf);
        auto* print = preview.findChild<QAction*>(QStringLiteral("kivPreviewPrint"));
        ASSERT_NE(print, nullptr);
        print->trigger();
    });
    // Queued before the preview starts, because the triggered print button opens this dialog
    // before OnFilePrintPreview returns to the test.
    QueuePrintDialog(3);
    m_view->OnFilePrintPreview();
    EXPECT_EQ(previewPages, 3);
    EXPECT_FALSE(fileDuringPreview) << "the preview writes nothing";
    EXPECT_EQ(PdfPageCount(m_pdf), 3);

    const Calls& calls = m_view->m_calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "prepare:preview");
    // Matches the whole string, so the "prepare:preview" at the front is passed over and the print
    // job's own start is found. What lies between the two are the preview's layouts.
    const auto print = std::find(calls.begin(), calls.end(), "prepare");
    ASSERT_NE(print, calls.end());
    ExpectPreviewJobs(calls, 1, std::size_t(print - calls.begin()));
    EXPECT_EQ(Calls(print, calls.end()),
              (Calls{"prepare", "begin", "dc:1", "print:1", "dc:2", "print:2", "dc:3", "print:3", "end"}));
}

// The lines of the thinnest pen stay on the preview's pages at every zoom, however much smaller
// than a screen pixel their logical unit is there: at least one pixel, as on the printed page.
TEST_F(PrintCycle, TheThinnestLinesShowInThePreviewAtEveryZoom)
{
    // Bands of rows holding red (or columns holding green): the lines the picture shows.
    auto countLines = [](const QImage& image, bool red, bool rows) {
        // Walks down the rows for horizontal lines or along the columns for vertical ones, and
        // counts the matching pixels across each.
        const int along = rows ? image.height() : image.width();
        const int across = rows ? image.width() : image.height();
        int lines = 0;
        bool inLine = false;
        for (int i = 0; i < along; ++i) {
            int hits = 0;
            for (int j = 0; j < across; ++j) {
                const QRgb pixel = rows ? reinterpret_cast<const QRgb*>(image.constScanLine(i))[j]
                                        : reinterpret_cast<const QRgb*>(image.constScanLine(j))[i];
                // The colour itself, or blended with the paper where the view smooths the page.
                const int own = red ? qRed(pixel) - qMax(qGreen(pixel), qBlue(pixel))
                                    : qGreen(pixel) - qMax(qRed(pixel), qBlue(pixel));
                // White, grey and black give 0 and pure red 255; red blended half with white,
                // (255, 128, 128), gives 127 and still counts.
                hits += own > 60 ? 1 : 0;
            }
            // A few stray pixels make no line. Neighbouring rows that both qualify count once,
            // since only the step from no line to line adds one: a line two pixels thick is one
            // line.
            const bool line = hits >= 8;
            lines += line && !inLine ? 1 : 0;
            inLine = line;
        }
        return lines;
    };
    struct SSeen {
        int percent;
        int rows, columns;
    };
    std::vector<SSeen> seen;
    m_view->m_nPages = 1;
    CModalRunner::Get().QueuePrintPreview([&](QDialog& preview) {
        auto* pages = preview.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(pages, nullptr);
        preview.resize(1700, 1400);  // the top half of a page at twice its size
        for (int percent : kPreviewZoomPercents) {
            ZoomPreview(preview, percent);
            EXPECT_DOUBLE_EQ(pages->zoomFactor(), percent / 100.0);
            // countLines reads the scan lines as QRgb, which needs a format of 32 bits a pixel.
            const QImage image = pages->grab().toImage().convertToFormat(QImage::Format_RGB32);
            seen.push_back({percent, countLines(image, true, true), countLines(image, false, false)});
        }
    });
    m_view->OnFilePrintPreview();
    // The assertion in the callback leaves only the callback, so this is what stops the test when
    // a zoom was not looked at.
    ASSERT_EQ(seen.size(), std::size(kPreviewZoomPercents));
    for (const SSeen& s : seen) {
        EXPECT_EQ(s.rows, CPagesView::kHairRows) << s.percent << " %";
        EXPECT_EQ(s.columns, CPagesView::kHairColumns) << s.percent << " %";
    }
}

TEST_F(PrintCycle, APreviewClosedWithoutPrintingEndsItsJobsAndWritesNothing)
{
    bool shown = false;
    CModalRunner::Get().QueuePrintPreview([&](QDialog& preview) { shown = preview.isVisible(); });
    m_view->OnFilePrintPreview();
    EXPECT_TRUE(shown);
    // Starts at 1 to skip the "prepare:preview" call and runs to the end of the log, so a print
    // job after the preview would fail here.
    ExpectPreviewJobs(m_view->m_calls, 1, m_view->m_calls.size());
    // The view is told that it is printing during a preview too: no other job has run in this test
    // to set the flag.
    EXPECT_TRUE(m_view->m_caps.printing);
    EXPECT_FALSE(QFile::exists(m_pdf));
}

}  // namespace
}  // namespace kiv::test
