// The symbols a staff row draws, recorded against the synthetic metrics of the recording canvas:
// one golden recording a case (tests/data/score/golden/<case>.txt; KIV_UPDATE_GOLDEN=1 writes
// them anew, KIV_GOLDEN_PNG_DIR=<dir> renders each case with the notation font into <dir>;
// scripts/score-goldens does both), and the facts each case is about, checked on their own.
#include "CBeamNoteItem.h"
#include "CDCScoreCanvas.h"
#include "CFont.h"
#include "CFontLoader.h"
#include "CGlyphBitmapCache.h"
#include "CDrumNotationTrack.h"
#include "CDynamicsItem.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CStaveNotationTrack.h"
#include "NotationRowFixture.h"
#include "NotationFont.h"
#include "ScoreTime.h"
#include "StaffSymbolCases.h"
#include "TestPaths.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace kiv::test {
namespace {

using Kind = RecordingScoreCanvas::Kind;
using Mark = RecordingScoreCanvas::Mark;

// One line a mark: what a developer reads when a golden recording changes.
std::string Describe(const Mark& m)
{
    std::ostringstream out;
    COLORREF colour = COLORREF(m.code);
    switch (m.kind) {
    case Kind::Glyph:
    case Kind::Char:
        out << "glyph " << m.code << " at " << m.x << "," << m.y;
        colour = m.glyphColour;
        break;
    case Kind::Line: out << "line " << m.x << "," << m.y << " to " << m.x2 << "," << m.y2; break;
    case Kind::Fill: out << "fill " << m.x << "," << m.y << " to " << m.x2 << "," << m.y2; break;
    case Kind::Text: out << "text '" << m.text.c_str() << "' at " << m.x << "," << m.y; break;
    case Kind::Polyline: out << "polyline"; break;
    case Kind::Polygon: out << "polygon"; break;
    case Kind::Bezier: out << "bezier"; break;
    }
    for (POINT p : m.points)
        out << " " << p.x << "," << p.y;
    if (colour)
        out << " colour " << std::hex << colour;
    return out.str();
}

std::filesystem::path GoldenFile(const std::string& name)
{
    return std::filesystem::path(kiv::test::SourcePath()) / "tests" / "data" / "score" / "golden" / (name + ".txt");
}

class StaffSymbols : public StaffSymbolFixture {};

class StaffSymbolGolden : public StaffSymbolFixture, public ::testing::WithParamInterface<std::string> {
protected:
    // The case drawn with the notation font, header and bars, into a PNG file of the directory.
    void RenderPicture(const std::filesystem::path& directory, const std::string& name, STickRange bars)
    {
        ASSERT_TRUE(CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str()));
        CFont scoreFont, textFont;
        CreateNotationFont(scoreFont, 64);
        textFont.CreatePointFont(90, "宋体");
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CDCScoreCanvas canvas(&dc, &scoreFont, &textFont);
        {
            CScoreFontScope font(canvas, CScoreCanvas::EFont::Score);
            MeasureNotationFont(&dc);
        }
        g_noteGlyphCache.Build(&dc, &scoreFont, true);
        SetNoteGlyphCache(&g_noteGlyphCache);
        m_row->Recalc(canvas);
        const CRect row = m_row->GetRect();
        const int width = RowX(bars.to) + 16;
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, width, row.bottom + 8));
        CBitmap* previous = dc.SelectObject(&bitmap);
        const CRect all(0, 0, width, row.bottom + 8);
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        m_row->LayOutRange(canvas, bars);
        m_row->SetTickRange(bars);
        m_row->DrawAtLeft(canvas);
        m_row->Refresh(canvas);
        std::filesystem::create_directories(directory);
        EXPECT_TRUE(bitmap.Image()->save(QString::fromStdString((directory / (name + ".png")).string())));
        dc.SelectObject(previous);
        SetNoteGlyphCache(nullptr);
        CFontLoader::DeleteInstance();
    }
};

TEST_P(StaffSymbolGolden, DrawsItsRecording)
{
    const std::string name = GetParam();
    BuildCase(name);
    STickRange bars{0, 0};
    for (const StaffSymbolCase& c : StaffSymbolCases())
        if (c.name == name)
            bars = c.bars;
    std::string recorded;
    for (const Mark& m : DrawSymbols(bars).marks)
        recorded += Describe(m) + "\n";
    const std::filesystem::path file = GoldenFile(name);
    if (const char* pictures = std::getenv("KIV_GOLDEN_PNG_DIR"))
        RenderPicture(pictures, name, bars);
    if (std::getenv("KIV_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << recorded;
        return;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(recorded, golden.str()) << "KIV_UPDATE_GOLDEN=1 writes " << file;
}

std::vector<std::string> CaseNames()
{
    std::vector<std::string> names;
    for (const StaffSymbolCase& c : StaffSymbolCases())
        names.push_back(c.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, StaffSymbolGolden, ::testing::ValuesIn(CaseNames()), [](const auto& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// The Bézier curves drawn, each once however many pieces drew it.
std::set<std::vector<std::pair<int, int>>> Curves(const RecordingScoreCanvas& canvas)
{
    std::set<std::vector<std::pair<int, int>>> curves;
    for (const Mark& m : canvas.Of(Kind::Bezier)) {
        std::vector<std::pair<int, int>> points;
        for (POINT p : m.points)
            points.emplace_back(p.x, p.y);
        curves.insert(points);
    }
    return curves;
}

TEST_F(StaffSymbols, ANoteOverTheBarLineIsTwoTiedPiecesWithOneSign)
{
    BuildCase("tie-over-bar");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(2) - 1});
    // Two dotted quarters stem up (glyph "C"), each with its dot, one sharp, one tie.
    EXPECT_EQ(canvas.Glyphs('C').size(), 2u);
    EXPECT_EQ(canvas.Glyphs(0xA2).size(), 2u);
    EXPECT_EQ(canvas.Glyphs('#').size(), 1u);
    const auto curves = Curves(canvas);
    ASSERT_EQ(curves.size(), 1u);
    const auto& curve = *curves.begin();
    EXPECT_LT(curve.front().first, RowX(1919));
    EXPECT_GT(curve.back().first, RowX(1919));
    EXPECT_EQ(curve.front().second, curve.back().second);
}

TEST_F(StaffSymbols, BeamedGroupsShareLevelBeamsAndStemsMeetThem)
{
    BuildCase("beamed-eighths");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(1) - 1});
    // Eight bare filled heads: four stem up (170), four stem down (186); no flagged glyph.
    EXPECT_EQ(canvas.Glyphs(170).size(), 4u);
    EXPECT_EQ(canvas.Glyphs(186).size(), 4u);
    EXPECT_TRUE(canvas.Glyphs('D').empty());
    const std::vector<Mark> beams = canvas.Of(Kind::Polygon);
    ASSERT_EQ(beams.size(), 6u);  // one level between each pair of neighbours
    for (const Mark& beam : beams) {
        ASSERT_EQ(beam.points.size(), 4u);
        EXPECT_EQ(beam.points[0].y, beam.points[1].y);  // level
    }
    // The low group's beams lie above its heads, the high group's below.
    EXPECT_EQ(beams[0].points[0].y, beams[2].points[0].y);
    EXPECT_EQ(beams[3].points[0].y, beams[5].points[0].y);
    EXPECT_LT(beams[0].points[0].y, canvas.Glyphs(170)[0].y + RecordingScoreCanvas::kAscent);
    EXPECT_GT(beams[3].points[0].y, canvas.Glyphs(186)[0].y + RecordingScoreCanvas::kAscent);
}

TEST_F(StaffSymbols, ADottedEighthAndASixteenthShareABeamAndAStub)
{
    BuildCase("dotted-eighth-sixteenth");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(1) - 1});
    const std::vector<Mark> beams = canvas.Of(Kind::Polygon);
    // Dotted eighth + sixteenth: a full beam and a stub ending at the sixteenth's stem; then
    // sixteenth, sixteenth, eighth: two levels between the sixteenths, one to the eighth.
    ASSERT_EQ(beams.size(), 5u);
    const int stub = beams[1].points[1].x - beams[1].points[0].x;
    EXPECT_GT(stub, 0);
    EXPECT_LT(stub, beams[0].points[1].x - beams[0].points[0].x);
    EXPECT_EQ(beams[1].points[1].x, beams[0].points[1].x);
    EXPECT_EQ(beams[2].points[0].x, beams[3].points[0].x);
    EXPECT_EQ(beams[2].points[1].x, beams[3].points[1].x);
}

// The beams at each stem of the groups drawn, left to right: how many levels reach the stem and,
// for each of them that is a partial beam, '<' when it points back and '>' when forward.
std::string BeamsAtStems(const RecordingScoreCanvas& canvas)
{
    std::set<int> stems;
    for (const Mark& m : canvas.Of(Kind::Line))
        if (m.x == m.x2 && m.y != m.y2)
            stems.insert(m.x);
    const std::vector<Mark> beams = canvas.Of(Kind::Polygon);
    std::string out;
    for (int x : stems) {
        std::set<int> levels;
        std::string partial;
        for (const Mark& beam : beams) {
            const int left = std::min(beam.points[0].x, beam.points[1].x);
            const int right = std::max(beam.points[0].x, beam.points[1].x);
            if (left != x && right != x)
                continue;
            levels.insert(beam.points[0].y);
            const int other = left == x ? right : left;
            if (!stems.count(other))
                partial += other < x ? '<' : '>';
        }
        if (!levels.empty())
            out += (out.empty() ? "" : " ") + std::to_string(levels.size()) + partial;
    }
    return out;
}

struct BeamCase {
    const char* name;
    int numerator, denominator;
    bool drums;
    std::vector<std::pair<int, int>> notes;  // tick, length
    const char* beams;                       // as BeamsAtStems writes them
};

std::vector<std::pair<int, int>> DottedSixteenthsAndThirtySeconds(int beats)
{
    std::vector<std::pair<int, int>> notes;
    for (int beat = 0; beat < beats; ++beat)
        for (auto [tick, length] : {std::pair{0, 180}, {180, 60}, {240, 180}, {420, 60}})
            notes.emplace_back(beat * 480 + tick, length);
    return notes;
}

class PartialBeams : public StaffSymbolFixture, public ::testing::WithParamInterface<BeamCase> {};

// Each note of a group carries the beams of its value: a level its neighbours share joins them,
// one they lack is a partial beam toward the note it makes a value with (back to a dotted value
// before it, on to one after it, into the group at its ends), on staves and drum staves alike.
TEST_P(PartialBeams, EveryNoteOfAGroupCarriesTheBeamsOfItsValue)
{
    const BeamCase& c = GetParam();
    if (c.drums)
        Drums();
    if (c.numerator != 4 || c.denominator != 4)
        Metre(0, c.numerator, c.denominator);
    for (auto [tick, length] : c.notes)
        AddNote(tick, length, c.drums ? 38 : 72);
    Interpret();
    EXPECT_EQ(BeamsAtStems(DrawSymbols({0, CKivView::BarStartTick(1) - 1})), c.beams);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, PartialBeams,
    ::testing::Values(
        BeamCase{"BarOfDottedSixteenthsAndThirtySeconds", 4, 4, false, DottedSixteenthsAndThirtySeconds(4),
                 "2 3< 2 3< 2 3< 2 3< 2 3< 2 3< 2 3< 2 3<"},
        BeamCase{"EighthThirtySecondDottedSixteenth", 4, 4, false, {{0, 240}, {240, 60}, {300, 180}}, "1 3> 2"},
        BeamCase{"ThirtySecondDottedSixteenthEighth", 4, 4, false, {{0, 60}, {60, 180}, {240, 240}}, "3> 2 1"},
        BeamCase{"SixteenthEighthSixteenth", 4, 4, false, {{0, 120}, {120, 240}, {360, 120}}, "2> 1 2<"},
        BeamCase{"SixteenthsThenAnEighth", 4, 4, false, {{0, 120}, {120, 120}, {240, 240}}, "2 2 1"},
        BeamCase{"SixteenthThirtySecondsEighth", 4, 4, false, {{0, 120}, {120, 60}, {180, 60}, {240, 240}}, "2 3 3 1"},
        BeamCase{"SixEightDottedEighthSixteenthEighth", 6, 8, false, {{0, 360}, {360, 120}, {480, 240}}, "1 2< 1"},
        BeamCase{"DrumStaffDottedSixteenthsAndThirtySeconds", 4, 4, true, DottedSixteenthsAndThirtySeconds(1),
                 "2 3< 2 3<"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaffSymbols, AChordHasOneFullStemAndASecondHeadAcrossIt)
{
    BuildCase("chord-c-d-g");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(1) - 1});
    // Quarters keep their stems in a chord: C4 and G4 as quarters, D4's head across the stem;
    // the lower notes' stem pieces reach up to G4's head, so the stems make one line.
    EXPECT_EQ(canvas.Glyphs('C').size(), 2u);
    EXPECT_EQ(canvas.Glyphs('C' + 32).size(), 1u);
    std::set<int> stemXs;
    int stemTop = INT_MAX;
    for (const Mark& m : canvas.Of(Kind::Line))
        if (m.x == m.x2) {
            stemXs.insert(m.x);
            stemTop = std::min(stemTop, std::min(m.y, m.y2));
        }
    EXPECT_EQ(stemXs.size(), 1u);
    // Into G4's head by a head's height.
    EXPECT_EQ(stemTop, canvas.Glyphs('C')[1].y + RecordingScoreCanvas::kAscent - RecordingScoreCanvas::kCell * 24 / 244);
    int ledgers = 0;
    for (const Mark& m : canvas.Of(Kind::Line))
        ledgers += m.y == m.y2 && m.y == StaffY() + m_row->GetStaffLineHeight() + m_row->GetLineSpacing();
    EXPECT_EQ(ledgers, 1);
}

TEST_F(StaffSymbols, AccidentalsFollowTheKeyAndTheBar)
{
    BuildCase("e-flat-major-a");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(2) - 1});
    // A flat bare, A natural with a natural, A natural bare, the next bar's A flat bare.
    EXPECT_EQ(canvas.Glyphs('*').size(), 1u);
    EXPECT_TRUE(canvas.Glyphs('"').empty());
    EXPECT_TRUE(canvas.Glyphs('#').empty());
}

TEST_F(StaffSymbols, ASignStandsLeftOfItsHeadWhicheverWayTheStemPoints)
{
    AddNote(0, 480, 61);     // C sharp 4: stem up
    AddNote(480, 480, 85);   // C sharp 6: stem down
    AddNote(960, 960, 72);
    Interpret();
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(1) - 1});
    const std::vector<Mark> sharps = canvas.Glyphs('#');
    ASSERT_EQ(sharps.size(), 2u);
    const CScoreItemArray& items = *Staff().GetItemArray();
    for (size_t i = 0; i < 2; ++i) {
        const auto* note = dynamic_cast<const COneNoteItem*>(items.lower_bound(int(i) * 480)->second);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->GetStem(), int(i));
        // The sign's advance ends left of the head.
        EXPECT_LE(sharps[i].x + 12, note->GetHeadRect().left) << i;
    }
}

TEST_F(StaffSymbols, PlacementTestsAgainstStoredRestsAndNotesOfTheSameStep)
{
    AddNote(0, 480, 64);
    AddNote(0, 480, 67);
    {
        CSongLock lock = Song().Lock();
        ASSERT_TRUE(Song().InsertTrackEvent(m_track, new CMidiEvent(0, m_track->GetChannel(), 960, MEK_REST, 0, 0, 0, 480)));
    }
    AddNote(1440, 480, 72);
    Interpret();
    auto probe = [&](int tick, int key) {
        auto note = std::make_unique<CSingleNoteItem>(m_row.get());
        // The symbol holds the new event's only reference.
        note->SetEvent(new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, 240));
        return note;
    };
    struct Case {
        int tick, key;
        bool clearOfRest, noSamePitch;
    } cases[] = {
        {0, 64, true, false},     // E4 again on E4's step
        {0, 65, true, true},      // F4 beside E4 and G4
        {0, 66, true, true},      // F sharp: F's step, free
        {960, 60, false, true},   // where the stored rest starts
        {1200, 60, false, true},  // inside it
        {1440, 60, true, true},   // after it
        {480, 60, true, true},    // a computed rest is no obstacle
    };
    for (const Case& c : cases) {
        const auto note = probe(c.tick, c.key);
        EXPECT_EQ(Staff().IsClearOfStoredRest(note.get()), c.clearOfRest) << c.tick << " " << c.key;
        EXPECT_EQ(Staff().HasNoSamePitchAtTick(note.get()), c.noSamePitch) << c.tick << " " << c.key;
    }
}

TEST_F(StaffSymbols, TripletsShowOneThree)
{
    BuildCase("triplets");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(1) - 1});
    int threes = 0;
    for (const CString& text : canvas.Texts())
        threes += text == "3";
    // One for the beamed eighths, one over each of the three quarter triplets.
    EXPECT_EQ(threes, 4);
    EXPECT_EQ(canvas.Of(Kind::Polygon).size(), 2u);
}

TEST_F(StaffSymbols, RestsFollowTheBeatsOfTheMetre)
{
    BuildCase("rests-of-metres");
    // 6/8 with a quarter on beat 1: an eighth rest, then a dotted-quarter rest for the free
    // beat; 9/8 with an eighth: a quarter rest to the beat, two dotted-quarter rests; an empty
    // 3/4 bar: one dotted half.
    std::vector<std::pair<int, int>> rests;
    const CScoreItemArray& items = *Staff().GetItemArray();
    for (const auto& [tick, item] : items)
        if (item->GetKind() == SIK_REST)
            rests.emplace_back(tick, item->GetLength());
    const std::vector<std::pair<int, int>> expected = {{480, 240}, {720, 720}, {1680, 480}, {2160, 720}, {2880, 720}, {3600, 1440}};
    EXPECT_EQ(rests, expected);
    const RecordingScoreCanvas canvas = DrawSymbols({0, 3600 + 1440 - 1});
    EXPECT_EQ(canvas.Glyphs('L').size(), 1u);
    EXPECT_EQ(canvas.Glyphs('K').size(), 4u);  // three dotted quarters and a quarter
    EXPECT_EQ(canvas.Glyphs('J').size(), 1u);
    EXPECT_EQ(canvas.Glyphs(0xA2).size(), 4u);
}

TEST_F(StaffSymbols, MiddleCOfAGrandStaffHasItsLedgerLineBetweenTheStaves)
{
    BuildCase("grand-staff-c4");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(1) - 1});
    std::vector<int> ledgers;
    for (const Mark& m : canvas.Of(Kind::Line))
        if (m.y == m.y2)
            ledgers.push_back(m.y);
    ASSERT_EQ(ledgers.size(), 1u);
    EXPECT_EQ(ledgers[0], StaffY(0) + m_row->GetStaffLineHeight() + m_row->GetLineSpacing());
    EXPECT_LT(ledgers[0], StaffY(1));
}

// Notes far below or above the staff, under its clef and octave sign: the row is as tall as
// they reach and nothing of them lies outside it; a row whose notes keep near the staff keeps the
// height the shared margins give it.
TEST_F(StaffSymbols, NotesFarFromTheStaffDrawInsideTheirRow)
{
    struct Case {
        const char* name;
        int clef, octave;
        bool grand;
        std::vector<int> keys;
        int length;
        bool grows;
    } cases[] = {
        {"a baritone part in treble clef", 0, 0, false, {45, 52, 52, 50, 48, 47, 45, 43}, 480, true},
        {"the same as beamed eighths", 0, 0, false, {45, 52, 52, 50, 48, 47, 45, 43}, 240, true},
        {"down to B flat 1 in bass clef", 3, 0, false, {34, 36, 38, 29}, 480, true},
        {"a descant up to C7", 0, 0, false, {84, 88, 91, 96}, 480, true},
        {"below a grand staff", 0, 0, true, {28, 31, 33, 35}, 480, true},
        {"a tenor part under its octave sign", 0, 1, false, {48, 52, 55, 59}, 480, false},
        {"a melody on the staff", 0, 0, false, {62, 67, 72, 77}, 480, false},
    };
    const int shared = m_row->GetExtent().cy;
    for (const Case& c : cases) {
        {
            CSongLock lock = Song().Lock();
            for (const auto& [start, part] : m_track->GetParts()) {
                std::vector<CMusicEvent*> events;
                for (const auto& [tick, event] : part->GetEvents())
                    events.push_back(event);
                for (CMusicEvent* event : events)
                    Song().RemoveEvent(event, part.get(), false, false, false);
            }
        }
        m_track->ModifyClef(0).SetCode(c.clef);
        m_track->SetStaffOption(c.octave);
        m_track->SetStaffMode(c.grand ? 1 : 0);
        m_track->ModifyClef(1).SetCode(c.grand ? 3 : -1);
        for (size_t i = 0; i < c.keys.size(); ++i)
            AddNote(int(i) * c.length, c.length, c.keys[i]);
        MakeRow();
        Interpret();
        const int staves = c.grand ? m_row->GetStaffLineHeight() + 2 * m_row->GetLineSpacing() : 0;
        if (c.grows)
            EXPECT_GT(m_row->GetExtent().cy, shared + staves) << c.name;
        else
            EXPECT_EQ(m_row->GetExtent().cy, shared + staves) << c.name;
        const CRect row = m_row->GetRect();
        const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(2) - 1});
        const int head = RecordingScoreCanvas::kCell * 13 / 244;
        const int stem = RecordingScoreCanvas::kCell * 96 / 244;
        int notes = 0;
        for (const Mark& m : canvas.marks) {
            switch (m.kind) {
            case Kind::Glyph: {
                // Note glyphs (head, stem and flags) and the bare heads of beamed notes; their
                // line is the font's baseline.
                const int family = m.code & ~0x30;
                const bool bare = family == (169 & ~0x30) || family == (170 & ~0x30);
                if (!bare && (family < 'A' || family > 'G'))
                    break;
                ++notes;
                const int line = m.y + RecordingScoreCanvas::kAscent;
                const bool down = (m.code & 0x10) != 0;
                const int reach = bare || family == 'A' ? head : stem;
                EXPECT_GE(down ? line - head : line - reach, row.top) << c.name << ", glyph " << m.code;
                EXPECT_LE(down ? line + reach : line + head, row.bottom) << c.name << ", glyph " << m.code;
                break;
            }
            case Kind::Line:
                EXPECT_GE(std::min(m.y, m.y2), row.top) << c.name << ", a line at " << m.x;
                EXPECT_LE(std::max(m.y, m.y2), row.bottom) << c.name << ", a line at " << m.x;
                break;
            case Kind::Polygon:
                for (POINT p : m.points) {
                    EXPECT_GE(p.y, row.top) << c.name << ", a beam";
                    EXPECT_LE(p.y, row.bottom) << c.name << ", a beam";
                }
                break;
            default: break;
            }
        }
        EXPECT_GT(notes, 0) << c.name;
    }
}

TEST_F(StaffSymbols, DynamicsAndHairpinStandAboveTheStaff)
{
    BuildCase("mf-and-crescendo");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(1) - 1});
    ASSERT_EQ(canvas.Glyphs(']').size(), 1u);  // mf
    const std::vector<Mark> hairpins = canvas.Of(Kind::Polyline);
    ASSERT_EQ(hairpins.size(), 1u);
    const std::vector<POINT>& p = hairpins[0].points;
    ASSERT_EQ(p.size(), 3u);
    // Apex at the left at the mark's tick, open to the right over two beats.
    EXPECT_EQ(p[1].x, RowX(480));
    EXPECT_EQ(p[0].x, RowX(480) + RowX(1439) - RowX(480));
    EXPECT_EQ(p[0].x, p[2].x);
    EXPECT_EQ(p[2].y - p[0].y, RecordingScoreCanvas::kCell * 26 / 244);
    EXPECT_EQ(p[2].y, StaffY() - 2);
}

TEST_F(StaffSymbols, ARepeatEndWithItsCountAndTwoEndingsUnderOneBracket)
{
    BuildCase("repeat-and-endings");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(3) - 1});
    std::vector<CString> texts = canvas.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), CString("x3 Times")), texts.end());
    // "1", ", ", "2" once: the second ending draws no bracket of its own.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), CString("1")), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), CString("2")), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), CString(", ")), 1);
    // The repeat end's dots and its thick bar.
    EXPECT_EQ(canvas.Glyphs(126).size(), 1u);
    EXPECT_EQ(canvas.Of(Kind::Fill).size(), 1u);
}

TEST_F(StaffSymbols, ACrossHeadTakesTheHeadsPlaceAndTheStemGlyphStays)
{
    BuildCase("drum-cross-heads");
    const RecordingScoreCanvas canvas = DrawSymbols({0, CKivView::BarStartTick(2) - 1});
    const std::vector<Mark> crosses = canvas.Glyphs(161);
    ASSERT_EQ(crosses.size(), 2u);
    // The quarter below the staff, stem down: its stem glyph (0xB3) at the note's point, the
    // cross a head's width to the right, where the stem-down glyph has its head.
    const std::vector<Mark> stems = canvas.Glyphs(0xB3);
    ASSERT_EQ(stems.size(), 1u);
    const Mark& low = crosses[0].y > crosses[1].y ? crosses[0] : crosses[1];
    EXPECT_EQ(low.y, stems[0].y);
    EXPECT_GT(low.x, stems[0].x);
    // The whole note's cross has no stem: no other stem glyph is drawn.
    for (int code = 0xA3; code <= 0xF7; ++code) {
        if (code != 0xB3 && code != 161) {
            EXPECT_TRUE(canvas.Glyphs(code).empty()) << code;
        }
    }
    // The rest with stem byte 2 is in neither voice.
    CDrumNotationTrack& drums = dynamic_cast<CDrumNotationTrack&>(Staff());
    for (int voice : {CDrumNotationTrack::kUpperVoice, CDrumNotationTrack::kLowerVoice})
        for (const auto& [tick, item] : *drums.GetStaffItems(voice))
            EXPECT_EQ(item->GetEvent() && item->GetEvent()->GetKind() == MEK_REST, false) << tick;
}

}  // namespace
}  // namespace kiv::test
