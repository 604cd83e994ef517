#include "CArchive.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "CFile.h"
#include "Cp936.h"

static_assert(std::endian::native == std::endian::little, "the archive writes host order");

// Writes the buffers handed to it, in order, on its own thread. An archive that needs a spare
// buffer, or waits at Flush, writes the next queued one itself when the thread is not writing: on
// a machine whose cores are all busy the thread may not run for a while, and the store then goes
// on at the speed it has without one. One buffer is written at a time, by whichever got it, so
// the order stays. The file is the writer's alone between a hand-over and the next Drain.
class CArchive::BackgroundWriter {
public:
    // Larger than the archive's own buffer: each hand-over wakes the thread, which costs more than
    // the copy of a small buffer.
    static constexpr size_t kBytes = 256 * 1024;

    explicit BackgroundWriter(CFile* file) : m_file(file), m_thread([this] { Run(); }) {}
    ~BackgroundWriter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Queues the first count bytes of the buffer and puts an empty one of kBytes in its place;
    // throws what a write before failed with, the buffer left as it was.
    void Hand(std::unique_ptr<BYTE[]>& buffer, size_t capacity, size_t count)
    {
        std::unique_lock lock(m_mutex);
        ThrowFailure();
        // A few buffers in flight keep the writes going while the records are packed; more would
        // only leave the cache.
        std::unique_ptr<BYTE[]> fresh;
        if (m_spare.empty() && m_buffers < kMaxBuffers) {
            fresh.reset(new BYTE[kBytes]);
            ++m_buffers;
        }
        m_queue.push_back({std::move(buffer), capacity, count});
        // Waking a sleeping thread costs the archive microseconds (the system signals another
        // core), several hundredths of a song's store when done for each buffer: a sleeping
        // thread is woken for a pair, which it writes in one go. A single one waits for the
        // next, or is written here when the archive needs a buffer back or flushes.
        if (!m_asleep || m_queue.size() >= kWakeFor)
            m_changed.notify_all();
        while (!fresh) {
            if (!m_spare.empty()) {
                fresh = std::move(m_spare.back());
                m_spare.pop_back();
            } else if (CanWrite()) {
                WriteFront(lock);
            } else {
                m_changed.wait(lock);
            }
        }
        buffer = std::move(fresh);
    }

    // Waits until every queued byte is written; throws what a write failed with.
    void Drain()
    {
        std::unique_lock lock(m_mutex);
        while (!m_queue.empty() || m_writing) {
            if (CanWrite())
                WriteFront(lock);
            else
                m_changed.wait(lock);
        }
        ThrowFailure();
    }

private:
    static constexpr int kMaxBuffers = 3;  // besides the one the archive fills
    static constexpr size_t kWakeFor = 2;   // queued buffers that wake a sleeping thread

    struct Full {
        std::unique_ptr<BYTE[]> bytes;
        size_t capacity;
        size_t count;
    };

    void ThrowFailure()
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    bool CanWrite() const { return !m_queue.empty() && !m_writing; }

    // Writes the first queued buffer outside the lock (held on entry and on return); after a
    // failed write the rest is let go unwritten.
    void WriteFront(std::unique_lock<std::mutex>& lock)
    {
        Full full = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        const bool failed = m_failure != nullptr;
        lock.unlock();
        std::exception_ptr failure;
        if (!failed) {
            try {
                m_file->Write(full.bytes.get(), UINT(full.count));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        if (failure)
            m_failure = failure;
        m_writing = false;
        // The archive's first buffer is smaller than the writer's and is let go.
        if (full.capacity == kBytes)
            m_spare.push_back(std::move(full.bytes));
        m_changed.notify_all();
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (!CanWrite() && !(m_stop && m_queue.empty())) {
                m_asleep = true;
                m_changed.wait(lock);
                m_asleep = false;
            }
            if (!CanWrite())
                return;
            WriteFront(lock);
        }
    }

    CFile* m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Full> m_queue;
    std::vector<std::unique_ptr<BYTE[]>> m_spare;
    int m_buffers = 0;
    bool m_writing = false;
    bool m_asleep = false;  // the thread waits for a buffer
    bool m_stop = false;
    std::exception_ptr m_failure;  // the first failed write's
    std::thread m_thread;          // last: it starts once the fields it uses are made
};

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

void CArchive::Spill()
{
    if (!IsStoring() || m_bufferPos == 0)
        return;
    // A memory file (an undo step, the clipboard) gains nothing from a thread.
    if (!m_pWriter && ++m_nSpills == 3 && !dynamic_cast<CMemFile*>(m_file)) {
        try {
            m_pWriter = std::make_unique<BackgroundWriter>(m_file);
        } catch (const std::system_error&) {
            // No thread to spare: the archive writes for itself.
        }
    }
    // Emptied first: a failed write must not be written again by the destructor.
    const size_t count = m_bufferPos;
    m_bufferPos = 0;
    if (m_pWriter) {
        m_pWriter->Hand(m_buffer, m_storeCapacity, count);
        m_storeCapacity = BackgroundWriter::kBytes;
    } else
        m_file->Write(m_buffer.get(), UINT(count));
}

void CArchive::Flush()
{
    Spill();
    if (m_pWriter)
        m_pWriter->Drain();
}

void CArchive::Close()
{
    Flush();
    m_pWriter.reset();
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
    if (count >= m_storeCapacity) {
        Flush();
        m_file->Write(p, count);
        return;
    }
    Spill();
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
    // The system's file buffer reads whole pages straight into ours and the rest through its own
    // buffer, a second read and copy for every fill: a request of whole pages is read in one.
    constexpr size_t kPage = 4096;
    if (want < m_fileLeft && want > kPage)
        want -= want % kPage;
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
            if (m_bufferPos == m_bufferEnd)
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
    Spill();
    m_bufferPos = count;
    return m_buffer.get();
}

const BYTE* CArchive::TakeSlow(size_t count)
{
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
    if (count > BytesLeft() || count > kBufferSize)
        throw CArchiveException(CArchiveException::endOfFile);
    // A fill of whole pages may stop short of a run that nearly fills the buffer.
    do
        FillBuffer();
    while (count > m_bufferEnd - m_bufferPos && m_fileLeft > 0);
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
    if (!IsStoring())
        return 0;
    if (m_pWriter)
        m_pWriter->Drain();
    return m_file->GetPosition() + m_bufferPos;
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
