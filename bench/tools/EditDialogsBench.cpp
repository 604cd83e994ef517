// Speed of the edit dialogs' work on a song of 200,000 notes: 12,500 on each of sixteen tracks and
// a seventeenth track of controllers, with control changes on every track every bar and a master
// volume every fourth bar, played through the in-memory ports:
//   - copy values from the mixer to the song for every track at the song's middle (the control
//     changes, the master-volume event, the whole-song undo step);
//   - copy values from the song to the mixer for every track at the song's end;
//   - the note property edit of track 0's 12,500 selected notes with a new gate time and key
//     (writing, thinning the selection, gathering the overlapped notes, deleting them and the
//     undo step), and its undo.
// Prints the medians: copy_write_ms=<a> copy_read_ms=<b> note_property_ms=<c> undo_ms=<d>
// Targets: 100, 20, 100 and 50 ms.
#include "BenchTiming.h"
#include "CapturePorts.h"
#include "CDlgCopyValues.h"
#include "CDlgNoteProperty.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kNoteTracks = 16;
constexpr int kNotesPerTrack = 12500;
constexpr int kKeysPerStep = 25;
constexpr int kStep = 240;
constexpr int kBar = 1920;
constexpr int kRuns = 7;
constexpr int kControllers[] = {7, 10, 91, 93, 94};

void FillSong(CKivSong& song)
{
    CSongLock lock = song.Lock();
    auto* last = new CMidiTrack("Tr17");
    last->SetChannel(0);
    song.AddTrack(last, false);
    const int end = kNotesPerTrack / kKeysPerStep * kStep;
    const int bars = end / kBar + 2;
    for (int index = 0; index <= kNoteTracks; ++index) {
        CMidiTrack& track = TrackAt(song, index);
        CPart* part = song.PreparePart(&track, 0);
        part->SetLength(bars * kBar);
        CEventList& events = part->GetEvents();
        for (int bar = 0; bar < bars; ++bar)
            for (int controller : kControllers) {
                auto* control = new CMidiEvent(0, track.GetChannel(), bar * kBar, MEK_CONTROL_CHANGE, controller, bar % 128, 0, 0);
                control->SetTrack(&track, true);
                events.Add(control);
            }
        if (index == kNoteTracks)
            continue;
        for (int i = 0; i < kNotesPerTrack; ++i) {
            auto* note = new CMidiEvent(0, track.GetChannel(), i / kKeysPerStep * kStep, MEK_NOTE, 30 + 2 * (i % kKeysPerStep),
                                        100, 0, kStep / 2);
            note->SetTrack(&track, true);
            events.Add(note);
        }
    }
    CVolumeTrack& lane = *song.GetVolumeTrack();
    for (int bar = 4; bar < bars; bar += 4) {
        auto* volume = new CVolumeEvent;
        volume->SetVolume(60 + bar % 60);
        lane.PutEvent(song, bar * kBar, volume);
    }
    song.UpdateEnd(false);
}

int CountNotes(const CMidiTrack& track)
{
    int count = 0;
    for (const auto& part : track.GetParts())
        for (const auto& entry : part.second->GetEvents())
            if (auto* note = dynamic_cast<const CMidiEvent*>(entry.second); note && note->GetKind() == MEK_NOTE)
                ++count;
    return count;
}

void SelectTrack(CMidiTrack& track, CEventList& selection)
{
    selection.RemoveAll();
    for (const auto& part : track.GetParts())
        for (const auto& entry : part.second->GetEvents())
            if (auto* note = dynamic_cast<CMidiEvent*>(entry.second); note && note->GetKind() == MEK_NOTE) {
                note->SetSelected(true);
                selection.Insert(note, entry.first);
            }
}

}  // namespace

int main()
{
    CCapturePorts ports;
    CWinApp app("KivEditDialogsBench");
    {
        FakeMainFrame frame;
        CKivDoc doc(frame);
        doc.m_bAutoDelete = FALSE;
        doc.OnNewDocument();
        CKivSong& song = *doc.GetSong();
        FillSong(song);
        const int songEnd = song.GetSongEnd();
        std::vector<double> write, read, property, undo;
        for (int run = 0; run < kRuns; ++run) {
            CDlgCopyValues::Choices() = {};
            song.SetPosition(CSong::POS_CURRENT, songEnd / 2 + 60);
            CDlgCopyValues toSong(&doc);
            for (auto& record : toSong.m_records)
                record = {WORD(90 + run), 40, 0, 0, 64};
            toSong.m_nMaster = 90;
            auto start = BenchClock::now();
            toSong.Apply();
            write.push_back(Milliseconds(start));
            doc.OnEditUndo();

            CDlgCopyValues::Choices().toSong = false;
            song.SetPosition(CSong::POS_CURRENT, songEnd);
            CDlgCopyValues toMixer(&doc);
            start = BenchClock::now();
            toMixer.Apply();
            read.push_back(Milliseconds(start));

            CMidiTrack& track = TrackAt(song, 0);
            CEventList selection(true);
            SelectTrack(track, selection);
            CMidiEvent* clicked = static_cast<CMidiEvent*>(selection.begin()->second);
            SNoteProperties values;
            values.gateTime = 480;
            values.key = 60;
            values.applyVelocity = false;
            start = BenchClock::now();
            ApplyNoteProperties(doc, *clicked, selection, values, songEnd);
            selection.RemoveAll();
            frame.RunCallbackTimer();
            property.push_back(Milliseconds(start));
            if (doc.IsBusy(CKivDoc::BUSY_EDIT_REQUEST))
                std::fprintf(stderr, "the edit request is still running\n");
            // Every chord became one note of one key, and each lengthened note covers the next
            // chord: every other chord stays.
            if (CountNotes(track) != kNotesPerTrack / kKeysPerStep / 2)
                std::fprintf(stderr, "the edit left %d notes\n", CountNotes(track));

            start = BenchClock::now();
            doc.OnEditUndo();
            undo.push_back(Milliseconds(start));
            doc.GetUndoStack()->Clear();
        }
        std::printf("copy_write_ms=%.2f copy_read_ms=%.2f note_property_ms=%.2f undo_ms=%.2f\n", Median(write), Median(read),
                    Median(property), Median(undo));
    }
    return 0;
}
