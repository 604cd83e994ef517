// The event edit scope around an editor's change of one note: one undo step, the hint to the
// views only, and a change that runs into other notes of its key handed to a request that
// makes them blink and go.
#include <optional>

#include "CEventEditScope.h"
#include "PrimitiveFixture.h"

namespace {

// Checks what a CEventEditScope records and sends when an edit of one note ends. Each edit of a
// table runs in a scope that is built and destroyed within one Recorded call. The hints that
// reached the view and the two open tools are then compared, split at the first hint of the undo
// that follows the edit. A second test gives the scope an event that lies in no track.
class EventEditScopeTest : public PrimitiveFixture {
protected:
    void SetUp() override
    {
        PrimitiveFixture::SetUp();
        m_frame.keyboardToolOpen = true;
        m_frame.guitarToolOpen = true;
    }
};

TEST_F(EventEditScopeTest, AChangeIsOneUndoStepAndOverlapsBlinkAndGo)
{
    struct Case {
        const char* name;
        // Changes the note at 0 inside the scope.
        std::function<void(CEventEditScope&, CMidiEvent*)> edit;
        int steps;
        Events notes;  // of track 0 afterwards
        std::vector<int> codes;
        std::optional<STickRange> range;  // of the edit's hint
    };
    // Ranges include their last tick and join the note's old and new places: 0..479 and 480..959
    // give 0..959, which whole measures widen to 0..1919. The lengthened note covers 0..1199 and
    // so reaches the note at 960, which goes unless overlaps are allowed.
    const Case cases[] = {
        {"a move without overlap",
         [this](CEventEditScope&, CMidiEvent* note) {
             Song().RefileEvent(note, &Track(0), 480);
         },
         1, {{480, 60, 480}, {960, 60, 480}}, {11}, STickRange{0, 959}},
        {"a move repainting whole bars",
         [this](CEventEditScope& scope, CMidiEvent* note) {
             scope.SetWholeMeasures(true);
             Song().RefileEvent(note, &Track(0), 480);
         },
         1, {{480, 60, 480}, {960, 60, 480}}, {11}, STickRange{0, 1919}},
        {"lengthened over the next note of its key",
         [](CEventEditScope&, CMidiEvent* note) { note->SetLength(1200); },
         1, {{0, 60, 1200}}, {16, 16, 16, 16, 32, 11}, std::nullopt},
        {"overlaps allowed (the TAB staff)",
         [](CEventEditScope& scope, CMidiEvent* note) {
             scope.SetCheckOverlap(false);
             note->SetLength(1200);
         },
         1, {{0, 60, 1200}, {960, 60, 480}}, {11}, STickRange{0, 1199}},
        {"cancelled",
         [](CEventEditScope& scope, CMidiEvent*) { scope.Cancel(); },
         0, {{0, 60, 480}, {960, 60, 480}}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        CMidiEvent* note = AddNote(0, 0);
        AddNote(0, 960);
        m_view.updates.clear();
        m_frame.keyboardNotices.clear();
        m_frame.guitarNotices.clear();
        Recorded(c.steps, [&] {
            // The scope is destroyed as the lambda returns, so its step and hints are complete
            // before Recorded goes on.
            CEventEditScope scope(&m_view, note);
            c.edit(scope, note);
            return TRUE;
        });
        EXPECT_EQ(NotesOf(0), c.notes);
        std::vector<int> codes;
        for (const auto& update : m_view.updates) {
            // Hints from here on belong to the undo, not to the edit.
            if (update.code == KIVHINT_BEFORE_UNDO)
                break;
            codes.push_back(update.code);
        }
        EXPECT_EQ(codes, c.codes);
        if (c.range) {
            const auto hints = EditHints();
            ASSERT_EQ(hints.size(), 1u);
            EXPECT_EQ(hints[0].track, 0);
            EXPECT_EQ(hints[0].tracks, (std::vector<int>{0}));
            EXPECT_EQ(hints[0].range, *c.range);
            // Undo's hints reach the tools; the edit's did not.
            for (const auto* notices : {&m_frame.keyboardNotices, &m_frame.guitarNotices}) {
                // front() needs an entry. The edit ran first, so an undo hint in front means that
                // the edit sent the tools nothing.
                ASSERT_FALSE(notices->empty());
                EXPECT_EQ(CHintParam(notices->front().hint).code, KIVHINT_BEFORE_UNDO) << "the views only";
            }
        }
    }
}

TEST_F(EventEditScopeTest, AnEventWithoutATrackRecordsNothing)
{
    CEventList held;
    auto* loose = new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480);
    held.Add(loose);
    const int steps = UndoSteps();
    {
        CEventEditScope scope(&m_view, loose);
        EXPECT_TRUE(scope.IsCancelled());
        // The note can still change inside the cancelled scope; leaving the block must add no
        // step, hint or snapshot file.
        loose->SetLength(960);
    }
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_TRUE(m_view.updates.empty());
    EXPECT_EQ(SnapshotFileCount(), 0);
}

}  // namespace
