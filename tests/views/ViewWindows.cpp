/*
 * Registers the test view's zoom command recorder and puts notes on the first MIDI track whose id
 * is not negative.
 */
#include "ViewWindows.h"

#include "CPart.h"
#include "KivResourceIds.h"

namespace kiv::test {

IMPLEMENT_DYNCREATE(CTestKivView)

CTestKivView::CTestKivView()
{
    HandleCommandRange(ID_ZOOM_HORZ_IN, ID_ZOOM_VERT_OUT, &CTestKivView::OnCommandSeen);
}

CMidiTrack* FirstMidiTrack(CKivSong& song)
{
    for (CTrack* track : song.GetTrackList())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetId() >= 0)
            return midi;
    return nullptr;
}

CMidiEvent* AddNote(CKivSong& song, int tick, int length)
{
    CSongLock lock = song.Lock();
    CMidiTrack* track = FirstMidiTrack(song);
    auto* note = new CMidiEvent(0, 0, tick, MEK_NOTE, 60, 100, 0, length);
    // The song owns the note only once inserted; a refused one is deleted here and the caller gets
    // null.
    if (!song.InsertTrackEvent(track, note)) {
        delete note;
        return nullptr;
    }
    song.UpdateEnd(false);
    return note;
}

}  // namespace kiv::test
