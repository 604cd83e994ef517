// Shows the piano window on a song and saves a picture of it to the path given (scripts/
// screenshot-piano runs it under a virtual X server): the song file of the second argument opened
// as the program opens it, its first track with notes shown, the sixteenth grid, the caret at the
// start of the second bar. A third argument "x,y,w,h" also saves that part three times enlarged
// beside the picture (-detail.png), to look at the pixels; a fourth, a track id, shows that track;
// a fifth, letters L, R, U, D, selects the shown track's notes of the second bar and presses those
// arrow keys in the roll (each a key-down and a key-up). KIV_PIANO_STEPS, letters h, v, z, y, then
// moves the window as its scroll bars and zoom buttons would: h a bar to the right, v a line down,
// z a horizontal zoom in, y a vertical one, in that order, before the picture.
#include "CKivDoc.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CMidiEvent.h"
#include "CPianoForm.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CScrollBar.h"
#include "CToneTrack.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "KivResourceIds.h"
#include "UiFonts.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

CMidiTrack* FirstTrackWithNotes(CKivSong& song)
{
    for (CTrack* track : song.GetTracks())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track))
            for (const auto& [start, part] : midi->GetParts())
                for (const auto& [tick, event] : part->GetEvents())
                    if (event->GetLength() > 0)
                        return midi;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    kiv::test::UiApp();
    kiv::InstallUiFonts();
    CWinApp app("KivPianoShowcase");
    CKivDocSettings settings;
    settings.gridSnap = 3;
    settings.gridShown = 3;
    const std::vector<BYTE> record = settings.ToBytes();
    app.WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, record.data(), UINT(record.size()));
    app.DeleteProfileSection(CPianoView::kSettingsSection);

    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    if (argc < 3 || !doc.OnOpenDocument(argv[2])) {
        std::fprintf(stderr, "cannot open the song\n");
        return 1;
    }
    doc.LoadSettings();
    CKivSong& song = *doc.GetSong();
    CMidiTrack* track = argc > 4 && *argv[4] ? dynamic_cast<CMidiTrack*>(song.FindTrack(std::atoi(argv[4]))) : FirstTrackWithNotes(song);
    if (track)
        song.SetActiveTrack(track);
    song.GetToneTrack()->SetSelected(true);
    song.SetPosition(CSong::POS_CURRENT, 1920);

    CWnd host;
    host.Create(nullptr, "钢琴卷帘", WS_POPUP | WS_VISIBLE | WS_CAPTION, CRect(0, 0, 1100, 700), nullptr, 0);
    auto* form = new CPianoSplitForm;
    doc.AddView(form);
    form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1100, 700), &host, 1);
    form->SendMessage(WM_INITIALUPDATE);

    CPianoView* roll = nullptr;
    if (auto* split = dynamic_cast<CPianoSplitView*>(form->GetChildView()))
        roll = split->GetPianoForm()->GetTilingView()->GetPianoView();
    if (argc > 5 && roll && roll->GetTrack()) {
        for (const auto& [start, part] : roll->GetTrack()->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetKind() == MEK_NOTE)
                    midi->SetSelected(tick >= 1920 && tick < 3840);
        for (const char* key = argv[5]; *key; ++key) {
            const UINT vk = *key == 'L' ? VK_LEFT : *key == 'R' ? VK_RIGHT : *key == 'U' ? VK_UP : VK_DOWN;
            roll->SendMessage(WM_KEYDOWN, vk, 1);
            roll->SendMessage(WM_KEYUP, vk, LPARAM(0xC0000001));
        }
    }

    if (const char* steps = std::getenv("KIV_PIANO_STEPS"); steps && roll) {
        auto* split = static_cast<CPianoSplitView*>(form->GetChildView());
        CPianoForm* keysAndRoll = split->GetPianoForm();
        for (const char* step = steps; *step; ++step) {
            if (*step == 'h')
                form->SendMessage(WM_HSCROLL, SB_LINERIGHT, LPARAM(form->GetScrollBar()->m_hWnd));
            else if (*step == 'v')
                keysAndRoll->SendMessage(WM_VSCROLL, SB_LINEDOWN, LPARAM(keysAndRoll->GetScrollBar()->m_hWnd));
            else if (*step == 'z' || *step == 'y')
                keysAndRoll->GetTilingView()->SendMessage(WM_COMMAND, *step == 'z' ? ID_ZOOM_HORZ_IN : ID_ZOOM_VERT_IN);
        }
    }

    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kiv-piano.png");
    QTimer::singleShot(1000, [&] {
        const QPixmap shot = host.GetWidget()->grab();
        shot.save(out);
        if (argc > 3) {
            const QStringList part = QString::fromLocal8Bit(argv[3]).split(',');
            if (part.size() == 4) {
                const QRect r(part[0].toInt(), part[1].toInt(), part[2].toInt(), part[3].toInt());
                QString detail = out;
                detail.replace(".png", "-detail.png");
                shot.copy(r).scaled(r.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(detail);
            }
        }
        QApplication::quit();
    });
    const int result = QApplication::exec();
    host.DestroyWindow();
    return result;
}
