// The document's import and export drivers: progress to the window, failures as false answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "CArchive.h"
#include "CException.h"
#include "CFile.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CProgressTarget.h"
#include "CSMFExporter.h"
#include "CSMFImporter.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Runs the MIDI file importer and exporter on real files in a scratch folder and on archives in
// memory. ImportFile and ExportFile are expected to answer false when they fail, while Import on
// an archive is expected to throw. A recording window collects the percentages a driver sends, and
// note counts stand in for a full comparison of songs. Each test gets its own folder and recorder
// from the fixture, which removes the folder afterwards.
constexpr UINT kProgressMessage = 0x8000 + 1300;

// What the status bar would have been sent.
class CRecordingTarget : public CProgressTarget {
public:
    void SendProgress(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        EXPECT_EQ(message, kProgressMessage);
        EXPECT_EQ(lParam, 0);
        percents.push_back(int(wParam));
    }
    std::vector<int> percents;
};

// Equal neighbours pass; only a step back fails. An empty list ends the helper at once, before
// back() would read a missing element, but the calling test goes on.
void ExpectRisingTo100(const std::vector<int>& percents)
{
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_LE(percents[i - 1], percents[i]);
}

const std::string kSong = kiv::test::TestDataPath("/midi/songs/MIDI_sample-480.mid");

// The dynamic_cast skips tracks of other kinds. The static_cast is unchecked and relies on the
// parts of a MIDI track holding CMidiEvent objects only. Each comparison adds 0 or 1.
int NoteCount(const CSong& song)
{
    int notes = 0;
    for (const CTrack* track : song.GetTracks())
        if (const auto* midi = dynamic_cast<const CMidiTrack*>(track))
            for (const auto& part : midi->GetParts())
                for (const auto& entry : part.second->GetEvents())
                    notes += static_cast<const CMidiEvent*>(entry.second)->GetKind() == MEK_NOTE;
    return notes;
}

class SMFDriversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's folders.
        m_dir = fs::temp_directory_path() / ("kiv-smf-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string PathOf(const char* name) const { return (m_dir / name).string(); }

    fs::path m_dir;
    CRecordingTarget m_window;
};

TEST_F(SMFDriversTest, ImportFileReportsProgressAndNumbersTracksFromZero)
{
    CKivSong song;
    // Moving the id counter away from zero gives the check on the front track its meaning: id 0
    // must come from the import, not from a counter that happened to be fresh.
    CTrack::s_nNextId = 50;
    CSMFImporter importer(&song);
    importer.SetProgressTarget(&m_window, kProgressMessage);
    ASSERT_TRUE(importer.ImportFile(kSong.c_str()));
    EXPECT_EQ(importer.GetFormat(), 1);
    EXPECT_EQ(importer.GetTitle(), song.GetTitle());
    ExpectRisingTo100(m_window.percents);
    EXPECT_GT(m_window.percents.size(), 1u);
    ASSERT_FALSE(song.GetTracks().empty());
    EXPECT_EQ(song.GetTracks().front()->GetId(), 0);
    EXPECT_GT(NoteCount(song), 0);
}

TEST_F(SMFDriversTest, ImportFileFailuresAnswerFalse)
{
    const std::string garbage = PathOf("garbage.mid");
    {
        CFile file(garbage.c_str(), CFile::modeCreate | CFile::modeWrite);
        // A header that claims 6 bytes and holds 3.
        const BYTE bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0};
        file.Write(bytes, UINT(sizeof bytes));
    }
    const std::string empty = PathOf("empty.mid");
    CFile(empty.c_str(), CFile::modeCreate | CFile::modeWrite).Close();
    // The four cases are a path that does not exist, a truncated header, a file of zero bytes and
    // a folder. m_window gathers the reports of all four, so the loop at the end judges them
    // together.
    for (const std::string& path : {PathOf("missing.mid"), garbage, empty, m_dir.string()}) {
        SCOPED_TRACE(path);
        CKivSong song;
        // Something the import must empty first.
        song.AddTrack(new CMidiTrack, false);
        CSMFImporter importer(&song);
        importer.SetProgressTarget(&m_window, kProgressMessage);
        // Checked before ImportFile runs, so the song has to be empty by the time the importer is
        // set up.
        EXPECT_TRUE(song.GetTracks().empty());
        EXPECT_FALSE(importer.ImportFile(path.c_str()));
        EXPECT_EQ(NoteCount(song), 0);
    }
    // Nothing was read to the end.
    for (int percent : m_window.percents)
        EXPECT_LT(percent, 100);
}

// A file cut inside a track chunk is read as far as it goes, and the driver says which track lost
// its end.
TEST_F(SMFDriversTest, ImportFileReadsAFileCutInsideATrackAndNamesTheTrack)
{
    const std::string cut = PathOf("cut.mid");
    {
        // The header gives format 1, one track and 0x01E0 = 480 ticks per quarter note. Only 10 of
        // the 256 track bytes follow: a note-on for key 60, its note-off 0x60 = 96 ticks later,
        // and a lone 0x90 without key and velocity. The finished note is the one counted below.
        CFile file(cut.c_str(), CFile::modeCreate | CFile::modeWrite);
        // A track chunk that claims 256 bytes and holds a note and a status byte.
        const BYTE bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 1, 0,
                              0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0, 0x90};
        file.Write(bytes, UINT(sizeof bytes));
    }
    CKivSong song;
    CSMFImporter importer(&song);
    ASSERT_TRUE(importer.ImportFile(cut.c_str()));
    EXPECT_EQ(NoteCount(song), 1);
    // The first track of an import is numbered 1: its id is 0.
    EXPECT_EQ(importer.GetDamagedTracks(), (std::vector<CMidiFile::SDamagedTrack>{{1, "TRACK 1", false, 0, {{1, ""}}}}));
}

TEST_F(SMFDriversTest, ImportFromAnArchiveLetsExceptionsThrough)
{
    CFile source(kSong.c_str(), CFile::modeRead);
    std::vector<BYTE> bytes(size_t(source.GetLength()));
    ASSERT_EQ(source.Read(bytes.data(), UINT(bytes.size())), bytes.size());
    {
        CKivSong song;
        CMemFile memory(bytes);
        CArchive ar(&memory, CArchive::load);
        CSMFImporter importer(&song);
        importer.SetProgressTarget(&m_window, kProgressMessage);
        ASSERT_TRUE(importer.Import(ar));
        EXPECT_EQ(importer.GetFormat(), 1);
        EXPECT_GT(NoteCount(song), 0);
        ExpectRisingTo100(m_window.percents);
    }
    // Ten bytes end inside the 14-byte header, after the format and before the track count; zero
    // bytes give the reader nothing at all.
    for (size_t length : {size_t(10), size_t(0)}) {
        SCOPED_TRACE(length);
        CKivSong song;
        CMemFile memory(std::vector<BYTE>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
        CArchive ar(&memory, CArchive::load);
        CSMFImporter importer(&song);
        EXPECT_THROW(importer.Import(ar), CArchiveException);
    }
}

TEST_F(SMFDriversTest, ExportWithoutASongWritesNothing)
{
    CSMFExporter exporter(nullptr);
    const std::string path = PathOf("none.mid");
    EXPECT_FALSE(exporter.ExportFile(path.c_str()));
    EXPECT_FALSE(fs::exists(path));
    CMemFile memory;
    CArchive ar(&memory, CArchive::store);
    EXPECT_FALSE(exporter.Export(ar));
    // Closing flushes what the archive has buffered, so the check on the data also catches bytes
    // that were queued but not yet written.
    ar.Close();
    EXPECT_TRUE(memory.Data().empty());
}

TEST_F(SMFDriversTest, ExportedFileImportsWithTheSameNotes)
{
    CKivSong original;
    ASSERT_TRUE(CSMFImporter(&original).ImportFile(kSong.c_str()));
    const int notes = NoteCount(original);

    const std::string path = PathOf("out.mid");
    CSMFExporter exporter(&original);
    exporter.SetProgressTarget(&m_window, kProgressMessage);
    ASSERT_TRUE(exporter.ExportFile(path.c_str()));
    ExpectRisingTo100(m_window.percents);
    EXPECT_GT(m_window.percents.size(), 1u);

    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        ASSERT_TRUE(CSMFExporter(&original).Export(ar));
        ar.Close();
    }
    CFile written(path.c_str(), CFile::modeRead);
    std::vector<BYTE> bytes(size_t(written.GetLength()));
    ASSERT_EQ(written.Read(bytes.data(), UINT(bytes.size())), bytes.size());
    EXPECT_EQ(bytes, memory.Data());

    CKivSong again;
    ASSERT_TRUE(CSMFImporter(&again).ImportFile(path.c_str()));
    EXPECT_EQ(NoteCount(again), notes);
}

// A write that fails half way (here at the file-size limit) answers false and leaves the file
// that was there byte for byte.
TEST_F(SMFDriversTest, FailedExportLeavesTheOldFile)
{
    CKivSong song;
    ASSERT_TRUE(CSMFImporter(&song).ImportFile(kSong.c_str()));
    const std::string path = PathOf("old.mid");
    const std::vector<BYTE> old = {'o', 'l', 'd'};
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write(old.data(), UINT(old.size()));
    }
    // Runs in the child process of the death test, because the lowered limit holds for a whole
    // process and would hit the later tests too. The exit code turns the answer round: 0 means
    // ExportFile returned false. A child killed by a signal fails the check as well, so the export
    // has to survive the limit and return.
    auto exportAboveTheLimit = [&] {
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::_Exit(CSMFExporter(&song).ExportFile(path.c_str()) ? 1 : 0);
    };
    EXPECT_EXIT(exportAboveTheLimit(), ::testing::ExitedWithCode(0), "");
    CFile written(path.c_str(), CFile::modeRead);
    std::vector<BYTE> bytes(size_t(written.GetLength()));
    ASSERT_EQ(written.Read(bytes.data(), UINT(bytes.size())), bytes.size());
    EXPECT_EQ(bytes, old);
    // One entry in the folder means that only old.mid is left, with no partial or temporary file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(SMFDriversTest, ExportFileToAnUnwritablePathAnswersFalse)
{
    CKivSong song;
    CSMFExporter exporter(&song);
    EXPECT_FALSE(exporter.ExportFile(PathOf("no/such/folder/out.mid").c_str()));
    EXPECT_FALSE(exporter.ExportFile(m_dir.string().c_str()));
}

}  // namespace
