#pragma once
// A document on its fake main frame, with its player on the in-memory capture port (entry 0 of
// the port table), the application object for the profile, scripted message boxes, and the
// undo snapshots and test files in a directory of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CArchive.h"
#include "CBeatMap.h"
#include "CCmdUI.h"
#include "CFile.h"
#include "CGameLoopSetting.h"
#include "CKivDoc.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMemArchive.h"
#include "CModalRunner.h"
#include "CMusicEvent.h"
#include "CMusicTrack.h"
#include "CPart.h"
#include "CRecordablePlayer.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "PortTableFixture.h"
#include "SongGlobals.h"
#include "UiTestApp.h"

// The snapshot files in the private undo directory, once those given up are gone.
inline int CountSnapshotFiles()
{
    FlushSnapshotRemovals();
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CMemArchive::GetTempDirectory().c_str()))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

class DocumentFixture : public PortTableFixture {
protected:
    void SetUp() override
    {
        kiv::test::UiApp();
        PortTableFixture::SetUp();
        m_pEntry->SetResetKind(RESET_NONE);  // a reset's settling pause is not what these test
        RestoreSongGlobals();
        CMusicEvent::s_nNextSerial = 1;
        g_gameLoopSetting.Clear();
        g_kivDocSettings = {};
        CModalRunner::Get().Reset();
        m_app = std::make_unique<CWinApp>("KivDocumentTest");
        m_app->DeleteProfileSection(CKivDocSettings::kSection);
        char pattern[] = "/tmp/kiv-doc-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        CMemArchive::SetTempRoot(m_dir.c_str());
        m_doc = MakeDocument();
    }
    void TearDown() override
    {
        m_doc.reset();
        m_app.reset();
        FlushSnapshotRemovals();
        CMemArchive::SetTempRoot(nullptr);
        std::filesystem::remove_all(m_dir);
        g_gameLoopSetting.Clear();
        RestoreSongGlobals();
        PortTableFixture::TearDown();
    }

    std::unique_ptr<CKivDoc> MakeDocument()
    {
        auto doc = std::make_unique<CKivDoc>(m_frame);
        doc->m_bAutoDelete = FALSE;
        doc->SetDialogService(std::make_unique<FakeDialogs>(m_frame));
        return doc;
    }
    // A new document's song.
    void NewSong() { ASSERT_TRUE(m_doc->OnNewDocument()); }

    // The command as a menu sends it, and its state as a menu asks it (disabled unless a
    // handler enables it).
    void Command(UINT id) { m_doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    CCmdUI State(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_bEnabled = FALSE;
        EXPECT_TRUE(m_doc->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << "no handler for " << id;
        return ui;
    }
    bool Enabled(UINT id) { return State(id).m_bEnabled != FALSE; }

    CKivSong& Song() { return *m_doc->GetSong(); }
    // A time signature put straight into the beat map, under the song lock: the document's MIDI
    // thread reads the map when it locates.
    void InsertSignature(int tick, int numerator, int denominator)
    {
        const auto lock = Song().Lock();
        CBeatMap::GetGlobal()->InsertBeat(tick, numerator, denominator);
    }
    // The song file's bytes as a save would write them.
    std::vector<BYTE> SongBytes()
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        m_doc->Serialize(ar);
        ar.Close();
        return file.Detach();
    }
    // The song's bytes but for the selection, which undo and redo clear.
    std::vector<BYTE> BytesWithoutSelection()
    {
        std::vector<CMusicEvent*> selected;
        for (CTrack* track : Song().GetTrackList())
            if (auto* music = dynamic_cast<CMusicTrack*>(track))
                for (const auto& part : music->GetParts())
                    for (const auto& entry : part.second->GetEvents())
                        if (entry.second->IsSelected())
                            selected.push_back(entry.second);
        for (CMusicEvent* event : selected)
            event->SetSelected(false);
        std::vector<BYTE> bytes = SongBytes();
        for (CMusicEvent* event : selected)
            event->SetSelected(true);
        return bytes;
    }
    // What was sent to the capture port since the last call: the messages but those with which
    // the player's thread silences the ports when it is located (at times of its own).
    static Messages Sent()
    {
        Messages sent;
        for (Bytes& message : Captured()) {
            const bool silencing = message.size() == 3 && (message[0] & 0xF0) == 0xB0 &&
                                   (message[1] == 123 || message[1] == 64 || message[1] == 66) && message[2] == 0;
            if (!silencing)
                sent.push_back(std::move(message));
        }
        return sent;
    }
    // Starts the player and waits (a few seconds at most) until it plays.
    bool StartPlaying()
    {
        m_doc->GetPlayer()->StartTimer();
        const auto start = std::chrono::steady_clock::now();
        while (!m_doc->GetPlayer()->IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::yield();
        return m_doc->GetPlayer()->IsPlaying();
    }
    std::string PathOf(const char* name) const { return m_dir + "/" + name; }
    static int SnapshotFileCount() { return CountSnapshotFiles(); }
    // The texts of the message boxes shown so far.
    static std::vector<CString> BoxTexts()
    {
        std::vector<CString> texts;
        for (const auto& box : CModalRunner::Get().MessageBoxesShown())
            texts.push_back(box.text);
        return texts;
    }

    FakeMainFrame m_frame;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CKivDoc> m_doc;
    std::string m_dir;
};
