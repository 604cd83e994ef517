#pragma once
// Storing an object into bytes and loading it back, and assembling expected records by hand.
#include <cstring>
#include <string>
#include <vector>

#include "CArchive.h"
#include "CFile.h"

template <typename T>
std::vector<BYTE> StoreBytes(const T& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Store(ar);
        ar.Close();
    }
    return file.Detach();
}

// Loads object from bytes; returns the bytes the load left unread.
template <typename T>
ULONGLONG LoadBytes(T& object, std::vector<BYTE> bytes)
{
    CMemFile file(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    object.Load(ar);
    return ar.BytesLeft();
}

// Little-endian record assembly, field by field as the file format lists them.
class RecordBuilder {
public:
    RecordBuilder& I32(std::int32_t v) { return Raw(&v, 4); }
    RecordBuilder& U8(BYTE v) { return Raw(&v, 1); }
    RecordBuilder& F64(double v) { return Raw(&v, 8); }
    RecordBuilder& Bytes(std::initializer_list<int> values)
    {
        for (int v : values)
            U8(BYTE(v));
        return *this;
    }
    // The shortest string form: one length byte, then the bytes.
    RecordBuilder& ShortString(const std::string& s)
    {
        U8(BYTE(s.size()));
        return Raw(s.data(), s.size());
    }
    RecordBuilder& Append(const std::vector<BYTE>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<BYTE>& Get() const { return m_bytes; }

private:
    RecordBuilder& Raw(const void* p, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
        return *this;
    }
    std::vector<BYTE> m_bytes;
};
