/*
 * Checks the identity and lifetime rules that events share: serials come from one program-wide
 * counter, and reference counts decide when an event dies. Copying and assigning carry the content
 * over but neither the serial nor the count. Loading does take over the stored serial, and so has
 * to keep the counter ahead of it. Tests that set the counter or count destructions give those
 * statics a start value first, since other tests change them too.
 */
#include "CMusicEvent.h"

#include <gtest/gtest.h>

#include "ArchiveHelpers.h"
#include "CMidiEvent.h"
#include "TestEvents.h"

namespace {

TEST(CMusicEventTest, NewEventsTakeConsecutiveSerials)
{
    CMidiEvent a;
    CMidiEvent b;
    EXPECT_EQ(b.GetSerial(), a.GetSerial() + 1);
    // The counter holds the next serial to give out, not the last one given, so RenewSerial below
    // yields a's serial plus 2.
    EXPECT_EQ(CMusicEvent::s_nNextSerial.load(), b.GetSerial() + 1);
    b.RenewSerial();
    EXPECT_EQ(b.GetSerial(), a.GetSerial() + 2);
}

TEST(CMusicEventTest, CopyHasANewSerialAndNoReferences)
{
    // Made with new because the last Release deletes the event; a local must not be reference
    // counted like this.
    auto* source = new CMidiEvent(3, 9, 960, MEK_NOTE, 64, 90, 0, 240);
    source->SetSelected(true);
    source->SetOwnerId(5);
    source->SetState(4);
    source->AddRef();
    CMidiEvent copy(*source);
    EXPECT_NE(copy.GetSerial(), source->GetSerial());
    EXPECT_EQ(copy.GetRefCount(), 0);
    EXPECT_EQ(source->GetRefCount(), 1);
    EXPECT_EQ(copy.GetTick(), 960);
    EXPECT_EQ(copy.GetLength(), 240);
    EXPECT_EQ(copy.GetPort(), 3);
    EXPECT_EQ(copy.GetChannel(), 9);
    EXPECT_TRUE(copy.IsSelected());
    EXPECT_EQ(copy.GetOwnerId(), 5);
    EXPECT_EQ(copy.GetState(), 4);
    source->Release();
}

TEST(CMusicEventTest, AssignmentKeepsTheTargetsSerialAndReferences)
{
    CMidiEvent source(1, 2, 480, MEK_NOTE, 60, 100, 0, 10);
    auto* target = new CMidiEvent;
    target->AddRef();
    target->AddRef();  // held by two lists
    int serial = target->GetSerial();
    *target = source;
    // Lists and lookups know the target by its serial and hold references to it, so taking over
    // the source's would break both.
    EXPECT_EQ(target->GetSerial(), serial);
    EXPECT_EQ(target->GetRefCount(), 2);
    EXPECT_EQ(target->GetTick(), 480);
    *target = *target;
    EXPECT_EQ(target->GetTick(), 480);
    target->Release();
    target->Release();
}

TEST(CMusicEventTest, LastReleaseDestroysTheEvent)
{
    CountedEvent::s_nDestroyed = 0;
    auto* event = new CountedEvent;
    event->AddRef();
    event->AddRef();
    event->Release();
    EXPECT_EQ(CountedEvent::s_nDestroyed, 0);
    event->Release();
    EXPECT_EQ(CountedEvent::s_nDestroyed, 1);
}

// A stored event whose serial is given, then the counter after loading it.
struct SerialCase {
    int counterBefore;
    int loadedSerial;
    int counterAfter;
};

TEST(CMusicEventTest, LoadRaisesTheCounterAboveTheLoadedSerial)
{
    // The three rows are a loaded serial equal to the counter, below it and above it. With 57 and
    // 57 the counter moves to 58; with 90 it stays, as it is already past 57; with 10 it jumps to
    // 1001.
    const SerialCase cases[] = {{57, 57, 58}, {90, 57, 90}, {10, 1000, 1001}};
    for (const SerialCase& c : cases) {
        CMidiEvent stored;
        stored.SetSerial(c.loadedSerial);
        auto bytes = StoreBytes(stored);
        CMusicEvent::s_nNextSerial = c.counterBefore;
        CMidiEvent loaded;
        // Constructing the event above took a serial and moved the counter on by one, so it is set
        // back just before the load.
        CMusicEvent::s_nNextSerial = c.counterBefore;
        LoadBytes(loaded, bytes);
        EXPECT_EQ(loaded.GetSerial(), c.loadedSerial);
        EXPECT_EQ(CMusicEvent::s_nNextSerial.load(), c.counterAfter) << c.counterBefore;
    }
}

TEST(CMusicEventTest, SerialAtTheTopOfTheRangeIsAFormatError)
{
    CMidiEvent stored;
    // The counter would have to become INT_MAX + 1, which an int cannot hold, so the load must
    // refuse the record.
    stored.SetSerial(INT_MAX);
    CMidiEvent loaded;
    try {
        LoadBytes(loaded, StoreBytes(stored));
        FAIL() << "loaded";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
    }
}

}  // namespace
