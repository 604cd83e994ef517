// The kind set answers as MatchesEventKind over every pattern would: each candidate against each
// single pattern and against the whole pool, and with a drum assignment only within a voice.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CDrumAssignBase.h"
#include "CEventKindSet.h"
#include "CEventList.h"
#include "CMidiEvent.h"
#include "CTempoEvent.h"
#include "CVolumeEvent.h"
#include "EventUtils.h"

namespace {

// Stem matters for the meta events in the pool, which pass 0 or 1 so that two of the same number
// can still differ. The caller takes over the new event, either by filing it in a list or by
// holding it in a smart pointer.
CMidiEvent* NewMidi(int kind, int a, int stem = 2)
{
    auto* event = new CMidiEvent(0, 0, 0, kind, a, 0, 0, 0);
    event->SetStem(BYTE(stem));
    return event;
}

// Every kind and key the matching tells apart, and some it does not.
std::vector<CMusicEvent*> Pool()
{
    // The value 7 comes back as a note, a controller, a program and a channel pressure, so a set
    // that compared numbers without the kind would match too much. The kind -1 and the tempo and
    // volume events cover what lies outside the usual MIDI kinds.
    return {
        NewMidi(MEK_NOTE, 60),           NewMidi(MEK_NOTE, 7),           NewMidi(MEK_REST, 0),
        NewMidi(MEK_NOTE_OFF, 60),       NewMidi(MEK_CONTROL_CHANGE, 7), NewMidi(MEK_CONTROL_CHANGE, 11),
        NewMidi(MEK_PROGRAM_CHANGE, 7),  NewMidi(MEK_META, 5, 0),        NewMidi(MEK_META, 5, 1),
        NewMidi(MEK_META, 6, 0),         NewMidi(MEK_META, 1, 1),        NewMidi(MEK_PITCH_BEND, -100),
        NewMidi(MEK_CHANNEL_PRESSURE, 7), NewMidi(MEK_SYSEX, 0),         NewMidi(-1, 60),
        new CTempoEvent(500000, 0),   new CVolumeEvent,
    };
}

TEST(CEventKindSetTest, AgreesWithMatchesEventKind)
{
    CEventList pool;
    std::vector<CMusicEvent*> events = Pool();
    for (CMusicEvent* event : events)
        pool.Add(event);
    // Built from the whole pool, this set must match a candidate exactly when at least one single
    // pattern does, which the inner loop gathers in any.
    const CEventKindSet all(pool);
    for (CMusicEvent* candidate : events) {
        bool any = false;
        for (CMusicEvent* pattern : events) {
            CEventList one(true);
            one.Add(pattern);
            const bool expected = MatchesEventKind(candidate, pattern);
            any = any || expected;
            EXPECT_EQ(CEventKindSet(one).Matches(candidate), expected)
                << "candidate " << candidate->GetSerial() << ", pattern " << pattern->GetSerial();
        }
        EXPECT_EQ(all.Matches(candidate), any) << "candidate " << candidate->GetSerial();
    }
    EXPECT_FALSE(all.Matches(nullptr));
    EXPECT_TRUE(CEventKindSet(CEventList()).empty());
}

// Voice 1 below key 40, voice 0 from there.
class SplitDrums : public CDrumAssignBase {
public:
    int GetVoice(const CMusicEvent* event) const override
    {
        // The cast gives null for events of other classes, and those get -1 like any MIDI event
        // that is not a note.
        auto* midi = dynamic_cast<const CMidiEvent*>(event);
        return midi && midi->GetKind() == MEK_NOTE ? (midi->GetA() < 40 ? 1 : 0) : -1;
    }
};

TEST(CEventKindSetTest, ADrumPatternMatchesOnlyItsVoice)
{
    SplitDrums drums;
    CEventList patterns;
    patterns.Add(NewMidi(MEK_NOTE, 35));
    const CEventKindSet voiced(patterns, &drums);
    std::unique_ptr<CMidiEvent> low(NewMidi(MEK_NOTE, 36)), high(NewMidi(MEK_NOTE, 42));
    // Key 36 shares voice 1 with the pattern's key 35, while 42 belongs to voice 0. Without the
    // assignment the key is ignored, so the same pattern then matches 42 as well.
    EXPECT_TRUE(voiced.Matches(low.get()));
    EXPECT_FALSE(voiced.Matches(high.get()));
    EXPECT_TRUE(CEventKindSet(patterns).Matches(high.get()));
}

}  // namespace
