// What the event list shows on the screen after its edits: the grid's picture after Enter, Delete,
// undo and redo, a failed undo among them, is the one a list opened afresh on the song paints with
// the same focus, selection and scroll. The cells' texts alone would not tell: the grid asks for
// them anew, while the screen keeps what was last shown.
#include "CCmdOperation.h"
#include "CNotifyTarget.h"
#include "EPlayerNotify.h"
#include "EventListFixture.h"
#include "KivResourceIds.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

namespace kiv::test {
namespace {

class EventListPaint : public EventListFixture {
protected:
    static constexpr int kNotes = 400;

    void SetUp() override
    {
        EventListFixture::SetUp();
        CMidiTrack* track = Track(0);
        EmptyTrack(track);
        // Legato quarter notes, each ending where the next begins: a copy of one pushes every
        // note after it one step later.
        for (int i = 0; i < kNotes; ++i)
            Add(track, i * 480, MEK_NOTE, 60 + i % 60, 100, 480);
        m_doc->GetUndoStack()->Clear();
        OpenList();
        m_doc->GetPlayer()->AddListener(&m_barrier);
    }
    void TearDown() override
    {
        m_doc->GetPlayer()->RemoveListener(&m_barrier);
        EventListFixture::TearDown();
    }

    // What the grid shows once the player's notices of the step and the paints they ask for are
    // through: a locate of its own, which the player's thread notices after every earlier one,
    // marks the end of them.
    QImage Shown(CGridCtrl* grid)
    {
        m_barrier.passed.store(false);
        m_doc->GetPlayer()->Locate(Song().GetPosition(CSong::POS_CURRENT), false);
        EXPECT_TRUE(RunEventsUntil([&] { return m_barrier.passed.load(); }));
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
        const QImage shown = ShownOnScreen(grid);
        EXPECT_FALSE(shown.isNull());
        return shown;
    }

    // The picture of a list opened now on the song, brought to this one's focus, selection and
    // first shown row.
    QImage Fresh()
    {
        CCreateContext context;
        context.m_pCurrentDoc = m_doc.get();
        context.m_newView = [] { return new CEventListView; };
        auto* frame = new CFrameWnd;
        EXPECT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context));
        frame->MoveWindow(0, 0, kWidth, kHeight);
        frame->InitialUpdateFrame(m_doc.get(), TRUE);
        auto* view = dynamic_cast<CEventListView*>(frame->GetActiveView());
        EXPECT_NE(view, nullptr);
        QImage picture;
        if (view) {
            CMidiGridCtrl* grid = view->GetGrid();
            grid->ClearSelection();
            if (Grid()->IsValid(Grid()->GetSelectionBounds()))
                grid->SelectRange(Grid()->GetSelectionBounds());
            grid->SetFocusCell(Grid()->GetFocusCell());
            const int top = Grid()->GetTopLeftScrollCell().row;
            grid->ScrollCellIntoView(grid->GetRowCount() - 1, 0);
            grid->ScrollCellIntoView(top, 0);
            EXPECT_EQ(grid->GetTopLeftScrollCell().row, top);
            picture = Shown(grid);
        }
        frame->DestroyWindow();
        QApplication::processEvents();
        return picture;
    }

    // The first pixel row where the two pictures differ, -1 when they agree.
    static int FirstDifferentLine(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return y;
        return -1;
    }

    // Told of the player's notices on its thread, after the windows listening before it.
    struct Barrier : CNotifyTarget {
        BOOL PostNotify(UINT, WPARAM code, LPARAM) override
        {
            if (code == PLAYER_NOTIFY_LOCATED)
                passed.store(true);
            return TRUE;
        }
        std::atomic<bool> passed{false};
    } m_barrier;

    void ExpectShownAsFresh(const std::string& what)
    {
        const QImage shown = Shown(Grid());
        EXPECT_EQ(FirstDifferentLine(shown, Fresh()), -1)
            << "after " << what << " the list on the screen differs from a list opened afresh (first row "
            << Grid()->GetTopLeftScrollCell().row << ", focus row " << Grid()->GetFocusCell().row << ")";
    }
};

// The chain a copy pushes, the note Delete takes, and undo and redo of both: each leaves on the
// screen what the song holds.
TEST_F(EventListPaint, EnterDeleteUndoAndRedoLeaveTheScreenAsAFreshList)
{
    const struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"Enter on the second row",
         [&] {
             Focus(2, CMidiEventListView::COL_TYPE);
             ASSERT_EQ(Text(2, CMidiEventListView::COL_TYPE).substr(0, 3), " 61");
             Shown(Grid());
             Key(Qt::Key_Return, Qt::NoModifier, "\r");
             ASSERT_EQ(m_view->GetEventRowCount(), kNotes + 1);
         }},
        {"the undo of Enter", [&] { m_doc->OnEditUndo(); }},
        {"the redo of Enter", [&] { m_doc->OnEditRedo(); }},
        {"Delete on the fourth row",
         [&] {
             Focus(4, CMidiEventListView::COL_TYPE);
             Shown(Grid());
             Command(ID_EDIT_DELETE);
             ASSERT_EQ(m_view->GetEventRowCount(), kNotes);
         }},
        {"the undo of Delete", [&] { m_doc->OnEditUndo(); }},
        {"the redo of Delete", [&] { m_doc->OnEditRedo(); }},
    };
    for (const Step& step : steps) {
        step.run();
        ExpectShownAsFresh(step.what);
    }
}

// An undo whose snapshot cannot be read (the file gone, or its body overwritten so that it fails
// half-way) changes nothing and says so; the list then shows the song as it stands, also where
// the message box covered it, and Enter on its focused row still adds a note.
TEST_F(EventListPaint, AFailedUndoLeavesTheListShowingTheSong)
{
    const struct Damage {
        const char* what;
        std::function<void(const std::string& path)> apply;
    } damages[] = {
        {"gone", [](const std::string& path) { std::filesystem::remove(path); }},
        {"overwritten",
         [](const std::string& path) {
             // Past the packet header and the position block: the body's first record fails.
             const auto size = std::filesystem::file_size(path);
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(36);
             for (auto i = 36u; i < size; ++i)
                 file.put(char(0xFF));
         }},
    };
    Focus(2, CMidiEventListView::COL_TYPE);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const int rows = m_view->GetEventRowCount();
        Key(Qt::Key_Return, Qt::NoModifier, "\r");
        ASSERT_EQ(m_view->GetEventRowCount(), rows + 1);
        Shown(Grid());
        const int steps = m_doc->GetUndoStack()->GetCursor();
        damage.apply(m_doc->GetUndoStack()->GetAt(steps - 1)->GetUndoFile().GetTempName().c_str());
        CModalRunner::Get().Reset();
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
        m_doc->OnEditUndo();
        ASSERT_EQ(BoxTexts().size(), 1u) << "the failure is told";
        ASSERT_EQ(m_doc->GetUndoStack()->GetCursor(), steps) << "the step stays";
        EXPECT_EQ(m_view->GetEventRowCount(), rows + 1);
        // What the box covered is painted again when it goes.
        Grid()->Invalidate();
        ExpectShownAsFresh(std::string("the undo with its snapshot ") + damage.what);

        const int focused = Grid()->GetFocusCell().row;
        ASSERT_GE(focused, 1);
        const std::string key = Text(focused, CMidiEventListView::COL_TYPE);
        Key(Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(m_view->GetEventRowCount(), rows + 2) << "Enter on the focused row " << focused << " adds a note";
        EXPECT_EQ(Text(focused + 1, CMidiEventListView::COL_TYPE), key) << "its copy";
        ExpectShownAsFresh(std::string("Enter after the undo with its snapshot ") + damage.what);
    }
}

}  // namespace
}  // namespace kiv::test
