// The symbol array: ownership (an owning array frees what it removes, a collecting one never
// does), finding symbols of an event, drawing by range, and the symbol base's small rules.
#include "CScoreItemArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "CAccentItem.h"
#include "CRestItem.h"
#include "CSingleNoteItem.h"
#include "RecordingScoreCanvas.h"
#include "ScoreTestSong.h"

namespace {

class ScoreItemArrayTest : public ScoreFixture {};

// A rest that counts its destructions and draws.
class CountedRest : public CRestItem {
public:
    explicit CountedRest(int tick, int length = 480) : CRestItem(nullptr)
    {
        SetTick(tick);
        SetLength(length);
    }
    ~CountedRest() override { ++s_destroyed; }
    void Draw(CScoreCanvas&) override { s_drawn.push_back(GetTick()); }
    static inline int s_destroyed = 0;
    static inline std::vector<int> s_drawn;
};

class CountedAccent : public CAccentItem {
public:
    CountedAccent() : CAccentItem(nullptr) {}
    void Draw(CScoreCanvas&) override { CountedRest::s_drawn.push_back(-1); }
};

CMidiEvent* NewNote(int tick, int length = 480)
{
    return new CMidiEvent(0, 0, tick, MEK_NOTE, 60, 100, 0, length);
}

TEST_F(ScoreItemArrayTest, AnOwningArrayFreesWhatItRemovesACollectionNever)
{
    CountedRest::s_destroyed = 0;
    auto* a = new CountedRest(0);
    auto* b = new CountedRest(480);
    {
        CScoreItemArray owner;
        owner.Insert(a);
        owner.Insert(b);
        {
            CScoreItemArray collection(false);
            collection.Insert(a);
            collection.Insert(b);
            EXPECT_TRUE(collection.Remove(a));
            EXPECT_FALSE(collection.Remove(a));
        }
        EXPECT_EQ(CountedRest::s_destroyed, 0);
        EXPECT_TRUE(owner.Take(a));
        EXPECT_EQ(CountedRest::s_destroyed, 0);
        delete a;
        EXPECT_TRUE(owner.Remove(b));
        EXPECT_EQ(CountedRest::s_destroyed, 2);
        owner.Insert(new CountedRest(960));
    }
    EXPECT_EQ(CountedRest::s_destroyed, 3);
}

// A staff rebuilt whole reads every symbol's span as the symbols go: each is shown whole, before
// any of them is deleted, tied pieces included; a collecting array shows them and frees none.
TEST_F(ScoreItemArrayTest, RemovingEverythingShowsEachSymbolBeforeAnyIsFreed)
{
    CMidiEvent* event = NewNote(960, 960);
    event->AddRef();
    for (const bool owning : {true, false}) {
        CountedRest::s_destroyed = 0;
        std::vector<std::unique_ptr<CAbstractScoreItem>> kept;
        CScoreItemArray array(owning);
        const auto add = [&](CAbstractScoreItem* item) {
            array.Insert(item);
            if (!owning)
                kept.emplace_back(item);
        };
        add(new CountedRest(0));
        auto* first = new CSingleNoteItem(nullptr);
        auto* second = new CSingleNoteItem(nullptr);
        for (auto [piece, tick] : {std::pair{first, 960}, std::pair{second, 1440}}) {
            piece->SetEvent(event);
            piece->SetTick(tick);
            piece->SetLength(480);
        }
        first->LinkNext(second);
        // Filed out of tick order: the later piece first, then the earlier one.
        add(second);
        add(first);
        add(new CountedRest(1920));
        std::vector<std::pair<int, int>> spans;
        array.RemoveAll([&](CAbstractScoreItem* item) {
            EXPECT_EQ(CountedRest::s_destroyed, 0) << "a symbol was freed before the last was shown";
            spans.push_back(item->GetTickSpan());
        });
        const std::vector<std::pair<int, int>> expected{{0, 479}, {960, 1439}, {1440, 1919}, {1920, 2399}};
        EXPECT_EQ(spans, expected) << (owning ? "owning" : "collecting");
        EXPECT_TRUE(array.empty());
        EXPECT_EQ(CountedRest::s_destroyed, owning ? 2 : 0);
    }
    event->Release();
}

// Everything handed over to another array (to be deleted elsewhere): each symbol is shown, then
// lies in the other array in the same order, none freed; where the other array cannot take them
// (it holds symbols, or does not own its symbols as this one does) they are freed here instead.
TEST_F(ScoreItemArrayTest, HandingEverythingOverShowsEachSymbolAndFreesNoneUnlessTheOtherCannotTakeThem)
{
    const struct {
        const char* name;
        bool otherOwning;
        bool otherHoldsOne;
        bool handedOver;
    } cases[] = {
        {"an empty owning array", true, false, true},
        {"an owning array that holds a symbol", true, true, false},
        {"a collecting array", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountedRest::s_destroyed = 0;
        CScoreItemArray other(c.otherOwning);
        if (c.otherHoldsOne)
            other.Insert(new CountedRest(5000));
        {
            CScoreItemArray array;
            for (int tick : {960, 0, 480, 0})
                array.Insert(new CountedRest(tick));
            std::vector<int> shown;
            array.RemoveAllInto(other, [&](CAbstractScoreItem* item) { shown.push_back(item->GetTick()); });
            EXPECT_EQ(shown, (std::vector<int>{0, 0, 480, 960}));
            EXPECT_TRUE(array.empty());
            EXPECT_TRUE(array.IsChanged());
            EXPECT_EQ(CountedRest::s_destroyed, c.handedOver ? 0 : 4);
        }
        std::vector<int> ticks;
        for (const auto& [tick, item] : other)
            ticks.push_back(tick);
        const std::vector<int> expected = c.handedOver ? std::vector<int>{0, 0, 480, 960}
                                          : c.otherHoldsOne ? std::vector<int>{5000}
                                                            : std::vector<int>{};
        EXPECT_EQ(ticks, expected);
        other.RemoveAll();
    }
}

TEST_F(ScoreItemArrayTest, SymbolsMovedAfterInsertionAreFoundOnlyByTheSearchAnywhere)
{
    CScoreItemArray array;
    auto* first = new CountedRest(0);
    auto* moved = new CountedRest(960);
    array.Insert(first);
    array.Insert(moved);
    array.Insert(new CountedRest(960));
    moved->SetTick(1440);
    EXPECT_EQ(array.FindPosition(moved), array.end());
    EXPECT_FALSE(array.Remove(moved));
    EXPECT_TRUE(array.RemoveAnywhere(moved));
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array.FindPosition(first), array.begin());
    EXPECT_EQ(array.FindPosition(nullptr), array.end());
}

TEST_F(ScoreItemArrayTest, NewSymbolsGoAfterThoseAtTheirTick)
{
    CScoreItemArray array(false);
    CountedRest a(480), b(480), c(0);
    array.Insert(&a);
    array.Insert(&b);
    array.Insert(&c);
    std::vector<const CAbstractScoreItem*> order;
    for (const auto& entry : array)
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<const CAbstractScoreItem*>{&c, &a, &b}));
}

TEST_F(ScoreItemArrayTest, PiecesOfAnEventInTheNextMeasureAreCollectedNotFound)
{
    CMidiEvent* event = NewNote(1440, 960);
    event->AddRef();
    CScoreItemArray array;
    auto* first = new CSingleNoteItem(nullptr);
    first->SetEvent(event);
    first->SetLength(480);
    auto* second = new CSingleNoteItem(nullptr);
    second->SetEvent(event);
    second->SetTick(1920);
    second->SetLength(480);
    first->LinkNext(second);
    array.Insert(second);
    EXPECT_EQ(array.FindItemOfEvent(event), nullptr);
    array.Insert(first);
    EXPECT_EQ(array.FindItemOfEvent(event), first);
    EXPECT_EQ(array.FindItemOfEvent(nullptr), nullptr);

    CScoreItemArray found(false);
    EXPECT_TRUE(array.CollectItemsOfEvent(event, found));
    EXPECT_EQ(found.size(), 2u);
    EXPECT_FALSE(array.CollectItemsOfEvent(event, found));
    EXPECT_EQ(array.FindByEvent(event, 1920, 480)->second, second);
    EXPECT_EQ(array.FindByEvent(event, 1920, 479), array.end());
    EXPECT_EQ(array.FindByKind(SIK_SINGLE_NOTE, 1920, 480, 60), second);
    EXPECT_EQ(array.FindByKind(SIK_SINGLE_NOTE, 1920, 480, 62), nullptr);
    EXPECT_EQ(array.FindByKind(SIK_REST, 1920, 480, 60), nullptr);
    array.RemoveAll();
    event->Release();
}

// A search that starts from an entry near the tick (before or after it, on equal ticks, or too far
// to walk) must answer what a search of the whole tree answers, including where to file a piece.
TEST_F(ScoreItemArrayTest, ASearchFromANearbyEntryFindsWhatATreeSearchFinds)
{
    CMidiEvent* event = NewNote(480, 480);
    event->AddRef();
    CScoreItemArray array;
    for (int tick : {0, 120, 120, 120, 240, 480, 480, 960})
        array.Insert(new CountedRest(tick));
    for (int length : {240, 480}) {
        auto* note = new CSingleNoteItem(nullptr);
        note->SetEvent(event);
        note->SetLength(length);
        array.Insert(note);
    }
    // A long run of entries between, further apart than a walk goes.
    for (int i = 0; i < 40; ++i)
        array.Insert(new CountedRest(1000 + i));
    array.Insert(new CountedRest(2000));
    std::vector<CScoreItemArray::const_iterator> nears;
    for (auto it = array.begin(); it != array.end(); ++it)
        nears.push_back(it);
    nears.push_back(array.end());
    const std::pair<int, int> queries[] = {{0, 480}, {120, 480}, {300, 480}, {480, 480}, {480, 240},
                                           {480, 120}, {960, 480}, {1020, 480}, {1999, 480}, {2000, 480},
                                           {3000, 480}, {-5, 480}};
    for (const auto& [tick, length] : queries) {
        CScoreItemArray::const_iterator treeAfter;
        const auto tree = array.FindByEvent(event, tick, length, treeAfter);
        for (size_t n = 0; n < nears.size(); ++n) {
            CScoreItemArray::const_iterator after;
            EXPECT_EQ(array.FindByEvent(event, tick, length, after, nears[n]), tree) << tick << " from entry " << n;
            if (tree == array.end()) {
                EXPECT_EQ(after, treeAfter) << tick << " from entry " << n;
            }
        }
    }
    array.RemoveAll();
    event->Release();
}

TEST_F(ScoreItemArrayTest, DrawCoversTheRangeAndHairpinsThatReachIntoIt)
{
    CountedRest::s_drawn.clear();
    CScoreItemArray array;
    kiv::test::RecordingScoreCanvas canvas;
    for (int tick : {0, 959, 960, 1919, 1920})
        array.Insert(new CountedRest(tick));
    array.Draw(canvas, {960, 1919});
    EXPECT_EQ(CountedRest::s_drawn, (std::vector<int>{960, 1919}));

    // Hairpins draw by their mark's span: one from 0 to 2879 reaches over [960, 1919] although
    // it stands at 0; one over [2880, 3359] does not.
    for (int start : {0, 2880}) {
        auto* mark = new CMidiEvent(0, 0, start, MEK_CONTROL_CHANGE, 11, 100, 0, 0);
        mark->ModifyAttributes().Add(CAttribute(3, start, start == 0 ? 2880 : 480, CString()));
        auto* hairpin = new CountedAccent;
        hairpin->SetEvent(mark);
        array.Insert(hairpin);
    }
    EXPECT_EQ(array.GetSpanSet().size(), 2u);
    CountedRest::s_drawn.clear();
    array.Draw(canvas, {960, 1919});
    EXPECT_EQ(CountedRest::s_drawn, (std::vector<int>{960, 1919, -1}));
    CAbstractScoreItem* hairpin = *array.GetSpanSet().begin();
    EXPECT_TRUE(array.Remove(hairpin));
    EXPECT_EQ(array.GetSpanSet().size(), 1u);
}

TEST_F(ScoreItemArrayTest, ColourAndSpanRulesOfTheSymbolBase)
{
    CMidiEvent* event = NewNote(960);
    event->AddRef();
    CRestItem bare(nullptr);
    bare.SetFlag17(true);
    EXPECT_EQ(bare.GetColor(), RGB(128, 128, 128));  // no event: grey, highlighted or not

    CSingleNoteItem note(nullptr);
    note.SetEvent(event);
    EXPECT_EQ(note.GetTickSpan(), (std::pair<int, int>{960, 1439}));
    note.SetLength(0);
    EXPECT_EQ(note.GetTickSpan(), (std::pair<int, int>{960, 959}));
    EXPECT_EQ(note.GetColor(), 0u);
    event->SetSelected(true);
    EXPECT_EQ(note.GetColor(), RGB(255, 0, 0));
    note.SetFlag17(true);
    EXPECT_EQ(note.GetColor(), RGB(0, 0, 255));
    event->SetState(1);
    EXPECT_EQ(note.GetColor(), RGB(0, 255, 255));  // edit state before selection and highlight
    event->SetState(2);
    EXPECT_EQ(note.GetColor(), RGB(128, 128, 128));
    note.BindEvent(nullptr);
    EXPECT_EQ(event->GetRefCount(), 1);
    event->Release();
}

TEST_F(ScoreItemArrayTest, RestsTakePartInTheInputOnlyWithTheirCollisionFlag)
{
    CRestItem rest(nullptr);
    EXPECT_FALSE(rest.CallIsNoteKind());
    EXPECT_FALSE(rest.IsVisible());
    EXPECT_FALSE(rest.CanSelect());
    auto* stored = new CMidiEvent(0, 0, 480, MEK_REST, 0, 0, 0, 470);
    rest.SetEvent(stored);
    EXPECT_TRUE(rest.GetCollision());
    EXPECT_TRUE(rest.CallIsNoteKind());
    EXPECT_EQ(rest.GetLength(), 470);  // the exact length: the glyph is the layout's business
    EXPECT_EQ(rest.GetTick(), 480);
    rest.SetEvent(nullptr);
    EXPECT_EQ(rest.GetEvent(), stored);  // a null event keeps the one bound
}

TEST_F(ScoreItemArrayTest, TripletRestsOnTheGridOnly)
{
    const struct {
        int tick;
        int length;
        bool triplet;
    } cases[] = {{0, 320, true}, {160, 160, true}, {0, 360, false}, {120, 160, false}};
    for (const auto& c : cases) {
        CRestItem rest(nullptr);
        rest.SetTick(c.tick);
        rest.SetLength(c.length);
        EXPECT_EQ(rest.IsTripletRest(), c.triplet) << c.tick << " " << c.length;
    }
}

// Pieces of one note chained in any order end up in tick order, and only the later pieces of
// an event count as its continuation.
TEST_F(ScoreItemArrayTest, TiePiecesOfOneNoteStayInTickOrder)
{
    CMidiEvent* event = NewNote(0, 1920);
    CMidiEvent* other = NewNote(1920, 480);
    event->AddRef();
    other->AddRef();
    const auto piece = [](CMidiEvent* e, int tick) {
        auto item = std::make_unique<CSingleNoteItem>(nullptr);
        item->SetEvent(e);
        item->SetTick(tick);
        item->SetLength(480);
        return item;
    };
    auto a = piece(event, 0), b = piece(event, 480), c = piece(event, 960), d = piece(other, 1920);
    a->LinkNext(c.get());
    a->LinkNext(b.get());  // earlier than the pseudo tie that follows: goes in front of it
    c->LinkNext(d.get());
    b->LinkNext(d.get());  // later than b's pseudo tie c: appended after it, where it already is
    EXPECT_EQ(a->GetNext(), b.get());
    EXPECT_EQ(b->GetNext(), c.get());
    EXPECT_EQ(c->GetNext(), d.get());
    EXPECT_EQ(d->GetPrevious(), c.get());
    EXPECT_TRUE(a->IsUntied());
    EXPECT_FALSE(b->IsUntied());
    EXPECT_TRUE(b->IsPseudoTie());
    EXPECT_FALSE(d->IsPseudoTie());
    EXPECT_TRUE(d->IsUntied());
    // A middle piece that goes joins its neighbours.
    b.reset();
    EXPECT_EQ(a->GetNext(), c.get());
    EXPECT_EQ(c->GetPrevious(), a.get());
    a.reset();
    c.reset();
    d.reset();
    event->Release();
    other->Release();
}

TEST_F(ScoreItemArrayTest, KindNames)
{
    EXPECT_STREQ(GetScoreItemKindName(SIK_SINGLE_NOTE), "Single  ");
    EXPECT_STREQ(GetScoreItemKindName(SIK_DYNAMICS), "Dynamics");
    EXPECT_STREQ(GetScoreItemKindName(11), "********");
    EXPECT_STREQ(GetScoreItemKindName(-1), "********");
}

}  // namespace
