#include "CArchive.h"

#include <bit>
#include <cstring>

#include "CFile.h"
#include "Cp936.h"

static_assert(std::endian::native == std::endian::little, "the archive writes host order");

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

CArchive::CArchive(CFile* file, UINT mode) : m_file(file), m_mode(mode)
{
    if (IsLoading()) {
        ULONGLONG length = m_file->GetLength();
        ULONGLONG pos = m_file->GetPosition();
        m_fileLeft = length > pos ? length - pos : 0;
    } else {
        m_buffer.reserve(kBufferSize);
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
    if (IsStoring() && !m_buffer.empty()) {
        m_file->Write(m_buffer.data(), UINT(m_buffer.size()));
        m_buffer.clear();
    }
}

void CArchive::Close()
{
    Flush();
    if (IsLoading() && m_bufferPos < m_buffer.size()) {
        // Give the unread bytes back so the file position is where the records ended.
        m_file->Seek(-LONGLONG(m_buffer.size() - m_bufferPos), CFile::current);
    }
    m_file = nullptr;
}

void CArchive::Write(const void* data, UINT count)
{
    if (!IsStoring())
        throw CArchiveException(CArchiveException::readOnly);
    const BYTE* p = static_cast<const BYTE*>(data);
    if (m_buffer.size() + count > kBufferSize) {
        Flush();
        if (count >= kBufferSize) {
            m_file->Write(p, count);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), p, p + count);
}

void CArchive::FillBuffer()
{
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_bufferPos));
    m_bufferPos = 0;
    size_t want = size_t(std::min<ULONGLONG>(m_fileLeft, kBufferSize));
    if (want == 0)
        return;
    size_t old = m_buffer.size();
    m_buffer.resize(old + want);
    UINT got = m_file->Read(m_buffer.data() + old, UINT(want));
    m_buffer.resize(old + got);
    m_fileLeft = got < want ? 0 : m_fileLeft - got;
}

UINT CArchive::Read(void* data, UINT count)
{
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
    BYTE* out = static_cast<BYTE*>(data);
    UINT done = 0;
    while (done < count) {
        if (m_bufferPos == m_buffer.size()) {
            FillBuffer();
            if (m_buffer.empty())
                break;
        }
        size_t n = std::min<size_t>(count - done, m_buffer.size() - m_bufferPos);
        std::memcpy(out + done, m_buffer.data() + m_bufferPos, n);
        m_bufferPos += n;
        done += UINT(n);
    }
    return done;
}

void CArchive::ReadExact(void* data, size_t count)
{
    if (count > BytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    if (Read(data, UINT(count)) != count)
        throw CArchiveException(CArchiveException::endOfFile);
}

ULONGLONG CArchive::BytesLeft() const
{
    return IsLoading() ? m_fileLeft + (m_buffer.size() - m_bufferPos) : 0;
}

void CArchive::CheckCount(LONGLONG count, ULONGLONG minItemBytes) const
{
    if (count < 0)
        ThrowFormatError();
    if (minItemBytes > 0 && ULONGLONG(count) > BytesLeft() / minItemBytes)
        ThrowFormatError();
}

namespace {
template <typename T>
void Put(CArchive& ar, T v)
{
    ar.Write(&v, sizeof v);
}
template <typename T>
void Get(CArchive& ar, T& v)
{
    ar.ReadExact(&v, sizeof v);
}
}  // namespace

CArchive& CArchive::operator<<(std::int32_t v) { Put(*this, v); return *this; }
CArchive& CArchive::operator<<(std::uint32_t v) { Put(*this, v); return *this; }
CArchive& CArchive::operator<<(std::int16_t v) { Put(*this, v); return *this; }
CArchive& CArchive::operator<<(std::uint16_t v) { Put(*this, v); return *this; }
CArchive& CArchive::operator<<(BYTE v) { Put(*this, v); return *this; }
CArchive& CArchive::operator<<(bool v) { Put(*this, BYTE(v ? 1 : 0)); return *this; }
CArchive& CArchive::operator<<(double v) { Put(*this, v); return *this; }

CArchive& CArchive::operator>>(std::int32_t& v) { Get(*this, v); return *this; }
CArchive& CArchive::operator>>(std::uint32_t& v) { Get(*this, v); return *this; }
CArchive& CArchive::operator>>(std::int16_t& v) { Get(*this, v); return *this; }
CArchive& CArchive::operator>>(std::uint16_t& v) { Get(*this, v); return *this; }
CArchive& CArchive::operator>>(BYTE& v) { Get(*this, v); return *this; }
CArchive& CArchive::operator>>(double& v) { Get(*this, v); return *this; }

CArchive& CArchive::operator>>(bool& v)
{
    BYTE b = 0;
    Get(*this, b);
    v = b != 0;
    return *this;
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
