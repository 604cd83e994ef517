// A song plays on the capture port while the user-interface thread edits it, deletes a track,
// edits the tempo, locates and changes the tempo scale: the scheduler reads the song only under
// its lock and never touches a track that is gone, and after the last stop nothing sounds.
#include "PlayerFixture.h"

#include <random>
#include <thread>

#include "CMidiThreadMessage.h"
#include "CPart.h"

namespace {

using namespace std::chrono_literals;

class PlaybackThreadsTest : public PlayerFixture {};

TEST_F(PlaybackThreadsTest, PlaysWhileTheUserInterfaceEditsLocatesAndScales)
{
    for (int track = 0; track < 8; ++track) {
        for (int tick = 0; tick < 4 * kBar; tick += 120)
            PutNote(track, tick, 48 + track * 3 + tick / 480 % 5, 200);
    }
    m_song->SetLoop(true);
    MakePlayer();
    m_player->Locate(0, true);
    m_player->StartTimer();
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_PLAYING));

    std::mt19937 random(7);
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    int round = 0;
    bool trackDeleted = false;
    while (std::chrono::steady_clock::now() < end) {
        ++round;
        {
            CSongLock lock = m_song->Lock();
            CMidiTrack& track = Track(int(random() % 6));
            // Notes come and go at the play position and everywhere else.
            CPart* part = m_song->PreparePart(&track, int(random() % (4 * kBar)));
            if (part && !part->GetEvents().empty()) {
                CMusicEvent* victim = part->GetEvents().begin()->second;
                m_song->RemoveEvent(victim, part, false, false, true);
            }
            PutNote(int(random() % 6), int(random() % (4 * kBar)), 40 + int(random() % 40), 60 + int(random() % 400));
            track.SetLen(50 + int(random() % 100));
            track.SetVelocity(int(random() % 20) - 10);
            if (round % 7 == 0)
                g_tempoMap.SetTempo(int(random() % 4) * 480, 300000 + int(random() % 400000));
            if (!trackDeleted && round == 40) {
                // The track whose events wait in the scheduler's lists goes away.
                CTrackList& tracks = m_song->GetTrackList();
                CTrack* gone = *std::next(tracks.begin(), 7);
                tracks.remove(gone);
                delete gone;
                trackDeleted = true;
            }
        }
        m_song->SetMute(&Track(int(random() % 6)), random() % 2 == 0);
        m_player->SetTempoScale(50 + int(random() % 150));
        if (round % 5 == 0) {
            auto* locate = new CMidiThreadMessage(MIDI_COMMAND_LOCATE_PLAY, 0, 0, LONG(random() % (4 * kBar)));
            if (!locate->Post(m_player->GetThreadId()))
                delete locate;
        }
        if (round % 25 == 0) {
            m_player->Stop();
            m_player->Locate(int(random() % (4 * kBar)), true);
            m_player->StartTimer();
        }
        m_notices.Take();
        std::this_thread::sleep_for(3ms);
    }
    EXPECT_TRUE(trackDeleted);
    EXPECT_FALSE(m_player->Stop());
    EXPECT_FALSE(m_song->IsPlaying());
    // The last messages silence every channel.
    const Messages sent = Captured();
    ASSERT_GE(sent.size(), 16u);
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ(sent[sent.size() - 16 + size_t(channel)], (Bytes{BYTE(0xB0 | channel), 0x7B, 0x00}));
}

}  // namespace
