#pragma once
// Bytes held in memory, read as a file for an archive to parse: a snapshot read from its file, or
// a register's capture of a song in its pieces, read in order without being joined (a song's
// record runs to a hundred megabytes). The bytes belong to the caller and must outlive the file;
// nothing is copied, and writing is refused.
#include <utility>
#include <vector>

#include "CFile.h"

class CReadOnlyMemFile : public CFile {
public:
    using Piece = std::pair<const BYTE*, size_t>;

    CReadOnlyMemFile(const BYTE* data, size_t size);
    explicit CReadOnlyMemFile(std::vector<Piece> pieces);

    BOOL Open(const char*, UINT, CFileException* = nullptr) override { return TRUE; }
    void Close() override {}
    UINT Read(void* buffer, UINT count) override;
    void Write(const void*, UINT) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_nPos; }
    ULONGLONG GetLength() const override { return m_nSize; }
    void Flush() override {}

private:
    std::vector<Piece> m_pieces;
    size_t m_nSize = 0;
    size_t m_nPos = 0;
    // Where m_nPos lies: the piece (m_pieces.size() at or past the end) and the offset in it.
    size_t m_nPiece = 0;
    size_t m_nInPiece = 0;
};
