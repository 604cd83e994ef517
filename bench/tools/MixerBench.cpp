// Speed of the mixer over a song of 17 MIDI tracks (ids 0 to 16, the six from id 10 a guitar TAB
// group: 18 strips), played through the in-memory ports:
//   - building the strip stack (every strip made, placed, its channel read);
//   - one position notice during playback with every strip's level changed: the meters, every
//     strip re-reading its channel, the lamps and meters repainted into their client images;
//   - one step of a knob's drag: its value, the send through the player, its repaint.
// Prints the medians: strips=<n> build_ms=<x> notice_ms=<y> drag_step_ms=<z>
// Targets: 18 strips, 50, 2 and 1 ms.
#include "BenchTiming.h"
#include "CapturePorts.h"
#include "CDlgMixer.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CWinApp.h"
#include "EPlayerNotify.h"
#include "EventUtils.h"
#include "FakeMainFrame.h"
#include "MidiMessages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 31;
constexpr int kTabFirstId = 10;

// The drag's step: the mouse moved over the knob with the button held.
void MoveOver(CWnd& knob, int dx)
{
    const QPoint to(7 + dx, 7);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(knob.GetWidget()->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(knob.GetWidget(), &move);
}

}  // namespace

int main()
{
    CCapturePorts ports;
    CWinApp app("KivMixerBench");
    {
        FakeMainFrame frame;
        CKivDoc doc(frame);
        doc.m_bAutoDelete = FALSE;
        doc.OnNewDocument();
        CKivSong& song = *doc.GetSong();
        auto* last = new CMidiTrack("Tr17");
        last->SetChannel(0);
        song.AddTrack(last, false);
        song.GetDisplayOrder().push_back(last->GetId());
        MakeTrackGroup(song, static_cast<CMidiTrack*>(song.FindTrack(kTabFirstId)), false);

        CDlgMixer mixer;
        mixer.Create(CDlgMixer::IDD, nullptr);
        mixer.ShowWindow(SW_SHOW);
        std::vector<double> build, notice, step;
        for (int run = 0; run < kRuns; ++run) {
            auto start = BenchClock::now();
            mixer.SetDocument(&doc);
            build.push_back(Milliseconds(start));
            QCoreApplication::processEvents();
        }
        const std::vector<CDlgMixerTrackMod*>& strips = mixer.GetStrips();
        mixer.SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
        for (int run = 0; run < kRuns; ++run) {
            for (CTrack* track : song.GetTracks())
                static_cast<CMidiTrack*>(track)->StartLevel(40 + (run * 7 + track->GetId() * 13) % 90);
            auto start = BenchClock::now();
            mixer.SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, 480 * (run + 1));
            for (CDlgMixerTrackMod* strip : strips)
                strip->m_lamp.UpdateWindow();
            notice.push_back(Milliseconds(start));
        }
        mixer.SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);

        CSkinAngleCtrl& knob = strips[3]->m_pan;
        const QPoint centre(7, 7);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre), QPointF(knob.GetWidget()->mapToGlobal(centre)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(knob.GetWidget(), &press);
        for (int run = 0; run < kRuns; ++run) {
            auto start = BenchClock::now();
            MoveOver(knob, run % 2 ? 10 : -10);
            knob.UpdateWindow();
            step.push_back(Milliseconds(start));
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(centre), QPointF(knob.GetWidget()->mapToGlobal(centre)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(knob.GetWidget(), &release);
        std::printf("strips=%zu build_ms=%.2f notice_ms=%.3f drag_step_ms=%.3f\n", strips.size(), Median(build), Median(notice),
                    Median(step));
        mixer.SetDocument(nullptr);
        mixer.DestroyWindow();
    }
    return 0;
}
