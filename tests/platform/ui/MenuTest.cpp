// Menus by resource id, their items by command and by position, pop-up menus with the states
// the command route gives or those set by hand, and the File menu's recent files.
#include "CMenu.h"

#include "CCmdUI.h"
#include "CModalRunner.h"
#include "CRecentFileList.h"
#include "TestShell.h"
#include "UiResources.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>

namespace kiv::test {
namespace {

// Loads a small menu from a registered resource and checks it against a real frame. The fixture
// builds the app, the frame and the menu before each test. No user is needed for a pop-up: a
// callback queued on CModalRunner beforehand looks at the menu being shown and returns the chosen
// command. The frame's handlers write to the shared CommandLog, which is how a test tells a
// command that was sent from one that was merely returned. The recent-file tests add a temporary
// directory and read the list back through both the profile and the File menu.
enum : UINT { IDR_POPUP = 400, ID_ONE = 32101, ID_TWO = 32102, ID_THREE = 32103, ID_DEEP = 32104 };

// The first number is the nesting depth. A row with id 0 is a pop-up when it has text and a
// separator when its text is null, and deeper rows after a pop-up belong to it. So "Pop" holds
// four items, and ID_DEEP sits one level further down, inside the fourth.
constexpr SMenuItem kPopup[] = {
    {0, 0, "Pop"},
    {1, ID_ONE, "一"},
    {1, 0, nullptr},
    {1, ID_TWO, "二\tCtrl+2"},
    {1, 0, "更多"},
    {2, ID_DEEP, "深"},
    {0, 0, "Second"},
    {1, ID_THREE, "三"},
};

// Gives the route three cases: ID_ONE has a command and an update handler, ID_TWO a command
// handler alone, and ID_THREE neither.
class PopupFrame : public CTestMainFrame {
public:
    PopupFrame()
    {
        HandleCommand(ID_ONE, &PopupFrame::OnOne);
        HandleUpdateUI(ID_ONE, &PopupFrame::OnUpdateOne);
        HandleCommand(ID_TWO, &PopupFrame::OnTwo);
    }
    void OnOne() { CommandLog().push_back("one"); }
    void OnTwo() { CommandLog().push_back("two"); }
    void OnUpdateOne(CCmdUI* ui)
    {
        ui->Enable(m_enableOne);
        // Set whatever m_enableOne says, so a disabled ID_ONE is both greyed and checked.
        ui->SetCheck(1);
    }
    BOOL m_enableOne = TRUE;
};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        RegisterTestResources();
        kiv::RegisterMenu(IDR_POPUP, kPopup);
        // The log and the runner outlive a single test, so both are emptied before anything here
        // can add to them.
        CommandLog().clear();
        CModalRunner::Get().Reset();
        m_app = std::make_unique<CTestApp>();
        m_frame = new PopupFrame;
        ASSERT_TRUE(m_frame->CreateAll());
        m_app->m_pMainWnd = m_frame;
        ASSERT_TRUE(m_menu.LoadMenu(IDR_POPUP));
    }
    void TearDown() override
    {
        m_menu.DestroyMenu();
        // Asks the app rather than m_frame, which is never set back to null and so cannot tell
        // whether the window still exists.
        if (m_app->m_pMainWnd)
            m_frame->DestroyWindow();
        m_app.reset();
        // Lets events still pending from the teardown run here instead of in the next test.
        QCoreApplication::processEvents();
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
    std::unique_ptr<CTestApp> m_app;
    PopupFrame* m_frame = nullptr;
    CMenu m_menu;
};

TEST_F(MenuTest, ItemsAreFoundByCommandInEveryPopupAndByPosition)
{
    EXPECT_EQ(m_menu.GetMenuItemCount(), 2);
    CMenu* pop = m_menu.GetSubMenu(0);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->GetMenuItemCount(), 4);
    EXPECT_EQ(pop->GetMenuItemID(0), UINT(ID_ONE));
    EXPECT_EQ(pop->GetMenuItemID(1), 0u);          // separator
    EXPECT_EQ(pop->GetMenuItemID(3), UINT(-1));    // pop-up
    // Position 9 is past the four items and gives the same UINT(-1) as a pop-up, so the value
    // alone does not tell the two apart.
    EXPECT_EQ(pop->GetMenuItemID(9), UINT(-1));    // none
    EXPECT_EQ(m_menu.GetSubMenu(0), pop);          // the same view each time

    // By command, from the top, through nested pop-ups.
    EXPECT_EQ(m_menu.EnableMenuItem(ID_DEEP, MF_BYCOMMAND | MF_GRAYED), UINT(MF_ENABLED));
    EXPECT_EQ(m_menu.GetMenuState(ID_DEEP, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    // The return value is the state before the change, hence MF_UNCHECKED from the call that
    // checks the item.
    EXPECT_EQ(m_menu.CheckMenuItem(ID_THREE, MF_BYCOMMAND | MF_CHECKED), UINT(MF_UNCHECKED));
    EXPECT_EQ(m_menu.GetMenuState(ID_THREE, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(m_menu.EnableMenuItem(9999, MF_BYCOMMAND | MF_GRAYED), UINT(-1));

    // By position: the top-level pop-ups themselves.
    EXPECT_EQ(m_menu.EnableMenuItem(1, MF_BYPOSITION | MF_GRAYED), UINT(MF_ENABLED));
    EXPECT_EQ(m_menu.GetMenuState(1, MF_BYPOSITION), UINT(MF_GRAYED | MF_POPUP));

    CString text;
    // Position 2 is ID_TWO, because the separator takes position 1.
    EXPECT_TRUE(pop->ModifyMenu(2, MF_BYPOSITION, ID_TWO, "两\tCtrl+2"));
    pop->GetMenuString(ID_TWO, text, MF_BYCOMMAND);
    EXPECT_EQ(text, CString("两\tCtrl+2"));
    // Inserting by command puts the new item before ID_TWO, so it takes position 2. Deleting it
    // brings the count back to four, and the item appended next lands at position 4.
    EXPECT_TRUE(pop->InsertMenu(ID_TWO, MF_BYCOMMAND, ID_THREE + 10, "前"));
    EXPECT_EQ(pop->GetMenuItemID(2), UINT(ID_THREE + 10));
    EXPECT_TRUE(pop->DeleteMenu(ID_THREE + 10, MF_BYCOMMAND));
    EXPECT_TRUE(pop->AppendMenu(MF_STRING | MF_GRAYED, ID_THREE + 11, "后"));
    EXPECT_EQ(pop->GetMenuState(4, MF_BYPOSITION), UINT(MF_GRAYED));
}

TEST_F(MenuTest, APopupOfAFrameTakesTheRoutesStatesAndSendsTheChoice)
{
    m_frame->m_enableOne = FALSE;
    UINT stateOne = 0, stateTwo = 0, stateThree = 0;
    // Runs inside TrackPopupMenu, while the captured locals are alive. Its return value stands for
    // the user's choice, with 0 for none.
    CModalRunner::Get().QueuePopupMenu([&](CMenu& shown) {
        stateOne = shown.GetMenuState(ID_ONE, MF_BYCOMMAND);
        stateTwo = shown.GetMenuState(ID_TWO, MF_BYCOMMAND);
        return UINT(ID_TWO);
    });
    CMenu* pop = m_menu.GetSubMenu(0);
    EXPECT_TRUE(pop->TrackPopupMenu(TPM_VERTICAL, 30, 40, m_frame, nullptr));
    EXPECT_EQ(stateOne, UINT(MF_GRAYED | MF_CHECKED));  // the update handler's
    EXPECT_EQ(stateTwo, UINT(MF_ENABLED));              // a handler, no update: enabled
    EXPECT_EQ(CommandLog(), std::vector<CString>{"two"});
    ASSERT_EQ(CModalRunner::Get().PopupsShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().PopupsShown()[0].point, CPoint(30, 40));

    // A command nobody handles is greyed on a frame's pop-up.
    CModalRunner::Get().QueuePopupMenu([&](CMenu& shown) {
        stateThree = shown.GetMenuState(ID_THREE, MF_BYCOMMAND);
        return UINT(0);
    });
    // With nothing chosen the call returns FALSE.
    EXPECT_FALSE(m_menu.GetSubMenu(1)->TrackPopupMenu(0, 0, 0, m_frame, nullptr));
    EXPECT_EQ(stateThree, UINT(MF_GRAYED));
}

TEST_F(MenuTest, APopupOfAnotherWindowKeepsTheStatesSetByHandAndCanAnswerTheChoice)
{
    CWnd owner;
    ASSERT_TRUE(owner.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), m_frame, 5));
    CMenu* pop = m_menu.GetSubMenu(0);
    // The frame's route would enable ID_TWO, which has a handler, so a grey that survives shows
    // that the route was not asked.
    pop->EnableMenuItem(ID_TWO, MF_BYCOMMAND | MF_GRAYED);
    UINT stateOne = 0, stateTwo = 0;
    CModalRunner::Get().QueuePopupMenu([&](CMenu& shown) {
        stateOne = shown.GetMenuState(ID_ONE, MF_BYCOMMAND);
        stateTwo = shown.GetMenuState(ID_TWO, MF_BYCOMMAND);
        return UINT(ID_ONE);
    });
    EXPECT_EQ(pop->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner, nullptr), UINT(ID_ONE));
    // Unchecked as well as enabled: OnUpdateOne would have added the check mark.
    EXPECT_EQ(stateOne, UINT(MF_ENABLED));
    EXPECT_EQ(stateTwo, UINT(MF_GRAYED));
    EXPECT_TRUE(CommandLog().empty());  // answered, not sent
    // The window lives on the stack and is a child of the frame, so it is destroyed before it
    // leaves scope and before TearDown destroys its parent.
    owner.DestroyWindow();
}

class RecentFiles : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        char pattern[] = "/tmp/kiv-recent-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_app->DeleteProfileSection("Recent File List");
    }
    void TearDown() override
    {
        // Removes the directory together with the files Touch made in it.
        std::filesystem::remove_all(m_dir);
        MenuTest::TearDown();
    }
    std::string Touch(const char* name)
    {
        const std::string path = m_dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk when the path is returned.
        std::ofstream(path) << "x";
        return path;
    }
    std::string m_dir;
};

TEST_F(RecentFiles, FourEntriesNewestFirstKeptInTheProfile)
{
    m_app->LoadStdProfileSettings(4);
    CRecentFileList* list = m_app->GetRecentFileList();
    ASSERT_NE(list, nullptr);
    // After "e.kiv" the list is e, d, c, b, with a dropped. "B.KIV" then replaces "b.kiv" at the
    // top, giving B, e, d, c.
    for (const char* name : {"a.kiv", "b.kiv", "c.kiv", "d.kiv", "e.kiv", "B.KIV"})
        m_app->AddToRecentFileList(Touch(name).c_str());
    // The same file in another case moves to the top; the oldest fell off.
    ASSERT_EQ(list->GetEntries().size(), 4u);
    EXPECT_EQ((*list)[0], CString(m_dir + "/B.KIV"));
    EXPECT_EQ((*list)[1], CString(m_dir + "/e.kiv"));
    EXPECT_EQ((*list)[3], CString(m_dir + "/c.kiv"));
    // A second list on the same section and entry format sees just what the first has already
    // stored.
    CRecentFileList again(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
    again.ReadList();
    EXPECT_EQ(again.GetEntries(), list->GetEntries());
}

TEST_F(RecentFiles, TheFileMenuShowsThemGreyingThoseGone)
{
    m_app->LoadStdProfileSettings(4);
    CMenu* file = m_frame->GetMenu()->GetSubMenu(0);
    // Counted before the placeholder goes in: an empty list leaves that one item, and two files
    // turn it into two.
    const int before = file->GetMenuItemCount();
    // The menu's item of the recent files stands for them.
    file->InsertMenu(0, MF_BYPOSITION, ID_FILE_MRU_FILE1, "最近使用的文件");
    m_frame->UpdateMenu(*file);
    EXPECT_EQ(file->GetMenuItemCount(), before + 1);
    EXPECT_EQ(file->GetMenuState(0, MF_BYPOSITION) & MF_GRAYED, UINT(MF_GRAYED));  // empty list

    const std::string kept = Touch("kept.kiv");
    m_app->AddToRecentFileList((m_dir + "/gone.kiv").c_str());  // never made
    // Added last, so it comes first in the menu.
    m_app->AddToRecentFileList(kept.c_str());
    m_frame->UpdateMenu(*file);
    EXPECT_EQ(file->GetMenuItemCount(), before + 2);
    CString first, second;
    file->GetMenuString(0, first, MF_BYPOSITION);
    file->GetMenuString(1, second, MF_BYPOSITION);
    EXPECT_EQ(first.Left(3), CString("&1 "));
    EXPECT_EQ(first.Right(8), CString("kept.kiv"));
    EXPECT_EQ(second.Right(8), CString("gone.kiv"));
    EXPECT_EQ(file->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // Entry n has the command ID_FILE_MRU_FILE1 + n, counting from 0.
    EXPECT_EQ(file->GetMenuState(ID_FILE_MRU_FILE1 + 1, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    // Updated again, the entries are replaced, not added to.
    m_frame->UpdateMenu(*file);
    EXPECT_EQ(file->GetMenuItemCount(), before + 2);
}

// A file whose name is in CP936 (unpacked from a Chinese Windows archive) shows as its
// characters, and is found by its bytes, also by the next session's list.
TEST_F(RecentFiles, ACp936NameShowsAsItsCharactersAndFindsItsFile)
{
    m_app->LoadStdProfileSettings(4);
    CMenu* file = m_frame->GetMenu()->GetSubMenu(0);
    file->InsertMenu(0, MF_BYPOSITION, ID_FILE_MRU_FILE1, "最近使用的文件");
    // The name is not valid UTF-8, since B8 cannot start a character there.
    const std::string song = Touch("\xB8\xE8\xC7\xFA 100%.kiv");  // 歌曲 100%.kiv
    m_app->AddToRecentFileList(Touch("a.kiv").c_str());
    m_app->AddToRecentFileList(song.c_str());
    EXPECT_EQ((*m_app->GetRecentFileList())[0], CString(song));
    CRecentFileList again(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
    again.ReadList();
    EXPECT_EQ(again.GetEntries(), (std::vector<CString>{CString(song), CString(m_dir + "/a.kiv")}));
    m_frame->UpdateMenu(*file);
    CString shown;
    file->GetMenuString(0, shown, MF_BYPOSITION);
    // Right counts bytes: two characters of three bytes each and nine ASCII ones make 15.
    EXPECT_EQ(shown.Right(int(std::string("歌曲 100%.kiv").size())), CString("歌曲 100%.kiv"));
    EXPECT_EQ(file->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

}  // namespace
}  // namespace kiv::test
