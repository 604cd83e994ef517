/*
 * Presents bytes that lie in one or more separate memory blocks as one continuous read-only file.
 * Read and Seek share a cursor kept in two forms, an absolute position and a piece with an offset
 * in it, so both must change together.
 */
#include "CReadOnlyMemFile.h"

#include <algorithm>
#include <cstring>

#include "CException.h"

CReadOnlyMemFile::CReadOnlyMemFile(const BYTE* data, size_t size) : CReadOnlyMemFile(std::vector<Piece>{{data, size}}) {}

CReadOnlyMemFile::CReadOnlyMemFile(std::vector<Piece> pieces) : m_pieces(std::move(pieces))
{
    for (const Piece& piece : m_pieces)
        m_nSize += piece.second;
}

UINT CReadOnlyMemFile::Read(void* buffer, UINT count)
{
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count && m_nPiece < m_pieces.size()) {
        const auto& [bytes, size] = m_pieces[m_nPiece];
        const size_t n = std::min<size_t>(count - done, size - m_nInPiece);
        // An empty piece gives n = 0 and is not copied from, as its pointer may be null; the test
        // below still steps past it.
        if (n > 0)
            std::memcpy(out + done, bytes + m_nInPiece, n);
        done += UINT(n);
        m_nInPiece += n;
        if (m_nInPiece == size) {
            ++m_nPiece;
            m_nInPiece = 0;
        }
    }
    m_nPos += done;
    return done;
}

void CReadOnlyMemFile::Write(const void*, UINT)
{
    throw CFileException(CFileException::accessDenied);
}

ULONGLONG CReadOnlyMemFile::Seek(LONGLONG offset, UINT from)
{
    const LONGLONG base = from == begin ? 0 : (from == current ? LONGLONG(m_nPos) : LONGLONG(m_nSize));
    if (base + offset < 0)
        throw CFileException(CFileException::badSeek);
    m_nPos = size_t(base + offset);
    // The archive seeks only to give back what it read ahead: a walk over a few pieces.
    size_t left = m_nPos;
    // With pieces of 4 and 6 bytes, position 5 ends at piece 1, offset 1, and position 4 at piece
    // 1, offset 0.
    for (m_nPiece = 0; m_nPiece < m_pieces.size() && left >= m_pieces[m_nPiece].second; ++m_nPiece)
        left -= m_pieces[m_nPiece].second;
    m_nInPiece = m_nPiece < m_pieces.size() ? left : 0;
    return m_nPos;
}
