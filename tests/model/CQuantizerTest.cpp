// Quantizing the song's range of MIDI tracks onto 240, 120 and 60 ticks, and the removal of the
// same-pitch notes the move made collide.
#include "CQuantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "CMidiPart.h"
#include "CTempoEvent.h"
#include "SongTestHelpers.h"

namespace {

// A song with its MIDI tracks and one part of eight 4/4 measures (ticks 0 to 15359) on track 0,
// built anew for each test. The helpers add events through the song, set its range and run a new
// quantizer per call, so nothing carries over between two Quantize calls but the song itself.
class QuantizerTest : public SongFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be up before the song is made, and TearDown runs the other way
        // round: the song goes first, while what the base set up still stands.
        SongFixture::SetUp();
        m_song = std::make_unique<CSong>();
        AddSixteenTracks(*m_song);
        m_track = static_cast<CMidiTrack*>(GetTrackAt(m_song->GetTracks(), 0));
        m_part = AddPart(*m_track, 0, 1920 * 8);
        SetRange(0, 1920 * 8 - 1);
    }
    void TearDown() override
    {
        m_song.reset();
        SongFixture::TearDown();
    }
    // The end is inclusive: the whole part is 0 to 1920 * 8 - 1, and an event exactly on the end
    // still moves.
    void SetRange(int start, int end)
    {
        m_song->SetPosition(CSong::POS_RANGE_START, start);
        m_song->SetPosition(CSong::POS_RANGE_END, end);
    }
    // The returned pointer is only borrowed, since the part's list holds the note's one reference.
    // If Quantize may remove the note, read what is needed from it beforehand.
    CMidiEvent* Add(int tick, int key = 60, int length = 100, CPart* part = nullptr)
    {
        CMidiEvent* note = Note(tick, key, length);
        m_song->AddEventToPart(note, part ? part : m_part);
        return note;
    }
    CMidiEvent* AddKind(int tick, int kind, int a, int b)
    {
        auto* event = new CMidiEvent(0, 0, tick, kind, a, b, 0, 0);
        m_song->AddEventToPart(event, m_part);
        return event;
    }
    void Quantize(int grid, std::vector<int> ids = {0})
    {
        CQuantizer quantizer(*m_song);
        quantizer.QuantizeTracks(ids, grid);
    }
    // Serials of the part's events in list order.
    std::vector<int> Serials(const CPart* part = nullptr) const
    {
        std::vector<int> out;
        for (const auto& entry : (part ? part : m_part)->GetEvents())
            out.push_back(entry.second->GetSerial());
        return out;
    }
    // Every entry is filed under its event's tick, and the list holds each event once.
    void ExpectConsistent(const CPart* part = nullptr) const
    {
        for (const auto& entry : (part ? part : m_part)->GetEvents()) {
            EXPECT_EQ(entry.first, entry.second->GetTick());
            // A count of 1 means that the list alone holds the event, so a move that took it out
            // and filed it again has neither leaked nor lost a reference.
            EXPECT_EQ(entry.second->GetRefCount(), 1);
        }
    }

    std::unique_ptr<CSong> m_song;
    // Both point into m_song and are valid only as long as it lives.
    CMidiTrack* m_track = nullptr;
    CPart* m_part = nullptr;
};

// A tick midway between two multiples takes the lower: 360 lies between 240 and 480 and gives 240,
// while 361 gives 480. Below zero lower still means further down, so -120 gives -240, not 0.
TEST(QuantizerGridTest, NearestMultipleWithHalvesGoingDown)
{
    struct Case {
        int grid, tick, expected;
    };
    const Case cases[] = {
        {240, 0, 0},     {240, 119, 0},   {240, 120, 0},   {240, 121, 240}, {240, 359, 240},
        {240, 360, 240}, {240, 361, 480}, {240, 1920, 1920},
        {120, 59, 0},    {120, 60, 0},    {120, 61, 120},  {120, 179, 120}, {120, 181, 240},
        {60, 29, 0},     {60, 30, 0},     {60, 31, 60},    {60, 90, 60},    {60, 91, 120},
        // Counted from tick 0, not from a bar line; below 0 the rounding keeps its sense.
        {240, -121, -240}, {240, -120, -240}, {240, -119, 0},
        // Grids below 2 ticks leave the tick alone.
        {1, 7, 7}, {0, 7, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQuantizer::SnapToGrid(c.tick, c.grid), c.expected)
            << c.tick << " on " << c.grid;
}

TEST_F(QuantizerTest, NotesAndOtherEventsMoveToEachGrid)
{
    const int ticks[] = {0, 31, 59, 119, 121, 130, 359, 361, 1000, 1919};
    for (int grid : {240, 120, 60}) {
        m_part->RemoveAll();
        std::map<const CMidiEvent*, int> expected;
        // Each note gets a pitch of its own. On the grid of 240 the ticks 0, 31, 59 and 119 all
        // land on 0, and with a shared pitch the collision pass would remove some of them.
        int key = 40;
        for (int tick : ticks)
            expected[Add(tick, key++, 50)] = CQuantizer::SnapToGrid(tick, grid);
        // The expected ticks come from SnapToGrid, whose values the grid test pins; what is
        // checked here is that each kind of event is really moved there.
        expected[AddKind(130, MEK_CONTROL_CHANGE, 7, 100)] = CQuantizer::SnapToGrid(130, grid);
        expected[AddKind(250, MEK_PITCH_BEND, 100, 0)] = CQuantizer::SnapToGrid(250, grid);
        expected[AddKind(701, MEK_PROGRAM_CHANGE, 3, 0)] = CQuantizer::SnapToGrid(701, grid);

        Quantize(grid);
        // This must stop the test on a mismatch, because the loop below reads through the pointers
        // and a dropped event would no longer be there to read.
        ASSERT_EQ(m_part->GetEvents().size(), expected.size()) << grid;
        for (const auto& [event, tick] : expected) {
            EXPECT_EQ(event->GetTick(), tick) << grid;
            EXPECT_EQ(event->GetTick() % grid, 0) << grid;
            if (event->GetKind() == MEK_NOTE) {
                // Only the start is quantized; the length stays at 50, which is no multiple of any
                // of the grids.
                EXPECT_EQ(event->GetLength(), 50);
            }
        }
        ExpectConsistent();
    }
}

TEST_F(QuantizerTest, AControllerAt130MovesTo240)
{
    CMidiEvent* controller = AddKind(130, MEK_CONTROL_CHANGE, 10, 64);
    Quantize(240);
    EXPECT_EQ(controller->GetTick(), 240);
    // The list files events by tick, so moving one means filing it again and not just changing its
    // tick.
    EXPECT_EQ(m_part->GetEvents().begin()->first, 240);
}

TEST_F(QuantizerTest, EventsMeetingOnATickFollowThoseAlreadyThere)
{
    CMidiEvent* there = Add(240, 60);
    CMidiEvent* first = Add(200, 62);
    CMidiEvent* second = Add(230, 64);
    // The range ends just before 240, so the note there is not moved itself. The other two round
    // up to 240 and must be filed behind it, in their old order.
    SetRange(100, 239);
    Quantize(240);
    EXPECT_EQ(Serials(), (std::vector<int>{there->GetSerial(), first->GetSerial(),
                                           second->GetSerial()}));
}

TEST_F(QuantizerTest, OnlyTheSongRangeMoves)
{
    CMidiEvent* before = Add(470, 60);
    CMidiEvent* inside = Add(500, 62);
    CMidiEvent* atEnd = Add(959, 64);
    CMidiEvent* after = Add(1000, 65);
    // Events are chosen by their tick before the move: 959 is in the range and may land on 960
    // outside it, while 470 and 1000 stay although both are off the grid. The pitches differ so
    // that no overlap removes a note.
    SetRange(480, 959);
    Quantize(240);
    EXPECT_EQ(before->GetTick(), 470);
    EXPECT_EQ(inside->GetTick(), 480);
    EXPECT_EQ(atEnd->GetTick(), 960);
    EXPECT_EQ(after->GetTick(), 1000);
    ExpectConsistent();
}

TEST_F(QuantizerTest, NothingMovesForAnEmptyOrReversedRangeOrAnUnusableGrid)
{
    CMidiEvent* note = Add(130, 60);
    SetRange(960, 480);
    Quantize(240);
    EXPECT_EQ(note->GetTick(), 130);
    // A valid range, but the note at 130 lies before it.
    SetRange(200, 900);
    Quantize(240);
    EXPECT_EQ(note->GetTick(), 130);
    // Now the range does hold the note, so only the grid can keep it in place.
    SetRange(0, 1000);
    Quantize(1);
    Quantize(0);
    Quantize(-240);
    EXPECT_EQ(note->GetTick(), 130);
}

TEST_F(QuantizerTest, OnlyListedMidiTracksAreQuantized)
{
    auto* other = static_cast<CMidiTrack*>(GetTrackAt(m_song->GetTracks(), 1));
    CPart* otherPart = AddPart(*other, 0, 1920);
    CMidiEvent* mine = Add(130, 60);
    CMidiEvent* theirs = Add(130, 60, 100, otherPart);
    // No track has the id 77, and the two STI_ ids are not MIDI tracks. They are passed over
    // without keeping track 0 from being quantized.
    Quantize(240, {0, 77, STI_TEMPO, STI_DYNAMICS});
    EXPECT_EQ(mine->GetTick(), 240);
    EXPECT_EQ(theirs->GetTick(), 130);
    Quantize(240, {1});
    EXPECT_EQ(theirs->GetTick(), 240);
}

TEST_F(QuantizerTest, EveryPartOfTheTrackIsQuantized)
{
    CPart* second = AddPart(*m_track, 1920 * 8, 1920);
    CPart* empty = AddPart(*m_track, 1920 * 9, 1920);
    CMidiEvent* inFirst = Add(130, 60);
    CMidiEvent* inSecond = Add(1920 * 8 + 130, 60, 100, second);
    SetRange(0, 1920 * 10);
    Quantize(240);
    EXPECT_EQ(inFirst->GetTick(), 240);
    EXPECT_EQ(inSecond->GetTick(), 1920 * 8 + 240);
    EXPECT_TRUE(empty->GetEvents().empty());
}

TEST_F(QuantizerTest, EventsOfOtherClassesStayWhereTheyAre)
{
    // Not something a MIDI part should hold, but the quantizer must not drop it.
    auto* tempo = new CTempoEvent(500000, 130);
    // Put straight into the list, bypassing AddEventToPart.
    m_part->GetEvents().Add(tempo);
    CMidiEvent* note = Add(130, 60);
    Quantize(240);
    EXPECT_EQ(note->GetTick(), 240);
    EXPECT_EQ(tempo->GetTick(), 130);
    EXPECT_EQ(m_part->GetEvents().size(), 2u);
    EXPECT_EQ(tempo->GetRefCount(), 1);
}

TEST_F(QuantizerTest, AnEventNeverRoundsUpIntoMeasure999)
{
    // 4/4: measure index 999 starts at tick 999 x 1920.
    const int limit = 999 * 1920;
    CPart* last = AddPart(*m_track, limit - 1920, 1920);
    CMidiEvent* note = Add(limit - 100, 60, 50, last);
    // The last grid point before the limit is limit - 240. The note at limit - 100 is nearer to
    // the limit itself, which is a multiple of 240, so plain rounding would put it into measure
    // 999; it takes the grid point below instead.
    SetRange(limit - 1920, limit - 1);
    Quantize(240);
    EXPECT_EQ(note->GetTick(), limit - 240);
}

TEST_F(QuantizerTest, BusyHookWrapsEachTrack)
{
    Add(130, 60);
    std::vector<bool> calls;
    CQuantizer quantizer(*m_song, [&calls](bool busy) { calls.push_back(busy); });
    quantizer.QuantizeTracks({0, 1, 99}, 240);
    // One true and false pair per existing track, even for track 1, which has no part. The unknown
    // id 99 gives no call.
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
}

// ---- Collisions ----

struct NoteSpec {
    int tick, key, length;
};

struct CollisionCase {
    const char* what;
    int grid;
    int rangeStart, rangeEnd;
    std::vector<NoteSpec> notes;
    // Indices into notes of those that remain.
    std::vector<int> kept;
};

// Two notes of one pitch collide if they share a tick or the later starts before the earlier ends,
// and at least one of them was moved. The shorter goes; at equal length the one earlier in the
// list goes. Touching is no collision: 250 moves to 240, just where the first note ends.
TEST_F(QuantizerTest, Collisions)
{
    // The case where a winner loses later, on a grid of 60: ticks 5, 10 and 65 move to 0, 0 and
    // 60. The first note (length 100) beats the second (50), but reaches to 100 and so overlaps
    // the third. Those two are equally long, so the earlier goes and only index 2 remains.
    const CollisionCase cases[] = {
        {"both to 0: the shorter goes", 240, 0, 1919, {{10, 60, 100}, {20, 60, 50}}, {0}},
        {"the shorter goes whichever comes first", 240, 0, 1919,
         {{10, 60, 50}, {20, 60, 100}}, {1}},
        {"equal lengths on one tick: the one first in the list goes", 240, 0, 1919,
         {{10, 60, 100}, {20, 60, 100}}, {1}},
        {"one starting where the other ends stays", 240, 0, 1919,
         {{10, 60, 240}, {250, 60, 240}}, {0, 1}},
        {"a run of repeated notes keeps every note", 240, 0, 1919,
         {{5, 60, 240}, {245, 60, 240}, {485, 60, 240}, {725, 60, 240}, {965, 60, 240}},
         {0, 1, 2, 3, 4}},
        {"a repeated run on a finer grid", 60, 0, 1919,
         {{2, 64, 60}, {58, 64, 60}, {125, 64, 60}, {179, 64, 60}}, {0, 1, 2, 3}},
        {"the later starts before the earlier ends", 120, 0, 1919,
         {{0, 60, 200}, {130, 60, 100}}, {0}},
        {"other pitches never collide", 240, 0, 1919,
         {{10, 60, 100}, {20, 61, 50}, {30, 72, 10}}, {0, 1, 2}},
        {"zero lengths on one tick collide", 240, 0, 1919, {{10, 60, 0}, {20, 60, 0}}, {1}},
        {"an unmoved note after the range is a partner", 240, 0, 479,
         {{400, 60, 240}, {500, 60, 100}}, {0}},
        {"an unmoved note before the range is a partner", 240, 200, 479,
         {{0, 60, 480}, {250, 60, 100}}, {0}},
        {"one moved note still meets its neighbour", 240, 100, 200,
         {{130, 60, 100}, {240, 60, 300}}, {1}},
        {"notes outside the range are not cleaned up", 240, 0, 479,
         {{1000, 60, 100}, {1010, 60, 50}, {130, 62, 10}}, {0, 1, 2}},
        {"a note that beats one partner may lose to the next", 60, 0, 1919,
         {{5, 60, 100}, {10, 60, 50}, {65, 60, 100}}, {2}},
        {"three on one tick: the longest stays", 240, 0, 1919,
         {{10, 60, 30}, {20, 60, 100}, {30, 60, 50}}, {1}},
    };
    for (const CollisionCase& c : cases) {
        m_part->RemoveAll();
        std::vector<CMidiEvent*> notes;
        for (const NoteSpec& n : c.notes)
            notes.push_back(Add(n.tick, n.key, n.length));
        // Serials are collected before Quantize, while all the notes still exist.
        std::vector<int> serials;
        for (int index : c.kept)
            serials.push_back(notes[size_t(index)]->GetSerial());
        SetRange(c.rangeStart, c.rangeEnd);
        Quantize(c.grid);

        std::vector<int> remaining = Serials();
        // Only which notes remain is compared here, not their order, so both sides are sorted.
        std::sort(remaining.begin(), remaining.end());
        std::sort(serials.begin(), serials.end());
        EXPECT_EQ(remaining, serials) << c.what;
        ExpectConsistent();
    }
}

TEST_F(QuantizerTest, NoMovedNoteOverlapsAnotherOfItsPitchAfterwards)
{
    // A dense take with many repeated and overlapping notes on few pitches.
    unsigned seed = 12345;
    // A fixed seed repeats the same sequence on every run. The upper bits are used because the low
    // bits of such a generator repeat after short periods.
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % range);
    };
    for (int i = 0; i < 400; ++i)
        Add(next(1920 * 4), 60 + next(4), 1 + next(400));
    Quantize(120);

    std::map<int, std::vector<const CMusicEvent*>> byKey;
    for (const auto& entry : m_part->GetEvents())
        byKey[static_cast<const CMidiEvent*>(entry.second)->GetA()].push_back(entry.second);
    // The list is in tick order, so checking neighbours is enough: if each note ends by the start
    // of the next, no two notes of that pitch overlap.
    for (const auto& [key, notes] : byKey)
        for (size_t i = 0; i + 1 < notes.size(); ++i) {
            const CMusicEvent* a = notes[i];
            const CMusicEvent* b = notes[i + 1];
            EXPECT_TRUE(b->GetTick() != a->GetTick()
                        && b->GetTick() >= a->GetTick() + a->GetLength())
                << "key " << key << " at " << a->GetTick() << " and " << b->GetTick();
        }
    ExpectConsistent();
}

TEST_F(QuantizerTest, ARemovedNoteLeavesNoTieBehind)
{
    CMidiEvent* keeper = Add(10, 60, 240);
    CMidiEvent* loser = Add(20, 60, 100);
    CMidiEvent* partner = Add(500, 60, 100);
    // A tie is stored on both notes, each naming the other by serial. Both loser and keeper move
    // to 0, where the shorter loser is removed; the partner at 500 is outside the range, yet its
    // half of the tie must be cleared, with -1 for no serial.
    loser->SetTied(true);
    loser->SetTieTo(partner->GetSerial());
    partner->SetTied(true);
    partner->SetTieFrom(loser->GetSerial());
    SetRange(0, 479);
    Quantize(240);
    EXPECT_EQ(Serials(), (std::vector<int>{keeper->GetSerial(), partner->GetSerial()}));
    EXPECT_FALSE(partner->IsTied());
    EXPECT_EQ(partner->GetTieFrom(), -1);
}

}  // namespace
