/*
 * Covers what a MIDI track adds to a plain track: clamped and kind-dependent settings, the record
 * buffer, parts made from a template, channel values read through the port table, voice-aware
 * matching and the stored record. The two stub classes stand in for the port table and the drum
 * assignment, with answers simple enough to work out by hand. The port table is reached through a
 * static link shared by the whole program, so a test that sets it must clear it again, whereas a
 * drum assignment is set on a single track.
 */
#include "CMidiTrack.h"

#include <gtest/gtest.h>

#include "ArchiveHelpers.h"
#include "CDrumAssignBase.h"
#include "CPortTableLink.h"
#include "SongTestHelpers.h"

namespace {

class CMidiTrackTest : public SongFixture {};

TEST_F(CMidiTrackTest, DefaultsOfANewTrack)
{
    CMidiTrack track("t");
    EXPECT_EQ(track.GetKind(), TK_MIDI);
    EXPECT_EQ(track.GetName(), CString("t"));
    EXPECT_EQ(track.GetLen(), 100);
    EXPECT_EQ(track.GetCompression(), 100);
    EXPECT_EQ(track.GetClef(0).GetCode(), 0);
    // Clef 0 starts with a real code, while clef 1 starts at -1.
    EXPECT_EQ(track.GetClef(1).GetCode(), -1);
    EXPECT_EQ(track.GetNoteQuant(), 384);
    EXPECT_EQ(track.GetRestQuant(), 384);
    EXPECT_EQ(track.GetFirstTrackValue(), 65535);
    EXPECT_EQ(track.GetSecondTrackValue(), 65535);
    EXPECT_FALSE(track.IsMidiThru());
    EXPECT_EQ(track.GetDrumAssign(), nullptr);
    EXPECT_EQ(track.GetRecordedCount(), 0);
}

TEST_F(CMidiTrackTest, TranspositionIsClamped)
{
    CMidiTrack track;
    // Each pair holds the value set and the value read back. The limits are -24 and 24 inclusive:
    // -30 becomes -24, 25 becomes 24, and -24 itself stays.
    const int cases[][2] = {{-30, -24}, {25, 24}, {-24, -24}, {7, 7}};
    for (const auto& c : cases) {
        track.SetTransposition(c[0]);
        EXPECT_EQ(track.GetTransposition(), c[1]) << c[0];
    }
}

TEST_F(CMidiTrackTest, KindChangesSetTheTabValue)
{
    CMidiTrack track;
    track.SetKind(TK_TAB_STRING);
    EXPECT_EQ(track.GetTabValue(), 1);
    track.SetTabValue(5);
    track.SetKind(TK_TAB_STRING);  // the same kind leaves it alone
    EXPECT_EQ(track.GetTabValue(), 5);
    // Leaving the string TAB kind resets the value, here from 5 to 0, so a number set by hand does
    // not outlast the kind.
    track.SetKind(TK_MIDI);
    EXPECT_EQ(track.GetTabValue(), 0);
}

TEST_F(CMidiTrackTest, CopyStartsWithAnEmptyRecordBufferAndNoLevel)
{
    CMidiTrack source;
    source.SetKind(TK_DRUM);
    source.SetLen(80);
    source.SetVelocity(-3);
    source.SetDelay(12);
    source.SetCompression(90);
    source.SetTransposition(5);
    source.SetMidiThru(true);
    source.ModifyClef(0).SetCode(3);
    source.ModifyScale(1).SetAccidentals(-2);
    source.SetStaffMode(1);
    source.SetStaffOption(-1);
    source.SetMute(true);
    // The level and the recorded event belong to a running session, unlike the settings above.
    // Both are filled here so that the copy's zeros mean something.
    source.StartLevel(100);
    source.AppendRecorded(Note(0));

    CMidiTrack copy(source);
    EXPECT_EQ(copy.GetRecordedCount(), 0);
    EXPECT_EQ(copy.GetLevel(), 0);
    EXPECT_TRUE(copy.IsMuted());
    EXPECT_EQ(copy.GetKind(), TK_DRUM);
    EXPECT_EQ(copy.GetLen(), 80);
    EXPECT_EQ(copy.GetVelocity(), -3);
    EXPECT_EQ(copy.GetDelay(), 12);
    EXPECT_EQ(copy.GetCompression(), 90);
    EXPECT_EQ(copy.GetTransposition(), 5);
    EXPECT_TRUE(copy.IsMidiThru());
    EXPECT_EQ(copy.GetClef(0).GetCode(), 3);
    EXPECT_EQ(copy.GetScale(1).GetAccidentals(), -2);
    EXPECT_EQ(copy.GetStaffMode(), 1);
    EXPECT_EQ(copy.GetStaffOption(), -1);
    // Copying must leave the source's buffer alone: the recorded event is neither moved nor
    // dropped.
    EXPECT_EQ(source.GetRecordedCount(), 1);
}

TEST_F(CMidiTrackTest, RecordBufferIsHandedOverWhole)
{
    CMidiTrack track;
    CMidiEvent* first = Note(10);
    track.AppendRecorded(first);
    track.AppendRecorded(Note(5));
    // Ownership of the list passes to the caller, and the track goes on with an empty buffer.
    std::unique_ptr<CEventList> take = track.TakeRecordBuffer();
    EXPECT_EQ(take->GetCount(), 2);
    // The note at 5 was added second but comes first, because the list is ordered by tick and not
    // by recording order.
    EXPECT_EQ(take->begin()->first, 5);
    // The list moves with its single reference. A count of 2 would mean that the track still held
    // the event.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(track.GetRecordedCount(), 0);
}

// Part templates give their name, first flag, start and length; the value and the second flag
// are those of a new part.
TEST_F(CMidiTrackTest, PartFromATemplate)
{
    CMidiTrack track;
    CPart* model = AddPart(track, 960, 1920);
    model->SetName("模板");
    model->SetFirstFlag(true);
    // The value and the second flag are moved off their defaults, so the 0 and false below cannot
    // have come from the template.
    model->SetValue(9);
    model->SetSecondFlag(true);
    std::unique_ptr<CPart> part = track.CreatePart(model);
    EXPECT_EQ(part->GetOwner(), &track);
    EXPECT_EQ(part->GetName(), CString("模板"));
    EXPECT_TRUE(part->GetFirstFlag());
    EXPECT_EQ(part->GetTick(), 960);
    EXPECT_EQ(part->GetLength(), 1920);
    EXPECT_EQ(part->GetValue(), 0);
    EXPECT_FALSE(part->GetSecondFlag());
    EXPECT_TRUE(part->GetEvents().empty());
    // The model has no events, so an empty list alone proves nothing. The differing addresses show
    // that the new part has a list of its own, unlike a clone, which shares its source's list.
    EXPECT_NE(&part->GetEvents(), &model->GetEvents());
    EXPECT_EQ(track.GetParts().size(), 1u);  // not filed
}

class StubPortTable : public CPortTableLink {
public:
    CMidiDeviceDX* GetPortDevice(int port) const override
    {
        // The address is a mere marker to be told apart from null; nothing may dereference it.
        return port == 0 ? reinterpret_cast<CMidiDeviceDX*>(0x10) : nullptr;
    }
    int GetSentController(int port, int channel, int controller) const override
    {
        // Packs the three arguments into one number, so a result shows exactly what was asked:
        // port 1, channel 2, controller 7 gives 1207.
        return port * 1000 + channel * 100 + controller;
    }
};

TEST_F(CMidiTrackTest, ChannelValuesComeFromThePortTable)
{
    CMidiTrack track;
    track.SetPort(1);
    track.SetChannel(2);
    // Without a table the track has nothing to ask, so it reports the unset value and a null
    // device.
    EXPECT_EQ(track.GetVolume(), CPortTableLink::kUnsetValue);
    EXPECT_EQ(track.GetPortDevice(), nullptr);

    StubPortTable table;
    CPortTableLink::Set(&table);
    // Port 1 and channel 2 make 1200, so the last digits show the controllers asked for: 7 for
    // volume, 11 for expression, 10 for pan.
    EXPECT_EQ(track.GetVolume(), 1207);
    EXPECT_EQ(track.GetExpression(), 1211);
    EXPECT_EQ(track.GetPan(), 1210);
    EXPECT_EQ(track.GetPortDevice(), nullptr);
    track.SetPort(0);
    EXPECT_NE(track.GetPortDevice(), nullptr);
    // The table is a local, and the static link would point at a dead object once the test
    // returns. For the same reason no ASSERT, which returns early, belongs between the two Set
    // calls.
    CPortTableLink::Set(nullptr);
}

// Voice 1 below note 40, 0 from there: two staff halves.
class SplitDrumAssign : public CDrumAssignBase {
public:
    int GetVoice(const CMusicEvent* event) const override
    {
        auto* midi = dynamic_cast<const CMidiEvent*>(event);
        // Events that are not notes have no voice and get -1, which equals neither staff half.
        if (!midi || midi->GetKind() != MEK_NOTE)
            return -1;
        return midi->GetA() < 40 ? 1 : 0;
    }
};

TEST_F(CMidiTrackTest, MatchingOnADrumTrackStaysInTheVoice)
{
    CMidiTrack track;
    CPart* part = AddPart(track, 0, 1920);
    part->GetEvents().Add(Note(0, 36));
    part->GetEvents().Add(Note(0, 42));
    part->GetEvents().Add(Note(480, 42));
    CEventList patterns;
    patterns.Add(Note(0, 35));  // voice 1

    CEventList all(true);
    // The pattern is note 35, yet 36 and 42 both match, so notes are matched without comparing
    // their pitch. The note at 480 lies just past the range.
    EXPECT_TRUE(track.FindMatchingEvents(all, patterns, {0, 479}));
    EXPECT_EQ(all.GetCount(), 2);

    SplitDrumAssign drums;
    track.SetDrumAssign(&drums);
    CEventList noDrumKind(true);
    track.FindMatchingEvents(noDrumKind, patterns, {0, 479});
    EXPECT_EQ(noDrumKind.GetCount(), 2);  // only a drum track asks for voices

    track.SetKind(TK_DRUM);
    CEventList voiced(true);
    // Note 36 falls in voice 1 like the pattern's 35, while 42 falls in voice 0 and drops out.
    EXPECT_TRUE(track.FindMatchingEvents(voiced, patterns, {0, 479}));
    ASSERT_EQ(voiced.GetCount(), 1);
    EXPECT_EQ(static_cast<CMidiEvent*>(voiced.begin()->second)->GetA(), 36);
    CEventList none(true);
    // A range that ends before it starts matches nothing.
    EXPECT_FALSE(track.FindMatchingEvents(none, patterns, {480, 100}));
}

TEST_F(CMidiTrackTest, RecordRoundTripsWithMidiThru)
{
    // Settings away from their defaults, as the staff settings and the TAB group leave them (a
    // string track's TAB value is 1).
    CMidiTrack source("音轨");
    source.SetChannel(9);
    source.SetPort(1);
    source.SetRecord(true);
    source.SetKind(TK_TAB_STRING);
    source.ModifyClef(0).SetCode(3);
    source.ModifyScale(0).SetAccidentals(2);
    source.ModifyClef(1).SetCode(7);
    source.ModifyScale(1).SetAccidentals(-1);
    source.SetStaffMode(1);
    source.SetTransposition(-3);
    source.SetVelocity(4);
    source.SetDelay(-6);
    source.SetLen(90);
    source.SetCompression(110);
    source.SetStaffOption(1);
    source.SetMute(true);
    source.SetSolo(true);
    source.SetMidiThru(true);
    CMidiEvent* note = Note(0);
    // A load gives events their track's port, channel and owner id. The note is tied to its track
    // before the store so that the stored bytes can equal those of the reloaded track.
    note->SetTrack(&source, true);
    AddPart(source, 0, 1920)->GetEvents().Add(note);
    std::vector<BYTE> bytes = StoreBytes(source);
    // The last three bytes are mute, solo and midiThru.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - 3, bytes.end()), (std::vector<BYTE>{1, 1, 1}));

    CMidiTrack loaded;
    loaded.SetId(source.GetId());  // the events store their owner's id
    EXPECT_EQ(LoadBytes(loaded, bytes), 0u);
    // Undo and redo reload tracks: the stored thru stays (the song clears it for an opened file).
    EXPECT_TRUE(loaded.IsMidiThru());
    EXPECT_TRUE(loaded.IsMuted());
    EXPECT_TRUE(loaded.IsSolo());
    // Covers the parts and events along with the settings, including those with no check of their
    // own.
    EXPECT_EQ(StoreBytes(loaded), bytes);
}

}  // namespace
