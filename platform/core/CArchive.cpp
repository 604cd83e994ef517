#include "CArchive.h"

#include <bit>
#include <cstring>

#include "CFile.h"
#include "Cp936.h"

static_assert(std::endian::native == std::endian::little, "the archive writes host order");

CArchive::CArchive(CFile* file, UINT mode)
    : m_file(file), m_mode(mode), m_buffer(new BYTE[kBufferSize])
{
    if (IsLoading()) {
        ULONGLONG length = m_file->GetLength();
        ULONGLONG pos = m_file->GetPosition();
        m_fileLeft = length > pos ? length - pos : 0;
    }
}

CArchive::~CArchive()
{
    if (IsStoring() && m_file) {
        try {
            Flush();
        } catch (const CException&) {
        }
    }
}

void CArchive::Flush()
{
    if (IsStoring() && m_bufferPos > 0) {
        // Emptied first: a failed write must not be written again by the destructor.
        const size_t count = m_bufferPos;
        m_bufferPos = 0;
        m_file->Write(m_buffer.get(), UINT(count));
    }
}

void CArchive::Close()
{
    Flush();
    if (IsLoading() && m_bufferPos < m_bufferEnd) {
        // Give the unread bytes back so the file position is where the records ended.
        m_file->Seek(-LONGLONG(m_bufferEnd - m_bufferPos), CFile::current);
    }
    m_file = nullptr;
}

void CArchive::WriteSlow(const void* data, UINT count)
{
    if (!IsStoring())
        throw CArchiveException(CArchiveException::readOnly);
    const BYTE* p = static_cast<const BYTE*>(data);
    Flush();
    if (count >= kBufferSize) {
        m_file->Write(p, count);
        return;
    }
    std::memcpy(m_buffer.get(), p, count);
    m_bufferPos = count;
}

// Moves the unread bytes to the front and reads as many more as the buffer holds.
void CArchive::FillBuffer()
{
    const size_t kept = m_bufferEnd - m_bufferPos;
    std::memmove(m_buffer.get(), m_buffer.get() + m_bufferPos, kept);
    m_bufferPos = 0;
    m_bufferEnd = kept;
    size_t want = size_t(std::min<ULONGLONG>(m_fileLeft, kBufferSize - kept));
    if (want == 0)
        return;
    UINT got = m_file->Read(m_buffer.get() + kept, UINT(want));
    m_bufferEnd = kept + got;
    m_fileLeft = got < want ? 0 : m_fileLeft - got;
}

UINT CArchive::Read(void* data, UINT count)
{
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
    BYTE* out = static_cast<BYTE*>(data);
    UINT done = 0;
    while (done < count) {
        if (m_bufferPos == m_bufferEnd) {
            FillBuffer();
            if (m_bufferEnd == 0)
                break;
        }
        size_t n = std::min<size_t>(count - done, m_bufferEnd - m_bufferPos);
        std::memcpy(out + done, m_buffer.get() + m_bufferPos, n);
        m_bufferPos += n;
        done += UINT(n);
    }
    return done;
}

void CArchive::ReadExactSlow(void* data, size_t count)
{
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
    if (count > BytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    if (Read(data, UINT(count)) != count)
        throw CArchiveException(CArchiveException::endOfFile);
}

BYTE* CArchive::ReserveSlow(size_t count)
{
    if (!IsStoring())
        throw CArchiveException(CArchiveException::readOnly);
    if (count > kBufferSize)
        throw CArchiveException(CArchiveException::genericException);
    Flush();
    m_bufferPos = count;
    return m_buffer.get();
}

const BYTE* CArchive::TakeSlow(size_t count)
{
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
    if (count > BytesLeft() || count > kBufferSize)
        throw CArchiveException(CArchiveException::endOfFile);
    FillBuffer();
    if (count > m_bufferEnd - m_bufferPos)
        throw CArchiveException(CArchiveException::endOfFile);
    const BYTE* at = m_buffer.get() + m_bufferPos;
    m_bufferPos += count;
    return at;
}

ULONGLONG CArchive::BytesLeft() const
{
    return IsLoading() ? m_fileLeft + (m_bufferEnd - m_bufferPos) : 0;
}

ULONGLONG CArchive::GetStorePosition() const
{
    return IsStoring() ? m_file->GetPosition() + m_bufferPos : 0;
}

void CArchive::CheckCount(LONGLONG count, ULONGLONG minItemBytes) const
{
    if (count < 0)
        ThrowFormatError();
    if (minItemBytes > 0 && ULONGLONG(count) > BytesLeft() / minItemBytes)
        ThrowFormatError();
}


// Length prefix: < 255 in one byte; < 65534 as FF + 16 bits; otherwise FF FFFF + 32 bits.
// FF FFFE introduces the Unicode form, whose own prefix follows.
void CArchive::PutLengthPrefix(ULONGLONG length)
{
    if (length < 0xFF) {
        *this << BYTE(length);
    } else if (length < 0xFFFE) {
        *this << BYTE(0xFF) << std::uint16_t(length);
    } else {
        if (length > 0xFFFFFFFFull)
            throw CArchiveException(CArchiveException::genericException);
        *this << BYTE(0xFF) << std::uint16_t(0xFFFF) << std::uint32_t(length);
    }
}

ULONGLONG CArchive::GetLengthPrefix(bool* unicode)
{
    *unicode = false;
    for (;;) {
        BYTE b = 0;
        *this >> b;
        if (b < 0xFF)
            return b;
        std::uint16_t w = 0;
        *this >> w;
        if (w == 0xFFFE) {
            if (*unicode)
                ThrowFormatError();  // only one Unicode marker may precede a length
            *unicode = true;
            continue;
        }
        if (w < 0xFFFF)
            return w;
        std::uint32_t d = 0;
        *this >> d;
        return d;
    }
}

void CArchive::WriteRawString(std::string_view bytes)
{
    PutLengthPrefix(bytes.size());
    Write(bytes.data(), UINT(bytes.size()));
}

void CArchive::WriteString(std::string_view utf8)
{
    if (auto cp936 = kiv::Utf8ToCp936(utf8)) {
        WriteRawString(*cp936);
        return;
    }
    std::u16string units = kiv::Utf8ToUtf16(utf8);
    *this << BYTE(0xFF) << std::uint16_t(0xFFFE);
    PutLengthPrefix(units.size());
    for (char16_t u : units)
        *this << std::uint16_t(u);
}

// One stored string: the 8-bit form's bytes as they are, or the Unicode form as UTF-8.
std::string CArchive::ReadStoredString(bool* unicode)
{
    ULONGLONG length = GetLengthPrefix(unicode);
    if (!*unicode) {
        if (length > BytesLeft())
            throw CArchiveException(CArchiveException::endOfFile);
        std::string bytes(size_t(length), '\0');
        ReadExact(bytes.data(), bytes.size());
        return bytes;
    }
    if (length > BytesLeft() / 2)
        throw CArchiveException(CArchiveException::endOfFile);
    std::u16string units(size_t(length), u'\0');
    for (char16_t& u : units) {
        std::uint16_t w = 0;
        *this >> w;
        u = char16_t(w);
    }
    return kiv::Utf16ToUtf8(units);
}

CString CArchive::ReadString()
{
    bool unicode = false;
    std::string s = ReadStoredString(&unicode);
    return CString(unicode ? std::move(s) : kiv::Cp936ToUtf8(s));
}

std::string CArchive::ReadRawString()
{
    bool unicode = false;
    std::string s = ReadStoredString(&unicode);
    return unicode ? kiv::Utf8ToCp936Lossy(s) : s;
}
