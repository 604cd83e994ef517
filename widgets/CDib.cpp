/*
 * Turns the bytes of a BMP file into 32-bit pixels, writes them back as a file and draws them.
 * Load and Read collect the bytes under a size limit, Serialize collects them from an archive, and
 * both routes meet in Parse, which checks the headers before it fills the members. Two forms are
 * kept side by side: m_bits in the file's own layout for storing, m_pixels top-down for drawing.
 * Stretch builds an opaque bitmap from m_pixels on first use, and Clear drops it with the rest.
 */
#include "CDib.h"

#include "CArchive.h"
#include "CBitmap.h"
#include "CDC.h"
#include "CException.h"
#include "CFile.h"
#include "CModalRunner.h"

#include <cstring>

namespace {

constexpr WORD kBmType = 0x4D42;  // "BM"
constexpr std::size_t kFileHeader = 14;
constexpr DWORD kBiRgb = 0;
// Larger headers (versions 4 and 5) begin with the 40 bytes read here; what they add is not used.
constexpr DWORD kHeaderSizes[] = {40, 52, 56, 108, 124};

// Low byte first, whatever the machine's own order: the bytes 0x42, 0x4D give 0x4D42, which is
// kBmType.
WORD Word(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD Dword(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

void PutWord(std::vector<BYTE>& out, WORD v)
{
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}
void PutDword(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}

void Report(const CString& text)
{
    if (!text.IsEmpty())
        AfxMessageBox(text, MB_OK);
}

// Reads the whole file, at most limit bytes; false when it is longer.
bool ReadAll(CFile& file, std::vector<BYTE>& out, std::size_t limit)
{
    out.clear();
    BYTE chunk[64 * 1024];
    while (true) {
        const UINT got = file.Read(chunk, sizeof chunk);
        if (got == 0)
            return true;
        // Tested before the append, so out never grows past the limit.
        if (out.size() + got > limit)
            return false;
        out.insert(out.end(), chunk, chunk + got);
    }
}

}  // namespace

CDib::CDib() = default;

CDib::~CDib() = default;

BOOL CDib::Load(const char* path)
{
    CFile file;
    // Returns before Read clears anything, so a file that cannot be opened leaves an earlier
    // picture in place.
    if (!file.Open(path, CFile::modeRead))
        return FALSE;
    return Read(file);
}

BOOL CDib::Read(CFile& file)
{
    Clear();
    std::vector<BYTE> bytes;
    // A picture of the largest size at 32 bits, with the largest headers and colour table.
    const std::size_t limit = std::size_t(kMaxSide) * std::size_t(kMaxSide) * 4 + 2048;
    try {
        if (!ReadAll(file, bytes, limit)) {
            Report("Invalid bitmap file");
            return FALSE;
        }
    } catch (const CException&) {
        Report("Read error 1");
        return FALSE;
    }
    CString error;
    if (!Parse(bytes, error)) {
        Clear();
        Report(error);
        return FALSE;
    }
    return TRUE;
}

bool CDib::Parse(const std::vector<BYTE>& file, CString& error)
{
    if (file.size() < kFileHeader) {
        error = "read error 1";
        return false;
    }
    const BYTE* p = file.data();
    if (Word(p) != kBmType) {
        error = "Invalid bitmap file";
        return false;
    }
    // The message for the plain "return false" exits below; exits that find the data too short
    // replace it, and success empties it.
    error = "Invalid bitmap file";
    const DWORD offset = Dword(p + 10);
    if (file.size() < kFileHeader + 4)
        return error = "Read error 1", false;
    InfoHeader h;
    h.biSize = Dword(p + kFileHeader);
    if (std::find(std::begin(kHeaderSizes), std::end(kHeaderSizes), h.biSize) == std::end(kHeaderSizes))
        return false;
    // Every accepted header has at least 40 bytes, so this one test covers all the fields read
    // below, the last of which ends at info + 40.
    if (file.size() < kFileHeader + h.biSize)
        return error = "Read error 1", false;
    const BYTE* info = p + kFileHeader;
    h.biWidth = LONG(Dword(info + 4));
    h.biHeight = LONG(Dword(info + 8));
    h.biPlanes = Word(info + 12);
    h.biBitCount = Word(info + 14);
    h.biCompression = Dword(info + 16);
    h.biSizeImage = Dword(info + 20);
    h.biXPelsPerMeter = LONG(Dword(info + 24));
    h.biYPelsPerMeter = LONG(Dword(info + 28));
    h.biClrUsed = Dword(info + 32);
    h.biClrImportant = Dword(info + 36);

    const bool topDown = h.biHeight < 0;
    // The most negative height has no positive counterpart; the side limit refuses it too.
    const LONG rows = topDown ? (h.biHeight == LONG(0x80000000) ? 0 : -h.biHeight) : h.biHeight;
    if (h.biWidth <= 0 || h.biWidth > kMaxSide || rows <= 0 || rows > kMaxSide || h.biPlanes != 1)
        return false;
    const WORD depth = h.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
        return false;
    if (h.biCompression != kBiRgb)
        return false;
    // A row is padded to whole 32-bit words.
    const std::size_t stride = ((std::size_t(h.biWidth) * depth + 31) / 32) * 4;
    const std::size_t needed = stride * std::size_t(rows);
    // A size of 0 is accepted and replaced by the computed one; any other value must cover all the
    // rows.
    if (h.biSizeImage != 0 && h.biSizeImage < needed)
        return false;
    const std::size_t imageSize = h.biSizeImage != 0 ? h.biSizeImage : needed;

    // Stays 0 at 24 and 32 bits, where the pixels hold their colours themselves; a table in such a
    // file is skipped by way of the offset.
    std::size_t colorCount = 0;
    if (depth <= 8) {
        const std::size_t most = std::size_t(1) << depth;
        colorCount = h.biClrUsed != 0 ? h.biClrUsed : most;
        if (colorCount > most)
            return false;
    }
    const std::size_t tableStart = kFileHeader + h.biSize;
    const std::size_t tableEnd = tableStart + 4 * colorCount;
    // This must come before the next test: with offset no greater than the file size, the unsigned
    // subtraction there cannot wrap round.
    if (offset < tableEnd || offset > file.size())
        return false;
    if (file.size() - offset < needed)
        return error = "Read error 1", false;

    // All checks are done: nothing from here on refuses the file, so the members are filled only
    // from headers that passed.
    m_colors.resize(colorCount);
    for (std::size_t i = 0; i < colorCount; ++i) {
        const BYTE* c = p + tableStart + 4 * i;
        // The file stores blue, green, red and a fourth byte that is dropped: 10 20 30 00 (hex)
        // becomes 0x00302010.
        m_colors[i] = (DWORD(c[2]) << 16) | (DWORD(c[1]) << 8) | c[0];
    }
    // The bits the header counts, as far as the file holds them; at least every row.
    const std::size_t kept = std::min(imageSize, file.size() - offset);
    m_bits.assign(p + offset, p + offset + kept);

    m_pixels.resize(std::size_t(h.biWidth) * std::size_t(rows));
    for (LONG y = 0; y < rows; ++y) {
        // With 3 rows stored bottom-up, y = 0 takes stored row 2 and y = 2 takes stored row 0;
        // top-down rows are taken as they come.
        const BYTE* row = m_bits.data() + stride * std::size_t(topDown ? y : rows - 1 - y);
        std::uint32_t* out = m_pixels.data() + std::size_t(y) * std::size_t(h.biWidth);
        for (LONG x = 0; x < h.biWidth; ++x) {
            std::uint32_t colour = 0;
            switch (depth) {
            case 32:
            case 24: {
                const BYTE* px = row + std::size_t(x) * (depth / 8);
                colour = (DWORD(px[2]) << 16) | (DWORD(px[1]) << 8) | px[0];
                break;
            }
            default: {
                const std::size_t bit = std::size_t(x) * depth;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8
                // and shifts byte 1 right by 4 (high half); x = 3 starts at bit 12 and shifts it
                // by 0 (low half).
                const unsigned index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                // An index past a short colour table is black.
                colour = index < m_colors.size() ? m_colors[index] : 0;
                break;
            }
            }
            out[x] = colour;
        }
    }
    // The sign of biHeight is kept, because m_bits keeps the stored row order and Serialize writes
    // the two out together; GetSize removes the sign.
    m_header = h;
    m_header.biSizeImage = DWORD(kept);
    error.Empty();
    return true;
}

void CDib::Serialize(CArchive& ar)
{
    if (!ar.IsStoring()) {
        // The archive's file from where the archive stands.
        std::vector<BYTE> bytes;
        BYTE chunk[4096];
        while (UINT got = ar.Read(chunk, sizeof chunk)) {
            bytes.insert(bytes.end(), chunk, chunk + got);
            if (bytes.size() > std::size_t(kMaxSide) * std::size_t(kMaxSide) * 4 + 2048)
                break;
        }
        Clear();
        CString error;
        if (!Parse(bytes, error)) {
            Clear();
            Report(error);
            // Unlike Read, which answers FALSE, a failed load here leaves by exception, after the
            // message and with the picture empty.
            throw CArchiveException(CArchiveException::badIndex);
        }
        return;
    }
    std::vector<BYTE> out;
    // The pixels start after 14 + 40 header bytes and the table: 256 colours give 1024 + 54 =
    // 1078. A longer header that was read is written back as the 40-byte one, so its own biSize is
    // not used.
    const DWORD tableBytes = DWORD(4 * m_colors.size());
    PutWord(out, kBmType);
    PutDword(out, DWORD(m_bits.size()) + tableBytes + 54);
    PutWord(out, 0);
    PutWord(out, 0);
    PutDword(out, tableBytes + 54);
    PutDword(out, 40);
    PutDword(out, DWORD(m_header.biWidth));
    PutDword(out, DWORD(m_header.biHeight));
    PutWord(out, m_header.biPlanes);
    PutWord(out, m_header.biBitCount);
    PutDword(out, m_header.biCompression);
    PutDword(out, DWORD(m_bits.size()));
    PutDword(out, DWORD(m_header.biXPelsPerMeter));
    PutDword(out, DWORD(m_header.biYPelsPerMeter));
    PutDword(out, DWORD(m_colors.size()));
    PutDword(out, m_header.biClrImportant);
    // PutDword writes the low byte first, which restores the file's order of blue, green, red and
    // 0.
    for (std::uint32_t c : m_colors)
        PutDword(out, c);
    out.insert(out.end(), m_bits.begin(), m_bits.end());
    ar.Write(out.data(), UINT(out.size()));
}

CSize CDib::GetSize() const
{
    if (IsEmpty())
        return CSize(0, 0);
    return CSize(m_header.biWidth, m_header.biHeight < 0 ? -m_header.biHeight : m_header.biHeight);
}

void CDib::Draw(CDC* dc, int x, int y, int width, int height) const
{
    const CSize size = GetSize();
    Stretch(dc, CRect(0, 0, size.cx, size.cy), CRect(x, y, x + width, y + height), SRCCOPY);
}

int CDib::Stretch(CDC* dc, const CRect& source, const CRect& destination, DWORD rop) const
{
    if (IsEmpty() || !dc)
        return 0;
    // The decoded pixels have 0 in their top byte, so it is set to 0xFF here to make them opaque.
    // A failed CreateBitmap leaves m_pOpaque null, and the next drawing tries again.
    if (!m_pOpaque) {
        const CSize size = GetSize();
        std::vector<std::uint32_t> opaque(m_pixels.size());
        for (std::size_t i = 0; i < m_pixels.size(); ++i)
            opaque[i] = m_pixels[i] | 0xFF000000u;
        auto bitmap = std::make_unique<CBitmap>();
        if (!bitmap->CreateBitmap(size.cx, size.cy, 1, 32, opaque.data()))
            return 0;
        m_pOpaque = std::move(bitmap);
    }
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return 0;
    CBitmap* old = memory.SelectObject(m_pOpaque.get());
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    const COLORREF oldBack = dc->SetBkColor(RGB(255, 255, 255));
    dc->StretchBlt(destination.left, destination.top, destination.Width(), destination.Height(), &memory, source.left,
                   source.top, source.Width(), source.Height(), rop);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    // m_pOpaque outlives this device context and is selected again at the next drawing, so it must
    // not stay selected.
    memory.SelectObject(old);
    return source.Height();
}

void CDib::Clear()
{
    m_header = InfoHeader();
    m_colors.clear();
    m_bits.clear();
    m_pixels.clear();
    // Without this, the next picture read would be drawn from the previous one's bitmap.
    m_pOpaque.reset();
}
