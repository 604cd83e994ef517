/*
 * Checks how tracks are numbered, named, cloned, looked up in a CTrackList and stored. Ids come
 * from one static counter in CTrack, so the fixture sets it to 0 around each test, and the
 * expected ids follow from the order in which tracks are constructed; adding a track to a test
 * shifts the ids after it. Lists hold raw pointers, which DeleteAllTracks frees, while clones are
 * held by the tests themselves.
 */
#include "CTrack.h"

#include <gtest/gtest.h>

#include "ArchiveHelpers.h"
#include "CMidiTrack.h"
#include "CToneTrack.h"
#include "CVolumeTrack.h"

namespace {

class CTrackTest : public ::testing::Test {
protected:
    void SetUp() override { CTrack::s_nNextId = 0; }
    void TearDown() override { CTrack::s_nNextId = 0; }
};

// Counts its destructions, to see DeleteAllTracks reach each class's own destructor.
class CountedTrack : public CMidiTrack {
public:
    // The count is static because it is read after the tracks that raise it are gone.
    ~CountedTrack() override { ++s_nDestroyed; }
    static inline int s_nDestroyed = 0;
};

TEST_F(CTrackTest, IdsComeFromOneCounterAndCopiesTakeNewOnes)
{
    CMidiTrack first;
    CToneTrack tone;  // takes counter value 1, then answers -11
    CMidiTrack third;
    EXPECT_EQ(first.GetId(), 0);
    EXPECT_EQ(tone.GetId(), -11);
    EXPECT_EQ(third.GetId(), 2);

    first.SetName("钢琴");
    first.SetComment("c");
    first.SetSelected(true);
    first.SetLocked(true);
    // Three constructions used up 0 to 2, so the two clones get 3 and 4 while name, comment and
    // both flags carry over.
    std::unique_ptr<CTrack> a(first.Clone());
    std::unique_ptr<CTrack> b(first.Clone());
    EXPECT_EQ(a->GetId(), 3);
    EXPECT_EQ(b->GetId(), 4);
    EXPECT_EQ(a->GetName(), CString("钢琴"));
    EXPECT_EQ(a->GetComment(), CString("c"));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(a->IsLocked());

    // Cloning swaps the fixed -11 for the next counter value, 5, but CreateEmpty gives a track
    // that answers -11 again. Kind and name stay those of a tone track.
    std::unique_ptr<CTrack> toneCopy(tone.Clone());
    EXPECT_EQ(toneCopy->GetId(), 5);
    EXPECT_EQ(toneCopy->GetKind(), TK_TONE);
    EXPECT_EQ(toneCopy->GetName(), CString("音色"));
    std::unique_ptr<CTrack> empty(tone.CreateEmpty());
    EXPECT_EQ(empty->GetId(), -11);
}

TEST_F(CTrackTest, SpecialTrackNames)
{
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {-1, "调子"},     {-2, "调"},       {-3, "拍子"},     {-4, "主音量"},
        {-5, "备注"},     {-6, "歌词"},     {-7, "代码名"},   {-8, "反复记号"},
        {-9, "强弱记号"}, {-10, "tab"},     {-11, "音色"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetSpecialTrackName(c.id), c.name) << c.id;
    EXPECT_EQ(GetSpecialTrackName(-12), nullptr);
    EXPECT_EQ(GetSpecialTrackName(0), nullptr);
}

TEST_F(CTrackTest, TrackListLookups)
{
    CTrackList list;
    EXPECT_EQ(GetTrackAt(list, 0), nullptr);
    DeleteAllTracks(list);
    EXPECT_TRUE(list.empty());

    list.push_back(new CMidiTrack);   // id 0
    // Takes counter value 1 although it answers -4, so the next track gets 2 and looking up id 1
    // finds nothing.
    list.push_back(new CVolumeTrack);  // id -4
    list.push_back(new CMidiTrack);   // id 2
    EXPECT_EQ(FindTrackById(list, -4), GetTrackAt(list, 1));
    EXPECT_EQ(FindTrackById(list, 2), GetTrackAt(list, 2));
    EXPECT_EQ(FindTrackById(list, 1), nullptr);
    EXPECT_EQ(GetTrackAt(list, 3), nullptr);
    EXPECT_EQ(GetTrackAt(list, -1), nullptr);
    EXPECT_EQ(*FindTrackNodeById(list, 0), GetTrackAt(list, 0));
    EXPECT_EQ(FindTrackNodeById(list, 7), list.end());

    list.push_back(new CountedTrack);
    list.push_back(new CountedTrack);
    CountedTrack::s_nDestroyed = 0;
    // Deletion goes through the list's track pointers, so a count of 2 shows that the derived
    // destructors ran.
    DeleteAllTracks(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(CountedTrack::s_nDestroyed, 2);
}

TEST_F(CTrackTest, RecordIsKindNameCommentLockedSelected)
{
    CToneTrack track;
    track.SetComment("注");
    track.SetLocked(true);
    // A string is a length byte and then its GBK bytes, so the length counts bytes: two characters
    // give 4. The id is not in the record.
    const std::vector<BYTE> expected = RecordBuilder()
                                           .I32(TK_TONE)
                                           .Bytes({4, 0xD2, 0xF4, 0xC9, 0xAB})  // 音色 in GBK
                                           .Bytes({2, 0xD7, 0xA2})              // 注
                                           .U8(1)                               // locked
                                           .U8(0)                               // selected
                                           .Get();
    EXPECT_EQ(StoreBytes(track), expected);

    CToneTrack loaded;
    // Set beforehand so that the stored 0 has to overwrite it; a fresh track's own value could
    // hide a skipped field.
    loaded.SetSelected(true);
    EXPECT_EQ(LoadBytes(loaded, expected), 0u);
    EXPECT_EQ(loaded.GetName(), CString("音色"));
    EXPECT_EQ(loaded.GetComment(), CString("注"));
    EXPECT_TRUE(loaded.IsLocked());
    EXPECT_FALSE(loaded.IsSelected());
    EXPECT_EQ(loaded.GetId(), -11);
}

}  // namespace
