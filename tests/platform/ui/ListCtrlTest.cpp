// The report list: items and columns, hit tests, the default processing of the mouse (click,
// drag, double-click, a press the owner keeps), custom draw per cell, label editing, redraw
// locking, the hot item, scrolling, the capture of a window with an inner client area, and the
// image lists (colour key, drawing, the drag image).
#include "CDC.h"
#include "CEdit.h"
#include "CImageList.h"
#include "CListCtrl.h"
#include "UiResources.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

// SetUp registers the strip under 990; the id one above it must stay unregistered, because the
// image list test expects Create to fail for it.
enum : UINT { IDB_TEST_STRIP = 990, ID_LIST = 77 };
// Two images: a red square on the key colour, and a blue one filling its cell.
constexpr const char* kStripSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="16" shape-rendering="crispEdges">)"
    R"(<rect width="32" height="16" fill="#ff00ff"/><rect x="4" y="4" width="8" height="8" fill="#ff0000"/>)"
    R"(<rect x="16" width="16" height="16" fill="#0000ff"/></svg>)";
// The strip's background fill. It reads the same in COLORREF (red in the low byte) and QRgb (blue
// in the low byte) order, which plain red or blue would not.
constexpr COLORREF kKey = RGB(255, 0, 255);
// The QRgb constants carry no alpha byte, so a pixel has to be masked with 0xFFFFFF before it is
// compared with them.
constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kWhite = 0xFFFFFF;

// What the parent heard, as the list sent it.
struct Notice {
    UINT code;
    // Stays -1 for a notice whose code OnNotify does not unpack.
    int item;
    int subItem;
    CPoint point;
    // Filled in for NM_CUSTOMDRAW alone; 0 in the other notices.
    DWORD stage;
    std::string text;  // label edits: "(null)" for a cancelled one
};

// The list's parent: logs every notice and answers through a function of the test.
class CNoticeHost : public CWnd {
public:
    // Grows until a test clears it, so a test that counts notices clears it just before the step
    // it measures.
    std::vector<Notice> notices;
    // While empty, each notice is answered with 0, which lets the list go on with its default
    // processing.
    std::function<LRESULT(NMHDR*)> answer;

    // Copies the notices of one code in the order they came, so [0] is the earliest since the last
    // clear.
    std::vector<Notice> Of(UINT code) const
    {
        std::vector<Notice> found;
        for (const Notice& n : notices)
            if (n.code == code)
                found.push_back(n);
        return found;
    }

protected:
    // Logs the notice first and asks the test's function second. The log therefore holds the
    // values as the list sent them, even when the function alters the record, as the custom draw
    // test does.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        Notice n{header->code, -1, 0, CPoint(), 0, {}};
        switch (header->code) {
        case NM_CLICK:
        case NM_DBLCLK: {
            // The header is the leading part of a larger record, and its code alone tells which
            // type that record has. A new case must cast to the type that belongs to its code.
            auto* info = reinterpret_cast<NMITEMACTIVATE*>(header);
            n.item = info->iItem;
            n.subItem = info->iSubItem;
            n.point = info->ptAction;
            break;
        }
        case LVN_BEGINDRAG: {
            auto* info = reinterpret_cast<NMLISTVIEW*>(header);
            n.item = info->iItem;
            n.subItem = info->iSubItem;
            n.point = info->ptAction;
            break;
        }
        case LVN_BEGINLABELEDIT:
        case LVN_ENDLABELEDIT: {
            auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
            n.item = info->item.iItem;
            // A cancelled edit arrives with a null pointer, from which a std::string must not be
            // built. The marker also keeps a cancel apart from an edit that ended with empty text.
            n.text = info->item.pszText ? info->item.pszText : "(null)";
            break;
        }
        case NM_CUSTOMDRAW: {
            auto* info = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
            // The row number. It says nothing at CDDS_PREPAINT, which concerns the whole list, so
            // the custom draw test puts -1 in its place.
            n.item = int(info->nmcd.dwItemSpec);
            n.subItem = info->iSubItem;
            n.stage = info->nmcd.dwDrawStage;
            break;
        }
        default: break;
        }
        notices.push_back(n);
        *result = answer ? answer(header) : 0;
        // Says that the notice was handled, so that the value in *result counts as the answer.
        return TRUE;
    }
};

// A list whose owner may keep the left button's press from the list's own processing.
class CTestList : public CListCtrl {
public:
    // Keeps back only the press; moves and releases still reach the base class, as they do with an
    // owner that starts its own action on a press.
    bool keepPresses = false;
    // The points as the list received them, in its client coordinates; the capture test compares
    // them with a point mapped from another window.
    std::vector<CPoint> moves;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override
    {
        if (!keepPresses)
            CListCtrl::OnLButtonDown(flags, point);
    }
    void OnMouseMove(UINT flags, CPoint point) override
    {
        moves.push_back(point);
        CListCtrl::OnMouseMove(flags, point);
    }
};

// Each test gets a visible 300 by 200 host with a 200 by 120 list of twenty rows. The host logs
// what the list sends, and the tests drive the list by calls or by mouse events and then read the
// log, the list's state or its pixels.
class ListCtrl : public ::testing::Test {
protected:
    // The order matters: the application must exist before any widget, the strip must be
    // registered before the image list is cut from it, and the host must have its window before
    // the list becomes its child.
    void SetUp() override
    {
        UiApp();
        kiv::RegisterBitmap(IDB_TEST_STRIP, SBitmapResource{kStripSvg, 32, 16});
        // Cells 16 wide cut the 32 pixel strip into image 0 (the red square) and image 1 (blue).
        ASSERT_TRUE(m_images.Create(IDB_TEST_STRIP, 16, 1, kKey));
        ASSERT_TRUE(m_host.Create(nullptr, "列表", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
        MakeList(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER);
    }
    // The capture and the drag are reached through static calls and belong to no single window, so
    // they are ended first, in case a test stopped at a failed ASSERT. The list object goes before
    // the window of its parent.
    void TearDown() override
    {
        CWnd::ReleaseCapture();
        CImageList::EndDrag();
        m_list.reset();
        m_host.DestroyWindow();
        QCoreApplication::processEvents();
    }
    // Also called by a test that wants another style, in which case the former list is replaced. A
    // failed ASSERT leaves only this function, not the test that called it.
    void MakeList(DWORD style)
    {
        m_list = std::make_unique<CTestList>();
        ASSERT_TRUE(m_list->Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 200, 120), &m_host, ID_LIST));
        m_list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
        // The columns cover x 0 to 99, 100 to 115 and 116 to 131. The tests count on this: x 105
        // or 108 lies in column 1, x 120 or 125 in column 2, and x 150 beyond them all.
        m_list->InsertColumn(0, "name", LVCFMT_LEFT, 100);
        m_list->InsertColumn(1, "M", LVCFMT_CENTER, 16);
        m_list->InsertColumn(2, "S", LVCFMT_CENTER, 16);
        m_list->SetImageList(&m_images, LVSIL_SMALL);
        for (int i = 0; i < 20; ++i) {
            LVITEM item;
            item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM;
            item.iItem = i;
            const std::string text = "item " + std::to_string(i);
            item.pszText = text.c_str();
            item.iImage = 0;
            // Odd rows are indented by one image width, 16 pixels, so row 1's icon starts at x 16
            // while row 0's starts at 0.
            item.iIndent = i % 2;
            // Differs from the row number, so that a test can tell which item a row holds after
            // others have moved it.
            item.lParam = 100 + i;
            m_list->InsertItem(&item);
        }
        // Lets the events of the creation run, then forgets their notices, so that a test starts
        // with an empty log.
        QCoreApplication::processEvents();
        m_host.notices.clear();
    }
    // Taken from the list instead of a fixed number, so that the points computed from it hold for
    // whatever row height the list uses.
    int Row() const { return m_list->GetRowHeight(); }
    // The middle of a row at x (client coordinates).
    QPoint At(int x, int item) const { return QPoint(x, (item - m_list->GetTopIndex()) * Row() + Row() / 2); }
    // The list's client area as shown, one pixel per logical pixel read.
    QRgb Pixel(int x, int y) const
    {
        // Grabbing paints the widget there and then. Each call of Pixel therefore also adds the
        // custom draw notices of one paint to the host's log.
        const QImage image = m_list->GetClientWidget()->grab().toImage();
        // On a screen with ratio 2, the logical x 108 is read at image column 216.
        const qreal ratio = image.devicePixelRatio();
        return image.pixel(int(x * ratio), int(y * ratio)) & 0xFFFFFF;
    }
    // Qt gives the keyboard focus only within the active window, so the host is activated first;
    // the events then run so that the change has arrived before the test goes on.
    void Focus()
    {
        m_host.GetWidget()->activateWindow();
        m_list->SetFocus();
        QCoreApplication::processEvents();
    }

    // The list is given the address of this object, so it is declared first and thereby destroyed
    // after the list.
    CImageList m_images;
    CNoticeHost m_host;
    std::unique_ptr<CTestList> m_list;
};

// Inserting in the middle must move the later rows with all their fields, and indexes outside the
// list must be met with a plain refusal or an empty text.
TEST_F(ListCtrl, ItemsKeepTheirFieldsWhereverTheyAreInserted)
{
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM;
    item.iItem = 1;
    item.pszText = "中间";
    item.iImage = 1;
    item.iIndent = 3;
    item.lParam = 7;
    EXPECT_EQ(m_list->InsertItem(&item), 1);
    EXPECT_TRUE(m_list->SetItemText(1, 2, "右"));
    // The list holds 21 rows by now, so the appended one gets index 21 and the count becomes 22.
    item.iItem = 999;  // past the end: appended
    EXPECT_EQ(m_list->InsertItem(&item), 21);

    EXPECT_EQ(m_list->GetItemCount(), 22);
    EXPECT_EQ(m_list->GetItemText(0, 0), "item 0");
    EXPECT_EQ(m_list->GetItemText(1, 0), "中间");
    EXPECT_EQ(m_list->GetItemText(1, 2), "右");
    EXPECT_EQ(m_list->GetItemText(2, 0), "item 1");
    // The item that was row 1 has moved down to row 2 and brought its value 100 + 1 along.
    EXPECT_EQ(m_list->GetItemData(2), DWORD_PTR(101));
    LVITEM read;
    // The mask chooses the fields GetItem fills in. Text is not asked for, so no buffer is needed.
    read.mask = LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM;
    read.iItem = 1;
    ASSERT_TRUE(m_list->GetItem(&read));
    EXPECT_EQ(read.iImage, 1);
    EXPECT_EQ(read.iIndent, 3);
    EXPECT_EQ(read.lParam, 7);

    EXPECT_TRUE(m_list->DeleteItem(1));
    EXPECT_EQ(m_list->GetItemText(1, 0), "item 1");
    // After the deletion 21 rows are left, 0 to 20, so 21 is the first index past the end.
    read.iItem = 21;
    EXPECT_FALSE(m_list->GetItem(&read));
    EXPECT_EQ(m_list->GetItemText(50, 0), "");
    EXPECT_FALSE(m_list->SetItemText(0, 3, "no column"));
}

TEST_F(ListCtrl, ASingleSelectionListKeepsOneSelectedItemAndItsStateImage)
{
    m_list->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Names only the selected bit. Row 2 loses its selection because the list allows just one, but
    // it keeps the focus.
    m_list->SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_list->GetSelectedCount(), 1u);
    EXPECT_EQ(m_list->GetNextItem(-1, LVNI_SELECTED), 5);
    EXPECT_EQ(m_list->GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), UINT(LVIS_FOCUSED));
    // The third argument limits the change to the state image bits, so the selection of row 5 must
    // survive the call.
    m_list->SetItemState(5, INDEXTOSTATEIMAGEMASK(3), LVIS_STATEIMAGEMASK);
    EXPECT_EQ(m_list->GetItemState(5, LVIS_STATEIMAGEMASK | LVIS_SELECTED), INDEXTOSTATEIMAGEMASK(3) | LVIS_SELECTED);
    m_list->SetItemState(5, 0, LVIS_SELECTED);
    EXPECT_EQ(m_list->GetNextItem(-1, LVNI_SELECTED), -1);
}

// The parts of a row follow each other in steps of 16 pixels. In row 1 without state images the
// indentation ends at 16 and the icon at 32, and the label follows. With state images the state
// image takes 16 to 32, the icon 32 to 48, and the label starts at 48, so x 40 turns from label
// into icon.
TEST_F(ListCtrl, HitTestsTellTheIndentationStateImageIconLabelAndCells)
{
    CImageList states;
    ASSERT_TRUE(states.Create(IDB_TEST_STRIP, 16, 1, kKey));
    struct Case {
        bool withStates;
        // Without full-row selection only column 0 can be hit; a cell further right then counts as
        // nowhere.
        bool fullRow;
        int x;
        int item;  // the row the point lies in
        int hit;   // -1: none
        UINT flags;
        int subItem;
    } cases[] = {
        {false, true, 2, 0, 0, LVHT_ONITEMICON, 0},
        {false, true, 20, 0, 0, LVHT_ONITEMLABEL, 0},
        {false, true, 8, 1, -1, LVHT_NOWHERE, 0},    // inside row 1's indentation
        {false, true, 20, 1, 1, LVHT_ONITEMICON, 0},
        {false, true, 40, 1, 1, LVHT_ONITEMLABEL, 0},
        {false, true, 105, 0, 0, LVHT_ONITEMLABEL, 1},  // a cell counts as the label
        {false, false, 105, 0, -1, LVHT_NOWHERE, 0},    // not without full-row selection
        {false, true, 125, 0, 0, LVHT_ONITEMLABEL, 2},
        {false, true, 150, 0, -1, LVHT_NOWHERE, 0},     // right of the last column
        {true, true, 20, 1, 1, LVHT_ONITEMSTATEICON, 0},
        {true, true, 40, 1, 1, LVHT_ONITEMICON, 0},
        {true, true, 50, 1, 1, LVHT_ONITEMLABEL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " row " << c.item << " states " << c.withStates);
        // Set for each case in both directions, so that no case depends on the one before it.
        m_list->SetImageList(c.withStates ? &states : nullptr, LVSIL_STATE);
        m_list->SetExtendedStyle(c.fullRow ? DWORD(LVS_EX_FULLROWSELECT) : 0u);
        LVHITTESTINFO info;
        const QPoint p = At(c.x, c.item);
        info.pt = POINT{p.x(), p.y()};
        // Besides returning the row, the call fills in the flags and the column; on a miss the
        // column is expected to be 0.
        EXPECT_EQ(m_list->SubItemHitTest(&info), c.hit);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.iSubItem, c.subItem);
    }
    // The state images are a local of this test, while the list lives on until TearDown, so the
    // list must let go of them here.
    m_list->SetImageList(nullptr, LVSIL_STATE);
    m_list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    EXPECT_EQ(m_list->HitTest(CPoint(20, Row() * 30)), -1) << "below the last row";
    // With one row scrolled off, the point y 1 lies in row 1 instead of row 0.
    m_list->Scroll(CSize(0, Row()));
    EXPECT_EQ(m_list->HitTest(CPoint(20, 1)), 1) << "the top row after a scroll";
}

// Each case plays a press, perhaps a move, and a release, and checks three things: which single
// notice the parent heard, that it carries the place of the press, and which row is selected
// afterwards.
TEST_F(ListCtrl, TheMouseSelectsClicksDragsAndDoubleClicksAsTheClassicListDoes)
{
    struct Case {
        const char* what;
        QPoint press;
        QPoint moveTo;  // (0, 0): no move
        bool keep;      // the owner keeps the press
        // 0 stands for no click at all.
        UINT notice;    // what the parent hears last
        int item;
        int subItem;
        int selected;
    } cases[] = {
        {"click on a label", At(40, 2), QPoint(), false, NM_CLICK, 2, 0, 2},
        {"click on a cell", At(120, 4), QPoint(), false, NM_CLICK, 4, 2, 4},
        {"a small move is still a click", At(40, 2), At(43, 2), false, NM_CLICK, 2, 0, 2},
        {"a drag", At(40, 2), At(40, 4), false, LVN_BEGINDRAG, 2, 0, 2},
        {"a drag keeps the selection on the pressed row", At(40, 6), At(40, 1), false, LVN_BEGINDRAG, 6, 0, 6},
        {"a kept press", At(40, 3), QPoint(), true, 0, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the selection the previous case left, or the kept press could not show that
        // nothing was selected.
        for (int i = 0; i < m_list->GetItemCount(); ++i)
            m_list->SetItemState(i, 0, LVIS_SELECTED);
        m_list->keepPresses = c.keep;
        m_host.notices.clear();
        SendMouse(m_list.get(), QEvent::MouseButtonPress, Qt::LeftButton, c.press);
        if (!c.moveTo.isNull()) {
            // Two moves go out, the second one pixel lower, while exactly one LVN_BEGINDRAG is
            // expected: a drag is announced once, not at every move.
            for (QPoint p : {c.moveTo, c.moveTo + QPoint(0, 1)}) {
                // Built by hand because a move during a drag names no button as its cause but
                // reports the left one as held down.
                QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(m_list->GetClientWidget()->mapToGlobal(p)),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(m_list->GetClientWidget(), &e);
            }
        }
        SendMouse(m_list.get(), QEvent::MouseButtonRelease, Qt::LeftButton, c.moveTo.isNull() ? c.press : c.moveTo);
        // Takes whichever kind of notice came; the two counts below make sure that the other kind
        // did not come as well.
        const std::vector<Notice> heard = m_host.Of(NM_CLICK).empty() ? m_host.Of(LVN_BEGINDRAG) : m_host.Of(NM_CLICK);
        EXPECT_EQ(m_list->GetNextItem(-1, LVNI_SELECTED), c.selected);
        if (c.notice == 0) {
            EXPECT_TRUE(m_host.Of(NM_CLICK).empty());
            continue;
        }
        EXPECT_EQ(m_host.Of(NM_CLICK).size(), c.notice == NM_CLICK ? 1u : 0u);
        EXPECT_EQ(m_host.Of(LVN_BEGINDRAG).size(), c.notice == LVN_BEGINDRAG ? 1u : 0u);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].item, c.item);
        EXPECT_EQ(heard[0].subItem, c.subItem);
        // In the small move the button goes down at x 40 and up at x 43, and the click must report
        // 40.
        EXPECT_EQ(heard[0].point, CPoint(c.press.x(), c.press.y())) << "the press point";
    }
    // The last case left this set, and the list would not see the press that follows.
    m_list->keepPresses = false;
    m_host.notices.clear();
    const QPoint p = At(40, 5);
    // A double-click reaches a Qt widget as press, release, double-click, release: the
    // double-click event stands in for the second press.
    SendMouse(m_list.get(), QEvent::MouseButtonPress, Qt::LeftButton, p);
    SendMouse(m_list.get(), QEvent::MouseButtonRelease, Qt::LeftButton, p);
    SendMouse(m_list.get(), QEvent::MouseButtonDblClick, Qt::LeftButton, p);
    SendMouse(m_list.get(), QEvent::MouseButtonRelease, Qt::LeftButton, p);
    ASSERT_EQ(m_host.Of(NM_DBLCLK).size(), 1u);
    EXPECT_EQ(m_host.Of(NM_DBLCLK)[0].item, 5);
    EXPECT_EQ(m_host.Of(NM_CLICK).size(), 1u) << "the double-click's second release is no click";
}

// Custom draw is a conversation: the answer at each stage decides whether the list asks about the
// next finer one, from the whole paint to a row to a cell. The test checks the pixels that result
// and then the exact order of the questions.
TEST_F(ListCtrl, CustomDrawAsksForEachRowAndCellAndTheOwnerDrawsWhatItSkips)
{
    // Two rows keep one paint down to nine notices: one for the list, and four for each row (the
    // row itself and its three cells).
    m_list->DeleteAllItems();
    m_list->InsertItem(0, "item 0", 0);
    m_list->InsertItem(1, "item 1", 0);
    // Cell (0, 1) is the owner's: red; row 1's label has a green background and no selection
    // look, though the row is selected.
    m_host.answer = [](NMHDR* header) -> LRESULT {
        if (header->code != NM_CUSTOMDRAW)
            return 0;
        auto* record = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        switch (record->nmcd.dwDrawStage) {
        // Without this answer the list would ask nothing more in this paint, and without the next
        // one it would not ask about the cells.
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            if (record->nmcd.dwItemSpec == 0 && record->iSubItem == 1) {
                record->nmcd.pDC->FillSolidRect(&record->nmcd.rc, RGB(255, 0, 0));
                return CDRF_SKIPDEFAULT;
            }
            if (record->nmcd.dwItemSpec == 1) {
                // Takes the selected look away for this cell only; the item stays selected.
                // Otherwise the highlight would take the place of the green background set next.
                record->nmcd.uItemState &= ~UINT(CDIS_SELECTED);
                record->clrTextBk = RGB(0, 255, 0);
            }
            return CDRF_DODEFAULT;
        default: return CDRF_DODEFAULT;
        }
    };
    // Selects row 1 so that there is a highlight for the owner to suppress.
    m_list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_list->SetItemState(0, 0, LVIS_SELECTED);
    EXPECT_EQ(Pixel(108, Row() / 2), kRed) << "the skipped cell shows what the owner drew, in client coordinates";
    EXPECT_EQ(Pixel(95, Row() + Row() / 2), 0x00FF00u) << "the record's colours draw the default cell";
    EXPECT_EQ(Pixel(95, Row() / 2), kWhite);

    std::vector<std::pair<DWORD, int>> stages;
    // Packs row and column into one number: row 1, column 2 becomes 12, and the stage for the
    // whole list becomes -1.
    for (const Notice& n : m_host.Of(NM_CUSTOMDRAW))
        stages.push_back({n.stage, n.stage == CDDS_PREPAINT ? -1 : n.item * 10 + n.subItem});
    const std::vector<std::pair<DWORD, int>> onePaint = {
        {CDDS_PREPAINT, -1},
        {CDDS_ITEMPREPAINT, 0},  {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0},  {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2},
        {CDDS_ITEMPREPAINT, 10}, {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 10}, {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 11},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 12},
    };
    // Each of the three pixels read above caused a paint, so only the last nine entries are
    // compared. The check also keeps the subtraction below from reaching before the start of the
    // vector.
    ASSERT_GE(stages.size(), onePaint.size());
    const std::vector<std::pair<DWORD, int>> lastPaint(stages.end() - std::ptrdiff_t(onePaint.size()), stages.end());
    EXPECT_EQ(lastPaint, onePaint);

    // An answer of 0 at the first stage asks for nothing further, so the single paint made by
    // Pixel leaves a single notice.
    m_host.answer = nullptr;  // no notices asked for: one prepaint per paint, default cells
    m_host.notices.clear();
    EXPECT_EQ(Pixel(108, Row() / 2), kWhite);
    EXPECT_EQ(m_host.Of(NM_CUSTOMDRAW).size(), 1u);
}

TEST_F(ListCtrl, ASelectedRowShowsTheHighlightWithTheFocusAndTheButtonFaceWithout)
{
    // Lies below the list and serves only to take the focus away from it.
    CEdit elsewhere;
    ASSERT_TRUE(elsewhere.Create(WS_CHILD | WS_VISIBLE, CRect(0, 150, 100, 170), &m_host, 5));
    m_list->SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    const QPoint label = At(90, 3);
    Focus();
    EXPECT_EQ(Pixel(label.x(), label.y()), ToRgb(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(Pixel(108, label.y()), ToRgb(GetSysColor(COLOR_HIGHLIGHT))) << "the whole row";
    // Row 3 is odd, so x 8 falls in its 16 pixels of indentation, which stay white even when the
    // full row is selected.
    const QPoint indentation = At(8, 3);
    EXPECT_EQ(Pixel(indentation.x(), indentation.y()), kWhite);
    elsewhere.SetFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Pixel(label.x(), label.y()), ToRgb(GetSysColor(COLOR_BTNFACE))) << "shown always, without the focus";
}

// Starts an edit of row 4 in each case, ends it in a different way and compares what the parent
// heard with what the item shows. The parent can refuse the edit at its start and reject the new
// text at its end.
TEST_F(ListCtrl, LabelEditsEndWithTheTextOrWithout)
{
    struct Case {
        const char* what;
        // Nonzero refuses the edit before it begins.
        LRESULT beginAnswer;
        // TRUE accepts the new text. After Esc it changes nothing, since there is no text to take.
        LRESULT endAnswer;
        int endKey;  // 0: the focus goes elsewhere
        // Null where no edit starts, and so no end is heard either.
        const char* heard;
        const char* itemAfter;
    } cases[] = {
        {"Enter, taken", 0, TRUE, Qt::Key_Return, "新名字", "新名字"},
        {"Enter, not taken", 0, FALSE, Qt::Key_Return, "新名字", "item 4"},
        {"Esc", 0, TRUE, Qt::Key_Escape, "(null)", "item 4"},
        {"the focus leaves", 0, TRUE, 0, "新名字", "新名字"},
        {"refused", 1, TRUE, Qt::Key_Return, nullptr, "item 4"},
    };
    CEdit elsewhere;
    ASSERT_TRUE(elsewhere.Create(WS_CHILD | WS_VISIBLE, CRect(0, 150, 100, 170), &m_host, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have renamed the item.
        m_list->SetItemText(4, 0, "item 4");
        Focus();
        m_host.notices.clear();
        m_host.answer = [&c](NMHDR* header) -> LRESULT {
            return header->code == LVN_BEGINLABELEDIT ? c.beginAnswer : header->code == LVN_ENDLABELEDIT ? c.endAnswer : 0;
        };
        CEdit* edit = m_list->EditLabel(4);
        ASSERT_EQ(m_host.Of(LVN_BEGINLABELEDIT).size(), 1u);
        EXPECT_EQ(m_host.Of(LVN_BEGINLABELEDIT)[0].text, "item 4");
        if (!c.heard) {
            EXPECT_EQ(edit, nullptr);
            EXPECT_EQ(m_list->GetEditControl(), nullptr);
            continue;
        }
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(m_list->GetEditControl(), edit);
        EXPECT_EQ(edit->GetText(), "item 4");
        CRect label;
        // The label's rectangle is in the list's client coordinates and the edit's in screen
        // coordinates, so the latter is converted before the two are compared.
        m_list->GetItemRect(4, &label, LVIR_LABEL);
        CRect place;
        edit->GetWindowRect(&place);
        m_list->ScreenToClient(&place);
        EXPECT_EQ(place, label) << "the edit lies over the label";
        edit->SetWindowText("新名字");
        if (c.endKey)
            PressKey(edit, {c.endKey});
        else
            elsewhere.SetFocus();
        QCoreApplication::processEvents();
        const std::vector<Notice> ends = m_host.Of(LVN_ENDLABELEDIT);
        // One end notice for each edit, whether a key or the loss of the focus ended it.
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].item, 4);
        EXPECT_EQ(ends[0].text, c.heard);
        EXPECT_EQ(m_list->GetItemText(4, 0), c.itemAfter);
        EXPECT_EQ(m_list->GetEditControl(), nullptr);
    }
    // The function refers to the cases of this test, which are gone by the time TearDown destroys
    // the windows.
    m_host.answer = nullptr;
}

// Custom draw notices serve as the sign of painting here: a paint that gets through would send at
// least the first stage to the parent.
TEST_F(ListCtrl, ALockedListDoesNotPaintUntilItIsUnlocked)
{
    QWidget* client = m_list->GetClientWidget();
    m_list->SetRedraw(FALSE);
    EXPECT_FALSE(m_list->IsRedrawOn());
    m_host.notices.clear();
    // Asks for an immediate paint, so that the silence is due to the lock and not to a paint still
    // waiting.
    client->repaint();
    m_list->InsertItem(0, "新的", 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_host.Of(NM_CUSTOMDRAW).empty());
    m_list->SetRedraw(TRUE);
    client->repaint();
    EXPECT_FALSE(m_host.Of(NM_CUSTOMDRAW).empty());
}

TEST_F(ListCtrl, TheHotItemFollowsTheRestingMouseWithOneClickActivation)
{
    SendMouse(m_list.get(), QEvent::MouseMove, Qt::NoButton, At(40, 3));
    EXPECT_EQ(m_list->GetHotItem(), -1) << "no hot tracking without the style";
    // Adds to the styles already set, since the call is given the whole set.
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_ONECLICKACTIVATE);
    SendMouse(m_list.get(), QEvent::MouseMove, Qt::NoButton, At(40, 3));
    EXPECT_EQ(m_list->GetHotItem(), 3);
    SendMouse(m_list.get(), QEvent::MouseMove, Qt::NoButton, At(40, 4));
    EXPECT_EQ(m_list->GetHotItem(), 4);
    // Returns the former hot item, which is 4 from the last move.
    EXPECT_EQ(m_list->SetHotItem(2), 4);
    EXPECT_EQ(m_list->GetHotItem(), 2);
    // A row above the hot one goes, so the hot item 2 becomes 1. The next deletion removes the hot
    // row itself, and none is left.
    m_list->DeleteItem(1);
    EXPECT_EQ(m_list->GetHotItem(), 1) << "the hot item moves up with the rows";
    m_list->DeleteItem(1);
    EXPECT_EQ(m_list->GetHotItem(), -1);
}

TEST_F(ListCtrl, ScrollingGoesByWholeRows)
{
    const int perPage = m_list->GetCountPerPage();
    // The whole number division leaves out a row that is only partly visible at the bottom.
    EXPECT_EQ(perPage, m_list->GetClientWidget()->height() / Row());
    // The distances are in pixels and each case starts where the last one ended. A single pixel
    // moves a whole row in its direction (1 to 2, and 4 to 3), and scrolling far past the start
    // stops at row 0.
    struct Case {
        int dy;
        int top;
    } cases[] = {{Row(), 1}, {1, 2}, {2 * Row(), 4}, {-1, 3}, {-100 * Row(), 0}};
    for (const Case& c : cases) {
        m_list->Scroll(CSize(0, c.dy));
        EXPECT_EQ(m_list->GetTopIndex(), c.top) << c.dy;
    }
    CRect row;
    m_list->GetItemRect(5, &row, LVIR_BOUNDS);
    m_list->EnsureVisible(15, FALSE);
    EXPECT_GE(15, m_list->GetTopIndex());
    EXPECT_LT(15, m_list->GetTopIndex() + perPage);
    CRect moved;
    m_list->GetItemRect(5, &moved, LVIR_BOUNDS);
    // A row's rectangle follows the scrolling, so row 5 moves up by one row height for each row
    // scrolled off and may end up above the client area.
    EXPECT_EQ(moved.top, row.top - m_list->GetTopIndex() * Row());
}

// The rows are shown by an inner widget, so client coordinates must count from that widget's
// corner and not from the outer one's.
TEST_F(ListCtrl, TheClientAreaIsTheInnerOneForTheMouseTheCaptureAndCoordinates)
{
    MakeList(DWORD(LVS_REPORT) | DWORD(WS_BORDER));  // a frame around the rows
    CWnd other;
    ASSERT_TRUE(other.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(210, 0, 300, 100), &m_host, 9));
    QWidget* client = m_list->GetClientWidget();
    ASSERT_NE(client, m_list->GetWidget());
    CRect area;
    m_list->GetClientRect(&area);
    EXPECT_EQ(area, CRect(0, 0, client->width(), client->height()));
    CPoint origin(0, 0);
    m_list->ClientToScreen(&origin);
    EXPECT_EQ(origin, CPoint(client->mapToGlobal(QPoint(0, 0)).x(), client->mapToGlobal(QPoint(0, 0)).y()));

    m_list->SetCapture();
    // The mouse moves over the neighbouring window, yet the list holding the capture must receive
    // the move, with the point translated into its own client area by way of the screen.
    SendMouse(&other, QEvent::MouseMove, Qt::NoButton, QPoint(5, 6));
    ASSERT_EQ(m_list->moves.size(), 1u);
    const QPoint expected = client->mapFromGlobal(other.GetWidget()->mapToGlobal(QPoint(5, 6)));
    EXPECT_EQ(m_list->moves[0], CPoint(expected.x(), expected.y()));
    // Given back before the other window goes.
    CWnd::ReleaseCapture();
    other.DestroyWindow();
}

// A window that destroys itself inside one of its messages and then lets its list go, as a frame
// does with the windows it holds: the widgets outlive the objects until the message is over.
class CClosingHost : public CWnd {
public:
    static constexpr UINT kClose = WM_USER + 1;
    std::unique_ptr<CListCtrl> list;
    CClosingHost() { HandleMessage(kClose, &CClosingHost::OnClose); }

private:
    LRESULT OnClose(WPARAM, LPARAM)
    {
        // The window goes first and the list object second, all while the host's message is still
        // being handled. This order is what the test is about and must not be swapped.
        DestroyWindow();
        list.reset();
        return 0;
    }
};

TEST_F(ListCtrl, AListObjectGoneBeforeItsWidgetsIsNotCalledWhenTheyGo)
{
    CClosingHost host;
    ASSERT_TRUE(host.Create(nullptr, "关闭", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    host.list = std::make_unique<CListCtrl>();
    ASSERT_TRUE(host.list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 150, 80), &host, ID_LIST));
    // Becomes null by itself when the widget is deleted, so the test can watch the widget's end
    // without touching it.
    const QPointer<QWidget> rows = host.list->GetClientWidget();
    ASSERT_NE(rows.data(), host.list->GetWidget());
    // Posted and not sent, so that the destruction happens inside a message delivered by the event
    // loop.
    host.PostMessage(CClosingHost::kClose);
    QCoreApplication::processEvents();
    // Qt leaves deferred deletions to a running event loop, and the test has none, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rows.isNull());
    EXPECT_EQ(host.list, nullptr);
}

TEST_F(ListCtrl, AnImageListCutsAStripAndTheKeyColourIsTransparent)
{
    EXPECT_EQ(m_images.GetImageCount(), 2);
    EXPECT_EQ(m_images.GetImageSize().cx, 16);
    EXPECT_EQ(m_images.GetImageSize().cy, 16);
    QImage canvas(40, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    CDC dc;
    dc.AttachDevice(&canvas);
    EXPECT_TRUE(m_images.Draw(&dc, 0, POINT{0, 0}, ILD_TRANSPARENT));
    // Drawn at x 20 with a width of 8, the blue image covers 20 to 27: pixel 27 is blue, and pixel
    // 29 still shows the canvas.
    EXPECT_TRUE(m_images.DrawEx(&dc, 1, POINT{20, 0}, SIZE{8, 16}, ILD_TRANSPARENT));
    // The strip gave two images, so index 2 is the first that does not exist.
    EXPECT_FALSE(m_images.Draw(&dc, 2, POINT{0, 0}, ILD_TRANSPARENT));
    dc.ReleaseDevice();
    EXPECT_EQ(canvas.pixel(1, 1) & 0xFFFFFF, kWhite) << "the key colour lets the canvas show";
    EXPECT_EQ(canvas.pixel(6, 6) & 0xFFFFFF, kRed);
    EXPECT_EQ(canvas.pixel(27, 8) & 0xFFFFFF, kBlue);
    EXPECT_EQ(canvas.pixel(29, 8) & 0xFFFFFF, kWhite) << "cut to the size asked";
    CImageList none;
    EXPECT_FALSE(none.Create(IDB_TEST_STRIP + 1, 16, 1, kKey));
}

TEST_F(ListCtrl, TheDragImageFloatsAtTheScreenPointWithItsHotSpot)
{
    // Starts from a place no icon has, so that the check below proves that the call filled it in.
    POINT upperLeft{-1, -1};
    // The caller owns the image list that is returned.
    std::unique_ptr<CImageList> drag(m_list->CreateDragImage(1, &upperLeft));
    ASSERT_TRUE(drag);
    CRect icon;
    m_list->GetItemRect(1, &icon, LVIR_ICON);
    EXPECT_EQ(CPoint(upperLeft), icon.TopLeft());
    EXPECT_EQ(drag->GetImageSize().cy, Row());

    // Finds the floating window by its object name, since the image list gives no access to it;
    // null while no drag is going on.
    auto window = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("kivDragImage"))
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    // The hot spot is the point of the image held under the mouse, so the window lies at the
    // screen point less (5, 6): (100, 100) gives (95, 94), and (120, 130) gives (115, 124).
    ASSERT_TRUE(drag->BeginDrag(0, POINT{5, 6}));
    EXPECT_FALSE(drag->BeginDrag(0, POINT{0, 0})) << "one drag at a time";
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->isVisible()) << "shown only once entered";
    CImageList::DragEnter(nullptr, POINT{100, 100});
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->pos(), QPoint(95, 94));
    CImageList::DragShowNolock(FALSE);
    // A move while the image is hidden still counts: the image reappears at the new place.
    CImageList::DragMove(POINT{120, 130});
    EXPECT_FALSE(window()->isVisible());
    CImageList::DragShowNolock(TRUE);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->pos(), QPoint(115, 124));
    // Leaving only hides the image. Its window goes with EndDrag, after which a move is refused.
    CImageList::DragLeave(nullptr);
    EXPECT_FALSE(window()->isVisible());
    CImageList::EndDrag();
    EXPECT_EQ(window(), nullptr);
    EXPECT_FALSE(CImageList::DragMove(POINT{0, 0}));
}

}  // namespace
}  // namespace kiv::test
