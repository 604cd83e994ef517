// Construction, identity and records of the special tracks.
#include <gtest/gtest.h>

#include <functional>

#include "ArchiveHelpers.h"
#include "CBeatTrack.h"
#include "CCodeNameTrack.h"
#include "CDynamicsTrack.h"
#include "CKeySigTrack.h"
#include "CLyricsTrack.h"
#include "CMemoTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CTempoTrack.h"
#include "CToneTrack.h"
#include "CVolumeTrack.h"
#include "SongTestHelpers.h"

namespace {

class SpecialTracksTest : public SongFixture {};

// The tracks are made inside the loop and used through CTrack pointers, so CreateEmpty and Clone
// are checked as virtual calls. The dynamics lane reports TK_MIDI like an ordinary track, which
// leaves its id, -9, to tell it apart.
TEST_F(SpecialTracksTest, KindsIdsAndNames)
{
    const struct {
        std::function<CTrack*()> make;
        int kind;
        int id;
        const char* name;
    } cases[] = {
        {[] { return new CTempoTrack; }, TK_TEMPO, -1, "调子"},
        {[] { return new CKeySigTrack; }, TK_KEYSIG, -2, "调"},
        {[] { return new CBeatTrack; }, TK_BEAT, -3, "拍子"},
        {[] { return new CVolumeTrack; }, TK_VOLUME, -4, "主音量"},
        {[] { return new CMemoTrack; }, TK_MEMO, -5, "备注"},
        {[] { return new CLyricsTrack; }, TK_LYRICS, -6, "歌词"},
        {[] { return new CCodeNameTrack; }, TK_CODE_NAME, -7, "代码名"},
        {[] { return new CRepeatTrack; }, TK_REPEAT, -8, "反复记号"},
        {[] { return new CDynamicsTrack; }, TK_MIDI, -9, "强弱记号"},
        {[] { return new CToneTrack; }, TK_TONE, -11, "音色"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CTrack> track(c.make());
        EXPECT_EQ(track->GetKind(), c.kind) << c.name;
        EXPECT_EQ(track->GetId(), c.id) << c.name;
        EXPECT_EQ(track->GetName(), CString(c.name));

        std::unique_ptr<CTrack> empty(track->CreateEmpty());
        // Applied to a reference, typeid gives the object's real class, so a class that merely
        // inherited CreateEmpty or Clone from its base would fail here.
        const CTrack& made = *empty;
        const CTrack& original = *track;
        EXPECT_EQ(typeid(made), typeid(original)) << c.name;
        EXPECT_EQ(empty->GetId(), c.id) << c.name;
        // A copy carries a counter id, not the special one.
        std::unique_ptr<CTrack> clone(track->Clone());
        const CTrack& copy = *clone;
        EXPECT_EQ(typeid(copy), typeid(original)) << c.name;
        EXPECT_GE(clone->GetId(), 0) << c.name;
        EXPECT_EQ(clone->GetKind(), c.kind) << c.name;
    }
}

TEST_F(SpecialTracksTest, LyricsCopyKeepsItsVerses)
{
    CLyricsTrack lyrics;
    lyrics.SetVerseCount(3);
    lyrics.SetCurrentVerse(2);
    std::unique_ptr<CLyricsTrack> copy(lyrics.Clone());
    EXPECT_EQ(copy->GetVerseCount(), 3);
    EXPECT_EQ(copy->GetCurrentVerse(), 2);
    EXPECT_EQ(CLyricsTrack().GetVerseCount(), 0);
}

// The bytes a store function writes.
std::vector<BYTE> Written(const std::function<void(CArchive&)>& store)
{
    CMemFile file;
    {
        // The archive buffers what it is given, so it must be closed before Detach takes the bytes
        // from the file.
        CArchive ar(&file, CArchive::store);
        store(ar);
        ar.Close();
    }
    return file.Detach();
}

TEST_F(SpecialTracksTest, ConductorTracksStoreTheirMapsAfterTheirRecord)
{
    CTempoTrack tempo;
    g_tempoMap.SetTempo(960, 400000);
    std::vector<BYTE> bytes = StoreBytes(tempo);
    EXPECT_EQ(bytes, Written([&](CArchive& ar) {
                  tempo.CMidiTrack::Store(ar);
                  g_tempoMap.Store(ar);
              }));
    // The map is global, not part of the track. Resetting it first makes sure that the 400000
    // found at tick 1000 came out of the loaded bytes.
    g_tempoMap.Reset();
    EXPECT_EQ(LoadBytes(tempo, bytes), 0u);
    EXPECT_EQ(g_tempoMap.GetTempo(1000), 400000);

    CBeatTrack beat;
    CBeatMap::GetGlobal()->InsertBeat(1920, 3, 4);
    std::vector<BYTE> beatBytes = StoreBytes(beat);
    // Unlike the tempo track, this one writes the CMusicTrack record before its map, not the
    // CMidiTrack one.
    EXPECT_EQ(beatBytes, Written([&](CArchive& ar) {
                  beat.CMusicTrack::Store(ar);
                  CBeatMap::GetGlobal()->Store(ar);
              }));
    // After the reset, a numerator of 3 at tick 2000 can come only from the stored change at 1920.
    CBeatMap::GetGlobal()->Reset();
    EXPECT_EQ(LoadBytes(beat, beatBytes), 0u);
    int numerator = 0, denominator = 0;
    CBeatMap::GetGlobal()->GetBeatAt(2000, numerator, denominator);
    EXPECT_EQ(numerator, 3);
    EXPECT_EQ(beat.CreatePart(nullptr), nullptr);
    EXPECT_EQ(beat.GetPortDevice(), nullptr);
}

// The stored bytes equal those of the marks list, so no track record comes before them. The
// measure is worked out from the tick on loading: 3840 / 1920 = 2, and a tick before the song,
// -10, gives 0.
TEST_F(SpecialTracksTest, RepeatTrackStoresOnlyItsMarksAndMeasuresThemOnLoad)
{
    CRepeatTrack track;
    auto* mark = new CRepeatEvent(2);
    mark->SetTick(3840);
    track.GetMarks().Add(mark);
    auto* early = new CRepeatEvent(1);
    early->SetTick(-10);
    track.GetMarks().Add(early);
    std::vector<BYTE> bytes = StoreBytes(track);
    EXPECT_EQ(bytes, StoreBytes(track.GetMarks()));

    CRepeatTrack loaded;
    EXPECT_EQ(LoadBytes(loaded, bytes), 0u);
    ASSERT_EQ(loaded.GetMarks().GetCount(), 2);
    // The list sorts by tick, so the mark at -10 comes first although it was added second.
    auto* first = dynamic_cast<CRepeatEvent*>(loaded.GetMarks().begin()->second);
    auto* second = dynamic_cast<CRepeatEvent*>(loaded.GetMarks().rbegin()->second);
    // Stops the test before a failed cast is dereferenced.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetMeasure(), 0);
    EXPECT_EQ(second->GetMeasure(), 2);
    EXPECT_EQ(second->GetMarkType(), 2);
}

}  // namespace
