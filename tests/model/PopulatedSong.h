#pragma once
// A document song with something of every kind the song file carries: notes, a tie chain, a
// system-exclusive message, Chinese texts, tempo, time and key changes, repeat marks, memo and
// chord-name texts, lyrics in two verses, a TAB group and note colours. Built the same way every
// time (serials from 1, track ids from 0), so that its stored bytes can be compared with a
// golden file.
#include <memory>
#include <string>

#include "CCodeNameTrack.h"
#include "CGameLoopSetting.h"
#include "CKivSong.h"
#include "CLyricsTrack.h"
#include "CMemoTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "Cp936.h"
#include "SongTestHelpers.h"

// A meta event whose text is kept as CP936 bytes, as the song file stores it.
inline CMidiEvent* TextEvent(int tick, int metaType, const char* utf8, int verse = 2)
{
    std::string bytes = *kiv::Utf8ToCp936(utf8);
    auto* event = new CMidiEvent(0, 0, tick, MEK_META, int(bytes.size()),
                                 reinterpret_cast<const BYTE*>(bytes.data()));
    event->SetA(metaType);
    event->SetStem(BYTE(verse));
    return event;
}

// A new song with the content; serials count from 1 from the song's own first events on.
inline std::unique_ptr<CKivSong> MakePopulatedSong()
{
    constexpr int kBar = 1920;
    CMusicEvent::s_nNextSerial = 1;
    auto made = std::make_unique<CKivSong>();
    CKivSong& song = *made;
    AddSixteenTracks(song);
    song.SetTitle("春江花月夜");
    song.SetAuthor("作者");
    song.SetThirdText("第三");
    song.SetFourthText("备注四");
    song.SetResetKind(2);
    song.SetLoop(true);
    song.SetNoteColor(RGB(10, 20, 30));
    song.SetDrumNoteColor(RGB(200, 100, 50));
    song.SetVerseCount(2);

    auto track = [&song](int index) -> CMidiTrack& {
        return static_cast<CMidiTrack&>(*GetTrackAt(song.GetTracks(), index));
    };
    CMidiTrack& piano = track(0);
    piano.SetName("钢琴");
    piano.SetComment("右手");
    piano.SetSelected(true);
    piano.SetMidiThru(true);
    piano.SetTransposition(-2);
    piano.ModifyScale(0).SetAccidentals(2);

    // Notes, one of them with an attribute, and a tie chain of three.
    CMidiEvent* first = Note(0, 60, 480);
    first->ModifyAttributes().Add(CAttribute(3, 5, -7, "强"));
    song.InsertTrackEvent(&piano, first);
    song.InsertTrackEvent(&piano, Note(480, 64, 240));
    song.InsertTrackEvent(&piano, Note(480, 67, 240));  // same tick, after the one before
    CMidiEvent* tie[3];
    for (int i = 0; i < 3; ++i) {
        tie[i] = Note(kBar + i * 480, 72, 480);
        tie[i]->SetTied(true);
        song.InsertTrackEvent(&piano, tie[i]);
    }
    for (int i = 0; i < 3; ++i) {
        tie[i]->SetTieFrom(i > 0 ? tie[i - 1]->GetSerial() : -1);
        tie[i]->SetTieTo(i < 2 ? tie[i + 1]->GetSerial() : -1);
    }
    const BYTE gsReset[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};
    song.InsertTrackEvent(&piano, new CMidiEvent(0, 0, 0, MEK_SYSEX, int(sizeof gsReset), gsReset));
    song.InsertTrackEvent(&piano, new CMidiEvent(0, 0, 10, MEK_CONTROL_CHANGE, 7, 90, 0, 0));

    CMidiTrack& drums = track(9);
    song.InsertTrackEvent(&drums, Note(0, 36, 120));

    // A TAB group of six string tracks, shown above.
    for (int i = 2; i <= 7; ++i)
        track(i).SetKind(TK_TAB_STRING);
    song.InsertTrackEvent(&track(2), Note(kBar, 52, 960));

    // Conductor: tempo, time and key changes, and a master volume.
    SetSongTempo(kBar, 400000);
    CBeatMap::GetGlobal()->InsertBeat(2 * kBar, 3, 4);
    g_keySigMap.SetKeySig(kBar, -3, true);
    auto* volume = new CVolumeEvent;
    volume->SetVolume(90);
    song.GetVolumeTrack()->PutEvent(song, kBar, volume);

    // Repeat marks: a repeat around measures 1-2 and a fine.
    auto mark = [&song](int type, int tick, int number) {
        auto* event = new CRepeatEvent(type);
        event->SetTick(tick);
        event->SetNumber(number);
        CRepeatTrack::UpdateMeasure(*event);
        song.GetRepeatTrack()->AddEvent(event);
    };
    mark(RMT_REPEAT_START, kBar, 1);
    mark(RMT_REPEAT_END, 2 * kBar + 1440 - 1, 2);
    mark(RMT_FINE, 2 * kBar + 2 * 1440 - 1, 1);

    // Texts: a memo, a chord name and lyrics in two verses.
    song.AddEventToPart(TextEvent(0, 6, "开始"), song.PreparePart(song.GetMemoTrack(), 0));
    song.AddEventToPart(TextEvent(kBar, 1, "Am7"), song.PreparePart(song.GetCodeNameTrack(), kBar));
    CPart* lyrics = song.PreparePart(song.GetLyricsTrack(), 0);
    song.AddEventToPart(TextEvent(0, META_LYRIC, "春", 0), lyrics);
    song.AddEventToPart(TextEvent(0, META_LYRIC, "江", 1), lyrics);
    song.AddEventToPart(TextEvent(480, META_LYRIC, "花", 0), lyrics);

    song.InitDisplayOrder();
    song.SetTabEnabled(true);
    song.UpdateActiveTrack();
    song.UpdateEnd(true);
    return made;
}
