/*
 * Runs the application on Qt's event loop: start, idle work, quitting, the profile kept in
 * QSettings, and the calls passed on to the document templates. AfxWinMain makes the QApplication,
 * then the application object, whose constructor registers itself as the global one and hooks an
 * IdleGate to the event dispatcher. RunInstance calls InitInstance and, if that succeeds, Run;
 * either way the main window is ended before ExitInstance. Input marks idle work as due, and the
 * gate runs OnIdle once when the loop is next about to wait.
 */
#include "CWinApp.h"

#include "CDocTemplate.h"
#include "CDocument.h"
#include "CFrameWnd.h"
#include "CRecentFileList.h"
#include "CWnd.h"
#include "WndBridge.h"

#include "CCmdUI.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QThread>
#include <QTimer>

namespace {

CWinApp* g_app = nullptr;
// The code of an AfxPostQuitMessage made while no loop ran (a start that gives up); -1: none.
int g_quitBeforeRun = -1;

// The slash is QSettings' group separator, so a section is a group: removing the section's name
// removes its entries, and childGroups lists the sections.
QString Key(const char* section, const char* entry)
{
    return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(entry);
}

// Idle work runs once after something happened that can change what the bars show: input, a window
// timer, a posted message. Painting, layout and Qt's own timers do not count: an update handler
// that repaints a control would otherwise wake the loop, go idle again and spin for ever.
class IdleGate : public QObject {
public:
    explicit IdleGate(CWinApp* app) : m_app(app) {}
    // True from the start, so the bars get their first update without waiting for input.
    bool m_bDue = true;
    bool m_bInIdle = false;

    // Runs each time the loop is about to wait. The due flag is cleared before OnIdle, and
    // m_bInIdle keeps events caused by the idle work itself from setting it again.
    void AboutToBlock()
    {
        if (!m_bDue || m_bInIdle)
            return;
        m_bDue = false;
        m_bInIdle = true;
        m_app->OnIdle(0);
        m_bInIdle = false;
    }

protected:
    // Watches the events of the whole application and answers false, so every event still reaches
    // its receiver.
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (!m_bDue && !m_bInIdle && Rearms(receiver, e))
            m_bDue = true;
        return false;
    }

private:
    bool Rearms(QObject* receiver, QEvent* e)
    {
        switch (e->type()) {
        case QEvent::MouseMove: {
            // Qt repeats a move when a window moves under a still cursor.
            const QPointF pos = static_cast<QMouseEvent*>(e)->globalPosition();
            if (pos == m_lastMouse)
                return false;
            m_lastMouse = pos;
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::Close:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            return true;
        case QEvent::Timer:
            return qobject_cast<QTimer*>(receiver) != nullptr;  // a window's timer, not Qt's own
        default:
            return e->type() == QEvent::Type(WndBridge::kPostedMessageEvent);
        }
    }

    CWinApp* m_app;
    QPointF m_lastMouse;
};

}  // namespace

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

// A QCoreApplication must exist already, since its thread's dispatcher and its event filter are
// used here. The gate is the context object of the connection, so deleting it also ends the calls
// to AboutToBlock.
CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "")
{
    g_app = this;
    m_pszProfileName = m_pszAppName;
    HandleCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, &CWinApp::OnOpenRecentFile);
    HandleUpdateUI(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu);
    HandleCommand(ID_APP_EXIT, &CWinApp::OnAppExit);
    WndBridge::Ensure();
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) {
        auto* gate = new IdleGate(this);
        m_pIdleHook = gate;
        QCoreApplication::instance()->installEventFilter(gate);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, gate, [gate] { gate->AboutToBlock(); });
    }
}

CWinApp::~CWinApp()
{
    // The gate goes first because it holds a pointer to this object and would call OnIdle on it.
    // g_app is cleared last, so documents being closed can still reach the application through
    // AfxGetApp.
    delete m_pIdleHook;
    CloseAllDocuments(TRUE);  // documents that outlive their windows end with the application
    m_templates.clear();
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::Run()
{
    // The main window decides when the program ends, not the last window Qt sees close.
    QApplication::setQuitOnLastWindowClosed(false);
    // AfxPostQuitMessage reads this flag to choose between ending the loop and only noting the
    // code.
    m_bRunning = true;
    m_nExitCode = QApplication::exec();
    m_bRunning = false;
    EndMainWindow();
    return ExitInstance();
}

// When InitInstance fails, the exit code is the one it posted, or 1 if it posted none:
// AfxPostQuitMessage(3) before the failure gives 3.
int CWinApp::RunInstance()
{
    g_quitBeforeRun = -1;
    if (InitInstance())
        return Run();
    // Read before the main window goes: its destruction posts a quit of its own.
    m_nExitCode = g_quitBeforeRun >= 0 ? g_quitBeforeRun : 1;
    EndMainWindow();
    return ExitInstance();
}

// Ends whatever main window is left after the loop or a failed start. With no main window it does
// nothing, so a second call is harmless.
void CWinApp::EndMainWindow()
{
    if (!m_pMainWnd)
        return;
    if (m_pMainWnd->m_hWnd) {
        CloseAllDocuments(FALSE);
        // Closing the documents can take the main window with it, so the pointer is tested again.
        if (m_pMainWnd)
            m_pMainWnd->DestroyWindow();
    }
    m_pMainWnd = nullptr;
}

void AfxPostQuitMessage(int exitCode)
{
    if (!g_app)
        return;
    if (!g_app->m_bRunning) {
        g_quitBeforeRun = exitCode;
        return;
    }
    // The exit is queued, not immediate: the caller returns first, and events already waiting
    // ahead of it are handled before the loop ends.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); },
                              Qt::QueuedConnection);
}

BOOL CWinApp::OnIdle(LONG)
{
    // Stops a nested call, for example when an update handler runs code that leads back here. The
    // answer is always FALSE: no further idle round is asked for.
    if (m_bInIdle)
        return FALSE;
    m_bInIdle = true;
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd); frame && frame->m_hWnd)
        frame->OnIdleUpdateCmdUI();
    m_bInIdle = false;
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return CWnd::WalkPreTranslateTree(msg); }

// The list is capped at 16 because the constructor registers 16 menu commands for it; asking for
// 20 gives 16. With 0 no list is made, and the other methods here test for that.
void CWinApp::LoadStdProfileSettings(UINT maxFiles)
{
    if (maxFiles == 0)
        return;
    m_pRecentFileList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File%d",
                                                          int(std::min<UINT>(maxFiles, 16)));
    m_pRecentFileList->ReadList();
}

void CWinApp::AddToRecentFileList(const char* path)
{
    if (!m_pRecentFileList)
        return;
    m_pRecentFileList->Add(path);
    m_pRecentFileList->WriteList();  // at once: a crash later keeps the list
}

void CWinApp::OnOpenRecentFile(UINT id)
{
    if (!m_pRecentFileList)
        return;
    // The command ids run in list order, so ID_FILE_MRU_FILE1 + 2 opens index 2, the third entry.
    const int index = int(id - ID_FILE_MRU_FILE1);
    const CString path = (*m_pRecentFileList)[index];
    if (path.IsEmpty())
        return;
    // A file that does not open leaves the list, and the shorter list is saved at once.
    if (!OpenDocumentFile(path)) {
        m_pRecentFileList->Remove(index);
        m_pRecentFileList->WriteList();
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui)
{
    if (m_pRecentFileList)
        m_pRecentFileList->UpdateMenu(ui);
    else
        ui->Enable(FALSE);
}

// Only sends the main window WM_CLOSE; the loop goes on until something posts a quit.
void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

int AfxWinMain(int argc, char** argv, const std::function<std::unique_ptr<CWinApp>()>& makeApp)
{
    // The QApplication is declared before the application object, so it exists when that is
    // constructed and is destroyed after it, while documents may still be closing.
    QApplication qapp(argc, argv);
    std::unique_ptr<CWinApp> app = makeApp();
    // The arguments as their bytes, once Qt has taken its own out: a file name that is not
    // UTF-8 (one in CP936) must still name its file, which a text reading of it would not.
    std::vector<CString> arguments(argv, argv + argc);
    app->SetArguments(std::move(arguments));
    return app->RunInstance();
}

void CWinApp::SetRegistryKey(const char* maker) { m_pszRegistryKey = maker ? maker : ""; }

// Makes a new QSettings for each call, with the registry key as organization and the profile name
// as application. SetRegistryKey therefore has to come before the first read or write, or entries
// land under another name.
static QSettings Profile(const CWinApp& app)
{
    return QSettings(QString::fromUtf8(app.m_pszRegistryKey.c_str()), QString::fromUtf8(app.m_pszProfileName.c_str()));
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    QVariant v = Profile(*this).value(Key(section, entry));
    bool ok = false;
    int n = v.toInt(&ok);
    // A missing entry and one that is not a number both give the default. The result is unsigned,
    // so a default of -1 comes back as 4294967295.
    return UINT(ok ? n : defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    QSettings s = Profile(*this);
    s.setValue(Key(section, entry), value);
    // The sync writes the change out now, so the status tested next covers the writing too; the
    // other profile writers do the same.
    s.sync();
    return s.status() == QSettings::NoError;
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    QVariant v = Profile(*this).value(Key(section, entry));
    // Only a missing entry gives the default; an entry that exists is returned even if its text is
    // empty.
    if (!v.isValid())
        return CString(defaultValue);
    return CString(v.toString().toStdString());
}

// A null entry removes the whole section, and a null value removes just that entry.
BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    QSettings s = Profile(*this);
    if (!entry)
        s.remove(QString::fromUtf8(section));
    else if (!value)
        s.remove(Key(section, entry));
    else
        s.setValue(Key(section, entry), QString::fromUtf8(value));
    s.sync();
    return s.status() == QSettings::NoError;
}

BOOL CWinApp::GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>& data)
{
    QVariant v = Profile(*this).value(Key(section, entry));
    // Cleared before the type test, so on FALSE the caller gets an empty vector, not its old
    // contents. An entry stored as another type counts as absent.
    data.clear();
    if (v.typeId() != QMetaType::QByteArray)
        return FALSE;
    QByteArray bytes = v.toByteArray();
    data.assign(bytes.begin(), bytes.end());
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(const char* section, const char* entry, const void* data, UINT bytes)
{
    QSettings s = Profile(*this);
    s.setValue(Key(section, entry), QByteArray(static_cast<const char*>(data), qsizetype(bytes)));
    s.sync();
    return s.status() == QSettings::NoError;
}

BOOL CWinApp::DeleteProfileSection(const char* section)
{
    return DeleteProfileSections({CString(section)});
}

// Removes all the sections with one QSettings and one sync. No name may be empty, because
// QSettings takes an empty name to mean every key.
BOOL CWinApp::DeleteProfileSections(const std::vector<CString>& sections)
{
    QSettings s = Profile(*this);
    for (const CString& section : sections)
        s.remove(QString::fromUtf8(section.c_str()));
    s.sync();
    return s.status() == QSettings::NoError;
}

std::vector<CString> CWinApp::GetProfileSectionNames()
{
    std::vector<CString> names;
    // Gives top-level groups only; entries stored outside a section are not listed.
    for (const QString& group : Profile(*this).childGroups())
        names.emplace_back(group.toStdString());
    return names;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) { m_templates.emplace_back(docTemplate); }

// The first template added serves every open and every new document, so the order of
// AddDocTemplate calls matters. Without a template the answer is null.
CDocument* CWinApp::OpenDocumentFile(const char* path)
{
    return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

// Stops at the first template that answers FALSE; the ones after it are not asked.
BOOL CWinApp::SaveAllModified()
{
    for (auto& t : m_templates)
        if (!t->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL)
{
    for (auto& t : m_templates)
        t->CloseAllDocuments();
}

BOOL CWinApp::PumpMessage()
{
    // Handles what is pending and returns without waiting for more.
    QCoreApplication::processEvents();
    return TRUE;
}

// Qt keeps override cursors on a stack, so calls may nest, but each begin needs its own end or the
// wait cursor stays.
void CWinApp::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void CWinApp::EndWaitCursor() { QApplication::restoreOverrideCursor(); }
