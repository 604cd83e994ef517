// The level lamp's colours by level, and the coloured combo box: items in their own colours in
// the list but never in the selection field, and items measured in the font they show.
#include "CColoredComboBox.h"
#include "CDC.h"
#include "CLevelLampCtrl.h"
#include "NoticeDialog.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using namespace kiv::test;

// Checks two owner-drawn mixer controls by the pixels they paint. The fixture opens a notice
// dialog holding a plain window and a combo box, then attaches the lamp and combo objects under
// test to those children by id. The lamp is read back from its own client area. Combo items are
// drawn straight into an off-screen picture, so a test can choose the item state without opening
// the list.
enum : UINT { IDD_MIXER_CONTROLS = 980, IDC_LAMP = 981, IDC_COMBO = 982 };

constexpr COLORREF kRed = RGB(255, 0, 0), kYellow = RGB(255, 255, 0), kGreen = RGB(0, 255, 0), kWhite = RGB(255, 255, 255),
                   kBlack = RGB(0, 0, 0), kBlue = RGB(0, 0, 255), kGrey = RGB(128, 128, 128);

class MixerControls : public ::testing::Test {
protected:
    // The dialog must be open first: subclassing looks up a child window by its id, and the
    // children exist only once the dialog does.
    void SetUp() override
    {
        UiApp();
        ASSERT_TRUE(m_dialog.Open());
        m_lamp.SubclassDlgItem(IDC_LAMP, &m_dialog);
        m_combo.SubclassDlgItem(IDC_COMBO, &m_dialog);
    }
    void TearDown() override { m_dialog.DestroyWindow(); }

    // The item drawn on a grey picture: the colour at its corner and whether the text colour
    // appears.
    struct SDrawn {
        COLORREF corner;
        bool textSeen;
    };
    // Calls DrawItem as the owner-draw message would, with the state bits deciding between list
    // and selection field. The picture starts grey, so a corner still grey afterwards means that
    // nothing was painted there.
    SDrawn Draw(int item, UINT state, COLORREF text)
    {
        QImage picture(120, 20, QImage::Format_RGB32);
        picture.fill(QColor(128, 128, 128));
        CDC dc;
        dc.AttachDevice(&picture);
        DRAWITEMSTRUCT dis;
        dis.itemID = UINT(item);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = state;
        dis.pDC = &dc;
        dis.rcItem = CRect(0, 0, 120, 20);
        m_combo.DrawItem(&dis);
        dc.ReleaseDevice();
        bool seen = false;
        // The text colour must match exactly, so smoothed edge pixels do not count. The mask drops
        // the top byte, which an RGB32 image keeps at 0xFF.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                seen |= (picture.pixel(x, y) & 0xFFFFFF) == ToRgb(text);
        return {COLORREF(RGB(qRed(picture.pixel(0, 0)), qGreen(picture.pixel(0, 0)), qBlue(picture.pixel(0, 0)))), seen};
    }

    // Declared before the two controls so that it is destroyed after them. The lamp's window is 40
    // by 8, which makes (39, 7) its last pixel.
    CNoticeDialog m_dialog{IDD_MIXER_CONTROLS, [](CDialog& d) {
                               d.AddCustom(std::make_unique<CWnd>(), IDC_LAMP, 40, 8);
                               d.AddCombo(IDC_COMBO, DWORD(CBS_DROPDOWNLIST) | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 160);
                           }};
    CLevelLampCtrl m_lamp;
    CColoredComboBox m_combo;
};

TEST_F(MixerControls, TheLampShowsHowLoudItsChannelPlays)
{
    EXPECT_EQ(m_lamp.GetState(), CLevelLampCtrl::LAMP_OFF);
    // The colour changes at 1, 110 and 120. A negative level looks like 0, yet GetLevel still
    // returns it unclamped.
    struct Case {
        int level;
        COLORREF colour;
    } cases[] = {
        {0, RGB(0, 0, 128)}, {1, kGreen},   {109, kGreen},          {110, kYellow}, {119, kYellow},
        {120, kRed},         {127, kRed},   {-5, RGB(0, 0, 128)},
    };
    for (const Case& c : cases) {
        m_lamp.SetLevel(c.level);
        m_lamp.UpdateWindow();
        EXPECT_EQ(m_lamp.GetLevel(), c.level);
        EXPECT_EQ(ClientPixel(&m_lamp, 2, 2), ToRgb(c.colour)) << c.level;
        EXPECT_EQ(ClientPixel(&m_lamp, 39, 7), ToRgb(c.colour)) << c.level;
    }
}

TEST_F(MixerControls, ItemsShowTheirOwnColoursInTheListButNotInTheSelectionField)
{
    for (const char* text : {"35:低音鼓 2", "36:低音鼓 1", "38:军鼓"})
        m_combo.AddString(text);
    // The four colours are text, highlighted text, background and highlighted background: item 1
    // shows blue on red, and black on yellow when highlighted.
    m_combo.SetDefaultColors({kBlack, kBlack, kWhite, kGreen});
    m_combo.m_itemColors[1] = {kBlue, kBlack, kRed, kYellow};
    // ODS_COMBOBOXEDIT outranks both the item's own colours and the highlight. Item -1 leaves the
    // picture grey, so grey is also given as its text colour.
    struct Case {
        const char* name;
        int item;
        UINT state;
        COLORREF corner;
        COLORREF text;
    } cases[] = {
        {"an own-coloured item", 1, 0, kRed, kBlue},
        {"an own-coloured item highlighted", 1, ODS_SELECTED, kYellow, kBlack},
        {"the same item in the selection field", 1, ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS, kWhite, kBlack},
        {"an ordinary item", 0, 0, kWhite, kBlack},
        {"an ordinary item highlighted", 0, ODS_SELECTED, kGreen, kBlack},
        {"an empty selection field", -1, ODS_COMBOBOXEDIT, kGrey, kGrey},
    };
    for (const Case& c : cases) {
        const SDrawn drawn = Draw(c.item, c.state, c.text);
        EXPECT_EQ(drawn.corner, c.corner) << c.name;
        EXPECT_TRUE(drawn.textSeen) << c.name;
    }
    m_combo.m_itemColors.clear();
    EXPECT_EQ(Draw(1, 0, kBlack).corner, kWhite) << "cleared";
}

TEST_F(MixerControls, ItemsAreMeasuredInTheFontTheComboShows)
{
    CFont large, small;
    // CreatePointFont takes tenths of a point: 240 is 24 points, or 32 pixels at 96 dpi, hence the
    // lower bound below.
    large.CreatePointFont(240, "宋体");
    small.CreatePointFont(80, "宋体");
    m_dialog.SetFont(&large);
    const int inParentsFont = m_combo.GetItemHeight();
    EXPECT_GE(inParentsFont, 32) << "a combo without a font of its own shows its parent's";
    m_combo.SetFont(&small);
    EXPECT_LT(m_combo.GetItemHeight(), 20);
    MEASUREITEMSTRUCT mis;
    m_combo.MeasureItem(&mis);
    EXPECT_EQ(int(mis.itemHeight), m_combo.GetItemHeight());
}

}  // namespace
