// A click in an editor lands on the beat under the pointer, in the windows the program makes: the
// press enters through the main window, as the screen delivers it, and crosses the track list,
// the MDI area, the child frame and the editor's panes before a view turns it into a tick.
#include "ProgramFixture.h"

#include "CAbstractScoreTrack.h"
#include "CBeatMap.h"
#include "CExpTilingView.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CNotationView.h"
#include "CPianoForm.h"
#include "CPianoView.h"
#include "CScoreForm.h"
#include "CScoreTrackSet.h"
#include "CSong.h"
#include "EEditorKind.h"
#include "KivResourceIds.h"
#include "TestPaths.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QWindow>

#include <chrono>
#include <thread>

namespace kiv::test {
namespace {

struct PointerCase {
    const char* name;
    UINT editor;      // the view command that opens it
    bool trackList;   // the track list docked at the left
    bool maximised;   // the child frame filling the MDI area
};

class EditorPointer : public ProgramFixture, public ::testing::WithParamInterface<PointerCase> {
protected:
    void SetUp() override
    {
        // A song of a few minutes in 4/4, opened without the splash window (which the first
        // click would only close).
        m_arguments = {"kiv", "/nologo", kiv::test::TestDataPath("/midi/songs/Dixie04.mid").c_str()};
        // The editors' windows, as the program's start installs them.
        CKivApp::SetEditorViewFactory(EDITOR_SCORE, [] { return new CScoreSplitForm; });
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, [] { return new CPianoSplitForm; });
        [[maybe_unused]] const CRuntimeClass* volatile expressionStrip = RUNTIME_CLASS(CExpTilingView);
        ProgramFixture::SetUp();
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        CKivApp::SetEditorViewFactory(EDITOR_SCORE, nullptr);
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, nullptr);
    }
    // The editor's view in whichever child frame holds one.
    template <class View>
    View* FindView() const
    {
        for (CChildFrame* frame : EditorFrames())
            for (QWidget* widget : frame->GetWidget()->findChildren<QWidget*>())
                if (auto* view = dynamic_cast<View*>(CWnd::FromWidget(widget)))
                    return view;
        return nullptr;
    }
    CChildFrame* FrameOf(CWnd* view) const
    {
        for (CChildFrame* frame : EditorFrames())
            if (frame->GetWidget()->isAncestorOf(view->GetWidget()))
                return frame;
        return nullptr;
    }
    // The player locates on its MIDI thread and tells the windows afterwards.
    bool WaitForPosition(CKivView* view, int tick) const
    {
        const auto start = std::chrono::steady_clock::now();
        while (view->GetCaretTick() != tick || Doc()->GetSong()->GetPosition(CSong::POS_CURRENT) != tick) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
                return false;
            QCoreApplication::processEvents();
            std::this_thread::yield();
        }
        return true;
    }
    // A press and release of the left button at a point of the main window, routed by Qt to
    // whichever window lies there.
    void ClickMainWindow(QPoint at)
    {
        QMainWindow* main = Frame()->GetMainWindow();
        QWindow* window = main->windowHandle();
        ASSERT_NE(window, nullptr);
        const QPointF global(main->mapToGlobal(at));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
            QCoreApplication::processEvents();
        }
    }
};

TEST_P(EditorPointer, AClickPutsTheCaretOnTheBeatUnderThePointer)
{
    const PointerCase& c = GetParam();
    if (c.editor != ID_VIEW_SCORE)
        Doc()->OnViewEditor(c.editor);
    QCoreApplication::processEvents();
    CKivView* view = c.editor == ID_VIEW_SCORE ? static_cast<CKivView*>(FindView<CNotationView>())
                                               : static_cast<CKivView*>(FindView<CPianoView>());
    ASSERT_NE(view, nullptr);
    CChildFrame* frame = FrameOf(view);
    ASSERT_NE(frame, nullptr);
    frame->MDIActivate();
    Frame()->GetMainWindow()->resize(1240, 760);
    if (c.maximised)
        frame->GetSubWindow()->showMaximized();
    else
        frame->GetSubWindow()->setGeometry(30, 20, 1000, 560);
    QWidget* client = view->GetClientWidget();
    QMainWindow* main = Frame()->GetMainWindow();
    QCoreApplication::processEvents();
    const int leftWithList = client->mapTo(main, QPoint(0, 0)).x();
    if (!c.trackList) {
        Frame()->SendMessage(WM_COMMAND, ID_VIEW_TRACK_LIST);
        QCoreApplication::processEvents();
        // The editor moved left into the room the list left.
        ASSERT_LT(client->mapTo(main, QPoint(0, 0)).x(), leftWithList);
    }
    Doc()->SetEditTool(ID_EDIT_ARROW);

    // A few beats into the song, away from bar lines (a press on one drags it), a row down from
    // the top so that it falls on a staff or a key rather than on the ruler.
    CRect rect;
    view->GetClientRect(&rect);
    int y = rect.Height() / 2;
    if (auto* score = dynamic_cast<CNotationView*>(view)) {
        // The row's top edge, above its staff: a press on a note or a rest would put the caret
        // on that symbol's tick instead.
        const CRect row = score->GetRowSet()->GetNotationRows().front()->GetRect();
        y = view->LayoutToClient(CPoint(0, row.top + 2)).y;
    }
    for (int beat : {3, 5, 6}) {
        SCOPED_TRACE(beat);
        const int tick = CBeatMap::GetGlobal()->MeasureToTick(beat / 4, beat % 4, 0);
        const int x = view->LayoutToClient(CPoint(view->GetOrigin().x + view->TickToX(tick), 0)).x + 2;
        ASSERT_LT(x, rect.right) << "the beat is out of view";
        ClickMainWindow(client->mapTo(main, QPoint(x, y)));
        EXPECT_TRUE(WaitForPosition(view, tick));
        EXPECT_EQ(view->GetCaretTick(), tick);
        EXPECT_EQ(Doc()->GetSong()->GetPosition(CSong::POS_CURRENT), tick);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , EditorPointer,
    ::testing::Values(PointerCase{"ScoreMaximisedBesideTheTrackList", ID_VIEW_SCORE, true, true},
                      PointerCase{"ScoreMaximisedWithoutTheTrackList", ID_VIEW_SCORE, false, true},
                      PointerCase{"ScoreInItsFrameWithoutTheTrackList", ID_VIEW_SCORE, false, false},
                      PointerCase{"ScoreInItsFrameBesideTheTrackList", ID_VIEW_SCORE, true, false},
                      PointerCase{"PianoRollMaximisedWithoutTheTrackList", ID_VIEW_PIANO, false, true},
                      PointerCase{"PianoRollInItsFrameBesideTheTrackList", ID_VIEW_PIANO, true, false}),
    [](const ::testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::test
