#pragma once
// The whole program in the test's process: the application object started as the command line
// would start it, over the in-memory MIDI ports and a silent synthesizer, with its profile,
// configuration, desktop files and undo snapshots in a directory of the test's own, and message
// boxes and dialogs scripted.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CChildFrame.h"
#include "CKivApp.h"
#include "CKivDoc.h"
#include "CKivDocSettings.h"
#include "CKivDocTemplate.h"
#include "CMainFrame.h"
#include "CMemArchive.h"
#include "CModalRunner.h"
#include "CSplashWnd.h"
#include "DesktopRegistration.h"
#include "ShellUtils.h"
#include "ToolWindows.h"
#include "MidiPorts.h"
#include "ProgramDirectory.h"
#include "UiTestApp.h"

namespace kiv::test {

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        CModalRunner::Get().Reset();
        char pattern[] = "/tmp/kiv-program-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(m_dir + "/config");
        kiv::SetConfigDirectory(m_dir + "/config");
        ::setenv("XDG_DATA_HOME", (m_dir + "/share").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        CMemArchive::SetTempRoot(m_dir.c_str());
        kiv::SetMidiPortSettings({"/usr/share/sounds/sf2/TimGM6mb.sf2", false, true});
        // The desktop files in place, as an earlier start left them: nothing to refresh.
        kiv::DesktopFiles files;
        if (kiv::MakeDesktopFiles(std::string(GetModuleFilePath()), kiv::GetDataDirectory(), files))
            kiv::InstallDesktopFiles(files, m_dir + "/share/", false);
        g_kivDocSettings = {};
        CSplashWnd::Enable(m_bSplash);
        m_app = std::make_unique<CKivApp>();
        CKivDocTemplate::SetSharedUntitledCount(0);
        // Each test starts from an empty profile (where the program keeps it).
        m_app->SetRegistryKey("Vantomar");
        m_app->m_pszProfileName = "KivStudio";
        for (const char* section : {"KivDoc", "Recent File List", "WindowState-Summary", "KIVSUITE_TOOLBAR-Summary",
                                    "Frame:Score", "Frame:Piano", "Frame:Event"})
            m_app->DeleteProfileSection(section);
        PrepareProfile();
        m_app->SetArguments(m_arguments);
        ASSERT_TRUE(m_app->InitInstance());
        // (A splash window would close at its timer here.)
        if (!m_bSplash)
            QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (CMainFrame* frame = Frame()) {
            m_app->CloseAllDocuments(FALSE);
            frame->DestroyWindow();
        }
        QCoreApplication::processEvents();
        m_app->ExitInstance();
        m_app.reset();
        kiv::SetMidiPortSettings({});
        kiv::SetConfigDirectory("");
        CMemArchive::SetTempRoot(nullptr);
        FlushSnapshotRemovals();
        std::filesystem::remove_all(m_dir);
        g_kivDocSettings = {};
        CSplashWnd::Enable(TRUE);
        // The program's start-up registered its tool windows: the next test starts without them,
        // as it would in a process of its own.
        CToolWindows::Palette() = nullptr;
        CToolWindows::Mixer() = nullptr;
        CToolWindows::KeyboardTool() = nullptr;
        CToolWindows::GuitarTool() = nullptr;
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
    // Called before the program starts: a test may store a profile here.
    virtual void PrepareProfile() {}
    // Ends the program as the main window's close box does and starts it again over the same
    // profile and command line.
    void Restart()
    {
        Frame()->SendMessage(WM_CLOSE);
        QCoreApplication::processEvents();
        ASSERT_EQ(m_app->m_pMainWnd, nullptr);
        m_app->ExitInstance();
        m_app.reset();
        m_app = std::make_unique<CKivApp>();
        m_app->SetArguments(m_arguments);
        ASSERT_TRUE(m_app->InitInstance());
        QCoreApplication::processEvents();
    }

    CMainFrame* Frame() const { return m_app ? m_app->GetMainFrame() : nullptr; }
    CKivDoc* Doc() const { return Frame() ? Frame()->GetActiveKivDocument() : nullptr; }
    // The editor frames in the order they were made.
    std::vector<CChildFrame*> EditorFrames() const
    {
        std::vector<CChildFrame*> frames;
        for (CMDIChildWnd* child : Frame()->GetChildFrames())
            if (auto* f = dynamic_cast<CChildFrame*>(child))
                frames.push_back(f);
        return frames;
    }
    void WriteSettingsRecord(const CKivDocSettings& record)
    {
        const std::vector<BYTE> bytes = record.ToBytes();
        m_app->WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes.data(), UINT(bytes.size()));
    }
    std::string PathOf(const char* name) const { return m_dir + "/" + name; }

    std::unique_ptr<CKivApp> m_app;
    std::string m_dir;
    std::vector<CString> m_arguments{"kiv"};
    BOOL m_bSplash = FALSE;
};

}  // namespace kiv::test
