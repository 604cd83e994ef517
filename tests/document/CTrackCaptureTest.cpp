// A track's capture must hold the track's record exactly as its Store writes it, whatever the
// events carry, and a capture taken against an earlier one must give an edit the same undo and
// redo bodies as two whole captures compared afterwards.
#include <functional>
#include <memory>
#include <vector>

#include "CArchive.h"
#include "CAttribute.h"
#include "CFile.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CTrack.h"
#include "CTrackCapture.h"
#include "DocumentFixture.h"

namespace {

constexpr int kCapturePartLength = 1920;

class TrackCaptureTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        CMidiTrack& track = Track();
        CPart* first = track.GetParts().begin()->second.get();
        first->SetLength(kCapturePartLength);
        // A second part, so that events are told apart by their part too.
        std::unique_ptr<CPart> later = track.CreatePart(nullptr);
        later->SetTick(2 * kCapturePartLength);
        later->SetLength(kCapturePartLength);
        m_pLater = track.AddPart(std::move(later));
        Song().UpdateEnd(false);
        for (auto [tick, key] : {std::pair{0, 60}, std::pair{480, 62}, std::pair{480, 64}, std::pair{960, 65}})
            Add(first, Note(tick, key));
        // Events whose records run past the fixed fields: data bytes, attributes.
        auto* sysex = new CMidiEvent(0, 0, 480, MEK_SYSEX, 0, 0, 0, 0);
        const BYTE data[] = {0x41, 0x10, 0x42, 0x12};
        sysex->SetData(data, int(sizeof data));
        Add(first, sysex);
        CMidiEvent* marked = Note(480, 67);
        marked->ModifyAttributes().Add(CAttribute(3, 10, -4, "强"));
        Add(first, marked);
        for (auto [tick, key] : {std::pair{2 * kCapturePartLength, 48}, std::pair{2 * kCapturePartLength, 50}, std::pair{2 * kCapturePartLength + 960, 52}})
            Add(m_pLater, Note(tick, key));
    }

public:
    CKivSong& TheSong() { return Song(); }
    CPart* Later() { return m_pLater; }
    CMidiTrack& Track() { return static_cast<CMidiTrack&>(*GetTrackAt(Song().GetTracks(), 1)); }
    CMidiEvent* Note(int tick, int key)
    {
        auto* note = new CMidiEvent(0, Track().GetChannel(), tick, MEK_NOTE, key, 100, 0, 240);
        note->SetTrack(&Track(), true);
        return note;
    }
    void Add(CPart* part, CMidiEvent* event) { Song().AddEventToPart(event, part); }
    CMidiEvent* Find(int key, int kind = MEK_NOTE)
    {
        for (const auto& part : Track().GetParts())
            for (const auto& entry : part.second->GetEvents()) {
                auto* event = static_cast<CMidiEvent*>(entry.second);
                if (event->GetKind() == kind && (kind != MEK_NOTE || event->GetA() == key))
                    return event;
            }
        return nullptr;
    }
    std::vector<BYTE> Stored()
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            Track().Store(ar);
            ar.Close();
        }
        return file.Detach();
    }

    CPart* m_pLater = nullptr;
};

TEST_F(TrackCaptureTest, HoldsTheTracksRecordByteForByte)
{
    EXPECT_EQ(CTrackCapture(Track()).Bytes(), Stored());
    // An attribute on a note that had none, and data taken from the event that had it.
    Find(62)->ModifyAttributes().Add(CAttribute(1, 0, 0, ""));
    Find(0, MEK_SYSEX)->SetData(nullptr, 0);
    EXPECT_EQ(CTrackCapture(Track()).Bytes(), Stored());
}

struct CaptureEdit {
    const char* name;
    std::function<void(TrackCaptureTest&)> edit;
    bool eventsOnly;  // whether the edit can be written event by event (and the parts' ranges)
};

void PrintTo(const CaptureEdit& c, std::ostream* os)
{
    *os << c.name;
}

class TrackCaptureEditTest : public TrackCaptureTest, public ::testing::WithParamInterface<CaptureEdit> {};

const CaptureEdit kCaptureEdits[] = {
    {"NothingChanged", [](TrackCaptureTest&) {}, true},
    {"VelocityOfAPlainNote", [](TrackCaptureTest& t) { t.Find(64)->SetB(20); }, true},
    // The last fields of a plain record, in its last words.
    {"LinkOfAPlainNote", [](TrackCaptureTest& t) { t.Find(64)->SetThirdLink(7); }, true},
    // The first plain record of a capture is what the others are held against: a change to it
    // must not hide, or fake, a change to the rest.
    {"VelocityOfTheFirstNote", [](TrackCaptureTest& t) { t.Find(60)->SetB(20); }, true},
    {"ChannelOfEveryPlainNote",
     [](TrackCaptureTest& t) {
         for (int key : {60, 62, 64, 65, 48, 50, 52})
             t.Find(key)->SetChannel(9);
     },
     true},
    {"DataOfTheSysex",
     [](TrackCaptureTest& t) {
         const BYTE data[] = {0x7E, 0x7F, 0x09, 0x01};
         t.Find(0, MEK_SYSEX)->SetData(data, int(sizeof data));
     },
     true},
    {"AttributeTextOfTheMarkedNote",
     [](TrackCaptureTest& t) { t.Find(67)->ModifyAttributes() = CAttributeList(); },
     true},
    {"AttributeOnAPlainNote", [](TrackCaptureTest& t) { t.Find(60)->ModifyAttributes().Add(CAttribute(2)); },
     true},
    {"AddedAmongATick", [](TrackCaptureTest& t) { t.TheSong().InsertTrackEvent(&t.Track(), t.Note(480, 70)); },
     true},
    {"AddedToTheLaterPart", [](TrackCaptureTest& t) { t.Add(t.Later(), t.Note(2 * kCapturePartLength + 480, 55)); }, true},
    {"FirstOfATickRemoved",
     [](TrackCaptureTest& t) { t.TheSong().RemoveEvent(t.Find(62), t.Track().GetPartAt(480), false, false, true); },
     true},
    {"LastOfTheTrackRemoved",
     [](TrackCaptureTest& t) { t.TheSong().RemoveEvent(t.Find(52), t.Later(), false, false, true); }, true},
    {"MovedAcrossTicks", [](TrackCaptureTest& t) { t.TheSong().RefileEvent(t.Find(65), &t.Track(), 0); }, true},
    {"ChannelOfTheTrack", [](TrackCaptureTest& t) { t.Track().SetChannel(7); }, false},
    // A part's range goes with the events; anything else of a part needs the whole track.
    {"LengthOfAPart", [](TrackCaptureTest& t) { t.Later()->SetLength(2 * kCapturePartLength); }, true},
    {"StartOfAPart", [](TrackCaptureTest& t) { t.Later()->SetTick(kCapturePartLength); }, true},
    {"NameOfAPart", [](TrackCaptureTest& t) { t.Later()->SetName("副歌"); }, false},
};

TEST_P(TrackCaptureEditTest, AgainstTheFirstCaptureGivesTheBodiesOfTwoWholeOnes)
{
    const CaptureEdit& c = GetParam();
    CTrackCapture before(Track());
    c.edit(*this);
    CTrackCapture whole(Track());
    CTrackCapture against(Track(), before);
    std::vector<BYTE> wholeUndo, wholeRedo, undo, redo;
    const bool formed = CTrackCapture::FormDiff(before, whole, wholeUndo, wholeRedo);
    EXPECT_EQ(formed, c.eventsOnly);
    EXPECT_EQ(CTrackCapture::FormDiff(before, against, undo, redo), formed);
    EXPECT_EQ(undo, wholeUndo);
    EXPECT_EQ(redo, wholeRedo);
}

// The same over a range of keys that cuts the first part's list after its start and takes in
// the second part's first tick only.
TEST_P(TrackCaptureEditTest, AgainstARangeCaptureGivesTheBodiesOfTwoRangeOnes)
{
    const CaptureEdit& c = GetParam();
    const STickRange keys{480, 2 * kCapturePartLength};
    CTrackCapture before(Track(), keys);
    c.edit(*this);
    CTrackCapture range(Track(), keys);
    CTrackCapture against(Track(), before);
    std::vector<BYTE> rangeUndo, rangeRedo, undo, redo;
    const bool formed = CTrackCapture::FormDiff(before, range, rangeUndo, rangeRedo);
    EXPECT_EQ(CTrackCapture::FormDiff(before, against, undo, redo), formed);
    EXPECT_EQ(undo, rangeUndo);
    EXPECT_EQ(redo, rangeRedo);
}

// Thousands of records, plain ones packed among others of every length: the capture's bytes
// grow many times over while it is written.
TEST_F(TrackCaptureTest, ALongTrackIsHeldAndComparedAsAShortOne)
{
    CPart* first = Track().GetParts().begin()->second.get();
    for (int i = 0; i < 3000; ++i) {
        CMidiEvent* note = Note(i * 10 % kCapturePartLength, 30 + i % 60);
        note->SetB(1 + i % 127);
        note->SetLength(1 + i % 500);
        if (i % 7 == 0)
            note->ModifyAttributes().Add(CAttribute(i % 5, i, -i, "长"));
        Add(first, note);
    }
    EXPECT_EQ(CTrackCapture(Track()).Bytes(), Stored());
    CTrackCapture before(Track());
    Find(30)->SetB(5);
    TheSong().RemoveEvent(Find(89), Track().GetPartAt(0), false, false, true);
    CTrackCapture whole(Track());
    CTrackCapture against(Track(), before);
    std::vector<BYTE> wholeUndo, wholeRedo, undo, redo;
    ASSERT_TRUE(CTrackCapture::FormDiff(before, whole, wholeUndo, wholeRedo));
    ASSERT_TRUE(CTrackCapture::FormDiff(before, against, undo, redo));
    EXPECT_EQ(undo, wholeUndo);
    EXPECT_EQ(redo, wholeRedo);
    EXPECT_EQ(whole.Bytes(), Stored());
}

TEST_F(TrackCaptureTest, IsComparedOnlyWithItsOwnBase)
{
    CTrackCapture before(Track());
    CTrackCapture other(Track());
    CTrackCapture against(Track(), other);
    std::vector<BYTE> undo, redo;
    EXPECT_FALSE(CTrackCapture::FormDiff(before, against, undo, redo));
    EXPECT_TRUE(CTrackCapture::FormDiff(other, against, undo, redo));
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, TrackCaptureEditTest, ::testing::ValuesIn(kCaptureEdits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
