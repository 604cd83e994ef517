#include "CKivApp.h"
#include "ToolWindows.h"

#include "CAboutDlg.h"
#include "CCmdUI.h"
#include "CChildFrame.h"
#include "CDirectMusic.h"
#include "CDrumAssign.h"
#include "CDC.h"
#include "CDocModalScope.h"
#include "CEditorPlaceholderView.h"
#include "CFont.h"
#include "CFontLoader.h"
#include "CKivClipboard.h"
#include "CKivDoc.h"
#include "CKivDocDialogs.h"
#include "CKivDocSettings.h"
#include "CKivDocTemplate.h"
#include "CMainFrame.h"
#include "CMemArchive.h"
#include "CMenu.h"
#include "CMidiDeviceList.h"
#include "CMidiInstList.h"
#include "CModalRunner.h"
#include "CNotationViewMetrics.h"
#include "NotationFont.h"
#include "CPortEntry.h"
#include "CPrintDialog.h"
#include "CRecentFileList.h"
#include "CSimplePlayer.h"
#include "CSplashWnd.h"
#include "CStringTable.h"
#include "CTestHarness.h"
#include "CBeatMap.h"
#include "Desktop.h"
#include "DesktopRegistration.h"
#include "EEditorKind.h"
#include "InstanceChannel.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "MidiAlert.h"
#include "MidiPorts.h"
#include "ModalState.h"
#include "PortSetting.h"
#include "ProgramDirectory.h"
#include "ShellUtils.h"
#include "ToneFiles.h"
#include "WindowPlacement.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

// How long a second start waits for the running copy to take its file: a copy still starting up
// or loading a song answers within it.
constexpr int kHandOffMs = 5000;

// How long the end of the program waits for a MIDI thread that did not end with its song (a
// device that is slow to answer a reset or a send).
constexpr std::chrono::seconds kEndWait{30};

// Every song keeps its own drum-staff assignment; one that could not be written when the song
// went is reported, so the user knows the change is not kept.
void RegisterDrumAssign()
{
    CDrumAssign::Register();
    CDrumAssign::SetSaveFailureHandler([](const std::string& path) {
        CString text = kiv::LoadResString(IDS_FILE_ACCESS_WRITE);
        text.Replace("%1", path.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    });
}

std::array<std::function<CView*()>, 4>& ViewFactories()
{
    static std::array<std::function<CView*()>, 4> factories;
    return factories;
}

CView* MakeEditorView(int kind)
{
    if (const auto& factory = ViewFactories()[std::size_t(kind)])
        return factory();
    return new CEditorPlaceholderView(kind);
}

const char* kUsage =
    "用法: kiv [选项] [文件]\n"
    "KivStudio 是 MIDI 音序器与乐谱编辑器：以五线谱（含鼓谱和吉他 TAB 谱）、钢琴卷帘和事件列表编辑乐曲，\n"
    "通过软件合成器或 MIDI 端口演奏，从 MIDI 键盘录音，并打印乐谱。\n\n"
    "打开 KivStudio 乐曲 (.kiv) 或标准 MIDI 文件 (.mid、.midi、.kar)；没有文件时新建一首乐曲。\n"
    "已有 KivStudio 运行时，文件交给它打开。\n\n"
    "  /p 文件                打印文件的乐谱后退出\n"
    "  /pt 文件 打印机 [驱动 端口]  在指定的打印机上打印后退出\n"
    "  /nologo                启动时不显示启动画面\n"
    "  --help                 显示本说明后退出\n"
    "  --version              显示版本号后退出\n";

}  // namespace

struct CKivApp::CommandLine {
    enum Action { New, Open, Print, PrintTo, Help, Version, Bad } action = New;
    CString file;
    // An empty name alone is a name given, and is said to be empty; before a file (a script's
    // empty option) it leaves that file to open.
    bool fileGiven = false;
    CString printer;
    bool showSplash = true;
};

CKivApp::CKivApp() : CWinApp("KivStudio")
{
    HandleCommand(ID_FILE_NEW, &CKivApp::OnFileNew);
    HandleCommand(ID_FILE_OPEN, &CKivApp::OnFileOpen);
    HandleCommand(ID_APP_ABOUT, &CKivApp::OnAppAbout);
    HandleCommand(ID_HELP_INDEX, &CKivApp::OnHelpIndex);
    HandleCommand(ID_CONTEXT_HELP, &CKivApp::OnContextHelp);
}

CKivApp::~CKivApp()
{
    if (m_desktopRegistration.joinable())
        m_desktopRegistration.join();
}

void CKivApp::SetEditorViewFactory(int editorKind, std::function<CView*()> factory)
{
    if (editorKind >= EDITOR_SCORE && editorKind <= EDITOR_EVENT_LIST)
        ViewFactories()[std::size_t(editorKind)] = std::move(factory);
}

CMainFrame* CKivApp::GetMainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

CKivDocTemplate* CKivApp::GetTemplate(int editorKind) const
{
    return editorKind >= EDITOR_SCORE && editorKind <= EDITOR_EVENT_LIST ? m_pTemplates[editorKind - 1] : nullptr;
}

// ---- Start-up ----

bool CKivApp::ParseCommandLine(const std::vector<CString>& args, CommandLine& line)
{
    for (std::size_t i = 1; i < args.size(); ++i) {
        const CString& a = args[i];
        if (a == "--help" || a == "-h") {
            line.action = CommandLine::Help;
        } else if (a == "--version") {
            line.action = CommandLine::Version;
        } else if (a.CompareNoCase("/nologo") == 0 || a.CompareNoCase("-nologo") == 0) {
            line.showSplash = false;
        } else if (a.CompareNoCase("/p") == 0 || a.CompareNoCase("-p") == 0) {
            if (i + 1 >= args.size())
                return false;
            line.action = CommandLine::Print;
            line.file = args[++i];
            line.fileGiven = true;
        } else if (a.CompareNoCase("/pt") == 0 || a.CompareNoCase("-pt") == 0) {
            if (i + 2 >= args.size())
                return false;
            line.action = CommandLine::PrintTo;
            line.file = args[++i];
            line.fileGiven = true;
            line.printer = args[++i];
            // The driver and port of the classic form follow; the printer's name is enough here.
            while (i + 1 < args.size() && args[i + 1][0] != '/' && args[i + 1][0] != '-')
                ++i;
        } else if (!a.IsEmpty() && a[0] == '-' && a != "-") {
            return false;
        } else if (!line.fileGiven || line.file.IsEmpty()) {
            line.file = a;
            line.fileGiven = true;
            if (line.action == CommandLine::New)
                line.action = CommandLine::Open;
        } else {
            return false;  // one file at a time
        }
    }
    return true;
}

bool CKivApp::AnswerWithoutWindows(const std::vector<CString>& arguments, int& exitCode)
{
    CommandLine line;
    if (!ParseCommandLine(arguments, line) || (line.action != CommandLine::Help && line.action != CommandLine::Version))
        return false;
    std::fputs(line.action == CommandLine::Help ? kUsage : "KivStudio " KIV_VERSION "\n", stdout);
    exitCode = 0;
    return true;
}

BOOL CKivApp::InitInstance()
{
    CommandLine line;
    if (!ParseCommandLine(GetArguments(), line)) {
        std::fputs(kUsage, stderr);
        AfxPostQuitMessage(2);
        return FALSE;
    }
    if (int exitCode = 0; AnswerWithoutWindows(GetArguments(), exitCode)) {
        AfxPostQuitMessage(exitCode);
        return FALSE;
    }
    CTestHarness::Begin();

    // One copy per user: a second start hands its file over and ends once the running copy has
    // taken it (or opens it itself when that copy ends first); a running copy that does not
    // answer is never replaced by this one. A start that only prints prints the song itself,
    // beside a running copy or without one, and leaves that copy's song alone; it never listens
    // either: a start meanwhile runs as a program of its own rather than handing its song to one
    // that ends once it has printed.
    const bool printOnly = line.action == CommandLine::Print || line.action == CommandLine::PrintTo;
    std::vector<std::string> handed;
    if (line.fileGiven)
        handed.push_back(line.file.IsEmpty() ? std::string() : std::filesystem::absolute(std::string(line.file)).string());
    if (!printOnly)
        m_pChannel = std::make_unique<kiv::InstanceChannel>(kiv::InstanceChannel::NameFor(kiv::GetConfigDirectory()));
    const kiv::InstanceChannel::EStart start =
        printOnly ? kiv::InstanceChannel::EStart::First : m_pChannel->Start(handed, kHandOffMs);
    switch (start) {
    case kiv::InstanceChannel::EStart::HandedOff:
        CTestHarness::Log("handed-off");
        AfxPostQuitMessage(0);
        return FALSE;
    case kiv::InstanceChannel::EStart::NoAnswer:
        AfxMessageBox(kiv::LoadResString(IDS_INSTANCE_NO_ANSWER), MB_ICONEXCLAMATION);
        AfxPostQuitMessage(1);
        return FALSE;
    case kiv::InstanceChannel::EStart::Busy:
    case kiv::InstanceChannel::EStart::Dropped: {
        // Said where the one who started it reads (a script's caller, the terminal): a flood of
        // starts beyond the queue would otherwise leave a box each on the screen.
        CString text = kiv::LoadResString(start == kiv::InstanceChannel::EStart::Busy ? IDS_INSTANCE_BUSY : IDS_INSTANCE_ENDED);
        text.Replace(std::string_view("%1"), std::string_view(handed.empty() ? "" : handed.front().c_str()));
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        AfxPostQuitMessage(1);
        return FALSE;
    }
    case kiv::InstanceChannel::EStart::First:
        break;
    }
    CSplashWnd::Enable(line.showSplash);
    GetModulePathAndDir(m_strModulePath, m_strModuleDir);
    SetRegistryKey(kiv::LoadResString(IDS_REGISTRY_KEY));
    m_pszProfileName = kiv::LoadResString(IDS_APP_TITLE);
    m_strHelpFile = kiv::LoadResString(IDS_HELP_FILE);
    m_strHelpFile.Replace("%1", kiv::GetDataDirectory().c_str());
    LoadStdProfileSettings(4);
    CAboutDlg::RegisterTemplate();
    RegisterTemplates();
    RegisterToolWindows();
    RegisterShellFileTypes();
    if (!HasMainWindowPlacement())
        ResetBarState(CMainFrame::kBarStateName);

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME))
        return FALSE;  // the frame deleted itself
    m_pMainWnd = frame;
    const int show = RestoreMainWindowPlacement(frame);
    // A placement kept from a screen that is gone comes back where the user can reach it.
    KeepWindowOnScreen(frame);
    frame->ShowWindow(show);
    frame->UpdateTitle();
    frame->UpdateWindow();
    PumpMessage();  // the window appears before the definitions load
    if (m_pChannel)
        m_pChannel->Listen([this](std::vector<std::string> arguments, kiv::HandOffTicket ticket) {
            OnHandOff(std::move(arguments), std::move(ticket));
        });

    // A start that only prints plays nothing: no port, and no synthesizer loading its sound bank.
    if (!LoadDefinitions(!printOnly))
        return FALSE;

    switch (line.action) {
    case CommandLine::Open:
        // A file that does not open (reported) leaves the program with a new song.
        if (!OpenDocumentFile(line.file))
            OnFileNew();
        break;
    case CommandLine::Print:
    case CommandLine::PrintTo: {
        // Printing goes through the score editor; the program ends afterwards. No one waits at
        // the screen for it: what would stop it with a box (a printer that is not there, a song
        // refused, a job that failed) goes to the standard error, as the engine's warnings do.
        kiv::SetUnattended(true);
        // A printer that is not there is named before anything is read, rather than printing
        // on another one.
        if (line.action == CommandLine::PrintTo && !CPrintDialog::SelectPrinter(line.printer)) {
            CString text = kiv::LoadResString(IDS_PRINTER_NOT_FOUND);
            text.Replace("%1", line.printer.c_str());
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            kiv::SetUnattended(false);
            AfxPostQuitMessage(1);
            return FALSE;
        }
        CKivDoc* doc = dynamic_cast<CKivDoc*>(OpenDocumentFile(line.file));
        const bool printed = doc && doc->PrintDirect();
        kiv::SetUnattended(false);
        AfxPostQuitMessage(printed ? 0 : 1);
        return FALSE;
    }
    default:
        OnFileNew();
        break;
    }
    CTestHarness::Started(frame);
    return TRUE;
}

void CKivApp::SetStatus(const char* text)
{
    CTestHarness::Log(CString("status ") + text);
    CSplashWnd::SetStatusText(text);
}

BOOL CKivApp::LoadDefinitions(bool openPorts)
{
    kiv::MidiPortSettings settings = kiv::GetMidiPortSettings();
    settings.loadInBackground = true;
    if (const char* wav = std::getenv("KIV_SYNTH_WAV"); wav && *wav)
        settings.synthWavFile = wav;
    kiv::SetMidiPortSettings(settings);
    if (openPorts) {
        SetMidiAlertHandler([frame = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr](const CString& text, EMidiAlert kind) {
            // From any thread: the main window shows it.
            CMainFrame::QueueMidiAlert(frame, text, int(kind));
        });
    } else {
        // A start that only prints ends before its main window could show a warning, and no
        // one would be there to close it: the warning goes to the standard error.
        SetMidiAlertHandler([](const CString& text, EMidiAlert) {
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
        });
    }
    if (openPorts) {
        SetStatus("正在初始化 DirectMusic...");
        if (CDirectMusic::Initialize() != 0) {
            AfxMessageBox(kiv::LoadResString(IDS_DIRECTMUSIC_FAILED), MB_OK);
            return FALSE;
        }
    }
    CreatePortTable();
    SetStatus("正在载入 MIDI 端口定义...");
    std::vector<CString> instruments;
    m_nPendingWarning =
        ApplyPortSettingAtStartup(instruments, [this](const char* text) { SetStatus(text); }, openPorts);

    SetStatus("正载入说明字体...");
    CFontLoader* font = CFontLoader::GetInstance();
    if (!font || !font->Load(CString(kiv::GetDataDirectory() + "Kivlune.TTF"))) {
        AfxMessageBox(kiv::LoadResString(IDS_NOTATION_FONT_FAILED), MB_ICONHAND);
        AfxPostQuitMessage(1);
        return FALSE;
    }
    CNotationViewMetrics::Install();
    CKivClipboard::RegisterFormats();

    SetStatus("正在载入工具定义...");
    CTestHarness::SplashShown();
    if (!LoadToneFiles()) {
        AfxMessageBox(kiv::LoadResString(IDS_TONE_FILES_FAILED), MB_ICONHAND);
        AfxPostQuitMessage(1);
        return FALSE;
    }
    for (WORD port = 0; port < 2 && port < instruments.size(); ++port)
        SetPortInstrument(port, instruments[port]);
    RegisterDrumAssign();
    DeleteStaleUndoFiles();
    return TRUE;
}

void CKivApp::RegisterTemplates()
{
    struct Kind {
        UINT id;
        int editor;
        std::function<CFrameWnd*()> frame;
    };
    const Kind kinds[] = {
        {IDR_SCORE_TEMPLATE, EDITOR_SCORE, [] { return new CChildFrameScore; }},
        {IDR_PIANO_TEMPLATE, EDITOR_PIANO_ROLL, [] { return new CChildFramePiano; }},
        {IDR_EVENT_TEMPLATE, EDITOR_EVENT_LIST, [] { return new CChildFrameEvent; }},
    };
    for (const Kind& kind : kinds) {
        // Every template makes the one document class, for the main frame it reports to.
        auto* docTemplate = new CKivDocTemplate(
            kind.id,
            [this]() -> CDocument* {
                if (!GetMainFrame())
                    return nullptr;
                auto* doc = new CKivDoc(*GetMainFrame());
                doc->SetDialogService(std::make_unique<CKivDocDialogs>(*doc));
                return doc;
            },
            kind.frame, [editor = kind.editor] { return MakeEditorView(editor); });
        AddDocTemplate(docTemplate);
        m_pTemplates[kind.editor - 1] = docTemplate;
    }
}

void CKivApp::RegisterShellFileTypes()
{
    kiv::DesktopFiles files;
    if (!kiv::MakeDesktopFiles(std::string(m_strModulePath), kiv::GetDataDirectory(), files))
        return;
    m_desktopRegistration = std::thread([files = std::move(files), home = kiv::UserDataDirectory()] {
        kiv::InstallDesktopFiles(files, home, true);
    });
}

int CKivApp::ExitInstance()
{
    // The end, in this order: the main window and the documents are gone (their players and the
    // MIDI threads that ended in time with them); the threads that did not are waited for, since
    // they may still send through the port table; then what the program holds is freed.
    SetMidiAlertHandler(nullptr);
    // The hand-offs not taken go with the channel: their starts open them themselves.
    m_pChannel.reset();
    m_handOffs.clear();
    if (m_pHandOffRefusals)
        m_pHandOffRefusals->Discard();
    m_pHandOffRefusals.reset();
    if (m_desktopRegistration.joinable())
        m_desktopRegistration.join();
    if (!CSimplePlayer::JoinAbandonedThreads(kEndWait)) {
        // A device that never answers: its thread may still use the ports, the devices and the
        // definitions, which the end of the process frees instead.
        CTestHarness::End();
        return CWinApp::ExitInstance();
    }
    DeleteMidiInstList();
    DeleteMidiDeviceList();
    DeletePortTable();
    CDirectMusic::Terminate();
    CFontLoader::DeleteInstance();
    FreeInstruments();
    DeleteBeatMap();
    CTestHarness::End();
    return CWinApp::ExitInstance();
}

void CKivApp::OnHandOff(std::vector<std::string> arguments, kiv::HandOffTicket ticket)
{
    m_handOffs.emplace_back(std::move(arguments), std::move(ticket));
    QueueTakingHandOffs();
}

void CKivApp::QueueTakingHandOffs()
{
    // A song opened inside a dialog's loop, a message box's or a print job's would destroy the
    // editor that opened it under it: the hand-offs wait until the outermost one has ended, and
    // are taken one a turn, in the order they came.
    if (std::exchange(m_bHandOffsQueued, true))
        return;
    kiv::CallWhenNotModal([] {
        if (auto* app = dynamic_cast<CKivApp*>(AfxGetApp()))
            app->TakeNextHandOff();
    });
}

void CKivApp::TakeNextHandOff()
{
    m_bHandOffsQueued = false;
    // A program that is ending takes none: their starts open them once it has gone.
    if (!GetMainFrame() || m_handOffs.empty()) {
        if (m_pHandOffRefusals)
            m_pHandOffRefusals->Discard();
        m_pHandOffRefusals.reset();
        return;
    }
    // Hand-offs that waited together (a dialog was open) name the files refused among them in
    // one box, once the last of them is taken.
    if (m_handOffs.size() > 1 && !m_pHandOffRefusals)
        m_pHandOffRefusals = std::make_unique<CModalRunner::Batch>(kiv::LoadResString(IDS_MORE_MESSAGES));
    auto [arguments, ticket] = std::move(m_handOffs.front());
    m_handOffs.erase(m_handOffs.begin());
    // The start hears now that its song is taken, and ends.
    ticket.Take();
    TakeHandOff(arguments);
    if (!m_handOffs.empty())
        QueueTakingHandOffs();
    else
        m_pHandOffRefusals.reset();
}

void CKivApp::TakeHandOff(const std::vector<std::string>& arguments)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;  // the program is ending
    frame->ActivateMainWindow();
    if (!arguments.empty())
        OpenDocumentFile(arguments.front().c_str());
}

// ---- Documents ----

CString CKivApp::TakePendingWarning()
{
    const UINT warning = m_nPendingWarning;
    m_nPendingWarning = 0;
    if (!warning)
        return CString();
    CString text = kiv::LoadResString(warning);
    if (warning != IDS_TRACK_OUTPUT_NOT_SET)
        return text;
    // The tracks as the per-track output dialog names them, so that the user finds their rows.
    CString tracks;
    for (int track : TracksWithoutOutput()) {
        if (!tracks.IsEmpty())
            tracks += "、";
        tracks += FormatString("%s %d", kiv::LoadResString(IDS_TRACK).c_str(), track);
    }
    if (tracks.IsEmpty())
        return CString();
    text.Replace(std::string_view("%1"), std::string_view(tracks.c_str()));
    return text;
}

void CKivApp::ShowPendingWarning()
{
    if (const CString warning = TakePendingWarning(); !warning.IsEmpty())
        AfxMessageBox(warning, MB_OK);
}

CKivDoc* CKivApp::OpenInLastEditor(const char* path, bool saveOffered)
{
    // The editor kind used last, from the settings record (40 bytes, or the score).
    int target = EDITOR_SCORE;
    {
        std::vector<BYTE> bytes;
        CKivDocSettings record;
        if (GetProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes) && record.FromBytes(bytes))
            target = record.activeEditorKind == EDITOR_PIANO_ROLL || record.activeEditorKind == EDITOR_EVENT_LIST
                         ? record.activeEditorKind
                         : EDITOR_SCORE;
    }
    CKivDocTemplate* targetTemplate = GetTemplate(target);
    CKivDoc* open = nullptr;
    for (CKivDocTemplate* t : m_pTemplates)
        if (t && !t->GetDocuments().empty())
            open = dynamic_cast<CKivDoc*>(t->GetDocuments().front());

    if (path && open) {
        if (!saveOffered)
            for (CKivDocTemplate* t : m_pTemplates)
                if (t && !t->CloseDocument(FALSE))
                    return nullptr;
        // The editors open now are the ones the file reopens. They close before the song is
        // replaced (nothing may draw a song half read: the import's progress repaints the
        // window) and come back from the settings just saved, on the file's song or, when the
        // file is refused, on the song as it was.
        open->SaveSettings();
        std::vector<CFrameWnd*> frames;
        for (CView* view : open->GetViews())
            if (CFrameWnd* frame = view->GetParentFrame(); frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
                frames.push_back(frame);
        for (CFrameWnd* frame : frames)
            frame->DestroyWindow();
        const bool opened = open->OnOpenDocument(path) != FALSE;  // a refusal is reported there
        if (opened)
            open->SetPathName(path);
        // Shown afresh in the editor used last.
        if (CDocTemplate* owner = open->GetDocTemplate(); owner != targetTemplate) {
            if (owner)
                owner->RemoveDocument(open);
            targetTemplate->AddDocument(open);
        }
        if (!open->CreateEditorFrameFrom(targetTemplate, TRUE))
            return nullptr;
        open->RestoreEditors();
        if (!opened)
            return nullptr;
        CTestHarness::Log(CString("opened ") + path);
        return open;
    }

    for (CKivDocTemplate* t : m_pTemplates)
        if (t && !t->CloseDocument(TRUE))
            return nullptr;
    auto* doc = dynamic_cast<CKivDoc*>(targetTemplate->OpenDocumentFile(path, TRUE));
    if (!doc)
        return nullptr;
    doc->RestoreEditors();
    CTestHarness::Log(path ? CString("opened ") + path : CString("new ") + doc->GetTitle());
    return doc;
}

void CKivApp::OnOpenRecentFile(UINT id)
{
    // The save offer comes first: answered Cancel, nothing opens and the list stays as it is
    // (only a file that no longer opens leaves it).
    for (CKivDocTemplate* t : m_pTemplates)
        if (t && !t->CloseDocument(FALSE))
            return;
    m_bSaveOffered = true;
    CWinApp::OnOpenRecentFile(id);
    m_bSaveOffered = false;
}

CDocument* CKivApp::OpenDocumentFile(const char* path)
{
    CString name(path ? path : "");
    // A quoted path (from a shell) loses its quotes.
    if (name.GetLength() > 0 && name[0] == '"')
        name = name.Mid(1);
    if (const int quote = name.ReverseFind('"'); quote >= 0)
        name = name.Left(quote);
    if (name.GetLength() > 4096)
        name = name.Left(4096);
    // An empty name (a script's variable that held nothing) names no file: said as such, rather
    // than as a file that is not there.
    if (name.IsEmpty()) {
        AfxMessageBox(kiv::LoadResString(IDS_EMPTY_FILE_NAME), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::string(name), ec);
    // A symbolic link (the desktop's shortcut) opens its target.
    if (const auto target = std::filesystem::canonical(full, ec); !ec)
        full = target;
    if (GetDocTemplates().empty()) {
        AfxMessageBox(kiv::LoadResString(IDS_FAILED_TO_OPEN_DOC), MB_OK);
        return nullptr;
    }
    return OpenInLastEditor(full.string().c_str(), std::exchange(m_bSaveOffered, false));
}

void CKivApp::OnFileNew()
{
    if (GetDocTemplates().empty())
        return;
    OpenInLastEditor(nullptr);
    ShowPendingWarning();
}

void CKivApp::OnFileOpen()
{
    for (CKivDocTemplate* t : m_pTemplates)
        if (t && !t->GetDocuments().empty()) {
            if (!t->CloseDocument(FALSE))
                return;
            break;
        }
    CString name;
    if (!DoPromptFileName(name, IDS_OPEN_TITLE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr))
        return;
    // The open song stays until the file has opened in its place.
    OpenInLastEditor(name, true);
    ShowPendingWarning();
}

BOOL CKivApp::DoPromptFileName(CString& name, UINT titleId, DWORD flags, BOOL open, CDocTemplate*)
{
    CString filter;
    CString defExt;
    if (open) {
        // One filter, the score template's: its extension and the names Standard MIDI Files go by
        // (any file opens by its content; these are what the list shows).
        CString ext;
        if (m_pTemplates[0] && m_pTemplates[0]->GetDocString(ext, CDocTemplate::filterExt)) {
            filter = "KivStudio|*" + ext + ";*.mid;*.midi;*.kar||";
            defExt = ext.Mid(1) + ";*.mid";
        }
    } else {
        filter = "KivStudio|*.kiv|MIDI 文件(*.mid)|*.mid||";
        defExt = "kiv";
    }
    CString proposed = name;
    DWORD index = 1;
    if (!open) {
        // The name without its extension; the extension picks the filter.
        const int dot = proposed.ReverseFind('.');
        if (dot > proposed.ReverseFind('/')) {
            const CString ext = proposed.Mid(dot + 1);
            const bool midi =
                ext.CompareNoCase("mid") == 0 || ext.CompareNoCase("midi") == 0 || ext.CompareNoCase("kar") == 0;
            index = ext.CompareNoCase("kiv") == 0 ? 1 : midi ? 2 : 3;
            proposed = proposed.Left(dot);
        }
    }
    CFileDialog dialog(open, defExt, proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | flags, filter, m_pMainWnd);
    dialog.m_ofn.title = kiv::LoadResString(titleId);
    dialog.m_ofn.initialDir = StartingFolder();
    dialog.m_ofn.nFilterIndex = open ? DWORD(dialog.GetFilters().size() + 1) : index;
    CDocModalScope scope(GetMainFrame() ? GetMainFrame()->GetActiveKivDocument() : nullptr);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    name = dialog.GetPathName();
    return TRUE;
}

CString CKivApp::StartingFolder() const
{
    // The folder of the song open; else of the newest recent file (every file opened or saved
    // under a name becomes one); else the user's home, never the working directory the program
    // happened to start in.
    std::vector<CString> candidates;
    if (const CMainFrame* frame = GetMainFrame(); frame && frame->GetActiveKivDocument())
        candidates.push_back(frame->GetActiveKivDocument()->GetPathName());
    if (const CRecentFileList* list = GetRecentFileList())
        for (const CString& entry : list->GetEntries())
            candidates.push_back(entry);
    std::error_code ec;
    for (const CString& path : candidates) {
        if (path.IsEmpty())
            continue;
        const std::filesystem::path folder = std::filesystem::path(std::string(path)).parent_path();
        if (std::filesystem::is_directory(folder, ec))
            return CString(folder.string());
    }
    const char* home = std::getenv("HOME");
    return CString(home && *home ? home : "");
}

UINT CKivApp::GetClipboardFormat(int editorKind, int editTool) const
{
    return CKivClipboard::GetFormat(editorKind, editTool);
}

void CKivApp::OnUpdateRecentFileMenu(CCmdUI* ui)
{
    CWinApp::OnUpdateRecentFileMenu(ui);
    CRecentFileList* list = GetRecentFileList();
    if (!list || !ui->m_pMenu)
        return;
    CKivDoc* doc = GetMainFrame() ? GetMainFrame()->GetActiveKivDocument() : nullptr;
    for (CKivDocTemplate* t : m_pTemplates)
        if (!doc && t && !t->GetDocuments().empty())
            doc = dynamic_cast<CKivDoc*>(t->GetDocuments().front());
    if (doc && doc->IsPlayerBusy())
        for (int i = 0; i < int(list->GetEntries().size()); ++i)
            ui->m_pMenu->EnableMenuItem(ID_FILE_MRU_FILE1 + UINT(i), MF_BYCOMMAND | MF_GRAYED);
}

// ---- About and help ----

void CKivApp::OnAppAbout()
{
    CDocModalScope scope(GetMainFrame() ? GetMainFrame()->GetActiveKivDocument() : nullptr);
    CAboutDlg about(m_pMainWnd);
    about.DoModal();
}

void CKivApp::OnHelpIndex()
{
    // The help is our own page, in the desktop's browser; when no browser takes it, at once or
    // when the desktop's opener gives up, the user hears why.
    const CString page = m_strHelpFile;
    OpenWithDesktop(page, [page](BOOL opened) {
        if (opened)
            return;
        CString text = kiv::LoadResString(IDS_HELP_NOT_SHOWN);
        text.Replace(std::string_view("%1"), std::string_view(page.c_str()));
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    });
}

// ---- Transport keys ----

BOOL CKivApp::PreTranslateMessage(MSG* msg)
{
    if (CSplashWnd::FilterMessage(msg))
        return TRUE;
    const bool plainKey = msg->message == WM_KEYDOWN && LOWORD(msg->lParam) <= 1 && !(msg->lParam & (1 << 30)) &&
                          GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0;
    CMainFrame* frame = GetMainFrame();
    CKivDoc* doc = frame ? frame->GetActiveKivDocument() : nullptr;
    if (!plainKey)
        return CWinApp::PreTranslateMessage(msg);
    CWnd* focus = CWnd::GetFocus();
    const bool inEdit = focus && focus->GetClassName().CompareNoCase("Edit") == 0;
    switch (msg->wParam) {
    case VK_ESCAPE:
        if (doc)
            doc->StopAndReturn();
        return CWinApp::PreTranslateMessage(msg);
    case VK_SPACE:
        if (inEdit || !doc)
            break;
        doc->TogglePlay();
        return TRUE;
    case 'S':
        if (inEdit)
            break;
        if (frame && frame->IsKeyboardToolActive())
            break;  // the keyboard tool plays its own keys
        if (doc)
            doc->PlaySoloTrack();
        return TRUE;
    default:
        break;
    }
    return CWinApp::PreTranslateMessage(msg);
}
