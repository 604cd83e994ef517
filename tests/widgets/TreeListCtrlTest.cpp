// The tree-list control: its row records beside the list's items, the click on the icon and on
// the cells, dragging rows with their indented children (the drop rules, the picture, the hot
// item), the auto-scroll near the edges, and a drag that loses the mouse.
#include "CTreeListCtrl.h"

#include "CImageList.h"
#include "Cursor.h"
#include "UiSeams.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

// Records each cell click in place of the base class's handling, so a test can compare the exact
// clicks and see that an icon click produced none.
class CRecordingTree : public CTreeListCtrl {
public:
    std::vector<std::pair<int, int>> cellClicks;  // row, column
    LRESULT OnCellClick(int index, int subItem, const NMITEMACTIVATE*) override
    {
        cellClicks.emplace_back(index, subItem);
        return 1;
    }
};

// Rows A, B with its children b1 and b2, then C to Z; the list shows about nine of them.
class TreeList : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        m_host = std::make_unique<CWnd>();
        m_tree = std::make_unique<CRecordingTree>();
        // The host is 100 wider than the tree, which leaves room beside it for a second window
        // that can take the mouse.
        ASSERT_TRUE(m_host->Create(nullptr, "树", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
        ASSERT_TRUE(m_tree->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER,
                                  CRect(0, 0, 200, 9 * 20), m_host.get(), 1));
        m_tree->InsertColumn(0, "name", LVCFMT_LEFT, 120);
        m_tree->InsertColumn(1, "one", LVCFMT_CENTER, 16);
        m_tree->InsertColumn(2, "two", LVCFMT_CENTER, 16);
        ASSERT_TRUE(m_tree->LoadImages());
        const char* names[] = {"A", "B", "b1", "b2"};
        // Rows 2 and 3 get indent 1 and so become the children of row 1. With C to Z after them
        // there are 28 rows.
        for (int i = 0; i < 4; ++i)
            m_tree->InsertRow(names[i], 8, i >= 2 ? 1 : 0, false);
        for (char c = 'C'; c <= 'Z'; ++c)
            m_tree->InsertRow(std::string(1, c).c_str(), 8, 0, false);
        QCoreApplication::processEvents();
    }
    // Some tests call TearDown and SetUp themselves for every case, so this has to leave nothing
    // behind: the cursor hook and the capture are released, and the child tree goes before its
    // host.
    void TearDown() override
    {
        kiv::SetCursorPosHook(nullptr);
        CWnd::ReleaseCapture();
        m_tree.reset();
        m_host.reset();
        QCoreApplication::processEvents();
    }
    int Row() const { return m_tree->GetRowHeight(); }
    // The middle of a row in client coordinates, allowing for the scroll position. With a row
    // height of 20 and the list at the top, row 4 gives y = 4 * 20 + 10 = 90.
    QPoint At(int x, int row) const { return QPoint(x, (row - m_tree->GetTopIndex()) * Row() + Row() / 2); }
    // A move changes no button, so the button is NoButton, while the held left button is given in
    // the button state. Without that state it would not be a drag.
    void MoveHeld(QPoint p)
    {
        QWidget* client = m_tree->GetClientWidget();
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(client->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    // Presses on the row's label and moves far enough for a drag to begin.
    void BeginDrag(int row)
    {
        SendMouse(m_tree.get(), QEvent::MouseButtonPress, Qt::LeftButton, At(40, row));
        MoveHeld(At(40, row) + QPoint(0, 6));
    }
    void DragRow(int from, int to)
    {
        BeginDrag(from);
        MoveHeld(At(40, to));
        SendMouse(m_tree.get(), QEvent::MouseButtonRelease, Qt::LeftButton, At(40, to));
    }
    // Reads the row records, not the list's items, so it shows the order the control keeps; the
    // items are checked separately.
    std::string Order(int count = 8) const
    {
        std::string order;
        for (int i = 0; i < count; ++i)
            order += (i ? " " : "") + std::string(m_tree->GetRow(i).texts[0].c_str());
        return order;
    }
    // Finds the drag picture by its object name among the top-level widgets. A hidden picture is
    // found too, so a test can tell hidden from gone, which gives nullptr.
    QWidget* DragWindow() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("kivDragImage"))
                return w;
        return nullptr;
    }

    std::unique_ptr<CWnd> m_host;
    std::unique_ptr<CRecordingTree> m_tree;
};

TEST_F(TreeList, RowsLieBesideTheItemsWithTheirIndexAsData)
{
    EXPECT_EQ(m_tree->GetRowCount(), m_tree->GetItemCount());
    EXPECT_EQ(m_tree->GetItemData(3), DWORD_PTR(3));
    EXPECT_EQ(m_tree->GetRow(0).texts.size(), 3u) << "a text per column";
    EXPECT_EQ(m_tree->GetIndent(2), 1);
    // State image 9 stands for a clear flag and 8 for a set one.
    EXPECT_EQ(m_tree->GetItemState(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(9)) << "a clear flag";
    m_tree->SetRowFlag(0, true);
    EXPECT_EQ(m_tree->GetItemState(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(8));
    EXPECT_FALSE(m_tree->IsRowFlagClear(0));
    m_tree->SetRowText(1, 1, "x");
    EXPECT_EQ(m_tree->GetItemText(1, 1), "x");
    EXPECT_EQ(m_tree->GetRow(1).texts[1], "x");
    m_tree->SetItemImage(1, 0, 10);
    EXPECT_EQ(m_tree->GetRow(1).image, 10);
    int x = 0;
    m_tree->SetRowData(4, &x);
    EXPECT_EQ(m_tree->GetRowData(4), &x);
    // A row index out of range gives nullptr.
    EXPECT_EQ(m_tree->GetRowData(999), nullptr);
    // The three columns have the indexes 0 to 2, so column 3 does not exist.
    EXPECT_TRUE(m_tree->ItemExists(4, 2));
    EXPECT_FALSE(m_tree->ItemExists(4, 3));
    m_tree->DeleteAllRows();
    EXPECT_EQ(m_tree->GetRowCount(), 0);
    EXPECT_EQ(m_tree->GetItemCount(), 0);
}

TEST_F(TreeList, AClickOnTheIconTogglesTheFlagAndOnALabelOrCellReachesTheCell)
{
    // The cell cases follow from the column widths 120, 16 and 16: column 1 covers x 120 to 135
    // and column 2 covers 136 to 151, so x 130 falls in column 1 and x 140 in column 2.
    struct Case {
        QPoint where;
        bool flagAfter;  // of the clicked row, which starts clear
        std::vector<std::pair<int, int>> cellClicks;
    } cases[] = {
        {At(8, 1), true, {}},          // row 1's icon
        {At(8, 2), false, {}},         // row 2's indentation: nothing
        {At(24, 2), true, {}},         // row 2's icon, past its indentation
        {At(40, 1), false, {{1, 0}}},  // the label
        {At(130, 4), false, {{4, 1}}},
        {At(140, 4), false, {{4, 2}}},
    };
    for (const Case& c : cases) {
        const int row = m_tree->HitTest(CPoint(c.where.x(), c.where.y()));
        // Where HitTest finds no row, the row is worked out from the height. This holds because
        // the list is not scrolled: with rows of 20, y = 50 gives row 2.
        const int clicked = row >= 0 ? row : c.where.y() / Row();
        // Several cases click the same row, so its flag and the recorded clicks are reset before
        // each one.
        m_tree->SetRowFlag(clicked, false);
        m_tree->cellClicks.clear();
        Click(m_tree.get(), c.where);
        EXPECT_EQ(!m_tree->IsRowFlagClear(clicked), c.flagAfter) << c.where.x() << "," << c.where.y();
        EXPECT_EQ(m_tree->cellClicks, c.cellClicks);
    }
}

TEST_F(TreeList, ARowIsDroppedBeforeTheTargetWithItsChildrenUnlessThatMovesNothing)
{
    // Both indexes refer to the starting order A B b1 b2 C D E F. For 1 onto 6, rows 1 to 3 are
    // taken out and put before E, so B ends at index 6 - 3 = 3.
    struct Case {
        int from;
        int to;
        const char* order;
    } cases[] = {
        {4, 0, "C A B b1 b2 D E F"},   // before the first row
        {0, 5, "B b1 b2 C A D E F"},
        {1, 6, "A C D B b1 b2 E F"},   // with its children
        {5, 1, "A D B b1 b2 C E F"},
        {1, 2, "A B b1 b2 C D E F"},   // the next row: nothing moves
        {1, 3, "A B b1 b2 C D E F"},   // inside its own children
        {1, 4, "A B b1 b2 C D E F"},   // the first row after them
        {4, 4, "A B b1 b2 C D E F"},   // onto itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " onto " << c.to);
        // Every case needs the starting order again, so the tree is rebuilt; the fixture's own
        // TearDown then clears up the last one.
        TearDown();
        SetUp();
        DragRow(c.from, c.to);
        EXPECT_EQ(Order(), c.order);
        EXPECT_FALSE(m_tree->IsDragging());
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        EXPECT_EQ(DragWindow(), nullptr);
        EXPECT_EQ(m_tree->GetItemData(0), DWORD_PTR(0)) << "the items show the rows again";
        EXPECT_EQ(m_tree->GetItemText(0, 0), m_tree->GetRow(0).texts[0]);
    }
}

TEST_F(TreeList, WhileDraggingTheTargetIsTheHotItemAndARefusedOneHidesThePicture)
{
    BeginDrag(5);
    ASSERT_TRUE(m_tree->IsDragging());
    EXPECT_EQ(CWnd::GetCapture(), m_tree.get());
    ASSERT_NE(DragWindow(), nullptr);
    MoveHeld(At(40, 0));
    EXPECT_EQ(m_tree->GetDropTarget(), 0);
    EXPECT_EQ(m_tree->GetHotItem(), 0);
    EXPECT_TRUE(DragWindow()->isVisible());
    EXPECT_EQ(GetCursor(), LoadStandardCursor(StdCursor::Arrow));
    MoveHeld(At(40, 6));  // the row right after the source
    // The refused row is still reported as the drop target; it is the hot item, the picture and
    // the cursor that show the refusal.
    EXPECT_EQ(m_tree->GetDropTarget(), 6);
    EXPECT_EQ(m_tree->GetHotItem(), 0) << "a refused row does not become hot";
    EXPECT_FALSE(DragWindow()->isVisible());
    EXPECT_EQ(GetCursor(), LoadStandardCursor(StdCursor::No));
    MoveHeld(QPoint(40, 9 * Row() + 40));  // below the list
    EXPECT_EQ(GetCursor(), LoadStandardCursor(StdCursor::No));
    // Letting go over a refused row ends the drag with the order unchanged.
    SendMouse(m_tree.get(), QEvent::MouseButtonRelease, Qt::LeftButton, At(40, 6));
    EXPECT_EQ(m_tree->GetHotItem(), -1) << "the hot item before the drag comes back";
    EXPECT_EQ(Order(), "A B b1 b2 C D E F");
}

TEST_F(TreeList, ADragThatLosesTheMouseEndsWithoutMovingAnything)
{
    CWnd other;
    ASSERT_TRUE(other.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(210, 0, 290, 100), m_host.get(), 2));
    BeginDrag(5);
    MoveHeld(At(40, 0));
    ASSERT_TRUE(m_tree->IsDragging());
    // Another window taking the capture ends the drag at once, before any button is released.
    other.SetCapture();
    EXPECT_FALSE(m_tree->IsDragging());
    EXPECT_EQ(DragWindow(), nullptr);
    CWnd::ReleaseCapture();
    // Row 0 would be a valid target for row 5, so this late release shows that the ended drag no
    // longer drops anything.
    SendMouse(m_tree.get(), QEvent::MouseButtonRelease, Qt::LeftButton, At(40, 0));
    EXPECT_EQ(Order(), "A B b1 b2 C D E F");
    other.DestroyWindow();
}

TEST_F(TreeList, NearAnEdgeTheListScrollsFasterTheFartherTheMouseIs)
{
    // A positive offset lies inside the list and a negative one outside it, at either edge. At 5
    // inside, a row scrolls every 6 steps; at 15 outside, every 5; at 95 outside, every step,
    // which is also the limit at 400. At 40 inside there is no scrolling.
    struct Case {
        bool top;
        int offset;  // from the edge, into the list positive
        int every;   // timer steps per scrolled row; 0: none
    } cases[] = {
        {true, 5, 6}, {true, -15, 5}, {true, -35, 4}, {true, -95, 1}, {true, -400, 1},
        {false, 5, 6}, {false, -15, 5}, {false, -95, 1}, {true, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.top ? "top " : "bottom ") << c.offset);
        TearDown();
        SetUp();
        for (int i = 0; i < 40; ++i)
            m_tree->InsertRow(std::to_string(i).c_str(), 8, 0, false);
        m_tree->Scroll(CSize(0, 30 * Row()));  // room to scroll both ways
        // Must exist before the drag begins, so that the timer the drag starts is driven by
        // Advance and not by real time.
        CManualTimers timers;
        BeginDrag(m_tree->GetTopIndex() + 2);
        ASSERT_TRUE(m_tree->IsDragging());
        CRect client;
        m_tree->GetClientRect(&client);
        m_tree->ClientToScreen(&client);
        const POINT cursor{client.left + 40, c.top ? client.top + c.offset : client.bottom - c.offset};
        // No mouse move is sent from here on; the timer steps take the position from this hook.
        // The lambda holds its own copy of the point, so it stays valid until TearDown removes the
        // hook.
        kiv::SetCursorPosHook([cursor] { return cursor; });
        std::vector<int> scrolledAt;
        for (int tick = 1; tick <= 12; ++tick) {
            const int top = m_tree->GetTopIndex();
            timers.Advance(CTreeListCtrl::kAutoScrollPeriodMs);
            if (m_tree->GetTopIndex() != top) {
                scrolledAt.push_back(tick);
                EXPECT_EQ(m_tree->GetTopIndex(), top + (c.top ? -1 : 1));
                // Scrolling up brings in the row just above the old top. Scrolling down brings in
                // the one after the last full row: with top 30 and 9 rows per page, row 39.
                const int brought = c.top ? top - 1 : top + m_tree->GetCountPerPage();
                EXPECT_EQ(m_tree->GetDropTarget(), brought) << "the row the scroll brought in";
                EXPECT_EQ(m_tree->GetHotItem(), brought);
            }
        }
        std::vector<int> expected;
        // For every = 6 this gives steps 6 and 12, for 5 it gives 5 and 10. The test of c.every
        // ends the loop at once for 0, which would otherwise add 0 for ever.
        for (int tick = c.every; c.every && tick <= 12; tick += c.every)
            expected.push_back(tick);
        EXPECT_EQ(scrolledAt, expected);
        SendMouse(m_tree.get(), QEvent::MouseButtonRelease, Qt::LeftButton, At(40, m_tree->GetTopIndex()));
        EXPECT_FALSE(timers.IsSet(m_tree.get(), CTreeListCtrl::kAutoScrollTimer)) << "the timer lives as long as the drag";
    }
}

}  // namespace
}  // namespace kiv::test
