// Shapes applied to the song in the piano window, each one undo step (undo and redo compared
// through the song's bytes): ramps every 30 ticks ending on the shape's last tick, a level line,
// the bend range's limit, velocities, a freehand click, the bar-unit tool, and an apply that
// changes nothing.
#include "ExpressionFixture.h"

#include "CMidiEvent.h"
#include "EEditTool.h"
#include "MusicUtils.h"

namespace kiv::test {
namespace {

constexpr int kVolume = 3;
constexpr int kPanpot = 5;

class ExpressionApply : public ExpressionFixture {
protected:
    using Written = std::vector<std::pair<int, int>>;
    // Two layout x in bar 1 whose ticks lie exactly `span` apart, zoomed in until there are.
    std::pair<int, int> XsApart(int span)
    {
        for (int zoom = 0; zoom < 8; ++zoom) {
            const int start = X(BarTick(1));
            for (int x0 = start; x0 < start + 40; ++x0)
                for (int x1 = x0 + 1; x1 < x0 + 400 && TickAt(x1) - TickAt(x0) <= span; ++x1)
                    if (TickAt(x1) - TickAt(x0) == span)
                        return {x0, x1};
            m_split->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_IN);
        }
        ADD_FAILURE() << "no two columns " << span << " ticks apart";
        return {0, 0};
    }
    // A line from (x0, value0) to (x1, value1), drawn and applied.
    void Line(int x0, int value0, int x1, int value1)
    {
        const int y0 = m_body->ValueToPoint(0, value0).y, y1 = m_body->ValueToPoint(0, value1).y;
        Draw({m_body->LayoutToClient(CPoint(x0, y0)), m_body->LayoutToClient(CPoint(x1, y1))});
        ASSERT_TRUE(Enabled(CExpLeftView::IDC_APPLY));
        Apply();
    }
    static std::vector<int> Ticks(const Written& values)
    {
        std::vector<int> ticks;
        for (const auto& [tick, value] : values)
            ticks.push_back(tick);
        return ticks;
    }
};

TEST_F(ExpressionApply, ARampWritesEvery30TicksAndEndsOnTheShapesLastTickWithItsEndValue)
{
    Kind(kVolume);
    for (int span : {60, 70}) {
        SCOPED_TRACE(span);
        // Plain names, not a structured binding: clang does not let the lambda below capture one.
        const std::pair<int, int> xs = XsApart(span);
        const int x0 = xs.first, x1 = xs.second;
        const int from = TickAt(x0);
        std::vector<int> expected;
        for (int t = from; t < from + span; t += CExpBodyView::kValueStep)
            expected.push_back(t);
        expected.push_back(from + span);
        Recorded(1, [&] { Line(x0, 20, x1, 100); });
        const Written written = Values(g_expKinds[kVolume]);
        EXPECT_EQ(Ticks(written), expected);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.front().second, 20);
        EXPECT_EQ(written.back().second, 100);
        for (size_t i = 1; i < written.size(); ++i)
            EXPECT_LE(written[i - 1].second, written[i].second) << "a rising line";
        EXPECT_FALSE(m_body->IsShapeValid()) << "applied and cleared";
        EXPECT_FALSE(Enabled(CExpLeftView::IDC_APPLY));
        m_doc->OnEditUndo();
    }
}

TEST_F(ExpressionApply, ALevelLineReplacesTheKindsEventsInItsRangeOnly)
{
    Kind(kPanpot);
    AddControl(BarTick(1) - 10, 10, 5);      // before the range: stays
    AddControl(BarTick(2), 10, 100);         // inside: replaced
    AddControl(BarTick(2), 7, 90);           // another controller inside: stays
    AddControl(BarTick(3) + 50, 10, 120);    // after: stays
    Recorded(1, [&] { Line(X(BarTick(1)), 64, X(BarTick(3)), 64); });
    const int from = TickAt(X(BarTick(1))), to = TickAt(X(BarTick(3)));
    Written expected{{BarTick(1) - 10, 5}};
    for (int t = from; t < to; t += CExpBodyView::kValueStep)
        expected.emplace_back(t, 64);
    expected.emplace_back(to, 64);
    expected.emplace_back(BarTick(3) + 50, 120);
    EXPECT_EQ(Values(g_expKinds[kPanpot]), expected);
    EXPECT_EQ(Values(g_expKinds[kVolume]), (Written{{BarTick(2), 90}}));
}

TEST_F(ExpressionApply, TheBendRangeNeverGoesAbove24AndPitchBendsKeepTheirSign)
{
    struct Case {
        int kind;
        int value0, value1;
        int low, high;
    } cases[] = {
        {kExpKindBendRange, 24, 24, 24, 24},
        {kExpKindBendRange, 0, 24, 0, 24},
        {kExpKindPitchBend, -8192, 8191, -8192, 8191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Kind(c.kind);
        Recorded(1, [&] { Line(X(BarTick(1)), c.value0, X(BarTick(2)), c.value1); });
        const Written written = Values(g_expKinds[size_t(c.kind)]);
        ASSERT_GT(written.size(), 60u);
        EXPECT_EQ(written.front().second, c.value0);
        EXPECT_EQ(written.back().second, c.value1);
        for (const auto& [tick, value] : written) {
            EXPECT_GE(value, c.low) << tick;
            EXPECT_LE(value, c.high) << tick;
        }
        m_doc->OnEditUndo();
    }
}

TEST_F(ExpressionApply, VelocitiesFollowTheShapeAndTheBottomRowGivesOneNotZero)
{
    Kind(kExpKindVelocity);
    AddNoteTo(m_track, BarTick(1) - 100, 60, 60, 90);
    AddNoteTo(m_track, BarTick(1) + 240, 60, 62, 90);
    AddNoteTo(m_track, BarTick(2) - 240, 60, 64, 90);
    // Undo and redo load the track again: each look finds the note anew.
    const auto velocity = [&](int key) {
        for (const auto& [start, part] : m_track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (IsNoteEvent(event) && static_cast<const CMidiEvent*>(event)->GetA() == key)
                    return static_cast<const CMidiEvent*>(event)->GetB();
        ADD_FAILURE() << "no note " << key;
        return -1;
    };
    Recorded(1, [&] { Line(X(BarTick(1)), 0, X(BarTick(2)), 0); });
    EXPECT_EQ(velocity(62), 1);
    EXPECT_EQ(velocity(64), 1);
    EXPECT_EQ(velocity(60), 90) << "outside the shape";
    // A rising line: the later note louder.
    Recorded(1, [&] { Line(X(BarTick(1)), 10, X(BarTick(2)), 120); });
    EXPECT_GT(velocity(62), 10);
    EXPECT_GT(velocity(64), velocity(62));
    EXPECT_LE(velocity(64), 120);
}

TEST_F(ExpressionApply, AVelocityShapeThatChangesNothingOrMeetsNoNoteRecordsNoStep)
{
    Kind(kExpKindVelocity);
    Recorded(0, [&] { Line(X(BarTick(1)), 50, X(BarTick(2)), 50); });
    AddNoteTo(m_track, BarTick(1) + 480, 60, 62, 127);
    Recorded(0, [&] { Line(X(BarTick(1)), 127, X(BarTick(2)), 127); });
    EXPECT_FALSE(m_body->IsShapeValid()) << "the shape goes all the same";
}

TEST_F(ExpressionApply, AFreehandClickWritesTheClickedValueAtItsTick)
{
    Kind(kVolume);
    Method(EExpMethod::Freehand);
    const int x = X(BarTick(2)) + 3;
    const int tick = TickAt(x);
    AddControl(tick, 7, 10);
    const CPoint click = m_body->LayoutToClient(CPoint(x, m_body->ValueToPoint(0, 80).y));
    Recorded(1, [&] { Draw({click}); });
    EXPECT_EQ(Values(g_expKinds[kVolume]), (Written{{tick, 80}}));
}

TEST_F(ExpressionApply, AFreehandStrokeIsAppliedAtTheRelease)
{
    Kind(kVolume);
    Method(EExpMethod::Freehand);
    const int y = m_body->ValueToPoint(0, 30).y;
    Recorded(1, [&] {
        Draw({m_body->LayoutToClient(CPoint(X(BarTick(1)), y)), m_body->LayoutToClient(CPoint(X(BarTick(2)), y))});
    });
    const Written written = Values(g_expKinds[kVolume]);
    const int span = TickAt(X(BarTick(2))) - TickAt(X(BarTick(1)));
    EXPECT_EQ(written.size(), size_t((span + CExpBodyView::kValueStep - 1) / CExpBodyView::kValueStep + 1));
    for (const auto& [tick, value] : written)
        EXPECT_EQ(value, 30) << tick;
}

TEST_F(ExpressionApply, TheBarUnitToolLeavesTheNotesOfTheBarsAlone)
{
    Kind(kVolume);
    AddNoteTo(m_track, BarTick(1) + 100, 240, 60);
    AddNoteTo(m_track, BarTick(2) + 900, 240, 64);
    AddControl(BarTick(1) + 1000, 91, 33);
    const Written notes = Values(g_expKinds[kExpKindVelocity]);
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_BAR_UNIT);
    Recorded(1, [&] { Line(X(BarTick(1)) + 2, 40, X(BarTick(2)) + 50, 60); });
    EXPECT_EQ(Values(g_expKinds[kExpKindVelocity]), notes);
    EXPECT_EQ(Values(g_expKinds[0]), (Written{{BarTick(1) + 1000, 33}})) << "another controller stays";
    EXPECT_GT(Values(g_expKinds[kVolume]).size(), 60u);
}

// The body keeps its reading of the kind's events between repaints and, after its own apply,
// reads again only the stretch the apply changed: what it then draws is what a body reading the
// whole track draws, on both sides of the stretch and at its ends.
TEST_F(ExpressionApply, AfterAnApplyTheBodyDrawsWhatItDrawsReadingTheTrackAfresh)
{
    Kind(kVolume);
    const int x0 = X(BarTick(1) + 240), x1 = X(BarTick(1) + 1440);
    const int from = TickAt(x0), to = TickAt(x1);
    for (const auto& [tick, value] : {std::pair{BarTick(1) + 60, 20}, {from - 1, 110}, {from, 90}, {from + 500, 70},
                                      {to, 100}, {to + 200, 5}, {BarTick(2) + 100, 50}})
        AddControl(tick, 7, value);
    m_body->OnTrackChanged();
    Repaint(m_body);
    const auto image = [&] { return m_body->GetClientImage()->copy(); };
    const QImage before = image();
    Line(x0, 40, x1, 60);
    Repaint(m_body);
    const QImage applied = image();
    EXPECT_NE(applied, before) << "the line is drawn";
    m_body->OnTrackChanged();
    Repaint(m_body);
    EXPECT_EQ(applied, image());
}

}  // namespace
}  // namespace kiv::test
