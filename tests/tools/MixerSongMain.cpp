// Writes the song the mixer's screenshot script opens: a Standard MIDI File of sixteen tracks
// with a seventeenth (id 16, a cello playing a few bars) and the six tracks from id 10 on made a
// guitar TAB group, saved as a .kiv file.
//   kiv_mixer_song in.mid out.kiv
#include "CDirectMusic.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPortEntry.h"
#include "CWinApp.h"
#include "EventUtils.h"
#include "FakeMainFrame.h"
#include "KivStrings.h"
#include "MidiPorts.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kiv_mixer_song in.mid out.kiv\n");
        return 2;
    }
    QApplication app(argc, argv);
    kiv::RegisterKivResources();
    CWinApp theApp("KivMixerSong");
    kiv::SetMidiPortSettings({"", false, true});
    CDirectMusic::Initialize();
    CreatePortTable();
    CModalRunner::Get().SetScripted(true);
    int result = 1;
    {
        FakeMainFrame frame;
        CKivDoc document(frame);
        document.m_bAutoDelete = FALSE;
        if (document.OnOpenDocument(argv[1])) {
            CKivSong& song = *document.GetSong();
            auto* cello = new CMidiTrack("Cello");
            cello->SetPort(0);
            cello->SetChannel(2);
            song.AddTrack(cello, false);
            song.GetDisplayOrder().push_back(cello->GetId());
            song.InsertTrackEvent(cello, new CMidiEvent(0, 2, 0, MEK_PROGRAM_CHANGE, 42, 0, 0, 0));
            for (int bar = 0; bar < 8; ++bar)
                for (int beat = 0; beat < 4; ++beat)
                    song.InsertTrackEvent(cello, new CMidiEvent(0, 2, bar * 1920 + beat * 480, MEK_NOTE, 48 + (bar + beat) % 12, 90, 0, 440));
            auto* first = static_cast<CMidiTrack*>(song.FindTrack(10));
            if (first && CanGroupTracks(song, first) && MakeTrackGroup(song, first, false) && document.OnSaveDocument(argv[2]))
                result = 0;
        }
    }
    DeletePortTable();
    CDirectMusic::Terminate();
    return result;
}
