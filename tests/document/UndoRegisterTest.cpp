// Undo registers over every snapshot kind and restore rule: an edit bracketed by a register, then
// undo, redo and undo again, each checked against the song file's bytes; and the hints a view is
// sent when each snapshot is restored.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "CAttribute.h"
#include "CBeatEvent.h"
#include "CCmdOperation.h"
#include "CEventList.h"
#include "CKivCmdStack.h"
#include "CMemArchive.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CStUndoRegister.h"
#include "CTempoTrack.h"
#include "CTrackRecordAudit.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "DocumentFixture.h"
#include "EKivHint.h"
#include "RecordingView.h"

namespace {

CMidiTrack& TrackAt(CKivSong& song, int index)
{
    return static_cast<CMidiTrack&>(*GetTrackAt(song.GetTracks(), index));
}

CMidiEvent* NoteAt(CKivSong& song, int trackIndex, int tick)
{
    for (const auto& part : TrackAt(song, trackIndex).GetParts()) {
        for (const auto& entry : part.second->GetEvents()) {
            auto* event = static_cast<CMidiEvent*>(entry.second);
            if (event->GetTick() == tick && event->GetKind() == MEK_NOTE)
                return event;
        }
    }
    return nullptr;
}

CMidiEvent* NewNote(CMidiTrack& track, int tick, int key)
{
    auto* note = new CMidiEvent(0, track.GetChannel(), tick, MEK_NOTE, key, 100, 0, 240);
    note->SetTrack(&track, true);
    return note;
}

// A hint a view is sent: its code and high word.
using Hint = std::pair<int, int>;

struct RestoreCase {
    const char* name;
    int kind;
    int hintCode;
    int track;
    // Fills the list a kind-10 register snapshots and answers what the register is given.
    std::function<void*(CKivSong&, CEventList&)> data;
    std::function<void(CKivSong&, CEventList&)> edit;
    // The hints of the restore that undo (and redo) send after the before-hint (26, 27).
    std::vector<Hint> restoreHints;
};

// A case shows as its name in the test's name and its messages.
void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

void* TheSong(CKivSong& song, CEventList&) { return &song; }

std::function<void*(CKivSong&, CEventList&)> TheTrack(int id)
{
    return [id](CKivSong& song, CEventList&) -> void* { return song.FindTrack(id); };
}

std::function<void*(CKivSong&, CEventList&)> NotesOfTrack0(std::vector<int> ticks)
{
    return [ticks](CKivSong& song, CEventList& list) -> void* {
        for (int tick : ticks)
            list.Add(NoteAt(song, 0, tick));
        return &list;
    };
}

const RestoreCase kCases[] = {
    {"SongMoveNote", 2, KIVHINT_EVENTS, 0, TheSong,
     [](CKivSong& song, CEventList&) { song.RefileEvent(NoteAt(song, 0, 480), &TrackAt(song, 0), 720); },
     {{KIVHINT_EVENTS, kAll}}},
    {"SongInsertBars", 2, KIVHINT_BARS, 0, TheSong,
     [](CKivSong& song, CEventList&) {
         song.SetPosition(CSong::POS_RANGE_START, 0);
         song.InsertMeasures(2);
     },
     {{KIVHINT_BARS, kAll}}},
    {"TrackInsertNote", 7, KIVHINT_EVENTS, 1, TheTrack(1),
     [](CKivSong& song, CEventList&) { song.InsertTrackEvent(&TrackAt(song, 1), NewNote(TrackAt(song, 1), 960, 55)); },
     {{KIVHINT_EVENTS, 1}}},
    {"TrackInsertNoteMovingTheEnd", 7, KIVHINT_EVENTS, 1, TheTrack(1),
     [](CKivSong& song, CEventList&) {
         song.InsertTrackEvent(&TrackAt(song, 1), NewNote(TrackAt(song, 1), 3 * kBar, 55));
     },
     {{KIVHINT_EVENTS, kAll}}},
    {"TrackEraseNote", 7, KIVHINT_EVENTS, 0, TheTrack(0),
     [](CKivSong& song, CEventList&) {
         CMidiEvent* note = NoteAt(song, 0, 480);
         song.RemoveEvent(note, TrackAt(song, 0).GetPartAt(480), false, false, true);
     },
     {{KIVHINT_EVENTS, 0}}},
    {"TrackRename", 7, KIVHINT_TRACK_NAME, 2, TheTrack(2),
     [](CKivSong& song, CEventList&) { TrackAt(song, 2).SetName("钢琴"); },
     {{KIVHINT_TRACK_NAME, 2}}},
    {"TempoChange", 7, KIVHINT_EVENTS, STI_TEMPO, TheTrack(STI_TEMPO),
     [](CKivSong&, CEventList&) { SetSongTempo(960, 400000); },
     {{KIVHINT_EVENTS, STI_TEMPO}}},
    {"TempoChangeMovingTheEnd", 7, KIVHINT_EVENTS, STI_TEMPO, TheTrack(STI_TEMPO),
     [](CKivSong&, CEventList&) { SetSongTempo(3 * kBar, 400000); },
     {{KIVHINT_EVENTS, kAll}}},
    {"TimeSignature", 7, KIVHINT_EVENTS, STI_BEAT, TheTrack(STI_BEAT),
     [](CKivSong& song, CEventList&) { song.AddTimeSignature(kBar, CBeatEvent(3, 4, kBar)); },
     {{KIVHINT_BARS, STI_BEAT}}},
    {"MasterVolume", 7, KIVHINT_EVENTS, STI_VOLUME, TheTrack(STI_VOLUME),
     [](CKivSong& song, CEventList&) {
         auto* volume = new CVolumeEvent;
         volume->SetVolume(80);
         song.GetVolumeTrack()->PutEvent(song, 960, volume);
     },
     {{KIVHINT_EVENTS, kAll}}},
    {"RepeatMark", 7, KIVHINT_EVENTS, STI_REPEAT, TheTrack(STI_REPEAT),
     [](CKivSong& song, CEventList&) {
         auto* mark = new CRepeatEvent(1);
         mark->SetTick(kBar);
         song.GetRepeatTrack()->AddEvent(mark);
     },
     {{KIVHINT_EVENTS, kAll}}},
    {"EventListErase", 10, 6, 0, NotesOfTrack0({0, 960}),
     [](CKivSong& song, CEventList& list) {
         song.RemoveEvents(list, TrackAt(song, 0).GetPartAt(0), false, false, true);
     },
     {{KIVHINT_EVENTS, kAll}}},
    {"EventListInsert", 10, 6, 1,
     [](CKivSong& song, CEventList& list) -> void* {
         list.Add(NewNote(TrackAt(song, 1), 240, 50));
         list.Add(NewNote(TrackAt(song, 1), 720, 52));
         return &list;
     },
     [](CKivSong& song, CEventList& list) {
         for (const auto& entry : list)
             song.InsertTrackEvent(&TrackAt(song, 1), static_cast<CMidiEvent*>(entry.second));
     },
     {{KIVHINT_EVENTS, kAll}}},
    {"EventListMove", 10, 6, 0, NotesOfTrack0({960}),
     [](CKivSong& song, CEventList& list) {
         song.RefileEvent(list.begin()->second, &TrackAt(song, 0), 1200);
     },
     {{KIVHINT_EVENTS, kAll}}},
};

class UndoRestoreTest : public DocumentFixture, public ::testing::WithParamInterface<RestoreCase> {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(SetUpSong());
        m_doc->AddView(&m_view);
    }
    // A new song with three notes on its first track.
    void SetUpSong()
    {
        NewSong();
        CKivSong& song = Song();
        for (auto [tick, key] : {std::pair{0, 60}, std::pair{480, 62}, std::pair{960, 64}})
            ASSERT_TRUE(song.InsertTrackEvent(&TrackAt(song, 0), NewNote(TrackAt(song, 0), tick, key)));
        // The lane being edited is selected, as it is while the user edits it: restoring a
        // snapshot selects its track.
        song.SetTrackSelected(STI_VOLUME, true);
    }

    // The hints after the before-hint of an undo or redo, as (code, high word).
    std::vector<Hint> RestoreHints(int beforeCode)
    {
        std::vector<Hint> hints;
        EXPECT_FALSE(m_view.updates.empty());
        if (m_view.updates.empty())
            return hints;
        EXPECT_EQ(m_view.updates.front().code, beforeCode);
        EXPECT_EQ(m_view.updates.front().track, kAll);
        for (size_t i = 1; i < m_view.updates.size(); ++i) {
            if (m_view.updates[i].code != KIVHINT_SELECTION)
                hints.emplace_back(m_view.updates[i].code, m_view.updates[i].track);
        }
        m_view.updates.clear();
        return hints;
    }

    RecordingView m_view;
};

TEST_P(UndoRestoreTest, UndoRedoUndoGiveTheBytesBeforeAfterBefore)
{
    const RestoreCase& c = GetParam();
    CKivSong& song = Song();
    const std::vector<BYTE> before = SongBytes();
    CEventList list;
    {
        CStUndoRegister reg(m_doc.get(), 1, c.kind, c.hintCode, c.track, 0, c.data(song, list));
        c.edit(song, list);
        song.UpdateEnd(false);  // as every edit does
    }
    list.RemoveAll();
    const std::vector<BYTE> after = SongBytes();
    ASSERT_NE(after, before);
    ASSERT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
    EXPECT_TRUE(m_doc->IsModified());
    m_view.updates.clear();

    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(RestoreHints(KIVHINT_BEFORE_UNDO), c.restoreHints);
    EXPECT_FALSE(m_doc->IsModified());

    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), after);
    EXPECT_EQ(RestoreHints(KIVHINT_BEFORE_REDO), c.restoreHints);
    EXPECT_TRUE(m_doc->IsModified());

    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 0);
}

// A change refused half-way and rolled back leaves no trace: the song as it was, the history as it
// was (its redo branch too) with no file left behind, and the modified mark as it was. A register
// of the whole song or of a MIDI track's whole record keeps the selection as well; any other
// loads its opening snapshot as an undo does, which leaves no event selected. The position and
// the range marks stay where they were when the change was refused, whichever the register.
TEST_P(UndoRestoreTest, ARolledBackEditLeavesTheSongTheHistoryAndTheModifiedMarkAsTheyWere)
{
    const RestoreCase& c = GetParam();
    CKivSong& song = Song();
    MakeSongRegister(*m_doc)->Commit();
    m_doc->OnEditUndo();
    NoteAt(song, 0, 480)->SetSelected(true);
    m_doc->SetModifiedFlag(FALSE);
    song.SetPosition(CSong::POS_CURRENT, 960);
    song.SetPosition(CSong::POS_RANGE_START, 240);
    song.SetPosition(CSong::POS_RANGE_END, kBar + 120);
    std::vector<int> marks;
    const std::vector<BYTE> before = SongBytes();
    const std::vector<BYTE> unselected = BytesWithoutSelection();
    const int files = SnapshotFileCount();
    CEventList list;
    {
        CStUndoRegister reg(m_doc.get(), 1, c.kind, c.hintCode, c.track, 0, c.data(song, list));
        c.edit(song, list);
        song.UpdateEnd(false);
        ASSERT_NE(SongBytes(), before);
        for (auto which : {CSong::POS_CURRENT, CSong::POS_RANGE_START, CSong::POS_RANGE_END})
            marks.push_back(song.GetPosition(which));
        EXPECT_TRUE(reg.Rollback());
    }
    list.RemoveAll();
    const bool keepsSelection =
        c.kind == SNAPSHOT_SONG || (c.kind == SNAPSHOT_TRACK && c.track >= 0 && c.hintCode != KIVHINT_TRACK_NAME);
    EXPECT_EQ(SongBytes(), keepsSelection ? before : unselected);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 0);
    EXPECT_EQ(SnapshotFileCount(), files);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(marks, (std::vector<int>{song.GetPosition(CSong::POS_CURRENT), song.GetPosition(CSong::POS_RANGE_START),
                                       song.GetPosition(CSong::POS_RANGE_END)}));
}

// What can become of a snapshot file between its store and its load: a temp cleaner takes it, a
// crash or a full disk leaves it short by its last byte, or something writes over its body.
enum class Damage { Missing, ShortByOneByte, Overwritten };

void DamageFile(const CString& path, Damage damage)
{
    namespace fs = std::filesystem;
    const auto size = fs::file_size(path.c_str());
    switch (damage) {
    case Damage::Missing: fs::remove(path.c_str()); break;
    case Damage::ShortByOneByte: fs::resize_file(path.c_str(), size - 1); break;
    case Damage::Overwritten: {
        // Past the packet header and the position block, so that the body's first record fails.
        std::fstream file(path.c_str(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(36);
        for (auto i = 36u; i < size; ++i)
            file.put(char(0xFF));
        break;
    }
    }
}

class DamagedSnapshotTest : public UndoRestoreTest {};

// Runs the case's edit in its register; answers the song's bytes after it.
std::vector<BYTE> RunEdit(CKivDoc& doc, const RestoreCase& c, CKivSong& song, const std::function<std::vector<BYTE>()>& bytes)
{
    CEventList list;
    {
        CStUndoRegister reg(&doc, 1, c.kind, c.hintCode, c.track, 0, c.data(song, list));
        c.edit(song, list);
        song.UpdateEnd(false);
    }
    list.RemoveAll();
    return bytes();
}

TEST_P(DamagedSnapshotTest, AFailedUndoOrRedoChangesNothingAndSaysSo)
{
    const RestoreCase& c = GetParam();
    CKivSong& song = Song();
    auto bytes = [this] { return SongBytes(); };
    for (Damage damage : {Damage::Missing, Damage::ShortByOneByte, Damage::Overwritten}) {
        SCOPED_TRACE(int(damage));
        if (damage != Damage::Missing) {
            ASSERT_NO_FATAL_FAILURE(SetUpSong());
        }
        m_doc->SetModifiedFlag(FALSE);
        const std::vector<BYTE> before = SongBytes();

        // At the bottom of the history, unmodified: a failed redo leaves both so.
        RunEdit(*m_doc, c, song, bytes);
        m_doc->OnEditUndo();
        ASSERT_EQ(SongBytes(), before);
        ASSERT_FALSE(m_doc->IsModified());
        DamageFile(m_doc->GetUndoStack()->GetAt(0)->GetRedoFile().GetTempName(), damage);
        CModalRunner::Get().Reset();
        m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), before);
        EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 0);
        EXPECT_FALSE(m_doc->IsModified());
        EXPECT_EQ(BoxTexts(), std::vector<CString>{"文件发生 I/O 错误。"});

        // A failed undo keeps the edit, the history's place and the modified mark, so that
        // closing still asks to save what the song holds.
        const std::vector<BYTE> after = RunEdit(*m_doc, c, song, bytes);
        ASSERT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
        DamageFile(m_doc->GetUndoStack()->GetAt(0)->GetUndoFile().GetTempName(), damage);
        CModalRunner::Get().Reset();
        m_doc->OnEditUndo();
        EXPECT_EQ(SongBytes(), after);
        EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 1);
        EXPECT_TRUE(m_doc->IsModified());
        EXPECT_EQ(BoxTexts(), std::vector<CString>{"文件发生 I/O 错误。"});
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, UndoRestoreTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EveryKind, DamagedSnapshotTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A MIDI track's register writes only the events an edit changed, put back by serial at their
// place among the events of their tick, and the parts' ranges; an edit that changes more than
// those (the track's fields, a part's name) writes the whole track. Either way undo, redo and undo again give the
// song's bytes before, after and before.
struct TrackEditCase {
    const char* name;
    std::function<void(CKivSong&, CMidiTrack&)> edit;
    int writtenKind;  // the kind its snapshot files hold
    STickRange keys;  // the ticks whose events it changes
};

void PrintTo(const TrackEditCase& c, std::ostream* os)
{
    *os << c.name;
}

// The snapshot kind a file holds.
int KindWritten(const CString& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    char header[2] = {};
    file.read(header, 2);
    return header[1];
}

// The fixture's note of the key on the track.
CMidiEvent* NoteWithKey(CMidiTrack& track, int key)
{
    for (const auto& part : track.GetParts())
        for (const auto& entry : part.second->GetEvents())
            if (static_cast<CMidiEvent*>(entry.second)->GetA() == key)
                return static_cast<CMidiEvent*>(entry.second);
    return nullptr;
}

const TrackEditCase kTrackEdits[] = {
    {"VelocityInPlace", [](CKivSong&, CMidiTrack& t) { NoteWithKey(t, 64)->SetB(50); }, SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"FirstOfATickMovedAway", [](CKivSong& s, CMidiTrack& t) { s.RefileEvent(NoteWithKey(t, 62), &t, 720); },
     SNAPSHOT_TRACK_EVENTS, {480, 720}},
    {"MovedIntoATick", [](CKivSong& s, CMidiTrack& t) { s.RefileEvent(NoteWithKey(t, 60), &t, 480); },
     SNAPSHOT_TRACK_EVENTS, {0, 480}},
    {"RefiledAtItsOwnTick", [](CKivSong& s, CMidiTrack& t) { s.RefileEvent(NoteWithKey(t, 62), &t, 480); },
     SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"MiddleOfATickErased",
     [](CKivSong& s, CMidiTrack& t) { s.RemoveEvent(NoteWithKey(t, 64), t.GetPartAt(480), false, false, true); },
     SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"AddedToATick", [](CKivSong& s, CMidiTrack& t) { s.InsertTrackEvent(&t, NewNote(t, 480, 70)); },
     SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"NothingChanged", [](CKivSong&, CMidiTrack&) {}, SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"ChannelChanged", [](CKivSong&, CMidiTrack& t) { t.SetChannel(5); }, SNAPSHOT_TRACK, {0, 960}},
    {"PartRenamed", [](CKivSong&, CMidiTrack& t) { t.GetParts().begin()->second->SetName("主歌"); }, SNAPSHOT_TRACK, {0, 960}},
    {"PartEndedInsideABar", [](CKivSong&, CMidiTrack& t) { t.GetParts().begin()->second->SetLength(kBar - 7); },
     SNAPSHOT_TRACK_EVENTS, {0, 960}},
    // Each way the model changes a filed event's record, which the track's change log must see.
    {"LengthShortened", [](CKivSong&, CMidiTrack& t) { NoteWithKey(t, 62)->SetLength(10); }, SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"AttributeAdded",
     [](CKivSong&, CMidiTrack& t) { NoteWithKey(t, 64)->ModifyAttributes().Add(CAttribute(3, 1, 2, "p")); },
     SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"DataSet",
     [](CKivSong&, CMidiTrack& t) {
         const BYTE data[] = {1, 2, 3};
         NoteWithKey(t, 64)->SetData(data, 3);
     },
     SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"TiedAcrossTicks",
     [](CKivSong&, CMidiTrack& t) {
         CMidiEvent* from = NoteWithKey(t, 65);
         CMidiEvent* to = NoteWithKey(t, 67);
         from->SetTied(true);
         from->SetTieTo(to->GetSerial());
         to->SetTieFrom(from->GetSerial());
     },
     SNAPSHOT_TRACK_EVENTS, {480, 960}},
    {"ThirdValueAndOffsets",
     [](CKivSong&, CMidiTrack& t) {
         CMidiEvent* note = NoteWithKey(t, 64);
         note->SetC(300);
         note->SetStartOffset(5);
         note->SetLengthOffset(-5);
         note->SetThirdLink(7);
     },
     SNAPSHOT_TRACK_EVENTS, {480, 480}},
    // Reading the time of a note fills the seconds its record carries.
    {"SecondsFilled", [](CKivSong&, CMidiTrack& t) { NoteWithKey(t, 67)->GetSeconds(); }, SNAPSHOT_TRACK_EVENTS, {960, 960}},
    {"SerialRenewed", [](CKivSong&, CMidiTrack& t) { NoteWithKey(t, 64)->RenewSerial(); }, SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"CopiedOver", [](CKivSong&, CMidiTrack& t) { *NoteWithKey(t, 64) = *NoteWithKey(t, 60); },
     SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"FiledFirstAtATick",
     [](CKivSong&, CMidiTrack& t) {
         CEventList& list = t.GetPartAt(480)->GetEvents();
         list.InsertBefore(list.lower_bound(480), NewNote(t, 480, 71), 480);
     },
     SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"TailShifted", [](CKivSong&, CMidiTrack& t) { t.GetPartAt(480)->GetEvents().ShiftTail(480, 470); },
     SNAPSHOT_TRACK_EVENTS, {470, 960}},
};

class TrackEventsUndoTest : public DocumentFixture, public ::testing::WithParamInterface<TrackEditCase> {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        CMidiTrack& track = TrackAt(Song(), 1);
        for (auto [tick, key] : {std::pair{0, 60}, std::pair{480, 62}, std::pair{480, 64}, std::pair{480, 65},
                                 std::pair{960, 67}})
            ASSERT_TRUE(Song().InsertTrackEvent(&track, NewNote(track, tick, key)));
        m_doc->AddView(&m_view);
    }
    // The snapshot kind both files of the newest operation hold.
    void ExpectBothFilesHold(int kind)
    {
        const CCmdOperation* operation = m_doc->GetUndoStack()->GetAt(0);
        EXPECT_EQ(KindWritten(operation->GetUndoFile().GetTempName()), kind);
        EXPECT_EQ(KindWritten(operation->GetRedoFile().GetTempName()), kind);
    }

    RecordingView m_view;
};

TEST_P(TrackEventsUndoTest, UndoRedoUndoGiveTheBytesBeforeAfterBefore)
{
    const TrackEditCase& c = GetParam();
    CKivSong& song = Song();
    CMidiTrack& track = TrackAt(song, 1);
    const int end = song.GetSongEnd();
    const std::vector<BYTE> before = SongBytes();
    {
        CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 1, 0, &track);
        c.edit(song, track);
        song.UpdateEnd(false);
    }
    ASSERT_EQ(song.GetSongEnd(), end);
    const std::vector<BYTE> after = SongBytes();
    ExpectBothFilesHold(c.writtenKind);
    for (int round = 0; round < 2; ++round) {
        m_view.updates.clear();
        m_doc->OnEditUndo();
        EXPECT_EQ(SongBytes(), before) << round;
        ASSERT_EQ(m_view.updates.size(), 2u);
        EXPECT_EQ(m_view.updates[1].code, KIVHINT_EVENTS);
        EXPECT_EQ(m_view.updates[1].track, 1);
        m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), after) << round;
    }
}

// A register over the ticks an edit touches records the same step from their events alone; an
// edit that changed more than events records no step rather than one that could not undo it.
TEST_P(TrackEventsUndoTest, ARegisterOverTheTicksEditedUndoesAsTheWholeTracksDoes)
{
    const TrackEditCase& c = GetParam();
    CKivSong& song = Song();
    CMidiTrack& track = TrackAt(song, 1);
    const std::vector<BYTE> before = SongBytes();
    {
        const auto reg = MakeTrackRangeRegister(*m_doc, track, c.keys);
        c.edit(song, track);
        song.UpdateEnd(false);
    }
    const std::vector<BYTE> after = SongBytes();
    if (c.writtenKind != SNAPSHOT_TRACK_EVENTS) {
        EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);
        return;
    }
    ASSERT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
    const CCmdOperation* operation = m_doc->GetUndoStack()->GetAt(0);
    EXPECT_EQ(KindWritten(operation->GetUndoFile().GetTempName()), SNAPSHOT_TRACK_EVENTS);
    EXPECT_EQ(KindWritten(operation->GetRedoFile().GetTempName()), SNAPSHOT_TRACK_EVENTS);
    for (int round = 0; round < 2; ++round) {
        m_doc->OnEditUndo();
        EXPECT_EQ(SongBytes(), before) << round;
        m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), after) << round;
    }
}

// The same edits of a track whose part ends inside a bar, as an imported file or an earlier edit
// of another tool may leave it: the undo and redo of the track's record, whole or of its events,
// give back the part as it was, its end included.
TEST_P(TrackEventsUndoTest, APartThatEndsInsideABarKeepsItsEnd)
{
    const TrackEditCase& c = GetParam();
    CKivSong& song = Song();
    CMidiTrack& track = TrackAt(song, 1);
    track.GetParts().begin()->second->SetLength(kBar + 7);
    song.UpdateEnd(false);
    const std::vector<BYTE> before = SongBytes();
    {
        CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 1, 0, &track);
        c.edit(song, track);
        song.UpdateEnd(false);
    }
    // A move refiles its note, which fits the part to whole bars: the step still holds only what
    // it changed, the part's range with it.
    ExpectBothFilesHold(c.writtenKind);
    const std::vector<BYTE> after = SongBytes();
    for (int round = 0; round < 2; ++round) {
        m_doc->OnEditUndo();
        EXPECT_EQ(SongBytes(), before) << round;
        EXPECT_EQ(track.GetParts().begin()->second->GetLength(), kBar + 7) << round;
        m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), after) << round;
    }
}

// A note kept by the edit stays the very object it was: the views and the selection lists that
// hold it see it still.
TEST_F(TrackEventsUndoTest, AnUndoLeavesTheNotesItDidNotChangeInPlace)
{
    CKivSong& song = Song();
    CMidiTrack& track = TrackAt(song, 1);
    CMidiEvent* kept = NoteWithKey(track, 67);
    {
        CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 1, 0, &track);
        NoteWithKey(track, 60)->SetB(30);
    }
    m_doc->OnEditUndo();
    EXPECT_EQ(NoteWithKey(track, 67), kept);
    EXPECT_EQ(NoteWithKey(track, 60)->GetB(), 100);
    EXPECT_EQ(NoteWithKey(track, 60)->GetTrack(), &track);
}

// A one-note move costs the note, not the track, even where the move fits the part's end to whole
// bars: on a track of 200 notes and on one of 200,000, each in a part that ends inside a bar, the
// step's two files hold about as many bytes, and its undo and redo leave every note they did not
// change the very object it was.
TEST_F(TrackEventsUndoTest, AOneNoteMoveOfALongTrackCostsWhatItCostsOnAShortOne)
{
    constexpr int kStep = 8;
    std::uintmax_t shortTrackBytes = 0;
    for (int notes : {200, 200000}) {
        SCOPED_TRACE(notes);
        NewSong();
        CKivSong& song = Song();
        CMidiTrack& track = TrackAt(song, 1);
        {
            CSongLock lock = song.Lock();
            CPart* part = track.GetParts().begin()->second.get();
            part->SetLength(notes * kStep + 7);
            for (int i = 0; i < notes; ++i) {
                auto* note = new CMidiEvent(0, track.GetChannel(), i * kStep, MEK_NOTE, 48 + i % 36, 100, 0, kStep / 2);
                note->SetTrack(&track, true);
                part->GetEvents().Add(note);
            }
            song.UpdateEnd(false);
        }
        // Held, so that a note made anew in its place cannot take its address.
        CEventList held;
        CMusicEvent* kept = NoteAt(song, 1, 0);
        held.Insert(kept, kept->GetTick());
        CMidiEvent* moved = NoteAt(song, 1, notes / 2 * kStep);
        const std::vector<BYTE> before = SongBytes();
        {
            const auto reg = MakeTrackRegister(*m_doc, track);
            ASSERT_TRUE(song.RefileEvent(moved, &track, moved->GetTick() + kStep / 2));
        }
        ASSERT_NE(track.GetParts().begin()->second->GetLength(), notes * kStep + 7);
        const std::vector<BYTE> after = SongBytes();
        const CCmdOperation* operation = m_doc->GetUndoStack()->GetAt(0);
        std::uintmax_t bytes = 0;
        for (const CMemArchive* file : {&operation->GetUndoFile(), &operation->GetRedoFile()})
            bytes += std::filesystem::file_size(file->GetTempName().c_str());
        if (shortTrackBytes == 0)
            shortTrackBytes = bytes;
        EXPECT_LE(bytes, shortTrackBytes + 64);
        m_doc->OnEditUndo();
        EXPECT_EQ(SongBytes(), before);
        EXPECT_EQ(NoteAt(song, 1, 0), kept);
        m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), after);
        EXPECT_EQ(NoteAt(song, 1, 0), kept);
    }
}

// A part's range that a step's file holds damaged is refused as the rest of a damaged file is:
// the undo says so and leaves the song as the step left it.
TEST_F(TrackEventsUndoTest, ADamagedPartRangeChangesNothing)
{
    CKivSong& song = Song();
    CMidiTrack& track = TrackAt(song, 1);
    track.GetParts().begin()->second->SetLength(kBar + 7);
    song.UpdateEnd(false);
    {
        const auto reg = MakeTrackRegister(*m_doc, track);
        song.RefileEvent(NoteWithKey(track, 62), &track, 720);
    }
    ExpectBothFilesHold(SNAPSHOT_TRACK_EVENTS);
    const std::vector<BYTE> after = SongBytes();
    {
        // The first part's range follows the part count, past the header and the position block;
        // its first word, reserved, is 0 in every record.
        constexpr std::streamoff kFirstRange = 36 + 4;
        std::fstream file(m_doc->GetUndoStack()->GetAt(0)->GetUndoFile().GetTempName().c_str(),
                          std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(kFirstRange);
        file.put(char(1));
    }
    CModalRunner::Get().Reset();
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), after);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 1);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"文件发生 I/O 错误。"});
}

// A restore clears the selection and binds the events it puts back to their track: a step that
// selected a note or bound it elsewhere is undone to the bytes before, and its redo puts the
// note back as a restore leaves it, which is as before.
const TrackEditCase kUndoneOnly[] = {
    {"Selected", [](CKivSong&, CMidiTrack& t) { NoteWithKey(t, 65)->SetSelected(true); }, SNAPSHOT_TRACK_EVENTS, {480, 480}},
    {"BoundToAnotherTrack", [](CKivSong& s, CMidiTrack& t) { NoteWithKey(t, 62)->SetTrack(&TrackAt(s, 2), true); },
     SNAPSHOT_TRACK_EVENTS, {480, 480}},
};

class TrackEventsUndoneTest : public TrackEventsUndoTest {};

TEST_P(TrackEventsUndoneTest, UndoRedoUndoGiveTheBytesBeforeTwice)
{
    const TrackEditCase& c = GetParam();
    CKivSong& song = Song();
    CMidiTrack& track = TrackAt(song, 1);
    const std::vector<BYTE> before = SongBytes();
    {
        CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 1, 0, &track);
        c.edit(song, track);
    }
    ASSERT_NE(SongBytes(), before);
    ExpectBothFilesHold(c.writtenKind);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    m_doc->OnEditRedo();
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, TrackEventsUndoneTest, ::testing::ValuesIn(kUndoneOnly),
                         [](const auto& info) { return std::string(info.param.name); });

// A note placed on a chain of overlapping notes pushes the whole chain back (a controller on
// every fifth note's tick stays, its tick shared with notes that leave and with notes that
// land). A register over the placed note's tick alone, one over the whole chain and one of the
// whole track all give the bytes back; the range registers write the chain by place alone.
class PushUndoTest : public DocumentFixture {
protected:
    static constexpr int kChainStart = 1000;
    static constexpr int kStep = 10;

    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
    }
    // The chain of the notes on track 1, and the part holding them; returns the part.
    CPart* Chain(int notes)
    {
        CMidiTrack& track = TrackAt(Song(), 1);
        CSongLock lock = Song().Lock();
        CPart* part = Song().PreparePart(&track, 0);
        part->SetLength(40 * kBar);
        const int channel = track.GetChannel();
        for (int i = 0; i < notes; ++i) {
            const int tick = kChainStart + i * kStep;
            for (auto* event : {new CMidiEvent(0, channel, tick, MEK_NOTE, 60 + i % 12, 100, 0, 25),
                                i % 5 == 0 ? new CMidiEvent(0, channel, tick, MEK_CONTROL_CHANGE, 7, i % 128, 0, 0) : nullptr}) {
                if (!event)
                    continue;
                event->SetTrack(&track, true);
                Song().AddEventToPart(event, part);
            }
        }
        Song().UpdateEnd(false);
        return part;
    }
    // The placing of a note of 30 ticks on the chain's first tick.
    void Place(CPart* part)
    {
        CMidiTrack& track = TrackAt(Song(), 1);
        auto* note = new CMidiEvent(0, track.GetChannel(), kChainStart, MEK_NOTE, 72, 100, 0, 30);
        note->SetTrack(&track, true);
        ASSERT_TRUE(Song().PlaceEvent(note, part));
    }
};

TEST_F(PushUndoTest, APushedChainComesBackByPlace)
{
    struct Case {
        const char* name;
        std::optional<STickRange> keys;  // none: the whole track's register
        int writtenKind;
    };
    const Case cases[] = {
        {"over the placed tick", STickRange{kChainStart, kChainStart}, SNAPSHOT_TRACK_MOVES},
        {"over the chain", STickRange{kChainStart, kChainStart + 100 * kStep}, SNAPSHOT_TRACK_MOVES},
        {"of the whole track", std::nullopt, SNAPSHOT_TRACK_EVENTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        CPart* part = Chain(40);
        CMidiTrack& track = TrackAt(Song(), 1);
        const std::vector<BYTE> before = SongBytes();
        {
            const auto reg = c.keys ? MakeTrackRangeRegister(*m_doc, track, *c.keys) : MakeTrackRegister(*m_doc, track);
            Place(part);
        }
        const std::vector<BYTE> after = SongBytes();
        ASSERT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
        const CCmdOperation* operation = m_doc->GetUndoStack()->GetAt(0);
        EXPECT_EQ(KindWritten(operation->GetUndoFile().GetTempName()), c.writtenKind);
        EXPECT_EQ(KindWritten(operation->GetRedoFile().GetTempName()), c.writtenKind);
        for (int round = 0; round < 2; ++round) {
            m_doc->OnEditUndo();
            EXPECT_EQ(SongBytes(), before) << round;
            m_doc->OnEditRedo();
            EXPECT_EQ(SongBytes(), after) << round;
        }
    }
}

// A note placed inside the chain pushes back notes that start before it, so the notes put back
// by its undo pass the placed note, which the undo takes out, and land on its tick. At 1070 a
// controller stands between two notes of the chain. Where the step also files an event in front
// of that controller, the undo takes out an event that stands before one that stays, and the
// notes coming back on both sides of them must still find their places as they were.
TEST_F(PushUndoTest, NotesPutBackPastThePlacedNoteFindTheirPlaces)
{
    constexpr int kInside = kChainStart + 60;
    constexpr int kShared = kChainStart + 70;
    struct Case {
        const char* name;
        STickRange keys;
        bool fileInFront;  // an event filed in front of the controller in the same step
    };
    const Case cases[] = {
        {"the placed note alone", {kInside, kInside}, false},
        {"an event taken out before one that stays", {kInside, kShared}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        CPart* part = Chain(40);
        CMidiTrack& track = TrackAt(Song(), 1);
        CEventList& events = part->GetEvents();
        const auto add = [&](int kind, int a, int length) {
            auto* event = new CMidiEvent(0, track.GetChannel(), kShared, kind, a, 64, 0, length);
            event->SetTrack(&track, true);
            return event;
        };
        {
            CSongLock lock = Song().Lock();
            Song().AddEventToPart(add(MEK_CONTROL_CHANGE, 10, 0), part);
            Song().AddEventToPart(add(MEK_NOTE, 50, 25), part);
        }
        const std::vector<BYTE> before = SongBytes();
        {
            const auto reg = MakeTrackRangeRegister(*m_doc, track, c.keys);
            auto* note = new CMidiEvent(0, track.GetChannel(), kInside, MEK_NOTE, 72, 100, 0, 30);
            note->SetTrack(&track, true);
            ASSERT_TRUE(Song().PlaceEvent(note, part));
            if (c.fileInFront) {
                // The notes have gone from the tick: the controller is its first event.
                const auto at = events.lower_bound(kShared);
                ASSERT_EQ(static_cast<const CMidiEvent*>(at->second)->GetKind(), MEK_CONTROL_CHANGE);
                events.InsertBefore(at, add(MEK_CONTROL_CHANGE, 11, 0), kShared);
            }
        }
        const std::vector<BYTE> after = SongBytes();
        ASSERT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
        EXPECT_EQ(KindWritten(m_doc->GetUndoStack()->GetAt(0)->GetUndoFile().GetTempName()), SNAPSHOT_TRACK_MOVES);
        for (int round = 0; round < 2; ++round) {
            m_doc->OnEditUndo();
            EXPECT_EQ(SongBytes(), before) << round;
            m_doc->OnEditRedo();
            EXPECT_EQ(SongBytes(), after) << round;
        }
    }
}

// A long chain's snapshots cost each pushed note its place, not its record (a note's record and
// place take over 130 bytes), even where the register's range holds the whole chain (and the
// controllers beside the notes, whose places among their tick's events change, go as records).
TEST_F(PushUndoTest, ALongChainsSnapshotsHoldItsPlacesNotItsRecords)
{
    constexpr int kNotes = 3000;
    CPart* part = Chain(kNotes);
    {
        const auto reg = MakeTrackRangeRegister(*m_doc, TrackAt(Song(), 1), {kChainStart, kChainStart + (kNotes + 10) * kStep});
        Place(part);
    }
    ASSERT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
    const CCmdOperation* operation = m_doc->GetUndoStack()->GetAt(0);
    for (const CMemArchive* file : {&operation->GetUndoFile(), &operation->GetRedoFile()})
        EXPECT_LT(std::filesystem::file_size(file->GetTempName().c_str()), 60u * kNotes);
}

// A range register's edit that moves events out of its range and then changes one of them: the
// step cannot be written from the range and the moves, which the tests' compare of the whole
// track finds.
TEST_F(PushUndoTest, AMovedEventChangedOutsideTheRangeEndsACheckedRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CPart* part = Chain(40);
            const auto reg = MakeTrackRangeRegister(*m_doc, TrackAt(Song(), 1), {kChainStart, kChainStart});
            Place(part);
            NoteAt(Song(), 1, kChainStart + 30 + 10 * kStep)->SetB(1);
        },
        "change log of track 1 lost the moves");
}

// The program's registers check nothing beyond what they write: an edit whose moves a range's
// register cannot tell is recorded as no step, and the program goes on.
TEST_F(PushUndoTest, AMoveTheRangeCannotTellRecordsNoStep)
{
    // The program as it ships, without the tests' audit.
    struct SProgramsRegisters {
        CTrackRecordAudit* audit = CTrackRecordAudit::Installed();
        SProgramsRegisters() { CTrackRecordAudit::Install(nullptr); }
        ~SProgramsRegisters() { CTrackRecordAudit::Install(audit); }
    } const programs;
    CPart* part = Chain(40);
    {
        const auto reg = MakeTrackRangeRegister(*m_doc, TrackAt(Song(), 1), {kChainStart, kChainStart});
        Place(part);
        NoteAt(Song(), 1, kChainStart + 30 + 10 * kStep)->SetB(1);
    }
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);
}

// A change made where the track's change log cannot see it (on another thread, which the song
// lock keeps out of the song in the program) is found by the compare of the whole track that
// the tests run with.
TEST_F(TrackEventsUndoTest, AChangeTheLogMissesEndsACheckedRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CMidiTrack& track = TrackAt(Song(), 1);
            CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 1, 0, &track);
            std::thread([&track] { NoteWithKey(track, 64)->SetB(50); }).join();
        },
        "change log of track 1 missed");
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, TrackEventsUndoTest, ::testing::ValuesIn(kTrackEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// A song register writes only the tracks an edit changed, loaded back into the song's own; an
// edit that changes the song's own fields, or leaves the TAB view's switch at odds with what a
// load of the whole song works out, writes the whole song. Either way undo, redo and undo again
// give the song's bytes before, after and before, and the views are told as of the whole song.
const TrackEditCase kSongEdits[] = {
    {"NoteMoved", [](CKivSong& s, CMidiTrack& t) { s.RefileEvent(NoteWithKey(t, 62), &t, 720); }, SNAPSHOT_SONG_TRACKS},
    {"NotesOfTwoTracksAndTheTempo",
     [](CKivSong& s, CMidiTrack& t) {
         NoteWithKey(t, 64)->SetB(50);
         s.InsertTrackEvent(&TrackAt(s, 3), NewNote(TrackAt(s, 3), 480, 40));
         SetSongTempo(960, 400000);
     },
     SNAPSHOT_SONG_TRACKS},
    {"SongEndMoved", [](CKivSong& s, CMidiTrack& t) { s.InsertTrackEvent(&t, NewNote(t, 6 * kBar, 70)); },
     SNAPSHOT_SONG_TRACKS},
    {"TimeSignature", [](CKivSong& s, CMidiTrack&) { s.AddTimeSignature(kBar, CBeatEvent(3, 4, kBar)); },
     SNAPSHOT_SONG_TRACKS},
    {"Renamed", [](CKivSong&, CMidiTrack& t) { t.SetName("钢琴"); }, SNAPSHOT_SONG_TRACKS},
    {"TitleChanged", [](CKivSong& s, CMidiTrack& t) {
         s.SetTitle("新歌");
         NoteWithKey(t, 64)->SetB(50);
     },
     SNAPSHOT_SONG},
    {"FirstTabStringTrack", [](CKivSong&, CMidiTrack& t) { t.SetKind(TK_TAB_STRING); }, SNAPSHOT_SONG},
    {"NothingChanged", [](CKivSong&, CMidiTrack&) {}, SNAPSHOT_SONG},
};

class SongTracksUndoTest : public TrackEventsUndoTest {};

TEST_P(SongTracksUndoTest, UndoRedoUndoGiveTheBytesBeforeAfterBefore)
{
    const TrackEditCase& c = GetParam();
    CKivSong& song = Song();
    CMidiTrack& track = TrackAt(song, 1);
    const std::vector<BYTE> before = SongBytes();
    const int endBefore = song.GetSongEnd();
    {
        CStUndoRegisterSong reg(m_doc.get(), 1, 2, KIVHINT_EVENTS, 0, 0, &song);
        c.edit(song, track);
        song.UpdateEnd(false);
    }
    const std::vector<BYTE> after = SongBytes();
    const int endAfter = song.GetSongEnd();
    ExpectBothFilesHold(c.writtenKind);
    for (int round = 0; round < 2; ++round) {
        m_view.updates.clear();
        m_doc->OnEditUndo();
        EXPECT_EQ(SongBytes(), before) << round;
        EXPECT_EQ(song.GetSongEnd(), endBefore) << round;
        ASSERT_EQ(m_view.updates.size(), 2u);
        EXPECT_EQ(m_view.updates[1].code, KIVHINT_EVENTS);
        EXPECT_EQ(m_view.updates[1].track, kAll);
        m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), after) << round;
        EXPECT_EQ(song.GetSongEnd(), endAfter) << round;
    }
}

// The tracks the edit left alone keep their very notes, which views and selections hold.
TEST_F(SongTracksUndoTest, AnUndoLeavesTheTracksItDidNotChangeInPlace)
{
    CKivSong& song = Song();
    CMidiTrack& other = TrackAt(song, 0);
    ASSERT_TRUE(song.InsertTrackEvent(&other, NewNote(other, 0, 50)));
    CMidiEvent* kept = NoteWithKey(other, 50);
    {
        CStUndoRegisterSong reg(m_doc.get(), 1, 2, KIVHINT_EVENTS, 0, 0, &song);
        NoteWithKey(TrackAt(song, 1), 60)->SetB(30);
    }
    m_doc->OnEditUndo();
    EXPECT_EQ(NoteWithKey(other, 50), kept);
    EXPECT_EQ(NoteWithKey(TrackAt(song, 1), 60)->GetB(), 100);
}

// A song whose record runs past the part of its first snapshot written at once: an edit of the
// song's own fields needs that snapshot whole.
TEST_F(SongTracksUndoTest, ABigSongWrittenWholeComesBackWhole)
{
    CKivSong& song = Song();
    {
        CSongLock lock = song.Lock();
        CMidiTrack& track = TrackAt(song, 2);
        CPart* part = song.PreparePart(&track, 0);
        constexpr int kNotes = 20000;
        part->SetLength(kNotes * 120);
        for (int i = 0; i < kNotes; ++i)
            part->GetEvents().Add(NewNote(track, i * 120, 40 + i % 40));
        song.UpdateEnd(false);
    }
    const std::vector<BYTE> before = SongBytes();
    ASSERT_GT(before.size(), 2u << 20);
    {
        CStUndoRegisterSong reg(m_doc.get(), 1, 2, KIVHINT_EVENTS, 0, 0, &song);
        song.SetTitle("新歌");
    }
    const std::vector<BYTE> after = SongBytes();
    ExpectBothFilesHold(SNAPSHOT_SONG);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), after);
}

// A song large enough to be captured on several threads, edited twice, so that the second
// register's captures take over the memory of the first one's: each step still holds the one
// track it changed, and undo and redo walk the song back and forth through its three states.
TEST_F(SongTracksUndoTest, ALargeSongEditedTwiceStepsBackAndForthTrackByTrack)
{
    CKivSong& song = Song();
    constexpr int kNotes = 15000;
    {
        CSongLock lock = song.Lock();
        for (int t = 0; t < 4; ++t) {
            CMidiTrack& track = TrackAt(song, t);
            CPart* part = song.PreparePart(&track, 0);
            part->SetLength(kNotes * 120);
            for (int i = 0; i < kNotes; ++i)
                part->GetEvents().Add(NewNote(track, i * 120, 30 + i % 60));
        }
        song.UpdateEnd(false);
    }
    auto eventAt = [&song](int trackIndex, int tick) {
        CEventList& events = TrackAt(song, trackIndex).GetPartAt(tick)->GetEvents();
        return static_cast<CMidiEvent*>(events.lower_bound(tick)->second);
    };
    std::vector<std::vector<BYTE>> states{SongBytes()};
    {
        CStUndoRegisterSong reg(m_doc.get(), 1, 2, KIVHINT_EVENTS, 0, 0, &song);
        eventAt(2, kNotes / 2 * 120)->SetB(20);
    }
    ExpectBothFilesHold(SNAPSHOT_SONG_TRACKS);
    states.push_back(SongBytes());
    {
        CStUndoRegisterSong reg(m_doc.get(), 1, 2, KIVHINT_EVENTS, 0, 0, &song);
        const int last = (kNotes - 1) * 120;
        song.RemoveEvent(eventAt(3, last), TrackAt(song, 3).GetPartAt(last), false, false, true);
        song.UpdateEnd(false);
    }
    ExpectBothFilesHold(SNAPSHOT_SONG_TRACKS);
    states.push_back(SongBytes());
    ASSERT_NE(states[0], states[1]);
    ASSERT_NE(states[1], states[2]);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), states[1]);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), states[0]);
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), states[1]);
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), states[2]);
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, SongTracksUndoTest, ::testing::ValuesIn(kSongEdits),
                         [](const auto& info) { return std::string(info.param.name); });

class UndoRegisterTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
    }
};

TEST_F(UndoRegisterTest, ACancelledRegisterRecordsNothingLeavesNoFileAndGivesTheModifiedMarkBack)
{
    CKivSong& song = Song();
    {
        CStUndoRegisterTrack first(m_doc.get(), 1, 7, KIVHINT_EVENTS, 0, 0, &TrackAt(song, 0));
        song.InsertTrackEvent(&TrackAt(song, 0), NewNote(TrackAt(song, 0), 0, 60));
    }
    m_doc->SetModifiedFlag(FALSE);
    const int files = SnapshotFileCount();
    {
        CStUndoRegisterSong reg(m_doc.get(), 1, 2, KIVHINT_EVENTS, 0, 0, &song);
        EXPECT_EQ(SnapshotFileCount(), files + 1);
        reg.Cancel();
        EXPECT_EQ(SnapshotFileCount(), files);
    }
    EXPECT_EQ(SnapshotFileCount(), files);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 1);
    // A refused command leaves the song as it was, and so its mark.
    EXPECT_FALSE(m_doc->IsModified());
}

// A snapshot whole on the disk that the song file's rules refuse half-way through (here a part
// longer than the song's ticks, which no edit makes): the redo fails, says so, and the track is
// put back from the other snapshot as it was.
TEST_F(UndoRegisterTest, ASnapshotRefusedWhileItAppliesIsTakenBackWhole)
{
    CKivSong& song = Song();
    CMidiTrack& track = TrackAt(song, 0);
    song.InsertTrackEvent(&track, NewNote(track, 0, 60));
    {
        CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 0, 0, &track);
        song.InsertTrackEvent(&track, NewNote(track, 480, 62));
        track.GetParts().begin()->second->SetLength(g_nOpenEndTick + 1000);
    }
    m_doc->OnEditUndo();
    const std::vector<BYTE> before = SongBytes();
    CModalRunner::Get().Reset();
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"文件发生 I/O 错误。"});
}

TEST_F(UndoRegisterTest, UndoingToTheBottomReturnsToTheSavedStateAndRedoMarksItModified)
{
    CKivSong& song = Song();
    const std::string path = PathOf("song.kiv");
    ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
    for (int tick : {0, 480}) {
        CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 0, 0, &TrackAt(song, 0));
        song.InsertTrackEvent(&TrackAt(song, 0), NewNote(TrackAt(song, 0), tick, 60));
    }
    m_doc->OnEditUndo();
    EXPECT_TRUE(m_doc->IsModified());
    m_doc->OnEditUndo();
    EXPECT_FALSE(m_doc->IsModified());
    m_doc->OnEditUndo();  // nothing left to undo
    EXPECT_FALSE(m_doc->IsModified());
    m_doc->OnEditRedo();
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(UndoRegisterTest, ABoundedHistoryNoLongerCallsTheBottomTheSavedState)
{
    CKivSong& song = Song();
    m_doc->GetUndoStack()->SetByteLimit(1);  // every push drops all but the newest
    for (int tick : {0, 480, 960}) {
        CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 0, 0, &TrackAt(song, 0));
        song.InsertTrackEvent(&TrackAt(song, 0), NewNote(TrackAt(song, 0), tick, 60 + tick / 480));
    }
    const std::vector<BYTE> after = SongBytes();
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 1);
    EXPECT_EQ(SnapshotFileCount(), 2);
    m_doc->OnEditUndo();
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_NE(NoteAt(song, 0, 480), nullptr);
    EXPECT_EQ(NoteAt(song, 0, 960), nullptr);
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), after);
}

TEST_F(UndoRegisterTest, AnUndoMovesTheMarksToThePositionAndLocatesThePlayerToTheStoredOne)
{
    CKivSong& song = Song();
    song.SetPosition(CSong::POS_CURRENT, 480);
    {
        CStUndoRegisterTrack reg(m_doc.get(), 1, 7, KIVHINT_EVENTS, 0, 0, &TrackAt(song, 0));
        song.InsertTrackEvent(&TrackAt(song, 0), NewNote(TrackAt(song, 0), 0, 60));
    }
    song.SetPosition(CSong::POS_CURRENT, 960);
    song.SetPosition(CSong::POS_RANGE_START, 0);
    song.SetPosition(CSong::POS_RANGE_END, kBar);
    m_doc->OnEditUndo();
    EXPECT_EQ(song.GetPosition(CSong::POS_CURRENT), 480);
    EXPECT_EQ(song.GetPosition(CSong::POS_RANGE_START), song.GetPosition(CSong::POS_RANGE_END));
}

}  // namespace
