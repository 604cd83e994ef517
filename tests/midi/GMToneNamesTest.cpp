// The built-in tone and drum-set names read back by program and bank.
#include <gtest/gtest.h>

#include "CPortEntry.h"
#include "GMToneNames.h"

namespace {

// The GM name of every program.
const char* const kGMNames[128] = {
    "Grand Piano", "Bright Piano", "E.Grand", "Honky-tonk",
    "E.Piano 1", "E.Piano 2", "Harpsichord", "Clav.",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Perc. Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Akkordion", "Harmonica", "Bandoneon",
    "Nylon Gtr.", "Steel Gtr.", "Jazz Guitar", "Clean Guitar",
    "Muted Guitar", "Overdrive Gtr", "Distortion Gtr", "Gtr. Harmonics",
    "Acoustic Bass", "Fingered Bass", "Picked Bass", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Str.", "Pizzicato Str.", "Harp", "Timpani",
    "Strings 1", "Strings 2", "Syn. Strings 1", "Syn. Strings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Square Wave", "Saw Wave", "Calliope", "Chiffer Lead",
    "Charang", "Solo Vox", "Fifth Saw", "Bass Lead",
    "New Age Pad", "Warm Pad", "Polysynth Pad", "Choir Pad",
    "Bowed Pad", "Metallic Pad", "Halo Pad", "Sweep Pad",
    "Rain", "Soundtrack", "Crystal", "Athmosphere",
    "Brightness", "Goblins", "Echoes", "Sci-Fi",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Drum", "Synth Drum", "Rev. Cymbal",
    "Gtr Fret Noise", "Breath Noise", "Seashore", "Bird Tweed",
    "Telephone", "Helicopter", "Applaus", "Gunshot",
};

// One expected XG name with the bank and program that select it. The XG test looks each row up by
// its own MSB and again by MSB 0, and then asks for the same LSB and program in GS mode, where the
// plain GM name must come back.
struct Variation {
    // The program counts from 0 and is also used as an index into kGMNames, so a row must stay
    // within 0 to 127. The MSB is 0 in all rows but the one for program 59, which has 2.
    int msb, lsb, program;
    const char* name;
};

// The first and the last XG variation of every program that has any.
const Variation kVariations[] = {
    {0, 1, 0, "GrndPnoK"},
    {0, 41, 0, "Dream"},
    {0, 1, 1, "BritPnoK"},
    {0, 1, 2, "ElGrPnoK"},
    {0, 41, 2, "ElGrPno2"},
    {0, 1, 3, "HonkyTonkK"},
    {0, 1, 4, "El.Pno1K"},
    {0, 64, 4, "60sEl.P"},
    {0, 1, 5, "El.Pno2K"},
    {0, 45, 5, "VXEl.P2"},
    {0, 1, 6, "Harpsi.K"},
    {0, 35, 6, "Harpsi.3"},
    {0, 1, 7, "Clavi.K"},
    {0, 65, 7, "PierceCl"},
    {0, 64, 10, "Orgel"},
    {0, 1, 11, "VibesK"},
    {0, 45, 11, "HardVibe"},
    {0, 1, 12, "MarimbaK"},
    {0, 98, 12, "LogDrum"},
    {0, 96, 14, "ChrchBel"},
    {0, 97, 14, "Carillon"},
    {0, 35, 15, "Dulcimr2"},
    {0, 97, 15, "Santur"},
    {0, 32, 16, "DelDrwOr"},
    {0, 67, 16, "DrawOrg3"},
    {0, 24, 17, "70sPcOr1"},
    {0, 37, 17, "PercOrg2"},
    {0, 64, 18, "RotaryOr"},
    {0, 66, 18, "FstRotar"},
    {0, 32, 19, "ChurOrg3"},
    {0, 65, 19, "TrmOrgFl"},
    {0, 40, 20, "PuffOrg"},
    {0, 32, 21, "Accordlt"},
    {0, 32, 22, "Harmo2"},
    {0, 64, 23, "TngoAcd2"},
    {0, 16, 24, "NylonGt2"},
    {0, 96, 24, "Ukelele"},
    {0, 16, 25, "SteelGt2"},
    {0, 96, 25, "Mandolin"},
    {0, 18, 26, "MelloGtr"},
    {0, 96, 26, "PdlSteel"},
    {0, 32, 27, "ChorusGt"},
    {0, 64, 27, "CleanGt2"},
    {0, 40, 28, "FunkGtr1"},
    {0, 96, 28, "Mu.DstGt"},
    {0, 43, 29, "Gt.Pinch"},
    {0, 12, 30, "DstRthmG"},
    {0, 45, 30, "RockRthm"},
    {0, 65, 31, "GtFeedbk"},
    {0, 64, 31, "AcoHarmo"},
    {0, 40, 32, "JazzRthm"},
    {0, 45, 32, "VXUprght"},
    {0, 18, 33, "FingrDrk"},
    {0, 65, 33, "ModAlem"},
    {0, 28, 34, "MutePkBa"},
    {0, 32, 35, "Fretles2"},
    {0, 97, 35, "Smooth"},
    {0, 27, 36, "ResoSlap"},
    {0, 32, 36, "PunchThm"},
    {0, 43, 37, "VeloSlap"},
    {0, 18, 38, "SynBa1Dk"},
    {0, 96, 38, "Hammer"},
    {0, 6, 39, "MelloSB1"},
    {0, 64, 39, "XWireBa"},
    {0, 8, 40, "SlowVln"},
    {0, 8, 44, "SlowTrSt"},
    {0, 40, 44, "SuspStr"},
    {0, 40, 46, "YangChin"},
    {0, 3, 48, "S.Strngs"},
    {0, 45, 48, "VeloStr"},
    {0, 3, 49, "S.SlwStr"},
    {0, 65, 49, "StrEns3"},
    {0, 27, 50, "ResoStr"},
    {0, 35, 50, "SynStr3"},
    {0, 3, 52, "S.Choir"},
    {0, 65, 52, "MaleAah"},
    {0, 64, 53, "VoiceDoo"},
    {0, 96, 53, "VoiceHmn"},
    {0, 40, 54, "SynVox2"},
    {0, 64, 54, "AnaVoice"},
    {0, 35, 55, "OrchHit2"},
    {0, 67, 55, "BrStab80"},
    {0, 16, 56, "Trumpet2"},
    {0, 96, 56, "FluglHrn"},
    {0, 18, 57, "Trmbone2"},
    {0, 16, 58, "Tuba2"},
    {2, 64, 59, "MuteTrp2"},
    {0, 6, 60, "FrHrSolo"},
    {0, 37, 60, "HornOrch"},
    {0, 35, 61, "Tp-TbSec"},
    {0, 39, 61, "BrssFall"},
    {0, 12, 62, "QuackBr"},
    {0, 64, 62, "AnaBrss1"},
    {0, 18, 63, "SoftBrs"},
    {0, 64, 63, "AnaBras2"},
    {0, 40, 65, "SaxSect"},
    {0, 43, 65, "HyprAlto"},
    {0, 40, 66, "BrthTnSx"},
    {0, 64, 66, "TnrSax2"},
    {0, 96, 71, "BassClar"},
    {0, 64, 75, "PanFlut2"},
    {0, 96, 75, "Kawala"},
    {0, 6, 80, "Square2"},
    {0, 66, 80, "SineLead"},
    {0, 6, 81, "Saw2"},
    {0, 96, 81, "SeqAna"},
    {0, 65, 82, "PurePad"},
    {0, 64, 82, "VentSyn"},
    {0, 64, 83, "Rubby"},
    {0, 64, 84, "DistLead"},
    {0, 65, 84, "WireLead"},
    {0, 24, 85, "SynthAah"},
    {0, 64, 85, "VoxLead"},
    {0, 35, 86, "BigFive"},
    {0, 16, 87, "Big-Low"},
    {0, 65, 87, "SoftWurl"},
    {0, 64, 88, "Fantasy2"},
    {0, 16, 89, "ThickPad"},
    {0, 65, 89, "RotarStr"},
    {0, 64, 90, "PolyPd80"},
    {0, 67, 90, "SquarPad"},
    {0, 64, 91, "Heaven2"},
    {0, 65, 91, "LitePad"},
    {0, 64, 92, "Glacier"},
    {0, 65, 92, "GlassPad"},
    {0, 64, 93, "TinePad"},
    {0, 65, 93, "PanPad"},
    {0, 20, 95, "Shwimmer"},
    {0, 65, 95, "Sweepy"},
    {0, 45, 96, "ClaviPad"},
    {0, 66, 96, "Caribean"},
    {0, 27, 97, "Prologue"},
    {0, 65, 97, "Rave"},
    {0, 12, 98, "SynDrCmp"},
    {0, 72, 98, "Gamelmba"},
    {0, 18, 99, "WarmAtms"},
    {0, 65, 99, "HarpVox"},
    {0, 69, 101, "MilkyWay"},
    {0, 72, 101, "Puffy"},
    {0, 65, 103, "Odyssey"},
    {0, 32, 104, "DetSitar"},
    {0, 97, 104, "Tamboura"},
    {0, 28, 105, "MuteBnjo"},
    {0, 98, 105, "Oud"},
    {0, 96, 106, "Tsugaru"},
    {0, 96, 107, "T.Koto"},
    {0, 97, 107, "Kanoon"},
    {0, 64, 108, "BigKalim"},
    {0, 64, 111, "Shanai2"},
    {0, 97, 111, "Hichriki"},
    {0, 96, 112, "Bonang"},
    {0, 101, 112, "AsianBel"},
    {0, 96, 113, "Atrigane"},
    {0, 97, 114, "GlasPerc"},
    {0, 96, 114, "Tablas"},
    {0, 96, 115, "Castanet"},
    {0, 96, 116, "Gr.Cassa"},
    {0, 64, 117, "MelTom2"},
    {0, 66, 117, "RockTom"},
    {0, 64, 118, "AnaTom"},
    {0, 65, 118, "ElecPerc"},
    {0, 64, 119, "RevCym2"},
    {0, 101, 119, "RevTom2"},
};

// Bank zero must give the plain GM name whatever the mode, on the first and the last channel. The
// loop then moves the bank numbers that a mode ignores away from zero and expects the same name.
TEST(GMToneNamesTest, EveryProgramHasItsGMNameInEveryModeAndBankZero)
{
    for (int program = 0; program < 128; ++program) {
        // Besides 0 to 3 the list holds 7, so a mode number outside that run must also fall back
        // to the GM names at bank zero.
        for (int mode : {0, 1, 2, 3, 7}) {
            EXPECT_EQ(GetGMToneName(0, 0, 0, program, mode), kGMNames[program]) << program << " mode " << mode;
            // Negative bank numbers count as zero here: -1 and -5 find the same name as 0 and 0,
            // even in the modes that compare one of them.
            EXPECT_EQ(GetGMToneName(15, -1, -5, program, mode), kGMNames[program]) << program << " mode " << mode;
        }
        // GM names ignore the bank; GS compares only the MSB, XG only the LSB.
        EXPECT_EQ(GetGMToneName(0, 5, 99, program, RESET_GM), kGMNames[program]);
        EXPECT_EQ(GetGMToneName(0, 0, 99, program, RESET_GS), kGMNames[program]);
        EXPECT_EQ(GetGMToneName(0, 99, 0, program, RESET_XG), kGMNames[program]);
    }
}

// The table holds just the ends of each program's run of variations, so the loop checks the edges
// of the lookup, and the single checks after it add a name from the middle and the one row with a
// different MSB.
TEST(GMToneNamesTest, XGVariationsAreFoundByLsbAndProgramWhateverTheMsb)
{
    for (const Variation& v : kVariations) {
        EXPECT_EQ(GetGMToneName(0, v.msb, v.lsb, v.program, RESET_XG), v.name) << v.program << ":" << v.lsb;
        // For rows with MSB 0 this repeats the lookup above. It matters for program 59, where the
        // row has MSB 2 and LSB 64: "MuteTrp2" must be found under 0:64 as well as under 2:64.
        EXPECT_EQ(GetGMToneName(0, 0, v.lsb, v.program, RESET_XG), v.name) << v.program << ":" << v.lsb;
        // Asks with MSB 0 and not with the row's own. GS compares the MSB, so the 2 of program 59
        // would give the missing mark instead of the GM name, as the last check of this test
        // shows.
        EXPECT_EQ(GetGMToneName(0, 0, v.lsb, v.program, RESET_GS), kGMNames[v.program]) << "GS names no XG bank";
    }
    // LSB 40 lies between the first and last rows of program 16, which are 32 and 67, so this name
    // is not in the table above. It also contains a double quote, which must come back unchanged.
    EXPECT_EQ(GetGMToneName(0, 0, 40, 16, RESET_XG), "16+2\"2/3");
    EXPECT_EQ(GetGMToneName(0, 2, 64, 59, RESET_XG), "MuteTrp2");
    EXPECT_EQ(GetGMToneName(0, 2, 0, 59, RESET_GS), "---") << "the one variation with MSB 2 is XG only";
}

// Covers numbers outside their ranges, banks that have no entry, and the drum channel, where the
// name is that of a drum set and not of a tone.
TEST(GMToneNamesTest, EdgeCasesAnswerTheMissingMark)
{
    struct Case {
        // Channels count from 0, so 9 is the drum channel, which MIDI users know as channel 10.
        int channel, msb, lsb, program, mode;
        const char* name;
    };
    // An XG or GS bank without an entry gives "---" and not the GM name: 0:99 in XG, 8:0 in GS.
    // Numbers must not wrap at a byte, as program 256 or MSB 256 would then become 0 and find
    // "Grand Piano". On channel 9 in the GM and NONE rows, program 200 still answers "GM Drums",
    // but -1 does not. XG drum sets need both bank numbers to match: 127:0 with program 0 has a
    // different answer from 127:1, and an LSB of -1 counts as 0, which finds "FireWork".
    const Case cases[] = {
        {0, 0, 0, 0, RESET_GM, "Grand Piano"},
        {9, 0, 0, 0, RESET_GM, "GM Drums"},
        {9, 0, 0, 200, RESET_NONE, "GM Drums"},
        {0, 0, 1, 0, RESET_XG, "GrndPnoK"},
        {0, 0, 99, 0, RESET_XG, "---"},
        {0, 8, 0, 0, RESET_GS, "---"},
        {0, 0, 0, -1, RESET_GM, "---"},
        {9, 0, 0, -1, RESET_GM, "---"},
        {0, 0, 0, 128, RESET_GM, "---"},
        {0, 0, 0, 256, RESET_XG, "---"},
        {0, 256, 0, 0, RESET_GS, "---"},
        // Drum sets: GS by program alone, XG by MSB, LSB and program.
        {9, 0, 0, 16, RESET_GS, "Power"},
        {9, 5, 7, 0, RESET_GS, "Standard"},
        {9, 0, 0, 1, RESET_GS, "---"},
        {9, 0, 0, 127, RESET_GS, "GM"},
        {9, 127, 0, 16, RESET_XG, "Rock"},
        {9, 127, 0, 1, RESET_XG, "Standrd2"},
        {9, 127, 0, 127, RESET_XG, "---"},
        {9, 127, 1, 0, RESET_XG, "---"},
        {9, 0, 0, 0, RESET_XG, "---"},
        {9, 126, 0, 1, RESET_XG, "SFX2"},
        {9, 64, 0, 0, RESET_XG, "CuttngNz"},
        {9, 64, 0, 101, RESET_XG, "Applaus2"},
        {9, 64, -1, 115, RESET_XG, "FireWork"},
        {9, 64, 0, 6, RESET_XG, "---"},
    };
    // A mismatch does not end the loop, so one run reports all the rows that fail. The text after
    // each check prints the row's channel, bank, program and mode, since the source line is the
    // same for all of them.
    for (const Case& c : cases)
        EXPECT_EQ(GetGMToneName(c.channel, c.msb, c.lsb, c.program, c.mode), c.name)
            << c.channel << " " << c.msb << ":" << c.lsb << " " << c.program << " mode " << c.mode;
}

}  // namespace
