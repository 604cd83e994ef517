#pragma once
// The program's palette over a real document (on the fake main frame), owned by a window that
// stands for the main window. The palette's host answers the document and carries out the tool
// commands as the main frame does (the document's edit tool); the program's own host is tested
// with the whole program (tests/app).
#include "CButton.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPaletteHost.h"
#include "CPaletteSheet.h"
#include "CTabCtrlEx.h"
#include "DocumentFixture.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "RecordingView.h"
#include "WindowTestSupport.h"

#include <QCoreApplication>

#include <vector>

class TestPaletteHost : public CPaletteHost {
public:
    explicit TestPaletteHost(CKivDoc* doc) : m_pDoc(doc) {}
    CKivDoc* GetActiveDocument() const override { return m_pDoc; }
    CTrack* GetEventListTrack() const override { return eventListTrack; }
    CKivView* GetScoreView() const override { return scoreView; }
    CMidiTrack* GetScoreRowTrack() const override { return scoreRowTrack; }
    void SendCommand(UINT id) override
    {
        commands.push_back(id);
        if (m_pDoc && id >= kEditModeFirstCommand && id <= kEditModeFirstCommand + EDIT_TOOL_TRACK_UNIT)
            m_pDoc->SetEditTool(id);
    }

    CTrack* eventListTrack = nullptr;
    CKivView* scoreView = nullptr;
    CMidiTrack* scoreRowTrack = nullptr;
    std::vector<UINT> commands;

private:
    CKivDoc* m_pDoc;
};

class PaletteFixture : public DocumentFixture {
protected:
    static constexpr UINT kArrow = kEditModeFirstCommand + EDIT_TOOL_ARROW;
    static constexpr UINT kPencil = kEditModeFirstCommand + EDIT_TOOL_PENCIL;

    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        ASSERT_TRUE(m_owner.Create(nullptr, "主窗口", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 900, 700), nullptr, 0));
        m_host = std::make_unique<TestPaletteHost>(m_doc.get());
        Palette().SetHost(m_host.get());
        m_doc->AddView(&m_view);
    }
    void TearDown() override
    {
        CPaletteSheet::DeletePalette();
        m_doc->RemoveView(&m_view);
        m_owner.DestroyWindow();
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        DocumentFixture::TearDown();
    }
    CPaletteSheet& Palette() { return *CPaletteSheet::GetPalette(); }
    // The window made and shown in the mode, as the main frame's palette command does.
    void Open(int mode)
    {
        m_frame.editorKind = mode;
        ASSERT_TRUE(Palette().Create(&m_owner, DWORD(-1), 0));
        Palette().SetMode(mode);
        Palette().ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
    }
    // The editor kind changes, as the main frame tells the palette.
    void SwitchTo(int mode)
    {
        m_frame.editorKind = mode;
        Palette().SetMode(mode);
    }
    CPaletteNotePage& Notes() { return Palette().GetNotePage(); }
    CPaletteChordInputPage& Chords() { return Palette().GetChordPage(); }
    CPaletteEventInputPage& Events() { return Palette().GetEventPage(); }
    bool TabEnabled(int index) { return Palette().GetTabs()->IsTabEnabled(index) != FALSE; }
    static bool Enabled(CDialog& page, UINT id) { return page.GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }
    static bool Checked(CDialog& page, UINT id) { return page.IsDlgButtonChecked(int(id)) == BST_CHECKED; }
    // A click on the control, as the mouse gives it: near its left end, where a check box or a
    // radio button has its mark.
    static void ClickItem(CDialog& page, UINT id)
    {
        CWnd* item = page.GetDlgItem(int(id));
        CRect r;
        item->GetClientRect(&r);
        kiv::test::Click(item, QPoint(std::min(LONG(6), r.Width() / 2), r.Height() / 2));
    }
    // A click on the tab.
    void ClickTab(int index)
    {
        CRect r;
        ASSERT_TRUE(Palette().GetTabControl()->GetItemRect(index, &r));
        kiv::test::Click(Palette().GetTabControl(), QPoint(r.CenterPoint().x, r.CenterPoint().y));
    }
    // The palette's update hints the views heard (codes 29 to 31) as code and high word.
    std::vector<std::pair<int, int>> PaletteHints() const
    {
        std::vector<std::pair<int, int>> hints;
        for (const auto& update : m_view.updates)
            if (update.code >= KIVHINT_PALETTE_PAGE && update.code <= KIVHINT_PALETTE_NOTE_CHOICE)
                hints.emplace_back(update.code, update.track);
        return hints;
    }
    CMidiTrack* Track(int id) { return static_cast<CMidiTrack*>(m_doc->GetTrack(id)); }
    int Steps() { return m_doc->GetUndoStack()->GetCount(); }
    // The edit just made is one undo step: undo gives the song as it was before (its bytes, the
    // selection aside), redo what the edit made.
    void ExpectOneStep(const std::vector<BYTE>& before, int stepsBefore)
    {
        EXPECT_EQ(Steps(), stepsBefore + 1) << "one step";
        const std::vector<BYTE> after = BytesWithoutSelection();
        m_doc->OnEditUndo();
        EXPECT_EQ(BytesWithoutSelection(), before) << "undone";
        m_doc->OnEditRedo();
        EXPECT_EQ(BytesWithoutSelection(), after) << "redone";
    }

    CWnd m_owner;
    std::unique_ptr<TestPaletteHost> m_host;
    RecordingView m_view;
};
