#pragma once
// The mixer window over a new document with the in-memory ports and the test's tone definitions
// (ToneDialogFixture: "Test" on OUTPUT 1): its strips, the document's player as the mixer sends
// through it, and what reached the capture port. The mixer's sends are
// posted to the player's thread; Sends waits for them with a fence (a tempo scale of 100, whose
// notice comes back once every command before it is done).
#include "CDlgMixer.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CRecordablePlayer.h"
#include "DialogFixture.h"
#include "DocumentFixture.h"
#include "EPlayerNotify.h"
#include "EventUtils.h"
#include "KeyState.h"
#include "PlayerFixture.h"
#include "RecordingView.h"
#include "ToneDialogFixture.h"
#include "UiSeams.h"
#include "WindowTestSupport.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class MixerFixture : public ToneDialogFixture {
protected:
    void SetUp() override
    {
        ToneDialogFixture::SetUp();
        m_doc->GetPlayer()->AddListener(&m_notices);
        m_mixer = std::make_unique<CDlgMixer>();
        ASSERT_TRUE(m_mixer->Create(CDlgMixer::IDD, nullptr));
        m_mixer->SetDocument(m_doc.get());  // before the window is shown and framed, as from the main frame
        m_mixer->ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
        Sends();
    }
    void TearDown() override
    {
        kiv::SetKeyStateHook({});
        m_doc->GetPlayer()->RemoveListener(&m_notices);
        m_mixer.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        ToneDialogFixture::TearDown();
    }

    // The messages the player sent since the last call, as hex text ("B3 07 5A"), once every
    // command posted before has been carried out.
    std::vector<std::string> Sends()
    {
        m_notices.Take();
        m_doc->GetPlayer()->SetTempoScale(100);
        EXPECT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_TEMPO_SCALE));
        m_notices.Take();
        std::vector<std::string> hex;
        for (const Bytes& message : Sent()) {
            std::string text;
            for (BYTE b : message) {
                char part[4];
                std::snprintf(part, sizeof(part), "%02X", b);
                text += (text.empty() ? "" : " ") + std::string(part);
            }
            hex.push_back(text);
        }
        return hex;
    }
    CDlgMixerTrackMod* Strip(int index) const { return m_mixer->GetStrips()[std::size_t(index)]; }
    // The strip of the track with the id.
    CDlgMixerTrackMod* StripOf(int id) const
    {
        for (CDlgMixerTrackMod* strip : m_mixer->GetStrips())
            if (strip->GetTrack() && strip->GetTrack()->GetId() == id)
                return strip;
        return nullptr;
    }
    // The notice as the player's thread posts it, handled at once.
    void Notify(WPARAM code, LPARAM tick = 0) { m_mixer->SendMessage(WM_KIV_PLAYER_NOTIFY, code, tick); }
    // Makes the six ordinary tracks from the one with the id a TAB group, and rebuilds the strips.
    void MakeTabGroup(int firstId)
    {
        ASSERT_TRUE(MakeTrackGroup(Song(), Track(firstId), false));
        m_mixer->ArrangeStrips(TRUE);
    }
    // The left button held or not, as the window system would tell it.
    static void HoldLeftButton(bool held)
    {
        kiv::SetKeyStateHook([held](int vk) -> SHORT { return vk == VK_LBUTTON && held ? SHORT(0x8000) : SHORT(0); });
    }
    // The strip's top inside the mixer.
    int TopOf(CWnd* strip) const
    {
        CRect r;
        strip->GetWindowRect(&r);
        m_mixer->ScreenToClient(&r);
        return r.top;
    }

    WaitableNoticeLog m_notices;
    std::unique_ptr<CDlgMixer> m_mixer;
};
