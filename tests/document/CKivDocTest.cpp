// The document: a new song, opening and saving .kiv and .mid files, files that are not songs,
// saves that fail, the settings record, the save prompt and closing.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CAttribute.h"
#include "CCmdUI.h"
#include "CCodeNameTrack.h"
#include "CKeySigMap.h"
#include "CKivCmdStack.h"
#include "CLyricsTrack.h"
#include "CMemoTrack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CProgressTarget.h"
#include "CRecordLocks.h"
#include "CRecordablePlayer.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CStUndoRegister.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "DocumentFixture.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "FileSizeLimit.h"
#include "KeyState.h"
#include "RecordingMidiAlerts.h"
#include "TestPaths.h"
#include "WinUi.h"

namespace {

using Bytes = std::vector<BYTE>;

CMidiTrack& TrackAt(CKivSong& song, int index)
{
    return static_cast<CMidiTrack&>(*GetTrackAt(song.GetTracks(), index));
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

CString NotValid(const char* title)
{
    return CString(title) + " 不是有效的文件。";
}

class CKivDocTest : public DocumentFixture {
protected:
    // A note edit of track 0 under a register: the document is modified and has history.
    // One undo step of the track: a chord of that many notes from key 60 down.
    void EditTrack0(int tick, int notes = 1)
    {
        CKivSong& song = Song();
        const auto reg = MakeTrackRegister(*m_doc, TrackAt(song, 0));
        for (int key = 60; key > 60 - notes; --key) {
            auto* note = new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, 240);
            ASSERT_TRUE(song.InsertTrackEvent(&TrackAt(song, 0), note));
        }
    }
    // The notes of every track of the song.
    int NotesOfSong()
    {
        int notes = 0;
        for (CTrack* track : Song().GetTracks())
            for (const auto& part : static_cast<CMusicTrack*>(track)->GetParts())
                for (const auto& entry : part.second->GetEvents())
                    notes += static_cast<CMidiEvent*>(entry.second)->GetKind() == MEK_NOTE ? 1 : 0;
        return notes;
    }
    // Save of the open song asks for a name, proposing its own, and a dialog cancelled leaves its
    // file as it was.
    void ExpectSaveToAskForANameAndLeave(const std::string& path, const Bytes& file)
    {
        m_frame.prompts.clear();
        m_frame.promptAnswer.reset();
        EXPECT_FALSE(m_doc->DoFileSave());
        EXPECT_EQ(m_frame.prompts, std::vector<CString>{CString(path.c_str())});
        EXPECT_TRUE(ReadFile(path) == file);
    }
};

TEST_F(CKivDocTest, ANewSongHasSixteenTracksWithTheirDefaultEvents)
{
    NewSong();
    CKivSong& song = Song();
    ASSERT_EQ(song.GetTracks().size(), 16u);
    for (int i = 0; i < 16; ++i) {
        CMidiTrack& track = TrackAt(song, i);
        CString name;
        name.Format("音轨% 2d", i + 1);
        EXPECT_EQ(track.GetName(), name);
        EXPECT_EQ(track.GetId(), i);
        EXPECT_EQ(track.GetChannel(), i);
        EXPECT_EQ(track.GetPort(), 0);
        EXPECT_TRUE(track.IsSelected());
        if (i == 9)
            EXPECT_EQ(track.GetClef(0).GetCode(), 3);
        else
            EXPECT_EQ(track.GetClef(0).GetCode(), TrackAt(song, 0).GetClef(0).GetCode());
        ASSERT_EQ(track.GetParts().size(), 1u);
        const CPart& part = *track.GetParts().begin()->second;
        EXPECT_EQ(part.GetName(), name);
        EXPECT_EQ(part.GetTick(), 0);
        EXPECT_EQ(part.GetLength(), 1920);
        std::vector<std::tuple<int, int, int, int>> events;
        for (const auto& entry : part.GetEvents()) {
            const auto* event = static_cast<const CMidiEvent*>(entry.second);
            EXPECT_EQ(event->GetChannel(), i);
            events.emplace_back(event->GetTick(), event->GetKind(), event->GetA(), event->GetB());
        }
        EXPECT_EQ(events, (std::vector<std::tuple<int, int, int, int>>{{0, MEK_CONTROL_CHANGE, 0, 0},
                                                                      {0, MEK_CONTROL_CHANGE, 32, 0},
                                                                      {0, MEK_PROGRAM_CHANGE, 0, 0},
                                                                      {0, MEK_CONTROL_CHANGE, 11, 100}}));
    }
    EXPECT_EQ(song.GetActiveTrack(), &TrackAt(song, 0));
    EXPECT_EQ(song.GetSongEnd(), 1920);
    for (auto [id, selected] : {std::pair{STI_TEMPO, true}, std::pair{STI_BEAT, true}, std::pair{STI_VOLUME, false},
                                std::pair{STI_MEMO, false}, std::pair{STI_CODE_NAME, false}, std::pair{STI_LYRICS, false}})
        EXPECT_EQ(song.FindTrack(id)->IsSelected(), selected) << id;
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(m_frame.activeDocument, m_doc.get());
    EXPECT_EQ(m_frame.gridSnap, 1);
    EXPECT_EQ(m_frame.paletteInputMethod, 0);
}

TEST_F(CKivDocTest, NewStartsFromAClearSongWhenTheDocumentIsReused)
{
    NewSong();
    EditTrack0(480);
    Song().SetVerseCount(3);
    Song().SetTitle("旧歌");
    Song().SetNoteColor(RGB(1, 2, 3));
    NewSong();
    EXPECT_TRUE(Song().GetTitle().IsEmpty());
    EXPECT_EQ(Song().GetVerseCount(), 1);
    EXPECT_EQ(Song().GetNoteColor(), CKivSong::kDefaultNoteColor);
    EXPECT_EQ(TrackAt(Song(), 0).GetParts().begin()->second->GetEvents().GetCount(), 4);
    EXPECT_EQ(Song().GetDisplayOrder().size(), 23u);  // seven lanes and sixteen tracks
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(CKivDocTest, ASongFileSavesAndOpensByteForByte)
{
    NewSong();
    EditTrack0(480);
    g_gameLoopSetting = {1, CGameLoopSetting::MODE_FROM_MEASURE, 3};
    const Bytes song = SongBytes();
    const std::string path = PathOf("song.kiv");
    ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
    EXPECT_EQ(ReadFile(path), song);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);

    // A save of it that a kill cut short left its new file (of a process id no process has):
    // opening the song removes it.
    std::ofstream(PathOf(".song.kiv.2147483647-0.tmp")) << "partial";
    NewSong();
    g_gameLoopSetting.Clear();
    ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
    EXPECT_EQ(SongBytes(), song);
    EXPECT_EQ(m_doc->GetPathName(), path.c_str());
    EXPECT_FALSE(m_doc->IsModified());
    // Nothing but the song is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 2);  // the file and the undo directory
}

// The track list shows the song as its file holds it: the rows' order, the TAB group's row above
// or below its strings, comes back when the file is opened again, whether into the program
// running or at a new start. The rows ticked come back as a new song ticks them (the MIDI tracks,
// tempo and time signature; not the master volume, memo, chord-name and lyrics lanes), as every
// opened song does: ticked again as they were saved, the song saves as the file it came from.
TEST_F(CKivDocTest, ASongFileReopensWithItsRowsOrderedAsSavedAndTickedAsANewSong)
{
    const std::string path = PathOf("rows.kiv");
    const std::string again = PathOf("again.kiv");
    struct Case {
        const char* what;
        int tabPosition;
        bool newStart;  // the file opened by a new document rather than the one that saved it
    };
    const Case cases[] = {
        {"TAB above, opened again", CKivSong::kTabAbove, false},
        {"TAB below, opened again", CKivSong::kTabBelow, false},
        {"TAB above, a new start", CKivSong::kTabAbove, true},
    };
    const int ticked[] = {STI_VOLUME, STI_MEMO, STI_CODE_NAME, STI_LYRICS};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One document at a time, as in the program: the song's maps are the process's own.
        m_doc.reset();
        m_doc = MakeDocument();
        NewSong();
        CKivSong& song = Song();
        {
            const auto lock = song.Lock();
            auto text = [&](CTrack* lane, int type, const char* chars, int tick) {
                auto* event = new CMidiEvent(0, 0, tick, MEK_META, int(std::strlen(chars)),
                                             reinterpret_cast<const BYTE*>(chars));
                event->SetA(type);
                song.AddEventToPart(event, song.PreparePart(static_cast<CMusicTrack*>(lane), tick));
            };
            text(song.GetMemoTrack(), 6, "intro", 0);
            text(song.GetCodeNameTrack(), 1, "C", 0);
            text(song.GetCodeNameTrack(), 1, "G7", kBar);
            text(song.GetLyricsTrack(), META_LYRIC, "la", 0);
            song.SetTabPosition(c.tabPosition);
            ASSERT_TRUE(MakeTrackGroup(song, &TrackAt(song, 2), false));
            for (int id : ticked)
                song.FindTrack(id)->SetSelected(true);
            // The defaults a MIDI file's import applies tick these two.
            TrackAt(song, 12).SetSelected(false);
            song.FindTrack(STI_TEMPO)->SetSelected(false);
            song.UpdateEnd(false);
        }
        const std::vector<int> order = song.GetDisplayOrder();
        const auto tabAt = std::find(order.begin(), order.end(), STI_TAB) - order.begin();
        const auto firstStringAt = std::find(order.begin(), order.end(), 2) - order.begin();
        // Above: the row right before the first string; below: after the group's six rows.
        ASSERT_EQ(tabAt, c.tabPosition == CKivSong::kTabAbove ? firstStringAt - 1 : firstStringAt + 6);
        ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
        const Bytes file = ReadFile(path);

        if (c.newStart) {
            m_doc.reset();
            m_doc = MakeDocument();
        } else {
            NewSong();
        }
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        for (int id : ticked)
            EXPECT_FALSE(Song().FindTrack(id)->IsSelected()) << id;
        EXPECT_TRUE(TrackAt(Song(), 12).IsSelected());
        EXPECT_TRUE(Song().FindTrack(STI_TEMPO)->IsSelected());
        EXPECT_EQ(Song().GetDisplayOrder(), order);
        EXPECT_TRUE(Song().IsTabEnabled());
        for (int id : ticked)
            Song().FindTrack(id)->SetSelected(true);
        TrackAt(Song(), 12).SetSelected(false);
        Song().FindTrack(STI_TEMPO)->SetSelected(false);
        ASSERT_TRUE(m_doc->OnSaveDocument(again.c_str()));
        EXPECT_EQ(ReadFile(again), file);
    }
}

// Every field of the song file comes back as saved: a song changed in one way each (its texts
// and flags, a track's settings and rows, the lanes' events, the conductor, the events' own
// fields, the document's loop values), saved, opened again and saved again, is written as the
// file it came from; so is every test song imported and saved. The one field the song file's
// reading sets anew is a track's MIDI thru, which every opened song starts without.
TEST_F(CKivDocTest, EverySongFieldComesBackFromTheSongFile)
{
    using Edit = std::function<void(CKivSong&)>;
    auto track = [](CKivSong& song, int index) -> CMidiTrack& { return TrackAt(song, index); };
    auto note = [](CKivSong& song, int index, int tick, int key, int length) {
        CMidiTrack& into = TrackAt(song, index);
        auto* event = new CMidiEvent(into.GetPort(), into.GetChannel(), tick, MEK_NOTE, key, 100, 0, length);
        song.AddEventToPart(event, song.PreparePart(&into, tick));
        return event;
    };
    auto text = [](CKivSong& song, CTrack* lane, int type, const char* chars, int tick) {
        auto* event = new CMidiEvent(0, 0, tick, MEK_META, int(std::strlen(chars)),
                                     reinterpret_cast<const BYTE*>(chars));
        event->SetA(type);
        song.AddEventToPart(event, song.PreparePart(static_cast<CMusicTrack*>(lane), tick));
        return event;
    };
    struct Case {
        const char* what;
        Edit edit;
        bool same = true;  // false: the reading sets it anew
    };
    const Case cases[] = {
        {"texts",
         [](CKivSong& s) {
             s.SetTitle("标题");
             s.SetAuthor("作者");
             s.SetThirdText("三");
             s.SetFourthText("四");
         }},
        {"flags and values",
         [](CKivSong& s) {
             s.SetLoop(true);
             s.SetMetronome(true);
             s.SetRecording(true);
             for (int i = 0; i < 4; ++i)
                 s.SetOptionFlag(i, i % 2 == 0);
             for (int i = 0; i < 3; ++i)
                 s.SetOptionValue(i, 7 + i);
             s.SetResetKind(2);
         }},
        {"mute, solo and the record target",
         [&](CKivSong& s) {
             s.SetMute(&track(s, 3), true);
             s.SetSolo(&track(s, 4), true);
             track(s, 5).SetRecord(true);
         }},
        {"a track's settings",
         [&](CKivSong& s) {
             CMidiTrack& t = track(s, 6);
             t.SetName("旋律");
             t.SetComment("一");
             t.SetLocked(true);
             t.SetPort(1);
             t.SetChannel(12);
             t.SetTransposition(-5);
             t.SetVelocity(10);
             t.SetDelay(-20);
             t.SetLen(80);
             t.SetCompression(90);
             t.SetStaffMode(1);
             t.SetStaffOption(1);
             t.ModifyClef(0).SetCode(2);
             t.ModifyClef(1).SetCode(5);
             t.ModifyScale(0).SetAccidentals(-3);
             t.SetFirstTrackValue(3);
             t.SetSecondTrackValue(4);
         }},
        {"rows moved",
         [&](CKivSong& s) {
             std::vector<int>& order = s.GetDisplayOrder();
             std::rotate(order.begin() + 6, order.begin() + 8, order.begin() + 12);
         }},
        {"rows ticked, which every opened song shows as a new one does",
         [&](CKivSong& s) {
             for (int id : {STI_VOLUME, STI_MEMO, STI_CODE_NAME, STI_LYRICS})
                 s.FindTrack(id)->SetSelected(true);
             track(s, 1).SetSelected(false);
         },
         false},
        {"a TAB staff below its strings, verses and colours",
         [&](CKivSong& s) {
             s.SetTabPosition(CKivSong::kTabBelow);
             MakeTrackGroup(s, &track(s, 3), false);
             s.SetVerseCount(3);
             s.SetNoteColor(RGB(1, 2, 3));
             s.SetDrumNoteColor(RGB(4, 5, 6));
         }},
        {"notes with their own fields",
         [&](CKivSong& s) {
             CMidiEvent* a = note(s, 0, 480, 60, 480);
             CMidiEvent* b = note(s, 0, 960, 60, 240);
             TieNotes(a, b);
             a->SetStartOffset(-10);
             a->SetLengthOffset(15);
             a->SetEnh(1);
             a->SetVoice(2);
             a->SetStem(1);
             a->SetThirdLink(700);
             a->SetSelected(true);
             a->ModifyAttributes().Add(CAttribute(3, 480, 960, "cresc"));
             auto* rest = new CMidiEvent(0, 0, 1440, MEK_REST, 0, 0, 0, 480);
             s.AddEventToPart(rest, s.PreparePart(&track(s, 0), 1440));
             const BYTE sysex[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};
             s.AddEventToPart(new CMidiEvent(0, 0, 0, MEK_SYSEX, int(sizeof sysex), sysex),
                              s.PreparePart(&track(s, 0), 0));
             s.AddEventToPart(new CMidiEvent(0, 0, 0, MEK_NRPN, 0x0108, 0x4000, 0, 0), s.PreparePart(&track(s, 0), 0));
         }},
        {"memo, chord names and lyrics",
         [&](CKivSong& s) {
             text(s, s.GetMemoTrack(), 6, "前奏", 0);
             text(s, s.GetCodeNameTrack(), 1, "Am7", kBar);
             text(s, s.GetLyricsTrack(), META_LYRIC, "la", 0)->SetStem(1);
         }},
        {"the conductor",
         [&](CKivSong& s) {
             SetSongTempo(2 * kBar, 400000);
             CBeatMap::GetGlobal()->InsertBeat(3 * kBar, 3, 4);
             g_keySigMap.SetKeySig(kBar, 2, true);
             auto* start = new CRepeatEvent(RMT_REPEAT_START);
             start->SetTick(kBar);
             s.GetRepeatTrack()->AddEvent(start);
             auto* end = new CRepeatEvent(RMT_REPEAT_END);
             end->SetTick(2 * kBar - 1);
             s.GetRepeatTrack()->AddEvent(end);
             auto* volume = new CVolumeEvent;
             volume->SetVolume(90);
             s.GetVolumeTrack()->PutEvent(s, kBar, volume);
         }},
        {"the game-engine loop", [](CKivSong&) { g_gameLoopSetting = {1, CGameLoopSetting::MODE_FROM_MEASURE, 2}; }},
        {"MIDI thru, which every opened track starts without", [&](CKivSong& s) { track(s, 2).SetMidiThru(true); },
         false},
    };
    const std::string path = PathOf("song.kiv");
    const std::string again = PathOf("again.kiv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        {
            const auto lock = Song().Lock();
            c.edit(Song());
            Song().UpdateEnd(false);
        }
        ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
        const Bytes file = ReadFile(path);
        NewSong();
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        ASSERT_TRUE(m_doc->OnSaveDocument(again.c_str()));
        EXPECT_EQ(ReadFile(again) == file, c.same);
    }

    // The test songs, imported, saved as song files; and the song file among them as it is.
    std::vector<std::string> songs;
    for (const char* folder : {"/midi/songs", "/score/songs"})
        for (const auto& entry : std::filesystem::directory_iterator(kiv::test::TestDataPath(folder)))
            songs.push_back(entry.path().string());
    std::sort(songs.begin(), songs.end());
    for (const std::string& song : songs) {
        SCOPED_TRACE(song);
        const bool songFile = song.size() > 4 && song.compare(song.size() - 4, 4, ".kiv") == 0;
        ASSERT_TRUE(m_doc->OnOpenDocument(song.c_str()));
        const std::string saved = songFile ? song : path;
        if (!songFile) {
            ASSERT_TRUE(m_doc->DoSave(saved.c_str(), TRUE));
        }
        const Bytes file = ReadFile(saved);
        ASSERT_TRUE(m_doc->OnOpenDocument(saved.c_str()));
        ASSERT_TRUE(m_doc->DoSave(again.c_str(), TRUE));
        EXPECT_EQ(ReadFile(again), file);
    }
}

TEST_F(CKivDocTest, AMidiFileSavesAndOpensWithTheDefaultSelectionAndItsLoopMarker)
{
    struct Case {
        CGameLoopSetting loop;
        CGameLoopSetting expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1, CGameLoopSetting::MODE_WHOLE_SONG, 0}, {1, CGameLoopSetting::MODE_WHOLE_SONG, 0}},
        {{1, CGameLoopSetting::MODE_FROM_MEASURE, 2}, {1, CGameLoopSetting::MODE_FROM_MEASURE, 2}},
    };
    const std::string path = PathOf("song.mid");
    for (const Case& c : cases) {
        NewSong();
        for (int bar = 0; bar < 4; ++bar)
            EditTrack0(bar * 1920 + 480);
        TrackAt(Song(), 3).SetSelected(false);
        g_gameLoopSetting = c.loop;
        ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
        g_gameLoopSetting = {1, 2, 9};
        NewSong();
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        int notes = 0;
        for (const auto& part : TrackAt(Song(), 0).GetParts()) {
            for (const auto& entry : part.second->GetEvents())
                notes += static_cast<CMidiEvent*>(entry.second)->GetKind() == MEK_NOTE ? 1 : 0;
        }
        EXPECT_EQ(notes, 4);
        EXPECT_TRUE(TrackAt(Song(), 3).IsSelected());
        EXPECT_EQ(g_gameLoopSetting.enabled, c.expected.enabled);
        EXPECT_EQ(g_gameLoopSetting.mode, c.expected.mode);
        EXPECT_EQ(g_gameLoopSetting.measure, c.expected.measure);
        EXPECT_FALSE(m_doc->IsModified());
    }
}

TEST_F(CKivDocTest, AFileThatIsNotASongIsRefusedAndTheOpenDocumentStaysAsItWas)
{
    NewSong();
    const std::string good = PathOf("good.kiv");
    EditTrack0(0);
    ASSERT_TRUE(m_doc->OnSaveDocument(good.c_str()));
    const Bytes file = ReadFile(good);
    // A staff octave sign that no staff setting makes: laid out, its notes' ledger lines would
    // reach tens of millions of steps.
    TrackAt(Song(), 0).SetStaffOption(30000000);
    const Bytes octave = SongBytes();
    TrackAt(Song(), 0).SetStaffOption(0);

    struct Case {
        const char* name;
        Bytes bytes;
        CString message;
    };
    const Case cases[] = {
        {"empty.kiv", {}, NotValid("empty.kiv")},
        {"truncated.kiv", Bytes(file.begin(), file.begin() + file.size() / 2), NotValid("truncated.kiv")},
        {"text.kiv", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, NotValid("text.kiv")},
        {"noise.mid", Bytes(200, 0x5A), NotValid("noise.mid")},
        {"empty.mid", {}, NotValid("empty.mid")},
        {"noise", Bytes(200, 0x5A), NotValid("noise")},
        {"octave.kiv", octave, NotValid("octave.kiv")},
        // Track chunks of which not one could be read: no empty song under the file's name.
        {"no-track.mid",
         {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 3, 0x00, 0x40, 0x40,
          'M', 'T', 'r', 'k', 0, 0, 0, 3, 0x00, 0x40, 0x40},
         "no-track.mid 已损坏：文件中没有一个可以读取的音轨，没有打开。"},
        {"no-chunk.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0},
         "no-chunk.mid 已损坏：文件中没有一个可以读取的音轨，没有打开。"},
    };
    EditTrack0(960);  // modified, with history
    const Bytes before = SongBytes();
    for (const Case& c : cases) {
        CModalRunner::Get().Reset();
        const std::string path = PathOf(c.name);
        WriteFile(path, c.bytes);
        EXPECT_FALSE(m_doc->OnOpenDocument(path.c_str())) << c.name;
        EXPECT_EQ(BoxTexts(), std::vector<CString>{c.message}) << c.name;
        EXPECT_EQ(SongBytes(), before) << c.name;
        EXPECT_TRUE(m_doc->IsModified()) << c.name;
        EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 1) << c.name;
    }
    // The history still applies to the song it was made on.
    m_doc->OnEditUndo();
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), before);

    CModalRunner::Get().Reset();
    const std::string missing = PathOf("missing.kiv");
    EXPECT_FALSE(m_doc->OnOpenDocument(missing.c_str()));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"找不到 " + CString(missing.c_str()) + "。请确认路径和文件名是否正确。"});
    EXPECT_EQ(SongBytes(), before);
}

// Runs the open; if it is still inside after three seconds (stuck in a FIFO's open), a writer
// comes and goes so that it ends. Answers whether that was needed.
bool OpenGotStuck(CKivDoc& doc, const std::string& path, const std::string& fifo)
{
    std::atomic<bool> done{false}, stuck{false};
    std::thread watchdog([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done) {
            if (std::chrono::steady_clock::now() > limit) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    stuck = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    doc.OnOpenDocument(path.c_str());
    done = true;
    watchdog.join();
    return stuck;
}

// A FIFO, a device or a folder under a song's name: an open says so at once instead of waiting
// in the FIFO's open, and a save leaves it as it is instead of putting a file in its place.
TEST_F(CKivDocTest, OnlyRegularFilesAreOpenedOrReplaced)
{
    NewSong();
    EditTrack0(0);
    const Bytes before = SongBytes();
    const std::string fifo = PathOf("pipe.mid");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = PathOf("folder.kiv");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);

    EXPECT_FALSE(OpenGotStuck(*m_doc, fifo, fifo));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"pipe.mid 不是普通文件（而是文件夹、管道或设备），无法打开或保存。"});
    CModalRunner::Get().Reset();
    EXPECT_FALSE(m_doc->OnOpenDocument(folder.c_str()));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"folder.kiv 不是普通文件（而是文件夹、管道或设备），无法打开或保存。"});
    EXPECT_EQ(SongBytes(), before);

    const std::string fifoSong = PathOf("pipe.kiv");
    ASSERT_EQ(::mkfifo(fifoSong.c_str(), 0600), 0);
    for (const std::string& path : {fifoSong, PathOf("pipe.mid"), folder}) {
        CModalRunner::Get().Reset();
        EXPECT_FALSE(m_doc->OnSaveDocument(path.c_str())) << path;
        EXPECT_EQ(BoxTexts().size(), 1u) << path;
        EXPECT_TRUE(m_doc->IsModified()) << path;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifoSong));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();  // no file left beside them
}

// A name in CP936 (from a Chinese Windows archive) is shown as its characters, not its bytes;
// the file is still found by its bytes.
TEST_F(CKivDocTest, ACp936FileNameShowsAsTextInTheTitleAndTheMessages)
{
    NewSong();
    const std::string song = PathOf("\xB8\xE8\xC7\xFA.kiv");  // 歌曲.kiv
    ASSERT_TRUE(m_doc->OnSaveDocument(song.c_str()));
    ASSERT_TRUE(m_doc->OnOpenDocument(song.c_str()));
    EXPECT_EQ(m_doc->GetTitle(), "歌曲.kiv");
    EXPECT_EQ(m_doc->GetPathName(), CString(song.c_str()));

    CModalRunner::Get().Reset();
    const std::string missing = PathOf("\xB8\xE8\xC7\xFA" "2.kiv");
    EXPECT_FALSE(m_doc->OnOpenDocument(missing.c_str()));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"找不到 " + CString(m_dir.c_str()) + "/歌曲2.kiv。请确认路径和文件名是否正确。"});
    CModalRunner::Get().Reset();
    const std::string text = PathOf("\xB8\xE8\xC7\xFA.txt");
    WriteFile(text, Bytes{'x'});
    EXPECT_FALSE(m_doc->OnOpenDocument(text.c_str()));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{NotValid("歌曲.txt")});
    // A name that holds what a message's placeholders look like is shown as it is.
    CModalRunner::Get().Reset();
    const std::string escaped = PathOf("a%20b%1.kiv");
    EXPECT_FALSE(m_doc->OnOpenDocument(escaped.c_str()));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"找不到 " + CString(m_dir.c_str()) + "/a%20b%1.kiv。请确认路径和文件名是否正确。"});
}

// A Standard MIDI File counts its chunks in 16 bits: a song of more tracks is not exported, and
// the message says why.
TEST_F(CKivDocTest, AnExportOfMoreTracksThanAMidiFileHoldsSaysWhy)
{
    NewSong();
    while (Song().GetTracks().size() < 0xFFFF)
        Song().AddTrack(new CMidiTrack, false);
    const std::string path = PathOf("many.mid");
    EXPECT_FALSE(m_doc->OnSaveDocument(path.c_str()));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"无法保存 many.mid：MIDI 文件最多只能容纳 65534 个音轨，而这首歌曲的音轨比这更多。"});
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Whatever a file is called, what it holds decides how it is read (a Standard MIDI File begins
// with its header chunk, anything else is tried as a song of ours), and saving it in place writes
// it as it was read.
TEST_F(CKivDocTest, AFileIsReadByWhatItHoldsAndSavedInPlaceAsItWasRead)
{
    NewSong();
    for (int bar = 0; bar < 3; ++bar)
        EditTrack0(bar * 1920);
    ASSERT_TRUE(m_doc->OnSaveDocument(PathOf("song.kiv").c_str()));
    ASSERT_TRUE(m_doc->OnSaveDocument(PathOf("song.mid").c_str()));
    const Bytes song = ReadFile(PathOf("song.kiv"));
    const Bytes midi = ReadFile(PathOf("song.mid"));
    const auto isMidi = [](const Bytes& bytes) { return bytes.size() > 4 && std::equal(bytes.begin(), bytes.begin() + 4, "MThd"); };
    ASSERT_TRUE(isMidi(midi));
    ASSERT_FALSE(isMidi(song));
    struct Case {
        const char* name;
        const Bytes& bytes;
    };
    const Case cases[] = {{"a.midi", midi}, {"b.kar", midi}, {"C.MID", midi}, {"d", midi},
                          {"e.txt", song},  {"f", song},     {"g.mid", song}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModalRunner::Get().Reset();
        NewSong();
        const std::string path = PathOf(c.name);
        WriteFile(path, c.bytes);
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        EXPECT_TRUE(BoxTexts().empty());
        int notes = 0;
        for (const auto& part : TrackAt(Song(), 0).GetParts())
            for (const auto& entry : part.second->GetEvents())
                notes += static_cast<CMidiEvent*>(entry.second)->GetKind() == MEK_NOTE ? 1 : 0;
        EXPECT_EQ(notes, 3);
        EditTrack0(3 * 1920);
        ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
        EXPECT_EQ(isMidi(ReadFile(path)), &c.bytes == &midi);
    }
    // Saved under a new name, the name decides, and the file then stays what it became.
    ASSERT_TRUE(m_doc->OnSaveDocument(PathOf("h.midi").c_str()));
    m_doc->SetPathName(PathOf("h.midi").c_str());
    EXPECT_TRUE(isMidi(ReadFile(PathOf("h.midi"))));
    ASSERT_TRUE(m_doc->OnSaveDocument(PathOf("h.midi").c_str()));
    EXPECT_TRUE(isMidi(ReadFile(PathOf("h.midi"))));
}

// Runs the call with the process unable to write into the directory (root included).
template <class Call>
void WithoutWriteAccess(const std::string& directory, Call call)
{
    ASSERT_EQ(::chmod(directory.c_str(), 0555), 0);
    const uid_t euid = ::geteuid();
    if (euid == 0) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    call();
    if (euid == 0) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ::chmod(directory.c_str(), 0755);
}

// Saved in place, a song file and a Standard MIDI File alike.
TEST_F(CKivDocTest, AFailedSaveKeepsTheOldFileAndTheDocumentModified)
{
    for (const char* name : {"song.kiv", "song.mid"}) {
        SCOPED_TRACE(name);
        NewSong();
        const std::string directory = PathOf("songs");
        std::filesystem::remove_all(directory);
        ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
        const std::string path = directory + "/" + name;
        ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
        m_doc->SetPathName(path.c_str());
        const Bytes old = ReadFile(path);
        // Chords of 100 notes: more than a write buffer holds, so that the disk fills while the
        // song is being written, not only when the file is closed.
        for (int bar = 0; bar < 40; ++bar)
            EditTrack0(bar * 1920, 100);

        struct Case {
            const char* name;
            std::function<void(std::function<void()>)> condition;
            CString message;
        };
        const Case cases[] = {
            {"read-only directory", [&](std::function<void()> call) { WithoutWriteAccess(directory, call); },
             "无法写入 " + CString(path.c_str()) + "：没有访问权限，或文件是只读的。"},
            {"full file system",
             [&](std::function<void()> call) {
                 FileSizeLimit full(old.size() + 100);
                 call();
             },
             "磁盘空间不足，无法写入 " + CString(path.c_str()) + "。"},
        };
        for (const Case& c : cases) {
            CModalRunner::Get().Reset();
            BOOL saved = TRUE;
            c.condition([&] { saved = m_doc->OnSaveDocument(path.c_str()); });
            EXPECT_FALSE(saved) << c.name;
            EXPECT_EQ(ReadFile(path), old) << c.name;
            EXPECT_TRUE(m_doc->IsModified()) << c.name;
            EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 40) << c.name;
            EXPECT_EQ(BoxTexts(), std::vector<CString>{c.message}) << c.name;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1) << c.name;
        }
    }
}

// A song opened under a long name, up to the 255 bytes a file name holds (81 Chinese characters
// are 243 of them), saves in place, leaving nothing beside it.
TEST_F(CKivDocTest, ASongOpenedUnderALongNameSavesInPlace)
{
    std::string chinese;
    for (int i = 0; i < 81; ++i)
        chinese += "曲";
    const std::string names[] = {std::string(251, 's') + ".mid", chinese + ".mid"};
    const Bytes sample = ReadFile(kiv::test::TestDataPath("/midi/songs/MIDI_sample-480.mid"));
    const std::string directory = PathOf("long");
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        CModalRunner::Get().Reset();
        const std::string path = directory + "/" + name;
        WriteFile(path, sample);
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        EditTrack0(0);
        EXPECT_TRUE(m_doc->DoFileSave());
        EXPECT_EQ(BoxTexts(), std::vector<CString>{});
        EXPECT_FALSE(m_doc->IsModified());
        const Bytes saved = ReadFile(path);
        EXPECT_TRUE(saved != sample);
        ASSERT_GE(saved.size(), 4u);
        EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 4), (Bytes{'M', 'T', 'h', 'd'}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1);
        std::filesystem::remove(path);
    }
}

// A name longer than a file name holds is said to be too long, on a save and on an open, rather
// than a file that is not there; the save leaves nothing behind and the song modified.
TEST_F(CKivDocTest, ANameTooLongIsSaidToBeTooLongNotMissing)
{
    NewSong();
    EditTrack0(0);
    const std::string directory = PathOf("long");
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    const std::string path = directory + "/" + std::string(252, 's') + ".kiv";
    EXPECT_FALSE(m_doc->DoSave(path.c_str(), TRUE));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"无法写入 " + CString(path.c_str()) + "：文件名或路径太长。请使用较短的名称。"});
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 0);

    CModalRunner::Get().Reset();
    EXPECT_FALSE(m_doc->OnOpenDocument(path.c_str()));
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"无法读取 " + CString(path.c_str()) + "：文件名或路径太长。"});
}

// Another program removes the new file of a save while it is written (as a clean-up that took it
// for a leftover would): the save fails naming that cause, not a song that is missing, and the old
// file stays. The removal comes at the export's first progress, while the file is being written.
TEST_F(CKivDocTest, ASaveWhoseNewFileAnotherProgramRemovesSaysSo)
{
    NewSong();
    const std::string directory = PathOf("removed");
    std::filesystem::remove_all(directory);
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    const std::string path = directory + "/song.mid";
    ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
    m_doc->SetPathName(path.c_str());
    const Bytes old = ReadFile(path);
    EditTrack0(0);

    struct RemovesNewFiles : CProgressTarget {
        std::string directory;
        std::string keep;
        void SendProgress(UINT, WPARAM, LPARAM) override
        {
            for (const auto& entry : std::filesystem::directory_iterator(directory))
                if (entry.path() != keep)
                    std::filesystem::remove(entry.path());
        }
    } remover;
    remover.directory = directory;
    remover.keep = path;
    m_frame.progressTarget = &remover;
    CModalRunner::Get().Reset();
    EXPECT_FALSE(m_doc->OnSaveDocument(path.c_str()));
    m_frame.progressTarget = nullptr;
    EXPECT_EQ(BoxTexts(), std::vector<CString>{"无法保存 " + CString(path.c_str())
                                                + "：写入中的临时文件被其他程序删除了。原来的文件没有改变，请再保存一次。"});
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1);
}

// A file system whose every record-lock call fails with the errno (a network file system whose
// lock service does not answer: EIO).
class CFailingRecordLocks : public CRecordLocks {
public:
    explicit CFailingRecordLocks(int err) : m_nErr(err) {}
    int LockWhole(int, bool) const override { return m_nErr; }

private:
    int m_nErr;
};

// Where the new file's lock cannot be taken, a save fails, says why (the disk's error, not a
// file name), leaves the old file and the document as they were, and nothing beside the file,
// however often it is tried.
TEST_F(CKivDocTest, ASaveWhoseFileCannotBeLockedSaysWhyAndLeavesNothing)
{
    struct Case {
        int err;
        CString message;  // %1: the path
    };
    const Case cases[] = {
        {EIO, "写入 %1 时磁盘报告了读写错误（I/O 错误）。"},
        {ENOMEM, CString("无法写入 %1：") + std::strerror(ENOMEM) + "。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const CFailingRecordLocks locks(c.err);
        m_doc.reset();
        m_doc = std::make_unique<CKivDoc>(m_frame, CPlaybackClock::Steady(), locks);
        m_doc->m_bAutoDelete = FALSE;
        NewSong();
        const std::string directory = PathOf("locked");
        std::filesystem::remove_all(directory);
        ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
        const std::string path = directory + "/song.kiv";
        const Bytes old = {'o', 'l', 'd'};
        WriteFile(path, old);
        m_doc->SetPathName(path.c_str());
        EditTrack0(0);
        CString message = c.message;
        message.Replace("%1", path.c_str());
        for (int save = 0; save < 3; ++save) {
            CModalRunner::Get().Reset();
            EXPECT_FALSE(m_doc->DoFileSave());
            EXPECT_EQ(BoxTexts(), std::vector<CString>{message});
            EXPECT_EQ(ReadFile(path), old);
            EXPECT_TRUE(m_doc->IsModified());
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1);
        }
        // The locks go with this case: so does the document that saves through them.
        m_doc.reset();
    }
}

// A Standard MIDI File of one quarter note at the start of each of the bars (4/4, 480 ticks a
// quarter), after the event given for that bar's start (its bytes without the delta time).
Bytes SongOfBars(int bars, const std::map<int, Bytes>& atBarStart = {})
{
    Bytes track;
    for (int bar = 0; bar < bars; ++bar) {
        const Bytes rest = bar == 0 ? Bytes{0x00} : Bytes{0x8B, 0x20};  // 1440 ticks
        track.insert(track.end(), rest.begin(), rest.end());
        if (auto it = atBarStart.find(bar); it != atBarStart.end()) {
            track.insert(track.end(), it->second.begin(), it->second.end());
            track.push_back(0x00);
        }
        const Bytes note = {0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0};
        track.insert(track.end(), note.begin(), note.end());
    }
    const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), end.begin(), end.end());
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    for (int shift : {24, 16, 8, 0})
        file.push_back(BYTE(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// A song has at most 999 bars: a file of 1200 opens cut there, with a warning of its own (the
// export's words are about repeat marks unrolled, which an open does not do). Saved, it is
// written whole, with nothing to warn of; a save whose repeats unroll past bar 999 warns once.
TEST_F(CKivDocTest, ASongOfMoreThan999BarsOpensCutThereWithAWarningOfItsOwn)
{
    const std::string path = PathOf("long.mid");
    WriteFile(path, SongOfBars(1200));
    RecordingMidiAlerts alerts;
    ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(alerts.Shown()[0].text, CString("long.mid 的小节数超过了 999。乐曲在第 999 小节处截断，之后的部分没有载入。"));
    EXPECT_EQ(alerts.Shown()[0].kind, EMidiAlert::Warning);
    EXPECT_EQ(Song().GetSongEnd(), 999 * 1920);
    EXPECT_TRUE(BoxTexts().empty());

    ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
    EXPECT_EQ(alerts.Shown().size(), 1u);
    ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
    EXPECT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(Song().GetSongEnd(), 999 * 1920);

    auto* start = new CRepeatEvent(RMT_REPEAT_START);
    start->SetTick(0);
    Song().GetRepeatTrack()->AddEvent(start);
    auto* end = new CRepeatEvent(RMT_REPEAT_END);
    end->SetTick(1920 - 1);
    Song().GetRepeatTrack()->AddEvent(end);
    ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
    ASSERT_EQ(alerts.Shown().size(), 2u);
    EXPECT_EQ(alerts.Shown()[1].text, CString("展开反复记号后小节数超过了 999。超过 999 小节的部分将判定为无效。"));
}

// The export's box speaks of repeat marks unrolled past bar 999. A song cut at bar 999 when it
// opened, whose file went on with a tempo, a time signature, a key or the game-engine loop's
// marker at bar 1000 or later, holds no repeat marks: saved as a Standard MIDI File (Save As, a
// new name), it says nothing. With a repeat that unrolls it past bar 999, it says so once.
TEST_F(CKivDocTest, ACutSongWithoutRepeatMarksSavesAsAMidiFileWithoutTheRepeatBox)
{
    const CString repeatBox("展开反复记号后小节数超过了 999。超过 999 小节的部分将判定为无效。");
    struct Case {
        const char* what;
        int bar;  // 0-based
        Bytes event;
    };
    const Case cases[] = {
        {"a tempo at bar 1000", 999, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {"a time signature at bar 1000", 999, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}},
        {"a key at bar 1000", 999, {0xFF, 0x59, 0x02, 0x02, 0x00}},
        {"a tempo at bar 1100", 1099, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {"the loop marker at bar 1100", 1099, {0xB0, 111, 0}},
        {"nothing", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("long.mid");
        const std::string saved = PathOf("saved.mid");
        std::map<int, Bytes> extra;
        if (!c.event.empty())
            extra[c.bar] = c.event;
        WriteFile(path, SongOfBars(1200, extra));
        m_doc.reset();
        m_doc = MakeDocument();
        RecordingMidiAlerts alerts;
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        ASSERT_EQ(alerts.Shown().size(), 1u);  // the open's own warning
        ASSERT_TRUE(m_doc->DoSave(saved.c_str(), TRUE));
        EXPECT_EQ(alerts.Shown().size(), 1u);
        EXPECT_TRUE(BoxTexts().empty());

        {
            const auto lock = Song().Lock();
            auto* start = new CRepeatEvent(RMT_REPEAT_START);
            start->SetTick(0);
            Song().GetRepeatTrack()->AddEvent(start);
            auto* end = new CRepeatEvent(RMT_REPEAT_END);
            end->SetTick(kBar - 1);
            Song().GetRepeatTrack()->AddEvent(end);
        }
        ASSERT_TRUE(m_doc->DoSave(saved.c_str(), TRUE));
        EXPECT_EQ(alerts.Shown().size(), 2u);
        EXPECT_EQ(alerts.Shown().back().text, repeatBox);
        EXPECT_EQ(alerts.Shown().back().kind, EMidiAlert::Warning);
    }
}

TEST_F(CKivDocTest, TheSettingsRecordIsTakenOnlyWhenWholeAndNotWhileShiftAndControlAreHeld)
{
    CKivDocSettings stored;
    stored.scoreInputMethod = 1;
    stored.gridShown = 3;
    stored.activeEditorKind = 2;
    stored.gridSnap = 5;
    const Bytes record = stored.ToBytes();
    ASSERT_EQ(record.size(), 40u);
    struct Case {
        const char* name;
        Bytes bytes;
        bool held;
        bool taken;
    };
    Bytes shorter(record.begin(), record.end() - 1);
    Bytes longer = record;
    longer.push_back(0);
    const Case cases[] = {
        {"40 bytes", record, false, true},
        {"39 bytes", shorter, false, false},
        {"41 bytes", longer, false, false},
        {"Shift and Control held", record, true, false},
    };
    for (const Case& c : cases) {
        m_doc = nullptr;
        g_kivDocSettings = {};
        m_app->WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, c.bytes.data(),
                                  UINT(c.bytes.size()));
        kiv::SetKeyStateHook([&](int key) -> SHORT {
            return c.held && (key == VK_SHIFT || key == VK_CONTROL) ? SHORT(0x8000) : 0;
        });
        m_doc = MakeDocument();
        NewSong();
        kiv::SetKeyStateHook({});
        EXPECT_EQ(m_doc->GetScoreInputMethod(), c.taken ? 1 : 0) << c.name;
        EXPECT_EQ(m_doc->GetGridShown(), c.taken ? 3 : 0) << c.name;
        EXPECT_EQ(m_doc->GetGridSnap(), c.taken ? 5 : 1) << c.name;
        EXPECT_EQ(g_kivDocSettings.activeEditorKind, c.taken ? 2 : 0) << c.name;
        EXPECT_EQ(m_frame.gridSnap, c.taken ? 5 : 1) << c.name;
    }
}

TEST_F(CKivDocTest, ClosingSavesTheSettingsAndDetachesFromTheFrameAndItsTools)
{
    NewSong();
    m_frame.editorKind = 2;
    m_frame.paletteCreated = true;
    m_frame.keyboardToolOpen = true;
    m_frame.editorViews[1] = true;
    m_frame.editorViews[2] = true;
    m_frame.calls.clear();
    m_doc->OnCloseDocument();
    EXPECT_EQ(m_frame.calls, (std::vector<std::string>{"EmptyClipboard", "SetEditorKind", "SetActiveDocument",
                                                        "ClosePalette", "CloseGuitarTool", "CloseKeyboardTool",
                                                        "UpdateTitle"}));
    EXPECT_EQ(m_frame.activeDocument, nullptr);
    EXPECT_EQ(m_frame.editorKind, 0);
    Bytes bytes;
    ASSERT_TRUE(m_app->GetProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes));
    CKivDocSettings saved;
    ASSERT_TRUE(saved.FromBytes(bytes));
    EXPECT_EQ(saved.ToBytes(), (CKivDocSettings{0, 0, 1, 1, 0, 1, 1, 0, 2, 1}.ToBytes()));
}

TEST_F(CKivDocTest, TheSavePromptSavesDiscardsOrCancels)
{
    struct Case {
        int answer;
        bool result;
        bool saved;
    };
    for (Case c : {Case{IDYES, true, true}, Case{IDNO, true, false}, Case{IDCANCEL, false, false}}) {
        NewSong();
        const std::string path = PathOf("prompt.kiv");
        std::filesystem::remove(path);
        m_frame.promptAnswer = CString(path.c_str());
        EditTrack0(0);
        CModalRunner::Get().Reset();
        CModalRunner::Get().QueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(bool(m_doc->SaveModified()), c.result);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{"还有未被保存的数据。要保存吗?"});
        EXPECT_EQ(std::filesystem::exists(path), c.saved);
        EXPECT_EQ(bool(m_doc->IsModified()), !c.saved);
    }
    // Unmodified: no question.
    CModalRunner::Get().Reset();
    NewSong();
    EXPECT_TRUE(m_doc->SaveModified());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(CKivDocTest, SaveAsProposesTheTitleAndTakesTheChosenPath)
{
    NewSong();
    m_doc->SetTitle("我的 歌");
    const std::string path = PathOf("chosen.kiv");
    m_frame.promptAnswer = CString(path.c_str());
    ASSERT_TRUE(m_doc->DoSave(nullptr));
    EXPECT_EQ(m_frame.prompts, std::vector<CString>{"我的.kiv"});
    EXPECT_EQ(m_doc->GetPathName(), path.c_str());
    EXPECT_TRUE(std::filesystem::exists(path));
    // Save goes to the path without asking.
    EditTrack0(0);
    ASSERT_TRUE(m_doc->DoFileSave());
    EXPECT_EQ(m_frame.prompts.size(), 1u);
    EXPECT_EQ(ReadFile(path), SongBytes());
    // A cancelled dialog saves nothing.
    m_frame.promptAnswer.reset();
    EXPECT_FALSE(m_doc->DoSave(nullptr));
}

// Save of a song whose file the open could not load whole (a Standard MIDI File cut at bar 999)
// asks for a name, as for a song without one, rather than cut the file to what was loaded; the name
// chosen (the file itself too, which the program's file dialog asks about first) then holds the
// whole song, and Save writes there as usual. The save prompt of a close takes the same road.
TEST_F(CKivDocTest, SaveOfASongCutAtOpenAsksForANameAndLeavesTheFile)
{
    const std::string path = PathOf("long.mid");
    const Bytes file = SongOfBars(1200);
    WriteFile(path, file);
    const std::string other = PathOf("long-999.mid");
    struct Case {
        const char* name;
        std::function<BOOL()> save;
    };
    const Case cases[] = {
        {"Save", [&] { return m_doc->DoFileSave(); }},
        {"Save, modified", [&] { EditTrack0(0); return m_doc->DoFileSave(); }},
        {"the save prompt's Yes",
         [&] {
             EditTrack0(0);
             CModalRunner::Get().QueueMessageBoxAnswer(IDYES);
             return m_doc->SaveModified();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMidiAlerts alerts;
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        m_frame.prompts.clear();
        m_frame.promptAnswer.reset();
        CModalRunner::Get().Reset();
        EXPECT_FALSE(c.save());
        EXPECT_EQ(m_frame.prompts, std::vector<CString>{CString(path.c_str())});
        EXPECT_TRUE(ReadFile(path) == file);
        EXPECT_EQ(m_doc->GetPathName(), CString(path.c_str()));

        std::filesystem::remove(other);
        m_frame.promptAnswer = CString(other.c_str());
        EXPECT_TRUE(c.save());
        EXPECT_EQ(m_doc->GetPathName(), CString(other.c_str()));
        EXPECT_TRUE(ReadFile(path) == file);
        const Bytes saved = ReadFile(other);
        EXPECT_FALSE(saved.empty());
        // Saved under its new name, the song is whole there.
        EditTrack0(1920);
        EXPECT_TRUE(m_doc->DoFileSave());
        EXPECT_EQ(m_frame.prompts.size(), 2u);
        EXPECT_TRUE(ReadFile(other) != saved);
    }

    // Chosen in the dialog, the file itself is replaced (the program's dialog asked first).
    ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
    m_frame.promptAnswer = CString(path.c_str());
    EXPECT_TRUE(m_doc->DoFileSave());
    EXPECT_TRUE(ReadFile(path) != file);
    m_frame.prompts.clear();
    EXPECT_TRUE(m_doc->DoFileSave());
    EXPECT_TRUE(m_frame.prompts.empty());

    // A song of 999 bars opens whole: Save writes it in place.
    WriteFile(path, SongOfBars(999));
    ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
    EXPECT_TRUE(m_doc->DoFileSave());
    EXPECT_TRUE(m_frame.prompts.empty());
    // So does a new song once it has a name, after a cut one was open.
    WriteFile(path, file);
    ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
    NewSong();
    m_frame.promptAnswer = CString(other.c_str());
    EXPECT_TRUE(m_doc->DoFileSave());
    EXPECT_EQ(m_frame.prompts.size(), 1u);
    EXPECT_TRUE(m_doc->DoFileSave());
    EXPECT_EQ(m_frame.prompts.size(), 1u);
    EXPECT_TRUE(ReadFile(path) == file);
}

// A Standard MIDI File of which parts of some tracks cannot be read opens with the rest and a
// warning that names every track that lost events as the track list shows it (one whose name shows
// nothing by its number there; a chunk that fed no track by its place in the file), with the
// damaged chunk's own name where the track took another chunk's, the first ten of a file damaged
// all through and a count; Save then asks for a name, as after any open that could not load the
// whole file.
TEST_F(CKivDocTest, AFileWithTracksThatCannotBeReadWholeOpensWithTheRestAndNamesThem)
{
    auto smf = [](const std::vector<Bytes>& chunks, size_t cutAtEnd) {
        Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, BYTE(chunks.size()), 0x01, 0xE0};
        for (const Bytes& chunk : chunks) {
            file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, 0, BYTE(chunk.size())});
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
        file.resize(file.size() - cutAtEnd);
        return file;
    };
    // On its own channel, named when a name is given, its last message cut by the chunk's end.
    auto part = [](int channel, const std::string& name) {
        Bytes chunk;
        if (!name.empty()) {
            chunk.insert(chunk.end(), {0x00, 0xFF, 0x03, BYTE(name.size())});
            chunk.insert(chunk.end(), name.begin(), name.end());
        }
        chunk.insert(chunk.end(), {0x00, BYTE(0x90 | channel), 60, 100, 0x83, 0x60, BYTE(0x80 | channel), 60, 0,
                                   0x00, BYTE(0x90 | channel), 62});
        return chunk;
    };
    std::vector<Bytes> many;
    for (int channel = 0; channel < 12; ++channel)
        many.push_back(part(channel, "P" + std::to_string(channel)));
    // A whole chunk on the channel, named.
    auto whole = [](int channel, const std::string& name) {
        Bytes chunk = {0x00, 0xFF, 0x03, BYTE(name.size())};
        chunk.insert(chunk.end(), name.begin(), name.end());
        chunk.insert(chunk.end(), {0x00, BYTE(0x90 | channel), 64, 100, 0x83, 0x60, BYTE(0x80 | channel), 64, 0, 0x00,
                                   0xFF, 0x2F, 0x00});
        return chunk;
    };
    // One format 0 chunk over three channels, cut after a note of each.
    Bytes interleaved;
    for (int channel : {0, 1, 2})
        interleaved.insert(interleaved.end(), {0x00, BYTE(0x90 | channel), 60, 100, 0x83, 0x60, BYTE(0x80 | channel), 60, 0});
    interleaved.insert(interleaved.end(), {0x00, 0x90, 62});
    Bytes formatZero = smf({interleaved}, 0);
    formatZero[9] = 0;
    struct Case {
        const char* name;
        Bytes file;
        const char* warning;
        int notes;
    };
    const Case cases[] = {
        {"a named track, and an unnamed one cut with the file",
         smf({{0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g', 0x00, 0xFF, 0x2F, 0x00}, part(0, "Lead"),
              {0x00, 0x91, 40, 90, 0x83, 0x60, 0x81, 40, 0, 0x00, 0xFF, 0x2F, 0x00}, part(2, "")},
             2),
         "damaged.mid 已损坏：“Lead”、“TRACK 3” 无法完整读取，可能缺少一部分内容。文件的其余部分已经载入。", 3},
        {"the conductor track and a track without a channel message",
         smf({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x81}, part(0, "Lead"), {0x00, 0xFF, 0x2F}}, 0),
         "damaged.mid 已损坏：指挥轨、“Lead”、文件中的第 3 轨 无法完整读取，可能缺少一部分内容。文件的其余部分已经载入。", 1},
        {"a format 0 file, each of its channels' tracks", formatZero,
         "damaged.mid 已损坏：“TRACK 1”、“TRACK 2”、“TRACK 3” 无法完整读取，可能缺少一部分内容。文件的其余部分已经载入。", 3},
        {"chunks merged into one channel's track, by the track's name and the damaged chunk's",
         smf({{0x00, 0xFF, 0x2F, 0x00}, part(0, "Horn Melody"), whole(0, "Chord Intro")}, 0),
         "damaged.mid 已损坏：“Chord Intro”（文件中的“Horn Melody”） 无法完整读取，可能缺少一部分内容。文件的其余部分已经载入。",
         2},
        {"a track whose name shows nothing, by its number", smf({{0x00, 0xFF, 0x2F, 0x00}, part(2, " ")}, 0),
         "damaged.mid 已损坏：Tr3 无法完整读取，可能缺少一部分内容。文件的其余部分已经载入。", 1},
        {"twelve tracks, the first one's name the song's title", smf(many, 0),
         "damaged.mid 已损坏：“TRACK 1”、“P1”、“P2”、“P3”、“P4”、“P5”、“P6”、“P7”、“P8”、“P9”等 12 轨 "
         "无法完整读取，可能缺少一部分内容。文件的其余部分已经载入。",
         12},
    };
    const std::string path = PathOf("damaged.mid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.file);
        RecordingMidiAlerts alerts;
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        ASSERT_EQ(alerts.Shown().size(), 1u);
        EXPECT_EQ(alerts.Shown()[0].text, CString(c.warning));
        EXPECT_EQ(alerts.Shown()[0].kind, EMidiAlert::Warning);
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_EQ(NotesOfSong(), c.notes);
        ExpectSaveToAskForANameAndLeave(path, c.file);
    }
}

// Whatever the open read other than as the file is written, whether or not a note was lost, is
// never saved over the file: Save asks for a name. The damage it found is named; bytes it stepped
// over (a real-time byte between the notes) are not, as nothing was lost; an event past the tick
// limit is the rest of a song past bar 999; a header that counts fewer tracks than the file holds
// is said to, every one of them read.
TEST_F(CKivDocTest, AFileNotReadAsItIsWrittenIsNeverSavedOver)
{
    auto smf = [](const std::vector<Bytes>& chunks, std::uint32_t secondLength) {
        Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, BYTE(chunks.size()), 0x01, 0xE0};
        for (size_t i = 0; i < chunks.size(); ++i) {
            const std::uint32_t length = i == 1 && secondLength ? secondLength : std::uint32_t(chunks[i].size());
            file.insert(file.end(), {'M', 'T', 'r', 'k', BYTE(length >> 24), BYTE(length >> 16), BYTE(length >> 8),
                                     BYTE(length)});
            file.insert(file.end(), chunks[i].begin(), chunks[i].end());
        }
        return file;
    };
    const Bytes conductor = {0x00, 0xFF, 0x2F, 0x00};
    auto counting = [](Bytes file, int count) {
        file[11] = BYTE(count);
        return file;
    };
    auto part = [](int channel, const Bytes& between) {
        Bytes chunk = {0x00, BYTE(0x90 | channel), 60, 100, 0x83, 0x60, BYTE(0x80 | channel), 60, 0};
        chunk.insert(chunk.end(), between.begin(), between.end());
        chunk.insert(chunk.end(), {0x00, BYTE(0x90 | channel), 62, 100, 0x83, 0x60, BYTE(0x80 | channel), 62, 0,
                                   0x00, 0xFF, 0x2F, 0x00});
        return chunk;
    };
    struct Case {
        const char* name;
        Bytes file;
        std::vector<CString> warnings;
        int notes;
    };
    const Case cases[] = {
        {"a real-time byte between the notes", smf({conductor, part(0, {0x00, 0xF8}), part(1, {})}, 0), {}, 4},
        {"a chunk length past the file's end, tracks after it",
         smf({conductor, part(0, {}), part(1, {}), part(2, {})}, 0x01000000),
         {"odd.mid 已损坏：“TRACK 1” 无法完整读取，可能缺少一部分内容。文件的其余部分已经载入。"}, 6},
        {"a delta time past the tick limit", smf({conductor, part(0, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00})}, 0),
         {"odd.mid 的小节数超过了 999。乐曲在第 999 小节处截断，之后的部分没有载入。"}, 1},
        {"a header that counts no track", counting(smf({conductor, part(0, {}), part(1, {})}, 0), 0),
         {"odd.mid 已损坏：文件头记录了 0 个音轨，文件中却有 3 个。这些音轨都已经载入。"}, 4},
        {"a header that counts one track too few", counting(smf({conductor, part(0, {}), part(1, {})}, 0), 2),
         {"odd.mid 已损坏：文件头记录了 2 个音轨，文件中却有 3 个。这些音轨都已经载入。"}, 4},
    };
    const std::string path = PathOf("odd.mid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.file);
        RecordingMidiAlerts alerts;
        ASSERT_TRUE(m_doc->OnOpenDocument(path.c_str()));
        std::vector<CString> warnings;
        for (const auto& shown : alerts.Shown())
            warnings.push_back(shown.text);
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(NotesOfSong(), c.notes);
        ExpectSaveToAskForANameAndLeave(path, c.file);
    }
}

TEST_F(CKivDocTest, DestroyingADocumentWhilePlayingTakesLessThanASecond)
{
    NewSong();
    for (int bar = 0; bar < 8; ++bar)
        EditTrack0(bar * 1920);
    ASSERT_TRUE(StartPlaying());
    const auto before = std::chrono::steady_clock::now();
    m_doc.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST_F(CKivDocTest, UndoAndTheFileCommandsAreRefusedWhilePlaying)
{
    NewSong();
    EditTrack0(0);
    auto enabled = [&](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(m_doc->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return bool(ui.m_bEnabled);
    };
    EXPECT_TRUE(enabled(57643));  // undo
    EXPECT_FALSE(enabled(57644));  // redo: nothing undone
    EXPECT_TRUE(enabled(57603));  // save
    ASSERT_TRUE(StartPlaying());
    EXPECT_FALSE(enabled(57643));
    EXPECT_FALSE(enabled(57603));
    m_doc->GetPlayer()->Stop();
}

}  // namespace
