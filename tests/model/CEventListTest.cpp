#include "CEventList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ArchiveHelpers.h"
#include "CArchive.h"
#include "CFile.h"
#include "CBeatEvent.h"
#include "CEventChangeLog.h"
#include "CKeySigEvent.h"
#include "CMidiEvent.h"
#include "CRepeatEvent.h"
#include "CTempoEvent.h"
#include "CVolumeEvent.h"
#include "SmallObjectPool.h"
#include "TestEvents.h"

namespace {

CMidiEvent* ListNote(int tick, int key = 60, int length = 1)
{
    return new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, length);
}

std::vector<int> Serials(const CEventList& list)
{
    std::vector<int> out;
    for (const auto& entry : list)
        out.push_back(entry.second->GetSerial());
    return out;
}

std::vector<int> Ticks(const CEventList& list)
{
    std::vector<int> out;
    for (const auto& entry : list) {
        EXPECT_EQ(entry.first, entry.second->GetTick());
        out.push_back(entry.first);
    }
    return out;
}

TEST(CEventListTest, EqualTicksKeepInsertionOrderThroughInsertMoveAndReload)
{
    CEventList list;
    list.Add(ListNote(480));
    CMidiEvent* first = ListNote(960);
    CMidiEvent* second = ListNote(960, 62);
    CMidiEvent* third = ListNote(960, 64);
    list.Add(first);
    list.Add(ListNote(1920));
    list.Add(second);
    list.Insert(third, 960);
    list.Add(ListNote(0));  // before everything, not in the hinted place
    const std::vector<int> order = Serials(list);
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[2], first->GetSerial());
    EXPECT_EQ(order[3], second->GetSerial());
    EXPECT_EQ(order[4], third->GetSerial());

    list.MoveStartTo(100);
    EXPECT_EQ(Serials(list), order);
    EXPECT_EQ(Ticks(list), (std::vector<int>{100, 580, 1060, 1060, 1060, 2020}));

    CEventList back;
    LoadBytes(back, StoreBytes(list));
    EXPECT_EQ(Serials(back), order);
    EXPECT_EQ(Ticks(back), Ticks(list));
}

TEST(CEventListTest, MoveStartToKeepsReferences)
{
    CEventList list;
    CMidiEvent* a = ListNote(960);
    list.Add(a);
    list.Add(ListNote(1000));
    a->AddRef();
    list.MoveStartTo(0);
    EXPECT_EQ(a->GetRefCount(), 2);
    list.MoveStartTo(0);  // already there
    EXPECT_EQ(Ticks(list), (std::vector<int>{0, 40}));
    a->Release();
}

TEST(CEventListTest, SharedEventLivesUntilItsLastListLetsGo)
{
    CountedEvent::s_nDestroyed = 0;
    auto* shared = new CountedEvent(480);
    auto* own = new CountedEvent(960);
    auto one = std::make_unique<CEventList>();
    CEventList two;
    one->Add(shared);
    one->Add(own);
    two.Add(shared);
    EXPECT_EQ(shared->GetRefCount(), 2);

    one->EraseAt(one->Begin());
    EXPECT_EQ(CountedEvent::s_nDestroyed, 0);
    EXPECT_EQ(shared->GetRefCount(), 1);
    one.reset();  // the list's destructor releases what it still holds
    EXPECT_EQ(CountedEvent::s_nDestroyed, 1);
    two.RemoveAll();
    EXPECT_EQ(CountedEvent::s_nDestroyed, 2);
}

// A cache keyed by a list and its change count (the score's tone labels, a lane's lines) must
// not take a list made where a gone one stood, with as many changes, for the gone one.
TEST(CEventListTest, NoTwoListsEverAnswerTheSameChangeCount)
{
    std::vector<std::uint64_t> counts;
    for (int made = 0; made < 3; ++made) {
        auto list = std::make_unique<CEventList>();
        list->Add(new CountedEvent(480));
        counts.push_back(list->GetChangeCount());
    }
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(std::adjacent_find(counts.begin(), counts.end()), counts.end());
}

TEST(CEventListTest, ReferenceOnlyListTouchesNoCounts)
{
    CountedEvent::s_nDestroyed = 0;
    CountedEvent event(10);
    {
        CEventList refs(true);
        refs.Add(&event);
        EXPECT_EQ(event.GetRefCount(), 0);
        refs.RemoveAll();
        refs.Add(&event);
    }
    EXPECT_EQ(CountedEvent::s_nDestroyed, 0);
}

TEST(CEventListTest, TickRangeEndsWithTheEventThatStartsLast)
{
    CEventList list;
    EXPECT_EQ(list.GetTickRange(), std::make_pair(0, 0));
    list.Add(ListNote(0, 60, 4000));
    list.Add(ListNote(100, 60, 10));
    EXPECT_EQ(list.GetTickRange(), std::make_pair(0, 109));
    list.Add(ListNote(200, 60, 0));
    EXPECT_EQ(list.GetTickRange(), std::make_pair(0, 200));
}

TEST(CEventListTest, EventsInRangeIncludeBothEnds)
{
    CEventList list;
    list.Add(ListNote(400, 60, 600));
    list.Add(ListNote(480));
    list.Add(ListNote(700));
    list.Add(ListNote(960));
    list.Add(ListNote(961));
    CEventList found;
    EXPECT_TRUE(list.GetEventsInRange(found, {480, 960}));
    EXPECT_EQ(Ticks(found), (std::vector<int>{480, 700, 960}));
    EXPECT_EQ(found.Begin()->second->GetRefCount(), 2);
    CEventList none;
    EXPECT_FALSE(list.GetEventsInRange(none, {1000, 2000}));
}

TEST(CEventListTest, CopyToAnEarlierPlaceErasesTheGapFromTheSource)
{
    CEventList source;
    source.Add(ListNote(960));
    source.Add(ListNote(1500));
    CMidiEvent* last = ListNote(1920);
    source.Add(last);
    CEventList destination;
    EXPECT_EQ(source.CopyTo(1920, 960, 0, 0, destination), 1);
    EXPECT_EQ(Ticks(source), (std::vector<int>{1920}));
    ASSERT_EQ(destination.GetCount(), 1);
    const CMusicEvent* copy = destination.Begin()->second;
    EXPECT_NE(copy, last);
    EXPECT_EQ(copy->GetTick(), 960);
    EXPECT_EQ(copy->GetSerial(), last->GetSerial());
}

TEST(CEventListTest, CopyToTransposesNotesOnly)
{
    CEventList source;
    source.Add(ListNote(0, 64));
    source.Add(new CMidiEvent(0, 0, 10, MEK_CONTROL_CHANGE, 7, 100, 0, 0));
    source.Add(ListNote(20, 128));  // outside 0..127: left out
    source.Add(ListNote(30, 1));    // carried below 0 and kept, as the clipboard's relative keys are
    source.Add(new CTempoEvent(500000, 40));
    CEventList destination;
    EXPECT_EQ(source.CopyTo(0, 480, 60, 62, destination), 3 + 1);
    std::vector<int> values;
    for (const auto& entry : destination) {
        if (entry.second->GetType() == EET_MIDI)
            values.push_back(static_cast<const CMidiEvent*>(entry.second)->GetA());
    }
    EXPECT_EQ(values, (std::vector<int>{66, 7, 3}));
    CEventList low;
    source.CopyTo(0, 0, 1, 0, low);
    EXPECT_EQ(static_cast<const CMidiEvent*>(std::prev(std::prev(low.End()))->second)->GetA(), 0);
    EXPECT_EQ(std::prev(destination.End())->second->GetType(), EET_TEMPO);
    EXPECT_EQ(std::prev(destination.End())->second->GetTick(), 520);
    EXPECT_EQ(CEventList().CopyTo(0, 0, 0, 0, destination), 0);
}

TEST(CEventListTest, TrackIdsAreDistinctSortedAndMaySkipSpecialTracks)
{
    CEventList list;
    for (int owner : {3, 1, 3, CMusicEvent::NO_OWNER}) {
        CMidiEvent* e = ListNote(0);
        e->SetOwnerId(owner);
        list.Add(e);
    }
    list.Add(new CTempoEvent(500000, 0));  // owner -1
    std::vector<int> ids{42};
    list.GetTrackIds(ids, true);
    EXPECT_EQ(ids, (std::vector<int>{1, 3}));
    list.GetTrackIds(ids, false);
    EXPECT_EQ(ids, (std::vector<int>{-1, 1, 3}));
}

TEST(CEventListTest, AllSixEventClassesRoundTrip)
{
    CEventList list;
    const BYTE text[] = {'h', 'i'};
    auto* meta = new CMidiEvent(1, 2, 100, MEK_META, 2, text);
    meta->SetA(1);
    meta->ModifyAttributes().Add(CAttribute(1, 0, 0, "注释"));
    list.Add(meta);
    list.Add(new CTempoEvent(600000, 1920));
    list.Add(new CBeatEvent(6, 8, 3840));
    list.Add(new CKeySigEvent(-2, true, 0));
    auto* volume = new CVolumeEvent;
    volume->SetTick(50);
    list.Add(volume);
    auto* mark = new CRepeatEvent(12);
    mark->SetTick(7679);
    list.Add(mark);
    auto bytes = StoreBytes(list);

    CEventList back;
    back.Add(ListNote(5));  // replaced by the load
    EXPECT_EQ(LoadBytes(back, bytes), 0u);
    ASSERT_EQ(back.GetCount(), 6);
    std::vector<int> types;
    for (const auto& entry : back) {
        types.push_back(entry.second->GetType());
        EXPECT_EQ(entry.second->GetRefCount(), 1);
    }
    EXPECT_EQ(types, (std::vector<int>{EET_KEYSIG, EET_VOLUME, EET_MIDI, EET_TEMPO, EET_BEAT,
                                        EET_REPEAT}));
    EXPECT_EQ(Serials(back), Serials(list));
    EXPECT_EQ(StoreBytes(back), bytes);
}

// Plain MIDI records are read in one piece while the buffer holds them whole, and the general way
// otherwise: a list of plain records mixed with records of data and attributes, long enough for
// the buffer's edge to fall at many places inside them, reads back field for field. A plain
// record whose stored data length is negative (no data) stays exactly its size.
TEST(CEventListTest, PlainAndFullRecordsReadBackTheSameWhereverTheBufferEnds)
{
    constexpr int kEvents = 3000;
    CEventList list;
    for (int i = 0; i < kEvents; ++i) {
        CMidiEvent* event = nullptr;
        if (i % 7 == 3) {
            const std::vector<BYTE> data(size_t(1 + i % 40), BYTE(i));
            event = new CMidiEvent(1, 2, i * 5, MEK_SYSEX, int(data.size()), data.data());
        } else {
            event = new CMidiEvent(0, i % 16, i * 5, MEK_NOTE, i % 128, 1 + i % 127, i % 300, 1 + i % 50);
            event->SetStartOffset(i % 5 - 2);
            event->SetThirdLink(i % 3 == 0 ? -1 : i);
            event->SetTied(i % 2 == 0);
            event->SetTieTo(i % 2 == 0 ? i + 1 : -1);
            if (i % 11 == 5)
                event->ModifyAttributes().Add(CAttribute(2, i, -i, "记号"));
        }
        event->SetSerial(5000 + i);
        list.Add(event);
    }
    std::vector<BYTE> bytes = StoreBytes(list);
    ASSERT_GT(bytes.size(), 4u * 64 * 1024);
    // The first note's data length, after the count and the record's tag.
    constexpr size_t kFirstLength = 4 + 4 + CMidiEvent::kFixedBytes - 4;
    std::vector<BYTE> negative = bytes;
    const std::int32_t minusThree = -3;
    std::memcpy(negative.data() + kFirstLength, &minusThree, 4);

    for (const std::vector<BYTE>* file : {&bytes, &negative}) {
        CEventList back;
        EXPECT_EQ(LoadBytes(back, *file), 0u);
        ASSERT_EQ(back.GetCount(), kEvents);
        EXPECT_EQ(Serials(back), Serials(list));
        EXPECT_EQ(StoreBytes(back), bytes);
    }
}

TEST(CEventListTest, SerialCounterAfterALoadExceedsEveryLoadedSerial)
{
    CEventList list;
    for (int serial : {500, 70000, 12}) {
        CMidiEvent* e = ListNote(serial);
        e->SetSerial(serial);
        list.Add(e);
    }
    auto bytes = StoreBytes(list);
    CMusicEvent::s_nNextSerial = 1;
    CEventList back;
    LoadBytes(back, bytes);
    EXPECT_GT(CMusicEvent::s_nNextSerial.load(), 70000);
    CMidiEvent fresh;
    EXPECT_GT(fresh.GetSerial(), 70000);
}

// A list long enough to be read in runs (its serials raised once, its blocks taken several at a
// time) and cut short by a damaged last record: the events before it are kept, the counter is
// above their serials, and the pool holds no block beyond the kept events.
TEST(CEventListTest, ALongListCutShortKeepsItsEventsAboveTheCounterAndNoSpareBlocks)
{
    constexpr int kEvents = 1000;
    std::vector<BYTE> bytes;
    {
        CEventList list;
        for (int i = 0; i < kEvents; ++i) {
            CMidiEvent* note = ListNote(i * 10);
            note->SetSerial(90000 + i);
            list.Add(note);
        }
        bytes = StoreBytes(list);
    }
    bytes.resize(bytes.size() - 3);
    const kiv::PoolStats before = kiv::GetPoolStats();
    size_t keptBytes = 0;
    {
        CMusicEvent::s_nNextSerial = 1;
        CEventList back;
        try {
            LoadBytes(back, bytes);
            ADD_FAILURE() << "a truncated list loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        ASSERT_EQ(back.GetCount(), kEvents - 1);
        EXPECT_EQ(Serials(back).back(), 90000 + kEvents - 2);
        EXPECT_GE(CMusicEvent::s_nNextSerial.load(), 90000 + kEvents - 1);
        keptBytes = kiv::GetPoolStats().usedBytes - before.usedBytes;
    }
    EXPECT_EQ(kiv::GetPoolStats().usedBytes, before.usedBytes);
    // An event and a node of the tree each.
    const size_t perEvent = keptBytes / (kEvents - 1);
    EXPECT_EQ(keptBytes % (kEvents - 1), 0u);
    EXPECT_LE(perEvent, 256u);
}

TEST(CEventListTest, LoadOfAnEmptyRecordEmptiesTheList)
{
    CEventList list;
    list.Add(ListNote(0));
    EXPECT_EQ(LoadBytes(list, RecordBuilder().I32(0).Get()), 0u);
    EXPECT_TRUE(list.empty());
}

// Damaged records: each is one clear archive exception, never a crash or a huge allocation; the
// events read before the damage stay in the list.
TEST(CEventListTest, DamagedRecordsThrowTheArchiveException)
{
    CEventList two;
    two.Add(ListNote(0));
    two.Add(ListNote(480));
    const auto good = StoreBytes(two);
    const size_t entryBytes = (good.size() - 4) / 2;
    auto withInt = [&](size_t at, std::int32_t value) {
        auto bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        CArchiveException::Cause cause;
        int entriesKept;
    };
    const Case cases[] = {
        {"type tag 6", withInt(4 + entryBytes, 6), CArchiveException::badSchema, 1},
        {"type tag -1", withInt(4, -1), CArchiveException::badSchema, 0},
        {"huge count", withInt(0, 0x7FFFFFFF), CArchiveException::badSchema, 0},
        {"negative count", withInt(0, -2), CArchiveException::badSchema, 0},
        {"count above the entries", withInt(0, 3), CArchiveException::endOfFile, 2},
        {"truncated event",
         std::vector<BYTE>(good.begin(), good.end() - 10), CArchiveException::endOfFile, 1},
        {"data length beyond the end",
         withInt(4 + entryBytes + 4 + 101, 1000), CArchiveException::badSchema, 1},
    };
    for (const Case& c : cases) {
        CEventList list;
        try {
            LoadBytes(list, c.bytes);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        EXPECT_EQ(list.GetCount(), c.entriesKept) << c.what;
    }
}

TEST(CEventListTest, ShiftTailMovesTheEventsFromATickOn)
{
    struct Case {
        const char* what;
        int from, to;
        std::vector<int> ticks;
    };
    // Events at 0, 1920 (two, in that order), 2000 and 3840.
    const Case cases[] = {
        {"insertion at a bar line", 1920, 5760, {0, 5760, 5760, 5840, 7680}},
        {"insertion after the last", 4000, 5000, {0, 1920, 1920, 2000, 3840}},
        {"deletion of [1920, 3840)", 3840, 1920, {0, 1920}},
        {"deletion of the start", 1920, 0, {0, 0, 80, 1920}},
        {"no move", 1920, 1920, {0, 1920, 1920, 2000, 3840}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEventList list;
        CMidiEvent* first = ListNote(1920);
        CMidiEvent* second = ListNote(1920, 62);
        for (CMidiEvent* event : {ListNote(0), first, second, ListNote(2000), ListNote(3840)})
            list.Add(event);
        // The moved events keep the one reference of the list.
        CEventList keeper;
        keeper.Add(first);
        list.ShiftTail(c.from, c.to);
        EXPECT_EQ(Ticks(list), c.ticks);
        if (c.from == 1920 && c.to == 5760) {
            auto at = list.equal_range(5760);
            ASSERT_EQ(std::distance(at.first, at.second), 2);
            EXPECT_EQ(at.first->second, first);
            EXPECT_EQ(std::next(at.first)->second, second);
            EXPECT_EQ(list.FindBySerial(second->GetSerial())->first, 5760);
        }
        bool firstKept = list.FindBySerial(first->GetSerial()) != list.end();
        EXPECT_EQ(first->GetRefCount(), firstKept ? 2 : 1);
    }

    CEventList empty;
    empty.ShiftTail(0, 1920);
    EXPECT_TRUE(empty.empty());
    CEventList counted;
    counted.Add(new CountedEvent(100));
    counted.Add(new CountedEvent(500));
    CountedEvent::s_nDestroyed = 0;
    counted.ShiftTail(400, 0);
    EXPECT_EQ(CountedEvent::s_nDestroyed, 1);
    EXPECT_EQ(Ticks(counted), (std::vector<int>{100}));
}

TEST(CEventListTest, FindBySerialFollowsInsertsErasesAndMoves)
{
    CEventList list;
    CMidiEvent* a = ListNote(100);
    CMidiEvent* b = ListNote(50);
    list.Add(a);
    list.Add(b);
    EXPECT_EQ(list.FindBySerial(a->GetSerial())->second, a);
    EXPECT_EQ(list.FindBySerial(-1), list.end());

    // Kept up after the index exists: inserts, erases, whole-list moves.
    CMidiEvent* c = ListNote(70);
    list.Add(c);
    EXPECT_EQ(list.FindBySerial(c->GetSerial())->second, c);
    int bSerial = b->GetSerial();
    list.EraseAt(list.FindBySerial(bSerial));
    EXPECT_EQ(list.FindBySerial(bSerial), list.end());
    list.MoveStartTo(1000);
    EXPECT_EQ(list.FindBySerial(c->GetSerial())->first, 1000);

    // Copies with one serial: the first in list order, at equal ticks too.
    CMidiEvent* late = ListNote(2000);
    late->SetSerial(a->GetSerial());
    list.Add(late);
    EXPECT_EQ(list.FindBySerial(a->GetSerial())->second, a);
    CMidiEvent* twin = ListNote(a->GetTick());
    twin->SetSerial(a->GetSerial());
    list.Add(twin);
    EXPECT_EQ(list.FindBySerial(a->GetSerial())->second, a);
    list.EraseAt(list.FindBySerial(a->GetSerial()));
    EXPECT_EQ(list.FindBySerial(late->GetSerial())->second, twin);

    // A held event renumbered without telling the list is still found once the list forgets.
    c->RenewSerial();
    list.ForgetSerialIndex();
    EXPECT_EQ(list.FindBySerial(c->GetSerial())->second, c);
}

// The index after erasing most of a long list (it shrinks), after emptying it and after filling it
// again: every event still there is found, every one gone is not.
TEST(CEventListTest, FindBySerialAfterTheListShrinksEmptiesAndRefills)
{
    CEventList list;
    std::vector<int> serials;
    for (int i = 0; i < 3000; ++i) {
        list.Add(ListNote(i * 10));
        serials.push_back(list.rbegin()->second->GetSerial());
    }
    ASSERT_NE(list.FindBySerial(serials[0]), list.end());
    list.Erase(list.lower_bound(100), list.lower_bound(29900));
    for (size_t i = 0; i < serials.size(); ++i) {
        bool kept = i < 10 || i >= 2990;
        EXPECT_EQ(list.FindBySerial(serials[i]) != list.end(), kept) << i;
    }
    list.RemoveAll();
    EXPECT_EQ(list.FindBySerial(serials[0]), list.end());
    CMidiEvent* again = ListNote(5);
    list.Add(again);
    EXPECT_EQ(list.FindBySerial(again->GetSerial())->second, again);
    EXPECT_EQ(list.FindBySerial(serials[2999]), list.end());
}

// The tree under a list, checked where the standard library is GNU's (whose nodes are public
// structures): each node's links agree with its children's, no red node has a red child and
// every path down holds the same count of black nodes; the head names the first and last
// entries. A load that files a stored list at once builds this tree itself, and an edit after it
// relies on all of it.
void ExpectValidTree(const CEventList& list, const char* what)
{
#if defined(__GLIBCXX__)
    using NodeBase = std::_Rb_tree_node_base;
    const NodeBase* head = list.end()._M_node;
    const NodeBase* root = head->_M_parent;
    if (list.empty()) {
        EXPECT_EQ(root, nullptr) << what;
        return;
    }
    ASSERT_NE(root, nullptr) << what;
    EXPECT_EQ(root->_M_parent, head) << what;
    EXPECT_EQ(root->_M_color, std::_S_black) << what;
    EXPECT_EQ(head->_M_left, list.begin()._M_node) << what;
    EXPECT_EQ(head->_M_right, std::prev(list.end())._M_node) << what;
    size_t nodes = 0;
    bool valid = true;
    // The black count of the subtree's paths, -1 when it is broken.
    auto blackHeight = [&](auto&& self, const NodeBase* node) -> int {
        if (!node)
            return 0;
        ++nodes;
        for (const NodeBase* child : {node->_M_left, node->_M_right}) {
            if (!child)
                continue;
            valid = valid && child->_M_parent == node;
            valid = valid && !(node->_M_color == std::_S_red && child->_M_color == std::_S_red);
        }
        const int left = self(self, node->_M_left);
        const int right = self(self, node->_M_right);
        if (left < 0 || left != right)
            return -1;
        return left + (node->_M_color == std::_S_black ? 1 : 0);
    };
    EXPECT_GT(blackHeight(blackHeight, root), 0) << what;
    EXPECT_TRUE(valid) << what;
    EXPECT_EQ(nodes, list.size()) << what;
#else
    (void)list;
    (void)what;
#endif
}

// Stored lists of every shape of tree, small and large, read back: the entries and their order,
// a valid tree, and a tree that inserts, erases and finds by serial afterwards as any other.
TEST(CEventListTest, LoadedListsOfAnySizeAreSoundTreesThatEditsKeepSound)
{
    for (int count : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 255, 256, 257,
                      1000, 1023, 1024, 1025, 4097}) {
        const std::string what = std::to_string(count) + " entries";
        CEventList list;
        // Pairs of equal ticks, so that the read-back order of equals shows.
        for (int i = 0; i < count; ++i)
            list.Add(ListNote(i / 2 * 10, 40 + i % 50));
        CEventList back;
        back.Add(ListNote(5));  // replaced by the load
        ASSERT_FALSE(back.FindBySerial(back.begin()->second->GetSerial()) == back.end());
        EXPECT_EQ(LoadBytes(back, StoreBytes(list)), 0u) << what;
        EXPECT_EQ(Serials(back), Serials(list)) << what;
        EXPECT_EQ(Ticks(back), Ticks(list)) << what;
        ExpectValidTree(back, what.c_str());
        for (const auto& entry : back) {
            EXPECT_EQ(entry.second->GetRefCount(), 1) << what;
            EXPECT_EQ(back.FindBySerial(entry.second->GetSerial())->second, entry.second) << what;
        }

        // Edits at the front, in the middle and at the end, then erasures of every third entry.
        std::vector<int> expected = Ticks(back);
        for (int tick : {-5, count / 4 * 10 + 3, count * 5, 0}) {
            back.Add(ListNote(tick));
            expected.insert(std::upper_bound(expected.begin(), expected.end(), tick), tick);
        }
        ExpectValidTree(back, what.c_str());
        auto it = back.begin();
        for (size_t i = 0; it != back.end(); ++i) {
            if (i % 3 == 1)
                it = back.EraseAt(it);
            else
                ++it;
        }
        std::vector<int> kept;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (i % 3 != 1)
                kept.push_back(expected[i]);
        }
        EXPECT_EQ(Ticks(back), kept) << what;
        ExpectValidTree(back, what.c_str());
    }
}

// Filing at places, moves and new events in one walk: each lands at its rank among what its tick
// holds then, a moved event keeps its reference and is still found by its serial, a new one
// takes a reference, and places far apart are found as well as near ones.
TEST(CEventListTest, FileAtPlacesPutsEachWhereItsRankSays)
{
    struct Case {
        const char* name;
        // Places on the list a0 | b10 c10 | d20 (and a far e at 100000): an event by name moved
        // to (key, rank), or "n" new there.
        std::vector<std::tuple<char, int, int>> places;
        const char* expected;  // the list's events in order, and each key of a moved or new one
    };
    const Case cases[] = {
        {"first of its tick to last", {{'b', 10, CEventList::kLastRank}}, "a0 c10 b10 d20 e100000"},
        {"into another tick first", {{'c', 0, 0}}, "c0 a0 b10 d20 e100000"},
        {"a new event between moved ones",
         {{'a', 20, 0}, {'n', 20, 1}, {'b', 20, 3}},
         "c10 a20 n20 d20 b20 e100000"},
        {"a block pushed over the next tick", {{'a', 15, 0}, {'b', 20, CEventList::kLastRank}, {'c', 20, CEventList::kLastRank}},
         "a15 d20 b20 c20 e100000"},
        {"far apart", {{'b', 50000, 0}, {'d', 80000, 0}, {'e', 200000, 0}}, "a0 c10 b50000 d80000 e200000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEventList list;
        std::map<char, CMidiEvent*> named;
        for (auto [name, tick] : {std::pair{'a', 0}, {'b', 10}, {'c', 10}, {'d', 20}, {'e', 100000}}) {
            named[name] = ListNote(tick);
            list.Add(named[name]);
        }
        for (int tick = 30; tick < 90000; tick += 7)
            list.Add(ListNote(tick));  // far apart: more than a walk's steps between
        ASSERT_EQ(list.FindBySerial(named['a']->GetSerial())->second, named['a']);
        std::vector<CEventList::SPlace> places;
        for (auto [name, key, rank] : c.places) {
            if (name == 'n') {
                named['n'] = ListNote(key);
                places.push_back({key, rank, named['n'], {}, 0});
                continue;
            }
            auto entry = list.FindBySerial(named[name]->GetSerial());
            places.push_back({key, rank, nullptr, entry, key});
        }
        list.FileAtPlaces(places);
        std::string order;
        for (const auto& entry : list) {
            const auto found = std::find_if(named.begin(), named.end(), [&](auto& n) { return n.second == entry.second; });
            if (found == named.end())
                continue;
            EXPECT_EQ(entry.first, entry.second->GetTick());
            order += (order.empty() ? "" : " ") + std::string(1, found->first) + std::to_string(entry.first);
        }
        EXPECT_EQ(order, c.expected);
        ExpectValidTree(list, c.name);
        for (const auto& [name, event] : named) {
            EXPECT_EQ(event->GetRefCount(), 1) << name;
            EXPECT_EQ(list.FindBySerial(event->GetSerial())->second, event) << name;
        }
    }
}

// Moves alone, filed as a plain list would file them one by one (taken out, then each at its rank
// among what its tick holds then): blocks pushed on or put back past entries that stay, landing
// on ticks those hold, ranks given or last, and places out of list order or far apart. Every
// entry keeps its node (an iterator taken before still reaches its event), its serial is still
// found, the tree stays sound, and lookups by tick find what the order says. The same where the
// caller noted part of the walk (a push finding its block), from the first entry of some key at or
// before the first moved entry's to anywhere after. A change log hears where each moved entry
// stood (key and rank), and where it landed wherever the list files moves in place, with the
// caller's walk as without it.
TEST(CEventListTest, MovedEntriesLandWhereTheirRanksSayAndKeepTheirNodes)
{
    enum class Shape { PushedOn, PutBack, Scattered, OutOfListOrder, FarApart };
    std::map<std::pair<Shape, unsigned>, bool> landingsTold;
    for (bool noted : {false, true})
    for (Shape shape : {Shape::PushedOn, Shape::PutBack, Shape::Scattered, Shape::OutOfListOrder, Shape::FarApart}) {
        // A caller notes moved entries in the places' order: the list's.
        if (noted && (shape == Shape::Scattered || shape == Shape::OutOfListOrder))
            continue;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            const std::string what = std::string(noted ? "noted " : "") + "shape " + std::to_string(int(shape)) +
                                     " seed " + std::to_string(seed);
            SCOPED_TRACE(what);
            std::mt19937 random(seed);
            // Two or three entries a tick, some more; far apart ones trail the list.
            CEventList list;
            const int count = 20 + int(random() % 200);
            for (int i = 0; i < count; ++i)
                list.Add(ListNote(int(random() % unsigned(count / 2 + 1))));
            for (int i = 0; i < 20; ++i)
                list.Add(ListNote(100000 + i));
            std::vector<CEventList::const_iterator> held;
            for (auto it = list.begin(); it != list.end(); ++it)
                held.push_back(it);
            const std::vector<CMusicEvent*> before = [&] {
                std::vector<CMusicEvent*> events;
                for (const auto& entry : list)
                    events.push_back(entry.second);
                return events;
            }();

            // The moved entries, in list order, and where each goes.
            std::vector<size_t> chosen;
            for (size_t k = 0; k < size_t(count); ++k) {
                if (random() % 3 == 0)
                    chosen.push_back(k);
            }
            if (chosen.empty())
                chosen.push_back(0);
            const int shift = int(random() % 50) + 1;
            std::vector<CEventList::SPlace> places;
            for (size_t k : chosen) {
                const int from = held[k]->first;
                int key = from;
                int rank = CEventList::kLastRank;
                switch (shape) {
                case Shape::PushedOn: key = from + shift; break;
                case Shape::PutBack:
                    key = std::max(0, from - shift);
                    rank = int(random() % 3);
                    break;
                case Shape::Scattered:
                case Shape::OutOfListOrder: key = int(random() % 450); break;
                case Shape::FarApart: key = from + 50000; break;
                }
                places.push_back({key, rank, nullptr, held[k], key});
            }
            if (shape == Shape::FarApart)
                places.push_back({200000, 0, nullptr, held[size_t(count) + 5], 200000});
            if (shape == Shape::OutOfListOrder)
                std::reverse(places.begin(), places.end());
            // Ascending (key, rank), as the callers give them.
            std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
                return std::tie(a.key, a.rank) < std::tie(b.key, b.rank);
            });
            if (shape == Shape::PutBack) {
                // Ranks under one key rise: each names a different place.
                for (size_t k = 1; k < places.size(); ++k) {
                    if (places[k].key == places[k - 1].key && places[k].rank <= places[k - 1].rank)
                        places[k].rank = places[k - 1].rank + 1;
                }
            }

            // The plain list: out with the moved ones, then each in at its rank.
            std::vector<std::pair<int, CMusicEvent*>> expected;
            for (const auto& entry : list) {
                const bool moved = std::any_of(places.begin(), places.end(),
                                               [&](const auto& p) { return p.entry->second == entry.second; });
                if (!moved)
                    expected.emplace_back(entry.first, entry.second);
            }
            for (const CEventList::SPlace& place : places) {
                auto at = std::lower_bound(expected.begin(), expected.end(), place.key,
                                           [](const auto& e, int key) { return e.first < key; });
                for (int r = 0; r < place.rank && at != expected.end() && at->first == place.key; ++r)
                    ++at;
                expected.insert(at, {place.key, place.entry->second});
            }

            // The caller's part of the walk: from a key at or before the first moved entry's,
            // through a random count of entries.
            CEventList::CMovesWalk walk;
            if (noted) {
                const int firstKey = places.front().entry->first;
                auto it = list.lower_bound(std::max(0, firstKey - int(random() % 30)));
                const size_t steps = random() % (list.size() + 1);
                size_t next = 0;
                for (size_t k = 0; k < steps && it != list.end(); ++k, ++it) {
                    const bool moved = next < places.size() && it == places[next].entry;
                    next += moved;
                    walk.Note(it, moved);
                }
            }

            // Where each entry stands before the move: its key and its rank under it.
            std::map<const CMusicEvent*, std::pair<int, int>> stood;
            for (auto it = list.begin(); it != list.end(); ++it)
                stood[it->second] = {it->first, int(std::distance(list.lower_bound(it->first), it))};

            // The serial index is built before the move, which must keep it.
            ASSERT_EQ(list.FindBySerial(before[0]->GetSerial()), held[0]);
            CEventChangeLog log(std::vector<const CEventList*>{&list});
            list.FileAtPlaces(places, noted ? &walk : nullptr);
            const std::vector<CEventChangeLog::SMove>* moves = log.Moves();
            ASSERT_NE(moves, nullptr);
            ASSERT_EQ(moves->size(), places.size());
            const bool landed = log.LandingsHold();
            for (const CEventChangeLog::SMove& move : *moves) {
                EXPECT_EQ(std::pair(move.key, move.rank), stood[move.event]);
                if (landed) {
                    const auto at = list.FindBySerial(move.serial);
                    EXPECT_EQ(move.toKey, at->first);
                    EXPECT_EQ(move.toRank, int(std::distance(list.lower_bound(at->first), at)));
                }
            }
            // The caller's walk neither keeps the list from filing in place nor lets it where
            // it would not.
            const std::pair key(shape, seed);
            if (noted)
                EXPECT_EQ(landed, landingsTold[key]);
            else
                landingsTold[key] = landed;
            std::vector<std::pair<int, CMusicEvent*>> filed;
            for (const auto& entry : list) {
                EXPECT_EQ(entry.first, entry.second->GetTick());
                filed.emplace_back(entry.first, entry.second);
            }
            ASSERT_EQ(filed, expected);
            ExpectValidTree(list, what.c_str());
            for (size_t k = 0; k < held.size(); ++k) {
                ASSERT_EQ(held[k]->second, before[k]);
                EXPECT_EQ(list.FindBySerial(before[k]->GetSerial()), held[k]);
                EXPECT_EQ(before[k]->GetRefCount(), 1);
            }
            for (int tick : {0, 7, 100, 250, 420, 50000, 100005, 200000}) {
                const auto at = std::lower_bound(expected.begin(), expected.end(), tick,
                                                 [](const auto& e, int key) { return e.first < key; });
                EXPECT_EQ(std::distance(list.begin(), list.lower_bound(tick)), at - expected.begin()) << tick;
            }
        }
    }
}

// Records out of tick order (a hand-made or damaged file; the program writes lists in order) are
// filed by their ticks, equal ticks in the order they came, wherever the order breaks.
TEST(CEventListTest, RecordsOutOfTickOrderAreFiledByTheirTicks)
{
    std::vector<int> longRun(600);
    std::iota(longRun.begin(), longRun.end(), 0);
    longRun[400] = 3;
    longRun[401] = 0;
    const std::vector<std::vector<int>> cases = {
        {480, 0},
        {0, 480, 240, 240, 960, 100},
        {5, 4, 3, 2, 1},
        {7, 7, 7, 6, 7, 6},
        longRun,
    };
    for (const std::vector<int>& ticks : cases) {
        const std::string what = std::to_string(ticks.size()) + " ticks from " + std::to_string(ticks[0]);
        // The list's keys keep the records in this order whatever the events' own ticks are.
        CEventList stored;
        std::vector<std::pair<int, int>> expected;  // tick, serial
        for (size_t i = 0; i < ticks.size(); ++i) {
            CMidiEvent* note = ListNote(ticks[i]);
            stored.Insert(note, int(i));
            expected.emplace_back(ticks[i], note->GetSerial());
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        CEventList back;
        EXPECT_EQ(LoadBytes(back, StoreBytes(stored)), 0u) << what;
        std::vector<std::pair<int, int>> loaded;
        for (const auto& entry : back)
            loaded.emplace_back(entry.first, entry.second->GetSerial());
        EXPECT_EQ(loaded, expected) << what;
        EXPECT_EQ(Ticks(back).size(), ticks.size()) << what;
        ExpectValidTree(back, what.c_str());
    }
}

// What the hook of LoadEach throws ends the load: the events read until then, the one handed to
// the hook included, stay in the list with one reference each, in order or not.
TEST(CEventListTest, AHookThatThrowsKeepsTheEventsReadUpToIt)
{
    struct Case {
        int events;
        int throwAt;
        bool inOrder;
    };
    const Case cases[] = {{1, 0, true}, {1000, 0, true}, {1000, 1, true}, {1000, 999, true},
                          {1000, 500, false}, {1000, 600, false}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.events) + " events, thrown at "
                                 + std::to_string(c.throwAt) + (c.inOrder ? "" : ", out of order");
        CEventList stored;
        for (int i = 0; i < c.events; ++i)
            stored.Insert(ListNote(c.inOrder || i < 550 ? i : 1000 - i), i);
        struct Hook {
            int seen = 0;
            int throwAt;
            CMusicEvent* thrown = nullptr;
        } hook{0, c.throwAt};
        CEventList back;
        CMemFile file(StoreBytes(stored));
        CArchive ar(&file, CArchive::load);
        try {
            back.LoadEach(ar, [](CMusicEvent* event, void* context) {
                auto& h = *static_cast<Hook*>(context);
                if (h.seen++ == h.throwAt) {
                    h.thrown = event;
                    ThrowFormatError();
                }
            }, &hook);
            ADD_FAILURE() << what << ": loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema) << what;
        }
        ASSERT_EQ(back.GetCount(), c.throwAt + 1) << what;
        bool held = false;
        for (const auto& entry : back) {
            held = held || entry.second == hook.thrown;
            EXPECT_EQ(entry.second->GetRefCount(), 1) << what;
        }
        EXPECT_TRUE(held) << what;
        std::vector<int> ticks = Ticks(back);
        EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end())) << what;
        ExpectValidTree(back, what.c_str());
    }
}

}  // namespace
