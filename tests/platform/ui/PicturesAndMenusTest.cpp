// Statics and buttons showing our own pictures (icons, bitmaps, images cut from a strip),
// push-like check and radio buttons, and pop-up menus from the menu tables.
#include "CBitmap.h"
#include "CButton.h"
#include "CDC.h"
#include "CImageList.h"
#include "CMenu.h"
#include "CModalRunner.h"
#include "CStatic.h"
#include "NoticeDialog.h"
#include "UiResources.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace kiv::test {
namespace {

enum : UINT {
    IDD_PICTURES = 350, IDC_ICON = 1401, IDC_BITMAP = 1402, IDC_NOTE = 1403, IDC_REST = 1404, IDC_TIE = 1405,
    IDI_TEST_RED = 9001, IDB_TEST_STRIP = 9002, IDR_TEST_POPUP = 9003, ID_PICK_FIRST = 33901,
};

constexpr const char* kRedSquare =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="12"><rect width="12" height="12" fill="#FF0000"/></svg>)svg";
// Two 16-pixel cells, red then green, so the colour tells which cell an icon was cut from.
constexpr const char* kStrip =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="16"><rect width="16" height="16" fill="#FF0000"/><rect x="16" width="16" height="16" fill="#00FF00"/></svg>)svg";
// Each row is a depth, a command id and a text, and a row belongs to the nearest shallower one
// above it. Id 0 makes a separator when the text is empty and a submenu when deeper rows follow:
// the popup holds "第一", a separator and "更多", and "第二" sits under "更多".
constexpr SMenuItem kPopup[] = {
    {0, 0, "弹出"}, {1, ID_PICK_FIRST, "第一"}, {1, 0, ""}, {1, 0, "更多"}, {2, ID_PICK_FIRST + 1, "第二"},
};

// WS_GROUP on IDC_NOTE starts the radio group and on IDC_TIE ends it, so the two radio buttons
// exclude each other while the check box stands alone.
void BuildPictures(CDialog& d)
{
    d.AddStatic(IDC_ICON, "", SS_ICON);
    d.AddStatic(IDC_BITMAP, "", SS_BITMAP);
    d.NewRow();
    d.AddButton(IDC_NOTE, "", DWORD(BS_AUTORADIOBUTTON) | BS_PUSHLIKE | WS_GROUP);
    d.AddButton(IDC_REST, "", DWORD(BS_AUTORADIOBUTTON) | BS_PUSHLIKE);
    d.AddButton(IDC_TIE, "连", DWORD(BS_AUTOCHECKBOX) | BS_PUSHLIKE | WS_GROUP);
}

QRgb CentreOf(CWnd* wnd)
{
    QImage image = wnd->GetWidget()->grab().toImage();
    // The mask drops the alpha byte, so that the result compares with plain 0xRRGGBB values.
    return image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
}

QRgb ColourOfIcon(HICON icon)
{
    QImage image = IconOf(icon).pixmap(QSize(GetIconSize(icon).cx, GetIconSize(icon).cy)).toImage();
    return image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
}

class PicturesAndMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        // The runner is reached through a shared instance, so it is reset here for the count in
        // TearDown to cover this test alone.
        CModalRunner::Get().Reset();
        kiv::RegisterIcon(IDI_TEST_RED, {kRedSquare, 12, 12});
        kiv::RegisterBitmap(IDB_TEST_STRIP, {kStrip, 32, 16});
        kiv::RegisterMenu(IDR_TEST_POPUP, kPopup);
        ASSERT_TRUE(m_dialog.Open());
    }
    void TearDown() override
    {
        m_dialog.DestroyWindow();
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }
    CNoticeDialog m_dialog{IDD_PICTURES, BuildPictures};
};

TEST_F(PicturesAndMenus, StaticsShowIconsAndBitmapsOfOurOwn)
{
    // Compared as a difference, since icons may already be alive. One success and two refusals
    // must add exactly one.
    const int before = LiveIconCount();
    ASSERT_TRUE(m_dialog.SetDlgItemIcon(IDC_ICON, IDI_TEST_RED));
    EXPECT_FALSE(m_dialog.SetDlgItemIcon(IDC_ICON, 4242)) << "no such icon";
    EXPECT_FALSE(m_dialog.SetDlgItemIcon(7777, IDI_TEST_RED)) << "no such control";
    auto* picture = static_cast<CStatic*>(m_dialog.GetDlgItem(IDC_ICON));
    EXPECT_EQ(GetIconSize(picture->GetIcon()).cx, 12);
    EXPECT_EQ(CentreOf(picture), 0xFF0000u);
    EXPECT_EQ(LiveIconCount(), before + 1);

    CBitmap blue;
    ASSERT_TRUE(blue.CreateCompatibleBitmap(nullptr, 10, 6));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&blue);
    CRect all(0, 0, 10, 6);
    dc.FillSolidRect(&all, RGB(0, 0, 255));
    // Takes blue out of the memory DC, so that the drawing is finished with before the static
    // shows it.
    dc.SelectObject(old);
    auto* bitmap = static_cast<CStatic*>(m_dialog.GetDlgItem(IDC_BITMAP));
    bitmap->SetBitmap(&blue);
    EXPECT_EQ(CentreOf(bitmap), 0x0000FFu);

    // Done here and not left to TearDown because the count is checked next; it also takes the
    // static away while blue, a local, still exists.
    m_dialog.DestroyWindow();  // the dialog's icons go with its window
    EXPECT_EQ(LiveIconCount(), before);
}

TEST_F(PicturesAndMenus, AStripIsCutIntoIconsForPushLikeButtons)
{
    CImageList strip;
    EXPECT_FALSE(strip.Create(4242, 16));
    EXPECT_FALSE(strip.Create(IDB_TEST_STRIP, 0));
    ASSERT_TRUE(strip.Create(IDB_TEST_STRIP, 16));
    // 32 pixels cut at 16 give 2 images, indexes 0 and 1, so asking for index 2 yields null.
    ASSERT_EQ(strip.GetImageCount(), 2);
    EXPECT_EQ(strip.ExtractIcon(2), nullptr);
    HICON note = strip.ExtractIcon(0);
    HICON rest = strip.ExtractIcon(1);
    EXPECT_EQ(ColourOfIcon(note), 0xFF0000u);
    EXPECT_EQ(ColourOfIcon(rest), 0x00FF00u);

    auto* noteButton = static_cast<CButton*>(m_dialog.GetDlgItem(IDC_NOTE));
    auto* restButton = static_cast<CButton*>(m_dialog.GetDlgItem(IDC_REST));
    noteButton->SetIcon(note);
    restButton->SetIcon(rest);
    // The checks expected after each click; the state carries over from step to step. The second
    // click on IDC_REST changes nothing, since a radio button cannot be clicked off, while the
    // second on IDC_TIE clears it.
    struct Step {
        UINT click;
        int note, rest, tie;
    } steps[] = {{IDC_NOTE, 1, 0, 0}, {IDC_REST, 0, 1, 0}, {IDC_REST, 0, 1, 0}, {IDC_TIE, 0, 1, 1}, {IDC_TIE, 0, 1, 0}};
    for (const Step& s : steps) {
        Click(m_dialog.GetDlgItem(int(s.click)), QPoint(4, 4));
        EXPECT_EQ(noteButton->GetCheck(), s.note) << s.click;
        EXPECT_EQ(restButton->GetCheck(), s.rest) << s.click;
        EXPECT_EQ(int(m_dialog.IsDlgButtonChecked(IDC_TIE)), s.tie) << s.click;
    }
    EXPECT_EQ(m_dialog.TakeCodes(IDC_TIE), (std::vector<int>{BN_CLICKED, BN_CLICKED}));
    // The extracted icons are the test's to destroy, so the buttons let go of them first.
    noteButton->SetIcon(nullptr);
    restButton->SetIcon(nullptr);
    DestroyIcon(note);
    DestroyIcon(rest);
}

TEST_F(PicturesAndMenus, APopUpMenuFromTheTablesTellsItsOwnerTheChoice)
{
    CMenu menu;
    EXPECT_FALSE(menu.LoadMenu(4242));
    ASSERT_TRUE(menu.LoadMenu(IDR_TEST_POPUP));
    ASSERT_EQ(menu.GetMenuItemCount(), 1);
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuItemCount(), 3);
    EXPECT_EQ(popup->GetMenuItemID(0), UINT(ID_PICK_FIRST));
    EXPECT_EQ(popup->GetMenuItemID(1), 0u);
    EXPECT_EQ(popup->GetMenuItemID(2), UINT(-1));
    EXPECT_EQ(popup->GetSubMenu(2)->GetMenuItemID(0), UINT(ID_PICK_FIRST + 1));
    EXPECT_EQ(popup->GetMenuString(2), "更多");

    CModalRunner::Get().QueueMenuChoice(ID_PICK_FIRST + 1);
    // Without TPM_RETURNCMD the choice goes to the owner as WM_COMMAND and the call returns only
    // success. The choice is queued beforehand because the runner answers in the user's place.
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN, 40, 50, &m_dialog));
    std::vector<CNoticeDialog::Notice> heard = m_dialog.Take(ID_PICK_FIRST + 1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message, UINT(WM_COMMAND));
    ASSERT_EQ(CModalRunner::Get().MenusShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MenusShown()[0].x, 40);

    CModalRunner::Get().QueueMenuChoice(ID_PICK_FIRST);
    // With TPM_RETURNCMD the chosen id is the return value, so 0 has to mean that nothing was
    // picked.
    EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &m_dialog), UINT(ID_PICK_FIRST));
    CModalRunner::Get().QueueMenuChoice(0);
    EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &m_dialog), 0u) << "closed without a choice";
}

}  // namespace
}  // namespace kiv::test
