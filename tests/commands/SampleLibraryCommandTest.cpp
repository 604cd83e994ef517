// The sample-data command with the program's phrase library: the saves of one opening are one
// undo step, and an opening that saved nothing leaves the song, its history and its unsaved mark
// alone.
#include "CKivCmdStack.h"
#include "CKivDocCommands.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "KivResourceIds.h"
#include "SamplePhraseLibrary.h"

#include <QCoreApplication>

#include <chrono>

namespace {

using D = CDlgSampleData;

// One 4/4 bar, four quarters of 480 ticks; the song positions and offsets below are multiples of
// it.
constexpr int kBar = 1920;

// Walks the parts of track 1 and keeps the tick of each note, leaving other kinds of event out.
// Track 1 must exist and be a MIDI track, as the cast is unchecked.
std::vector<int> BassNoteTicks(CKivSong& song)
{
    std::vector<int> ticks;
    for (const auto& part : static_cast<CMidiTrack*>(song.FindTrack(1))->GetParts())
        for (const auto& entry : part.second->GetEvents())
            if (static_cast<const CMidiEvent*>(entry.second)->GetKind() == MEK_NOTE)
                ticks.push_back(entry.first);
    return ticks;
}

class SampleLibraryCommand : public SamplePhraseLibrary {
protected:
    void SetUp() override
    {
        SamplePhraseLibrary::SetUp();
        m_doc->SetDialogService(std::make_unique<CKivDocCommands>(*m_doc));
        CKivDocCommands::RegisterSampleLibrary();
    }
    void TearDown() override
    {
        // The slot is static and outlives the fixture, so it is emptied here or later tests in the
        // same process would still find the library in it.
        CKivDocCommands::SampleData() = nullptr;
        SamplePhraseLibrary::TearDown();
    }
    // The script is queued before the command is sent, because the dialog it drives runs inside
    // that command. Callers check the song as soon as this returns.
    void Open(std::function<void(CDialog&)> script)
    {
        QueueDialogScript(std::move(script));
        Command(ID_SAMPLE_DATA);
    }
    int Steps() const { return m_doc->GetUndoStack()->GetCount(); }
};

TEST_F(SampleLibraryCommand, SavesInARowAreOneUndoStep)
{
    EXPECT_TRUE(Enabled(ID_SAMPLE_DATA));
    Song().SetPosition(CSong::POS_CURRENT, kBar);
    const std::vector<BYTE> before = BytesWithoutSelection();
    const int steps = Steps();
    Open([](CDialog& d) {
        Choose(d, D::IDC_PHRASE, 1);  // A: four bars of 4/4
        Click(d, D::IDC_SAVE);
        Click(d, D::IDC_SAVE);
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(Steps(), steps + 1);
    // Two copies of four bars, starting at bar 2: 1920 + 2 * 4 * 1920 = 17280. Each save therefore
    // moves the position on, and the next one starts there.
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), 9 * kBar);
    // Back to back: the second copy is the first moved by the phrase's length.
    const std::vector<int> ticks = BassNoteTicks(Song());
    ASSERT_EQ(ticks.size() % 2, 0u);
    const std::size_t half = ticks.size() / 2;
    // With no notes the loop below would compare nothing and still pass.
    ASSERT_GT(half, 0u);
    EXPECT_EQ(ticks.front(), kBar);
    for (std::size_t i = 0; i < half; ++i)
        EXPECT_EQ(ticks[half + i], ticks[i] + 4 * kBar) << i;
    const std::vector<BYTE> saved = BytesWithoutSelection();
    EXPECT_NE(saved, before);

    m_doc->OnEditUndo();
    EXPECT_EQ(BytesWithoutSelection(), before);
    EXPECT_EQ(g_tempoMap.GetTempo(kBar), CTempoMap::kDefaultTempo);
    m_doc->OnEditRedo();
    EXPECT_EQ(BytesWithoutSelection(), saved);
}

TEST_F(SampleLibraryCommand, ListeningThenClosingRecordsNothing)
{
    const std::vector<BYTE> before = SongBytes();
    const int steps = Steps();
    // The count includes undone steps, so it alone would not show a moved cursor.
    const int cursor = m_doc->GetUndoStack()->GetCursor();
    m_doc->SetModifiedFlag(FALSE);  // just saved
    Open([](CDialog& d) {
        auto& dialog = static_cast<D&>(d);
        Choose(d, D::IDC_STYLE, 17);
        Click(d, D::IDC_LISTEN);
        Click(d, D::IDC_LISTEN);
        // Qt events are pumped so that playing can run out; the five-second limit keeps the test
        // from hanging if it does not.
        const auto start = std::chrono::steady_clock::now();
        while (dialog.IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            QCoreApplication::processEvents();
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), cursor);
    EXPECT_FALSE(m_doc->IsModified()) << "nothing to offer to save";
}

}  // namespace
