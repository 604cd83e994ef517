// The skinned controls on a skinned dialog of the test's own: the shared bitmap cache, buttons and
// check boxes drawn from their bitmaps (the parent's background where they have none), the check
// box's toggle on the press, the label, the peak meter, the slider's release and the knob's drag,
// tips and double-click, and the dialog's drag by its bare background.
#include "CBitmapManager.h"
#include "CSkinAngleCtrl.h"
#include "CSkinButton.h"
#include "CSkinCheckbox.h"
#include "CSkinDialog.h"
#include "CSkinLabel.h"
#include "CSkinPeakMeter.h"
#include "CSkinSlider.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "MixerRules.h"
#include "UiResources.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace {

using namespace kiv::test;

// The unsigned underlying type lets the values serve as control and resource ids without casts.
// The host registers its template under the first, and the suite its pictures under the last
// three.
enum : UINT {
    IDD_SKIN = 970, IDC_BOX = 971, IDC_PUSH = 972, IDC_LABEL = 973, IDC_METER = 974, IDC_SLIDER = 975, IDC_KNOB = 976,
    IDC_OTHER_BOX = 977, IDB_TEST_BACKGROUND = 978, IDB_TEST_RED = 979, IDB_TEST_BLUE = 980,
};
// The same colours as the SVG fills in SetUpTestSuite, which must change with them: #0a780a is
// (10, 120, 10), #dc0000 is (220, 0, 0) and #0000dc is (0, 0, 220).
constexpr COLORREF kBackground = RGB(10, 120, 10), kRed = RGB(220, 0, 0), kBlue = RGB(0, 0, 220);

// Builds a one-colour SVG picture. crispEdges turns off smoothing at the borders, so that a pixel
// read back equals the fill exactly. The colour goes into the markup as it is and must be a valid
// SVG colour.
std::string Filled(int w, int h, const char* colour)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" shape-rendering=\"crispEdges\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"" + colour + "\"/></svg>";
}

// A skinned dialog of one colour that keeps what its controls tell it.
class CSkinHost : public CSkinDialog {
public:
    CSkinHost() : CSkinDialog(IDD_SKIN, nullptr)
    {
        // The template must be registered before Create looks it up. It holds bare buttons, a
        // slider and plain CWnd windows; the fixture attaches the skinned classes to them
        // afterwards and gives them their places.
        RegisterPlacedTemplate(IDD_SKIN, SIZE{300, 60}, WS_POPUP, [](CDialog& d) {
            d.AddButton(IDC_BOX, "", BS_OWNERDRAW);
            d.AddButton(IDC_OTHER_BOX, "", BS_OWNERDRAW);
            d.AddButton(IDC_PUSH, "", BS_OWNERDRAW);
            d.AddCustom(std::make_unique<CWnd>(), IDC_LABEL, 74, 14);
            d.AddCustom(std::make_unique<CWnd>(), IDC_METER, 74, 6);
            d.AddSlider(IDC_SLIDER);
            d.AddCustom(std::make_unique<CWnd>(), IDC_KNOB, 15, 15);
        });
        m_nBackgroundId = IDB_TEST_BACKGROUND;
    }
    void OnSkinButtonDown(UINT id) override { heard.push_back("down " + std::to_string(id)); }
    void OnSkinSliderScroll(UINT id, UINT code, int position) override
    {
        heard.push_back("scroll " + std::to_string(id) + " " + std::to_string(code) + " " + std::to_string(position));
    }
    void OnSkinLabelClick(UINT id) override { heard.push_back("label " + std::to_string(id)); }

    // Notices from the skinned controls as text, in order of arrival, such as "down 972" for a
    // press on IDC_PUSH.
    std::vector<std::string> heard;
    std::vector<std::pair<UINT, int>> commands;  // control, notification
    std::vector<std::pair<UINT, int>> scrolls;   // control, position
    std::vector<UINT> doubleClicks;
    int presses = 0;  // WM_LBUTTONDOWN the window heard, from the mouse or a control

    // Must be set before Create, since OnInitDialog copies it to the base class's switch.
    BOOL m_bDrag = FALSE;
    using CSkinDialog::m_bDragByBackground;

protected:
    BOOL OnInitDialog() override
    {
        // The base runs first, so that nothing it sets up can overwrite the switch copied after
        // it.
        CSkinDialog::OnInitDialog();
        m_bDragByBackground = m_bDrag;
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // A command from a control carries its window handle in lParam; menus and accelerators
        // send 0 and are left out.
        if (lParam)
            commands.emplace_back(LOWORD(wParam), short(HIWORD(wParam)));
        return CSkinDialog::OnCommand(wParam, lParam);
    }
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override
    {
        // Other scroll codes are dropped, and so is a scroll that comes from no control, for which
        // bar is null.
        if (bar && code == SB_THUMBPOSITION)
            scrolls.emplace_back(UINT(bar->GetDlgCtrlID()), int(pos));
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == NM_DBLCLK) {
            doubleClicks.push_back(UINT(hdr->idFrom));
            // Handled here, so the base class sees notifications other than double-clicks only.
            return TRUE;
        }
        return CSkinDialog::OnNotify(wParam, lParam, result);
    }
    void OnLButtonDown(UINT flags, CPoint point) override
    {
        // Counted before the base acts on the press, which may start a drag.
        ++presses;
        CSkinDialog::OnLButtonDown(flags, point);
    }
};

// Each test gets a new host with the six controls attached at fixed places. The tests send mouse
// events to a control, then look at its pixels and at what the host recorded.
class SkinControls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        UiApp();
        // Registration gets bare pointers to the text, so the strings are static and outlive this
        // function.
        static const std::string background = Filled(300, 60, "#0a780a"), red = Filled(12, 12, "#dc0000"),
                                 blue = Filled(12, 12, "#0000dc");
        kiv::RegisterBitmap(IDB_TEST_BACKGROUND, {background.c_str(), 300, 60});
        kiv::RegisterBitmap(IDB_TEST_RED, {red.c_str(), 12, 12});
        kiv::RegisterBitmap(IDB_TEST_BLUE, {blue.c_str(), 12, 12});
    }
    void SetUp() override { Open(FALSE); }
    void TearDown() override
    {
        // The key hook and the mouse capture are global and would reach into the next test. The
        // last processEvents delivers what is still queued before that test begins.
        kiv::SetKeyStateHook({});
        CWnd::ReleaseCapture();
        m_host.reset();
        QCoreApplication::processEvents();
    }
    void Open(BOOL dragByBackground)
    {
        // On a second call the assignment destroys the former host and its windows, which frees
        // the control objects to be attached to the new ones.
        m_host = std::make_unique<CSkinHost>();
        m_host->m_bDrag = dragByBackground;
        ASSERT_TRUE(m_host->Create(IDD_SKIN, nullptr));
        m_host->MoveWindow(100, 100, 300, 60, FALSE);
        ASSERT_TRUE(m_box.SubclassDlgItem(IDC_BOX, m_host.get()));
        ASSERT_TRUE(m_push.SubclassDlgItem(IDC_PUSH, m_host.get()));
        ASSERT_TRUE(m_label.SubclassDlgItem(IDC_LABEL, m_host.get()));
        ASSERT_TRUE(m_meter.SubclassDlgItem(IDC_METER, m_host.get()));
        ASSERT_TRUE(m_slider.SubclassDlgItem(IDC_SLIDER, m_host.get()));
        ASSERT_TRUE(m_knob.SubclassDlgItem(IDC_KNOB, m_host.get()));
        Place(m_box, 4, 4, 12, 12);
        Place(m_push, 40, 4, 12, 12);
        Place(m_label, 60, 4, 74, 14);
        Place(m_meter, 140, 4, 74, 6);
        Place(m_slider, 60, 30, 76, 16);
        Place(m_knob, 150, 30, 15, 15);
        m_host->ShowWindow(SW_SHOW);
        // The window is activated and its events handled here because the focus checks need an
        // active window.
        m_host->GetWidget()->activateWindow();
        QCoreApplication::processEvents();
    }
    static void Place(CWnd& control, int x, int y, int cx, int cy)
    {
        // SWP_NOSENDCHANGING keeps the control from being asked about the new size, so it gets
        // exactly the one given.
        control.SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    }
    static QRgb At(CWnd& control, int x, int y)
    {
        // Pending painting is done first; otherwise the pixel could show the state before the last
        // change.
        control.UpdateWindow();
        return ClientPixel(&control, x, y);
    }

    std::unique_ptr<CSkinHost> m_host;
    CSkinCheckbox m_box;
    CSkinButton m_push;
    CSkinLabel m_label;
    CSkinPeakMeter m_meter;
    CSkinSlider m_slider;
    CSkinAngleCtrl m_knob;
};

TEST_F(SkinControls, ControlsAskingForOneBitmapShareItUntilTheLastGivesItBack)
{
    const UINT digit = IDB_MIXER_TRACK_NUMBER;
    // The counts below are absolute, so the test needs a cache in which nobody else holds this
    // picture.
    ASSERT_EQ(g_bitmapManager.GetReferenceCount(digit), 0u);
    {
        CSkinCheckbox other;
        ASSERT_TRUE(other.SubclassDlgItem(IDC_OTHER_BOX, m_host.get()));
        // The 0 stands for the disabled picture, for which the normal one is then used, so one box
        // takes the digit twice and two boxes four times.
        m_box.SetSkin(digit, IDB_MIXER_TRACK_NUMBER_ON, 0, CString());
        other.SetSkin(digit, IDB_MIXER_TRACK_NUMBER_ON, 0, CString());
        EXPECT_EQ(g_bitmapManager.GetReferenceCount(digit), 4u) << "two boxes, as normal and as disabled picture";
        EXPECT_EQ(m_box.GetSkinBitmap(CSkinButton::BITMAP_NORMAL), other.GetSkinBitmap(CSkinButton::BITMAP_NORMAL));
        EXPECT_TRUE(HasPicture(m_box.GetSkinBitmap(CSkinButton::BITMAP_NORMAL)));
    }
    EXPECT_EQ(g_bitmapManager.GetReferenceCount(digit), 2u) << "the other box gave its back";
    // Giving the box a red skin frees the digit and its checked picture (minus 2) and loads the
    // red one (plus 1). Red serves as normal and as disabled picture, yet is a single entry.
    const int entries = g_bitmapManager.GetEntryCount();
    m_box.SetSkin(IDB_TEST_RED, 0, 0, CString());
    EXPECT_EQ(g_bitmapManager.GetReferenceCount(digit), 0u);
    EXPECT_EQ(g_bitmapManager.GetEntryCount(), entries - 2 + 1) << "the digits' two entries went with their last users, the red came";

    CBitmap* fresh = g_bitmapManager.GetBitmap(digit);
    EXPECT_TRUE(HasPicture(fresh)) << "loaded again";
    // Each GetBitmap needs its ReleaseBitmap, or the entry would stay in the cache for later
    // tests.
    g_bitmapManager.ReleaseBitmap(fresh);
    CBitmap unknown;
    g_bitmapManager.ReleaseBitmap(&unknown);  // not the cache's: nothing happens
    CBitmap* missing = g_bitmapManager.GetBitmap(0xFFF0);
    EXPECT_FALSE(HasPicture(missing)) << "an id without a picture draws nothing";
    g_bitmapManager.ReleaseBitmap(missing);
}

TEST_F(SkinControls, ACheckBoxTogglesOnThePressTellsOnceAndNeverTakesTheFocus)
{
    m_box.SetSkin(IDB_TEST_RED, IDB_TEST_BLUE, 0, CString());
    // The focus is put elsewhere first, so that a check box taking it on a click would show.
    m_push.SetFocus();
    ASSERT_FALSE(m_box.GetCheck());
    SendMouse(&m_box, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
    EXPECT_TRUE(m_box.GetCheck()) << "checked on the press";
    EXPECT_EQ(m_host->commands, (std::vector<std::pair<UINT, int>>{{IDC_BOX, BN_CLICKED}}));
    EXPECT_EQ(At(m_box, 5, 5), ToRgb(kBlue)) << "the checked picture";
    SendMouse(&m_box, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));
    EXPECT_EQ(m_host->commands.size(), 1u) << "the release tells nothing";
    EXPECT_EQ(CWnd::GetFocus(), &m_push);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // A whole click, press and release, toggles once more and sends the second command. The count
    // is still 2 after SetCheck, so setting the check from code sends none.
    Click(&m_box, QPoint(5, 5));
    EXPECT_FALSE(m_box.GetCheck());
    EXPECT_EQ(At(m_box, 5, 5), ToRgb(kRed));
    m_box.SetCheck(TRUE);
    EXPECT_TRUE(m_box.GetCheck());
    EXPECT_EQ(m_host->commands.size(), 2u) << "the program's check tells nothing";
}

TEST_F(SkinControls, WithoutAPictureForItsStateAControlShowsTheBackgroundUnderIt)
{
    m_box.SetSkin(IDB_TEST_RED, 0, 0, CString());
    m_box.SetCheck(TRUE);
    EXPECT_EQ(At(m_box, 5, 5), ToRgb(kBackground)) << "a checked box without a checked picture";
    m_push.SetSkin(IDB_TEST_RED, 0, 0, CString());
    EXPECT_EQ(At(m_push, 5, 5), ToRgb(kRed));
    // Press and release are sent apart to tell the two notices from each other: the skin notice
    // comes with the press, BN_CLICKED with the release.
    SendMouse(&m_push, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
    EXPECT_EQ(At(m_push, 5, 5), ToRgb(kBackground)) << "pressed, without a pressed picture";
    EXPECT_EQ(m_host->heard, std::vector<std::string>{"down " + std::to_string(IDC_PUSH)});
    SendMouse(&m_push, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));
    EXPECT_EQ(m_host->commands, (std::vector<std::pair<UINT, int>>{{IDC_PUSH, BN_CLICKED}})) << "a push button clicks on the release";
    m_push.EnableWindow(FALSE);
    EXPECT_EQ(At(m_push, 5, 5), ToRgb(kRed)) << "a disabled id of 0 uses the normal picture";
}

TEST_F(SkinControls, TheDimmingMeshLiesOverACheckBoxOnTheParentsGrid)
{
    m_box.SetSkin(IDB_TEST_RED, 0, 0, CString());
    // The flag is a bare member that repaints nothing by itself, hence the Invalidate.
    m_box.m_bMesh = TRUE;
    m_box.Invalidate();
    // The box lies at (4, 4): the parent's grid puts grey where x + y is even in its coordinates.
    EXPECT_EQ(At(m_box, 0, 0), ToRgb(RGB(128, 128, 128)));
    // In the parent's coordinates this pixel is (5, 4), sum 9, odd, so the red shows through; (0,
    // 0) is (4, 4), sum 8, and (1, 1) is (5, 5), sum 10, both grey.
    EXPECT_EQ(At(m_box, 1, 0), ToRgb(kRed));
    EXPECT_EQ(At(m_box, 1, 1), ToRgb(RGB(128, 128, 128)));
}

TEST_F(SkinControls, AMeterFillsThePartOfItsWidthItsLevelSays)
{
    m_meter.SetBitmaps(IDB_MIXER_METER, IDB_MIXER_METER_BAR);
    // The reference for "unlit", read before any level is set. The columns tested are compared
    // with this one pixel.
    const QRgb unlit = At(m_meter, 36, 3);
    struct Case {
        int level;
        // The meter is 74 pixels wide: level 50 lights 74 x 50 / 100 = 37 columns, 0 to 36, and
        // level 100 lights 0 to 73. Levels outside 0 to 100 are clamped, so 250 behaves as 100 and
        // -20 as 0.
        int lastLit;  // -1: none
    } cases[] = {{50, 36}, {0, -1}, {100, 73}, {250, 73}, {-20, -1}};
    for (const Case& c : cases) {
        m_meter.SetLevel(c.level);
        EXPECT_EQ(m_meter.GetLevel(), std::clamp(c.level, 0, 100)) << c.level;
        // The bar's cells are two pixels lit and one dark: look at the lit column of each cell.
        for (int x : {0, 36, 39, 72}) {
            const bool lit = x <= c.lastLit;
            // The dark third pixel of a cell looks the same at any level and would say nothing.
            if (x % 3 == 2)
                continue;
            EXPECT_EQ(At(m_meter, x, 3) != unlit, lit) << "level " << c.level << " at " << x;
        }
    }
}

TEST_F(SkinControls, ALabelShowsItsAmpersandsAndAnEmptyTextAsBlanks)
{
    m_label.SetText("A&B");
    EXPECT_EQ(m_label.GetWindowText(), "A&&B") << "the prefix doubled, so that it shows";
    m_label.SetText("");
    EXPECT_EQ(m_label.GetWindowText(), "        ");
    m_label.SetText("钢琴");
    // Painting now empties the update region. If the second SetText invalidated the label, that
    // would be the only thing left pending.
    m_label.UpdateWindow();
    m_label.SetText("钢琴");
    CRect pending;
    EXPECT_FALSE(m_label.GetUpdateRect(&pending)) << "the same text again paints nothing";
    Click(&m_label, QPoint(3, 3));
    EXPECT_EQ(m_host->heard, std::vector<std::string>{"label " + std::to_string(IDC_LABEL)});
}

TEST_F(SkinControls, ASliderReleaseReportsTheEndOfTheTrackWithItsPosition)
{
    m_slider.SetBitmaps(IDB_MIXER_SLIDER, IDB_MIXER_THUMB);
    m_slider.SetRange(0, 127);
    m_slider.SetPos(100);
    CRect thumb;
    // The thumb's place depends on the range and the position, so it is asked for after both are
    // set. Its centre is sure to be a grip on the thumb.
    m_slider.GetThumbRect(&thumb);
    const QPoint grip(thumb.CenterPoint().x, thumb.CenterPoint().y);
    SendMouse(&m_slider, QEvent::MouseButtonPress, Qt::LeftButton, grip);
    EXPECT_TRUE(m_slider.IsTracking()) << "a tip follows the drag";
    EXPECT_FALSE(m_host->ToolTipsEnabled()) << "the parent's own tips wait";
    // In a Qt move event the first button argument is NoButton, since no button changed; the held
    // one goes into the button state. Without it the move would not look like a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip - QPoint(30, 0)), QPointF(m_slider.GetWidget()->mapToGlobal(grip - QPoint(30, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_slider.GetWidget(), &move);
    // The exact value depends on the sizes of track and thumb, so the test asks just for a smaller
    // one and keeps it to compare with the release.
    const int dragged = m_slider.GetPos();
    EXPECT_LT(dragged, 100);
    SendMouse(&m_slider, QEvent::MouseButtonRelease, Qt::LeftButton, grip - QPoint(30, 0));
    ASSERT_FALSE(m_host->heard.empty());
    // Earlier notices may come from the drag itself; the last one must be the end of the track.
    EXPECT_EQ(m_host->heard.back(), "scroll " + std::to_string(IDC_SLIDER) + " " + std::to_string(TB_ENDTRACK) + " " + std::to_string(dragged));
    EXPECT_FALSE(m_slider.IsTracking());
    EXPECT_TRUE(m_host->ToolTipsEnabled());

    // A double-click on the thumb is told to the parent; one beside it is not.
    m_slider.GetThumbRect(&thumb);
    SendMouse(&m_slider, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(thumb.CenterPoint().x, thumb.CenterPoint().y));
    // Picks a point clear of the thumb: x = 2 if the thumb starts beyond 20, else 74, which is
    // still inside the slider's 76 pixels.
    SendMouse(&m_slider, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(thumb.left > 20 ? 2 : 74, 8));
    EXPECT_EQ(m_host->doubleClicks, std::vector<UINT>{IDC_SLIDER});
}

TEST_F(SkinControls, AKnobDraggedRightOfItsCentreTakesTwoValuesAPixel)
{
    m_knob.SetRange(0, 127);
    m_knob.SetValue(64);
    m_knob.UpdateWindow();
    // The middle of the 15 by 15 knob, from which the steps below are measured.
    const QPoint centre(7, 7);
    SendMouse(&m_knob, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(3, 12));
    EXPECT_TRUE(m_knob.IsDragging()) << "a press anywhere on the knob grabs it";
    EXPECT_EQ(CWnd::GetCapture(), &m_knob);
    struct Step {
        int dx;
        int value;
        int bearing;
    } steps[] = {{10, 83, 38}, {40, 127, 127}, {-40, 0, 230}, {0, 63, 357}};
    for (const Step& s : steps) {
        const QPoint to = centre + QPoint(s.dx, 3);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(m_knob.GetWidget()->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_knob.GetWidget(), &move);
        EXPECT_EQ(m_knob.GetValue(), s.value) << s.dx;
        EXPECT_EQ(m_knob.GetBearing(), s.bearing) << s.dx;
        // Guards the back() below, which must not be called on an empty list.
        ASSERT_FALSE(m_host->scrolls.empty());
        EXPECT_EQ(m_host->scrolls.back(), std::make_pair(UINT(IDC_KNOB), s.value)) << "each step is told";
    }
    SendMouse(&m_knob, QEvent::MouseButtonRelease, Qt::LeftButton, centre);
    EXPECT_FALSE(m_knob.IsDragging());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    SendMouse(&m_knob, QEvent::MouseButtonDblClick, Qt::LeftButton, centre);
    EXPECT_EQ(m_host->doubleClicks, std::vector<UINT>{IDC_KNOB});
}

TEST_F(SkinControls, TheKnobsPointerFollowsItsValueAndItsTipTellsWhatThePointerSends)
{
    m_knob.SetRange(0, 127);
    struct Case {
        int value;
        int kept;
        int bearing;
        CPoint tip;
    } cases[] = {{0, 0, 230, CPoint(4, 13)}, {64, 64, 0, CPoint(7, 1)}, {127, 127, 127, CPoint(10, 12)}, {200, 127, 127, CPoint(10, 12)}};
    for (const Case& c : cases) {
        m_knob.SetValue(c.value);
        m_knob.Redraw();
        m_knob.UpdateWindow();
        EXPECT_EQ(m_knob.GetValue(), c.kept) << c.value;
        EXPECT_EQ(m_knob.GetBearing(), c.bearing) << c.value;
        EXPECT_EQ(m_knob.GetPointerTip(), c.tip) << c.value;
    }
    EXPECT_EQ(At(m_knob, 7, 7), ToRgb(RGB(255, 0, 0))) << "the red pointer starts at the centre";
    m_knob.SetTipMode(1);
    // 150 lies in the gap at the bottom, between the highest value's 127 and the lowest value's
    // 230, so the knob does not keep it as given.
    m_knob.SetBearing(150);
    EXPECT_EQ(m_knob.GetTipText(), " 201 ");
    EXPECT_EQ(m_knob.GetBearing(), 129) << "moved out of the dead zone";
    // The former range of 0 to 127 stays in force, so the minimum is 0 and not 50 or 10.
    m_knob.SetRange(50, 10);
    EXPECT_EQ(m_knob.GetRangeMin(), 0) << "a range whose minimum is not below its maximum changes nothing";
}

TEST_F(SkinControls, APressOnTheBareBackgroundDragsTheDialogButAControlsPressNotice)
{
    // SetUp has opened a host that does not drag; this one replaces it.
    Open(TRUE);
    // Mouse events made by the test do not press the real button, so the hook reports the left
    // button as held: the high bit, 0x8000, means down. TearDown removes the hook.
    kiv::SetKeyStateHook([](int vk) -> SHORT { return vk == VK_LBUTTON ? SHORT(0x8000) : SHORT(0); });
    // A control's press notice carries the point (0, 0), which is bare background.
    m_knob.SetRange(0, 127);
    SendMouse(&m_knob, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(7, 7));
    // Lets anything queued by the press take effect first, so that a drag started late would be
    // caught by the capture check.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_host->presses, 1);
    EXPECT_EQ(CWnd::GetCapture(), &m_knob) << "the knob keeps the mouse; the dialog does not move";
    SendMouse(&m_knob, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(7, 7));

    // (250, 50) is clear of the controls: the meter reaches furthest right, to x = 214.
    SendMouse(m_host.get(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(250, 50));
    QCoreApplication::processEvents();
    EXPECT_EQ(CWnd::GetCapture(), m_host.get()) << "the bare background starts the dialog's drag";
    // Ends the drag, which has no release event of its own here.
    CWnd::ReleaseCapture();
}

}  // namespace
