// The notation font Kivlune, read straight from data/Kivlune.TTF: its cell, the codes it maps,
// and where each code puts its ink against the positions that the score layout computes.
// Units: the font is opened at 244 pixels, so one pixel is one score unit of the 244-unit cell;
// boxes below count y upward from the baseline, which the score lays on the staff's bottom line.

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include "TestPaths.h"

namespace {

constexpr int kCell = 244;
constexpr double kAscent = 136;
constexpr double kStaff = 96;
constexpr double kSpace = 24;
constexpr double kNoteAdvance = 72;
constexpr double kHeadWidth = 30;

// Font loading needs the GUI application; one lives for the whole program.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_score_font";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};
::testing::Environment* const g_qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QRawFont OpenFont(qreal pixels = kCell)
{
    return QRawFont(QString::fromStdString(kiv::test::FontFile()), pixels, QFont::PreferNoHinting);
}

quint32 GlyphOf(const QRawFont& font, int code)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(code)));
    return glyphs.isEmpty() ? 0 : glyphs.front();
}

double AdvanceOf(const QRawFont& font, int code)
{
    const QList<QPointF> advances = font.advancesForGlyphIndexes(QList<quint32>{GlyphOf(font, code)});
    return advances.front().x();
}

struct Box {
    double left, bottom, right, top;
    bool empty = false;
    double MidY() const { return (bottom + top) / 2; }
};

// The ink of a path in units with y upward; the path's y runs downward from the baseline.
Box InkOf(const QPainterPath& path)
{
    const QRectF r = path.boundingRect();
    return {r.left(), -r.bottom(), r.right(), -r.top()};
}

class KivluneFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_font = OpenFont();
        ASSERT_TRUE(m_font.isValid()) << kiv::test::FontFile();
    }

    QPainterPath Outline(int code) const { return m_font.pathForGlyph(GlyphOf(m_font, code)); }
    Box Ink(int code) const { return InkOf(Outline(code)); }
    double Advance(int code) const { return AdvanceOf(m_font, code); }

    // The ink of a code inside a window (x0..x1, y0..y1 upward), from the glyph rendered at
    // four pixels a unit; a pixel counts as ink from half coverage on.
    Box InkIn(int code, double x0, double x1, double y0, double y1)
    {
        const QImage& image = Rendered(code);
        const int c0 = std::max(0, int(std::floor((x0 + kLeft) * kScale)));
        const int c1 = std::min(image.width(), int(std::ceil((x1 + kLeft) * kScale)));
        const int r0 = std::max(0, int(std::floor((kAbove - y1) * kScale)));
        const int r1 = std::min(image.height(), int(std::ceil((kAbove - y0) * kScale)));
        int left = c1, right = -1, top = r1, bottom = -1;
        for (int r = r0; r < r1; ++r) {
            const uchar* row = image.constScanLine(r);
            for (int c = c0; c < c1; ++c) {
                if (row[c] >= 128) {
                    left = std::min(left, c);
                    right = std::max(right, c);
                    top = std::min(top, r);
                    bottom = std::max(bottom, r);
                }
            }
        }
        if (right < 0)
            return {0, 0, 0, 0, true};
        return {double(left) / kScale - kLeft, kAbove - double(bottom + 1) / kScale,
                double(right + 1) / kScale - kLeft, kAbove - double(top) / kScale};
    }

    QRawFont m_font;

private:
    static constexpr int kScale = 4;
    static constexpr int kLeft = 60;
    static constexpr int kAbove = 170;

    const QImage& Rendered(int code)
    {
        auto it = m_rendered.find(code);
        if (it != m_rendered.end())
            return it->second;
        if (!m_large.isValid())
            m_large = OpenFont(kCell * kScale);
        QImage image(320 * kScale, 340 * kScale, QImage::Format_Alpha8);
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        QGlyphRun run;
        run.setRawFont(m_large);
        run.setGlyphIndexes({GlyphOf(m_large, code)});
        run.setPositions({QPointF(0, 0)});
        painter.drawGlyphRun(QPointF(kLeft * kScale, kAbove * kScale), run);
        painter.end();
        return m_rendered.emplace(code, std::move(image)).first->second;
    }

    QRawFont m_large;
    std::map<int, QImage> m_rendered;
};

// The codes that the score draws. Every other byte code must draw nothing.
std::set<int> UsedCodes()
{
    std::set<int> codes = {0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x40,
                           0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x80, 0x81, 0x84, 0x85, 0x86, 0x8A,
                           0xA0, 0xB0, 0xC0, 0xD0, 0xA1, 0xE1};
    for (int c = 0x30; c <= 0x39; ++c) codes.insert(c);     // time-signature digits
    for (int c = 0x49; c <= 0x4F; ++c) codes.insert(c);     // rests
    for (int c = 0x59; c <= 0x60; ++c) codes.insert(c);     // dynamics ppp..fff
    for (int variant = 0; variant < 0x40; variant += 0x10) {
        for (int c = 0x41; c <= 0x47; ++c) codes.insert(c + variant);  // notes
        for (int c = 0xA2; c <= 0xA7; ++c) codes.insert(c + variant);  // dot, stems with flags
        codes.insert(0xA9 + variant);                                   // bare heads
        codes.insert(0xAA + variant);
    }
    return codes;
}

TEST(KivluneFontFile, LoadsForTheProcessUnderItsOwnFamilyName)
{
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(kiv::test::FontFile()));
    ASSERT_NE(id, -1);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{QStringLiteral("Kivlune")});
    EXPECT_TRUE(QFontDatabase::removeApplicationFont(id));
    EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("Kivlune")));
}

TEST_F(KivluneFont, CellIsTheEmSoAPixelHeightIsTheCellHeight)
{
    EXPECT_EQ(m_font.unitsPerEm(), 10 * kCell);
    // Heights at which the design ascent falls on whole pixels: the cell is exact there, and the
    // score's zoom heights round to within a pixel of it.
    for (int pixels : {61, 122, 244, 488}) {
        const QRawFont font = OpenFont(pixels);
        SCOPED_TRACE(pixels);
        EXPECT_DOUBLE_EQ(font.ascent() + font.descent(), pixels);
        EXPECT_DOUBLE_EQ(font.ascent(), pixels * kAscent / kCell);
    }
}

TEST_F(KivluneFont, EveryGlyphStaysInsideTheCell)
{
    // Glyphs are also drawn as text into images one cell high, which would cut off the rest.
    for (int code : UsedCodes()) {
        SCOPED_TRACE(code);
        const Box ink = Ink(code);
        EXPECT_LE(ink.top, m_font.ascent());
        EXPECT_GE(ink.bottom, -m_font.descent());
    }
}

TEST_F(KivluneFont, EveryByteCodeHasItsOwnGlyphAndUnusedCodesDrawNothing)
{
    const std::set<int> used = UsedCodes();
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        // A mapped code never falls back to another font nor to the .notdef box.
        ASSERT_NE(GlyphOf(m_font, code), 0u);
        if (used.count(code)) {
            EXPECT_FALSE(Outline(code).isEmpty());
            EXPECT_GT(Advance(code), 0);
        } else {
            EXPECT_TRUE(Outline(code).isEmpty());
            EXPECT_NEAR(Advance(code), code == 0x20 ? 24 : 0, 0.05);
        }
    }
}

TEST_F(KivluneFont, NoteAndRestAdvancesAreTheLayoutUnit)
{
    for (int code : UsedCodes()) {
        if ((code >= 0x41 && code <= 0x4F && code != 0x48) || (code >= 0x51 && code <= 0x57) ||
            (code >= 0x61 && code <= 0x67) || (code >= 0x71 && code <= 0x77) || code == 0xA1 ||
            code == 0xE1) {
            SCOPED_TRACE(code);
            EXPECT_NEAR(Advance(code), kNoteAdvance, 0.05);
        }
    }
}

// Where each head sits in a note glyph: stem up at 0..30 with the stem on its right edge; stem
// down at 29..59 with the stem on its left edge; +0x20 moves the head across the stem.
struct Variant {
    int offset;
    bool up;
    double headLeft;
};
constexpr Variant kVariants[] = {{0x00, true, 0}, {0x10, false, 29}, {0x20, true, 30}, {0x30, false, -1}};

TEST_F(KivluneFont, NoteHeadsSitOnTheBaselineAndStemsReachTheStemLength)
{
    for (const Variant& v : kVariants) {
        for (int value = 0; value < 7; ++value) {
            const int code = 0x41 + value + v.offset;
            SCOPED_TRACE(code);
            // The head, seen in the columns that the stem does not cross.
            const double x0 = v.headLeft + (v.headLeft >= 29 ? 9 : 3);
            const Box head = InkIn(code, x0, x0 + 18, -14, 14);
            EXPECT_NEAR(head.MidY(), 0, 1);
            EXPECT_NEAR(head.top - head.bottom, kSpace, 1.5);
            const Box whole = v.up ? InkIn(code, v.headLeft - 8, v.headLeft + 38, -14, 3)
                                   : InkIn(code, v.headLeft - 8, v.headLeft + 38, -3, 14);
            EXPECT_NEAR((whole.left + whole.right) / 2, v.headLeft + kHeadWidth / 2, 1);
            if (value == 0) {
                EXPECT_TRUE(InkIn(code, -20, 80, 14, 150).empty);
                EXPECT_TRUE(InkIn(code, -20, 80, -150, -14).empty);
                continue;
            }
            // The stem stands at 29..30, where the beam code draws the stems of beamed notes,
            // and is the layout's stem length long; 32nd and 64th stems grow by their flags'
            // anchors.
            const Box stem = InkIn(code, 29.1, 29.9, -150, 150);
            const double end = v.up ? stem.top : -stem.bottom;
            if (value <= 4)
                EXPECT_NEAR(end, kStaff, 1.5);
            else
                EXPECT_TRUE(end > kStaff && end < kStaff + 1.6 * kSpace) << end;
            EXPECT_LT(v.up ? -stem.bottom : stem.top, 13);
            // Flags keep clear of the head.
            if (value >= 3) {
                if (v.up)
                    EXPECT_TRUE(InkIn(code, 31, 80, 12.5, 16).empty);
                else
                    EXPECT_TRUE(InkIn(code, 33, 80, -16, -12.5).empty);
            }
        }
    }
}

TEST_F(KivluneFont, HeadlessStemsMatchTheStemsOfTheNotes)
{
    // 0xA3..0xA7 (+ variant) are the note glyphs of the same family without their heads.
    const int family[] = {0x43, 0x44, 0x45, 0x46, 0x47};
    for (const Variant& v : kVariants) {
        for (int i = 0; i < 5; ++i) {
            const int code = 0xA3 + i + v.offset;
            SCOPED_TRACE(code);
            const Box stem = Ink(code);
            const Box note = Ink(family[i] + v.offset);
            EXPECT_NEAR(v.up ? stem.top : stem.bottom, v.up ? note.top : note.bottom, 0.5);
            EXPECT_TRUE(InkIn(code, v.headLeft + 9, v.headLeft + 21, -3, 3).empty);
        }
    }
}

TEST_F(KivluneFont, BareHeadsAndCrossHeadsTakeTheHeadBox)
{
    for (const Variant& v : kVariants) {
        for (int code : {0xA9 + v.offset, 0xAA + v.offset}) {
            SCOPED_TRACE(code);
            const Box ink = Ink(code);
            EXPECT_NEAR(ink.left, v.headLeft, 1);
            EXPECT_NEAR(ink.right, v.headLeft + kHeadWidth, 1);
            EXPECT_NEAR(ink.MidY(), 0, 1);
        }
    }
    for (int code : {0xA1, 0xE1}) {
        SCOPED_TRACE(code);
        const Box ink = Ink(code);
        EXPECT_NEAR((ink.left + ink.right) / 2, kHeadWidth / 2, 1);
        EXPECT_LE(ink.right, kHeadWidth + 0.5);
        EXPECT_NEAR(ink.MidY(), 0, 1);
    }
}

TEST_F(KivluneFont, AugmentationDotsStandRightOfTheHeadInsideTheSpace)
{
    for (const Variant& v : kVariants) {
        const int code = 0xA2 + v.offset;
        SCOPED_TRACE(code);
        const Box dot = Ink(code);
        EXPECT_GE(dot.left, v.headLeft + kHeadWidth + 4);
        // Clear of a staff line through the head and of the line above a head in a space.
        EXPECT_GE(dot.bottom, 1.5);
        EXPECT_LE(dot.top, kSpace / 2 - 1);
    }
    // A rest's dot is drawn with its cell top 96 units above the staff's top line, which puts
    // its baseline 56 units above the bottom line: the dot then lies in the third space.
    const Box restDot = Ink(0xA2);
    const double lift = 2 * kStaff - kAscent;
    EXPECT_GT(restDot.bottom + lift, 2 * kSpace + 1);
    EXPECT_LT(restDot.top + lift, 3 * kSpace - 1);
}

TEST_F(KivluneFont, RestInkFillsTheFixedRestMetrics)
{
    // {code, left, top, width, height}: the fixed rest tables (x offset and top above the
    // baseline; width and height). The half rest sits on the middle line, two units above
    // the half-rest box, as a musician writes it.
    struct Rest {
        int code;
        double left, top, width, height, tolerance;
    };
    const Rest rests[] = {
        {0x49, 2, 72, 30, 12, 1},   {0x4A, 2, 58, 30, 12, 2.5}, {0x4B, 3, 85, 22, 72, 1},
        {0x4C, 1, 65, 20, 37, 1},   {0x4D, 1, 60, 24, 60, 1},   {0x4E, 1, 84, 29, 84, 1},
        {0x4F, 1, 108, 33, 108, 1},
    };
    for (const Rest& r : rests) {
        SCOPED_TRACE(r.code);
        const Box ink = Ink(r.code);
        EXPECT_NEAR(ink.left, r.left, 1);
        EXPECT_NEAR(ink.right, r.left + r.width, 1.5);
        EXPECT_NEAR(ink.top, r.top, r.tolerance);
        EXPECT_NEAR(ink.bottom, r.top - r.height, r.tolerance);
    }
    // The whole rest hangs from the fourth line, the half rest stands on the middle line.
    EXPECT_NEAR(Ink(0x49).top, 3 * kSpace, 1);
    EXPECT_NEAR(Ink(0x4A).bottom, 2 * kSpace, 1);
}

TEST_F(KivluneFont, StaffGlyphHasFiveLinesNinetySixHigh)
{
    EXPECT_NEAR(Advance(0x40), kStaff, 0.05);
    for (int line = 0; line < 5; ++line) {
        SCOPED_TRACE(line);
        const Box ink = InkIn(0x40, -5, 110, line * kSpace - 4, line * kSpace + 4);
        EXPECT_NEAR(ink.left, 0, 0.3);
        EXPECT_NEAR(ink.right, kStaff, 0.3);
        EXPECT_NEAR(ink.MidY(), line * kSpace, 0.3);
        if (line < 4) {
            EXPECT_TRUE(InkIn(0x40, -5, 110, line * kSpace + 4, line * kSpace + 20).empty);
        }
    }
}

TEST_F(KivluneFont, ClefsStandOnTheirLines)
{
    const Box treble = Ink(0x26);
    EXPECT_LT(treble.bottom, -30);
    EXPECT_GT(treble.top, 120);
    EXPECT_LT(treble.top, kAscent);
    // The bass clef's two dots lie in the spaces either side of the F line (the fourth line).
    const Box bass = Ink(0x27);
    const double dotsX = bass.right - 5;
    EXPECT_FALSE(InkIn(0x27, dotsX, bass.right, 3 * kSpace + 2, 4 * kSpace - 2).empty);
    EXPECT_FALSE(InkIn(0x27, dotsX, bass.right, 2 * kSpace + 2, 3 * kSpace - 2).empty);
    EXPECT_TRUE(InkIn(0x27, dotsX, bass.right, 3 * kSpace - 1, 3 * kSpace + 1).empty);
    EXPECT_NEAR(Ink(0x25).MidY(), 2 * kSpace, 1);   // C clef centred on the middle line
    EXPECT_NEAR(Ink(0x24).MidY(), 1.5 * kSpace, 1); // TAB clef centred on a six-line staff
    for (int code : {0x24, 0x25, 0x26, 0x27}) {
        SCOPED_TRACE(code);
        EXPECT_GE(Ink(code).left, 0);
        EXPECT_LE(Ink(code).right, Advance(code));
    }
}

TEST_F(KivluneFont, AccidentalsAreCentredWhereTheLayoutPutsTheNote)
{
    // The note layout draws a sharp 22 units, a flat 18 and a natural 18 (20 in key
    // signatures) below the note's baseline; the key signature steps by half the advance, so
    // the ink keeps to the right half and neighbouring signs do not run into each other.
    struct Accidental {
        int code;
        double centre;
    };
    const Accidental accidentals[] = {{0x23, 22}, {0x2A, 20}};
    for (const Accidental& a : accidentals) {
        SCOPED_TRACE(a.code);
        EXPECT_NEAR(Ink(a.code).MidY(), a.centre, 1.5);
    }
    // The flat's bowl surrounds its note: it closes just above the flat's baseline.
    EXPECT_NEAR(Ink(0x22).bottom, 18 - 0.7 * kSpace, 1);
    for (int code : {0x22, 0x23, 0x2A}) {
        SCOPED_TRACE(code);
        const Box ink = Ink(code);
        EXPECT_GE(ink.left, Advance(code) / 2 - 1);
        EXPECT_LE(ink.right, Advance(code) - 1);
    }
}

TEST_F(KivluneFont, TimeSignatureDigitsAreTwoSpacesHighOnTheBaseline)
{
    for (int code = 0x30; code <= 0x39; ++code) {
        SCOPED_TRACE(code);
        const Box ink = Ink(code);
        EXPECT_NEAR(ink.bottom, 0, 1);
        EXPECT_NEAR(ink.top, 2 * kSpace, 1);
        EXPECT_NEAR(Advance(code), Advance(0x30), 0.05);
        EXPECT_GE(ink.left, 0);
        EXPECT_LE(ink.right, Advance(code));
    }
}

TEST_F(KivluneFont, BarAndRepeatGlyphsSpanTheStaff)
{
    // The bar pairs' advance x 12 / 20 is the thick bar's width that the row draws.
    EXPECT_NEAR(Advance(0x79) * 12 / 20, 12, 0.05);
    EXPECT_NEAR(Advance(0x7A) * 12 / 20, 12, 0.05);
    for (int code : {0x79, 0x7A, 0x7B, 0x7C, 0x7D}) {
        SCOPED_TRACE(code);
        const Box ink = Ink(code);
        EXPECT_NEAR(ink.bottom, 0, 0.1);
        EXPECT_NEAR(ink.top, kStaff, 0.1);
    }
    // Repeat dots: one in each of the two middle spaces, nothing on the middle line.
    EXPECT_NEAR(InkIn(0x7E, 0, 40, 24, 48).MidY(), 36, 0.5);
    EXPECT_NEAR(InkIn(0x7E, 0, 40, 48, 72).MidY(), 60, 0.5);
    EXPECT_TRUE(InkIn(0x7E, 0, 40, 46, 50).empty);
    EXPECT_TRUE(InkIn(0x7E, 0, 40, -10, 26).empty);
    // The repeat end's dots, drawn at the glyph's width before the measure end, stay left of
    // the thin line that the row draws 22 units before it.
    EXPECT_LT(Ink(0x7E).right - Advance(0x7D), -22 - 3);
    EXPECT_GT(Ink(0x7E).left + Advance(0x79) + 2, 22 + 3);
}

TEST_F(KivluneFont, MarksStayInsideTheirBoxes)
{
    // {code, box height}: the box stands on the baseline; D.C., D.S. and Fine are laid below
    // the staff, segno and the coda signs on the top line, endings and dynamics on their row.
    struct Mark {
        int code;
        double height;
    };
    const Mark marks[] = {{0x80, 48}, {0x81, 48}, {0x8A, 48}, {0x84, 96}, {0x85, 96}, {0x86, 96},
                          {0xA0, 26}, {0xB0, 26}, {0xC0, 26}, {0xD0, 26}, {0x28, 28}, {0x29, 28},
                          {0x59, 26}, {0x5A, 26}, {0x5B, 26}, {0x5C, 35}, {0x5D, 35}, {0x5E, 35},
                          {0x5F, 35}, {0x60, 35}};
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.code);
        const Box ink = Ink(m.code);
        EXPECT_GE(ink.bottom, -0.5);
        EXPECT_LE(ink.top, m.height + 0.5);
        EXPECT_GE(ink.top, m.height * 2 / 3);
        EXPECT_GE(ink.left, 0);
        EXPECT_LE(ink.right, Advance(m.code) + 0.5);
    }
    // Jump marks laid "below, near the bottom line" have their cell top 84 units above that
    // line, so their baseline is ascent - 84 below it: the ink must clear the staff.
    for (int code : {0x80, 0x81, 0x8A}) {
        SCOPED_TRACE(code);
        EXPECT_LT(Ink(code).top - (kAscent - 84), -2);
    }
}

// --- the sheet -------------------------------------------------------------------------------

// Draws codes as the score does: the glyph's cell top at y, its baseline at y + ascent.
class SheetPainter {
public:
    SheetPainter(QPainter& painter, const QRawFont& font) : m_painter(painter), m_font(font) {}

    double Unit() const { return m_font.pixelSize() / kCell; }
    double Ascent() const { return m_font.ascent(); }
    double Width(int code) const { return AdvanceOf(m_font, code); }

    void Glyph(int code, double x, double cellTop, QColor colour = Qt::black)
    {
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes({GlyphOf(m_font, code)});
        run.setPositions({QPointF(0, 0)});
        m_painter.setPen(colour);
        m_painter.drawGlyphRun(QPointF(x, cellTop + Ascent()), run);
    }

    // Staff lines one pixel wide, the bottom line at y.
    void Staff(double x0, double x1, double bottom, int lines = 5)
    {
        m_painter.setPen(QColor(90, 90, 90));
        for (int i = 0; i < lines; ++i) {
            const double y = bottom - (i - (lines - 5)) * kSpace * Unit();
            m_painter.drawLine(QPointF(x0, y), QPointF(x1, y));
        }
    }

    void Label(double x, double y, const QString& text)
    {
        m_painter.setPen(QColor(0, 0, 160));
        m_painter.drawText(QPointF(x, y), text);
    }

    // A note as the staff row lays it out: head centred on tickX, step half-spaces above the
    // bottom line, with its accidental, dot and ledger lines.
    void Note(int family, double tickX, double bottom, int step, bool up, int accidental = 0,
              bool dotted = false)
    {
        const double u = Unit();
        const double headWidth = Width(family) * 30 / 72;
        const double headOffset = Width(family) * 15 / 72;
        const double x = tickX - headOffset - (up ? 0 : headWidth);
        const double y = bottom - step * kSpace / 2 * u - Ascent();
        Glyph(family + (up ? 0 : 0x10), x, y);
        if (accidental) {
            const int code = accidental > 0 ? 0x23 : accidental < -1 ? 0x2A : 0x22;
            const double height = (code == 0x23 ? 44 : code == 0x22 ? 40 : 36) * u;
            const double w = Width(code);
            const double ax = x + (up ? -w : headWidth - w) - headOffset / 2;
            Glyph(code, ax, y + height / 2 - (code == 0x22 ? 2 * u : 0));
        }
        if (dotted)
            Glyph(up ? 0xA2 : 0xB2, x, y);
        const double headLeft = x + (up ? 0 : headWidth - 1);
        m_painter.setPen(Qt::black);
        for (int s = step; s <= -2; ++s)
            if (s % 2 == 0)
                m_painter.drawLine(QPointF(headLeft - headWidth / 2, bottom - s * 12 * u),
                                   QPointF(headLeft + headWidth * 1.5, bottom - s * 12 * u));
        for (int s = 10; s <= step; ++s)
            if (s % 2 == 0)
                m_painter.drawLine(QPointF(headLeft - headWidth / 2, bottom - s * 12 * u),
                                   QPointF(headLeft + headWidth * 1.5, bottom - s * 12 * u));
    }

    // A key signature as the clef and key records draw it, sharps or flats by sign, for the
    // treble clef or (bass) the bass clef.
    double KeySignature(double x, double bottom, int count, bool bass = false)
    {
        const double h = m_font.ascent() + m_font.descent();
        const double y = bottom - Ascent();
        const double halfStep = (h * 96 / 976) / 2;
        const double y0 = y - h * 96 / 244;
        const int code = count > 0 ? 0x23 : 0x22;
        const double w = Width(code);
        const double advance = w - std::max(w / 2, 1.0);
        const int rows[2][2][7] = {{{0, 3, -1, 2, 5, 1, 4}, {4, 1, 5, 2, 6, 3, 7}},
                                   {{2, 5, 1, 4, 7, 3, 6}, {6, 3, 7, 4, 8, 5, 9}}};
        const int* sharpRow = rows[bass][0];
        const int* flatRow = rows[bass][1];
        const double base = count > 0 ? y0 + h * 44 / 488 : y0 + h * 40 / 488 - 2;
        const int n = std::abs(count);
        for (int i = 0; i < n; ++i)
            Glyph(code, x + i * advance, base + halfStep * (count > 0 ? sharpRow[i] : flatRow[i]));
        return (n - 1) * advance + w;
    }

    void Rest(int code, double tickX, double bottom, bool dotted = false)
    {
        const double x = tickX - Width(code) * 15 / 72;
        Glyph(code, x, bottom - Ascent());
        if (dotted)
            Glyph(0xA2, x, bottom - 2 * kStaff * Unit());
    }

private:
    QPainter& m_painter;
    const QRawFont& m_font;
};

void DrawCodeGrid(QPainter& painter, const QRawFont& font, double top)
{
    SheetPainter sheet(painter, font);
    const double u = sheet.Unit();
    const int perRow = 16;
    const double cellW = 130 * u * 2, cellH = 300 * u;
    int i = 0;
    for (int code : UsedCodes()) {
        const double x = 10 + (i % perRow) * cellW;
        const double cellTop = top + (i / perRow) * cellH;
        const double bottom = cellTop + 40 * u + sheet.Ascent();
        sheet.Staff(x, x + cellW - 10, bottom);
        painter.setPen(QColor(255, 160, 160));
        painter.drawLine(QPointF(x + 40 * u, cellTop + 30 * u), QPointF(x + 40 * u, cellTop + 250 * u));
        sheet.Glyph(code, x + 40 * u, cellTop + 40 * u);
        sheet.Label(x, cellTop + cellH - 6, QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper());
        ++i;
    }
}

void DrawMusic(QPainter& painter, const QRawFont& font, double top, double width)
{
    SheetPainter sheet(painter, font);
    const double u = sheet.Unit();
    const double line = kSpace * u;
    auto system = [&](double bottom) { sheet.Staff(10, width - 10, bottom); };

    // 1: treble clef, three sharps, 4/4, whole to 64th stems up then down, dotted notes, rests.
    double bottom = top + 10 * line;
    system(bottom);
    sheet.Glyph(0x26, 14, bottom - sheet.Ascent());
    double x = 14 + sheet.Width(0x26) - 15 * u;
    x += sheet.KeySignature(x, bottom, 3);
    sheet.Glyph(0x34, x + 4, bottom - 2 * line - sheet.Ascent());
    sheet.Glyph(0x34, x + 4, bottom - sheet.Ascent());
    x += 2 * sheet.Width(0x30) + 20;
    for (int family = 0x41; family <= 0x47; ++family, x += 70 * u * 1.6)
        sheet.Note(family, x, bottom, 2 + family - 0x41, true, family == 0x43 ? -1 : 0);
    for (int family = 0x41; family <= 0x47; ++family, x += 70 * u * 1.6)
        sheet.Note(family, x, bottom, 10 - (family - 0x41), false, family == 0x45 ? 1 : 0);
    sheet.Note(0x43, x, bottom, 3, true, 0, true);
    x += 70 * u * 1.6;
    sheet.Note(0x44, x, bottom, 8, false, -2, true);
    x += 70 * u * 1.6;
    sheet.Note(0x43, x, bottom, -2, true);
    x += 70 * u * 1.6;
    sheet.Note(0x43, x, bottom, 12, false);
    x += 70 * u * 1.6;
    for (int code = 0x49; code <= 0x4F; ++code, x += 60 * u * 1.6)
        sheet.Rest(code, x, bottom, code == 0x4B);

    // 2: bass clef with three flats, C clefs, TAB clef, dynamics, hairpin sizes.
    bottom += 12 * line;
    system(bottom);
    sheet.Glyph(0x27, 14, bottom - sheet.Ascent());
    x = 14 + sheet.Width(0x27) - 15 * u;
    x += sheet.KeySignature(x, bottom, -3, true) + 30;
    sheet.Glyph(0x25, x, bottom - sheet.Ascent());
    x += sheet.Width(0x25) + 20;
    sheet.Glyph(0x25, x, bottom - sheet.Ascent() - 24 * u);  // tenor: one space higher
    x += sheet.Width(0x25) + 20;
    sheet.Glyph(0x24, x, bottom - sheet.Ascent());
    x += sheet.Width(0x24) + 20;
    for (int code = 0x59; code <= 0x60; ++code) {
        sheet.Glyph(code, x, bottom + 3 * line - sheet.Ascent());
        x += sheet.Width(code) + 24;
    }
    sheet.Glyph(0x28, x, bottom + 3 * line - sheet.Ascent());
    sheet.Glyph(0x29, x + sheet.Width(0x28) + 10, bottom + 3 * line - sheet.Ascent());

    // 3: repeat signs, segno, coda, endings, D.S., D.C., Fine, drum cross heads.
    bottom += 12 * line;
    system(bottom);
    x = 30;
    sheet.Glyph(0x7B, x, bottom - sheet.Ascent());
    sheet.Glyph(0x85, x, bottom - kStaff * u - sheet.Ascent());
    x += 150;
    sheet.Glyph(0xA0, x, bottom - kStaff * u - sheet.Ascent());
    sheet.Glyph(0x7D, x + 60, bottom - sheet.Ascent());
    x += 160;
    sheet.Glyph(0xB0, x, bottom - kStaff * u - sheet.Ascent());
    sheet.Glyph(0x84, x + 80, bottom - kStaff * u - sheet.Ascent());
    x += 200;
    for (int code : {0x80, 0x81, 0x8A}) {
        sheet.Glyph(code, x, bottom - 84 * u);
        x += sheet.Width(code) + 30;
    }
    sheet.Glyph(0x86, x, bottom - kStaff * u - sheet.Ascent());
    x += sheet.Width(0x86) + 30;
    sheet.Glyph(0x79, x, bottom - sheet.Ascent());
    sheet.Glyph(0x7E, x + sheet.Width(0x79) + 2, bottom - sheet.Ascent());
    x += 80;
    for (int step : {8, 9, 10, -2}) {
        const int head = step == 9 ? 0xE1 : 0xA1;
        const double nx = x - 15 * u;
        sheet.Glyph(head, nx, bottom - step * 12 * u - sheet.Ascent());
        sheet.Glyph(0xA4, nx, bottom - step * 12 * u - sheet.Ascent());
        x += 60;
    }
    sheet.Glyph(0x7A, x, bottom - sheet.Ascent());
    sheet.Glyph(0x40, x + 60, bottom - sheet.Ascent());
}

TEST_F(KivluneFont, WritesASheetOfEveryUsedCode)
{
    // The codes at a large size, then the music at that size and at the score's smallest
    // zoom (a 61-pixel cell, six pixels between staff lines).
    const QRawFont font = OpenFont(122);
    const QRawFont small = OpenFont(61);
    const double width = 2100;
    QImage image(int(width), 2060, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        DrawCodeGrid(painter, font, 10);
        DrawMusic(painter, font, 1230, width);
        DrawMusic(painter, small, 1760, width);
    }
    ASSERT_TRUE(image.save(QString::fromStdString(kiv::test::BuildPath("/tests/score/kivlune-sheet.png"))));
    EXPECT_FALSE(QImage(QString::fromStdString(kiv::test::BuildPath("/tests/score/kivlune-sheet.png"))).isNull());
}

} // namespace
