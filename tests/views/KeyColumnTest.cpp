// The key-column drawers: the keyboard's and the drum rows' geometry at the zooms the roll uses,
// the hit tests where pictures overlap, pressed keys, the pictures' transparency, and the drum
// names a tone definition gives.
#include "CBitmap.h"
#include "CDC.h"
#include "CModalRunner.h"
#include "CPianoDrawer.h"
#include "KivResourceIds.h"
#include "ToneFiles.h"
#include "ToneTestUtil.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

class KeyColumn : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        // The runner is shared by all tests. Clearing it here means a test that reads the message
        // boxes finds only its own.
        CModalRunner::Get().Reset();
        // The second argument is the number of pictures in the table, and so the first index that
        // LoadPicture refuses.
        m_piano.SetPatternTable(CPianoDrawer::kPictureIds, 24);
        m_drum.SetPatternTable(CDrumDrawer::kPictureIds, 2);
    }
    // Takes the drum drawer by reference, which the piano drawer also converts to, so one helper
    // serves both. A key without a rectangle fails the test here.
    CRect Key(CDrumDrawer& drawer, int key)
    {
        CRect r;
        EXPECT_TRUE(drawer.GetKeyRect(key, r)) << key;
        return r;
    }
    CRect Row(CDrumDrawer& drawer, int key)
    {
        CRect r;
        drawer.GetRowRect(key, r);
        return r;
    }
    CPianoDrawer m_piano;
    CDrumDrawer m_drum;
};

TEST_F(KeyColumn, OctaveAndColumnHeightFollowTheZoomOneScaledAdvanceAtATime)
{
    // Each step from key to key is scaled and rounded down by itself, so the octave is the sum of
    // rounded steps: at 90 it is 107, not 126 x 0.9 = 113. The column is ten octaves plus keys 120
    // to 127, which reach from the octave's bottom up to slot 7: at 100 that is 10 x 126 + (126 -
    // 36) = 1350. Drum rows are 18 pixels scaled the same way, 16 at 90, times 128.
    struct Case {
        int zoom;
        int octave, total, drumTotal;
        int slotTops[12];  // slot 0 (C) to slot 11 (B)
    } cases[] = {
        {100, 126, 1350, 2304, {108, 105, 90, 83, 72, 54, 51, 36, 30, 18, 11, 0}},
        {90, 107, 1147, 2048, {91, 89, 76, 70, 61, 45, 43, 30, 25, 15, 9, 0}},
        {50, 59, 632, 1152, {50, 49, 42, 39, 34, 25, 24, 17, 14, 8, 5, 0}},
        {110, 133, 1425, 2432, {114, 111, 95, 88, 76, 57, 54, 38, 32, 19, 12, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_EQ(m_piano.SetZoom(c.zoom), c.total);
        EXPECT_EQ(m_piano.GetOctaveSize(), CSize(108, c.octave));
        EXPECT_EQ(m_drum.SetZoom(c.zoom), c.drumTotal);
        for (int slot = 0; slot < 12; ++slot) {
            CRect r;
            ASSERT_TRUE(m_piano.GetSlotRect(slot, r));
            EXPECT_EQ(r.top, c.slotTops[slot]) << "slot " << slot;
        }
        EXPECT_EQ(Key(m_piano, 127).top, 0) << "key 127 starts the column";
    }
}

TEST_F(KeyColumn, KeysLieOctaveAboveOctaveWithWhiteKeys18AndBlackKeys11PixelsHigh)
{
    m_piano.SetZoom(100);
    // Five octaves lie below key 60, so its bottom is 1350 - 5 x 126 = 720 and its top is 18
    // pixels higher.
    EXPECT_EQ(Key(m_piano, 60), CRect(0, 702, 108, 720));
    // The octave of keys 60 to 71 starts at 594, and slot 1 lies 105 below that. The picture is
    // narrower than a white key's, 69 of 108 pixels.
    EXPECT_EQ(Key(m_piano, 61), CRect(0, 699, 69, 710));
    EXPECT_EQ(Key(m_piano, 72), CRect(0, 702 - 126, 108, 720 - 126));
    EXPECT_EQ(Key(m_piano, 0).bottom, 1350);
    EXPECT_EQ(m_piano.GetKeyColor(61), CDrumDrawer::KEY_BLACK);
    EXPECT_EQ(m_piano.GetKeyColor(60), CDrumDrawer::KEY_WHITE);
    EXPECT_EQ(m_piano.GetKeyColor(-1), CDrumDrawer::KEY_INVALID);
    CRect r;
    EXPECT_FALSE(m_piano.GetKeyRect(-1, r));
}

TEST_F(KeyColumn, AWhiteKeysRowLeavesOutWhatItsBlackNeighboursCover)
{
    m_piano.SetZoom(100);
    struct Case {
        int key;
        CRect row;
    } cases[] = {
        {60, CRect(0, 710, 108, 720)},          // C: below C#
        {61, CRect(0, 699, 69, 710)},           // a black key keeps its picture
        {62, CRect(0, 677 + 11, 108, 699)},     // D: between D# and C#
        {64, CRect(0, 666, 108, 677)},          // E: above D#, nothing above it
        {65, CRect(0, 648 + 8, 108, 666)},      // F: below F#
        {127, CRect(0, 5, 108, 18 - 3)},        // G at the top: below the place of key 128
    };
    // Rows, unlike key rectangles, do not overlap: a white key's row gives up the part that a
    // neighbouring black key's picture covers.
    for (const Case& c : cases)
        EXPECT_EQ(Row(m_piano, c.key), c.row) << c.key;
    // Rows meet without gaps or overlaps from key 0 to key 127.
    for (int key = 0; key < 127; ++key)
        EXPECT_EQ(Row(m_piano, key).top, Row(m_piano, key + 1).bottom) << key;
}

TEST_F(KeyColumn, WhereABlackKeyLiesOverAWhiteOneHitTestsDiffer)
{
    m_piano.SetZoom(100);
    int colour = -1;
    // The lower part of key 61's picture lies over key 60's.
    EXPECT_EQ(m_piano.KeyFromPoint(CPoint(10, 705), &colour), 61);
    EXPECT_EQ(colour, CDrumDrawer::KEY_BLACK);
    // KeyFromY goes by height alone: 705 is already below 702, the top of key 60's picture, so the
    // white key wins although the black picture reaches down to 710.
    EXPECT_EQ(m_piano.KeyFromY(CPoint(10, 705), &colour), 60);
    EXPECT_EQ(colour, CDrumDrawer::KEY_WHITE);
    // Right of the black keys the white key answers.
    EXPECT_EQ(m_piano.KeyFromPoint(CPoint(80, 705), nullptr), 60);
    // A black key answers KeyFromY only above the next lower white key: 3 pixels.
    for (int y = 698; y <= 703; ++y)
        EXPECT_EQ(m_piano.KeyFromY(CPoint(0, y), nullptr), y >= 699 && y < 702 ? 61 : y < 699 ? 62 : 60) << y;
    // The origin moves what the drawer is asked about.
    m_piano.SetOrigin(0, 100);
    // With the origin at y 100, 805 is the same spot as 705 before.
    EXPECT_EQ(m_piano.KeyFromPoint(CPoint(80, 805), nullptr), 60);
    // A miss answers -1 and also overwrites the colour, so no value from an earlier hit remains.
    EXPECT_EQ(m_piano.KeyFromPoint(CPoint(80, -1), &colour), -1);
    EXPECT_EQ(colour, CDrumDrawer::KEY_INVALID);
    EXPECT_EQ(m_piano.KeyFromPoint(CPoint(108, 805), nullptr), -1) << "right edges are outside";
}

TEST_F(KeyColumn, DrumRowsAreEqualAndAnswerTheirOwnKey)
{
    m_drum.SetZoom(90);
    for (int key : {0, 9, 60, 127}) {
        // Key 127 is on top and each row is 16 pixels high, so key 0 ends at 128 x 16 = 2048.
        EXPECT_EQ(Key(m_drum, key), CRect(0, (127 - key) * 16, 108, (128 - key) * 16)) << key;
        EXPECT_EQ(Row(m_drum, key), Key(m_drum, key)) << key;
        EXPECT_EQ(m_drum.GetKeyColor(key), CDrumDrawer::KEY_WHITE);
    }
    int colour = -1;
    // y 16 is the bottom edge of key 127's row and the top edge of key 126's. KeyFromPoint leaves
    // bottom edges out, so 126 is the only match.
    EXPECT_EQ(m_drum.KeyFromPoint(CPoint(5, 16), &colour), 126);
    EXPECT_EQ(colour, CDrumDrawer::KEY_WHITE);
    // KeyFromY ignores x, so 500 still hits a column 108 wide.
    EXPECT_EQ(m_drum.KeyFromY(CPoint(500, 16), nullptr), 126) << "both edges count, the lower key first";
    EXPECT_EQ(m_drum.KeyFromPoint(CPoint(5, 2048), &colour), -1);
    EXPECT_EQ(colour, CDrumDrawer::KEY_INVALID);
}

TEST_F(KeyColumn, PressingMarksTheKeyAndHandsOutWhatToRepaint)
{
    m_drum.SetZoom(100);
    m_drum.SetOrigin(3, 4);
    CRect r;
    EXPECT_TRUE(m_drum.PressKey(5, r));
    // 122 rows of 18 pixels lie above key 5, and the origin (3, 4) is added, so the rectangle can
    // be repainted as it is.
    EXPECT_EQ(r, CRect(3, 122 * 18 + 4, 111, 123 * 18 + 4));
    EXPECT_TRUE(m_drum.IsKeyPressed(5));
    EXPECT_TRUE(m_drum.ReleaseKey(5, r));
    EXPECT_FALSE(m_drum.IsKeyPressed(5));
    // The first numbers outside 0 to 127 on either side.
    for (int key : {-1, 128}) {
        EXPECT_FALSE(m_drum.PressKey(key, r)) << key;
        EXPECT_FALSE(m_piano.ReleaseKey(key, r)) << key;
    }
    m_piano.SetZoom(100);
    EXPECT_TRUE(m_piano.PressKey(61, r));
    EXPECT_EQ(r, CRect(0, 699, 69, 710));
    EXPECT_TRUE(m_piano.IsKeyPressed(61));
}

// The pictures as drawn on a green ground: white keys let it show where black keys cover them.
TEST_F(KeyColumn, WhiteKeyPicturesAreTransparentWhereBlackKeysLie)
{
    m_piano.SetZoom(100);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    // Larger than the 108 x 18 key, so that drawing outside the rectangle would show on the
    // ground.
    ASSERT_TRUE(bitmap.CreateDIBSection32(&dc, 120, 30));
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect all(0, 0, 120, 30);
    const COLORREF green = RGB(0, 200, 0);
    auto pixel = [&](int x, int y) { return dc.GetPixel(x, y); };
    struct Case {
        int key;
        bool pressed;
        int clearTop, clearBottom;  // rows showing the ground at the left
    } cases[] = {{60, false, 7, 0}, {64, false, 0, 7}, {67, false, 5, 3}, {69, true, 3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Fresh ground for each case, since a transparent part would otherwise show the key drawn
        // before.
        dc.FillSolidRect(&all, green);
        CRect r(0, 0, 108, 18);
        CRect ignored;
        // Key 69 comes last and is still pressed when the loop ends; the comparison below relies
        // on that.
        if (c.pressed)
            m_piano.PressKey(c.key, ignored);
        m_piano.DrawKey(&dc, r, c.key);
        EXPECT_EQ(pixel(30, 0), c.clearTop > 0 ? green : pixel(30, 9));
        // clearTop is the first row that belongs to the key. For key 60 rows 0 to 6 show the
        // ground and row 7 has the key's colour.
        EXPECT_EQ(pixel(30, c.clearTop), pixel(30, 9)) << "the key's own colour below the covered rows";
        EXPECT_EQ(pixel(30, 17), c.clearBottom > 0 ? green : pixel(30, 17));
        EXPECT_NE(pixel(80, 0), green) << "right of the black keys the white key is whole";
        EXPECT_NE(pixel(30, 9), green);
        EXPECT_EQ(pixel(110, 9), green) << "nothing outside the rectangle";
    }
    // Pressed and released keys differ.
    dc.FillSolidRect(&all, green);
    // Drawn while still pressed, then released and drawn again at the same place.
    m_piano.DrawKey(&dc, CRect(0, 0, 108, 18), 69);
    const COLORREF pressed = pixel(30, 9);
    CRect ignored;
    m_piano.ReleaseKey(69, ignored);
    m_piano.DrawKey(&dc, CRect(0, 0, 108, 18), 69);
    EXPECT_NE(pixel(30, 9), pressed);
    // Pictures are held per slot of the octave, and 69 % 12 is slot 9.
    EXPECT_EQ(m_piano.GetLoadedPicture(9), UINT(IDB_KEY_WHITE_TOP3_BOTTOM5)) << "the slot holds the normal picture again";
    // GDI does not delete a bitmap that is selected into a context, and this one is destroyed
    // before the context is.
    dc.SelectObject(old);
}

TEST_F(KeyColumn, APictureIndexOutsideTheTableIsRefusedWithItsMessage)
{
    // Valid indexes run from 0 to the count less one, so 2 and 24 are the first ones refused.
    m_drum.LoadPicture(0, 2);
    m_piano.LoadPicture(0, 24);
    std::vector<CString> texts;
    for (const auto& box : CModalRunner::Get().MessageBoxesShown())
        texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<CString>{"Drum pattern no invalid.", "Piano pattern no invalid."}));
    // A refused index loads nothing, and 0 stands for a slot without a picture.
    EXPECT_EQ(m_drum.GetLoadedPicture(0), 0u);
}

TEST_F(KeyColumn, DrumNamesComeFromThePortsToneDefinition)
{
    using tonetest::Gbk;
    std::string rows;
    // One line for each key, in key order, so a line's position is its key number. Key 36 has a
    // name in two columns; the empty lines give the other keys no name.
    for (int key = 0; key < 128; ++key)
        rows += key == 36 ? Gbk("大鼓") + "," + "Kit2Kick\n" : "\n";
    auto instrument = tonetest::LoadBytes("HORIZ_XSB,1\nKIVSX_DRTN\nTYPE,T\nPAGE,127,Keys\nTONE\n" + rows);
    m_drum.LoadDrumNames(0, 0, 0);
    EXPECT_EQ(m_drum.GetDrumName(36), "") << "no definition for the port";
    // The map is global and holds a bare pointer, while the local variable keeps the definition
    // alive.
    g_portInstruments[0] = instrument.get();
    m_drum.LoadDrumNames(0, 0, 0);
    EXPECT_EQ(m_drum.GetDrumName(36), "大鼓");
    EXPECT_EQ(m_drum.GetDrumName(35), "");
    m_drum.LoadDrumNames(0, 1, 0);
    EXPECT_EQ(m_drum.GetDrumName(36), "Kit2Kick") << "the program is the column";
    // Taking the entry out tests the port without a definition again, and it leaves no pointer in
    // the global map once this test's definition is gone.
    g_portInstruments.erase(0);
    m_drum.LoadDrumNames(0, 1, 0);
    EXPECT_EQ(m_drum.GetDrumName(36), "") << "every load starts afresh";
}

}  // namespace
}  // namespace kiv::test
