#pragma once
// Header-only, so that the records of the song model, a few million fields in a song file, pack
// and read their fields inline, each class's part of a record in its own header.
#include <cstdint>
#include <cstring>

#include "WinTypes.h"

// A record's fixed-size run of fields, packed at a cursor into bytes the archive checked once for
// the whole run (CArchive::Reserve and Take): the archive's own layout, one plain store or load a
// field. A song file holds millions of fields; a check for each was most of the cost of a song.
class CFieldWriter {
public:
    explicit CFieldWriter(BYTE* at) : m_at(at) {}
    CFieldWriter& operator<<(std::int32_t v) { return Put(v); }
    CFieldWriter& operator<<(std::uint32_t v) { return Put(v); }
    CFieldWriter& operator<<(std::int16_t v) { return Put(v); }
    CFieldWriter& operator<<(std::uint16_t v) { return Put(v); }
    CFieldWriter& operator<<(BYTE v) { return Put(v); }
    CFieldWriter& operator<<(bool v) { return Put(BYTE(v ? 1 : 0)); }
    CFieldWriter& operator<<(double v) { return Put(v); }
    CFieldWriter& operator<<(char) = delete;

private:
    // Stored as the field's own type, not as bytes: a store of bytes may change any object, the
    // cursor included, so the cursor went through memory and back at every field, one field
    // waiting on the last (a plain note record is thirty of them).
    template <typename T>
    struct [[gnu::packed]] SUnaligned {
        T value;
    };
    template <typename T>
    CFieldWriter& Put(T v)
    {
        reinterpret_cast<SUnaligned<T>*>(m_at)->value = v;
        m_at += sizeof v;
        return *this;
    }
    BYTE* m_at;
};

class CFieldReader {
public:
    explicit CFieldReader(const BYTE* at) : m_at(at) {}
    CFieldReader& operator>>(std::int32_t& v) { return Get(v); }
    CFieldReader& operator>>(std::uint32_t& v) { return Get(v); }
    CFieldReader& operator>>(std::int16_t& v) { return Get(v); }
    CFieldReader& operator>>(std::uint16_t& v) { return Get(v); }
    CFieldReader& operator>>(BYTE& v) { return Get(v); }
    CFieldReader& operator>>(double& v) { return Get(v); }
    CFieldReader& operator>>(bool& v)
    {
        v = *m_at++ != 0;
        return *this;
    }

private:
    template <typename T>
    CFieldReader& Get(T& v)
    {
        std::memcpy(&v, m_at, sizeof v);
        m_at += sizeof v;
        return *this;
    }
    const BYTE* m_at;
};
