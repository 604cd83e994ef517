// The expression body in the piano window: shapes drawn with the injected mouse (a line drawn
// backwards, a freehand stroke going back, the bar limit, a drag started in the left form's edge)
// and what the body draws in its client image (the kind's default, a step line, velocity bars,
// the middle line, the grid, another current track).
#include "ExpressionFixture.h"

#include "CModalRunner.h"
#include "EEditTool.h"
#include "CHintParam.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "CStringTable.h"
#include "WindowTestSupport.h"

namespace kiv::test {
namespace {

// Indices of event kinds as Kind() takes them, not controller numbers: the tests below add
// controller 7 events and look for them under kind 3.
constexpr int kVolume = 3;
constexpr int kPanpot = 5;
// Colours without an alpha byte, to be compared with what Pixel() returns. QImage::pixel() on an
// opaque image would give 0xFFFF0000 for the same red.
const QRgb kRed = 0xFF0000;
const QRgb kWhite = 0xFFFFFF;

// Two coordinate systems meet here: layout points, which X() and ValueToPoint() work in, and
// client points, which the mouse and the pixel checks use. The helpers turn the first into the
// second with the body's own conversion, so expected places follow its scroll and height instead
// of fixed numbers.
class ExpressionDrawing : public ExpressionFixture {
protected:
    QRgb Pixel(CPoint client) { return ClientPixel(m_body, client.x, client.y); }
    // The client row of a value.
    int Row(int value) { return m_body->LayoutToClient(m_body->ValueToPoint(0, value)).y; }
    // Holds for the present scroll only, so ask again after ShowTick(). The 0 is a filler height,
    // as only x is used.
    int ClientX(int tick) { return m_body->LayoutToClient(CPoint(X(tick), 0)).x; }
    int Width()
    {
        CRect client;
        m_body->GetClientRect(&client);
        return client.Width();
    }
    // Scrolls through the piano roll rather than the body, and repaints so that pixels read
    // afterwards belong to the new position.
    void ShowTick(int tick)
    {
        const int bar = CKivView::BarOfTick(tick);
        // The present y is passed back, so only the horizontal position changes.
        m_roll->ScrollToPosition(CPoint(m_roll->GetBarScrollX(bar), m_roll->GetScrollPosition().y));
        m_roll->SetFirstVisibleBar(bar);
        Repaint(m_body);
    }
};

TEST_F(ExpressionDrawing, ALineDrawnBackwardsStartsAtItsLeftEnd)
{
    Kind(kVolume);
    // The press is at bar 2 with value 100 and the release at bar 1 with 20. The ends are swapped
    // by time: point 0 becomes the left end with 20, and the fields read 20 and 100.
    Draw({At(BarTick(2), 100), At(BarTick(1), 20)});
    ASSERT_TRUE(m_body->IsShapeValid());
    EXPECT_LT(m_body->GetShapePoint(0).x, m_body->GetShapePoint(3).x);
    EXPECT_EQ(m_body->PointToTickValue(m_body->GetShapePoint(0)).value, 20);
    EXPECT_EQ(Field(CExpLeftView::IDC_START), "20");
    EXPECT_EQ(Field(CExpLeftView::IDC_END), "100");
    for (UINT id : {CExpLeftView::IDC_START, CExpLeftView::IDC_END, CExpLeftView::IDC_APPLY})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(ExpressionDrawing, AFreehandStrokeGoingBackKeepsTheLastHeightOfEachColumn)
{
    Kind(kVolume);
    Method(EExpMethod::Freehand);
    const int x = X(BarTick(1)), high = m_body->ValueToPoint(0, 100).y, low = m_body->ValueToPoint(0, 10).y;
    // The first move fills columns x to x + 20 with the high row. The next goes straight down in
    // column x + 20, and the last runs back to x + 10 at the low row. That leaves 10 high columns,
    // x to x + 9, and 11 low ones, 21 in all.
    BodyMouse(QEvent::MouseButtonPress, m_body->LayoutToClient(CPoint(x, high)));
    BodyMouse(QEvent::MouseMove, m_body->LayoutToClient(CPoint(x + 20, high)));
    BodyMouse(QEvent::MouseMove, m_body->LayoutToClient(CPoint(x + 20, low)));
    BodyMouse(QEvent::MouseMove, m_body->LayoutToClient(CPoint(x + 10, low)));
    const CExpBodyView::CFreeHandPt& stroke = m_body->GetFreehandPoints();
    ASSERT_EQ(stroke.size(), 21u) << "one height a column";
    for (const auto& [column, y] : stroke)
        EXPECT_EQ(y, column < x + 10 ? high : low) << column - x;
    // The stroke has to be examined before this, because the release empties it.
    BodyMouse(QEvent::MouseButtonRelease, m_body->LayoutToClient(CPoint(x + 10, low)));
    EXPECT_TRUE(m_body->GetFreehandPoints().empty()) << "applied at the release";
}

TEST_F(ExpressionDrawing, APressOrAReleaseInBar999IsRefusedAndLeavesNoShape)
{
    Kind(kVolume);
    CModalRunner::Get().Reset();
    const int last = BarTick(CKivView::kLastBar);
    // Puts the bar before the limit at the left, so that the mouse can reach both sides of it.
    ShowTick(last - 1);
    BodyMouse(QEvent::MouseButtonPress, At(last + 100, 50));
    // A refused press neither sets a start point nor captures the mouse, and the release that
    // follows it brings no second message.
    EXPECT_EQ(m_body->GetShapePoint(0).x, CExpBodyView::kUnset);
    EXPECT_NE(CWnd::GetCapture(), m_body);
    BodyMouse(QEvent::MouseButtonRelease, At(last + 100, 50));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], kiv::LoadResString(IDS_BAR_LIMIT));

    // A drag stops before the bar; a release in it drops the shape.
    CModalRunner::Get().Reset();
    BodyMouse(QEvent::MouseButtonPress, At(last - 1000, 50));
    BodyMouse(QEvent::MouseMove, At(last + 300, 80));
    EXPECT_LT(TickAt(m_body->GetShapePoint(3).x), last);
    BodyMouse(QEvent::MouseButtonRelease, At(last + 300, 80));
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_FALSE(m_body->IsShapeValid());
    EXPECT_EQ(m_body->GetShapePoint(0).x, CExpBodyView::kUnset);
    EXPECT_FALSE(Enabled(CExpLeftView::IDC_APPLY));
    // Applying without a shape must leave the song byte for byte as it was.
    const std::vector<BYTE> bytes = SongBytes();
    Apply();
    EXPECT_EQ(SongBytes(), bytes);
}

TEST_F(ExpressionDrawing, APressInTheLeftFormsEdgeStartsAtTheBodysLeftEdge)
{
    Kind(kVolume);
    CRect left;
    m_left->GetClientRect(&left);
    const int y = Row(40);
    // The press lands in the left form, 5 pixels from its right edge, at the height of 40.
    CPoint press(left.right - 5, y);
    // Going through screen coordinates gives the same spot as the body sees it: a negative x, left
    // of its client area.
    m_left->ClientToScreen(&press);
    m_body->ScreenToClient(&press);
    ASSERT_LT(press.x, 0);
    QWidget* form = m_left->GetClientWidget();
    const QPoint at(left.right - 5, y);
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(form->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &e);
    // The expected start keeps the height of the press but has its x pulled to client column 0.
    const CPoint edge = m_body->ClientToLayout(CPoint(0, press.y));
    EXPECT_EQ(m_body->GetShapePoint(0), edge);
    EXPECT_EQ(Field(CExpLeftView::IDC_START), "") << "not until the drag enters the body";
    BodyMouse(QEvent::MouseMove, At(BarTick(1), 90));
    // The value is read back from the edge point instead of being written as 40, since the height
    // was taken in the left form and the two windows' tops need not line up.
    EXPECT_EQ(Field(CExpLeftView::IDC_START), CString(std::to_string(m_body->PointToTickValue(edge).value)));
    BodyMouse(QEvent::MouseButtonRelease, At(BarTick(1), 90));
    EXPECT_TRUE(m_body->IsShapeValid());
    EXPECT_EQ(Field(CExpLeftView::IDC_END), "90");
}

TEST_F(ExpressionDrawing, WithoutEventsTheKindsDefaultIsOneLevelLine)
{
    struct Case {
        int kind;
        int value;
    } cases[] = {{kVolume, 100}, {kPanpot, 64}, {0, 40}};
    for (const Case& c : cases) {
        Kind(c.kind);
        Repaint(m_body);
        // Both edges and the middle are sampled, so a line that stops short fails; the look 3
        // pixels higher rules out a filled area above it.
        for (int x : {2, Width() / 2, Width() - 2}) {
            EXPECT_EQ(Pixel(CPoint(x, Row(c.value))), kRed) << c.kind << " at " << x;
            EXPECT_NE(Pixel(CPoint(x, Row(c.value) - 3)), kRed) << c.kind << " at " << x;
        }
    }
}

TEST_F(ExpressionDrawing, AStepLineHoldsEachValueUntilTheNextEvent)
{
    Kind(kVolume);
    AddControl(BarTick(1), 7, 30);
    AddControl(BarTick(1) + 960, 7, 110);
    Repaint(m_body);
    // The columns sampled below must lie inside the client area.
    ASSERT_LT(ClientX(BarTick(1) + 1440), Width());
    EXPECT_EQ(Pixel(CPoint(ClientX(BarTick(1)) - 3, Row(100))), kRed) << "the default before the first event";
    EXPECT_EQ(Pixel(CPoint(ClientX(BarTick(1) + 480), Row(30))), kRed);
    // Halfway between the rows of 30 and 110 only the vertical stroke at the event can be red.
    EXPECT_EQ(Pixel(CPoint(ClientX(BarTick(1) + 960), (Row(30) + Row(110)) / 2)), kRed) << "the rise at the event";
    EXPECT_EQ(Pixel(CPoint(ClientX(BarTick(1) + 1440), Row(110))), kRed);
    EXPECT_EQ(Pixel(CPoint(Width() - 2, Row(110))), kRed) << "the last value to the right edge";
    EXPECT_NE(Pixel(CPoint(ClientX(BarTick(1) + 1440), Row(30))), kRed);
}

TEST_F(ExpressionDrawing, TheValueAtTheLeftEdgeComesFromAnEarlierPartOfTheTrack)
{
    Kind(kVolume);
    AddControl(60, 7, 30);
    {
        // The lock covers the change to the track's parts and is released by the end of the scope,
        // before the repaint.
        CSongLock lock = Song().Lock();
        std::unique_ptr<CPart> later = m_track->CreatePart(nullptr);
        // Position and length are set while the part is still owned here; the move below hands it
        // to the track.
        later->SetTick(BarTick(4));
        later->SetLength(BarTick(8) - BarTick(4));
        m_track->AddPart(std::move(later));
        Song().UpdateEnd(false);
    }
    ShowTick(BarTick(6));
    // Makes sure the event at tick 60 is far out of view, so the 30 must be found by looking back
    // past the empty later part.
    ASSERT_GE(m_body->GetVisibleTickRange().from, BarTick(5));
    EXPECT_EQ(Pixel(CPoint(2, Row(30))), kRed);
    EXPECT_NE(Pixel(CPoint(2, Row(100))), kRed) << "not the default";
}

// No kind is chosen, so this relies on the body starting with velocities.
TEST_F(ExpressionDrawing, VelocitiesAreBarsFromTheValueDownToTheBottom)
{
    AddNoteTo(m_track, BarTick(1), 480, 60, 100);
    AddNoteTo(m_track, BarTick(1) + 960, 480, 62, 20);
    Repaint(m_body);
    CRect client;
    m_body->GetClientRect(&client);
    for (const auto& [tick, velocity] : std::vector<std::pair<int, int>>{{BarTick(1), 100}, {BarTick(1) + 960, 20}}) {
        const int x = ClientX(tick);
        EXPECT_EQ(Pixel(CPoint(x, Row(velocity))), kRed) << velocity;
        EXPECT_EQ(Pixel(CPoint(x, client.bottom - 2)), kRed) << velocity;
        EXPECT_NE(Pixel(CPoint(x, Row(velocity) - 3)), kRed) << velocity;
    }
    // The first note ends at this tick: a bar marks a note's start and does not stretch over its
    // length.
    EXPECT_NE(Pixel(CPoint(ClientX(BarTick(1) + 480), client.bottom - 2)), kRed) << "no bar between the notes";
}

TEST_F(ExpressionDrawing, TheMiddleLineAlwaysAndTheGridExceptWithTheTrackUnitTool)
{
    Kind(kVolume);
    // Halfway between the rows of 127 and 0, worked out in layout and then turned into a client
    // row.
    const int middle = (m_body->ValueToPoint(0, 127).y + m_body->ValueToPoint(0, 0).y) / 2;
    const int row = m_body->LayoutToClient(CPoint(0, middle)).y;
    const int barLine = ClientX(BarTick(1));
    Repaint(m_body);
    EXPECT_NE(Pixel(CPoint(barLine, 200)), kWhite) << "a bar line of the grid";
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_TRACK_UNIT);
    Repaint(m_body);
    EXPECT_EQ(Pixel(CPoint(barLine, 200)), kWhite) << "no grid";
    // Seven columns beside the bar line, so the colour found is the middle line's own.
    EXPECT_EQ(Pixel(CPoint(barLine + 7, row)), QRgb(0x8CAAB4));
}

TEST_F(ExpressionDrawing, AnotherCurrentTrackIsShownAtOnce)
{
    Kind(kVolume);
    AddControl(BarTick(1), 7, 30);
    Repaint(m_body);
    ASSERT_EQ(Pixel(CPoint(ClientX(BarTick(1) + 960), Row(30))), kRed);
    // The track list makes another track current: the strip shows its (absent) events.
    CMidiTrack* other = Track(1);
    ASSERT_NE(other, nullptr);
    Song().SetActiveTrack(other);
    // The hint's pointer argument carries a packed number, not an object: 1 in the upper half and
    // the track id in the low 16 bits, so id 5 gives 0x10005. The 16-bit cast keeps a negative id
    // from overwriting the upper half.
    const LPARAM value = (LPARAM(1) << 16) | LPARAM(std::uint16_t(other->GetId()));
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(value));
    // UpdateWindow paints only what is already invalid, so the new picture appears only if the
    // hint itself made the body invalidate.
    m_body->UpdateWindow();
    EXPECT_NE(Pixel(CPoint(ClientX(BarTick(1) + 960), Row(30))), kRed);
    EXPECT_EQ(Pixel(CPoint(ClientX(BarTick(1) + 960), Row(100))), kRed);
}

}  // namespace
}  // namespace kiv::test
