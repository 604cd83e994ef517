// The document's update call: the hint value's halves, who is told (every view but the sender,
// the open tools, the track list and mixer for a name change), and the object that travels with
// it.
#include "CUpdateHint.h"
#include "DocumentFixture.h"
#include "EKivHint.h"
#include "RecordingView.h"

namespace {

// Each pair is packed with MakeHint and unpacked through CHintParam. Checking Value() as well
// shows that a negative track does not disturb the code in the low half and that the round trip
// loses nothing.
TEST(CHintParamTest, TheHighWordIsSignedSoSpecialTracksAndAllTracksComeBackNegative)
{
    struct Case {
        int code;
        int track;
    };
    for (Case c : {Case{11, KIVHINT_ALL_TRACKS}, Case{13, -3}, Case{15, 12}, Case{8, 4}, Case{0, 0}}) {
        const LPARAM value = MakeHint(c.code, c.track);
        const CHintParam param(value);
        EXPECT_EQ(param.code, c.code);
        EXPECT_EQ(param.track, c.track);
        EXPECT_EQ(param.Value(), value);
    }
    // The 32-bit value a sender builds as code | track << 16.
    EXPECT_EQ(CHintParam(LPARAM(0xFF9D000B)).track, -99);
    // The upper half 0xFF9D is 65437 unsigned, and 65437 - 65536 = -99 as a signed 16-bit number.
    // The lower half 0x000B gives 11.
    EXPECT_EQ(CHintParam(LPARAM(0xFF9D000B)).code, 11);
}

class UpdateViewsTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so it has to be called explicitly, and before
        // m_doc is used below.
        DocumentFixture::SetUp();
        for (RecordingView& view : m_views)
            m_doc->AddView(&view);
    }

    RecordingView m_views[3];
};

TEST_F(UpdateViewsTest, EveryViewButTheSenderIsToldWithTheHintObject)
{
    CUpdateHintTickRange hint(std::vector<int>{2, 5}, {480, 959});
    m_doc->UpdateViews(&m_views[1], MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    // Index 1 is left out because that view is the sender. The size assertion ends the test on
    // failure, so updates[0] is never read from an empty list.
    for (int i : {0, 2}) {
        ASSERT_EQ(m_views[i].updates.size(), 1u);
        const RecordingView::Update& update = m_views[i].updates[0];
        EXPECT_EQ(update.sender, &m_views[1]);
        EXPECT_EQ(update.code, KIVHINT_EVENTS);
        EXPECT_EQ(update.track, KIVHINT_ALL_TRACKS);
        EXPECT_EQ(update.tracks, (std::vector<int>{2, 5}));
        EXPECT_EQ(update.range, (STickRange{480, 959}));
    }
    EXPECT_TRUE(m_views[1].updates.empty());
}

TEST_F(UpdateViewsTest, OnlyOpenToolsReceiveTheSameThreeValues)
{
    struct Case {
        bool keyboard;
        bool guitar;
    };
    // All four open/closed combinations run, so a notice sent to the wrong tool shows up when just
    // one of them is open.
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        m_frame.keyboardToolOpen = c.keyboard;
        m_frame.guitarToolOpen = c.guitar;
        // The frame outlives each pass, so old notices must go for the expected count to be
        // exactly 1 or 0.
        m_frame.keyboardNotices.clear();
        m_frame.guitarNotices.clear();
        CUpdateHintTickRange hint(3, {0, 10});
        const LPARAM value = MakeHint(KIVHINT_EVENTS, 3);
        m_doc->UpdateViews(&m_views[0], value, &hint);
        for (auto [open, notices] : {std::pair{c.keyboard, &m_frame.keyboardNotices},
                                     std::pair{c.guitar, &m_frame.guitarNotices}}) {
            ASSERT_EQ(notices->size(), open ? 1u : 0u);
            if (open) {
                EXPECT_EQ(notices->front().sender, &m_views[0]);
                EXPECT_EQ(notices->front().hint, value);
                // Compares addresses, not contents: the tool must get the caller's own object,
                // which lives only until the end of this pass.
                EXPECT_EQ(notices->front().hintObject, &hint);
            }
        }
    }
}

TEST_F(UpdateViewsTest, ANameChangeRefreshesTheTrackRowUnlessTheTrackListSentIt)
{
    RecordingView trackList;
    // This view is never added to the document, so when it is the sender all three registered
    // views are still told.
    m_frame.trackListControl = &trackList;
    struct Case {
        CView* sender;
        bool refreshed;
    };
    for (Case c : {Case{nullptr, true}, Case{&m_views[2], true}, Case{&trackList, false}}) {
        m_frame.updatedTrackRows.clear();
        m_frame.calls.clear();
        for (RecordingView& view : m_views)
            view.updates.clear();
        m_doc->UpdateViews(c.sender, MakeHint(KIVHINT_TRACK_NAME, 7), nullptr);
        EXPECT_EQ(m_frame.updatedTrackRows, c.refreshed ? std::vector<int>{7} : std::vector<int>{});
        EXPECT_EQ(m_frame.CountOf("RefreshMixerStrips"), c.refreshed ? 1 : 0);
        // With m_views[2] as sender the counts are 1, 1, 0; with a null sender or the track list
        // they are 1, 1, 1.
        for (RecordingView& view : m_views)
            EXPECT_EQ(view.updates.size(), &view == c.sender ? 0u : 1u);
    }
    // Other codes leave the track list alone.
    m_frame.updatedTrackRows.clear();
    // The sender is null and the track is again 7, as in the first case above, so only the code
    // can account for the row not being refreshed.
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, 7), nullptr);
    EXPECT_TRUE(m_frame.updatedTrackRows.empty());
}

}  // namespace
