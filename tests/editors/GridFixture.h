#pragma once
// A grid in a shown window whose owner records every notice the grid sends (with the editor's
// text at the end of an edit), answers each kind as told, and in callback mode serves the cells
// from a table of texts, taking what an edit ends with.
#include "CGridCell.h"
#include "CGridCtrl.h"
#include "CGridDefaultCell.h"
#include "CInPlaceEdit.h"
#include "KeyState.h"
#include "UiSeams.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kiv::test {

struct GridNotice {
    UINT code;
    int row;
    int col;
    int key;
    bool operator==(const GridNotice&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const GridNotice& n)
{
    return os << "{" << int(n.code) << ", " << n.row << ", " << n.col << ", " << n.key << "}";
}

class CGridOwner : public CWnd {
public:
    CGridCtrl* grid = nullptr;
    std::vector<GridNotice> notices;
    std::vector<SCellRange> cacheHints;
    std::vector<std::string> editorTexts;   // what the open editor held at each NM_INPLACE_ENDEDIT
    std::map<UINT, LRESULT> answers;        // the answer to each kind of notice (0 otherwise)
    std::vector<std::vector<std::string>> data;  // callback mode's cells
    int fills = 0;

    // The notices of the kinds the tests follow (cache hints and cell requests apart).
    std::vector<GridNotice> Take()
    {
        std::vector<GridNotice> taken;
        taken.swap(notices);
        return taken;
    }
    std::vector<UINT> TakeCodes()
    {
        std::vector<UINT> codes;
        for (const GridNotice& n : Take())
            codes.push_back(n.code);
        return codes;
    }

    static BOOL Fill(SGridDispInfo* info, LPARAM value)
    {
        auto* owner = reinterpret_cast<CGridOwner*>(value);
        ++owner->fills;
        const auto r = std::size_t(info->item.row), c = std::size_t(info->item.col);
        if (r < owner->data.size() && c < owner->data[r].size())
            info->item.text = owner->data[r][c];
        return TRUE;
    }

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (!grid || hdr->hwndFrom != grid->m_hWnd)
            return CWnd::OnNotify(wParam, lParam, result);
        if (hdr->code == NM_GRID_CACHEHINT) {
            cacheHints.push_back(reinterpret_cast<SGridCacheHint*>(hdr)->range);
            return TRUE;
        }
        if (hdr->code == NM_GRID_GETDISPINFO) {
            Fill(reinterpret_cast<SGridDispInfo*>(hdr), LPARAM(this));
            return TRUE;
        }
        auto* n = reinterpret_cast<SGridNotify*>(hdr);
        notices.push_back({hdr->code, n->row, n->col, n->key});
        *result = answers.count(hdr->code) ? answers[hdr->code] : 0;
        if (hdr->code == NM_INPLACE_ENDEDIT) {
            CGridCellBase* cell = grid->GetCell(n->row, n->col);
            CWnd* editor = cell ? cell->GetEditWnd() : nullptr;
            editorTexts.push_back(editor ? std::string(editor->GetWindowText().c_str()) : "<none>");
            if (editor && *result >= 0 && grid->IsCallbackMode())
                data[std::size_t(n->row)][std::size_t(n->col)] = editorTexts.back();
        }
        return TRUE;
    }
};

class GridTest : public ::testing::Test {
protected:
    static constexpr int kRowHeight = 20;
    static constexpr int kColWidth = 60;

    void SetUp() override
    {
        UiApp();
        m_owner = std::make_unique<CGridOwner>();
        ASSERT_TRUE(m_owner->Create(nullptr, "grid owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0));
        m_owner->GetWidget()->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        kiv::SetCursorPosHook(nullptr);
        kiv::SetKeyStateHook(nullptr);
        if (m_grid)
            m_grid->DestroyWindow();
        m_grid.reset();
        m_owner->DestroyWindow();
        QApplication::processEvents();
    }
    // A grid of the size given, its cells in whole pixels (rows 20 high, columns 60 wide), the
    // texts "r<row>c<col>". Callback mode serves the same texts from the owner's table.
    CGridCtrl& MakeGrid(int rows, int cols, int fixedRows, int fixedCols, bool callback = false,
                        CRect rect = CRect(0, 0, 400, 300))
    {
        m_grid = std::make_unique<CGridCtrl>();
        CGridCtrl& g = *m_grid;
        m_owner->grid = &g;
        EXPECT_TRUE(g.CreateGrid(rect, m_owner.get(), 100));
        if (callback) {
            g.SetCallbackMode(TRUE);
            g.SetEditable(TRUE);
            g.SetCallbackFunc(&CGridOwner::Fill, LPARAM(m_owner.get()));
        }
        g.SetColumnCount(cols);
        g.SetFixedRowCount(fixedRows);
        g.SetFixedColumnCount(fixedCols);
        g.SetRowCount(rows);
        m_owner->data.assign(std::size_t(rows), std::vector<std::string>(std::size_t(cols)));
        for (int r = 0; r < rows; ++r) {
            g.SetRowHeight(r, kRowHeight);
            for (int c = 0; c < cols; ++c) {
                const std::string text = "r" + std::to_string(r) + "c" + std::to_string(c);
                m_owner->data[std::size_t(r)][std::size_t(c)] = text;
                if (!callback)
                    g.GetCell(r, c)->SetText(text.c_str());
            }
        }
        for (int c = 0; c < cols; ++c)
            g.SetColumnWidth(c, kColWidth);
        g.ResetScrollBars();
        g.UpdateWindow();
        m_owner->Take();
        return g;
    }
    CGridCtrl& Grid() { return *m_grid; }
    QPoint CellPoint(int row, int col, int dx = 10, int dy = 10)
    {
        CRect r;
        EXPECT_TRUE(m_grid->GetCellRect(row, col, &r)) << row << "," << col;
        return QPoint(r.left + dx, r.top + dy);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        KeyOn(m_grid.get(), {key, mods, text});
    }
    void Type(const QString& text, CWnd* target = nullptr)
    {
        for (QChar c : text)
            KeyOn(target ? target : m_grid.get(), {0, Qt::NoModifier, QString(c)});
    }
    void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(m_grid.get(), QEvent::MouseButtonPress, Qt::LeftButton, p, mods);
    }
    void Move(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* client = m_grid->GetClientWidget();
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(client->mapToGlobal(p)), Qt::NoButton,
                      m_buttonHeld ? Qt::LeftButton : Qt::NoButton, mods);
        QApplication::sendEvent(client, &e);
    }
    void Release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(m_grid.get(), QEvent::MouseButtonRelease, Qt::LeftButton, p, mods);
    }
    void ClickAt(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Press(p, mods);
        Release(p, mods);
    }
    // A press, moves through the points with the button held, and the release at the last one.
    void Drag(QPoint from, std::initializer_list<QPoint> through, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Press(from, mods);
        m_buttonHeld = true;
        QPoint last = from;
        for (QPoint p : through)
            Move(last = p, mods);
        m_buttonHeld = false;
        Release(last, mods);
    }
    // The in-place editor open over the grid, null when none is.
    CInPlaceEdit* Editor()
    {
        QApplication::processEvents();  // the editor's first key is posted to it
        CWnd* editor = m_grid->GetDlgItem(8);
        return dynamic_cast<CInPlaceEdit*>(editor);
    }
    QRgb Pixel(int x, int y)
    {
        m_grid->UpdateWindow();
        return ClientPixel(m_grid.get(), x, y);
    }
    std::vector<std::string> ColumnTexts(int col)
    {
        std::vector<std::string> texts;
        for (int r = m_grid->GetFixedRowCount(); r < m_grid->GetRowCount(); ++r)
            texts.push_back(m_grid->GetItemText(r, col).c_str());
        return texts;
    }

    std::unique_ptr<CGridOwner> m_owner;
    std::unique_ptr<CGridCtrl> m_grid;
    bool m_buttonHeld = false;
};

}  // namespace kiv::test
