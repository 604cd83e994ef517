// What every edit strategy shares: the document's choice of a strategy by the class of a list's
// first event, the collision buffer filled by several searches and emptied by the primitive, copy
// and cut through the clipboard, and the edit tool the strategies read.
#include <typeinfo>

#include "CBeatEvent.h"
#include "CBeatEventEdit.h"
#include "CKeySigEvent.h"
#include "CMidiEventEdit.h"
#include "CRect.h"
#include "CRepeatEvent.h"
#include "CRepeatEventEdit.h"
#include "CRepeatTrack.h"
#include "CTempoEvent.h"
#include "CTempoEventEdit.h"
#include "CVolumeEvent.h"
#include "CVolumeEventEdit.h"
#include "RecordingView.h"
#include "StrategyFixture.h"

namespace {

// Checks the behaviour that edit strategies have in common. A strategy is fetched from the
// document through a list, collects the collisions of its searches in a buffer of its own, and
// keeps them until told to clear them. Cuts run against a clipboard document that can refuse the
// copy. The last test changes the document's edit tool and follows the effect on the range marks,
// the selection and the views.
class CEventEditTest : public StrategyFixture {};

TEST_F(CEventEditTest, TheStrategyIsThatOfTheFirstEventsClass)
{
    struct Case {
        const char* what;
        CMusicEvent* (*make)();
        const std::type_info* strategy;  // null: none
    };
    const Case cases[] = {
        {"a note", [] { return static_cast<CMusicEvent*>(new CMidiEvent); }, &typeid(CMidiEventEdit)},
        {"a tempo", [] { return static_cast<CMusicEvent*>(new CTempoEvent(400000, 0)); },
         &typeid(CTempoEventEdit)},
        {"a time signature", [] { return static_cast<CMusicEvent*>(new CBeatEvent(3, 4, 0)); },
         &typeid(CBeatEventEdit)},
        {"a key signature", [] { return static_cast<CMusicEvent*>(new CKeySigEvent); }, nullptr},
        {"a master volume", [] { return static_cast<CMusicEvent*>(new CVolumeEvent); },
         &typeid(CVolumeEventEdit)},
        {"a repeat mark", [] { return static_cast<CMusicEvent*>(new CRepeatEvent(1)); },
         &typeid(CRepeatEventEdit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEventList list;
        list.Add(c.make());
        // A later event of another class does not count.
        CMusicEvent* later = new CTempoEvent(500000, 960);
        // At 960 it sorts behind the event made for the case, so the list's first entry stays the
        // one under test.
        list.Add(later);
        CEventEdit* strategy = m_doc->FindEventEdit(list);
        if (!c.strategy) {
            EXPECT_EQ(strategy, nullptr);
            continue;
        }
        // Dereferencing a null pointer inside typeid throws std::bad_typeid, so the test has to
        // stop here first.
        ASSERT_NE(strategy, nullptr);
        EXPECT_EQ(typeid(*strategy), *c.strategy);
    }
    EXPECT_EQ(m_doc->FindEventEdit(CEventList()), nullptr);
}

TEST_F(CEventEditTest, CollisionsOfSeveralSearchesAddUpUntilTheBufferIsCleared)
{
    AddNote(0, 480, 60);
    AddNote(0, 3 * kBar, 64);
    // This note at 1920 must stay out of the results: the only search with a note for track 1
    // places it at 5700.
    AddNote(1, kBar, 60);
    CEventList first, second;
    first.Add(NewNote(Track(0), 0, 60, 240));
    second.Add(NewNote(Track(0), 0, 64, 240));
    second.Add(NewNote(Track(1), 0, 60, 240));
    CEventEdit& strategy = StrategyOf(first);

    EXPECT_TRUE(strategy.FindCollisions(first, 480));
    // Each group of a list is placed with its own first event at the tick.
    EXPECT_TRUE(strategy.FindCollisions(second, 3 * kBar - 60));
    // A search that finds nothing returns false and leaves the earlier finds in the buffer.
    EXPECT_FALSE(strategy.FindCollisions(first, 5 * kBar));

    CEventList taken(true);
    STickRange range{-1, -1};
    strategy.GetBuffer(taken, &range);
    Events found;
    for (const auto& entry : taken)
        found.push_back({entry.first, static_cast<CMidiEvent*>(entry.second)->GetA(), 0});
    EXPECT_EQ(found, (Events{{480, 60, 0}, {3 * kBar, 64, 0}}));
    // At 1920 ticks a bar the second search places its notes at 5760 - 60 = 5700, where 240 ticks
    // end at 5939, that is 3 * kBar + 179. The range stops there, though the note found at 5760
    // runs on to 6239.
    EXPECT_EQ(range, (STickRange{480, 3 * kBar + 179}));
    // A counting list takes a reference of its own.
    CEventList counted;
    strategy.GetBuffer(counted, nullptr);
    // The song, the strategy's buffer and this list each hold one reference; the list built with
    // true adds none. Clearing the buffer brings the count down to 2.
    EXPECT_EQ(counted.begin()->second->GetRefCount(), 3);

    strategy.ClearBuffer();
    CEventList none;
    range = {-1, -1};
    strategy.GetBuffer(none, &range);
    EXPECT_TRUE(none.empty());
    // An empty buffer still writes the range, as 0..0.
    EXPECT_EQ(range, (STickRange{0, 0}));
    EXPECT_EQ(counted.begin()->second->GetRefCount(), 2);
}

TEST_F(CEventEditTest, TheTargetKeyIsNoneUntilSet)
{
    CEventList list;
    list.Add(new CMidiEvent);
    CEventEdit& strategy = StrategyOf(list);
    EXPECT_FALSE(strategy.HasTargetKey());
    EXPECT_EQ(strategy.GetTargetKey(), -1);
    strategy.SetTargetKey(72);
    EXPECT_TRUE(strategy.HasTargetKey());
    EXPECT_EQ(strategy.GetTargetKey(), 72);
    // -1 stands for no key, so setting it takes the target away again.
    strategy.SetTargetKey(-1);
    EXPECT_FALSE(strategy.HasTargetKey());
}

class CEventEditClipboardTest : public StrategyFixture {
protected:
    void SetUp() override
    {
        StrategyFixture::SetUp();
        m_clipboard = &UseClipboardDoc();
    }
    ClipboardDoc* m_clipboard = nullptr;
};

TEST_F(CEventEditClipboardTest, CutDeletesOnlyWhatTheClipboardTook)
{
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "taken" : "refused");
        NewSong();
        m_clipboard->accept = accept;
        AddNote(0, 0, 60);
        CMidiEvent* cut = AddNote(0, 480, 62);
        const int serial = cut->GetSerial();
        CEventList list;
        list.Add(cut);
        CEventEdit& strategy = StrategyOf(list);
        const BOOL result = Edit(&Track(0), [&] { return strategy.Cut(list, &Track(0), nullptr); });
        // Cut passes on the clipboard's refusal, and the note at 480 then stays in the track.
        EXPECT_EQ(result, accept);
        const Events expected = accept ? Events{{0, 60, 480}} : Events{{0, 60, 480}, {480, 62, 480}};
        EXPECT_EQ(NotesOf(0), expected);
        EXPECT_EQ(m_clipboard->copied, accept ? std::vector<int>{serial} : std::vector<int>{});
    }
}

TEST_F(CEventEditClipboardTest, ConductorCutsGoThroughTheirOwnDelete)
{
    Song().GetRepeatTrack()->AddEvent([] {
        auto* mark = new CRepeatEvent(RMT_REPEAT_START);
        mark->SetTick(kBar);
        return mark;
    }());
    Song().UpdateEnd(false);
    CEventList list;
    list.Add(Song().GetRepeatTrack()->GetMarks().begin()->second);
    CEventEdit& strategy = StrategyOf(list);
    // The mark lies in the repeat track, so Cut gets a null track and still has to take the mark
    // out of there.
    EXPECT_TRUE(Edit(nullptr, [&] { return strategy.Cut(list, nullptr, nullptr); }));
    EXPECT_TRUE(Song().GetRepeatTrack()->GetMarks().empty());
    EXPECT_EQ(m_clipboard->copied.size(), 1u);
}

TEST_F(CEventEditTest, ANewEditToolResetsTheMarksDeselectsAndTellsTheViews)
{
    RecordingView view;
    m_doc->AddView(&view);
    CMidiEvent* note = AddNote(0, 0);
    note->SetSelected(true);
    Song().SetPosition(CSong::POS_CURRENT, 960);
    Song().SetPosition(CSong::POS_RANGE_START, 0);
    Song().SetPosition(CSong::POS_RANGE_END, kBar);

    SetTool(EDIT_TOOL_BAR_UNIT);
    EXPECT_EQ(m_doc->GetEditTool(), EDIT_TOOL_BAR_UNIT);
    // Both marks fall onto the current position, 960, and the old range of 0 to kBar is gone.
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), 960);
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_END), 960);
    EXPECT_FALSE(note->IsSelected());
    ASSERT_EQ(view.updates.size(), 1u);
    EXPECT_EQ(view.updates[0].code, KIVHINT_EDIT_TOOL);
    EXPECT_EQ(view.updates[0].track, EDIT_TOOL_BAR_UNIT);

    // Choosing the tool already set sends no second hint.
    SetTool(EDIT_TOOL_BAR_UNIT);
    EXPECT_EQ(view.updates.size(), 1u);
    // Any other command is the arrow.
    m_doc->SetEditTool(1);
    EXPECT_EQ(m_doc->GetEditTool(), EDIT_TOOL_ARROW);
    m_doc->SetEditTool(kEditModeFirstCommand + 5);
    EXPECT_EQ(m_doc->GetEditTool(), EDIT_TOOL_ARROW);
    // One hint came from the bar unit and one from the change to the arrow; the last command finds
    // the arrow already set and adds none.
    EXPECT_EQ(view.updates.size(), 2u);
}

}  // namespace
