/*
 * Joins the palette sheet to the main frame in both directions. Calls from the frame are passed on
 * to the sheet, while the sheet's questions about document, track and score are answered by asking
 * the frame. The frame is held as a window handle that Create fills in and Frame() looks up anew
 * for each question. Before Create, or when the handle names no CMainFrame, the questions give
 * null and commands are dropped.
 */
#include "CMainFramePalette.h"

#include "CKivMultiTrView.h"
#include "CMainFrame.h"
#include "CNotationTrack.h"
#include "CNoteDragFeedback.h"
#include "CAbstractScoreItem.h"
#include "CScoreTrackSet.h"
#include "CStaveNotationTrack.h"
#include "CPaletteSheet.h"
#include "EEditorKind.h"

#include <memory>

CMainFramePalette::CMainFramePalette() : m_pSheet(CPaletteSheet::GetPalette())
{
    // The sheet gets its host first, then the three hooks are set. They fetch the palette at each
    // call and capture nothing, so the destructor has to clear them before the palette is deleted.
    m_pSheet->SetHost(this);
    SetNoteInputSource([] { return CPaletteSheet::GetPalette()->GetPencilItem(); });
    SetScoreItemSource([](CStaveNotationTrack* row) { return CPaletteSheet::GetPalette()->CreatePencilScoreItem(row); });
    SetTabInputSink([](bool overTab) { CPaletteSheet::GetPalette()->SetTabInput(overTab ? TRUE : FALSE); });
}

CMainFramePalette::~CMainFramePalette()
{
    // Undone before DeletePalette, so that no note, score item or TAB hook reaches for the palette
    // afterwards. SetHost(nullptr) still uses m_pSheet and must also come before the deletion.
    SetNoteInputSource(nullptr);
    SetScoreItemSource(nullptr);
    SetTabInputSink(nullptr);
    m_pSheet->SetHost(nullptr);
    CPaletteSheet::DeletePalette();
}

void CMainFramePalette::Register()
{
    CToolWindows::Palette() = [] { return std::make_unique<CMainFramePalette>(); };
}

CMainFrame* CMainFramePalette::Frame() const { return dynamic_cast<CMainFrame*>(CWnd::FromHandle(m_hFrame)); }

bool CMainFramePalette::IsShown() const { return m_pSheet->IsShown(); }

bool CMainFramePalette::HasWindow() const { return m_pSheet->m_hWnd != nullptr; }

bool CMainFramePalette::IsCreated() const { return m_pSheet->IsCreated(); }

bool CMainFramePalette::Create(CWnd* parent)
{
    // Stored before the sheet is created, so a host question asked during its creation already
    // finds the frame.
    m_hFrame = parent ? parent->m_hWnd : nullptr;
    return m_pSheet->Create(parent, DWORD(-1), 0);
}

void CMainFramePalette::DestroyWindow()
{
    if (m_pSheet->m_hWnd)
        m_pSheet->DestroyWindow();
}

void CMainFramePalette::Show() { m_pSheet->ShowWindow(SW_SHOW); }

bool CMainFramePalette::SetMode(int editorKind)
{
    // The test relies on the enum order from EDITOR_SCORE to EDITOR_EVENT_LIST. A kind outside it
    // returns false and leaves the sheet's mode alone.
    if (editorKind < EDITOR_SCORE || editorKind > EDITOR_EVENT_LIST)
        return false;
    return m_pSheet->SetMode(editorKind);
}

void CMainFramePalette::SetCurrentTrack(int trackId) { m_pSheet->SetCurrentTrack(trackId); }

void CMainFramePalette::EnableAll(bool enable, bool syncChord) { m_pSheet->EnableAll(enable, syncChord ? 1 : 0); }

void CMainFramePalette::SetScoreInputMethod(int method) { m_pSheet->SetScoreInputMethod(method); }

void CMainFramePalette::OnSelectionChanged(CKivSong* song) { m_pSheet->OnSelectionChanged(song); }

BOOL CMainFramePalette::PreTranslateMessage(MSG* msg) { return m_pSheet->m_hWnd ? m_pSheet->PreTranslateMessage(msg) : FALSE; }

CKivDoc* CMainFramePalette::GetActiveDocument() const
{
    CMainFrame* frame = Frame();
    return frame ? frame->GetActiveKivDocument() : nullptr;
}

CTrack* CMainFramePalette::GetEventListTrack() const
{
    CMainFrame* frame = Frame();
    return frame && frame->HasEditorView(EDITOR_EVENT_LIST) ? frame->GetEditorTrack(EDITOR_EVENT_LIST) : nullptr;
}

CKivView* CMainFramePalette::GetScoreView() const
{
    CMainFrame* frame = Frame();
    return frame ? frame->FindEditorTimeView(EDITOR_SCORE) : nullptr;
}

CMidiTrack* CMainFramePalette::GetScoreRowTrack() const
{
    // Each step may fail: no score view, no row set, no current row, or a row that is not a
    // CNotationTrack. All of these end in null.
    auto* score = dynamic_cast<CKivMultiTrView*>(GetScoreView());
    CAbstractScoreTrack* row = score && score->GetRowSet() ? score->GetRowSet()->GetCurrentRow() : nullptr;
    auto* staff = dynamic_cast<CNotationTrack*>(row);
    return staff ? staff->GetMidiTrack() : nullptr;
}

void CMainFramePalette::SendCommand(UINT id)
{
    if (CMainFrame* frame = Frame())
        frame->SendMessage(WM_COMMAND, id);
}
