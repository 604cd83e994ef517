#pragma once
// The application object: the main window, the document templates, idle-time command updates
// and the per-user profile. The profile lives in Qt's settings under the maker "Vantomar" and
// the product title (SetRegistryKey, m_pszProfileName); values are grouped by section.
// A QApplication must exist before the CWinApp is made. User-interface thread only.
#include "CCmdTarget.h"
#include "CString.h"
#include "WinUi.h"

#include <memory>
#include <vector>

class CWnd;
class CDocTemplate;
class CDocument;
class QObject;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Runs the event loop until the main window is destroyed (or AfxPostQuitMessage); answers
    // ExitInstance's code.
    virtual int Run();
    // Called when the event loop goes idle: toolbars and other visible command items update.
    virtual BOOL OnIdle(LONG count);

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

    void AddDocTemplate(CDocTemplate* docTemplate);  // takes ownership
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return m_templates; }
    virtual CDocument* OpenDocumentFile(const char* path);
    virtual void OnFileNew();
    // Offers every document its save (SaveModified); FALSE as soon as one refuses.
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);

    void BeginWaitCursor();
    void EndWaitCursor();

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName;
    CString m_pszProfileName;
    CString m_pszRegistryKey;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    QObject* m_pIdleHook = nullptr;
    bool m_bInIdle = false;
    bool m_bRunning = false;
    friend void AfxPostQuitMessage(int exitCode);
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Ends Run's loop once the messages already queued are handled; nothing while no Run runs.
void AfxPostQuitMessage(int exitCode);
