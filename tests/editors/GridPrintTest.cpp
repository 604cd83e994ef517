// Printing a grid through the print cycle of a view that shows it, into a PDF file: the pages it
// needs, each with the header rows and columns again, the page header (the window's caption and
// the program's title) and the footer ("Page n of m").
#include "CGridCell.h"
#include "CGridCtrl.h"
#include "CModalRunner.h"
#include "CPrintDialog.h"
#include "CPrintInfo.h"
#include "CView.h"
#include "PdfPages.h"
#include "UiTestApp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kiv::test {
namespace {

// A view that shows a grid over its client area and prints it.
class CGridPrintView : public CView {
public:
    CGridCtrl m_grid;
    int m_pagesOffered = 0;

    void OnDraw(CDC*) override {}

protected:
    int OnCreate(void* createStruct) override
    {
        const int result = CView::OnCreate(createStruct);
        m_grid.CreateGrid(CRect(0, 0, 300, 200), this, 100);
        return result;
    }
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override { m_grid.BeginPrinting(dc, info); }
    void OnPrint(CDC* dc, CPrintInfo* info) override { m_grid.PrintPage(dc, info); }
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override { m_grid.EndPrinting(dc, info); }
    void PostNcDestroy() override {}
};

// A number in letters ("ab" for 1): the text poppler reads back from every font of a page.
std::string Letters(int n)
{
    return std::string{char('a' + n / 26 % 26), char('a' + n % 26)};
}

class GridPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        CModalRunner::Get().Reset();
        ASSERT_TRUE(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("grid.pdf"));
        kiv::SetPrintToFile(CString(m_pdf.toStdString()));
        ASSERT_TRUE(m_host.Create(nullptr, "事件清单", WS_POPUP, CRect(0, 0, 320, 240), nullptr, 0));
        m_view = std::make_unique<CGridPrintView>();
        ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &m_host, 1));
    }
    void TearDown() override
    {
        m_host.DestroyWindow();
        m_view.reset();
        kiv::SetPrintToFile(CString());
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        CModalRunner::Get().Reset();
    }
    // A table of rows with a header row and a header column: "R" and the row down the side, "H"
    // and the column on top, "c", the row and the column inside (numbers in letters).
    void Fill(int rows)
    {
        CGridCtrl& g = m_view->m_grid;
        g.SetColumnCount(4);
        g.SetFixedRowCount(1);
        g.SetFixedColumnCount(1);
        g.SetRowCount(rows + 1);
        for (int c = 0; c < 4; ++c) {
            g.SetColumnWidth(c, 80);
            g.GetCell(0, c)->SetText(c ? ("H" + Letters(c)).c_str() : "");
        }
        for (int r = 1; r <= rows; ++r) {
            g.SetRowHeight(r, 20);
            g.GetCell(r, 0)->SetText(("R" + Letters(r)).c_str());
            for (int c = 1; c < 4; ++c)
                g.GetCell(r, c)->SetText(("c" + Letters(r) + Letters(c)).c_str());
        }
    }
    void Print()
    {
        CModalRunner::Get().QueuePrintDialog([](CPrintDialog&) { return INT_PTR(IDOK); });
        m_view->OnFilePrint();
    }

    QTemporaryDir m_dir;
    QString m_pdf;
    CWnd m_host;
    std::unique_ptr<CGridPrintView> m_view;
};

TEST_F(GridPrint, ATableTwoAndAHalfPagesTallPrintsThreePagesEachWithItsHeaders)
{
    // How many rows a page takes: a page of one row tells the layout, which depends on the
    // printer and its fonts.
    Fill(1);
    Print();
    ASSERT_EQ(PdfPageCount(m_pdf), 1);
    const std::string one = PdfPageText(m_pdf, 1);
    EXPECT_NE(one.find("事件清单"), std::string::npos) << one;
    EXPECT_NE(one.find("KivStudio"), std::string::npos) << one;
    EXPECT_NE(one.find("Page 1 of 1"), std::string::npos) << one;

    int rowsPerPage = 0;
    for (int rows = 10; rows < 200 && rowsPerPage == 0; rows += 1) {
        Fill(rows);
        Print();
        if (m_view->m_grid.GetPrintPageCount() == 2)
            rowsPerPage = rows - 1;
    }
    ASSERT_GT(rowsPerPage, 2);
    const int rows = rowsPerPage * 5 / 2;
    Fill(rows);
    Print();
    ASSERT_EQ(PdfPageCount(m_pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        const std::string text = PdfPageText(m_pdf, page);
        EXPECT_NE(text.find("H" + Letters(1)), std::string::npos) << "page " << page << ": the header row again";
        EXPECT_NE(text.find("H" + Letters(3)), std::string::npos) << "page " << page;
        const int first = (page - 1) * rowsPerPage + 1;
        EXPECT_NE(text.find("R" + Letters(first)), std::string::npos) << "page " << page << ": its first row";
        EXPECT_NE(text.find("c" + Letters(first) + Letters(3)), std::string::npos) << "page " << page;
        EXPECT_NE(text.find("Page " + std::to_string(page) + " of 3"), std::string::npos) << text;
    }
    EXPECT_EQ(PdfPageText(m_pdf, 3).find("R" + Letters(rowsPerPage * 2)), std::string::npos) << "a row prints on one page only";
}

TEST_F(GridPrint, ScaledToThePageTheColumnsGoAcrossPagesToo)
{
    Fill(3);
    CGridCtrl& g = m_view->m_grid;
    g.SetColumnCount(40);
    for (int c = 4; c < 40; ++c) {
        g.SetColumnWidth(c, 80);
        g.GetCell(0, c)->SetText(("H" + Letters(c)).c_str());
    }
    g.SetPrintScaleToPage(TRUE);
    Print();
    const int pages = PdfPageCount(m_pdf);
    ASSERT_GT(pages, 1);
    EXPECT_EQ(pages, g.GetPrintPageCount());
    // Pages run across first: the last page holds the last column, the first the first.
    EXPECT_NE(PdfPageText(m_pdf, 1).find("H" + Letters(1)), std::string::npos);
    EXPECT_NE(PdfPageText(m_pdf, pages).find("H" + Letters(39)), std::string::npos);
    EXPECT_NE(PdfPageText(m_pdf, pages).find("R" + Letters(3)), std::string::npos) << "the header column on every page";
}

}  // namespace
}  // namespace kiv::test
