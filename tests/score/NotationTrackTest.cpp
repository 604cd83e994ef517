// The notation row's geometry: its height from the fonts and the shared margins, where notes
// stand under each clef and octave sign, which band of y a note takes, ledger lines and spelling.
#include "CBeatConductorTrack.h"
#include "CChordConductorTrack.h"
#include "CDrumNotationTrack.h"
#include "CLyricConductorTrack.h"
#include "CMemoConductorTrack.h"
#include "CStaveNotationTrack.h"
#include "CTabNotationTrack.h"
#include "CTempoConductorTrack.h"
#include "CVolumeConductorTrack.h"
#include "NotationRowFixture.h"

#include <map>
#include <typeindex>

namespace kiv::test {
namespace {

using NotationTrack = NotationRowFixture;

TEST_F(NotationTrack, TheRowFactoryMakesAStaffOrALaneByTheTracksKind)
{
    // Key signatures, repeats and tones get none.
    const std::map<int, std::type_index> made = {
        {TK_MIDI, typeid(CStaveNotationTrack)},     {TK_TAB_STRING, typeid(CStaveNotationTrack)},
        {TK_DRUM, typeid(CDrumNotationTrack)},      {TK_TAB, typeid(CTabNotationTrack)},
        {TK_MEMO, typeid(CMemoConductorTrack)},     {TK_CODE_NAME, typeid(CChordConductorTrack)},
        {TK_TEMPO, typeid(CTempoConductorTrack)},   {TK_BEAT, typeid(CBeatConductorTrack)},
        {TK_LYRICS, typeid(CLyricConductorTrack)},  {TK_VOLUME, typeid(CVolumeConductorTrack)},
    };
    const int kind = m_track->GetKind();
    for (int k = TK_MIDI; k <= TK_TONE; ++k) {
        m_track->SetKind(k);
        std::unique_ptr<CAbstractScoreTrack> row = CreateScoreRow(&m_view, m_track);
        const auto it = made.find(k);
        ASSERT_EQ(row != nullptr, it != made.end()) << "kind " << k;
        if (row) {
            const auto& made = *row;
            EXPECT_EQ(std::type_index(typeid(made)), it->second) << "kind " << k;
        }
    }
    m_track->SetKind(kind);
    EXPECT_EQ(CreateScoreRow(&m_view, nullptr), nullptr);
}

// The synthetic score font: a 122-pixel cell gives a staff of 48, line spacing 12, a step of 6;
// the text font a 12-pixel line, so a caption band of two lines is 26.
TEST_F(NotationTrack, TheRowIsItsCaptionMarginsAndStaves)
{
    const int top = CNotationView::kRulerHeight;
    EXPECT_EQ(m_row->GetStaffLineHeight(), 48);
    EXPECT_EQ(m_row->GetLineSpacing(), 12);
    EXPECT_EQ(m_row->GetStepHeight(), 6);
    EXPECT_EQ(m_row->GetLabelBandHeight(), 26);
    // The margins rise to a line spacing above the staff and three below.
    EXPECT_EQ(m_view.GetScoreTopMargin(), 12);
    EXPECT_EQ(m_view.GetScoreBottomMargin(), 36);
    EXPECT_EQ(m_row->GetStaffOrigin(0), CPoint(m_view.GetOrigin().x, top + 26 + 12));
    EXPECT_EQ(m_row->GetExtent(), CSize(m_view.GetBarX(CKivView::kBars), 26 + 12 + 48 + 36));
    EXPECT_EQ(m_row->GetStaffTopY(), top + 38);
    EXPECT_EQ(m_row->GetStaffBottomY(), top + 38 + 48);

    // A grand staff adds the second staff two line spacings below the first.
    m_track->SetStaffMode(1);
    m_track->ModifyClef(1).SetCode(3);
    m_row->Recalc(m_canvas);
    EXPECT_EQ(m_row->GetStaffOrigin(1).y, top + 38 + 48 + 24);
    EXPECT_EQ(m_row->GetExtent().cy, 26 + 12 + 48 + 24 + 48 + 36);
    EXPECT_EQ(m_row->GetStaffBottomY(), top + 38 + 48 + 24 + 48);

    // Without tone names the caption band is one line.
    m_row->SetShowToneNames(false);
    m_row->Recalc(m_canvas);
    EXPECT_EQ(m_row->GetLabelBandHeight(), 14);
}

TEST_F(NotationTrack, NotesStandOnTheirStepsUnderEveryClefAndOctaveSign)
{
    struct Case {
        const char* name;
        int clef, octave, note, step;  // the step above the bottom line, with the clef
    } cases[] = {
        {"treble E4 bottom line", 0, 0, 64, 0},
        {"treble F5 top line", 0, 0, 77, 8},
        {"treble C4 below", 0, 0, 60, -2},
        {"bass G2 bottom line", 3, 0, 43, 0},
        {"bass D3 middle line", 3, 0, 50, 4},
        {"bass A3 top line", 3, 0, 57, 8},
        {"soprano C4 bottom line", 9, 0, 60, 0},
        {"alto F3 bottom line", 10, 0, 53, 0},
        {"alto C4 middle line", 10, 0, 60, 4},
        {"clef 12 C4 fourth line", 12, 0, 60, 6},
        {"8va E5 bottom line", 0, -1, 76, 0},
        {"8vb E3 bottom line", 0, 1, 52, 0},
        {"bass 8va G3 bottom line", 3, -1, 55, 0},
    };
    for (const Case& c : cases) {
        m_track->ModifyClef(0).SetCode(c.clef);
        m_track->SetStaffOption(c.octave);
        m_row->Recalc(m_canvas);
        const int bottom = StaffY() + 48;
        const int clef = 2 * CStaffPitchMap::ClefOffset(c.clef);
        EXPECT_EQ(m_row->NoteToStep(c.note) + clef, c.step) << c.name;
        EXPECT_EQ(m_row->NoteToY(0, c.note), (c.step - clef) * 6) << c.name;
        const int y = bottom - c.step * 6;
        EXPECT_EQ(m_row->PointToNote(CPoint(0, y)), c.note) << c.name;
        // A step's band is centred on its line (or space): half a step each way.
        EXPECT_EQ(m_row->PointToNote(CPoint(0, y - 2)), c.note) << c.name;
        EXPECT_EQ(m_row->PointToNote(CPoint(0, y + 3)), c.note) << c.name;
        EXPECT_NE(m_row->PointToNote(CPoint(0, y - 3)), c.note) << c.name;
        EXPECT_NE(m_row->PointToNote(CPoint(0, y + 4)), c.note) << c.name;
    }
}

// Below the bottom line every band is one step high as above it, centred on its line or space:
// the pixels a little under the line are still the line's note, not a band twice as high.
TEST_F(NotationTrack, TheBandsBelowTheStaffAreOneStepHighToo)
{
    const int bottom = StaffY() + 48;
    for (int y = bottom - 2; y <= bottom + 3; ++y)
        EXPECT_EQ(m_row->PointToNote(CPoint(0, y)), 64) << "E4, " << y - bottom << " below";
    for (int y = bottom + 4; y <= bottom + 9; ++y)
        EXPECT_EQ(m_row->PointToNote(CPoint(0, y)), 62) << "D4, " << y - bottom << " below";
    EXPECT_EQ(m_row->PointToNote(CPoint(0, bottom + 10)), 60) << "C4";
    EXPECT_EQ(m_row->YToNote(0, bottom + 3, false), 62);
    // The item y of a point is the line or space of its note.
    EXPECT_EQ(m_row->GetItemY(0, bottom + 3), bottom + 6);
    EXPECT_EQ(m_row->GetItemY(0, bottom - 2), bottom);
}

TEST_F(NotationTrack, LedgerLinesAndStemsOnAGrandStaff)
{
    m_track->SetStaffMode(1);
    m_track->ModifyClef(0).SetCode(0);
    m_track->ModifyClef(1).SetCode(3);
    m_row->Recalc(m_canvas);
    ASSERT_TRUE(m_row->IsGrandStaff());
    struct Case {
        int note;
        bool ledger, stemDown;
    } cases[] = {
        {59, true, true},    // B3 above the bass staff, which it belongs to
        {60, true, false},   // C4 between the staves, in the upper one
        {50, false, true},   // D3 on the bass staff's middle line
        {43, false, false},  // G2 on its bottom line
        {77, false, true},   // F5 on the treble staff's top line
        {81, true, true},    // A5 above it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_row->NeedsLedgerLines(c.note), c.ledger) << c.note;
        EXPECT_EQ(m_row->IsStemDown(c.note), c.stemDown) << c.note;
    }
    // One staff: C4 takes a ledger line under the treble staff, D4 none.
    m_track->SetStaffMode(0);
    m_track->ModifyClef(1).SetCode(-1);
    m_row->Recalc(m_canvas);
    EXPECT_TRUE(m_row->NeedsLedgerLines(60));
    EXPECT_FALSE(m_row->NeedsLedgerLines(62));
}

TEST_F(NotationTrack, NotesAreSpelledInTheKeyAtTheirTick)
{
    g_keySigMap.SetKeySig(CKivView::BarStartTick(2), 6, false);
    const int tick = CKivView::BarStartTick(2);
    bool natural = false, changed = false;
    EXPECT_EQ(m_row->ApplyKeySignature(62, tick, &changed), 63);
    EXPECT_TRUE(changed);
    EXPECT_EQ(m_row->SpellNoteInKey(65, tick, &natural, &changed), 64);  // F written as E sharp
    EXPECT_FALSE(natural);
    EXPECT_EQ(m_row->SpellNoteInKey(64, tick, &natural, &changed), 64);  // E needs its natural
    EXPECT_TRUE(natural);
    EXPECT_EQ(m_row->ApplyKeySignature(62, 0, &changed), 62);  // C major before
}

}  // namespace
}  // namespace kiv::test
