// The scheduler's prefetch: CSong::CollectEvents.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "CDynamicsTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "SongTestHelpers.h"

namespace {

// Every test gets a fresh song with sixteen tracks. The base set-up runs first, and the song lives
// in the fixture so that the event pointers handed back by the helpers stay valid for the whole
// test.
class CSongCollectTest : public SongFixture {
protected:
    void SetUp() override
    {
        SongFixture::SetUp();
        m_song = std::make_unique<CSong>();
        AddSixteenTracks(*m_song);
    }
    CMidiTrack& Track(int index)
    {
        // The cast is unchecked. It holds because AddSixteenTracks fills the list with CMidiTrack
        // objects, so the index must stay within 0 to 15.
        return *static_cast<CMidiTrack*>(GetTrackAt(m_song->GetTracks(), index));
    }
    // Files the event into the track's part at its tick.
    CMidiEvent* Put(CMidiTrack& track, CMidiEvent* event)
    {
        // PreparePart creates or widens the part that covers the tick, and adding the event binds
        // it to the track as long as it has no owner yet.
        m_song->AddEventToPart(event, m_song->PreparePart(&track, event->GetTick()));
        return event;
    }
    // Pairs each event with its play tick, which is the list key and can differ from the event's
    // own tick. The list dies on return, so the raw pointers stay good only while the song still
    // holds the events.
    std::vector<std::pair<int, const CMusicEvent*>> Collect(int from, int to,
                                                            bool volumeOnly = false,
                                                            std::vector<SMergedTie>* ties = nullptr)
    {
        CEventList out;
        EXPECT_TRUE(m_song->CollectEvents(from, to, out, volumeOnly, ties));
        std::vector<std::pair<int, const CMusicEvent*>> result;
        for (const auto& entry : out)
            result.emplace_back(entry.first, entry.second);
        return result;
    }

    std::unique_ptr<CSong> m_song;
};

using Collected = std::vector<std::pair<int, const CMusicEvent*>>;

const CMusicEvent* MasterVolume(const CSong& song)
{
    // Dereferences both begin() iterators unchecked, relying on the one part and one event that a
    // new song puts in its volume track.
    return song.GetVolumeTrack()->GetParts().begin()->second->GetEvents().begin()->second;
}

TEST_F(CSongCollectTest, MixerListReplacesTheVolumeTrackWhereItsRangeOverlaps)
{
    CEventList mixer;
    auto* pending = new CVolumeEvent;
    pending->SetTick(960);
    pending->SetLength(960);
    mixer.Add(pending);
    m_song->SetMixerEvents(mixer);
    // The range is inclusive: 960 + 960 - 1 = 1919.
    ASSERT_EQ(m_song->GetMixerRange(), (std::pair<int, int>{960, 1919}));

    // This window ends before 960, so the volume track still supplies the event.
    EXPECT_EQ(Collect(0, 479, true), (Collected{{0, MasterVolume(*m_song)}}));
    EXPECT_EQ(Collect(900, 999, true), (Collected{{960, pending}}));
    EXPECT_EQ(Collect(1000, 1100, true), Collected{});  // overlapping: the mixer list, empty here
}

TEST_F(CSongCollectTest, PlayTickAddsStartOffsetAndDelay)
{
    CMidiTrack& track = Track(0);
    track.SetDelay(10);
    CMidiEvent* note = Put(track, Note(100));
    note->SetStartOffset(-30);
    // 100 - 30 + 10 = 80. The next window starts at 91 and includes the stored tick 100, yet finds
    // nothing, because only the play tick counts.
    EXPECT_EQ(Collect(70, 90), (Collected{{80, note}}));
    EXPECT_EQ(Collect(91, 300), Collected{});

    // Floored at 0, and a late offset is found from the window before the note.
    CMidiEvent* early = Put(Track(1), Note(5));
    // 5 - 20 would be -15, which becomes 0.
    early->SetStartOffset(-20);
    CMidiEvent* late = Put(Track(2), Note(1000));
    // 1000 + 127 = 1127. The window below opens 100 ticks after the stored tick, so the search
    // must reach back before its own start.
    late->SetStartOffset(127);
    EXPECT_EQ(Collect(0, 0, false), (Collected{{0, MasterVolume(*m_song)}, {0, early}}));
    EXPECT_EQ(Collect(1100, 1200), (Collected{{1127, late}}));
}

TEST_F(CSongCollectTest, SkipsMetaRestsAndNotesBeingRecorded)
{
    CMidiTrack& track = Track(0);
    const BYTE text[] = {'a'};
    // All four events share tick 480, so only their kind can decide which of them are collected.
    Put(track, new CMidiEvent(0, 0, 480, MEK_META, 1, text));
    Put(track, new CMidiEvent(0, 0, 480, MEK_REST, 0, 0, 0, 480));
    CMidiEvent* note = Put(track, Note(480));
    CMidiEvent* control = Put(track, new CMidiEvent(0, 0, 480, MEK_CONTROL_CHANGE, 7, 1, 0, 0));
    EXPECT_EQ(Collect(480, 480), (Collected{{480, note}, {480, control}}));

    // Notes drop out once the track is armed and the song is recording; the control change on the
    // same track still plays.
    track.SetRecord(true);
    m_song->SetRecording(true);
    EXPECT_EQ(Collect(480, 480), (Collected{{480, control}}));
}

TEST_F(CSongCollectTest, OrderAtOneTickAndWhichTracksPlay)
{
    CMidiEvent* dynamics = Put(*m_song->GetDynamicsTrack(), Note(0, 70));
    // Track 1 is filled before track 0, so the expected order can only come from the track list
    // and not from the order of insertion.
    CMidiEvent* second = Put(Track(1), Note(0, 61));
    CMidiEvent* first = Put(Track(0), Note(0, 60));
    CMidiEvent* string = Put(Track(2), Note(0, 62));
    Track(2).SetKind(TK_TAB_STRING);
    Put(Track(3), Note(0, 63));
    Track(3).SetKind(TK_TAB);  // the guitar TAB staff is not played
    const CMusicEvent* volume = MasterVolume(*m_song);

    EXPECT_EQ(Collect(0, 0), (Collected{{0, volume}, {0, dynamics}, {0, first}, {0, second},
                                        {0, string}}));
    EXPECT_EQ(Collect(0, 0, true), (Collected{{0, volume}}));

    // Picking one track silences track 0, but the volume and dynamics tracks still play, and so
    // does track 2 through its MIDI thru flag.
    m_song->SetSingleTrackId(1);
    Track(2).SetMidiThru(true);
    EXPECT_EQ(Collect(0, 0), (Collected{{0, volume}, {0, dynamics}, {0, second}, {0, string}}));
}

// Three back-to-back tied quarter notes at the ticks given; returns them in order.
std::vector<CMidiEvent*> TieChain(std::vector<CMidiEvent*> notes)
{
    // Links are serial numbers set in both directions. The first note gets no tie-from and the
    // last no tie-to, which marks the ends of the chain.
    for (size_t i = 0; i < notes.size(); ++i) {
        notes[i]->SetTied(true);
        if (i > 0)
            notes[i]->SetTieFrom(notes[i - 1]->GetSerial());
        if (i + 1 < notes.size())
            notes[i]->SetTieTo(notes[i + 1]->GetSerial());
    }
    return notes;
}

TEST_F(CSongCollectTest, TieChainsSoundAsOneNoteAndStoredLengthsStay)
{
    CMidiTrack& track = Track(0);
    std::vector<CMidiEvent*> chain = TieChain({Note(0), Note(480), Note(960)});
    for (CMidiEvent* note : chain)
        Put(track, note);
    // An untied note at the same tick as the second link must not be swallowed by the merge.
    CMidiEvent* other = Put(track, Note(480, 72));

    std::vector<SMergedTie> ties;
    EXPECT_EQ(Collect(0, 1919, false, &ties).size(), 3u);  // volume, chain head, other
    EXPECT_EQ(Collect(0, 1919, false, &ties),
              (Collected{{0, MasterVolume(*m_song)}, {0, chain[0]}, {480, other}}));
    // Two calls shared the vector and each appended its entry, so the collector does not clear it.
    // The merged length is 3 * 480 = 1440.
    ASSERT_EQ(ties.size(), 2u);
    EXPECT_EQ(ties[0].head, chain[0]);
    EXPECT_EQ(ties[0].length, 1440);
    for (CMidiEvent* note : chain) {
        EXPECT_EQ(note->GetLength(), 480);
        EXPECT_EQ(note->GetFourthLink(), -1);
    }
    // A window after the head's leaves the rest of the chain out.
    ties.clear();
    EXPECT_EQ(Collect(400, 1919, false, &ties), (Collected{{480, other}}));
    EXPECT_TRUE(ties.empty());
    // Without merging every note plays by itself.
    EXPECT_EQ(Collect(400, 1000).size(), 3u);
}

// A chain of many long notes sounds at most as long as one note may be, which playback can scale
// by a track's length percentage without leaving int.
TEST_F(CSongCollectTest, ATieChainSoundsAtMostAsLongAsOneNoteMayBe)
{
    CMidiTrack& track = Track(0);
    std::vector<CMidiEvent*> notes;
    // Added up, 1100 half-length notes come to about 550 times the limit, so the chain's length
    // has to be capped.
    for (int i = 0; i < 1100; ++i)
        notes.push_back(Note(i, 60, CMidiEvent::kMaxNoteLength / 2));
    for (CMidiEvent* note : TieChain(notes))
        Put(track, note);
    std::vector<SMergedTie> ties;
    Collect(0, 10, false, &ties);
    ASSERT_EQ(ties.size(), 1u);
    EXPECT_EQ(ties[0].length, CMidiEvent::kMaxNoteLength);
}

TEST_F(CSongCollectTest, TiedNotesWithMissingPartnersStillPlay)
{
    CMidiTrack& track = Track(0);
    CMidiEvent* orphan = Put(track, Note(0));
    orphan->SetTied(true);
    orphan->SetTieTo(99999);  // no such note
    CMidiEvent* tail = Put(track, Note(480));
    tail->SetTied(true);
    tail->SetTieFrom(99998);
    std::vector<CMidiEvent*> broken = TieChain({Note(960), Note(1440)});
    // The first note still points forward to the second. A merge needs both directions to agree,
    // so the two play separately.
    broken[1]->SetTieFrom(12345);  // the second does not link back to the first
    for (CMidiEvent* note : broken)
        Put(track, note);

    std::vector<SMergedTie> ties;
    EXPECT_EQ(Collect(0, 1919, false, &ties),
              (Collected{{0, MasterVolume(*m_song)},
                         {0, orphan},
                         {480, tail},
                         {960, broken[0]},
                         {1440, broken[1]}}));
    EXPECT_TRUE(ties.empty());
}

TEST_F(CSongCollectTest, BusyLockSkipsThePeriod)
{
    std::promise<void> locked, release;
    // The lock is held on another thread until release is set, so the first call below is certain
    // to meet a busy song.
    std::thread holder([&] {
        CSongLock lock = m_song->Lock();
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    CEventList out;
    // The call must return false at once; waiting for the lock would hang, as release is set only
    // afterwards. EXPECT is used because an ASSERT leaving here would destroy a thread that is
    // still joinable.
    EXPECT_FALSE(m_song->CollectEvents(0, 1000, out, false, nullptr));
    EXPECT_TRUE(out.empty());
    // Has to come before join, since the holder ends only after this signal.
    release.set_value();
    holder.join();
    EXPECT_TRUE(m_song->CollectEvents(0, 1000, out, false, nullptr));
    EXPECT_FALSE(out.empty());
}

}  // namespace
