#pragma once
// A device-independent bitmap read from a BMP file (the about box's and the splash window's
// picture) and drawn stretched. Every field of the file's headers is checked against the file
// before a pixel is read: a bitmap that claims more than the file holds, a colour table or
// pixel offset outside the file, an unknown header, depth or compression is refused with a
// message, never read past its end. Rows may be stored bottom-up (positive height) or top-down
// (negative height). User-interface thread.
#include "CRect.h"
#include "CString.h"
#include "WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CBitmap;
class CDC;
class CFile;

class CDib {
public:
    CDib();
    ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // The 40-byte information header as the file stores it.
    struct InfoHeader {
        DWORD biSize = 40;
        LONG biWidth = 0;
        LONG biHeight = 0;
        WORD biPlanes = 1;
        WORD biBitCount = 0;
        DWORD biCompression = 0;
        DWORD biSizeImage = 0;
        LONG biXPelsPerMeter = 0;
        LONG biYPelsPerMeter = 0;
        DWORD biClrUsed = 0;
        DWORD biClrImportant = 0;
    };
    // The largest picture taken: far beyond any about box, far below what would exhaust memory.
    static constexpr LONG kMaxSide = 8192;

    // FALSE without a message when the file cannot be opened; FALSE after one of the messages
    // "read error 1" (shorter than a file header), "Invalid bitmap file" (not a BMP, or headers
    // that do not fit the file) and "Read error 1" (the data ends early).
    BOOL Load(const char* path);
    BOOL Read(CFile& file);
    // Stores as a BMP file (40-byte header, the colour table, the bits as read), or loads as Read.
    void Serialize(CArchive& ar);
    // (0, 0) when empty.
    CSize GetSize() const;
    bool IsEmpty() const { return m_pixels.empty(); }
    // The whole picture stretched into the rectangle.
    void Draw(CDC* dc, int x, int y, int width, int height) const;
    // The source rectangle (in the picture's pixels, top-down) into the destination; answers the
    // number of rows drawn, 0 when empty.
    int Stretch(CDC* dc, const CRect& source, const CRect& destination, DWORD rop) const;
    void Clear();

    const InfoHeader& GetHeader() const { return m_header; }
    int GetColorCount() const { return int(m_colors.size()); }
    DWORD GetImageSize() const { return DWORD(m_bits.size()); }
    // The colour of a pixel (x right, y down from the top), 0x00RRGGBB.
    std::uint32_t GetPixel(int x, int y) const { return m_pixels[std::size_t(y) * std::size_t(m_header.biWidth) + std::size_t(x)]; }

private:
    // Parses a whole file's bytes; on failure the message to show (empty: none).
    bool Parse(const std::vector<BYTE>& file, CString& error);

    InfoHeader m_header;
    std::vector<std::uint32_t> m_colors;  // the colour table, 0x00RRGGBB
    std::vector<BYTE> m_bits;             // the pixel bits as the file stores them
    std::vector<std::uint32_t> m_pixels;  // decoded, rows top-down, 0x00RRGGBB
    // The pixels as an opaque bitmap, made at the first drawing: a window that draws the picture
    // at every paint would otherwise fill a new image of its size each time.
    mutable std::unique_ptr<CBitmap> m_pOpaque;
};
