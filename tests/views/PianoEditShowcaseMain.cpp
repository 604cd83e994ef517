// Edits a new song in the piano window with the mouse as a user would, under a virtual X server
// (scripts/screenshot-piano-edit): a few notes written with the pencil, one of them dragged
// elsewhere with the arrow tool, the drag undone, the song saved as a .kiv file and opened again
// in a new piano window, whose picture goes to the path of the first argument. It then checks that
// the picture and the reopened song agree: every note the pencil wrote is in the file and shows
// where it belongs, and nothing shows where the undone drag had taken the note. Exit status 0
// when they agree. Pictures of the editing go beside it: -ghost.png (the pencil's ghost note),
// -band.png (a rubber band being dragged) and -drag.png (a note being dragged).
#include "CDrumDrawer.h"
#include "CKivDoc.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "FakeMainFrame.h"
#include "UiFonts.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <set>
#include <utility>

namespace {

struct SNote {
    int tick, key;
};
constexpr SNote kWritten[] = {{480, 60}, {960, 64}, {1440, 67}, {1920, 72}, {2880, 65}};
constexpr SNote kDragFrom = {960, 64};
constexpr SNote kDragTo = {3840, 62};

// A piano window on the document in a top-level window of its own.
struct SWindow {
    CWnd host;
    CPianoView* roll = nullptr;

    void Open(CKivDoc& doc)
    {
        host.Create(nullptr, "钢琴卷帘", WS_POPUP | WS_VISIBLE | WS_CAPTION, CRect(0, 0, 1000, 640), nullptr, 0);
        auto* form = new CPianoSplitForm;
        doc.AddView(form);
        form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 640), &host, 1);
        form->SendMessage(WM_INITIALUPDATE);
        roll = static_cast<CPianoSplitView*>(form->GetChildView())->GetPianoForm()->GetTilingView()->GetPianoView();
    }
    QPoint At(int tick, int key) const
    {
        CRect row;
        roll->GetDrawer()->GetRowRect(key, row);
        const CPoint p = roll->LayoutToClient(CPoint(roll->TickToX(tick), (row.top + row.bottom) / 2));
        return QPoint(p.x, p.y);
    }
    void Mouse(QEvent::Type type, QPoint p, bool held) const
    {
        QWidget* client = roll->GetClientWidget();
        QMouseEvent e(type, QPointF(p), QPointF(client->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
};

std::set<std::pair<int, int>> NotesOf(CKivSong& song)
{
    std::set<std::pair<int, int>> notes;
    auto* track = dynamic_cast<CMidiTrack*>(song.FindTrack(0));
    for (const auto& [start, part] : track->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                notes.emplace(note->GetTick(), note->GetA());
    return notes;
}

}  // namespace

int main(int argc, char** argv)
{
    kiv::test::UiApp();
    kiv::InstallUiFonts();
    CWinApp app("KivPianoEditShowcase");
    CKivDocSettings settings;
    settings.gridSnap = 1;
    settings.gridShown = 1;
    const std::vector<BYTE> record = settings.ToBytes();
    app.WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, record.data(), UINT(record.size()));
    app.DeleteProfileSection(CPianoView::kSettingsSection);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kiv-piano-edit.png");
    const std::string song = argc > 2 ? argv[2] : "kiv-piano-edit.kiv";

    FakeMainFrame frame;
    auto doc = std::make_unique<CKivDoc>(frame);
    doc->m_bAutoDelete = FALSE;
    doc->OnNewDocument();
    doc->LoadSettings();
    auto window = std::make_unique<SWindow>();
    window->Open(*doc);
    int result = 1;

    QTimer::singleShot(500, [&] {
        // Write, drag one note away, take the drag back, save.
        doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
        for (const SNote& n : kWritten) {
            const QPoint p = window->At(n.tick + 100, n.key);
            window->Mouse(QEvent::MouseMove, p, false);
            window->Mouse(QEvent::MouseButtonPress, p, true);
            window->Mouse(QEvent::MouseButtonRelease, p, false);
        }
        // Pictures along the way: the pencil's ghost note under the mouse, a rubber band being
        // dragged over the notes.
        QString shot = out;
        window->Mouse(QEvent::MouseMove, window->At(3360 + 100, 69), false);
        window->roll->UpdateWindow();
        window->host.GetWidget()->grab().save(shot.replace(".png", "-ghost.png"));
        doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        window->roll->UpdateWindow();
        window->Mouse(QEvent::MouseButtonPress, window->At(1200, 74), true);
        window->Mouse(QEvent::MouseMove, window->At(2600, 63), true);
        window->roll->UpdateWindow();
        shot = out;
        window->host.GetWidget()->grab().save(shot.replace(".png", "-band.png"));
        window->roll->CancelMouseDrag();
        window->Mouse(QEvent::MouseButtonRelease, window->At(2600, 63), false);
        const QPoint from = window->At(kDragFrom.tick + 100, kDragFrom.key);
        const QPoint to = window->At(kDragTo.tick + 100, kDragTo.key);
        window->Mouse(QEvent::MouseButtonPress, from, true);
        window->Mouse(QEvent::MouseMove, (from + to) / 2, true);
        window->Mouse(QEvent::MouseMove, to, true);
        shot = out;
        window->host.GetWidget()->grab().save(shot.replace(".png", "-drag.png"));
        window->Mouse(QEvent::MouseButtonRelease, to, false);
        const bool moved = NotesOf(*doc->GetSong()).count({kDragTo.tick, kDragTo.key}) == 1;
        doc->OnEditUndo();
        if (!doc->OnSaveDocument(song.c_str())) {
            std::fprintf(stderr, "the song was not saved\n");
            QApplication::quit();
            return;
        }
        window->host.DestroyWindow();
        window.reset();
        doc.reset();

        // Open it again in a new window, as the program opens a song.
        doc = std::make_unique<CKivDoc>(frame);
        doc->m_bAutoDelete = FALSE;
        if (!doc->OnOpenDocument(song.c_str())) {
            std::fprintf(stderr, "the song did not open again\n");
            QApplication::quit();
            return;
        }
        doc->LoadSettings();
        window = std::make_unique<SWindow>();
        window->Open(*doc);
        QTimer::singleShot(500, [&, moved] {
            const QImage shot = window->host.GetWidget()->grab().toImage();
            shot.save(out);
            std::set<std::pair<int, int>> expected;
            for (const SNote& n : kWritten)
                expected.emplace(n.tick, n.key);
            const bool fileAgrees = NotesOf(*doc->GetSong()) == expected;
            // A note shows in the note colour, not in the white or grey of its row.
            auto shows = [&](const SNote& n) {
                const QPoint p = window->roll->GetWidget()->mapTo(window->host.GetWidget(), window->At(n.tick + 240, n.key));
                const QRgb c = shot.pixel(p * shot.devicePixelRatio()) & 0xFFFFFF;
                return c != 0xFFFFFF && c != 0xF0F0F0;
            };
            bool pictureAgrees = !shows(kDragTo);
            for (const SNote& n : kWritten)
                pictureAgrees = pictureAgrees && shows(n);
            std::printf("written=%zu moved=%d file=%s picture=%s\n", std::size(kWritten), moved ? 1 : 0,
                        fileAgrees ? "agrees" : "differs", pictureAgrees ? "agrees" : "differs");
            result = moved && fileAgrees && pictureAgrees ? 0 : 1;
            QApplication::quit();
        });
    });
    QApplication::exec();
    if (window)
        window->host.DestroyWindow();
    return result;
}
