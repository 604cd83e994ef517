// The mixer's stack of strips: a strip dragged by its background to another place re-orders the
// song's tracks (the track list rebuilt, hint 24, the document modified); one dragged without
// changing the order, or a TAB string's strip moved alone, snaps back; the TAB strip takes its
// members along. Re-ordering from the song follows the display order and drops strips of tracks
// no longer shown.
#include "CDlgMixerTab.h"
#include "EKivHint.h"
#include "MixerFixture.h"

#include <QMouseEvent>

namespace {

using namespace kiv::test;

class MixerStack : public MixerFixture {
protected:
    // Drags the strip by its bare background (between its number and its name) by dy pixels and
    // lets it go.
    void DragStrip(CDlgMixerTrackMod* strip, int dy)
    {
        const QPoint grip(19, 10);
        HoldLeftButton(true);
        SendMouse(strip, QEvent::MouseButtonPress, Qt::LeftButton, grip);
        QCoreApplication::processEvents();  // the posted start of the drag
        ASSERT_EQ(CWnd::GetCapture(), strip) << "the strip follows the mouse";
        const QPoint start = strip->GetClientWidget()->mapToGlobal(grip);
        for (int step = 1; step <= 2; ++step)
            MouseAt(strip, QEvent::MouseMove, start + QPoint(7 * step, dy * step / 2));
        HoldLeftButton(false);
        MouseAt(strip, QEvent::MouseButtonRelease, start + QPoint(14, dy));
    }
    static void MouseAt(CWnd* wnd, QEvent::Type type, QPoint global)
    {
        QWidget* client = wnd->GetClientWidget();
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, QPointF(client->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    std::vector<int> StripTracks() const
    {
        std::vector<int> ids;
        for (CDlgMixerTrackMod* strip : m_mixer->GetStrips())
            ids.push_back(strip->GetTrack()->GetId());
        return ids;
    }
    // The strips' tracks from top to bottom as they lie in the window.
    std::vector<int> StackedTracks() const
    {
        std::vector<std::pair<int, int>> tops;
        for (CDlgMixerTrackMod* strip : m_mixer->GetStrips())
            tops.emplace_back(TopOf(strip), strip->GetTrack()->GetId());
        std::sort(tops.begin(), tops.end());
        std::vector<int> ids;
        for (const auto& [top, id] : tops)
            ids.push_back(id);
        return ids;
    }
    int OrderHints() const
    {
        return int(std::count_if(m_view.updates.begin(), m_view.updates.end(),
                                 [](const RecordingView::Update& u) { return u.code == KIVHINT_DISPLAY_ORDER; }));
    }
    // The display order's entries that are not special tracks.
    std::vector<int> OrdinaryOrder()
    {
        std::vector<int> ids;
        for (int id : Song().GetDisplayOrder())
            if (id >= 0 || id == STI_TAB)
                ids.push_back(id);
        return ids;
    }
};

TEST_F(MixerStack, AStripDraggedToAnotherPlaceReordersTheSongsTracks)
{
    struct Case {
        const char* name;
        int strip;  // its index in the stack
        int dy;
        std::vector<int> first5;  // the strips' tracks at the top of the stack afterwards
    } cases[] = {
        {"down past one strip", 0, 25, {1, 0, 2, 3, 4}},
        {"up to the top", 4, -85, {4, 1, 0, 2, 3}},
        {"down past two strips", 1, 45, {4, 0, 2, 1, 3}},
    };
    const std::size_t count = Song().GetDisplayOrder().size();
    int hints = 0;
    for (const Case& c : cases) {
        m_doc->SetModifiedFlag(FALSE);
        m_frame.calls.clear();
        DragStrip(Strip(c.strip), c.dy);
        const std::vector<int> tracks = StripTracks();
        EXPECT_EQ(std::vector<int>(tracks.begin(), tracks.begin() + 5), c.first5) << c.name;
        EXPECT_EQ(StackedTracks(), tracks) << c.name << ": stacked in the new order";
        for (int i = 0; i < int(tracks.size()); ++i)
            EXPECT_EQ(TopOf(Strip(i)), 20 + 20 * i) << c.name;
        const std::vector<int> ordinary = OrdinaryOrder();
        EXPECT_EQ(std::vector<int>(ordinary.begin(), ordinary.begin() + 5), c.first5) << c.name;
        EXPECT_EQ(Song().GetDisplayOrder().size(), count) << c.name << ": nothing lost or doubled";
        EXPECT_TRUE(m_doc->IsModified()) << c.name;
        EXPECT_EQ(OrderHints(), ++hints) << c.name;
        EXPECT_EQ(std::count(m_frame.calls.begin(), m_frame.calls.end(), "RefreshTrackList"), 1) << c.name;
    }
    std::vector<int> sorted = Song().GetDisplayOrder();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no id twice";
}

TEST_F(MixerStack, AStripDraggedWithoutChangingTheOrderSnapsBack)
{
    const std::vector<int> order = Song().GetDisplayOrder();
    m_doc->SetModifiedFlag(FALSE);
    DragStrip(Strip(3), 6);
    EXPECT_EQ(TopOf(Strip(3)), 80) << "back in its slot";
    EXPECT_EQ(Song().GetDisplayOrder(), order);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(OrderHints(), 0);
}

TEST_F(MixerStack, AStringStripSnapsBackUnderItsTabStripWhichTakesItsMembersAlong)
{
    MakeTabGroup(10);
    const std::vector<int> order = Song().GetDisplayOrder();
    ASSERT_EQ(StripTracks()[10], STI_TAB);
    const int hints = OrderHints();
    // A string's strip is not dragged by its background: its TAB strip drives it.
    CDlgMixerTrackMod* string = StripOf(13);
    HoldLeftButton(true);
    SendMouse(string, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(19, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    HoldLeftButton(false);
    SendMouse(string, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(19, 10));
    // Moved all the same, it goes back under its TAB strip.
    string->SetWindowPos(nullptr, 0, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(StripTracks(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, STI_TAB, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(StackedTracks(), StripTracks()) << "the string's strip back under its TAB strip";
    EXPECT_EQ(Song().GetDisplayOrder(), order);
    EXPECT_EQ(OrderHints(), hints);

    DragStrip(Strip(10), -210);  // the TAB strip above the first strip
    EXPECT_EQ(StripTracks(), (std::vector<int>{STI_TAB, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(StackedTracks(), StripTracks());
    EXPECT_EQ(OrdinaryOrder(), StripTracks()) << "the group moved with its TAB track";
    EXPECT_EQ(OrderHints(), hints + 1);
}

TEST_F(MixerStack, ReorderingFollowsTheDisplayOrderAndDropsStripsOfTracksNoLongerShown)
{
    std::vector<int>& order = Song().GetDisplayOrder();
    const auto at = [&order](int id) { return std::find(order.begin(), order.end(), id); };
    std::iter_swap(at(0), at(5));
    order.erase(at(7));
    m_mixer->ArrangeStrips(FALSE);
    EXPECT_EQ(StripTracks(), (std::vector<int>{5, 1, 2, 3, 4, 0, 6, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(StackedTracks(), StripTracks());
    CRect client;
    m_mixer->GetClientRect(&client);
    EXPECT_EQ(client.Height(), 20 + 15 * 20) << "the window fits the strips left";
    m_mixer->ArrangeStrips(TRUE);
    EXPECT_EQ(m_mixer->GetStrips().size(), 15u) << "a rebuild makes strips only for the tracks shown";
}

}  // namespace
