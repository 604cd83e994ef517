#pragma once
// Byte files: a file on disk (CFile) and a growable block in memory (CMemFile). Both throw
// CFileException on failure; reading past the end is not an error here (Read returns less),
// the archive turns a short read into its own exception.
#include <cstdio>
#include <vector>

#include "CException.h"
#include "CString.h"
#include "WinTypes.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const char* path, UINT flags);  // throws CFileException
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE and the cause in *error (when given) instead of throwing. Opened only for reading,
    // the path must name a regular file (anything else: invalidFile), so that a FIFO or a device
    // never blocks the open or the reads.
    virtual BOOL Open(const char* path, UINT flags, CFileException* error = nullptr);
    virtual void Close();
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual ULONGLONG GetPosition() const;
    // Writes out what the buffer holds first; throws CFileException when that fails.
    virtual ULONGLONG GetLength() const;
    virtual void Flush();
    bool IsOpen() const;
    const CString& GetFilePath() const { return m_path; }

    static bool Exists(const char* path);
    static void Remove(const char* path);  // throws CFileException

protected:
    std::FILE* m_file = nullptr;
    CString m_path;

private:
    BOOL OpenForReading(const char* path, CFileException* error);
};

class CMemFile : public CFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::vector<BYTE> bytes) : m_data(std::move(bytes)) {}

    BOOL Open(const char*, UINT, CFileException* = nullptr) override { return TRUE; }
    void Close() override {}
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_pos; }
    ULONGLONG GetLength() const override { return m_data.size(); }
    void Flush() override {}

    const std::vector<BYTE>& Data() const { return m_data; }
    std::vector<BYTE> Detach();

private:
    std::vector<BYTE> m_data;
    size_t m_pos = 0;
};
