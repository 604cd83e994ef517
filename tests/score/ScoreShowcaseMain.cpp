// Shows the score window on a song and saves a picture of it to the path given (scripts/
// screenshot-score runs it under a virtual X server): the song file of the second argument opened
// as the program opens it, in the linear layout or, with the third argument "folded", wrapped
// into systems. A fourth argument "w,h" sizes the window (default 1200,760); a fifth, n, shows only
// the first n ordinary tracks; a sixth sets the horizontal zoom (10 to 80); a seventh, a bar
// number, scrolls the linear layout to that bar. An eighth argument "lanes" shows every conductor
// lane (memos, chord names, master volume, lyrics beside the tempo), "lanes-edit" also opens the
// in-place editor on the song's first tempo, "drums" makes the tracks of MIDI channel 10 drum
// tracks and shows them alone, "lyrics-ticked" ticks the lyric lane once the window shows, as the
// track list does. With the third argument "preview" the score's print preview is
// pictured instead, at each zoom of PreviewZooms.h (<picture>-77.png ...). The song
// "lyrics" is built here: a melody with two verses of lyrics, chord names, memos, tempo changes
// and master volumes; so is "guitar": six string tracks shown as a guitar TAB row, an E minor
// chord, runs of eighths over the upper strings, a note too high for a fret, and a drum track
// with a rock beat.
#include "CDocTemplate.h"
#include "CFontLoader.h"
#include "CHintParam.h"
#include "CFrameWnd.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CAbstractScoreTrack.h"
#include "CDrumAssign.h"
#include "CScoreTrackSet.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "Cp936.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "CNotationView.h"
#include "CNotationViewMetrics.h"
#include "CScoreForm.h"
#include "CToneTrack.h"
#include "CWinApp.h"
#include "CModalRunner.h"
#include "FakeMainFrame.h"
#include "PreviewZooms.h"
#include "ProgramDirectory.h"
#include "TestPaths.h"
#include "ToneFiles.h"
#include "UiFonts.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A text meta event of the type (1 chord name, 5 lyric, 6 memo) in the track, its text in CP936.
void AddText(CKivSong& song, int trackId, int tick, int type, const char* utf8, int verse = 0)
{
    auto* track = dynamic_cast<CMidiTrack*>(song.FindTrack(trackId));
    const std::string bytes = kiv::Utf8ToCp936Lossy(utf8);
    auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), tick, MEK_META, int(bytes.size()),
                                 reinterpret_cast<const BYTE*>(bytes.data()));
    event->SetA(type);
    event->SetStem(BYTE(verse));
    song.InsertTrackEvent(track, event);
}

// Eight bars of quarter notes under two verses, with the conductor tracks filled in.
void BuildLyricSong(CKivSong& song)
{
    CMidiTrack* melody = song.GetLyricsTargetTrack();
    const int keys[] = {60, 62, 64, 65, 67, 65, 64, 62};
    const char* first[] = {"\xe5\xa4\xa9", "\xe4\xb8\x8a", "\xe7\x9a\x84", "\xe6\x98\x9f", "\xe6\x98\x9f", "la", "la", "la"};
    const char* second[] = {"twin", "kle", "twin", "kle", "lit", "tle", "star", "-"};
    for (int i = 0; i < 32; ++i) {
        const int tick = i * 480;
        song.InsertTrackEvent(melody, new CMidiEvent(0, melody->GetChannel(), tick, MEK_NOTE, keys[i % 8], 100, 0, 440));
        AddText(song, STI_LYRICS, tick, 5, first[i % 8], 0);
        AddText(song, STI_LYRICS, tick, 5, second[i % 8], 1);
    }
    song.SetVerseCount(2);
    const char* chords[] = {"C", "F", "G7", "C", "Am", "Dm7", "G on B", "C"};
    for (int bar = 0; bar < 8; ++bar)
        AddText(song, STI_CODE_NAME, bar * 1920, 1, chords[bar]);
    AddText(song, STI_MEMO, 0, 6, "\xe5\x89\x8d\xe5\xa5\x8f Intro");
    AddText(song, STI_MEMO, 4 * 1920, 6, "Verse 2");
    ReplaceSongTempo(3 * 1920, 600000);
    ReplaceSongTempo(6 * 1920 + 960, 400000);
    auto* volumes = dynamic_cast<CVolumeTrack*>(song.FindTrack(STI_VOLUME));
    for (int bar : {2, 5}) {
        auto* volume = new CVolumeEvent;
        volume->SetVolume(bar == 2 ? 90 : 110);
        if (!volumes->PutEvent(song, bar * 1920, volume))
            delete volume;
    }
    song.UpdateEnd(false);
}

// The string tracks 1 to 6 of a guitar TAB group, a drum track beside them.
void BuildGuitarSong(CKivSong& song)
{
    std::vector<CMidiTrack*> strings;
    for (CTrack* track : song.GetTrackList())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetId() >= 1 && track->GetId() <= 6) {
            midi->SetKind(TK_TAB_STRING);
            strings.push_back(midi);
        }
    auto note = [&](CMidiTrack* track, int tick, int key, int length) {
        song.InsertTrackEvent(track, new CMidiEvent(0, track->GetChannel(), tick, MEK_NOTE, key, 100, 0, length));
    };
    // E minor, frets 0 2 2 0 0 0 from string 6 up.
    const int chord[6] = {64, 59, 55, 52, 47, 40};
    for (int bar = 0; bar < 4; bar += 2)
        for (int string = 0; string < 6; ++string)
            note(strings[size_t(string)], bar * 1920, chord[string], 1920);
    // Eighths over strings 1 to 3, and the note 85 that no fret gives.
    const int run[8][2] = {{3, 55}, {3, 57}, {2, 59}, {2, 60}, {2, 62}, {1, 64}, {1, 67}, {1, 85}};
    for (int bar : {1, 3})
        for (int i = 0; i < 8; ++i)
            note(strings[size_t(run[i][0] - 1)], bar * 1920 + i * 240, run[i][1], 240);
    CMidiTrack* drums = dynamic_cast<CMidiTrack*>(song.FindTrack(CSong::kDrumTrackId));
    drums->SetKind(TK_DRUM);
    for (int bar = 0; bar < 4; ++bar) {
        for (int i = 0; i < 8; ++i)
            note(drums, bar * 1920 + i * 240, 42, 240);
        note(drums, bar * 1920, 36, 480);
        note(drums, bar * 1920 + 960, 36, 480);
        note(drums, bar * 1920 + 480, 38, 480);
        note(drums, bar * 1920 + 1440, 38, 480);
    }
    note(drums, 0, 49, 1920);  // a crash, a whole note: a cross head without a stem
    // The TAB row shows the strings: their own staves stay hidden.
    for (CTrack* track : song.GetTrackList())
        if (track->GetId() >= 0)
            track->SetSelected(track->GetKind() == TK_DRUM);
    song.InitDisplayOrder();
    song.SetTabEnabled(true);
    song.UpdateEnd(false);
}

}  // namespace

int main(int argc, char** argv)
{
    kiv::test::UiApp();
    kiv::InstallUiFonts();
    CWinApp app("KivScoreShowcase");
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str())) {
        std::fprintf(stderr, "cannot load the notation font\n");
        return 1;
    }
    CNotationViewMetrics::Install();
    // The tone names of the labels, on port 1 as a new profile sets them.
    kiv::SetDataDirectory(kiv::test::DataPath("/"));
    LoadToneFiles();
    SetPortInstrument(0, "GM");
    // Every song keeps a drum-staff assignment, as in the program.
    CDrumAssign::Register();

    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    const std::string made = argc > 2 ? argv[2] : "";
    const bool built = made == "lyrics" || made == "guitar";
    if (argc < 3 || !(built ? doc.OnNewDocument() : doc.OnOpenDocument(argv[2]))) {
        std::fprintf(stderr, "cannot open the song\n");
        return 1;
    }
    doc.LoadSettings();
    doc.ApplyDefaultTrackSelection();
    CKivSong& song = *doc.GetSong();
    if (made == "lyrics")
        BuildLyricSong(song);
    else if (made == "guitar")
        BuildGuitarSong(song);
    const std::string lanes = argc > 8 ? argv[8] : "";
    if (lanes == "drums")
        // A file's drum channel is read as an ordinary track: made a drum track, as its track
        // settings would, and shown alone.
        for (CTrack* track : song.GetTrackList())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetId() >= 0) {
                if (midi->GetChannel() == 9)
                    midi->SetKind(TK_DRUM);
                track->SetSelected(track->GetKind() == TK_DRUM);
            }
    if (!lanes.empty() && lanes != "drums" && lanes != "lyrics-ticked")
        for (int id : {STI_MEMO, STI_CODE_NAME, STI_VOLUME, STI_LYRICS})
            if (CTrack* track = song.FindTrack(id))
                track->SetSelected(true);
    song.GetToneTrack()->SetSelected(true);
    if (argc > 5 && std::atoi(argv[5]) > 0) {
        int shown = 0;
        for (CTrack* track : song.GetTrackList())
            if (track->GetId() >= 0 && (track->GetKind() == TK_MIDI || track->GetKind() == TK_DRUM))
                track->SetSelected(++shown <= std::atoi(argv[5]));
    }
    if (argc > 6 && std::atoi(argv[6]) > 0) {
        const BYTE zoom[8] = {BYTE(std::atoi(argv[6])), 0, 0, 0, 80, 0, 0, 0};
        app.WriteProfileBinary(CNotationView::kSettingsSection, CNotationView::kSettingsEntry, zoom, 8);
    }

    int width = 1200, height = 760;
    if (argc > 4 && *argv[4]) {
        const QStringList size = QString::fromLocal8Bit(argv[4]).split(',');
        if (size.size() == 2) {
            width = size[0].toInt();
            height = size[1].toInt();
        }
    }
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_newView = [] { return new CScoreSplitForm; };
    auto* window = new CFrameWnd;
    if (!window->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context)) {
        std::fprintf(stderr, "cannot make the window\n");
        return 1;
    }
    window->MoveWindow(0, 0, width, height);
    window->InitialUpdateFrame(&doc, TRUE);
    auto* form = dynamic_cast<CScoreSplitForm*>(window->GetActiveView());
    CNotationView* score = form ? form->GetNotationView() : nullptr;
    if (!score) {
        std::fprintf(stderr, "no score view\n");
        return 1;
    }
    if (argc > 3 && std::string(argv[3]) == "folded")
        score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    else if (argc > 7 && std::atoi(argv[7]) > 1)
        score->FollowTick(CKivView::BarStartTick(std::atoi(argv[7]) - 1));

    if (lanes == "lanes-edit") {
        // A double click with the arrow tool on the first tempo's label, as the user gives it.
        doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        score->UpdateWindow();
        for (CAbstractScoreTrack* row : score->GetRowSet()->GetConductorRows()) {
            if (row->GetTrackId() != STI_TEMPO)
                continue;
            const CPoint at = score->LayoutToClient(score->LinearToFolded(row->GetOrigin() + CPoint(row->TickToX(0) + 6, 6)));
            QWidget* client = score->GetClientWidget();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
                QMouseEvent event(type, QPointF(at.x, at.y), client->mapToGlobal(QPointF(at.x, at.y)), Qt::LeftButton, held, Qt::NoModifier);
                QApplication::sendEvent(client, &event);
            }
        }
    }

    if (lanes == "lyrics-ticked") {
        score->UpdateWindow();
        song.SetTrackSelected(STI_LYRICS, true);
        const LPARAM shown = (LPARAM(1) << 16) | LPARAM(std::uint16_t(STI_LYRICS));
        doc.UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(shown));
    }

    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kiv-score.png");
    if (argc > 3 && std::string(argv[3]) == "preview") {
        QTimer::singleShot(800, [&] {
            CModalRunner::Get().SetScripted(true);
            CModalRunner::Get().QueuePrintPreview([&](QDialog& preview) {
                preview.resize(width, height);
                kiv::test::SavePreviewAtZooms(preview, out);
            });
            score->OnFilePrintPreview();
            doc.SetModifiedFlag(FALSE);
            QApplication::quit();
        });
        return QApplication::exec();
    }
    QTimer::singleShot(800, [&] {
        window->GetWidget()->grab().save(out);
        // The click selected the label: nothing to save.
        score->EndLaneEdit();
        doc.SetModifiedFlag(FALSE);
        QApplication::quit();
    });
    // Quitting closes the frame, which deletes itself.
    return QApplication::exec();
}
