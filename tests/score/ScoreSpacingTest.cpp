// The room fast notes take: songs whose notes stand closer in time than their ink allows at the
// default zoom (a run of 32nds with their signs, dotted sixteenths with thirty-seconds, chords of
// eighths in a 6/8 bar), opened in the score window with the notation font. The ink of the
// symbols of each tick is painted apart and no pixel of one tick's ink may be inked by another
// tick's; the bars that need more room are wider in every pane of the window, the others keep
// the width time gives them.
#include "CAbstractScoreItem.h"
#include "CBitmap.h"
#include "CChordCheckView.h"
#include "CChordFormView.h"
#include "CDC.h"
#include "CDCScoreCanvas.h"
#include "CExpBodyView.h"
#include "CExpTilingView.h"
#include "CFontLoader.h"
#include "CModalRunner.h"
#include "CPrintDialog.h"
#include "CNotationViewMetrics.h"
#include "CNotationView.h"
#include "CScoreItemArray.h"
#include "CScoreTrackSet.h"
#include "CStaveNotationTrack.h"
#include "KivResourceIds.h"
#include "NotationFont.h"
#include "PdfPages.h"
#include "ScoreWindowFixture.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

// Passes on the glyphs alone (heads with their stems and flags, signs, dots, rests): the lines,
// beams, ties and numbers that join or mark symbols are not what must stay apart.
class GlyphInkCanvas : public CScoreCanvas {
public:
    explicit GlyphInkCanvas(CScoreCanvas& target) : m_target(target) {}
    int GetFontHeight() const override { return m_target.GetFontHeight(); }
    int GetCharWidth(int code) const override { return m_target.GetCharWidth(code); }
    bool IsPrinting() const override { return m_target.IsPrinting(); }
    void DrawNoteGlyph(int x, int y, int code) override { m_target.DrawNoteGlyph(x, y, code); }
    void DrawCharAt(int x, int y, int code) override { m_target.DrawCharAt(x, y, code); }
    void PushFont(EFont font) override { m_target.PushFont(font); }
    void PopFont() override { m_target.PopFont(); }
    int GetFontAscent() const override { return m_target.GetFontAscent(); }
    SIZE GetTextExtent(const CString& text) const override { return m_target.GetTextExtent(text); }
    COLORREF SetGlyphColour(COLORREF colour) override { return m_target.SetGlyphColour(colour); }
    void DrawLine(POINT, POINT, COLORREF) override {}
    void DrawPolyline(const POINT*, int, COLORREF) override {}
    void FillRect(const RECT&, COLORREF) override {}
    void FillPolygon(const POINT*, int, COLORREF) override {}
    void DrawBezier(const POINT (&)[4], COLORREF) override {}
    void DrawText(int, int, const CString&, COLORREF) override {}
    void PushClip(const RECT& r) override { m_target.PushClip(r); }
    void PopClip() override { m_target.PopClip(); }
    bool IsVisible(const RECT& r) const override { return m_target.IsVisible(r); }
    POINT GetDrawOffset() const override { return m_target.GetDrawOffset(); }
    POINT SetDrawOffset(POINT offset) override { return m_target.SetDrawOffset(offset); }

private:
    CScoreCanvas& m_target;
};

// The score window with the notation font installed and measured, as the program starts it.
class ScoreSpacing : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        // The windows Open makes see it.
        m_font.emplace();
    }
    void TearDown() override
    {
        ScoreWindowFixture::TearDown();
        m_font.reset();
    }
    void Open(const char* name, int width = kWidth)
    {
        CloseWindow();
        ASSERT_TRUE(m_doc->OnOpenDocument((std::string(KIV_TESTDATA_DIR) + "/score/spacing/" + name).c_str()));
        OpenWindow(width);
        ASSERT_EQ(m_score->GetZoom(), CSize(30, 80)) << "the default zoom";
        m_staff = nullptr;
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetNotationRows())
            if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row); staff && !m_staff && staff->GetItemArray() &&
                                                                          !staff->GetItemArray()->empty())
                m_staff = staff;
        ASSERT_NE(m_staff, nullptr);
    }
    // The width of a bar that time alone sizes, given the width its signature has at the default
    // zoom: the room it keeps for a signature comes on top of the 20 pixels before its first tick.
    int NaturalWidth(int bar, int timeWidth) const
    {
        int left = 0, right = 0;
        m_score->GetBarMargins(nullptr, bar, left, right);
        return timeWidth + left - 20 + right;
    }
    // The pixels inked by both of two pictures' of the staff's symbols, painted apart: the
    // symbols of every third tick in one picture. Answers the overlaps found, by the ticks met.
    std::vector<std::string> Collisions(int firstBar, int lastBar)
    {
        CClientDC client(m_score);
        std::unique_ptr<CDCScoreCanvas> layout = m_score->MakeCanvas(&client);
        CScoreItemArray& items = *m_staff->GetItemArray();
        items.SetLayoutStale();
        items.LayoutIfChanged(*layout, 0);
        std::map<int, std::vector<CAbstractScoreItem*>> columns;
        const int from = CKivView::BarStartTick(firstBar), to = CKivView::BarStartTick(lastBar + 1);
        for (auto it = items.lower_bound(from), end = items.lower_bound(to); it != end; ++it)
            columns[it->first].push_back(it->second);
        const CRect row = m_staff->GetRect();
        const int left = m_staff->TickToRowX(nullptr, from) - 40;
        const int width = m_staff->TickToRowX(nullptr, to) + 40 - left;
        std::vector<QImage> pictures;
        std::vector<std::vector<int>> ticksOf(3);
        for (int part = 0; part < 3; ++part) {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CBitmap bitmap;
            EXPECT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, width, row.Height()));
            CBitmap* previous = dc.SelectObject(&bitmap);
            const CRect all(0, 0, width, row.Height());
            dc.FillSolidRect(&all, RGB(255, 255, 255));
            {
                CDCScoreCanvas canvas(&dc, m_score->GetScoreFont(), m_score->GetTextFont());
                canvas.SetDrawOffset(CPoint(-left, -row.top));
                GlyphInkCanvas ink(canvas);
                int index = 0;
                for (const auto& [tick, symbols] : columns) {
                    if (index++ % 3 != part)
                        continue;
                    ticksOf[size_t(part)].push_back(tick);
                    for (CAbstractScoreItem* symbol : symbols)
                        symbol->Draw(ink);
                }
            }
            pictures.push_back(bitmap.Image()->convertToFormat(QImage::Format_RGB32));
            dc.SelectObject(previous);
        }
        std::vector<std::string> found;
        auto inked = [&](int part, int x, int y) { return qGray(pictures[size_t(part)].pixel(x, y)) < 128; };
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                for (int x = 0; x < width; ++x)
                    for (int y = 0; y < row.Height(); ++y)
                        if (inked(a, x, y) && inked(b, x, y)) {
                            found.push_back("x " + std::to_string(left + x) + ", tick near " +
                                            std::to_string(m_staff->RowXToTick(nullptr, left + x)));
                            x += 4;  // one report an overlap
                            break;
                        }
        return found;
    }

    CStaveNotationTrack* m_staff = nullptr;
    std::optional<NotationFontScope> m_font;
};

TEST_F(ScoreSpacing, NoInkOfOneTickMeetsAnothersWhereTimeSetsTheNotesClose)
{
    struct Case {
        const char* song;
        int lastBar;
        int timeWidth;             // a bar of the song's signature at the default zoom
        std::vector<int> widened;  // the bars that need more room than time gives them
    } cases[] = {
        // Quarters, the 32nd run up and down (sharps, then naturals), dotted sixteenths with
        // thirty-seconds, a whole note.
        {"thirty-second-run.mid", 3, 230, {1, 2}},
        // Six chords of eighths with seconds and sharps in 6/8, then two dotted quarters.
        {"six-eight-chords.mid", 1, 170, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.song);
        Open(c.song);
        const std::vector<std::string> collisions = Collisions(0, c.lastBar);
        EXPECT_TRUE(collisions.empty()) << collisions.size() << " overlaps, the first at " << collisions.front();
        for (int bar = 0; bar <= c.lastBar + 1; ++bar) {
            const bool widened = std::find(c.widened.begin(), c.widened.end(), bar) != c.widened.end();
            if (widened)
                EXPECT_GT(m_score->GetBarWidth(bar), NaturalWidth(bar, c.timeWidth)) << "bar " << bar;
            else
                EXPECT_EQ(m_score->GetBarWidth(bar), NaturalWidth(bar, c.timeWidth)) << "bar " << bar;
        }
    }
}

// Only the bars a window shows are interpreted and measured: a bar widens when it first comes
// into view, and the bar the window scrolled to stays where it stands.
TEST_F(ScoreSpacing, ABarWidensWhenTheWindowFirstShowsItAndStaysInPlace)
{
    // Narrow: the first bar shown, the run of 32nds beside it interpreted with it.
    Open("thirty-second-run.mid", 300);
    ASSERT_GT(m_score->GetBarWidth(1), NaturalWidth(1, 230)) << "the run, next to the bar shown";
    ASSERT_EQ(m_score->GetBarWidth(2), NaturalWidth(2, 230)) << "the dotted sixteenths, not shown yet";

    m_score->ScrollToPosition(CPoint(m_score->GetBarScrollX(2), 0));
    Repaint();
    EXPECT_GT(m_score->GetBarWidth(2), NaturalWidth(2, 230));
    EXPECT_EQ(m_score->GetFirstVisibleBar(), 2);
    EXPECT_EQ(m_score->GetScrollPosition().x, m_score->GetBarScrollX(2));
    const std::vector<std::string> collisions = Collisions(2, 2);
    EXPECT_TRUE(collisions.empty()) << collisions.size() << " overlaps, the first at " << collisions.front();
}

// The panes under the score share its bar layout: a bar the staves widen stands as wide under
// them (the chord strip's box of the bar, the expression editor's bar lines), and a pane that lays
// the bars out when it opens keeps the widening.
TEST_F(ScoreSpacing, AWidenedBarIsAsWideInEveryPaneOfTheWindow)
{
    Open("thirty-second-run.mid");
    const int widened = m_score->GetBarWidth(1);
    ASSERT_GT(widened, NaturalWidth(1, 230));
    auto screenX = [](CKivView* view, int tick) {
        CPoint p = view->LayoutToClient(CPoint(view->GetOrigin().x + view->TickToX(tick), 0));
        view->ClientToScreen(&p);
        return p.x;
    };

    m_split->SendMessage(WM_COMMAND, ID_VIEW_CHORD_JUDGEMENT);
    QCoreApplication::processEvents();
    auto* chord = dynamic_cast<CChordFormView*>(m_split->GetChordPane());
    ASSERT_NE(chord, nullptr);
    CChordCheckView& strip = chord->GetStrip();
    strip.Invalidate(TRUE);
    strip.UpdateWindow();
    EXPECT_EQ(m_score->GetBarWidth(1), widened);
    CRect stripRect;
    strip.GetWindowRect(&stripRect);
    const CChordCheckView::SBox* box = nullptr;
    for (const auto& b : strip.GetBoxes())
        if (b.bar == 1)
            box = &b;
    ASSERT_NE(box, nullptr);
    // Ticks of the bar's start and of its second beat (past where a bar of its time would end)
    // stand over its box.
    for (int tick : {CKivView::BarStartTick(1) + 60, CKivView::BarStartTick(1) + 480}) {
        EXPECT_GT(screenX(m_score, tick), stripRect.left + box->rect.left) << tick;
        EXPECT_LT(screenX(m_score, tick), stripRect.left + box->rect.right) << tick;
    }
    m_split->SendMessage(WM_COMMAND, ID_VIEW_CHORD_JUDGEMENT);

    // The split view makes the expression editor by its class name: naming it links it in.
    [[maybe_unused]] const CRuntimeClass* volatile expression = RUNTIME_CLASS(CExpTilingView);
    m_split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
    QCoreApplication::processEvents();
    auto* tiles = dynamic_cast<CExpTilingView*>(m_split->GetExpressionStrip());
    ASSERT_NE(tiles, nullptr);
    CExpBodyView* body = tiles->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(m_score->GetBarWidth(1), widened);
    for (int bar : {1, 2, 3})
        EXPECT_EQ(screenX(body, CKivView::BarStartTick(bar)), screenX(m_score, CKivView::BarStartTick(bar))) << bar;
    m_split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
}

// On paper a system holds four bars across the page: a bar that needs more room than its share
// takes it from the others; when the four need more than the page's width the system prints
// smaller, never squeezed across (its glyphs would meet again).
TEST_F(ScoreSpacing, APrintedBarTakesTheRoomItsStavesNeedAndKeepsItsGlyphsShapes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("score.pdf"));
    kiv::SetPrintToFile(CString(pdf.toStdString()));
    Open("thirty-second-run.mid");
    CModalRunner::Get().QueuePrintDialog([](CPrintDialog&) { return INT_PTR(IDOK); });
    m_score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    kiv::SetPrintToFile(CString());
    const QImage page = RenderPdfPage(pdf, 1, 300, dir);
    ASSERT_FALSE(page.isNull());
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 160; };
    // The first staff's five lines: the first rows inked across most of the page.
    std::vector<int> lines;
    for (int y = 0; y < page.height() && lines.size() < 5; ++y) {
        int run = 0;
        for (int x = 0; x < page.width(); ++x)
            run += dark(x, y) ? 1 : 0;
        if (run > page.width() / 2 && !(y > 0 && !lines.empty() && lines.back() == y - 1))
            lines.push_back(y);
        else if (run > page.width() / 2)
            lines.back() = y;
    }
    ASSERT_EQ(lines.size(), 5u);
    // Its bar lines: columns inked from the top line to the bottom line and no further (stems
    // reach past the staff); the last four end the system's bars (the song's final bar a double
    // line).
    const int spacing = (lines.back() - lines.front()) / 4;
    std::vector<int> barLines;
    for (int x = 0; x < page.width(); ++x) {
        bool full = !dark(x, lines.front() - 3) && !dark(x, lines.back() + 3);
        for (int y = lines.front(); y <= lines.back() && full; ++y)
            full = dark(x, y);
        if (full && (barLines.empty() || barLines.back() < x - spacing))
            barLines.push_back(x);
    }
    ASSERT_GE(barLines.size(), 4u);
    const int* ends = &barLines[barLines.size() - 4];
    const int run = ends[1] - ends[0], dotted = ends[2] - ends[1], whole = ends[3] - ends[2];
    EXPECT_GT(run, 2 * whole) << "the run of 32nds";
    EXPECT_GT(dotted, 2 * whole) << "the dotted sixteenths with thirty-seconds";
    // The whole note of the last bar, in the staff's third space: as wide as the font draws it,
    // some 1.7 spaces, not squeezed across.
    int left = page.width(), right = 0;
    for (int y = lines[1] + 2; y < lines[2] - 1; ++y)
        for (int x = ends[2] + 2; x < ends[3] - 2; ++x)
            if (dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right);
    EXPECT_GT(right - left + 1, spacing * 13 / 10) << "the whole note's head";
}

}  // namespace
}  // namespace kiv::test
