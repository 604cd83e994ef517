// The instrument definitions: the list, their names of tones and the resets they send.
#include "PortTableFixture.h"

#include "CMidiInstNS5R.h"

namespace {

// The order must match the list's own, because the first test compares index by index.
const char* const kNames[] = {"Default", "Generic GM", "Generic GS", "Generic XG", "Yamaha P50m", "Korg NS5R"};

class CMidiInstListTest : public PortTableFixture {
protected:
    // FindByName answers an unknown name with the default definition, so a misspelt name in a case
    // table tests Default instead of failing by itself.
    CMidiInst* Find(const char* name) { return GetMidiInstList()->FindByName(name); }
};

TEST_F(CMidiInstListTest, TheListHoldsTheSixDefinitionsInOrderAndFallsBackToDefault)
{
    CMidiInstList* list = GetMidiInstList();
    // ASSERT ends the test on a wrong count, before the loop uses indexes the list may not have.
    ASSERT_EQ(list->GetCount(), 6);
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(list->GetAt(index)->GetName(), kNames[index]);
        // This compares pointers, so the lookup must return the list's own object.
        EXPECT_EQ(list->FindByName(kNames[index]), list->GetAt(index));
    }
    EXPECT_EQ(list->GetDefault(), list->GetAt(0));
    // Names match exactly: a difference in case, a trailing space or an empty name each ends at
    // the default.
    EXPECT_EQ(list->FindByName("generic gm"), list->GetDefault());
    EXPECT_EQ(list->FindByName("Generic GM "), list->GetDefault());
    EXPECT_EQ(list->FindByName(""), list->GetDefault());
}

TEST_F(CMidiInstListTest, EachDefinitionNamesTonesByItsOwnRules)
{
    struct Case {
        const char* definition;
        int channel, msb, lsb, program, mode;
        const char* name;
    };
    // Neighbouring rows differ in one input to show what counts. Bank 0:1 leaves Generic GM at
    // "Grand Piano" but gives "GrndPnoK" under Generic XG, where the unlisted bank 0:99 gives
    // "---".
    const Case cases[] = {
        {"Default", 0, 0, 0, 0, RESET_GM, "???"},
        {"Default", 9, 0, 0, -1, RESET_GM, "???"},
        {"Generic GM", 0, 0, 0, 0, RESET_XG, "Grand Piano"},
        {"Generic GM", 0, 0, 1, 0, RESET_XG, "Grand Piano"},
        {"Generic GM", 9, 127, 0, 16, RESET_XG, "GM Drums"},
        {"Generic GS", 9, 0, 0, 16, RESET_GM, "Power"},
        {"Generic GS", 0, 8, 0, 0, RESET_GM, "---"},
        {"Generic XG", 0, 0, 1, 0, RESET_GM, "GrndPnoK"},
        {"Generic XG", 0, 0, 99, 0, RESET_GM, "---"},
        {"Generic XG", 9, 127, 0, 16, RESET_GM, "Rock"},
        {"Yamaha P50m", 0, 0, 0, 0, RESET_GM, "bright piano s+s"},
        {"Yamaha P50m", 9, 5, 5, 12, RESET_XG, "cp80, mono"},
        {"Yamaha P50m", 0, 0, 0, 28, RESET_GM, "no sound"},
        {"Yamaha P50m", 0, 0, 0, 29, RESET_GM, "???"},
        {"Yamaha P50m", 0, 0, 0, -1, RESET_GM, "???"},
        // The NS5R names by the mode its caller asks for.
        {"Korg NS5R", 0, 0, 1, 0, RESET_XG, "GrndPnoK"},
        {"Korg NS5R", 0, 0, 1, 0, RESET_GS, "Grand Piano"},
        {"Korg NS5R", 9, 0, 0, 16, RESET_GS, "Power"},
        {"Korg NS5R", 9, 0, 0, 16, RESET_NONE, "GM Drums"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.definition)->GetToneName(c.channel, c.msb, c.lsb, c.program, c.mode), c.name)
            << c.definition << " " << c.channel << " " << c.msb << ":" << c.lsb << " " << c.program;
}

TEST_F(CMidiInstListTest, InitializeSendsTheResetOfTheModuleAndTheKind)
{
    const Bytes gm = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const Bytes gs = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    const Bytes xg = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    struct Case {
        const char* definition;
        int kind;
        Messages sent;
    };
    // The kind asked for does not always decide: Generic GM sends gm even for RESET_XG, while
    // RESET_NONE gets gs from Generic GS and xg from the NS5R.
    const Case cases[] = {
        {"Default", RESET_GM, {}},
        {"Generic GM", RESET_XG, {gm}},
        {"Generic GS", RESET_GM, {gm}},
        {"Generic GS", RESET_GS, {gs}},
        {"Generic GS", RESET_NONE, {gs}},
        {"Generic XG", RESET_GM, {xg}},
        {"Yamaha P50m", RESET_XG, {gm}},
        {"Korg NS5R", RESET_NONE, {xg}},
        {"Korg NS5R", RESET_GM, {gm}},
        {"Korg NS5R", RESET_GS, {gs}},
        {"Korg NS5R", RESET_XG, {xg}},
    };
    for (const Case& c : cases) {
        Find(c.definition)->Initialize(0, c.kind);
        // Captured() also has to empty the capture, or the check below would still see this reset.
        EXPECT_EQ(Captured(), c.sent) << c.definition << " kind " << c.kind;
        // Another port, or none, hears nothing.
        Find(c.definition)->Initialize(1, c.kind);
        Find(c.definition)->Initialize(PORT_TABLE_SIZE, c.kind);
        EXPECT_TRUE(Captured().empty());
    }
    // The cast is unchecked and relies on the lookup finding the NS5R, not the default.
    auto* ns5r = static_cast<CMidiInstNS5R*>(Find("Korg NS5R"));
    // The mode is left from the table's last row, RESET_XG, so a later NS5R row of another kind
    // would change it.
    EXPECT_EQ(ns5r->GetMode(), RESET_XG);
    ns5r->Initialize(0, RESET_GS);
    EXPECT_EQ(ns5r->GetMode(), RESET_GS);
}

}  // namespace
