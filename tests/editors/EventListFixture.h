#pragma once
// The event list as the program makes it: a frame whose view is CEventListView over a new
// document's song, with the program's dialog service (its dialogs answered by scripts), the
// fake main frame telling the document that the event list is the active editor, and the
// player on the in-memory capture port. Helpers put events into tracks, read the cells through
// the grid's queries and drive the grid with injected mouse and keys.
#include "CCmdUI.h"
#include "CDlgEventPaste.h"
#include "CDlgTimeSignature.h"
#include "CDlgTone.h"
#include "CDocTemplate.h"
#include "CGridCellBase.h"
#include "CEventListView.h"
#include "CFrameWnd.h"
#include "CInPlaceEdit.h"
#include "CKivCmdStack.h"
#include "CKivDocCommands.h"
#include "CRecordablePlayer.h"
#include "Clipboard.h"
#include "CMBT.h"
#include "CMidiEvent.h"
#include "CMidiGridCtrl.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "DocumentFixture.h"
#include "RecordingView.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "KeyState.h"
#include "ToneFiles.h"
#include "UiSeams.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace kiv::test {

class EventListFixture : public DocumentFixture {
protected:
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 500;

    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        m_frame.editorKind = EDITOR_EVENT_LIST;
        m_doc->SetDialogService(std::make_unique<CKivDocCommands>(*m_doc));
        m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        m_doc->GetUndoStack()->Clear();
        m_doc->AddView(&m_watcher);
    }
    void TearDown() override
    {
        m_doc->RemoveView(&m_watcher);
        if (m_doc->GetPlayer()->IsPlaying())
            m_doc->GetPlayer()->Stop();
        if (m_window)
            m_window->DestroyWindow();
        QApplication::processEvents();
        g_portInstruments.erase(0);
        g_portInstruments.erase(1);
        kiv::SetKeyStateHook(nullptr);
        CModalRunner::Get().Reset();
        DocumentFixture::TearDown();
    }

    // The frame with the list, after its initial update.
    void OpenList()
    {
        CCreateContext context;
        context.m_pCurrentDoc = m_doc.get();
        context.m_newView = [] { return new CEventListView; };
        m_window = new CFrameWnd;
        ASSERT_TRUE(m_window->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context));
        m_window->MoveWindow(0, 0, kWidth, kHeight);
        m_window->InitialUpdateFrame(m_doc.get(), TRUE);
        m_view = dynamic_cast<CEventListView*>(m_window->GetActiveView());
        ASSERT_NE(m_view, nullptr);
        ASSERT_NE(m_view->GetGrid(), nullptr);
        m_window->GetWidget()->activateWindow();
        QApplication::processEvents();
    }
    CMidiGridCtrl* Grid() { return m_view->GetGrid(); }
    CMidiTrack* Track(int id) { return dynamic_cast<CMidiTrack*>(Song().FindTrack(id)); }

    // Takes every event out of the track.
    void EmptyTrack(CMidiTrack* track)
    {
        CSongLock lock = Song().Lock();
        Song().EraseTrackRange(track, 0, INT_MAX - 1);
    }
    // An event filed in the track's part at its tick (port and channel the track's); the song end
    // follows.
    CMidiEvent* Add(CMidiTrack* track, int tick, int kind, int a, int b = 0, int length = 0)
    {
        CSongLock lock = Song().Lock();
        auto* event = new CMidiEvent(0, track->GetChannel(), tick, kind, a, b, 0, length);
        if (!Song().InsertTrackEvent(track, event)) {
            delete event;
            return nullptr;
        }
        Song().UpdateEnd(false);
        return event;
    }
    // Every view rebuilds from the song (a whole repaint).
    void Refresh() { m_doc->UpdateViews(nullptr, 0, nullptr); }
    void Show(int trackId) { m_view->ShowTrack(trackId); }

    std::string Text(int row, int col) { return Grid()->GetItemText(row, col).c_str(); }
    std::vector<std::string> RowTexts(int row)
    {
        std::vector<std::string> texts;
        for (int c = 0; c < Grid()->GetColumnCount(); ++c)
            texts.push_back(Text(row, c));
        return texts;
    }
    int LastRow() { return Grid()->GetRowCount() - 1; }
    // The texts of rows 1 to last (LastRow() - 1: the event rows).
    std::vector<std::vector<std::string>> RowsTexts(int last)
    {
        std::vector<std::vector<std::string>> rows;
        for (int row = 1; row <= last; ++row)
            rows.push_back(RowTexts(row));
        return rows;
    }
    QPoint CellPoint(int row, int col, int dx = 6, int dy = 6)
    {
        Grid()->ScrollCellIntoView(row, col);
        CRect r;
        EXPECT_TRUE(Grid()->GetCellRect(row, col, &r)) << row << "," << col;
        return QPoint(r.left + dx, r.top + dy);
    }
    // The right end of a right-aligned cell's text: where a click lands on the text.
    QPoint TextPoint(int row, int col)
    {
        CRect r;
        Grid()->ScrollCellIntoView(row, col);
        EXPECT_TRUE(Grid()->GetCellRect(row, col, &r));
        const bool left = Grid()->GetCell(row, col)->GetFormat() & DT_RIGHT ? false : true;
        return left ? QPoint(r.left + 8, (r.top + r.bottom) / 2) : QPoint(r.right - 8, (r.top + r.bottom) / 2);
    }
    void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(Grid(), QEvent::MouseButtonPress, Qt::LeftButton, p, mods);
    }
    void Release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(Grid(), QEvent::MouseButtonRelease, Qt::LeftButton, p, mods);
    }
    void MoveHeld(QPoint p)
    {
        QWidget* client = Grid()->GetClientWidget();
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(client->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    void ClickCell(int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPoint p = CellPoint(row, col);
        Press(p, mods);
        Release(p, mods);
        QApplication::processEvents();
    }
    // A click on the cell unless it has the focus already (a click there opens its editor).
    void Focus(int row, int col)
    {
        if (Grid()->GetFocusCell() != SCellId(row, col))
            ClickCell(row, col);
    }
    void DoubleClickCell(int row, int col)
    {
        const QPoint p = TextPoint(row, col);
        Press(p);
        Release(p);
        SendMouse(Grid(), QEvent::MouseButtonDblClick, Qt::LeftButton, p);
        Release(p);
        QApplication::processEvents();
    }
    // A drag over the rows with the button held, released on the last.
    void DragRows(int from, int to, int col = 1)
    {
        Press(CellPoint(from, col));
        for (int row = from + 1; row <= to; ++row)
            MoveHeld(CellPoint(row, col));
        Release(CellPoint(to, col));
        QApplication::processEvents();
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        KeyOn(Grid(), {key, mods, text});
        QApplication::processEvents();
    }
    // The in-place editor over the grid, null when none is open.
    CInPlaceEdit* Editor()
    {
        QApplication::processEvents();
        return dynamic_cast<CInPlaceEdit*>(Grid()->GetDlgItem(8));
    }
    // Opens the cell's editor as a user does (a click on the cell, a second click on its text),
    // puts the text into it and ends the edit with Enter.
    void TypeInto(int row, int col, const char* text)
    {
        ClickCell(row, col);
        const QPoint p = TextPoint(row, col);
        Press(p);
        Release(p);
        CInPlaceEdit* editor = Editor();
        ASSERT_NE(editor, nullptr) << "no editor opened on " << row << "," << col;
        editor->SetWindowText(text);
        KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
        QApplication::processEvents();
    }
    // The change is one undo step, which undo takes back and redo brings again, byte for byte.
    // Which events are selected is no part of a step (undo leaves none selected).
    void ExpectOneStep(const std::function<void()>& change, const std::string& what)
    {
        m_doc->ClearSelection(FALSE);
        const std::vector<BYTE> before = SongBytes();
        const int steps = m_doc->GetUndoStack()->GetCursor();
        change();
        ASSERT_EQ(m_doc->GetUndoStack()->GetCursor(), steps + 1) << what;
        m_doc->ClearSelection(FALSE);
        const std::vector<BYTE> after = SongBytes();
        EXPECT_NE(after, before) << what;
        m_doc->OnEditUndo();
        EXPECT_EQ(SongBytes(), before) << what << ": undone";
        m_doc->OnEditRedo();
        EXPECT_EQ(SongBytes(), after) << what << ": redone";
    }
    // The command as the menu or an accelerator sends it (through the view's route), and its
    // state.
    void Command(UINT id) { m_view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    CCmdUI State(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_bEnabled = FALSE;
        m_view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui;
    }
    // The row of the event, -1 when none shows it.
    int RowOf(const CMusicEvent* event) { return m_view->FindEventRow(event).row; }
    size_t UndoCount() { return size_t(m_doc->GetUndoStack()->GetCursor()); }

    // The next position dialog: noted, then answered with the position given (OK) or cancelled.
    struct PositionAnswer {
        bool ok = true;
        int measure = 1, beat = 1, tick = 0;
    };
    struct PositionShown {
        int mode = -1;
        bool measureOnly = false;
        int measure = 0, beat = 0, tick = 0;
        bool keysOff = false;
    };
    void QueuePosition(PositionAnswer answer, PositionShown* shown = nullptr)
    {
        CKivDoc* doc = m_doc.get();
        CModalRunner::Get().QueueDialog([answer, shown, doc](CDialog& d) {
            auto* dialog = dynamic_cast<CDlgEventPaste*>(&d);
            EXPECT_NE(dialog, nullptr) << "a position dialog";
            if (!dialog)
                return INT_PTR(IDCANCEL);
            CMBT position(nullptr);
            dialog->GetPosition(position);
            if (shown)
                *shown = {dialog->m_nMode, dialog->IsMeasureOnly() != FALSE, position.m_nMeasure, position.m_nBeat,
                          position.m_nTick, !doc->IsAcceptingKeys()};
            if (!answer.ok)
                return INT_PTR(IDCANCEL);
            d.GetDlgItem(CDlgEventPaste::IDC_MEASURE)->SetWindowText(std::to_string(answer.measure).c_str());
            d.GetDlgItem(CDlgEventPaste::IDC_BEAT)->SetWindowText(std::to_string(answer.beat).c_str());
            d.GetDlgItem(CDlgEventPaste::IDC_TICK)->SetWindowText(std::to_string(answer.tick).c_str());
            dialog->OnOK();
            return INT_PTR(d.GetModalResult());
        });
    }

    CFrameWnd* m_window = nullptr;
    CEventListView* m_view = nullptr;
    // Another view of the document: what the list tells the others.
    RecordingView m_watcher;
};

}  // namespace kiv::test
