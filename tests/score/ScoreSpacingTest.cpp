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
#include "CHintParam.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CNotationView.h"
#include "CNotationViewMetrics.h"
#include "COneNoteItem.h"
#include "CPart.h"
#include "CPrintDialog.h"
#include "CScoreItemArray.h"
#include "CScoreTrackSet.h"
#include "CStaveNotationTrack.h"
#include "GlyphInkCanvas.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "NotationFont.h"
#include "NotationGlyphs.h"
#include "PdfPages.h"
#include "ScoreWindowFixture.h"
#include "TestPaths.h"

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

// The first staff of a printed page: its five lines (the first rows inked across most of the
// page, top first) and its bar lines: columns inked from its top line to its bottom line, and
// through the staff below it, which a stem never reaches (a stem may end on a line).
struct SPrintedStaff {
    std::vector<int> lines;
    std::vector<int> barLines;
};

SPrintedStaff FirstPrintedStaff(const QImage& page)
{
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 160; };
    // The first ten lines: the first staff's and the second's.
    std::vector<int> lines;
    for (int y = 0; y < page.height() && lines.size() < 10; ++y) {
        int run = 0;
        for (int x = 0; x < page.width(); ++x)
            run += dark(x, y) ? 1 : 0;
        if (run > page.width() / 2 && !(y > 0 && !lines.empty() && lines.back() == y - 1))
            lines.push_back(y);
        else if (run > page.width() / 2)
            lines.back() = y;
    }
    SPrintedStaff staff;
    if (lines.size() != 10)
        return staff;
    staff.lines.assign(lines.begin(), lines.begin() + 5);
    const int spacing = (lines[4] - lines[0]) / 4;
    for (int x = 0; x < page.width(); ++x) {
        bool full = true;
        for (int y = lines[0]; y <= lines[4] && full; ++y)
            full = dark(x, y);
        for (int y = lines[5]; y <= lines[9] && full; ++y)
            full = dark(x, y);
        if (full && (staff.barLines.empty() || staff.barLines.back() < x - spacing))
            staff.barLines.push_back(x);
    }
    return staff;
}

// The score window with the notation font installed and measured, as the program starts it.
class ScoreSpacing : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        // The windows Open makes see it.
        m_font.emplace();
    }
    void Open(const char* name, int width = kWidth)
    {
        CloseWindow();
        ASSERT_TRUE(m_doc->OnOpenDocument((kiv::test::TestDataPath() + "/score/spacing/" + name).c_str()));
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

// The score font in another face at the same cell height: other glyph widths.
class COtherFaceMetrics : public CNotationViewMetrics {
public:
    void CreateScoreFont(CFont& font, int height) override
    {
        CNotationViewMetrics::CreateScoreFont(font, height);
        LOGFONT lf{};
        font.GetLogFont(&lf);
        std::strncpy(lf.lfFaceName, "DejaVu Sans", sizeof lf.lfFaceName - 1);
        font.CreateFontIndirect(&lf);
    }
};

// The score font changes at the same cell height (the staves laid out anew, as a change of their
// layout does): the bars are as wide as the symbols measured in it need, as in a window that had
// the font from the start.
TEST_F(ScoreSpacing, ABarTakesTheRoomItsSymbolsNeedInTheFontTheyAreDrawnIn)
{
    Open("thirty-second-run.mid");
    static COtherFaceMetrics other;
    LOGFONT lf{};
    ASSERT_TRUE(m_score->GetScoreFont()->GetLogFont(&lf));
    int cells[2] = {};
    int sharps[2] = {};
    for (int face : {0, 1}) {
        CFont font;
        if (face)
            other.CreateScoreFont(font, int(lf.lfHeight));
        else
            CreateNotationFont(font, int(lf.lfHeight));
        CClientDC client(m_score);
        CDCScoreCanvas canvas(&client, &font, m_score->GetTextFont());
        CScoreFontScope score(canvas, CScoreCanvas::EFont::Score);
        cells[face] = canvas.GetFontHeight();
        sharps[face] = canvas.GetCharWidth(kSharpGlyph);
    }
    ASSERT_EQ(cells[0], cells[1]) << "the other face's cell";
    ASSERT_NE(sharps[0], sharps[1]) << "the other face's sharp";

    SetViewMetrics(&other);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_STAFF_LAYOUT, m_staff->GetTrackId()), nullptr);
    Repaint();
    std::vector<int> widths;
    for (int bar = 0; bar < 4; ++bar)
        widths.push_back(m_score->GetBarWidth(bar));

    Open("thirty-second-run.mid");
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_EQ(widths[size_t(bar)], m_score->GetBarWidth(bar)) << "bar " << bar;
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
    const SPrintedStaff staff = FirstPrintedStaff(page);
    const std::vector<int>& lines = staff.lines;
    ASSERT_EQ(lines.size(), 5u);
    // The last four bar lines end the system's bars (the song's final bar a double line).
    ASSERT_GE(staff.barLines.size(), 4u);
    const int spacing = (lines.back() - lines.front()) / 4;
    const int* ends = &staff.barLines[staff.barLines.size() - 4];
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

// The pixels a staff's symbols ink in a band of rows across a bar, as runs of inked columns: the
// staff's lines (rows inked across nearly the whole bar) aside, a head with its stem is one run,
// a sign another, and two that touch are one. A run goes on over as many blank columns as given:
// on a printed page a stem, a line of its own, may land a device pixel beside its head's ink.
int InkRunsAcross(const QImage& image, int left, int right, int top, int bottom, int bridged = 0)
{
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 160; };
    std::vector<bool> line(size_t(bottom - top), false);
    for (int y = top; y < bottom; ++y) {
        int inked = 0;
        for (int x = left; x < right; ++x)
            inked += dark(x, y) ? 1 : 0;
        line[size_t(y - top)] = inked > (right - left) * 9 / 10;
    }
    int runs = 0;
    int blank = bridged + 1;
    for (int x = left; x < right; ++x) {
        bool inked = false;
        for (int y = top; y < bottom && !inked; ++y)
            inked = !line[size_t(y - top)] && dark(x, y);
        runs += inked && blank > bridged ? 1 : 0;
        blank = inked ? 0 : blank + 1;
    }
    return runs;
}

// A run of 32nds up the staff's lowest notes, their stems up, every other one with a sign in front
// of it: on the screen and on paper alike, every sign keeps clear of the stem and head of the note
// before it, and every head of the sign before it.
TEST_F(ScoreSpacing, ACrowdedBarKeepsItsSignsClearOfTheNotesBeforeThemOnPaperAsOnScreen)
{
    Open("thirty-second-run.mid", 1600);
    auto* track = dynamic_cast<CMidiTrack*>(m_staff->GetTrack());
    {
        CSongLock lock = Song().Lock();
        for (const auto& [start, part] : track->GetParts()) {
            std::vector<CMusicEvent*> notes;
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                    notes.push_back(event);
            for (CMusicEvent* note : notes)
                Song().RemoveEvent(note, part.get(), false, false, false);
        }
        // E4 to A#4 and again: the signs of the second round are naturals.
        for (int i = 0; i < 32; ++i)
            Song().InsertTrackEvent(track, new CMidiEvent(0, track->GetChannel(), CKivView::BarStartTick(1) + 60 * i, MEK_NOTE,
                                                          64 + i % 7, 100, 0, 60));
        Song().InsertTrackEvent(track, new CMidiEvent(0, track->GetChannel(), CKivView::BarStartTick(2), MEK_NOTE, 72, 100, 0, 1920));
        Song().UpdateEnd(false);
    }
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    int signs = 0;
    for (auto it = m_staff->GetItemArray()->lower_bound(CKivView::BarStartTick(1)),
              end = m_staff->GetItemArray()->lower_bound(CKivView::BarStartTick(2));
         it != end; ++it)
        if (auto* note = dynamic_cast<COneNoteItem*>(it->second); note && note->ShowsAccidental() && note->GetAccidentalGlyph())
            ++signs;
    ASSERT_GE(signs, 12);
    const int expected = 32 + signs;

    // On the screen: the band from the top line to half a space below the bottom line.
    const CPoint scroll = m_score->GetScrollPosition();
    const int top = m_staff->GetStaffOrigin(0).y - scroll.y;
    const int bottom = top + m_staff->GetStaffLineHeight() + m_staff->GetLineSpacing() / 2;
    const int left = m_staff->TickToRowX(nullptr, CKivView::BarStartTick(1)) - m_score->GetBarLeadRoom() / 2 - scroll.x;
    const int right = m_staff->TickToRowX(nullptr, CKivView::BarStartTick(2) - 1) - 2 - scroll.x;
    ASSERT_LT(right, CNotationView::kHeaderWidth + m_score->GetClientRectCached().Width()) << "the bar is in view";
    // The client image holds image pixels, which a scaled screen has more of than logical ones.
    const QImage& shown = *m_score->GetClientImage();
    const auto at = [ratio = shown.devicePixelRatio()](int logical) { return int(logical * ratio); };
    EXPECT_EQ(InkRunsAcross(shown, at(left), at(right), at(top), at(bottom)), expected) << "on the screen";

    // On paper.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("score.pdf"));
    kiv::SetPrintToFile(CString(pdf.toStdString()));
    CModalRunner::Get().QueuePrintDialog([](CPrintDialog&) { return INT_PTR(IDOK); });
    m_score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    kiv::SetPrintToFile(CString());
    const QImage page = RenderPdfPage(pdf, 1, 400, dir);
    ASSERT_FALSE(page.isNull());
    const SPrintedStaff staff = FirstPrintedStaff(page);
    ASSERT_EQ(staff.lines.size(), 5u);
    ASSERT_GE(staff.barLines.size(), 4u);
    // The system's last four bar lines end its bars: the run's bar lies between the first two.
    const int* ends = &staff.barLines[staff.barLines.size() - 4];
    const int spacing = (staff.lines.back() - staff.lines.front()) / 4;
    EXPECT_EQ(InkRunsAcross(page, ends[0] + spacing / 2, ends[1] - spacing / 4, staff.lines.front(), staff.lines.back() + spacing / 2, 1),
              expected)
        << "on paper";
}

}  // namespace
}  // namespace kiv::test
