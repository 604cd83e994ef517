// Printing the score: built songs printed to a PDF file through the view's print commands, the
// pages read back with poppler (pdfinfo, pdftotext's word boxes, pdftoppm's pictures), and the
// screen as it was before the job.
#include "CAbstractScoreItem.h"
#include "CAbstractScoreTrack.h"
#include "CHintParam.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CNotationView.h"
#include "CPart.h"
#include "CPrintDialog.h"
#include "CScoreItemArray.h"
#include "CScoreTrackSet.h"
#include "CScrollBar.h"
#include "CStaveNotationTrack.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "PdfPages.h"
#include "ScoreWindowFixture.h"

#include <QAction>
#include <QFile>
#include <QDialog>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace kiv::test {
namespace {

// A word pdftotext found on a page, in points from the page's top left.
struct SPdfWord {
    std::string text;
    double left, top, right, bottom;
};

std::vector<SPdfWord> PdfWords(const QString& pdf, int page)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    if (!run.waitForFinished(30000) || run.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<SPdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(5).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

const SPdfWord* FindWord(const std::vector<SPdfWord>& words, const std::string& text)
{
    for (const SPdfWord& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

// The page's size in points, as pdfinfo reports it.
QSizeF PdfPageSize(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(30000))
        return {};
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

class ScorePrint : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("score.pdf"));
        kiv::SetPrintToFile(CString(m_pdf.toStdString()));
        ScoreWindowFixture::SetUp();
        Song().SetTitle("Printed Title");
        Song().SetAuthor("Somebody");
    }
    void TearDown() override
    {
        kiv::SetPrintToFile(CString());
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        ScoreWindowFixture::TearDown();
    }
    // The first MIDI track alone, on one staff: no lanes.
    void ChooseTracks() override
    {
        ScoreWindowFixture::ChooseTracks();
        bool first = true;
        for (CTrack* track : *m_doc->GetTracks()) {
            const bool midi = IsMidiKind(track->GetKind()) && dynamic_cast<CMidiTrack*>(track);
            track->SetSelected(midi && first);
            first = first && !midi;
        }
    }
    CMidiTrack* StaffTrack() { return dynamic_cast<CMidiTrack*>(Row(0)->GetTrack()); }
    CMidiEvent* Note(int tick, int key, int length = 480)
    {
        CSongLock lock = Song().Lock();
        auto* note = new CMidiEvent(0, StaffTrack()->GetChannel(), tick, MEK_NOTE, key, 100, 0, length);
        EXPECT_TRUE(Song().InsertTrackEvent(StaffTrack(), note));
        Song().UpdateEnd(false);
        return note;
    }
    // A note on every beat up to the end of the bar (0-based) given.
    void FillBars(int lastBar)
    {
        for (int tick = 0; tick < CKivView::BarStartTick(lastBar + 1); tick += 480)
            Note(tick, 60 + (tick / 480) % 12);
        m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
        Repaint();
    }
    // Ctrl+P: the print dialog offers the pages, the job goes to the PDF file.
    void PrintThroughDialog(UINT* offered = nullptr)
    {
        CModalRunner::Get().QueuePrintDialog([offered](CPrintDialog& dialog) {
            if (offered)
                *offered = dialog.m_pd.nMaxPage;
            return INT_PTR(IDOK);
        });
        m_score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    }

    QTemporaryDir m_dir;
    QString m_pdf;
};

TEST_F(ScorePrint, OneStaffPrintsSeveralSystemsOfFourBarsAPageUnderTheTitleAndOverThePageNumber)
{
    const int h = Row(0)->GetExtent().cy;
    const int perPage = (18 * h - h) / (h + h + 24);
    ASSERT_GE(perPage, 2);
    // One system more than a page holds: the song ends inside the last bar of the next page's
    // first system.
    const int lastBar = 4 * perPage + 3;
    FillBars(lastBar);
    PrintThroughDialog();
    ASSERT_EQ(PdfPageCount(m_pdf), 2);

    const QSizeF paper = PdfPageSize(m_pdf);
    ASSERT_GT(paper.width(), 0);
    const std::vector<SPdfWord> words = PdfWords(m_pdf, 1);
    const SPdfWord* title = FindWord(words, "Printed");
    const SPdfWord* author = FindWord(words, "Somebody");
    const SPdfWord* number = FindWord(words, "-1-");
    ASSERT_TRUE(title && author && number);
    // The title centred at the top (its second word to the right of the first), the author at
    // the right, the page number centred at the bottom.
    const SPdfWord* titleEnd = FindWord(words, "Title");
    ASSERT_TRUE(titleEnd);
    EXPECT_NEAR((title->left + titleEnd->right) / 2, paper.width() / 2, paper.width() / 50);
    EXPECT_LT(title->top, paper.height() / 10);
    EXPECT_GT(author->left, paper.width() * 0.6);
    EXPECT_LT(author->top, paper.height() / 10);
    EXPECT_NEAR((number->left + number->right) / 2, paper.width() / 2, paper.width() / 50);
    EXPECT_GT(number->top, paper.height() * 0.9);
    EXPECT_TRUE(FindWord(PdfWords(m_pdf, 2), "-2-"));

    // The staff lines of the systems run across the printable width; the band of the header
    // strip holds the clef, the bars the notes. Count the systems by their top staff lines at the
    // middle of the page's width.
    const QImage page = RenderPdfPage(m_pdf, 1, 50, m_dir);
    ASSERT_FALSE(page.isNull());
    const int middle = page.width() / 2;
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 160; };
    int longLines = 0;
    for (int y = page.height() / 10; y < page.height() * 9 / 10; ++y) {
        int run = 0;
        for (int x = 0; x < page.width(); ++x)
            run = dark(x, y) ? run + 1 : run;
        if (run > page.width() * 3 / 4 && dark(middle, y) && !(y > 0 && dark(middle, y - 1)))
            ++longLines;
    }
    // Five lines a staff, one staff a system (neighbouring lines may merge at this resolution).
    EXPECT_GE(longLines, 3 * perPage) << "staff lines across the page";
    EXPECT_LE(longLines, 5 * perPage);
}

TEST_F(ScorePrint, TheDialogOffersOneSystemAPageAtMostAndThePagesStopAtTheSongsEnd)
{
    // A song ending inside its first bar prints one page; the dialog never offers fewer pages
    // than the job prints.
    FillBars(0);
    UINT offered = 0;
    PrintThroughDialog(&offered);
    EXPECT_EQ(offered, 1u);
    EXPECT_EQ(PdfPageCount(m_pdf), 1);
}

TEST_F(ScorePrint, AfterTheJobTheScreenIsAsItWasBitForBit)
{
    FillBars(9);
    Zoom(ID_ZOOM_HORZ_IN);
    Zoom(ID_ZOOM_VERT_OUT);
    CScrollBar* bar = m_splitForm->GetScrollBar();
    for (int step = 0; step < 2; ++step)
        m_splitForm->SendMessage(WM_HSCROLL, SB_LINERIGHT, LPARAM(bar->m_hWnd));
    ASSERT_EQ(m_score->GetFirstVisibleBar(), 2);
    Repaint();
    const int mode = m_score->GetLayoutMode();
    const CSize zoom = m_score->GetZoom();
    const CRect client = m_score->GetClientRectCached();
    const int rowHeight = Row(0)->GetExtent().cy;
    const QImage before = m_score->GetClientImage()->copy();
    PrintThroughDialog();
    ASSERT_GE(PdfPageCount(m_pdf), 1);
    Repaint();
    EXPECT_FALSE(m_score->IsPrinting());
    EXPECT_EQ(m_score->GetLayoutMode(), mode);
    EXPECT_EQ(m_score->GetZoom(), zoom);
    EXPECT_EQ(m_score->GetClientRectCached(), client);
    EXPECT_EQ(m_score->GetFirstVisibleBar(), 2);
    EXPECT_EQ(Row(0)->GetExtent().cy, rowHeight);
    EXPECT_TRUE(*m_score->GetClientImage() == before) << "the client image after the job";

    // The folded layout too, and a job the dialog cancels.
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    Repaint();
    const QImage folded = m_score->GetClientImage()->copy();
    CModalRunner::Get().QueuePrintDialog([](CPrintDialog&) { return INT_PTR(IDCANCEL); });
    m_score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    PrintThroughDialog();
    Repaint();
    EXPECT_EQ(m_score->GetLayoutMode(), int(CKivView::LAYOUT_FOLDED));
    EXPECT_TRUE(*m_score->GetClientImage() == folded);
}

// A job lays out its own rows and symbols for its pages: the window's keep their symbols (none
// made again, none laid out again), their places, the bars' widths and the header strip's width,
// whether the job printed or its dialog was cancelled, linear or folded.
TEST_F(ScorePrint, TheJobLaysOutItsOwnSymbolsAndLeavesTheWindowsAsTheyWere)
{
    FillBars(9);
    // Sharps the staves measure: the window's rooms and header differ from the job's.
    for (int tick = 0; tick < CKivView::BarStartTick(10); tick += 120)
        Note(tick, 61 + (tick / 120) % 7, 120);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Zoom(ID_ZOOM_VERT_IN);
    Repaint();
    struct SWindow {
        int header = 0;
        std::vector<int> widths;
        std::vector<std::pair<const CAbstractScoreTrack*, CRect>> rows;
        std::vector<std::tuple<const CAbstractScoreItem*, int, int, int, int>> symbols;  // tick, stamp, x, y
        bool operator==(const SWindow&) const = default;
    };
    auto window = [&] {
        SWindow state;
        state.header = m_score->GetHeaderWidth();
        for (int bar = 0; bar < CKivView::kBars; ++bar)
            state.widths.push_back(m_score->GetBarWidth(bar));
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetDisplayedRows()) {
            state.rows.emplace_back(row, row->GetRect());
            if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row))
                for (const auto& [tick, item] : *staff->GetItemArray())
                    state.symbols.emplace_back(item, tick, item->GetLayoutStamp(), item->GetX(), item->GetY());
        }
        return state;
    };
    for (int layout : {CKivView::LAYOUT_LINEAR, CKivView::LAYOUT_FOLDED}) {
        SCOPED_TRACE(layout);
        m_score->SetLayoutMode(layout);
        Repaint();
        const SWindow before = window();
        ASSERT_FALSE(before.symbols.empty());
        PrintThroughDialog();
        ASSERT_GE(PdfPageCount(m_pdf), 1);
        EXPECT_TRUE(window() == before) << "printed";
        CModalRunner::Get().QueuePrintDialog([](CPrintDialog&) { return INT_PTR(IDCANCEL); });
        m_score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        EXPECT_TRUE(window() == before) << "cancelled";
        Repaint();
        EXPECT_TRUE(window() == before) << "painted";
    }
}

TEST_F(ScorePrint, ASelectedNotePrintsBlackAndNoRulerOrGridIsPrinted)
{
    CMidiEvent* note = Note(CKivView::BarStartTick(1), 72, 1920);
    FillBars(3);
    CEventList one(true);
    one.Add(note);
    m_doc->SelectEvents(one, 1, nullptr, FALSE);
    SetGrid(1, 1);
    Repaint();
    PrintThroughDialog();
    const QImage page = RenderPdfPage(m_pdf, 1, 60, m_dir);
    ASSERT_FALSE(page.isNull());
    int red = 0, grey = 0, ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            red += r > 150 && g < 100 && b < 100;
            ink += r < 100 && g < 100 && b < 100;
            // The ruler's grey band and the grid's coloured dots have colour or mid grey.
            grey += std::abs(r - g) > 40 || std::abs(g - b) > 40;
        }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(red, 0) << "a selected note is black on paper";
    EXPECT_LT(grey, ink / 50) << "nothing coloured: no ruler, no grid";
}

// A baritone part in treble clef prints whole: its heads and ledger lines stand under the first
// system's staff, where the screen shows them (the rows are as tall on paper as on screen).
TEST_F(ScorePrint, ALowPartPrintsItsHeadsUnderTheStaff)
{
    for (int beat = 0; beat < 8; ++beat)
        Note(beat * 480, beat % 2 ? 43 : 45);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    PrintThroughDialog();
    const QImage page = RenderPdfPage(m_pdf, 1, 150, m_dir);
    ASSERT_FALSE(page.isNull());
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    // The first system's staff: its five lines run across most of the page.
    std::vector<int> lines;
    for (int y = page.height() / 10; y < page.height() && lines.size() < 5; ++y) {
        int run = 0;
        for (int x = 0; x < page.width(); ++x)
            run += dark(x, y);
        if (run > page.width() * 3 / 4 && (lines.empty() || y > lines.back() + 1))
            lines.push_back(y);
    }
    ASSERT_EQ(lines.size(), 5u);
    const int spacing = (lines[4] - lines[0]) / 4;
    ASSERT_GT(spacing, 4);
    // A2 and G2 hang five and a half and six line spacings under the bottom line.
    int ink = 0;
    for (int y = lines[4] + 5 * spacing; y <= lines[4] + 13 * spacing / 2; ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += dark(x, y);
    EXPECT_GT(ink, 8 * spacing) << "the heads of the low notes";
}

// A note of a quarter and a sixteenth from the last sixteenth of beat 1 prints as the sixteenth
// tied to a quarter a musician would write, and each bar reads its four beats: the page is the
// page of those two notes tied in the song.
TEST_F(ScorePrint, ALengthNoValueHoldsPrintsAsTheTiedValuesOfItsBeats)
{
    const auto print = [&](bool tiedInTheSong) {
        {
            CSongLock lock = Song().Lock();
            for (const auto& [start, part] : StaffTrack()->GetParts()) {
                std::vector<CMusicEvent*> events;
                for (const auto& [tick, event] : part->GetEvents())
                    events.push_back(event);
                for (CMusicEvent* event : events)
                    Song().RemoveEvent(event, part.get(), false, false, false);
            }
        }
        for (int bar = 0; bar < 4; ++bar) {
            const int start = CKivView::BarStartTick(bar);
            Note(start, 72, 360);
            if (tiedInTheSong) {
                CMidiEvent* sixteenth = Note(start + 360, 74, 120);
                CMidiEvent* quarter = Note(start + 480, 74, 480);
                sixteenth->SetTied(true);
                sixteenth->SetTieTo(quarter->GetSerial());
                quarter->SetTied(true);
                quarter->SetTieFrom(sixteenth->GetSerial());
            } else {
                Note(start + 360, 74, 600);
            }
            Note(start + 960, 76, 960);
        }
        m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
        Repaint();
        PrintThroughDialog();
        return RenderPdfPage(m_pdf, 1, 100, m_dir);
    };
    const QImage held = print(false);
    const QImage tied = print(true);
    ASSERT_FALSE(held.isNull());
    ASSERT_FALSE(tied.isNull());
    EXPECT_TRUE(held == tied) << "the page of a 1.25-beat note in every bar";
}

// The beams on a page as pdftocairo's SVG drawing of it holds them: the filled quadrilaterals
// the score draws with its transform, in points (left, right, top), in drawing order.
struct SPdfBeam {
    double left, right, top;
};

std::vector<SPdfBeam> PdfBeams(const QString& pdf, int page, const QTemporaryDir& dir)
{
    const QString svg = dir.filePath(QStringLiteral("page%1.svg").arg(page));
    if (QProcess::execute(QStringLiteral("pdftocairo"), {QStringLiteral("-svg"), QStringLiteral("-f"), QString::number(page),
                                                         QStringLiteral("-l"), QString::number(page), pdf, svg})
        != 0)
        return {};
    QFile file(svg);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression path(QStringLiteral("<path ([^>]*)/>"));
    static const QRegularExpression corners(QStringLiteral(
        "d=\"M ([-\\d.]+) ([-\\d.]+) L ([-\\d.]+) ([-\\d.]+) L ([-\\d.]+) ([-\\d.]+) L ([-\\d.]+) ([-\\d.]+) Z"));
    static const QRegularExpression matrix(QStringLiteral("transform=\"matrix\\(([-\\d.]+),([-\\d.]+),([-\\d.]+),([-\\d.]+),([-\\d.]+),([-\\d.]+)\\)\""));
    std::vector<SPdfBeam> beams;
    for (auto it = path.globalMatch(text); it.hasNext();) {
        const QString attributes = it.next().captured(1);
        const auto c = corners.match(attributes);
        const auto m = matrix.match(attributes);
        if (!attributes.contains(QStringLiteral("fill-rule:evenodd;fill:rgb(0%,0%,0%)")) || !c.hasMatch())
            continue;
        // A beam filled without its outline comes in the page's own points, without a transform.
        const bool transformed = m.hasMatch();
        const double a = transformed ? m.captured(1).toDouble() : 1, d = transformed ? m.captured(4).toDouble() : 1;
        const double e = transformed ? m.captured(5).toDouble() : 0, f = transformed ? m.captured(6).toDouble() : 0;
        double left = 1e9, right = -1e9, top = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double x = a * c.captured(1 + 2 * i).toDouble() + e;
            const double y = d * c.captured(2 + 2 * i).toDouble() + f;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
        }
        beams.push_back({left, right, top});
    }
    return beams;
}

// At each stem the beams reach, left to right: how many levels, and for each partial beam among
// them '<' when it points back and '>' when forward. A stem is where two beams end (which holds
// for groups whose every note has two beams at least); a partial beam's other end is its own.
std::string BeamsAtPrintedStems(const std::vector<SPdfBeam>& beams)
{
    const auto key = [](double x) { return long(std::lround(x * 100)); };
    std::map<long, int> ends;
    for (const SPdfBeam& beam : beams) {
        ++ends[key(beam.left)];
        ++ends[key(beam.right)];
    }
    std::string out;
    for (const auto& [x, count] : ends) {
        if (count < 2)
            continue;
        std::set<long> levels;
        std::string partial;
        for (const SPdfBeam& beam : beams) {
            const bool left = key(beam.left) == x, right = key(beam.right) == x;
            if (!left && !right)
                continue;
            levels.insert(key(beam.top));
            const long other = left ? key(beam.right) : key(beam.left);
            if (ends[other] < 2)
                partial += other < x ? '<' : '>';
        }
        out += (out.empty() ? "" : " ") + std::to_string(levels.size()) + partial;
    }
    return out;
}

// A bar of four beats of a dotted sixteenth and a thirty-second prints every thirty-second with
// its third beam, a partial one pointing back to its dotted sixteenth: each beat reads one beat.
TEST_F(ScorePrint, EveryThirtySecondPrintsItsThirdBeam)
{
    for (int beat = 0; beat < 4; ++beat) {
        Note(beat * 480, 67, 180);
        Note(beat * 480 + 180, 69, 60);
        Note(beat * 480 + 240, 71, 180);
        Note(beat * 480 + 420, 72, 60);
    }
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    PrintThroughDialog();
    EXPECT_EQ(BeamsAtPrintedStems(PdfBeams(m_pdf, 1, m_dir)), "2 3< 2 3< 2 3< 2 3< 2 3< 2 3< 2 3< 2 3<");
}

// In 12/8 a note from the second dotted beat to the bar line, and in 9/8 a half from the second
// eighth of beat 2, print as the notes a musician ties at the dotted beats: the page is the page
// of those notes tied in the song. So does the 12/8 note as an opened file holds it, a whole
// tied to an eighth: a dotted quarter tied to a dotted half.
TEST_F(ScorePrint, ACompoundMetrePrintsItsTiesOnTheDottedBeats)
{
    enum class EWritten { Held, Tied, Stored };
    InsertSignature(0, 12, 8);
    InsertSignature(2880, 9, 8);
    const auto tie = [](CMidiEvent* first, CMidiEvent* second) {
        first->SetTied(true);
        first->SetTieTo(second->GetSerial());
        second->SetTied(true);
        second->SetTieFrom(first->GetSerial());
    };
    const auto print = [&](EWritten written) {
        {
            CSongLock lock = Song().Lock();
            for (const auto& [start, part] : StaffTrack()->GetParts()) {
                std::vector<CMusicEvent*> events;
                for (const auto& [tick, event] : part->GetEvents())
                    events.push_back(event);
                for (CMusicEvent* event : events)
                    Song().RemoveEvent(event, part.get(), false, false, false);
            }
        }
        Note(0, 72, 720);
        Note(2880, 76, 720);
        Note(3600, 77, 480);
        if (written == EWritten::Tied) {
            tie(Note(720, 74, 720), Note(1440, 74, 1440));
            tie(Note(4080, 76, 240), Note(4320, 76, 720));
        } else {
            CMidiEvent* held = Note(720, 74, 2160);
            Note(4080, 76, 960);
            if (written == EWritten::Stored) {
                CSongLock lock = Song().Lock();
                SplitLongNote(StaffTrack()->GetPartAt(720)->GetEvents(), held);
            }
        }
        m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
        Repaint();
        PrintThroughDialog();
        return RenderPdfPage(m_pdf, 1, 100, m_dir);
    };
    const QImage held = print(EWritten::Held);
    const QImage tied = print(EWritten::Tied);
    const QImage stored = print(EWritten::Stored);
    ASSERT_FALSE(held.isNull());
    ASSERT_FALSE(tied.isNull());
    ASSERT_FALSE(stored.isNull());
    EXPECT_TRUE(held == tied) << "the page of notes held over the dotted beats";
    EXPECT_TRUE(stored == tied) << "the page of the 12/8 note as a whole tied to an eighth";
}

// The notation font installed, as the program starts: it spaces the bars.
class ScorePrintSpaced : public ScorePrint {
protected:
    void SetUp() override
    {
        ScorePrint::SetUp();
        m_font.emplace();
        CloseWindow();
        OpenWindow();
    }
};

// Systems whose first bar ends in a run of 32nds and whose second bar starts on a chord with
// sharps: the first bar needs more than its share of the page's width for the run alone, and more
// again once the chord after its bar line is interpreted. However the job comes (from a window
// that has not shown those bars, from the preview's Print button, for one page alone), a page
// prints with the same bars, as wide.
TEST_F(ScorePrintSpaced, APagePrintsAlikeAloneInTheWholeSongAndFromThePreview)
{
    {
        CSongLock lock = Song().Lock();
        auto note = [&](int tick, int key, int length) {
            Song().InsertTrackEvent(StaffTrack(), new CMidiEvent(0, StaffTrack()->GetChannel(), tick, MEK_NOTE, key, 100, 0, length));
        };
        for (int system = 0; system < 20; ++system) {
            const int bar = system * 4;
            for (int i = 0; i < 32; ++i)
                note(CKivView::BarStartTick(bar) + 60 * i, 64 + i % 7, 60);
            for (int key : {61, 63, 66, 68})
                note(CKivView::BarStartTick(bar + 1), key, 960);
            note(CKivView::BarStartTick(bar + 1) + 960, 72, 960);
            for (int whole : {bar + 2, bar + 3})
                note(CKivView::BarStartTick(whole), 72, 1920);
        }
        Song().UpdateEnd(false);
    }
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    PrintThroughDialog();
    ASSERT_GE(PdfPageCount(m_pdf), 2);
    const QImage whole[] = {RenderPdfPage(m_pdf, 1, 100, m_dir), RenderPdfPage(m_pdf, 2, 100, m_dir)};
    ASSERT_FALSE(whole[1].isNull());

    // A new window, its first job the preview's, printed from its Print button.
    CloseWindow();
    OpenWindow();
    Repaint();
    CModalRunner::Get().QueuePrintPreview([](QDialog& preview) {
        auto* print = preview.findChild<QAction*>(QStringLiteral("kivPreviewPrint"));
        ASSERT_NE(print, nullptr);
        print->trigger();
    });
    CModalRunner::Get().QueuePrintDialog([](CPrintDialog&) { return INT_PTR(IDOK); });
    m_score->OnFilePrintPreview();
    EXPECT_TRUE(RenderPdfPage(m_pdf, 1, 100, m_dir) == whole[0]) << "page 1 from the preview";
    EXPECT_TRUE(RenderPdfPage(m_pdf, 2, 100, m_dir) == whole[1]) << "page 2 from the preview";

    CloseWindow();
    OpenWindow();
    Repaint();
    CModalRunner::Get().QueuePrintDialog([](CPrintDialog& dialog) {
        dialog.m_pd.Flags |= PD_PAGENUMS;
        dialog.m_pd.nFromPage = dialog.m_pd.nToPage = 2;
        return INT_PTR(IDOK);
    });
    m_score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    ASSERT_EQ(PdfPageCount(m_pdf), 1);
    EXPECT_TRUE(RenderPdfPage(m_pdf, 1, 100, m_dir) == whole[1]) << "page 2 alone";
}

// The staff under the tempo lane.
class ScorePrintTempo : public ScorePrint {
protected:
    void ChooseTracks() override
    {
        ScorePrint::ChooseTracks();
        Song().FindTrack(STI_TEMPO)->SetSelected(true);
    }
};

TEST_F(ScorePrintTempo, TheTempoLanePrintsItsTemposWithoutItsLabel)
{
    ASSERT_FALSE(m_score->GetRowSet()->GetConductorRows().empty());
    ASSERT_EQ(m_score->GetRowSet()->GetConductorRows().front()->GetTrack()->GetKind(), TK_TEMPO);
    FillBars(3);
    PrintThroughDialog();
    const std::vector<SPdfWord> words = PdfWords(m_pdf, 1);
    EXPECT_TRUE(FindWord(words, "120")) << "the first tempo";
    EXPECT_FALSE(FindWord(words, "调子")) << "the lane's label";
}

}  // namespace
}  // namespace kiv::test
