#pragma once
// The application: one copy per user (a second start hands its file to the first, InstanceChannel),
// the three editors' document templates, the main window with its splash window, the process-wide
// MIDI ports, tone definitions and notation font loaded behind the splash, and the command line,
// which normally opens one new song in the editor used last. It owns File New and Open, the recent
// files, About and Help, and turns Space, Esc and S into the active document's transport.
// User-interface thread.
#include "CFileDialog.h"
#include "CModalRunner.h"
#include "CWinApp.h"
#include "InstanceChannel.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CKivDoc;
class CKivDocTemplate;
class CMainFrame;
class CView;

class CKivApp : public CWinApp {
public:
    CKivApp();
    ~CKivApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Command line, recent files, a second start, dropped files: opens in the editor used last.
    CDocument* OpenDocumentFile(const char* path) override;
    void OnFileNew() override;
    void OnFileOpen();

    // Opens the file, or a new song without one, in the template of the editor kind used last.
    // A song already open takes the file itself (after its save offer, unless saveOffered), so
    // that a file that is not a song leaves it as it was. Null when nothing opened.
    CKivDoc* OpenInLastEditor(const char* path, bool saveOffered = false);
    // The program's file dialog (open: one filter for .kiv and .mid; save: one each); the
    // chosen path replaces name. FALSE when cancelled.
    BOOL DoPromptFileName(CString& name, UINT titleId, DWORD flags, BOOL open, CDocTemplate* docTemplate);
    // The clipboard format of the editor kind (EEditorKind) and the edit tool (EEditTool).
    UINT GetClipboardFormat(int editorKind, int editTool) const;
    // The text of the start-up warning (410, 413 or 446) still to be shown once, the tracks
    // without an output named in it; empty when there is none (or nothing is left to warn of).
    // Reading it clears it.
    CString TakePendingWarning();
    UINT GetPendingWarning() const { return m_nPendingWarning; }
    CMainFrame* GetMainFrame() const;
    // The template of the editor kind (1 score, 2 piano roll, 3 event list).
    CKivDocTemplate* GetTemplate(int editorKind) const;
    // The help page (string 200 with the data directory).
    const CString& GetHelpFile() const { return m_strHelpFile; }

    // How each editor's frame is filled: the view its template makes (a stand-in until the
    // editor's own view exists). Set before InitInstance.
    static void SetEditorViewFactory(int editorKind, std::function<CView*()> factory);
    // Answers --help and --version before any window or display is needed: true (with the exit
    // code) when the program has nothing more to do. The window system's own options are not
    // known here: a command line with them is answered once the windows are up.
    static bool AnswerWithoutWindows(const std::vector<CString>& arguments, int& exitCode);

    CString m_strModulePath;
    CString m_strModuleDir;

protected:
    void OnUpdateRecentFileMenu(CCmdUI* ui) override;
    void OnOpenRecentFile(UINT id) override;

private:
    struct CommandLine;
    static bool ParseCommandLine(const std::vector<CString>& args, CommandLine& line);
    void RegisterTemplates();
    void RegisterShellFileTypes();
    // Without openPorts no MIDI port is looked for or opened, and the engine's warnings go to the
    // standard error rather than to boxes over the main window (a start that only prints).
    BOOL LoadDefinitions(bool openPorts);
    // A status line in the splash window (and in the test log).
    void SetStatus(const char* text);
    void ShowPendingWarning();
    // A second start's command line, as the channel hands it over; opened once no modal state
    // is open (TakeNextHandOff), its start told then that it was taken.
    void OnHandOff(std::vector<std::string> arguments, kiv::HandOffTicket ticket);
    void QueueTakingHandOffs();
    // The first hand-off that waits; the files refused among those that waited together (while a
    // dialog was open) are named in one box.
    void TakeNextHandOff();
    void TakeHandOff(const std::vector<std::string>& arguments);
    void OnAppAbout();
    void OnHelpIndex();
    void OnContextHelp() {}
    // Where the file dialogs start.
    CString StartingFolder() const;

    std::unique_ptr<kiv::InstanceChannel> m_pChannel;
    // The hand-offs not taken yet, in the order they came; a call to take them is queued.
    std::vector<std::pair<std::vector<std::string>, kiv::HandOffTicket>> m_handOffs;
    bool m_bHandOffsQueued = false;
    std::unique_ptr<CModalRunner::Batch> m_pHandOffRefusals;
    // Writes the desktop's song file type and refreshes its caches, which starts other programs
    // that the main window need not wait for; joined at the end.
    std::thread m_desktopRegistration;
    CKivDocTemplate* m_pTemplates[3] = {};
    UINT m_nPendingWarning = 0;
    CString m_strHelpFile;
    // Set while a recent file opens after its save offer was answered.
    bool m_bSaveOffered = false;
};
