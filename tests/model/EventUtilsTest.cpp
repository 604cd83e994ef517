#include "EventUtils.h"

#include <gtest/gtest.h>

#include "CMidiEvent.h"
#include "CTempoEvent.h"
#include "CVolumeEvent.h"

namespace {

CMidiEvent Midi(int kind, int a, BYTE stem = 2)
{
    CMidiEvent e(0, 0, 0, kind, a, 64, 0, 0);
    e.SetStem(stem);
    return e;
}

CMidiEvent Sysex(std::initializer_list<BYTE> bytes)
{
    std::vector<BYTE> v(bytes);
    return CMidiEvent(0, 0, 0, MEK_SYSEX, int(v.size()), v.data());
}

struct KeyCase {
    const char* what;
    CMidiEvent a, b;
    bool noteMatchesRest;
    bool expected;
};

TEST(EventUtilsTest, IsSameEventKey)
{
    const KeyCase cases[] = {
        {"notes of one key", Midi(MEK_NOTE, 60), Midi(MEK_NOTE, 60), false, true},
        {"notes of two keys", Midi(MEK_NOTE, 60), Midi(MEK_NOTE, 61), false, false},
        {"note and rest", Midi(MEK_NOTE, 60), Midi(MEK_REST, 0), false, false},
        {"note and rest, flag", Midi(MEK_NOTE, 60), Midi(MEK_REST, 0), true, true},
        {"rest and note, flag", Midi(MEK_REST, 0), Midi(MEK_NOTE, 72), true, true},
        {"notes of two keys, flag", Midi(MEK_NOTE, 60), Midi(MEK_NOTE, 61), true, false},
        {"note-offs", Midi(MEK_NOTE_OFF, 5), Midi(MEK_NOTE_OFF, 5), false, true},
        {"controllers", Midi(MEK_CONTROL_CHANGE, 7), Midi(MEK_CONTROL_CHANGE, 10), false, false},
        {"note and controller", Midi(MEK_NOTE, 7), Midi(MEK_CONTROL_CHANGE, 7), false, false},
        {"same bytes", Sysex({1, 2}), Sysex({1, 2}), false, true},
        {"other bytes", Sysex({1, 2}), Sysex({1, 3}), false, false},
        {"other length", Sysex({1, 2}), Sysex({1, 2, 3}), false, false},
        {"metas of one type", Midi(MEK_META, 1, 0), Midi(MEK_META, 1, 1), false, true},
        {"metas of two types", Midi(MEK_META, 1), Midi(MEK_META, 6), false, false},
        {"lyrics of one verse", Midi(MEK_META, 5, 1), Midi(MEK_META, 5, 1), false, true},
        {"lyrics of two verses", Midi(MEK_META, 5, 1), Midi(MEK_META, 5, 2), false, false},
        {"programs on kind alone", Midi(MEK_PROGRAM_CHANGE, 1), Midi(MEK_PROGRAM_CHANGE, 9), false,
         true},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(IsSameEventKey(&c.a, &c.b, c.noteMatchesRest), c.expected) << c.what;
}

TEST(EventUtilsTest, IsSameEventKeyWantsTwoDistinctMidiEvents)
{
    CMidiEvent note = Midi(MEK_NOTE, 60);
    CTempoEvent tempo(500000, 0);
    CVolumeEvent v1, v2;
    EXPECT_FALSE(IsSameEventKey(&note, &note, false));
    EXPECT_FALSE(IsSameEventKey(&note, &tempo, false));
    EXPECT_FALSE(IsSameEventKey(&v1, &v2, false));
    EXPECT_FALSE(IsSameEventKey(&note, nullptr, false));
}

TEST(EventUtilsTest, MatchesEventKind)
{
    struct Case {
        const char* what;
        CMidiEvent candidate, pattern;
        bool expected;
    };
    const Case cases[] = {
        {"rest for a note pattern", Midi(MEK_REST, 0), Midi(MEK_NOTE, 60), true},
        {"note of another key", Midi(MEK_NOTE, 10), Midi(MEK_NOTE, 60), true},
        {"note for a rest pattern", Midi(MEK_NOTE, 10), Midi(MEK_REST, 0), true},
        {"note 7 for controller 7", Midi(MEK_NOTE, 7), Midi(MEK_CONTROL_CHANGE, 7), false},
        {"same controller", Midi(MEK_CONTROL_CHANGE, 7), Midi(MEK_CONTROL_CHANGE, 7), true},
        {"other controller", Midi(MEK_CONTROL_CHANGE, 8), Midi(MEK_CONTROL_CHANGE, 7), false},
        {"meta of the type", Midi(MEK_META, 6), Midi(MEK_META, 6), true},
        {"meta of another type", Midi(MEK_META, 1), Midi(MEK_META, 6), false},
        {"lyric of another verse", Midi(MEK_META, 5, 0), Midi(MEK_META, 5, 1), false},
        {"pitch bends", Midi(MEK_PITCH_BEND, -100), Midi(MEK_PITCH_BEND, 300), true},
        {"pitch bend for a pressure", Midi(MEK_PITCH_BEND, 0), Midi(MEK_CHANNEL_PRESSURE, 0),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesEventKind(&c.candidate, &c.pattern), c.expected) << c.what;
    CTempoEvent tempo(500000, 0);
    EXPECT_FALSE(MatchesEventKind(&tempo, &cases[0].pattern));
}

}  // namespace
