#pragma once
// The application object: the main window, the document templates, idle-time command updates
// and the per-user profile. The profile lives in Qt's settings under the maker "Vantomar" and
// the product title (SetRegistryKey, m_pszProfileName); values are grouped by section.
// A QApplication must exist before the CWinApp is made. User-interface thread only.
#include "CCmdTarget.h"
#include "CString.h"
#include "WinUi.h"

#include <functional>
#include <memory>
#include <vector>

class CWnd;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class QObject;
struct MSG;

class CCmdUI;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    // Answers the exit code: the code the loop ended with (AfxPostQuitMessage), 0 by default.
    virtual int ExitInstance() { return m_nExitCode; }
    // Runs the event loop until the main window is destroyed (or AfxPostQuitMessage); answers
    // ExitInstance's code.
    virtual int Run();
    // InitInstance, then Run when it succeeds; when it fails, ExitInstance with the code given to
    // AfxPostQuitMessage (1 when none was). Either way a main window still standing is destroyed,
    // its documents closed, before ExitInstance.
    int RunInstance();
    // Called when the event loop goes idle: toolbars and other visible command items update.
    virtual BOOL OnIdle(LONG count);
    // Every input message (keys, mouse buttons) is offered here first; the default offers it to
    // the target window and its parents (CWnd::PreTranslateMessage). TRUE: the message is done.
    virtual BOOL PreTranslateMessage(MSG* msg);

    void SetRegistryKey(const char* maker);
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    CString GetProfileString(const char* section, const char* entry, const char* defaultValue = "");
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    // FALSE (and an empty block) when the entry holds no byte block.
    BOOL GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>& data);
    BOOL WriteProfileBinary(const char* section, const char* entry, const void* data, UINT bytes);
    // Removes the whole section with its entries.
    BOOL DeleteProfileSection(const char* section);
    // Removes the sections with one write of the profile.
    BOOL DeleteProfileSections(const std::vector<CString>& sections);
    // The sections the profile holds.
    std::vector<CString> GetProfileSectionNames();

    // The recent-file list of maxFiles entries, read from the profile ("Recent File List",
    // "File1" ...); the File menu's entries ID_FILE_MRU_FILE1 ... open them.
    void LoadStdProfileSettings(UINT maxFiles = 4);
    // Puts the path first in the recent-file list (when there is one) and stores the list.
    virtual void AddToRecentFileList(const char* path);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

    void AddDocTemplate(CDocTemplate* docTemplate);  // takes ownership
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return m_templates; }
    virtual CDocument* OpenDocumentFile(const char* path);
    virtual void OnFileNew();
    // Offers every document its save (SaveModified); FALSE as soon as one refuses.
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);

    // The program's command line, the program's name first.
    const std::vector<CString>& GetArguments() const { return m_arguments; }
    void SetArguments(std::vector<CString> arguments) { m_arguments = std::move(arguments); }

    // Handles the window system's events waiting now (so that a window just shown appears before
    // a long step of the start-up); answers whether the loop may go on.
    BOOL PumpMessage();

    void BeginWaitCursor();
    void EndWaitCursor();

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName;
    CString m_pszProfileName;
    CString m_pszRegistryKey;

protected:
    // ID_FILE_MRU_FILE1 + n: opens entry n; an entry that does not open leaves the list.
    virtual void OnOpenRecentFile(UINT id);
    // The File menu's entries show the list (greyed where the file is gone).
    virtual void OnUpdateRecentFileMenu(CCmdUI* ui);
    // ID_APP_EXIT: closes the main window as its close button does (each document offered its
    // save first; a refusal keeps the program running).
    virtual void OnAppExit();

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    std::vector<CString> m_arguments;
    int m_nExitCode = 0;
    QObject* m_pIdleHook = nullptr;
    bool m_bInIdle = false;
    bool m_bRunning = false;
    // ExitInstance frees what windows and documents use (fonts, ports, tables): they end first.
    void EndMainWindow();
    friend void AfxPostQuitMessage(int exitCode);
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Ends Run's loop once the messages already queued are handled; nothing while no Run runs.
void AfxPostQuitMessage(int exitCode);
// The program's main: makes the Qt application (the window system's connection), then the
// application object, passes it the command line and runs InitInstance; when that succeeds, Run.
// Answers the process's exit code: Run's, or the code given to AfxPostQuitMessage before a
// failed InitInstance (1 when none was).
int AfxWinMain(int argc, char** argv, const std::function<std::unique_ptr<CWinApp>()>& makeApp);
