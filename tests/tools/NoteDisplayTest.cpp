// The note previews: staff steps and glyphs of a note, the chord built from its tones (stems,
// seconds, spelling, inversions), what the key, chord and drum previews draw where, and a real
// paint in the notation font.
#include "CChordNoteCtrl.h"
#include "CDialog.h"
#include "CDrumNoteCtrl.h"
#include "CFontLoader.h"
#include "CKeyNoteCtrl.h"
#include "CNoteItem.h"
#include "RecordingNoteCanvas.h"
#include "TestPaths.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <algorithm>

namespace {

using Kind = RecordingNoteCanvas::Kind;
using Mark = RecordingNoteCanvas::Mark;

// A client 192 pixels high gives a notation font of a 244-pixel cell: the staff is 96 pixels
// high, a staff space 24; a staff drawn at y has its bottom line at y + 136, its top at y + 40.
constexpr RECT kOneStaff{0, 0, 300, 192};
constexpr int kBottomLine = 136;
constexpr int kTopLine = 40;
constexpr int kSpace = 24;

int Baseline(const Mark& m) { return m.y + 136; }

TEST(NoteItem, StaffStepsOfNotes)
{
    struct Case {
        int note;
        int pos;
    } cases[] = {
        {64, 0},    // E4, the treble staff's bottom line
        {60, -2},   // middle C
        {61, -2},   // C sharp shares C's step
        {62, -1},
        {77, 8},    // F5, the top line
        {71, 4},    // B4, the middle line
        {50, -8},   // D3, the bass staff's middle line
        {43, -12},  // G2, its bottom line
        {0, -37},
        {127, 37},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNoteItem::StaffPosition(c.note), c.pos) << c.note;
}

TEST(NoteItem, GlyphsByValueStemAndHead)
{
    struct Case {
        int length;
        bool down, displaced, chordMember;
        int glyph;
    } cases[] = {
        {1920, false, false, false, 0x41}, {960, true, false, false, 0x52},  {480, false, true, false, 0x63},
        {240, true, true, false, 0x74},    {360, false, false, false, 0x44}, {30, false, false, false, 0x47},
        {240, false, false, true, 0x43},   // a chord member leaves the flags to another note
        {90, true, false, true, 0x53},
        {1920, false, false, true, 0x41},  // nothing to leave out
        {30, false, false, true, 0x47},    // the sixty-fourth is drawn without a beam count
        {2000, false, false, false, 0},    // longer than any note value
    };
    for (const Case& c : cases) {
        CNoteItem note(100, 60, c.length);
        note.SetStemDown(c.down);
        note.SetHeadDisplaced(c.displaced);
        note.SetStem(c.chordMember, 0);
        EXPECT_EQ(note.GetGlyph(), c.glyph) << c.length << (c.down ? " down" : " up");
    }
}

struct SBuiltNote {
    int note;
    bool displaced;
    bool flat;
    bool ownFlags;
    bool operator==(const SBuiltNote&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SBuiltNote& n)
{
    return os << "{" << n.note << (n.displaced ? " displaced" : "") << (n.flat ? " flat" : "") << (n.ownFlags ? " flags" : "") << "}";
}

std::vector<SBuiltNote> Built(const CChordNoteCtrl& chord)
{
    std::vector<SBuiltNote> notes;
    for (const auto& item : chord.GetItems())
        notes.push_back({item->GetNote(), item->IsHeadDisplaced(), item->GetFlatChoice() == CNoteItem::kFlatChoice,
                         !item->IsChordMember()});
    return notes;
}

TEST(ChordNoteCtrl, ChordsAreBuiltWithTheirStemsSecondsAndSpelling)
{
    struct Case {
        int root, type;
        bool stemsDown;
        std::vector<SBuiltNote> notes;
    } cases[] = {
        // C major: stems up, the top note draws the flags.
        {0, 0, false, {{60, false, false, false}, {64, false, false, false}, {67, false, false, true}}},
        // C, D, E, G: the D sits beside the stem, a second above the C.
        {0, 3, false, {{60, false, false, false}, {62, true, false, false}, {64, false, false, false}, {67, false, false, true}}},
        // C, D, E flat, G: the E flat is spelt on the E step; the D then makes the second.
        {0, 8, false, {{60, false, false, false}, {62, true, false, false}, {63, false, true, false}, {67, false, false, true}}},
        // E, F sharp, G, B: the F sharp is spelt as G flat, beside the G on the same step.
        {4, 8, false, {{64, false, false, false}, {66, false, true, false}, {67, false, false, false}, {71, false, false, true}}},
        // High notes point their stems down; the lowest then draws the flags.
        {12, 0, true, {{72, false, false, true}, {76, false, false, false}, {79, false, false, false}}},
        // E, A, B weigh exactly nothing: stems up.
        {4, 11, false, {{64, false, false, false}, {69, false, false, false}, {71, true, false, true}}},
    };
    for (const Case& c : cases) {
        CChordNoteCtrl chord;
        ASSERT_TRUE(chord.SetChord(c.root, c.type));
        chord.RebuildNotes(c.root, c.type);
        EXPECT_EQ(Built(chord), c.notes) << c.root << "/" << c.type;
        for (const auto& item : chord.GetItems())
            EXPECT_EQ(item->IsStemDown(), c.stemsDown) << c.root << "/" << c.type;
        EXPECT_EQ(chord.GetLowestNote(), c.notes.front().note);
        std::vector<int> numbers;
        chord.GetChordNotes(numbers);
        EXPECT_EQ(int(numbers.size()), int(c.notes.size()));
    }
}

TEST(ChordNoteCtrl, InversionsStayInsideTheKeyboard)
{
    CChordNoteCtrl chord;
    std::vector<int> notes;
    chord.GetChordNotes(notes);
    EXPECT_EQ(notes, (std::vector<int>{60, 64, 67})) << "a new control shows C major";

    ASSERT_TRUE(chord.InvertChord(0, 0, +1));
    chord.RebuildNotes(0, 0);
    chord.GetChordNotes(notes);
    EXPECT_EQ(notes, (std::vector<int>{64, 67, 72}));
    EXPECT_EQ(chord.GetInversionCount(), 1);
    ASSERT_TRUE(chord.InvertChord(0, 0, -1));
    ASSERT_TRUE(chord.InvertChord(0, 0, -1));
    chord.RebuildNotes(0, 0);
    chord.GetChordNotes(notes);
    EXPECT_EQ(notes, (std::vector<int>{55, 60, 64}));
    EXPECT_EQ(chord.GetInversionCount(), -1);

    // G major on 115: one inversion up reaches 127, the next would pass it.
    chord.SetChord(55, 0);
    EXPECT_EQ(chord.GetInversionCount(), 0);
    ASSERT_TRUE(chord.InvertChord(55, 0, +1));
    const ChordTones before = chord.GetTones();
    EXPECT_FALSE(chord.InvertChord(55, 0, +1));
    EXPECT_EQ(chord.GetTones(), before);
    EXPECT_EQ(chord.GetInversionCount(), 1);
    chord.SetChord(-60, 0);
    EXPECT_FALSE(chord.InvertChord(-60, 0, -1)) << "below note 0";
    EXPECT_EQ(chord.GetTones(), ChordToneTable(0));
}

TEST(KeyNoteCtrl, OneStaffWithItsClefAndKeySignature)
{
    CKeyNoteCtrl preview;
    preview.SetKeySignature(2);
    RecordingNoteCanvas canvas;
    preview.Render(canvas, kOneStaff);
    EXPECT_EQ(canvas.m_fontsSelected, (std::vector<int>{244}));
    EXPECT_TRUE(canvas.Balanced());
    const std::vector<Mark> staff = canvas.Glyphs(0x40);
    ASSERT_EQ(staff.size(), 4u);  // staff glyphs 96 wide across 300 pixels
    for (std::size_t i = 0; i < staff.size(); ++i)
        EXPECT_EQ(staff[i], (Mark{Kind::Text, int(i) * 96, 0, 0x40}));
    EXPECT_EQ(canvas.Glyphs(0x26), (std::vector<Mark>{{Kind::Text, 0, 0, 0x26}}));
    const std::vector<Mark> sharps = canvas.Glyphs(0x23);
    ASSERT_EQ(sharps.size(), 2u);
    EXPECT_EQ(sharps[0].x, 96);
    // A sharp's centre is 22 of 244 above its baseline: F sharp on the top line, C sharp in the
    // third space.
    EXPECT_EQ(Baseline(sharps[0]) - 22, kTopLine);
    EXPECT_EQ(Baseline(sharps[1]) - 22, kTopLine + 3 * kSpace / 2);
    for (const Mark& m : canvas.m_marks)
        EXPECT_NE(m.kind, Kind::Cached) << "the preview's own font, never the score's glyph cache";
}

TEST(KeyNoteCtrl, GrandStaffOfTrebleOverBass)
{
    CKeyNoteCtrl preview;
    preview.SetGrandStaff(TRUE);
    preview.SetKeySignature(-3);
    preview.SetClef(10);  // a grand staff stays treble over bass
    RecordingNoteCanvas canvas;
    preview.Render(canvas, RECT{0, 0, 300, 288});
    EXPECT_EQ(canvas.m_fontsSelected, (std::vector<int>{244})) << "two thirds of the height make the font";
    const std::vector<Mark> staff = canvas.Glyphs(0x40);
    ASSERT_EQ(staff.size(), 8u);
    const int lowerTop = staff[4].y;
    // The bass staff's top line lies two staff spaces (and a little) under the treble's bottom line.
    EXPECT_EQ(lowerTop + kTopLine - kBottomLine, 2 * kSpace + 4);
    EXPECT_EQ(canvas.Glyphs(0x26), (std::vector<Mark>{{Kind::Text, 0, 0, 0x26}}));
    EXPECT_EQ(canvas.Glyphs(0x27), (std::vector<Mark>{{Kind::Text, 0, lowerTop, 0x27}}));
    EXPECT_TRUE(canvas.Glyphs(0x25).empty());
    const std::vector<Mark> flats = canvas.Glyphs(0x22);
    ASSERT_EQ(flats.size(), 6u);
    // A flat's centre is 18 of 244 above its baseline: B flat on the treble's middle line and on
    // the bass staff's second line.
    EXPECT_EQ(Baseline(flats[0]) - 18, kTopLine + 2 * kSpace);
    EXPECT_EQ(Baseline(flats[3]) - 18, lowerTop + kBottomLine - kSpace);
}

TEST(KeyNoteCtrl, OneStaffTakesTheClefAsked)
{
    struct Case {
        int clef;
        int glyph;
        int y;
    } cases[] = {{0, 0x26, 0}, {3, 0x27, 0}, {10, 0x25, 0}, {9, 0x25, 48}, {12, 0x25, -24}};
    for (const Case& c : cases) {
        CKeyNoteCtrl preview;
        preview.SetClef(c.clef);
        RecordingNoteCanvas canvas;
        preview.Render(canvas, kOneStaff);
        EXPECT_EQ(canvas.Glyphs(c.glyph), (std::vector<Mark>{{Kind::Text, 0, c.y, c.glyph}})) << c.clef;
    }
}

TEST(ChordNoteCtrl, AChordWithASecondIsDrawnBesideItsStem)
{
    CChordNoteCtrl chord;
    chord.SetChord(0, 3);
    chord.RebuildNotes(0, 3);
    RecordingNoteCanvas canvas;
    chord.Render(canvas, kOneStaff);
    std::vector<Mark> heads;
    for (const Mark& m : canvas.m_marks)
        if (m.kind == Kind::Text && m.code >= 0x41 && m.code <= 0x77)
            heads.push_back(m);
    ASSERT_EQ(heads.size(), 4u);
    const int anchor = 300 / 2 + 5;
    std::vector<int> codes;
    for (const Mark& h : heads) {
        codes.push_back(h.code);
        EXPECT_EQ(h.x, anchor) << "stems up: every head starts at the anchor";
    }
    EXPECT_EQ(codes, (std::vector<int>{0x41, 0x61, 0x41, 0x41})) << "C, D beside the stem, E, G";
    // Each staff step is half a space and a pixel; E4 sits on the bottom line.
    EXPECT_EQ(heads[0].y - heads[1].y, kSpace / 2 + 1);
    EXPECT_EQ(heads[1].y - heads[2].y, kSpace / 2 + 1);
    EXPECT_EQ(heads[2].y - heads[3].y, 2 * (kSpace / 2 + 1));  // G4 on the second line
    EXPECT_NEAR(Baseline(heads[2]), kBottomLine, 1);
    // Middle C alone gets a ledger line, at its own height, a head on each side of its middle.
    const int head = 72 * 30 / 72;
    EXPECT_EQ(canvas.Lines(), (std::vector<Mark>{{Kind::Line, anchor - head / 2, Baseline(heads[0]), int(RGB(0, 0, 0)),
                                                  anchor - head / 2 + 2 * head, Baseline(heads[0])}}));
    EXPECT_TRUE(canvas.Glyphs(0x22).empty());
    EXPECT_TRUE(canvas.Glyphs(0x23).empty());
}

TEST(ChordNoteCtrl, OnlyTheFlagNoteOfAnEighthChordDrawsItsFlag)
{
    CChordNoteCtrl chord;
    chord.SetNoteLength(240);
    RecordingNoteCanvas canvas;
    chord.Render(canvas, kOneStaff);
    std::vector<int> codes;
    for (const Mark& m : canvas.m_marks)
        if (m.kind == Kind::Text && m.code >= 0x41 && m.code <= 0x47)
            codes.push_back(m.code);
    EXPECT_EQ(codes, (std::vector<int>{0x43, 0x43, 0x44}));
}

TEST(ChordNoteCtrl, SpeltFlatsAndSharpsTakeTheirAccidentals)
{
    CChordNoteCtrl chord;
    chord.SetChord(4, 8);  // E, F sharp spelt G flat, G, B
    chord.RebuildNotes(4, 8);
    RecordingNoteCanvas canvas;
    chord.Render(canvas, kOneStaff);
    const std::vector<Mark> flats = canvas.Glyphs(0x22);
    ASSERT_EQ(flats.size(), 1u);
    std::vector<Mark> heads;
    for (const Mark& m : canvas.m_marks)
        if (m.kind == Kind::Text && m.code >= 0x41 && m.code <= 0x77)
            heads.push_back(m);
    ASSERT_EQ(heads.size(), 4u);
    EXPECT_EQ(heads[1].y, heads[2].y) << "G flat on the G step";
    EXPECT_LT(flats[0].x + 48 * 244 / 244, heads[1].x + 1) << "the flat stands left of its head";
    EXPECT_TRUE(canvas.Glyphs(0x23).empty());
}

TEST(DrumNoteCtrl, AHeadBetweenTheGuideLinesByPosition)
{
    CDrumNoteCtrl drum;
    RecordingNoteCanvas canvas;
    drum.SetDrumPosition(4);
    drum.Render(canvas, kOneStaff);
    // The staff moves down by an eighth of the height less two; the notes take a font for the
    // moved staff less two pixels.
    EXPECT_EQ(canvas.m_fontsSelected, (std::vector<int>{244, CKeyNoteCtrl::StaffFontHeight(190)}));
    const int staffTop = 192 / 8 - 2;
    EXPECT_EQ(canvas.Glyphs(0x40).front().y, staffTop);
    const std::vector<Mark> lines = canvas.Lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const Mark& line : lines) {
        EXPECT_EQ(line.code, int(RGB(255, 0, 255)));
        EXPECT_EQ(std::make_pair(line.x, line.x2), std::make_pair(0, 300)) << "across the whole preview";
        EXPECT_EQ(line.y, line.y2);
    }
    EXPECT_LT(lines[0].y, staffTop + kTopLine) << "above the staff";
    EXPECT_GT(lines[1].y, staffTop + kBottomLine) << "below it";
    const std::vector<Mark> head = canvas.Glyphs(0xAA);
    ASSERT_EQ(head.size(), 1u);
    const int noteAscent = CKeyNoteCtrl::StaffFontHeight(190) * 136 / 244;
    EXPECT_NEAR(head[0].y + noteAscent, staffTop + kBottomLine - 2 * kSpace, 1) << "position 4: the middle line";

    struct Case {
        int pos;
        int glyph;
    } cases[] = {{-3, 0xAA}, {-1, 0xA1}, {0, 0xAA}, {7, 0xAA}, {8, 0xA1}, {9, 0xE1}, {10, 0xA1}, {11, 0xA1}};
    int above = INT32_MAX;
    for (const Case& c : cases) {
        RecordingNoteCanvas at;
        drum.SetDrumPosition(c.pos);
        drum.Render(at, kOneStaff);
        const std::vector<Mark> glyph = at.Glyphs(c.glyph);
        ASSERT_EQ(glyph.size(), 1u) << c.pos;
        EXPECT_EQ(glyph[0].x, head[0].x) << c.pos;
        EXPECT_LT(glyph[0].y, above) << "a higher position draws higher: " << c.pos;
        above = glyph[0].y;
    }
    RecordingNoteCanvas none;
    drum.SetDrumPosition(CDrumNoteCtrl::kNoNote);
    drum.Render(none, kOneStaff);
    EXPECT_TRUE(none.Lines().empty());
    EXPECT_TRUE(none.Glyphs(0xAA).empty());
    EXPECT_EQ(none.Glyphs(0x40).size(), 4u) << "the staff alone";
}

// The preview attached to a blank window of a dialog, as the dialogs do, painting in the
// installed notation font.
class NotePreviewPaint : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kiv::test::UiApp();
        ASSERT_TRUE(CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str()));
    }
    static void TearDownTestSuite() { CFontLoader::DeleteInstance(); }
};

TEST_F(NotePreviewPaint, APreviewPaintsItsStavesInk)
{
    constexpr UINT IDD_PREVIEW = 360, IDC_PREVIEW = 1501;
    CDialog::RegisterTemplate(IDD_PREVIEW, [](CDialog& d) { d.AddCustom(std::make_unique<CWnd>(), IDC_PREVIEW, 150, 150); });
    CDialog dialog(IDD_PREVIEW);
    ASSERT_TRUE(dialog.Create(IDD_PREVIEW));
    CChordNoteCtrl preview;
    ASSERT_TRUE(preview.SubclassDlgItem(IDC_PREVIEW, &dialog));
    dialog.ShowWindow(SW_SHOW);
    preview.SetGrandStaff(TRUE);
    preview.SetKeySignature(3);
    preview.RebuildNotes(0, 0);
    QCoreApplication::processEvents();
    QImage* image = preview.GetClientImage();
    ASSERT_NE(image, nullptr);
    CRect client;
    preview.GetClientRect(&client);
    const double ratio = image->devicePixelRatio();
    auto darkRows = [&](int top, int bottom) {
        int rows = 0;
        for (int y = top; y < bottom; ++y) {
            int dark = 0;
            for (int x = 0; x < client.Width(); ++x)
                dark += qGray(image->pixel(int(x * ratio), int(y * ratio))) < 96 ? 1 : 0;
            rows += dark > client.Width() / 2 ? 1 : 0;  // a staff line across the preview
        }
        return rows;
    };
    EXPECT_EQ(qGray(image->pixel(image->width() - 1, image->height() - 1)), 255) << "white background";
    EXPECT_GE(darkRows(0, client.Height() * 2 / 3), 5) << "the treble staff's five lines";
    EXPECT_GE(darkRows(client.Height() / 2, client.Height()), 5) << "the bass staff's five lines";
    dialog.DestroyWindow();
}

}  // namespace
