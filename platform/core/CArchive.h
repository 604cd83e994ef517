#pragma once
// The binary archive every stored record goes through: little-endian, no padding, strings with
// the framework's length prefix. Loading never trusts the bytes: a short read throws
// CArchiveException(endOfFile); a count or length that the bytes left cannot hold throws the
// format exception (CArchiveException(badSchema)) before anything is allocated.
//
// A loading archive reads its file in pieces of kBufferSize into one buffer that it reuses: the
// buffer stays in the processor's cache, where reading the whole file into fresh memory first
// costs more in page faults than the whole parse (a song of 200,000 notes loaded in 34 ms that
// way against 21 ms).
//
// A storing archive on a file of the system hands its full buffers, once the stream outgrows two
// of them, to a thread of its own that writes them in order while the records go on being packed:
// the system's copy into the file was half of a song's store. A failed write throws at the next
// buffer handed over or at Flush, Close and GetStorePosition, which wait for the writes; the bytes
// after a failed write are not written.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "CException.h"
#include "CString.h"
#include "RecordFields.h"
#include "WinTypes.h"

class CFile;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    CArchive(CFile* file, UINT mode);
    ~CArchive();  // flushes a storing archive; errors there are lost, call Close to see them
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }
    CFile* GetFile() const { return m_file; }

    // Storing: every byte written so far reaches the file.
    void Flush();
    void Close();

    // A song file is millions of small fields: the common case, a field that fits the buffer,
    // is inline; the rest goes out of line.
    void Write(const void* data, UINT count)
    {
        if (m_mode == store && count <= m_storeCapacity - m_bufferPos) {
            std::memcpy(m_buffer.get() + m_bufferPos, data, count);
            m_bufferPos += count;
            return;
        }
        WriteSlow(data, count);
    }
    // Reads up to count bytes; fewer only at the end of the file.
    UINT Read(void* data, UINT count);
    // Reads exactly count bytes or throws endOfFile.
    void ReadExact(void* data, size_t count)
    {
        if (m_mode == load && count <= m_bufferEnd - m_bufferPos) {
            std::memcpy(data, m_buffer.get() + m_bufferPos, count);
            m_bufferPos += count;
            return;
        }
        ReadExactSlow(data, count);
    }

    // The next count bytes of the file (at most kBufferSize), to be filled at once: storing, room
    // for them; loading, the bytes read, or endOfFile when the file holds fewer.
    BYTE* Reserve(size_t count)
    {
        if (m_mode == store && count <= m_storeCapacity - m_bufferPos) {
            BYTE* at = m_buffer.get() + m_bufferPos;
            m_bufferPos += count;
            return at;
        }
        return ReserveSlow(count);
    }
    const BYTE* Take(size_t count)
    {
        if (m_mode == load && count <= m_bufferEnd - m_bufferPos) {
            const BYTE* at = m_buffer.get() + m_bufferPos;
            m_bufferPos += count;
            return at;
        }
        return TakeSlow(count);
    }

    // Loading: the next count bytes when the buffer holds them already, else null; nothing is
    // read. A reader that tells from the bytes whether a record takes its quick path looks
    // before it takes.
    const BYTE* Peek(size_t count) const
    {
        return m_mode == load && count <= m_bufferEnd - m_bufferPos ? m_buffer.get() + m_bufferPos
                                                                    : nullptr;
    }

    // Bytes between the read position and the end of the file.
    ULONGLONG BytesLeft() const;
    // Storing: the file's position once the bytes written so far reach it.
    ULONGLONG GetStorePosition() const;
    // A count read from the file is acceptable when it is not negative and that many items of at
    // least minItemBytes each fit in what is left; otherwise the format exception.
    void CheckCount(LONGLONG count, ULONGLONG minItemBytes) const;

    CArchive& operator<<(std::int32_t v) { return Put(v); }
    CArchive& operator<<(std::uint32_t v) { return Put(v); }
    CArchive& operator<<(std::int16_t v) { return Put(v); }
    CArchive& operator<<(std::uint16_t v) { return Put(v); }
    CArchive& operator<<(BYTE v) { return Put(v); }
    CArchive& operator<<(bool v) { return Put(BYTE(v ? 1 : 0)); }
    CArchive& operator<<(double v) { return Put(v); }
    CArchive& operator<<(const CString& s) { WriteString(s.view()); return *this; }
    CArchive& operator<<(char) = delete;

    CArchive& operator>>(std::int32_t& v) { return Get(v); }
    CArchive& operator>>(std::uint32_t& v) { return Get(v); }
    CArchive& operator>>(std::int16_t& v) { return Get(v); }
    CArchive& operator>>(std::uint16_t& v) { return Get(v); }
    CArchive& operator>>(BYTE& v) { return Get(v); }
    CArchive& operator>>(double& v) { return Get(v); }
    CArchive& operator>>(bool& v)
    {
        BYTE b = 0;
        Get(b);
        v = b != 0;
        return *this;
    }
    CArchive& operator>>(CString& s) { s = ReadString(); return *this; }

    // UTF-8 text: written as CP936 bytes with the length prefix, or in the Unicode form when CP936
    // cannot hold it, so that nothing is lost.
    void WriteString(std::string_view utf8);
    // Either form, as UTF-8.
    CString ReadString();

    // Text that is kept as CP936 bytes inside the program (lyrics and memo events): written as is.
    void WriteRawString(std::string_view bytes);
    // The raw bytes of the 8-bit form; the Unicode form is converted to CP936.
    std::string ReadRawString();

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    template <typename T>
    CArchive& Put(T v)
    {
        Write(&v, sizeof v);
        return *this;
    }
    template <typename T>
    CArchive& Get(T& v)
    {
        ReadExact(&v, sizeof v);
        return *this;
    }
    class BackgroundWriter;
    // Storing: hands the buffer's bytes on to the file, without waiting for the background writer.
    void Spill();
    void WriteSlow(const void* data, UINT count);
    void ReadExactSlow(void* data, size_t count);
    BYTE* ReserveSlow(size_t count);
    const BYTE* TakeSlow(size_t count);
    void PutLengthPrefix(ULONGLONG length);
    // The stored length, or the 16-bit-unit length of the Unicode form with *unicode set.
    ULONGLONG GetLengthPrefix(bool* unicode);
    std::string ReadStoredString(bool* unicode);
    void FillBuffer();

    CFile* m_file;
    UINT m_mode;
    std::unique_ptr<BYTE[]> m_buffer;
    size_t m_bufferPos = 0;    // storing: bytes waiting; loading: next byte to read
    size_t m_bufferEnd = 0;    // loading: end of the bytes read into m_buffer
    ULONGLONG m_fileLeft = 0;  // bytes of the file not yet pulled into m_buffer (loading)
    size_t m_storeCapacity = kBufferSize;  // storing: the size of m_buffer
    int m_nSpills = 0;         // storing: full buffers written so far
    std::unique_ptr<BackgroundWriter> m_pWriter;  // storing, once the stream is long
};
