// Symbols that must not stand on each other, in the score window with the notation font: the
// rests of one voice of a drum staff and the notes of the other. Each is checked as boxes that do
// not meet: the ink the rows' symbols put on their staves.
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
    void DrawLine(POINT from, POINT to, COLORREF colour) override { m_target.DrawLine(from, to, colour); }
    void DrawPolyline(const POINT* points, int count, COLORREF colour) override { m_target.DrawPolyline(points, count, colour); }
    void FillRect(const RECT& r, COLORREF colour) override { m_target.FillRect(r, colour); }
    void FillPolygon(const POINT* points, int count, COLORREF colour) override { m_target.FillPolygon(points, count, colour); }
    void DrawBezier(const POINT (&points)[4], COLORREF colour) override { m_target.DrawBezier(points, colour); }
    void DrawText(int x, int y, const CString& text, COLORREF colour) override { m_target.DrawText(x, y, text, colour); }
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
    void TearDown() override
    {
        ScoreWindowFixture::TearDown();
        m_font.reset();
    }
    // The song in a new window, the tone names shown over the staves (as the tone lane, shown,
    // asks) and the track of MIDI channel 10 a drum track (as its track settings make it).
    void Open(const std::string& path, int width = kWidth)
    {
        CloseWindow();
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        if (CToneTrack* tone = Song().GetToneTrack())
            tone->SetSelected(true);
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
    // The boxes of the digits the staff draws where the signature changes in the bars shown, in
    // client coordinates.
    std::vector<RECT> BarDigits(CStaveNotationTrack* staff)
    {
        CClientDC client(m_score);
        std::unique_ptr<CDCScoreCanvas> canvas = m_score->MakeCanvas(&client);
        CDigitBoxes digits(*canvas, staff->GetStaffLineHeight() / 2);
        staff->DrawBackground(digits);
        const CPoint scroll = m_score->GetScrollPosition();
        for (RECT& box : digits.boxes)
            box = kiv::score::Offset(box, -scroll.x, -scroll.y);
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

    std::optional<NotationFontScope> m_font;
};

std::string ScoreSong(const char* name) { return kiv::test::TestDataPath() + "/midi/score/" + name; }

// A drum staff's two voices, each resting while the other plays: kick on 1 and 3 under snare on
// 2 and 4 in 4/4, a snare held over the dotted beat of 6/8 above the kick's dotted rest, a snare
// tied over a bar line. Every rest of one voice keeps clear of the heads (and the rests) of the
// other voice that sound while it lasts.
TEST_F(ScoreCollision, ADrumStaffsRestsKeepClearOfTheOtherVoice)
{
    Open(ScoreSong("drum-two-voices.mid"), 1400);
    CDrumNotationTrack* drums = nullptr;
    for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetNotationRows())
        if (auto* staff = dynamic_cast<CDrumNotationTrack*>(row))
            drums = staff;
    ASSERT_NE(drums, nullptr);
    CScoreItemArray* voices[2] = {drums->GetStaffItems(CDrumNotationTrack::kUpperVoice),
                                  drums->GetStaffItems(CDrumNotationTrack::kLowerVoice)};
    ASSERT_TRUE(voices[0] && voices[1]);
    const int end = CKivView::BarStartTick(4);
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
        }
    EXPECT_GE(rests, 8);
    EXPECT_GE(dotted, 2) << "dotted rests, their dots";
}

}  // namespace
}  // namespace kiv::test
