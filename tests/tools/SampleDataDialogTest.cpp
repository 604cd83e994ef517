// The sample-phrase library on a new song, over a copy of the repository's phrases: the styles
// and their phrase lists, the part and destination rules of Save and Listen, where a save puts
// the parts and the time signature, listening on the dialog's own player, a phrase file gone
// while the dialog is open or cut short, and the choices that outlive the dialog.
#include "CBeatMap.h"
#include "CComboBox.h"
#include "CKeySigMap.h"
#include "CKivCmdStack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "SamplePhraseLibrary.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using D = CDlgSampleData;

// Ticks in a 4/4 bar, 480 to a quarter note. A 3/4 bar is then 3 x 480 = 1440 ticks, the figure
// the waltz test uses.
constexpr int kBar = 1920;

// The notes of a track: tick, channel.
std::vector<std::pair<int, int>> NotesOf(const CTrack* track)
{
    // The cast to CMidiTrack is unchecked, so callers must pass the id of a MIDI track that
    // exists. Notes come in the order in which the track keeps its parts and events; tests that
    // read front() and back() as the earliest and the latest note rely on that being time order.
    std::vector<std::pair<int, int>> notes;
    for (const auto& part : static_cast<const CMidiTrack*>(track)->GetParts())
        for (const auto& entry : part.second->GetEvents()) {
            const auto* event = static_cast<const CMidiEvent*>(entry.second);
            if (event->GetKind() == MEK_NOTE)
                notes.emplace_back(event->GetTick(), event->GetChannel());
        }
    return notes;
}

std::vector<BYTE> KeySignatureBytes()
{
    // Storing the global key map in memory gives a plain byte string, so two states can be
    // compared without knowing the map's fields.
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    g_keySigMap.Store(ar);
    // The archive buffers what is written to it; closing it first puts the last bytes into the
    // file before they are detached.
    ar.Close();
    return file.Detach();
}

class SampleDataDialog : public SamplePhraseLibrary {
protected:
    // DoModal returns only once the dialog has ended, so the script is queued beforehand and runs
    // while the dialog is open. An ASSERT that fails inside a script leaves the script, not the
    // test around it.
    INT_PTR Run(std::function<void(CDialog&)> script)
    {
        QueueDialogScript(std::move(script));
        D dialog(*m_doc);
        const INT_PTR result = dialog.DoModal();
        // Read here because the dialog is a local that is gone once Run returns. A later Run
        // overwrites the value.
        m_changed = dialog.HasChangedSong();
        return result;
    }
    CTrack* Track(int id) { return Song().FindTrack(id); }

    bool m_changed = false;
};

TEST_F(SampleDataDialog, EachStyleListsItsFivePhrasesInTheListOrder)
{
    Run([](CDialog& d) {
        auto* styles = static_cast<CComboBox*>(d.GetDlgItem(D::IDC_STYLE));
        auto* phrases = static_cast<CComboBox*>(d.GetDlgItem(D::IDC_PHRASE));
        ASSERT_EQ(styles->GetCount(), D::kStyles);
        EXPECT_EQ(styles->GetCurSel(), 0);
        // Spot checks: the first and third styles and two further down, enough to show a list that
        // has slipped by a row.
        for (const auto& [index, name] : {std::pair{0, "4 位"}, {2, "16 位"}, {7, "R&B"}, {17, "管弦乐"}}) {
            CString text;
            styles->GetLBText(index, text);
            EXPECT_EQ(text, name);
        }
        for (int style = 0; style < D::kStyles; ++style) {
            SCOPED_TRACE(style);
            Choose(d, D::IDC_STYLE, style);
            ASSERT_EQ(phrases->GetCount(), 5);
            EXPECT_EQ(phrases->GetCurSel(), 0) << "a new style starts at its intro";
            std::string last;
            // Row and item data are separate things: the item data is the index into the style's
            // ids. The fifth characters, taken row by row, read 0, 1, 3, 2, 4, so the third and
            // fourth rows stand in the other order than their ids count.
            for (int item = 0; item < 5; ++item)
                last += D::kStyleTable[std::size_t(style)].ids[phrases->GetItemData(item)][4];
            EXPECT_EQ(last, "01324");
        }
        // Read after the loop, thus from the last style's list. The third label belongs to the id
        // with a 3 and the fourth to the id with a 2.
        std::vector<CString> labels(5);
        for (int item = 0; item < 5; ++item)
            phrases->GetLBText(item, labels[std::size_t(item)]);
        EXPECT_EQ(labels, (std::vector<CString>{"介绍", "A调", "过门", "B调", "正在编辑"}));
    });
    EXPECT_FALSE(m_changed);
}

TEST_F(SampleDataDialog, TwoPartsOnOneTrackDisableSaveAndListen)
{
    // The script creates one clash at a time and clears it by unticking a part, which shows that
    // an unticked part's track no longer counts, even though its combo box still holds the choice.
    Run([](CDialog& d) {
        EXPECT_TRUE(ControlEnabled(d, D::IDC_SAVE));
        EXPECT_TRUE(ControlEnabled(d, D::IDC_LISTEN));
        Choose(d, D::IDC_ACC1_TRACK, 1);  // the bass's track
        EXPECT_FALSE(ControlEnabled(d, D::IDC_SAVE));
        EXPECT_FALSE(ControlEnabled(d, D::IDC_LISTEN));
        Tick(d, D::IDC_ACC1, false);
        EXPECT_TRUE(ControlEnabled(d, D::IDC_SAVE));
        EXPECT_FALSE(ControlEnabled(d, D::IDC_ACC1_TRACK));
        // The drums count as track 9 wherever they go.
        Choose(d, D::IDC_BASS_TRACK, 9);
        EXPECT_FALSE(ControlEnabled(d, D::IDC_SAVE));
        Tick(d, D::IDC_DRUMS, false);
        EXPECT_TRUE(ControlEnabled(d, D::IDC_LISTEN));
        // Accompaniment 1 and the drums are unticked already, so these two were the last parts
        // left.
        for (UINT box : {D::IDC_BASS, D::IDC_ACC2})
            Tick(d, box, false);
        EXPECT_FALSE(ControlEnabled(d, D::IDC_SAVE)) << "no part";
        EXPECT_FALSE(ControlEnabled(d, D::IDC_LISTEN));
    });
}

TEST_F(SampleDataDialog, TheDrumsGoIntoTheFirstDrumTrack)
{
    // Track 3 now precedes track 9 as a drum track. The other parts are unticked below so that any
    // note found in track 3 must come from the drums.
    static_cast<CMidiTrack*>(Track(3))->SetKind(TK_DRUM);
    const CString drumName = Track(9)->GetName();
    EXPECT_EQ(Run([&](CDialog& d) {
                  EXPECT_EQ(d.GetDlgItemText(D::IDC_DRUM_TRACK), drumName) << "the static names track 9";
                  for (UINT box : {D::IDC_BASS, D::IDC_ACC1, D::IDC_ACC2})
                      Tick(d, box, false);
                  // Save leaves the dialog open, so the script must close it. After a save even
                  // the Cancel command makes DoModal return IDOK, which is how the caller learns
                  // that something was kept.
                  Click(d, D::IDC_SAVE);
                  Click(d, IDCANCEL);
              }),
              IDOK);
    EXPECT_TRUE(m_changed);
    const auto notes = NotesOf(Track(3));
    ASSERT_FALSE(notes.empty());
    for (const auto& [tick, channel] : notes)
        EXPECT_EQ(channel, 3) << "the destination's channel";
    for (int id : {1, 2, 9})
        EXPECT_TRUE(NotesOf(Track(id)).empty()) << id;
}

TEST_F(SampleDataDialog, AWaltzSavedAtBarFiveSetsThreeFourThereAndKeepsTheKeys)
{
    {
        // The key signature is set under the song's lock, in a block of its own so that the lock
        // is released before the dialog runs.
        const auto lock = Song().Lock();
        g_keySigMap.SetKeySig(2 * kBar, 2, false);
    }
    const std::vector<BYTE> keys = KeySignatureBytes();
    // Four 4/4 bars are 4 x 1920 = 7680 ticks, the start of bar five. The save writes from the
    // current position on.
    Song().SetPosition(CSong::POS_CURRENT, 4 * kBar);
    // A note just after where the phrase ends, which the save must not take.
    auto* after = new CMidiEvent(0, 1, 4 * kBar + 4 * 1440, MEK_NOTE, 40, 100, 0, 240);
    ASSERT_TRUE(Song().InsertTrackEvent(static_cast<CMidiTrack*>(Track(1)), after));
    Run([](CDialog& d) {
        // The style has to come first, because choosing one puts the phrase list back on its first
        // row.
        Choose(d, D::IDC_STYLE, 10);  // 3/4
        Choose(d, D::IDC_PHRASE, 1);  // A: four bars
        Click(d, D::IDC_SAVE);
        Click(d, IDCANCEL);
    });
    int numerator = 0, denominator = 0;
    CBeatMap::GetGlobal()->GetBeatAt(4 * kBar, numerator, denominator);
    // Both numbers packed into one: 3/4 gives 3 x 10 + 4 = 34, and 4/4 gives 44. The second query
    // looks at tick 7679, the last one before the change.
    EXPECT_EQ(numerator * 10 + denominator, 34);
    CBeatMap::GetGlobal()->GetBeatAt(4 * kBar - 1, numerator, denominator);
    EXPECT_EQ(numerator * 10 + denominator, 44) << "the bars before stay";
    EXPECT_EQ(KeySignatureBytes(), keys);
    EXPECT_EQ(g_tempoMap.GetTempo(0), CTempoMap::kDefaultTempo);
    // Tempo is kept as microseconds per quarter note: 72 beats a minute are 60000000 / 72 =
    // 833333. The song's start keeps the default.
    EXPECT_EQ(g_tempoMap.GetTempo(4 * kBar), 60000000 / 72);
    const auto notes = NotesOf(Track(1));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().first, 4 * kBar);
    // The phrase fills 4 x 1440 = 5760 ticks from 7680, so its range ends just before 13440, where
    // the note inserted above lies.
    EXPECT_EQ(notes.back().first, 4 * kBar + 4 * 1440) << "the next bar's note stays";
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), 4 * kBar + 4 * 1440) << "the next save goes on from there";
}

TEST_F(SampleDataDialog, ListeningPlaysTheChosenPartsAndLeavesTheSongAlone)
{
    // The whole song is taken as bytes, so any trace that listening leaves in it shows in the
    // comparison at the end.
    const std::vector<BYTE> before = SongBytes();
    // Reading a phrase numbers its tracks from 0: the song's next track must not reuse an id.
    const int nextTrackId = CTrack::s_nNextId;
    EXPECT_EQ(Run([](CDialog& d) {
                  auto& dialog = static_cast<D&>(d);
                  Choose(d, D::IDC_STYLE, 10);  // another tempo and metre than the song's
                  Tick(d, D::IDC_ACC2, false);
                  Click(d, D::IDC_LISTEN);
                  ASSERT_TRUE(dialog.IsPlaying());
                  EXPECT_EQ(d.GetDlgItemText(D::IDC_LISTEN), "停止");
                  for (UINT id : {UINT(D::IDC_STYLE), UINT(D::IDC_SAVE), UINT(D::IDC_BASS), UINT(IDCANCEL)})
                      EXPECT_FALSE(ControlEnabled(d, id)) << id;
                  EXPECT_TRUE(ControlEnabled(d, D::IDC_LISTEN));
                  // The dialog plays a scratch song of its own. The ticked parts are soloed there,
                  // so tracks 1, 2 and 9 sound, while track 3, whose part was unticked, counts as
                  // muted.
                  CKivSong& scratch = *dialog.GetScratchSong();
                  EXPECT_TRUE(scratch.IsSoloActive());
                  for (const auto& [id, on] : {std::pair{1, true}, {2, true}, {3, false}, {9, true}}) {
                      auto* track = static_cast<CMidiTrack*>(scratch.FindTrack(id));
                      EXPECT_EQ(scratch.IsMuted(track), !on) << id;
                  }
                  // The same button stops the playing.
                  Click(d, D::IDC_LISTEN);
                  const auto start = std::chrono::steady_clock::now();
                  // The end of playing is told through the event loop, so events must be pumped
                  // until it arrives. The five seconds turn a notice that never comes into a
                  // failed check instead of a hang.
                  while (dialog.IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
                      QCoreApplication::processEvents();
                  EXPECT_FALSE(dialog.IsPlaying()) << "the stopped notice";
                  EXPECT_EQ(d.GetDlgItemText(D::IDC_LISTEN), "试听");
                  EXPECT_TRUE(ControlEnabled(d, D::IDC_SAVE));
                  // Listen again and close while it plays.
                  Click(d, D::IDC_LISTEN);
                  // Cancel is disabled during playing, but Click sends the command straight to the
                  // dialog, so closing in mid-play is still put to the test.
                  Click(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_FALSE(m_changed);
    EXPECT_EQ(SongBytes(), before);
    // The phrase has a tempo of its own, and the tempo map is global: after listening it must hold
    // the song's tempo again.
    EXPECT_EQ(g_tempoMap.GetTempo(0), CTempoMap::kDefaultTempo);
    EXPECT_EQ(CTrack::s_nNextId, nextTrackId);
}

TEST_F(SampleDataDialog, APhraseGoneAfterASaveKeepsTheSaveAndEndsAsClose)
{
    const fs::path intro = PhraseFile(0, 0);
    EXPECT_EQ(Run([&](CDialog& d) {
                  Click(d, D::IDC_SAVE);
                  fs::remove(intro);
                  // The answer is queued before the click because the message box opens inside the
                  // second Save, which reads the phrase from disk again. The failure then ends the
                  // dialog by itself; the script sends no Cancel.
                  CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
                  Click(d, D::IDC_SAVE);
              }),
              IDOK);
    EXPECT_TRUE(m_changed);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts().front(), "采样数据载入失败。\n请确认采样数据的位置正确性、并重新安装程序。");
    // The first save went to the start of the song and survives the failure of the second.
    EXPECT_EQ(NotesOf(Track(1)).front().first, 0);

    // At opening: nothing to keep.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    // No script this time: the dialog fails while opening and must end on its own. With no save
    // made the result is IDCANCEL, and the count of boxes goes from one to two.
    D dialog(*m_doc);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(BoxTexts().size(), 2u);
}

// A phrase file that cannot be read whole (here one cut short) fails to load as a file that is
// gone does: the dialog keeps no part of a phrase.
TEST_F(SampleDataDialog, APhraseFileCutShortFailsToLoad)
{
    const fs::path intro = PhraseFile(0, 0);
    // Two bytes less leave the file present and almost whole, so a check for its existence alone
    // would not notice.
    fs::resize_file(intro, fs::file_size(intro) - 2);
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    D dialog(*m_doc);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts().front(), "采样数据载入失败。\n请确认采样数据的位置正确性、并重新安装程序。");
}

TEST_F(SampleDataDialog, TheChoicesComeBackAtTheNextOpening)
{
    // This opening ends with Cancel and without a save, so the choices are kept however the dialog
    // is left. The style is chosen before the phrase, which a change of style would reset.
    Run([](CDialog& d) {
        Choose(d, D::IDC_STYLE, 4);
        Choose(d, D::IDC_PHRASE, 3);
        Tick(d, D::IDC_ACC2, false);
        Choose(d, D::IDC_BASS_TRACK, 5);
        Click(d, IDCANCEL);
    });
    Run([](CDialog& d) {
        EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(D::IDC_STYLE))->GetCurSel(), 4);
        EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(D::IDC_PHRASE))->GetCurSel(), 3);
        EXPECT_EQ(d.IsDlgButtonChecked(D::IDC_ACC2), UINT(BST_UNCHECKED));
        // The track list follows its part's box at opening too, not just when the box is clicked.
        EXPECT_FALSE(ControlEnabled(d, D::IDC_ACC2_TRACK));
        EXPECT_EQ(d.IsDlgButtonChecked(D::IDC_BASS), UINT(BST_CHECKED));
        EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(D::IDC_BASS_TRACK))->GetCurSel(), 5);
        // Never touched by the script: the first accompaniment still has its starting track.
        EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(D::IDC_ACC1_TRACK))->GetCurSel(), 2);
    });
}

}  // namespace
