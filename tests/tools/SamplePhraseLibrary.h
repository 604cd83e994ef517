#pragma once
// A document whose data directory is a copy of the repository's phrase library, so that a test
// may take phrase files away; the library's remembered choices start afresh.
#include "CComboBox.h"
#include "CDlgSampleData.h"
#include "DialogFixture.h"
#include "DocumentFixture.h"
#include "ProgramDirectory.h"
#include "TestPaths.h"

#include <filesystem>

class SamplePhraseLibrary : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        NewSong();
        m_data = std::filesystem::path(m_dir) / "data";
        std::filesystem::create_directories(m_data);
        std::filesystem::copy(std::filesystem::path(kiv::test::SourcePath()) / "data" / "Sample Data", m_data / "Sample Data",
                              std::filesystem::copy_options::recursive);
        kiv::SetDataDirectory(m_data.string());
        CDlgSampleData::Remembered() = {};
        CModalRunner::Get().SetScripted(true);
        m_doc->SetModifiedFlag(FALSE);
    }
    void TearDown() override
    {
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        kiv::SetDataDirectory("");
        DocumentFixture::TearDown();
    }

    // The file of a style (0-based) and kind in the copy.
    std::filesystem::path PhraseFile(int style, int kind) const
    {
        return std::filesystem::path(CDlgSampleData::PhrasePath(style, CDlgSampleData::kStyleTable[std::size_t(style)].ids[kind]).c_str());
    }

    static void Click(CDialog& d, UINT id)
    {
        d.SendMessage(WM_COMMAND, MAKELONG(id, BN_CLICKED), LPARAM(d.GetDlgItem(int(id))->m_hWnd));
    }
    static void Tick(CDialog& d, UINT id, bool on)
    {
        d.CheckDlgButton(int(id), on ? BST_CHECKED : BST_UNCHECKED);
        Click(d, id);
    }
    // A choice in a combo box as the user makes it.
    static void Choose(CDialog& d, UINT id, int index)
    {
        static_cast<CComboBox*>(d.GetDlgItem(int(id)))->SetCurSel(index);
        d.SendMessage(WM_COMMAND, MAKELONG(id, CBN_SELCHANGE), LPARAM(d.GetDlgItem(int(id))->m_hWnd));
    }
    static bool ControlEnabled(CDialog& d, UINT id) { return d.GetDlgItem(int(id))->IsWindowEnabled() != FALSE; }

    std::filesystem::path m_data;
};
