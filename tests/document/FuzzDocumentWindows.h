#pragma once
// What the fuzz targets that run songs through the document and its windows share: a document on
// a fake main frame, with a temporary folder of its own for its files and undo snapshots, and the
// editors' windows opened over it as the program opens them and painted as the screen would ask.
// Made once for a fuzzing process, under Qt's offscreen platform.
#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "CDirectMusic.h"
#include "CDocTemplate.h"
#include "CFontLoader.h"
#include "CFrameWnd.h"
#include "CGameLoopSetting.h"
#include "CKivDoc.h"
#include "CMemArchive.h"
#include "CNotationViewMetrics.h"
#include "CPortEntry.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "MidiPorts.h"
#include "SongGlobals.h"
#include "TestPaths.h"
#include "UiTestApp.h"

class FuzzDocumentWindows {
public:
    using Fail = void (*)(const char* what);

    // The application's name, and what to call when a piece cannot be made. The port table is
    // made unless the caller made it; none of its entries resets its device, whose settling pause
    // at every open would be most of an input's time.
    FuzzDocumentWindows(const char* name, Fail fail) : m_fail(fail)
    {
        kiv::test::UiApp();
        std::string pattern = "/tmp/" + std::string(name) + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            m_fail("no temporary directory");
        m_dir = pattern;
        CMemArchive::SetTempRoot(m_dir.c_str());
        if (!GetPortEntry(0)) {
            kiv::SetMidiPortSettings({"", false, true});
            if (CDirectMusic::Initialize() != 0)
                m_fail("no ports");
            CreatePortTable();
        }
        for (int entry = 0; entry < 16; ++entry)
            if (CPortEntry* port = GetPortEntry(entry))
                port->SetResetKind(RESET_NONE);
        RestoreSongGlobals();
        g_gameLoopSetting.Clear();
        m_app = std::make_unique<CWinApp>(name);
        m_doc = std::make_unique<CKivDoc>(m_frame);
        m_doc->m_bAutoDelete = FALSE;
        if (!m_doc->OnNewDocument())
            m_fail("no new song");
        if (!CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str()))
            m_fail("no notation font");
        CNotationViewMetrics::Install();
    }
    ~FuzzDocumentWindows()
    {
        CloseEditors();
        // As the program ends: the font goes while the window layer's font table still stands.
        CFontLoader::DeleteInstance();
        m_doc.reset();
        std::filesystem::remove_all(m_dir);
    }
    FuzzDocumentWindows(const FuzzDocumentWindows&) = delete;
    FuzzDocumentWindows& operator=(const FuzzDocumentWindows&) = delete;

    CKivDoc& Doc() { return *m_doc; }
    FakeMainFrame& Frame() { return m_frame; }
    const std::string& Dir() const { return m_dir; }
    bool HasEditors() const { return !m_editors.empty(); }

    // Each view a maker makes, in a frame of its own over the document, then all painted.
    void OpenEditors(const std::vector<std::function<CView*()>>& makers, int width, int height)
    {
        for (const auto& make : makers) {
            CCreateContext context;
            context.m_pCurrentDoc = m_doc.get();
            context.m_newView = make;
            auto* editor = new CFrameWnd;
            if (!editor->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context))
                m_fail("an editor's window does not open");
            editor->MoveWindow(0, 0, width, height);
            editor->InitialUpdateFrame(m_doc.get(), TRUE);
            m_editors.push_back(editor);
        }
        Paint();
    }

    void CloseEditors()
    {
        for (CFrameWnd* editor : m_editors)
            editor->DestroyWindow();
        m_editors.clear();
        QCoreApplication::processEvents();
    }

    // Every view of the document painted as the screen would ask for it now.
    void Paint()
    {
        for (CView* view : m_doc->GetViews()) {
            view->Invalidate(FALSE);
            view->UpdateWindow();
        }
        QCoreApplication::processEvents();
    }

private:
    Fail m_fail;
    std::string m_dir;
    FakeMainFrame m_frame;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CKivDoc> m_doc;
    std::vector<CFrameWnd*> m_editors;  // destroyed (and freed) as windows
};
