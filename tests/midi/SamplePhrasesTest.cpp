// The sample-phrase library's files: what the generator writes is what the repository holds, and
// every phrase reads back through the program's importer with its four parts where the phrase
// dialog looks for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "CBeatMap.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CSMFImporter.h"
#include "CTempoMap.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Checks the phrase library in two steps. The first runs the Python generator into a scratch
// folder and compares each file it writes, byte for byte, with the library file at the same
// relative path. The second imports 100 library files by name and looks at tracks, metre, length
// and tempo. Metre and tempo are read from global maps, so they have to be checked after each
// import and before the next.
const fs::path kLibrary = fs::path(kiv::test::SourcePath()) / "data" / "Sample Data";

// A file that cannot be opened reads as an empty string, so a missing library file shows up as a
// difference from a generated file that has content.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int CountNotes(const CMidiTrack& track, int channel)
{
    int notes = 0;
    for (const auto& part : track.GetParts())
        for (const auto& entry : part.second->GetEvents()) {
            const auto* event = static_cast<const CMidiEvent*>(entry.second);
            notes += event->GetKind() == MEK_NOTE && event->GetChannel() == channel;
        }
    return notes;
}

TEST(SamplePhrases, TheGeneratorWritesTheCommittedFiles)
{
    if (std::system("python3 --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const fs::path out = fs::temp_directory_path() / ("kiv-phrases-" + std::to_string(getpid()));
    // Leftovers of an earlier process with the same id would otherwise be counted and compared.
    fs::remove_all(out);
    const std::string command = "python3 '" + (fs::path(kiv::test::SourcePath()) / "data/phrasesrc/make_phrases.py").string() +
                                "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const fs::path committed = kLibrary / fs::relative(entry.path(), out);
        EXPECT_EQ(ReadAll(entry.path()), ReadAll(committed)) << committed << ": run make_phrases.py after editing it";
    }
    EXPECT_EQ(files, 100);
    fs::remove_all(out);
}

TEST(SamplePhrases, EveryPhraseImportsWithItsFourPartsTempoAndMetre)
{
    int phrases = 0;
    int waltzes = 0;
    for (int style = 1; style <= 20; ++style) {
        const bool variant = style == 11 || style == 13 || style == 18 || style == 20;
        for (int kind = 0; kind < 5; ++kind) {
            char name[32];
            // Style 1, kind 4 gives 01/m0104.mid; style 11 is a variant, so its kind 0 gives
            // 11/m1110.mid.
            std::snprintf(name, sizeof name, "%02d/m%02d%d%d.mid", style, style, variant ? 1 : 0, kind);
            SCOPED_TRACE(name);
            CKivSong song;
            CSMFImporter importer(&song);
            ASSERT_TRUE(importer.ImportFile((kLibrary / name).string().c_str()));
            ++phrases;
            // The parts in the tracks with ids 1, 2, 3 and 9, each on its own channel.
            for (int channel : {1, 2, 3, 9}) {
                // A null from FindTrack stays null through the cast, so one check covers both a
                // missing track and one of another kind.
                const auto* track = dynamic_cast<const CMidiTrack*>(song.FindTrack(channel));
                ASSERT_NE(track, nullptr) << channel;
                EXPECT_EQ(track->GetChannel(), channel);
                EXPECT_GT(CountNotes(*track, channel), 0) << channel;
            }
            int numerator = 0, denominator = 0;
            CBeatMap::GetGlobal()->GetBeatAt(0, numerator, denominator);
            ASSERT_TRUE(denominator == 4 && (numerator == 4 || numerator == 3)) << numerator << "/" << denominator;
            waltzes += numerator == 3;
            // At 480 ticks per quarter note a bar is 1920 ticks in 4/4 and 1440 in 3/4. The
            // formula holds because the denominator was required to be 4.
            const int bar = 480 * numerator;
            EXPECT_GE(song.GetSongEnd(), bar);
            EXPECT_EQ(song.GetSongEnd() % bar, 0) << "a phrase is whole bars";
            EXPECT_NE(g_tempoMap.GetTempo(0), CTempoMap::kDefaultTempo) << "each style sets its tempo";
        }
    }
    EXPECT_EQ(phrases, 100);
    EXPECT_EQ(waltzes, 15) << "three styles in 3/4";
}

}  // namespace
