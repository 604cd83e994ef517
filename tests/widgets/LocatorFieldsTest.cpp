// The locator's fields: typing, stepping with carry, selection keys, clamping to the signature.
#include "CLocatorFields.h"

#include "CBeatMap.h"
#include "CMBTOwner.h"
#include "WinUi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::test {
namespace {

// A song of 100 bars for the fields' clamping (the program-wide beat map gives the signatures).
class Song : public CMBTOwner {
public:
    // A 4/4 bar is 4 x 480 = 1920 ticks, so the song ends at tick 192000.
    int GetEndTick() const override { return 100 * 1920; }
};

// Keeps every notice of the fields as a short text, so a test can compare the whole sequence at
// once. The beat map is shared by the program and is reset both before and after each test, so a
// signature inserted by one does not reach the next.
class LocatorFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        CBeatMap::GetGlobal()->Reset();
        // A notice with values becomes "code:minimum..maximum=third value"; one without values is
        // the code alone.
        m_fields.SetNotice([this](int code, const int* values) {
            m_notices.push_back(std::string(values ? FormatString("%d:%d..%d=%d", code, values[0], values[1], values[2])
                                                   : FormatString("%d", code)));
        });
        m_fields.SetSong(&m_song);
        m_fields.SetFields(1, 1, 0);
        // Drops whatever the setup itself caused, so tests see only their own notices.
        m_notices.clear();
    }
    void TearDown() override { CBeatMap::GetGlobal()->Reset(); }
    std::string Shown() const
    {
        return std::string(m_fields.Text(0)) + ":" + std::string(m_fields.Text(1)) + ":" + std::string(m_fields.Text(2));
    }
    // Keys by name: digits type, the rest are virtual keys.
    void Keys(const std::string& keys)
    {
        for (char k : keys) {
            switch (k) {
            case '<': m_fields.KeyDown(VK_LEFT, false, nullptr); break;
            case '>': m_fields.KeyDown(VK_RIGHT, false, nullptr); break;
            case 'T': m_fields.KeyDown(VK_TAB, false, nullptr); break;
            case 't': m_fields.KeyDown(VK_TAB, true, nullptr); break;
            case '^': m_fields.KeyDown(VK_UP, false, nullptr); break;
            case 'v': m_fields.KeyDown(VK_DOWN, false, nullptr); break;
            case 'D': m_fields.KeyDown(VK_DELETE, false, nullptr); break;
            // Every other character is taken as a digit, so a key string may hold only 0 to 9
            // besides the letters and signs above.
            default: m_fields.TypeDigit(k - '0'); break;
            }
        }
    }

    Song m_song;
    CLocatorFields m_fields;
    std::vector<std::string> m_notices;
};

TEST_F(LocatorFields, KeysTypeStepAndMoveTheSelection)
{
    struct Case {
        const char* name;
        int start[3];   // measure, beat, tick shown first
        int field;      // selected first
        const char* keys;
        const char* shown;
        int selected;
    };
    // Typing 1234 into the three-digit measure leaves 234. In "12><3" the selection leaves the
    // field and returns, so the 3 replaces 12 instead of making 123. One tick up from 479 reaches
    // 480, a full beat, and so becomes beat 2, tick 0; one down from 2:1:0 borrows through the
    // beat and gives 1:4:479.
    const Case cases[] = {
        {"typing keeps the last digits", {1, 1, 0}, 0, "1234", "234:01:000", 0},
        {"the first digit replaces the value", {5, 1, 0}, 1, "3", "005:03:000", 1},
        {"the next digits join it", {1, 1, 0}, 0, "27", "027:01:000", 0},
        {"a field chosen again starts anew", {5, 1, 0}, 0, "12><3", "003:01:000", 0},
        {"Tab and Right move on, wrapping", {1, 1, 0}, 2, "T", "001:01:000", 0},
        {"Shift+Tab and Left move back, wrapping", {1, 1, 0}, 0, "t", "001:01:000", 2},
        {"up from the last tick of a beat carries", {1, 1, 479}, 2, "^", "001:02:000", 2},
        {"up from the last beat carries into the bar", {1, 4, 0}, 1, "^", "002:01:000", 1},
        {"down from tick 0 borrows from the beat", {2, 1, 0}, 2, "v", "001:04:479", 2},
        {"down at the song's start does nothing", {1, 1, 0}, 0, "v", "001:01:000", 0},
        {"Delete gives every field its minimum", {12, 3, 200}, 1, "D", "001:01:000", 1},
        {"a step goes from what was typed", {1, 1, 0}, 0, "7^", "008:01:000", 0},
        {"after a step a digit starts anew", {1, 1, 0}, 0, "7^2", "002:01:000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One object serves all the cases, so position and selection are set anew; otherwise a
        // case would start where the last one ended.
        m_fields.SetFields(c.start[0], c.start[1], c.start[2]);
        m_fields.StoreFields();
        m_fields.Select(c.field);
        Keys(c.keys);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(m_fields.GetSelected(), c.selected);
    }
}

TEST_F(LocatorFields, TheBeatAndTickFieldsFollowTheSignatureInForce)
{
    // 3/4 from bar 3 on: a beat of 5 is clamped to 3, and the tick field keeps its crotchet.
    CBeatMap::GetGlobal()->InsertBeat(2 * 1920, 3, 4);
    m_fields.SetFields(3, 5, 0);
    EXPECT_EQ(Shown(), "003:03:000");
    int minimum = 0, maximum = 0;
    m_fields.GetField(CLocatorFields::BEAT, &minimum, &maximum);
    // The upper limit is the beat count of the signature at the shown measure, here 3 instead of
    // the usual 4.
    EXPECT_EQ(maximum, 3);
    m_fields.GetField(CLocatorFields::TICK, &minimum, &maximum);
    EXPECT_EQ(maximum, 479);
    // Typed past the range, the fields come back into it when clamped (Enter does that).
    m_fields.Select(CLocatorFields::BEAT);
    Keys("5");
    // A typed digit is shown even when it is out of range, so until ClampFields runs the text may
    // hold a beat the bar does not have.
    EXPECT_EQ(Shown(), "003:05:000");
    m_fields.ClampFields();
    EXPECT_EQ(Shown(), "003:03:000");
    // Measure and beat count from 1, ticks from 0: 3:3:0 is two 4/4 bars and two beats, 3840 + 960
    // = 4800.
    EXPECT_EQ(m_fields.GetAbsoluteTick(), 2 * 1920 + 2 * 480);
}

TEST_F(LocatorFields, EveryChangeTheToolbarMustHearIsTold)
{
    m_fields.Click(CLocatorFields::BEAT);
    m_fields.Click(-1);
    m_fields.Select(CLocatorFields::TICK);
    Keys("^>");
    m_fields.FocusGained();
    m_fields.FocusLost();
    // Each range is that of the field concerned: beats 1 to 4, ticks 0 to 479, measures 1 to 999
    // whatever the song's length. Selecting the tick field and stepping it up give only one notice
    // between them.
    EXPECT_EQ(m_notices, (std::vector<std::string>{"2:1..4=1", "-1", "2:0..479=1", "2:1..999=1", "2", "-1"}));
    EXPECT_EQ(m_fields.GetSelected(), -1);
}

TEST_F(LocatorFields, WithoutASongTheFieldsShowTheStart)
{
    // A position away from the start comes first, so the return to 1:1:0 can only be due to losing
    // the song.
    m_fields.SetFields(20, 2, 100);
    m_fields.SetSong(nullptr);
    EXPECT_EQ(Shown(), "001:01:000");
}

}  // namespace
}  // namespace kiv::test
