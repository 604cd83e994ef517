// The on-screen piano: its key geometry and hit tests, the notes its keys play at each octave,
// and the messages its mouse, computer keys, hold mode and octave changes post to the parent.
#include "CPianoKeyCtrl.h"
#include "KivResourceIds.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <utility>
#include <vector>

namespace {

using namespace kiv::test;

// The window the keyboard posts to: it keeps every message as (down, wParam).
class CKeyListener : public CWnd {
public:
    CKeyListener()
    {
        HandleMessage(WM_KIV_PIANOKEY_DOWN, &CKeyListener::OnDown);
        HandleMessage(WM_KIV_PIANOKEY_UP, &CKeyListener::OnUp);
    }
    std::vector<std::pair<bool, DWORD>> posts;

private:
    LRESULT OnDown(WPARAM note, LPARAM) { return posts.emplace_back(true, DWORD(note)), 0; }
    LRESULT OnUp(WPARAM note, LPARAM) { return posts.emplace_back(false, DWORD(note)), 0; }
};

using Posts = std::vector<std::pair<bool, DWORD>>;
constexpr bool kDown = true, kUp = false;

class PianoKeyCtrl : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UiApp(); }
    void SetUp() override
    {
        const int released[12] = {IDB_PIANO_KEY_CF, IDB_PIANO_KEY_BLACK, IDB_PIANO_KEY_D, IDB_PIANO_KEY_BLACK,
                                   IDB_PIANO_KEY_EB, IDB_PIANO_KEY_CF, IDB_PIANO_KEY_BLACK, IDB_PIANO_KEY_G,
                                   IDB_PIANO_KEY_BLACK, IDB_PIANO_KEY_A, IDB_PIANO_KEY_BLACK, IDB_PIANO_KEY_EB};
        int ids[24];
        for (int i = 0; i < 12; ++i) {
            ids[i] = released[i];
            ids[i + 12] = released[i] + IDB_PIANO_KEY_PRESSED_OFFSET;
        }
        CPianoKeyCtrl::SetKeyBitmapIds(ids);
        ASSERT_TRUE(m_parent.Create(nullptr, "keys", WS_OVERLAPPED, CRect(0, 0, 300, 120), nullptr, 0));
        ASSERT_TRUE(m_piano.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 210, 76), &m_parent, 1058));
    }
    void TearDown() override
    {
        m_piano.DestroyWindow();
        m_parent.DestroyWindow();
    }
    // What was posted since the last call.
    Posts Take()
    {
        QCoreApplication::processEvents();
        return std::exchange(m_parent.posts, {});
    }
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton) { SendMouse(&m_piano, type, button, p); }

    CKeyListener m_parent;
    CPianoKeyCtrl m_piano;
};

TEST_F(PianoKeyCtrl, KeysLieWhereTheirPicturesAndOverlapsPutThemAndBlackKeysWinTheHitTest)
{
    // Black keys 12 x 46, white keys 18 x 76, each moved under its neighbours by its overlaps.
    const int lefts[CPianoKeyCtrl::kKeys] = {0, 6, 20, 23, 40, 50, 57, 71, 74, 91, 101, 108, 120, 125, 139, 142, 159, 169, 176, 190};
    for (int key = 0; key < CPianoKeyCtrl::kKeys; ++key) {
        const bool black = CPianoKeyCtrl::IsBlackKey(key);
        EXPECT_EQ(m_piano.GetKeyRect(key), CRect(lefts[key], 0, lefts[key] + (black ? 12 : 18), black ? 46 : 76)) << key;
    }
    struct Case {
        CPoint point;
        int key;
    };
    const Case cases[] = {
        {{51, 20}, 5},   // C♯ over C and D
        {{51, 60}, 4},   // below C♯: C
        {{57, 60}, 6},   // C and D overlap by a pixel: the later white key
        {{2, 20}, 0},    // the first G♯
        {{2, 60}, -1},   // under it, left of the first white key
        {{201, 10}, 19}, // the last D♯
        {{205, 10}, -1},
        {{100, 76}, -1}, // below the keys
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_piano.HitTestKey(c.point), c.key) << c.point.x << "," << c.point.y;
}

TEST_F(PianoKeyCtrl, TheOctaveChoosesTheNotesOfTheKeys)
{
    struct Case {
        int octave;
        int key;
        int note;
    };
    const Case cases[] = {{5, 4, 60}, {5, 0, 56}, {1, 0, 8}, {1, 19, 27}, {9, 19, 123}, {9, 0, 104}, {0, 7, 7}};
    for (const Case& c : cases) {
        m_piano.SetOctave(c.octave);
        EXPECT_EQ(m_piano.NoteOfKey(c.key), c.note) << c.octave << " " << c.key;
    }
}

TEST_F(PianoKeyCtrl, AGlideReleasesEachKeyAsItLeavesItAndTheReleaseOutsideLetsTheLastGo)
{
    Mouse(QEvent::MouseButtonPress, {45, 60});  // C
    Mouse(QEvent::MouseMove, {47, 62});        // still C
    Mouse(QEvent::MouseMove, {65, 60});        // D
    EXPECT_EQ(Take(), (Posts{{kDown, 60}, {kUp, 60}, {kDown, 62}}));
    EXPECT_TRUE(m_piano.IsNoteDown(62));
    Mouse(QEvent::MouseButtonRelease, {400, 60});
    EXPECT_EQ(Take(), (Posts{{kUp, 62}}));
    EXPECT_FALSE(m_piano.IsNoteDown(62));
    // A move without the button pressed plays nothing.
    Mouse(QEvent::MouseMove, {45, 60});
    EXPECT_TRUE(Take().empty());
}

TEST_F(PianoKeyCtrl, AutoRepeatPostsOneDownAndHoldModeTogglesWithItsTwoReleaseCodes)
{
    m_piano.KeyDown(4, TRUE);
    m_piano.KeyDown(4, TRUE);  // auto-repeat
    m_piano.KeyUp(4, TRUE);
    m_piano.KeyUp(4, TRUE);    // not down any more
    EXPECT_EQ(Take(), (Posts{{kDown, 60}, {kUp, 60}}));

    m_piano.SetHoldMode(TRUE);
    m_piano.KeyDown(4, TRUE);
    m_piano.KeyUp(4, TRUE);  // let go, still held
    EXPECT_TRUE(m_piano.IsNoteDown(60));
    m_piano.KeyDown(4, TRUE);  // the next press lets it go
    EXPECT_EQ(Take(), (Posts{{kDown, 60}, {kUp, 60 + 0x80000000u}, {kUp, 60}}));
    EXPECT_FALSE(m_piano.IsNoteDown(60));

    // The mouse toggles too; its release says the key stays as it is.
    Mouse(QEvent::MouseButtonPress, {45, 60});
    Mouse(QEvent::MouseButtonRelease, {45, 60});
    Mouse(QEvent::MouseButtonPress, {45, 60});
    Mouse(QEvent::MouseButtonRelease, {45, 60});
    EXPECT_EQ(Take(), (Posts{{kDown, 60}, {kUp, DWORD(60 - 0x10000)}, {kUp, 60}, {kUp, DWORD(60 - 0x10000)}}));
}

TEST_F(PianoKeyCtrl, AnOctaveChangeReleasesTheHeldKeysFirstUnlessInHoldMode)
{
    m_piano.KeyDown(4, TRUE);
    m_piano.KeyDown(8, TRUE);
    Take();
    m_piano.SetOctave(6);
    m_piano.KeyDown(4, TRUE);
    EXPECT_EQ(Take(), (Posts{{kUp, 60}, {kUp, 64}, {kDown, 72}}));
    m_piano.SetOctave(6);  // unchanged: nothing
    EXPECT_TRUE(Take().empty());

    m_piano.SetHoldMode(TRUE);  // lets 72 go
    m_piano.KeyDown(4, TRUE);
    Take();
    m_piano.SetOctave(5);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(m_piano.IsNoteDown(72)) << "held keys keep their old notes";
}

TEST_F(PianoKeyCtrl, ARightClickReleasesEveryKeyInEitherMode)
{
    for (const BOOL hold : {FALSE, TRUE}) {
        m_piano.SetHoldMode(hold);
        Take();
        m_piano.KeyDown(6, TRUE);
        m_piano.KeyDown(4, TRUE);
        Take();
        Mouse(QEvent::MouseButtonPress, {150, 60}, Qt::RightButton);
        EXPECT_EQ(Take(), (Posts{{kUp, 60}, {kUp, 62}})) << hold;
        EXPECT_FALSE(m_piano.IsNoteDown(60));
    }
}

TEST_F(PianoKeyCtrl, HeldKeysAreDrawnPressedWithTheirLetters)
{
    m_piano.KeyDown(4, TRUE);
    m_piano.UpdateWindow();
    // The pressed C is blue-grey, the released D white; a black key is dark.
    const QRgb pressed = ClientPixel(&m_piano, 48, 30);
    const QRgb released = ClientPixel(&m_piano, 66, 60);
    const QRgb black = ClientPixel(&m_piano, 55, 20);
    EXPECT_LT(qRed(pressed), qBlue(pressed));
    EXPECT_GT(qRed(released), 200);
    EXPECT_GT(qBlue(released), 200);
    EXPECT_LT(qRed(black), 80);
    // The letter is red at the bottom of its key.
    bool red = false;
    for (int x = 40; x < 58; ++x)
        for (int y = 60; y < 76; ++y) {
            const QRgb c = ClientPixel(&m_piano, x, y);
            red = red || (qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80);
        }
    EXPECT_TRUE(red);
}

}  // namespace
