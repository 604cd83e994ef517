#pragma once
// The staff cases of the symbol tests and of their pictures: each builds a short song on the
// fixture's track (notes, signatures, marks) whose symbols show one rule of engraving.
#include "CAttribute.h"
#include "CBeatMap.h"
#include "CKeySigMap.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CScoreItemArray.h"
#include "CStaveNotationTrack.h"
#include "NotationRowFixture.h"
#include "ScoreTestSong.h"

#include <functional>
#include <string>
#include <vector>

namespace kiv::test {

class StaffSymbolFixture;

struct StaffSymbolCase {
    std::string name;
    // The ticks drawn.
    STickRange bars;
    std::function<void(StaffSymbolFixture&)> build;
};

const std::vector<StaffSymbolCase>& StaffSymbolCases();

class StaffSymbolFixture : public NotationRowFixture {
public:
    using NotationRowFixture::AddNote;
    CStaveNotationTrack& Staff() { return static_cast<CStaveNotationTrack&>(*m_row); }
    // The row shown, its symbols interpreted from the song and laid out anew (at the height its
    // notes take, as the view stacks the rows again after a change of their reach).
    void Interpret()
    {
        Relayout();
        m_row->SetStateA(true);
        m_row->Recalc(m_canvas);
        Staff().Reinterpret({0, std::max(Song().GetSongEnd() - 1, 0)});
        Staff().EnsureInterpreted({0, std::max(Song().GetSongEnd() - 1, 0)});
        m_row->Recalc(m_canvas);
    }
    // What the symbols of the range draw (laid out as the row's drawing lays them out): the
    // staff's, then those of the drum staff's lower voice or the tablature.
    RecordingScoreCanvas DrawSymbols(STickRange range)
    {
        RecordingScoreCanvas layout;
        m_row->LayOutRange(layout, range);
        RecordingScoreCanvas canvas;
        Staff().GetItemArray()->Draw(canvas, {range.from, range.to});
        if (CScoreItemArray* second = Staff().GetStaffItems(2); second && second != Staff().GetItemArray())
            second->Draw(canvas, {range.from, range.to});
        EXPECT_TRUE(canvas.Balanced());
        return canvas;
    }
    // The track as a drum track, shown on a drum staff with the shipped drum assignment.
    void Drums()
    {
        ScopedProgramDirectories directories(ScopedProgramDirectories::kShippedData);
        m_track->SetKind(TK_DRUM);
        MakeRow();
    }
    // The first six ordinary tracks as the strings of a TAB group, shown on the TAB row.
    void Guitar()
    {
        m_strings.clear();
        for (CTrack* track : Song().GetTrackList())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && midi->GetId() >= 0 && midi->GetKind() == TK_MIDI && m_strings.size() < 6) {
                midi->SetKind(TK_TAB_STRING);
                m_strings.push_back(midi);
            }
        Song().InitDisplayOrder();
        Song().SetTabEnabled(true);
        m_track = Song().GetTabTrack();
        MakeRow();
    }
    void StringNote(int string, int tick, int length, int key)
    {
        CSongLock lock = Song().Lock();
        CMidiTrack* track = m_strings.at(size_t(string - 1));
        ASSERT_TRUE(Song().InsertTrackEvent(track, new CMidiEvent(0, track->GetChannel(), tick, MEK_NOTE, key, 100, 0, length)));
        Song().UpdateEnd(false);
    }
    // A rest the user wrote, with its stem byte.
    void StoredRest(int tick, int length, int stem)
    {
        CSongLock lock = Song().Lock();
        auto* rest = new CMidiEvent(0, m_track->GetChannel(), tick, MEK_REST, 0, 0, 0, length);
        rest->SetStem(BYTE(stem));
        ASSERT_TRUE(Song().InsertTrackEvent(m_track, rest));
    }
    void BuildCase(const std::string& name)
    {
        for (const StaffSymbolCase& c : StaffSymbolCases())
            if (c.name == name) {
                c.build(*this);
                Interpret();
                return;
            }
        ADD_FAILURE() << "no case " << name;
    }
    void Metre(int tick, int numerator, int denominator) { InsertSignature(tick, numerator, denominator); }
    CMidiEvent* Expression(int tick, int value, std::vector<CAttribute> marks)
    {
        CSongLock lock = Song().Lock();
        CPart* part = Song().PreparePart(m_track, tick);
        auto* event = new CMidiEvent(0, m_track->GetChannel(), tick, MEK_CONTROL_CHANGE, 11, value, 0, 0);
        for (const CAttribute& mark : marks)
            event->ModifyAttributes().Add(mark);
        event->SetTrack(m_track, true);
        Song().AddEventToPart(event, part);
        return event;
    }
    void Repeat(int type, int tick, int number = 1)
    {
        auto* mark = new CRepeatEvent(type);
        mark->SetTick(tick);
        mark->SetNumber(number);
        Song().GetRepeatTrack()->AddEvent(mark);
    }
    void Grand()
    {
        m_track->SetStaffMode(1);
        m_track->ModifyClef(1).SetCode(3);
    }

protected:
    void TearDown() override
    {
        m_track->SetStaffMode(0);
        NotationRowFixture::TearDown();
    }

    std::vector<CMidiTrack*> m_strings;
};

inline const std::vector<StaffSymbolCase>& StaffSymbolCases()
{
    using F = StaffSymbolFixture;
    static const std::vector<StaffSymbolCase> cases = {
        // 1440 ticks from the off-beat of beat 3 in 4/4: a dotted quarter tied over the bar line
        // to a dotted quarter; F sharp takes its sign once.
        {"tie-over-bar", {0, 3839}, [](F& f) { f.AddNote(1200, 1440, 66); }},
        {"dotted-quarter-eighth", {0, 1919}, [](F& f) {
             f.AddNote(0, 720, 67);
             f.AddNote(720, 240, 67);
             f.AddNote(960, 960, 67);
         }},
        // Four low eighths (stems up) and four high ones (stems down).
        {"beamed-eighths", {0, 1919}, [](F& f) {
             int tick = 0;
             for (int key : {60, 62, 64, 65, 77, 79, 81, 83}) {
                 f.AddNote(tick, 240, key);
                 tick += 240;
             }
         }},
        {"dotted-eighth-sixteenth", {0, 1919}, [](F& f) {
             f.AddNote(0, 360, 72);
             f.AddNote(360, 120, 72);
             f.AddNote(480, 120, 72);
             f.AddNote(600, 120, 72);
             f.AddNote(720, 240, 72);
             f.AddNote(960, 960, 72);
         }},
        {"chord-c-d-g", {0, 1919}, [](F& f) {
             for (int key : {60, 62, 67})
                 f.AddNote(0, 480, key);
             f.AddNote(480, 1440, 67);
         }},
        // E flat major: A flat bare, A natural with its sign, A natural again bare, and the
        // next bar's A flat bare.
        {"e-flat-major-a", {0, 3839}, [](F& f) {
             g_keySigMap.SetKeySig(0, -3, false);
             f.AddNote(0, 480, 68);
             f.AddNote(480, 480, 69);
             f.AddNote(960, 960, 69);
             f.AddNote(1920, 1920, 68);
         }},
        // An eighth triplet (beamed, one "3") and three quarter triplets.
        {"triplets", {0, 1919}, [](F& f) {
             for (int i = 0; i < 3; ++i)
                 f.AddNote(160 * i, 160, 72);
             for (int i = 0; i < 3; ++i)
                 f.AddNote(480 + 320 * i, 320, 72);
             f.AddNote(1440, 480, 72);
         }},
        // 6/8: two eighths in the first dotted beat, though in different quarters, beamed; then a
        // dotted eighth, a sixteenth and an eighth, and three eighths, a beam each dotted beat.
        {"compound-beams", {0, 2879}, [](F& f) {
             f.Metre(0, 6, 8);
             f.AddNote(240, 240, 72);
             f.AddNote(480, 240, 74);
             f.AddNote(720, 720, 76);
             f.AddNote(1440, 360, 77);
             f.AddNote(1800, 120, 76);
             f.AddNote(1920, 240, 74);
             int tick = 2160;
             for (int key : {72, 71, 69}) {
                 f.AddNote(tick, 240, key);
                 tick += 240;
             }
         }},
        // 1.25 beats from the last sixteenth of beat 1: a sixteenth beamed to the dotted eighth
        // before it and tied to a quarter; the bar reads four beats.
        {"sixteenth-tied-to-quarter", {0, 1919}, [](F& f) {
             f.AddNote(0, 360, 72);
             f.AddNote(360, 600, 74);
             f.AddNote(960, 960, 76);
         }},
        // 6/8: a note from the second eighth held over the dotted beat, a quarter tied to a
        // dotted eighth that is beamed with the sixteenth and the eighth after it.
        {"six-eight-syncopation", {0, 1439}, [](F& f) {
             f.Metre(0, 6, 8);
             f.AddNote(0, 240, 72);
             f.AddNote(240, 840, 74);
             f.AddNote(1080, 120, 76);
             f.AddNote(1200, 240, 77);
         }},
        // Every note of a group carries the beams of its value: dotted sixteenths with
        // thirty-seconds (each thirty-second's third beam a partial one back to its dotted
        // sixteenth), an eighth, a thirty-second and a dotted sixteenth (the thirty-second's on to
        // the dotted sixteenth), a thirty-second first, and a sixteenth, an eighth and a sixteenth.
        {"partial-beams", {0, 1919}, [](F& f) {
             const int notes[][3] = {{0, 180, 72},    {180, 60, 74},   {240, 180, 76},  {420, 60, 77},
                                     {480, 240, 79},  {720, 60, 77},   {780, 180, 76},  {960, 60, 74},
                                     {1020, 180, 72}, {1200, 240, 71}, {1440, 120, 72}, {1560, 240, 74},
                                     {1800, 120, 72}};
             for (const auto& n : notes)
                 f.AddNote(n[0], n[1], n[2]);
         }},
        // 12/8: a note from the second dotted beat to the bar line, a dotted quarter tied to a
        // dotted half on the bar's half; then a half from the second eighth of the bar, tied at the
        // dotted beat.
        {"twelve-eight-ties", {0, 5759}, [](F& f) {
             f.Metre(0, 12, 8);
             f.AddNote(0, 720, 72);
             f.AddNote(720, 2160, 74);
             f.AddNote(2880, 240, 76);
             f.AddNote(3120, 960, 77);
             f.AddNote(4080, 240, 76);
             f.AddNote(4320, 1440, 74);
         }},
        // Sixteenths played short (75 of every 120 ticks): sixteenth heads with the rests of the
        // gaps, and no "3" over a note that is off the triplet grid.
        {"played-sixteenths", {0, 1919}, [](F& f) {
             int tick = 0;
             for (int key : {72, 74, 76, 77, 79, 77, 76, 74}) {
                 f.AddNote(tick, 75, key);
                 tick += 120;
             }
             f.AddNote(960, 960, 72);
         }},
        // 6/8 with a quarter on beat 1, 9/8 with one eighth, an empty 3/4 bar, a full 3/4 bar.
        {"rests-of-metres", {0, 6479}, [](F& f) {
             f.Metre(0, 6, 8);
             f.Metre(1440, 9, 8);
             f.Metre(3600, 3, 4);
             f.AddNote(0, 480, 72);
             f.AddNote(1440, 240, 72);
             f.AddNote(5040, 1440, 72);
         }},
        {"grand-staff-c4", {0, 1919}, [](F& f) {
             f.Grand();
             f.AddNote(0, 1920, 60);
         }},
        // mf at the first note; a crescendo over beats 2 and 3.
        {"mf-and-crescendo", {0, 1919}, [](F& f) {
             f.AddNote(0, 1920, 67);
             f.Expression(0, 105, {CAttribute(2, 0, 0, CString())});
             f.Expression(480, 100, {CAttribute(3, 480, 960, CString())});
         }},
        // A bar of rock beat: kick in the lower voice, stems down; snare and closed hi-hat
        // eighths in the upper voice, cross heads, beamed, stems up.
        {"drum-rock-beat", {0, 1919}, [](F& f) {
             f.Drums();
             for (int i = 0; i < 8; ++i)
                 f.AddNote(i * 240, 240, 42);
             for (int tick : {0, 960})
                 f.AddNote(tick, 480, 36);
             for (int tick : {480, 1440})
                 f.AddNote(tick, 240, 38);
         }},
        // A cross head in the lower voice (the side stick below the staff): the head moves onto
        // its place, the stem glyph stays; a whole crash: a cross head without a stem; a rest
        // the user wrote with stem byte 2 belongs to neither voice and is not shown.
        {"drum-cross-heads", {0, 3839}, [](F& f) {
             f.Drums();
             f.AddNote(0, 480, 39);
             f.AddNote(1920, 1920, 49);
             f.StoredRest(960, 480, 2);
         }},
        // E minor (frets 0 2 2 0 0 0 from string 6), then eighths over strings 3 to 1 up to
        // note 87, past the last fret of string 1 ("*").
        {"tab-e-minor-run", {0, 3839}, [](F& f) {
             f.Guitar();
             const int chord[6] = {64, 59, 55, 52, 47, 40};
             for (int string = 1; string <= 6; ++string)
                 f.StringNote(string, 0, 1920, chord[string - 1]);
             const int run[8][2] = {{3, 55}, {3, 57}, {2, 59}, {2, 60}, {2, 62}, {1, 64}, {1, 67}, {1, 87}};
             for (int i = 0; i < 8; ++i)
                 f.StringNote(run[i][0], 1920 + i * 240, 240, run[i][1]);
         }},
        // A repeat end at the end of bar 1 with count 3, endings 1 and 2 over bar 2.
        {"repeat-and-endings", {0, 5759}, [](F& f) {
             f.AddNote(0, 5760, 67);
             f.Repeat(RMT_REPEAT_END, 1919, 3);
             f.Repeat(RMT_FIRST_ENDING, 1920);
             f.Repeat(RMT_FIRST_ENDING + 1, 1920);
         }},
    };
    return cases;
}

}  // namespace kiv::test
