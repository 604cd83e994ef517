#pragma once
// A view that prints pages of known content through the print cycle and logs each call of it:
// the print tests and the print preview's screenshot share it. A page is 1000 logical units
// wide (the printable width, the same scale down the page): page k has a black mark at
// (100 k, 100)-(100 k + 80, 180), a rule 4 units thick along y = 250 from x = 100 to 900, a blue square clipped to a region in device units at
// (500, 300)-(700, 500) of a fill twice its size, and "-k-" centred near the bottom in a
// 24-point font made for the printer. Page 1 also has lines of the thinnest pen on a scale four
// times finer (a staff's lines and bar lines on a printed score): kHairRows red ones across
// x 100 to 900 from y = 600 on, 12 units apart, and kHairColumns green ones down from y = 590 to
// 665 at x = 200, 400 ...
#include "CDC.h"
#include "CPrintInfo.h"
#include "CView.h"

#include <string>
#include <vector>

namespace kiv::test {

class CPagesView : public CView {
public:
    static constexpr int kPageWidth = 1000;  // logical units across the printable width
    static CRect MarkOf(UINT page) { return CRect(100 * int(page), 100, 100 * int(page) + 80, 180); }
    static CRect ClipRect() { return CRect(500, 300, 700, 500); }
    static CRect ClippedFill() { return CRect(400, 200, 800, 600); }
    static constexpr COLORREF kClipColour = RGB(0, 0, 255);
    static constexpr int kRuleY = 250;
    static constexpr int kRuleWidth = 4;
    static constexpr int kHairRows = 5;
    static constexpr int kHairColumns = 4;
    static constexpr COLORREF kHairRowColour = RGB(255, 0, 0);
    static constexpr COLORREF kHairColumnColour = RGB(0, 200, 0);

    void OnDraw(CDC*) override {}

    // The job: 0 leaves the page count unknown; with it unknown and m_nLastPage set, the view
    // keeps the continue flag in OnPrepareDC and clears it in OnPrint of m_nLastPage.
    UINT m_nPages = 3;
    UINT m_nLastPage = 0;
    UINT m_nStopBeforePage = 0;  // OnPrepareDC clears the continue flag at this page
    BOOL m_bDirect = FALSE;

    // "prepare", "prepare:preview", "begin", "dc:<page>", "print:<page>", "end"
    std::vector<std::string> m_calls;
    // Seen in OnBeginPrinting.
    struct Caps {
        int horzRes, vertRes, logPixelsX, logPixelsY, physicalWidth, physicalHeight, offsetX, offsetY;
        bool printing;
    } m_caps{};
    std::vector<CRect> m_drawRects;  // info's m_rectDraw at each OnPrint
    int m_nTextHeight = 0;           // the page number's height in logical units

protected:
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

private:
    CFont m_font;
};

}  // namespace kiv::test
