/*
 * Checks reading, drawing and storing of bitmaps against BMP files made in memory. MakeBmp turns a
 * BmpSpec into file bytes with a computable colour for each pixel, ReadFrom feeds them to the
 * fixture's one CDib and returns the message shown, and the tests recompute the colours to
 * compare. Since that CDib is kept through a test, a second read also shows what becomes of the
 * earlier picture.
 */
#include "CDib.h"

#include "CArchive.h"
#include "CBitmap.h"
#include "CDC.h"
#include "CFile.h"
#include "CModalRunner.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kiv::test {
namespace {

// A BMP file built field by field, so that each test can spoil one field.
struct BmpSpec {
    std::int32_t width = 4;
    std::int32_t height = 2;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;   // 0: leave it to the reader
    std::uint32_t colorsUsed = 0;
    std::uint32_t headerSize = 40;
    std::int64_t offsetDelta = 0;  // added to the right pixel offset
    std::int64_t truncate = 0;     // bytes cut off the end
    std::uint16_t planes = 1;
    std::uint16_t type = 0x4D42;
};

// BMP fields are little-endian, so the low byte goes first: the type 0x4D42 comes out as the
// letters B and M.
void Put16(std::vector<BYTE>& out, std::uint32_t v)
{
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}
void Put32(std::vector<BYTE>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}

// Pixel (x, y) from the top has the colour (x * 40, y * 80, 200) at 24 and 32 bits, and the
// palette index (x + y) % colours at 1, 4 and 8 bits, whose palette entry i is (i * 16, 0, 255 - i).
std::vector<BYTE> MakeBmp(const BmpSpec& s)
{
    // A negative height means that the rows are stored from the top down; the row count is its
    // magnitude.
    const std::uint32_t rows = std::uint32_t(s.height < 0 ? -s.height : s.height);
    // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, which round up to 4
    // words, or 16 bytes.
    const std::uint32_t stride = ((std::uint32_t(s.width) * s.bitCount + 31) / 32) * 4;
    // A stored colour count of 0 stands for the full table of the depth, 256 entries at 8 bits.
    // Depths above 8 get no table.
    const std::uint32_t colors = s.bitCount <= 8 ? (s.colorsUsed ? s.colorsUsed : 1u << s.bitCount) : 0;
    // The pixels follow the 14-byte file header, the info header and 4 bytes for each colour: 8
    // bits with 5 colours gives 14 + 40 + 20 = 74.
    const std::uint32_t offset = 14 + s.headerSize + 4 * colors;
    std::vector<BYTE> bits(stride * rows, 0);
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t y = s.height < 0 ? row : rows - 1 - row;  // the picture's row stored here
        BYTE* line = bits.data() + stride * row;
        for (std::uint32_t x = 0; x < std::uint32_t(s.width); ++x) {
            if (s.bitCount == 16) {
                continue;  // a depth the reader refuses: the pixels do not matter
            } else if (s.bitCount >= 24) {
                BYTE* px = line + x * (s.bitCount / 8);
                // The bytes of a pixel are stored blue, green, red; at 32 bits the fourth stays 0.
                px[0] = 200;
                px[1] = BYTE(y * 80);
                px[2] = BYTE(x * 40);
            } else {
                const std::uint32_t index = (x + y) % colors;
                const std::uint32_t bit = x * s.bitCount;
                // The leftmost pixel takes the high bits of its byte. At 4 bits pixel 0 is shifted
                // by 4 and pixel 1 by 0, so both share byte 0.
                line[bit / 8] |= BYTE(index << (8 - s.bitCount - bit % 8));
            }
        }
    }
    std::vector<BYTE> file;
    Put16(file, s.type);
    Put32(file, offset + std::uint32_t(bits.size()));
    Put32(file, 0);
    Put32(file, std::uint32_t(std::int64_t(offset) + s.offsetDelta));
    Put32(file, s.headerSize);
    Put32(file, std::uint32_t(s.width));
    Put32(file, std::uint32_t(s.height));
    Put16(file, s.planes);
    Put16(file, s.bitCount);
    Put32(file, s.compression);
    Put32(file, s.imageSize);
    Put32(file, 2835);
    Put32(file, 2835);
    Put32(file, s.colorsUsed);
    Put32(file, 0);
    // The fields above fill exactly 14 + 40 bytes. A smaller header size cuts them off here, so
    // the colour table and pixels still start where that size says.
    file.resize(14 + s.headerSize, 0);
    for (std::uint32_t i = 0; i < colors; ++i)
        Put32(file, (i * 16 & 0xFF) << 16 | (255 - i));
    file.insert(file.end(), bits.begin(), bits.end());
    file.resize(std::size_t(std::int64_t(file.size()) - s.truncate));
    return file;
}

class CDibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiApp();
        CModalRunner::Get().Reset();
    }
    void TearDown() override { CModalRunner::Get().Reset(); }

    // Reads the bytes; answers the message shown (empty when none).
    CString ReadFrom(const std::vector<BYTE>& bytes, BOOL* ok = nullptr)
    {
        CMemFile file;
        file.Write(bytes.data(), UINT(bytes.size()));
        file.Seek(0, CFile::begin);
        // The reset drops messages and unused answers of an earlier read, so the text returned
        // belongs to this read alone. The queued answer keeps an error box from counting as
        // unexpected.
        CModalRunner::Get().Reset();
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
        const BOOL read = m_dib.Read(file);
        if (ok)
            *ok = read;
        const auto& shown = CModalRunner::Get().MessageBoxesShown();
        return shown.empty() ? CString() : shown.back().text;
    }

    CDib m_dib;
};

TEST_F(CDibTest, ReadsEveryDepthRowOrderAndComputedImageSize)
{
    struct Case {
        const char* name;
        BmpSpec spec;
    };
    // The values follow BmpSpec's order: width, height, bit count, compression, image size,
    // colours used. The stored image size 12 * 2 is two rows of 4 pixels at 3 bytes, which need no
    // padding.
    const Case cases[] = {
        {"24 bits bottom-up", {5, 3, 24}},
        {"32 bits top-down", {3, -4, 32}},
        {"24 bits with the image size stored", {4, 2, 24, 0, 12 * 2}},
        {"8 bits, short colour table", {6, 2, 8, 0, 0, 5}},
        {"4 bits", {7, 3, 4}},
        {"1 bit top-down", {9, -2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BOOL ok = FALSE;
        EXPECT_EQ(ReadFrom(MakeBmp(c.spec), &ok), CString());
        ASSERT_TRUE(ok);
        const int rows = c.spec.height < 0 ? -c.spec.height : c.spec.height;
        EXPECT_EQ(m_dib.GetSize(), CSize(c.spec.width, rows));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < c.spec.width; ++x) {
                std::uint32_t expected;
                if (c.spec.bitCount >= 24) {
                    // GetPixel is expected to answer red in the high byte, then green, then blue,
                    // whatever the stored row order: pixel (1, 2) is 40, 160, 200.
                    expected = std::uint32_t(x * 40) << 16 | std::uint32_t(y * 80) << 8 | 200;
                } else {
                    const std::uint32_t colors = c.spec.colorsUsed ? c.spec.colorsUsed : 1u << c.spec.bitCount;
                    const std::uint32_t i = std::uint32_t(x + y) % colors;
                    // With 5 colours pixel (5, 1) has index 6 % 5 = 1, hence the colour (16, 0,
                    // 254).
                    expected = (i * 16 & 0xFF) << 16 | (255 - i);
                }
                EXPECT_EQ(m_dib.GetPixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST_F(CDibTest, RefusesDamagedFilesWithAMessageAndKeepsNothing)
{
    struct Case {
        const char* name;
        std::function<std::vector<BYTE>()> bytes;
        const char* message;
    };
    // Some cases patch finished bytes, because MakeBmp would size its buffer by the bad value.
    // Width starts at byte 18, height at 22 and the colour count at 46, low byte first: FD FF FF
    // FF is a width of -3, and 17 is one colour more than 4 bits can index. The messages are
    // compared exactly, including the small r of the first.
    const Case cases[] = {
        {"shorter than the file header", [] { return std::vector<BYTE>{'B', 'M', 1, 2}; }, "read error 1"},
        {"not BM", [] { BmpSpec s; s.type = 0x5A4D; return MakeBmp(s); }, "Invalid bitmap file"},
        {"an unknown header size", [] { BmpSpec s; s.headerSize = 12; return MakeBmp(s); }, "Invalid bitmap file"},
        {"a header longer than the file", [] { BmpSpec s; auto b = MakeBmp(s); b.resize(30); return b; }, "Read error 1"},
        {"a pixel offset past the end", [] { BmpSpec s; s.offsetDelta = 100000; return MakeBmp(s); }, "Invalid bitmap file"},
        {"a pixel offset inside the colour table", [] { BmpSpec s{4, 2, 8}; s.offsetDelta = -8; return MakeBmp(s); }, "Invalid bitmap file"},
        {"rows missing at the end", [] { BmpSpec s; s.truncate = 5; return MakeBmp(s); }, "Read error 1"},
        {"an image size below the rows' bytes", [] { BmpSpec s; s.imageSize = 8; return MakeBmp(s); }, "Invalid bitmap file"},
        {"a zero width", [] { BmpSpec s; s.width = 0; return MakeBmp(s); }, "Invalid bitmap file"},
        {"a negative width", [] { auto b = MakeBmp(BmpSpec{}); b[18] = 0xFD; b[19] = b[20] = b[21] = 0xFF; return b; }, "Invalid bitmap file"},
        {"the most negative height", [] { auto b = MakeBmp(BmpSpec{}); b[22] = b[23] = b[24] = 0; b[25] = 0x80; return b; }, "Invalid bitmap file"},
        {"a huge height", [] { auto b = MakeBmp(BmpSpec{}); b[22] = b[23] = 0xFF; b[24] = 0xFF; b[25] = 0x7F; return b; }, "Invalid bitmap file"},
        {"compressed", [] { BmpSpec s{4, 2, 8}; s.compression = 1; return MakeBmp(s); }, "Invalid bitmap file"},
        {"16 bits", [] { BmpSpec s{4, 2, 16}; return MakeBmp(s); }, "Invalid bitmap file"},
        {"more colours than the depth has", [] { BmpSpec s{4, 2, 4}; auto b = MakeBmp(s); b[46] = 17; return b; }, "Invalid bitmap file"},
        {"two planes", [] { BmpSpec s; s.planes = 2; return MakeBmp(s); }, "Invalid bitmap file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good picture first: a refused one must not leave it half replaced.
        ASSERT_EQ(ReadFrom(MakeBmp(BmpSpec{})), CString());
        BOOL ok = TRUE;
        EXPECT_EQ(ReadFrom(c.bytes(), &ok), CString(c.message));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(m_dib.IsEmpty());
        EXPECT_EQ(m_dib.GetSize(), CSize(0, 0));
    }
}

// What a drawing shows is the picture read last, each time it is drawn (the splash window draws
// its picture at every status line), stretched as asked.
TEST_F(CDibTest, DrawsThePictureReadLastWhereverItIsDrawn)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    ASSERT_EQ(ReadFrom(MakeBmp({4, 2, 24})), CString());
    m_dib.Draw(&dc, 0, 0, 4, 2);
    // Drawn at twice its size from x = 4, the picture covers x 4 to 11 and y 0 to 3, so its last
    // pixel (3, 1) ends up at (11, 3).
    m_dib.Draw(&dc, 4, 0, 8, 4);
    EXPECT_EQ(dc.GetPixel(3, 1), RGB(120, 80, 200));
    EXPECT_EQ(dc.GetPixel(4 + 7, 3), RGB(120, 80, 200));
    EXPECT_EQ(dc.GetPixel(4, 0), RGB(0, 0, 200));

    // The second picture has another size, depth and palette, so anything kept from the first
    // would show in the pixels below.
    BmpSpec other{2, 1, 8, 0, 0, 4};
    ASSERT_EQ(ReadFrom(MakeBmp(other)), CString());
    m_dib.Draw(&dc, 0, 0, 4, 2);
    // Palette entries 0 and 1 side by side, each two pixels wide now.
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(3, 0), RGB(16, 0, 254));
    // The bitmap is selected out before it and the context are destroyed.
    dc.SelectObject(old);
}

TEST_F(CDibTest, AFileThatCannotBeOpenedIsRefusedWithoutAMessage)
{
    EXPECT_FALSE(m_dib.Load("/nonexistent/about.bmp"));
    // A failure to open is told by the result alone, unlike damaged contents, which bring up a
    // message.
    EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());
}

TEST_F(CDibTest, StoresWhatItReadAndReadsItBack)
{
    // A top-down picture with 7 of 256 possible colours: both the row order and the short table
    // have to survive storing.
    BmpSpec spec{6, -3, 8, 0, 0, 7};
    ASSERT_EQ(ReadFrom(MakeBmp(spec)), CString());
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        m_dib.Serialize(ar);
        // Closing flushes the archive's buffer into the file, so it must come before the bytes are
        // taken out.
        ar.Close();
    }
    const std::vector<BYTE> stored = file.Detach();
    CDib copy;
    CMemFile again;
    again.Write(stored.data(), UINT(stored.size()));
    again.Seek(0, CFile::begin);
    // Read takes the bytes without an archive, so Serialize has to have written a complete bitmap
    // file.
    ASSERT_TRUE(copy.Read(again));
    EXPECT_EQ(copy.GetSize(), m_dib.GetSize());
    EXPECT_EQ(copy.GetColorCount(), 7);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(copy.GetPixel(x, y), m_dib.GetPixel(x, y));
}

}  // namespace
}  // namespace kiv::test
