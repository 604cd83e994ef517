/*
 * Checks how a MIDI event owns its data bytes and attributes, and how its record is written and
 * read back. The early tests build events in memory and look at defaults, deep copies, note-off
 * matching and range cloning. The later ones pass events through StoreBytes and LoadBytes,
 * comparing against a hand-built record, against a second store of the reloaded event, or after
 * one field has been overwritten. Storing the reloaded event again lets one comparison cover the
 * whole record, including fields with no check of their own.
 */
#include "CMidiEvent.h"

#include <gtest/gtest.h>

#include "ArchiveHelpers.h"

namespace {

TEST(CMidiEventTest, DefaultsOfANewEvent)
{
    CMidiEvent e;
    EXPECT_EQ(e.GetKind(), MEK_NONE);
    EXPECT_EQ(e.GetStem(), 2);
    EXPECT_FALSE(e.IsTied());
    // Ties and links use -1 for unset, and the stored record below writes the same -1 for a tie-to
    // that was not set.
    EXPECT_EQ(e.GetTieFrom(), -1);
    EXPECT_EQ(e.GetTieTo(), -1);
    EXPECT_EQ(e.GetThirdLink(), -1);
    EXPECT_EQ(e.GetFourthLink(), -1);
    EXPECT_EQ(e.GetData(), nullptr);
    EXPECT_EQ(e.GetDataLength(), 0);
    EXPECT_TRUE(e.GetAttributes().IsEmpty());
    EXPECT_EQ(e.GetOwnerId(), CMusicEvent::NO_OWNER);
    EXPECT_EQ(e.GetTrack(), nullptr);
}

TEST(CMidiEventTest, DataEventCopiesItsBytesOrKeepsNone)
{
    const BYTE bytes[] = {0x41, 0x10, 0x42};
    // This constructor takes a byte count and a pointer where the note constructor takes a and b.
    CMidiEvent sysex(0, 0, 0, MEK_SYSEX, 3, bytes);
    ASSERT_EQ(sysex.GetDataLength(), 3);
    // The address must differ because the event may outlive the caller's array; keeping the
    // pointer would leave it dangling.
    EXPECT_NE(sysex.GetData(), bytes);
    EXPECT_TRUE(std::equal(bytes, bytes + 3, sysex.GetData()));
    // A negative count wins over a valid pointer: the event ends up with null data and length 0,
    // not -1.
    CMidiEvent none(0, 0, 0, MEK_SYSEX, -1, bytes);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.GetDataLength(), 0);
}

TEST(CMidiEventTest, CopiesAndAssignmentsOwnTheirBytesAndAttributes)
{
    const BYTE a[] = {1, 2, 3};
    const BYTE b[] = {9, 8};
    CMidiEvent source(0, 0, 0, MEK_SYSEX, 3, a);
    source.ModifyAttributes().Add(CAttribute(1, 0, 0, "标注"));
    CMidiEvent target(0, 0, 0, MEK_SYSEX, 2, b);
    // The target starts with two bytes and no attributes, so finding 1, 2, 3 and one attribute
    // afterwards shows that its old content was replaced.
    target = source;
    CMidiEvent copy(source);
    // The source is changed only after both copies exist. If either shared its buffer or attribute
    // list, the loop below would see 9, 8 or an empty list.
    source.SetData(b, 2);
    source.ModifyAttributes().RemoveAll();
    for (const CMidiEvent* e : {&target, &copy}) {
        ASSERT_EQ(e->GetDataLength(), 3);
        EXPECT_TRUE(std::equal(a, a + 3, e->GetData()));
        ASSERT_EQ(e->GetAttributes().GetCount(), 1);
        EXPECT_EQ(e->GetAttributes().begin()->GetText(), "标注");
    }
    // Assigning an event without data drops the target's bytes.
    target = CMidiEvent();
    EXPECT_EQ(target.GetData(), nullptr);
    EXPECT_TRUE(target.GetAttributes().IsEmpty());
}

TEST(CMidiEventTest, IsNoteOffFor)
{
    CMidiEvent note(1, 3, 0, MEK_NOTE, 60, 100, 0, 480);
    struct Case { int port, channel, kind, a, b; bool expected; };
    // A match needs the same port, channel and a, plus either a note-off with whatever b or a note
    // whose b is 0. The second row has b 64 and still matches; the last is a note with b 1, which
    // counts as a new note and not as an end.
    const Case cases[] = {
        {1, 3, MEK_NOTE, 60, 0, true},
        {1, 3, MEK_NOTE_OFF, 60, 64, true},
        {2, 3, MEK_NOTE, 60, 0, false},
        {1, 4, MEK_NOTE_OFF, 60, 0, false},
        {1, 3, MEK_NOTE_OFF, 61, 0, false},
        {1, 3, MEK_NOTE, 60, 1, false},
    };
    for (const Case& c : cases) {
        CMidiEvent other(c.port, c.channel, 0, c.kind, c.a, c.b, 0, 0);
        EXPECT_EQ(note.IsNoteOffFor(other), c.expected)
            << c.port << " " << c.channel << " " << c.kind << " " << c.a << " " << c.b;
    }
}

TEST(CMidiEventTest, CloneIfInRangeTakesTheStartButNotTheEnd)
{
    CPos from, to;
    from.SetTick(100);
    to.SetTick(200);
    struct Case { int tick; bool cloned; };
    // The range is half open: with 100 to 200, tick 199 is cloned and 200 is not, so two adjoining
    // ranges cannot both clone one event.
    for (const Case& c : {Case{99, false}, Case{100, true}, Case{199, true}, Case{200, false}}) {
        // The length of 10 shows that the start alone decides. The event at 99 lasts into the
        // range and is refused, while the one at 199 runs past its end and is taken.
        CMidiEvent event(0, 0, c.tick, MEK_NOTE, 60, 100, 0, 10);
        CMidiEvent* clone = event.CloneIfInRange(from, to);
        EXPECT_EQ(clone != nullptr, c.cloned) << c.tick;
        if (clone) {
            // A clone is an event of its own, so it must not carry the original's serial, by which
            // events are looked up.
            EXPECT_NE(clone->GetSerial(), event.GetSerial());
            EXPECT_EQ(clone->GetTick(), c.tick);
        }
        // The caller owns the clone. For the refused ticks the pointer is null, and delete does
        // nothing with it.
        delete clone;
    }
}

TEST(CMidiEventTest, MetaEventNames)
{
    struct Case { int type; const char* name; };
    // Unnamed types such as 16, 48 and -1 must give an empty string and not null, which
    // EXPECT_STREQ tells apart. Types 8, 12 and 15 share the plain "Text", and 16 is the first one
    // past that run.
    const Case cases[] = {
        {0, "Sequence Number"}, {3, "Sequence/Track Name"}, {5, "Lyric"}, {7, "Cue Point"},
        {8, "Text"}, {12, "Text"}, {15, "Text"}, {16, ""}, {32, "Channel Prefix"},
        {47, "音轨结束"}, {48, ""}, {81, "Set Tempo"}, {89, "Key Signature"},
        {116, "Sequencer-Specific1"}, {127, "Sequencer-Specific2"}, {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetMetaEventName(c.type), c.name) << c.type;
}

// One note, stored, against the record assembled from the file format's tables.
TEST(CMidiEventTest, NoteRecordIsByteForByteTheFileFormat)
{
    CMidiEvent note(1, 9, 1920, MEK_NOTE, 64, 100, 0, 240);
    // The constructor takes the next serial from a shared counter, so without a fixed one the
    // expected bytes would depend on which events were made before.
    note.SetSerial(0x1234);
    note.SetOwnerId(3);
    note.SetSelected(true);
    note.SetEnh(1);
    note.SetVoice(2);
    note.SetStem(3);
    note.SetStartOffset(-5);
    note.SetLengthOffset(7);
    note.SetTied(true);
    note.SetTieFrom(0x1233);
    note.SetThirdLink(480);
    note.SetFourthLink(99);  // not stored
    auto expected = RecordBuilder()
                        // position: reserved, tick, samples, seconds twice (never computed: 0)
                        .I32(0).I32(1920).I32(0).F64(0).F64(0)
                        // length: ticks, samples, seconds
                        .I32(240).I32(0).F64(0)
                        // serial, port, channel, selected, owner id
                        .I32(0x1234).I32(1).I32(9).U8(1).I32(3)
                        // kind, a, b, c, enh, voice, stem
                        .I32(1).I32(64).I32(100).I32(0).U8(1).U8(2).U8(3)
                        // start offset, length offset, tied, tie-from, tie-to, third link
                        .I32(-5).I32(7).U8(1).I32(0x1233).I32(-1).I32(480)
                        // data length, no data, attribute count
                        .I32(0).I32(0)
                        .Get();
    // Comparing the whole record also catches a field that moved or changed its width, which a
    // round trip would miss if store and load changed together.
    EXPECT_EQ(StoreBytes(note), expected);
}

TEST(CMidiEventTest, RecordRoundTripsEveryStoredField)
{
    const BYTE bytes[] = {0x83, 0xC5, 0xB7};  // CP936 text of a lyric, kept raw
    CMidiEvent lyric(2, 5, 777, MEK_META, 3, bytes);
    // The data constructor has no arguments for a and b, so they are set afterwards.
    lyric.SetA(META_LYRIC);
    lyric.SetB(-3);
    lyric.SetC(12);
    lyric.SetStem(2);
    lyric.SetTieTo(55);
    lyric.SetLength(33);
    lyric.ModifyAttributes().Add(CAttribute(5, 10, 20, "链接"));
    lyric.ModifyAttributes().Add(CAttribute(3, 1920, 480, ""));
    // Set to something other than -1 so that the check after the load can show that the record
    // leaves it out.
    lyric.SetFourthLink(8);

    CMidiEvent back;
    EXPECT_EQ(LoadBytes(back, StoreBytes(lyric)), 0u);
    EXPECT_EQ(StoreBytes(back), StoreBytes(lyric));
    EXPECT_EQ(back.GetSerial(), lyric.GetSerial());
    EXPECT_EQ(back.GetC(), 12);
    EXPECT_EQ(back.GetFourthLink(), -1);
    EXPECT_EQ(back.GetAttributes(), lyric.GetAttributes());
}

// The third value lives in the event while it fits a byte and in the extras block otherwise or
// once the block exists; whichever holds it, every reader sees the value that was set.
TEST(CMidiEventTest, ThirdValueSurvivesTheMoveIntoTheExtrasBlock)
{
    // 255 is the last value that fits a byte; 256, -1 and 0x7FFFFFFF do not fit and need the block
    // at once.
    for (int c : {0, 1, 64, 255, 256, -1, 0x7FFFFFFF}) {
        // With the block made first, even a small value goes straight into it. Otherwise a value
        // such as 64 starts in the event and has to be carried over when SetLengthOffset makes the
        // block.
        for (bool extrasFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "c " << c << (extrasFirst ? ", extras first" : ""));
            CMidiEvent note(0, 0, 480, MEK_NOTE, 60, 100, 0, 240);
            if (extrasFirst)
                note.SetStartOffset(-5);
            note.SetC(c);
            note.SetLengthOffset(7);  // makes the block when it is not there yet
            EXPECT_EQ(note.GetC(), c);
            EXPECT_EQ(CMidiEvent(note).GetC(), c);
            CMidiEvent assigned;
            assigned = note;
            EXPECT_EQ(assigned.GetC(), c);
            CMidiEvent back;
            LoadBytes(back, StoreBytes(note));
            EXPECT_EQ(back.GetC(), c);
            EXPECT_EQ(back.GetStartOffset(), extrasFirst ? -5 : 0);
            EXPECT_EQ(StoreBytes(back), StoreBytes(note));
            // A small value set late must replace the loaded one wherever that is held; writing to
            // one place and reading from the other would return the old number.
            back.SetC(3);
            EXPECT_EQ(back.GetC(), 3);
        }
    }
}

TEST(CMidiEventTest, LoadReplacesTheDataBytes)
{
    const BYTE old[] = {1, 2, 3, 4};
    CMidiEvent stored(0, 0, 0, MEK_SYSEX, 0, nullptr);
    // The target's four bytes must go although the record brings none, or the old buffer would
    // stay beside a length of 0.
    CMidiEvent target(0, 0, 0, MEK_SYSEX, 4, old);
    LoadBytes(target, StoreBytes(stored));
    EXPECT_EQ(target.GetData(), nullptr);
    EXPECT_EQ(target.GetDataLength(), 0);
}

// Data lengths read from a damaged record: a negative one means no data, a length beyond the
// bytes left is a format error before anything is allocated.
TEST(CMidiEventTest, DamagedDataLength)
{
    CMidiEvent event(0, 0, 0, MEK_SYSEX, 0, nullptr);
    auto bytes = StoreBytes(event);
    // With no data and no attributes the record ends in two 4-byte integers, so the length starts
    // 8 bytes before the end.
    const size_t lengthAt = bytes.size() - 8;  // the data length, then the attribute count
    auto withLength = [&](std::int32_t length) {
        // Works on a fresh copy, so one damaged length does not carry over into the next call.
        auto damaged = bytes;
        std::memcpy(damaged.data() + lengthAt, &length, 4);
        return damaged;
    };

    CMidiEvent negative;
    EXPECT_EQ(LoadBytes(negative, withLength(-7)), 0u);
    EXPECT_EQ(negative.GetDataLength(), 0);

    // Behind the length there are just the 4 bytes of the attribute count, so 5 is the smallest
    // length that is too long. 0x7FFFFFFF would ask for about 2 GB if it were allocated before the
    // check.
    for (std::int32_t length : {5, 0x7FFFFFFF}) {
        CMidiEvent target;
        try {
            LoadBytes(target, withLength(length));
            FAIL() << length;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema) << length;
        }
    }
}

}  // namespace
