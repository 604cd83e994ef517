// The conductor events (time signature, tempo, key signature) and the two MIDI-event classes of
// special tracks (master volume, repeat mark): their time, copies and records.
#include <gtest/gtest.h>

#include "ArchiveHelpers.h"
#include "CBeatEvent.h"
#include "CKeySigEvent.h"
#include "CRepeatEvent.h"
#include "CTempoEvent.h"
#include "CVolumeEvent.h"

namespace {

TEST(CBeatEventTest, TimeIsTheStartTickAloneAndTheRecordEndsWithIt)
{
    CBeatEvent beat(3, 4, 1920);
    EXPECT_EQ(beat.GetOwnerId(), -3);
    EXPECT_EQ(beat.GetTick(), 1920);
    // Moves only the section's start; the tick inside the position part of the record is a
    // separate value.
    beat.SetTick(3840);
    EXPECT_EQ(beat.GetTick(), 3840);
    beat.SetMeasureIndex(2);
    auto bytes = StoreBytes(beat);
    // The position keeps its own tick (0 here); the section's start follows the numbers.
    auto tail = RecordBuilder().I32(3).I32(4).I32(3840).Get();
    // The last 12 bytes are three 32-bit values: numerator, denominator and start tick.
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - 12));
    EXPECT_EQ(bytes[4], 0);

    CBeatEvent back;
    EXPECT_EQ(LoadBytes(back, bytes), 0u);
    EXPECT_EQ(back.GetNumerator(), 3);
    EXPECT_EQ(back.GetDenominator(), 4);
    EXPECT_EQ(back.GetTick(), 3840);
    EXPECT_EQ(back.GetMeasureIndex(), 0);  // kept by the map, not stored
    // Loading takes over the stored serial, whereas a clone gets a new one.
    EXPECT_EQ(back.GetSerial(), beat.GetSerial());
}

TEST(CTempoEventTest, SetTickMovesBothTicksAndTheRecordHoldsTempoAndStart)
{
    CTempoEvent tempo(400000, 960);
    // A value other than 0, so that the 0.0 after loading shows the seconds were left out of the
    // record.
    tempo.SetStartSeconds(1.0);
    EXPECT_EQ(tempo.GetOwnerId(), -1);
    tempo.SetTick(1920);
    auto bytes = StoreBytes(tempo);
    // Lowest byte of the little-endian tick: 1920 is 0x0780, giving 0x80. The tick 960 from the
    // constructor would give 0xC0, so this shows that SetTick reached the position too.
    EXPECT_EQ(bytes[4], 0x80);  // position tick 1920
    auto tail = RecordBuilder().I32(400000).I32(1920).Get();
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - 8));

    CTempoEvent back;
    LoadBytes(back, bytes);
    EXPECT_EQ(back.GetTempo(), 400000);
    EXPECT_EQ(back.GetTick(), 1920);
    EXPECT_EQ(back.GetStartSeconds(), 0.0);  // kept by the map, not stored
}

TEST(CKeySigEventTest, RecordHoldsKeyMinorAndStart)
{
    CKeySigEvent key(-3, true, 480);
    EXPECT_EQ(key.GetOwnerId(), -2);
    auto bytes = StoreBytes(key);
    // The minor flag takes a single byte, so the tail is 4 + 1 + 4 = 9 bytes.
    auto tail = RecordBuilder().I32(-3).U8(1).I32(480).Get();
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - 9));
    CKeySigEvent back;
    LoadBytes(back, bytes);
    EXPECT_EQ(back.GetKey(), -3);
    EXPECT_TRUE(back.IsMinor());
    EXPECT_EQ(back.GetTick(), 480);
}

TEST(ConductorEventTest, ConductorEventsCloneButNeverByRange)
{
    CPos from, to;
    to.SetTick(100000);
    CBeatEvent beat(6, 8, 0);
    beat.SetMeasureIndex(4);
    CTempoEvent tempo(600000, 0);
    tempo.SetStartSeconds(2.5);
    CKeySigEvent key(2, false, 0);
    const CMusicEvent* events[] = {&beat, &tempo, &key};
    for (const CMusicEvent* e : events) {
        // The events start at tick 0 and the range runs to 100000, so the null result comes from
        // their type and not from their place.
        EXPECT_EQ(e->CloneIfInRange(from, to), nullptr) << e->GetType();
        CMusicEvent* clone = e->Clone();
        EXPECT_EQ(clone->GetType(), e->GetType());
        EXPECT_NE(clone->GetSerial(), e->GetSerial());
        // The caller owns what Clone returns; no map or list holds this one, so it is deleted
        // directly.
        delete clone;
    }
    // Unlike a stored record, a clone also carries the values that the maps compute, here the
    // measure index and the start seconds.
    std::unique_ptr<CBeatEvent> beatClone(beat.Clone());
    EXPECT_EQ(beatClone->GetMeasureIndex(), 4);
    std::unique_ptr<CTempoEvent> tempoClone(tempo.Clone());
    EXPECT_EQ(tempoClone->GetStartSeconds(), 2.5);
}

TEST(CVolumeEventTest, NewVolumeIsAMasterVolumeMessageOfOneHundred)
{
    CVolumeEvent volume;
    EXPECT_EQ(volume.GetType(), EET_VOLUME);
    EXPECT_EQ(volume.GetKind(), MEK_SYSEX);
    EXPECT_EQ(volume.GetB(), 100);
    // The data leaves out the F0 and F7 bytes that frame a system exclusive message. The last two
    // bytes hold the volume in 7-bit halves, high one first: 0 * 128 + 0x64 = 100, the value GetB
    // answers.
    const BYTE expected[] = {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64};
    ASSERT_EQ(volume.GetDataLength(), 6);
    EXPECT_TRUE(std::equal(expected, expected + 6, volume.GetData()));
    std::unique_ptr<CMidiEvent> clone(volume.Clone());
    EXPECT_EQ(clone->GetType(), EET_VOLUME);
}

TEST(CRepeatEventTest, RecordIsTheMidiRecordThenTypeAndNumber)
{
    CRepeatEvent mark(2);
    mark.SetNumber(3);
    mark.SetMeasure(7);
    mark.SetTick(3839);
    auto bytes = StoreBytes(mark);
    CMidiEvent asMidi;
    // What precedes type and number is a plain MIDI-event record.
    EXPECT_EQ(LoadBytes(asMidi, bytes), 8u);
    auto tail = RecordBuilder().I32(2).I32(3).Get();
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - 8));

    CRepeatEvent back;
    // A new mark starts at number 1, so the 3 seen after loading can only come from the record.
    EXPECT_EQ(back.GetNumber(), 1);
    LoadBytes(back, bytes);
    EXPECT_EQ(back.GetMarkType(), 2);
    EXPECT_EQ(back.GetNumber(), 3);
    EXPECT_EQ(back.GetMeasure(), -1);  // kept by the repeat track, not stored
    std::unique_ptr<CRepeatEvent> clone(mark.Clone());
    // The measure survives cloning although it is lost in a store and load.
    EXPECT_EQ(clone->GetMeasure(), 7);
    EXPECT_EQ(clone->GetNumber(), 3);
}

}  // namespace
