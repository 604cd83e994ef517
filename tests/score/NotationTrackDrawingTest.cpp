// What a notation row draws, recorded after the drawing offset: staff lines, bar lines with the
// double bars before a change of signature and the final bar, the header of different staves, the
// tone labels; and its tool tips and cursors over the header, the tone band and the signature
// areas.
#include "CInstrument.h"
#include "CModalRunner.h"
#include "CStringTable.h"
#include "CToneTrack.h"
#include "EEditTool.h"
#include "KivResourceIds.h"
#include "NotationRowFixture.h"
#include "ToneFiles.h"
#include "ToneTestUtil.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace kiv::test {
namespace {

using Kind = RecordingScoreCanvas::Kind;
using Mark = RecordingScoreCanvas::Mark;

class NotationDrawing : public NotationRowFixture {
protected:
    // The glyphs drawn, relative to the first staff's top line.
    std::vector<Mark> GlyphsFromStaff(const RecordingScoreCanvas& canvas, int staff = 0)
    {
        std::vector<Mark> found;
        for (Mark m : canvas.marks)
            if (m.kind == Kind::Glyph || m.kind == Kind::Char) {
                m.y -= StaffY(staff);
                found.push_back(m);
            }
        return found;
    }
    // The vertical lines across the staff, with their x.
    std::vector<int> BarLines(const RecordingScoreCanvas& canvas, int dy = 0)
    {
        std::vector<int> xs;
        for (const Mark& m : canvas.Of(Kind::Line))
            if (m.x == m.x2 && m.y == m_row->GetStaffTopY() + dy && m.y2 == m_row->GetStaffBottomY() + 1 + dy)
                xs.push_back(m.x);
        return xs;
    }
};

TEST_F(NotationDrawing, StaffLinesCrossTheClientAtTheDrawingOffset)
{
    const RecordingScoreCanvas canvas = Draw({0, CKivView::BarStartTick(4) - 1}, CPoint(-300, -7));
    std::vector<Mark> lines;
    for (const Mark& m : canvas.Of(Kind::Line))
        if (m.y == m.y2)
            lines.push_back(m);
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[size_t(i)].x, 0) << i;
        EXPECT_EQ(lines[size_t(i)].x2, 1400) << i;
        EXPECT_EQ(lines[size_t(i)].y, StaffY() + 12 * i - 7) << i;
    }
}

// Bars 1 to 12 of a song ending in bar 10, 3/4 from bar 5 and two sharps from bar 8: a line at
// each bar's last tick (none for bar 13, after the range), a second one a double bar's gap (two
// "|") after bars 4 and 7, and the final bar (a thick bar ending at the last bar line, a thin line
// before it) in bar 10.
TEST_F(NotationDrawing, BarLinesDoubleBarsAndTheFinalBar)
{
    InsertSignature(CKivView::BarStartTick(4), 3, 4);
    g_keySigMap.SetKeySig(CKivView::BarStartTick(7), 2, false);
    Relayout();
    MakeRow();
    AddNote(CKivView::BarStartTick(9), 480);
    const int songEnd = Song().GetSongEnd();
    ASSERT_EQ(CKivView::BarOfTick(songEnd - 1), 9);

    const RecordingScoreCanvas canvas = Draw({0, CKivView::BarStartTick(12) - 1});
    std::vector<int> expected;
    for (int bar = 0; bar <= 11; ++bar) {
        const int x = RowX(CKivView::BarStartTick(bar + 1) - 1);
        expected.push_back(x);
        if (bar == 3 || bar == 6)
            expected.push_back(x + 8);
    }
    const int finalX = RowX(CKivView::BarStartTick(10) - 1);
    expected.push_back(finalX - 22);  // the final bar's thin line
    EXPECT_EQ(BarLines(canvas), expected);
    const std::vector<Mark> fills = canvas.Of(Kind::Fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], (Mark{Kind::Fill, finalX - 11, m_row->GetStaffTopY(), finalX + 1, m_row->GetStaffBottomY() + 1, 0}));

    // The new signatures stand in their bars' signature areas: two sharps at bar 8, 3/4 at bar 5.
    EXPECT_EQ(canvas.Glyphs(0x23).size(), 2u);
    const std::vector<Mark> three = canvas.Glyphs('3');
    ASSERT_EQ(three.size(), 1u);
    EXPECT_GT(three[0].x, RowX(CKivView::BarStartTick(4) - 1));
    EXPECT_LT(three[0].x, RowX(CKivView::BarStartTick(4)));

    // The song's last tick out of the range: no final bar.
    const RecordingScoreCanvas before = Draw({0, CKivView::BarStartTick(5) - 1});
    EXPECT_TRUE(before.Of(Kind::Fill).empty());
    const std::vector<int> beforeLines = BarLines(before);
    EXPECT_EQ(std::count(beforeLines.begin(), beforeLines.end(), finalX - 22), 0);
}

TEST_F(NotationDrawing, ADoubleBarComesOnlyBeforeARealChange)
{
    // The same signature again is no change.
    InsertSignature(CKivView::BarStartTick(2), 4, 4);
    InsertSignature(CKivView::BarStartTick(6), 2, 4);
    Relayout();
    MakeRow();
    AddNote(CKivView::BarStartTick(8), 480);
    const std::vector<int> lines = BarLines(Draw({0, CKivView::BarStartTick(8) - 1}));
    for (int bar = 0; bar <= 8; ++bar) {
        const int x = RowX(CKivView::BarStartTick(bar + 1) - 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), x + 8), bar == 5 ? 1 : 0) << "after bar " << bar + 1;
    }
}

// The headers, each glyph (code, x, y from the staff's top line) in drawing order.
TEST_F(NotationDrawing, TheHeaderOfATrebleStaffInEFlatMajor)
{
    g_keySigMap.SetKeySig(0, -3, false);
    const RecordingScoreCanvas canvas = DrawHeader();
    const std::vector<Mark> expected = {
        {Kind::Glyph, 0, -20, 0, 0, 0x26},  // the treble clef, its baseline on the bottom line
        {Kind::Glyph, 30, -36, 0, 0, 0x22}, // B flat, E flat, A flat, each half a flat apart
        {Kind::Glyph, 35, -54, 0, 0, 0x22},
        {Kind::Glyph, 40, -30, 0, 0, 0x22},
        {Kind::Glyph, 62, -44, 0, 0, '4'},  // 4 over 4 centred in its box a gap after the key
        {Kind::Glyph, 62, -20, 0, 0, '4'},
    };
    EXPECT_EQ(GlyphsFromStaff(canvas), expected);
    // The staff lines span the header strip; the caption and the tone track's name above.
    std::vector<Mark> lines;
    for (const Mark& m : canvas.Of(Kind::Line))
        lines.push_back(m);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], (Mark{Kind::Line, 0, StaffY(), 108, StaffY(), 0}));
    const std::vector<Mark> texts = canvas.Of(Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    CString caption;
    m_view.FormatTrackLabel(caption, m_track);
    EXPECT_EQ(texts[0], (Mark{Kind::Text, 2, CNotationView::kRulerHeight, 0, 0, 0, caption}));
    EXPECT_EQ(texts[1], (Mark{Kind::Text, 2, CNotationView::kRulerHeight + 14, 0, 0, 0, Song().GetToneTrack()->GetName()}));
}

// A track with a key of its own (a part of a file in another key than the song's) shows it in its
// header and spells its notes in it up to the song's first key change, which it then follows: in
// a double bar and a signature where the key changes for this staff, in neither where the song's
// change only confirms its key.
TEST_F(NotationDrawing, AStaffInAKeyOfItsOwnKeepsItUpToTheSongsFirstChange)
{
    constexpr int kSharp = 0x23;
    m_track->ModifyScale(0).SetAccidentals(3);
    m_track->ModifyScale(0).SetOwnKey(true);
    struct SCase {
        int songKeyFromBar5;
        size_t sharpsAtBar5;
        bool doubleBar;
    };
    for (const SCase& c : {SCase{2, 2, true}, SCase{3, 0, false}}) {
        SCOPED_TRACE(c.songKeyFromBar5);
        g_keySigMap.Reset();
        g_keySigMap.SetKeySig(CKivView::BarStartTick(4), c.songKeyFromBar5, false);
        Relayout();
        MakeRow();
        AddNote(CKivView::BarStartTick(6), 480);
        EXPECT_EQ(DrawHeader().Glyphs(kSharp).size(), 3u);
        const RecordingScoreCanvas bars = Draw({CKivView::BarStartTick(1), CKivView::BarStartTick(6) - 1});
        EXPECT_EQ(bars.Glyphs(kSharp).size(), c.sharpsAtBar5);
        const std::vector<int> lines = BarLines(bars);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), RowX(CKivView::BarStartTick(4) - 1) + 8), c.doubleBar ? 1 : 0);
        bool changed = false;
        EXPECT_EQ(m_row->ApplyKeySignature(67, 0, &changed), 68);  // G sharp in A major
        EXPECT_EQ(m_row->ApplyKeySignature(67, CKivView::BarStartTick(4), &changed), c.songKeyFromBar5 == 3 ? 68 : 67);
    }
    // Without the mark the staff follows the song, whatever its stored count.
    g_keySigMap.Reset();
    m_track->ModifyScale(0).SetOwnKey(false);
    MakeRow();
    EXPECT_TRUE(DrawHeader().Glyphs(kSharp).empty());
}

TEST_F(NotationDrawing, TheHeaderOfABassStaffInCMajor)
{
    m_track->ModifyClef(0).SetCode(3);
    m_row->Recalc(m_canvas);
    const std::vector<Mark> expected = {
        {Kind::Glyph, 0, -20, 0, 0, 0x27},
        {Kind::Glyph, 58, -44, 0, 0, '4'},  // a key without accidentals leaves 16 pixels, then a gap
        {Kind::Glyph, 58, -20, 0, 0, '4'},
    };
    EXPECT_EQ(GlyphsFromStaff(DrawHeader()), expected);
}

TEST_F(NotationDrawing, TheHeaderOfAGrandStaffShowsItsOctaveSignUnderTheLowerStaff)
{
    m_track->SetStaffMode(1);
    m_track->ModifyClef(1).SetCode(3);
    m_track->SetStaffOption(1);
    m_row->Recalc(m_canvas);
    const RecordingScoreCanvas canvas = DrawHeader();
    EXPECT_EQ(canvas.Glyphs(0x26), (std::vector<Mark>{{Kind::Glyph, 0, StaffY(0) - 20, 0, 0, 0x26}}));
    EXPECT_EQ(canvas.Glyphs(0x27), (std::vector<Mark>{{Kind::Glyph, 0, StaffY(1) - 20, 0, 0, 0x27}}));
    EXPECT_EQ(canvas.Glyphs('4').size(), 4u);
    std::vector<Mark> octave;
    for (const Mark& m : canvas.Of(Kind::Text))
        if (m.text == "8vb" || m.text == "8va")
            octave.push_back(m);
    // Right-aligned where the room the first bar keeps before its first tick begins (20 pixels
    // short of the header's edge), two pixels under the lower staff.
    EXPECT_EQ(octave, (std::vector<Mark>{{Kind::Text, 108 - 20 - 18, StaffY(1) + 48 + 2, 0, 0, 0, "8vb"}}));

    // One staff with "8va": above it, its bottom on the top line.
    m_track->SetStaffMode(0);
    m_track->SetStaffOption(-1);
    m_row->Recalc(m_canvas);
    octave.clear();
    for (const Mark& m : DrawHeader().Of(Kind::Text))
        if (m.text == "8vb" || m.text == "8va")
            octave.push_back(m);
    EXPECT_EQ(octave, (std::vector<Mark>{{Kind::Text, 108 - 20 - 18, StaffY(0) - 12, 0, 0, 0, "8va"}}));
}

// Clef, key signature and time signature stand side by side in the header whatever the key: the
// time signature's box starts a gap after the last sign, and the header asks for the room up to
// its end and the room the bar's first symbols reach back into. The key signature's double-click
// target is where its signs stand, or without signs a strip beside the clef at least a sign wide.
TEST_F(NotationDrawing, TheHeaderKeepsClefKeyAndTimeSignatureApart)
{
    struct Case {
        const char* name;
        int key, numerator, denominator;
    } cases[] = {
        {"C major", 0, 4, 4},
        {"D major", 2, 4, 4},
        {"E major in 8/4", 4, 8, 4},
        {"C sharp major in 12/8", 7, 12, 8},
        {"C flat major in 6/8", -7, 6, 8},
    };
    const int digit = 14, sharp = 12;
    for (const Case& c : cases) {
        g_keySigMap.SetKeySig(0, c.key, false);
        InsertSignature(0, c.numerator, c.denominator);
        Relayout();
        MakeRow();
        const RecordingScoreCanvas canvas = DrawHeader();
        int clefRight = 0, signLeft = INT_MAX, signRight = 0, timeLeft = INT_MAX, timeRight = 0;
        for (const Mark& m : canvas.marks) {
            if (m.kind != Kind::Glyph && m.kind != Kind::Char)
                continue;
            const int advance = m_canvas.advances.count(m.code) ? m_canvas.advances.at(m.code) : 10;
            if (m.code == 0x26) {
                clefRight = m.x + advance;
            } else if (m.code == 0x22 || m.code == 0x23) {
                signLeft = std::min(signLeft, m.x);
                signRight = std::max(signRight, m.x + advance);
            } else if (m.code >= '0' && m.code <= '9') {
                timeLeft = std::min(timeLeft, m.x);
                timeRight = std::max(timeRight, m.x + advance);
            }
        }
        ASSERT_GT(clefRight, 0) << c.name;
        // The digits stand in a box two digits wide: a number of two digits fills it, one of a
        // single digit stands half a digit in.
        const bool twoDigits = c.numerator >= 10 || c.denominator >= 10;
        const int box = timeLeft - (twoDigits ? 0 : digit / 2);
        EXPECT_LE(timeRight, box + 2 * digit) << c.name << ": the digits in their box";
        if (c.key != 0) {
            EXPECT_LE(signRight + m_row->GetHeaderGap(), box) << c.name << ": the time signature over the key";
        } else {
            EXPECT_GE(box - clefRight, sharp) << c.name << ": the strip for the key";
        }
        EXPECT_GE(m_row->GetHeaderNeed(m_canvas), box + 2 * digit + m_view.GetBarLeadRoom()) << c.name;
        // The targets, in the header's coordinates.
        m_row->SetUserValue(2);
        const int y = StaffY() + 24;
        const int keyLeft = c.key ? signLeft : clefRight;
        const int keyRight = c.key ? signRight : box - m_row->GetHeaderGap();
        for (int x : {keyLeft + 1, (keyLeft + keyRight) / 2, keyRight - 2}) {
            EXPECT_TRUE(m_row->HitTestKeySignature(m_canvas, CPoint(x, y), nullptr, nullptr)) << c.name << " at " << x;
            EXPECT_FALSE(m_row->HitTestTimeSignature(m_canvas, CPoint(x, y), nullptr, nullptr)) << c.name << " at " << x;
        }
        EXPECT_FALSE(m_row->HitTestKeySignature(m_canvas, CPoint(clefRight - 4, y), nullptr, nullptr)) << c.name << ": the clef";
        EXPECT_TRUE(m_row->HitTestTimeSignature(m_canvas, CPoint(box + digit, y), nullptr, nullptr)) << c.name;
        m_row->SetUserValue(0);
    }
}

// A file may pile thousands of notes of one key on one tick: the pile draws what its one note
// draws, while a note of it that shows otherwise (selected) still shows.
TEST_F(NotationDrawing, APileOfNotesOfOneKeyAtOneTickDrawsAsItsOneNote)
{
    const auto notes = [](const RecordingScoreCanvas& canvas) {
        std::vector<Mark> drawn;
        for (const Mark& m : canvas.marks)
            if (m.kind == Kind::Glyph || (m.kind == Kind::Line && m.y == m.y2 && m.x2 - m.x < 40))
                drawn.push_back(m);
        return drawn;
    };
    const STickRange bar{0, CKivView::BarStartTick(1) - 1};
    AddNote(0, 1920);
    const std::vector<Mark> one = notes(Draw(bar));
    ASSERT_FALSE(one.empty());
    for (int i = 0; i < 99; ++i)
        AddNote(0, 1920);
    MakeRow();
    EXPECT_EQ(notes(Draw(bar)), one);

    auto* selected = static_cast<CMidiEvent*>(std::next(m_track->GetParts().begin()->second->GetEvents().begin(), 50)->second);
    selected->SetSelected(true);
    MakeRow();
    const std::vector<Mark> marked = notes(Draw(bar));
    const auto heads = std::count_if(marked.begin(), marked.end(), [&](const Mark& m) { return m.kind == Kind::Glyph; });
    EXPECT_EQ(heads, 3) << "the first note, the selected one and the one after it";
}

class ToneLabels : public NotationDrawing {
protected:
    void TearDown() override
    {
        g_portInstruments.erase(0);
        NotationDrawing::TearDown();
    }
    std::vector<Mark> Labels(const RecordingScoreCanvas& canvas)
    {
        std::vector<Mark> labels;
        for (const Mark& m : canvas.Of(Kind::Text))
            if (m.y < StaffY())
                labels.push_back(m);
        return labels;
    }
};

TEST_F(ToneLabels, AProgramChangeShowsItsToneAndBankAboveTheStaff)
{
    // A new song's track has its program change at the start.
    const CMidiEvent* first = nullptr;
    for (const auto& [start, part] : m_track->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetKind() == MEK_PROGRAM_CHANGE && !first)
                first = midi;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetTick(), 0);
    ASSERT_EQ(first->GetA(), 0);
    CMidiEvent* plain = AddTone(1920, 0, 0, 0);
    CMidiEvent* bank = AddTone(3840 + 100, 0, 1, 0);  // snapped to the nearest 240
    const STickRange range{0, CKivView::BarStartTick(4) - 1};
    const int bottom = StaffY() - m_view.GetScoreTopMargin();
    auto label = [&](const CMidiEvent* event, int tick, const char* text) {
        return Mark{Kind::Text, RowX(tick) + 2, bottom - 12, 0, 0, int(m_row->GetEventColor(event)), text};
    };
    EXPECT_EQ(Labels(Draw(range)),
              (std::vector<Mark>{label(first, 0, "(0:0)"), label(plain, 1920, "(0:0)"), label(bank, 3840, "(1:0)")}));

    using tonetest::Gbk;
    auto instrument = tonetest::LoadBytes("HORIZ_XSB,1\nKIVSX_TN\nTYPE,T\nPAGE,0,Main\nTONE\n" + Gbk("钢琴") + "\n" +
                                          std::string(127, '\n') + "PAGE,1,Var\nTONE\n" + Gbk("亮钢琴") + "\n" +
                                          std::string(127, '\n'));
    g_portInstruments[0] = instrument.get();
    EXPECT_EQ(Labels(Draw(range)),
              (std::vector<Mark>{label(first, 0, "钢琴"), label(plain, 1920, "钢琴"), label(bank, 3840, "亮钢琴(1:0)")}));

    // Without tone names the labels go.
    m_row->SetShowToneNames(false);
    EXPECT_TRUE(Labels(Draw(range)).empty());
}

// Two tones an eighth apart, as a song that changes its program at its start holds them: both
// names stand whole in the band above the staff, neither drawn over the other.
TEST_F(ToneLabels, TonesLessThanABeatApartAreDrawnWhereEachCanBeRead)
{
    using tonetest::Gbk;
    auto instrument = tonetest::LoadBytes("HORIZ_XSB,1\nKIVSX_TN\nTYPE,T\nPAGE,0,Main\nTONE\n" + Gbk("原声大钢琴") + "\n" +
                                          Gbk("明亮的钢琴") + "\n" + std::string(126, '\n'));
    g_portInstruments[0] = instrument.get();
    AddTone(240, 1, 0, 0);
    const std::vector<Mark> labels = Labels(Draw({0, CKivView::BarStartTick(2) - 1}));
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "原声大钢琴");
    EXPECT_EQ(labels[1].text, "明亮的钢琴");
    const auto box = [](const Mark& m) {
        return CRect(m.x, m.y, m.x + m.text.GetLength() * RecordingScoreCanvas::kTextByte, m.y + RecordingScoreCanvas::kTextHeight);
    };
    CRect meet;
    EXPECT_FALSE(meet.IntersectRect(box(labels[0]), box(labels[1]))) << "drawn over each other";
    for (const Mark& m : labels)
        EXPECT_GE(m.y, m_row->GetOrigin().y) << "above the row";
}

// A press on a tone label finds its program change wherever the row was last drawn, or before
// it ever was: the labels stand where their ticks put them, not where a paint went.
TEST_F(ToneLabels, APressOnALabelFindsItsToneWhateverTheRowDrewLast)
{
    CMidiEvent* near = AddTone(CKivView::BarStartTick(1), 5, 0, 0);
    CMidiEvent* far = AddTone(CKivView::BarStartTick(40), 9, 0, 0);
    auto centre = [&](const CMidiEvent* tone) { return m_row->GetToneLabelRect(m_canvas, tone, m_row->GetToneLabelText(tone)).CenterPoint(); };
    struct Case {
        const char* drawn;
        std::function<void()> draw;
    } cases[] = {
        {"nothing yet", [] {}},
        {"bars 1 to 4", [&] { Draw({0, CKivView::BarStartTick(4) - 1}); }},
        {"bars 39 to 42", [&] { Draw({CKivView::BarStartTick(38), CKivView::BarStartTick(42) - 1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        c.draw();
        EXPECT_EQ(m_row->FindEventAt(m_canvas, centre(near)), near);
        EXPECT_EQ(m_row->FindEventAt(m_canvas, centre(far)), far);
        EXPECT_EQ(m_row->FindEventAt(m_canvas, centre(far) + CPoint(0, 40)), nullptr) << "under the label";
    }
}

// Tool tips and the cursors they leave for the arrow tool, over the header's clef, time and key
// signatures, over the tone band and over a bar's signature area.
TEST_F(NotationDrawing, ToolTipsAndCursorsOverTheHeaderTheToneBandAndSignatureAreas)
{
    g_keySigMap.SetKeySig(0, -3, false);
    InsertSignature(CKivView::BarStartTick(4), 3, 4);
    Relayout();
    MakeRow();
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    const int barX = RowX(CKivView::BarStartTick(4));
    int left = 0, right = 0;
    m_view.GetBarMargins(nullptr, 4, left, right);
    const int gap = m_row->GetHeaderGap();
    struct Case {
        const char* name;
        CPoint point;
        const char* text;  // empty: no tip
        UINT cursor;
    } cases[] = {
        {"clef", {5, StaffY() + 10}, "音谱设置", IDC_CLEF},
        {"time signature", {60, StaffY() + 10}, "节拍设置", IDC_TIME_SIGNATURE},
        {"key signature", {40, StaffY() + 30}, "曲调设置", IDC_KEY_SIGNATURE},
        {"tone band", {RowX(1920), CNotationView::kRulerHeight + 16}, "设置音色 002.01.000", IDC_SET_TONE},
        {"key side of bar 5", {barX - left + 1, StaffY() + 10}, "曲调设置", IDC_KEY_SIGNATURE},
        {"time side of bar 5", {barX - 2 * gap - 1, StaffY() + 10}, "节拍设置", IDC_TIME_SIGNATURE},
        {"signature area off the staff", {barX - left + 1, StaffY() - 5}, "", 0},
        {"a bar's middle", {RowX(1000), StaffY() + 10}, "", 0},
    };
    for (const Case& c : cases) {
        CString text;
        EXPECT_EQ(m_row->GetToolTipText(m_canvas, 0, c.point, text), *c.text != 0) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(m_row->GetHoverCursor(), c.cursor) << c.name;
        EXPECT_EQ(m_row->OnSetCursor(m_canvas, c.point), c.cursor != 0) << c.name;
    }
    // The row-height grip at the bottom line, for the arrow tool only.
    CString text;
    const CPoint grip(RowX(1000), StaffY() + 48);
    m_row->GetToolTipText(m_canvas, 0, grip, text);
    EXPECT_TRUE(m_row->OnSetCursor(m_canvas, grip));
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
    EXPECT_FALSE(m_row->OnSetCursor(m_canvas, grip));
}

}  // namespace
}  // namespace kiv::test
