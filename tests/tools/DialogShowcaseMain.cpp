// Opens every dialog of the tools library, and a dialog of the note previews, on a new song with
// the in-memory ports, and saves a picture of each into the directory given (the screenshot
// script runs it under a virtual X server): <directory>/<dialog>.png.
#include "CChordNoteCtrl.h"
#include "CDirectMusic.h"
#include "CDlgBlankBar.h"
#include "CDlgLyric.h"
#include "CDlgMidiPort.h"
#include "CDlgPortTrack.h"
#include "CDlgQuantize.h"
#include "CDlgQuestoria.h"
#include "CDlgRepeatNum.h"
#include "CDlgScoreInputSystem.h"
#include "CDlgSongAuthor.h"
#include "CDlgStaffSetup.h"
#include "CDlgTabStaff.h"
#include "CDrumNoteCtrl.h"
#include "CFontLoader.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiInstList.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPortEntry.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "KivStrings.h"
#include "MidiPorts.h"
#include "ProgramDirectory.h"
#include "ToneFiles.h"
#include "UiFonts.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

constexpr UINT IDD_PREVIEWS = 990, IDC_KEY = 991, IDC_CHORD = 992, IDC_DRUM = 993;

// The three note previews side by side.
class CPreviewDialog : public CDialog {
public:
    CPreviewDialog() : CDialog(IDD_PREVIEWS)
    {
        RegisterTemplate(IDD_PREVIEWS, [](CDialog& d) {
            d.SetWindowText("音符预览");
            d.AddCustom(std::make_unique<CWnd>(), IDC_KEY, 150, 130);
            d.AddCustom(std::make_unique<CWnd>(), IDC_CHORD, 220, 130);
            d.AddCustom(std::make_unique<CWnd>(), IDC_DRUM, 150, 130);
            d.AddOkCancel();
        });
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_key.SubclassDlgItem(IDC_KEY, this);
        m_chord.SubclassDlgItem(IDC_CHORD, this);
        m_drum.SubclassDlgItem(IDC_DRUM, this);
        m_key.SetGrandStaff(TRUE);
        m_key.SetKeySignature(-3);
        m_chord.SetChord(2, 8);
        m_chord.RebuildNotes(2, 8);
        m_drum.SetClef(3);
        m_drum.SetDrumPosition(9);
        return TRUE;
    }
    CKeyNoteCtrl m_key;
    CChordNoteCtrl m_chord;
    CDrumNoteCtrl m_drum;
};

void Shoot(CDialog& dialog, UINT idd, CWnd* parent, const QString& path)
{
    if (!dialog.Create(idd, parent))
        return;
    dialog.ShowWindow(SW_SHOW);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    dialog.GetWidget()->grab().save(path);
    dialog.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kiv::InstallUiFonts();
    kiv::RegisterKivResources();
    CWinApp theApp("KivDialogs");
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dialogs");
    QDir().mkpath(dir);
    CFontLoader::GetInstance()->Load(KIV_FONT_FILE);
    // The port settings of a directory of its own: never the user's.
    const QString config = QDir::tempPath() + "/kiv-dialogs-showcase";
    QDir(config).removeRecursively();
    QDir().mkpath(config);
    kiv::SetConfigDirectory(config.toStdString());
    kiv::SetMidiPortSettings({"/usr/share/sounds/sf2/TimGM6mb.sf2", false, true});
    CDirectMusic::Initialize();
    CreatePortTable();
    LoadToneFiles();
    // The modal calls made while the dialogs open (the loop point's note) answer at once.
    CModalRunner::Get().SetScripted(true);
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);

    {
        FakeMainFrame frame;
        CKivDoc document(frame);
        document.m_bAutoDelete = FALSE;
        document.OnNewDocument();
        CKivSong* song = document.GetSong();
        song->SetTitle("月光奏鸣曲");
        auto* first = static_cast<CMidiTrack*>(document.GetTrack(0));
        first->ModifyClef(1).SetCode(3);
        first->SetStaffMode(1);

        const std::function<void()> shots[] = {
            [&] { CDlgMidiPort d(&document); Shoot(d, CDlgMidiPort::IDD, nullptr, dir + "/midi-port.png"); },
            [&] {
                CDlgPortTrack d(&document);
                d.LoadFromTracks(song->GetTrackList());
                Shoot(d, CDlgPortTrack::IDD, nullptr, dir + "/port-track.png");
            },
            [&] { CDlgQuestoria d; Shoot(d, CDlgQuestoria::IDD, nullptr, dir + "/questoria.png"); },
            [&] {
                CDlgStaffSetup d(document);
                d.SetTrack(0);
                Shoot(d, CDlgStaffSetup::IDD, nullptr, dir + "/staff-setup.png");
            },
            [&] { CDlgTabStaff d(&document); Shoot(d, CDlgTabStaff::IDD, nullptr, dir + "/tab-staff.png"); },
            [&] { CDlgScoreInputSystem d; Shoot(d, CDlgScoreInputSystem::IDD, nullptr, dir + "/score-input.png"); },
            [&] {
                CDlgSongAuthor d;
                d.SetTitle(song->GetTitle());
                d.SetAuthor("贝多芬");
                Shoot(d, CDlgSongAuthor::IDD, nullptr, dir + "/song-author.png");
            },
            [&] {
                CDlgLyric d;
                d.m_nLines = 2;
                Shoot(d, CDlgLyric::IDD, nullptr, dir + "/lyric.png");
            },
            [&] {
                CDlgBlankBar d;
                d.m_nCount = 4;
                Shoot(d, CDlgBlankBar::IDD, nullptr, dir + "/blank-bar.png");
            },
            [&] { CDlgRepeatNum d; Shoot(d, CDlgRepeatNum::IDD, nullptr, dir + "/repeat-num.png"); },
            [&] { CDlgQuantize d; Shoot(d, CDlgQuantize::IDD, nullptr, dir + "/quantize.png"); },
            [&] { CPreviewDialog d; Shoot(d, IDD_PREVIEWS, nullptr, dir + "/note-previews.png"); },
        };
        for (const auto& shot : shots)
            shot();
    }
    DeletePortTable();
    DeleteMidiInstList();
    FreeInstruments();
    CDirectMusic::Terminate();
    CFontLoader::DeleteInstance();
    kiv::SetConfigDirectory("");
    QDir(config).removeRecursively();
    return 0;
}
