// Symbols that must not stand on each other, in the score window with the notation font: a time
// signature and the first symbols of its bar (in the header and where the signature changes, on
// the screen, after a scroll and on paper), the rests of one voice of a drum staff and the notes
// of the other, a tone label and a high note or the pencil's floating note, an octave sign and a
// dynamic mark, and texts at one tick in a text lane. Each is checked as boxes that do not meet:
// on the screen the boxes of what the rows draw, on paper the inked columns of the printed page.
#include "CAbstractScoreItem.h"
#include "CAttribute.h"
#include "CDrumNotationTrack.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CNoteDragFeedback.h"
#include "CNotationView.h"
#include "COneNoteItem.h"
#include "CPrintDialog.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CScoreTrackSet.h"
#include "CScrollBar.h"
#include "CStaffInsertTracker.h"
#include "CStaveNotationTrack.h"
#include "CTextConductorTrack.h"
#include "CToneTrack.h"
#include "CPart.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "NotationFont.h"
#include "NotationGlyphs.h"
#include "PdfPages.h"
#include "ScoreRect.h"
#include "ScoreWindowFixture.h"
#include "TestPaths.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

using kiv::score::Meets;

std::string BoxText(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Passes everything on to the canvas it wraps and keeps the boxes of the digits drawn in the
// score font (a time signature's), where they are drawn in layout coordinates: each digit's
// advance across, half a staff high above its baseline (the numerator stands on the middle line,
// the denominator on the bottom line).
class CDigitBoxes : public CScoreCanvas {
public:
    CDigitBoxes(CScoreCanvas& target, int halfStaff) : m_target(target), m_nHalfStaff(halfStaff) {}
    std::vector<RECT> boxes;
    // The vertical lines drawn (bar lines), a pixel wide.
    std::vector<RECT> lines;
    // The texts drawn, each its extent from where it is drawn.
    std::vector<RECT> texts;
    // The curves drawn (ties), each the box of its points, a pixel wide.
    std::vector<RECT> curves;

    int GetFontHeight() const override { return m_target.GetFontHeight(); }
    int GetCharWidth(int code) const override { return m_target.GetCharWidth(code); }
    bool IsPrinting() const override { return m_target.IsPrinting(); }
    void DrawNoteGlyph(int x, int y, int code) override
    {
        Keep(x, y, code);
        m_target.DrawNoteGlyph(x, y, code);
    }
    void DrawCharAt(int x, int y, int code) override
    {
        Keep(x, y, code);
        m_target.DrawCharAt(x, y, code);
    }
    void PushFont(EFont font) override
    {
        m_fonts.push_back(font);
        m_target.PushFont(font);
    }
    void PopFont() override
    {
        m_fonts.pop_back();
        m_target.PopFont();
    }
    int GetFontAscent() const override { return m_target.GetFontAscent(); }
    SIZE GetTextExtent(const CString& text) const override { return m_target.GetTextExtent(text); }
    COLORREF SetGlyphColour(COLORREF colour) override { return m_target.SetGlyphColour(colour); }
    void DrawLine(POINT from, POINT to, COLORREF colour) override
    {
        if (from.x == to.x && from.y != to.y)
            lines.push_back(kiv::score::MakeRect(from.x, std::min(from.y, to.y), from.x + 1, std::max(from.y, to.y)));
        m_target.DrawLine(from, to, colour);
    }
    void DrawPolyline(const POINT* points, int count, COLORREF colour) override { m_target.DrawPolyline(points, count, colour); }
    void FillRect(const RECT& r, COLORREF colour) override { m_target.FillRect(r, colour); }
    void FillPolygon(const POINT* points, int count, COLORREF colour) override { m_target.FillPolygon(points, count, colour); }
    void DrawBezier(const POINT (&points)[4], COLORREF colour) override
    {
        RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int step = 0; step <= 32; ++step) {
            const double t = step / 32.0, u = 1 - t;
            const double weights[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
            double x = 0, y = 0;
            for (int i = 0; i < 4; ++i) {
                x += weights[i] * points[i].x;
                y += weights[i] * points[i].y;
            }
            box = {std::min<LONG>(box.left, LONG(std::floor(x))), std::min<LONG>(box.top, LONG(std::floor(y))),
                   std::max<LONG>(box.right, LONG(std::ceil(x)) + 1), std::max<LONG>(box.bottom, LONG(std::ceil(y)) + 1)};
        }
        curves.push_back(box);
        m_target.DrawBezier(points, colour);
    }
    void DrawText(int x, int y, const CString& text, COLORREF colour) override
    {
        const SIZE extent = GetTextExtent(text);
        texts.push_back(kiv::score::MakeRect(x, y, x + extent.cx, y + extent.cy));
        m_target.DrawText(x, y, text, colour);
    }
    void PushClip(const RECT& r) override { m_target.PushClip(r); }
    void PopClip() override { m_target.PopClip(); }
    bool IsVisible(const RECT& r) const override { return m_target.IsVisible(r); }
    POINT GetDrawOffset() const override { return m_target.GetDrawOffset(); }
    POINT SetDrawOffset(POINT offset) override { return m_target.SetDrawOffset(offset); }

private:
    void Keep(int x, int y, int code)
    {
        if (code < '0' || code > '9' || m_fonts.empty() || m_fonts.back() != EFont::Score)
            return;
        const int baseline = y + GetFontAscent();
        boxes.push_back(kiv::score::MakeRect(x, baseline - m_nHalfStaff, x + GetCharWidth(code), baseline));
    }

    CScoreCanvas& m_target;
    int m_nHalfStaff;
    std::vector<EFont> m_fonts;
};

// The score window with the notation font installed and measured, as the program starts it.
class ScoreCollision : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        m_font.emplace();
    }
    // The song in a new window, the tone names shown over the staves (as the tone lane, shown,
    // asks) and the track of MIDI channel 10 a drum track (as its track settings make it); the
    // conductor lanes named are ticked.
    void Open(const std::string& path, int width = kWidth, std::initializer_list<int> lanes = {})
    {
        CloseWindow();
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        if (CToneTrack* tone = Song().GetToneTrack())
            tone->SetSelected(true);
        for (int id : lanes)
            if (CTrack* lane = Song().FindTrack(id))
                lane->SetSelected(true);
        for (CTrack* track : Song().GetTrackList())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetId() >= 0 && midi->GetChannel() == 9)
                midi->SetKind(TK_DRUM);
        OpenWindow(width);
        Repaint();
    }
    // The tone labels the staff shows, in layout coordinates.
    std::vector<RECT> ToneLabels(CStaveNotationTrack* staff)
    {
        CClientDC client(m_score);
        std::unique_ptr<CDCScoreCanvas> canvas = m_score->MakeCanvas(&client);
        std::vector<RECT> labels;
        for (const auto& [start, part] : staff->GetMidiTrack()->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* tone = dynamic_cast<CMidiEvent*>(event); tone && tone->GetKind() == MEK_PROGRAM_CHANGE)
                    labels.push_back(staff->GetToneLabelRect(*canvas, tone, staff->GetToneLabelText(tone)));
        return labels;
    }
    std::vector<CStaveNotationTrack*> Staves()
    {
        std::vector<CStaveNotationTrack*> staves;
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetNotationRows())
            if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row); staff && staff->GetItemArray())
                staves.push_back(staff);
        return staves;
    }
    // The ink the symbols of the staff at the tick put on it (their heads, signs, dots, flags and
    // rests), in client coordinates.
    std::vector<RECT> SymbolInkAt(CStaveNotationTrack* staff, int tick)
    {
        CClientDC client(m_score);
        std::unique_ptr<CDCScoreCanvas> canvas = m_score->MakeCanvas(&client);
        CScoreFontScope font(*canvas, CScoreCanvas::EFont::Score);
        std::vector<RECT> boxes;
        const CPoint at = m_score->LayoutToClient(CPoint(staff->TickToRowX(nullptr, tick), staff->GetOrigin().y));
        for (CScoreItemArray* items : {staff->GetItemArray(), staff->GetSecondItems()}) {
            if (!items)
                continue;
            std::vector<SInkPiece> pieces;
            for (auto it = items->lower_bound(tick), end = items->upper_bound(tick); it != end; ++it)
                it->second->GetInkPieces(*canvas, pieces);
            for (const SInkPiece& piece : pieces)
                boxes.push_back(kiv::score::Offset(piece.box, at.x, at.y));
        }
        return boxes;
    }
    // The ink one symbol puts on its staff, in layout coordinates.
    std::vector<RECT> InkOf(CStaveNotationTrack* staff, const CAbstractScoreItem* item)
    {
        CClientDC client(m_score);
        std::unique_ptr<CDCScoreCanvas> canvas = m_score->MakeCanvas(&client);
        CScoreFontScope font(*canvas, CScoreCanvas::EFont::Score);
        std::vector<SInkPiece> pieces;
        item->GetInkPieces(*canvas, pieces);
        std::vector<RECT> boxes;
        for (const SInkPiece& piece : pieces)
            boxes.push_back(kiv::score::Offset(piece.box, staff->TickToRowX(nullptr, item->GetTick()), staff->GetOrigin().y));
        return boxes;
    }
    // The boxes of the digits the staff draws in its header, in client coordinates.
    std::vector<RECT> HeaderDigits(CStaveNotationTrack* staff)
    {
        CClientDC client(m_score);
        std::unique_ptr<CDCScoreCanvas> canvas = m_score->MakeCanvas(&client);
        CDigitBoxes digits(*canvas, staff->GetStaffLineHeight() / 2);
        staff->DrawAtLeft(digits);
        const int scrollY = m_score->GetScrollPosition().y;
        for (RECT& box : digits.boxes)
            box = kiv::score::Offset(box, 0, -scrollY);
        return digits.boxes;
    }
    // The boxes of the digits the staff draws where the signature changes in the bars shown, and
    // of its bar lines, in client coordinates.
    std::vector<RECT> BarDigits(CStaveNotationTrack* staff, std::vector<RECT>* barLines = nullptr)
    {
        CClientDC client(m_score);
        std::unique_ptr<CDCScoreCanvas> canvas = m_score->MakeCanvas(&client);
        CDigitBoxes digits(*canvas, staff->GetStaffLineHeight() / 2);
        staff->DrawBackground(digits);
        const CPoint scroll = m_score->GetScrollPosition();
        for (RECT& box : digits.boxes)
            box = kiv::score::Offset(box, -scroll.x, -scroll.y);
        if (barLines)
            for (const RECT& line : digits.lines)
                barLines->push_back(kiv::score::Offset(line, -scroll.x, -scroll.y));
        return digits.boxes;
    }
    // Expects none of the digits to meet a symbol's box.
    void ExpectApart(const std::vector<RECT>& digits, const std::vector<RECT>& symbols, const std::string& where)
    {
        ASSERT_FALSE(digits.empty()) << where << ": no signature drawn";
        ASSERT_FALSE(symbols.empty()) << where << ": no symbol";
        for (const RECT& digit : digits)
            for (const RECT& symbol : symbols)
                EXPECT_FALSE(Meets(digit, symbol)) << where << ": a digit at " << BoxText(digit) << ", a symbol at " << BoxText(symbol);
    }
};

std::string ScoreSong(const char* name) { return kiv::test::TestDataPath() + "/midi/score/" + name; }

// 12/8 from the first bar, 4/4 in the second, 12/8 again in the third: the melody starts each bar
// with a note, the second part with a rest. The signatures keep clear of the bar lines too, whose
// room a signature's digits in the zoom's font fill.
TEST_F(ScoreCollision, ATimeSignatureKeepsClearOfTheFirstSymbolsOfItsBar)
{
    Open(ScoreSong("signatures-before-notes.mid"), 1400);
    const std::vector<CStaveNotationTrack*> staves = Staves();
    ASSERT_GE(staves.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        CStaveNotationTrack* staff = staves[i];
        const std::string name = "staff " + std::to_string(i + 1);
        ExpectApart(HeaderDigits(staff), SymbolInkAt(staff, 0), name + ", the header's 12/8");
        // The signatures of bars 2 and 3, each after the double bar line before it and before its
        // bar's first tick.
        std::vector<RECT> barLines;
        std::vector<RECT> digits = BarDigits(staff, &barLines);
        ExpectApart(digits, barLines, name + ", the bar lines");
        for (int bar : {1, 2}) {
            const int x = m_score->LayoutToClient(CPoint(staff->TickToRowX(nullptr, CKivView::BarStartTick(bar)), 0)).x;
            std::vector<RECT> mine;
            for (const RECT& digit : digits)
                if (digit.left < x && digit.left > x - m_score->GetBarWidth(bar - 1) / 2)
                    mine.push_back(digit);
            ExpectApart(mine, SymbolInkAt(staff, CKivView::BarStartTick(bar)), name + ", bar " + std::to_string(bar + 1));
        }
    }
}

// Scrolled by bars until a bar whose first chord has a sharp starts the window: the header draws
// the bar's 4/4 at the window's left edge, and the chord's sharp reaches back towards it.
TEST_F(ScoreCollision, AfterAScrollTheHeadersSignatureKeepsClearOfTheFirstSharp)
{
    Open(ScoreSong("signatures-before-notes.mid"));
    CScrollBar* bar = m_splitForm->GetScrollBar();
    for (int step = 0; step < 4; ++step)
        m_splitForm->SendMessage(WM_HSCROLL, SB_LINERIGHT, LPARAM(bar->m_hWnd));
    Repaint();
    ASSERT_EQ(m_score->GetFirstVisibleBar(), 4);
    CStaveNotationTrack* melody = Staves().at(0);
    const int tick = CKivView::BarStartTick(4);
    bool sharp = false;
    for (auto it = melody->GetItemArray()->lower_bound(tick), end = melody->GetItemArray()->upper_bound(tick); it != end; ++it)
        if (auto* note = dynamic_cast<COneNoteItem*>(it->second); note && note->ShowsAccidental() && note->GetAccidentalGlyph() == kSharpGlyph)
            sharp = true;
    ASSERT_TRUE(sharp) << "the chord's sharp";
    ExpectApart(HeaderDigits(melody), SymbolInkAt(melody, tick), "the header's 4/4 after the scroll");
}

// A drum staff's two voices, each resting while the other plays: kick on 1 and 3 under snare on
// 2 and 4 in 4/4, a snare held over the dotted beat of 6/8 above the kick's dotted rest, a snare
// tied over a bar line; and a lower voice's dotted eighth rest under a snare tied from a
// thirty-second to an eighth. Every rest of one voice, its dot with it, keeps clear of the heads
// (and the rests) of the other voice that sound while it lasts, and of the other voice's ties.
TEST_F(ScoreCollision, ADrumStaffsRestsKeepClearOfTheOtherVoice)
{
    const auto check = [this] {
        CDrumNotationTrack* drums = nullptr;
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetNotationRows())
            if (auto* staff = dynamic_cast<CDrumNotationTrack*>(row))
                drums = staff;
        ASSERT_NE(drums, nullptr);
        CScoreItemArray* voices[2] = {drums->GetStaffItems(CDrumNotationTrack::kUpperVoice),
                                      drums->GetStaffItems(CDrumNotationTrack::kLowerVoice)};
        ASSERT_TRUE(voices[0] && voices[1]);
        const int end = CKivView::BarStartTick(4);
        // Each voice's ties as the staff draws them, in layout coordinates.
        std::vector<RECT> ties[2];
        {
            CClientDC client(m_score);
            std::unique_ptr<CDCScoreCanvas> canvas = m_score->MakeCanvas(&client);
            for (int voice = 0; voice < 2; ++voice) {
                CDigitBoxes drawn(*canvas, 0);
                CScoreFontScope font(drawn, CScoreCanvas::EFont::Score);
                for (auto it = voices[voice]->begin(); it != voices[voice]->end() && it->first < end; ++it)
                    if (it->second->IsNoteKind())
                        it->second->Draw(drawn);
                ties[voice] = drawn.curves;
            }
        }
        int rests = 0, dotted = 0;
        for (int voice = 0; voice < 2; ++voice)
            for (auto it = voices[voice]->begin(); it != voices[voice]->end() && it->first < end; ++it) {
                const auto* rest = dynamic_cast<const CRestItem*>(it->second);
                if (!rest)
                    continue;
                ++rests;
                const std::vector<RECT> restInk = InkOf(drums, rest);
                dotted += restInk.size() > 1 ? 1 : 0;
                const CScoreItemArray& other = *voices[1 - voice];
                for (auto o = other.lower_bound(CKivView::BarStartTick(CKivView::BarOfTick(rest->GetTick()))); o != other.end(); ++o) {
                    const CAbstractScoreItem* item = o->second;
                    if (item->GetTick() >= rest->GetTick() + rest->GetLength())
                        break;
                    if (item->GetTick() + item->GetLength() <= rest->GetTick())
                        continue;
                    for (const RECT& a : restInk)
                        for (const RECT& b : InkOf(drums, item))
                            EXPECT_FALSE(Meets(a, b)) << (voice ? "a lower" : "an upper") << " rest at tick " << rest->GetTick() << " " << BoxText(a)
                                                      << ", the other voice's symbol at tick " << item->GetTick() << " " << BoxText(b);
                }
                for (const RECT& a : restInk)
                    for (const RECT& tie : ties[1 - voice])
                        EXPECT_FALSE(Meets(a, tie)) << (voice ? "a lower" : "an upper") << " rest at tick " << rest->GetTick() << " " << BoxText(a)
                                                    << ", the other voice's tie " << BoxText(tie);
            }
        EXPECT_GE(rests, 8);
        EXPECT_GE(dotted, 2) << "dotted rests, their dots";
    };
    for (const std::string& song : {ScoreSong("drum-two-voices.mid"), kiv::test::TestDataPath() + "/score/songs/drum-rest-under-tie.kiv"}) {
        SCOPED_TRACE(song);
        Open(song, 1400);
        // Every size the staff is drawn at, the paper's among them.
        AtEveryVerticalZoom(check);
    }
}

// Texts at one tick in the memo, chord-name and lyric lanes: the karaoke song's six at its first
// tick, and stack4.mid's four in each lane at its second bar (the lyrics all of the first verse).
// Each label stands apart from the others and within its lane, where it can be read.
TEST_F(ScoreCollision, TextsAtOneTickStandApartInTheirLane)
{
    const std::string karaoke = kiv::test::TestDataPath() + "/midi/songs/Carpet_of_the_Sun_karaoke_meta_text.mid";
    const std::string stack = kiv::test::TestDataPath() + "/score/songs/stack4.mid";
    const struct {
        const std::string& song;
        int trackId;
        int tick;
        size_t texts;
    } cases[] = {
        {karaoke, STI_CODE_NAME, 0, 6},
        {stack, STI_MEMO, 1920, 4},
        {stack, STI_CODE_NAME, 1920, 4},
        {stack, STI_LYRICS, 1920, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song + " lane " + std::to_string(c.trackId));
        Open(c.song, kWidth, {c.trackId});
        CTextConductorTrack* lane = nullptr;
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetDisplayedRows())
            if (row->GetTrack() && row->GetTrack()->GetId() == c.trackId)
                lane = dynamic_cast<CTextConductorTrack*>(row);
        ASSERT_NE(lane, nullptr);
        CClientDC client(m_score);
        std::unique_ptr<CDCScoreCanvas> canvas = m_score->MakeCanvas(&client);
        CDigitBoxes drawn(*canvas, 0);
        CScoreFontScope font(drawn, lane->GetRowFont());
        for (const auto& [start, part] : dynamic_cast<CMidiTrack*>(lane->GetTrack())->GetParts())
            for (auto [it, last] = part->GetEvents().equal_range(c.tick); it != last; ++it)
                lane->DrawEvent(drawn, dynamic_cast<CMidiEvent*>(it->second));
        ASSERT_GE(drawn.texts.size(), c.texts);
        const int top = lane->GetOrigin().y;
        const int bottom = top + lane->GetExtent().cy;
        for (size_t i = 0; i < drawn.texts.size(); ++i) {
            const RECT& a = drawn.texts[i];
            EXPECT_TRUE(a.top >= top && a.bottom <= bottom) << "text " << i << " at " << BoxText(a) << ", the lane from " << top << " to " << bottom;
            for (size_t j = i + 1; j < drawn.texts.size(); ++j)
                EXPECT_FALSE(Meets(a, drawn.texts[j])) << "text " << i << " at " << BoxText(a) << ", text " << j << " at " << BoxText(drawn.texts[j]);
        }
    }
}

// E7 under the first tone's label, and again under a tone that changes on the third beat of the
// second bar: the row makes room for the notes above the band the labels stand in.
TEST_F(ScoreCollision, AHighNoteKeepsClearOfTheRowsToneLabels)
{
    Open(ScoreSong("high-notes-under-tones.mid"));
    CStaveNotationTrack* melody = Staves().at(0);
    ASSERT_TRUE(melody->IsShowingToneNames());
    const std::vector<RECT> labels = ToneLabels(melody);
    ASSERT_EQ(labels.size(), 2u);
    int notes = 0;
    for (auto it = melody->GetItemArray()->begin(); it != melody->GetItemArray()->end() && it->first < CKivView::BarStartTick(2); ++it) {
        if (!it->second->IsNoteKind())
            continue;
        ++notes;
        for (const RECT& ink : InkOf(melody, it->second))
            for (const RECT& label : labels)
                EXPECT_FALSE(Meets(ink, label)) << "the note at tick " << it->first << " " << BoxText(ink) << ", a label " << BoxText(label);
    }
    EXPECT_EQ(notes, 8);
}

// The pencil hovers up from the staff's middle line to the row's top under the second tone's
// label: the floating note climbs the ledger lines, and stops below the label.
TEST_F(ScoreCollision, ThePencilsFloatingNoteStaysBelowTheToneLabels)
{
    Open(ScoreSong("high-notes-under-tones.mid"));
    // Clicked where needed: the floating note stands at the pointer's tick.
    m_doc->SetScoreInputMethod(1);
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
    SetNoteInputSource([] { return new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480); });
    CStaveNotationTrack* melody = Staves().at(0);
    const std::vector<RECT> labels = ToneLabels(melody);
    ASSERT_EQ(labels.size(), 2u);
    const int tick = CKivView::BarStartTick(1) + 960;
    const int staffTop = melody->GetStaffOrigin(0).y;
    int highest = INT_MAX;
    for (int y = staffTop + melody->GetStaffLineHeight() / 2; y > melody->GetRect().top; --y) {
        const CPoint at = m_score->LayoutToClient(CPoint(melody->TickToRowX(nullptr, tick) + 2, y));
        QWidget* client = m_score->GetClientWidget();
        QMouseEvent move(QEvent::MouseMove, QPointF(at.x, at.y), QPointF(client->mapToGlobal(QPoint(at.x, at.y))), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(client, &move);
        const CStaffInsertTracker& tracker = melody->GetTracker();
        if (!tracker.IsShown())
            continue;
        for (const RECT& ink : InkOf(melody, tracker.GetSymbol())) {
            highest = std::min<int>(highest, ink.top);
            for (const RECT& label : labels)
                EXPECT_FALSE(Meets(ink, label)) << "the pointer at " << y << ": the floating note " << BoxText(ink) << ", a label "
                                                << BoxText(label);
        }
    }
    SetNoteInputSource(nullptr);
    EXPECT_LT(highest, staffTop - 3 * melody->GetLineSpacing()) << "the floating note over the staff";
}

// ---- On paper ----

// A word poppler's pdftotext reads on a printed page, its box in points: a text's word, or a glyph
// of the notation font that the page prints as a character.
struct SPrintedWord {
    std::string text;
    double left, top, right, bottom;
};

std::vector<SPrintedWord> PrintedWords(const QString& pdf)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("1"), pdf, QStringLiteral("-")});
    if (!run.waitForFinished(30000) || run.exitCode() != 0)
        return {};
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<SPrintedWord> words;
    for (auto it = word.globalMatch(QString::fromUtf8(run.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(5).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

bool WordsMeet(const SPrintedWord& a, const SPrintedWord& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The first two staves of a printed page: the first ten lines inked across most of its width
// (top first), and the bar lines of the first staff (columns inked through both staves).
struct SPrintedStaves {
    std::vector<int> lines;
    std::vector<int> barLines;
};

SPrintedStaves PrintedStaves(const QImage& page)
{
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 160; };
    SPrintedStaves staves;
    for (int y = 0; y < page.height() && staves.lines.size() < 10; ++y) {
        int inked = 0;
        for (int x = 0; x < page.width(); ++x)
            inked += dark(x, y) ? 1 : 0;
        if (inked <= page.width() / 2)
            continue;
        if (!staves.lines.empty() && staves.lines.back() >= y - 2)
            staves.lines.back() = y;
        else
            staves.lines.push_back(y);
    }
    if (staves.lines.size() != 10)
        return staves;
    const int spacing = (staves.lines[4] - staves.lines[0]) / 4;
    for (int x = 0; x < page.width(); ++x) {
        bool full = true;
        for (int y = staves.lines[0]; y <= staves.lines[9] && full; ++y)
            full = dark(x, y) || (y > staves.lines[4] && y < staves.lines[5]);
        if (full && (staves.barLines.empty() || staves.barLines.back() < x - spacing))
            staves.barLines.push_back(x);
    }
    return staves;
}

// The runs of inked columns across a staff's band on the page (its lines left out), as
// [first, last] columns.
std::vector<std::pair<int, int>> StaffInkRuns(const QImage& page, int left, int right, int topLine, int bottomLine)
{
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 160; };
    std::vector<bool> line(size_t(bottomLine - topLine + 1), false);
    for (int y = topLine; y <= bottomLine; ++y) {
        int inked = 0;
        for (int x = left; x < right; ++x)
            inked += dark(x, y) ? 1 : 0;
        line[size_t(y - topLine)] = inked > (right - left) * 9 / 10;
    }
    std::vector<std::pair<int, int>> runs;
    bool inRun = false;
    for (int x = left; x < right; ++x) {
        bool inked = false;
        for (int y = topLine; y <= bottomLine && !inked; ++y)
            inked = !line[size_t(y - topLine)] && dark(x, y);
        if (inked && !inRun)
            runs.emplace_back(x, x);
        if (inked)
            runs.back().second = x;
        inRun = inked;
    }
    return runs;
}

class ScoreCollisionOnPaper : public ScoreCollision {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("score.pdf"));
        ScoreCollision::SetUp();
    }
    void Print()
    {
        kiv::SetPrintToFile(CString(m_pdf.toStdString()));
        CModalRunner::Get().QueuePrintDialog([](CPrintDialog&) { return INT_PTR(IDOK); });
        m_score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        kiv::SetPrintToFile(CString());
    }
    CMidiTrack* TrackOf(int staff) { return Staves().at(size_t(staff))->GetMidiTrack(); }
    void Note(CMidiTrack* track, int tick, int key, int length)
    {
        CSongLock lock = Song().Lock();
        EXPECT_TRUE(Song().InsertTrackEvent(track, new CMidiEvent(0, track->GetChannel(), tick, MEK_NOTE, key, 100, 0, length)));
        Song().UpdateEnd(false);
    }

    QTemporaryDir m_dir;
    QString m_pdf;
};

// Printed, 12/8 in the system's header and again in its third bar after a 4/4 bar: the melody
// starts each bar with a beamed group of eighths, the second part with a rest. On both staves the
// signature's ink stands apart from the ink after it, no wider than two digits.
TEST_F(ScoreCollisionOnPaper, ATimeSignatureKeepsClearOfTheFirstSymbolsOfItsBar)
{
    const int bars[] = {0, 2880, 4800, 7680, 9600};
    InsertSignature(bars[0], 12, 8);
    InsertSignature(bars[1], 4, 4);
    InsertSignature(bars[2], 12, 8);
    InsertSignature(bars[3], 4, 4);
    for (int bar : {0, 2}) {
        for (int i = 0; i < 12; ++i)
            Note(TrackOf(0), bars[bar] + 240 * i, 76 - (i % 3) * 2, 240);
        for (int i = 1; i < 4; ++i)
            Note(TrackOf(1), bars[bar] + 720 * i, 60, 720);
    }
    for (int bar : {1, 3})
        for (int i = 0; i < 4; ++i) {
            Note(TrackOf(0), bars[bar] + 480 * i, 72, 480);
            if (i > 0)
                Note(TrackOf(1), bars[bar] + 480 * i, 60, 480);
        }
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    Print();
    const QImage page = RenderPdfPage(m_pdf, 1, 400, m_dir);
    ASSERT_FALSE(page.isNull());
    const SPrintedStaves staves = PrintedStaves(page);
    ASSERT_EQ(staves.lines.size(), 10u);
    ASSERT_GE(staves.barLines.size(), 3u);
    // A digit's advance on the page: the font's proportion of a digit to its staff.
    const double cell = g_notationTextMetrics.tmAscent + g_notationTextMetrics.tmDescent;
    const double digit = g_notationCharWidths['0'] * NotationGlyphs().cell / cell / NotationGlyphs().staffHeight *
                         (staves.lines[4] - staves.lines[0]);
    const int spacing = (staves.lines[4] - staves.lines[0]) / 4;
    for (int staff = 0; staff < 2; ++staff) {
        const int top = staves.lines[size_t(5 * staff)], bottom = staves.lines[size_t(5 * staff + 4)];
        // The header, from where the staff's lines begin: the clef, then the signature.
        int start = 0;
        while (start < page.width() && qGray(page.pixel(start, top)) >= 160)
            ++start;
        std::vector<std::pair<int, int>> runs = StaffInkRuns(page, start, staves.barLines[0], top, bottom);
        ASSERT_GE(runs.size(), 3u) << "staff " << staff + 1;
        EXPECT_LE(runs[1].second - runs[1].first + 1, 2 * digit + 2) << "staff " << staff + 1 << ": the header's 12/8 alone";
        // The third bar: its double bar line, then the signature.
        runs = StaffInkRuns(page, staves.barLines[1], staves.barLines[2], top, bottom);
        while (!runs.empty() && runs.front().second - runs.front().first < spacing / 3)
            runs.erase(runs.begin());
        ASSERT_GE(runs.size(), 2u) << "staff " << staff + 1;
        EXPECT_LE(runs[0].second - runs[0].first + 1, 2 * digit + 2) << "staff " << staff + 1 << ": the third bar's 12/8 alone";
    }
}

// Printed, a bass staff an octave up ("8va" over its header) with mf on its first note: the mark
// and the sign stand apart.
TEST_F(ScoreCollisionOnPaper, AnOctaveSignAndADynamicOnTheFirstNoteStandApart)
{
    CMidiTrack* track = TrackOf(0);
    track->ModifyClef(0).SetCode(3);
    track->SetStaffOption(-1);
    for (int i = 0; i < 8; ++i)
        Note(track, i * 480, 48 + i, 480);
    {
        CSongLock lock = Song().Lock();
        auto* mf = new CMidiEvent(0, track->GetChannel(), 0, MEK_CONTROL_CHANGE, 11, 105, 0, 0);
        mf->ModifyAttributes().Add(CAttribute(2, 0, 0, CString()));
        Song().InsertTrackEvent(track, mf);
    }
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_STAFF_LAYOUT, track->GetId()), nullptr);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    Repaint();
    Print();
    const std::vector<SPrintedWord> words = PrintedWords(m_pdf);
    const SPrintedWord* sign = nullptr;
    for (const SPrintedWord& w : words)
        if (w.text == "8va" && !sign)
            sign = &w;
    ASSERT_NE(sign, nullptr) << "the octave sign";
    // The notation font prints mf as "]".
    int marks = 0;
    for (const SPrintedWord& w : words)
        if (w.text.find(']') != std::string::npos && w.top < sign->bottom && sign->top < w.bottom) {
            ++marks;
            EXPECT_FALSE(WordsMeet(*sign, w)) << "8va at " << sign->left << ".." << sign->right << ", \"" << w.text << "\" at " << w.left
                                              << ".." << w.right;
        }
    EXPECT_EQ(marks, 1);
}

}  // namespace
}  // namespace kiv::test
