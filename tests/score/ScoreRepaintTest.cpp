// What the score window shows is what its layout places: wherever a row moved or changed height
// (the song opened, the rows scrolled, a staff grown by a low note or shrunk back, a lane
// ticked), the picture on the screen is the one a paint of the whole window draws, and that paint
// leaves no band of the window without a row, a gap or the background under the rows.
#include "CHintParam.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CScoreTrackSet.h"
#include "CStaveNotationTrack.h"
#include "CTrack.h"
#include "EKivHint.h"
#include "ScoreWindowFixture.h"
#include "TestPaths.h"
#include "CInstrument.h"
#include "ToneFiles.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include <cstdint>
#include <string>

namespace kiv::test {
namespace {

class ScoreRepaint : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        m_font.emplace();
        // The program's General MIDI names on the port: the tone labels are as wide as it shows
        // them, and a staff makes room under a label for the notes it would meet.
        m_tones = CreateInstrument(CString(DataPath("/Tone/GM.csv")), TRUE);
        g_portInstruments[0] = m_tones.get();
    }
    void TearDown() override
    {
        ScoreWindowFixture::TearDown();
        g_portInstruments.erase(0);
    }
    // The song opened as the program opens it, in a window of the fixture's size (not maximised).
    void Open(const char* name)
    {
        CloseWindow();
        ASSERT_TRUE(m_doc->OnOpenDocument((TestDataPath("/score/repaint/") + name).c_str()));
        OpenWindow();
        QCoreApplication::processEvents();
        m_score->UpdateWindow();
    }
    QImage Shown() { return m_score->GetClientImage()->copy(); }
    // The picture shown is the one the window paints on a new off-screen bitmap (the window's
    // height changed by a pixel and back): no line of it is left from before the layout changed,
    // nor from a part of the bitmap no paint covers; and that paint leaves no band of three or
    // more lines black from edge to edge (no row, gap or background drawn there).
    void ExpectShowsItsLayout()
    {
        const QImage before = Shown();
        CRect frame;
        m_frame->GetWindowRect(&frame);
        for (int grow : {1, 0}) {
            m_frame->MoveWindow(frame.left, frame.top, frame.Width(), frame.Height() + grow);
            QCoreApplication::processEvents();
            m_score->UpdateWindow();
        }
        const QImage after = Shown();
        ASSERT_EQ(before.size(), after.size());
        int stale = -1;
        for (int y = 0; y < after.height() && stale < 0; ++y)
            for (int x = 0; x < after.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    stale = y;
                    break;
                }
        EXPECT_EQ(stale, -1) << "a part of the picture from before the layout changed";
        int blackRun = 0, band = -1;
        for (int y = 0; y < after.height() && band < 0; ++y) {
            bool black = true;
            for (int x = 0; x < after.width() - 1 && black; ++x)
                black = (after.pixel(x, y) & 0xFFFFFF) == 0;
            blackRun = black ? blackRun + 1 : 0;
            if (blackRun >= 3)
                band = y - 2;
        }
        EXPECT_EQ(band, -1) << "a black band across the window";
    }
    void Wheel(int steps)
    {
        QWidget* widget = m_score->GetClientWidget();
        const QPoint p(300, 200);
        for (int i = 0; i < steps; ++i) {
            QWheelEvent wheel(QPointF(p), QPointF(widget->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &wheel);
            QCoreApplication::processEvents();
            m_score->UpdateWindow();
        }
    }
    // A note far under the staff on the second beat the window shows, added as the program adds
    // one, and the window painted: the staff grows to take it.
    void AddLowNote(CMidiTrack& track)
    {
        CEventList list;
        list.Add(new CMidiEvent(0, track.GetChannel(), m_score->GetVisibleTickRange().from + 480, MEK_NOTE, 12, 100, 0, 480));
        ASSERT_TRUE(m_doc->AddNotes(list, track));
        QCoreApplication::processEvents();
        m_score->UpdateWindow();
    }
    std::unique_ptr<CInstrument> m_tones;
};

// Sixteen staves of random notes over the whole range: each staff's height follows its notes and
// its tone label, and the rows below move with it.
TEST_F(ScoreRepaint, NoBandOrStalePartWhereARowMovedOrChangedHeight)
{
    Open("random-40.mid");
    {
        SCOPED_TRACE("opened");
        ExpectShowsItsLayout();
    }
    {
        SCOPED_TRACE("three wheel steps down");
        Wheel(3);
        ExpectShowsItsLayout();
    }
    {
        SCOPED_TRACE("a low note makes the second staff taller");
        auto* staff = dynamic_cast<CStaveNotationTrack*>(m_score->GetRowSet()->GetNotationRows().at(1));
        ASSERT_NE(staff, nullptr);
        auto* track = dynamic_cast<CMidiTrack*>(staff->GetTrack());
        const int height = staff->GetRect().Height();
        AddLowNote(*track);
        EXPECT_GT(staff->GetRect().Height(), height);
        ExpectShowsItsLayout();
    }
}

// Two staves of a new song, so that the window is taller than the rows it shows: the background
// under the stack is in view.
class ScoreRepaintShortStack : public ScoreRepaint {
protected:
    void ChooseTracks() override
    {
        ScoreRepaint::ChooseTracks();
        int staves = 0;
        for (CTrack* track : *m_doc->GetTracks())
            if (IsMidiKind(track->GetKind()) && dynamic_cast<CMidiTrack*>(track))
                track->SetSelected(staves++ < 2);
    }
    CStaveNotationTrack* FirstStaff()
    {
        return dynamic_cast<CStaveNotationTrack*>(m_score->GetRowSet()->GetNotationRows().at(0));
    }
    // The client line under the last row.
    int StackBottom()
    {
        const CScoreTrackSet* rows = m_score->GetRowSet();
        return rows->GetOrigin().y + rows->GetTotalHeight() - m_score->GetScrollPosition().y;
    }
};

// A low note makes the first staff taller and its undo makes it shrink back: the staff under it
// moves down and up again, and where it stood lowest the window shows the background once more,
// not a copy of it under the stack.
TEST_F(ScoreRepaintShortStack, AStaffThatShrinksBackLeavesNoCopyOfTheLastStaffBelowTheStack)
{
    // Opened again with the port's tones, as the program opens a song.
    CloseWindow();
    OpenWindow();
    m_score->UpdateWindow();
    ASSERT_EQ(m_score->GetRowSet()->GetNotationRows().size(), 2u);
    CStaveNotationTrack* staff = FirstStaff();
    ASSERT_NE(staff, nullptr);
    auto* track = dynamic_cast<CMidiTrack*>(staff->GetTrack());
    ASSERT_NE(track, nullptr);
    const int height = staff->GetRect().Height();
    const int bottom = StackBottom();
    AddLowNote(*track);
    ASSERT_GT(FirstStaff()->GetRect().Height(), height);
    CRect client;
    m_score->GetClientRect(&client);
    ASSERT_LT(StackBottom(), client.bottom) << "the window must be taller than the grown stack";
    {
        SCOPED_TRACE("grown");
        ExpectShowsItsLayout();
    }
    m_doc->OnEditUndo();
    QCoreApplication::processEvents();
    m_score->UpdateWindow();
    ASSERT_EQ(FirstStaff()->GetRect().Height(), height);
    ASSERT_EQ(StackBottom(), bottom);
    {
        SCOPED_TRACE("shrunk back");
        ExpectShowsItsLayout();
    }
}

// The lyric lane ticked in a window that is not maximised: the rows under it move down, and no
// line of the staff that stood there is left under the lane.
TEST_F(ScoreRepaint, TickingTheLyricLaneLeavesNothingOfTheRowsItPushedDown)
{
    Open("lyrics-memo-chords.kiv");
    ExpectShowsItsLayout();
    // As the track list ticks it.
    Song().SetTrackSelected(STI_LYRICS, true);
    const LPARAM shown = (LPARAM(1) << 16) | LPARAM(std::uint16_t(STI_LYRICS));
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(shown));
    QCoreApplication::processEvents();
    m_score->UpdateWindow();
    ExpectShowsItsLayout();
}

}  // namespace
}  // namespace kiv::test
