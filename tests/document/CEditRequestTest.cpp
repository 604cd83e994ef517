// Animated edit requests through the document and the main frame's callback timer, driven by
// hand: the blinking, the one undo step of the whole change, the failures, and the requests that
// must not run (a second one, one set off by another's apply, one whose document goes).
#include <thread>

#include "CEditRequest.h"
#include "CStUndoRegister.h"
#include "PrimitiveFixture.h"

namespace {

class EditRequestTest : public PrimitiveFixture {
protected:
    // Two notes of key 60 on track 0 at 0 and 480; a third at 240 collides with both.
    void SetUp() override
    {
        PrimitiveFixture::SetUp();
        m_first = AddNote(0, 0);
        m_second = AddNote(0, 480);
        m_doomed.Add(m_first);
        m_doomed.Add(m_second);
    }

    // A request on its own: delete the two notes, insert the list (by add) at the tick.
    std::unique_ptr<CEditRequest> MakeRequest(CEventList* insert, int tick)
    {
        auto request = std::make_unique<CEditRequest>(m_doc.get());
        auto doomed = std::make_unique<CEventList>();
        doomed->Add(m_first);
        doomed->Add(m_second);
        const STickRange range{0, 959};
        request->SetDelete(std::move(doomed), &range);
        if (insert) {
            auto coming = std::make_unique<CEventList>();
            for (const auto& entry : *insert)
                coming->Insert(entry.second, entry.first);
            request->SetInsert(std::move(coming), tick);
        }
        request->SetRegister(MakeTrackRegister(*m_doc, Track(0)));
        return request;
    }

    CMidiEvent* m_first = nullptr;
    CMidiEvent* m_second = nullptr;
    // Keeps the two notes readable after they leave the song.
    CEventList m_doomed;
};

TEST_F(EditRequestTest, AnAddThatCollidesBlinksFourTimesThenDeletesAndAddsAsOneUndoStep)
{
    const std::vector<BYTE> before = SongBytes();
    const int steps = UndoSteps();
    m_first->SetSelected(true);
    CEventList list;
    CMidiEvent* added = NewNote(Track(0), 240);
    list.Add(added);

    EXPECT_TRUE(m_doc->AddEvents(list, &Track(0), 240, TRUE, TRUE, FALSE));
    EXPECT_EQ(SongBytes(), before) << "nothing happens before the blinking";
    EXPECT_TRUE(EditHints().empty());
    EXPECT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    ASSERT_EQ(m_frame.callbackTimers.size(), 1u);
    EXPECT_EQ(m_frame.callbackTimers[0].periodMs, 300u);
    EXPECT_EQ(m_frame.callbackTimers[0].count, 5);
    EXPECT_EQ(m_frame.callbackTimers[0].request, m_doc->GetEditRequest());
    EXPECT_EQ(added->GetState(), 4) << "about to be inserted";
    EXPECT_FALSE(m_first->IsSelected());

    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        m_frame.FireCallbackTimer();
        EXPECT_EQ(m_first->GetState(), m_second->GetState());
        states.push_back(m_first->GetState());
        ASSERT_EQ(m_view.updates.size(), size_t(i + 1));
        EXPECT_EQ(m_view.updates.back().code, KIVHINT_BLINK);
        EXPECT_EQ(m_view.updates.back().eventCount, 2);
    }
    EXPECT_EQ(states, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(SongBytes(), before);

    m_frame.FireCallbackTimer();
    EXPECT_EQ(m_view.Codes(), (std::vector<int>{16, 16, 16, 16, 32, 11}));
    EXPECT_EQ(m_view.updates.back().track, KIVHINT_ALL_TRACKS);
    EXPECT_EQ(NotesOf(0), (Events{{240, 60, 480}}));
    EXPECT_EQ(added->GetState(), 0);
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    EXPECT_EQ(m_doc->GetEditRequest(), nullptr);
    ASSERT_EQ(UndoSteps(), steps + 1);

    const std::vector<BYTE> after = SongBytes();
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(NotesOf(0), (Events{{0, 60, 480}, {480, 60, 480}}));
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), after);
}

TEST_F(EditRequestTest, ARequestWhoseDeletionFailsChangesNothingAndRecordsNothing)
{
    // The events to delete belong to a track the song does not have.
    auto request = std::make_unique<CEditRequest>(m_doc.get());
    auto doomed = std::make_unique<CEventList>();
    auto* stray = new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480);
    stray->SetOwnerId(40);
    doomed->Add(stray);
    request->SetDelete(std::move(doomed), nullptr);
    auto insert = std::make_unique<CEventList>();
    insert->Add(NewNote(Track(0), 1000));
    request->SetInsert(std::move(insert), 1000);
    request->SetRegister(MakeSongRegister(*m_doc));

    const std::vector<BYTE> before = SongBytes();
    const int steps = UndoSteps();
    ASSERT_TRUE(m_doc->SubmitEditRequest(std::move(request)));
    m_frame.RunCallbackTimer();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(m_view.Codes(), (std::vector<int>{16, 16, 16, 16})) << "no apply hint, no edit hint";
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    EXPECT_EQ(SnapshotFileCount(), 0);
}

// The note inserted runs into a third note that the request does not delete: its add finds
// collisions again while the request is being applied, and is refused rather than nested. A
// refused command changes nothing: the notes the request deleted come back, and no step stays.
TEST_F(EditRequestTest, AnInsertionThatCollidesAgainIsRefusedNotNestedAndTakesTheDeletionBack)
{
    AddNote(0, 1200);
    CEventList insert;
    insert.Add(NewNote(Track(0), 1100));
    m_first->SetSelected(true);
    const std::vector<BYTE> before = SongBytes();
    const int steps = UndoSteps();
    const BOOL modified = m_doc->IsModified();

    ASSERT_TRUE(m_doc->SubmitEditRequest(MakeRequest(&insert, 1100)));
    m_frame.RunCallbackTimer();
    EXPECT_EQ(m_frame.callbackTimers.size(), 1u) << "no second request";
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    EXPECT_EQ(SongBytes(), before) << "the deleted notes back, the first still selected";
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(m_doc->IsModified(), modified);
    // The track came back whole: the note the insertion ran into among its events, not blinking.
    for (const auto& [start, part] : Track(0).GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            EXPECT_EQ(event->GetState(), 0) << tick;
    EXPECT_EQ(m_view.Codes(), (std::vector<int>{16, 16, 16, 16, KIVHINT_EVENTS})) << "the roll-back alone is told";
}

TEST_F(EditRequestTest, ASecondRequestWhileOneRunsIsRefusedAndRecordsNothing)
{
    Recorded(1, [&] {
        EXPECT_TRUE(m_doc->SubmitEditRequest(MakeRequest(nullptr, 0)));
        auto second = std::make_unique<CEditRequest>(m_doc.get());
        second->SetRegister(MakeSongRegister(*m_doc));
        EXPECT_FALSE(m_doc->SubmitEditRequest(std::move(second)));
        return TRUE;
    });
    EXPECT_EQ(m_frame.callbackTimers.size(), 1u);
    EXPECT_TRUE(NotesOf(0).empty());
    EXPECT_EQ(SnapshotFileCount(), 2) << "the first request's step, nothing of the second";
}

TEST_F(EditRequestTest, WhileARequestBlinksThePlayersCanReadTheSong)
{
    Recorded(1, [&] {
        EXPECT_TRUE(m_doc->SubmitEditRequest(MakeRequest(nullptr, 0)));
        bool locked = false;
        // Another reader (the MIDI thread's own tick) may hold the lock for a moment; the request
        // must not hold it for its whole blink.
        std::thread player([&] {
            for (int attempt = 0; attempt < 100000 && !locked; ++attempt) {
                locked = Song().TryLock().owns_lock();
                if (!locked)
                    std::this_thread::yield();
            }
        });
        player.join();
        EXPECT_TRUE(locked);
        return TRUE;
    });
    EXPECT_TRUE(NotesOf(0).empty());
}

TEST_F(EditRequestTest, EveryWayTheDocumentGoesCancelsARunningRequest)
{
    const std::string song = PathOf("song.kiv");
    ASSERT_TRUE(m_doc->OnSaveDocument(song.c_str()));
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"close", [this] { m_doc->OnCloseDocument(); }},
        {"new", [this] { EXPECT_TRUE(m_doc->OnNewDocument()); }},
        {"open", [this, &song] { EXPECT_TRUE(m_doc->OnOpenDocument(song.c_str())); }},
        {"destroyed", [this] {
             m_doc->RemoveView(&m_view);
             m_doc.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!m_doc) {
            m_doc = MakeDocument();
            m_doc->AddView(&m_view);
        }
        NewSong();
        m_first = AddNote(0, 0);
        m_second = AddNote(0, 480);
        ASSERT_TRUE(m_doc->SubmitEditRequest(MakeRequest(nullptr, 0)));
        const size_t stops = m_frame.CountOf("StopCallbackTimer");
        c.close();
        EXPECT_EQ(m_frame.CountOf("StopCallbackTimer"), stops + 1);
        EXPECT_FALSE(m_frame.timerRunning);
        if (m_doc) {
            EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
            EXPECT_EQ(m_doc->GetEditRequest(), nullptr);
            EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), 0);
        }
        EXPECT_EQ(SnapshotFileCount(), 0) << "the register's snapshot went with it";
        m_frame.FireCallbackTimer();
    }
}

TEST_F(EditRequestTest, ARequestFromAnEditorThatOnlyDeletesHintsTheTracksOfWhatWent)
{
    Recorded(1, [&] { return m_doc->SubmitEditRequest(MakeRequest(nullptr, 0)); });
    const auto hints = EditHints();
    ASSERT_FALSE(hints.empty());
    const auto& applied = hints.front();
    EXPECT_EQ(applied.code, KIVHINT_EVENTS);
    EXPECT_EQ(applied.track, KIVHINT_ALL_TRACKS);
    EXPECT_EQ(applied.tracks.front(), 0);
    EXPECT_LE(applied.range.from, 0);
}

}  // namespace
