// The program as it starts, opens songs in its editors and closes them.
#include "ProgramFixture.h"

#include "CDialog.h"
#include "CDirectMusic.h"
#include "CDocTemplate.h"
#include "CEventListView.h"
#include "CFileDialog.h"
#include "CKivCmdStack.h"
#include "CKivSong.h"
#include "CStringTable.h"
#include "CKivDocTemplate.h"
#include "CLocatorCtrl.h"
#include "CMenu.h"
#include "CMidiDeviceDX.h"
#include "CMidiDeviceList.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotifyTarget.h"
#include "CPortEntry.h"
#include "CRecentFileList.h"
#include "CRecordablePlayer.h"
#include "CView.h"
#include "Desktop.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EPlayerNotify.h"
#include "FakeOpener.h"
#include "KivResourceIds.h"
#include "MemoryMidiPorts.h"
#include "MidiAlert.h"
#include "CMidiGridCtrl.h"
#include "ShellUtils.h"
#include "TestPaths.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMainWindow>
#include <QToolBar>
#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace kiv::test {
namespace {

const char* KindName(int kind)
{
    switch (kind) {
    case EDITOR_SCORE: return "score";
    case EDITOR_PIANO_ROLL: return "piano roll";
    case EDITOR_EVENT_LIST: return "event list";
    default: return "none";
    }
}

int KindOfFrame(CFrameWnd* frame)
{
    auto* child = dynamic_cast<CChildFrame*>(frame);
    return child ? child->GetEditorKind() : EDITOR_NONE;
}

// ---- Which editor a new song opens in ----

struct LastEditorCase {
    const char* name;
    int recordBytes;  // 0: no record
    int recordedKind;
    int expectedKind;
};

class NewSongEditor : public ProgramFixture, public ::testing::WithParamInterface<LastEditorCase> {
protected:
    void PrepareProfile() override
    {
        const LastEditorCase& c = GetParam();
        if (c.recordBytes == 0)
            return;
        CKivDocSettings record;
        record.activeEditorKind = c.recordedKind;
        std::vector<BYTE> bytes = record.ToBytes();
        bytes.resize(std::size_t(c.recordBytes), 0);
        m_app->WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes.data(), UINT(bytes.size()));
    }
};

TEST_P(NewSongEditor, OpensInTheEditorKindUsedLast)
{
    const LastEditorCase& c = GetParam();
    const std::vector<CChildFrame*> frames = EditorFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->GetEditorKind(), c.expectedKind) << KindName(frames[0]->GetEditorKind());
    EXPECT_EQ(Frame()->GetEditorKind(), c.expectedKind);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetTitle(), CString("未命名1"));
    // (A maximised editor adds its own caption after it.)
    CString title;
    Frame()->GetWindowText(title);
    EXPECT_EQ(title.Left(22), CString("KivStudio - 未命名1"));
}

INSTANTIATE_TEST_SUITE_P(Program, NewSongEditor,
                         ::testing::Values(LastEditorCase{"no record", 0, 0, EDITOR_SCORE},
                                           LastEditorCase{"piano roll", 40, EDITOR_PIANO_ROLL, EDITOR_PIANO_ROLL},
                                           LastEditorCase{"event list", 40, EDITOR_EVENT_LIST, EDITOR_EVENT_LIST},
                                           LastEditorCase{"score", 40, EDITOR_SCORE, EDITOR_SCORE},
                                           LastEditorCase{"no kind", 40, EDITOR_NONE, EDITOR_SCORE},
                                           LastEditorCase{"a record of another size", 39, EDITOR_EVENT_LIST, EDITOR_SCORE}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

class Program : public ProgramFixture {
protected:
    // The one message box shown says why the help page did not show, and which page.
    static void ExpectHelpNotShown()
    {
        ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
        const CModalRunner::ShownBox& box = CModalRunner::Get().MessageBoxesShown()[0];
        EXPECT_EQ(box.text.Find("无法显示帮助："), 0);
        EXPECT_NE(box.text.Find("help/index.html"), -1);
        EXPECT_EQ(box.type & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
    }
    CFrameWnd* FrameOfKind(int kind) const
    {
        CView* view = Doc() ? Doc()->FindEditorView(kind) : nullptr;
        return view ? view->GetParentFrame() : nullptr;
    }
    void Activate(int kind)
    {
        auto* child = dynamic_cast<CMDIChildWnd*>(FrameOfKind(kind));
        ASSERT_NE(child, nullptr) << KindName(kind);
        child->MDIActivate();
        QCoreApplication::processEvents();
    }
    int OpenEditorCount() const
    {
        int count = 0;
        for (int kind = EDITOR_SCORE; kind <= EDITOR_EVENT_LIST; ++kind)
            count += FrameOfKind(kind) != nullptr;
        return count;
    }
    // A song file of the test's own, made from the open document.
    std::string SaveSong(const char* name)
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(Doc()->OnSaveDocument(path.c_str()));
        return path;
    }
};

TEST_F(Program, TheWindowAndItsBarsComeBackAfterARestartWithinTheScreen)
{
    QMainWindow* window = Frame()->GetMainWindow();
    window->addToolBar(Qt::BottomToolBarArea, Frame()->m_wndPlayerBar.GetToolBarWidget());
    Frame()->ShowControlBar(&Frame()->m_wndGridBar, FALSE, FALSE);
    // Left on a second screen that is gone by the next start.
    Frame()->MoveWindow(3000, 2000, 700, 500);
    Frame()->SendMessage(WM_CLOSE);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_app->m_pMainWnd, nullptr);
    m_app->ExitInstance();
    m_app.reset();

    kiv::SetWorkAreaHook([] { return CRect(0, 0, 1280, 800); });
    m_app = std::make_unique<CKivApp>();
    m_app->SetArguments(m_arguments);
    ASSERT_TRUE(m_app->InitInstance());
    QCoreApplication::processEvents();
    window = Frame()->GetMainWindow();
    EXPECT_EQ(window->toolBarArea(Frame()->m_wndPlayerBar.GetToolBarWidget()), Qt::BottomToolBarArea);
    EXPECT_FALSE(Frame()->m_wndGridBar.IsWindowVisible());
    EXPECT_TRUE(Frame()->m_wndFileBar.IsWindowVisible());
    CRect placed;
    Frame()->GetWindowRect(&placed);
    EXPECT_EQ(placed.Width(), 700);
    EXPECT_LE(placed.right, 1280);
    EXPECT_LE(placed.bottom, 800);
    kiv::SetWorkAreaHook(nullptr);
}

// A MIDI thread held inside a device's send (a synthesizer still loading its sound bank, a
// device that does not answer) until the test lets it go.
class HeldSend {
public:
    explicit HeldSend(std::vector<BYTE> message) : m_message(std::move(message)) {}
    // The capture port's hook: holds the sender of the message, once.
    void operator()(const std::vector<BYTE>& bytes)
    {
        std::unique_lock lock(m_mutex);
        if (bytes != m_message || m_bEntered)
            return;
        m_bEntered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bReleased; });
        // What the sender goes back to must still be there.
        m_bTableAfterRelease = GetPortEntry(0) != nullptr;
    }
    bool WaitEntered()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_bEntered; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_bReleased = true;
        m_changed.notify_all();
    }
    bool TableAfterRelease()
    {
        std::lock_guard lock(m_mutex);
        return m_bTableAfterRelease;
    }

private:
    const std::vector<BYTE> m_message;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bEntered = false;
    bool m_bReleased = false;
    bool m_bTableAfterRelease = false;
};

TEST_F(Program, TheEndWaitsForAMidiThreadHeldInADeviceResetBeforeFreeingThePorts)
{
    CDirectMusicPort* port = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId);
    ASSERT_NE(port, nullptr);
    CMidiDevice* device = GetMidiDeviceList()->AddUnique(std::make_unique<CMidiDeviceDX>("capture", port));
    GetPortEntry(0)->SetDevice(device);
    GetPortEntry(0)->SetResetKind(RESET_GM);
    auto held = std::make_shared<HeldSend>(std::vector<BYTE>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    kiv::MemoryMidiPorts::SetSendHook([held](const std::vector<BYTE>& bytes) { (*held)(bytes); });
    const DWORD timeout = CSimplePlayer::GetQuitTimeout();
    CSimplePlayer::SetQuitTimeout(100);

    Doc()->GetPlayer()->ResetDevices(false);
    ASSERT_TRUE(held->WaitEntered());
    // The song closes and the thread is given up on; the program then ends while the reset is
    // still under way, and the reset goes on some time later.
    std::thread releaser([held] {
        const auto start = std::chrono::steady_clock::now();
        while (CSimplePlayer::CountAbandonedThreads() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held->Release();
    });
    Frame()->SendMessage(WM_CLOSE);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_app->m_pMainWnd, nullptr);
    m_app->ExitInstance();
    releaser.join();
    EXPECT_TRUE(held->TableAfterRelease());
    EXPECT_EQ(CSimplePlayer::CountAbandonedThreads(), 0);

    kiv::MemoryMidiPorts::SetSendHook(nullptr);
    CSimplePlayer::SetQuitTimeout(timeout);
    m_app.reset();
    m_app = std::make_unique<CKivApp>();
    m_app->SetArguments(m_arguments);
    ASSERT_TRUE(m_app->InitInstance());
    QCoreApplication::processEvents();
    // The alert of the thread given up on was for the window that went; the next window shows
    // only its own.
    const std::size_t shown = CModalRunner::Get().MessageBoxesShown().size();
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    std::thread([] { ShowMidiAlert("端口没有回答", EMidiAlert::Warning); }).join();
    QCoreApplication::processEvents();
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), shown + 1);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().back().text, "端口没有回答");
}

TEST_F(Program, UntitledNumbersRunOnAcrossTheEditors)
{
    // The event list active when the song closes: the next new song opens there.
    Doc()->OnViewEditor(ID_VIEW_EVENT_LIST);
    Activate(EDITOR_EVENT_LIST);
    m_app->OnFileNew();
    EXPECT_EQ(Doc()->GetTitle(), CString("未命名2"));
    m_app->OnFileNew();
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetTitle(), CString("未命名3"));
    EXPECT_EQ(Doc()->GetDocTemplate(), m_app->GetTemplate(EDITOR_EVENT_LIST));
    // Only ever one song.
    int documents = 0;
    for (const auto& t : m_app->GetDocTemplates())
        documents += int(t->GetDocuments().size());
    EXPECT_EQ(documents, 1);
}

TEST_F(Program, ClosingOneOfTwoEditorsKeepsTheSongAndClosingTheLastOffersToSave)
{
    Doc()->OnViewEditor(ID_VIEW_PIANO);
    ASSERT_EQ(OpenEditorCount(), 2);
    Doc()->SetModifiedFlag(TRUE);
    FrameOfKind(EDITOR_PIANO_ROLL)->SendMessage(WM_CLOSE);
    QCoreApplication::processEvents();
    EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());
    EXPECT_EQ(OpenEditorCount(), 1);
    ASSERT_NE(Doc(), nullptr);

    CModalRunner::Get().QueueMessageBoxAnswer(IDCANCEL);
    FrameOfKind(EDITOR_SCORE)->SendMessage(WM_CLOSE);
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, kiv::LoadResString(IDS_ASK_TO_SAVE));
    EXPECT_EQ(OpenEditorCount(), 1);
    ASSERT_NE(Doc(), nullptr);

    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    FrameOfKind(EDITOR_SCORE)->SendMessage(WM_CLOSE);
    QCoreApplication::processEvents();
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_TRUE(EditorFrames().empty());
    EXPECT_EQ(Frame()->GetEditorKind(), EDITOR_NONE);
    CString title;
    Frame()->GetWindowText(title);
    EXPECT_EQ(title, CString("KivStudio"));
}

TEST_F(Program, TheActiveEditorFrameGivesTheEditorKind)
{
    Doc()->OnViewEditor(ID_VIEW_PIANO);
    Doc()->OnViewEditor(ID_VIEW_EVENT_LIST);
    for (int kind : {EDITOR_SCORE, EDITOR_EVENT_LIST, EDITOR_PIANO_ROLL, EDITOR_SCORE}) {
        Activate(kind);
        EXPECT_EQ(Frame()->GetEditorKind(), kind) << KindName(kind);
    }
}

TEST_F(Program, TheViewCommandsOpenActivateAndCloseEditors)
{
    struct Step {
        UINT command;
        int activeBefore;      // 0: leave the activation as it is
        int expectedOpen;      // editors open afterwards
        int expectedActive;
    };
    const Step steps[] = {
        {ID_VIEW_PIANO, 0, 2, EDITOR_PIANO_ROLL},               // opens the missing editor
        {ID_VIEW_SCORE, 0, 2, EDITOR_SCORE},                    // activates the inactive one
        {ID_VIEW_SCORE, 0, 1, EDITOR_PIANO_ROLL},               // closes the active one, another being open
        {ID_VIEW_PIANO, 0, 1, EDITOR_PIANO_ROLL},               // the only one stays
        {ID_EVENT_LIST_BUTTON, 0, 2, EDITOR_EVENT_LIST},        // the toolbar's event-list button
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        Doc()->OnViewEditor(s.command);
        QCoreApplication::processEvents();
        EXPECT_EQ(OpenEditorCount(), s.expectedOpen);
        EXPECT_EQ(KindOfFrame(Frame()->MDIGetActive()), s.expectedActive);
    }
}

TEST_F(Program, TheEventListTakesTheArrowToolFromTheBarAndTrackUnitTools)
{
    for (UINT tool : {ID_EDIT_BAR_UNIT, ID_EDIT_TRACK_UNIT}) {
        Doc()->SetEditTool(tool);
        Doc()->OnViewEditor(ID_VIEW_EVENT_LIST);
        QCoreApplication::processEvents();  // the posted arrow command
        EXPECT_EQ(Doc()->GetEditTool(), EDIT_TOOL_ARROW);
        FrameOfKind(EDITOR_EVENT_LIST)->SendMessage(WM_CLOSE);
        QCoreApplication::processEvents();
    }
}

TEST_F(Program, AFileThatIsNotASongLeavesTheOpenSongAsItWas)
{
    CKivDoc* before = Doc();
    const std::string path = PathOf("notes.txt");
    std::ofstream(path) << "not a song";
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(m_app->OpenDocumentFile(path.c_str()), nullptr);
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, CString("notes.txt 不是有效的文件。"));
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(Doc()->GetTitle(), CString("未命名1"));
    EXPECT_EQ(OpenEditorCount(), 1);
}

TEST_F(Program, ADroppedSongOpensAndOnlyTheFirstOfSeveral)
{
    const std::string first = SaveSong("first.kiv");
    const std::string second = SaveSong("second.kiv");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl::fromLocalFile(QString::fromStdString(second))});
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame()->GetWidget(), &enter);
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame()->GetWidget(), &drop);
    QCoreApplication::processEvents();
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetTitle(), CString("first.kiv"));
    EXPECT_EQ(Doc()->GetPathName(), CString(first));
    EXPECT_EQ(OpenEditorCount(), 1);
}

// The document asks for a Save As path through its dialog service, which the program fills
// with its own file dialog.
TEST_F(Program, SaveAsAsksThroughTheProgramsFileDialog)
{
    const std::string path = PathOf("saved-as.kiv");
    CString proposed, title;
    bool open = true;
    CModalRunner::Get().QueueFileDialog([&](CFileDialog& d) {
        proposed = d.GetPathName();
        title = d.m_ofn.title;
        open = d.IsOpenDialog() != FALSE;
        d.SetPathName(path.c_str());
        return INT_PTR(IDOK);
    });
    ASSERT_TRUE(Doc()->DoSave(nullptr));
    EXPECT_EQ(proposed, CString("未命名1"));
    EXPECT_EQ(title, CString("另存为"));
    EXPECT_FALSE(open);
    EXPECT_EQ(Doc()->GetPathName(), CString(path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
}

// Save (Ctrl+S, the menu's 保存) on a Standard MIDI File that the open cut at bar 999 (one of
// 1200 bars) goes to the program's Save As dialog, which proposes the file itself and asks before
// it replaces it: cancelled, the file stays byte for byte; a file of 999 bars saves in place
// without it.
TEST_F(Program, SaveOfASongCutAtOpenGoesToSaveAsAndLeavesTheFile)
{
    auto songOfBars = [](int bars) {
        std::string track;
        for (int bar = 0; bar < bars; ++bar) {
            track += bar == 0 ? std::string(1, '\0') : std::string("\x8B\x20", 2);  // 1440 ticks
            track += std::string("\x90\x3C\x64\x83\x60\x80\x3C\x00", 8);
        }
        track += std::string("\x00\xFF\x2F\x00", 4);
        std::string file("MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk", 18);
        for (int shift : {24, 16, 8, 0})
            file += char(track.size() >> shift);
        return file + track;
    };
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        int bars;
        bool asks;
    };
    for (const Case c : {Case{1200, true}, Case{999, false}}) {
        SCOPED_TRACE(c.bars);
        const std::string path = PathOf("long.mid");
        const std::string bytes = songOfBars(c.bars);
        std::ofstream(path, std::ios::binary) << bytes;
        CModalRunner::Get().Reset();
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
        ASSERT_NE(m_app->OpenDocumentFile(path.c_str()), nullptr);
        // The warning of the cut, once the main window shows it.
        if (c.asks) {
            ASSERT_TRUE(RunEventsUntil([] { return !CModalRunner::Get().MessageBoxesShown().empty(); }));
        }
        QCoreApplication::processEvents();
        CString title = "(no dialog)", proposed;
        DWORD flags = 0;
        CModalRunner::Get().QueueFileDialog([&](CFileDialog& dialog) {
            title = dialog.m_ofn.title;
            proposed = dialog.GetPathName();
            flags = dialog.m_ofn.Flags;
            return INT_PTR(IDCANCEL);
        });
        Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        QCoreApplication::processEvents();
        if (c.asks) {
            EXPECT_EQ(title, CString("另存为"));
            EXPECT_EQ(proposed, CString(PathOf("long").c_str()));
            EXPECT_NE(flags & OFN_OVERWRITEPROMPT, 0u);
            EXPECT_TRUE(read(path) == bytes);
        } else {
            EXPECT_EQ(title, CString("(no dialog)"));
            EXPECT_TRUE(read(path) != bytes);
        }
        EXPECT_EQ(Doc()->GetPathName(), CString(path.c_str()));
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
}

// The open and save dialogs start in the folder of the song open, else in the folder used last
// (the newest recent file's, across a restart too), never in the program's working directory.
TEST_F(Program, TheFileDialogsStartInTheSongsFolderElseInTheFolderUsedLast)
{
    const std::string folder = PathOf("songs");
    std::filesystem::create_directories(folder);
    const auto startOf = [&](UINT command) {
        CString start = "(no dialog)";
        CModalRunner::Get().QueueFileDialog([&](CFileDialog& dialog) {
            start = dialog.m_ofn.initialDir;
            return INT_PTR(IDCANCEL);
        });
        Frame()->SendMessage(WM_COMMAND, command);
        QCoreApplication::processEvents();
        return start;
    };
    ASSERT_TRUE(Doc()->DoSave((folder + "/a.kiv").c_str()));
    EXPECT_EQ(startOf(ID_FILE_OPEN), CString(folder));
    EXPECT_EQ(startOf(ID_FILE_SAVE_AS), CString(folder));
    m_app->OnFileNew();
    EXPECT_EQ(startOf(ID_FILE_OPEN), CString(folder));
    EXPECT_EQ(startOf(ID_FILE_SAVE_AS), CString(folder));
    Restart();
    EXPECT_EQ(Doc()->GetPathName(), CString());
    EXPECT_EQ(startOf(ID_FILE_OPEN), CString(folder));
}

TEST_F(Program, ARecentFileIsGreyedOnceItIsGone)
{
    const std::string path = SaveSong("recent.kiv");
    ASSERT_NE(m_app->OpenDocumentFile(path.c_str()), nullptr);
    CMenu* bar = Frame()->GetMenu();
    ASSERT_NE(bar, nullptr);
    CMenu* file = bar->GetSubMenu(0);
    Frame()->UpdateMenu(*file);
    CString text;
    file->GetMenuString(ID_FILE_MRU_FILE1, text, MF_BYCOMMAND);
    EXPECT_EQ(text.Right(10), CString("recent.kiv"));
    EXPECT_EQ(file->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
    std::filesystem::remove(path);
    Frame()->UpdateMenu(*file);
    EXPECT_EQ(file->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
}

// A cancelled save offer opens nothing and changes nothing, the recent-file list included;
// answered No, the file opens after that one offer.
TEST_F(Program, ARecentFileStaysInTheListWhenItsSaveOfferIsCancelled)
{
    const std::string b = SaveSong("b.kiv");
    const std::string a = SaveSong("a.kiv");
    ASSERT_NE(m_app->OpenDocumentFile(b.c_str()), nullptr);
    ASSERT_NE(m_app->OpenDocumentFile(a.c_str()), nullptr);
    CRecentFileList* list = m_app->GetRecentFileList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetEntries(), (std::vector<CString>{CString(a), CString(b)}));
    Doc()->SetModifiedFlag(TRUE);

    CModalRunner::Get().QueueMessageBoxAnswer(IDCANCEL);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, kiv::LoadResString(IDS_ASK_TO_SAVE));
    EXPECT_EQ(Doc()->GetPathName(), CString(a));
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(list->GetEntries(), (std::vector<CString>{CString(a), CString(b)}));

    CModalRunner::Get().Reset();
    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(Doc()->GetPathName(), CString(b));
    EXPECT_EQ(list->GetEntries(), (std::vector<CString>{CString(b), CString(a)}));
}

// The program started without its splash window, which would take the first key.
class ProgramWithoutSplash : public Program {
protected:
    void PrepareProfile() override { m_arguments.push_back("/nologo"); }
};

// A menu closed with Esc gives the keys back to the editor that had them: Space then plays, and
// no menu opens.
TEST_F(ProgramWithoutSplash, SpaceAfterAMenuClosedWithEscPlays)
{
    CView* view = Doc()->FindEditorView(EDITOR_SCORE);
    ASSERT_NE(view, nullptr);
    Frame()->SetForegroundWindow();
    view->SetFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Frame()->ShowMenuBarPopup(0));
    QCoreApplication::processEvents();
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    SendKey(menu, QEvent::KeyPress, {Qt::Key_Escape});
    SendKey(menu, QEvent::KeyRelease, {Qt::Key_Escape});
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(CWnd::GetFocus(), view);

    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    SendKey(keys, QEvent::KeyPress, {Qt::Key_Space, Qt::NoModifier, " "});
    SendKey(keys, QEvent::KeyRelease, {Qt::Key_Space, Qt::NoModifier, " "});
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_NE(Doc()->GetPlayStartTick(), -1);
    Doc()->StopAndReturn();
}

// Recording asked for with no MIDI input port (and no note tool to play into it) would start and
// record nothing: the user is told why and nothing is armed. With the keyboard tool open, or an
// input, the command arms without a word.
TEST_F(Program, RecordingWithoutAMidiInputSaysWhyAndArmsNothing)
{
    ASSERT_EQ(GetPortEntry(2)->GetDevice(), nullptr);  // the shipped port settings name no input
    CKivSong& song = *Doc()->GetSong();
    Doc()->SetTrackRecordFlag(0, TRUE);
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Frame()->SendMessage(WM_COMMAND, ID_PLAY_RECORD);
    QCoreApplication::processEvents();
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, kiv::LoadResString(IDS_RECORD_NO_INPUT));
    EXPECT_NE(CModalRunner::Get().MessageBoxesShown()[0].text.Find("未设置"), -1);
    EXPECT_FALSE(song.IsRecording());

    Frame()->SendMessage(WM_COMMAND, ID_VIEW_KEYBOARD_TOOL);
    ASSERT_TRUE(Frame()->IsKeyboardToolOpen());
    Frame()->SendMessage(WM_COMMAND, ID_PLAY_RECORD);
    EXPECT_TRUE(RunEventsUntil([&] { return song.IsRecording(); }));
    Frame()->SendMessage(WM_COMMAND, ID_PLAY_RECORD);
    EXPECT_TRUE(RunEventsUntil([&] { return !song.IsRecording(); }));
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_KEYBOARD_TOOL);
    ASSERT_FALSE(Frame()->IsKeyboardToolOpen());
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);

    CDirectMusicPort* port = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId);
    ASSERT_NE(port, nullptr);
    GetPortEntry(2)->SetDevice(GetMidiDeviceList()->AddUnique(std::make_unique<CMidiDeviceDX>("input", port)));
    Frame()->SendMessage(WM_COMMAND, ID_PLAY_RECORD);
    EXPECT_TRUE(RunEventsUntil([&] { return song.IsRecording(); }));
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    GetPortEntry(2)->SetDevice(nullptr);
}

TEST_F(Program, TheHelpCommandOpensOurHelpPage)
{
    CString opened;
    kiv::SetOpenWithDesktopHook([&](const CString& target, const std::function<void(BOOL)>& answered) {
        opened = target;
        answered(TRUE);
    });
    Frame()->SendMessage(WM_COMMAND, ID_HELP_INDEX);
    kiv::SetOpenWithDesktopHook(nullptr);
    EXPECT_EQ(opened.Right(15), CString("help/index.html"));
    EXPECT_TRUE(std::filesystem::exists(std::string(opened)));
}

// Without a browser for the help page the user is told so, not only the terminal.
TEST_F(Program, TheHelpSaysSoWhenNoBrowserOpensIt)
{
    kiv::SetOpenWithDesktopHook([](const CString&, const std::function<void(BOOL)>& answered) { answered(FALSE); });
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Frame()->SendMessage(WM_COMMAND, ID_HELP_INDEX);
    kiv::SetOpenWithDesktopHook(nullptr);
    ExpectHelpNotShown();
}

// The desktop's opener that starts and then finds no program for the page is heard too. It may
// search for seconds: meanwhile the cursor says that the page is on its way, and the message
// then comes with the usual cursor.
TEST_F(Program, TheHelpSaysSoWhenTheDesktopsOpenerFails)
{
    const std::string commands = std::string(FakeOpener::kGateWait) + "; exit 3";
    FakeOpener opener(commands.c_str());
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    const QCursor* cursorAtTheMessage = nullptr;
    CModalRunner::Get().SetMessageBoxObserver([&](const CModalRunner::ShownBox&) { cursorAtTheMessage = QApplication::overrideCursor(); });
    Frame()->SendMessage(WM_COMMAND, ID_HELP_INDEX);
    const QCursor* cursorMeanwhile = nullptr;
    ASSERT_TRUE(RunEventsUntil([&] {
        cursorMeanwhile = QApplication::overrideCursor();
        return opener.OpenGate();
    }));
    ASSERT_NE(cursorMeanwhile, nullptr) << "the cursor showed nothing while the opener searched";
    EXPECT_EQ(cursorMeanwhile->shape(), Qt::BusyCursor);
    ASSERT_TRUE(RunEventsUntil([] { return !CModalRunner::Get().MessageBoxesShown().empty(); }));
    CModalRunner::Get().SetMessageBoxObserver(nullptr);
    ExpectHelpNotShown();
    EXPECT_EQ(cursorAtTheMessage, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(CString(opener.Argument().c_str()).Right(15), CString("help/index.html"));
}

// A Standard MIDI File opens by what it holds, whatever it is called, and so does a song of ours;
// a file that is neither is refused by name and leaves the open song alone.
TEST_F(Program, AFileOpensByWhatItHoldsWhateverItsName)
{
    const std::string midi = kiv::test::TestDataPath("/midi/songs/MIDI_sample-480.mid");
    const std::string song = SaveSong("ours.kiv");
    struct Case {
        const char* name;
        const std::string& source;
        bool opens;
    };
    const Case cases[] = {
        {"a.midi", midi, true}, {"b.kar", midi, true},  {"C.MID", midi, true}, {"d", midi, true},
        {"e.mid", song, true},  {"f", song, true},      {"g.mid", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        if (c.source.empty())
            std::ofstream(path) << "MTh, but not a song of any kind";
        else
            std::filesystem::copy_file(c.source, path, std::filesystem::copy_options::overwrite_existing);
        CModalRunner::Get().Reset();
        if (!c.opens)
            CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
        CKivDoc* before = Doc();
        CDocument* opened = m_app->OpenDocumentFile(path.c_str());
        EXPECT_EQ(opened != nullptr, c.opens);
        if (c.opens) {
            EXPECT_EQ(Doc()->GetPathName(), CString(path));
            EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());
        } else {
            EXPECT_EQ(Doc(), before);
            ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
            EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, CString(c.name) + " 不是有效的文件。");
        }
    }
    // The open dialog lists the names such files go by, and a .midi chosen there opens.
    CModalRunner::Get().Reset();
    std::vector<CFileDialog::Filter> offered;
    CModalRunner::Get().QueueFileDialog([&](CFileDialog& dialog) {
        offered = dialog.GetFilters();
        dialog.SetPathName(PathOf("a.midi").c_str());
        return INT_PTR(IDOK);
    });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_OPEN);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].pattern, CString("*.kiv;*.mid;*.midi;*.kar"));
    EXPECT_EQ(Doc()->GetPathName(), CString(PathOf("a.midi")));
    EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());
}

// Saved at the end of one run, the window's placement is where the next run puts it, exactly,
// however often the program starts.
TEST_F(Program, TheWindowComesBackExactlyWhereItWasLeft)
{
    Frame()->ShowWindow(SW_SHOWNORMAL);
    Frame()->MoveWindow(60, 40, 900, 600);
    QCoreApplication::processEvents();
    WINDOWPLACEMENT left;
    ASSERT_TRUE(Frame()->GetWindowPlacement(&left));
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        Restart();
        WINDOWPLACEMENT placed;
        ASSERT_TRUE(Frame()->GetWindowPlacement(&placed));
        EXPECT_EQ(CRect(placed.rcNormalPosition), CRect(left.rcNormalPosition));
        EXPECT_EQ(placed.showCmd, UINT(SW_SHOWNORMAL));
        CRect shown;
        Frame()->GetWindowRect(&shown);
        EXPECT_EQ(shown, CRect(left.rcNormalPosition));
    }
}

TEST_F(Program, TheAboutBoxTakesThePicturesSize)
{
    CSize picture;
    CModalRunner::Get().QueueDialog([&](CDialog& dialog) {
        CRect r;
        if (CWnd* wnd = dialog.GetDlgItem(3305))
            wnd->GetClientRect(&r);
        picture = CSize(r.Width(), r.Height());
        return INT_PTR(IDOK);
    });
    Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
    EXPECT_EQ(picture, CSize(480, 300));
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

// Space, S and Esc are the song's transport, unless typed into a text field, with Ctrl, Alt or
// Shift held, or repeated by a held key.
TEST_F(Program, TheTransportKeysAreTakenOnlyWhenPlainAndOutsideTextFields)
{
    CView* view = Doc()->FindEditorView(EDITOR_SCORE);
    ASSERT_NE(view, nullptr);
    CLocatorCtrl& locator = Frame()->m_pLocatorBar->GetLocator();
    Frame()->SetForegroundWindow();
    struct Case {
        const char* name;
        CWnd* target;
        KeyStroke key;
        bool taken;
    };
    const Case cases[] = {
        {"Space in the locator", &locator, {Qt::Key_Space, Qt::NoModifier, " "}, false},
        {"S in the locator", &locator, {Qt::Key_S, Qt::NoModifier, "s"}, false},
        {"Ctrl+Space", view, {Qt::Key_Space, Qt::ControlModifier, " "}, false},
        {"Shift+Space", view, {Qt::Key_Space, Qt::ShiftModifier, " "}, false},
        {"a repeated Space", view, {Qt::Key_Space, Qt::NoModifier, " ", 0, true}, false},
        {"Space", view, {Qt::Key_Space, Qt::NoModifier, " "}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.target->SetFocus();
        QCoreApplication::processEvents();
        if (c.target == &locator) {
            ASSERT_EQ(CWnd::GetFocus(), &locator);
        }
        SendKey(c.target->GetWidget(), QEvent::KeyPress, c.key);
        SendKey(c.target->GetWidget(), QEvent::KeyRelease, c.key);
        // The first start remembers where playing began.
        EXPECT_EQ(Doc()->GetPlayStartTick() != -1, c.taken);
    }
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

// The program with its event list (as main registers it) opened as the editor used last.
class EventListProgram : public ProgramFixture {
protected:
    void PrepareProfile() override
    {
        m_arguments.push_back("/nologo");  // no splash window to take the first click
        CKivApp::SetEditorViewFactory(EDITOR_EVENT_LIST, [] { return new CEventListView; });
        CKivDocSettings record;
        record.eventListEditorOpen = 1;
        record.activeEditorKind = EDITOR_EVENT_LIST;
        const std::vector<BYTE> bytes = record.ToBytes();
        m_app->WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes.data(), UINT(bytes.size()));
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        CKivApp::SetEditorViewFactory(EDITOR_EVENT_LIST, nullptr);
    }
};

// Playing disables the list's cells but leaves the editor the user works in where it is, in
// front with the keys.
TEST_F(EventListProgram, PlayingLeavesTheActiveEditorInFront)
{
    ASSERT_NE(m_app->OpenDocumentFile(kiv::test::TestDataPath("/midi/songs/MIDI_sample-480.mid").c_str()), nullptr);
    auto* list = dynamic_cast<CEventListView*>(Doc()->FindEditorView(EDITOR_EVENT_LIST));
    ASSERT_NE(list, nullptr);
    Doc()->OnViewEditor(ID_VIEW_PIANO);
    QCoreApplication::processEvents();
    CView* piano = Doc()->FindEditorView(EDITOR_PIANO_ROLL);
    ASSERT_NE(piano, nullptr);
    CMDIChildWnd* pianoFrame = Frame()->MDIGetActive();
    ASSERT_EQ(pianoFrame, piano->GetParentFrame());
    Frame()->SetForegroundWindow();
    piano->SetFocus();
    QCoreApplication::processEvents();

    Doc()->TogglePlay();
    const auto listDisabled = [&] { return !list->GetGrid()->IsWindowEnabled(); };
    ASSERT_TRUE(RunEventsUntil(listDisabled));
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame()->MDIGetActive(), pianoFrame);
    EXPECT_EQ(Frame()->GetEditorKind(), EDITOR_PIANO_ROLL);
    EXPECT_EQ(CWnd::GetFocus(), piano);
    Doc()->TogglePlay();
    EXPECT_TRUE(RunEventsUntil([&] { return !listDisabled(); }));
}

TEST_F(EventListProgram, TheListTakesTheToolTheSongOpensWith)
{
    auto* view = dynamic_cast<CEventListView*>(Doc()->FindEditorView(EDITOR_EVENT_LIST));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Doc()->GetEditTool(), EDIT_TOOL_ARROW);
    // The arrow's grid: rows are selected and a click on the focus cell edits it.
    EXPECT_TRUE(view->GetGrid()->IsSelectionEnabled());
    EXPECT_TRUE(view->GetGrid()->GetEditOnClick());
    CString title;
    view->GetParentFrame()->GetWindowText(title);
    EXPECT_EQ(title, CString("Tr1:音轨 1 - 事件编辑器"));
}

// The locates the player tells its windows of, heard on the user-interface thread after every
// window that listened before this one.
class LocatesHeard : public CNotifyTarget {
public:
    BOOL PostNotify(UINT, WPARAM code, LPARAM value) override
    {
        if (code == PLAYER_NOTIFY_LOCATED_PLAY)
            QMetaObject::invokeMethod(qApp, [this, value] { ticks.push_back(int(value)); }, Qt::QueuedConnection);
        return TRUE;
    }
    std::vector<int> ticks;  // user-interface thread
};

// Keys typed in the list reach the frames' accelerators, and an undo or redo leaves the list
// scrolled where the user had it: the bar column and the focus box stay in view, also when the
// player's locate after a redo finds no row at the song's position (the copy that was there is
// gone again) and the list follows the row before it.
TEST_F(EventListProgram, UndoAndRedoTypedInTheListLeaveItsColumnsWhereTheUserHadThem)
{
    auto* list = dynamic_cast<CEventListView*>(Doc()->FindEditorView(EDITOR_EVENT_LIST));
    ASSERT_NE(list, nullptr);
    auto* track = dynamic_cast<CMidiTrack*>(Doc()->GetSong()->FindTrack(0));
    ASSERT_NE(track, nullptr);
    {
        // A legato chain: each quarter note ends where the next begins.
        CSongLock lock = Doc()->GetSong()->Lock();
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(Doc()->GetSong()->InsertTrackEvent(
                track, new CMidiEvent(0, track->GetChannel(), i * 480, MEK_NOTE, 60 + i, 100, 0, 480)));
        Doc()->GetSong()->UpdateEnd(false);
    }
    Doc()->UpdateViews(nullptr, 0, nullptr);
    LocatesHeard locates;
    Doc()->GetPlayer()->AddListener(&locates);
    const auto heardLocate = [&](int tick) {
        const std::size_t before = locates.ticks.size();
        return [&locates, before, tick] { return locates.ticks.size() > before && locates.ticks.back() == tick; };
    };
    // A frame too narrow for all the columns.
    list->GetParentFrame()->MoveWindow(0, 0, 360, 300);
    QCoreApplication::processEvents();
    CMidiGridCtrl* grid = list->GetGrid();
    // The second note's row (the new song's track starts with its tone and controllers).
    int row = 1;
    while (list->GetRowEvent(row - 1) && list->GetRowEvent(row - 1)->GetTick() != 480)
        ++row;
    ASSERT_NE(list->GetRowEvent(row - 1), nullptr);
    CRect cell;
    ASSERT_TRUE(grid->GetCellRect(row, CMidiEventListView::COL_MEASURE, &cell));
    auto clicked = heardLocate(480);
    Click(grid, QPoint(cell.left + 6, cell.top + 6));
    ASSERT_TRUE(RunEventsUntil(clicked));
    ASSERT_EQ(grid->GetFocusCell(), SCellId(row, CMidiEventListView::COL_MEASURE));
    ASSERT_FALSE(grid->IsCellVisible(row, CMidiEventListView::COL_INFO)) << "the frame shows only some of the columns";
    const int scrolled = grid->GetScrollPos(SB_HORZ);

    const struct Step {
        const char* what;
        KeyStroke key;
        int locate;  // the song's position the player then tells of, -1 none
    } keys[] = {
        {"Enter: a copy of the note after it, the chain pushed on", {Qt::Key_Return, Qt::NoModifier, "\r"}, 960},
        {"Del: the copy taken out", {Qt::Key_Delete}, -1},
        {"Ctrl+Z", {Qt::Key_Z, Qt::ControlModifier}, 960},
        {"Ctrl+Y", {Qt::Key_Y, Qt::ControlModifier}, 960},
        {"Ctrl+Z again", {Qt::Key_Z, Qt::ControlModifier}, 960},
    };
    for (const Step& step : keys) {
        SCOPED_TRACE(step.what);
        const int cursor = Doc()->GetUndoStack()->GetCursor();
        auto located = heardLocate(step.locate);
        KeyOn(grid, step.key);
        QCoreApplication::processEvents();
        ASSERT_NE(Doc()->GetUndoStack()->GetCursor(), cursor) << "the key changed the song";
        if (step.locate >= 0)
            ASSERT_TRUE(RunEventsUntil(located));
        EXPECT_EQ(grid->GetScrollPos(SB_HORZ), scrolled);
        const SCellId focus = grid->GetFocusCell();
        EXPECT_EQ(focus.col, CMidiEventListView::COL_MEASURE);
        EXPECT_TRUE(grid->IsCellVisible(focus.row, focus.col)) << "the focus box is on the screen";
    }
    Doc()->GetPlayer()->RemoveListener(&locates);
}

}  // namespace
}  // namespace kiv::test
