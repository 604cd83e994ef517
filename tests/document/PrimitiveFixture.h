#pragma once
// The edit primitives' tests: a new song, a view that records every hint, the main frame's
// callback timer driven by hand, and each edit checked as the user meets it: the undo steps it
// leaves, undo back to the song's bytes before it, redo to the bytes after it.
#include <functional>
#include <vector>

#include "CEditRequest.h"
#include "CKivCmdStack.h"
#include "CRect.h"
#include "RecordingView.h"
#include "StrategyFixture.h"

class PrimitiveFixture : public StrategyFixture {
protected:
    void SetUp() override
    {
        StrategyFixture::SetUp();
        m_doc->AddView(&m_view);
    }
    void TearDown() override
    {
        if (m_doc)
            m_doc->RemoveView(&m_view);
        StrategyFixture::TearDown();
    }

    int UndoSteps() { return m_doc->GetUndoStack()->GetCount(); }

    // The song's bytes as an undo or a redo leaves them: every event deselected.
    std::vector<BYTE> UnselectedBytes()
    {
        CEventList selected(true);
        Song().GetSelectedTrackEvents(selected, nullptr, true);
        CKivDoc::SetListSelected(selected, 2);
        std::vector<BYTE> bytes = SongBytes();
        CKivDoc::SetListSelected(selected, 1);
        return bytes;
    }

    // Runs the edit and the request it may start (the timer run to its end); then expects that
    // many new undo steps, and that undoing them gives the bytes before and redoing the bytes
    // after (undo and redo deselect every event, so the selection is not compared). Returns the
    // edit's result.
    BOOL Recorded(int steps, const std::function<BOOL()>& edit)
    {
        const std::vector<BYTE> before = UnselectedBytes();
        const int count = UndoSteps();
        const BOOL result = edit();
        m_frame.RunCallbackTimer();
        EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
        const std::vector<BYTE> after = UnselectedBytes();
        EXPECT_EQ(UndoSteps(), count + steps);
        if (steps == 0 || UndoSteps() != count + steps)
            return result;
        for (int i = 0; i < steps; ++i)
            m_doc->OnEditUndo();
        {
            const std::vector<BYTE> undone = SongBytes();
            size_t at = 0;
            while (at < undone.size() && at < before.size() && undone[at] == before[at])
                ++at;
            EXPECT_EQ(undone, before) << "undo, first difference at byte " << at;
        }
        for (int i = 0; i < steps; ++i)
            m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), after) << "redo";
        return result;
    }
    // A refused edit: FALSE, the song and the history as they were.
    void Refused(const std::function<BOOL()>& edit)
    {
        const std::vector<BYTE> before = SongBytes();
        const int count = UndoSteps();
        EXPECT_FALSE(edit());
        EXPECT_EQ(SongBytes(), before);
        EXPECT_EQ(UndoSteps(), count);
    }

    // The edit hints the view was sent (codes 11, 12 and 13) before any undo, in order.
    std::vector<RecordingView::Update> EditHints() const
    {
        std::vector<RecordingView::Update> out;
        for (const auto& update : m_view.updates) {
            if (update.code == KIVHINT_BEFORE_UNDO)
                break;
            if (update.code >= KIVHINT_EVENTS && update.code <= KIVHINT_BARS)
                out.push_back(update);
        }
        return out;
    }

    // A counting list of the events.
    static void Fill(CEventList& list, std::initializer_list<CMusicEvent*> events)
    {
        for (CMusicEvent* event : events)
            list.Add(event);
    }

    RecordingView m_view;
};
