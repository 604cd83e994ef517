// Opens every dialog of the tools library, and dialogs of the note previews and of the mixer's
// small controls, on a new song with the in-memory ports and the GM tone definition on OUTPUT 1,
// and saves a picture of each into the directory given (the screenshot script runs it under a
// virtual X server): <directory>/<dialog>.png.
#include "CChordNoteCtrl.h"
#include "CColoredComboBox.h"
#include "CDirectMusic.h"
#include "CDlgBlankBar.h"
#include "CDlgChordInput.h"
#include "CDlgChordJudgment.h"
#include "CDlgCopyValues.h"
#include "CDlgCrescend.h"
#include "CDlgDrumSetAssign.h"
#include "CDlgDrumVelocity.h"
#include "CDlgKey.h"
#include "CDlgLyric.h"
#include "CDlgMidiPort.h"
#include "CDlgMidiWord.h"
#include "CDlgNoteProperty.h"
#include "CDlgNoteRest.h"
#include "CDlgPianoRollColor.h"
#include "CDlgPortTrack.h"
#include "CDlgQuantize.h"
#include "CDlgQuestoria.h"
#include "CDlgRepeatNum.h"
#include "CDlgSampleData.h"
#include "CDlgScoreInputSystem.h"
#include "CDlgSongAuthor.h"
#include "CDlgStaffSetup.h"
#include "CDlgTabStaff.h"
#include "CDlgTimeSignature.h"
#include "CDlgTone.h"
#include "CDrumAssign.h"
#include "CDrumNoteCtrl.h"
#include "CFontLoader.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CImageList.h"
#include "CLevelLampCtrl.h"
#include "CMidiInstList.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPortEntry.h"
#include "CWinApp.h"
#include "CStatic.h"
#include "FakeMainFrame.h"
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "MidiPorts.h"
#include "ProgramDirectory.h"
#include "TestPaths.h"
#include "ToneFiles.h"
#include "UiFonts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// Builds a small working application in main, then runs a list of shots. A shot constructs a
// dialog, fills it as a caller would where that is needed, and in nearly all cases hands it to
// Shoot, which opens it modeless, lets Qt paint it and grabs the widget. Three local dialog
// classes hold controls that are to be shown on their own; their templates are registered in code
// under the ids below. The order in main matters: resources, configuration, ports and tone
// definitions are set up before the document exists and released after it has gone.
constexpr UINT IDD_PREVIEWS = 990, IDC_KEY = 991, IDC_CHORD = 992, IDC_DRUM = 993;
constexpr UINT IDD_MIXER_CONTROLS = 994, IDC_LAMP_FIRST = 995, IDC_COLORED = 999;
// Lamp ids count up from IDC_LAMP_FIRST, 995 to 998 for four lamps, right up against IDC_COLORED
// at 999. A fifth lamp would take the combo box's id.
constexpr int kLamps = 4;
constexpr UINT IDD_NOTE_SYMBOLS = 1000, IDC_SYMBOL_FIRST = 1001;
constexpr int kSymbols = 18;

// The three note previews side by side.
class CPreviewDialog : public CDialog {
public:
    CPreviewDialog() : CDialog(IDD_PREVIEWS)
    {
        // The template has to be registered before Create looks it up by id, and the constructor
        // runs ahead of that.
        RegisterTemplate(IDD_PREVIEWS, [](CDialog& d) {
            d.SetWindowText("音符预览");
            // Plain windows that only reserve an id and a size; OnInitDialog attaches the preview
            // controls to them.
            d.AddCustom(std::make_unique<CWnd>(), IDC_KEY, 150, 130);
            d.AddCustom(std::make_unique<CWnd>(), IDC_CHORD, 220, 130);
            d.AddCustom(std::make_unique<CWnd>(), IDC_DRUM, 150, 130);
            d.AddOkCancel();
        });
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The controls exist only once the dialog has been created from its template, so attaching
        // them has to wait until here rather than happen in the constructor.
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
    // Members, because an attached control object has to live as long as the window whose messages
    // it handles.
    CKeyNoteCtrl m_key;
    CChordNoteCtrl m_chord;
    CDrumNoteCtrl m_drum;
};

// Four level lamps (silent, green, yellow, red) and a coloured combo box showing its list.
class CMixerControlsDialog : public CDialog {
public:
    CMixerControlsDialog() : CDialog(IDD_MIXER_CONTROLS)
    {
        RegisterTemplate(IDD_MIXER_CONTROLS, [](CDialog& d) {
            d.SetWindowText("音量灯与彩色列表");
            for (int i = 0; i < kLamps; ++i)
                d.AddCustom(std::make_unique<CWnd>(), IDC_LAMP_FIRST + UINT(i), 40, 8);
            d.NewRow();
            // An owner-drawn combo box keeps the text given to AddString only with CBS_HASSTRINGS;
            // without it the pointer would be stored as item data.
            d.AddCombo(IDC_COLORED, DWORD(CBS_DROPDOWNLIST) | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 200);
            d.AddOkCancel();
        });
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // One level for each lamp state: 0 stays silent, 100 shows green, 115 yellow and 127 red.
        const int levels[kLamps] = {0, 100, 115, 127};
        for (int i = 0; i < kLamps; ++i) {
            m_lamps[i].SubclassDlgItem(IDC_LAMP_FIRST + UINT(i), this);
            m_lamps[i].SetLevel(levels[i]);
        }
        m_combo.SubclassDlgItem(IDC_COLORED, this);
        m_combo.SetDefaultColors(CDlgDrumSetAssign::DefaultColors());
        for (const char* text : {"35:低音鼓 2", "36:低音鼓 1", "37:鼓边敲击", "38:军鼓 1"})
            m_combo.AddString(text);
        // Rows 0 and 3 are the texts starting 35 and 38. They get the colours of assigned drums,
        // while rows 1 and 2 are left with the defaults, so both kinds show in one list.
        m_combo.m_itemColors[0] = CDlgDrumSetAssign::AssignedColors();
        m_combo.m_itemColors[3] = CDlgDrumSetAssign::AssignedColors();
        m_combo.SetCurSel(3);
        return TRUE;
    }
    CLevelLampCtrl m_lamps[kLamps];
    CColoredComboBox m_combo;
};

// Every cell of the note symbol strip, as the buttons show them.
class CNoteSymbolsDialog : public CDialog {
public:
    CNoteSymbolsDialog() : CDialog(IDD_NOTE_SYMBOLS)
    {
        RegisterTemplate(IDD_NOTE_SYMBOLS, [](CDialog& d) {
            d.SetWindowText("音符图标");
            for (int i = 0; i < kSymbols; ++i)
                d.AddStatic(IDC_SYMBOL_FIRST + UINT(i), "", SS_ICON);
            d.AddOkCancel();
        });
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Cuts the strip into cells 16 pixels wide and treats the grey 192, 192, 192 as
        // transparent. The strip is a resource, so RegisterKivResources must have run.
        m_images.Create(IDB_NOTE_SYMBOLS, 16, 1, RGB(192, 192, 192));
        // Cell i goes to control 1001 + i, the last being cell 17 on 1018. SetIcon returns the
        // icon shown before, which is destroyed if there was one.
        for (int i = 0; i < kSymbols; ++i)
            if (HICON old = static_cast<CStatic*>(GetDlgItem(int(IDC_SYMBOL_FIRST) + i))->SetIcon(m_images.ExtractIcon(i)))
                DestroyIcon(old);
        return TRUE;
    }
    CImageList m_images;
};

// Opens the dialog with Create rather than DoModal, so control returns here while the window
// stands and the picture can be taken. If Create fails, no file is written and the remaining shots
// still run.
void Shoot(CDialog& dialog, UINT idd, CWnd* parent, const QString& path)
{
    if (!dialog.Create(idd, parent))
        return;
    dialog.ShowWindow(SW_SHOW);
    // Handling one event can post others, such as a layout followed by a repaint, so a single pass
    // might grab a half-drawn window.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    dialog.GetWidget()->grab().save(path);
    dialog.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before any widget or pixmap is made.
    QApplication app(argc, argv);
    kiv::InstallUiFonts();
    kiv::RegisterKivResources();
    CWinApp theApp("KivDialogs");
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dialogs");
    QDir().mkpath(dir);
    CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str());
    // The port settings of a directory of its own, never the user's: the synthesizer on output 1 and
    // the third track bound to output 2, which has none.
    const QString config = QDir::tempPath() + "/kiv-dialogs-showcase";
    // Clears what an interrupted earlier run may have left, so that old settings do not show up in
    // the pictures.
    QDir(config).removeRecursively();
    QDir().mkpath(config);
    kiv::SetConfigDirectory(config.toStdString());
    {
        // The inner block closes the file, and so flushes it, before the port setup below can read
        // it.
        QFile settings(config + "/PortSetting.ini");
        // Port=1 counts from zero and therefore means output 2, whereas the keys OUTPUT 1 and Tr:3
        // count from one.
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[PORT SETTING]\nOUTPUT 1={5B1C7E02-3D94-4F61-9A27-6E0B81C4F253}\nOUTPUT 1 INSTRUMENT=GM\n"
                           "[TRACK BINDING]\nTr:3 Port=1\n");
    }
    kiv::SetMidiPortSettings({"/usr/share/sounds/sf2/TimGM6mb.sf2", false, true});
    CDirectMusic::Initialize();
    CreatePortTable();
    LoadToneFiles();
    // Port 0 is OUTPUT 1. This comes after the port table and the tone files, which supply the
    // port and the definition being joined.
    SetPortInstrument(0, "GM");
    CDrumAssign::Register();
    // The modal calls made while the dialogs open (the loop point's note) answer at once.
    CModalRunner::Get().SetScripted(true);
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);

    {
        // The enclosing block ends the life of the document and then the frame, in reverse order
        // of declaration, before the port table and instruments are released below. The document
        // refers to the frame, so the frame must come first.
        FakeMainFrame frame;
        CKivDoc document(frame);
        // The document lives on the stack, and an MFC document with this flag set deletes itself
        // when it is closed.
        document.m_bAutoDelete = FALSE;
        document.OnNewDocument();
        CKivSong* song = document.GetSong();
        song->SetTitle("月光奏鸣曲");
        auto* first = static_cast<CMidiTrack*>(document.GetTrack(0));
        first->ModifyClef(1).SetCode(3);
        first->SetStaffMode(1);

        // The lambdas capture the document, song and directory by reference, so they must run
        // inside this block. Each makes its own dialog, so fields set for one picture do not carry
        // over to the next.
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
            [&] {
                CDlgTimeSignature d;
                d.m_nNumerator = 6;
                d.m_nDenominator = 8;
                Shoot(d, CDlgTimeSignature::IDD, nullptr, dir + "/time-signature.png");
            },
            [&] {
                CDlgKey d;
                d.SetKey(-3);
                Shoot(d, CDlgKey::IDD, nullptr, dir + "/key.png");
            },
            [&] {
                CDlgTone d(&document);
                d.m_nProgram = 19;
                Shoot(d, CDlgTone::IDD, nullptr, dir + "/tone.png");
            },
            [&] {
                CDlgTone d(&document);
                d.m_nChannel = CDlgTone::kDrumChannel;
                Shoot(d, CDlgTone::IDD, nullptr, dir + "/tone-drums.png");
            },
            [&] {
                CDlgDrumSetAssign d(&document);
                d.SetToneMap(g_portInstruments[0], 0, 0, 0, FALSE);
                Shoot(d, CDlgDrumSetAssign::IDD, nullptr, dir + "/drum-assign.png");
            },
            [&] { CDlgDrumVelocity d(document); Shoot(d, CDlgDrumVelocity::IDD, nullptr, dir + "/drum-velocity.png"); },
            [&] { CDlgSampleData d(document); Shoot(d, CDlgSampleData::IDD, nullptr, dir + "/sample-data.png"); },
            [&] {
                // A static setting, made before the dialog is constructed; unlike the fields set
                // in other shots, it outlives this one.
                CDlgChordJudgment::SetHasSelection(true);
                CDlgChordJudgment d;
                Shoot(d, CDlgChordJudgment::IDD, nullptr, dir + "/chord-judgment.png");
            },
            [&] { CDlgChordInput d; Shoot(d, CDlgChordInput::IDD, nullptr, dir + "/chord-input.png"); },
            [&] {
                CDlgPianoRollColor d;
                d.LoadFrom(*song);
                Shoot(d, CDlgPianoRollColor::IDD, nullptr, dir + "/piano-roll-color.png");
            },
            [&] { CDlgMidiWord d; Shoot(d, CDlgMidiWord::IDD, nullptr, dir + "/midi-word.png"); },
            [&] { CMixerControlsDialog d; Shoot(d, IDD_MIXER_CONTROLS, nullptr, dir + "/mixer-controls.png"); },
            [&] {
                CDlgCopyValues d(&document);
                Shoot(d, CDlgCopyValues::IDD, nullptr, dir + "/copy-values-all.png");
            },
            [&] {
                CDlgCopyValues d(&document);
                d.SetTarget(CDlgCopyValues::MODE_TRACK, 2, "钢琴");
                Shoot(d, CDlgCopyValues::IDD, nullptr, dir + "/copy-values-track.png");
            },
            [&] {
                CDlgCopyValues d(&document);
                d.SetTarget(CDlgCopyValues::MODE_TAB_GROUP, 0, "");
                Shoot(d, CDlgCopyValues::IDD, nullptr, dir + "/copy-values-tab.png");
            },
            [&] {
                CDlgCrescend d(&document);
                // From 2:1:0 with value 40 to 3:3:240 with value 110.
                d.m_span = {2, 1, 0, 40, 3, 3, 240, 110};
                Shoot(d, CDlgCrescend::IDD, nullptr, dir + "/crescendo.png");
            },
            [&] { CNoteSymbolsDialog d; Shoot(d, IDD_NOTE_SYMBOLS, nullptr, dir + "/note-symbols.png"); },
            [&] {
                CDlgNoteRest d;
                // At 480 ticks to the quarter note, 360 is a dotted eighth: 240 + 120.
                d.m_nLength = 360;
                Shoot(d, CDlgNoteRest::IDD, nullptr, dir + "/note-length.png");
            },
            [&] {
                CDlgNoteRest d;
                // A third of the 480-tick quarter, so an eighth-note triplet.
                d.m_nLength = 160;
                Shoot(d, CDlgNoteRest::IDD, nullptr, dir + "/note-length-triplet.png");
            },
            [&] {
                CDlgNoteProperty d;
                d.m_pSong = song;
                d.m_nGateTime = 240;
                d.m_nKey = 64;
                d.m_nVelocity = 96;
                d.m_nApplyGateTime = 0;
                Shoot(d, CDlgNoteProperty::IDD, nullptr, dir + "/note-property.png");
            },
            [&] {
                // The coloured list dropped down: placed notes red, the highlighted one yellow.
                CMixerControlsDialog d;
                // Shoot does not fit here: it would grab the dialog, while the list is a popup of
                // its own that has to be opened after the dialog is showing.
                if (!d.Create(IDD_MIXER_CONTROLS, nullptr))
                    return;
                d.ShowWindow(SW_SHOW);
                QApplication::processEvents();
                d.m_combo.ShowDropDown(TRUE);
                for (int i = 0; i < 20; ++i)
                    QApplication::processEvents();
                // The cast gives null if the control is not backed by a QComboBox, and then no
                // picture is saved. The view is the list inside the popup.
                if (auto* combo = qobject_cast<QComboBox*>(d.m_combo.GetWidget()))
                    combo->view()->grab().save(dir + "/colored-combo-list.png");
                // The list is closed again before the window that owns it is destroyed.
                d.m_combo.ShowDropDown(FALSE);
                d.DestroyWindow();
            },
        };
        for (const auto& shot : shots)
            shot();
    }
    // The document and the dialogs are gone by now, so nothing of theirs still uses the ports,
    // instruments or fonts released here.
    DeletePortTable();
    DeleteMidiInstList();
    FreeInstruments();
    CDirectMusic::Terminate();
    CFontLoader::DeleteInstance();
    kiv::SetConfigDirectory("");
    QDir(config).removeRecursively();
    return 0;
}
